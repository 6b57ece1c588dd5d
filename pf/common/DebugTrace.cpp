/*
 * Formats a narrow line in a stack buffer, widens it and sends it to the debug output, cut to the
 * limit.
 */
#include "pf/common/DebugTrace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include <debugapi.h>
#include "pf/common/TextHelpers.h"

namespace Otpf {

namespace {
constexpr size_t kTraceLineChars = 260;
}

bool DebugTracePrintf(const char* format, ...) {
  if (format == nullptr) return false;
  char line[kTraceLineChars * 4];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (length < 0) return false;
  WString wide = Utf8ToWide(line);
  // Tested before the cut, which would hide that the text was too long.
  const bool fits = static_cast<size_t>(length) < sizeof line && wide.size() < kTraceLineChars;
  CutToWholeCharacters(wide, kTraceLineChars - 1);
  OutputDebugStringW(wide.c_str());
  return fits;
}

}  // namespace Otpf
