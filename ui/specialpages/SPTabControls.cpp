/*
 * Runs the special-pages tab: a report list view, the buttons and pictures that work on it, and
 * the checks made when the dialog is accepted. The controls share one model, the sheet's job list,
 * which they fetch anew through GetJobSpecialPagesList. Delete, undo and move change that list,
 * set its last operation, store it with StoreSpecialPagesSummary and post a display update. In
 * that update the controls read the list and its last operation to choose their rows, state and
 * focus, so both must be right before the update runs. Add and edit go through a dialog run with a
 * pending operation set on the list.
 */
#include "ui/specialpages/SPTabControls.h"

#include <exception>
#include <memory>
#include <vector>

#include <commctrl.h>
#include "pal/base/utf.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/model/CstActionCode.h"
#include "ui/display/DspBasic.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/specialpages/SPConstraintRules.h"
#include "ui/specialpages/SPStore.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// The message that the list could not be stored: one OK button.
class CCstMessage_SummaryNotStored : public CCstIdsMessage<kCstStyleOk> {
 public:
  using CCstIdsMessage::CCstIdsMessage;
};

// The move button that is to take the focus at its next state, held by the
// page or dialog both move buttons sit on.
constexpr WCHAR kMoveFocusProp[] = u"OtSPMoveFocus";

// A failed lookup gives an empty module list, so the message that needs it is still built and
// shown.
WString SPStringModules(IDataMgr* dataMgr) {
  WString modules;
  if (!dataMgr->GetResourceDlls("String", modules)) modules.clear();
  return modules;
}

// Refreshes through the message being handled when there is one, else by posting kMsgUpdate to the
// dialog. With neither, nothing is refreshed.
void PostSPDisplayUpdate(CMsgInfo* msg, HWND dialog) {
  if (msg != nullptr)
    msg->PostUpdate();
  else if (dialog != nullptr)
    PostMessageW(dialog, kMsgUpdate, 0, 0);
}

// The dialog of a selection's kind; empty for none or a mixed selection.
const char* SPDialogOfKind(int kind) {
  switch (kind) {
    case kSPFrontCover:
    case kSPBackCover: return "DLG_D035_AddCovers";
    case kSPInsert: return "DLG_D036_AddInserts";
    case kSPException: return "DLG_D037_AddExceptions";
    default: return "";
  }
}

// What an add button or picture does: only its own dialog opens, with the
// list's pending operation set while it runs; on OK the last operation
// becomes the add (for the covers only when the list changed), on Cancel it
// goes back. A name other than its own answers the comparison's result.
struct SPAddDialog {
  const char* name;
  int operation;
  bool onlyWhenChanged;
};
constexpr SPAddDialog kAddCovers{"DLG_D035_AddCovers", kSPOperationAddCovers, true};
constexpr SPAddDialog kAddInserts{"DLG_D036_AddInserts", kSPOperationAddInserts, false};
constexpr SPAddDialog kAddExceptions{"DLG_D037_AddExceptions", kSPOperationAddExceptions, false};

// Runs a dialog for the list with `pending` as its pending operation; the
// dialog's result.
int RunForSPList(CCtrlBase& control, CSP_ListViewDisplayInfo* list, const std::string& name, int pending,
                 bool onlyWhenChanged) {
  // Read before the dialog runs, so that a run that is cancelled, fails or changes nothing that
  // counts can end with the earlier operation, whatever was set on the list meanwhile.
  const int last = list->GetLastOperation();
  list->SetPendingOperation(&pending);
  const int result =
      OpenDialogByName(control.GetSystemUIInfo(), control.GetDataMgr(), control.GetParentWnd(), name);
  // Example: the covers dialog accepted with the changed flag clear puts the earlier operation
  // back, while the inserts dialog accepted in the same way records kSPOperationAddInserts,
  // because its onlyWhenChanged is false.
  if (result == IDOK && (!onlyWhenChanged || list->GetChangedFlag()))
    list->SetLastOperation(&pending);
  else
    list->SetLastOperation(&last);
  // Cleared after OK and Cancel alike, so the pending operation does not outlast the dialog it was
  // set for.
  const int none = kSPOperationNone;
  list->SetPendingOperation(&none);
  return result;
}

LRESULT OpenSPAdd(CCtrlBase& control, const SPAddDialog& add, const std::string& name) {
  // An equal name compares as 0 and goes on; another name opens nothing and returns the non-zero
  // comparison. A result of 0 therefore means that there was no list or that the dialog ended with
  // neither OK nor Cancel.
  const int compared = name.compare(add.name);
  if (compared != 0) return compared;
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(control.GetSystemUIInfo());
  if (list == nullptr) return 0;
  return RunForSPList(control, list, name, add.operation, add.onlyWhenChanged);
}

// The state a list test allows: the control's own, or disabled.
void ApplySPStateIf(CCtrlBase& control, bool allowed) {
  // The list test can only take away: a control whose own effective state is disabled or hidden
  // stays so even when the list would allow the action.
  control.SetState(allowed ? control.GetEffectiveState() : kCtrlStateDisabled, nullptr);
}

int AskToDeleteSP(IDataMgr* dataMgr, HWND owner, UINT caption, UINT text) {
  CCstMessage_94 question(dataMgr, SPStringModules(dataMgr), owner);
  return question.ShowWithArgs(caption, text);
}

// Asks first; on Yes deletes, and when the list changed records the
// operation and stores the list; the display refreshes after a Yes.
void DeleteAfterQuestion(CCtrlBase& control, CMsgInfo* msg, UINT caption, UINT text, int operation,
                         bool (CSP_ListViewDisplayInfo::*remove)(IDataMgr*)) {
  IDataMgr* dataMgr = control.GetDataMgr();
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(control.GetSystemUIInfo());
  // The list is tested first, so without one no question appears. An answer other than Yes returns
  // before the refresh and leaves the list, the stored value and the display as they were.
  if (list == nullptr || AskToDeleteSP(dataMgr, control.GetParentWnd(), caption, text) != IDYES) return;
  // `remove` is DeleteSelected or DeleteAll and answers whether the list changed. The operation is
  // set before the store, because a failed store carries the last operation over while it reloads
  // the list.
  if ((list->*remove)(dataMgr)) {
    list->SetLastOperation(&operation);
    StoreSpecialPagesSummary(dataMgr, list, control.GetParentWnd());
  }
  PostSPDisplayUpdate(msg, control.GetParentWnd());
}

}  // namespace

// Creates the named dialog, gives it its parent and runs it. An empty name, a null data manager
// and a creation that throws or yields nothing all end as 0. Only the creation is guarded: an
// exception thrown while the dialog runs goes on to the caller.
int OpenDialogByName(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, const std::string& name) {
  if (name.empty() || dataMgr == nullptr) return 0;
  std::unique_ptr<CDspDlg> dialog;
  try {
    dialog = CDspCreator().CreateDialog(info, dataMgr, info != nullptr && info->permission, name);
  } catch (const std::exception&) {
    return 0;
  }
  if (!dialog) return 0;
  dialog->SetParentWnd(parent);
  const INT64 result = CUICmd_OpenDlg(dialog.get(), dataMgr).Execute();
  // The values 1 and 2 equal IDOK and IDCANCEL, which is why callers can compare the result with
  // those names. Other results become 0, the same as a dialog that could not be made.
  return result == IDOK ? 1 : result == IDCANCEL ? 2 : 0;
}

// Writes the list's records to the setting and answers whether that worked. A null argument fails
// without a message. When WriteRecords gives null, as it does for 487 inserts, or the setting
// refuses the bytes, the user is told and the list is reloaded from the stored value, so after a
// false result it may hold other elements than before and pointers to the old ones must not be
// used.
bool StoreSpecialPagesSummary(IDataMgr* dataMgr, CSP_ListViewDisplayInfo* list, HWND owner) {
  if (dataMgr == nullptr || list == nullptr) return false;
  unsigned size = 0;
  const BYTE* records = list->WriteRecords(&size);
  if (records != nullptr && SUCCEEDED(dataMgr->SetBinaryValue("SpecialPagesSummary", records, size))) return true;
  CCstMessage_SummaryNotStored message(dataMgr, SPStringModules(dataMgr), owner);
  message.ShowWithArgs(kSPStringNotStoredCaption, kSPStringNotStoredText);
  // The list goes back to what the job holds; the bytes it kept may be the
  // ones it could not store, so they are forgotten first.
  const int last = list->GetLastOperation();
  list->Reset();
  list->LoadFromSummary(dataMgr);
  // The operation from before the reload is put back, and the changed mark makes the next Update
  // of the list view take up the reloaded elements.
  list->SetLastOperation(&last);
  list->SetChanged(true);
  return false;
}

// The list view ----------------------------------------------------------------------------------

namespace {

// Window procedure that SubclassListView puts on the list view; it finds the control object in
// GWLP_USERDATA. Exceptions stop here, since they must not unwind through the system code that
// calls a window procedure, and the message then answers 0.
LRESULT CALLBACK SPSummaryListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* list = reinterpret_cast<CListView_SP_Summary*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (list == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo msg(message, wParam, lParam, window);
  LRESULT result = 0;
  try {
    result = list->ListViewWndProc(&msg);
  } catch (const std::exception&) {
    result = 0;
  }
  return result;
}

LRESULT SendToList(HWND window, UINT message, WPARAM wParam, const void* lParam) {
  return SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(lParam));
}

}  // namespace

CListView_SP_Summary::CListView_SP_Summary(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog,
                                           std::string name, int style)
    : CListView(info, dataMgr, dialog, std::move(name), style) {
  // The base class may have ended up without a window; the object then exists without columns, and
  // the methods that can run later test m_window or count 0 rows.
  if (m_window == nullptr) return;
  SetWindowLongPtrW(m_window, GWL_STYLE, GetWindowLongPtrW(m_window, GWL_STYLE) | LVS_REPORT);
  // The same bits serve as mask and as value, which switches these two extended styles on and
  // leaves the others as they are.
  SendMessageW(m_window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
               LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  AddColumns();
}

// The store owns the job list and outlives this control, so the list is emptied here, not deleted.
// The subclass is released first, because SPSummaryListProc would otherwise go on using the
// pointer to this object.
CListView_SP_Summary::~CListView_SP_Summary() {
  ReleaseListViewSubclass();
  if (CSP_ListViewDisplayInfo* list = List()) list->Reset();
}

void CListView_SP_Summary::ReleaseListViewSubclass() {
  ReleaseCtrlSubclass(m_window, this, &SPSummaryListProc, m_previousProc);
}

// Null only without a sheet; otherwise the list is made on first use. Callers still have to test
// the result.
CSP_ListViewDisplayInfo* CListView_SP_Summary::List() const { return GetJobSpecialPagesList(m_uiInfo); }

// Inserts the page, type and paper columns in the order in which SetRowTexts fills them. A header
// whose string cannot be loaded is left blank, but its column is still made, so the column numbers
// hold.
void CListView_SP_Summary::AddColumns() {
  const UINT headers[] = {kSPStringPageColumn, kSPStringTypeColumn, kSPStringPaperColumn};
  for (int column = 0; column < 3; ++column) {
    WString text;
    if (!m_dataMgr->LoadDescriptionString(headers[column], text)) text.clear();
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    info.fmt = LVCFMT_LEFT;
    info.cx = 90;
    info.pszText = text.data();
    info.iSubItem = column;
    SendToList(m_window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), &info);
  }
  // Applied to the last column, LVSCW_AUTOSIZE_USEHEADER makes it take up the width the other two
  // leave free.
  SendMessageW(m_window, LVM_SETCOLUMNWIDTH, 2, static_cast<LPARAM>(LVSCW_AUTOSIZE_USEHEADER));
}

int CListView_SP_Summary::RowCount() const {
  return m_window != nullptr ? static_cast<int>(SendMessageW(m_window, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

// With `insert`, column 0 creates the row through LVM_INSERTITEMW, and columns 1 and 2 then fill
// it through LVM_SETITEMW, as subitems can only be set on a row that exists. Without it, all three
// columns overwrite an existing row.
void CListView_SP_Summary::SetRowTexts(int row, const CSPElement& element, bool insert) {
  const WString texts[3] = {element.GetPageText(m_dataMgr), element.GetTypeText(m_dataMgr),
                            element.GetPaperText(m_dataMgr)};
  for (int column = 0; column < 3; ++column) {
    // pszText is a pointer to non-const text, so each cell is sent from a local copy that lives
    // until the message returns.
    WString text = texts[column];
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = text.data();
    SendToList(m_window, column == 0 && insert ? LVM_INSERTITEMW : LVM_SETITEMW, 0, &item);
  }
}

// Carries the element's selection to its row. The mask names only the selected bit, so the row's
// focus mark is not touched.
void CListView_SP_Summary::SetRowSelected(int row, const CSPElement& element) {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = element.IsSelected() ? LVIS_SELECTED : 0;
  SendToList(m_window, LVM_SETITEMSTATE, static_cast<WPARAM>(row), &item);
}

// Rows are made in the order of the elements, and the row number is the only link between the two:
// click, keyboard and tip handling all count on row n showing element n. The old rows go even when
// there is no list.
void CListView_SP_Summary::RebuildRows() {
  CSP_ListViewDisplayInfo* list = List();
  SendMessageW(m_window, LVM_DELETEALLITEMS, 0, 0);
  if (list == nullptr) return;
  int row = 0;
  for (const auto& element : list->GetElements()) {
    SetRowTexts(row, *element, true);
    SetRowSelected(row, *element);
    ++row;
  }
}

// Rewrites texts and selection in place, which keeps the control's focused row and scroll
// position. It needs one row for each element; with another count it returns without touching a
// row.
void CListView_SP_Summary::RefreshRows() {
  CSP_ListViewDisplayInfo* list = List();
  if (list == nullptr || static_cast<size_t>(RowCount()) != list->GetElements().size()) return;
  int row = 0;
  for (const auto& element : list->GetElements()) {
    SetRowTexts(row, *element, false);
    SetRowSelected(row, *element);
    ++row;
  }
}

// Rewrites only the paper column, and only for elements on one of the tab stocks named below,
// after UpdateNumberInSequence has reported a change. As in RefreshRows, the row count must match
// the element count.
void CListView_SP_Summary::RefreshTabPaperTexts() {
  CSP_ListViewDisplayInfo* list = List();
  if (list == nullptr || static_cast<size_t>(RowCount()) != list->GetElements().size()) return;
  static constexpr const char* kTabStock[] = {"Tab1", "Tab2", "Tab3", "Tab4", "Tab1Exception", "Tab2Exception"};
  int row = 0;
  for (const auto& element : list->GetElements()) {
    const std::string type = element->GetPaperType();
    for (const char* tab : kTabStock) {
      if (type != tab) continue;
      WString text = element->GetPaperText(m_dataMgr);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.iSubItem = 2;
      item.pszText = text.data();
      SendToList(m_window, LVM_SETITEMW, 0, &item);
      SetRowSelected(row, *element);
    }
    ++row;
  }
}

// One refresh pass. The base value and state are brought up to date first; then rows are removed,
// rewritten or only re-selected, depending on the state, the list's changed mark and its last
// operation. The focus and tab-stop upkeep at the end works on the resulting rows.
LRESULT CListView_SP_Summary::Update() {
  const LRESULT changes = CheckChanges();
  const bool reread = m_info && m_info->ReadValue();
  Refresh(static_cast<int>(changes), reread);
  if (m_window == nullptr) return changes;
  const int state = GetState();
  SubclassListView();
  CSP_ListViewDisplayInfo* list = List();
  if (state == kCtrlStateDisabled || list == nullptr) {
    SendMessageW(m_window, LVM_DELETEALLITEMS, 0, 0);
    SetState(kCtrlStateDisabled, nullptr);
  } else {
    const bool changed = list->IsChanged();
    // The changed mark forces new rows, and so does the return from disabled, because the disabled
    // pass deleted them. A move leaves the number of elements as it was, so its rows are rewritten
    // in place; other operations may add or remove rows and need a rebuild.
    if (changed || (m_rememberedState == kCtrlStateDisabled && state == kCtrlStateNormal)) {
      if (changed && list->GetLastOperation() == kSPOperationMove)
        RefreshRows();
      else
        RebuildRows();
      list->SetChanged(false);
    } else {
      // After a navigation key the control knows the new selection and the elements do not, so the
      // row states are copied into the elements. SyncCoverSelection then has its say, and the loop
      // below writes the outcome back to the rows.
      if (m_keyboardSelection) {
        int row = 0;
        for (auto& element : list->GetElements()) {
          if (row >= RowCount()) break;
          const bool selected = SendMessageW(m_window, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
          element->SetItemState(selected ? kSPItemSelected : 0);
          ++row;
        }
        list->SyncCoverSelection();
      }
      int row = 0;
      for (const auto& element : list->GetElements()) {
        if (row >= RowCount()) break;
        SetRowSelected(row++, *element);
      }
      m_keyboardSelection = false;
      if (list->UpdateNumberInSequence(m_dataMgr)) RefreshTabPaperTexts();
    }
    if (!list->GetElements().empty())
      SendMessageW(m_window, LVM_SETCOLUMNWIDTH, 2, static_cast<LPARAM>(LVSCW_AUTOSIZE));
    ApplyState();
    // Searching from -1 starts before row 0. If no row has the focus the answer is -1, and the
    // list is given that value.
    list->SetFocusedRow(
        static_cast<int>(SendMessageW(m_window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
  }
  // A list with rows is a tab stop; with nothing selected, row 0 carries
  // the focus mark, unselected.
  const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
  // The style is switched both ways on each pass, so an emptied list drops out of the tab order
  // and a filled one comes back into it.
  if (RowCount() > 0) {
    SetWindowLongPtrW(m_window, GWL_STYLE, style | WS_TABSTOP);
    if (SendMessageW(m_window, LVM_GETSELECTEDCOUNT, 0, 0) == 0) {
      LVITEMW item{};
      item.stateMask = 0xF;
      item.state = LVIS_FOCUSED;
      SendToList(m_window, LVM_SETITEMSTATE, 0, &item);
    }
  } else {
    SetWindowLongPtrW(m_window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  }
  // Keeps the state read above, not the one set since, so that the next pass can tell a return
  // from disabled.
  m_rememberedState = state;
  return changes;
}

// Copies the selection of the rows into the elements, lets the list bring its covers into line and
// asks for a refresh, in which Update writes the elements' selection back to the rows. Both bounds
// are checked, as rows and elements can differ in number until that refresh.
LRESULT CListView_SP_Summary::OnClick(CMsgInfo* msg) {
  CSP_ListViewDisplayInfo* list = List();
  if (list == nullptr) return 1;
  auto element = list->GetElements().begin();
  for (int row = 0; row < RowCount() && element != list->GetElements().end(); ++row, ++element) {
    const bool selected = SendMessageW(m_window, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) != 0;
    (*element)->SetItemState(selected ? kSPItemSelected : 0);
  }
  list->SyncCoverSelection();
  msg->PostUpdate();
  return 1;
}

// LVN_KEYDOWN arrives before the control has acted on the key, so the selection cannot be read
// here. Keys that can move or change it only raise m_keyboardSelection, and the Update asked for
// reads the rows afterwards.
LRESULT CListView_SP_Summary::OnKeyDown(CMsgInfo* msg) {
  CSP_ListViewDisplayInfo* list = List();
  const auto* key = reinterpret_cast<const NMLVKEYDOWN*>(msg->GetLParam());
  if (list == nullptr || list->GetElements().empty() || key == nullptr || key->hdr.code != LVN_KEYDOWN) return 1;
  switch (key->wVKey) {
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
      m_keyboardSelection = true;
      msg->PostUpdate();
      break;
    default: break;
  }
  return 1;
}

// Opens the dialog that fits the kind of the selected elements and returns its result. No
// selection or a mixed one has no dialog name and returns 0 with the operations of the list
// untouched.
int EditSpecialPagesSelection(CCtrlBase& control, bool onlyWhenChanged) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(control.GetSystemUIInfo());
  if (list == nullptr) return 0;
  int count = 0;
  const std::string name = SPDialogOfKind(list->GetSelectionKind(&count));
  if (name.empty()) return 0;
  return RunForSPList(control, list, name, kSPOperationEdit, onlyWhenChanged);
}

LRESULT CListView_SP_Summary::OnDblClick(CMsgInfo*) {
  // Unlike the edit button, a double click passes false, so OK records an edit even when the list
  // did not change.
  EditSpecialPagesSelection(*this, false);
  return 1;
}

void CListView_SP_Summary::SubclassListView() {
  // Update calls this on each pass, but it may act only once: a second run would store
  // SPSummaryListProc as its own previous procedure, and passing a message on would then never
  // end.
  if (m_previousProc != nullptr || m_window == nullptr) return;
  // The object pointer must be in place before the procedure is swapped, because SPSummaryListProc
  // sends messages to DefWindowProcW while it finds none, bypassing the list view's own procedure.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SPSummaryListProc)));
}

LRESULT CListView_SP_Summary::ListViewWndProc(CMsgInfo* msg) {
  // The list view's tooltip asks its parent, this window, for text through WM_NOTIFY. Answering
  // here keeps the request from the control's own handling; other notifications pass through.
  if (msg->GetMessage() == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(msg->GetLParam());
    if (header != nullptr && header->code == TTN_GETDISPINFOW) return OnGetTipText(msg);
  }
  const UINT message = msg->GetMessage();
  const LRESULT result = CallPreviousWndProc(msg);
  // WM_NCDESTROY is the last message a window gets. It goes to the previous procedure first, and
  // only then is the subclass given up, as m_previousProc is needed for the call.
  if (message == WM_NCDESTROY) ReleaseListViewSubclass();
  return result;
}

LRESULT CListView_SP_Summary::CallPreviousWndProc(CMsgInfo* msg) {
  if (m_previousProc == nullptr) return E_FAIL;
  return CallWindowProcW(m_previousProc, msg->GetWnd(), msg->GetMessage(), msg->GetWParam(), msg->GetLParam());
}

// Finds the row under the cursor and hands its text to the tooltip. It answers 1 and leaves the
// request unfilled when the position cannot be read or no row is hit.
LRESULT CListView_SP_Summary::OnGetTipText(CMsgInfo* msg) {
  POINT cursor{};
  RECT window{};
  if (!GetCursorPos(&cursor) || !GetWindowRect(m_window, &window)) return 1;
  LVHITTESTINFO hit{};
  hit.pt = POINT{cursor.x - window.left, cursor.y - window.top};
  hit.flags = LVHT_ONITEM;
  const int row = static_cast<int>(SendToList(m_window, LVM_HITTEST, 0, &hit));
  if (row < 0) return 1;
  // The tooltip keeps only the pointer it is given, so the text lives in a member; a local string
  // would be gone before the tip is drawn.
  m_tipText = GetRowTipText(row);
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(msg->GetLParam());
  info->lpszText = m_tipText.data();
  return 0;
}

// Joins the page header and the three cell texts into one line, the header followed by a space and
// the cells parted by a semicolon and two spaces. A row outside the elements gives an empty text,
// which can happen while rows and elements differ in number.
WString CListView_SP_Summary::GetRowTipText(int row) {
  CSP_ListViewDisplayInfo* list = List();
  if (list == nullptr || row < 0 || static_cast<size_t>(row) >= list->GetElements().size()) return WString();
  auto element = list->GetElements().begin();
  std::advance(element, row);
  WString header;
  if (!m_dataMgr->LoadDescriptionString(kSPStringPageColumn, header)) header.clear();
  return header + u" " + (*element)->GetPageText(m_dataMgr) + u";  " + (*element)->GetTypeText(m_dataMgr) + u";  " +
         (*element)->GetPaperText(m_dataMgr);
}

// The buttons ------------------------------------------------------------------------------------

void CButton_SP_Edit::ApplyState() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  ApplySPStateIf(*this, list != nullptr && list->CanEdit());
}

LRESULT CButton_SP_Edit::OnCommand(CMsgInfo*) {
  int count = 0;
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list != nullptr) OpenDialog(SPDialogOfKind(list->GetSelectionKind(&count)));
  // The dialog took the focus while it ran; it is given back to the button, also when there was
  // nothing to edit.
  SetFocus(m_window);
  return 1;
}

// The name is not used, because the dialog is worked out again from the selection. Passing true
// means that OK counts as an edit only if the list changed.
LRESULT CButton_SP_Edit::OpenDialog(const std::string&) { return EditSpecialPagesSelection(*this, true); }

void CButton_SP_Delete::ApplyState() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  ApplySPStateIf(*this, list != nullptr && list->CanDelete());
}

LRESULT CButton_SP_Delete::OnCommand(CMsgInfo* msg) {
  DeleteAfterQuestion(*this, msg, kSPStringDeleteCaption, kSPStringDeleteText, kSPOperationDelete,
                      &CSP_ListViewDisplayInfo::DeleteSelected);
  SetFocus(m_window);
  return 1;
}

void CButton_SP_DeleteAll::ApplyState() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  ApplySPStateIf(*this, list != nullptr && list->CanDeleteAll());
}

LRESULT CButton_SP_DeleteAll::OnCommand(CMsgInfo* msg) {
  DeleteAfterQuestion(*this, msg, kSPStringDeleteAllCaption, kSPStringDeleteAllText, kSPOperationDeleteAll,
                      &CSP_ListViewDisplayInfo::DeleteAll);
  SetFocus(m_window);
  return 1;
}

void CButton_SP_Undo::ApplyState() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  const bool allowed = list != nullptr && list->CanUndo(m_dataMgr);
  ApplySPStateIf(*this, allowed);
  if (!allowed || GetEffectiveState() != kCtrlStateNormal) return;
  const int last = list->GetLastOperation();
  // Takes the focus when a delete has emptied the list or everything was deleted. This applies at
  // each state pass for as long as that stays the last operation and the button is enabled.
  if ((last == kSPOperationDelete && list->GetElements().empty()) || last == kSPOperationDeleteAll)
    SetFocus(m_window);
}

// The last operation becomes kSPOperationUndoDone only when something was undone, and
// CButton_SP_Help watches for that value. The refresh is posted either way.
LRESULT CButton_SP_Undo::OnCommand(CMsgInfo* msg) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list != nullptr && list->Undo(m_dataMgr)) {
    const int operation = kSPOperationUndoDone;
    list->SetLastOperation(&operation);
    StoreSpecialPagesSummary(m_dataMgr, list, m_dialog);
  }
  PostSPDisplayUpdate(msg, m_dialog);
  return 0;
}

LRESULT CButton_SP_AddCovers::OpenDialog(const std::string& name) { return OpenSPAdd(*this, kAddCovers, name); }

void CButton_SP_AddInserts::ApplyState() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  ApplySPStateIf(*this, list != nullptr && list->CanAddInserts());
}

LRESULT CButton_SP_AddInserts::OpenDialog(const std::string& name) { return OpenSPAdd(*this, kAddInserts, name); }

void CButton_SP_AddExceptions::ApplyState() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  ApplySPStateIf(*this, list != nullptr && list->CanAddExceptions());
}

LRESULT CButton_SP_AddExceptions::OpenDialog(const std::string& name) {
  return OpenSPAdd(*this, kAddExceptions, name);
}

// Takes the focus once after an undo. m_focusTaken stops later state passes from pulling the focus
// back while the undo is still the last operation, and it is cleared as soon as another operation
// follows, ready for the next undo.
void CButton_SP_Help::ApplyState() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list == nullptr || list->GetLastOperation() != kSPOperationUndoDone) {
    m_focusTaken = false;
    return;
  }
  if (m_focusTaken) return;
  SetFocus(m_window);
  m_focusTaken = true;
}

// The move buttons -------------------------------------------------------------------------------

CButton_SP_Move::CButton_SP_Move(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                 int style, std::string owner, int direction)
    : CButton(info, dataMgr, parent, std::move(name), style, std::move(owner)), m_direction(direction) {}

// A handover of the focus that no button picked up would leave its property on the dialog. Window
// properties have to be removed before their window is destroyed, so this is done while the dialog
// still exists.
CButton_SP_Move::~CButton_SP_Move() {
  if (m_dialog != nullptr && IsWindow(m_dialog) && GetPropW(m_dialog, kMoveFocusProp) != nullptr)
    RemovePropW(m_dialog, kMoveFocusProp);
}

// Direction 0 is up and 1 is down, here and in Move; another value can neither move nor be
// enabled.
bool CButton_SP_Move::CanMove() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list == nullptr) return false;
  if (m_direction == 0) return list->CanMoveUp(m_dataMgr);
  if (m_direction == 1) return list->CanMoveDown(m_dataMgr);
  return false;
}

bool CButton_SP_Move::Move() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list == nullptr) return false;
  if (m_direction == 0) return list->MoveUp();
  if (m_direction == 1) return list->MoveDown();
  return false;
}

// Sets the button's state and draws the picture that belongs to it. It runs in state passes and,
// through PaintPicture, after each WM_PAINT, so it must not itself ask for a repaint.
void CButton_SP_Move::ApplyState() {
  const int state = CanMove() ? GetEffectiveState() : kCtrlStateDisabled;
  std::vector<std::string> bitmap;
  // Without a bitmap attribute the method leaves before SetState, so neither the state nor the
  // picture changes.
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(GetFeatureName(), "*Bitmap:", bitmap)) || bitmap.empty()) return;
  SetState(state, nullptr);
  UINT id = 0;
  if (state == kCtrlStateDisabled || state == kCtrlStateHidden) {
    id = m_direction == 0 ? kSPBitmapUpDisabled : kSPBitmapDownDisabled;
  } else {
    // The other button handed the focus over when it could move no more.
    if (m_dialog != nullptr && GetPropW(m_dialog, kMoveFocusProp) != nullptr) {
      // Removed before the focus is taken, so that the handover happens once and no later state
      // pass takes the focus again.
      RemovePropW(m_dialog, kMoveFocusProp);
      SetFocus(m_window);
    }
    // The first attribute value names the module and the second starts with the picture's number.
    // With one value only the number is 0, and DrawTransparentBitmap then draws nothing.
    id = bitmap.size() > 1 ? static_cast<UINT>(BitmapLeadingNumber(bitmap[1])) : 0;
  }
  m_pictureId = id;
  DrawTransparentBitmap(m_dataMgr->FindModule(pal::utf::ToUtf16(bitmap[0]), id, RT_BITMAP), id);
}

// Draws the picture centred on the button, straight to the window and outside a paint cycle. Each
// handle is tested on its own, so that a failure at any step still frees what was obtained before
// it.
void CButton_SP_Move::DrawTransparentBitmap(HMODULE module, UINT id) {
  if (module == nullptr || id == 0 || m_window == nullptr) return;
  auto* bitmap = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
  if (bitmap == nullptr) return;
  BITMAP info{};
  HDC target = GetDC(m_window);
  HDC source = target != nullptr ? CreateCompatibleDC(target) : nullptr;
  if (source != nullptr && GetObjectW(bitmap, sizeof(info), &info) != 0) {
    HGDIOBJ old = SelectObject(source, bitmap);
    RECT client{};
    GetClientRect(m_window, &client);
    // Example: a client width of 32 and a picture 16 wide give x = 8. A picture wider than the
    // button gives a negative x, 20 and 24 giving -2, and is cut off equally on both sides.
    const int x = (client.right - info.bmWidth) / 2;
    const int y = (client.bottom - info.bmHeight) / 2;
    // Magenta leaves the button's own face showing.
    GdiTransparentBlt(target, x, y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth, info.bmHeight,
                      RGB(255, 0, 255));
    // A bitmap cannot be deleted while it is selected into a device context, so the old object
    // goes back in before the cleanup below.
    SelectObject(source, old);
  }
  if (source != nullptr) DeleteDC(source);
  if (target != nullptr) ReleaseDC(m_window, target);
  DeleteObject(bitmap);
}

LRESULT CButton_SP_Move::Update() {
  const int changes = CheckChanges();
  const bool reread = m_info && m_info->ReadValue();
  Refresh(changes, reread);
  SubclassButton();
  if (NeedsRedraw(changes, reread)) RedrawButton();
  return 0;
}

bool CButton_SP_Move::NeedsRedraw(int changes, bool reread) { return changes != 0 || reread; }

// The window rectangle in the dialog's client coordinates. Mapping from a null window means from
// the screen, and the 2 treats the rectangle as its two corner points. Without a window the
// rectangle is empty.
RECT CButton_SP_Move::GetRectInParent() {
  RECT rect{};
  if (m_window == nullptr) return rect;
  GetWindowRect(m_window, &rect);
  MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The dialog is redrawn under the button, not just the button itself, so the background is erased
// before the transparent picture is drawn over it again.
void CButton_SP_Move::RedrawButton() {
  const RECT rect = GetRectInParent();
  RedrawWindow(m_dialog, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void CButton_SP_Move::SetText() {
  if (m_window != nullptr) SetWindowTextW(m_window, u"");
}

void CButton_SP_Move::SubclassButton() { CButton::SubclassButton(); }

LRESULT CButton_SP_Move::CallPreviousWndProc(CMsgInfo* msg) {
  if (m_previousProc == nullptr) return E_FAIL;
  return CallWindowProcW(m_previousProc, msg->GetWnd(), msg->GetMessage(), msg->GetWParam(), msg->GetLParam());
}

// The base class paints the button first; the picture is drawn afterwards, as it would otherwise
// be painted over.
LRESULT CButton_SP_Move::ButtonWndProc(CMsgInfo* msg) {
  const LRESULT result = CButton::ButtonWndProc(msg);
  if (msg->GetMessage() == WM_PAINT) PaintPicture();
  return result;
}

void CButton_SP_Move::PaintPicture() {
  const std::string feature = GetFeatureName();
  std::vector<std::string> values;
  bool has = SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(feature, "*Bitmap:", values)) && !values.empty();
  if (!has && m_info && m_info->GetOptionCount() > 0)
    has = SUCCEEDED(m_dataMgr->GetOptionAttributeValues(feature, m_info->GetOptionKey(m_info->GetSelIndex()),
                                                        "*Bitmap:", values)) &&
          !values.empty();
  if (has) ApplyState();
}

// Moves the selection one step and stores the list. The test is repeated here because the list may
// have changed since the button was last enabled.
LRESULT CButton_SP_Move::OnCommand(CMsgInfo* msg) {
  if (!CanMove()) return 0;
  if (Move()) {
    CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
    const int operation = kSPOperationMove;
    list->SetLastOperation(&operation);
    StoreSpecialPagesSummary(m_dataMgr, list, m_dialog);
    // Example: the up button has the focus and its move brings the selection to where CanMoveUp is
    // false. The button is about to be disabled and could not keep the keyboard focus, so a
    // property is left on the dialog, and at the next state pass the down button, if enabled,
    // finds it and takes the focus. The value 1 only has to differ from null, which GetPropW
    // returns for a missing property.
    if (!CanMove() && GetFocus() == m_window && m_dialog != nullptr)
      SetPropW(m_dialog, kMoveFocusProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
  }
  PostSPDisplayUpdate(msg, m_dialog);
  return 0;
}

// The pictures -----------------------------------------------------------------------------------

LRESULT CActionBitmap_Covers::OpenAddDialog(const std::string& name) { return OpenSPAdd(*this, kAddCovers, name); }

LRESULT CActionBitmap_Inserts::OpenAddDialog(const std::string& name) { return OpenSPAdd(*this, kAddInserts, name); }

// While no inserts can be added the base class is not asked, so the picture does not get its
// action cursor. OnAction applies the same test, which keeps cursor and click in agreement.
LRESULT CActionBitmap_Inserts::OnSetCursor(CMsgInfo* msg) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list != nullptr && list->CanAddInserts()) return CActionBitmap::OnSetCursor(msg);
  return 1;
}

bool CActionBitmap_Inserts::OnAction(CMsgInfo* msg) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  // A click that the list does not allow is answered with true and opens nothing.
  if (list == nullptr || !list->CanAddInserts()) return true;
  return CActionBitmap::OnAction(msg);
}

LRESULT CActionBitmap_Exceptions::OpenAddDialog(const std::string& name) {
  return OpenSPAdd(*this, kAddExceptions, name);
}

// The same pairing as for the inserts picture, here with CanAddExceptions deciding both the cursor
// and the click.
LRESULT CActionBitmap_Exceptions::OnSetCursor(CMsgInfo* msg) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list != nullptr && list->CanAddExceptions()) return CActionBitmap::OnSetCursor(msg);
  return 1;
}

bool CActionBitmap_Exceptions::OnAction(CMsgInfo* msg) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_uiInfo);
  if (list == nullptr || !list->CanAddExceptions()) return true;
  return CActionBitmap::OnAction(msg);
}

// The dialog -------------------------------------------------------------------------------------

INT_PTR CDlgSpecialPage::OnInitDialog(CMsgInfo* msg) {
  // Loaded before the base class initialises the dialog, so that the controls find the stored
  // pages at their first update.
  if (CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_info)) list->LoadFromSummary(m_dataMgr);
  return CDspDlg::OnInitDialog(msg);
}

INT_PTR CDlgSpecialPage::OnOK(CMsgInfo* msg) {
  {
    // The rules are evaluated first so that the check below works on flags that match the present
    // list. The block ends the life of the rules object before the settings are checked.
    CSPConstraintRules rules(m_dataMgr, GetSpecialPagesStore(m_info));
    rules.Evaluate();
  }
  // Returning 0 without calling the base class keeps the dialog open, and the user can change the
  // setting named in the message.
  if (!CheckSpecialPagesConflicts(m_dataMgr, m_window)) return 0;
  return CDspDlg::OnOK(msg);
}

// Settings the raised flags refuse -------------------------------------------------------------------------

namespace {

constexpr char kSpecialPagesFlagPrefix[] = "SP_CNST_";

// A search that may only match at position 0 is a test for the prefix: "SP_CNST_X" passes,
// "XSP_CNST_" does not.
bool IsSpecialPagesFlag(const std::string& name) { return name.rfind(kSpecialPagesFlagPrefix, 0) == 0; }

// Only the exact value "True" counts as raised; a flag that cannot be read counts as not raised.
bool AnySpecialPagesFlagRaised(IDataMgr* dataMgr, const char* const* names, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    std::string value;
    if (names[i] != nullptr && IsSpecialPagesFlag(names[i]) && SUCCEEDED(dataMgr->GetOptionString(names[i], value)) &&
        value == "True")
      return true;
  }
  return false;
}

}  // namespace

// Looks for the first setting, in the order of the feature list, whose current value a
// special-pages flag refuses. The three results are written only when true is returned. A null
// data manager or an unreadable feature list counts as no conflict.
bool FindSpecialPagesConflict(IDataMgr* dataMgr, std::string& feature, std::string& option,
                              CWhyCstInfo::EntryList& causes) {
  const char* const* names = nullptr;
  DWORD count = 0;
  if (dataMgr == nullptr || FAILED(dataMgr->GetFeatureList(&names, &count)) || names == nullptr) return false;
  // Without a raised flag nothing of the special pages can refuse anything.
  if (!AnySpecialPagesFlagRaised(dataMgr, names, count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    if (names[i] == nullptr || IsSpecialPagesFlag(names[i])) continue;
    std::string current;
    if (FAILED(dataMgr->GetOptionString(names[i], current)) || current.empty()) continue;
    CWhyCstInfo checked;
    // The value already set is checked as if it were being selected, which brings out the
    // constraints that now speak against it.
    dataMgr->CheckSelectionAndReset(0, 0, names[i], current, checked);
    if (checked.GetActionCode() != CST_NOTALLOW) continue;
    // A refusal alone is not enough, as it may come from constraints that have nothing to do with
    // special pages. One flag among the causes makes it a conflict, and the caller then gets the
    // whole list of causes.
    for (const WhyCstEntry& cause : checked.GetCauses()) {
      if (!IsSpecialPagesFlag(cause.name)) continue;
      feature = names[i];
      option = current;
      causes = checked.GetCauses();
      return true;
    }
  }
  return false;
}

// True means that the dialog may close. Only the first conflict is shown; when it has been
// settled, the next OK runs the search again and shows another if there is one.
bool CheckSpecialPagesConflicts(IDataMgr* dataMgr, HWND owner) {
  std::string feature;
  std::string option;
  CWhyCstInfo::EntryList causes;
  if (!FindSpecialPagesConflict(dataMgr, feature, option, causes)) return true;
  CCstMessage_07(dataMgr, StringModulesOf(dataMgr), owner).ShowForSetting(feature, option, SettingListOf(causes));
  return false;
}

}  // namespace Otpf
