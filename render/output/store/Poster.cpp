/*
 * Spreads one stored page over a grid of sheets and draws the marks along the sheet edges.
 * SeqReplayPosterTiles reads the page's layout back, has SeqPosterGrid build the matrix of the
 * whole poster and the walk through its tiles, and replays the page once per tile with that matrix
 * shifted by the tile's place. The marks are a separate path: SeqWritePosterMarks sets the frame
 * matrix and SeqDrawPosterMarks computes the lines in dots, writes them and puts the writer's
 * state back. Results are mostly gathered with a bitwise or, so that a failed step does not stop
 * the later ones.
 */
#include "render/output/store/Poster.h"

#include <algorithm>

#include "pf/ddm/PropertyIds.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/StoredPages.h"

namespace Otrender {

namespace {

using Otpf::kPropResolutionX;

constexpr int32_t kMarkLength = 100;  // 1/254 inch: 10 mm
constexpr int32_t kFixedOne = 16;     // 28.4 fixed point

// Lengths are in 1/254 inch, a tenth of a millimetre, and a point is 1/72 inch: 2100 units become
// about 595.3 points.
float UnitsToPoints(int32_t units) { return static_cast<float>(units) * 72.0f / 254.0f; }

int Sign(float v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

}  // namespace

// The layout comes in by value because it is rewritten to describe the poster as one large sheet;
// the engine's own layout must stay that of a tile.
int SeqPosterGrid(const PageState& state, PageLayout copy, PosterGrid& grid) {
  // Has to be a copy: the reference taken below overwrites the same geometry, while the tile size
  // is still needed for the poster and for the steps at the end.
  const PaperGeometry tile = copy.physical;
  const uint16_t columns = copy.posterColumns ? copy.posterColumns : 1;
  const uint16_t rows = copy.posterRows ? copy.posterRows : 1;
  PaperGeometry& poster = copy.physical;
  // Two tiles side by side hold the page turned a quarter: the poster is
  // laid out as the turned tiles see it and turned onto them at the end.
  const bool turned = columns == 2 && rows == 1;
  if (turned) {
    // Tiles with a printable area of 2000 by 2900 give a poster of 2900 by 4000, and the two
    // offsets trade places with the sides.
    poster.printableWidth = tile.printableHeight;
    poster.printableHeight = static_cast<int16_t>(2 * tile.printableWidth);
    poster.leftOffset = tile.topOffset;
    poster.topOffset = tile.leftOffset;
  } else {
    poster.printableWidth = static_cast<int16_t>(columns * tile.printableWidth);
    poster.printableHeight = static_cast<int16_t>(rows * tile.printableHeight);
  }
  poster.width = static_cast<int16_t>(poster.printableWidth + 2 * poster.leftOffset);
  poster.height = static_cast<int16_t>(poster.printableHeight + 2 * poster.topOffset);
  // The poster carries a single page in cell 0, 0, so whatever would divide or shift the sheet is
  // switched off before the matrix is built.
  copy.pagesPerSide = 1;
  copy.columns = copy.rows = 1;
  copy.bindingEdge = 0;
  copy.bookletImposition = 0;
  if (turned) copy.sheetRotated = copy.pageOrientation;  // placed unturned on the poster
  if (ImpBuildMatrix(state, grid.poster, copy, 0, 0) != 0) return -1;
  // For a portrait page the turn maps x to y and y to width - x. The added width, or the height in
  // the other case, brings the turned poster back to positive coordinates, where the tile offsets
  // are counted.
  if (turned) {
    // 90 degrees for a portrait page, 270 for a landscape one.
    const ImpMatrix quarter = copy.pageOrientation == 1
                                  ? ImpMatrix{{0, -1, 1, 0, 0, UnitsToPoints(poster.width)}}
                                  : ImpMatrix{{0, 1, -1, 0, UnitsToPoints(poster.height), 0}};
    grid.poster = ImpMultiply(grid.poster, quarter);
  }
  grid.tileWidth = UnitsToPoints(tile.printableWidth);
  grid.tileHeight = UnitsToPoints(tile.printableHeight);
  grid.columns = columns;
  grid.rows = rows;
  return SeqPosterCheckGrid(grid);
}

// The sheets are seen with y growing downwards, so rows count from the top
// unless the page runs upwards on the poster; a turned page whose b and c
// agree in sign is walked down the columns first.
int SeqPosterCheckGrid(PosterGrid& grid) {
  const float* m = grid.poster.m;
  // Each axis of the page must land on exactly one axis of the sheet. Two nonzero terms mean a
  // slant and none a collapsed page; neither can be cut into a grid.
  const bool firstAxis = (m[0] != 0) != (m[1] != 0);
  const bool secondAxis = (m[2] != 0) != (m[3] != 0);
  if (!firstAxis || !secondAxis) return -1;
  grid.rowMajor = 1;
  grid.rowStep = 1;
  if (m[1] != 0 && Sign(m[1]) == Sign(m[2])) grid.rowMajor = 0;
  if (m[3] < 0 || (m[3] == 0 && m[1] < 0 && m[2] < 0)) grid.rowStep = -1;
  grid.columnStep = 1;
  grid.firstColumn = 0;
  grid.lastColumn = static_cast<int16_t>(grid.columns - 1);
  // With three rows and a step of -1 the walk visits rows 2, 1, 0; columns run upwards from 0 in
  // both cases.
  grid.firstRow = grid.rowStep < 0 ? static_cast<int16_t>(grid.rows - 1) : 0;
  grid.lastRow = grid.rowStep < 0 ? 0 : static_cast<int16_t>(grid.rows - 1);
  if (grid.lastColumn < 0 || grid.firstRow < 0) return -1;
  return 0;
}

int SeqPosterTileMatrix(const PosterGrid& grid, int tile, ImpMatrix& out) {
  const int count = grid.columns * grid.rows;
  if (tile < 0 || tile >= count) {
    // The zero matrix shrinks the page to a point. The caller goes on using it after the -1, so it
    // must be set here.
    out = ImpMatrix{{0, 0, 0, 0, 0, 0}};
    return -1;
  }
  // With 2 columns and 3 rows, tile 3 is column 1, row 1 when rows come first, and column 1, row 0
  // when columns come first (with a row step of 1).
  const int columnIndex = grid.rowMajor ? tile % grid.columns : tile / grid.rows;
  const int rowIndex = grid.rowMajor ? tile / grid.columns : tile % grid.rows;
  const int column = grid.firstColumn + columnIndex * grid.columnStep;
  const int row = grid.firstRow + rowIndex * grid.rowStep;
  // The shift is negative because the tile's corner has to move to the sheet's origin, and it is
  // applied after the poster matrix, in points.
  out = ImpMultiply(grid.poster, ImpTranslate(-column * grid.tileWidth, -row * grid.tileHeight));
  return 0;
}

int SeqReplayPosterTile(OutputEngine& engine, const PosterGrid& grid, uint16_t page, int tile) {
  ImpMatrix m;
  // A tile outside the grid still replays the page, with nothing of it shown.
  const int rc = SeqPosterTileMatrix(grid, tile, m);
  ReplayMatrices matrices;
  std::copy(m.m, m.m + 6, matrices.m[0]);
  matrices.count = 1;
  const int replay = engine.PageReplaySheet(page, kReplayPageBegin | kReplayMatrix, &matrices, kNoPage,
                                            engine.Settings().colorMode, -1);
  return rc | replay;
}

int SeqReplayPosterTiles(OutputEngine& engine, uint16_t page) {
  PageLayout copy = engine.Layout();
  // The size and orientation are those stored with the page, since the engine's current layout may
  // differ from them.
  if (PageStoreReadLayout(engine, copy.logical, copy.pageOrientation, page) != 0) return -1;
  PosterGrid grid;
  if (SeqPosterGrid(engine.State(), copy, grid) != 0) return -1;
  const int count = grid.columns * grid.rows;
  const bool reverse = engine.Settings().reverseOrder != 0;
  int rc = 0;
  // In reverse order a grid of four tiles is replayed 3, 2, 1, 0. A failed tile does not keep the
  // others from being printed.
  for (int i = 0; i < count; ++i)
    rc |= SeqStep(engine, "SeqReplayPosterTile", SeqReplayPosterTile(engine, grid, page, reverse ? count - 1 - i : i));
  if (RzlResetState(engine.Writer()) != 0) return -1;
  return rc;
}

int SeqWritePosterMarks(OutputEngine& engine) {
  ImpMatrix frame;
  if (ImpFrameMatrix(engine, frame, engine.Layout().pageOrientation) != 0) return -1;
  // Must come before the drawing: the mark coordinates are in dots of the sheet, and this matrix
  // places them.
  int rc = RzlSetMatrix(engine.Writer(), frame.m);
  rc |= SeqStep(engine, "SeqDrawPosterMarks", SeqDrawPosterMarks(engine));
  return rc;
}

int SeqSetMarkLineStyle(OutputEngine& engine, float widthX, float widthY) {
  RzlWriter* writer = engine.Writer();
  int32_t r = static_cast<int16_t>(engine.PropNumber(kPropResolutionX, 2));
  // A missing or negative resolution counts as 600, which also keeps the dash lengths positive. At
  // 600 the dash is 40 dots on and 10 off, at 300 it is 20 and 5.
  if (r <= 0) r = 600;
  const float dash[2] = {static_cast<float>(r) * 40 / 600, static_cast<float>(r) * 10 / 600};
  constexpr BYTE kBlack[3] = {0, 0, 0};
  // One width serves both directions: the mean of the two plus half a dot. At 600 by 600 this is
  // (2.08 + 2.08 + 1) / 2, about 2.58.
  int rc = RzlSetLineWidth(writer, (widthX + widthY + 1) / 2);
  rc |= RzlSetLineJoin(writer, 2);
  rc |= RzlSetLineCap(writer, 2);
  rc |= RzlSetDash(writer, 6, 0, 2, dash);
  rc |= RzlSetPaintMode(writer, 1);
  rc |= RzlSetRop(writer, 1, 13);
  rc |= RzlSetColor(writer, 1, kRzlRgb, kBlack);
  return rc;
}

int SeqDrawMarkLine(JobRecords& engine, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  RzlWriter* writer = engine.Writer();
  const RzlFixPoint to{x2 * kFixedOne, y2 * kFixedOne};
  int rc = RzlMoveTo(writer, RzlFixPoint{x1 * kFixedOne, y1 * kFixedOne});
  rc |= RzlPolyLine(writer, 1, &to);
  const int stroke = RzlWriteOperator(writer, RzlOp('B', 'D'));
  // Cleared only when the operator was written, so that the next line does not start from the end
  // point of this one.
  if (stroke == 0 && writer) writer->lastPointValid = 0;
  return rc | stroke;
}

int SeqPosterMarkLines(const PageLayout& layout, PosterMarks& marks) {
  const int32_t resX = layout.resolutionX ? layout.resolutionX : 600;
  const int32_t resY = layout.resolutionY ? layout.resolutionY : 600;
  int32_t W = layout.physical.printableWidth * resX / 254;
  int32_t H = layout.physical.printableHeight * resY / 254;
  // The marks follow the page's orientation, not the sheet's, so for orientation 1 the sides are
  // exchanged before positions are computed.
  if (layout.pageOrientation == 1) std::swap(W, H);
  // At 600 dots per inch a mark is 100 * 600 / 254 = 236 dots. Both directions are computed
  // because the resolutions may differ.
  const int32_t g = kMarkLength * resX / 254;
  const int32_t h = kMarkLength * resY / 254;
  // A quarter of a point, in dots: about 2.08 at 600 dots per inch.
  marks.widthX = static_cast<float>(resX) * 0.25f / 72;
  marks.widthY = static_cast<float>(resY) * 0.25f / 72;
  // Each line lies inside the sheet by half its width.
  const int32_t v = static_cast<int32_t>((marks.widthX + 1.999f) * 0.5f);
  // The 1.999 rounds the half width up: at 600 dots per inch (2.08 + 1.999) / 2 is 2.04, cut to 2.
  const int32_t w = static_cast<int32_t>((marks.widthY + 1.999f) * 0.5f);
  const int32_t left = v, right = W - v, top = w, bottom = H - w;
  const int32_t lines[12][4] = {
      {left, top, left + g, top},          {left, top, left, top + h},
      {right, top, right - g, top},        {right, top, right, top + h},
      {left, bottom, left + g, bottom},    {left, bottom, left, bottom - h},
      {right, bottom, right - g, bottom},  {right, bottom, right, bottom - h},
      {W / 2 - g / 2, bottom, W / 2 + g / 2, bottom}, {W / 2 - g / 2, top, W / 2 + g / 2, top},
      {left, H / 2 - h / 2, left, H / 2 + h / 2},     {right, H / 2 - h / 2, right, H / 2 + h / 2},
  };
  std::copy(&lines[0][0], &lines[0][0] + 48, &marks.lines[0][0]);
  return 0;
}

int SeqDrawPosterMarks(OutputEngine& engine) {
  RzlWriter* writer = engine.Writer();
  if (!writer || !writer->state) return -1;
  const int32_t valid = writer->state->valid;
  // Drops what the writer believes is already set, so the mark style does not rest on cached
  // values. No return may come between here and the line that restores it.
  writer->state->valid = 0;
  int rc = RzlWriteOperator(writer, RzlOp('A', 'R'));
  PosterMarks marks;
  SeqPosterMarkLines(engine.Layout(), marks);
  rc |= SeqStep(engine, "SeqSetMarkLineStyle", SeqSetMarkLineStyle(engine, marks.widthX, marks.widthY));
  for (const auto& line : marks.lines)
    rc |= SeqStep(engine, "SeqDrawMarkLine", SeqDrawMarkLine(engine, line[0], line[1], line[2], line[3]));
  // The identity matrix goes out before the saved flags return. A failure in this tail outranks
  // one in the drawing and gives -1.
  int tail = RzlSetMatrix(writer, kIdentityMatrix);
  writer->state->valid = valid;
  tail |= RzlResetState(writer);
  return tail != 0 ? -1 : rc;
}

}  // namespace Otrender
