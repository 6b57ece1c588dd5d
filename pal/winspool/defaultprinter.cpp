// The user's default printer: GetDefaultPrinterW and SetDefaultPrinterW.
//
// As on Windows it is the user's own setting, the value "Device" of
// HKEY_CURRENT_USER\Software\Microsoft\Windows NT\CurrentVersion\Windows,
// "<printer>,winspool,Ne00:"; a printer that is no longer installed is no
// default.

#include <algorithm>
#include <vector>

#include <winbase.h>
#include <winreg.h>
#include <winspool.h>

namespace {

constexpr WCHAR kWindowsKey[] = u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";
constexpr WCHAR kDeviceValue[] = u"Device";

// ERROR_SUCCESS when the printer is installed; ERROR_FILE_NOT_FOUND when
// it is not (or no name is given); else the error of the store that could
// not say.
DWORD CheckInstalled(const WString& name) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  WString copy = name;
  HANDLE printer = nullptr;
  if (!OpenPrinterW(copy.data(), &printer, nullptr)) {
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_PRINTER_NAME || error == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : error;
  }
  ClosePrinter(printer);
  return ERROR_SUCCESS;
}

bool IsInstalled(const WString& name) { return CheckInstalled(name) == ERROR_SUCCESS; }

// The printer the setting names; empty when none is set. `error` is the
// store's error when it could not be read, else ERROR_SUCCESS.
WString StoredDefault(DWORD* error = nullptr) {
  if (error != nullptr) *error = ERROR_SUCCESS;
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_QUERY_VALUE, &key);
  if (status != ERROR_SUCCESS) {
    if (error != nullptr && status != ERROR_FILE_NOT_FOUND) *error = static_cast<DWORD>(status);
    return {};
  }
  WString device;
  DWORD type = 0;
  DWORD size = 0;
  status = RegQueryValueExW(key, kDeviceValue, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && type == REG_SZ && size >= sizeof(WCHAR)) {
    std::vector<WCHAR> text(size / sizeof(WCHAR) + 1, 0);
    status = RegQueryValueExW(key, kDeviceValue, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size);
    if (status == ERROR_SUCCESS) device = text.data();
  }
  RegCloseKey(key);
  if (error != nullptr && status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND && status != ERROR_MORE_DATA)
    *error = static_cast<DWORD>(status);
  return device.substr(0, device.find(u','));
}

// The first printer installed; empty when there is none.
WString FirstPrinter() {
  DWORD needed = 0;
  DWORD returned = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned);
  if (needed == 0) return {};
  std::vector<BYTE> buffer(needed);
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned) || returned == 0)
    return {};
  return reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->pPrinterName;
}

}  // namespace

BOOL GetDefaultPrinterW(LPWSTR pszBuffer, LPDWORD pcchBuffer) {
  if (pcchBuffer == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // No default is ERROR_FILE_NOT_FOUND; a store that cannot be read says
  // its own error, so a caller does not take a failure for "no default".
  DWORD error = ERROR_SUCCESS;
  const WString name = StoredDefault(&error);
  if (error == ERROR_SUCCESS) error = CheckInstalled(name);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  const DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (pszBuffer == nullptr || *pcchBuffer < needed) {
    *pcchBuffer = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::copy(name.c_str(), name.c_str() + needed, pszBuffer);
  *pcchBuffer = needed;
  return TRUE;
}

BOOL SetDefaultPrinterW(LPCWSTR pszPrinter) {
  WString name = pszPrinter != nullptr ? WString(pszPrinter) : WString();
  if (name.empty()) {
    // No name: keep a default that is still installed, else take the first
    // printer.
    if (IsInstalled(StoredDefault())) return TRUE;
    name = FirstPrinter();
    if (name.empty()) {
      SetLastError(ERROR_INVALID_PRINTER_NAME);
      return FALSE;
    }
  } else if (!IsInstalled(name)) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
  }
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    const WString device = name + u",winspool,Ne00:";
    status = RegSetValueExW(key, kDeviceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(device.c_str()),
                            static_cast<DWORD>((device.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    return FALSE;
  }
  return TRUE;
}
