/*
 * Ties the page's controls to the stored options of one data manager. Each list row stands for a
 * key that is itself the name of a feature: drawing looks up that feature's current option, and a
 * double-click moves the feature to another one. The double-click goes through a display object
 * and a constraint message creator, while the Defaults button writes its extra options straight to
 * the data manager. Controls learn of a change through later updates and refreshes, so a handler
 * here changes data first and leaves the redrawing to them.
 */
#include "ui/tabs/InstallableOptions.h"

#include <memory>
#include <vector>

#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// The double-click calls this after its change was accepted; the combo box and Defaults call it
// before theirs.
void ForgetNetworkAddress(IDataMgr* dataMgr) { dataMgr->SetOptionString("NetworkAddress", ""); }

// Reads the feature's option, then that option's display name. If either step fails the text is
// empty, so the cell stays blank instead of showing a raw key.
WString CurrentOptionName(IDataMgr* dataMgr, const std::string& feature) {
  std::string option;
  WString name;
  if (FAILED(dataMgr->GetOptionString(feature, option)) ||
      !GetOptionDisplayNameString(*dataMgr, feature, option, name))
    name.clear();
  return name;
}

// The rectangle is a copy because DrawTextW takes a pointer it may write through. DT_VCENTER has
// an effect only together with DT_SINGLELINE.
void DrawCell(HDC dc, const WString& text, RECT rect) {
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

}  // namespace

// Installable-options list ---------------------------------------------------------------------------

void CListBox_OptionList::ApplyState() {
  HWND list = LayoutItemWindow(m_dataMgr, m_dialog, m_name, "Resource");
  HWND title = LayoutItemWindow(m_dataMgr, m_dialog, m_name, "Title");
  // Without the right to change the printer the list changes nothing: it is
  // disabled as the tab's other controls are.
  const int state = GetEffectiveState();
  const bool available = IsAvailable();
  // A disabled list stays visible but takes no input; a hidden or unavailable one is also
  // disabled. The title follows the list in both, and either window may be null.
  const int show = state != kCtrlStateHidden && available ? SW_SHOW : SW_HIDE;
  const BOOL enable = available && state != kCtrlStateDisabled && state != kCtrlStateHidden ? TRUE : FALSE;
  for (HWND window : {list, title}) {
    if (window == nullptr) continue;
    ShowWindow(window, show);
    EnableWindow(window, enable);
  }
}

LRESULT CListBox_OptionList::OnCommand(CMsgInfo* msg) {
  if (msg != nullptr && msg->GetMessage() == WM_COMMAND && HIWORD(msg->GetWParam()) == LBN_DBLCLK)
    return OnItemDoubleClick(msg);
  return CListBox::OnCommand(msg);
}

LRESULT CListBox_OptionList::OnItemDoubleClick(CMsgInfo* msg) {
  // Every path returns 1, so the result does not tell whether the equipment changed.
  if (!HasPermission() || !m_info || m_window == nullptr) return 1;
  // Without a selection LB_GETCURSEL gives LB_ERR, which is -1.
  const auto row = static_cast<int>(SendMessageW(m_window, LB_GETCURSEL, 0, 0));
  if (row < 0) return 1;
  // The row counts visible options only, so it is turned into an option index before the key is
  // looked up.
  const std::string feature = m_info->GetOptionKey(m_info->VisibleToIndex(row));
  if (feature.empty()) return 1;
  std::unique_ptr<CDspInfo> equipment = CDspInfo::Create(m_dataMgr, feature, nullptr);
  if (!equipment) return 1;
  // The state and the next option are asked for only after the display object has been updated and
  // has read its value.
  equipment->UpdateAll(feature);
  equipment->ReadValue();
  if (equipment->GetState() != kCtrlStateNormal) return 1;
  CCstMessageCreator creator(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog);
  const UINT next = equipment->NextSelectableOption();
  // NextSelectableOption gives an option index, but the selection wants a position among the
  // visible ones. Counting the visible options before index 1 gives position 1 when none is
  // hidden, and 0 when option 0 is hidden. If the selection fails, the address is kept and no
  // update is posted.
  if (!equipment->SelectByCtrlIndex(&creator, static_cast<int>(equipment->CountVisibleOptions(next)))) return 1;
  if (msg != nullptr) msg->PostUpdate();
  InvalidateRect(m_window, nullptr, TRUE);
  ForgetNetworkAddress(m_dataMgr);
  return 1;
}

void CListBox_OptionList::Refresh(int flags, bool forced) {
  CListBox::Refresh(flags, forced);
  if (m_window == nullptr) return;
  InvalidateRect(m_window, nullptr, TRUE);
  // A call without flags or force only repaints; the scroll bar stays as it was.
  if (flags == 0 && !forced) return;
  const auto rows = static_cast<int>(SendMessageW(m_window, LB_GETCOUNT, 0, 0));
  if (rows <= 0) return;
  // Zero means not measured yet, so a failed measurement is tried again at the next refresh that
  // gets this far.
  if (m_rowHeight == 0) {
    HDC dc = GetDC(m_window);
    if (dc == nullptr) return;
    HGDIOBJ previous = nullptr;
    // A fresh device context has the system font, so the list's own font must be selected before
    // measuring. A null WM_GETFONT answer means the list uses the system font anyway.
    if (auto font = reinterpret_cast<HFONT>(SendMessageW(m_window, WM_GETFONT, 0, 0))) previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) m_rowHeight = MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96);
    if (previous != nullptr) SelectObject(dc, previous);
    ReleaseDC(m_window, dc);
  }
  // A text height of 3 or less would give no positive row height, and the division below needs
  // one.
  if (m_rowHeight <= 0) return;
  RECT client{};
  GetClientRect(m_window, &client);
  // Only whole rows count: a client height of 20 with rows of 13 gives 1, so a second row brings
  // the scroll bar.
  const int fitting = (client.bottom - client.top) / m_rowHeight;
  ShowScrollBar(m_window, SB_VERT, fitting < rows ? TRUE : FALSE);
}

void CListBox_OptionList::DrawItemText(const DRAWITEMSTRUCT& item) {
  // The key is used in two ways: as an option of the list's own feature for the left cell, and as
  // a feature of its own for the right cell.
  const std::string equipment = m_info->GetOptionKey(OptionOfItem(item));
  WString name;
  if (!GetOptionDisplayNameString(*m_dataMgr, GetFeatureName(), equipment, name)) name.clear();
  SetBkMode(item.hDC, TRANSPARENT);
  // The right edge serves as the width, so rows are taken to start at 0. An edge of 200 gives
  // cells from 1 to 100 and from 101 to 200.
  const LONG width = item.rcItem.right;
  RECT left = item.rcItem;
  left.left = 1;
  left.right = width / 2;
  DrawCell(item.hDC, RemoveMnemonics(name), left);
  RECT right = item.rcItem;
  right.left = width / 2 + 1;
  right.right = width;
  DrawCell(item.hDC, CurrentOptionName(m_dataMgr, equipment), right);
}

// Product name ----------------------------------------------------------------------------------------

LRESULT CStaticText_ProductName::Update() {
  if (CheckChanges() == 0) return 1;
  // The level 2 must match the PRINTER_INFO_2W that the loaded data is read as below.
  CPrinterInfo printer(m_uiInfo != nullptr ? m_uiInfo->printer : nullptr, 2);
  if (printer.m_hPrinter != nullptr && printer.Load()) {
    const auto* info = printer.As<PRINTER_INFO_2W>();
    if (m_window != nullptr && info->pDriverName != nullptr) SetWindowTextW(m_window, info->pDriverName);
    CCtrlBase::SetTitleFont();
  }
  ApplyState();
  // Freed last, because the driver name points into the loaded data.
  printer.Free();
  return 1;
}

// Settings to change ----------------------------------------------------------------------------------

LRESULT CComboBox_SettingsToChange::OnCommand(CMsgInfo* msg) {
  if (msg != nullptr && msg->GetMessage() == WM_COMMAND && HIWORD(msg->GetWParam()) == CBN_SELCHANGE)
    ForgetNetworkAddress(m_dataMgr);
  return CComboBox::OnCommand(msg);
}

void CComboBox_SettingsToChange::Refresh(int flags, bool forced) {
  CComboBox::Refresh(flags, forced);
  UpdateValueDisplay();
}

// Defaults --------------------------------------------------------------------------------------------

INT64 CButton_DefaultOptions::RunDefault() {
  ForgetNetworkAddress(m_dataMgr);
  // The inherited defaults come first so that the writes below win over them. Their result is
  // returned whatever the later steps do.
  const INT64 result = CButton::RunDefault();
  // A size whose default cannot be read, or has no value, keeps what it has; otherwise the first
  // value is taken.
  for (const char* feature : {"NormalPaperCreepSize", "ThickPaperCreepSize"}) {
    std::vector<std::string> values;
    if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", values)) && !values.empty())
      m_dataMgr->SetOptionString(feature, values.front());
  }
  CFinalSolutionsInfo solutions;
  m_dataMgr->SearchFinalSolutions(0, 0, "AllProp", "OPEN", solutions);
  // Written in list order, so if a feature came twice the later option would stay.
  for (const FeatureOptionPair& pair : solutions.GetList()) m_dataMgr->SetOptionString(pair.feature, pair.option);
  return result;
}

}  // namespace Otpf
