/*
 * Checks GetModuleFileNameW for the program itself, a registered in-process module, buffers too
 * small for the name and a handle of no module. The fixture builds on a machine root, and its Name
 * helper turns the buffer and returned length into a string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <libloaderapi.h>
#include "pal/base/utf.h"
#include <windows.h>
#include "tests/support/MachineRoot.h"

namespace {

class ModuleFileNameTest : public ottest::MachineRootTest {
 protected:
  // Modules registered by one test would otherwise still be there for the next.
  void TearDown() override { pal::UnregisterAllInProcessModules(); }

  static WString Name(HMODULE module) {
    WCHAR buffer[1024];
    const DWORD length = GetModuleFileNameW(module, buffer, 1024);
    EXPECT_GT(length, 0u);
    return WString(buffer, length);
  }
};

TEST_F(ModuleFileNameTest, AProgramOutsideTheRootGetsAWindowsLookingPath) {
  // The test program lives in the build tree, not in the machine.
  WString expected = u"Z:" + pal::utf::ToUtf16(std::filesystem::canonical("/proc/self/exe").string());
  std::replace(expected.begin(), expected.end(), u'/', u'\\');
  EXPECT_EQ(Name(nullptr), expected);
  // A null handle and the program's own handle must give the same path.
  EXPECT_EQ(Name(GetModuleHandleW(nullptr)), expected);
}

TEST_F(ModuleFileNameTest, AModuleInsideTheRootGetsItsWindowsPath) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Drivers", nullptr));
  pal::RegisterInProcessModule("C:\\Drivers\\otmod.dll", {});
  HMODULE module = LoadLibraryW(u"C:\\Drivers\\otmod.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Name(module), u"C:\\Drivers\\otmod.dll");
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModuleFileNameTest, ASmallBufferGetsTheNameCut) {
  const WString full = Name(nullptr);
  WCHAR buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  // Cleared so that the error read below must come from the call.
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 5), 5u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WString(buffer), full.substr(0, 4));  // four characters and the terminator
  // With size 5 the name fills 0 to 3 and the terminator 4, so the marker at 5 must survive.
  EXPECT_EQ(buffer[5], u'#');

  // Exactly the length leaves no room for the terminator: cut as well.
  std::vector<WCHAR> exact(full.size());
  // A result equal to the buffer size means a cut name, since a whole one returns less than the
  // size.
  EXPECT_EQ(GetModuleFileNameW(nullptr, exact.data(), static_cast<DWORD>(exact.size())), full.size());
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WString(exact.data()), full.substr(0, full.size() - 1));

  EXPECT_EQ(GetModuleFileNameW(nullptr, buffer, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(ModuleFileNameTest, AHandleOfNoModuleIsRefused) {
  // The address of a local variable is a handle that stands for no module.
  int notAModule = 0;
  WCHAR buffer[MAX_PATH];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(&notAModule), buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

}  // namespace
