/*
 * Builds one bounded line of text for each log call and appends it to a file in the temporary
 * folder. Log drops what is below the threshold, puts the prefix and the message together in a
 * stack buffer and hands the result to WriteDebugLog, which adds the time and the line end. The
 * threshold and the base name sit behind one mutex that is not recursive, so Log reads the
 * threshold through its getter, which lets go of the lock before WriteDebugLog takes it again.
 */
#include "pf/ps/common/DebugLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <winbase.h>
#include "pf/common/ProcessState.h"

namespace Otps {

namespace {

// Indexed by the level's number, so the order must follow DebugLevel; a new level needs an entry
// here and a new upper bound in Log.
constexpr const char* kLevelNames[] = {"NONE", "INFO", "NOTICE", "WARN", "ERROR", "ASSERT"};
constexpr size_t kLineSize = 256;
constexpr DWORD kTempPathLimit = 259;

struct LogSettings {
  std::mutex lock;
  int threshold = 0;
  WString baseName;
};

// Kept past static destruction: a plug-in object torn down at exit may log.
Otpf::CProcessWide<LogSettings> g_settings;

LogSettings& Settings() { return g_settings.Get(); }

// Appends printf output to `line` at `used`, cut to the line's size.
void AppendFormat(char* line, size_t& used, const char* format, ...) __attribute__((format(printf, 3, 4)));
void AppendFormat(char* line, size_t& used, const char* format, ...) {
  // With room for the terminator alone nothing more is written; this also keeps the size passed
  // below from wrapping.
  if (used + 1 >= kLineSize) return;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line + used, kLineSize - used, format, args);
  va_end(args);
  // vsnprintf returns the length the whole text would have had, not what was stored. With used at
  // 19 and a result of 400, the sum 419 is cut to 255, the place of the terminator.
  if (n > 0) used = std::min(kLineSize - 1, used + static_cast<size_t>(n));
}

}  // namespace

void SetDebugLogThreshold(int level) {
  std::lock_guard guard(Settings().lock);
  Settings().threshold = level;
}

int GetDebugLogThreshold() {
  std::lock_guard guard(Settings().lock);
  return Settings().threshold;
}

void SetDebugLogBaseName(const WString& baseName) {
  std::lock_guard guard(Settings().lock);
  Settings().baseName = baseName;
}

int Log(int level, const char* sourceFile, int line, const char* function, const char* format, ...) {
  if (!format) return -1;
  const int threshold = GetDebugLogThreshold();
  // Zero needs its own test, since no level from 0 up is below it.
  if (threshold == 0 || level < threshold) return 0;
  char text[kLineSize] = {};
  size_t used = 0;
  // A level outside the table gets an empty name instead of an index past its end: 9 gives
  // "OTPS[]: ".
  const char* levelName = level >= 0 && level <= kLogAssert ? kLevelNames[level] : "";
  AppendFormat(text, used, "OTPS[%s]: ", levelName);
  if (sourceFile) {
    const char* slash = std::strrchr(sourceFile, '\\');
    AppendFormat(text, used, "%s(%d): ", slash ? slash + 1 : sourceFile, line);
  }
  if (function) AppendFormat(text, used, "%s: ", function);
  if (used + 1 < kLineSize) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, kLineSize - used, format, args);
    va_end(args);
  }
  WriteDebugLog(text);
  return 0;
}

void WriteDebugLog(const char* text) {
  if (!text) return;
  std::string line;
  try {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[48];
    std::snprintf(stamp, sizeof(stamp), "%04d/%02d/%02d %02d:%02d:%02d ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    line = stamp;
    std::string body = text;
    if (body.find('\n') != std::string::npos && !body.empty()) body.pop_back();
    line += body;
    line += "\r\n";

    WCHAR folder[kTempPathLimit + 1] = {};
    const DWORD length = GetTempPathW(kTempPathLimit, folder);
    // On success the result is the length without the terminator; a larger one is the size needed,
    // and then the folder was not filled in.
    if (length == 0 || length > kTempPathLimit) return;
    // Held to the end of the block: it covers the base name and also the seek and write, so two
    // threads cannot find the same end and overwrite each other's line.
    std::lock_guard guard(Settings().lock);
    const WString path = WString(folder, length) + Settings().baseName + W(".log");
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // A newly opened handle stands at offset 0, where the write would replace the oldest lines.
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
  } catch (const std::bad_alloc&) {
    // A line that cannot be built is dropped.
  }
}

}  // namespace Otps
