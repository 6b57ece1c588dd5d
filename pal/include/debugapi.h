#pragma once
// Debugger output. No debugger listens here: every string is kept, in order,
// so that tests can read what the product sent; with OT_DEBUG_OUTPUT=stderr
// in the environment each string is also echoed to the standard error.

#include <exception>
#include <vector>

#include <wintypes.h>

void OutputDebugStringW(LPCWSTR lpOutputString);
// Read in the machine's ANSI code page.
void OutputDebugStringA(LPCSTR lpOutputString);

namespace pal {

// The strings sent since the start of the process (or the last clear).
std::vector<WString> DebugOutput();
void ClearDebugOutput();

// A call that answers a failure with a code tells the debugger what the
// exception it caught said, "<who>: <what>", as the code alone loses it.
void OutputCaughtException(const char* who, const std::exception& error);

}  // namespace pal
