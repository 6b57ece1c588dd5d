/*
 * Fills a list box with the options of one feature that are not hidden, passes the user's choice
 * to the feature's model and draws owner-drawn rows. Row numbers count listed options, so a row is
 * turned into an option index before it is drawn, and an option into a row before it is selected.
 * Refresh fills first and selects afterwards. OnDrawItem handles the colours and calls the virtual
 * icon and text steps, which the iconic list replaces.
 */
#include "ui/controls/ListBox.h"

#include <cstdlib>
#include <vector>

#include "pf/constraint/CstMessageCreator.h"
#include "ui/display/DspBasic.h"

namespace Otpf {

CListBox::~CListBox() {
  for (HICON icon : {m_warningIcon, m_layoutStateIcon})
    if (icon != nullptr) DestroyIcon(icon);
}

LRESULT CListBox::OnCommand(CMsgInfo* msg) {
  if (msg == nullptr || msg->GetMessage() != WM_COMMAND || HIWORD(msg->GetWParam()) != LBN_SELCHANGE) return 0;
  return OnSelChange(msg);
}

LRESULT CListBox::OnSelChange(CMsgInfo* msg) {
  // The row number goes on unconverted, as SelectByCtrlIndex takes list positions. With the third
  // of four options hidden, row 2 stands for option 3.
  const auto selection = static_cast<int>(SendDlgItemMessageW(m_dialog, m_ctrlId, LB_GETCURSEL, 0, 0));
  if (m_info) {
    WString modules;
    if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
    CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
    m_info->SelectByCtrlIndex(&creator, selection);
  }
  // A refused choice shows the model's value again.
  msg->PostUpdate();
  return 1;
}

void CListBox::UpdateStateDisplay() {
  if (m_window != nullptr && m_info) {
    // A current option the list leaves out is no position in it: nothing is
    // selected rather than its neighbour.
    const UINT current = m_info->GetSelIndex();
    // The range check comes first, so no state is asked for an index past the options. The row is
    // the number of visible options before the current one: with option 2 hidden, option 3 is row
    // 2.
    const bool listed = current < m_info->GetOptionCount() && m_info->GetOptionState(current) != kCtrlStateHidden;
    SendMessageW(m_window, LB_SETCURSEL, listed ? m_info->CountVisibleOptions(current) : static_cast<WPARAM>(-1), 0);
  }
  ApplyState();
}

void CListBox::Refresh(int flags, bool forced) {
  if (flags & 1) UpdateValueDisplay();
  // Bit 1 means a changed value and bit 4 changed option states; either rebuilds the rows.
  // LB_RESETCONTENT also drops the selection, so UpdateStateDisplay has to follow the filling.
  if ((flags & (1 | 4)) && m_window != nullptr && m_info) {
    SendMessageW(m_window, LB_RESETCONTENT, 0, 0);
    for (UINT i = 0; i < m_info->GetOptionCount(); ++i) {
      if (m_info->GetOptionState(i) == kCtrlStateHidden) continue;
      WString text;
      GetOptionText(text, m_info->GetOptionText(i));
      SendMessageW(m_window, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    if (GetWindowLongPtrW(m_window, GWL_STYLE) & LBS_OWNERDRAWFIXED) {
      HDC dc = GetDC(m_window);
      SetItemHeight(dc);
      ReleaseDC(m_window, dc);
    }
  }
  if (flags != 0 || forced) UpdateStateDisplay();
}

void CListBox::SetRowHeight(int height) {
  SendMessageW(m_window, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), MAKELPARAM(height, 0));
  SendMessageW(m_window, LB_SETITEMHEIGHT, 0, MAKELPARAM(height, 0));
}

void CListBox::SetItemHeight(HDC dc) {
  TEXTMETRICW metrics{};
  if (dc == nullptr || !GetTextMetricsW(dc, &metrics)) return;
  // A font 16 pixels high at 144 dpi gives 13 * 144 / 96 = 19.5, which MulDiv rounds to 20.
  SetRowHeight(MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96));
}

// Drawing -----------------------------------------------------------------------------------------

UINT CListBox::OptionOfItem(const DRAWITEMSTRUCT& item) const {
  return m_info->VisibleToIndex(static_cast<int>(item.itemID));
}

LRESULT CListBox::OnDrawItem(CMsgInfo* msg) {
  const auto* item = msg != nullptr ? reinterpret_cast<const DRAWITEMSTRUCT*>(msg->GetLParam()) : nullptr;
  if (item == nullptr || !m_info || item->hDC == nullptr) return 0;
  // Focus changes are not drawn, and an itemID of -1, which Windows sends for an empty list, names
  // no row.
  if (!(item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || static_cast<int>(item->itemID) < 0) return 0;
  // These receive the context's former colours, put back at the end because the context is the
  // sender's. The fill comes before icon and text, which it would otherwise cover.
  COLORREF text = 0;
  COLORREF background = 0;
  SetItemTextColor(*item, text);
  FillItemBackground(*item, background);
  DrawStateIcon(*item);
  DrawItemText(*item);
  SetTextColor(item->hDC, text);
  SetBkColor(item->hDC, background);
  return 1;
}

void CListBox::SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  SetOwnerDrawnTextColor(item, previous);
}

void CListBox::FillItemBackground(const DRAWITEMSTRUCT& item, COLORREF& previous) {
  FillOwnerDrawnBackground(item, previous);
}

void CListBox::DrawStateIcon(const DRAWITEMSTRUCT& item) {
  const int width = GetSystemMetrics(SM_CXSMICON);
  const int height = GetSystemMetrics(SM_CYSMICON);
  HICON icon = nullptr;
  // An icon is loaded when a row first needs it and kept for later rows. If loading fails, the row
  // shows its text alone and the next such row tries again.
  switch (m_info->GetOptionState(OptionOfItem(item))) {
    case kCtrlStateNotAllowed:
      if (m_warningIcon == nullptr)
        m_warningIcon = static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, width, height, LR_SHARED));
      icon = m_warningIcon;
      break;
    case kCtrlStateMarked:
      if (m_layoutStateIcon == nullptr)
        m_layoutStateIcon = static_cast<HICON>(LoadLayoutIcon(m_dataMgr, kLayoutStateIconId, width, height, LR_SHARED));
      icon = m_layoutStateIcon;
      break;
    default:
      // A list shows no information icon.
      return;
  }
  if (icon == nullptr) return;
  DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top, icon, width, height, 0, nullptr, DI_NORMAL);
}

void CListBox::DrawOptionText(const DRAWITEMSTRUCT& item, LONG left) {
  SetBkMode(item.hDC, TRANSPARENT);
  const WString text = m_info->GetOptionText(OptionOfItem(item));
  RECT rect = item.rcItem;
  rect.left = left;
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_VCENTER | DT_SINGLELINE);
}

void CListBox::DrawItemText(const DRAWITEMSTRUCT& item) { DrawOptionText(item, GetSystemMetrics(SM_CXSMICON) + 1); }

// Iconic list boxes -------------------------------------------------------------------------------

void CIconicListBox::SetItemHeight(HDC dc) {
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  SetRowHeight(MulDiv(m_metrics.rowHeight, dpi, 96));
}

// The attribute's second value is the icon number: "ICON", "3045" gives 3045, while "7018" alone
// falls back to the default icon.
UINT CIconicListBox::IconOfOption(UINT option) {
  if (m_info->GetOptionCount() == 0) return m_metrics.defaultIcon;
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetOptionAttributeValues(GetFeatureName(), m_info->GetOptionKey(option), "*Icon:", values)) ||
      values.size() < 2)
    return m_metrics.defaultIcon;
  return static_cast<UINT>(std::strtoul(values[1].c_str(), nullptr, 10));
}

void CIconicListBox::DrawItemIcon(const DRAWITEMSTRUCT& item) {
  HICON icon = static_cast<HICON>(LoadLayoutIcon(m_dataMgr, IconOfOption(OptionOfItem(item)), 0, 0, 0));
  if (icon == nullptr) return;
  // At 144 dpi an iconLeft of 18 becomes 27 and an iconSize of 36 becomes 54.
  const int x = MulDiv(m_metrics.iconLeft, GetDeviceCaps(item.hDC, LOGPIXELSX), 96);
  const int width = MulDiv(m_metrics.iconSize, GetDeviceCaps(item.hDC, LOGPIXELSX), 96);
  const int height = MulDiv(m_metrics.iconSize, GetDeviceCaps(item.hDC, LOGPIXELSY), 96);
  DrawIconEx(item.hDC, x, item.rcItem.top, icon, width, height, 0, nullptr, DI_NORMAL);
  // The icon was loaded for this row alone; kept, it would cost one handle per row and repaint.
  DestroyIcon(icon);
}

void CIconicListBox::DrawItemText(const DRAWITEMSTRUCT& item) {
  DrawOptionText(item, MulDiv(m_metrics.textLeft, GetDeviceCaps(item.hDC, LOGPIXELSX), 96));
}

}  // namespace Otpf
