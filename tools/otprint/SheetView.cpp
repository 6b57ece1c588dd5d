/*
 * Reads live property sheets and dialogs into plain view structures and writes those as text or
 * JSON. ReadSheet selects one tab after another and describes the child windows of its page;
 * ReadDialog does the same for a dialog, going through ReadSheet when the dialog is itself a
 * sheet. The writers work from the views alone, so a view can be written after its windows are
 * gone. Button menus are filled in by position, so they are read after the controls and from the
 * same page.
 */
#include "tools/otprint/SheetView.h"

#include <algorithm>

#include <commctrl.h>
#include "pal/base/utf.h"
#include "pal/user32/scripteduser.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/SheetInputs.h"
#include "tools/otprint/SheetPictures.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

std::string Narrow(const WCHAR* text) { return pal::utf::ToUtf8(text); }

// The button types are numbers within the masked bits and not separate flags, so they are compared
// whole. Push, default and owner-drawn buttons all end in the default case.
std::string ButtonType(LONG_PTR style) {
  switch (style & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return "check box";
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return "radio button";
    case BS_GROUPBOX: return "group box";
    default: return "push button";
  }
}

std::string CheckValue(HWND window) {
  switch (SendMessageW(window, BM_GETCHECK, 0, 0)) {
    case BST_CHECKED: return "checked";
    case BST_INDETERMINATE: return "indeterminate";
    default: return "unchecked";
  }
}

// Serves combo boxes and list boxes alike, as the caller passes the pair of messages. An index of
// -1, no selection, gives an empty text, and so does an item whose length cannot be had.
std::string ListText(HWND window, UINT lengthMessage, UINT textMessage, LRESULT index) {
  if (index < 0) return std::string();
  const LRESULT length = SendMessageW(window, lengthMessage, static_cast<WPARAM>(index), 0);
  if (length < 0) return std::string();
  // The reported length leaves out the terminator that the text message writes: a text of 5
  // characters needs 6 here and is cut back to 5 afterwards.
  WString text(static_cast<size_t>(length) + 1, 0);
  SendMessageW(window, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return pal::utf::ToUtf8(WStringView(text));
}

}  // namespace

// Asks the page for a tip as a tooltip control would when the pointer rests on the window, without
// there being a tooltip. The page's own WM_NOTIFY handling supplies the text.
std::string ToolTipText(HWND page, HWND window) {
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = nullptr;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(window);
  info.hdr.code = TTN_GETDISPINFOW;
  // Says that idFrom is a window handle and not a tool's number, which tells the page how to find
  // the control.
  info.uFlags = TTF_IDISHWND;
  SendMessageW(page, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  // A page may answer through the pointer or by filling the small buffer. The callback constant is
  // no address and must not be read as text.
  if (info.lpszText == nullptr || info.lpszText == LPSTR_TEXTCALLBACKW) return Narrow(info.szText);
  return Narrow(info.lpszText);
}

namespace {

// Fills what all windows have in common first, then what belongs to the window's class. The
// pictures are taken by repainting, so describing a control can make it draw.
ControlView Describe(HWND page, HWND window) {
  ControlView control;
  control.id = GetDlgCtrlID(window);
  GetWindowRect(window, &control.rect);
  // The two corners go from screen to page coordinates: with the page at 100, 50, a control at
  // 110, 70 to 160, 90 becomes 10, 20 to 60, 40.
  MapWindowPoints(nullptr, page, reinterpret_cast<POINT*>(&control.rect), 2);
  control.tip = ToolTipText(page, window);
  control.enabled = IsWindowEnabled(window) != FALSE;
  control.shown = IsWindowVisible(window) != FALSE;
  const std::string kind = ClassNameOf(window);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  // Edits, spin boxes and time pickers are complete after this; a false answer leaves the window
  // to the class tests below.
  if (DescribeInput(window, kind, control)) return control;
  if (ClassNameIs(kind, "Button")) {
    control.type = ButtonType(style);
    control.caption = WindowTextUtf8(window);
    // Group boxes and push buttons have no check state to show, so their value stays as it was.
    if (control.type == "check box" || control.type == "radio button") control.value = CheckValue(window);
    if (control.type == "push button") ReadButtonPicture(window, control);
  } else if (ClassNameIs(kind, "Static")) {
    control.type = "static";
    control.caption = WindowTextUtf8(window);
    ReadPicture(window, control);
  } else if (ClassNameIs(kind, "ComboBox")) {
    control.type = "combo box";
    // The low two bits hold the combo box style, and of the three styles just the drop-down list
    // has no edit field.
    control.editable = (style & 3) != CBS_DROPDOWNLIST;
    control.current = static_cast<int>(SendMessageW(window, CB_GETCURSEL, 0, 0));
    control.value = ListText(window, CB_GETLBTEXTLEN, CB_GETLBTEXT, control.current);
    // With nothing selected, an editable box can still hold typed text, which is then its value.
    if (control.value.empty()) control.value = WindowTextUtf8(window);
    const LRESULT count = SendMessageW(window, CB_GETCOUNT, 0, 0);
    // A failed count is negative and leaves the list empty.
    for (LRESULT i = 0; i < count; ++i) control.items.push_back(ListText(window, CB_GETLBTEXTLEN, CB_GETLBTEXT, i));
    // What the rows look like when drawn can differ from the stored strings; ItemText and its
    // neighbours bring the two together by index.
    control.rows = ReadDrawnRows(window);
  } else if (ClassNameIs(kind, "ListBox")) {
    control.type = "list box";
    control.current = static_cast<int>(SendMessageW(window, LB_GETCURSEL, 0, 0));
    control.value = ListText(window, LB_GETTEXTLEN, LB_GETTEXT, control.current);
    const LRESULT count = SendMessageW(window, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) control.items.push_back(ListText(window, LB_GETTEXTLEN, LB_GETTEXT, i));
    control.rows = ReadDrawnRows(window);
  } else if (ClassNameIs(kind, "ScrollBar")) {
    control.type = "scroll bar";
    control.value = std::to_string(GetScrollPos(window, SB_CTL));
  } else if (ClassNameIs(kind, "msctls_trackbar32")) {
    control.type = "trackbar";
    control.value = std::to_string(SendMessageW(window, TBM_GETPOS, 0, 0));
    control.rangeMin = static_cast<int>(SendMessageW(window, TBM_GETRANGEMIN, 0, 0));
    control.rangeMax = static_cast<int>(SendMessageW(window, TBM_GETRANGEMAX, 0, 0));
  } else if (ClassNameIs(kind, "msctls_updown32")) {
    control.type = "up-down";
    control.value = std::to_string(SendMessageW(window, UDM_GETPOS32, 0, 0));
    INT low = 0;
    INT high = 0;
    // The range comes back through the two pointers, not in the result, so both variables need a
    // value beforehand.
    SendMessageW(window, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
    control.rangeMin = low;
    control.rangeMax = high;
  } else if (ClassNameIs(kind, "SysListView32")) {
    control.type = "list view";
    control.value = std::to_string(SendMessageW(window, LVM_GETITEMCOUNT, 0, 0)) + " items";
    control.viewItems = ReadViewItems(window);
  } else if (ClassNameIs(kind, "SysTreeView32")) {
    control.type = "tree view";
    control.viewItems = ReadViewItems(window);
  } else if (ClassNameIs(kind, "SysTabControl32")) {
    control.type = "tab";
  } else {
    // A class not known here is listed under its own name, so the control still appears in the
    // listing.
    control.type = kind;
    control.caption = WindowTextUtf8(window);
  }
  return control;
}

// The page's size, font and resolution, which its controls' rectangles and
// captions are measured in.
void ReadPageMetrics(HWND window, TabView& page) {
  RECT client{};
  GetClientRect(window, &client);
  page.size = {client.right - client.left, client.bottom - client.top};
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
  // A page without a font of its own answers null; the font fields then keep their defaults.
  if (handle != nullptr && GetObjectW(handle, sizeof font, &font) == sizeof font) {
    page.fontFace = Narrow(font.lfFaceName);
    // A negative height measures the characters and a positive one the cell; the size is kept
    // without the sign, so -13 gives 13.
    page.fontPixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // Without a screen to ask, the view keeps the resolution it started with.
  if (dpi > 0) page.dpi = dpi;
}

}  // namespace

ControlView DescribeControl(HWND page, HWND window) { return Describe(page, window); }

// Takes the direct children in window order and skips none, not even hidden ones. ReadButtonMenus
// walks the same windows again and relies on this order.
std::vector<ControlView> ListControls(HWND page) {
  std::vector<ControlView> controls;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    controls.push_back(Describe(page, child));
  return controls;
}

void ReadSheet(HWND sheet, SheetView& view) {
  view.caption = WindowTextUtf8(sheet);
  HWND tab = PropSheet_GetTabControl(sheet);
  // A window without a tab control gives a count of 0, and the view then has a caption and no
  // tabs.
  const int count = tab != nullptr ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
  pal::ScriptedUser* user = pal::GetScriptedUser();
  for (int i = 0; i < count; ++i) {
    TabView page;
    WCHAR title[260] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = title;
    item.cchTextMax = 260;
    SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    page.title = Narrow(title);
    // A property sheet creates a page when it is first shown, so the tab has to be selected before
    // there are controls to read. If the selection is refused, the tab is listed with its title
    // alone.
    if (user == nullptr || user->SelectTab(sheet, i)) {
      HWND current = PropSheet_GetCurrentPageHwnd(sheet);
      // The controls are described before any button is clicked, so the listing shows the page as
      // it was found.
      page.controls = ListControls(current);
      ReadPageMetrics(current, page);
      ReadButtonMenus(current, page.controls);
      ReadTreeItems(current, page.tree);
      // A tree tab's items are read in full above.
      if (!page.tree.empty())
        for (ControlView& control : page.controls)
          if (control.type == "tree view") control.viewItems.clear();
      page.choices = ReadChoices(current);
    }
    // Added even when the page could not be read, which keeps the position in `tabs` equal to the
    // tab's index on the sheet.
    view.tabs.push_back(std::move(page));
  }
}

// Hidden comes before disabled: a control that is both reports "hidden".
const char* ControlState(const ControlView& control) {
  if (!control.shown) return "hidden";
  return control.enabled ? "normal" : "disabled";
}

// Prefers the name as drawn and falls back on the stored string where a row has none. `item` must
// be a valid index into `items`, and the reference lasts as long as the control.
const std::string& ItemText(const ControlView& control, size_t item) {
  if (item < control.rows.size() && !control.rows[item].name.empty()) return control.rows[item].name;
  return control.items[item];
}

const std::vector<std::string>& ItemColumns(const ControlView& control, size_t item) {
  // Static, so that the reference returned for an item without a drawn row stays valid.
  static const std::vector<std::string> none;
  return item < control.rows.size() ? control.rows[item].columns : none;
}

int ItemIndent(const ControlView& control, size_t item) {
  if (item >= control.rows.size() || control.rows[item].name.empty()) return 0;
  // The indent is measured from the leftmost row that has a name: rows starting at 4, 4 and 16 get
  // 0, 0 and 12. Rows without a name neither set the edge nor get an indent.
  int least = control.rows[item].left;
  for (const DrawnRow& row : control.rows)
    if (!row.name.empty()) least = std::min(least, row.left);
  return control.rows[item].left - least;
}

bool ItemIcon(const ControlView& control, size_t item) {
  return item < control.rows.size() && control.rows[item].icon;
}

namespace {

// A page's controls, choices and items, each line after `indent`.
void WritePageText(std::ostream& out, const TabView& page, const std::string& indent) {
    for (const ControlView& control : page.controls) {
      out << indent << control.type << " " << control.id;
      if (!control.caption.empty()) out << " \"" << control.caption << "\"";
      // The further lines of a box of several lines follow the control's
      // line, each after "| ".
      const size_t firstBreak = control.multiline ? control.value.find('\n') : std::string::npos;
      // For a box of one line the position is npos and the whole value is written.
      if (!control.value.empty()) out << " = " << control.value.substr(0, firstBreak);
      if (!control.enabled) out << " (disabled)";
      if (!control.shown) out << " (hidden)";
      if (!control.tip.empty()) out << " [tip: " << control.tip << "]";
      for (size_t i = 0; i < control.bitmaps.size(); ++i)
        out << (i == 0 ? " [bitmaps: " : ", ") << control.bitmaps[i] << (i + 1 == control.bitmaps.size() ? "]" : "");
      out << "\n";
      // Each round starts at a line break and writes up to the next: "a\nb\nc" has put "a" on the
      // control's line and now gives "| b" and "| c". The last line has no break after it, which
      // ends the loop.
      for (size_t start = firstBreak; start != std::string::npos;) {
        const size_t end = control.value.find('\n', start + 1);
        out << indent << "  | " << control.value.substr(start + 1, end == std::string::npos ? end : end - start - 1)
            << "\n";
        start = end;
      }
      for (size_t i = 0; i < control.items.size(); ++i) {
        // The star marks the current item; with no selection `current` is negative and no item
        // gets it.
        out << indent << "  " << (static_cast<int>(i) == control.current ? "* " : "- ") << ItemText(control, i);
        for (const std::string& column : ItemColumns(control, i)) out << " | " << column;
        if (const int by = ItemIndent(control, i); by != 0) out << " [indent: " << by << "]";
        if (ItemIcon(control, i)) out << " [icon]";
        out << "\n";
      }
      if (control.opensMenu) WriteMenuText(out, control.menu, indent + "  ");
      WriteViewItemsText(out, control.viewItems, indent + "  ");
    }
    if (!page.choices.empty()) {
      out << indent << "choices:\n";
      WriteChoicesText(out, page.choices, indent + "  ");
    }
    if (!page.tree.empty()) {
      out << indent << "items:\n";
      // The tree writer takes its indent as a number of spaces, the other writers as a string.
      WriteTreeText(out, page.tree, static_cast<int>(indent.size()) + 2);
    }
}

}  // namespace

void WriteSheetText(std::ostream& out, const SheetView& view) {
  out << view.name << ": " << view.caption << "\n";
  for (const TabView& page : view.tabs) {
    out << "  Tab \"" << page.title << "\"\n";
    WritePageText(out, page, "    ");
  }
  for (const DialogView& dialog : view.dialogs) WriteDialogText(out, dialog, "  ");
}

// Without the header the pages start at `indent` itself, for a caller that has written its own
// heading. A plain dialog gets no "Tab" line, as its one page carries the dialog's caption as
// title.
void WriteDialogText(std::ostream& out, const DialogView& view, const std::string& indent, bool header) {
  const std::string inner = header ? indent + "  " : indent;
  if (header) out << indent << (view.nestedSheet ? "Sheet \"" : "Dialog \"") << view.caption << "\"\n";
  for (const TabView& page : view.pages) {
    if (view.nestedSheet) {
      out << inner << "Tab \"" << page.title << "\"\n";
      WritePageText(out, page, inner + "  ");
    } else {
      WritePageText(out, page, inner);
    }
  }
}

void ReadDialog(HWND root, DialogView& view) {
  view.caption = WindowTextUtf8(root);
  // Empties the pages first, so a view that is used again does not keep those of the dialog
  // before.
  view.pages.clear();
  // A property sheet is told from a plain dialog by having a tab control.
  view.nestedSheet = PropSheet_GetTabControl(root) != nullptr;
  if (view.nestedSheet) {
    SheetView sheet;
    ReadSheet(root, sheet);
    // The nested sheet's tabs become the dialog's pages, with the menus and trees that ReadSheet
    // found on them.
    view.pages = std::move(sheet.tabs);
    return;
  }
  // A plain dialog is treated as a single page. Its buttons are not clicked here, so its controls
  // come without menus.
  TabView page;
  page.title = view.caption;
  page.controls = ListControls(root);
  ReadPageMetrics(root, page);
  page.choices = ReadChoices(root);
  view.pages.push_back(std::move(page));
}

namespace {

// One page's object: its title, controls, choices and items.
void WritePageJson(std::ostream& out, const TabView& page) {
    out << "{\"title\": " << JsonString(page.title) << ", \"controls\": [";
    for (size_t c = 0; c < page.controls.size(); ++c) {
      const ControlView& control = page.controls[c];
      // These fields are written for each control, empty or not, so a reader can count on them;
      // `secret` and the fields further down appear when they apply.
      out << (c == 0 ? "\n" : ",\n") << "      {\"type\": " << JsonString(control.type) << ", \"id\": " << control.id
          << ", \"caption\": " << JsonString(control.caption) << ", \"value\": " << JsonString(control.value)
          << ", \"enabled\": " << (control.enabled ? "true" : "false")
          << ", \"shown\": " << (control.shown ? "true" : "false")
          << ", \"state\": " << JsonString(ControlState(control)) << ", \"tip\": " << JsonString(control.tip)
          << (control.secret ? ", \"secret\": true" : "")
          << ", \"rect\": [" << control.rect.left << ", " << control.rect.top << ", " << control.rect.right << ", "
          << control.rect.bottom << "]";
      // Both list kinds get an "items" array even when it is empty, which tells a list without
      // entries from a control that has no list.
      if (control.type == "combo box" || control.type == "list box") {
        out << ", \"items\": [";
        for (size_t i = 0; i < control.items.size(); ++i)
        {
          out << (i == 0 ? "" : ", ") << "{\"text\": " << JsonString(ItemText(control, i))
              << ", \"current\": " << (static_cast<int>(i) == control.current ? "true" : "false");
          const std::vector<std::string>& columns = ItemColumns(control, i);
          if (!columns.empty()) {
            out << ", \"columns\": [";
            for (size_t k = 0; k < columns.size(); ++k) out << (k == 0 ? "" : ", ") << JsonString(columns[k]);
            out << "]";
          }
          // Indent and icon are left out at their ordinary values of 0 and false, so a missing key
          // has that meaning.
          if (const int by = ItemIndent(control, i); by != 0) out << ", \"indent\": " << by;
          if (ItemIcon(control, i)) out << ", \"icon\": true";
          out << "}";
        }
        out << "]";
      }
      if (!control.viewItems.empty()) {
        out << ", \"viewItems\": ";
        WriteViewItemsJson(out, control.viewItems);
      }
      if (!control.bitmaps.empty()) {
        out << ", \"bitmaps\": [";
        for (size_t i = 0; i < control.bitmaps.size(); ++i) out << (i == 0 ? "" : ", ") << control.bitmaps[i];
        out << "]";
      }
      if (!control.layers.empty()) {
        out << ", \"layers\": [";
        for (size_t i = 0; i < control.layers.size(); ++i)
          out << (i == 0 ? "" : ", ") << "{\"id\": " << control.layers[i].id << ", \"x\": " << control.layers[i].x
              << ", \"y\": " << control.layers[i].y << "}";
        out << "]";
      }
      if (control.opensMenu) {
        out << ", \"menu\": ";
        WriteMenuJson(out, control.menu);
      }
      out << "}";
    }
    // An empty list closes on the same line; otherwise the bracket stands on a line of its own
    // under the controls.
    out << (page.controls.empty() ? "]" : "\n    ]");
    if (!page.choices.empty()) {
      out << ", \"choices\": ";
      WriteChoicesJson(out, page.choices);
    }
    if (!page.tree.empty()) {
      out << ", \"tree\": ";
      WriteTreeJson(out, page.tree);
    }
    out << "}";
}

}  // namespace

void WriteSheetJson(std::ostream& out, const SheetView& view) {
  out << "{\n  \"sheet\": " << JsonString(view.name) << ",\n  \"caption\": " << JsonString(view.caption)
      << ",\n  \"tabs\": [";
  for (size_t t = 0; t < view.tabs.size(); ++t) {
    // The separator goes in front of each object, so no comma follows the last one; the other
    // lists here are written the same way.
    out << (t == 0 ? "\n    " : ",\n    ");
    WritePageJson(out, view.tabs[t]);
  }
  out << (view.tabs.empty() ? "]" : "\n  ]");
  // Only a played sheet opens dialogs.
  if (!view.dialogs.empty()) {
    out << ",\n  \"dialogs\": ";
    WriteDialogsJson(out, view.dialogs);
  }
  out << "\n}\n";
}

// Writes the array alone, without a key or a final line break, so it fits behind the "dialogs" key
// above. Each dialog's pages have the same form as a sheet's tabs.
void WriteDialogsJson(std::ostream& out, const std::vector<DialogView>& dialogs) {
  out << "[";
  for (size_t d = 0; d < dialogs.size(); ++d) {
    const DialogView& dialog = dialogs[d];
    out << (d == 0 ? "\n    " : ",\n    ") << "{\"caption\": " << JsonString(dialog.caption)
        << ", \"opener\": " << JsonString(dialog.opener)
        << ", \"kind\": " << JsonString(dialog.nestedSheet ? "sheet" : "dialog") << ", \"pages\": [";
    for (size_t p = 0; p < dialog.pages.size(); ++p) {
      out << (p == 0 ? "\n      " : ",\n      ");
      WritePageJson(out, dialog.pages[p]);
    }
    out << (dialog.pages.empty() ? "]}" : "\n    ]}");
  }
  out << (dialogs.empty() ? "]" : "\n  ]");
}

}  // namespace otprint
