#pragma once
// Where the plug-in runs: the Windows version as a class number and as
// greater-or-equal tests, the mode of a property sheet from how it was
// opened, and whether the process runs at low
// integrity (Internet Explorer's protected mode), where the user's files and
// keys cannot be written. Every function answers a neutral value on failure
// and shows nothing.

#include <windows.h>

namespace Otpf {

// Windows version classes.
constexpr DWORD kWinVersionUnknown = 0;
constexpr DWORD kWinVersion2000 = 1;   // 5.0
constexpr DWORD kWinVersionXP = 2;     // 5.1
constexpr DWORD kWinVersion2003 = 3;   // 5.2
constexpr DWORD kWinVersionVista = 4;  // any 6.x
constexpr DWORD kWinVersion10 = 5;     // 10.0 or later

// Integrity level codes.
constexpr int kIntegrityLow = 0;
constexpr int kIntegrityMedium = 1;
constexpr int kIntegrityHigh = 2;
constexpr int kIntegrityUnknown = 3;

bool IsWindowsVersionOrGreater(int major, int minor);
// Cached per process.
bool IsXPOrGreater();
bool IsVistaOrGreater();
bool IsWindows10OrGreater();
DWORD GetWindowsVersionClass();

// The user-interface mode of a property sheet of the given kind. A document
// sheet for the user's defaults is the printer's Printing Defaults only when
// its caller says so: the caption, which holds a printer name any user
// chooses, decides nothing.
int ComputeUIMode(HWND sheet, int kind, bool printingDefaults);
// True when the top window of the parent chain was created by SHELL32.
bool IsShellOwnedWindow(HWND window);

bool IsIEProtectedModeProcess();
int GetProcessIntegrityLevel();

// Forgets the cached version answers (for tests that change the machine's
// version within one process).
void ResetVersionCache();

}  // namespace Otpf
