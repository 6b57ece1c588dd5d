// The PostScript core's sheet layout: several pages a sheet, each reduced
// into its cell, and the page order of a booklet.

#include <algorithm>

#include "pal/printcore/pscript_internal.h"

namespace pal::printcore {
namespace {

// `second` after `first`: a point of `first`'s space taken to `second`'s.
PsMatrix Then(const PsMatrix& first, const PsMatrix& second) {
  PsMatrix out;
  out.a = first.a * second.a + first.b * second.c;
  out.b = first.a * second.b + first.b * second.d;
  out.c = first.c * second.a + first.d * second.c;
  out.d = first.c * second.b + first.d * second.d;
  out.e = first.e * second.a + first.f * second.c + second.e;
  out.f = first.e * second.b + first.f * second.d + second.f;
  return out;
}

}  // namespace

PsPagesPerSheet PsPagesPerSheetOf(std::string_view option) {
  if (option == "Booklet") return {2, true};
  for (int count : {2, 4, 6, 9, 16})
    if (option == std::to_string(count)) return {count, false};
  return {};
}

std::string PsMatrix::Text() const {
  return "[" + PsNumber(a) + " " + PsNumber(b) + " " + PsNumber(c) + " " + PsNumber(d) + " " + PsNumber(e) + " " +
         PsNumber(f) + "]";
}

PsMatrix PsCellMatrix(int count, bool landscape, double width, double length, int cell) {
  const bool across = count == 2 || count == 6;
  // The sheet as it is read: turned a quarter to the right, its left edge
  // at the top, when the pages lie across it.
  const bool turned = across != landscape;
  const double viewWidth = turned ? length : width, viewHeight = turned ? width : length;
  int columns = 1, rows = 1;
  switch (count) {
    case 2: columns = viewWidth > viewHeight ? 2 : 1, rows = 3 - columns; break;
    case 6: columns = viewWidth > viewHeight ? 3 : 2, rows = 5 - columns; break;
    case 4: columns = rows = 2; break;
    case 9: columns = rows = 3; break;
    case 16: columns = rows = 4; break;
    default: return {};
  }
  const double cellWidth = viewWidth / columns, cellHeight = viewHeight / rows;
  const double pageWidth = landscape ? length : width, pageHeight = landscape ? width : length;
  const double k = std::min(cellWidth / pageWidth, cellHeight / pageHeight);
  const int column = cell % columns, row = (cell / columns) % rows;
  const double left = column * cellWidth + (cellWidth - k * pageWidth) / 2;
  const double bottom = viewHeight - (row + 1) * cellHeight + (cellHeight - k * pageHeight) / 2;

  // The default space of a landscape page holds it turned a quarter to the
  // left: its upright frame is that space turned back.
  PsMatrix upright;
  if (landscape) upright = {0, -1, 1, 0, 0, width};
  const PsMatrix placed{k, 0, 0, k, left, bottom};
  PsMatrix sheet;
  if (turned) sheet = {0, 1, -1, 0, width, 0};
  return Then(Then(upright, placed), sheet);
}

std::vector<std::pair<int, int>> PsBookletSides(int pages) {
  std::vector<std::pair<int, int>> sides;
  if (pages <= 0) return sides;
  const int all = (pages + 3) / 4 * 4;
  const auto page = [pages](int number) { return number <= pages ? number : 0; };
  for (int side = 0; side < all / 2; ++side) {
    // The outer page and the inner one of the fold, the outer on the left
    // of the front, on the right of the back.
    const int outer = all - side, inner = side + 1;
    sides.emplace_back(side % 2 == 0 ? page(outer) : page(inner), side % 2 == 0 ? page(inner) : page(outer));
  }
  return sides;
}

}  // namespace pal::printcore
