#pragma once
// The field trace of the rendering plug-in: three lines per hooked call
// (entry, result, time) and dumps of a context's settings, written to
// "DDI_UM_TRACE_LOG.txt" in the debug-log folder of the calling user (or to
// the debugger output) as the "Log" value and the "LOGOUT.DDMID=" entries of
// the "LOG" section of the driver's ".cfg" file ask. Off, every call
// returns at once. The state is process-wide, as the hooks that call it
// have no context in common; it is guarded by one lock, so lines of
// several threads never mix inside a line. Password ids are never dumped.

#include <windows.h>

namespace Otrender {

struct EnginePdev;

// Bits of the "Log" value.
inline constexpr DWORD kTraceOn = 0x1;
inline constexpr DWORD kTraceCalls = 0x2;
inline constexpr DWORD kTraceDumpAll = 0x4;
inline constexpr DWORD kTraceDumpFields = 0x8;
inline constexpr DWORD kTraceDumpPublic = 0x10;
inline constexpr DWORD kTraceDumpPrivate = 0x20;
inline constexpr DWORD kTraceOnEnable = 0x10000;
inline constexpr DWORD kTraceOnReset = 0x20000;
inline constexpr DWORD kTraceOnStartDoc = 0x80000;
inline constexpr DWORD kTraceOnStartPage = 0x100000;
inline constexpr DWORD kTraceEventMask = 0x1F0000;
inline constexpr DWORD kTraceToDebugger = 0x80000000;

inline constexpr WCHAR kTraceLogName[] = W("DDI_UM_TRACE_LOG.txt");
inline constexpr DWORD kTraceMaxFilter = 256;

int TraceInitFromConfig(HANDLE printer);
int TraceReadSettings();
int TraceIsLogOn();
int TraceIsEnabled();
int TraceIn(LPCWSTR format, ...);
int TraceOut(LPCWSTR format, ...);
int TraceTime(LPCWSTR callName);
// The hooks' forms: names and formats as narrow literals of the ANSI code
// page; the result is formatted as a 32-bit number.
int TraceIn(const char* name);
int TraceOut(const char* format, LONG_PTR result);
int TraceTime(const char* name);
void TraceDumpDevmode(DWORD event, LPCWSTR title, EnginePdev* context);
int TraceDumpDmFields(LPCWSTR title, EnginePdev* context);
void TraceDumpProperty(WORD id, EnginePdev* context);
int TraceWriteFormatted(LPCWSTR format, ...);
int TraceWriteLine(LPCWSTR text);
int TraceOpenLog();
void TraceCloseLog();

// Whether a property id holds a password (never dumped).
bool TraceIsPasswordId(WORD id);

// For tests: the process's trace state as at start (no configuration, the
// call-trace decision not yet taken, the log closed); with a path, that
// ".cfg" file is the configuration.
void TraceResetForTesting(LPCWSTR configPath);
// The id filter as read (for tests).
DWORD TraceFilterForTesting(WORD* out, DWORD capacity);

}  // namespace Otrender
