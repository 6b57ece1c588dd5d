/*
 * Answers questions about the process's surroundings: the Windows version, which kind of printer
 * sheet is being opened, and how far the process is restricted. ComputeUIMode turns a sheet kind
 * into a load event; for kind 1 it compares the sheet's title with the caption that
 * LoadPrintUICaption reads from the print UI's language file, and then with built-in captions. The
 * version decides where that file lies and which string is read. Version answers and the string
 * loader are shared by all threads through atomics; the other answers are worked out at each call.
 */
#include "pf/common/ProcessEnvironment.h"

#include <array>
#include <atomic>
#include <vector>

#include <winreg.h>
#include "pf/common/LoadEvent.h"

namespace Otpf {
namespace {

// Cached version answers: -1 unknown, else 0 or 1.
std::atomic<int> g_isXP{-1};
std::atomic<int> g_isVista{-1};
std::atomic<int> g_is10{-1};
std::atomic<ModuleStringLoader> g_stringLoader{nullptr};

// Two threads may both find -1 and both ask the system; they store the same answer, so no lock is
// needed.
bool Cached(std::atomic<int>& cache, int major, int minor) {
  int value = cache.load();
  if (value < 0) {
    value = IsWindowsVersionOrGreater(major, minor) ? 1 : 0;
    cache.store(value);
  }
  return value == 1;
}

constexpr size_t kCaptionSize = 260;

// The print UI's own words for its printing-defaults sheet, when its
// language file cannot be read, in search order.
constexpr std::array<const WCHAR*, 2> kDefaultsCaptions = {W("標準の設定"), W("Printing Defaults")};

// The base name of a module file: no folder, no extension.
WString BaseName(const WString& path) {
  // Only the last dot counts: "C:\dir\a.b.dll" gives "a.b". Without a slash the whole text is
  // taken as the name.
  size_t slash = path.find_last_of(u"\\/");
  WString name = slash == WString::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot != WString::npos) name.resize(dot);
  return name;
}

WString WindowsDirectoryPath() {
  WCHAR buffer[MAX_PATH] = {};
  UINT length = GetWindowsDirectoryW(buffer, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
  // more means there is no usable path.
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
  // The list is a run of zero-terminated names, so the assignment below stops after the first:
  // "ja-JP", 0, "en-US", 0, 0 gives "ja-JP".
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
  // The minor number counts only when the major numbers are equal, so version 10.0 passes a test
  // for 6.1 although 0 is less than 1.
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask) != FALSE;
}

bool IsXPOrGreater() { return Cached(g_isXP, 5, 1); }
bool IsVistaOrGreater() { return Cached(g_isVista, 6, 0); }
bool IsWindows10OrGreater() { return Cached(g_is10, 10, 0); }

// Makes the next checks ask the system again; without it, a version change within the process
// would go unnoticed once an answer is cached.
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
  // Every 6.x version falls in this class, whatever its minor number.
  if (info.dwMajorVersion == 6) return kWinVersionVista;
  return IsWindows10OrGreater() ? kWinVersion10 : kWinVersionUnknown;
}

int ComputeUIMode(HWND sheet, int kind, const WCHAR* printerName) {
  // Before XP the given kind is not taken as it stands. Outside the shell each kind becomes 2,
  // document properties; inside it, 2 becomes 1, so the sheet's title then decides between
  // defaults and preferences.
  if (!IsXPOrGreater()) {
    if (!IsShellOwnedWindow(sheet))
      kind = 2;
    else if (kind == 2)
      kind = 1;
  }
  switch (kind) {
    case 0: return kLoadPrinterProperties;
    case 1: return IsPrintingDefaultsSheet(sheet, printerName) ? kLoadPrintingDefaults : kLoadPrintingPreferences;
    case 2: return kLoadDocumentProperties;
    case 3: return kLoadPrintTime;
    case 4: return kLoadNamedSetting;
    default: return kLoadNone;
  }
}

bool IsShellOwnedWindow(HWND window) {
  if (!window) return false;
  HWND top = window;
  // The topmost window is the one that tells who opened the sheet, as windows further down may
  // belong to other modules.
  for (HWND parent = GetParent(top); parent; parent = GetParent(top)) top = parent;
  auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrW(top, GWLP_HINSTANCE));
  WCHAR path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  return BaseName(WString(path, length)) == W("SHELL32");
}

bool IsPrintingDefaultsSheet(HWND window, const WCHAR* printerName) {
  WCHAR buffer[kCaptionSize] = {};
  // The caption of the highest window of the chain that still has a parent:
  // the sheet's frame, titled by the program that opened the sheet.
  for (HWND current = window; current;) {
    HWND parent = GetParent(current);
    if (!parent) break;
    // Each step overwrites the buffer. For a chain A, B, C with C on top, A and then B are read
    // and B's caption stays. A window with no parent leaves the title empty, which matches no
    // caption.
    GetWindowTextW(current, buffer, static_cast<int>(kCaptionSize));
    current = parent;
  }
  const WString title = buffer;
  const WString name = printerName != nullptr ? WString(printerName) : WString();
  WString system;
  if (LoadPrintUICaption(system) && IsPrintingDefaultsTitle(title, name, system)) return true;
  // These are tried even when the system's caption was read but did not match.
  for (const WCHAR* builtIn : kDefaultsCaptions)
    if (IsPrintingDefaultsTitle(title, name, builtIn)) return true;
  return false;
}

bool IsPrintingDefaultsTitle(const WString& title, const WString& printerName, const WString& caption) {
  if (caption.empty()) return false;
  // The print UI titles the sheet with the printer's name, a blank and its
  // own words; the whole title must be that, so that no part of a name a
  // user chose can stand for the print UI's words.
  if (printerName.empty()) return title == caption;
  // For the printer "Lab" and "Printing Defaults" the title must have 3 + 1 + 17 = 21 characters,
  // with the blank at index 3 and the caption from index 4. The size is tested first, which keeps
  // the index in range.
  return title.size() == printerName.size() + 1 + caption.size() && title.compare(0, printerName.size(), printerName) == 0 &&
         title[printerName.size()] == u' ' && title.compare(printerName.size() + 1, WString::npos, caption) == 0;
}

// A MultiUILanguageID value of the user takes precedence over the version in choosing folder, file
// and string. On failure caption is left empty, which IsPrintingDefaultsTitle never matches.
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
    // One character is held back and stays zero, because registry text need not be stored with its
    // terminator.
    DWORD size = sizeof(value) - sizeof(WCHAR);
    if (RegQueryValueExW(key, W("MultiUILanguageID"), nullptr, &type, reinterpret_cast<LPBYTE>(value), &size) ==
            ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ))
      multiLanguage = value;
    RegCloseKey(key);
  }
  if (!multiLanguage.empty()) {
    // The value is read as hexadecimal: "00000411" becomes 0x411 and gives the folder name "0411".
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
  // The count is capped at 259, so that a larger one from an installed loader cannot read past the
  // buffer.
  WString loaded(text, std::min<size_t>(static_cast<size_t>(length), kCaptionSize - 1));
  // The newer string starts with its placeholder and a blank.
  if (id == IDS_PRINTUI_DEFAULTS) loaded = loaded.size() > 3 ? loaded.substr(3) : WString();
  if (loaded.empty()) return false;
  caption = std::move(loaded);
  return true;
}

// The answer of ieframe.dll is preferred. If its function is absent, or fails without setting the
// flag, a low integrity level decides instead; if the module cannot be loaded, the result is false
// at once.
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
  // The thread's token comes first, so a thread that impersonates is judged by the identity it has
  // taken on; other threads have none and use the process token.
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
          // The level is the last part of the SID. Values between the named levels count as the
          // lower one: 0x1000 is low, 0x2100 still medium, 0x4000 high.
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

// Takes effect at the next LoadPrintUICaption; null brings LoadStringW back.
void SetModuleStringLoader(ModuleStringLoader loader) { g_stringLoader = loader; }

}  // namespace Otpf
