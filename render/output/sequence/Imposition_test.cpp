#include "render/output/sequence/Imposition.h"

#include <gtest/gtest.h>

#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/SeqTables.h"
#include "tests/support/DeviceRecordsDouble.h"
#include "tests/support/JobRecordsDouble.h"
#include "tests/support/PropertiesDouble.h"

namespace {

using namespace Otrender;

// A4 portrait on a sheet of A4 at 600 dpi, offsets 43 x 43 (1/254 inch).
PageLayout ImpositionA4(uint16_t pagesPerSide, int32_t nupOrder) {
  PageLayout layout;
  PaperGeometry g;
  g.paperId = 9;
  g.width = 2100;
  g.height = 2970;
  g.printableWidth = 2015;
  g.printableHeight = 2885;
  g.leftOffset = g.topOffset = 43;
  g.leftMargin = g.topMargin = 43;
  g.rightMargin = g.bottomMargin = 42;
  g.twoSided = 1;
  layout.logical = g;
  layout.physical = g;
  for (const NupGrid& grid : kNupGrids) {
    if (grid.pages != pagesPerSide) continue;
    layout.pagesPerSide = grid.pages;
    layout.columns = grid.columns;
    layout.rows = grid.rows;
    layout.sheetRotated = grid.rotated;
  }
  layout.nupOrder = nupOrder;
  layout.sheetOrientation = layout.layoutOrientation ^ layout.sheetRotated;
  return layout;
}

struct ImpositionCell {
  uint32_t column, row;
  bool operator==(const ImpositionCell&) const = default;
};

ImpositionCell ImpositionCellOf(const PageLayout& layout, uint32_t n) {
  ImpositionCell cell{};
  ImpCellPosition(ImpCellOrderCode(layout), layout.columns, layout.rows, n, cell.column, cell.row);
  return cell;
}

// 4-up on a portrait sheet: order 0 fills rows from the top left; order 3
// fills rows from the bottom. The matrices put the pages where the cells are.
TEST(Imposition, FourUpCellOrders) {
  const ImpositionCell order0[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const ImpositionCell order3[4] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  for (uint32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(ImpositionCellOf(ImpositionA4(4, 0), n), order0[n]) << n;
    EXPECT_EQ(ImpositionCellOf(ImpositionA4(4, 3), n), order3[n]) << n;
  }
  const PageLayout layout = ImpositionA4(4, 0);
  PageState state;
  ImpMatrix m[4];
  for (uint32_t n = 0; n < 4; ++n) ASSERT_EQ(ImpBuildMatrix(state, m[n], layout, n, 0), 0);
  // Half size, each cell a half sheet (in points) from its neighbour.
  EXPECT_NEAR(m[0].m[0], 0.5f * 72 / 600, 1e-4);
  EXPECT_NEAR(m[1].m[4] - m[0].m[4], 2015 / 2.0 * 72 / 254, 0.01);
  EXPECT_NEAR(m[2].m[5] - m[0].m[5], 2885 / 2.0 * 72 / 254, 0.01);
  EXPECT_NEAR(m[3].m[4], m[1].m[4], 1e-3);
  EXPECT_NEAR(m[3].m[5], m[2].m[5], 1e-3);
}

TEST(Imposition, NineUpCentreWhateverTheOrder) {
  for (int code = 0; code < 8; ++code) {
    uint32_t column = 9, row = 9;
    ImpCellPosition(code, 3, 3, 4, column, row);
    EXPECT_EQ(column, 1u) << code;
    EXPECT_EQ(row, 1u) << code;
  }
}

TEST(Imposition, CellOrderCodes) {
  struct Case {
    uint16_t pages;
    int32_t order;
    int32_t layoutOrientation;
    int code;
  };
  const Case cases[] = {
      {1, 0, 0, 4}, {2, 1, 0, 1}, {2, 0, 0, 5}, {2, 1, 1, 5}, {2, 0, 1, 1},
      {4, 3, 0, 4}, {4, 6, 0, 7}, {4, 3, 1, 1}, {4, 6, 1, 4}, {4, 1, 0, 0},
  };
  for (const Case& c : cases) {
    PageLayout layout = ImpositionA4(c.pages, c.order);
    layout.layoutOrientation = c.layoutOrientation;
    layout.sheetOrientation = layout.layoutOrientation ^ layout.sheetRotated;
    EXPECT_EQ(ImpCellOrderCode(layout), c.code) << c.pages << " " << c.order << " " << c.layoutOrientation;
  }
}

// Both ends of the zoom and scale ranges are valid.
TEST(Imposition, ZoomAndScaleBounds) {
  struct Case {
    uint16_t property;
    uint32_t value;
    int rc;
  };
  const Case cases[] = {
      {263, 24, -1}, {263, 25, 0}, {263, 400, 0}, {263, 401, -1},
      {29244, 2499, -1}, {29244, 2500, 0}, {29244, 2501, 0}, {29244, 40000, 0}, {29244, 40001, -1},
  };
  for (const Case& c : cases) {
    ottest::PropertiesDouble<> engine;
    engine.properties = {{16, 1}, {267, 0}, {295, 1}, {7, 1}, {294, 0}, {264, 0}, {29245, 10000}};
    if (c.property == 263) engine.properties[1281] = 1;
    else engine.properties[29243] = 1;
    engine.properties[c.property] = c.value;
    ottest::DeviceRecordsDouble device;
    PageLayout layout;
    EXPECT_EQ(SeqReadLayoutSettings(layout, engine, device, JobSettings{}), c.rc) << c.property << "=" << c.value;
  }
}

// The half turn: setting 1 landscape pages, 2 portrait pages, 3 every page.
TEST(Imposition, HalfTurnSettings) {
  struct Case {
    uint8_t setting;
    int32_t pageOrientation;
    bool turned;
  };
  const Case cases[] = {{0, 0, false}, {1, 0, false}, {1, 1, true}, {2, 0, true}, {2, 1, false}, {3, 0, true}, {3, 1, true}};
  for (const Case& c : cases) {
    PageLayout layout = ImpositionA4(1, 0);
    layout.rotate180 = c.setting;
    layout.pageOrientation = c.pageOrientation;
    PageState state;
    ImpMatrix m;
    ASSERT_EQ(ImpBuildMatrix(state, m, layout, 0, 0), 0);
    // A landscape page is turned a quarter onto the sheet first.
    const float along = c.pageOrientation == 1 ? -m.m[2] : m.m[0];
    EXPECT_EQ(along < 0, c.turned) << int{c.setting} << " " << c.pageOrientation;
  }
}

// On the back of a long-edge sheet a left binding margin binds on the right
// with the second margin value; the area is shifted, not shrunk.
TEST(Imposition, BackFaceBindingMargins) {
  PageLayout plain = ImpositionA4(1, 0);
  plain.duplexKind = 2;
  PageLayout bound = plain;
  bound.bindingEdge = 1;
  bound.bindingMargin[0] = 100;
  bound.bindingMargin[1] = 300;
  PageState state;
  ImpMatrix base, front, back;
  ASSERT_EQ(ImpBuildMatrix(state, base, plain, 0, 0), 0);
  ASSERT_EQ(ImpBuildMatrix(state, front, bound, 0, 0), 0);
  ASSERT_EQ(ImpBuildMatrix(state, back, bound, 0, 1), 0);
  EXPECT_NEAR(front.m[4] - base.m[4], (100 - 43) * 72.0 / 254, 0.05);
  EXPECT_NEAR(back.m[4] - base.m[4], -(300 - 42) * 72.0 / 254, 0.05);
  EXPECT_NEAR(front.m[0], base.m[0], 1e-6);
}

TEST(Imposition, OutOfRangeAndEmptyExtentsFail) {
  const PageLayout layout = ImpositionA4(4, 0);
  PageState state;
  ImpMatrix m;
  EXPECT_EQ(ImpBuildMatrix(state, m, layout, 32, 0), -1);
  EXPECT_EQ(ImpBuildMatrix(state, m, layout, 0, 2), -1);
  PageLayout empty = layout;
  empty.logical.printableWidth = 0;
  EXPECT_EQ(ImpBuildMatrix(state, m, empty, 0, 0), -1);
  empty = layout;
  empty.physical.printableHeight = 0;
  EXPECT_EQ(ImpBuildMatrix(state, m, empty, 0, 0), -1);
}

TEST(Imposition, BookletArithmetic) {
  EXPECT_EQ(ImpBookletSignatureCount(10, false, 2, nullptr), 2);
  int ranges[2][2] = {};
  EXPECT_EQ(ImpBookletSignatureCount(10, false, 2, ranges), 0);
  EXPECT_EQ(ranges[0][0], 0);
  EXPECT_EQ(ranges[0][1], 7);
  EXPECT_EQ(ranges[1][0], 8);
  EXPECT_EQ(ranges[1][1], 9);
  EXPECT_EQ(ImpBookletSignatureCount(10, true, 2, ranges), 0);
  EXPECT_EQ(ranges[0][0], 8);
  EXPECT_EQ(ranges[1][1], 7);
  EXPECT_EQ(ImpBookletSideCount(0, 7, false), 4);
  EXPECT_EQ(ImpBookletSideCount(0, 7, true), 5);
  struct Case {
    int first, last, side, binding, half, order, page;
  };
  // Eight pages saddle-stitched: the outer spread pairs 7 with 0, the inner
  // sides 1 with 6; in centre order the first side is 3 beside 4.
  const Case cases[] = {
      {0, 7, 0, 1, 0, 1, 7}, {0, 7, 0, 1, 1, 1, 0}, {0, 7, 1, 1, 0, 1, 1}, {0, 7, 1, 1, 1, 1, 6},
      {0, 7, 0, 1, 0, 0, 3}, {0, 7, 0, 1, 1, 0, 4}, {8, 9, 0, 1, 0, 1, -100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImpBookletPageIndex(c.first, c.last, c.side, c.binding, c.half, c.order, false), c.page)
        << c.first << ".." << c.last << " side " << c.side << " half " << c.half << " order " << c.order;
}

// The frame is the sheet side as one page: the physical paper at full
// scale, whatever the N-up of the job.
TEST(Imposition, FrameAndEffectiveOrientation) {
  ottest::JobRecordsDouble<> engine;
  engine.layout = ImpositionA4(4, 0);
  ImpMatrix frame;
  ASSERT_EQ(ImpFrameMatrix(engine, frame, 0), 0);
  EXPECT_NEAR(frame.m[0], 72.0f / 600, 1e-5);
  EXPECT_NEAR(frame.m[4], 43 * 72.0f / 254, 0.01);  // the drawing starts at the printable corner
  EXPECT_EQ(ImpEffectiveOrientation(nullptr), 1);
  engine.layout = ImpositionA4(1, 0);
  engine.layout.pageOrientation = 1;
  EXPECT_EQ(ImpEffectiveOrientation(&engine), 1);
  engine.layout = ImpositionA4(2, 0);  // a turned grid turns the portrait layout's pages
  EXPECT_EQ(ImpEffectiveOrientation(&engine), 1);
  engine.layout = ImpositionA4(4, 0);
  EXPECT_EQ(ImpEffectiveOrientation(&engine), 0);
}

TEST(Imposition, HeaderSheetCounts) {
  EXPECT_EQ(SeqHeaderSheetCount(9, false), 6);
  EXPECT_EQ(SeqHeaderSheetCount(9, true), 5);
}

TEST(Imposition, OrientationCodes) {
  JobSettings settings;
  PageLayout layout = ImpositionA4(1, 0);
  int32_t code = 0;
  SeqOrientationCode(settings, layout, code, false);
  EXPECT_EQ(code, 1);
  layout.pageOrientation = 1;
  SeqOrientationCode(settings, layout, code, false);
  EXPECT_EQ(code, 3);
  // N-up pages follow the sheet, and only at the job's begin.
  layout = ImpositionA4(2, 0);
  code = 7;
  SeqOrientationCode(settings, layout, code, false);
  EXPECT_EQ(code, 7);
  SeqOrientationCode(settings, layout, code, true);
  EXPECT_EQ(code, 3);
  settings.bookletMode = 1;
  layout.binding = 2;
  layout.bookletImposition = 1;
  SeqOrientationCode(settings, layout, code, true);
  EXPECT_EQ(code, 1);
}

}  // namespace

namespace {

using namespace Otrender;

struct ImpositionPoint {
  float x, y;
};
ImpositionPoint ImpositionApply(const ImpMatrix& m, float x, float y) {
  return {m.m[0] * x + m.m[2] * y + m.m[4], m.m[1] * x + m.m[3] * y + m.m[5]};
}

// A 1-up page lands where the application drew it: its drawing origin (the
// printable corner) on the sheet's printable corner, its printable
// rectangle on the sheet's; a landscape page turned a quarter onto the
// portrait sheet, every corner on the sheet's printable rectangle.
TEST(Imposition, OnePageLandsOnTheSheetsPrintableArea) {
  const float left = 43 * 72 / 254.0f, top = 43 * 72 / 254.0f;
  const float right = left + 2015 * 72 / 254.0f, bottom = top + 2885 * 72 / 254.0f;
  PageLayout layout = ImpositionA4(1, 0);
  PageState state;
  ImpMatrix m;
  ASSERT_EQ(ImpBuildMatrix(state, m, layout, 0, 0), 0);
  const ImpositionPoint origin = ImpositionApply(m, 0, 0);
  EXPECT_NEAR(origin.x, left, 0.01);
  EXPECT_NEAR(origin.y, top, 0.01);
  const ImpositionPoint far = ImpositionApply(m, 2015 * 600 / 254.0f, 2885 * 600 / 254.0f);
  EXPECT_NEAR(far.x, right, 0.01);
  EXPECT_NEAR(far.y, bottom, 0.01);

  layout.pageOrientation = 1;  // the page's width is the paper's height
  ASSERT_EQ(ImpBuildMatrix(state, m, layout, 0, 0), 0);
  const float w = 2885 * 600 / 254.0f, h = 2015 * 600 / 254.0f;
  for (const ImpositionPoint corner : {ImpositionPoint{0, 0}, ImpositionPoint{w, 0}, ImpositionPoint{0, h},
                                       ImpositionPoint{w, h}}) {
    const ImpositionPoint p = ImpositionApply(m, corner.x, corner.y);
    EXPECT_GE(p.x, left - 0.01) << corner.x << "," << corner.y;
    EXPECT_LE(p.x, right + 0.01) << corner.x << "," << corner.y;
    EXPECT_GE(p.y, top - 0.01) << corner.x << "," << corner.y;
    EXPECT_LE(p.y, bottom + 0.01) << corner.x << "," << corner.y;
  }
}

// A booklet of A4 pages on A4 sheets, two pages a side.
PageLayout ImpositionBooklet(int32_t binding) {
  PageLayout layout = ImpositionA4(2, 0);
  layout.bookletImposition = 1;
  layout.binding = binding;
  return layout;
}

// The settings of a mailbox job and of a booklet's gutter and creep.
TEST(Imposition, MailboxAndCreepSettings) {
  ottest::PropertiesDouble<> engine;
  ottest::DeviceRecordsDouble device;
  JobSettings settings;
  auto read = [&] {
    PageLayout layout;
    const int rc = SeqReadLayoutSettings(layout, engine, device, settings);
    return std::make_pair(rc, layout);
  };
  engine.properties = {{16, 2}, {267, 1}, {268, 100}, {295, 1}, {7, 1}, {264, 0}};
  settings.printMode = 3;
  auto [rc, layout] = read();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(layout.duplexKind, 0) << "a mailbox job is one-sided";
  EXPECT_EQ(layout.bindingEdge, 1) << "binding holds unless the device prints mailboxes as boxes";
  device.capabilities.insert(kCapBoxPrint);
  std::tie(rc, layout) = read();
  EXPECT_EQ(layout.bindingEdge, 0);
  EXPECT_EQ(layout.bindingMargin[0], 0);
  settings.printMode = 0;
  std::tie(rc, layout) = read();
  EXPECT_EQ(layout.duplexKind, 2);
  EXPECT_EQ(layout.bindingEdge, 1);

  // Gutter and creep only in a booklet; the thick paper's creep is limited.
  engine.properties.insert({{322, 0}, {1363, 1}, {1291, 1}, {324, 50}, {1292, 1}, {482, 8}, {480, 1}, {4371, 500}});
  device.featureRanges["ThickPaperCreepSize"] = {0, 300};
  std::tie(rc, layout) = read();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(layout.creepOn, 0);
  EXPECT_EQ(layout.gutter, 0);
  settings.bookletMode = 1;
  std::tie(rc, layout) = read();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(layout.creepOn, 1);
  EXPECT_EQ(layout.gutter, 50);
  EXPECT_EQ(layout.creepSize, 300);
  EXPECT_EQ(layout.creepMargin, 8);
  engine.properties[480] = 0;
  engine.properties[4370] = 120;
  std::tie(rc, layout) = read();
  EXPECT_EQ(layout.creepSize, 120) << "normal paper, no range in the description";
  device.featureRanges["CreepMarginSize"] = {0, 5};
  std::tie(rc, layout) = read();
  EXPECT_EQ(rc, -1) << "a creep margin outside its range fails";
  engine.properties[1292] = 0;
  std::tie(rc, layout) = read();
  EXPECT_EQ(rc, 0) << "unless the creep margin is off";
  EXPECT_EQ(layout.creepMargin, 0);
}

TEST(Imposition, HalfSheetFit) {
  const PageLayout layout = ImpositionA4(1, 0);
  const float w = 2015 * 600 / 254.0f, h = 2885 * 600 / 254.0f;
  ImpHalfSheet half;
  ASSERT_EQ(ImpFitHalfSheet(600, layout.physical, 10, 20, 0, 0, half), 0);
  EXPECT_NEAR(half.fit, std::min(w / h, h / 2 / w), 1e-6);
  // The half seen at the fit is the sheet's printable area halved and turned.
  EXPECT_NEAR((half.right - half.left) * half.fit, h / 2, 0.01);
  EXPECT_NEAR((half.bottom - half.top) * half.fit, w, 0.01);
  EXPECT_FLOAT_EQ(half.left, 10);
  EXPECT_FLOAT_EQ(half.top, 20);
  EXPECT_NEAR(half.width, (43 + 42) * 600 / 254.0f + (half.right - half.left), 0.01);
  ImpHalfSheet narrowed;
  ASSERT_EQ(ImpFitHalfSheet(600, layout.physical, 10, 20, 100, 27, narrowed), 0);
  EXPECT_NEAR((half.right - narrowed.right) * half.fit, 127 * 600 / 254.0f, 0.01);
  EXPECT_NEAR(half.width - narrowed.width, half.right - narrowed.right, 0.01);
  PaperGeometry empty = layout.physical;
  empty.printableHeight = 0;
  EXPECT_EQ(ImpFitHalfSheet(600, empty, 0, 0, 0, 0, half), -1);
  EXPECT_EQ(ImpFitHalfSheet(600, layout.physical, 0, 0, 30000, 0, half), -1) << "a gutter wider than the half";
}

TEST(Imposition, BookletAlignmentRule) {
  struct Case {
    int32_t sheetOrientation;
    uint16_t printedPages;
    int alignment, expected;
  };
  const Case cases[] = {
      {0, 0, 0, 0}, {0, 0, 3, 3}, {0, 2, 0, 1}, {0, 2, 1, 0}, {0, 2, 2, 3}, {0, 3, 3, 2}, {1, 2, 0, 3},
      {1, 2, 1, 2}, {1, 2, 2, 1}, {1, 2, 3, 0}, {1, 4, 1, 1}, {0, 2, 4, 4}, {0, 0, 5, 4}, {1, 2, -1, 4},
  };
  for (const Case& c : cases) {
    PageLayout layout = ImpositionBooklet(1);
    layout.sheetOrientation = c.sheetOrientation;
    PageState state;
    state.printedPages = c.printedPages;
    EXPECT_EQ(ImpBookletAlignment(c.alignment, layout, state), c.expected)
        << c.sheetOrientation << " " << c.printedPages << " " << c.alignment;
  }
}

// Pixel probes of the halves: the page's centre in points on the sheet.
TEST(Imposition, BookletHalvesGutterAndCreep) {
  const float sheetH = 2970 * 72 / 254.0f;
  // The page as the application draws it, from its printable corner.
  const float pageCX = 2015 * 600 / 254.0f / 2;
  const float pageCY = 2885 * 600 / 254.0f / 2;
  PageState state;
  for (int32_t binding : {1, 2}) {
    const PageLayout layout = ImpositionBooklet(binding);
    ImpMatrix halves[2];
    for (int half : {0, 1}) ASSERT_EQ(ImpBuildMatrix(state, halves[half], layout, static_cast<uint32_t>(half), 0), 0);
    const ImpositionPoint c0 = ImpositionApply(halves[0], pageCX, pageCY);
    const ImpositionPoint c1 = ImpositionApply(halves[1], pageCX, pageCY);
    // Left binding puts the unfolded left half at the sheet's top; right
    // binding at its bottom. Both pages are turned a quarter, opposite ways.
    EXPECT_EQ(c0.y < sheetH / 2, binding == 1) << binding;
    EXPECT_EQ(c1.y < sheetH / 2, binding == 2) << binding;
    EXPECT_NEAR(halves[0].m[0], 0, 1e-6);
    EXPECT_EQ(halves[0].m[1] > 0, binding == 1);
  }
  // The gutter keeps the fold free on both sides; the creep moves a page
  // of an outer sheet towards the fold by the creep size per sheet.
  PageLayout layout = ImpositionBooklet(1);
  layout.gutter = 100;
  ImpMatrix plain, guttered;
  ASSERT_EQ(ImpBookletCellMatrix(state, ImpositionBooklet(1), 0, 0, 0, plain), 0);
  ASSERT_EQ(ImpBookletCellMatrix(state, layout, 0, 0, 0, guttered), 0);
  const float leftEdge = 0;
  const float rightEdge = 2015 * 600 / 254.0f;
  const float foldY = (43 + 2885 / 2.0f) * 72 / 254.0f;
  const float gutterPoints = 100 * 72 / 254.0f;
  ImpMatrix gutteredOther;
  ASSERT_EQ(ImpBookletCellMatrix(state, layout, 1, 0, 0, gutteredOther), 0);
  EXPECT_GE(foldY - ImpositionApply(guttered, rightEdge, pageCY).y, gutterPoints - 0.01f);
  EXPECT_GE(ImpositionApply(gutteredOther, leftEdge, pageCY).y - foldY, gutterPoints - 0.01f);
  EXPECT_LT(foldY - ImpositionApply(plain, rightEdge, pageCY).y, gutterPoints) << "without a gutter the page comes closer";
  layout.creepOn = 1;
  layout.creepSize = 150;  // 1.5 mm a sheet
  ImpMatrix middle, outer;
  ASSERT_EQ(ImpBookletCellMatrix(state, layout, 0, 2, 2, middle), 0);
  ASSERT_EQ(ImpBookletCellMatrix(state, layout, 0, 2, 0, outer), 0);
  EXPECT_NEAR(outer.m[5] - middle.m[5], 2 * 15 * 72 / 254.0f, 0.01);
  EXPECT_NEAR(outer.m[4], middle.m[4], 1e-3);
  ImpMatrix outerOther, middleOther;
  ASSERT_EQ(ImpBookletCellMatrix(state, layout, 1, 2, 0, outerOther), 0);
  ASSERT_EQ(ImpBookletCellMatrix(state, layout, 1, 2, 2, middleOther), 0);
  EXPECT_NEAR(outerOther.m[5] - middleOther.m[5], -2 * 15 * 72 / 254.0f, 0.01) << "the other half moves up to the fold";
  layout.quarterTurn = 0;
  EXPECT_EQ(ImpBookletHalfMatrix(layout, 0, 0, 0, plain), -1) << "a half needs its quarter turn";
}

// A paper offset moves the page as one page on the sheet side; the job's
// 180-degree setting turns it when it matches the orientation.
TEST(Imposition, PaperOffsetPlacement) {
  ottest::JobRecordsDouble<> engine;
  engine.layout = ImpositionA4(4, 0);
  ImpMatrix base, moved;
  ASSERT_EQ(ImpPlaceLogicalPage(engine, base, 0, 0, 0), 0);
  ASSERT_EQ(ImpPlaceLogicalPage(engine, moved, 600, 300, 0), 0);
  EXPECT_NEAR(base.m[0], 72.0f / 600, 1e-6) << "one page a side, whatever the job's N-up";
  // The offsets move what is drawn next: right and down on the page.
  EXPECT_NEAR(moved.m[4] - base.m[4], 72, 0.01);
  EXPECT_NEAR(moved.m[5] - base.m[5], 36, 0.01);
  ASSERT_EQ(ImpPlaceLogicalPage(engine, moved, 600, 300, 1), 0);
  EXPECT_NEAR(moved.m[0], 0, 1e-6) << "orientation 1 places a landscape page, turned onto the sheet";
  EXPECT_EQ(ImpPlaceLogicalPage(engine, moved, 0, 0, 2), -1);
  EXPECT_EQ(ImpPlaceLogicalPage(engine, moved, 0x7FFFFFFF, 0, 0), -1) << "an offset off the paper fails";
  struct Case {
    uint16_t pagesPerSide;
    uint8_t rotate180;
    int32_t orientation;
    bool turned;
  };
  const Case cases[] = {{1, 0, 0, false}, {1, 2, 0, true}, {1, 1, 0, false}, {1, 3, 0, true}, {4, 3, 0, false}};
  for (const Case& c : cases) {
    engine.layout = ImpositionA4(c.pagesPerSide, 0);
    engine.layout.rotate180 = c.rotate180;
    ImpMatrix m;
    ASSERT_EQ(ImpPlaceLogicalPage(engine, m, 0, 0, c.orientation), 0);
    EXPECT_EQ(m.m[0] < 0, c.turned) << c.pagesPerSide << " " << int{c.rotate180};
  }
}

}  // namespace
