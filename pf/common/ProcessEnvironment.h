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

// String ids of the printing-defaults caption in the system's print UI.
constexpr UINT IDS_PRINTUI_DEFAULTS_LEGACY = 18026;
constexpr UINT IDS_PRINTUI_DEFAULTS = 15382;

// The user-interface mode of a property sheet of the given kind for the
// printer of that name. The printers folder opens both the user's printing
// preferences and the printer's Printing Defaults with DM_USER_DEFAULT; it
// tells them apart only by the title it gives the sheet, so a sheet of
// kind 1 is the Printing Defaults when IsPrintingDefaultsSheet says so.
// The mode is the load event the sheet loads and saves its settings under
// (LoadEvent.h).
int ComputeUIMode(HWND sheet, int kind, const WCHAR* printerName);
// True when the sheet holding `window` carries the title the print UI gives
// the Printing Defaults of the named printer.
bool IsPrintingDefaultsSheet(HWND window, const WCHAR* printerName);
// True when `title` is exactly the printer's name, a blank and `caption`
// (the print UI's words; the caption alone when no name is known).
bool IsPrintingDefaultsTitle(const WString& title, const WString& printerName, const WString& caption);
// The system's printing-defaults caption (at most 260 characters) without
// its placeholder for the printer's name.
bool LoadPrintUICaption(WString& caption);
// True when the top window of the parent chain was created by SHELL32.
bool IsShellOwnedWindow(HWND window);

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
