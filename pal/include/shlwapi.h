#pragma once
// The shell's light-weight utility functions that the product calls.

#include <winreg.h>

// Deletes hKey\pszSubKey with all its subkeys and values.
LSTATUS SHDeleteKeyW(HKEY hKey, LPCWSTR pszSubKey);
LSTATUS SHDeleteKeyA(HKEY hKey, LPCSTR pszSubKey);

// A message box with a "do not show this again" check box. When the value
// pszRegVal under HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Explorer\DontShowMeThisDialogAgain"
// says "NO", the box is not shown and iDefault is the answer. Otherwise the
// box is shown (see pal/include/winuser.h); when it closes with the box ticked and an
// answer other than IDCANCEL, the value is written. -1 on failure. Windows
// exports it from shlwapi.dll by ordinal 191 only.
int SHMessageBoxCheckW(HWND hwnd, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType, int iDefault,
                       LPCWSTR pszRegVal);
