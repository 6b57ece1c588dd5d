#pragma once
// The items of a page's list views and tree views, by level: a list view's
// rows (level 0, the columns' texts joined by " | ", and whether the row is
// selected) and a tree view's items from the top, each child one level below
// its parent.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

struct ViewItemView {
  int level = 0;
  std::string text;
  std::vector<std::string> columns;  // a list view row's cells
  bool selected = false;             // a list view row the user selected
};

// The items of a list view or tree view window; nothing for another window.
std::vector<ViewItemView> ReadViewItems(HWND window);

// One line per item, two spaces more per level; a selected row ends in
// " (selected)".
void WriteViewItemsText(std::ostream& out, const std::vector<ViewItemView>& items, const std::string& indent);
// A JSON array of {"level", "text"} objects; a list view's rows add
// "columns" and "selected".
void WriteViewItemsJson(std::ostream& out, const std::vector<ViewItemView>& items);

}  // namespace otprint
