#include "ui/tabs/JobTypeInput.h"

#include <memory>

#include "pf/common/DebugTrace.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/description/PreConfigInfo.h"
#include "pf/devmode/CustomizeInfo.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/tabs/TabHelpers.h"

namespace Otpf {
namespace {

std::string OptionOf(IDataMgr& dataMgr, const char* feature) {
  std::string option;
  if (FAILED(dataMgr.GetOptionString(feature, option))) option.clear();
  return option;
}

WString WideOf(IDataMgr& dataMgr, const char* feature) {
  WString text;
  if (FAILED(dataMgr.GetOptionWide(feature, text))) text.clear();
  return text;
}

constexpr const char* kFixableJobTypes[] = {"SamplePrint", "SecurePrint"};

}  // namespace

bool IsJobTypeFixedByDefault(IDataMgr& dataMgr) {
  CCustomizeInfo customize(dataMgr.GetDeviceModelMgr());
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
  try {
    dialog = CDspCreator().CreateDialog(info, &dataMgr, info != nullptr && info->permission, dialogName);
  } catch (const std::exception&) {
    return;
  }
  if (!dialog) return;
  dialog->SetParentWnd(owner);
  dialog->SetInitialFocusName(focusName);
  const bool jobTypeDialog = dialogName == "DLG_D002_SecurePrint" || dialogName == "DLG_D003_SamplePrint";
  if (jobTypeDialog && IsFeatureOptionEqual(dataMgr, "PDLKind", "RZL") && IsJobTypeFixedByDefault(dataMgr))
    CUICmd_OpenDlg_JobType(dialog.get(), &dataMgr, dialogName).Execute();
  else
    CUICmd_OpenDlg(dialog.get(), &dataMgr).Execute();
}

bool CheckJobTypeInput(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, HWND owner) {
  const WString modules = StringModulesOf(&dataMgr);
  const std::string jobType = OptionOf(dataMgr, "JobType");
  if (jobType == "SaveToMailBox") {
    LONG number = 0;
    if (FAILED(dataMgr.GetOptionInt("MailboxNumber", number)) || number < 0) {
      // Asked for as a missing number, so the user learns why the page stays.
      DebugTracePrintf("JobTypeInput: the mailbox number cannot be read.\n");
      number = 0;
    }
    if (number == 0) {
      CCstMessage_42_forNullMailboxNumber(&dataMgr, modules, owner).ShowWithArgs("JobType", jobType);
      OpenInputDialog(dataMgr, info, owner, "DLG_D005_SaveToMailbox", "EDT_D005_MailboxNumber");
      return false;
    }
    if (OptionOf(dataMgr, "RetrieveDocType") == "Manual" && WideOf(dataMgr, "RetrieveDocName").empty()) {
      CCstMessage_42_forNullDocName(&dataMgr, modules, owner).ShowWithArgs(12300, "RetrieveDocType");
      OpenInputDialog(dataMgr, info, owner, "DLG_D005_SaveToMailbox", "EDT_D005_RetrieveDocName");
      return false;
    }
    return true;
  }
  if (jobType == "SamplePrint" || jobType == "SecurePrint") {
    const bool secure = jobType == "SecurePrint";
    const char* dialogName = secure ? "DLG_D002_SecurePrint" : "DLG_D003_SamplePrint";
    if (WideOf(dataMgr, "SecurePrintUserID").empty()) {
      CCstMessage_07_forNullUserID(&dataMgr, modules, owner).ShowWithArgs("JobType", jobType);
      OpenInputDialog(dataMgr, info, owner, dialogName,
                      secure ? "EDT_D002_SecurePrintUserID" : "EDT_D003_SecurePrintUserID");
      return false;
    }
    if (!secure) return true;
    // Characters, as the passcode box counts them.
    const int minimum = GetMinPasscodeDigits(dataMgr);
    if (static_cast<int>(WideOf(dataMgr, "SecurePrintPasscode").size()) < minimum) {
      CCstMessage_55(&dataMgr, modules, owner).ShowWithArgs("SecurePrintPasscode", minimum);
      OpenInputDialog(dataMgr, info, owner, dialogName, "EDT_D002_SecurePrintPasscode");
      return false;
    }
    return true;
  }
  if (jobType == "Form" && WideOf(dataMgr, "FormName").empty()) {
    const std::string feature = "FormName";
    CCstMessage_41(&dataMgr, modules, owner, feature).Show();
    OpenInputDialog(dataMgr, info, owner, "DLG_D047_CreateBackgroundForm", "EDT_D047_FormName");
    return false;
  }
  return true;
}

}  // namespace Otpf
