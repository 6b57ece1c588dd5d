/*
 * Works out where each page of a job lands on the sheet. SeqReadLayoutSettings turns the job's
 * properties into a PageLayout, which nearly all the rest reads together with the paper geometry
 * and page orientation that must also be filled in. ImpBuildMatrix is the centre: it composes the
 * steps from page dots to sheet points and hands imposed booklets to ImpBookletCellMatrix.
 * ImpFrameMatrix and ImpPlaceLogicalPage change a copy of the layout and go through the same path.
 * The signature functions at the end are plain arithmetic that splits a booklet into page ranges
 * and finds the page for each half of a side.
 */
#include "render/output/sequence/Imposition.h"

#include <algorithm>
#include <cmath>

#include "pf/ddm/PropertyIds.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/sequence/SeqTables.h"

namespace Otrender {

namespace {

using Otpf::kPropBindingEdge;
using Otpf::kPropBindingMargin1;
using Otpf::kPropBindingMargin2;
using Otpf::kPropBookletBinding;
using Otpf::kPropCellAlignment;
using Otpf::kPropCreepMargin;
using Otpf::kPropCreepMarginOn;
using Otpf::kPropCreepOn;
using Otpf::kPropCreepWeight;
using Otpf::kPropDuplex;
using Otpf::kPropFitToPaper;
using Otpf::kPropGutter;
using Otpf::kPropGutterOn;
using Otpf::kPropImageOrder;
using Otpf::kPropImageShift;
using Otpf::kPropImageShiftX;
using Otpf::kPropImageShiftY;
using Otpf::kPropNupOrientation;
using Otpf::kPropOrientation;
using Otpf::kPropPagesPerSheet;
using Otpf::kPropResolutionX;
using Otpf::kPropRotate180;
using Otpf::kPropSeparateZoomOn;
using Otpf::kPropSeparateZoomX;
using Otpf::kPropSeparateZoomY;
using Otpf::kPropSpecifiedMargins;
using Otpf::kPropZoomOn;
using Otpf::kPropZoomPercent;

constexpr uint32_t kPropWidth16 = 2;
constexpr uint32_t kPropWidth32 = 4;

uint32_t Prop(EngineProperties& engine, uint16_t id, uint32_t size = kPropWidth32) {
  return engine.PropNumber(id, size);
}
// A value of all ones reads as 0. What that means depends on the setting: switches count as off
// and binding edge 0 is valid, but a duplex value of 0 fails an ordinary job.
int32_t PropInt(EngineProperties& engine, uint16_t id, uint32_t size = kPropWidth32) {
  const uint32_t v = Prop(engine, id, size);
  return v == 0xFFFFFFFFu ? 0 : static_cast<int32_t>(v);
}

bool Finite(float v) { return std::isfinite(v); }

// Gutter and creep of a booklet: the creep size is limited to the range the
// description gives for the paper's weight; a creep margin outside its range
// fails the set-up.
int SeqReadCreepSettings(PageLayout& layout, EngineProperties& engine, DeviceRecords& device, bool booklet) {
  // Cleared first, so a job without a booklet, or one whose margin is refused below, carries no
  // values over from earlier settings.
  layout.creepOn = layout.gutterOn = layout.creepMarginOn = 0;
  layout.gutter = layout.creepSize = layout.creepMargin = 0;
  if (!booklet) return 0;
  layout.creepOn = PropInt(engine, kPropCreepOn) ? 1 : 0;
  layout.gutterOn = PropInt(engine, kPropGutterOn) ? 1 : 0;
  layout.creepMarginOn = PropInt(engine, kPropCreepMarginOn) ? 1 : 0;
  if (layout.gutterOn) layout.gutter = static_cast<uint16_t>(PropInt(engine, kPropGutter));
  const int32_t weight = PropInt(engine, kPropCreepWeight);
  // The weight selects which property and which device range apply. Any other weight leaves the
  // creep size at 0 without failing the set-up.
  if (weight >= 0 && weight <= 2) {
    const CreepSource& source = kCreepSources[weight];
    int32_t size = PropInt(engine, source.property);
    int32_t low = 0, high = 0;
    // The low <= high test is needed because std::clamp is undefined for reversed bounds. Without
    // a usable range, the limit below still keeps the size within 16 bits before it is narrowed.
    if (device.FeatureRange(source.feature, low, high) && low <= high) size = std::clamp(size, low, high);
    layout.creepSize = static_cast<uint16_t>(std::clamp<int32_t>(size, 0, 0xFFFF));
  }
  if (!layout.creepMarginOn) return 0;
  const int32_t margin = PropInt(engine, kPropCreepMargin);
  int32_t low = 0, high = 0;
  if (device.FeatureRange(kCreepMarginFeature, low, high) && (margin < low || margin > high)) return -1;
  if (margin < 0 || margin > 0xFFFF) return -1;
  layout.creepMargin = static_cast<uint16_t>(margin);
  return 0;
}

}  // namespace

// Points are row vectors, so x acts first and y second. Scaling by 2 and then moving by 10 takes
// (1, 0) to (12, 0); with the arguments exchanged the result is (22, 0). Elements 4 and 5 hold the
// translation.
ImpMatrix ImpMultiply(const ImpMatrix& x, const ImpMatrix& y) {
  const float* a = x.m;
  const float* b = y.m;
  ImpMatrix r;
  r.m[0] = a[0] * b[0] + a[1] * b[2];
  r.m[1] = a[0] * b[1] + a[1] * b[3];
  r.m[2] = a[2] * b[0] + a[3] * b[2];
  r.m[3] = a[2] * b[1] + a[3] * b[3];
  r.m[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  r.m[5] = a[4] * b[1] + a[5] * b[3] + b[5];
  return r;
}

ImpMatrix ImpTranslate(float x, float y) { return ImpMatrix{{1, 0, 0, 1, x, y}}; }
ImpMatrix ImpScale(float x, float y) { return ImpMatrix{{x, 0, 0, y, 0, 0}}; }

// A bad value sets rc to -1 but reading goes on, so the later fields are still filled. Fields such
// as duplexKind, bindingEdge and binding then keep what they held before, so a layout that came
// with -1 is not fit for use.
int SeqReadLayoutSettings(PageLayout& layout, EngineProperties& engine, DeviceRecords& device,
                          const JobSettings& settings) {
  int rc = 0;
  const bool poster = settings.posterMode != 0;
  const bool booklet = settings.bookletMode != 0;
  // 1 turns landscape pages, 2 portrait pages and 3 both; ImpBuildMatrix makes the choice per
  // page.
  layout.rotate180 = static_cast<uint8_t>(PropInt(engine, kPropRotate180));
  // Duplex kind.
  const bool mailbox = settings.printMode == kPrintModeMailbox;
  const int32_t duplex = PropInt(engine, kPropDuplex, kPropWidth16);
  // Posters, booklets and mailbox jobs take 0 whatever the property holds, so a bad duplex value
  // fails only the jobs that would use it.
  if (poster || booklet || mailbox) layout.duplexKind = 0;
  else if (duplex >= 1 && duplex <= 3) layout.duplexKind = kDuplexKind[duplex];
  else rc = -1;
  // Binding edge and margins.
  const int32_t edge = PropInt(engine, kPropBindingEdge);
  if (poster || booklet || (mailbox && device.QueryCapSupport(kCapBoxPrint))) layout.bindingEdge = 0;
  else if (edge >= 0 && edge <= 8) layout.bindingEdge = kBindingEdge[edge];
  else rc = -1;
  layout.bindingMargin[0] = layout.bindingEdge ? static_cast<uint16_t>(PropInt(engine, kPropBindingMargin1)) : 0;
  layout.bindingMargin[1] = layout.bindingEdge ? static_cast<uint16_t>(PropInt(engine, kPropBindingMargin2)) : 0;
  // Zoom and scale. Both ends of each range are valid.
  layout.zoomOn = poster ? 0 : PropInt(engine, kPropZoomOn);
  layout.zoomPercent = layout.zoomOn ? static_cast<uint16_t>(PropInt(engine, kPropZoomPercent)) : 100;
  if (layout.zoomPercent < 25 || layout.zoomPercent > 400) rc = -1;
  // Separate scales count in hundredths of a percent, so 10000 is full size and 2500 to 40000 is
  // the same 25 to 400 percent as the plain zoom. They win over it: zoomPercent goes back to 100,
  // and ImpBuildMatrix tests separateZoomOn first.
  layout.separateZoomOn = poster ? 0 : PropInt(engine, kPropSeparateZoomOn);
  if (layout.separateZoomOn) {
    layout.zoomPercent = 100;
    layout.scaleX = static_cast<uint16_t>(PropInt(engine, kPropSeparateZoomX));
    layout.scaleY = static_cast<uint16_t>(PropInt(engine, kPropSeparateZoomY));
    for (uint16_t s : {layout.scaleX, layout.scaleY})
      if (s < 2500 || s > 40000) rc = -1;
  } else {
    layout.scaleX = layout.scaleY = 10000;
  }
  // The flag does not switch the scaling to the cell, which ImpBuildMatrix does whenever no zoom
  // is set. There it decides whether a binding margin shrinks the printable area or moves it.
  layout.fitToPaper = layout.zoomOn || layout.separateZoomOn ? 0 : PropInt(engine, kPropFitToPaper);
  // N-up.
  layout.nupOrder = poster ? 0 : PropInt(engine, kPropImageOrder);
  if (layout.nupOrder < 0 || layout.nupOrder > 6) rc = -1;
  const uint32_t pages = poster ? 1 : static_cast<uint32_t>(PropInt(engine, kPropPagesPerSheet));
  const NupGrid* grid = nullptr;
  for (const NupGrid& g : kNupGrids)
    if (g.pages == pages) grid = &g;
  // The first grid stands in for an unknown page count so that the reads below have an entry to
  // use; rc still reports the failure.
  if (grid == nullptr) {
    rc = -1;
    grid = &kNupGrids[0];
  }
  layout.pagesPerSide = grid->pages;
  layout.columns = grid->columns;
  layout.rows = grid->rows;
  layout.sheetRotated = grid->rotated ? 1 : 0;
  // Orientation of the layout: property 294, or property 7 when it is 0.
  int32_t orientation = PropInt(engine, kPropNupOrientation);
  if (orientation == 0) orientation = PropInt(engine, kPropOrientation);
  if (orientation != 1 && orientation != 2) rc = -1;
  layout.layoutOrientation = orientation != 1 ? 1 : 0;
  // A rotated grid lies across the layout's orientation: layout 0 on a rotated grid gives sheet
  // orientation 0 ^ 1 = 1. Code that changes either input on a copy has to set this field again.
  layout.sheetOrientation = layout.layoutOrientation ^ layout.sheetRotated;
  // Resolution.
  const int32_t resolution = static_cast<int16_t>(PropInt(engine, kPropResolutionX, kPropWidth16));
  // The horizontal resolution serves both axes, and a missing or negative one becomes 600. Neither
  // field can therefore be 0 here, which matters for the divisions by them later.
  layout.resolutionX = layout.resolutionY = static_cast<uint16_t>(resolution <= 0 ? 600 : resolution);
  // A booklet with one page a side is not imposed here and takes the ordinary path through
  // ImpBuildMatrix.
  layout.bookletImposition = booklet && layout.pagesPerSide > 1 ? 1 : 0;
  if (booklet) {
    const int32_t binding = PropInt(engine, kPropBookletBinding);
    // Stored one higher than the property, so that 0 can stand for a job that is no booklet.
    if (binding == 0 || binding == 1) layout.binding = binding + 1;
    else rc = -1;
  } else {
    layout.binding = 0;
  }
  if (SeqReadCreepSettings(layout, engine, device, booklet) != 0) rc = -1;
  layout.posterColumns = poster ? settings.posterColumns : 1;
  layout.posterRows = poster ? settings.posterRows : 1;
  const int32_t alignment = PropInt(engine, kPropCellAlignment);
  layout.cellAlignment = !poster && alignment >= 1 && alignment <= 4 ? alignment : 0;
  layout.imageableOverride = PropInt(engine, kPropSpecifiedMargins) == 1 ? 1 : 0;
  const int32_t shift = PropInt(engine, kPropImageShift);
  // Offsets are read for kind 1 alone. Kind 2 is kept in the layout but leaves both offsets at 0,
  // and the matrices ignore it.
  layout.imageShift = shift == 1 || shift == 2 ? shift : 0;
  layout.shiftX = layout.imageShift == 1 ? static_cast<int16_t>(PropInt(engine, kPropImageShiftX)) : 0;
  layout.shiftY = layout.imageShift == 1 ? static_cast<int16_t>(PropInt(engine, kPropImageShiftY)) : 0;
  // ImpBookletHalfMatrix refuses 0; ImpBookletCellMatrix sets the turn on its own copy from the
  // binding.
  layout.quarterTurn = 0;
  return rc;
}

// Booklet and N-up jobs get their code at the start of the job; on later calls it is left as the
// caller passed it, since the sheet does not change with the page. With one page a side it is
// worked out anew at each call, because pages may differ in orientation.
void SeqOrientationCode(const JobSettings& settings, const PageLayout& layout, int32_t& code, bool jobBegin) {
  auto fromOrientation = [](int32_t o) { return o == 0 || o == 1 ? kOrientationCode[o] : 0; };
  if (settings.bookletMode) {
    if (!jobBegin) return;
    const int32_t o = layout.bookletImposition ? layout.sheetOrientation : layout.pageOrientation;
    code = (layout.binding == 1 || layout.binding == 2) && (o == 0 || o == 1) ? kBookletOrientationCode[layout.binding - 1][o]
                                                                             : 0;
    return;
  }
  if (layout.pagesPerSide <= 1) {
    // A poster two columns wide and one row high gets fixed codes of its own;
    // ImpEffectiveOrientation exchanges the orientation for the same shape.
    if (settings.posterMode && layout.posterColumns == 2 && layout.posterRows == 1) {
      code = layout.pageOrientation == 0 ? 3 : layout.pageOrientation == 1 ? 1 : 0;
      return;
    }
    code = fromOrientation(layout.pageOrientation);
    return;
  }
  if (!jobBegin) return;
  code = fromOrientation(layout.sheetOrientation);
}

// The result is an index into kCellOrders, as ImpCellPosition uses it.
int ImpCellOrderCode(const PageLayout& layout) {
  const bool portraitSheet = layout.sheetOrientation == 0;
  if (layout.pagesPerSide <= 1) return 4;
  if (layout.pagesPerSide == 2) {
    // Two cells can be filled in only two ways, so the seven orders fall into two groups that
    // change places with the sheet's orientation. Order 1 gives 5 on a portrait sheet and 1 on a
    // landscape one; order 0 gives 1 and 5.
    const bool alternate = layout.nupOrder == 1 || layout.nupOrder == 3 || layout.nupOrder == 4;
    return alternate == portraitSheet ? 5 : 1;
  }
  if (layout.nupOrder < 0 || layout.nupOrder > 6) return 0;
  return portraitSheet ? kNupOrderCodePortrait[layout.nupOrder] : kNupOrderCodeLandscape[layout.nupOrder];
}

// Cell numbers wrap round the grid, and a zero count is treated as 1 to avoid dividing by it. In 2
// columns by 3 rows, n = 4 is column 0, row 2 when rows are filled first, and column 1, row 1 when
// columns are. The mirroring from the right or bottom comes after that, so it works the same for
// both.
void ImpCellPosition(int code, uint16_t columns, uint16_t rows, uint32_t n, uint32_t& column, uint32_t& row) {
  const uint32_t c = columns ? columns : 1;
  const uint32_t r = rows ? rows : 1;
  const uint32_t k = n % (c * r);
  const CellOrder& order = kCellOrders[code & 7];
  column = order.columnsFirst ? k / r : k % c;
  row = order.columnsFirst ? k % r : k / c;
  if (order.fromRight) column = c - 1 - column;
  if (order.fromBottom) row = r - 1 - row;
}

// Turning the sheet over exchanges two sides, so an alignment has to change on the back to stay at
// the same physical place. Which pairs are exchanged depends on both the duplex kind and the
// sheet's orientation. The front, the centred value 4 and a duplex kind of 0 are left alone.
int ImpMirrorAlignment(int alignment, const PageLayout& layout, int side) {
  if (side != 1 || alignment < 0 || alignment > 3) return alignment;
  const bool portraitSheet = layout.sheetOrientation == 0;
  const bool longEdge = layout.duplexKind == 2;
  const bool shortEdge = layout.duplexKind == 1;
  if ((longEdge && portraitSheet) || (shortEdge && !portraitSheet)) {
    constexpr int swap[4] = {1, 0, 3, 2};
    return swap[alignment];
  }
  if ((shortEdge && portraitSheet) || (longEdge && !portraitSheet)) {
    constexpr int swap[4] = {3, 2, 1, 0};
    return swap[alignment];
  }
  return alignment;
}

// Paper measures are tenths of a millimetre, 254 to the inch: 2100 units at 600 dots per inch give
// about 4961 dots. A zero resolution gives 0, which the callers' size checks then reject.
float ImpUnitsToDots(const PageLayout& layout, float value, int axis) {
  const uint16_t r = axis == 0 ? layout.resolutionX : layout.resolutionY;
  return r == 0 ? 0.0f : value * static_cast<float>(r) / 254.0f;
}

ImpLayoutParams ImpReadLayoutParams(const PageLayout& layout) {
  const PaperGeometry& g = layout.logical;
  ImpLayoutParams p;
  p.width = ImpUnitsToDots(layout, g.width, 0);
  p.height = ImpUnitsToDots(layout, g.height, 1);
  p.left = ImpUnitsToDots(layout, g.leftOffset, 0);
  p.top = ImpUnitsToDots(layout, g.topOffset, 1);
  p.right = p.left + ImpUnitsToDots(layout, g.printableWidth, 0);
  p.bottom = p.top + ImpUnitsToDots(layout, g.printableHeight, 1);
  // The geometry is stored for the upright page. For a landscape page the axes are exchanged after
  // the conversion, so each measure still uses the resolution of its own axis.
  if (layout.pageOrientation == 1) {
    ImpLayoutParams t;
    t.width = p.height;
    t.height = p.width;
    t.left = p.top;
    t.top = p.left;
    t.right = p.top + (p.bottom - p.top);
    t.bottom = p.left + (p.right - p.left);
    p = t;
  }
  return p;
}

// Finds the scale that fits a full upright page into half of the turned sheet, and gives the
// half's area in page dots before that scaling. With a printable area of 200 by 280, the scale is
// min(200/280, 140/200) = 0.7 and the area is 200 wide and about 286 high. On failure out is left
// untouched.
int ImpFitHalfSheet(uint16_t resolution, const PaperGeometry& paper, float x, float y, float gutter, float creep,
                    ImpHalfSheet& out) {
  const float r = resolution;
  auto dots = [r](float v) { return v * r / 254.0f; };
  const float w = dots(paper.printableWidth);
  const float h = dots(paper.printableHeight);
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(w > 0) || !(h > 0)) return -1;
  const float q = std::min(w / h, (h / 2) / w);
  ImpHalfSheet half;
  half.fit = q;
  half.left = x;
  half.top = y;
  half.right = x + (h / 2) / q;
  half.bottom = y + w / q;
  half.width = dots(paper.leftMargin) + (h / 2) / q + dots(paper.rightMargin);
  half.height = dots(paper.topMargin) + w / q + dots(paper.bottomMargin);
  // Divided by the scale because the area is given before scaling; multiplied by fit later, it
  // comes out as the true width of gutter and creep.
  const float taken = (dots(gutter) + dots(creep)) / q;
  half.right -= taken;
  half.width -= taken;
  if (!(half.right > half.left)) return -1;
  out = half;
  return 0;
}

int ImpBookletAlignment(int alignment, const PageLayout& layout, const PageState& state) {
  if (alignment < 0 || alignment > kAlignCentred) return kAlignCentred;
  const uint32_t perSide = layout.pagesPerSide ? layout.pagesPerSide : 1;
  // Counts sides already filled: with 2 pages a side, printed pages 0 and 1 give 0, 2 and 3 give
  // 1, and 4 and 5 give 2. Odd ones take the alignment from the mirrored tables, so the pages stay
  // towards the same edge of the booklet.
  const bool oddSheet = (state.printedPages / perSide) % 2 == 1;
  if (!oddSheet || alignment == kAlignCentred) return alignment;
  return layout.sheetOrientation == 1 ? kBookletOddAlignLandscape[alignment] : kBookletOddAlignPortrait[alignment];
}

// The sheet side seen unfolded lies turned on the sheet as it is fed: its
// width is the sheet's printable height, the fold at its middle.
int ImpBookletHalfMatrix(const PageLayout& layout, int half, int alignment, float creep, ImpMatrix& out) {
  if ((half != 0 && half != 1) || (layout.quarterTurn != 1 && layout.quarterTurn != 2)) return -1;
  const ImpLayoutParams page = ImpReadLayoutParams(layout);
  const float pw = page.right - page.left;
  const float ph = page.bottom - page.top;
  const PaperGeometry& sheet = layout.physical;
  // The half's area at the fold side loses the gutter and the creep margin.
  ImpHalfSheet fit;
  if (ImpFitHalfSheet(layout.resolutionY, sheet, 0, 0, layout.gutter, layout.creepMargin, fit) != 0) return -1;
  // Multiplying by the fit turns the area back into real sheet dots, already reduced by gutter and
  // creep margin.
  const float halfW = (fit.right - fit.left) * fit.fit;
  const float halfH = (fit.bottom - fit.top) * fit.fit;
  const float viewW = ImpUnitsToDots(layout, sheet.printableHeight, 1);
  if (!(pw > 0) || !(ph > 0) || !(halfW > 0) || !(halfH > 0)) return -1;
  const float q = std::min(halfW / pw, halfH / ph);
  // The application draws from the page's printable corner (GDI's origin),
  // so the printable rectangle already starts at the drawing origin.
  ImpMatrix m;
  m = ImpMultiply(m, ImpScale(q, q));
  // Alignment in the half (the unfolded side is landscape), then towards
  // the fold by the creep.
  const int code = alignment >= 0 && alignment <= kAlignCentred ? alignment : kAlignCentred;
  const CellAlignment& a = kAlignLandscape[code];
  const float share = code == kAlignCentred ? 0.5f : 1.0f;
  float x = static_cast<float>(a.dx) * share * (halfW - pw * q);
  float y = static_cast<float>(a.dy) * share * (halfH - ph * q);
  // Half 0 starts at the left edge plus the creep and half 1 ends at the right edge minus the
  // creep, so both move to the fold. With viewW 280, halfW 135 and creep 2, they start at 2 and at
  // 143.
  x += half == 0 ? creep : viewW - halfW - creep;
  if (layout.imageShift == 1) {
    // The axes are exchanged for the resolution because the unfolded side's width runs along the
    // sheet's height.
    x += ImpUnitsToDots(layout, layout.shiftX, 1);
    y += ImpUnitsToDots(layout, layout.shiftY, 0);
  }
  m = ImpMultiply(m, ImpTranslate(x, y));
  // The quarter turn of the binding onto the sheet, y growing downwards:
  // 90 degrees puts the unfolded side's left half at the sheet's top.
  const float viewH = ImpUnitsToDots(layout, sheet.printableWidth, 0);
  // The translation brings the turned side back into positive coordinates. Turn 1 takes the origin
  // to (viewH, 0) and turn 2 takes it to (0, viewW), so the left half lies at the top in one case
  // and at the bottom in the other.
  m = ImpMultiply(m, layout.quarterTurn == 1 ? ImpMatrix{{0, 1, -1, 0, viewH, 0}} : ImpMatrix{{0, -1, 1, 0, 0, viewW}});
  m = ImpMultiply(m, ImpTranslate(ImpUnitsToDots(layout, sheet.leftOffset, 0), ImpUnitsToDots(layout, sheet.topOffset, 1)));
  m = ImpMultiply(m, ImpScale(72.0f / layout.resolutionX, 72.0f / layout.resolutionY));
  // Checked before out is assigned, so a failed call leaves the caller's matrix as it was.
  for (float v : m.m)
    if (!Finite(v)) return -1;
  out = m;
  return 0;
}

int ImpBookletCellMatrix(const PageState& state, const PageLayout& layout, int half, int middle, int step,
                         ImpMatrix& out) {
  // A copy, since the caller's layout is constant and its quarterTurn is 0 as the settings are
  // read.
  PageLayout working = layout;
  working.quarterTurn = layout.binding == 2 ? 2 : 1;
  const int base = layout.bookletImposition ? (layout.binding == 2 ? 2 : 0) : layout.cellAlignment;
  const int alignment = ImpBookletAlignment(base, layout, state);
  float creep = 0;
  if (layout.creepOn && layout.pagesPerSide > 1) {
    // The creep grows with the distance from the middle step, in either direction. creepSize
    // counts tenths of a paper unit: 3 steps of size 5 with a margin of 10 give 1.5 + 10 = 11.5
    // units, about 27 dots at 600 per inch. When step equals middle, just the margin remains.
    const int steps = step > middle ? step - middle : middle - step;
    creep = ImpUnitsToDots(layout, static_cast<float>(steps) * layout.creepSize / 10.0f + layout.creepMargin, 1);
  }
  return ImpBookletHalfMatrix(working, half, alignment, creep, out);
}

// The page is drawn in dots with y growing downwards from the page's top
// left corner; the matrix takes it into the sheet side in points, y growing
// downwards from the sheet's top left corner.
int ImpBuildMatrix(const PageState& state, ImpMatrix& out, const PageLayout& layout, uint32_t cell, int side) {
  // The largest grid has 32 cells. A cell beyond the layout's own grid is accepted and wraps in
  // ImpCellPosition.
  if (cell > 31 || (side != 0 && side != 1)) return -1;
  // A booklet's pages go into the halves of the sheet side; without the
  // signature at hand no creep step applies.
  if (layout.bookletImposition) return ImpBookletCellMatrix(state, layout, static_cast<int>(cell % 2), 0, 0, out);
  const ImpLayoutParams page = ImpReadLayoutParams(layout);
  const bool landscapePage = layout.pageOrientation == 1;
  const bool landscapeSheet = layout.sheetOrientation == 1;
  // The sheet's printable rectangle in dots (of the sheet as it lies).
  const PaperGeometry& s = layout.physical;
  float sl = ImpUnitsToDots(layout, s.leftOffset, 0);
  float st = ImpUnitsToDots(layout, s.topOffset, 1);
  float sr = sl + ImpUnitsToDots(layout, s.printableWidth, 0);
  float sb = st + ImpUnitsToDots(layout, s.printableHeight, 1);
  // Binding margin: on a back face the edge is mirrored and the second
  // margin serves.
  if (layout.bindingEdge >= 1 && layout.bindingEdge <= 4) {
    int edge = layout.bindingEdge;
    // Edges 1 and 2 are left and right, 3 and 4 bottom and top. Subtracting from 3 or from 7
    // exchanges the members of a pair. Each duplex kind mirrors one pair, and the other stays as
    // it is.
    if (side == 1 && layout.duplexKind == 2 && (edge == 1 || edge == 2)) edge = 3 - edge;
    if (side == 1 && layout.duplexKind == 1 && (edge == 3 || edge == 4)) edge = 7 - edge;
    const uint16_t units = layout.bindingMargin[side == 1 ? 1 : 0];
    const float margin = ImpUnitsToDots(layout, units, edge <= 2 ? 0 : 1);
    const float sheetW = ImpUnitsToDots(layout, s.width, 0);
    const float sheetH = ImpUnitsToDots(layout, s.height, 1);
    const bool shrink = layout.fitToPaper != 0;
    float move = 0;
    // The unprintable strip already counts towards the margin: a margin of 100 with a printable
    // left edge at 40 moves it by 60, and one of 30 moves nothing. With fitToPaper the opposite
    // edge stays, so the area and the scale shrink; without it the whole rectangle moves and the
    // page keeps its size.
    switch (edge) {
      case 1:
        move = std::max(0.0f, margin - sl);
        sl += move;
        if (!shrink) sr += move;
        break;
      case 2:
        move = std::max(0.0f, margin - (sheetW - sr));
        sr -= move;
        if (!shrink) sl -= move;
        break;
      case 3:
        move = std::max(0.0f, margin - (sheetH - sb));
        sb -= move;
        if (!shrink) st -= move;
        break;
      case 4:
        move = std::max(0.0f, margin - st);
        st += move;
        if (!shrink) sb += move;
        break;
    }
  }
  // Image shift, y growing downwards.
  if (layout.imageShift == 1) {
    const float hx = ImpUnitsToDots(layout, layout.shiftX, 0);
    const float vy = ImpUnitsToDots(layout, layout.shiftY, 1);
    const bool swapped = layout.sheetRotated != 0;
    // True when the sheet lies upright. Otherwise the shift is turned a quarter like the page: 10
    // to the right becomes 10 downwards.
    const bool portraitLayout = (layout.layoutOrientation == 0) != swapped;
    const float dx = portraitLayout ? hx : -vy;
    const float dy = portraitLayout ? vy : hx;
    sl += dx;
    sr += dx;
    st += dy;
    sb += dy;
  }
  const float pw = page.right - page.left;
  const float ph = page.bottom - page.top;
  const uint16_t columns = layout.columns ? layout.columns : 1;
  const uint16_t rows = layout.rows ? layout.rows : 1;
  const float cellW = (sr - sl) / columns;
  const float cellH = (sb - st) / rows;
  if (!(pw > 0) || !(ph > 0) || !(cellW > 0) || !(cellH > 0)) return -1;

  // The application draws from the page's printable corner (GDI's origin),
  // so the printable rectangle already starts at the drawing origin; it is
  // turned a half turn where the 180-degree setting asks for it.
  ImpMatrix m;
  const bool half = layout.rotate180 == 3 || (layout.rotate180 == 1 && landscapePage) ||
                    (layout.rotate180 == 2 && !landscapePage);
  // Turned about the printable rectangle's own centre, so the corner (0, 0) goes to (pw, ph) and
  // the page still fills the same area for the steps that follow.
  if (half) m = ImpMultiply(m, ImpMatrix{{-1, 0, 0, -1, pw, ph}});
  // Scale: zoom, separate zoom (exchanged for a portrait page), or the cell fit.
  float fx = 1, fy = 1;
  // The sheet lies as it is fed: a landscape page, and a page of the turned
  // 2, 8 and 32-up grids, is turned a quarter onto it.
  const bool turn = landscapePage != (layout.sheetRotated != 0);
  const float placedW = turn ? ph : pw;
  const float placedH = turn ? pw : ph;
  if (layout.separateZoomOn) {
    fx = layout.scaleX / 10000.0f;
    fy = layout.scaleY / 10000.0f;
    if (!landscapePage) std::swap(fx, fy);
  } else if (layout.zoomOn) {
    fx = fy = layout.zoomPercent / 100.0f;
  } else {
    // The smaller ratio keeps the proportions: a page placed as 600 by 800 in a cell of 300 by 200
    // is scaled by 0.25. It can also enlarge a page.
    fx = fy = std::min(cellW / placedW, cellH / placedH);
  }
  m = ImpMultiply(m, ImpScale(fx, fy));
  // Into the cell, a quarter turn on a landscape sheet.
  uint32_t column = 0, row = 0;
  ImpCellPosition(ImpCellOrderCode(layout), columns, rows, cell, column, row);
  const float scaledW = (turn ? ph * fy : pw * fx);
  const float scaledH = (turn ? pw * fx : ph * fy);
  // Takes (x, y) to (scaledW - y, x), which keeps the turned page at positive coordinates. Scaling
  // comes before it, so fx and fy belong to the page's own axes; with the order reversed, separate
  // scales would act on the wrong ones.
  if (turn) m = ImpMultiply(m, ImpMatrix{{0, 1, -1, 0, scaledW, 0}});
  // Alignment: a share of the free space of the cell.
  const int alignment = ImpMirrorAlignment(layout.cellAlignment, layout, side);
  const CellAlignment& a = (landscapeSheet ? kAlignLandscape : kAlignPortrait)[alignment >= 0 && alignment <= 4 ? alignment : 0];
  const float share = alignment == 4 ? 0.5f : 1.0f;
  // Negative when a zoomed page is larger than its cell. The alignment then decides over which
  // side it runs out; nothing is cut off here.
  const float freeW = cellW - scaledW;
  const float freeH = cellH - scaledH;
  // On a portrait sheet the table's dy counts upwards from the cell's top
  // (so -1 is the bottom); a landscape sheet's table counts in the turned
  // sheet, downwards. The sheet's y grows downwards.
  const float ax = static_cast<float>(a.dx) * share * freeW;
  const float ay = static_cast<float>(landscapeSheet ? a.dy : -a.dy) * share * freeH;
  m = ImpMultiply(m, ImpTranslate(sl + column * cellW + ax, st + row * cellH + ay));
  // Dots to points.
  m = ImpMultiply(m, ImpScale(72.0f / layout.resolutionX, 72.0f / layout.resolutionY));
  for (float v : m.m)
    if (!Finite(v)) return -1;
  out = m;
  return 0;
}

int ImpCurrentPageMatrix(JobRecords& engine, ImpMatrix& out) {
  const PageState& state = engine.State();
  // cellsUsed serves as the zero-based cell number, so it must not yet include the page being
  // placed.
  return ImpBuildMatrix(state, out, engine.Layout(), state.cellsUsed, state.sideOfSheet);
}

namespace {

// One page a side at its own size, unturned: what the frame and a paper
// offset place.
void ImpAsOnePage(PageLayout& layout) {
  // separateZoomOn is not touched. ImpFrameMatrix clears it itself, while ImpPlaceLogicalPage
  // keeps the job's separate scales.
  layout.zoomOn = 0;
  layout.zoomPercent = 100;
  layout.pagesPerSide = 1;
  layout.columns = layout.rows = 1;
  layout.sheetRotated = 0;
  layout.nupOrder = 0;
  layout.rotate180 = 0;
}

}  // namespace

int ImpFrameMatrix(JobRecords& engine, ImpMatrix& out, int32_t orientation) {
  PageLayout frame = engine.Layout();
  // The sheet takes the page's place, so the matrix maps the sheet's own printable area onto
  // itself.
  frame.logical = frame.physical;
  PaperGeometry& g = frame.logical;
  g.leftMargin = g.rightMargin = g.leftOffset;
  g.topMargin = g.bottomMargin = g.topOffset;
  frame.pageOrientation = orientation;
  ImpAsOnePage(frame);
  frame.separateZoomOn = 0;
  frame.sheetOrientation = frame.layoutOrientation;
  frame.bindingEdge = 0;
  const PageState& state = engine.State();
  // With a single cell the cell number wraps to 0, but it still matters for an imposed booklet,
  // where its parity picks the half.
  return ImpBuildMatrix(state, out, frame, state.cellsUsed, state.sideOfSheet);
}

int ImpPlaceLogicalPage(JobRecords& engine, ImpMatrix& out, int32_t x, int32_t y, int32_t orientation) {
  if (orientation != 0 && orientation != 1) return -1;
  const PageLayout& job = engine.Layout();
  const JobSettings& settings = engine.Settings();
  const PageState& state = engine.State();
  if (job.resolutionX == 0 || job.resolutionY == 0) return -1;
  PageLayout placed = job;
  PaperGeometry& g = placed.logical;
  // Dots become paper units in 64 bits, so the product cannot overflow; the division drops the
  // fraction, and 100 dots at 600 per inch give 42. The results serve to refuse an offset beyond
  // the 16-bit range of the geometry. The movement itself comes from the translation further down.
  const int64_t dx = static_cast<int64_t>(x) * 254 / job.resolutionX;
  const int64_t dy = static_cast<int64_t>(y) * 254 / job.resolutionY;
  const int64_t left = g.leftOffset + (orientation == 0 ? dx : dy);
  const int64_t top = g.topOffset + (orientation == 0 ? -dy : dx);
  if (left < INT16_MIN || left > INT16_MAX || top < INT16_MIN || top > INT16_MAX) return -1;
  g.leftMargin = g.rightMargin = g.leftOffset;
  g.topMargin = g.bottomMargin = g.topOffset;
  placed.pageOrientation = placed.layoutOrientation = placed.sheetOrientation = orientation;
  ImpAsOnePage(placed);
  // A stamp without a paper offset is placed on the whole sheet side, not in one half of a
  // booklet.
  if (state.stampModeFlag && !state.paperOffsetFlag) placed.bookletImposition = 0;
  ImpMatrix m;
  if (ImpBuildMatrix(state, m, placed, 0, state.sideOfSheet) != 0) return -1;
  // The application still draws from the page's own printable corner: what
  // it draws next goes the offsets' way, right and down on its page.
  m = ImpMultiply(ImpTranslate(static_cast<float>(x), static_cast<float>(y)), m);
  // The half turns of the job's page, about the page in points.
  const bool booklet = settings.bookletMode != 0;
  const bool bookletTurn = booklet && orientation == 0 &&
                           (!job.bookletImposition || (!state.stampModeFlag && !state.paperOffsetFlag));
  // ImpAsOnePage cleared rotate180, so ImpBuildMatrix did not turn the page. The setting is
  // applied here instead, about the paper and after the offset.
  const bool pageTurn = !booklet && job.pagesPerSide == 1 &&
                        (job.rotate180 == 3 || (job.rotate180 == 1 && orientation == 1) ||
                         (job.rotate180 == 2 && orientation == 0));
  const ImpMatrix halfTurn{{-1, 0, 0, -1, g.width * 72.0f / 254, g.height * 72.0f / 254}};
  if (bookletTurn || pageTurn) m = ImpMultiply(m, halfTurn);
  // A second half turn cancels the first, since W - (W - x) = x. A booklet with binding 2 thus
  // ends up unturned.
  if (bookletTurn && job.binding == 2) m = ImpMultiply(m, halfTurn);
  out = m;
  return 0;
}

// The order of the tests matters: a rotated grid overrides the earlier choices, and the booklet
// and poster exchanges act on whatever came before. A booklet with layout orientation 0 on a
// rotated grid first gets 1, then 0 when neither stamp nor paper offset is in force.
int ImpEffectiveOrientation(JobRecords* engine) {
  if (engine == nullptr) return 1;
  const PageLayout& layout = engine->Layout();
  const JobSettings& settings = engine->Settings();
  const PageState& state = engine->State();
  int32_t o = settings.bookletMode ? layout.layoutOrientation : layout.pageOrientation;
  if (!layout.sheetRotated && layout.pagesPerSide > 1) o = layout.layoutOrientation;
  if (layout.sheetRotated) o = layout.layoutOrientation ? 0 : 1;
  if (settings.bookletMode && (!layout.bookletImposition || (!state.stampModeFlag && !state.paperOffsetFlag)))
    o = o ? 0 : 1;
  if (settings.posterMode && layout.posterColumns == 2 && layout.posterRows == 1) o = o ? 0 : 1;
  return o;
}

// With null ranges it returns the number of signatures; with an array of at least that many
// entries it fills them and returns 0. So it is called twice, first to size the array. 30 pages at
// up to 3 sheets need 8 sheets and 3 signatures: 0 to 11, 12 to 23 and 24 to 29.
int ImpBookletSignatureCount(int pages, bool reverse, int sheetsPer, int (*ranges)[2]) {
  if (pages <= 0 || sheetsPer <= 0) return 0;
  const int sheets = (pages + 3) / 4;
  const int count = (sheetsPer + sheets - 1) / sheetsPer;
  if (ranges == nullptr) return count;
  // The sheets are spread evenly, so signatures differ by one sheet at most: 8 sheets over 3 give
  // 3, 3 and 2, not a short remainder at the end.
  const int q = sheets / count;
  const int m = sheets % count;
  int first = 0;
  for (int j = 0; j < count; ++j) {
    const int taken = j < m ? q + 1 : q;
    const int last = std::min(first + 4 * taken - 1, pages - 1);
    // Reversing changes just the slot; the page ranges themselves stay the same.
    int* slot = ranges[reverse ? count - 1 - j : j];
    slot[0] = first;
    slot[1] = last;
    first = last + 1;
  }
  return 0;
}

int ImpBookletSideCount(int first, int last, bool separateFirstSheet) {
  // Each sheet has two sides of two pages, so pages 0 to 11 need 3 sheets and 6 sides. A separate
  // first sheet has one printed side: the same pages then take (17 / 4) * 2 - 1 = 7 sides.
  if (separateFirstSheet && first == 0) return ((last + 6) / 4) * 2 - 1;
  return ((last - first + 4) / 4) * 2;
}

// Order 1 goes from the outermost side inwards, any other order from the middle outwards. For
// pages 0 to 7 with binding 1, side 0 holds 7 and 0 in order 1, but 3 and 4 otherwise. Exactly one
// half of a side counts from the end, and which one alternates from side to side and changes with
// the binding.
int ImpBookletPageIndex(int first, int last, int side, int binding, int half, int order, bool separateFirstSheet) {
  const int n = ImpBookletSideCount(first, last, separateFirstSheet);
  int j = side;
  int page = 0;
  if (order == 1) {
    // The separate sheet has no back, so the sides after it are shifted by one in the
    // front-and-back alternation.
    if (separateFirstSheet && first == 0 && side != 0) j = side + 1;
    const bool flip = (((j % 2) == 1) != (binding == 1)) != (half == 1);
    page = flip ? first + 2 * n - side - 1 : first + side;
  } else {
    // Going outwards, the single-sided sheet comes last, so it is the final side whose parity has
    // to be shifted.
    if (separateFirstSheet && first == 0 && side == n - 1) j = side + 1;
    const bool flip = (((j % 2) == 1) != (binding == 1)) != (half == 1);
    page = flip ? first + n - side - 1 : first + n + side;
  }
  // The sides hold a multiple of four pages or so, and places past the last page stay blank,
  // marked by -100: pages 0 to 5 fill 4 sides, so index 7 is blank. The cast makes a negative
  // index large, and thus blank too.
  if (static_cast<uint16_t>(page) > static_cast<uint16_t>(last)) return -100;
  return page;
}

}  // namespace Otrender
