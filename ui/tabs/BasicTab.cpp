#include "ui/tabs/BasicTab.h"

#include "ui/tabs/JobTypeInput.h"

namespace Otpf {

bool ValidateJobTypeTab(CDspBasic& tab, bool controlsValid, CMsgInfo* msg) {
  if (!controlsValid) return false;
  IDataMgr* dataMgr = tab.GetDataMgr();
  if (dataMgr == nullptr || CheckJobTypeInput(*dataMgr, tab.GetSystemUIInfo(), tab.GetWnd())) return true;
  if (msg != nullptr) msg->PostUpdate();
  return false;
}

INT_PTR CPropPageEdgeErase::OnSetActive(CMsgInfo* msg) {
  m_dataMgr->SetOptionString("IsOpenEdgeErasePropPage", "True");
  return CDspPropPage::OnSetActive(msg);
}

INT_PTR CPropPageEdgeErase::OnKillActive(CMsgInfo* msg) {
  if (const INT_PTR stay = CDspPropPage::OnKillActive(msg); stay != 0) return stay;
  m_dataMgr->SetOptionString("IsOpenEdgeErasePropPage", "False");
  return 0;
}

}  // namespace Otpf
