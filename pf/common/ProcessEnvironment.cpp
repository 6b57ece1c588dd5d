#include "pf/common/ProcessEnvironment.h"

#include <atomic>

#include <winreg.h>

namespace Otpf {
namespace {

// Cached version answers: -1 unknown, else 0 or 1.
std::atomic<int> g_isXP{-1};
std::atomic<int> g_isVista{-1};
std::atomic<int> g_is10{-1};

bool Cached(std::atomic<int>& cache, int major, int minor) {
  int value = cache.load();
  if (value < 0) {
    value = IsWindowsVersionOrGreater(major, minor) ? 1 : 0;
    cache.store(value);
  }
  return value == 1;
}

// The base name of a module file: no folder, no extension.
WString BaseName(const WString& path) {
  size_t slash = path.find_last_of(u"\\/");
  WString name = slash == WString::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot != WString::npos) name.resize(dot);
  return name;
}

WString SystemDirectoryPath() {
  WCHAR buffer[MAX_PATH] = {};
  UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? WString(buffer, length) : WString();
}

}  // namespace

bool IsWindowsVersionOrGreater(int major, int minor) {
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof(want);
  want.dwMajorVersion = static_cast<DWORD>(major);
  want.dwMinorVersion = static_cast<DWORD>(minor);
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

bool IsXPOrGreater() { return Cached(g_isXP, 5, 1); }
bool IsVistaOrGreater() { return Cached(g_isVista, 6, 0); }
bool IsWindows10OrGreater() { return Cached(g_is10, 10, 0); }

void ResetVersionCache() {
  g_isXP = -1;
  g_isVista = -1;
  g_is10 = -1;
}

DWORD GetWindowsVersionClass() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return kWinVersionUnknown;
  if (info.dwMajorVersion <= 4) return kWinVersionUnknown;
  if (info.dwMajorVersion == 5) {
    switch (info.dwMinorVersion) {
      case 0: return kWinVersion2000;
      case 1: return kWinVersionXP;
      case 2: return kWinVersion2003;
      default: return kWinVersionUnknown;
    }
  }
  if (info.dwMajorVersion == 6) return kWinVersionVista;
  return IsWindows10OrGreater() ? kWinVersion10 : kWinVersionUnknown;
}

int ComputeUIMode(HWND sheet, int kind, bool printingDefaults) {
  if (!IsXPOrGreater()) {
    if (!IsShellOwnedWindow(sheet))
      kind = 2;
    else if (kind == 2)
      kind = 1;
  }
  switch (kind) {
    case 0: return 0;
    case 1: return printingDefaults ? 1 : 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 5;
    default: return 10;
  }
}

bool IsShellOwnedWindow(HWND window) {
  if (!window) return false;
  HWND top = window;
  for (HWND parent = GetParent(top); parent; parent = GetParent(top)) top = parent;
  auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
  WCHAR path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  return BaseName(WString(path, length)) == W("SHELL32");
}

bool IsIEProtectedModeProcess() {
  using IsProtectedFn = HRESULT (*)(BOOL*);
  const WString path = SystemDirectoryPath() + W("\\ieframe.dll");
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return false;
  BOOL flag = FALSE;
  HRESULT hr = E_FAIL;
  FARPROC entry = GetProcAddress(module, "IEIsProtectedModeProcess");
  if (auto isProtected = reinterpret_cast<IsProtectedFn>(reinterpret_cast<void*>(entry)))
    hr = isProtected(&flag);
  FreeLibrary(module);
  if (flag || SUCCEEDED(hr)) return flag != FALSE;
  return GetProcessIntegrityLevel() == kIntegrityLow;
}

int GetProcessIntegrityLevel() {
  if (!IsVistaOrGreater()) return kIntegrityUnknown;
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return kIntegrityUnknown;
  int level = kIntegrityUnknown;
  DWORD needed = 0;
  if (!GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &needed) &&
      GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > 0) {
    if (auto* label = static_cast<PTOKEN_MANDATORY_LABEL>(LocalAlloc(LPTR, needed))) {
      if (GetTokenInformation(token, TokenIntegrityLevel, label, needed, &needed)) {
        PSID sid = label->Label.Sid;
        UCHAR count = *GetSidSubAuthorityCount(sid);
        if (count > 0) {
          DWORD rid = *GetSidSubAuthority(sid, count - 1u);
          level = rid < SECURITY_MANDATORY_MEDIUM_RID ? kIntegrityLow
                  : rid < SECURITY_MANDATORY_HIGH_RID ? kIntegrityMedium
                                                      : kIntegrityHigh;
        }
      }
      LocalFree(label);
    }
  }
  CloseHandle(token);
  return level;
}


}  // namespace Otpf
