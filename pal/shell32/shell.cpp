/*
 * Answers three shell requests: the path of a known folder, a directory made with its missing
 * parents, and a message box whose check box can silence it. SHGetFolderPathW gets the path from
 * FolderPath and, unless told not to verify, has SHCreateDirectoryExW make a missing folder.
 * SHMessageBoxCheckW stands apart: it first looks for a stored answer in the current user's
 * registry, and only without one shows the box and, if ticked, stores the answer. The code keeps
 * no variables between calls; folders and registry values carry what lasts.
 */
#include <array>
#include <optional>
#include <string>

#include "pal/base/machine.h"
#include "pal/user32/msgbox_internal.h"
#include "pal/base/path.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <winbase.h>
#include "pal/base/wstring.h"

namespace {

constexpr WCHAR kDontShowKey[] =
    W("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain");

// Expects the id without its CSIDL_FLAG bits; an id with no case gives nullopt, which the caller
// turns into E_INVALIDARG.
std::optional<WString> FolderPath(int csidl) {
  const WString profile = pal::UserProfileDirectory();
  const WString windows = pal::WindowsDirectory();
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return profile + u"\\Desktop";
    case CSIDL_PERSONAL: return profile + u"\\Documents";
    case CSIDL_MYPICTURES: return profile + u"\\Pictures";
    case CSIDL_FAVORITES: return profile + u"\\Favorites";
    case CSIDL_APPDATA: return profile + u"\\AppData\\Roaming";
    case CSIDL_LOCAL_APPDATA: return profile + u"\\AppData\\Local";
    case CSIDL_RECENT: return profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\Recent";
    case CSIDL_SENDTO: return profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\SendTo";
    case CSIDL_STARTMENU: return profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu";
    case CSIDL_PROGRAMS: return profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
    case CSIDL_STARTUP:
      return profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    case CSIDL_TEMPLATES: return profile + u"\\AppData\\Roaming\\Microsoft\\Windows\\Templates";
    case CSIDL_PROFILE: return profile;
    case CSIDL_COMMON_APPDATA: return WString(u"C:\\ProgramData");
    case CSIDL_COMMON_STARTMENU: return WString(u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu");
    case CSIDL_COMMON_PROGRAMS: return WString(u"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    case CSIDL_COMMON_TEMPLATES: return WString(u"C:\\ProgramData\\Microsoft\\Windows\\Templates");
    case CSIDL_COMMON_DOCUMENTS: return WString(u"C:\\Users\\Public\\Documents");
    case CSIDL_COMMON_DESKTOPDIRECTORY: return WString(u"C:\\Users\\Public\\Desktop");
    case CSIDL_COMMON_FAVORITES: return profile + u"\\Favorites";
    case CSIDL_WINDOWS: return windows;
    case CSIDL_SYSTEM: return pal::SystemDirectory();
    case CSIDL_SYSTEMX86: return windows + u"\\SysWOW64";
    case CSIDL_FONTS: return windows + u"\\Fonts";
    case CSIDL_PROGRAM_FILES: return WString(u"C:\\Program Files");
    case CSIDL_PROGRAM_FILESX86: return WString(u"C:\\Program Files (x86)");
    case CSIDL_PROGRAM_FILES_COMMON: return WString(u"C:\\Program Files\\Common Files");
    default: return std::nullopt;
  }
}

// "C:\Data" and "\\server\share" pass; "C:Data" and "\Data" do not, as they depend on the current
// directory or drive. The sizes are tested first so that short text is never indexed past its end.
bool IsFullPath(WStringView path) {
  return (path.size() >= 3 && path[1] == u':' && pal::path::IsSeparator(path[2])) ||
         (path.size() >= 2 && pal::path::IsSeparator(path[0]) && pal::path::IsSeparator(path[1]));
}

}  // namespace

HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE hToken, DWORD dwFlags, LPWSTR pszPath) {
  (void)hwnd;
  (void)hToken;
  if (!pszPath || dwFlags > SHGFP_TYPE_DEFAULT) return E_INVALIDARG;
  pszPath[0] = 0;
  std::optional<WString> folder = FolderPath(csidl & ~CSIDL_FLAG_MASK);
  // The caller's buffer is taken to hold MAX_PATH characters, null included, so a path of exactly
  // MAX_PATH is already too long.
  if (!folder || folder->size() >= MAX_PATH) return E_INVALIDARG;
  // A machine always has its known folders; make one the first time.
  if (!(csidl & CSIDL_FLAG_DONT_VERIFY)) {
    DWORD attributes = GetFileAttributesW(folder->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      int made = SHCreateDirectoryExW(nullptr, folder->c_str(), nullptr);
      if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) return HRESULT_FROM_WIN32(static_cast<DWORD>(made));
    } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return E_FAIL;
    }
  }
  std::copy(folder->begin(), folder->end(), pszPath);
  pszPath[folder->size()] = 0;
  return S_OK;
}

// Returns a Win32 error code, not an HRESULT, and leaves the same code as the last error. Levels
// made before a failure stay.
int SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES* psa) {
  (void)hwnd;
  if (!pszPath || !pszPath[0] || !IsFullPath(pszPath)) {
    SetLastError(ERROR_BAD_PATHNAME);
    return ERROR_BAD_PATHNAME;
  }
  if (WcsLen(pszPath) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return ERROR_FILENAME_EXCED_RANGE;
  }
  DWORD attributes = GetFileAttributesW(pszPath);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // A directory and a file in its place get different codes, so a caller can accept the first
    // alone, as SHGetFolderPathW does.
    DWORD error = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    SetLastError(error);
    return static_cast<int>(error);
  }
  // Make each missing level from the top down.
  WString path(pszPath);
  while (!path.empty() && pal::path::IsSeparator(path.back())) path.pop_back();
  // Filled deepest first: for C:\Data\Forms with neither folder there, it collects C:\Data\Forms
  // (cut at 7) and C:\Data (cut at 2), then tests "C:".
  std::vector<WString> missing;
  WString current = path;
  while (!current.empty() && GetFileAttributesW(current.c_str()) == INVALID_FILE_ATTRIBUTES) {
    missing.push_back(current);
    size_t cut = current.find_last_of(u"\\/");
    // A cut below 2 is one of the two leading separators of a network path, where no parent is
    // left to try.
    if (cut == WString::npos || cut < 2) break;
    current.resize(cut);
  }
  auto* attributesOfNew = const_cast<LPSECURITY_ATTRIBUTES>(psa);
  // Parents must exist before their children, so the list is walked backwards.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (!CreateDirectoryW(it->c_str(), attributesOfNew)) {
      DWORD error = GetLastError();
      // Someone else may have made this level since the scan; the levels below it are still
      // needed.
      if (error == ERROR_ALREADY_EXISTS) continue;
      return static_cast<int>(error);
    }
  }
  // The probes for missing levels left an error behind, which a success must not show.
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

int SHCreateDirectory(HWND hwnd, LPCWSTR pszPath) { return SHCreateDirectoryExW(hwnd, pszPath, nullptr); }

int SHMessageBoxCheckW(HWND hwnd, LPCWSTR pszText, LPCWSTR pszCaption, UINT uType, int iDefault,
                       LPCWSTR pszRegVal) {
  // A ticked box remembers the answer that was given, as decimal text: the
  // caller's default may be Yes where the user said No. A value without a
  // number ("NO") remembers no answer and gives the default.
  if (pszRegVal && pszRegVal[0]) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDontShowKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
      WCHAR data[16] = {};
      DWORD type = 0;
      // One character is held back so that the zeroed array stays null-terminated even if the
      // stored text is not; that null ends the digit scan.
      DWORD size = sizeof(data) - sizeof(WCHAR);
      LSTATUS status = RegQueryValueExW(key, pszRegVal, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
      RegCloseKey(key);
      if (status == ERROR_SUCCESS && type == REG_SZ) {
        int remembered = 0;
        // The limit stops the number long before it could overflow: "99999" ends as 9999. "7"
        // gives IDNO, while "NO" stops at once with 0 and falls back to iDefault.
        for (const WCHAR* at = data; *at >= u'0' && *at <= u'9' && remembered < 1000; ++at)
          remembered = remembered * 10 + (*at - u'0');
        return remembered > 0 ? remembered : iDefault;
      }
    }
  }
  pal::MessageBoxRecord record;
  record.owner = hwnd;
  record.text = pszText ? WString(pszText) : WString();
  record.caption = pszCaption ? WString(pszCaption) : WString();
  record.type = uType;
  record.withCheckBox = true;
  record.registryValue = pszRegVal ? WString(pszRegVal) : WString();
  int answer = pal::detail::ShowMessageBox(record);
  if (answer == 0) return -1;
  // A cancel is never stored, or one tick would cancel every later box with this value name
  // unseen.
  if (record.checked && answer != IDCANCEL && pszRegVal && pszRegVal[0]) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDontShowKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      const std::string digits = std::to_string(answer);
      const WString text(digits.begin(), digits.end());
      // The size is in bytes and includes the null, so "7" is stored as 2 characters. A failure to
      // store is not reported: the answer still goes back.
      RegSetValueExW(key, pszRegVal, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
      RegCloseKey(key);
    }
  }
  return answer;
}
