#include "pf/common/ProcessEnvironment.h"

#include <gtest/gtest.h>

#include "pal/base/machine.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

class ProcessEnvironmentTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ResetVersionCache(); }
  void TearDown() override {
    ResetVersionCache();
    pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_MEDIUM_RID);
    RevertToSelf();
    pal::UnregisterAllInProcessModules();
    for (HWND hwnd : m_windows)
      if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  void SetVersion(DWORD major, DWORD minor) {
    ASSERT_TRUE(pal::SetWindowsVersion(major, minor, 1000));
    ResetVersionCache();
  }
  HWND Window(LPCWSTR text, DWORD style, HWND parent, HINSTANCE instance = nullptr) {
    HWND hwnd = CreateWindowExW(0, W("#32770"), text, style, 0, 0, 10, 10, parent, nullptr, instance, nullptr);
    m_windows.push_back(hwnd);
    return hwnd;
  }
  // A property sheet as the print UI makes it: the sheet's frame, a page
  // inside it, and the control given to the plug-in.
  HWND Sheet(LPCWSTR caption, HINSTANCE instance = nullptr) {
    HWND owner = Window(W("Printers"), WS_POPUP, nullptr, instance);
    HWND frame = Window(caption, WS_POPUP, owner, instance);
    return Window(W("page"), WS_CHILD, frame, instance);
  }
  std::vector<HWND> m_windows;
};

TEST_F(ProcessEnvironmentTest, VersionClasses) {
  struct Case {
    DWORD major, minor, versionClass;
  };
  const Case cases[] = {
      {4, 0, 0}, {5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 0}, {6, 0, 4},
      {6, 1, 4}, {6, 2, 4},  // Windows 10 without a compatibility declaration
      {6, 3, 4}, {10, 0, 5}, {11, 0, 5},
  };
  for (const auto& c : cases) {
    SetVersion(c.major, c.minor);
    EXPECT_EQ(GetWindowsVersionClass(), c.versionClass) << c.major << "." << c.minor;
    EXPECT_EQ(IsVistaOrGreater(), c.major >= 6);
    EXPECT_EQ(IsXPOrGreater(), c.major > 5 || (c.major == 5 && c.minor >= 1));
  }
  SetVersion(6, 1);
  EXPECT_TRUE(IsWindowsVersionOrGreater(6, 1));
  EXPECT_TRUE(IsWindowsVersionOrGreater(5, 2));
  EXPECT_FALSE(IsWindowsVersionOrGreater(6, 2));
  EXPECT_FALSE(IsWindowsVersionOrGreater(10, 0));
}

TEST_F(ProcessEnvironmentTest, VersionAnswersAreCached) {
  SetVersion(6, 1);
  EXPECT_TRUE(IsVistaOrGreater());
  ASSERT_TRUE(pal::SetWindowsVersion(5, 1, 2600));
  EXPECT_TRUE(IsVistaOrGreater());  // the first answer stays
  ResetVersionCache();
  EXPECT_FALSE(IsVistaOrGreater());
}

TEST_F(ProcessEnvironmentTest, IntegrityLevels) {
  struct Case {
    DWORD rid;
    int level;
  };
  const Case cases[] = {
      {SECURITY_MANDATORY_UNTRUSTED_RID, kIntegrityLow}, {SECURITY_MANDATORY_LOW_RID, kIntegrityLow},
      {0x1FFF, kIntegrityLow},                           {SECURITY_MANDATORY_MEDIUM_RID, kIntegrityMedium},
      {SECURITY_MANDATORY_MEDIUM_PLUS_RID, kIntegrityMedium}, {0x2FFF, kIntegrityMedium},
      {SECURITY_MANDATORY_HIGH_RID, kIntegrityHigh},     {SECURITY_MANDATORY_SYSTEM_RID, kIntegrityHigh},
  };
  for (const auto& c : cases) {
    pal::SetProcessIntegrityLevel(c.rid);
    EXPECT_EQ(GetProcessIntegrityLevel(), c.level) << c.rid;
  }
  // The thread's token wins while it impersonates.
  pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_MEDIUM_RID);
  pal::ImpersonateIntegrityLevel(SECURITY_MANDATORY_LOW_RID);
  EXPECT_EQ(GetProcessIntegrityLevel(), kIntegrityLow);
  RevertToSelf();
  EXPECT_EQ(GetProcessIntegrityLevel(), kIntegrityMedium);
  // Before Windows 6.0 there is no integrity level.
  SetVersion(5, 1);
  EXPECT_EQ(GetProcessIntegrityLevel(), kIntegrityUnknown);
}

HRESULT ProtectedYes(BOOL* flag) {
  *flag = TRUE;
  return S_OK;
}
HRESULT ProtectedNo(BOOL* flag) {
  *flag = FALSE;
  return S_OK;
}
HRESULT ProtectedFails(BOOL* flag) {
  *flag = FALSE;
  return E_FAIL;
}

TEST_F(ProcessEnvironmentTest, ProtectedMode) {
  // Without ieframe.dll a medium process is not protected, and neither is a
  // low one (the library must load first).
  EXPECT_FALSE(IsIEProtectedModeProcess());
  pal::SetProcessIntegrityLevel(SECURITY_MANDATORY_LOW_RID);
  EXPECT_FALSE(IsIEProtectedModeProcess());

  struct Case {
    HRESULT (*entry)(BOOL*);
    DWORD rid;
    bool expected;
  };
  const Case cases[] = {
      {&ProtectedYes, SECURITY_MANDATORY_MEDIUM_RID, true},
      {&ProtectedNo, SECURITY_MANDATORY_LOW_RID, false},  // the call succeeded: its answer counts
      {&ProtectedFails, SECURITY_MANDATORY_LOW_RID, true},
      {&ProtectedFails, SECURITY_MANDATORY_MEDIUM_RID, false},
      {nullptr, SECURITY_MANDATORY_LOW_RID, true},  // no entry point: the integrity level decides
      {nullptr, SECURITY_MANDATORY_HIGH_RID, false},
  };
  for (const auto& c : cases) {
    std::vector<pal::ModuleExport> exports;
    if (c.entry) exports.push_back(pal::Export("IEIsProtectedModeProcess", c.entry));
    pal::RegisterInProcessModule("ieframe.dll", exports);
    pal::SetProcessIntegrityLevel(c.rid);
    EXPECT_EQ(IsIEProtectedModeProcess(), c.expected);
    auto counts = pal::InProcessModuleCounts("ieframe.dll");
    EXPECT_EQ(counts.loads, counts.frees);
  }
}

TEST_F(ProcessEnvironmentTest, UIModes) {
  SetVersion(10, 0);
  // Whatever the caption says: the caller decides.
  HWND defaults = Sheet(W("Printing Defaults"));
  HWND other = Sheet(W("Printing Defaults Lab Printing Preferences"));
  struct Case {
    HWND window;
    int kind;
    bool printingDefaults;
    int mode;
  };
  const Case cases[] = {
      {defaults, 0, false, 0}, {other, 1, true, 1},      {defaults, 1, false, 2}, {other, 1, false, 2},
      {defaults, 2, true, 3},  {defaults, 3, false, 4}, {defaults, 4, false, 5}, {defaults, 7, false, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ComputeUIMode(c.window, c.kind, c.printingDefaults), c.mode) << c.kind << c.printingDefaults;
}

TEST_F(ProcessEnvironmentTest, OldWindowsLooksAtTheHost) {
  SetVersion(5, 0);
  pal::RegisterInProcessModule("SHELL32.dll", {});
  HMODULE shell = LoadLibraryW(W("SHELL32.dll"));
  ASSERT_NE(shell, nullptr);
  HWND shellSheet = Sheet(W("Printing Defaults"), shell);
  HWND appSheet = Sheet(W("Printing Defaults"));
  EXPECT_TRUE(IsShellOwnedWindow(shellSheet));
  EXPECT_FALSE(IsShellOwnedWindow(appSheet));
  EXPECT_FALSE(IsShellOwnedWindow(nullptr));
  // Another host makes every kind a kind 2.
  EXPECT_EQ(ComputeUIMode(appSheet, 0, false), 3);
  EXPECT_EQ(ComputeUIMode(appSheet, 1, true), 3);
  // In the shell a kind 2 becomes a kind 1.
  EXPECT_EQ(ComputeUIMode(shellSheet, 2, true), 1);
  EXPECT_EQ(ComputeUIMode(shellSheet, 2, false), 2);
  EXPECT_EQ(ComputeUIMode(shellSheet, 0, false), 0);
  FreeLibrary(shell);
}

}  // namespace
}  // namespace Otpf
