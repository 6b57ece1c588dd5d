#pragma once
// Where the plug-in runs: the Windows version as a class number and as
// greater-or-equal tests, whether the sheet being shown is the printer
// folder's printing-defaults sheet, and whether the process runs at low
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

// Caption match codes of ComputeUIMode.
constexpr int kCaptionNotExamined = 0;
constexpr int kCaptionNoMatch = 1;
constexpr int kCaptionBuiltInMatch = 2;
constexpr int kCaptionSystemMatch = 3;

// String ids of the printing-defaults caption in the system's print UI.
constexpr UINT IDS_PRINTUI_DEFAULTS_LEGACY = 18026;
constexpr UINT IDS_PRINTUI_DEFAULTS = 15382;

bool IsWindowsVersionOrGreater(int major, int minor);
// Cached per process.
bool IsXPOrGreater();
bool IsVistaOrGreater();
bool IsWindows10OrGreater();
DWORD GetWindowsVersionClass();

// The user-interface mode of a property sheet of the given kind; the match
// code tells how the printing-defaults caption was decided. The printer's
// name, which a user chooses, is left out of the caption before the match.
int ComputeUIMode(HWND sheet, const WCHAR* driverName, int kind, int& matchCode, const WCHAR* printerName = nullptr);
// True when the top window of the parent chain was created by SHELL32.
bool IsShellOwnedWindow(HWND window);
// False when a printing-defaults caption matched (code 3 or 2), else true
// (code 1).
bool MatchDefaultsCaption(HWND window, const WCHAR* driverName, int& matchCode, const WCHAR* printerName = nullptr);
// Whether `matched`, found in the caption at `position`, counts: when the
// driver name itself holds it, the caption must hold it again after that
// first occurrence.
bool CaptionContainsName(const WString& caption, const WString& matched, const WCHAR* driverName, size_t position);
// The system's printing-defaults caption (at most 260 characters).
bool LoadPrintUICaption(WString& caption);

bool IsIEProtectedModeProcess();
int GetProcessIntegrityLevel();

// Reads string `id` of a loaded module (LoadStringW's contract: characters
// copied, 0 when missing). LoadStringW itself unless a test installs another
// reader; null puts LoadStringW back.
using ModuleStringLoader = int (*)(HMODULE module, UINT id, LPWSTR buffer, int size);
void SetModuleStringLoader(ModuleStringLoader loader);

// Forgets the cached version answers (for tests that change the machine's
// version within one process).
void ResetVersionCache();

}  // namespace Otpf
