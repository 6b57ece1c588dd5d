/*
 * Runs the wrappers against a fake module and checks their results, the message boxes shown, the
 * module's load counts and the order of the calls that reach it. Environment variables, set for a
 * scope, make the fake fail or answer differently. The message box log, the registered modules and
 * the warning's string source outlive a single test, so the fixture clears them before or after
 * it.
 */
#include "pf/common/SwbModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "testdata/sealwright/SwbFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

namespace Otpf {
namespace {

class SwbModuleTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::ClearMessageBoxLog();
    pal::ClearMessageBoxScript();
  }
  void TearDown() override {
    // The string source sits in a static of the code under test, so a handler left there would
    // change the texts a later test expects.
    SetSwbWarningResources(nullptr, {});
    pal::UnregisterAllInProcessModules();
    if (m_window) DestroyWindow(m_window);
  }
  // Creates the window at the first request and keeps it, so a test can compare a box's owner with
  // the same handle. It lacks WS_VISIBLE and stays hidden.
  HWND Window() {
    if (!m_window)
      m_window = CreateWindowExW(0, W("#32770"), W("Sheet"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    return m_window;
  }
  HWND m_window = nullptr;
};

TEST_F(SwbModuleTest, Installation) {
  EXPECT_FALSE(IsSwbModuleInstalled());
  ASSERT_TRUE(ottest::InstallSwbFake(false));
  EXPECT_FALSE(IsSwbModuleInstalled());  // registered, but no file
  // The registry path is there, but loading fails for want of the file, so no handle comes back.
  EXPECT_EQ(SwbCreateHandle("P", "D", "QUILX", 1), nullptr);
  ASSERT_TRUE(ottest::InstallSwbFake(true));
  EXPECT_TRUE(IsSwbModuleInstalled());
  EXPECT_TRUE(FileExistsA(ottest::kSwbModule));
  EXPECT_FALSE(FileExistsA("C:\\nothing.dll"));
  EXPECT_TRUE(ResolveKernelLoader());
}

TEST_F(SwbModuleTest, EnabledDrivers) {
  EXPECT_FALSE(IsPrinterEnabledForSwb("OT Driver"));  // no key
  ASSERT_TRUE(ottest::InstallSwbFake(false));
  EXPECT_FALSE(IsPrinterEnabledForSwb("OT Driver"));  // no PRINTERS
  // A case is one registry value, its list of drivers and whether \"OT Driver\" should be found
  // enabled by it.
  struct Case {
    const char* valueName;
    std::string data;
    bool enabled;
  };
  const Case cases[] = {
      {"TYPE_1", "\"OT Driver\",\"Other\"", true},
      {"TYPE_X", "\"OT Driver\"", false},
      {"TYPE_1", "OT Driver", false},
      {"TYPE_2", "\"Other\", \"OT Driver\"", true},
      // A longer name listed first does not hide the driver's own entry.
      {"TYPE_3", "\"OT Driver Plus\",\"OT Driver\"", true},
      {"TYPE_3", "\"OT Driver Plus\"", false},
      {"TYPE_4", "OT Driver, \"OT Driver\"", true},
      {"XTYPE_5", "\"OT Driver\"", false},
      {"TYPE_", "\"OT Driver\"", false},
  };
  for (const auto& c : cases) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane Tesselin\\Sealwright Basic", 0, nullptr, 0, KEY_ALL_ACCESS,
                    nullptr, &key, nullptr);
    // The subkey is emptied before each case. Otherwise the TYPE_1 value of the first case would
    // still enable the driver when TYPE_X is checked.
    RegDeleteTreeA(key, "PRINTERS");
    RegCloseKey(key);
    ASSERT_TRUE(ottest::SetSwbPrinters(c.valueName, c.data));
    EXPECT_EQ(IsPrinterEnabledForSwb("OT Driver"), c.enabled) << c.valueName << " " << c.data;
  }
  // Any matching value of several enables the driver.
  ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_9", "\"OT Driver\""));
  EXPECT_TRUE(IsPrinterEnabledForSwb("OT Driver"));
  // An empty driver name is refused before the registry is read, even with a matching value in
  // place.
  EXPECT_FALSE(IsPrinterEnabledForSwb(""));
}

TEST(SwbQuotedName, Cases) {
  EXPECT_TRUE(ContainsQuotedName("A", "\"A\""));
  EXPECT_FALSE(ContainsQuotedName("A", "\"AB\""));
  EXPECT_FALSE(ContainsQuotedName("A", "A"));
  EXPECT_TRUE(ContainsQuotedName("A", "A \"A\""));
  // The text consists of two quotation marks, just what an empty name would become once quoted, so
  // this holds through the check for emptiness alone.
  EXPECT_FALSE(ContainsQuotedName("", "\"\""));
  EXPECT_FALSE(ContainsQuotedName(nullptr, "\"A\""));
}

TEST_F(SwbModuleTest, SettingsDialogSequence) {
  ASSERT_TRUE(ottest::InstallSwbFake());
  SwbHandle handle = SwbCreateHandle("OT Printer", "OT Driver", "QUILX", 1041);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ottest::SwbFakeLoads(), 1);
  int count = SwbGetNumOfIDs(handle);
  ASSERT_EQ(count, 3);
  // The count from the module sizes the array, and the size field of each entry is preset to the
  // 12 bytes of the structure.
  std::vector<SwbDriverSetting> ids(static_cast<size_t>(count), SwbDriverSetting{12, 0, 0, 0});
  ASSERT_NE(SwbGetIDList(handle, ids.data()), 0);
  EXPECT_EQ(ids[2].id, 0x9005);
  // The last id, 0x9005 or 36869, doubles to 73738. That does not fit in 16 bits, so the recorded
  // call also shows that the value travels as a 32-bit number.
  for (auto& id : ids) id.value = id.id * 2;
  ASSERT_NE(SwbSetDriverSettings(handle, ids.data()), 0);
  const std::vector<BYTE> current(16, 1);
  // The absent second block appears as -1 in the recorded call below.
  ASSERT_NE(SwbSetSwbSettings(handle, current.data(), 16, nullptr, 0), 0);
  int size = SwbGetSizeOfSettings(handle);
  ASSERT_EQ(size, 16);
  std::vector<BYTE> chosen(static_cast<size_t>(size), 0);
  int enabled = 0;
  EXPECT_EQ(SwbDisplayUI(handle, Window(), chosen.data(), 16, &enabled), 1);
  EXPECT_EQ(enabled, 1);
  // The buffer began as zeros, so the S bytes show that the dialog wrote through the caller's
  // pointer.
  EXPECT_EQ(chosen, std::vector<BYTE>(16, 'S'));
  EXPECT_EQ(SwbReleaseHandle(handle), 1);
  EXPECT_EQ(ottest::SwbFakeLoads(), 0);
  EXPECT_TRUE(pal::MessageBoxLog().empty());
  // The handle is gone with its module.
  EXPECT_EQ(SwbGetSizeOfSettings(handle), -1);

  // GetSizeOfSettings is listed once although it was called twice: after the release the wrapper
  // answers by itself and the module is not reached.
  const std::vector<std::string> expected = {
      "CreateHandle OT Printer|OT Driver|QUILX|1041", "GetNumOfIDs", "GetIDList",
      "SetDriverSettings 1=2 257=514 36869=73738",   "SetSWBSettings 16 -1", "GetSizeOfSettings",
      "DisplayUI window 16",                          "ReleaseHandle"};
  EXPECT_EQ(ottest::SwbFakeCalls(), expected);
}

TEST_F(SwbModuleTest, ConflictCheckAndComparison) {
  ASSERT_TRUE(ottest::InstallSwbFake());
  SwbHandle handle = SwbCreateHandle("P", "D", "PCLXL", 1);
  ASSERT_NE(handle, nullptr);
  std::vector<SwbDriverSetting> ids(3, SwbDriverSetting{12, 5, 0, 0});
  const std::vector<BYTE> block(16, 2);
  EXPECT_EQ(SwbCheckConflict(handle, ids.data(), block.data(), 16, Window()), 1);
  const ottest::ScopedEnv conflict("OT_FAKE_SWB_CONFLICT", "0");
  // An answer of 0 is a valid result, unlike -1, so it must come back unchanged and without a box.
  EXPECT_EQ(SwbCheckConflict(handle, ids.data(), block.data(), 16, Window()), 0);
  SwbReleaseHandle(handle);

  handle = SwbCreateHandle("P", "D", "PCLXL", 1);
  ASSERT_NE(handle, nullptr);
  // Both blocks are given here, whereas the dialog sequence passes a null second one.
  ASSERT_NE(SwbSetSwbSettings(handle, block.data(), 16, block.data(), 16), 0);
  EXPECT_EQ(SwbGetNumOfOutputs(handle), 3);
  SwbReleaseHandle(handle);
  EXPECT_TRUE(pal::MessageBoxLog().empty());
}

TEST_F(SwbModuleTest, FailingDialogWarnsOnlyWithAWindow) {
  ASSERT_TRUE(ottest::InstallSwbFake());
  const ottest::ScopedEnv dialogFails("OT_FAKE_SWB_UI_FAILS", "1");
  SwbHandle handle = SwbCreateHandle("P", "D", "QUILX", 1);
  ASSERT_NE(handle, nullptr);
  std::vector<BYTE> buffer(16);
  int enabled = 0;
  EXPECT_EQ(SwbDisplayUI(handle, nullptr, buffer.data(), 16, &enabled), -1);
  // The failure value is the same with and without a window; the box is what differs.
  EXPECT_TRUE(pal::MessageBoxLog().empty());
  EXPECT_EQ(SwbDisplayUI(handle, Window(), buffer.data(), 16, &enabled), -1);
  auto boxes = pal::MessageBoxLog();
  // Two calls failed, but the one without a parent added nothing to the log.
  ASSERT_EQ(boxes.size(), 1u);
  // A wide box with the built-in texts, whatever the ANSI code page.
  EXPECT_FALSE(boxes[0].ansi);
  EXPECT_EQ(boxes[0].owner, Window());
  EXPECT_EQ(boxes[0].type, MB_ICONEXCLAMATION);
  EXPECT_EQ(boxes[0].caption, W("警告"));
  EXPECT_EQ(boxes[0].text, W("予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。"));
  SwbReleaseHandle(handle);
}

// String modules as a table.
class WarningStrings : public IResourceHandler {
 public:
  HMODULE FindModule(const WString&, UINT, LPCWSTR) override { return nullptr; }
  void SetDirectory(const WString&) override {}
  bool LoadString(CDeviceDescription_PlugIn*, UINT, WString&) override { return false; }
  bool LoadStringFromList(const WString& list, UINT id, WString& text) override {
    // Answering for this one list proves that the module list given to SetSwbWarningResources is
    // passed on unchanged.
    if (list != W("OTSTR.DLL")) return false;
    if (id == IDS_SWB_WARNING_CAPTION) text = W("Warning");
    else if (id == IDS_SWB_WARNING_TEXT) text = W("An unexpected error occurred.\nYour changes are discarded.");
    else return false;
    return true;
  }
};

TEST_F(SwbModuleTest, WarningTextsComeFromTheStringModules) {
  SetSwbWarningResources(std::make_shared<WarningStrings>(), W("OTSTR.DLL"));
  // No module loaded at all: the conflict check cannot run.
  EXPECT_EQ(SwbCheckConflict(nullptr, nullptr, nullptr, 0, Window()), -1);
  auto boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, W("Warning"));
  EXPECT_EQ(boxes[0].text, W("An unexpected error occurred.\nYour changes are discarded."));
}

TEST_F(SwbModuleTest, MissingEntryPointsGiveTheirFailureValues) {
  ASSERT_TRUE(ottest::InstallSwbFake(false));
  // The file has to exist for the path to count as installed; its contents do not matter, since
  // the exports come from the in-process registration.
  std::ofstream(pal::MapPath(ottest::kSwbModule)) << "module";
  // The address of this variable serves as the handle. Being static, it can be used by the lambda
  // without a capture, which the conversion to a plain function pointer requires.
  static int session = 0;
  pal::RegisterInProcessModule(
      "OtSwbDrvIF.dll", {pal::Export("OTSWB_CreateHandle", +[](const char*, const char*, const char*, UINT32) -> void* {
                           return &session;
                         })});
  SwbHandle handle = SwbCreateHandle("P", "D", "QUILX", 1);
  ASSERT_EQ(handle, &session);
  SwbDriverSetting ids[1] = {{12, 0, 0, 0}};
  BYTE block[4] = {};
  int enabled = 0;
  EXPECT_EQ(SwbGetNumOfIDs(handle), -1);
  EXPECT_EQ(SwbGetIDList(handle, ids), 0);
  EXPECT_EQ(SwbSetDriverSettings(handle, ids), 0);
  EXPECT_EQ(SwbGetSizeOfSettings(handle), -1);
  EXPECT_EQ(SwbSetSwbSettings(handle, block, 4, nullptr, 0), 0);
  EXPECT_EQ(SwbGetNumOfOutputs(handle), -1);
  EXPECT_EQ(SwbDisplayUI(handle, nullptr, block, 4, &enabled), -1);
  // Neither this call nor the dialog call above has a parent window, so both fail without a box.
  EXPECT_EQ(SwbCheckConflict(handle, ids, block, 4, nullptr), -1);
  EXPECT_TRUE(pal::MessageBoxLog().empty());
  // With no release export the result stays 0, yet the load is still freed, as the counts below
  // show.
  EXPECT_EQ(SwbReleaseHandle(handle), 0);
  auto counts = pal::InProcessModuleCounts("OtSwbDrvIF.dll");
  EXPECT_EQ(counts.loads, 1);
  EXPECT_EQ(counts.frees, 1);

  // Without the create entry point, or when it refuses, the module goes again.
  pal::RegisterInProcessModule("OtSwbDrvIF.dll", {});
  EXPECT_EQ(SwbCreateHandle("P", "D", "QUILX", 1), nullptr);
  counts = pal::InProcessModuleCounts("OtSwbDrvIF.dll");
  // Equal counts mean that the failed create gave back whatever it loaded.
  EXPECT_EQ(counts.loads, counts.frees);
}

TEST_F(SwbModuleTest, TwoSequencesKeepTheirOwnModule) {
  ASSERT_TRUE(ottest::InstallSwbFake());
  SwbHandle first = SwbCreateHandle("P", "D", "QUILX", 1);
  SwbHandle second = SwbCreateHandle("P", "D", "QUILX", 1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // Releasing the first handle frees one load of two, so the module must stay mapped for the
  // second.
  EXPECT_EQ(SwbReleaseHandle(first), 1);
  // The second sequence still reaches the module.
  EXPECT_EQ(SwbGetSizeOfSettings(second), 16);
  EXPECT_EQ(SwbGetNumOfIDs(second), 3);
  EXPECT_EQ(SwbReleaseHandle(second), 1);
  EXPECT_EQ(SwbGetSizeOfSettings(second), -1);
  // A refused handle leaves nothing loaded.
  const ottest::ScopedEnv createFails("OT_FAKE_SWB_CREATE_FAILS", "1");
  EXPECT_EQ(SwbCreateHandle("P", "D", "QUILX", 1), nullptr);
}

}  // namespace
}  // namespace Otpf
