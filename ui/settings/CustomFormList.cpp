/*
 * Fills a three-column list with the stored forms and carries its selection over to the dialog.
 * Update reads the forms, compares them with m_records and refills the window only if they differ.
 * Rows are inserted in the order of m_records, so a row number in the window is also an index into
 * it, which OnItemChanged relies on. Init has to insert the columns before its first Update, and
 * it clears m_initialising only after that, so an empty selection during the first fill does not
 * reset the dialog.
 */
#include "ui/settings/CustomFormList.h"

#include "ui/display/DspInfo.h"
#include "ui/display/DspBasic.h"
#include "ui/settings/CustomForm.h"

namespace Otpf {
namespace {

constexpr UINT kNameHeaderId = 20487;
constexpr UINT kSizeHeaderId = 20488;
constexpr UINT kCommonFormIconId = 20503;
constexpr int kIconSide = 13;

LRESULT SendToFormList(HWND window, UINT message, WPARAM wParam, const void* lParam) {
  return SendMessageW(window, message, wParam, reinterpret_cast<LPARAM>(lParam));
}

}  // namespace

WString FormSizeText(const WString& displayText) {
  // The last bracket counts, so brackets in the name do no harm: "A5 (148 x 210 mm)" has 17
  // characters with the bracket at 3, and 12 characters from 4 on give "148 x 210 mm". No bracket,
  // or one at the very end, gives an empty text.
  const size_t open = displayText.rfind(u'(');
  if (open == WString::npos || displayText.size() < 2 || open + 1 >= displayText.size()) return {};
  return displayText.substr(open + 1, displayText.size() - 1 - (open + 1));
}

CListView_FormList::CListView_FormList(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name,
                                       int style)
    : CListView(info, dataMgr, dialog, std::move(name), style), CFormsKeeper(dataMgr) {}

CListView_FormList::~CListView_FormList() {
  if (m_images != nullptr) ImageList_Destroy(m_images);
}

bool CListView_FormList::Create(CToolTip*) { return CListView::Create(nullptr); }

LRESULT CListView_FormList::Init() {
  if (m_window != nullptr) {
    // Report view is set first, as columns show only in that view.
    SetWindowLongPtrW(m_window, GWL_STYLE, GetWindowLongPtrW(m_window, GWL_STYLE) | LVS_REPORT);
    SendMessageW(m_window, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    InsertColumns();
    SetColumnWidths();
  }
  Update();
  m_initialising = false;
  return 0;
}

void CListView_FormList::InsertColumns() {
  const WString headers[] = {WString(), LoadCustomFormString(*m_dataMgr, kNameHeaderId),
                             LoadCustomFormString(*m_dataMgr, kSizeHeaderId)};
  for (int column = 0; column < 3; ++column) {
    // The column structure wants a writable buffer, so each header is copied. The first column has
    // no header text; it holds the icon.
    WString text = headers[column];
    LVCOLUMNW info{};
    info.mask = LVCF_FMT | LVCF_TEXT | LVCF_SUBITEM;
    info.fmt = LVCFMT_LEFT;
    info.pszText = text.data();
    info.iSubItem = column;
    SendToFormList(m_window, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), &info);
  }
}

void CListView_FormList::SetColumnWidths() {
  RECT client{};
  GetClientRect(m_window, &client);
  const LONG width = client.right - client.left;
  // Shares of 10, 50 and 40 percent, each rounded down: a width of 305 gives 30, 152 and 122 and
  // leaves one pixel over.
  const LONG widths[] = {width / 10, width * 5 / 10, width * 4 / 10};
  for (int column = 0; column < 3; ++column)
    SendMessageW(m_window, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), widths[column]);
}

LRESULT CListView_FormList::Update() {
  std::vector<PaperFormRecord> forms;
  // If the forms cannot be read, the rows, the tab stop and the state stay as they were.
  if (m_forms == nullptr || !m_forms->EnumForms(forms, CForm::kEnumCommon | CForm::kEnumLocal, false)) return 0;
  // A refill deletes every row and with it the selection and scroll position, so it is done only
  // for a real change.
  if (IsFormListChanged(forms)) {
    m_records = std::move(forms);
    FillRows();
  }
  UpdateTabStop();
  ApplyState();
  return 0;
}

bool CListView_FormList::IsFormListChanged(const std::vector<PaperFormRecord>& forms) const {
  if (forms.size() != m_records.size()) return true;
  // Order counts too: the same forms in another order are a change, because rows are matched to
  // records by index.
  for (size_t i = 0; i < forms.size(); ++i)
    if (!(forms[i] == m_records[i])) return true;
  return false;
}

HIMAGELIST CListView_FormList::MakeImageList() {
  WString modules;
  if (!m_dataMgr->GetResourceDlls("Layout", modules)) return nullptr;
  HMODULE module = m_dataMgr->FindModule(modules, kCommonFormIconId, RT_GROUP_ICON);
  if (module == nullptr) return nullptr;
  // An icon loaded this way is shared and must not be destroyed; the image list takes its own
  // copy.
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(kCommonFormIconId));
  if (icon == nullptr) return nullptr;
  HIMAGELIST images = ImageList_Create(kIconSide, kIconSide, ILC_COLOR32 | ILC_MASK, 1, 0);
  if (images != nullptr) ImageList_AddIcon(images, icon);
  return images;
}

void CListView_FormList::FillRows() {
  if (m_window == nullptr) return;
  SendMessageW(m_window, LVM_DELETEALLITEMS, 0, 0);
  if (!m_records.empty()) {
    // The images are made once and kept for later refills. If making them failed, the next fill
    // with records tries again.
    if (m_images == nullptr) {
      m_images = MakeImageList();
      if (m_images != nullptr)
        SendMessageW(m_window, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_images));
    }
    int row = 0;
    for (const PaperFormRecord& form : m_records) {
      const bool common = form.kind == 1;
      WString empty;
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      item.iItem = row;
      item.pszText = empty.data();
      // Image 1 does not exist: a local form shows none.
      item.iImage = common ? 0 : 1;
      item.lParam = common ? 1 : 2;
      // The texts go to the row number the list returns, not to the one asked for.
      const auto at = static_cast<int>(SendToFormList(m_window, LVM_INSERTITEMW, 0, &item));
      WString name = form.name;
      WString size = FormSizeText(form.displayText);
      for (int column = 1; column < 3; ++column) {
        LVITEMW text{};
        text.iSubItem = column;
        text.pszText = column == 1 ? name.data() : size.data();
        SendToFormList(m_window, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), &text);
      }
      ++row;
    }
  }
  std::string key;
  // The selection is restored by key, since a form may now stand in another row. With "None" or a
  // key that is gone, no row is selected.
  if (FAILED(m_dataMgr->GetOptionString("CustomFormListView", key)) || key == "None") return;
  for (size_t row = 0; row < m_records.size(); ++row) {
    if (m_records[row].key != key) continue;
    SetFocus(m_window);
    LVITEMW state{};
    state.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    state.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendToFormList(m_window, LVM_SETITEMSTATE, row, &state);
    break;
  }
}

void CListView_FormList::UpdateTabStop() {
  if (m_window == nullptr) return;
  const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
  if (SendMessageW(m_window, LVM_GETITEMCOUNT, 0, 0) == 0) {
    // An empty list leaves the tab order, as there is nothing in it to reach.
    SetWindowLongPtrW(m_window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    return;
  }
  // With rows but no selection, the first row gets the focus only. Selecting it would load that
  // form into the dialog.
  if (SendMessageW(m_window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) < 0) {
    LVITEMW state{};
    state.stateMask = LVIS_FOCUSED;
    state.state = LVIS_FOCUSED;
    SendToFormList(m_window, LVM_SETITEMSTATE, 0, &state);
  }
  SetWindowLongPtrW(m_window, GWL_STYLE, style | WS_TABSTOP);
}

LRESULT CListView_FormList::OnItemChanged(CMsgInfo* msg) {
  // Reset first, so that no old key stays behind when no row is selected.
  m_dataMgr->SetOptionString("CustomFormListView", "None");
  const auto row =
      m_window != nullptr
          ? static_cast<int>(SendMessageW(m_window, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED))
          : -1;
  if (m_window != nullptr) SetFocus(m_window);
  // The row comes from the window, so it is checked against m_records before it is used as an
  // index.
  if (row >= 0 && static_cast<size_t>(row) < m_records.size()) {
    ApplyFormToDialog(*m_dataMgr, m_records[static_cast<size_t>(row)]);
  } else {
    if (m_initialising) return 1;
    ResetToNewForm(*m_dataMgr);
  }
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

}  // namespace Otpf
