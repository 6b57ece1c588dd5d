#pragma once
// The input that a job type needs before a sheet may be applied: a mailbox
// number (and a document name when the name is typed) for storing in the
// mailbox, a user ID for sample print, a user ID and a long enough passcode
// for secure print, a form name for registering a form. A missing input is
// told with its message, and the dialog that takes it opens with the focus
// on its box.

#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "ui/common/SystemUIInfo.h"

namespace Otpf {

// The dialog that takes a missing input, and its box.
struct JobTypeInputDialog {
  std::string name;
  std::string focus;
};

// True when the current job type has its input or needs none; false after
// the message that names the first input missing, with the dialog that
// takes it in `dialog` when given. The sheets and the command line share it.
bool TellMissingJobTypeInput(IDataMgr& dataMgr, HWND owner, JobTypeInputDialog* dialog);

// True when the current job type has its input or needs none; false after
// the message and the dialog (the caller refreshes the page and the user
// applies again).
bool CheckJobTypeInput(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, HWND owner);

// A choice that would make sample print with one copy (the job type with
// one copy, or one copy with the job type): true after the message that
// refuses it; the choice is not to be made then.
bool RefuseSamplePrintWithOneCopy(IDataMgr& dataMgr, HWND owner, const std::string& feature,
                                  const std::string& option);

// Opens the layout's dialog modally over `owner` with the focus on
// `focusName`; nothing when the factory makes no dialog of it.
void OpenInputDialog(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, HWND owner, const std::string& dialogName,
                     const std::string& focusName);

// Sample or secure print is the current job type because it is the
// customised default or the pre-configured default of "JobType" (tested in
// that order): the job-type dialogs then fall back to normal printing when
// cancelled without their input.
bool IsJobTypeFixedByDefault(IDataMgr& dataMgr);

}  // namespace Otpf
