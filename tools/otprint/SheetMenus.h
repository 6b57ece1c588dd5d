#pragma once
// The menus that a page's buttons drop down, as a person finds them: every
// enabled button whose caption says that it opens something ("...") is
// clicked; a menu that drops down is read and dismissed, a dialog that
// opens instead is cancelled.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

struct MenuItemView {
  int depth = 0;  // 0 for the menu's own items, 1 for a submenu's, ...
  UINT id = 0;
  std::string text;
  bool separator = false;
  bool submenu = false;
  bool checked = false;
  bool enabled = true;
};

// The items of a menu and of its submenus, in order.
std::vector<MenuItemView> ReadMenuItems(HMENU menu);

struct ControlView;
// Fills the menu of each button of `controls` (the page's controls in the
// order of its windows) that drops one down.
void ReadButtonMenus(HWND page, std::vector<ControlView>& controls);

void WriteMenuText(std::ostream& out, const std::vector<MenuItemView>& menu, const std::string& indent);
void WriteMenuJson(std::ostream& out, const std::vector<MenuItemView>& menu);

}  // namespace otprint
