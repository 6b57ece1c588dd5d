#include "render/base/TraceLog.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

#include <winspool.h>
#include "pf/common/Log.h"
#include "pf/common/TextHelpers.h"
#include "render/base/DriverFiles.h"
#include "render/base/EnginePdev.h"
#include "render/base/PropertyStore.h"

namespace Otrender {
namespace {

constexpr size_t kTraceMaxLine = 514;
constexpr size_t kTraceMaxCallText = 508;
constexpr int kTraceRuleLength = 69;

struct TraceState {
  std::recursive_mutex lock;
  WCHAR configPath[MAX_PATH] = {};
  bool settingsRead = false;
  DWORD flags = 0;
  bool callSwitch = true;
  DWORD firstCalls = 0;
  WORD filter[kTraceMaxFilter] = {};
  DWORD filterCount = 0;
  WString logPath;
  HANDLE file = nullptr;
  DWORD openCount = 0;
  LONGLONG frequency = 0;
  LONGLONG start = 0;
  LONGLONG end = 0;
};

TraceState& State() {
  static TraceState state;
  return state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// Property lines by value type; null: "???".
struct PropertyLine {
  WORD type;
  const WCHAR* format;
};
constexpr PropertyLine kPropertyLines[] = {
    {1, W("[0x%04x] = [%d]")},   {2, W("[0x%04x] = [%d]")},    {10, W("[0x%04x] = [%d]")},
    {3, W("[0x%04x] = [0x%02x]")}, {4, W("[0x%04x] = [%ld]")}, {5, W("[0x%04x] = [0x%04x]")},
    {6, W("[0x%04x] = [%s]")},   {8, W("[0x%04x] = [0x%x]")},
};

// Ids that hold passwords and PINs: never written to the log.
struct IdRange {
  WORD low;
  WORD high;
};
constexpr IdRange kPasswordIds[] = {{1858, 1858}, {5159, 5161}, {5175, 5175}, {5181, 5182}, {5185, 5185}, {29185, 29192}};

bool IsOn(const TraceState& state) { return (state.flags & kTraceOn) != 0; }

void ReadFilter(TraceState& state) {
  state.filterCount = 0;
  WCHAR* section = CfgReadSection(state.configPath, W("LOG"));
  if (section == nullptr) return;
  int number = 0;
  for (DWORD entries = 0; entries < kTraceMaxFilter; ++entries) {
    WCHAR* rest = nullptr;
    number = FindMultiSzEntryByPrefix(number + 1, FALSE, section, W("LOGOUT.DDMID="), &rest);
    if (number == 0) break;
    DWORD value = 0;
    if (ParseDmeNumber(rest, &value)) {
      const WORD id = static_cast<WORD>(value);
      bool known = false;
      for (DWORD i = 0; i < state.filterCount; ++i) known = known || state.filter[i] == id;
      if (!known) state.filter[state.filterCount++] = id;
    }
    GlobalFree(rest);
  }
  GlobalFree(section);
}

// The log file, made in the user's debug-log folder; never through a link.
HANDLE OpenLogFile(TraceState& state) {
  if (state.logPath.empty()) {
    const WString folder = Otpf::CLog::GetDebugLogPath(kTraceLogName);
    if (folder.empty()) return INVALID_HANDLE_VALUE;
    state.logPath = folder + kTraceLogName;
  }
  const DWORD attributes = GetFileAttributesW(state.logPath.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return INVALID_HANDLE_VALUE;
  HANDLE file = CreateFileW(state.logPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  SetFilePointer(file, 0, nullptr, FILE_END);
  return file;
}

int WriteLocked(TraceState& state, const WString& text) {
  if (state.flags & kTraceToDebugger) {
    OutputDebugStringW((text + u"\n").c_str());
    return 1;
  }
  char line[kTraceMaxLine + 1] = {};
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), line, 513, nullptr, nullptr);
  if (bytes <= 0 && !text.empty()) {
    // Too long for 513 bytes: the part that fits.
    WString cut = text;
    while (!cut.empty() && bytes <= 0) {
      cut.resize(cut.size() > 513 ? 513 : cut.size() - 1);
      bytes = WideCharToMultiByte(CP_ACP, 0, cut.c_str(), static_cast<int>(cut.size()), line, 513, nullptr, nullptr);
    }
  }
  if (bytes < 0) bytes = 0;
  line[bytes++] = '\n';
  const bool held = state.file != nullptr && state.file != INVALID_HANDLE_VALUE;
  HANDLE file = held ? state.file : OpenLogFile(state);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, line, static_cast<DWORD>(bytes), &written, nullptr);
  if (!held) CloseHandle(file);
  return ok && written == static_cast<DWORD>(bytes) ? 1 : 0;
}

int CallLine(const WCHAR* prefix, bool entry, LPCWSTR format, va_list args) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (!state.callSwitch || !TraceIsEnabled()) return 1;
  const WString text = VFormatW(format, args);
  if (text.size() >= kTraceMaxLine) return 0;
  if (state.frequency == 0) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    state.frequency = frequency.QuadPart;
  }
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  if (entry) {
    if (state.start == 0) state.start = now.QuadPart;
  } else {
    state.end = now.QuadPart;
  }
  if (text.size() > kTraceMaxCallText) return 0;
  return WriteLocked(state, WString(prefix) + text);
}

bool ReadProperty(WORD id, EnginePdev* context, WORD* type, BYTE (&value)[16]) {
  DWORD length = 0;
  *type = 0;
  std::memset(value, 0, sizeof value);
  return PropGetValue(id, context, type, &length, value) == kPropOk;
}

}  // namespace

bool TraceIsPasswordId(WORD id) {
  for (const IdRange& range : kPasswordIds)
    if (id >= range.low && id <= range.high) return true;
  return false;
}

int TraceInitFromConfig(HANDLE printer) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (printer != nullptr) {
    WCHAR* path = UtilFindDependentFile(printer, W(".cfg"));
    // A path that does not fit is not used.
    if (path != nullptr && std::char_traits<WCHAR>::length(path) <= MAX_PATH - 1)
      std::memcpy(state.configPath, path, (std::char_traits<WCHAR>::length(path) + 1) * sizeof(WCHAR));
    if (path != nullptr) GlobalFree(path);
  }
  TraceReadSettings();
  return 1;
}

int TraceReadSettings() {
  TraceState& state = State();
  Guard guard(state.lock);
  if (state.configPath[0] == 0) return 0;
  WCHAR value[261] = {};
  const DWORD length = GetPrivateProfileStringW(W("LOG"), W("Log"), W("0"), value, 261, state.configPath);
  DWORD flags = 0;
  int result = 0;
  if (length > 0 && length <= 10 && ParseDmeNumber(value, &flags)) {
    state.flags = flags;
    ReadFilter(state);
    result = 1;
  } else {
    state.flags = 0;
  }
  state.settingsRead = true;
  return result;
}

int TraceIsLogOn() {
  TraceState& state = State();
  Guard guard(state.lock);
  if (!state.settingsRead) TraceReadSettings();
  return IsOn(state) ? 1 : 0;
}

int TraceIsEnabled() {
  TraceState& state = State();
  Guard guard(state.lock);
  if (state.firstCalls++ == 0 && !(TraceIsLogOn() == 1 && (state.flags & kTraceCalls) != 0)) state.callSwitch = false;
  return state.callSwitch ? 1 : 0;
}

int TraceIn(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int result = CallLine(W("IN <<"), true, format, args);
  va_end(args);
  return result;
}

int TraceOut(LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  const int result = CallLine(W("OUT>>"), false, format, args);
  va_end(args);
  return result;
}

int TraceTime(LPCWSTR callName) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (!state.callSwitch || !TraceIsEnabled() || state.frequency == 0 || callName == nullptr) return 1;
  // Ticks / frequency * 1000: thousandths of a second, named as the line
  // has always named them.
  const float elapsed = static_cast<float>(state.end - state.start) / static_cast<float>(state.frequency) * 1000.0f;
  const int value = elapsed > 0 ? static_cast<int>(elapsed) : 0;
  state.start = 0;
  state.end = 0;
  const WString tail = value == 0 ? WString(W(" -> Calling Time is less than 1 nanosecond."))
                                  : FormatW(W(" -> Calling Time is %d nanoseconds."), value);
  const WString line = WString(W("OUT>>")) + callName + tail + u"\n";
  if (line.size() > kTraceMaxLine) return 0;
  return WriteLocked(state, line);
}

namespace {

WString WidenTraceText(const char* text) {
  return text != nullptr ? Otpf::AnsiToWide(text) : WString();
}

// Whether call lines are written at all: the hooks ask before their names
// are converted, so that a trace that is off costs them nothing more.
bool CallsTraced() {
  TraceState& state = State();
  Guard guard(state.lock);
  return state.callSwitch && TraceIsEnabled();
}

}  // namespace

int TraceIn(const char* name) { return CallsTraced() ? TraceIn(W("%s"), WidenTraceText(name).c_str()) : 1; }

int TraceOut(const char* format, LONG_PTR result) {
  return CallsTraced() ? TraceOut(WidenTraceText(format).c_str(), static_cast<int>(result)) : 1;
}

int TraceTime(const char* name) { return CallsTraced() ? TraceTime(WidenTraceText(name).c_str()) : 1; }

int TraceWriteLine(LPCWSTR text) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (text == nullptr || !TraceIsLogOn()) return 0;
  return WriteLocked(state, text);
}

int TraceWriteFormatted(LPCWSTR format, ...) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (format == nullptr || !TraceIsLogOn()) return 0;
  va_list args;
  va_start(args, format);
  const WString text = VFormatW(format, args);
  va_end(args);
  if (text.size() >= kTraceMaxLine) return 0;
  return WriteLocked(state, text);
}

int TraceOpenLog() {
  TraceState& state = State();
  Guard guard(state.lock);
  if (!TraceIsLogOn() || (state.flags & kTraceToDebugger)) return 0;
  if (state.file != nullptr && state.file != INVALID_HANDLE_VALUE) {
    ++state.openCount;
    return 1;
  }
  state.file = OpenLogFile(state);
  state.openCount = 0;
  return state.file != INVALID_HANDLE_VALUE ? 1 : 0;
}

void TraceCloseLog() {
  TraceState& state = State();
  Guard guard(state.lock);
  if (state.file == nullptr || state.file == INVALID_HANDLE_VALUE) {
    state.file = nullptr;
    return;
  }
  if (state.openCount > 0) {
    --state.openCount;
    return;
  }
  CloseHandle(state.file);
  state.file = nullptr;
}

void TraceDumpProperty(WORD id, EnginePdev* context) {
  if (TraceIsPasswordId(id)) return;
  WORD type = 0;
  BYTE value[16];
  if (!ReadProperty(id, context, &type, value)) return;
  const WCHAR* format = nullptr;
  for (const PropertyLine& line : kPropertyLines)
    if (line.type == type) format = line.format;
  if (format == nullptr) {
    TraceWriteLine(W("???"));
    return;
  }
  DWORD number = 0;
  std::memcpy(&number, value, 4);
  // Each value at the width of its type.
  switch (type) {
    case 2:
      TraceWriteFormatted(format, id, static_cast<int>(static_cast<SHORT>(number & 0xFFFF)));
      break;
    case 3:
      TraceWriteFormatted(format, id, static_cast<unsigned>(number & 0xFFFF));
      break;
    case 8:
      TraceWriteFormatted(format, id, static_cast<unsigned>(value[0]));
      break;
    case 6: {
      const WCHAR* text = nullptr;
      std::memcpy(&text, value, sizeof text);
      TraceWriteFormatted(format, id, text != nullptr ? text : W(""));
      break;
    }
    default:
      TraceWriteFormatted(format, id, number);
      break;
  }
}

int TraceDumpDmFields(LPCWSTR title, EnginePdev* context) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (!TraceIsLogOn() || !(state.flags & kTraceDumpFields)) return 0;
  if (context == nullptr) {
    TraceWriteLine(W("lpDevmode = NULL"));
    return 0;
  }
  TraceOpenLog();
  TraceWriteFormatted(W("\n%s"), title != nullptr ? title : W("DEVMODE(dmFields)"));
  WORD type = 0;
  BYTE value[16];
  DWORD fields = 0;
  if (ReadProperty(6, context, &type, value)) std::memcpy(&fields, value, 4);
  for (const Otpf::DevmodeFieldLabel& row : Otpf::kDevmodeFieldLabels)
    TraceWriteFormatted(W("%S = %S"), row.label, (fields & row.bit) != 0 ? "ON" : "OFF");
  TraceCloseLog();
  return 1;
}

void TraceDumpDevmode(DWORD event, LPCWSTR title, EnginePdev* context) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (context == nullptr || !TraceIsLogOn()) return;
  const DWORD flags = state.flags;
  constexpr DWORD kDumpBits = kTraceDumpAll | kTraceDumpFields | kTraceDumpPublic | kTraceDumpPrivate;
  if (!(flags & kDumpBits) && state.filterCount == 0) return;
  if ((flags & kTraceEventMask) != 0 && !(flags & event)) return;
  TraceOpenLog();
  const WString rule(kTraceRuleLength, u'-');
  TraceWriteLine(title != nullptr ? title : W(""));
  TraceWriteLine(rule.c_str());
  WORD low = 0, high = 0;
  if ((flags & kTraceDumpAll) || ((flags & kTraceDumpPrivate) && (flags & kTraceDumpPublic))) {
    low = 1;
    high = 483;
  } else if (flags & kTraceDumpPrivate) {
    low = 257;
    high = 483;
  } else if (flags & kTraceDumpPublic) {
    low = 1;
    high = 25;
  }
  for (WORD id = low; id != 0 && id <= high; ++id)
    if (id <= 25 || id >= 257) TraceDumpProperty(id, context);
  if (flags & kTraceDumpFields) TraceDumpDmFields(W("DEVMODE(dmFields)"), context);
  for (DWORD i = 0; i < state.filterCount; ++i) TraceDumpProperty(state.filter[i], context);
  TraceWriteLine(rule.c_str());
  TraceCloseLog();
}

void TraceResetForTesting(LPCWSTR configPath) {
  TraceState& state = State();
  Guard guard(state.lock);
  if (state.file != nullptr && state.file != INVALID_HANDLE_VALUE) CloseHandle(state.file);
  state.file = nullptr;
  state.openCount = 0;
  state.configPath[0] = 0;
  if (configPath != nullptr && std::char_traits<WCHAR>::length(configPath) < MAX_PATH)
    std::memcpy(state.configPath, configPath, (std::char_traits<WCHAR>::length(configPath) + 1) * sizeof(WCHAR));
  state.settingsRead = false;
  state.flags = 0;
  state.callSwitch = true;
  state.firstCalls = 0;
  state.filterCount = 0;
  state.logPath.clear();
  state.frequency = 0;
  state.start = 0;
  state.end = 0;
}

DWORD TraceFilterForTesting(WORD* out, DWORD capacity) {
  TraceState& state = State();
  Guard guard(state.lock);
  for (DWORD i = 0; i < state.filterCount && i < capacity; ++i) out[i] = state.filter[i];
  return state.filterCount;
}

}  // namespace Otrender
