#pragma once
// The levelled debug log of the PostScript-core helpers. It is off unless a
// threshold is set: then lines of that level and above go, with the local
// time, to "<temporary folder><base name>.log". The plug-ins never set the
// threshold, so the log stays off in the product.

#include <windows.h>

namespace Otps {

enum DebugLevel : int {
  kLogNone = 0,
  kLogInfo = 1,
  kLogNotice = 2,
  kLogWarn = 3,
  kLogError = 4,
  kLogAssert = 5,
};

// Process-wide settings; both start as 0 and empty.
void SetDebugLogThreshold(int level);
int GetDebugLogThreshold();
void SetDebugLogBaseName(const WString& baseName);

// Writes "OTPS[<level>]: ", then "<file name>(<line>): " when a source file is
// given (the part after its last "\"), then "<function>: " when a function is
// given, then the printf-formatted message, all cut to 255 bytes. 0, or -1
// for a null format.
int Log(int level, const char* sourceFile, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Appends one line: the local time as "YYYY/MM/DD hh:mm:ss ", the text (less
// its last character when the text holds a line feed) and CR LF. The file is
// opened and closed for each line.
void WriteDebugLog(const char* text);

}  // namespace Otps
