/*
 * Answers the Windows version and system information calls from settings kept in the registry, so
 * the stored values decide what a program sees. SetWindowsVersion and SetProcessorArchitecture
 * write those values, and the query calls read them afresh each time, without a cache, so a change
 * shows in the next query. GetVersionExW and VerifyVersionInfoW both go through ReadMachineVersion
 * and therefore agree. VerSetConditionMask packs the conditions that ConditionOf takes apart, so
 * the two must keep the same three-bit layout. Page size and processor count come from the host
 * through sysconf.
 */
#include "pal/kernel32/version.h"

#include <unistd.h>

#include <array>

#include <winbase.h>
#include <winreg.h>
#include "pal/base/wstring.h"

namespace {

constexpr WCHAR kVersionKey[] = W("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");

// The initial values are what is reported for each part the registry does not supply;
// ReadMachineVersion overwrites them one group at a time.
struct MachineVersion {
  DWORD major = 10;
  DWORD minor = 0;
  DWORD build = 19045;
  WString servicePack;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
};

// The value goes through a local, so out keeps its former content when the entry is missing, has
// another type or is not exactly four bytes long.
bool ReadDword(HKEY key, LPCWSTR name, DWORD& out) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof(value))
    return false;
  out = value;
  return true;
}

bool ReadString(HKEY key, LPCWSTR name, WString& out) {
  WCHAR buffer[128] = {};
  DWORD type = 0;
  // One character is held back from the query, so at most 127 are written and the zero-filled
  // buffer stays terminated even if the stored text has no terminator. A longer text makes the
  // query fail, and then the entry counts as absent.
  DWORD size = sizeof(buffer) - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  // The stored size normally includes the terminator; measuring up to the first zero keeps it out
  // of the string.
  out.assign(buffer, WcsNLen(buffer, size / sizeof(WCHAR)));
  return true;
}

// "Service Pack 3" carries its major number at the end.
WORD ServicePackNumber(const WString& text) {
  size_t end = text.size();
  // Walks back over the trailing digits. Text that does not end in a digit leaves begin equal to
  // end, and the result is 0.
  size_t begin = end;
  while (begin > 0 && text[begin - 1] >= u'0' && text[begin - 1] <= u'9') --begin;
  DWORD value = 0;
  // Stopping once value reaches 0xFFFF keeps the arithmetic inside a DWORD: the largest value
  // still multiplied is 65534, which gives at most 655349. The clamp below then brings it into a
  // WORD.
  for (size_t i = begin; i < end && value < 0xFFFF; ++i) value = value * 10 + (text[i] - u'0');
  return static_cast<WORD>(value > 0xFFFF ? 0xFFFF : value);
}

MachineVersion ReadMachineVersion() {
  MachineVersion version;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return version;
  DWORD major = 0;
  DWORD minor = 0;
  // Major and minor are taken over together or not at all, so a key with just one of them does not
  // mix with the default for the other. Build and service pack are read independently of this
  // pair.
  if (ReadDword(key, W("CurrentMajorVersionNumber"), major) && ReadDword(key, W("CurrentMinorVersionNumber"), minor)) {
    version.major = major;
    version.minor = minor;
  }
  WString build;
  if (ReadString(key, W("CurrentBuildNumber"), build)) version.build = WcsToUL(build.c_str(), nullptr, 10);
  if (ReadString(key, W("CSDVersion"), version.servicePack)) version.servicePackMajor = ServicePackNumber(version.servicePack);
  RegCloseKey(key);
  return version;
}

// Three condition bits per type bit, at the position of the type bit.
BYTE ConditionOf(DWORDLONG mask, DWORD typeBit) {
  // typeBit must have exactly one bit set. For VER_BUILDNUMBER, 4, the index is 2, so the
  // condition lies in bits 6 to 8 of the mask.
  int index = 0;
  while (index < 32 && (typeBit >> index) != 1) ++index;
  return static_cast<BYTE>((mask >> (index * 3)) & 7);
}

template <class T>
bool Compare(T actual, T wanted, BYTE condition) {
  switch (condition) {
    case VER_EQUAL: return actual == wanted;
    case VER_GREATER: return actual > wanted;
    case VER_GREATER_EQUAL: return actual >= wanted;
    case VER_LESS: return actual < wanted;
    case VER_LESS_EQUAL: return actual <= wanted;
    // AND asks that all wanted bits are present in the actual value, while OR below is content
    // with one of them.
    case VER_AND: return (static_cast<DWORD>(actual) & static_cast<DWORD>(wanted)) == static_cast<DWORD>(wanted);
    case VER_OR: return (static_cast<DWORD>(actual) & static_cast<DWORD>(wanted)) != 0;
    default: return false;
  }
}

}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW lpVersionInformation) {
  if (!lpVersionInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  // The caller's size field tells which of the two structures it passed, so nothing may be written
  // before it has matched one of them.
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  MachineVersion version = ReadMachineVersion();
  lpVersionInformation->dwMajorVersion = version.major;
  lpVersionInformation->dwMinorVersion = version.minor;
  lpVersionInformation->dwBuildNumber = version.build;
  lpVersionInformation->dwPlatformId = VER_PLATFORM_WIN32_NT;
  // ReadString yields at most 127 characters, so the text and its terminator fit the 128 of this
  // field.
  WcsNCpyS(lpVersionInformation->szCSDVersion, 128, version.servicePack.c_str(), WCS_TRUNCATE);
  if (size == sizeof(OSVERSIONINFOEXW)) {
    // Both structures begin with the same fields in the same order, so the extended part simply
    // follows what was filled above.
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(lpVersionInformation);
    ex->wServicePackMajor = version.servicePackMajor;
    ex->wServicePackMinor = version.servicePackMinor;
    ex->wSuiteMask = 0x0100;  // VER_SUITE_SINGLEUSERTS, as a desktop edition reports it
    ex->wProductType = VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

ULONGLONG VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
  // A condition of 0 means "none" to VerifyVersionInfoW, so it is not recorded and the mask comes
  // back unchanged.
  if (TypeMask == 0 || Condition == 0) return ConditionMask;
  for (int bit = 0; bit < 8; ++bit) {
    if (TypeMask & (1u << bit)) {
      // The old three bits are cleared first; otherwise setting VER_EQUAL, 1, over VER_GREATER, 2,
      // would leave 3, which is VER_GREATER_EQUAL.
      ConditionMask &= ~(static_cast<ULONGLONG>(7) << (bit * 3));
      ConditionMask |= static_cast<ULONGLONG>(Condition & 7) << (bit * 3);
    }
  }
  return ConditionMask;
}

BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask, DWORDLONG dwlConditionMask) {
  if (!lpVersionInformation || dwTypeMask == 0 || dwlConditionMask == 0) {
    SetLastError(ERROR_BAD_ARGUMENTS);
    return FALSE;
  }
  // Each requested type needs a condition, even the lower version parts whose condition is not
  // used later. This is settled before the registry is read.
  for (int bit = 0; bit < 8; ++bit) {
    if ((dwTypeMask & (1u << bit)) && ConditionOf(dwlConditionMask, 1u << bit) == 0) {
      SetLastError(ERROR_BAD_ARGUMENTS);
      return FALSE;
    }
  }
  MachineVersion version = ReadMachineVersion();
  const OSVERSIONINFOEXW& want = *lpVersionInformation;
  bool ok = true;

  // The version proper: the most significant part asked for picks the
  // condition, and the asked parts compare as one number.
  constexpr std::array<DWORD, 4> kVersionParts = {VER_MAJORVERSION, VER_MINORVERSION, VER_SERVICEPACKMAJOR,
                                                  VER_SERVICEPACKMINOR};
  const std::array<DWORD, 4> actual = {version.major, version.minor, version.servicePackMajor,
                                       version.servicePackMinor};
  const std::array<DWORD, 4> wanted = {want.dwMajorVersion, want.dwMinorVersion, want.wServicePackMajor,
                                       want.wServicePackMinor};
  BYTE versionCondition = 0;
  // Index of the first requested part that differs; it stays -1 when all requested parts are
  // equal. With 6.1 Service Pack 1 reported and 6.1 Service Pack 2 wanted, it becomes 2 and the
  // test compares 1 with 2.
  int decided = -1;
  for (size_t i = 0; i < kVersionParts.size(); ++i) {
    if (!(dwTypeMask & kVersionParts[i])) continue;
    if (versionCondition == 0) versionCondition = ConditionOf(dwlConditionMask, kVersionParts[i]);
    if (decided < 0 && actual[i] != wanted[i]) decided = static_cast<int>(i);
  }
  if (versionCondition != 0) {
    if (decided < 0) {
      // All requested parts are equal, so comparing 0 with 0 gives the condition's answer for
      // equality: true for VER_GREATER_EQUAL, false for VER_GREATER.
      ok = Compare<DWORD>(0, 0, versionCondition);
    } else {
      ok = Compare(actual[decided], wanted[decided], versionCondition);
    }
  }
  if (ok && (dwTypeMask & VER_BUILDNUMBER))
    ok = Compare(version.build, want.dwBuildNumber, ConditionOf(dwlConditionMask, VER_BUILDNUMBER));
  if (ok && (dwTypeMask & VER_PLATFORMID))
    ok = Compare<DWORD>(VER_PLATFORM_WIN32_NT, want.dwPlatformId, ConditionOf(dwlConditionMask, VER_PLATFORMID));
  if (ok && (dwTypeMask & VER_PRODUCT_TYPE))
    ok = Compare<DWORD>(VER_NT_WORKSTATION, want.wProductType, ConditionOf(dwlConditionMask, VER_PRODUCT_TYPE));
  if (ok && (dwTypeMask & VER_SUITENAME))
    ok = Compare<DWORD>(0x0100, want.wSuiteMask, ConditionOf(dwlConditionMask, VER_SUITENAME));
  if (!ok) {
    SetLastError(ERROR_OLD_WIN_VERSION);
    return FALSE;
  }
  return TRUE;
}

namespace {

constexpr WCHAR kEnvironmentKey[] = W("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment");
constexpr WCHAR kArchitectureValue[] = W("PROCESSOR_ARCHITECTURE");

struct ArchitectureName {
  const char16_t* name;
  WORD architecture;
};
constexpr ArchitectureName kArchitectures[] = {
    {u"x86", PROCESSOR_ARCHITECTURE_INTEL}, {u"ARM", PROCESSOR_ARCHITECTURE_ARM},
    {u"IA64", PROCESSOR_ARCHITECTURE_IA64}, {u"AMD64", PROCESSOR_ARCHITECTURE_AMD64},
    {u"ARM64", PROCESSOR_ARCHITECTURE_ARM64},
};

// The machine's processor as its environment key names it; AMD64 when the
// machine root says nothing, an unknown name is an unknown architecture.
WORD ReadArchitecture() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return PROCESSOR_ARCHITECTURE_AMD64;
  WString name;
  const bool found = ReadString(key, kArchitectureValue, name);
  RegCloseKey(key);
  // The key exists but holds no usable text under this name, which is treated like a missing key.
  if (!found) return PROCESSOR_ARCHITECTURE_AMD64;
  for (const auto& row : kArchitectures)
    if (name == row.name) return row.architecture;
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

}  // namespace

void GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
  if (!lpSystemInfo) return;
  *lpSystemInfo = SYSTEM_INFO{};
  // sysconf answers -1 when it cannot tell, so both results are checked for being positive before
  // use.
  long pageSize = sysconf(_SC_PAGESIZE);
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  lpSystemInfo->wProcessorArchitecture = ReadArchitecture();
  lpSystemInfo->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
  lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(0x10000));
  lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<ULONG_PTR>(0x7FFFFFFEFFFFull));
  DWORD count = processors > 0 ? static_cast<DWORD>(processors) : 1;
  // The active processor mask has one bit per processor in 64 bits, so the count is capped to
  // match it.
  if (count > 64) count = 64;
  lpSystemInfo->dwNumberOfProcessors = count;
  // Four processors give (1 << 4) - 1 = 0xF. A count of 64 is handled apart because shifting a
  // 64-bit value by 64 is undefined.
  lpSystemInfo->dwActiveProcessorMask = count == 64 ? ~DWORD_PTR{0} : ((DWORD_PTR{1} << count) - 1);
  lpSystemInfo->dwProcessorType = PROCESSOR_AMD_X8664;
  lpSystemInfo->dwAllocationGranularity = 65536;
  lpSystemInfo->wProcessorLevel = 6;
  lpSystemInfo->wProcessorRevision = 0;
}

// The product is a 64-bit process, so the native view is its own.
void GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) { GetNativeSystemInfo(lpSystemInfo); }

namespace pal {

bool SetProcessorArchitecture(WStringView name) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  const WString text(name);
  // The size is in bytes and includes the terminator, as REG_SZ data expects.
  const LONG status = RegSetValueExW(key, kArchitectureValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

bool SetWindowsVersion(DWORD major, DWORD minor, DWORD build, WStringView servicePack) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  // The build is stored as decimal text because ReadMachineVersion reads it back with ReadString
  // and base 10.
  WString buildText = FormatW(W("%u"), build);
  WString csd(servicePack);
  // The writes run in order and stop at the first failure, so a false result can leave the earlier
  // values already changed. The key is closed either way.
  bool ok =
      RegSetValueExW(key, W("CurrentMajorVersionNumber"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&major),
                     sizeof(major)) == ERROR_SUCCESS &&
      RegSetValueExW(key, W("CurrentMinorVersionNumber"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&minor),
                     sizeof(minor)) == ERROR_SUCCESS &&
      RegSetValueExW(key, W("CurrentBuildNumber"), 0, REG_SZ, reinterpret_cast<const BYTE*>(buildText.c_str()),
                     static_cast<DWORD>((buildText.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS &&
      RegSetValueExW(key, W("CSDVersion"), 0, REG_SZ, reinterpret_cast<const BYTE*>(csd.c_str()),
                     static_cast<DWORD>((csd.size() + 1) * sizeof(WCHAR))) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace pal
