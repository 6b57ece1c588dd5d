/*
 * Binds two outside modules at run time and calls into one of them. The job-owner path starts at
 * GetJobOwnerString, which picks an entry point from the options, has Load bind the module on
 * first need, and lets that module write into the caller's buffer. The printer resource module
 * sits in one process-wide state behind a lock, so its load, read and free functions can be called
 * from several threads.
 */
#include "pf/ddm/JobOwnerModule.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "pf/common/PlugInModule.h"
#include "pf/common/ProcessState.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DeviceDescription.h"
#include "pf/layout/ResourceAccess.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"
#include "pf/ps/common/DebugLog.h"

namespace Otpf {

namespace {

// The module's entry points take the output capacity as a 16-bit number.
WORD CapacityWord(size_t capacity) { return static_cast<WORD>(std::min<size_t>(capacity, 0xFFFF)); }

constexpr UINT kPrinterModuleNameId = 2;

// The module can be set while the entry is null: that is the state after loading a file that lacks
// the entry point, and LoadPrinterResourceModule then tries again.
struct PrinterResourceState {
  ~PrinterResourceState() {
    if (module != nullptr) FreeLibrary(module);
  }
  std::mutex lock;
  HMODULE module = nullptr;
  FARPROC entry = nullptr;
};

// Kept past static destruction; released (freeing the module it loaded)
// with the plug-in's module.
CProcessWide<PrinterResourceState> g_resource;

PrinterResourceState& PrinterResource() { return g_resource.Get(); }

}  // namespace

// Success means only that the module is in memory. An entry point it lacks stays null, so test
// each pointer before calling it.
bool JobOwnerStringModule::Load() {
  if (m_module) return true;
  if (!m_manager) return false;
  std::string name;
  if (FAILED(Otpf::GetGlobalAttributeString(*m_manager, "*DHDLL:", name))) return false;
  const WString wideName = Utf8ToWide(name);
  // The description names a module beside the plug-in, never a path elsewhere.
  if (!CResourceAccess::IsPlainFileName(wideName)) return false;
  // No separator is added here, so the folder must already end in one.
  const WString folder = GetPlugInFolder();
  if (folder.empty()) return false;
  const WString path = folder + wideName;
  // With a full path, this flag makes the loader look for the module's own dependencies in the
  // module's folder instead of the host program's.
  m_module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m_module) return false;
  m_pfnIsValidJobOwnerStringCodeAndLengthW = GetProcAddress(m_module, "DHIsValidJobOwnerStringCodeAndLengthW");
  m_pfnFromInputW = pal::ProcCast<PFN_DHGetTJCLStringOfJobOwnerFromInputW>(
      GetProcAddress(m_module, "DHGetTJCLStringOfJobOwnerFromInputW"));
  m_pfnFromUserHostName = pal::ProcCast<PFN_DHGetTJCLStringOfJobOwnerStringFromUserHostName>(
      GetProcAddress(m_module, "DHGetTJCLStringOfJobOwnerStringFromUserHostName"));
  m_pfnHostAddress =
      pal::ProcCast<PFN_DHGetTJCLStringOfHostAddress>(GetProcAddress(m_module, "DHGetTJCLStringOfHostAddress"));
  m_pfnNup = GetProcAddress(m_module, "DHGetTJCLStringOfNup");
  return true;
}

// The pointers lead into the module, so they are cleared along with it. Calling this twice does no
// harm, and Load can bind again afterwards.
void JobOwnerStringModule::Free() {
  m_pfnIsValidJobOwnerStringCodeAndLengthW = nullptr;
  m_pfnFromInputW = nullptr;
  m_pfnFromUserHostName = nullptr;
  m_pfnHostAddress = nullptr;
  m_pfnNup = nullptr;
  if (m_module) FreeLibrary(m_module);
  m_module = nullptr;
}

bool JobOwnerStringModule::GetJobOwnerString(char* output, size_t capacity) {
  if (!output || capacity == 0) return false;
  output[0] = '\0';
  if (!m_manager) return false;
  std::string how;
  // The user option counts only when the admin option can't be read. An admin value of "Other"
  // ends in false even if the user option says "LoginName".
  if (FAILED(m_manager->GetOptionString("SpecifyJobOwnerName_Admin", how)))
    m_manager->GetOptionString("SpecifyJobOwnerName_User", how);
  // Capped, not just cast: a capacity of 65536 is passed as 65535, where a bare cast would give 0.
  WORD size = CapacityWord(capacity);
  WORD result = 0;
  BOOL answer = FALSE;
  if (how == "LoginName") {
    if (!Load() || !m_pfnFromUserHostName) return false;
    answer = m_pfnFromUserHostName(5, 1, nullptr, output, &size, &result);
  } else if (how == "EnterName") {
    WString name;
    // Read before Load, so a job without an entered name never loads the module.
    if (FAILED(Otpf::GetOptionWide(*m_manager, "JobOwnerName_User", name))) return false;
    if (!Load() || !m_pfnFromInputW) return false;
    answer = m_pfnFromInputW(5, name.c_str(), 1, nullptr, output, &size, &result);
  } else {
    return false;
  }
  // The module writes into the caller's buffer; its end is ours to keep.
  output[capacity - 1] = '\0';
  return answer != FALSE;
}

int TruncateMbcsString(int maximum, char* text) {
  if (!text) return 0;
  int used = 0;
  for (size_t i = 0; text[i] != '\0';) {
    // A lead byte right before the terminator counts as a single byte; otherwise the index would
    // step over the terminator.
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != '\0';
    const int width = lead ? 2 : 1;
    // With code page 932, maximum 5 and "abcd" plus a two-byte character, 4 + 2 exceeds 5, so the
    // text ends after "abcd".
    if (used + width > maximum) {
      text[i] = '\0';
      break;
    }
    used += width;
    i += width;
  }
  return 1;
}

bool LoadPrinterResourceModule(CDeviceDescription_PlugIn* description) {
  PrinterResourceState& state = PrinterResource();
  std::lock_guard guard(state.lock);
  // Tested before the description, so a null description is fine once the module is held.
  if (state.module && state.entry) return true;
  if (!description) return false;
  const WString folder = description->GetDirectory();
  if (folder.empty()) return false;
  WString name;
  CResourceHandler resources(folder);
  if (!resources.LoadString(description, kPrinterModuleNameId, name) || !CResourceAccess::IsPlainFileName(name))
    return false;
  WString path = folder;
  if (path.back() != u'\\') path += u'\\';
  path += name + W(".fpl");
  // Reached with a module only when its entry point was missing; its reference is released before
  // the handle is overwritten.
  if (state.module) FreeLibrary(state.module);
  state.entry = nullptr;
  state.module = LoadLibraryW(path.c_str());
  if (!state.module) {
    // Taken first, because the text conversion and logging below may change the last error.
    const DWORD error = GetLastError();
    Otps::Log(Otps::kLogError, "coremain", __LINE__, nullptr, "Cannot load the Printer DLL [name = %s, err = %d].",
              WideToUtf8(path).c_str(), static_cast<int>(error));
    return false;
  }
  state.entry = GetProcAddress(state.module, "OupmFunction");
  return state.entry != nullptr;
}

// The lock covers only the read; the handle is good until the module is freed or replaced.
HMODULE GetPrinterResourceModule() {
  std::lock_guard guard(PrinterResource().lock);
  return PrinterResource().module;
}

FARPROC GetPrinterResourceEntry() {
  std::lock_guard guard(PrinterResource().lock);
  return PrinterResource().entry;
}

void FreePrinterResourceModule() {
  PrinterResourceState& state = PrinterResource();
  std::lock_guard guard(state.lock);
  if (state.module) FreeLibrary(state.module);
  state.module = nullptr;
  state.entry = nullptr;
}

}  // namespace Otpf
