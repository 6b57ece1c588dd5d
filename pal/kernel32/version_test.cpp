/*
 * Tests the version and system information calls against a machine root whose registry settings
 * the tests change through the pal setters. AtLeast builds the usual "this version or later"
 * query, and the cases check its answer together with the last error. The architecture test goes
 * through pointers from GetProcAddress, so it also covers the exported names.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class VersionTest : public ottest::MachineRootTest {};

// Each VerSetConditionMask call takes the mask of the one before, so the three conditions gather
// in one value; starting again from 0 would lose the earlier ones.
BOOL AtLeast(DWORD major, DWORD minor, WORD servicePack = 0) {
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof(want);
  want.dwMajorVersion = major;
  want.dwMinorVersion = minor;
  want.wServicePackMajor = servicePack;
  ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
  mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
  return VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask);
}

TEST_F(VersionTest, FreshMachineIsWindows10) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
  EXPECT_EQ(info.dwMajorVersion, 10u);
  EXPECT_EQ(info.dwMinorVersion, 0u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);

  OSVERSIONINFOW shortInfo{};
  // 276 - 4 = 272 matches neither accepted size, so the call must refuse it.
  shortInfo.dwOSVersionInfoSize = sizeof(shortInfo) - 4;
  SetLastError(0);
  EXPECT_FALSE(GetVersionExW(&shortInfo));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(VersionTest, VersionTestsCompareMajorMinorAsOneNumber) {
  ASSERT_TRUE(pal::SetWindowsVersion(6, 1, 7601, W("Service Pack 1")));
  struct Case {
    DWORD major, minor;
    WORD servicePack;
    bool expected;
  };
  // The machine reports 6.1 Service Pack 1. A wanted 5.9 is settled at the major part, 6 >= 5,
  // while a wanted 10.0 fails there, 6 >= 10.
  const Case cases[] = {
      {5, 1, 0, true}, {5, 9, 0, true},  // a lower major passes whatever the minor
      {6, 0, 0, true}, {6, 1, 0, true}, {6, 1, 1, true},
      {6, 1, 2, false}, {6, 2, 0, false}, {10, 0, 0, false},
  };
  for (const auto& c : cases) {
    // Clearing the last error makes sure the code checked below was set by this case.
    SetLastError(0);
    EXPECT_EQ(AtLeast(c.major, c.minor, c.servicePack) != FALSE, c.expected) << c.major << "." << c.minor;
    if (!c.expected) {
      EXPECT_EQ(GetLastError(), ERROR_OLD_WIN_VERSION);
    }
  }
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwBuildNumber, 7601u);
  EXPECT_EQ(WString(info.szCSDVersion), W("Service Pack 1"));
}

TEST_F(VersionTest, ConditionMaskAndBadArguments) {
  EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_EQUAL), 1u);
  // VER_MAJORVERSION is bit 1, so its condition starts at bit 3.
  EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3u << 3);
  EXPECT_EQ(VerSetConditionMask(5, VER_BUILDNUMBER, 0), 5u);
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof(want);
  SetLastError(0);
  // The type is requested but the condition mask is empty, so the call fails on its arguments
  // before any comparison.
  EXPECT_FALSE(VerifyVersionInfoW(&want, VER_MAJORVERSION, 0));
  EXPECT_EQ(GetLastError(), ERROR_BAD_ARGUMENTS);
  want.dwBuildNumber = 19045;
  // The wanted major version is still 0 here; it does not matter because the type mask asks for
  // the build alone.
  EXPECT_TRUE(VerifyVersionInfoW(&want, VER_BUILDNUMBER, VerSetConditionMask(0, VER_BUILDNUMBER, VER_EQUAL)));
}

// The architecture is the machine root's; both calls are reached by name
// through the loaded "Kernel32.dll" as well.
TEST_F(VersionTest, ArchitectureIsASettingOfTheMachine) {
  struct Row {
    const char16_t* name;
    WORD architecture;
  };
  const Row rows[] = {{u"x86", PROCESSOR_ARCHITECTURE_INTEL},
                      {u"AMD64", PROCESSOR_ARCHITECTURE_AMD64},
                      {u"ARM64", PROCESSOR_ARCHITECTURE_ARM64},
                      {u"IA64", PROCESSOR_ARCHITECTURE_IA64},
                      {u"MIPS", PROCESSOR_ARCHITECTURE_UNKNOWN}};
  HMODULE kernel32 = LoadLibraryW(W("Kernel32.dll"));
  ASSERT_NE(kernel32, nullptr);
  using InfoCall = void (*)(LPSYSTEM_INFO);
  const auto native = reinterpret_cast<InfoCall>(GetProcAddress(kernel32, "GetNativeSystemInfo"));
  const auto plain = reinterpret_cast<InfoCall>(GetProcAddress(kernel32, "GetSystemInfo"));
  ASSERT_NE(native, nullptr);
  ASSERT_NE(plain, nullptr);
  // The setting changes while the library stays loaded, so both calls must read it anew for each
  // row. "MIPS" has no entry in the table of names and reads as unknown.
  for (const Row& row : rows) {
    ASSERT_TRUE(pal::SetProcessorArchitecture(row.name));
    SYSTEM_INFO info{};
    native(&info);
    EXPECT_EQ(info.wProcessorArchitecture, row.architecture);
    SYSTEM_INFO other{};
    plain(&other);
    EXPECT_EQ(other.wProcessorArchitecture, row.architecture);
  }
  FreeLibrary(kernel32);
}

TEST(SystemInfo, ReportsA64BitMachine) {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  EXPECT_EQ(info.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  // Holds for the host's page size as well as for the fallback of 4096.
  EXPECT_GE(info.dwPageSize, 4096u);
  EXPECT_EQ(info.dwAllocationGranularity, 65536u);
}

}  // namespace
