#pragma once
// Win32 errors as the front ends print them.

#include <string>

#include <wintypes.h>

namespace ottools {

// "error N: <the system's text>" (FormatMessageW), or "error N" when the
// system has no text for it.
std::string Win32ErrorText(DWORD error);

// What a failure of the machine root's database means for the user, with
// its path and the error ("the machine root's database P is read-only
// (error 19: ...)"); empty for an error that is not one of the database's.
std::string StoreErrorText(DWORD error);

// Why the user cannot write the current machine root ("the machine root R
// is read-only", "... cannot be written by you"), naming the first of the
// root, its bookkeeping folder and its database that cannot be written;
// empty when all can.
std::string UnwritableRootText();

}  // namespace ottools
