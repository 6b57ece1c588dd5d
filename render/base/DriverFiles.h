#pragma once
// The engine's plain file wrappers, temporary-file names, the raw side job
// on the device context's printer and the chunked write to the spooler,
// whole sections of the driver's ".cfg" file, the driver's folder and the
// run-time modules in it, and the text helpers these use. "printer" is the
// spooler handle of the device context's printer. Global-memory results
// are the caller's to free with GlobalFree.

#include <windows.h>

#include "render/base/EnginePdev.h"

namespace Otrender {

// FileOpen flags.
inline constexpr DWORD kFileCreateAlways = 1;
inline constexpr DWORD kFileReadOnly = 2;

// CreateFileW without sharing: kFileReadOnly for read access only (else
// read and write), kFileCreateAlways to replace (else OPEN_ALWAYS). A null
// path gives INVALID_HANDLE_VALUE.
HANDLE FileOpen(LPCWSTR path, DWORD flags);
// 0 for the invalid handle or a null buffer with a count; a count of 0
// succeeds with nothing done. *done is 0 on failure.
BOOL FileRead(HANDLE file, void* buffer, DWORD count, DWORD* done);
BOOL FileWrite(HANDLE file, const void* buffer, DWORD count, DWORD* done);
// The new position at the end; 0xFFFFFFFF for the invalid handle.
DWORD FileSeekEnd(HANDLE file);

// A new, empty temporary file named "OTP<hex>.tmp" in the first folder
// that can be read of: the temporary folder, the Windows folder, the system
// folder, the current folder. 0 when none gives a name: no fixed name is
// ever shared by two jobs.
BOOL FileMakeTempName(WCHAR out[MAX_PATH]);

// A second, raw print job on the printer, opened by the printer's name and
// started with one page; null when the name cannot be read, the printer
// cannot be opened, or the document or page does not start (the new handle
// is then closed). The caller ends it and closes the handle.
HANDLE SpoolOpenRawJob(HANDLE printer, DWORD unused, LPCWSTR documentName, DWORD unused2);
// WritePrinter in pieces of at most 1,000,000 bytes; a failed or short
// piece before the last ends the write with 0 and 0 written. The total is
// reported only on success; a length of 0 succeeds without a call.
inline constexpr DWORD kSpoolPiece = 1000000;
BOOL SpoolWrite(HANDLE printer, const void* data, DWORD length, DWORD* written);

// The size of an existing file (opened for reading, shared for reading);
// 0 when it cannot be opened or sized.
DWORD GetFileSizeByName(LPCWSTR path);
// The whole section as a double-zero-terminated list of key=value
// entries; null when the file is empty or missing or the section is.
WCHAR* CfgReadSection(LPCWSTR path, LPCWSTR section);
// In a double-zero-terminated list of entries numbered from 1, the first
// entry numbered `start` or higher (with `last`, the last such one) that is
// longer than `key` and begins with it without regard to case: its number,
// and in *rest a new copy of the text after the key. 0 when there is none.
int FindMultiSzEntryByPrefix(int start, BOOL last, LPCWSTR list, LPCWSTR key, WCHAR** rest);
// Decimal digits, or "0x"/"0X" and hexadecimal digits; nothing else.
BOOL ParseDmeNumber(LPCWSTR text, DWORD* value);

// The first entry of a double-zero-terminated list of paths whose
// extension (from its last ".") is `extension` (".cfg"), without regard to
// case; null when none is.
const WCHAR* FindFileByExtension(LPCWSTR files, LPCWSTR extension);
// The same over the dependent files of the printer's driver: a new copy of
// the path, or null.
WCHAR* UtilFindDependentFile(HANDLE printer, LPCWSTR extension);

// The folder of the driver file with its trailing backslash; null when the
// driver path has no ".DLL".
WCHAR* UtilGetDriverDirectory(HANDLE printer);
// The part of a driver path up to the backslash before its first ".DLL"
// (without regard to case), or null.
WCHAR* UtilDirectoryBeforeDll(LPCWSTR path);
// That folder followed by the module the description names for the kind
// (kRmModuleZie, kRmModuleZieIf, kRmModuleMmr); null when either is
// missing, the name is not a bare file name, or the path is too long.
WCHAR* UtilGetRmModulePath(EnginePdev* context, HANDLE printer, int which);

}  // namespace Otrender
