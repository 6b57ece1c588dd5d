#pragma once
// What the rows of an owner-drawn list box or combo box show, as the page
// draws them: each row is drawn once into a recording device context, as
// the list asks its parent to draw it, and the row is read from what was
// painted: its texts left to right, where its first text starts and whether
// it drew an icon.

#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

struct DrawnRow {
  std::string name;                  // the first text the row paints
  std::vector<std::string> columns;  // the texts painted after it, in order
  int left = 0;                      // where the name starts, in pixels from the row's left edge
  bool icon = false;                 // the row painted an icon (a mark of its state)
};

// One entry per row of the list; empty for a list or combo box that is not
// owner-drawn, and for any other window.
std::vector<DrawnRow> ReadDrawnRows(HWND list);

}  // namespace otprint
