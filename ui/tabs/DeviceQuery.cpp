#include "ui/tabs/DeviceQuery.h"

#include <memory>

#include "pf/ddm/DeviceSettingServices.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

bool IsClick(const CMsgInfo* msg) {
  return msg != nullptr && msg->GetMessage() == WM_COMMAND && HIWORD(msg->GetWParam()) == BN_CLICKED;
}

}  // namespace

bool RunConfigurationQuery(HWND parent, IDataMgr* dataMgr) {
  const DeviceSettingServices services = GetDeviceSettingServices();
  if (dataMgr == nullptr || !services.createConfigurationQuery) return false;
  std::unique_ptr<CADCInfomationControl> query = services.createConfigurationQuery(parent, *dataMgr);
  if (query == nullptr) return false;
  std::string address;
  query->ProcessResult(address);
  return true;
}

// The query talks to the device on this thread: only a click asks, never
// a repaint or a notification. The page then shows what it set and the
// answer's text.
LRESULT CButton_GetprinterInfomation::OnCommand(CMsgInfo* msg) {
  if (IsClick(msg) && RunConfigurationQuery(m_dialog, m_dataMgr)) msg->PostUpdate();
  return CButton::OnCommand(msg);
}

bool CRadioButtons_BiDirectionalCommunication::IsButtonChecked(const std::string& item) {
  HWND button = LayoutItemWindow(m_dataMgr, m_dialog, item, "Resource");
  return button != nullptr && SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CRadioButtons_BiDirectionalCommunication::RunDeviceQuery() { RunConfigurationQuery(m_dialog, m_dataMgr); }

// Switching the communication on asks the device first, so that the
// option is stored over what the device reports.
LRESULT CRadioButtons_BiDirectionalCommunication::OnCommand(CMsgInfo* msg) {
  if (IsClick(msg) && LOWORD(msg->GetWParam()) == kBidiOnCtrlId &&
      IsButtonChecked("RBN_D038_BiDirectionalCommunication_On")) {
    RunDeviceQuery();
    if (m_info) m_info->ReadValue();
    UpdateStateDisplay();
  }
  return CRadioButtons::OnCommand(msg);
}

LRESULT CEdit_ADCResult::Init() {
  SetOptionWide(*m_dataMgr, "ADCResult", WString());
  m_cancelled = false;
  return Update();
}

}  // namespace Otpf
