/*
 * Stores names through the settings functions and reads them back through the exported W and A
 * calls, on the machine root that the fixture provides. The tests pin down the two different size
 * protocols, the fallback to the host's names, the refused names and the cut to the NetBIOS form.
 * Each expected error is preceded by a different last error or checked right after the failing
 * call.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "pal/base/machine.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

using SysInfoTest = ottest::MachineRootTest;

TEST_F(SysInfoTest, UserNameSizeProtocol) {
  ASSERT_TRUE(pal::SetUserNameSetting(W("mmuster")));
  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 8u) << "needed size counts the terminator";
  // Room for the 7 characters of "mmuster" and the terminator, so 7 fails by one and 8 fits
  // exactly.
  WCHAR buffer[8];
  size = 7;
  EXPECT_FALSE(GetUserNameW(buffer, &size));
  EXPECT_EQ(size, 8u);
  size = 8;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(WString(buffer), W("mmuster"));
  EXPECT_EQ(size, 8u) << "copied characters count the terminator";

  // The last letter takes two bytes in the UTF-8 settings file but one in code page 1252, so 4
  // bytes and the terminator give 5.
  ASSERT_TRUE(pal::SetUserNameSetting(W("Jos\u00e9")));
  char narrow[16];
  size = sizeof narrow;
  ASSERT_TRUE(GetUserNameA(narrow, &size));
  EXPECT_STREQ(narrow, "Jos\xE9") << "ANSI code page 1252";
  EXPECT_EQ(size, 5u);
  EXPECT_FALSE(GetUserNameW(buffer, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SysInfoTest, UserNameDefaultsToTheHostsAndSettingsAreChecked) {
  WCHAR buffer[UNLEN + 1];
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(WString(buffer), pal::UserName());
  // "..." holds no refused character; it fails because it has nothing but dots.
  for (LPCWSTR bad : {W("a/b"), W("x@y"), W("..."), W("a:b")}) {
    SetLastError(0);
    EXPECT_FALSE(pal::SetUserNameSetting(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  ASSERT_TRUE(pal::SetUserNameSetting(W("someone")));
  ASSERT_TRUE(pal::SetUserNameSetting(nullptr));
  size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(WString(buffer), pal::UserName());
}

TEST_F(SysInfoTest, ComputerNameIsTheNetBiosFormOfTheHostName) {
  ASSERT_TRUE(pal::SetHostNameSetting(W("printhost-0123456789.example.com")));
  WCHAR buffer[MAX_COMPUTERNAME_LENGTH + 1];
  // The size carries over between the calls: the failure turns 4 into 16, which is just enough for
  // the next call to succeed.
  DWORD size = 4;
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  EXPECT_EQ(size, 16u);
  ASSERT_TRUE(GetComputerNameW(buffer, &size));
  EXPECT_EQ(WString(buffer), W("PRINTHOST-01234"));
  EXPECT_EQ(size, 15u) << "copied characters without the terminator";
  char narrow[MAX_COMPUTERNAME_LENGTH + 1];
  size = sizeof narrow;
  ASSERT_TRUE(GetComputerNameA(narrow, &size));
  EXPECT_STREQ(narrow, "PRINTHOST-01234");
  EXPECT_EQ(pal::HostDnsName(), W("printhost-0123456789.example.com"));

  for (LPCWSTR bad : {W("-leading"), W("a..b"), W("under_score"), W("trailing-")}) {
    SetLastError(0);
    EXPECT_FALSE(pal::SetHostNameSetting(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
}

TEST_F(SysInfoTest, ComputerNameDefaultsToTheHostsNodeName) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  std::string expected(names.nodename);
  expected = expected.substr(0, expected.find('.')).substr(0, MAX_COMPUTERNAME_LENGTH);
  // Upper-cases ASCII letters only, as ComputerNetBiosName does; 32 is the distance between "a"
  // and "A".
  for (char& c : expected) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  char buffer[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = sizeof buffer;
  ASSERT_TRUE(GetComputerNameA(buffer, &size));
  EXPECT_EQ(std::string(buffer), expected);
}

}  // namespace
