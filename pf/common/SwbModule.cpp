/*
 * Loads an installed DLL at run time and forwards calls to its OTSWB_ exports. SwbCreateHandle
 * reads the path from the registry, loads the module and records the new handle with that load;
 * later wrappers find their export through EntryOf, and SwbReleaseHandle drops the record, lets
 * the module release the handle and frees the load. One process-wide SwbState, guarded by its
 * lock, carries the loader functions, the handle table and the source of the warning's texts. The
 * lock covers lookups but not the calls into the module, so an open dialog does not hold up other
 * threads.
 */
#include "pf/common/SwbModule.h"

#include <cstring>
#include <map>
#include <vector>

#include <winreg.h>
#include "pf/common/CriticalSection2.h"

namespace Otpf {
namespace {

using LoadLibraryExAFn = HMODULE (*)(LPCSTR, HANDLE, DWORD);
using FreeLibraryFn = BOOL (*)(HMODULE);
using GetProcAddressFn = FARPROC (*)(HMODULE, LPCSTR);

using CreateHandleFn = SwbHandle (*)(const char*, const char*, const char*, UINT32);
using HandleFn = int (*)(SwbHandle);
using DisplayUIFn = int (*)(SwbHandle, HWND, BYTE*, UINT32, int*);
using SetSettingsFn = int (*)(SwbHandle, const BYTE*, UINT32, const BYTE*, int);
using CheckConflictFn = int (*)(SwbHandle, SwbDriverSetting*, const BYTE*, UINT32, HWND);
using IdListFn = int (*)(SwbHandle, SwbDriverSetting*);

constexpr WCHAR kWarningCaption[] = W("警告");
constexpr WCHAR kWarningText[] = W("予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。");

struct SwbState {
  CCriticalSection2 lock;
  LoadLibraryExAFn loadLibraryEx = nullptr;
  FreeLibraryFn freeLibrary = nullptr;
  GetProcAddressFn getProcAddress = nullptr;
  // The module load that belongs to each open handle.
  std::multimap<SwbHandle, HMODULE> handles;
  std::shared_ptr<IResourceHandler> resources;
  WString modules;
};

// The function-local static is built at the first call, and the language makes that initialization
// happen once even when threads race for it.
SwbState& State() {
  static SwbState state;
  return state;
}

// A null FARPROC stays null through both casts, which is what lets the wrappers test the typed
// pointer for a missing export.
template <class Fn>
Fn As(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
}

bool ReadInstallPath(char (&path)[256]) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSwbKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  // One byte of the zeroed buffer is held back, so a value stored without its terminator still
  // ends: 255 bytes fill indexes 0 to 254 and index 255 stays 0. A longer value makes the query
  // fail, and the path counts as absent.
  DWORD size = sizeof(path) - 1;
  std::memset(path, 0, sizeof(path));
  bool ok = RegQueryValueExA(key, "DRVIFInstallPath", nullptr, &type, reinterpret_cast<LPBYTE>(path), &size) ==
                ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ);
  path[sizeof(path) - 1] = 0;
  RegCloseKey(key);
  return ok && path[0] != 0;
}

// The entry point of the module that holds the handle, or null.
FARPROC EntryOf(SwbHandle handle, const char* name) {
  SwbState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  if (!handle || !state.getProcAddress) return nullptr;
  auto it = state.handles.find(handle);
  if (it == state.handles.end()) return nullptr;
  // The address is used after the lock is gone, so a caller must not release the handle while
  // another call through it is still running.
  return state.getProcAddress(it->second, name);
}

}  // namespace

// Publishes the three loader functions together or not at all. Once they are set, later calls
// return at the first check.
bool ResolveKernelLoader() {
  SwbState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  if (state.loadLibraryEx && state.freeLibrary && state.getProcAddress) return true;
  HMODULE kernel = GetModuleHandleA("KERNEL32");
  if (kernel) {
    state.loadLibraryEx = As<LoadLibraryExAFn>(GetProcAddress(kernel, "LoadLibraryExA"));
    state.freeLibrary = As<FreeLibraryFn>(GetProcAddress(kernel, "FreeLibrary"));
    state.getProcAddress = As<GetProcAddressFn>(GetProcAddress(kernel, "GetProcAddress"));
  }
  if (state.loadLibraryEx && state.freeLibrary && state.getProcAddress) return true;
  // A partial result is wiped, so a null getProcAddress in EntryOf reliably means that nothing was
  // resolved.
  state.loadLibraryEx = nullptr;
  state.freeLibrary = nullptr;
  state.getProcAddress = nullptr;
  return false;
}

bool FileExistsA(const char* path) {
  if (!path || !path[0]) return false;
  // Existence is tested by opening the file for reading, so a file that cannot be opened that way,
  // or a directory, counts as absent.
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

bool ContainsQuotedName(const std::string& name, std::string_view text) {
  // An empty name would become two bare quotation marks and match an empty entry in the list.
  if (name.empty()) return false;
  // The whole quoted name: a name inside a longer listed name does not count.
  const std::string quoted = "\"" + name + "\"";
  return text.find(quoted) != std::string_view::npos;
}

bool ContainsQuotedName(const char* name, const char* text) {
  // Building a std::string from a null pointer is undefined, so nulls are turned away before the
  // other overload is called.
  if (!name || !text) return false;
  return ContainsQuotedName(std::string(name), std::string_view(text));
}

bool IsSwbModuleInstalled() {
  char path[256];
  return ReadInstallPath(path) && FileExistsA(path);
}

bool IsPrinterEnabledForSwb(const char* driverName) {
  if (!driverName || !driverName[0]) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSwbKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  HKEY printers = nullptr;
  LSTATUS opened = RegOpenKeyExA(key, "PRINTERS", 0, KEY_READ, &printers);
  // The subkey handle does not depend on its parent, so the parent can be closed before the result
  // is looked at.
  RegCloseKey(key);
  if (opened != ERROR_SUCCESS) return false;

  bool enabled = false;
  DWORD values = 0;
  DWORD longestName = 0;
  DWORD longestData = 0;
  if (RegQueryInfoKeyA(printers, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName,
                       &longestData, nullptr, nullptr) == ERROR_SUCCESS) {
    // The registry reports the longest name without its terminator, hence the extra character. The
    // extra data byte keeps the buffer from being empty.
    std::vector<char> name(longestName + 1);
    std::vector<char> data(longestData + 1);
    for (DWORD index = 0; index < values && !enabled; ++index) {
      // Both lengths go in as capacity and come back as the size used, so they are set anew for
      // each value; otherwise a short value would shrink the room for the next.
      DWORD nameLength = static_cast<DWORD>(name.size());
      DWORD dataSize = static_cast<DWORD>(data.size());
      DWORD type = 0;
      if (RegEnumValueA(printers, index, name.data(), &nameLength, nullptr, &type,
                        reinterpret_cast<LPBYTE>(data.data()), &dataSize) != ERROR_SUCCESS)
        break;
      const std::string valueName(name.data(), nameLength);
      const std::string_view listed(data.data(), std::min<size_t>(dataSize, data.size()));
      // TYPE_1 passes, with six characters and a digit at index 5. TYPE_ is too short, and XTYPE_5
      // has the underscore at index 5.
      enabled = valueName.find("TYPE_") != std::string::npos && valueName.size() >= 6 && valueName[5] >= '0' &&
                valueName[5] <= '9' && ContainsQuotedName(std::string(driverName), listed);
    }
  }
  RegCloseKey(printers);
  return enabled;
}

SwbHandle SwbCreateHandle(const char* printerName, const char* driverName, const char* text, UINT32 number) {
  char path[256];
  if (!ReadInstallPath(path) || !ResolveKernelLoader()) return nullptr;
  SwbState& state = State();
  // With a full path, this flag makes the loader look for the module's own dependencies in the
  // module's directory first.
  HMODULE module = state.loadLibraryEx(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return nullptr;
  SwbHandle handle = nullptr;
  if (auto create = As<CreateHandleFn>(state.getProcAddress(module, "OTSWB_CreateHandle")))
    handle = create(printerName, driverName, text, number);
  // A missing create export and a refused handle end alike: the load just made is undone, so a
  // failed create leaves no entry and no extra load.
  if (!handle) {
    state.freeLibrary(module);
    return nullptr;
  }
  CCriticalSection2::CScope scope(state.lock);
  // A multimap accepts equal keys, so if the module returns the same value from two creates, both
  // loads are recorded and two releases free them both.
  state.handles.emplace(handle, module);
  return handle;
}

int SwbReleaseHandle(SwbHandle handle) {
  SwbState& state = State();
  HMODULE module = nullptr;
  {
    CCriticalSection2::CScope scope(state.lock);
    auto it = state.handles.find(handle);
    if (it == state.handles.end()) return 0;
    module = it->second;
    // The entry goes before the module is called, so a second release of the same handle finds
    // nothing, returns 0 and cannot free the load twice.
    state.handles.erase(it);
  }
  int result = 0;
  if (auto release = As<HandleFn>(state.getProcAddress(module, "OTSWB_ReleaseHandle"))) result = release(handle);
  // This comes last because the release function just called lives in the module's code.
  state.freeLibrary(module);
  return result;
}

int SwbDisplayUI(SwbHandle handle, HWND parent, BYTE* settings, UINT32 size, int* enabled) {
  int result = -1;
  if (auto display = As<DisplayUIFn>(EntryOf(handle, "OTSWB_DisplayUI")))
    result = display(handle, parent, settings, size, enabled);
  // The value -1 stands for a missing export or unknown handle as well as for a failure reported
  // by the module. The warning needs a parent window; without one the failure is silent.
  if (result != -1) return result;
  if (parent) ShowSwbWarning(parent);
  return -1;
}

int SwbGetSizeOfSettings(SwbHandle handle) {
  auto get = As<HandleFn>(EntryOf(handle, "OTSWB_GetSizeOfSettings"));
  return get ? get(handle) : -1;
}

int SwbSetSwbSettings(SwbHandle handle, const BYTE* first, UINT32 firstSize, const BYTE* second, int secondSize) {
  auto set = As<SetSettingsFn>(EntryOf(handle, "OTSWB_SetSWBSettings"));
  // Calls that hand data over fail with 0, whereas sizes and counts fail with -1, which leaves 0
  // free as a real answer.
  return set ? set(handle, first, firstSize, second, secondSize) : 0;
}

int SwbCheckConflict(SwbHandle handle, SwbDriverSetting* ids, const BYTE* settings, UINT32 size, HWND parent) {
  int result = -1;
  if (auto check = As<CheckConflictFn>(EntryOf(handle, "OTSWB_CheckConflict")))
    result = check(handle, ids, settings, size, parent);
  if (result != -1) return result;
  if (parent) ShowSwbWarning(parent);
  return -1;
}

int SwbGetNumOfIDs(SwbHandle handle) {
  auto get = As<HandleFn>(EntryOf(handle, "OTSWB_GetNumOfIDs"));
  return get ? get(handle) : -1;
}

int SwbGetIDList(SwbHandle handle, SwbDriverSetting* ids) {
  auto get = As<IdListFn>(EntryOf(handle, "OTSWB_GetIDList"));
  return get ? get(handle, ids) : 0;
}

int SwbSetDriverSettings(SwbHandle handle, SwbDriverSetting* ids) {
  auto set = As<IdListFn>(EntryOf(handle, "OTSWB_SetDriverSettings"));
  return set ? set(handle, ids) : 0;
}

int SwbGetNumOfOutputs(SwbHandle handle) {
  auto get = As<HandleFn>(EntryOf(handle, "OTSWB_GetNumOfOutputs"));
  return get ? get(handle) : -1;
}

void SetSwbWarningResources(std::shared_ptr<IResourceHandler> resources, const WString& modules) {
  SwbState& state = State();
  CCriticalSection2::CScope scope(state.lock);
  // Handler and module list change under one lock, so ShowSwbWarning cannot pair a new handler
  // with an old list. A null handler brings the built-in texts back.
  state.resources = std::move(resources);
  state.modules = modules;
}

void ShowSwbWarning(HWND parent) {
  std::shared_ptr<IResourceHandler> resources;
  WString modules;
  {
    SwbState& state = State();
    CCriticalSection2::CScope scope(state.lock);
    // The copied pointer keeps the handler alive while strings are loaded, even if it is replaced
    // meanwhile. Leaving the lock first also keeps the modal box from blocking other threads.
    resources = state.resources;
    modules = state.modules;
  }
  WString caption = kWarningCaption;
  WString text = kWarningText;
  if (resources) {
    WString loaded;
    if (resources->LoadStringFromList(modules, IDS_SWB_WARNING_CAPTION, loaded) && !loaded.empty()) caption = loaded;
    // Caption and text fall back separately. Clearing in between keeps the caption from turning up
    // as the text if the second load reports success without writing.
    loaded.clear();
    if (resources->LoadStringFromList(modules, IDS_SWB_WARNING_TEXT, loaded) && !loaded.empty()) text = loaded;
  }
  MessageBoxW(parent, text.c_str(), caption.c_str(), MB_ICONEXCLAMATION);
}

int SwbCallSetJobInfo(SwbHandle handle, const void* record) {
  using SetJobInfoFn = int (*)(SwbHandle, const void*);
  auto set = As<SetJobInfoFn>(EntryOf(handle, "OTSWB_SetJobInfo"));
  return set ? set(handle, record) : 0;
}

int SwbCallAddSW(SwbHandle handle, const char* jobFile, const char* outputFile, const char* facts, int number) {
  using AddSWFn = int (*)(SwbHandle, const char*, const char*, const char*, int);
  auto add = As<AddSWFn>(EntryOf(handle, "OTSWB_AddSW"));
  return add ? add(handle, jobFile, outputFile, facts, number) : 0;
}

}  // namespace Otpf
