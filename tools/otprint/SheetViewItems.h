#pragma once
// The items of a page's list views and tree views, by level: a list view's
// rows (level 0, the columns' texts joined by " | ") and a tree view's items
// from the top, each child one level below its parent.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

struct ViewItemView {
  int level = 0;
  std::string text;
};

// The items of a list view or tree view window; nothing for another window.
std::vector<ViewItemView> ReadViewItems(HWND window);

// One line per item, two spaces more per level.
void WriteViewItemsText(std::ostream& out, const std::vector<ViewItemView>& items, const std::string& indent);
// A JSON array of {"level", "text"} objects.
void WriteViewItemsJson(std::ostream& out, const std::vector<ViewItemView>& items);

}  // namespace otprint
