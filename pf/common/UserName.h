#pragma once
// The name of the user the calling thread runs as, for job information.

#include <windows.h>

namespace Otpf {

// The name a job carries when its user cannot be found out.
inline constexpr char kUnknownUser[] = "UnknownUser";

// True with the user name; false leaves `name` unchanged.
bool GetCurrentUserName(WString& name);

}  // namespace Otpf
