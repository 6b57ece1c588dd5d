/*
 * Runs the tabs' opening, leaving and applying steps as free functions that take the base class's
 * result as an argument, so the base has finished before the function decides anything. The
 * edge-erase page calls its base itself and keeps its open flag in the data manager.
 */
#include "ui/tabs/BasicTab.h"

#include "ui/display/DisplayServices.h"
#include "ui/common/BidiExe.h"
#include "ui/tabs/JobTypeInput.h"
#include "ui/tabs/PaperOutput.h"

namespace Otpf {

bool ValidateJobTypeTab(CDspBasic& tab, bool controlsValid, CMsgInfo* msg) {
  if (!controlsValid) return false;
  IDataMgr* dataMgr = tab.GetDataMgr();
  if (dataMgr == nullptr || CheckJobTypeInput(*dataMgr, tab.GetSystemUIInfo(), tab.GetWnd())) return true;
  if (msg != nullptr) msg->PostUpdate();
  return false;
}

void CBidiADCInitializer::StartStatusProgram() {
  // The settings are written before the program is prepared, so they are in place when it runs.
  Otui::CBidiExe::WriteSettings(Otui::BidiSettingsKey{m_dataMgr->GetPrinter()}, *m_dataMgr);
  Otui::CBidiExe program;
  if (program.Prepare(*m_dataMgr)) program.Run(false);
}

INT_PTR InitJobTypeTab(CDspTab& tab, CBidiADCInitializer& bidi, INT_PTR baseResult) {
  if (baseResult == 0) return 0;
  IDataMgr* dataMgr = tab.GetDataMgr();
  if (dataMgr != nullptr && IsBidiCommunicationEnabled(*dataMgr) &&
      IsFeatureOptionEqual(*dataMgr, "pfsst_FeatureSet", "WZ"))
    bidi.StartStatusProgram();
  return 1;
}

// The sheet's verdict is read from DWLP_MSGRESULT, so the base OnApply has to run before this
// function.
INT_PTR ApplyJobTypeTab(CDspTab& tab, INT_PTR baseResult) {
  // Only settings the sheet took become "Previous": a refused apply must not
  // touch the user's saved data.
  if (baseResult == 0 && GetWindowLongPtrW(tab.GetWnd(), DWLP_MSGRESULT) == PSNRET_NOERROR &&
      tab.GetDataMgr() != nullptr)
    SavePreviousSettings(*tab.GetDataMgr());
  return baseResult;
}

INT_PTR CPropPageEdgeErase::OnSetActive(CMsgInfo* msg) {
  m_dataMgr->SetOptionString("IsOpenEdgeErasePropPage", "True");
  return CDspPropPage::OnSetActive(msg);
}

INT_PTR CPropPageEdgeErase::OnKillActive(CMsgInfo* msg) {
  if (const INT_PTR stay = CDspPropPage::OnKillActive(msg); stay != 0) return stay;
  // Reached only when the base lets the page go; while it refuses, the flag stays "True".
  m_dataMgr->SetOptionString("IsOpenEdgeErasePropPage", "False");
  return 0;
}

}  // namespace Otpf
