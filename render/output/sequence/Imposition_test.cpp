#include "render/output/sequence/Imposition.h"

#include <gtest/gtest.h>

#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/SeqTables.h"
#include "tests/support/OutputEngineDouble.h"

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
    ottest::OutputEngineDouble engine;
    engine.properties = {{16, 1}, {267, 0}, {295, 1}, {7, 1}, {294, 0}, {264, 0}, {29245, 10000}};
    if (c.property == 263) engine.properties[1281] = 1;
    else engine.properties[29243] = 1;
    engine.properties[c.property] = c.value;
    PageLayout layout;
    EXPECT_EQ(SeqReadLayoutSettings(layout, engine, engine.settings), c.rc) << c.property << "=" << c.value;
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
  ottest::OutputEngineDouble engine;
  engine.layout = ImpositionA4(4, 0);
  ImpMatrix frame;
  ASSERT_EQ(ImpFrameMatrix(engine, frame, 0), 0);
  EXPECT_NEAR(frame.m[0], 72.0f / 600, 1e-5);
  EXPECT_NEAR(frame.m[4], 0.0f, 1e-4);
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
