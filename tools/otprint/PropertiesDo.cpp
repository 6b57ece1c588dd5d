#include "tools/otprint/PropertiesDo.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include <commctrl.h>
#include <prsht.h>
#include "pal/base/utf.h"
#include "pal/gdi32/raster.h"
#include "pal/user32/scripteduser.h"
#include "tools/otprint/PropertiesPlay.h"
#include "tools/otprint/PropertiesTree.h"
#include "tools/otprint/SheetInputs.h"
#include "tools/otprint/SheetMenus.h"
#include "tools/otprint/SheetView.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {

WString ReadableCaption(WStringView text) {
  WString plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') plain.push_back(text[++i]);
      continue;
    }
    plain.push_back(text[i]);
  }
  const auto blank = [](WCHAR c) { return c == u' ' || c == u'\t'; };
  while (!plain.empty() && blank(plain.back())) plain.pop_back();
  if (!plain.empty() && (plain.back() == u':' || plain.back() == u'\uFF1A')) plain.pop_back();

  while (!plain.empty() && blank(plain.back())) plain.pop_back();
  size_t first = 0;
  while (first < plain.size() && blank(plain[first])) ++first;
  return plain.substr(first);
}

namespace {

// The texts of a window's read-only edit boxes, in the order of its
// windows.
std::vector<std::pair<HWND, WString>> ReadOnlyTexts(HWND parent) {
  std::vector<std::pair<HWND, WString>> texts;
  for (HWND child = parent != nullptr ? GetWindow(parent, GW_CHILD) : nullptr; child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (HasClass(child, "Edit") && (GetWindowLongW(child, GWL_STYLE) & ES_READONLY) != 0)
      texts.emplace_back(child, WindowTextOf(child));
  }
  return texts;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() < 9 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsButtonKind(HWND window, DWORD kind) {
  return HasClass(window, "Button") && (GetWindowLongPtrW(window, GWL_STYLE) & BS_TYPEMASK) == kind;
}

// A label names the control after it: a static or group box before any
// other kind of window.
bool IsLabel(HWND window) { return HasClass(window, "Static") || IsButtonKind(window, BS_GROUPBOX); }

// A static that shows a picture rather than a text.
bool IsPicture(HWND window) {
  return HasClass(window, "Static") && (GetWindowLongPtrW(window, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP;
}

// The control of the page the name stands for; a shown one before a hidden
// one. Null when none.
// A caption without the dots of a button that opens a window.
WString WithoutDots(WString caption) {
  if (caption.size() > 3 && caption.compare(caption.size() - 3, 3, u"...") == 0) caption.resize(caption.size() - 3);
  return caption;
}

HWND FindNamedControl(HWND page, const std::string& name, bool withoutDots, bool picture);

// A control that no caption names by the name: the one whose tip, which a
// person reads when pointing at it, bears the name; a shown one before a
// hidden one. Labels and pictures are named by their own captions.
HWND FindControlByTip(HWND page, const std::string& name) {
  const WString wanted = ReadableCaption(pal::utf::ToUtf16(name));
  if (wanted.empty() || IsNumber(name)) return nullptr;
  HWND hidden = nullptr;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (IsLabel(child) || ReadableCaption(pal::utf::ToUtf16(ToolTipText(page, child))) != wanted) continue;
    if (IsWindowVisible(child)) return child;
    if (hidden == nullptr) hidden = child;
  }
  return hidden;
}

// The control the name stands for; a button's name without its dots when
// nothing bears the name as written. For a picture, a label names the
// picture right after it.
HWND FindNamedControl(HWND page, const std::string& name, bool picture = false) {
  HWND found = FindNamedControl(page, name, false, picture);
  if (found == nullptr) found = FindNamedControl(page, name, true, picture);
  return found != nullptr ? found : FindControlByTip(page, name);
}

HWND FindNamedControl(HWND page, const std::string& name, bool withoutDots, bool picture) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  const WString wanted = ReadableCaption(pal::utf::ToUtf16(name));
  HWND hidden = nullptr;
  for (size_t i = 0; i < children.size(); ++i) {
    HWND found = nullptr;
    if (IsNumber(name)) {
      if (GetDlgCtrlID(children[i]) == std::stoi(name)) found = children[i];
    } else if (!wanted.empty() && ReadableCaption(WindowTextOf(children[i])) == wanted) {
      found = children[i];
      if (IsLabel(found)) {
        found = nullptr;
        if (picture && i + 1 < children.size() && IsPicture(children[i + 1])) found = children[i + 1];
        for (size_t next = i + 1; next < children.size() && found == nullptr; ++next)
          if (!IsLabel(children[next])) found = children[next];
      }
    } else if (withoutDots && !wanted.empty() && !IsLabel(children[i]) &&
               WithoutDots(ReadableCaption(WindowTextOf(children[i]))) == wanted) {
      found = children[i];
    }
    if (found == nullptr) continue;
    if (IsWindowVisible(found)) return found;
    if (hidden == nullptr) hidden = found;
  }
  return hidden;
}

int CurrentTab(HWND sheet) {
  HWND tab = PropSheet_GetTabControl(sheet);
  return tab != nullptr ? static_cast<int>(SendMessageW(tab, TCM_GETCURSEL, 0, 0)) : -1;
}

bool PageHasTree(HWND page) {
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (HasClass(child, "SysTreeView32")) return true;
  return false;
}

// The messages that read a list of items: a combo box's or a list box's.
struct ListMessages {
  UINT findExact;
  UINT textLength;
  UINT text;
  UINT current;
  UINT count;
};
constexpr ListMessages kComboMessages{CB_FINDSTRINGEXACT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL, CB_GETCOUNT};
constexpr ListMessages kListMessages{LB_FINDSTRINGEXACT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL, LB_GETCOUNT};

std::string ItemText(HWND list, const ListMessages& m, LRESULT index) {
  if (index < 0) return std::string();
  const LRESULT length = SendMessageW(list, m.textLength, static_cast<WPARAM>(index), 0);
  WString text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, u'\0');
  SendMessageW(list, m.text, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
  return pal::utf::ToUtf8(WStringView(text));
}

std::string OfferedItems(HWND list, const ListMessages& m) {
  const LRESULT count = SendMessageW(list, m.count, 0, 0);
  std::string offered;
  for (LRESULT i = 0; i < count; ++i) offered += (i == 0 ? "\"" : ", \"") + ItemText(list, m, i) + "\"";
  return offered.empty() ? "none" : offered;
}

bool IsPushButton(HWND control) {
  return IsButtonKind(control, BS_PUSHBUTTON) || IsButtonKind(control, BS_DEFPUSHBUTTON);
}

// A read-only box: a summary, whose value is an item of the menu it drops.
bool IsSummaryBox(HWND control) {
  return HasClass(control, "Edit") && (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) != 0;
}

// The items of a menu as a person names them: a submenu's items after its
// title and "/", each part as the menu lists it or without its '&' marks.
struct NamedMenuItem {
  std::vector<std::string> path;
  const MenuItemView* item;
};

std::vector<NamedMenuItem> NameMenuItems(const std::vector<MenuItemView>& items) {
  std::vector<NamedMenuItem> named;
  std::vector<std::string> titles;
  for (const MenuItemView& item : items) {
    titles.resize(static_cast<size_t>(item.depth));
    if (item.submenu) {
      titles.push_back(item.text);
      continue;
    }
    if (item.separator) continue;
    std::vector<std::string> path = titles;
    path.push_back(item.text);
    named.push_back({std::move(path), &item});
  }
  return named;
}

bool NamesMenuItem(const std::vector<std::string>& path, const std::string& value) {
  std::string joined;
  std::string readable;
  for (const std::string& part : path) {
    joined += (joined.empty() ? "" : "/") + part;
    readable += (readable.empty() ? "" : "/") + pal::utf::ToUtf8(WStringView(ReadableCaption(pal::utf::ToUtf16(part))));
  }
  return value == joined || value == readable;
}

std::string OfferedMenuItems(const std::vector<NamedMenuItem>& named) {
  std::string offered;
  for (const NamedMenuItem& entry : named) {
    std::string joined;
    for (const std::string& part : entry.path) joined += (joined.empty() ? "" : "/") + part;
    offered += (offered.empty() ? "\"" : ", \"") + joined + "\"" + (entry.item->enabled ? "" : " (disabled)");
  }
  return offered.empty() ? "none" : offered;
}

// Opens the control's menu as a person does (a click on the button, the
// focus on the box) and chooses the item; a menu that lacks it or shows it
// disabled is dismissed, and nothing is chosen. A dialog the item opens
// takes the actions that follow.
bool ChooseMenuItemIn(pal::ScriptedUser& person, HWND control, const std::string& name, const std::string& value,
                      ControlChoice& choice, std::string& error) {
  bool shown = false;
  std::string refused;
  person.OnMenu([&](pal::ScriptedUser& user, HMENU menu) {
    shown = true;
    const std::vector<MenuItemView> items = ReadMenuItems(menu);
    const std::vector<NamedMenuItem> named = NameMenuItems(items);
    for (const NamedMenuItem& entry : named) {
      if (!NamesMenuItem(entry.path, value)) continue;
      if (!entry.item->enabled) {
        refused = "\"" + name + "\": the item \"" + value + "\" is disabled (the menu offers " +
                  OfferedMenuItems(named) + ")";
        return;
      }
      if (const pal::UserOutcome done = user.ChooseMenuItem(menu, entry.item->id); !done)
        refused = "\"" + name + "\": " + done.reason;
      return;
    }
    refused = "\"" + name + "\" does not offer \"" + value + "\" (its menu offers " + OfferedMenuItems(named) + ")";
  });
  const pal::UserOutcome done = person.Click(control);
  if (!shown) {
    person.DropMenuScenes();
    error = "\"" + name + "\"" + (done ? " drops no menu" : ": " + done.reason);
    return false;
  }
  if (!refused.empty()) {
    error = refused;
    return false;
  }
  choice.taken = true;
  choice.line = name + " = " + value;
  return true;
}

// A value an editable combo box does not list is typed into its field, and
// the box is left as a person leaves it; a box that refuses it showed why
// and put its value back. A number the box rewrote in its own form ("007"
// as "7") is the same value.
bool TypeInEditableCombo(pal::ScriptedUser& person, HWND combo, const std::string& name, const std::string& value,
                         ControlChoice& choice, std::string& error) {
  pal::UserOutcome done = person.Type(combo, pal::utf::ToUtf16(value));
  if (done) done = person.PressTab(combo);
  if (!done) {
    error = "\"" + name + "\": " + done.reason;
    return false;
  }
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  HWND field = GetComboBoxInfo(combo, &info) ? info.hwndItem : nullptr;
  WCHAR text[256] = {};
  GetWindowTextW(field != nullptr ? field : combo, text, 256);
  const std::string left = pal::utf::ToUtf8(WStringView(text));
  const auto whole = [](const std::string& t, long& n) {
    if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    n = std::stol(t);
    return true;
  };
  long typed = 0;
  long kept = 0;
  if (left != value && !(whole(value, typed) && whole(left, kept) && typed == kept)) {
    error = "\"" + name + "\": typed \"" + value + "\", the box holds \"" + left + "\"";
    return false;
  }
  choice.leftByTab = true;
  choice.taken = true;
  choice.line = name + " = " + value;
  return true;
}

// "#RRGGBB" as a colour value (red in the low byte).
bool ParseColour(const std::string& value, COLORREF& colour) {
  if (value.size() != 7 || value[0] != '#' ||
      !std::all_of(value.begin() + 1, value.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return false;
  const auto part = [&value](size_t at) { return static_cast<BYTE>(std::stoi(value.substr(at, 2), nullptr, 16)); };
  colour = RGB(part(1), part(3), part(5));
  return true;
}

// "FACE,SIZE[,bold][,italic]": a face, a size in whole points and the style.
bool ParseFont(const std::string& value, pal::ScriptedUser::FontChoice& font) {
  std::vector<std::string> parts;
  std::istringstream fields(value);
  for (std::string part; std::getline(fields, part, ',');) parts.push_back(part);
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || !IsNumber(parts[1])) return false;
  font = pal::ScriptedUser::FontChoice{};
  font.face = pal::utf::ToUtf16(parts[0]);
  font.points = std::stoi(parts[1]);
  for (size_t i = 2; i < parts.size(); ++i) {
    if (parts[i] == "bold" && !font.bold)
      font.bold = true;
    else if (parts[i] == "italic" && !font.italic)
      font.italic = true;
    else
      return false;
  }
  return true;
}

// A push button pressed with the answer its dialog gets: a colour, a font,
// a file, or "cancel"; any other value is an item of the menu it drops.
// False with the reason when the button opened no dialog that took the
// answer.
bool PressChooser(pal::ScriptedUser& person, HWND control, const std::string& name, const std::string& value,
                  ControlChoice& choice, std::string& error) {
  COLORREF colour = 0;
  pal::ScriptedUser::FontChoice font;
  const size_t before = person.PendingScenes();
  if (value == "cancel") {
  } else if (ParseColour(value, colour)) {
    person.ChooseColor(colour);
  } else if (ParseFont(value, font)) {
    person.ChooseFont(font);
  } else if (std::filesystem::is_regular_file(value)) {
    WString staged;
    if (!StageChosenFile(value, staged, error)) {
      error = "\"" + name + "\": " + error;
      return false;
    }
    person.ChooseFile(staged);
  } else {
    // An item of the menu the button drops down.
    return ChooseMenuItemIn(person, control, name, value, choice, error);
  }
  const size_t queued = person.PendingScenes();
  const pal::UserOutcome done = person.Click(control);
  if (!done) {
    person.DropChooserChoices();
    error = "\"" + name + "\": " + done.reason;
    return false;
  }
  if (queued > before && person.PendingScenes() >= queued) {
    person.DropChooserChoices();
    error = "\"" + name + "\" opened no dialog to take \"" + value + "\"";
    return false;
  }
  choice.taken = true;
  choice.line = name + " = " + value;
  return true;
}

// "#N" as the row N counted from 1; false for anything else or a row the
// list lacks.
bool ParseRowNumber(const std::string& text, HWND list, int& row) {
  if (text.size() < 2 || text[0] != '#' || !IsNumber(text.substr(1))) return false;
  row = std::stoi(text.substr(1)) - 1;
  return row >= 0 && row < SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
}

// A list view's rows as a person picks them: "#N" clicks row N (from 1)
// alone, "#N+#M" adds row M with Ctrl held, "key:NAME" presses a key in the
// list, "dblclick:#N" double-clicks row N.
bool ChooseListRows(pal::ScriptedUser& person, HWND list, const std::string& name, const std::string& value,
                    ControlChoice& choice, std::string& error) {
  const auto refuse = [&](const std::string& why) {
    error = "\"" + name + "\": " + why;
    return false;
  };
  const LRESULT count = SendMessageW(list, LVM_GETITEMCOUNT, 0, 0);
  const std::string rows = std::to_string(count) + (count == 1 ? " row" : " rows");
  const std::string noRow = " (the list has " + rows + "; name one as #1, #1+#3, key:Down or dblclick:#1)";
  if (value.rfind("key:", 0) == 0) {
    const UINT key = pal::VirtualKeyByName(value.substr(4));
    if (key == 0) return refuse("no key \"" + value.substr(4) + "\" (Up, Down, Left, Right, Home, End, PageUp, PageDown, Space, Delete ...)");
    if (const pal::UserOutcome done = person.PressKey(list, key); !done) return refuse(done.reason);
  } else if (value.rfind("dblclick:", 0) == 0) {
    int row = 0;
    if (!ParseRowNumber(value.substr(9), list, row)) return refuse("no row \"" + value.substr(9) + "\"" + noRow);
    if (const pal::UserOutcome done = person.DoubleClickListRow(list, row); !done) return refuse(done.reason);
  } else {
    std::vector<int> picks;
    std::istringstream parts(value);
    for (std::string part; std::getline(parts, part, '+');) {
      int row = 0;
      if (!ParseRowNumber(part, list, row)) return refuse("no row \"" + part + "\"" + noRow);
      picks.push_back(row);
    }
    if (picks.empty()) return refuse("no row \"" + value + "\"" + noRow);
    for (size_t i = 0; i < picks.size() && IsWindow(list); ++i) {
      const auto pick = i == 0 ? pal::ScriptedUser::RowPick::Only : pal::ScriptedUser::RowPick::WithCtrl;
      if (const pal::UserOutcome done = person.ClickListRow(list, picks[i], pick); !done) return refuse(done.reason);
    }
  }
  choice.taken = true;
  choice.line = name + " = " + value;
  return true;
}

// A list box's "dblclick:#N": double-clicks item N (from 1), as a person
// steps a row that changes by double-click.
bool DoubleClickListBoxItem(pal::ScriptedUser& person, HWND list, const std::string& name, const std::string& value,
                            ControlChoice& choice, std::string& error) {
  const std::string number = value.substr(9);
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  const bool numbered = number.size() >= 2 && number.size() <= 7 && number[0] == '#' && IsNumber(number.substr(1));
  const int item = numbered ? std::stoi(number.substr(1)) : 0;
  if (item < 1 || item > count) {
    error = "\"" + name + "\": no item \"" + number + "\" (the list has " + std::to_string(count) +
            (count == 1 ? " item" : " items") + "; name one as dblclick:#1)";
    return false;
  }
  if (const pal::UserOutcome done = person.DoubleClickItem(list, item - 1); !done) {
    error = "\"" + name + "\": " + done.reason;
    return false;
  }
  choice.taken = true;
  choice.line = name + " = " + value;
  return true;
}

// "drag:DX,DY": whole pixels, either sign.
bool ParseDrag(const std::string& value, POINT& by) {
  const std::string numbers = value.substr(5);
  const size_t comma = numbers.find(',');
  const auto whole = [](const std::string& text, LONG& out) {
    const size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (text.size() <= sign || text.size() - sign > 5 ||
        !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(sign), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    out = std::stol(text);
    return true;
  };
  return comma != std::string::npos && whole(numbers.substr(0, comma), by.x) && whole(numbers.substr(comma + 1), by.y);
}

// Where a person sees the watermark's centre in a preview's picture: the
// middle of the ink on the white page (the page is the white the picture
// shows; the magenta marks of its anchor, pure or shrunk into the white,
// are no ink). False when the page shows none.
bool FindWatermarkCentre(const pal::Raster& raster, POINT& centre) {
  constexpr COLORREF kWhite = RGB(255, 255, 255);
  RECT page{raster.width, raster.height, -1, -1};
  for (LONG y = 0; y < raster.height; ++y)
    for (LONG x = 0; x < raster.width; ++x)
      if (raster.At(x, y) == kWhite) {
        page = RECT{std::min(page.left, x), std::min(page.top, y), std::max(page.right, x), std::max(page.bottom, y)};
      }
  RECT ink{raster.width, raster.height, -1, -1};
  for (LONG y = page.top + 1; y < page.bottom; ++y)
    for (LONG x = page.left + 1; x < page.right; ++x) {
      const COLORREF c = raster.At(x, y);
      const bool mark = GetRValue(c) == 255 && GetBValue(c) == 255;
      if (c == kWhite || mark) continue;
      ink = RECT{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x), std::max(ink.bottom, y)};
    }
  if (ink.right < ink.left) return false;
  centre = POINT{(ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2};
  return true;
}

// Presses the mouse on the watermark a picture shows, drags it by the
// pixels asked and lets go.
bool DragInPicture(pal::ScriptedUser& person, HWND control, const std::string& name, const std::string& value,
                   ControlChoice& choice, std::string& error) {
  POINT by{};
  if (!ParseDrag(value, by)) {
    error = "\"" + name + "\" takes drag:DX,DY, a move in whole pixels, not \"" + value + "\"";
    return false;
  }
  if (!HasClass(control, "Static")) {
    error = "\"" + name + "\" is no picture to drag in";
    return false;
  }
  RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  pal::Raster raster;
  POINT from{};
  if (!pal::LastPaintRaster(control, raster) || !FindWatermarkCentre(raster, from)) {
    error = "\"" + name + "\" shows no watermark to drag";
    return false;
  }
  const pal::UserOutcome done = person.Drag(control, from, POINT{from.x + by.x, from.y + by.y});
  if (!done) {
    error = "\"" + name + "\": " + done.reason;
    return false;
  }
  choice.taken = true;
  choice.line = name + " = " + value;
  return true;
}

// Chooses the value in the control found; false with the reason when the
// control does not offer it or the person could not act.
bool ChooseIn(pal::ScriptedUser& person, HWND control, const std::string& name, const std::string& value,
              ControlChoice& choice, std::string& error, char leave) {
  if (value.rfind("drag:", 0) == 0) return DragInPicture(person, control, name, value, choice, error);
  pal::UserOutcome done;
  const bool combo = HasClass(control, "ComboBox");
  if (!combo && HasClass(control, "ListBox") && value.rfind("dblclick:", 0) == 0)
    return DoubleClickListBoxItem(person, control, name, value, choice, error);
  if (combo || HasClass(control, "ListBox")) {
    const ListMessages& m = combo ? kComboMessages : kListMessages;
    const bool editable = combo && (GetWindowLongW(control, GWL_STYLE) & 3) == CBS_DROPDOWN;
    // "type:TEXT" types into the field even a text that the list holds, as
    // a person who types rather than picks does.
    if (editable && value.rfind("type:", 0) == 0)
      return TypeInEditableCombo(person, control, name, value.substr(5), choice, error);
    const WString wide = pal::utf::ToUtf16(value);
    const LRESULT index = SendMessageW(control, m.findExact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wide.c_str()));
    if (index < 0 && editable)
      return TypeInEditableCombo(person, control, name, value, choice, error);
    if (index < 0) {
      error = "\"" + name + "\" does not offer \"" + value + "\" (it offers " + OfferedItems(control, m) + ")";
      return false;
    }
    // The item as the list spells it.
    const std::string wanted = ItemText(control, m, index);
    done = person.Select(control, static_cast<int>(index));
    if (!done) {
      error = "\"" + name + "\": " + done.reason;
      return false;
    }
    const std::string now = IsWindow(control) ? ItemText(control, m, SendMessageW(control, m.current, 0, 0)) : std::string();
    choice.taken = now == wanted;
    choice.line = name + " = " + wanted + (choice.taken ? "" : ": not taken, it reads " + now);
    return true;
  }
  if (HasClass(control, "SysListView32")) return ChooseListRows(person, control, name, value, choice, error);
  // A push button asked for anything but a click takes the answer of the
  // dialog it opens or an item of the menu it drops.
  if (IsPushButton(control) && value != "click") return PressChooser(person, control, name, value, choice, error);
  if (IsSummaryBox(control)) return ChooseMenuItemIn(person, control, name, value, choice, error);
  if (HasClass(control, "Edit") || HasClass(control, "msctls_trackbar32") ||
      HasClass(control, "SysDateTimePick32")) {
    // Typed, moved or set as a person does; a box that refuses the value
    // has shown why, and nothing is saved.
    std::string refused;
    const bool typed = HasClass(control, "Edit");
    if (!SetInputValue(person, control, value, refused, typed ? leave : '\t')) {
      error = "\"" + name + "\": " + refused;
      return false;
    }
    choice.leftByTab = !typed || leave == '\t';
    if (typed && leave == '\0') choice.typedBox = control;
    choice.taken = true;
    choice.line = name + " = " + (IsSecretEdit(control) ? MaskedText(control, value) : value);
    return true;
  }
  if (value == "click") {
    if (!HasClass(control, "Button") && !HasClass(control, "Static")) {
      error = "\"" + name + "\" is no button to click";
      return false;
    }
    choice.pressedButton = HasClass(control, "Button");
    HWND page = GetParent(control);
    const std::vector<std::pair<HWND, WString>> before = ReadOnlyTexts(page);
    done = person.Click(control);
    if (!done) {
      error = "\"" + name + "\": " + done.reason;
      return false;
    }
    choice.taken = true;
    choice.line = name + ": clicked";
    // A button may answer in a box beside it that only shows (a query's
    // result): what it shows once the page has taken what the press posted.
    if (!before.empty()) person.Wait(GetAncestor(control, GA_ROOT), 0);
    for (const auto& [box, text] : before) {
      if (!IsWindow(box)) continue;
      const WString now = WindowTextOf(box);
      if (now != text && !now.empty()) choice.line += "; it shows \"" + pal::utf::ToUtf8(WStringView(now)) + "\"";
    }
    return true;
  }
  if (value == "on" || value == "off") {
    if (!HasClass(control, "Button") || IsButtonKind(control, BS_GROUPBOX)) {
      error = "\"" + name + "\" is no check box or radio button to set \"" + value + "\"";
      return false;
    }
    const bool on = value == "on";
    // A button that its page does not let take the state is a refused
    // choice, not a wrong one.
    person.Check(control, on);
    const bool reads = IsWindow(control) && (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED) == on;
    choice.taken = reads;
    choice.line = name + " = " + value + (reads ? "" : ": not taken, it reads " + std::string(on ? "off" : "on"));
    return true;
  }
  error = "\"" + name + "\" takes no value \"" + value + "\" (an item of its list, on, off, click or a typed value)";
  return false;
}

}  // namespace

bool IsControlAction(const std::string& action) {
  const size_t equals = action.find('=');
  return equals != std::string::npos && equals > 0 && action.rfind("tab:", 0) != 0;
}

bool IsClickAction(const std::string& action) {
  return IsControlAction(action) && action.substr(action.find('=') + 1) == "click";
}

bool PlayControlAction(pal::ScriptedUser& person, HWND sheet, const std::string& action, ControlChoice& choice,
                       std::string& error, char leave, PageSearch* search) {
  choice = ControlChoice{};
  const size_t equals = action.find('=');
  std::string target = action.substr(0, equals);
  const std::string value = action.substr(equals + 1);
  // "TAB/..." when the text before a '/' is a tab's title (the longest
  // that is); a tree tab's items go the tree's way.
  const std::vector<WString> titles = TabTitles(sheet);
  int tab = -1;
  size_t prefix = 0;
  const WString wideTarget = pal::utf::ToUtf16(target);
  for (size_t i = 0; i < titles.size(); ++i) {
    const WString title = ReadableCaption(titles[i]);
    if (title.empty() || wideTarget.size() <= title.size() + 1 || wideTarget[title.size()] != u'/' ||
        ReadableCaption(wideTarget.substr(0, title.size())) != title || title.size() < prefix)
      continue;
    tab = static_cast<int>(i);
    prefix = title.size();
  }
  if (tab >= 0) {
    if (const pal::UserOutcome done = person.SelectTab(sheet, tab); !done) {
      error = "cannot select the tab \"" + pal::utf::ToUtf8(WStringView(titles[static_cast<size_t>(tab)])) +
              "\": " + done.reason;
      return false;
    }
    if (PageHasTree(PropSheet_GetCurrentPageHwnd(sheet))) {
      std::string line;
      if (!PlayTreeAction(person, sheet, action, line, error)) return false;
      choice.line = line;
      choice.taken = line.find(": not taken") == std::string::npos;
      return true;
    }
    target = pal::utf::ToUtf8(WStringView(wideTarget).substr(prefix + 1));
  }
  // A dialog is its own page; a sheet shows its current one.
  const bool isSheet = PropSheet_GetTabControl(sheet) != nullptr;
  HWND page = isSheet ? PropSheet_GetCurrentPageHwnd(sheet) : sheet;
  const bool picture = value.rfind("drag:", 0) == 0;
  HWND control = page != nullptr ? FindNamedControl(page, target, picture) : nullptr;
  // Without a tab, the person looks on the other pages in turn, as far as
  // the pages let them go.
  std::string kept;
  if (control == nullptr && tab < 0 && isSheet) {
    const int start = CurrentTab(sheet);
    PageSearch ownSearch;
    PageSearch& looking = search != nullptr ? *search : ownSearch;
    for (int i = 0; i < static_cast<int>(titles.size()) && control == nullptr; ++i) {
      if (i == start) continue;
      looking.looking = true;
      const pal::UserOutcome left = person.SelectTab(sheet, i);
      looking.looking = false;
      if (looking.takenOver) return false;
      if (!left) {
        // The page said why it stays; the person looks no further.
        const int current = CurrentTab(sheet);
        if (current >= 0 && static_cast<size_t>(current) < titles.size())
          kept = pal::utf::ToUtf8(WStringView(titles[static_cast<size_t>(current)]));
        break;
      }
      page = PropSheet_GetCurrentPageHwnd(sheet);
      if (page != nullptr && !PageHasTree(page)) control = FindNamedControl(page, target, picture);
    }
  }
  if (control == nullptr) {
    error = "no control \"" + target + "\"" +
            (tab >= 0        ? " on the tab \"" + pal::utf::ToUtf8(WStringView(titles[static_cast<size_t>(tab)])) + "\""
             : !kept.empty() ? " on the tab \"" + kept + "\", which cannot be left now to look on the others"
             : isSheet       ? std::string(" on any tab")
                             : " in the dialog \"" + WindowTextUtf8(sheet) + "\"");
    return false;
  }
  if (!IsWindowVisible(control)) {
    error = "\"" + target + "\" is hidden";
    return false;
  }
  if (!IsWindowEnabled(control)) {
    error = "\"" + target + "\" is disabled";
    return false;
  }
  return ChooseIn(person, control, target, value, choice, error, leave);
}

int AnswerMessageBox(const pal::MessageBoxRecord& box, bool yes, std::vector<std::string>& lines) {
  lines.push_back("[" + pal::utf::ToUtf8(WStringView(box.caption)) + "]");
  std::istringstream text(pal::utf::ToUtf8(WStringView(box.text)));
  for (std::string line; std::getline(text, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back("  " + line);
  }
  int answer = 0;
  const char* said = nullptr;
  switch (box.type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      answer = yes ? IDYES : IDNO;
      said = yes ? "Yes" : "No";
      break;
    case MB_OKCANCEL:
      answer = yes ? IDOK : IDCANCEL;
      said = yes ? "OK" : "Cancel";
      break;
    default: break;  // the default button answers
  }
  if (said != nullptr) lines.push_back(std::string("  answered: ") + said);
  return answer;
}

}  // namespace otprint
