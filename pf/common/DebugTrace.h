#pragma once
// The framework's trace: one formatted line of at most 260 characters to the
// system's debug output, where a debugger (or a test) reads it.

#include <windows.h>

namespace Otpf {

// printf-style; the line goes out cut to 259 characters. False when the
// formatted text did not fit (it is still written, cut).
bool DebugTracePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Otpf
