#include "pf/common/ProcessEnvironment.h"

#include <array>
#include <atomic>

#include <winreg.h>

namespace Otpf {
namespace {

// Cached version answers: -1 unknown, else 0 or 1.
std::atomic<int> g_isXP{-1};
std::atomic<int> g_isVista{-1};
std::atomic<int> g_is10{-1};
std::atomic<ModuleStringLoader> g_stringLoader{nullptr};

bool Cached(std::atomic<int>& cache, int major, int minor) {
  int value = cache.load();
  if (value < 0) {
    value = IsWindowsVersionOrGreater(major, minor) ? 1 : 0;
    cache.store(value);
  }
  return value == 1;
}

constexpr size_t kCaptionSize = 260;

// The built-in captions of the printing-defaults sheet, in search order.
constexpr std::array<const WCHAR*, 2> kDefaultsCaptions = {W("標準の設定"), W("Printing Defaults")};

bool CaptionMatches(const WString& caption, const WString& text, const WCHAR* driverName) {
  if (text.empty()) return false;
  size_t position = caption.find(text);
  return position != WString::npos && CaptionContainsName(caption, text, driverName, position);
}

// The base name of a module file: no folder, no extension.
WString BaseName(const WString& path) {
  size_t slash = path.find_last_of(u"\\/");
  WString name = slash == WString::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot != WString::npos) name.resize(dot);
  return name;
}

WString WindowsDirectoryPath() {
  WCHAR buffer[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? WString(buffer, length) : WString();
}

WString SystemDirectoryPath() {
  WCHAR buffer[MAX_PATH] = {};
  UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? WString(buffer, length) : WString();
}

// The first of the user's preferred UI languages, as a name ("ja-JP").
bool FirstPreferredLanguage(WString& language) {
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return false;
  std::vector<WCHAR> list(size + 1, 0);
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, list.data(), &size) || count == 0) return false;
  language = list.data();
  return !language.empty();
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

int ComputeUIMode(HWND sheet, const WCHAR* driverName, int kind, int& matchCode, const WCHAR* printerName) {
  matchCode = kCaptionNotExamined;
  if (!IsXPOrGreater()) {
    if (!IsShellOwnedWindow(sheet))
      kind = 2;
    else if (kind == 2)
      kind = 1;
  }
  switch (kind) {
    case 0: return 0;
    case 1: return MatchDefaultsCaption(sheet, driverName, matchCode, printerName) ? 2 : 1;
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

bool MatchDefaultsCaption(HWND window, const WCHAR* driverName, int& matchCode, const WCHAR* printerName) {
  WCHAR buffer[kCaptionSize] = {};
  // The caption of the highest window of the chain that still has a parent.
  for (HWND current = window; current;) {
    HWND parent = GetParent(current);
    if (!parent) break;
    GetWindowTextW(current, buffer, static_cast<int>(kCaptionSize));
    current = parent;
  }
  WString caption = buffer;
  // The sheet's title names the printer: a printer called "Printing
  // Defaults Lab" must not make its preferences the printer's defaults.
  if (printerName != nullptr && *printerName != 0) {
    const WString name = printerName;
    if (const size_t at = caption.find(name); at != WString::npos) caption.erase(at, name.size());
  }
  WString system;
  if (LoadPrintUICaption(system) && CaptionMatches(caption, system, driverName)) {
    matchCode = kCaptionSystemMatch;
    return false;
  }
  for (const WCHAR* builtIn : kDefaultsCaptions) {
    if (CaptionMatches(caption, builtIn, driverName)) {
      matchCode = kCaptionBuiltInMatch;
      return false;
    }
  }
  matchCode = kCaptionNoMatch;
  return true;
}

bool CaptionContainsName(const WString& caption, const WString& matched, const WCHAR* driverName, size_t position) {
  if (!driverName || WcsStr(driverName, matched.c_str()) == nullptr) return true;
  // A driver name that holds the phrase does not make the sheet's title.
  return caption.find(matched, position + matched.size()) != WString::npos;
}

bool LoadPrintUICaption(WString& caption) {
  caption.clear();
  WString folder;
  WString file;
  UINT id = 0;

  HKEY key = nullptr;
  WString multiLanguage;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, W("Control Panel\\Desktop"), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    WCHAR value[32] = {};
    DWORD type = 0;
    DWORD size = sizeof(value) - sizeof(WCHAR);
    if (RegQueryValueExW(key, W("MultiUILanguageID"), nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
      multiLanguage = value;
    RegCloseKey(key);
  }
  if (!multiLanguage.empty()) {
    ULONG language = WcsToUL(multiLanguage.c_str(), nullptr, 16);
    folder = FormatW(W("%s\\MUI\\Fallback\\%04x\\"), WindowsDirectoryPath().c_str(), language);
    file = FormatW(W("%s.mui"), W("printui.dll"));
    id = IDS_PRINTUI_DEFAULTS_LEGACY;
  } else {
    switch (GetWindowsVersionClass()) {
      case kWinVersion2000:
      case kWinVersionXP:
      case kWinVersion2003:
        folder = SystemDirectoryPath() + W("\\");
        file = W("printui.dll");
        id = IDS_PRINTUI_DEFAULTS_LEGACY;
        break;
      case kWinVersionVista:
      case kWinVersion10: {
        WString language;
        if (!FirstPreferredLanguage(language)) return false;
        folder = FormatW(W("%s\\%s\\"), SystemDirectoryPath().c_str(), language.c_str());
        file = FormatW(W("%s.mui"), W("printui.dll"));
        id = IDS_PRINTUI_DEFAULTS;
        break;
      }
      default:
        return false;
    }
  }
  // The system's own reader unless another was installed.
  ModuleStringLoader loader = g_stringLoader.load();
  if (!loader) loader = &LoadStringW;
  const WString path = FormatW(W("%s%s"), folder.c_str(), file.c_str());
  // Only its strings are needed: the module is mapped as data, never run.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  WCHAR text[kCaptionSize] = {};
  int length = loader(module, id, text, static_cast<int>(kCaptionSize));
  FreeLibrary(module);
  if (length <= 0) return false;
  WString loaded(text, std::min<size_t>(static_cast<size_t>(length), kCaptionSize - 1));
  // The newer string starts with its placeholder and a blank.
  if (id == IDS_PRINTUI_DEFAULTS) loaded = loaded.size() > 3 ? loaded.substr(3) : WString();
  if (loaded.empty()) return false;
  caption = std::move(loaded);
  return true;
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

void SetModuleStringLoader(ModuleStringLoader loader) { g_stringLoader = loader; }

}  // namespace Otpf
