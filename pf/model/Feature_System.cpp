/*
 * Answers three read-only features from the running system and the container instead of from a
 * stored setting. The base class sends a read of the current option on to the devmode read with no
 * devmode, so a derived class computes its answer in one place, and it refuses writes and raw
 * attribute reads with E_FAIL. Answers are pointers into static tables, so a caller frees nothing.
 * The same tables serve the option lists and the single reads, which keeps the two in agreement.
 */
#include "pf/model/Feature_System.h"

#include <windows.h>
#include "pf/common/ProcessEnvironment.h"
#include "pf/model/DeviceModelContainer.h"

namespace Otpf {
namespace {

// The option lists, null-terminated as the models answer theirs.
constexpr const char* kOSTypes[] = {"Windows2000", "WindowsXP", "Windows2003", "WindowsVista", "Windows10OrLater",
                                    nullptr};
// The processor read picks entries by position, so a new order here needs the same change there.
constexpr const char* kCPUTypes[] = {"Intelx86", "AMD64", nullptr};
constexpr const char* kPluginTypes[] = {"PScript", "UniDrv", nullptr};

// The Windows version classes 1 to 5 name the OSType options in order.
static_assert(kWinVersion2000 == 1 && kWinVersionXP == 2 && kWinVersion2003 == 3 && kWinVersionVista == 4 &&
              kWinVersion10 == 5);

// N includes the closing null, hence N - 1: kCPUTypes has three elements and answers 2. Either
// output may be null.
template <size_t N>
HRESULT AnswerList(const char* const (&list)[N], DxdValueArray* names, DWORD* count) {
  if (names != nullptr) *names = list;
  if (count != nullptr) *count = N - 1;
  return S_OK;
}

using SystemInfoCall = void (*)(LPSYSTEM_INFO);

}  // namespace

CFeature_System::CFeature_System(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name)
    : CFeature(owner, container, name, kModelKindDescription, 0) {}

HRESULT CFeature_System::GetOptionAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }

HRESULT CFeature_System::GetAttributeRaw(const char*, DWORD*, const BYTE**, DWORD*) { return E_FAIL; }

// Passing no devmode is enough because the overrides in the derived classes ignore it.
HRESULT CFeature_System::GetOptionRaw(const char** option) { return GetOptionFromDevmodeRaw(nullptr, 0, option); }

HRESULT CFeature_System::SetOptionsInDevmodeRaw(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*,
                                                DWORD*) {
  return E_FAIL;
}

HRESULT CFeature_System::SetBinaryValueRaw(const BYTE*, DWORD) { return E_FAIL; }

HRESULT CFeature_System::SetOptionRaw(const char*, DWORD*) { return E_FAIL; }

CFeature_OSType::CFeature_OSType(IDeviceModelMgr* owner, CDeviceModelContainer* container)
    : CFeature_System(owner, container, "OSType") {}

HRESULT CFeature_OSType::GetOptionFromDevmodeRaw(const DEVMODEW*, DWORD, const char** option) {
  const DWORD versionClass = GetWindowsVersionClass();
  // Guards the table index: class 1 reads entry 0 and class 5 entry 4. Outside that range the read
  // fails and leaves the output untouched.
  if (versionClass < kWinVersion2000 || versionClass > kWinVersion10) return E_FAIL;
  if (option != nullptr) *option = kOSTypes[versionClass - 1];
  return S_OK;
}

HRESULT CFeature_OSType::EnumOptionsRaw(DxdValueArray* names, DWORD* count) { return AnswerList(kOSTypes, names, count); }

CFeature_CPUType::CFeature_CPUType(IDeviceModelMgr* owner, CDeviceModelContainer* container)
    : CFeature_System(owner, container, "CPUType") {}

// Asked of the system library by name, as a 32-bit process must to learn the
// machine's own processor.
HRESULT CFeature_CPUType::GetOptionFromDevmodeRaw(const DEVMODEW*, DWORD, const char** option) {
  HMODULE kernel32 = LoadLibraryW(W("Kernel32.dll"));
  if (kernel32 == nullptr) return E_FAIL;
  SYSTEM_INFO info{};
  // Under WOW64 GetSystemInfo reports an x86 processor even on an AMD64 machine, so it is only the
  // fallback where the native call is not exported.
  auto call = reinterpret_cast<SystemInfoCall>(GetProcAddress(kernel32, "GetNativeSystemInfo"));
  if (call == nullptr) call = reinterpret_cast<SystemInfoCall>(GetProcAddress(kernel32, "GetSystemInfo"));
  // Kept so that the library is released on both paths. Without a call the zeroed structure would
  // pass for x86, whose architecture value is 0.
  const bool asked = call != nullptr;
  if (asked) call(&info);
  FreeLibrary(kernel32);
  if (!asked) return E_FAIL;
  const char* answer = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_INTEL   ? kCPUTypes[0]
                       : info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? kCPUTypes[1]
                                                                                      : nullptr;
  if (answer == nullptr) return E_FAIL;
  if (option != nullptr) *option = answer;
  return S_OK;
}

HRESULT CFeature_CPUType::EnumOptionsRaw(DxdValueArray* names, DWORD* count) {
  return AnswerList(kCPUTypes, names, count);
}

CFeature_PluginType::CFeature_PluginType(IDeviceModelMgr* owner, CDeviceModelContainer* container)
    : CFeature_System(owner, container, "PluginType") {}

// Overrides the list call itself, where the other two override the raw enumeration; this keeps the
// macro cut away from it.
HRESULT CFeature_PluginType::GetOptionList(const char* const** names, DWORD* count) {
  return AnswerList(kPluginTypes, names, count);
}

HRESULT CFeature_PluginType::GetOptionFromDevmodeRaw(const DEVMODEW*, DWORD, const char** option) {
  // A null container counts as PostScript, entry 0.
  const bool uniCore = Container() != nullptr && Container()->IsUniCore();
  if (option != nullptr) *option = kPluginTypes[uniCore ? 1 : 0];
  return S_OK;
}

}  // namespace Otpf
