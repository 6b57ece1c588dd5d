#pragma once
// Win32 errors as the front ends print them.

#include <string>

#include <wintypes.h>

namespace ottools {

// "error N: <the system's text>" (FormatMessageW), or "error N" when the
// system has no text for it.
std::string Win32ErrorText(DWORD error);

}  // namespace ottools
