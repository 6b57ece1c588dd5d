/*
 * Clicks the buttons of a page that promise to open something, reads the menu that drops down, and
 * writes the result as indented text or as JSON. ReadButtonMenus leaves a menu scene with the
 * scripted user before each click; the scene runs while the menu is up and copies it through
 * ReadMenuItems into the button's ControlView. Nested menus become one flat list in which `depth`
 * carries the nesting, so both writers are plain loops over it.
 */
#include "tools/otprint/SheetMenus.h"

#include "pal/base/utf.h"
#include "pal/user32/scripteduser.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/SheetView.h"

namespace otprint {
namespace {

// Items down to depth 8 are read; a submenu hanging from an item at that depth is marked as one
// but not entered, which bounds the walk.
constexpr int kMaxMenuDepth = 8;

bool OpensSomething(const ControlView& control) {
  // The caption must be longer than the dots alone, which also keeps the compare position from
  // wrapping below zero.
  static constexpr char kEllipsis[] = "...";
  return control.type == "push button" && control.enabled && control.shown && control.caption.size() > 3 &&
         control.caption.compare(control.caption.size() - 3, 3, kEllipsis) == 0;
}

}  // namespace

std::vector<MenuItemView> ReadMenuItems(HMENU menu) {
  std::vector<MenuItemView> items;
  // Menus nest; an explicit stack of (menu, next position, depth).
  struct Level {
    HMENU menu;
    int position;
    int depth;
  };
  std::vector<Level> stack{{menu, 0, 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.position >= GetMenuItemCount(level.menu)) {
      stack.pop_back();
      continue;
    }
    // The position moves on before anything else: a failed item is passed over rather than
    // retried, and the level resumes after a submenu pushed below.
    const int position = level.position++;
    WCHAR text[256] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    info.cch = 256;
    if (!GetMenuItemInfoW(level.menu, static_cast<UINT>(position), TRUE, &info)) continue;
    MenuItemView item;
    item.depth = level.depth;
    item.id = info.wID;
    item.text = pal::utf::ToUtf8(text);
    // Padding a menu to its button's width is no part of its text.
    while (!item.text.empty() && item.text.back() == ' ') item.text.pop_back();
    item.separator = (info.fType & MFT_SEPARATOR) != 0;
    item.submenu = info.hSubMenu != nullptr;
    item.checked = (info.fState & MFS_CHECKED) != 0;
    item.enabled = (info.fState & MFS_DISABLED) == 0;
    items.push_back(item);
    // The submenu goes on top of the stack, so its items follow their parent directly in the list.
    if (info.hSubMenu != nullptr && level.depth < kMaxMenuDepth)
      stack.push_back(Level{info.hSubMenu, 0, level.depth + 1});
  }
  return items;
}

void ReadButtonMenus(HWND page, std::vector<ControlView>& controls) {
  pal::ScriptedUser* user = pal::GetScriptedUser();
  // Without a scripted user nobody would answer the menu that a click brings up, so the controls
  // stay as they are.
  if (user == nullptr) return;
  size_t index = 0;
  // The windows and `controls` advance in step, skipped buttons included; a list from another page
  // or in another order would put menus on the wrong controls.
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr && index < controls.size();
       child = GetWindow(child, GW_HWNDNEXT), ++index) {
    ControlView& control = controls[index];
    if (!OpensSomething(control)) continue;
    bool shown = false;
    user->OnMenu([&control, &shown](pal::ScriptedUser&, HMENU menu) {
      shown = true;
      control.menu = ReadMenuItems(menu);
    });
    user->Click(child);
    // A click that opened no menu leaves its scene waiting; the next menu would be taken by it,
    // and it refers to locals of this round.
    if (!shown) user->DropMenuScenes();
    control.opensMenu = shown;
  }
}

void WriteMenuText(std::ostream& out, const std::vector<MenuItemView>& menu, const std::string& indent) {
  for (const MenuItemView& item : menu) {
    out << indent << std::string(static_cast<size_t>(item.depth) * 2, ' ');
    // A separator has neither text nor state, so its line ends here.
    if (item.separator) {
      out << "----\n";
      continue;
    }
    out << (item.checked ? "[x] " : "[ ] ") << item.text;
    if (item.submenu) out << " >";
    if (!item.enabled) out << " (disabled)";
    out << "\n";
  }
}

void WriteMenuJson(std::ostream& out, const std::vector<MenuItemView>& menu) {
  out << "[";
  for (size_t i = 0; i < menu.size(); ++i) {
    const MenuItemView& item = menu[i];
    out << (i == 0 ? "" : ", ") << "{\"depth\": " << item.depth << ", \"id\": " << item.id
        << ", \"text\": " << JsonString(item.text) << ", \"separator\": " << (item.separator ? "true" : "false")
        << ", \"submenu\": " << (item.submenu ? "true" : "false") << ", \"checked\": " << (item.checked ? "true" : "false")
        << ", \"enabled\": " << (item.enabled ? "true" : "false") << "}";
  }
  out << "]";
}

}  // namespace otprint
