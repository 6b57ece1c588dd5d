/*
 * Opens dialogs and nested sheets through one helper, OpenBetweenBackup, which takes the snapshot,
 * opens the display, restores on IDCANCEL and drops the snapshot. The specialised commands act on
 * its result: their repairs run after the restore, so they read the restored options and their own
 * changes are not undone. The three Run functions at the end choose a command by dialog name or by
 * the feature's action values and run it as a temporary object.
 */
#include "ui/display/UICommand.h"

#include <vector>

#include "pf/common/DebugTrace.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DspDlg.h"

namespace Otpf {

INT64 CUICmd_SettingsBackup::Execute() {
  DebugTracePrintf("UICommand:CUICmd_SettingsBackup::Execute entry.\n");
  m_snapshot = m_dataMgr != nullptr ? m_dataMgr->CreateOptionSnapshot() : nullptr;
  return 1;
}

INT64 CUICmd_SettingsBackup::Restore() {
  // Without a snapshot, before Execute or after DiscardSnapshot, nothing is set and the answer is
  // still 1.
  if (m_dataMgr != nullptr && m_snapshot) m_dataMgr->RestoreOptionSnapshot(*m_snapshot);
  return 1;
}

namespace {

// The display between the backup and, on Cancel, its restore; the
// snapshot goes in every outcome. `prepare` runs after the backup.
template <class Prepare>
INT64 OpenBetweenBackup(CDspDlg* display, CUICmd_SettingsBackup& backup, bool traced, Prepare prepare) {
  // Tested before anything else, so `prepare` may use the display without a check of its own.
  if (display == nullptr) return 0;
  backup.Execute();
  prepare();
  const INT64 result = display->Open();
  // IDCANCEL alone restores; any other result keeps the settings as the dialog left them.
  if (result == IDCANCEL) {
    if (traced) DebugTracePrintf("UICommand:m_pDlg->Open() returned IDCANCEL.\n");
    backup.Restore();
  } else if (traced) {
    DebugTracePrintf("UICommand:m_pDlg->Open() returned IDOK.\n");
  }
  backup.DiscardSnapshot();
  return result;
}

}  // namespace

INT64 CUICmd_OpenDlg::OpenWithBackup() { return OpenBetweenBackup(m_pDlg, m_backup, false, [] {}); }

INT64 CUICmd_OpenDlg::Execute() {
  DebugTracePrintf("UICommand:CUICmd_OpenDialog::Execute entry.\n");
  return OpenBetweenBackup(m_pDlg, m_backup, true, [] {});
}

void CUICmd_OpenDlg::SwitchOffWithoutText(const char* textFeature, const char* feature, const char* option) {
  WString text;
  // The switch-off needs a successful read of an empty text. A failed read leaves the feature
  // alone, as does a text that is present.
  if (FAILED(GetOptionWide(*m_dataMgr, textFeature, text)) || !text.empty()) return;
  CFinalSolutionsInfo solutions;
  if (!m_dataMgr->SearchFinalSolutions(0, 0, feature, option, solutions)) return;
  // The pairs are written directly, since the search has already worked out what belongs together.
  // `feature` itself changes only if the answer lists it.
  for (const FeatureOptionPair& pair : solutions.GetList()) m_dataMgr->SetOptionString(pair.feature, pair.option);
}

INT64 CUICmd_OpenPropSheet::Execute() {
  DebugTracePrintf("UICommand:CUICmd_OpenPropSheet::Execute entry.\n");
  return OpenBetweenBackup(m_pDlg, m_backup, true, [this] {
    std::vector<std::string> action;
    // Exactly three values are needed before the third is used; otherwise the sheet keeps its own
    // start page.
    if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(m_feature, "*Action:", action)) && action.size() == 3)
      m_pDlg->SetStartPage(action[2]);
  });
}

INT64 CUICmd_OpenDlg_JobType::Execute() {
  // The job-type dialogs announce the fall-back below on their Cancel.
  if (auto* job = dynamic_cast<IJobTypeFallBack*>(m_pDlg)) job->SetJobTypeFallsBack(true);
  const INT64 result = OpenWithBackup();
  if (result != IDCANCEL) return result;
  const char* required = nullptr;
  if (m_dialogName == "DLG_D047_CreateBackgroundForm") {
    required = "FormName";
  } else if (m_dialogName == "DLG_D002_SecurePrint" || m_dialogName == "DLG_D003_SamplePrint") {
    required = "SecurePrintUserID";
  }
  WString value;
  // The null test has to come first, as `required` is then used as a feature name. A dialog
  // outside the three names above thus falls back on each Cancel, and a failed read counts as
  // missing input: DLG_D003_SamplePrint with an empty "SecurePrintUserID" ends at "NormalPrint",
  // with a filled one it keeps the restored job type.
  if (required == nullptr || FAILED(GetOptionWide(*m_dataMgr, required, value)) || value.empty())
    m_dataMgr->SetOptionString("JobType", "NormalPrint");
  return result;
}

INT64 CUICmd_OpenDlg_CustomPaperSize::Execute() {
  const INT64 result = OpenWithBackup();
  if (result != IDCANCEL) return result;
  ICstHandler* handler = m_dataMgr->GetConstraintHandler();
  std::string paper;
  if (SUCCEEDED(m_dataMgr->GetOptionString("PaperSize", paper))) {
    std::vector<std::string> formType;
    if (SUCCEEDED(m_dataMgr->GetOptionAttributeValues("PaperSize", paper, "FormPaperType", formType)) &&
        !formType.empty()) {
      const UINT32 type = ParseNumberString(formType.front());
      std::vector<std::string> defaults;
      // Types 1 and 2 are moved to the default size first, so that applying `paper` below is a
      // real change. For other types the action runs with the size already in place.
      if ((type == 1 || type == 2) &&
          SUCCEEDED(m_dataMgr->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults)) && !defaults.empty())
        m_dataMgr->SetOptionString("PaperSize", defaults.front());
    }
    // From the default back to the restored form, the engine brings the
    // settings tied to it along.
    if (!m_dataMgr->ExecuteConstraintActionWithMessages("PaperSize", paper, handler, m_window))
      m_dataMgr->SetOptionString("PaperSize", paper);
  }
  m_dataMgr->ExecuteConstraintActionWithMessages("IsCustomDlgReadyToClose", "True", handler, m_window);
  m_dataMgr->SetOptionString("IsCustomDlgReadyToClose", "False");
  // Read only now, because the actions above may have changed the output size; the value then in
  // force is applied again.
  std::string output;
  if (SUCCEEDED(m_dataMgr->GetOptionString("OutputPaperSize", output)))
    m_dataMgr->ExecuteConstraintActionWithMessages("OutputPaperSize", output, handler, m_window);
  return result;
}

INT64 CUICmd_OpenDlg_EmailJobConfirmation::Execute() {
  const INT64 result = OpenWithBackup();
  if (result == IDCANCEL) SwitchOffWithoutText("EMailAddress", "MailNotify", "Off");
  return result;
}

INT64 CUICmd_OpenDlg_SpecifyURL::Execute() {
  const INT64 result = OpenWithBackup();
  if (result == IDCANCEL) SwitchOffWithoutText("SpecifyURL", "LaunchWebBrowser", "Off");
  return result;
}

// The job-type command keeps a reference to `name`, which is valid here because the temporary
// command ends before this function returns.
INT64 RunControlDialogCommand(CDspDlg* dialog, IDataMgr* dataMgr, const std::string& name, HWND controlWindow) {
  if (name == "DLG_D002_SecurePrint" || name == "DLG_D003_SamplePrint" || name == "DLG_D047_CreateBackgroundForm")
    return CUICmd_OpenDlg_JobType(dialog, dataMgr, name).Execute();
  if (name == "DLG_D052_CustomForm" || name == "DLG_D007_AdvancedPaperSelection")
    return CUICmd_OpenDlg_CustomPaperSize(dialog, dataMgr, controlWindow).Execute();
  return CUICmd_OpenDlg(dialog, dataMgr).Execute();
}

INT64 RunButtonDialogCommand(CDspDlg* dialog, IDataMgr* dataMgr, const std::string& feature) {
  std::vector<std::string> action;
  if (dataMgr == nullptr || FAILED(dataMgr->GetFeatureAttributeValues(feature, "*Action:", action))) return 0;
  auto* sheet = dynamic_cast<CDspPropSheet*>(dialog);
  // The cast gives null for a null dialog too; the plain command then answers 0.
  if (action.size() == 3 && sheet != nullptr) return CUICmd_OpenPropSheet(sheet, dataMgr, feature).Execute();
  return CUICmd_OpenDlg(dialog, dataMgr).Execute();
}

INT64 RunTreeTabDialogCommand(CDspDlg* dialog, IDataMgr* dataMgr, const std::string& name) {
  if (name == "DLG_D027_EMailJobConfirmation") return CUICmd_OpenDlg_EmailJobConfirmation(dialog, dataMgr).Execute();
  if (name == "DLG_D075_EnterURL") return CUICmd_OpenDlg_SpecifyURL(dialog, dataMgr).Execute();
  return CUICmd_OpenDlg(dialog, dataMgr).Execute();
}

}  // namespace Otpf
