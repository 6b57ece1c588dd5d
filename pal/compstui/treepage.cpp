// The standard tree-view page of the common property-sheet UI.

#include "pal/compstui/treepage.h"

#include <charconv>
#include <string>

#include "pal/base/utf.h"
#include <commctrl.h>

namespace pal::cpsui {
namespace {

// The caller's text, read where the caller keeps it (it lives as long as the
// sheet); "" for none.
LPCWSTR TextOf(LPCWSTR text) {
  if (text == nullptr) return u"";
  // A resource id of the common UI's own strings: none is loaded here.
  if (IS_INTRESOURCE(text)) return u"";
  return text;
}

// Positions and sizes are in dialog units. WS_CHILD is added here, but not WS_VISIBLE, so a
// control starts hidden unless its caller asks otherwise.
pal::dlg::DialogItem Item(DWORD id, pal::dlg::SzOrOrd windowClass, DWORD style, SHORT x, SHORT y, SHORT cx, SHORT cy) {
  pal::dlg::DialogItem item;
  item.id = id;
  item.windowClass = std::move(windowClass);
  item.style = WS_CHILD | style;
  item.x = x;
  item.y = y;
  item.cx = cx;
  item.cy = cy;
  return item;
}

// Lays out the page with only the tree visible. The combo box, the edit with its arrows and the
// push button share the place at 7,164, and the extended check box and push button share the strip
// below. ShowControls hides them all before it shows those of the selected item, so they do not
// cover each other.
std::vector<BYTE> PageTemplate() {
  using pal::dlg::SzOrOrd;
  pal::dlg::DialogTemplate dialog;
  dialog.style = WS_CHILD | DS_CONTROL | DS_SETFONT;
  dialog.cx = 252;
  dialog.cy = 218;
  dialog.pointSize = 8;
  dialog.typeface = u"MS Shell Dlg";
  dialog.items.push_back(Item(kTreeId, SzOrOrd::Text(u"SysTreeView32"),
                              WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                                  TVS_SHOWSELALWAYS,
                              7, 7, 238, 150));
  // The height of 100 includes the list that drops down, not just the closed box.
  dialog.items.push_back(Item(kComboId, SzOrOrd::Ordinal(pal::dlg::kClassComboBox),
                              WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 7, 164, 160, 100));
  dialog.items.push_back(
      Item(kEditId, SzOrOrd::Ordinal(pal::dlg::kClassEdit), WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 164, 60, 14));
  // Starts at 67, the right edge of the edit (7 + 60). It has no buddy style, so it does not write
  // the edit's text; UDN_DELTAPOS and SetNumber do that.
  dialog.items.push_back(Item(kUpDownId, SzOrOrd::Text(UPDOWN_CLASSW), UDS_ARROWKEYS, 67, 164, 10, 14));
  dialog.items.push_back(
      Item(kPushId, SzOrOrd::Ordinal(pal::dlg::kClassButton), WS_TABSTOP | BS_PUSHBUTTON, 7, 164, 120, 14));
  dialog.items.push_back(
      Item(kExtCheckId, SzOrOrd::Ordinal(pal::dlg::kClassButton), WS_TABSTOP | BS_AUTOCHECKBOX, 7, 186, 238, 10));
  dialog.items.push_back(
      Item(kExtPushId, SzOrOrd::Ordinal(pal::dlg::kClassButton), WS_TABSTOP | BS_PUSHBUTTON, 7, 184, 120, 14));
  return pal::dlg::WriteDialogTemplateEx(dialog);
}

// Both kinds are shown in the same combo box.
bool IsList(BYTE type) { return type == TVOT_COMBOBOX || type == TVOT_LISTBOX; }

// Guards the uses of Sel as an index into pOptParam: with a Count of 3, only 0, 1 and 2 pass.
bool ValidSel(const OPTITEM& item) {
  return item.pOptType != nullptr && item.pOptType->pOptParam != nullptr && item.Sel >= 0 &&
         item.Sel < item.pOptType->Count;
}

// What the tree shows of an item: its name and, after ": ", its value. The
// text is written over `text`, so that one buffer serves a whole tree.
void ItemText(const OPTITEM& item, WString& text) {
  text.assign(TextOf(item.pName));
  const OPTTYPE* type = item.pOptType;
  // A push button has no value to show, so its row is the name alone.
  if (type == nullptr || type->Type == TVOT_PUSHBUTTON) return;
  if (type->Type == TVOT_UDARROW) {
    // Sel is a 32-bit LONG, at most 11 characters with its sign ("-2147483648"), so 16 are enough.
    char digits[16];
    char* const end = std::to_chars(digits, digits + sizeof digits, item.Sel).ptr;
    text += u": ";
    text.append(digits, end);
    // An up-down item keeps its unit in parameter 0 and its range in parameter 1. With the name
    // "Scale", a Sel of 80 and the unit "%", the row reads "Scale: 80 %".
    const WStringView unit = type->Count > 0 && type->pOptParam ? TextOf(type->pOptParam[0].pData) : u"";
    if (!unit.empty()) {
      text += u' ';
      text += unit;
    }
    return;
  }
  // A selection outside the options leaves just the name.
  if (ValidSel(item)) {
    text += u": ";
    text += TextOf(type->pOptParam[item.Sel].pData);
  }
}

// Looks at the selected option only, so the mark comes and goes with the user's choice. Either of
// the two flags is enough.
bool HasWarning(const OPTITEM& item) {
  if (!ValidSel(item) || !IsList(item.pOptType->Type)) return false;
  return (item.pOptType->pOptParam[item.Sel].Flags & (OPTPF_ICONID_AS_HICON | OPTPF_OVERLAY_WARNING_ICON)) != 0;
}

void Show(HWND window, bool shown) { ShowWindow(window, shown ? SW_SHOW : SW_HIDE); }

}  // namespace

// The template is built once and kept as a member, because the page made by CreatePage refers to
// these bytes instead of owning them.
TreePage::TreePage(const COMPROPSHEETUI& sheet, WORD dlgPage, HANDLE handle)
    : m_sheet(sheet), m_dlgPage(dlgPage), m_handle(handle), m_template(PageTemplate()) {}

// The page carries `this` in lParam, so the TreePage must outlive the property sheet page. Without
// a tab name PSP_USETITLE stays off.
HPROPSHEETPAGE TreePage::CreatePage() {
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof(page);
  page.dwFlags = PSP_DLGINDIRECT;
  page.hInstance = m_sheet.hInstCaller;
  page.pResource = reinterpret_cast<LPCDLGTEMPLATEW>(m_template.data());
  const WString title = m_sheet.pDlgPage ? TextOf(m_sheet.pDlgPage[m_dlgPage].pTabName) : WString();
  if (!title.empty()) {
    page.dwFlags |= PSP_USETITLE;
    page.pszTitle = title.c_str();
  }
  page.pfnDlgProc = DialogProc;
  page.lParam = reinterpret_cast<LPARAM>(this);
  return CreatePropertySheetPageW(&page);
}

// Ties the window to its object. Messages that arrive before WM_INITDIALOG find DWLP_USER still 0
// and are left to the default handling; m_page is set before OnMessage runs, as its handlers use
// it.
INT_PTR CALLBACK TreePage::DialogProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<TreePage*>(reinterpret_cast<PROPSHEETPAGEW*>(lParam)->lParam);
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->m_page = page;
  }
  auto* self = reinterpret_cast<TreePage*>(GetWindowLongPtrW(page, DWLP_USER));
  return self ? self->OnMessage(msg, wParam, lParam) : FALSE;
}

INT_PTR TreePage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      m_tree = GetDlgItem(m_page, kTreeId);
      BuildTree();
      ShowControls();
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_COMMAND:
      // Filling the controls raises notifications as well, for example EN_CHANGE from
      // SetWindowTextW. While m_showing is set they are not taken for the user's doing.
      if (!m_showing) OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      // With both handles cleared, Selected answers null, and Commit, Act and ShowControls return
      // at once if something still calls them.
      m_tree = nullptr;
      m_page = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR TreePage::OnNotify(const NMHDR& header) {
  LRESULT result = 0;
  switch (header.code) {
    case TVN_SELCHANGINGW:
      // A number typed into the item being left is taken first.
      if (!m_showing) Commit();
      return FALSE;
    case TVN_SELCHANGEDW:
      // BuildTree selects a row itself while m_showing is set; reacting to that would start a
      // callback in the middle of the rebuild.
      if (m_showing || header.idFrom != static_cast<UINT_PTR>(kTreeId)) return FALSE;
      ShowControls();
      // Selected is null when the current row stands for no item, and then there is nobody to
      // tell.
      if (POPTITEM item = Selected()) Act(Callback(CPSUICB_REASON_OPTITEM_SETFOCUS, item, item->Sel));
      return TRUE;
    case UDN_DELTAPOS: {
      POPTITEM item = Selected();
      if (item == nullptr || item->pOptType == nullptr || item->pOptType->Type != TVOT_UDARROW) return FALSE;
      const auto& change = reinterpret_cast<const NMUPDOWN&>(header);
      // The step goes through the same checks as a typed number: a Sel of 5 and a delta of -1
      // become "4". The sum is a long long so that a step past the end of LONG cannot overflow
      // before the range is checked.
      SetNumber(pal::utf::ToUtf16(std::to_string(static_cast<long long>(item->Sel) + change.iDelta)));
      return TRUE;
    }
    case PSN_SETACTIVE:
      Act(Callback(CPSUICB_REASON_SETACTIVE, nullptr, 0));
      break;
    case PSN_KILLACTIVE:
      Commit();
      break;
    case PSN_APPLY: {
      // The last typed number is taken first, so that the callback sees the items as they will be
      // applied.
      Commit();
      const LONG action = Callback(CPSUICB_REASON_APPLYNOW, nullptr, 0);
      // This one answer refuses the apply: the sheet stays open on this page. For other answers
      // `result` stays 0, which is PSNRET_NOERROR.
      if (action == CPSUICB_ACTION_NO_APPLY_EXIT)
        result = PSNRET_INVALID_NOCHANGEPAGE;
      else
        Act(action);
      break;
    }
    default:
      return FALSE;
  }
  // Reached by the PSN_ cases only; the sheet reads their answer from DWLP_MSGRESULT.
  SetWindowLongPtrW(m_page, DWLP_MSGRESULT, result);
  return TRUE;
}

// Turns the user's work in the controls into changes of the selected item. A change is stored in
// the caller's OPTITEM first, then announced to the sheet with PSM_CHANGED, and only then does the
// callback run, so it finds the new value in the item.
void TreePage::OnCommand(int id, WORD code) {
  POPTITEM item = Selected();
  if (item == nullptr) return;
  HWND sheet = GetParent(m_page);
  switch (id) {
    case kComboId: {
      if (code != CBN_SELCHANGE || item->pOptType == nullptr) return;
      HWND combo = GetDlgItem(m_page, kComboId);
      const LRESULT shown = SendMessageW(combo, CB_GETCURSEL, 0, 0);
      // The row number is not the option's index, because hidden options are left out of the list.
      // With options 0, 1 and 2 and option 1 hidden, row 1 carries 2 as its item data.
      const LONG chosen = shown < 0 ? -1 : static_cast<LONG>(SendMessageW(combo, CB_GETITEMDATA, shown, 0));
      // A greyed option cannot be taken.
      if (chosen < 0 || chosen >= item->pOptType->Count ||
          (item->pOptType->pOptParam[chosen].Flags & OPTPF_DISABLED) != 0) {
        // Fills the combo box again from the unchanged Sel, which undoes the choice on screen.
        ShowControls();
        return;
      }
      if (chosen == item->Sel) return;
      // Kept before the overwrite, as the callback is told the former selection in OldSel.
      const LONG old = item->Sel;
      item->Sel = chosen;
      item->Flags |= OPTIF_CHANGEONCE;
      SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(m_page), 0);
      Act(Callback(CPSUICB_REASON_SEL_CHANGED, item, old));
      return;
    }
    case kEditId:
      // Only marks the text as changed. Checking each keystroke would refuse the "1" of "12" when
      // the minimum is 10; Commit reads the finished text.
      if (code == EN_CHANGE) m_editPending = true;
      if (code == EN_KILLFOCUS) Commit();
      return;
    case kPushId:
      if (code == BN_CLICKED) Act(Callback(CPSUICB_REASON_PUSHBUTTON, item, item->Sel));
      return;
    case kExtCheckId: {
      if (code != BN_CLICKED) return;
      // The automatic check box has already switched when BN_CLICKED arrives, so its state is the
      // new one.
      const bool checked = SendMessageW(GetDlgItem(m_page, kExtCheckId), BM_GETCHECK, 0, 0) == BST_CHECKED;
      item->Flags |= OPTIF_CHANGEONCE;
      if (checked)
        item->Flags |= OPTIF_ECB_CHECKED;
      else
        item->Flags &= ~OPTIF_ECB_CHECKED;
      SendMessageW(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(m_page), 0);
      Act(Callback(CPSUICB_REASON_ECB_CHANGED, item, item->Sel));
      return;
    }
    case kExtPushId:
      if (code == BN_CLICKED) Act(Callback(CPSUICB_REASON_EXTPUSH, item, item->Sel));
      return;
    default:
      return;
  }
}

// Chooses the function to call and hands it the caller's own item array, which it may change; its
// answer is meant for Act. When there is nothing to call, the answer is CPSUICB_ACTION_NONE, so
// callers need no test of their own.
LONG TreePage::Callback(WORD reason, POPTITEM item, LONG oldSel) {
  _CPSUICALLBACK function = m_sheet.pfnCallBack;
  if (reason == CPSUICB_REASON_PUSHBUTTON) {
    // A push button of the callback kind calls the function it carries.
    const OPTTYPE* type = item ? item->pOptType : nullptr;
    if (type == nullptr || type->Count < 1 || type->pOptParam == nullptr) return CPSUICB_ACTION_NONE;
    // A push button of another style keeps the sheet's function, and OPTIF_CALLBACK is not asked
    // for either way.
    if (type->pOptParam[0].Style == PUSHBUTTON_TYPE_CALLBACK)
      function = reinterpret_cast<_CPSUICALLBACK>(type->pOptParam[0].pData);
  } else if (item != nullptr && (item->Flags & OPTIF_CALLBACK) == 0) {
    // An item is reported only if it asks for it. Sheet-wide reasons such as APPLYNOW pass a null
    // item and skip this test.
    return CPSUICB_ACTION_NONE;
  }
  if (function == nullptr) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM block{};
  block.cbSize = sizeof(block);
  block.Reason = reason;
  block.hDlg = m_page;
  block.pOptItem = m_sheet.pOptItem;
  block.cOptItem = m_sheet.cOptItem;
  block.pCurItem = item;
  block.OldSel = oldSel;
  block.UserData = m_sheet.UserData;
  return function(&block);
}

// Brings the page in line with the items after a callback, which may have changed any of them.
// Only CPSUICB_ACTION_REINIT_ITEMS is treated specially here; otherwise the items themselves
// decide between a rebuild and new texts.
void TreePage::Act(LONG action) {
  if (m_page == nullptr) return;
  // Whatever the answer, the tree shows the items as they are now; a
  // change of what is hidden rebuilds it.
  bool rebuild = false;
  const std::vector<bool> shown = ShownItems();
  // A null node means that the item had no row when the tree was last built, so a mismatch shows
  // that something was hidden or uncovered since.
  for (WORD i = 0; i < m_sheet.cOptItem && i < m_nodes.size(); ++i)
    if (shown[i] != (m_nodes[i] != nullptr)) rebuild = true;
  if (action == CPSUICB_ACTION_REINIT_ITEMS || rebuild)
    BuildTree();
  else
    ShowItemTexts();
  // Cleared once the tree has caught up. OPTIF_CHANGEONCE is left alone and goes on marking the
  // items the user has changed.
  for (WORD i = 0; i < m_sheet.cOptItem; ++i) m_sheet.pOptItem[i].Flags &= ~OPTIF_CHANGED;
  // Comes last, because a rebuild may have moved the selection to another row.
  ShowControls();
}

void TreePage::BuildTree() {
  if (m_tree == nullptr) return;
  // The index is remembered and not the handle, since deleting the rows makes their handles
  // invalid.
  const int selected = IndexOf(reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0)));
  m_showing = true;
  SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  m_nodes.assign(m_sheet.cOptItem, nullptr);
  const LPCWSTR rootText = TextOf(m_sheet.pOptItemName);
  TVINSERTSTRUCTW insert{};
  insert.hParent = TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
  insert.item.pszText = const_cast<LPWSTR>(rootText);
  insert.item.lParam = kRootParam;
  insert.item.state = TVIS_EXPANDED;
  insert.item.stateMask = TVIS_EXPANDED;
  HTREEITEM root = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  // Each item nests under the nearest item before it with a lower level.
  std::vector<std::pair<int, HTREEITEM>> parents;
  // `parents` holds the path down to the current row. Levels 0, 1, 1, 0 show how it works: the
  // second 1 drops the first and hangs under the 0 as well, while the last 0 empties the list and
  // goes under the root.
  const std::vector<bool> shown = ShownItems();
  WString text;
  for (WORD i = 0; i < m_sheet.cOptItem; ++i) {
    const OPTITEM& item = m_sheet.pOptItem[i];
    if (!shown[i]) continue;
    while (!parents.empty() && parents.back().first >= item.Level) parents.pop_back();
    ItemText(item, text);
    insert.hParent = parents.empty() ? root : parents.back().second;
    // The tree copies the text on insertion, so the buffer can be reused for the next item.
    insert.item.pszText = const_cast<LPWSTR>(text.c_str());
    insert.item.lParam = i;
    // A collapsed item shows its children once the user opens it.
    const UINT expanded = (item.Flags & OPTIF_COLLAPSE) != 0 ? 0 : TVIS_EXPANDED;
    insert.item.state = expanded | INDEXTOOVERLAYMASK(HasWarning(item) ? kWarningOverlay : 0);
    insert.item.stateMask = TVIS_EXPANDED | TVIS_OVERLAYMASK;
    HTREEITEM node = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    m_nodes[i] = node;
    parents.emplace_back(item.Level, node);
  }
  // An item that is now hidden has a null node, and the selection falls back to the root.
  HTREEITEM keep = selected >= 0 && m_nodes[static_cast<size_t>(selected)] ? m_nodes[static_cast<size_t>(selected)] : root;
  SendMessageW(m_tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(keep));
  // Cleared only after the selection above, whose notifications must still be ignored.
  m_showing = false;
}

// Works in one pass, because items follow their parents in the array. With levels 0 (hidden), 1,
// 2, 0, the first sets hiddenLevel to 0, the next two are deeper and go too, and the last ends the
// run and is shown.
std::vector<bool> TreePage::ShownItems() const {
  // A hidden item takes the items below it along.
  std::vector<bool> shown(m_sheet.cOptItem, true);
  // Levels are not negative, so -1 can stand for "no hidden item above".
  int hiddenLevel = -1;
  for (WORD i = 0; i < m_sheet.cOptItem; ++i) {
    const OPTITEM& item = m_sheet.pOptItem[i];
    if (hiddenLevel >= 0 && item.Level > hiddenLevel) {
      shown[i] = false;
      continue;
    }
    hiddenLevel = -1;
    if (item.Flags & OPTIF_HIDE) {
      shown[i] = false;
      hiddenLevel = item.Level;
    }
  }
  return shown;
}

// Updates the rows in place. The state mask covers only the overlay, so what the user has opened,
// closed or selected stays as it is.
void TreePage::ShowItemTexts() {
  WString text;
  for (WORD i = 0; i < m_sheet.cOptItem && i < m_nodes.size(); ++i) {
    if (m_nodes[i] == nullptr) continue;
    const OPTITEM& item = m_sheet.pOptItem[i];
    ItemText(item, text);
    TVITEMW update{};
    update.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE;
    update.hItem = m_nodes[i];
    update.pszText = const_cast<LPWSTR>(text.c_str());
    update.state = INDEXTOOVERLAYMASK(HasWarning(item) ? kWarningOverlay : 0);
    update.stateMask = TVIS_OVERLAYMASK;
    SendMessageW(m_tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&update));
  }
}

// Shows the controls that fit the selected item and fills them from it. It also serves to undo a
// refused entry, since it writes the item's present value back.
void TreePage::ShowControls() {
  if (m_page == nullptr) return;
  m_showing = true;
  // The edit is about to be hidden or rewritten, so text not yet committed is given up.
  m_editPending = false;
  HWND combo = GetDlgItem(m_page, kComboId);
  HWND edit = GetDlgItem(m_page, kEditId);
  HWND upDown = GetDlgItem(m_page, kUpDownId);
  HWND push = GetDlgItem(m_page, kPushId);
  HWND extCheck = GetDlgItem(m_page, kExtCheckId);
  HWND extPush = GetDlgItem(m_page, kExtPushId);
  for (HWND control : {combo, edit, upDown, push, extCheck, extPush}) Show(control, false);
  const OPTITEM* item = Selected();
  if (item != nullptr && item->pOptType != nullptr && item->pOptType->pOptParam != nullptr) {
    const OPTTYPE& type = *item->pOptType;
    const BOOL enabled = (item->Flags & OPTIF_DISABLED) ? FALSE : TRUE;
    if (IsList(type.Type)) {
      SendMessageW(combo, CB_RESETCONTENT, 0, 0);
      for (WORD i = 0; i < type.Count; ++i) {
        // A hidden option is skipped. If it is the selected one, no row is chosen and the combo
        // box stays blank.
        if (type.pOptParam[i].Flags & OPTPF_HIDE) continue;
        const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TextOf(type.pOptParam[i].pData)));
        SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
        if (i == item->Sel) SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      }
      EnableWindow(combo, enabled);
      Show(combo, true);
    } else if (type.Type == TVOT_UDARROW && type.Count >= 2) {
      SetWindowTextW(edit, pal::utf::ToUtf16(std::to_string(item->Sel)).c_str());
      // Parameter 1 holds the range, the minimum in IconID and the maximum in lParam. The cast to
      // LONG restores a negative minimum: 0xFFFFFFFF becomes -1. The range is set before the
      // position because the control limits a position to the range it has.
      SendMessageW(upDown, UDM_SETRANGE32, static_cast<WPARAM>(static_cast<LONG>(type.pOptParam[1].IconID)),
                   type.pOptParam[1].lParam);
      SendMessageW(upDown, UDM_SETPOS32, 0, item->Sel);
      EnableWindow(edit, enabled);
      EnableWindow(upDown, enabled);
      Show(edit, true);
      Show(upDown, true);
    } else if (type.Type == TVOT_PUSHBUTTON) {
      SetWindowTextW(push, TextOf(item->pName));
      EnableWindow(push, enabled);
      Show(push, true);
    }
  }
  // Independent of the item's option type. pExtChkBox and pExtPush share a union, so this null
  // test covers both, and OPTIF_EXT_IS_EXTPUSH tells which of them is there.
  if (item != nullptr && item->pExtChkBox != nullptr && (item->Flags & OPTIF_EXT_HIDE) == 0) {
    const BOOL enabled = (item->Flags & (OPTIF_EXT_DISABLED | OPTIF_DISABLED)) ? FALSE : TRUE;
    if (item->Flags & OPTIF_EXT_IS_EXTPUSH) {
      SetWindowTextW(extPush, TextOf(item->pExtPush->pTitle));
      EnableWindow(extPush, enabled);
      Show(extPush, true);
    } else {
      SetWindowTextW(extCheck, TextOf(item->pExtChkBox->pTitle));
      SendMessageW(extCheck, BM_SETCHECK, (item->Flags & OPTIF_ECB_CHECKED) ? BST_CHECKED : BST_UNCHECKED, 0);
      EnableWindow(extCheck, enabled);
      Show(extCheck, true);
    }
  }
  m_showing = false;
}

void TreePage::Commit() {
  if (!m_editPending || m_page == nullptr) return;
  // Cleared before SetNumber, whose callback may lead back here; the same text is then not taken
  // twice.
  m_editPending = false;
  HWND edit = GetDlgItem(m_page, kEditId);
  // One more than the length leaves room for the terminator: "42" gets 3 units, and the resize
  // brings it back to 2.
  WString text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  SetNumber(text);
}

// Takes a number from the edit or from the arrows. A refused one ends in ShowControls, which puts
// the old value back on screen without calling the callback.
void TreePage::SetNumber(const WString& text) {
  POPTITEM item = Selected();
  if (item == nullptr || item->pOptType == nullptr || item->pOptType->Type != TVOT_UDARROW ||
      item->pOptType->Count < 2 || (item->Flags & OPTIF_DISABLED)) {
    ShowControls();
    return;
  }
  const std::string narrow = pal::utf::ToUtf8(WStringView(text));
  long long value = 0;
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  // The whole text must be a number. For "12a" the parser stops after "12", short of the end, so
  // it is refused, as is one too large for a long long.
  if (narrow.empty() || error != std::errc() || end != narrow.data() + narrow.size()) {
    ShowControls();  // not a number: the item keeps its value
    return;
  }
  const OPTPARAM& range = item->pOptType->pOptParam[1];
  const long long low = static_cast<LONG>(range.IconID);
  const long long high = static_cast<LONG>(range.lParam);
  // Out of its range the number is refused as a word would be: the item
  // keeps its value rather than take one nobody typed.
  if (value < low || value > high || value == item->Sel) {
    ShowControls();
    return;
  }
  const LONG old = item->Sel;
  // The cast loses nothing, as the value lies between two LONG limits.
  item->Sel = static_cast<LONG>(value);
  item->Flags |= OPTIF_CHANGEONCE;
  SendMessageW(GetParent(m_page), PSM_CHANGED, reinterpret_cast<WPARAM>(m_page), 0);
  Act(Callback(CPSUICB_REASON_SEL_CHANGED, item, old));
}

// Points into the caller's array, so a write through the result changes the caller's item
// directly.
POPTITEM TreePage::Selected() const {
  if (m_tree == nullptr) return nullptr;
  const int index = IndexOf(reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0)));
  return index < 0 ? nullptr : &m_sheet.pOptItem[index];
}

// Rows carry their item's index in lParam. A value outside 0 to cOptItem - 1 belongs to no item
// and gives -1, as does a failed query.
int TreePage::IndexOf(HTREEITEM handle) const {
  if (handle == nullptr || m_tree == nullptr) return -1;
  TVITEMW item{};
  item.mask = TVIF_HANDLE | TVIF_PARAM;
  item.hItem = handle;
  if (!SendMessageW(m_tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return -1;
  if (item.lParam < 0 || item.lParam >= m_sheet.cOptItem) return -1;
  return static_cast<int>(item.lParam);
}

}  // namespace pal::cpsui
