#pragma once
// The name of the user the calling thread runs as, for job information.

#include <windows.h>

namespace Otpf {

// True with the user name; false leaves `name` unchanged.
bool GetCurrentUserName(WString& name);

}  // namespace Otpf
