/*
 * Finds an optional client module through the registry, loads it on demand and forwards calls to
 * entry points bound by name. One process-wide Binding holds the module, its function pointers,
 * its path and the count of open connections, and the functions that use it take its lock first.
 * DocMonInitialize checks the registration, which also fills in the path that LoadLocked needs,
 * and counts a user. DocMonUninitialize lowers the count and unloads the module at zero, after
 * which the other calls find null entries and do nothing.
 */
#include "pf/common/DocMon.h"

#include <array>
#include <cstring>

#include <winreg.h>
#include "pf/common/CriticalSection2.h"
#include "pf/common/TextHelpers.h"

namespace Otpf {
namespace {

using InitializeFn = DocMonHandle (*)(int);
using UninitializeFn = int (*)(DocMonHandle);
using CreateIdFn = int (*)(DocMonHandle, char*, int);
using SetDataFn = int (*)(DocMonHandle, const void*);
using ExecFn = int (*)(DocMonHandle);

// Passed to the client as the buffer size, so callers of the identifier functions must supply at
// least this many bytes.
constexpr size_t kIdSize = 64;

// The entry points, bound in this order; the first 14 are required.
enum EntryPoint {
  // These values index both the bound entries and kEntryPointNames, so the two lists must keep the
  // same order. A mismatch would call the wrong function without any error.
  kSetGroupStyle,
  kCreateJobId,
  kSetJobId,
  kUnInitializeDocMon,
  kInitializeDocMon,
  kSetDestinationCount,
  kSetPortName,
  kSetFriendlyName,
  kSetParamStyle,
  kCreateClientId,
  kExecDocMon,
  kExecDocMonPreferences,
  kSetJobDestinations,
  kSetTdmData,
  kExecDocMonWithStatus,
  kExecDocMonPreferencesWithStatus,
  kSetTdmDataEx,
  kEntryPointCount
};
// Index 13, kSetTdmData, is the last required entry; the three after it may stay null.
constexpr size_t kRequiredCount = 14;
constexpr std::array<const char*, kEntryPointCount> kEntryPointNames = {
    "TdmSetGroupStyle",         "TdmCreateJobId",         "TdmSetJobId",
    "TdmUnInitializeDocMon",    "TdmInitializeDocMon",    "TdmSetDestinationCount",
    "TdmSetPortName",           "TdmSetFriendlyName",     "TdmSetParamStyle",
    "TdmCreateClientId",        "TdmExecDocMon",          "TdmExecDocMonPreferences",
    "TdmSetJobDestinations",    "TdmSetTdmData",          "TdmExecDocMonWithStatus",
    "TdmExecDocMonPreferencesWithStatus", "TdmSetTdmDataEx",
};

// The user count follows connections, not loads: a module loaded through LoadDocMonClient leaves
// it at 0.
struct Binding {
  CCriticalSection2 lock;
  HMODULE module = nullptr;
  int users = 0;
  std::array<FARPROC, kEntryPointCount> entries{};
  bool hasDataEx = false;
  char modulePath[128] = {};
};

Binding& State() {
  static Binding binding;
  return binding;
}

template <class Fn>
Fn Entry(const Binding& binding, EntryPoint which) {
  // Nothing checks that Fn matches the real signature. A missing entry comes back as a null
  // pointer, which callers test before the call.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(binding.entries[which]));
}

// Copies a text field as the older record wants it: at most the field size
// minus one characters, always terminated.
template <size_t To, size_t From>
void CopyText(char (&to)[To], const char (&from)[From]) {
  // strnlen stops at the end of the field, so a source without a terminator is not read past. A
  // full field of 260 characters going into 260 is cut to 259 plus the zero.
  size_t length = strnlen(from, From);
  if (length > To - 1) length = To - 1;
  std::memcpy(to, from, length);
  to[length] = 0;
}

void UnloadLocked(Binding& binding) {
  if (binding.module) FreeLibrary(binding.module);
  binding.module = nullptr;
  // The pointers lead into the freed module, so they must go with it; the wrappers take a null
  // entry to mean that nothing is loaded.
  binding.entries.fill(nullptr);
  binding.hasDataEx = false;
}

bool MarkerFileExists(const char* path) {
  WString wide = AnsiToWide(path);
  if (wide.empty()) return false;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Under the binding's lock: reads the registration into the module path.
bool ReadRegistration(Binding& binding) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kDocMonKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return false;
  bool registered = false;
  char marker[260] = {};
  // One byte less than the zeroed buffer, so the text ends in a zero even when the stored value
  // has none.
  LONG markerSize = sizeof(marker) - 1;
  if (RegQueryValueA(key, nullptr, marker, &markerSize) == ERROR_SUCCESS) {
    marker[sizeof(marker) - 1] = 0;
    if (MarkerFileExists(marker)) {
      char path[sizeof(binding.modulePath)] = {};
      DWORD type = 0;
      // At most 127 bytes fit. A longer value makes the query fail, and the client then counts as
      // not registered.
      DWORD size = sizeof(path) - 1;
      if (RegQueryValueExA(key, "TdmApi", nullptr, &type, reinterpret_cast<LPBYTE>(path), &size) == ERROR_SUCCESS &&
          (type == REG_SZ || type == REG_EXPAND_SZ)) {
        path[sizeof(path) - 1] = 0;
        // The stored path changes only after every check has passed; a failed read leaves the
        // earlier one in place.
        std::memcpy(binding.modulePath, path, sizeof(path));
        registered = true;
      }
    }
  }
  RegCloseKey(key);
  return registered;
}

HMODULE LoadLocked(Binding& binding, int* loadCode) {
  HMODULE module = LoadLibraryA(binding.modulePath);
  if (!module) {
    // A module that cannot be loaded gives code 0, the same as success; only the null result tells
    // them apart.
    if (loadCode) *loadCode = 0;
    return nullptr;
  }
  // Stored before the entries are bound, so that UnloadLocked can free the module if a required
  // one is missing.
  binding.module = module;
  for (size_t i = 0; i < kEntryPointCount; ++i) {
    binding.entries[i] = GetProcAddress(module, kEntryPointNames[i]);
    if (!binding.entries[i] && i < kRequiredCount) {
      UnloadLocked(binding);
      if (loadCode) *loadCode = kDocMonMissingEntryPoint;
      return nullptr;
    }
  }
  binding.hasDataEx = binding.entries[kSetTdmDataEx] != nullptr;
  if (loadCode) *loadCode = 0;
  return module;
}

int CreateId(DocMonHandle client, char* buffer, EntryPoint which) {
  if (!buffer) return 0;
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  auto create = Entry<CreateIdFn>(binding, which);
  if (!create) return 0;
  int result = create(client, buffer, static_cast<int>(kIdSize));
  // The client may fill all 64 bytes; this leaves 63 characters and a terminator.
  buffer[kIdSize - 1] = 0;
  return result;
}

}  // namespace

bool IsDocMonRegistered() {
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  return ReadRegistration(binding);
}

int GetWin32PlatformKind() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return 0;
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32_NT: return 3;
    case VER_PLATFORM_WIN32_WINDOWS: return 2;
    default: return 0;
  }
}

int GetDocMonAvailability(int platformKind) {
  if (platformKind != 2 && platformKind != 3) return 0;
  return IsDocMonRegistered() ? 2 : 0;
}

HMODULE LoadDocMonClient(int* loadCode) {
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  return LoadLocked(binding, loadCode);
}

void DocMonUnload(HMODULE module) {
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  // Unloading the bound module drops all connections at once, so a later DocMonUninitialize finds
  // no users and answers 0. A different module is simply freed.
  if (module && module == binding.module) {
    UnloadLocked(binding);
    binding.users = 0;
  } else if (module) {
    FreeLibrary(module);
  }
}

DocMonHandle DocMonInitialize(int argument, int* loadCode) {
  const int platform = GetWin32PlatformKind();
  // Returns before the load code is touched. The registration check also refreshes the module path
  // used by the load below.
  if (platform == 0 || GetDocMonAvailability(platform) == 0) return nullptr;
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  // A module already loaded by LoadDocMonClient is reused here, and the load code is then left
  // alone.
  if (binding.users == 0 && !binding.module && !LoadLocked(binding, loadCode)) return nullptr;
  auto initialize = Entry<InitializeFn>(binding, kInitializeDocMon);
  if (!initialize) return nullptr;
  ++binding.users;
  DocMonHandle client = initialize(argument);
  if (client) return client;
  // Takes back the count made before the call. A refused first connection goes from 1 to 0 and
  // unloads; a refused third goes from 3 to 2 and the module stays for the others.
  if (--binding.users == 0) UnloadLocked(binding);
  return nullptr;
}

DocMonHandle DocMonInitializeSimple(int argument) { return DocMonInitialize(argument, nullptr); }

int DocMonUninitialize(DocMonHandle client) {
  if (!client) return 0;
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  if (binding.users <= 0) return 0;
  int result = 0;
  if (auto uninitialize = Entry<UninitializeFn>(binding, kUnInitializeDocMon)) result = uninitialize(client);
  // Must follow the client's own call, whose code lies in the module being freed.
  if (--binding.users == 0) UnloadLocked(binding);
  return result;
}

int DocMonCreateJobId(DocMonHandle client, char* buffer) { return CreateId(client, buffer, kCreateJobId); }

int DocMonCreateClientId(DocMonHandle client, char* buffer) { return CreateId(client, buffer, kCreateClientId); }

int DocMonSetData(DocMonHandle client, const DocMonRecordHead* record) {
  if (!record) return 0;
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  if (binding.hasDataEx) {
    if (auto setDataEx = Entry<SetDataFn>(binding, kSetTdmDataEx)) return setDataEx(client, record);
    return 0;
  }
  auto setData = Entry<SetDataFn>(binding, kSetTdmData);
  if (!setData) return 0;
  // For two destinations this is 2 * 660 + 536 = 1856 bytes. The cast makes the multiplication run
  // in SIZE_T.
  const SIZE_T bytes = static_cast<SIZE_T>(record->count) * sizeof(TdmDataEntry) + sizeof(TdmDataHead);
  auto* block = static_cast<TdmDataHead*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes));
  if (!block) return 0;
  ConvertJobDestinations(record, block);
  int result = setData(client, block);
  // The block lives only for the duration of the client's call.
  GlobalFree(block);
  return result;
}

void DocMonExec(DocMonHandle client) {
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  if (auto exec = Entry<ExecFn>(binding, kExecDocMon)) exec(client);
}

void ConvertJobDestinations(const DocMonRecordHead* record, TdmDataHead* block) {
  if (!record || !block) return;
  block->count = record->count;
  block->kind = record->kind == 3 ? 2 : 0;
  block->value = record->value;
  CopyText(block->textA, record->textA);
  CopyText(block->textB, record->textB);
  auto* entries = reinterpret_cast<TdmDataEntry*>(reinterpret_cast<BYTE*>(block) + sizeof(TdmDataHead));
  block->entries = entries;
  const DocMonDestinationEntry* from = record->destinations;
  if (!from) return;
  // The older entry has no room for the staple, delay and document fields, so they are dropped.
  for (UINT32 i = 0; i < record->count; ++i) {
    TdmDataEntry& to = entries[i];
    to.size = sizeof(TdmDataEntry);
    to.type = from[i].type == 6 ? 1 : 0;
    to.value = from[i].value;
    CopyText(to.textC, from[i].textC);
    CopyText(to.textD, from[i].textD);
    CopyText(to.textE, from[i].textE);
    CopyText(to.textF, from[i].textF);
    CopyText(to.textG, from[i].textG);
  }
}

int DocMonUseCount() {
  Binding& binding = State();
  CCriticalSection2::CScope scope(binding.lock);
  return binding.users;
}

}  // namespace Otpf
