// Menus: menu bars and pop-up menus as item lists behind HMENU handles; a
// pop-up menu runs modally and the thread's scripted user chooses from it.

#include <map>
#include <memory>
#include <mutex>

#include "pal/base/immortal.h"
#include <winbase.h>
#include "pal/user32/scripteduser.h"
#include "pal/user32/window_internal.h"

namespace {

// Keeps menus as lists of items behind HMENU handles and implements the user32 menu calls on top
// of them. The menu calls take the lock of one shared table, find the menu or item and read or
// change it in place. A submenu is held by its handle, so it is looked up again when it is needed
// and may be gone by then. Locate serves both ways of naming an item, by position and by command
// id. TrackPopupMenuEx notifies the window, takes a choice from the scripted user, checks it
// against the item's state and then returns it or posts WM_COMMAND.
struct MenuItem {
  UINT type = MFT_STRING;
  UINT state = MFS_ENABLED;
  UINT id = 0;
  // Null for a plain item. An entry with a submenu is never found by its command id, only by
  // position.
  HMENU subMenu = nullptr;
  WString text;
  ULONG_PTR data = 0;
};

// Held by shared pointers, so a menu erased from the table lives on while a function still works
// with it.
struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

// The table of live menus. Its methods do not lock by themselves: callers hold Lock() for as long
// as they use a menu or an item pointer taken from it.
class MenuTable {
 public:
  static MenuTable& Get() {
    static pal::detail::Immortal<MenuTable> table;
    return table.Get();
  }
  std::recursive_mutex& Lock() { return m_lock; }
  HMENU Add(bool popup) {
    auto menu = std::make_shared<Menu>();
    menu->popup = popup;
    // Handles run 0x20010, 0x20012, 0x20014 and so on without reuse, so the handle of a destroyed
    // menu is not found instead of naming a newer menu.
    HMENU handle = reinterpret_cast<HMENU>(m_next);
    m_next += 2;
    m_menus.emplace(handle, std::move(menu));
    return handle;
  }
  std::shared_ptr<Menu> Find(HMENU handle) const {
    auto it = m_menus.find(handle);
    return it == m_menus.end() ? nullptr : it->second;
  }
  void Erase(HMENU handle) { m_menus.erase(handle); }

 private:
  friend class pal::detail::Immortal<MenuTable>;
  MenuTable() = default;
  std::recursive_mutex m_lock;
  std::map<HMENU, std::shared_ptr<Menu>> m_menus;
  ULONG_PTR m_next = 0x20010;
};

// For calls that report a bad handle. Locate uses the table's Find directly and leaves the last
// error alone.
std::shared_ptr<Menu> FindMenuOrFail(HMENU handle) {
  auto menu = MenuTable::Get().Find(handle);
  if (!menu) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return menu;
}

// The item by position, or by command id searched through the submenus too;
// `owner` receives the menu that holds it. Submenus nest at most 16 deep.
MenuItem* Locate(HMENU handle, UINT item, bool byPosition, HMENU* owner = nullptr, int depth = 0) {
  auto menu = MenuTable::Get().Find(handle);
  // The depth limit also ends the search in a menu that contains itself.
  if (!menu || depth > 16) return nullptr;
  if (byPosition) {
    if (item >= menu->items.size()) return nullptr;
    if (owner) *owner = handle;
    // This points into the items vector, so it is good only under the lock and until that menu's
    // list is next changed.
    return &menu->items[item];
  }
  // The menu's own items are tried before the submenus, so if an id occurs twice, the outer item
  // wins over the nested one.
  for (auto& entry : menu->items) {
    if (!entry.subMenu && entry.id == item && !(entry.type & MFT_SEPARATOR)) {
      if (owner) *owner = handle;
      return &entry;
    }
  }
  for (auto& entry : menu->items)
    if (entry.subMenu)
      if (MenuItem* found = Locate(entry.subMenu, item, false, owner, depth + 1)) return found;
  return nullptr;
}

// Splits the one flags word of AppendMenuW and InsertMenuW into type and state. MF_BYPOSITION and
// MF_POPUP are in neither mask: the first only says how to read the position, the second shows in
// subMenu.
MenuItem ItemFromFlags(UINT flags, UINT_PTR id, LPCWSTR text) {
  MenuItem item;
  item.type = flags & (MF_SEPARATOR | MFT_RADIOCHECK | MF_BITMAP | MF_OWNERDRAW);
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  // With MF_POPUP the id argument carries the submenu's handle, and the item's own id stays 0.
  if (flags & MF_POPUP)
    item.subMenu = reinterpret_cast<HMENU>(id);
  else
    item.id = static_cast<UINT>(id);
  // For bitmap and owner-drawn items the text argument is not a string, so it must not be read as
  // one.
  if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) item.text = text;
  return item;
}

// Shared end of the append and insert calls. The item is taken by value and moved into the list
// only after both the menu and any submenu it names are known to exist, so a failed call changes
// nothing.
BOOL InsertItem(HMENU handle, UINT position, bool byPosition, MenuItem item) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  auto menu = FindMenuOrFail(handle);
  if (!menu) return FALSE;
  if (item.subMenu && !table.Find(item.subMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  size_t at = menu->items.size();
  if (byPosition) {
    // A position past the end is cut to the end: with 3 items, 7 becomes 3. AppendMenuW relies on
    // this by passing the largest UINT.
    at = std::min<size_t>(position, menu->items.size());
  } else if (position != static_cast<UINT>(-1)) {
    HMENU owner = nullptr;
    MenuItem* before = Locate(handle, position, false, &owner);
    // The index counts only in the list of this very menu. If the id is missing or sits in a
    // submenu, the new item goes to the end.
    if (before && owner == handle) at = static_cast<size_t>(before - menu->items.data());
  }
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
  return TRUE;
}

// Removes a menu and the menus under it from the table. The local shared pointer keeps the item
// list alive for the loop after the erase.
void DestroyTree(MenuTable& table, HMENU handle, int depth) {
  auto menu = table.Find(handle);
  if (!menu || depth > 16) return;
  // Erased before the submenus are visited, so a menu that leads back to itself is no longer found
  // and the recursion ends.
  table.Erase(handle);
  for (const auto& item : menu->items)
    if (item.subMenu) DestroyTree(table, item.subMenu, depth + 1);
}

// True for an item a user can pick: neither greyed nor disabled, not a separator and not the
// opener of a submenu.
bool Choosable(const MenuItem& item) {
  return !(item.state & (MF_GRAYED | MF_DISABLED)) && !(item.type & MFT_SEPARATOR) && !item.subMenu;
}

}  // namespace

HMENU CreateMenu() {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  return table.Add(false);
}

HMENU CreatePopupMenu() {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  return table.Add(true);
}

BOOL DestroyMenu(HMENU hMenu) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  if (!FindMenuOrFail(hMenu)) return FALSE;
  DestroyTree(table, hMenu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  return table.Find(hMenu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  // By position with the largest UINT, which InsertItem cuts to the end of the list.
  return InsertItem(hMenu, static_cast<UINT>(-1), true, ItemFromFlags(uFlags, uIDNewItem, lpNewItem));
}

BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  return InsertItem(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, ItemFromFlags(uFlags, uIDNewItem, lpNewItem));
}

BOOL InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi) {
  // The size must match exactly, since it is the only sign of which layout of the structure the
  // caller filled in.
  if (!lpmi || lpmi->cbSize != sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem entry;
  // Fields not named in the mask keep the defaults of MenuItem. MIIM_TYPE stands for type and text
  // together, so it appears here and again at the text.
  if (lpmi->fMask & (MIIM_FTYPE | MIIM_TYPE)) entry.type = lpmi->fType;
  if (lpmi->fMask & MIIM_STATE) entry.state = lpmi->fState;
  if (lpmi->fMask & MIIM_ID) entry.id = lpmi->wID;
  if (lpmi->fMask & MIIM_SUBMENU) entry.subMenu = lpmi->hSubMenu;
  if (lpmi->fMask & MIIM_DATA) entry.data = lpmi->dwItemData;
  if ((lpmi->fMask & (MIIM_STRING | MIIM_TYPE)) && !(entry.type & MFT_SEPARATOR) && lpmi->dwTypeData)
    entry.text = lpmi->dwTypeData;
  return InsertItem(hmenu, item, fByPosition != FALSE, std::move(entry));
}

namespace {

// The item a MENUITEMINFOW call names, or null with the last error set.
// Call under the menu table's lock.
MenuItem* ItemForInfo(HMENU hmenu, UINT item, BOOL byPosition, const MENUITEMINFOW* info) {
  if (!info || info->cbSize != sizeof(MENUITEMINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!FindMenuOrFail(hmenu)) return nullptr;
  // By command id the result may lie in a submenu, so the info calls can read or change an item
  // that hmenu holds only indirectly.
  MenuItem* entry = Locate(hmenu, item, byPosition != FALSE);
  if (!entry) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return entry;
}

}  // namespace

BOOL GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  MenuItem* entry = ItemForInfo(hmenu, item, fByPosition, lpmii);
  if (!entry) return FALSE;
  if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) lpmii->fType = entry->type;
  if (lpmii->fMask & MIIM_STATE) lpmii->fState = entry->state;
  if (lpmii->fMask & MIIM_ID) lpmii->wID = entry->id;
  if (lpmii->fMask & MIIM_SUBMENU) lpmii->hSubMenu = entry->subMenu;
  if (lpmii->fMask & MIIM_DATA) lpmii->dwItemData = entry->data;
  if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (lpmii->dwTypeData && lpmii->cch > 0) {
      // One place is kept for the terminator: the text "Close" with cch 4 gives "Clo" and a null.
      const size_t count = std::min<size_t>(entry->text.size(), lpmii->cch - 1);
      std::copy_n(entry->text.data(), count, lpmii->dwTypeData);
      lpmii->dwTypeData[count] = 0;
    }
    // Reports the full length without the terminator, even when the copy was cut or no buffer was
    // given. A caller can ask with a null buffer first, then allocate cch + 1 characters.
    lpmii->cch = static_cast<UINT>(entry->text.size());
  }
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  MenuItem* entry = ItemForInfo(hmenu, item, fByPositon, lpmii);
  if (!entry) return FALSE;
  if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) entry->type = lpmii->fType;
  if (lpmii->fMask & MIIM_STATE) entry->state = lpmii->fState;
  if (lpmii->fMask & MIIM_ID) entry->id = lpmii->wID;
  if (lpmii->fMask & MIIM_SUBMENU) entry->subMenu = lpmii->hSubMenu;
  if (lpmii->fMask & MIIM_DATA) entry->data = lpmii->dwItemData;
  // The text is copied, so the caller's buffer is not needed afterwards; a null pointer empties
  // it.
  if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) entry->text = lpmii->dwTypeData ? WString(lpmii->dwTypeData) : WString();
  return TRUE;
}

namespace {

// Takes an item out of the menu that really holds it, which for a command id may be a submenu of
// hMenu. DeleteMenu also destroys the submenu the item opens, while RemoveMenu leaves that handle
// usable.
BOOL RemoveItem(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroySubMenu) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  if (!FindMenuOrFail(hMenu)) return FALSE;
  HMENU owner = nullptr;
  MenuItem* entry = Locate(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &owner);
  if (!entry) {
    SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  // Taken before the submenu is destroyed: the pointer keeps the list, and entry within it, alive
  // even if the destruction reaches this menu.
  auto menu = table.Find(owner);
  if (destroySubMenu && entry->subMenu) DestroyTree(table, entry->subMenu, 0);
  menu->items.erase(menu->items.begin() + (entry - menu->items.data()));
  return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return RemoveItem(hMenu, uPosition, uFlags, true); }

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return RemoveItem(hMenu, uPosition, uFlags, false); }

int GetMenuItemCount(HMENU hMenu) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  auto menu = FindMenuOrFail(hMenu);
  return menu ? static_cast<int>(menu->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  // A negative position is refused before the cast, which would turn it into a large unsigned
  // number.
  MenuItem* entry = nPos < 0 ? nullptr : Locate(hMenu, static_cast<UINT>(nPos), true);
  // Minus one marks a submenu opener as well as a missing item; use GetSubMenu to tell them apart.
  if (!entry || entry->subMenu) return static_cast<UINT>(-1);
  return entry->id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  MenuItem* entry = nPos < 0 ? nullptr : Locate(hMenu, static_cast<UINT>(nPos), true);
  return entry ? entry->subMenu : nullptr;
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  MenuItem* entry = Locate(hMenu, uId, (uFlags & MF_BYPOSITION) != 0);
  if (!entry) return static_cast<UINT>(-1);
  UINT state = entry->state | entry->type;
  if (entry->subMenu) {
    auto sub = table.Find(entry->subMenu);
    // For a submenu opener the low byte keeps the flags and the next byte up holds the item count.
    // An enabled, unchecked opener of 3 items gives MF_POPUP 0x10 with 0x300, so 0x310. A submenu
    // no longer in the table counts as 0 items.
    state = (state & 0xFF) | MF_POPUP | (sub ? static_cast<UINT>(sub->items.size()) << 8 : 0);
  }
  return state;
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  MenuItem* entry = Locate(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0);
  if (!entry) return 0;
  // Without a buffer the call answers the text's length, so the caller can size one; otherwise it
  // answers the characters copied, without the terminator.
  if (!lpString || cchMax <= 0) return static_cast<int>(entry->text.size());
  const int count = std::min<int>(static_cast<int>(entry->text.size()), cchMax - 1);
  std::copy_n(entry->text.data(), count, lpString);
  lpString[count] = 0;
  return count;
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  MenuItem* entry = Locate(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
  if (!entry) return static_cast<DWORD>(-1);
  const DWORD previous = entry->state & MF_CHECKED;
  // Only the check bit is replaced, so the greyed and default states survive. The same pattern
  // serves EnableMenuItem with its own two bits.
  entry->state = (entry->state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
  return previous;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  MenuItem* entry = Locate(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
  // Not FALSE, because 0 already means that the item was enabled before.
  if (!entry) return -1;
  const BOOL previous = static_cast<BOOL>(entry->state & (MF_GRAYED | MF_DISABLED));
  entry->state = (entry->state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  bool found = false;
  for (UINT item = first; item <= last; ++item) {
    MenuItem* entry = Locate(hmenu, item, (flags & MF_BYPOSITION) != 0);
    if (!entry) continue;
    if (item == check) {
      entry->state |= MF_CHECKED;
      entry->type |= MFT_RADIOCHECK;
      found = true;
    } else {
      entry->state &= ~MF_CHECKED;
    }
    // Needed when last is the largest UINT: the increment would wrap to 0 and the loop condition
    // would hold for ever.
    if (item == last) break;
  }
  return found ? TRUE : FALSE;
}

BOOL SetMenu(HWND hWnd, HMENU hMenu) {
  // A null menu passes and takes the window's menu away. IsMenu has released the menu table's lock
  // before the window is looked up, so the two locks are not nested here.
  if (hMenu && !IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  auto window = pal::detail::LockedFind(hWnd);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (window->style & WS_CHILD) {
    SetLastError(ERROR_CHILD_WINDOW_MENU);
    return FALSE;
  }
  window->menu = hMenu;
  return TRUE;
}

HMENU GetMenu(HWND hWnd) {
  auto window = pal::detail::LockedFind(hWnd);
  return window && !(window->style & WS_CHILD) ? window->menu : nullptr;
}

// Runs a pop-up menu from start to finish within the call. The messages are sent with the table
// unlocked, since the window may belong to another thread whose handler uses menus while this
// thread waits for its answer.
BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPVOID lptpm) {
  (void)x;
  (void)y;
  (void)lptpm;
  if (!IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool notify = !(uFlags & TPM_NONOTIFY);
  if (notify) {
    SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    // Sent before the choice is made, so the window can still fill the menu or enable and grey its
    // items.
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  }
  UINT chosen = pal::detail::ChooseFromPopupMenu(hMenu);
  {
    auto& table = MenuTable::Get();
    std::lock_guard lock(table.Lock());
    MenuItem* entry = chosen ? Locate(hMenu, chosen, false) : nullptr;
    // The choice is checked only now, against the state left by the window's handler. A missing,
    // greyed or disabled item counts as no choice, which is 0.
    if (!entry || !Choosable(*entry)) chosen = 0;
  }
  if (notify) {
    SendMessageW(hwnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
    SendMessageW(hwnd, WM_EXITMENULOOP, TRUE, 0);
  }
  // With TPM_RETURNCMD the result is the command id, or 0 for none, and no WM_COMMAND follows.
  // Otherwise TRUE says only that the menu ran, not that something was chosen.
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen) PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd, const RECT* prcRect) {
  (void)nReserved;
  (void)prcRect;
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

namespace pal::detail {

// Finds an item for the scripted user, by text if one is given and by id if the text is empty. A
// disabled item is still found, with its choosable flag false, so the caller can tell it from a
// missing one.
std::optional<MenuChoice> FindMenuItem(HMENU menu, UINT id, WStringView text) {
  auto& table = MenuTable::Get();
  std::lock_guard lock(table.Lock());
  // Walks the menu and its submenus with an explicit stack.
  std::vector<std::pair<HMENU, int>> stack{{menu, 0}};
  while (!stack.empty()) {
    auto [handle, depth] = stack.back();
    stack.pop_back();
    auto current = table.Find(handle);
    if (!current) continue;
    for (const auto& item : current->items) {
      if (item.subMenu) {
        if (depth < 16) stack.emplace_back(item.subMenu, depth + 1);
        continue;
      }
      if (item.type & MFT_SEPARATOR) continue;
      WString plain;
      // The ampersand marks the access key, so an item "&Open" matches both "Open" and "&Open".
      for (WCHAR c : item.text)
        if (c != u'&') plain.push_back(c);
      if (text.empty() ? item.id == id : plain == text || item.text == text)
        return MenuChoice{handle, item.id, Choosable(item)};
    }
  }
  return std::nullopt;
}

}  // namespace pal::detail
