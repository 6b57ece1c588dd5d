#pragma once
// The process's command line and environment, as a Windows process sees them.
//
// The environment is a Windows one, not the host's: the machine's variables
// (SystemRoot, windir, SystemDrive, TEMP, TMP, USERPROFILE, APPDATA,
// LOCALAPPDATA, ProgramData, ProgramFiles, USERNAME, COMPUTERNAME, ...) follow
// the folders and names of the current machine root, and
// SetEnvironmentVariableW changes the process's own block on top of them.
// Names compare without regard to case.

#include <winerror.h>
#include <wintypes.h>

// The command line: the host program and its arguments, quoted by Windows'
// rules, unless pal::SetCommandLine gave another. The pointer stays valid
// until the command line is set again.
LPWSTR GetCommandLineW();
LPSTR GetCommandLineA();

// Splits a command line by Windows' rules: the program name (first argument)
// ends at the first blank or tab unless quoted, without backslash escapes;
// later arguments treat 2n backslashes before a quote as n backslashes and a
// quote that starts or ends a quoted part, 2n+1 as n backslashes and a
// literal quote, and "" inside a quoted part as a literal quote. An empty
// line gives the program's path alone. One LocalAlloc block holds the pointer
// array and the strings; free it with LocalFree. NULL with
// ERROR_INVALID_PARAMETER when pNumArgs is null.
LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);

// Length without the terminator on success; the size needed (with it) when
// nSize is too small; 0 with ERROR_ENVVAR_NOT_FOUND for a missing variable.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
// A null value removes the variable.
BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);

// Replaces each %NAME% of a defined variable by its value; unknown names and
// lone "%" stay as written. Answers the size of the result with its
// terminator; when that exceeds nSize nothing is written. 0 with
// ERROR_INVALID_PARAMETER for a null source.
DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
// The expansion with a user's environment: the system variables and, with a
// token of the user, the user's own variables (USERPROFILE, APPDATA, the
// user's TEMP and TMP, USERNAME, ...). As on Windows, a null token gives the
// system variables alone, where TEMP and TMP name the Windows folder's
// "Temp". FALSE with ERROR_INSUFFICIENT_BUFFER when dwSize is too small.
BOOL ExpandEnvironmentStringsForUserW(HANDLE hToken, LPCWSTR lpSrc, LPWSTR lpDest, DWORD dwSize);

namespace pal {

// Replaces the process's command line (for tests and the front end).
void SetCommandLine(WStringView commandLine);
// Forgets every SetEnvironmentVariableW change of the process.
void ResetEnvironment();

}  // namespace pal
