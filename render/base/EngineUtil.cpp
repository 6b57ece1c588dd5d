/*
 * Serves the engine with small helpers whose shared state is the list of loaded string modules and
 * the cached plug-in folder, both touched under the module lock. Loading a context's module asks
 * the bridge for a file name, joins it to the folder, maps the file and counts the context as a
 * holder; releasing undoes this, and the last holder unloads the file. The remaining functions
 * keep no state between calls: they query Windows or the printer's description and hand results
 * back through caller buffers or global memory.
 */
#include "render/base/EngineUtil.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <winspool.h>
#include "pf/common/LocaleHelpers.h"
#include "pf/common/Scramble.h"
#include "render/base/EngineLocks.h"
#include "render/base/KeywordReaders.h"
#include "render/bridge/DeviceModelBridge.h"

namespace Otrender {
namespace {

// One loaded resource-string module: its file name and the contexts that
// hold it. Guarded by the module lock.
struct ResourceModuleEntry {
  WString name;
  HMODULE module = nullptr;
  // Rises once per context that takes the module; at 0 the entry is erased and its module freed.
  DWORD users = 0;
};

// The list is built on first use, under the lock. Adding or erasing an entry can move the others,
// so pointers into it must not outlive the lock or a push_back.
std::vector<ResourceModuleEntry>& ResourceModules() {
  static std::vector<ResourceModuleEntry> modules;
  return modules;
}

// The plug-in's folder, read once for the module handle it belongs to.
// Guarded by the module lock.
WCHAR g_moduleDirectory[MAX_PATH + 4] = {};
// Lets UtilGetModuleDirectory notice that another module handle was attached and read the folder
// again.
HMODULE g_moduleDirectoryOf = nullptr;

// Leaves the lock on every way out of a scope, including early returns and a thrown bad_alloc.
// UtilLoadResourceModule calls UtilGetModuleDirectory while holding it, so the same thread must be
// able to enter the lock twice.
class ModuleLock {
 public:
  ModuleLock() { LockEnter(kLockModule); }
  ~ModuleLock() { LockLeave(kLockModule); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

// Ignores case, as Windows file names do, so two spellings of one name share an entry. The caller
// holds the module lock.
ResourceModuleEntry* FindModuleEntry(const WCHAR* name) {
  for (ResourceModuleEntry& entry : ResourceModules())
    if (WcsICmp(entry.name.c_str(), name) == 0) return &entry;
  return nullptr;
}

// Capability switches: a fixed answer, or a keyword compared with "True".
struct CapSwitch {
  DWORD capability;
  // Includes the leading asterisk and the closing colon, exactly as it is passed to DmGetKeyword.
  const char* keyword;  // null: `fixed` answers
  int fixed;
};
constexpr CapSwitch kCapSwitches[] = {
    {0x400, "*CapSupport_BOOKLET_ORDER_FACEUP:", 0},
    {0x800, "*CapSupport_RYOBI_FONT:", 0},
    {0x1000, "*CapSupport_HEISEI_FONT:", 0},
    {0x2000, nullptr, 0},
    {0x10000, nullptr, 1},
    {0x20000, nullptr, 1},
    {0x40000, nullptr, 1},
    {0x2000000, "*CapSupport_WKT:", 0},
    {0x4000000, "*CapSupport_TJCL_BKTP:", 0},
    {0x20000000, "*CapSupport_FONTHDR_WO_METRICS:", 0},
    {0xFFFF0024, "*CapSupport_ENABLE_SWB_INTERACTION:", 0},
    {0xFFFF0026, "*CapSupport_INTERPOSER_BY_PDL:", 0},
    {0xFFFF002A, "*CapSupport_CONST_BOXPRINT:", 0},
    {0xFFFF002D, "*CapSupport_COMBO_BKLT_FINISHING:", 0},
    {0xFFFF0035, "*CapSupport_SWITCH_BOOKLET_HEADERFOOTER:", 0},
    {0xFFFF003C, "*CapSupport_PCL_NEWSECTION_COMMAND:", 0},
};

// The configured process, by its name encoded as UtilEncodeProcessName
// encodes the first eight characters in lower case: "otviewer". This is
// obfuscation of a plug-in setting, not a secret; the name is
// recoverable by anyone who has the scramble key.
constexpr char kConfiguredProcessName[] = "BNJNpB3SUKQO0k6kDtJLpGvS";

constexpr WCHAR kUnknownUser[] = W("UnknownUser");

// Besides the ordinary space, 0x3000 is the full-width space of East Asian text.
bool IsBlank(WCHAR c) { return c == u' ' || c == 0x3000; }

// Writes "UnknownUser" when it fits and answers null.
const WCHAR* UnknownUser(WCHAR* buffer, DWORD capacity) {
  // The name has 11 characters, so a capacity of 12 is the smallest that takes it with its
  // terminator; below that the buffer becomes an empty text.
  if (capacity > WcsLen(kUnknownUser)) std::memcpy(buffer, kUnknownUser, sizeof kUnknownUser);
  else if (capacity > 0) buffer[0] = 0;
  return nullptr;
}

// The owner of the job on the printer, when it fits the buffer.
bool ReadJobOwner(HANDLE printer, DWORD jobId, WCHAR* buffer, DWORD capacity) {
  if (printer == nullptr || jobId == 0) return false;
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail; it only reports the size that the
  // second call needs.
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed == 0) return false;
  std::vector<BYTE> block(needed);
  if (!GetJobW(printer, jobId, 1, block.data(), needed, &needed)) return false;
  // pUserName points into the block, so the name has to be copied out before the vector is
  // destroyed.
  const auto* job = reinterpret_cast<const JOB_INFO_1W*>(block.data());
  if (job->pUserName == nullptr) return false;
  const size_t length = WcsLen(job->pUserName);
  // A length equal to the capacity would leave no room for the terminator, so it is refused and
  // the caller tries the next source.
  if (length == 0 || length >= capacity) return false;
  std::memcpy(buffer, job->pUserName, (length + 1) * sizeof(WCHAR));
  return true;
}

bool ReadWinlogonUser(WCHAR* buffer, DWORD capacity) {
  WString name;
  if (!Otpf::GetWinlogonDefaultUserName(name) || name.size() >= capacity) return false;
  std::memcpy(buffer, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return true;
}

}  // namespace

void UtilLoadResourceModule(EnginePdev* context) {
  // A context that already holds a module is left alone, so repeated calls count it once and one
  // release stays enough.
  if (context == nullptr || context->resourceModule != nullptr) return;
  WCHAR name[kDmResourceDllChars] = {};
  // The bridge answers bare file names only: the module never comes from
  // outside the plug-in's folder.
  if (!DmGetResourceDllName(context->pdev, name)) return;
  ModuleLock lock;
  try {
    ResourceModuleEntry* entry = FindModuleEntry(name);
    if (entry == nullptr || entry->module == nullptr) {
      WCHAR path[MAX_PATH + 4] = {};
      if (!UtilGetModuleDirectory(path, MAX_PATH + 4)) return;
      const size_t directory = WcsLen(path);
      const size_t length = WcsLen(name);
      // The buffer has room beyond MAX_PATH, so a joined path of exactly MAX_PATH characters still
      // gets its terminator.
      if (directory + length > MAX_PATH) return;
      std::memcpy(path + directory, name, (length + 1) * sizeof(WCHAR));
      // Only the string table is read: the module is mapped as data.
      HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
      if (module == nullptr) return;  // the next context tries again
      if (entry == nullptr) {
        // If the list cannot grow, nothing would remember the new module, so it is freed here
        // before giving up.
        try {
          ResourceModules().push_back(ResourceModuleEntry{WString(name), module, 0});
        } catch (const std::bad_alloc&) {
          FreeLibrary(module);
          return;
        }
        // Taken again after push_back, which may have moved the whole list.
        entry = &ResourceModules().back();
      }
      entry->module = module;
    }
    // The count and the context's handle change together under the lock; UtilFreeResourceModule
    // relies on one count for each context that holds the handle.
    ++entry->users;
    context->resourceModule = entry->module;
  } catch (const std::bad_alloc&) {
  }
}

// Finds the entry by handle, since the context keeps no file name. With two holders, the first
// call lowers the count to 1 and the second frees the module.
void UtilFreeResourceModule(EnginePdev* context) {
  if (context == nullptr || context->resourceModule == nullptr) return;
  ModuleLock lock;
  auto& modules = ResourceModules();
  for (auto entry = modules.begin(); entry != modules.end(); ++entry) {
    if (entry->module != context->resourceModule) continue;
    if (entry->users > 0) --entry->users;
    if (entry->users == 0) {
      FreeLibrary(entry->module);
      // Erasing invalidates the iterator, so the loop must end right after it.
      modules.erase(entry);
    }
    break;
  }
  // Clearing the handle makes a second release a no-op and lets the context load again.
  context->resourceModule = nullptr;
}

// The handle is borrowed: it stays valid while the context holds the module and must not be freed
// by the caller.
HMODULE UtilGetResourceModule(const EnginePdev* context) {
  return context != nullptr ? context->resourceModule : nullptr;
}

DWORD UtilResourceModuleUsers(LPCWSTR name) {
  if (name == nullptr) return 0;
  ModuleLock lock;
  const ResourceModuleEntry* entry = FindModuleEntry(name);
  return entry != nullptr ? entry->users : 0;
}

int UtilGetModuleDirectory(WCHAR* out, DWORD count) {
  if (out == nullptr || count == 0) return 0;
  ModuleLock lock;
  const HMODULE self = ModuleHandle();
  if (g_moduleDirectory[0] == 0 || g_moduleDirectoryOf != self) {
    // The old folder is dropped first, so a failure below leaves the cache empty and the next call
    // tries again.
    g_moduleDirectory[0] = 0;
    WCHAR file[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(self, file, MAX_PATH + 1);
    // A path that is too long comes back cut, with the buffer size MAX_PATH + 1 as its length, so
    // anything above MAX_PATH is refused.
    if (length == 0 || length > MAX_PATH) return 0;
    WCHAR* slash = nullptr;
    for (WCHAR* c = file; *c != 0; ++c)
      if (*c == u'\\') slash = c;
    if (slash == nullptr) return 0;
    // Cuts after the last backslash and keeps it, so "C:\a\b.dll" becomes "C:\a\" and a file name
    // can be appended directly.
    slash[1] = 0;
    std::memcpy(g_moduleDirectory, file, (WcsLen(file) + 1) * sizeof(WCHAR));
    g_moduleDirectoryOf = self;
  }
  const size_t length = WcsLen(g_moduleDirectory);
  if (length >= count) {
    out[0] = 0;
    return 0;
  }
  std::memcpy(out, g_moduleDirectory, (length + 1) * sizeof(WCHAR));
  out[count - 1] = 0;
  return 1;
}

// Adding one keeps 0 free for failure: mode 0 answers 1, and mode 3 answers 4.
int UtilGetDeviceKind(EnginePdev* context) {
  BYTE mode = 0;
  if (context == nullptr || UtilGetDeviceMode(context, &mode) != 0) return 0;
  return mode + 1;
}

// The result points into `buffer`, so it lives only as long as the buffer does. `*length` is read
// as the capacity and is not updated.
const WCHAR* UtilGetUserName(HANDLE printer, DWORD jobId, WCHAR* buffer, DWORD* length) {
  if (buffer == nullptr || length == nullptr || *length == 0) return nullptr;
  const DWORD capacity = *length;
  DWORD size = capacity;
  const bool named = GetUserNameW(buffer, &size) != FALSE;
  // A failed call, for instance because the name is longer than the buffer, takes the same path as
  // the system account.
  if (!named || WcsICmp(buffer, W("System")) == 0) {
    // The print host runs as SYSTEM: the job's owner is the user who
    // prints; the machine's default user only stands in for it.
    if (!ReadJobOwner(printer, jobId, buffer, capacity) && !ReadWinlogonUser(buffer, capacity))
      return UnknownUser(buffer, capacity);
  }
  const WCHAR* first = buffer;
  while (IsBlank(*first)) ++first;
  // A name made only of blanks counts as no name.
  if (*first == 0) return UnknownUser(buffer, capacity);
  return first;
}

int UtilQueryCapSupport(EnginePdev* context, DWORD capability) {
  for (const CapSwitch& entry : kCapSwitches) {
    if (entry.capability != capability) continue;
    // Fixed answers come before the context test, so they hold for a null context too.
    if (entry.keyword == nullptr) return entry.fixed;
    if (context == nullptr) return 0;
    char value[32] = {};
    if (!DmGetKeyword(context->pdev, entry.keyword, sizeof value, value)) return 0;
    return std::strcmp(value, "True") == 0 ? 1 : 0;
  }
  return 0;
}

// Measures first, then converts into a block of that size. "abc" needs 4 bytes with its
// terminator, and `*length` becomes 3. On failure after the argument test the outputs stay null
// and 0.
int UtilWideToAnsiAlloc(LPCWSTR text, char** out, DWORD* length) {
  if (text == nullptr || out == nullptr || length == nullptr) return 0;
  *out = nullptr;
  *length = 0;
  const UINT codePage = GetACP();
  const int bytes = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 0;
  auto* block = static_cast<char*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes)));
  if (block == nullptr) return 0;
  if (WideCharToMultiByte(codePage, 0, text, -1, block, bytes, nullptr, nullptr) <= 0) {
    GlobalFree(block);
    return 0;
  }
  *out = block;
  *length = static_cast<DWORD>(bytes - 1);
  return 1;
}

// Unlike its counterpart, it counts the terminator: "abcd" takes 10 bytes and sets `*count` to 5.
int UtilAnsiToWideAlloc(const char* text, WCHAR** out, DWORD* count) {
  if (text == nullptr || out == nullptr || count == nullptr) return 0;
  *out = nullptr;
  *count = 0;
  const UINT codePage = GetACP();
  const int chars = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (chars <= 0) return 0;
  auto* block = static_cast<WCHAR*>(GlobalAlloc(GPTR, static_cast<SIZE_T>(chars - 1) * 2 + 2));
  if (block == nullptr) return 0;
  if (MultiByteToWideChar(codePage, 0, text, -1, block, chars) <= 0) {
    GlobalFree(block);
    return 0;
  }
  *out = block;
  *count = static_cast<DWORD>(chars);
  return 1;
}

int UtilGetResourceLanguageId(const EnginePdev* context, DWORD* out) {
  if (out == nullptr) return 0;
  *out = 0;
  HMODULE module = UtilGetResourceModule(context);
  if (module == nullptr) return 0;
  // Room for four digits and the terminator; LoadStringW cuts longer text. "1033" builds up as 1,
  // 10, 103, 1033.
  WCHAR text[5] = {};
  if (LoadStringW(module, 8308, text, 5) <= 0) return 0;
  DWORD number = 0;
  for (const WCHAR* c = text; *c >= u'0' && *c <= u'9'; ++c) number = number * 10 + static_cast<DWORD>(*c - u'0');
  *out = number;
  return 1;
}

WCHAR* UtilGetProcessFileName() {
  WString name;
  try {
    if (!Otpf::GetProcessExeName(name)) return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (name.size() + 1) * sizeof(WCHAR)));
  // The terminator is not copied, because GPTR memory is already zero.
  if (copy != nullptr) std::memcpy(copy, name.c_str(), name.size() * sizeof(WCHAR));
  return copy;
}

bool UtilIsSplwow64() {
  try {
    return Otpf::IsSplwow64Process();
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int UtilEncodeProcessName(const BYTE* data, int length, char* out, int* outLength) {
  // Nine wide characters of two bytes. Base64 turns each 3 bytes into 4 characters, so 18 bytes
  // give 24.
  constexpr int kEncodedBytes = 18;
  (void)length;  // the name buffer is always 9 wide characters
  auto* work = static_cast<BYTE*>(GlobalAlloc(GPTR, kEncodedBytes + 1));
  if (work == nullptr) return -10;
  int written = 0;
  int result = Otpf::ScrambleXor(data, kEncodedBytes, work, &written, kEncodedBytes + 1);
  if (result == Otpf::SCRAMBLE_OK)
    result = Otpf::Base64Encode(work, kEncodedBytes, out, outLength, outLength != nullptr ? *outLength : 0);
  GlobalFree(work);
  return result;
}

bool UtilIsConfiguredProcess() {
  WCHAR* file = UtilGetProcessFileName();
  if (file == nullptr) return false;
  // The unused tail must stay zero, since all 18 bytes enter the encoding and leftovers would
  // change the result.
  WCHAR name[9] = {};
  // Eight characters are taken with the extension included: "otviewerx.exe" gives "otviewer" and
  // matches, while "otviewe.exe" gives "otviewe." and does not.
  for (int i = 0; i < 8 && file[i] != 0; ++i) name[i] = file[i];
  GlobalFree(file);
  CharLowerW(name);
  name[8] = 0;
  char encoded[25] = {};
  int encodedLength = sizeof encoded;
  if (UtilEncodeProcessName(reinterpret_cast<const BYTE*>(name), sizeof name, encoded, &encodedLength) != 0)
    return false;
  return std::memcmp(encoded, kConfiguredProcessName, 24) == 0;
}

int TraceMakeLogFolder(WCHAR* path) {
  if (path == nullptr) return 0;
  if (GetWindowsDirectoryW(path, MAX_PATH) == 0) return 0;
  // Keeps only the drive: "C:\Windows" becomes "C:".
  for (WCHAR* c = path; *c != 0; ++c)
    if (*c == u'\\') {
      *c = 0;
      break;
    }
  // CreateDirectoryW makes one level at a time, so the parent folder is handled before its child.
  for (const WCHAR* part : {W("\\DEBUG_LOG"), W("\\WIN2000")}) {
    const size_t length = WcsLen(path);
    const size_t add = WcsLen(part);
    if (length + add >= MAX_PATH) return 0;
    std::memcpy(path + length, part, (add + 1) * sizeof(WCHAR));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path, &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
    } else if (!CreateDirectoryW(path, nullptr)) {
      return 0;
    }
  }
  return 1;
}

// Both texts are read before either output is written, so a missing keyword leaves the caller's
// values untouched.
int UtilGetFeatureRange(PdevView* bridge, const char* feature, LONG* minimum, LONG* maximum) {
  if (bridge == nullptr || feature == nullptr || minimum == nullptr || maximum == nullptr) return 0;
  char low[64] = {};
  char high[64] = {};
  if (!DmGetOptionKeyword(bridge, feature, "*MinValue:", sizeof low, low) ||
      !DmGetOptionKeyword(bridge, feature, "*MaxValue:", sizeof high, high))
    return 0;
  *minimum = static_cast<LONG>(std::strtol(low, nullptr, 10));
  *maximum = static_cast<LONG>(std::strtol(high, nullptr, 10));
  return 1;
}

}  // namespace Otrender
