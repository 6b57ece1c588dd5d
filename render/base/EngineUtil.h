#pragma once
// The engine's small process-wide services: the resource-string module of
// each printer, the plug-in's folder, the user who prints, capability
// switches of the description, code-page conversions, tests of the hosting
// process, the debug-log folder and a feature's numeric range. Results are
// 1 for success and 0 for failure unless a line says otherwise; texts are
// wide unless called ANSI. Global-memory results are the caller's to free
// with GlobalFree.

#include <windows.h>

#include "render/base/EnginePdev.h"

namespace Otrender {

// The resource-string module: one loaded module per file name, counted by
// the contexts that hold it. UtilLoadResourceModule makes the context hold
// the module its printer names (loaded as a data file from the plug-in's
// folder on first use); UtilFreeResourceModule lets it go, and the last
// holder of a name unloads it: a context holds it from its enable to its
// disable, and a null context holds nothing. UtilGetResourceModule answers
// the module the context holds, or null.
void UtilLoadResourceModule(EnginePdev* context);
void UtilFreeResourceModule(EnginePdev* context);
HMODULE UtilGetResourceModule(const EnginePdev* context);
// The number of contexts that hold the module of that file name (for tests
// and the trace log).
DWORD UtilResourceModuleUsers(LPCWSTR name);

// The plug-in's folder with a trailing backslash into `out` (count
// characters, the last always set to 0); 0 when the module's file name
// cannot be read or does not fit.
int UtilGetModuleDirectory(WCHAR* out, DWORD count);

// The device mode of the description plus one (1 printer, 2 direct fax,
// 3 and 4 the wizard modes); 0 without a context or keyword.
int UtilGetDeviceKind(EnginePdev* context);

// The name of the user that prints, into `buffer` of *length characters.
// A process running as "SYSTEM" takes the owner of the job on the printer
// first, then the Winlogon default user. Answers a pointer past the
// leading blanks, or null when it fell back to "UnknownUser" (then in the
// buffer when it fits).
const WCHAR* UtilGetUserName(HANDLE printer, DWORD jobId, WCHAR* buffer, DWORD* length);

// 1 when the capability switch is on: a fixed answer, or the description's
// keyword reading exactly "True".
int UtilQueryCapSupport(EnginePdev* context, DWORD capability);

// ANSI code-page conversions into new zero-filled global memory. `length`
// receives the byte count without the terminator; `count` the character
// count with it.
int UtilWideToAnsiAlloc(LPCWSTR text, char** out, DWORD* length);
int UtilAnsiToWideAlloc(const char* text, WCHAR** out, DWORD* count);

// The number in resource string 8308 of the context's module: the
// language of its resources. 0 when it is missing.
int UtilGetResourceLanguageId(const EnginePdev* context, DWORD* out);

// Process tests: the host is the spooler's 64-bit print host, or the
// configured process that gets the larger table of hooked calls.
bool UtilIsConfiguredProcess();
bool UtilIsSplwow64();

// The file-name part of the process's first command-line argument, in
// global memory; null on failure.
WCHAR* UtilGetProcessFileName();
// The encoding step of the configured-process test: the 18 bytes scrambled
// and Base64-encoded into `out` (room for outLength characters). 0 on
// success, -10 without work memory, else the scrambler's or encoder's code.
int UtilEncodeProcessName(const BYTE* data, int length, char* out, int* outLength);

// The debug-log folder "<drive>\DEBUG_LOG\WIN2000", created when missing,
// into `path` (MAX_PATH characters).
int TraceMakeLogFolder(WCHAR* path);

// "*MinValue:" and "*MaxValue:" of a feature, as signed decimal numbers;
// 0 when an argument is null or either keyword is missing.
int UtilGetFeatureRange(PdevView* bridge, const char* feature, LONG* minimum, LONG* maximum);

}  // namespace Otrender
