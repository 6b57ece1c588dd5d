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
#include "ui/shell/SystemUIInfo.h"

namespace Otpf {

// True when the current job type has its input or needs none; false after
// the message and the dialog (the caller refreshes the page and the user
// applies again).
bool CheckJobTypeInput(IDataMgr& dataMgr, Otui::CSystemUIInfo* info, HWND owner);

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
