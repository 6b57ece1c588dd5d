#pragma once
// The engine's own keywords of the device description (colour kind, device
// mode, font stream, run-time module names), the printer's per-user
// registry base key, a cached system-version test and code-page helpers.
// Results are 0 for success and 1 for failure unless a line says
// otherwise; global-memory results are the caller's to free with
// GlobalFree.

#include <windows.h>

#include "render/base/EnginePdev.h"

namespace Otrender {

// Module kinds of UtilGetRmModuleName.
inline constexpr int kRmModuleZie = 1;
inline constexpr int kRmModuleZieIf = 4;
inline constexpr int kRmModuleMmr = 5;

// The module name of the kind as a new wide text.
int UtilGetRmModuleName(EnginePdev* context, int kind, WCHAR** name);
// "*RMColorDevice:": "BW" 1, "COLOR" 2, "COLORONLY" 18; nothing written
// for any other value.
int UtilGetColorDeviceKind(EnginePdev* context, BYTE* kind);
// "*RMDeviceMode:": "PRINTER" 0, "DIRECTFAX" 1, "PRINTER_WZ" 2, "MF_WZ" 3.
int UtilGetDeviceMode(EnginePdev* context, BYTE* mode);
// "*RMFontStream:", its leading signed decimal number.
int UtilGetFontStream(EnginePdev* context, LONG* number);
// The printer's per-user base key with one backslash appended, as a new
// text; 1 when it is empty (the empty text is still answered).
int UtilGetRegistryBaseKey(EnginePdev* context, WCHAR** key);
// 1 on Windows XP (5.1) or later; computed once per process.
int UtilIsXpOrLater();

// Wide text to the code page. outBytes 0 answers the bytes the text needs
// plus one; a negative outBytes, or a positive one without `out`, 0;
// otherwise the text converted into `out` (at most outBytes bytes with the
// terminator) and its byte count without the terminator, 0 when it does
// not fit.
int UtilWideToCodePage(UINT codePage, LPCWSTR text, char* out, int outBytes);
// A narrow copy in the ANSI code page, or null.
char* UtilWideToAnsiCopy(LPCWSTR text);
// A wide copy of an ANSI text, or null; `count` its characters.
WCHAR* UtilAnsiToWideCopy(const char* text, DWORD* count);
// The characters of a narrow text (a double-byte character counts once);
// with outChars above 0 also converted into `out`, zero-terminated.
int UtilAnsiToWideCount(UINT codePage, WCHAR* out, const char* text, int outChars);
// An ANSI text into a buffer of outChars characters (below 1: the text's
// length plus one); the last character is set to 0.
void UtilAnsiToWideBuffer(WCHAR* out, const char* text, int outChars);
// The code page when the system knows it, else the ANSI code page.
UINT UtilResolveCodePage(UINT codePage);

}  // namespace Otrender
