/*
 * Decides whether the current job type still lacks an input, tells the user, and opens the dialog
 * that takes it. TellMissingJobTypeInput reads the options, shows at most one message and names
 * the dialog and box; CheckJobTypeInput adds the opening through OpenInputDialog. A separate check
 * refuses a choice that would pair sample print with a single copy. All state is in the data
 * manager, so a new call sees whatever the dialog has stored there.
 */
#include "ui/tabs/JobTypeInput.h"

#include <memory>

#include "pf/common/DebugTrace.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/PreConfigQueries.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// A failed read looks like an empty option. For the job type this means that no branch matches and
// no input is asked for.
std::string OptionOf(IDataMgr& dataMgr, const char* feature) {
  std::string option;
  if (FAILED(dataMgr.GetOptionString(feature, option))) option.clear();
  return option;
}

// A failed read counts as empty text, so a required input that cannot be read is asked for again.
WString WideOf(IDataMgr& dataMgr, const char* feature) {
  WString text;
  if (FAILED(GetOptionWide(dataMgr, feature, text))) text.clear();
  return text;
}

constexpr const char* kFixableJobTypes[] = {"SamplePrint", "SecurePrint"};

}  // namespace

bool IsJobTypeFixedByDefault(IDataMgr& dataMgr) {
  CCustomizeInfo customize(dataMgr.GetDeviceModelMgr());
  // Both job types are tested against the customised default before the pre-configuration is
  // looked at, and a match here returns without building it.
  for (const char* jobType : kFixableJobTypes)
    if (customize.IsCurrentCustomizedDefault("JobType", jobType)) return true;
  const CPreConfigInfo preConfig(dataMgr.GetPrinter());
  for (const char* jobType : kFixableJobTypes)
    if (IsPreConfigDefaultCurrent(preConfig, "JobType", jobType, &dataMgr)) return true;
  return false;
}

void OpenInputDialog(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, HWND owner, const std::string& dialogName,
                     const std::string& focusName) {
  std::unique_ptr<CDspDlg> dialog;
  // A factory that throws ends like one that returns null: no dialog opens and the caller is not
  // told.
  try {
    // Without UI information the dialog is made as for a user without permission.
    dialog = CDspCreator().CreateDialog(info, &dataMgr, info != nullptr && info->permission, dialogName);
  } catch (const std::exception&) {
    return;
  }
  if (!dialog) return;
  // The owner and the focus have to be set before Execute, which runs the dialog.
  dialog->SetParentWnd(owner);
  dialog->SetInitialFocusName(focusName);
  const bool jobTypeDialog = dialogName == "DLG_D002_SecurePrint" || dialogName == "DLG_D003_SamplePrint";
  // The default lookup comes last, so it is made only for a job-type dialog with the matching
  // PDLKind.
  if (jobTypeDialog && IsFeatureOptionEqual(dataMgr, "PDLKind", "RZL") && IsJobTypeFixedByDefault(dataMgr))
    CUICmd_OpenDlg_JobType(dialog.get(), &dataMgr, dialogName).Execute();
  else
    CUICmd_OpenDlg(dialog.get(), &dataMgr).Execute();
}

bool TellMissingJobTypeInput(IDataMgr& dataMgr, HWND owner, JobTypeInputDialog* dialog) {
  const WString modules = StringModulesOf(&dataMgr);
  const std::string jobType = OptionOf(dataMgr, "JobType");
  // Filled here and copied out only when an input is missing, so the caller's dialog stays
  // untouched on success.
  JobTypeInputDialog opened;
  bool missing = false;
  if (jobType == "SaveToMailBox") {
    LONG number = 0;
    // A failed read and a negative number both become 0: a stored -1 leads to the same message and
    // dialog as no number.
    if (FAILED(GetOptionInt(dataMgr, "MailboxNumber", number)) || number < 0) {
      // Asked for as a missing number, so the user learns why the page stays.
      DebugTracePrintf("JobTypeInput: the mailbox number cannot be read.\n");
      number = 0;
    }
    if (number == 0) {
      CCstMessage_42_forNullMailboxNumber(&dataMgr, modules, owner).ShowWithArgs("JobType", jobType);
      opened = {"DLG_D005_SaveToMailbox", "EDT_D005_MailboxNumber"};
      // The document name is tested only once the number is present, so a user who lacks both is
      // told of the number first.
      missing = true;
    } else if (OptionOf(dataMgr, "RetrieveDocType") == "Manual" && WideOf(dataMgr, "RetrieveDocName").empty()) {
      CCstMessage_42_forNullDocName(&dataMgr, modules, owner).ShowWithArgs(12300, "RetrieveDocType");
      opened = {"DLG_D005_SaveToMailbox", "EDT_D005_RetrieveDocName"};
      missing = true;
    }
  } else if (jobType == "SamplePrint" || jobType == "SecurePrint") {
    // Both job types keep the user ID in the same option; only the dialog and its box differ.
    const bool secure = jobType == "SecurePrint";
    const char* dialogName = secure ? "DLG_D002_SecurePrint" : "DLG_D003_SamplePrint";
    // Characters, as the passcode box counts them.
    if (WideOf(dataMgr, "SecurePrintUserID").empty()) {
      CCstMessage_07_forNullUserID(&dataMgr, modules, owner).ShowWithArgs("JobType", jobType);
      opened = {dialogName, secure ? "EDT_D002_SecurePrintUserID" : "EDT_D003_SecurePrintUserID"};
      missing = true;
    } else if (const int minimum = secure ? GetMinPasscodeDigits(dataMgr) : 0;
               secure && static_cast<int>(WideOf(dataMgr, "SecurePrintPasscode").size()) < minimum) {
      // Reached for secure print only. With a minimum of 4, three characters are too few and four
      // pass; a minimum of 0 accepts an empty passcode.
      CCstMessage_55(&dataMgr, modules, owner).ShowWithArgs("SecurePrintPasscode", minimum);
      opened = {dialogName, "EDT_D002_SecurePrintPasscode"};
      missing = true;
    }
  } else if (jobType == "Form" && WideOf(dataMgr, "FormName").empty()) {
    const std::string feature = "FormName";
    CCstMessage_41(&dataMgr, modules, owner, feature).Show();
    opened = {"DLG_D047_CreateBackgroundForm", "EDT_D047_FormName"};
    missing = true;
  }
  // A caller that wants only the message and the result may pass null.
  if (missing && dialog != nullptr) *dialog = opened;
  return !missing;
}

bool CheckJobTypeInput(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, HWND owner) {
  JobTypeInputDialog dialog;
  if (TellMissingJobTypeInput(dataMgr, owner, &dialog)) return true;
  // The result is false even if the user fills in the dialog, so the input is checked afresh at
  // the next attempt.
  OpenInputDialog(dataMgr, info, owner, dialog.name, dialog.focus);
  return false;
}

// The option passed in is the one about to be chosen, while the other half of the pair is read
// from the data manager. Both orders are covered: choosing sample print with one copy set, and
// choosing one copy with sample print set.
bool RefuseSamplePrintWithOneCopy(IDataMgr& dataMgr, HWND owner, const std::string& feature,
                                  const std::string& option) {
  // Sample print prints one copy to look at before the rest: one copy in
  // all leaves nothing to wait for.
  if (feature == "JobType" && option == "SamplePrint" && IsFeatureOptionEqual(dataMgr, "Copies", "1")) {
    CCstMessage_106(&dataMgr, StringModulesOf(&dataMgr), owner).Show();
    return true;
  }
  if (feature == "Copies" && option == "1" && IsFeatureOptionEqual(dataMgr, "JobType", "SamplePrint")) {
    // The setting below holds pointers to strings, so static ones keep them valid however long the
    // message uses them.
    static const std::string copies = "Copies";
    static const std::string one = "1";
    static const std::string jobType = "JobType";
    static const std::string samplePrint = "SamplePrint";
    // The job type is given as the cause, since it is what stands against the single copy.
    const CstSettingList causes{CstSetting{&jobType, &samplePrint}};
    CCstMessage_07(&dataMgr, StringModulesOf(&dataMgr), owner).ShowForSetting(copies, one, causes);
    return true;
  }
  return false;
}

}  // namespace Otpf
