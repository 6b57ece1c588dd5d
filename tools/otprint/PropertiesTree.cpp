/*
 * Reads and operates the option tree of a property-sheet page through the page's own window
 * controls. The controls below the tree belong to the selected item, so both the listing and the
 * playing of an action select an item first and only then look up what is visible. Reading walks
 * the tree depth first into nested TreeItemView records, which the two writers print as indented
 * text or JSON. Playing splits one action string into tab, item path and value, works the matching
 * control, then reads the item back through the same code as the listing, so a changed or rejected
 * value shows in the result line.
 */
#include "tools/otprint/PropertiesTree.h"

#include <utility>

#include <commctrl.h>
#include <prsht.h>
#include "pal/base/utf.h"
#include "pal/compstui/treepage.h"
#include "pal/user32/scripteduser.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/PropertiesDo.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

std::string TreeUtf8(WStringView text) { return pal::utf::ToUtf8(text); }


// Looks at direct children of the page only and returns the first match, or null when the page has
// no tree view.
HWND FindTreeView(HWND page) {
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (HasClass(child, "SysTreeView32")) return child;
  return nullptr;
}

// The controls a person sees below the tree for the selected item.
struct TreeShownControls {
  // A null handle means that the control is absent or not visible right now. The handles describe
  // one selection only and must be looked up again after another item is selected.
  HWND combo = nullptr;
  HWND edit = nullptr;
  HWND push = nullptr;
  HWND checkBox = nullptr;
  HWND extPush = nullptr;
};

TreeShownControls FindTreeShown(HWND page) {
  TreeShownControls shown;
  const auto visible = [page](int id) {
    // IsWindowVisible also needs every parent to be visible, so on a page that is not the one
    // showing, all the handles come back null.
    HWND control = GetDlgItem(page, id);
    return control != nullptr && IsWindowVisible(control) ? control : nullptr;
  };
  shown.combo = visible(pal::cpsui::kComboId);
  shown.edit = visible(pal::cpsui::kEditId);
  shown.push = visible(pal::cpsui::kPushId);
  shown.checkBox = visible(pal::cpsui::kExtCheckId);
  shown.extPush = visible(pal::cpsui::kExtPushId);
  return shown;
}

WString TreeItemText(HWND tree, HTREEITEM item, UINT* state) {
  // The zeroed buffer and query make a failed request read as empty text and state 0. The size of
  // 512 counts the terminator, so at most 511 characters of an item's text are kept.
  WCHAR buffer[512] = {};
  TVITEMW query{};
  query.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE;
  query.hItem = item;
  query.pszText = buffer;
  query.cchTextMax = 512;
  query.stateMask = TVIS_OVERLAYMASK;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  // The state may hold other bits than the overlay ones, so a caller has to mask it before testing
  // it.
  if (state != nullptr) *state = query.state;
  return buffer;
}

// `how` is one of the TVGN_ relations. The root and the caret (the selected item) are asked for
// with a null item, the child and next relations with the item to start from.
HTREEITEM TreeNext(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Fills the item from what the page shows while it is selected.
void ReadSelected(HWND page, const WString& text, TreeItemView& view) {
  const TreeShownControls shown = FindTreeShown(page);
  WString value;
  if (shown.combo != nullptr) {
    view.kind = "list";
    value = WindowTextOf(shown.combo);
    const LRESULT selected = SendMessageW(shown.combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when no list entry is selected, and then the combo's window text read
    // above stays as the value.
    if (selected >= 0) {
      const LRESULT length = SendMessageW(shown.combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
      // The reported length leaves out the terminator that CB_GETLBTEXT writes, so the buffer has
      // one character more, which the resize below drops again.
      WString item(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
      SendMessageW(shown.combo, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(item.data()));
      item.resize(static_cast<size_t>(length > 0 ? length : 0));
      value = item;
    }
    view.enabled = IsWindowEnabled(shown.combo) != FALSE;
  } else if (shown.edit != nullptr) {
    view.kind = "number";
    value = WindowTextOf(shown.edit);
    view.enabled = IsWindowEnabled(shown.edit) != FALSE;
  }
  HWND push = shown.push;
  HWND extPush = shown.extPush;
  // Tested apart from the combo and edit chain, so a visible push button decides the kind and
  // enabled state even when one of those was found. Without them the value stays empty.
  if (push != nullptr) {
    view.kind = "push button";
    view.enabled = IsWindowEnabled(push) != FALSE;
  }
  view.value = TreeUtf8(value);
  // "Name: value" in the tree; the name alone for the rest.
  const WString suffix = u": " + value;
  // With the text "Copies: 1" and the value "1", the suffix ": 1" is cut and "Copies" remains. The
  // size test keeps a name from being cut to nothing. When a number's field does not match the
  // tree's text, say "01" against "Copies: 1", the name is cut at the first ": " instead; a list
  // item that does not match keeps its whole text.
  WString name = text;
  if (!value.empty() && name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  else if (view.kind == "number" && name.find(u": ") != WString::npos)
    name.resize(name.find(u": "));
  view.name = TreeUtf8(name);
  if (shown.checkBox != nullptr) {
    view.extension = "check box";
    view.extensionCaption = TreeUtf8(WindowTextOf(shown.checkBox));
    view.extensionChecked = SendMessageW(shown.checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
    view.extensionEnabled = IsWindowEnabled(shown.checkBox) != FALSE;
  } else if (extPush != nullptr) {
    view.extension = "push button";
    view.extensionCaption = TreeUtf8(WindowTextOf(extPush));
    view.extensionEnabled = IsWindowEnabled(extPush) != FALSE;
  }
}

WString TreeWide(const std::string& text) { return pal::utf::ToUtf16(text); }

// A visible push button of the page itself (not one that the tree's item
// shows) with the caption, read as a person reads it (its '&' marks left
// out or not).
HWND FindPageButton(HWND page, const WString& caption) {
  // Both captions go through ReadableCaption before they are compared, so the test
  // "Advanced/Defaults" finds the button captioned "&Defaults". A caption that comes out empty
  // matches nothing.
  const WString wanted = ReadableCaption(caption);
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    // These three ids are the controls that FindTreeShown reports for the selected item, so they
    // are reached through the item's path and not by caption.
    if (id == pal::cpsui::kPushId || id == pal::cpsui::kExtPushId || id == pal::cpsui::kExtCheckId) continue;
    if (HasClass(child, "Button") && IsWindowVisible(child) && !wanted.empty() &&
        ReadableCaption(WindowTextOf(child)) == wanted)
      return child;
  }
  return nullptr;
}

}  // namespace

// Clears the list before any check, so a missing page, tree or scripted user leaves it empty
// rather than stale. The walk moves the tree's selection and does not put it back.
void ReadTreeItems(HWND page, std::vector<TreeItemView>& items) {
  items.clear();
  pal::ScriptedUser* person = pal::GetScriptedUser();
  HWND tree = page != nullptr ? FindTreeView(page) : nullptr;
  if (person == nullptr || tree == nullptr) return;
  // Depth first with an explicit stack of (item, path, level, where it goes).
  struct Work {
    HTREEITEM item;
    WString path;
    int level;
    std::vector<TreeItemView>* into;
  };
  std::vector<Work> stack;
  std::vector<HTREEITEM> tops;
  for (HTREEITEM item = TreeNext(tree, TVGN_ROOT, nullptr); item != nullptr; item = TreeNext(tree, TVGN_NEXT, item))
    tops.push_back(item);
  // The stack hands out the last entry first, so siblings are pushed in reverse to be read in the
  // order the tree shows them.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) stack.push_back(Work{*it, WString(), 0, &items});
  while (!stack.empty()) {
    Work work = stack.back();
    stack.pop_back();
    UINT state = 0;
    const WString text = TreeItemText(tree, work.item, &state);
    // The path is built from the items' full texts, value included, not from the shortened names
    // that ReadSelected produces.
    const WString path = work.path.empty() ? text : work.path + u"/" + text;
    TreeItemView view;
    view.level = work.level;
    view.warning = (state & TVIS_OVERLAYMASK) != 0;
    // An item that cannot be selected is still listed, with its full text as the name and no value
    // or kind, and its children are still visited.
    if (person->SelectTreeItem(page, path))
      ReadSelected(page, text, view);
    else
      view.name = TreeUtf8(text);
    work.into->push_back(std::move(view));
    // This pointer stays valid because of the stack's order: everything below an item is finished
    // before its next sibling is appended to `into`, the step that may move the records. A
    // breadth-first order would leave pointers to moved records.
    std::vector<TreeItemView>* children = &work.into->back().children;
    std::vector<HTREEITEM> kids;
    for (HTREEITEM kid = TreeNext(tree, TVGN_CHILD, work.item); kid != nullptr; kid = TreeNext(tree, TVGN_NEXT, kid))
      kids.push_back(kid);
    // The vector of children does not move: it belongs to an item already
    // placed, and its parent vector only grows before its children are read.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(Work{*it, path, work.level + 1, children});
  }
}

void WriteTreeText(std::ostream& out, const std::vector<TreeItemView>& items, int indent) {
  for (const TreeItemView& item : items) {
    // The level is stored in each item, so the recursion passes `indent` on unchanged: an indent
    // of 6 at level 2 gives 10 spaces.
    out << std::string(static_cast<size_t>(indent + 2 * item.level), ' ') << item.name;
    if (!item.value.empty()) out << " = " << item.value;
    if (!item.kind.empty() && item.kind != "list" && item.kind != "number") out << " (" << item.kind << ")";
    if (!item.enabled) out << " (disabled)";
    if (item.warning) out << " (warning)";
    if (!item.extension.empty()) {
      out << " [" << item.extension << " \"" << item.extensionCaption << "\"";
      if (item.extension == "check box") out << (item.extensionChecked ? ": on" : ": off");
      if (!item.extensionEnabled) out << " (disabled)";
      out << "]";
    }
    out << "\n";
    WriteTreeText(out, item.children, indent);
  }
}

void WriteTreeJson(std::ostream& out, const std::vector<TreeItemView>& items) {
  out << "[";
  for (size_t i = 0; i < items.size(); ++i) {
    const TreeItemView& item = items[i];
    out << (i == 0 ? "" : ", ") << "{\"level\": " << item.level << ", \"name\": " << JsonString(item.name)
        << ", \"value\": " << JsonString(item.value) << ", \"kind\": " << JsonString(item.kind)
        << ", \"enabled\": " << (item.enabled ? "true" : "false")
        << ", \"warning\": " << (item.warning ? "true" : "false");
    // The "extension" key is left out when the item has none, while "items" is written for every
    // item, as [] for one without children.
    if (!item.extension.empty())
      out << ", \"extension\": {\"kind\": " << JsonString(item.extension)
          << ", \"caption\": " << JsonString(item.extensionCaption)
          << ", \"checked\": " << (item.extensionChecked ? "true" : "false")
          << ", \"enabled\": " << (item.extensionEnabled ? "true" : "false") << "}";
    out << ", \"items\": ";
    WriteTreeJson(out, item.children);
    out << "}";
  }
  out << "]";
}

// The first slash needs text on both sides: "Advanced/Defaults" passes, while "/Copies",
// "Advanced/" and whatever begins with "tab:" do not.
bool IsTreeAction(const std::string& action) {
  const size_t slash = action.find('/');
  return slash != std::string::npos && slash > 0 && action.rfind("tab:", 0) != 0 && slash + 1 < action.size();
}

bool PlayTreeAction(pal::ScriptedUser& person, HWND sheet, const std::string& action, std::string& line,
                    std::string& error) {
  line.clear();
  // Only the first '=' splits, so a value may contain more of them. "Advanced/Settings/Job
  // type+=on" becomes the target "Advanced/Settings/Job type" with `extension` set and the value
  // "on"; the first slash then parts the tab "Advanced" from the path "Settings/Job type".
  const size_t equals = action.find('=');
  std::string target = action.substr(0, equals);
  const bool hasValue = equals != std::string::npos;
  const std::string value = hasValue ? action.substr(equals + 1) : std::string();
  const bool extension = !target.empty() && target.back() == '+';
  if (extension) target.pop_back();
  const size_t slash = target.find('/');
  const std::string tab = target.substr(0, slash);
  const std::string path = target.substr(slash + 1);
  if (const pal::UserOutcome done = person.SelectTab(sheet, TreeWide(tab)); !done) {
    error = "cannot select the tab \"" + tab + "\": " + done.reason;
    return false;
  }
  // Asked for only after the tab is selected, since the sheet reports the page of the current tab.
  HWND page = PropSheet_GetCurrentPageHwnd(sheet);
  if (const pal::UserOutcome done = person.SelectTreeItem(page, TreeWide(path)); !done) {
    // A push button of the page's own, below the tree, by its caption,
    // pushed as "TAB/CAPTION" or clicked as on any page ("TAB/CAPTION=click").
    HWND own = (!hasValue || value == "click") && !extension ? FindPageButton(page, TreeWide(path)) : nullptr;
    // With no such button either, the caller gets the tree's reason, which names the missing item.
    if (own == nullptr) {
      error = done.reason;
      return false;
    }
    if (const pal::UserOutcome clicked = person.Click(own); !clicked) {
      error = clicked.reason;
      return false;
    }
    line = tab + "/" + path + ": pushed";
    return true;
  }
  // Looked up after the selection, which decides the controls that are visible. The combo is tried
  // before the edit field, as in ReadSelected.
  const TreeShownControls shown = FindTreeShown(page);
  pal::UserOutcome done;
  if (extension && hasValue) {
    if (value != "on" && value != "off") {
      error = "\"" + action + "\": a check box is set \"on\" or \"off\"";
      return false;
    }
    done = person.Check(shown.checkBox, value == "on");
  } else if (extension) {
    done = person.Click(shown.extPush);
  } else if (!hasValue) {
    done = person.Click(shown.push);
  } else if (shown.combo != nullptr) {
    done = person.Select(shown.combo, TreeWide(value));
  } else if (shown.edit != nullptr) {
    done = person.Type(shown.edit, TreeWide(value));
    // Leaving the field takes the number, as a person's Tab key does.
    if (done) SetFocus(FindTreeView(page));
  } else {
    error = "\"" + path + "\" has no value to choose";
    return false;
  }
  if (!done) {
    error = done.reason;
    return false;
  }
  // What the item reads now.
  page = PropSheet_GetCurrentPageHwnd(sheet);
  HWND tree = FindTreeView(page);
  HTREEITEM selected = tree ? TreeNext(tree, TVGN_CARET, nullptr) : nullptr;
  // The action itself has gone through by now, so having no selected item to read back still
  // counts as success, with `line` left empty.
  if (selected == nullptr) return true;
  TreeItemView view;
  ReadSelected(page, TreeItemText(tree, selected, nullptr), view);
  // For a check box the comparison uses its state after the action, otherwise the item's value.
  // Choosing "Secure print" where the item goes back to "Normal print" gives "= Secure print: not
  // taken, it reads Normal print", and the function still returns true, so a caller learns of it
  // only from `line`.
  const std::string shownValue = extension && hasValue ? (view.extensionChecked ? "on" : "off") : view.value;
  line = tab + "/" + path + (extension ? "+" : "");
  if (hasValue) {
    line += " = " + value;
    if (shownValue != value) line += ": not taken, it reads " + shownValue;
  } else {
    line += ": pushed";
  }
  return true;
}

}  // namespace otprint
