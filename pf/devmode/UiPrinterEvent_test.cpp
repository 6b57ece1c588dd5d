// The printer event for a new printer, on the sample family with the real
// device model manager: the stored settings get their first values, computed
// for the installing user's country, and the printer data the other parts
// read later.

#include "pf/devmode/UiPrinterEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pal/kernel32/locale.h"
#include "pal/printcore/printcore.h"
#include "pf/common/PrinterData.h"
#include "pf/devmode/PrinterUserKey.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/devmode/UiDevMode.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include <winspool.h>

namespace Otpf {
namespace {

class UiPrinterEventTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { m_previous = SetUiDevModeManagerFactory({}); }
  void TearDown() override {
    SetUiDevModeManagerFactory(m_previous);
    for (const WString& driver : m_drivers) pal::printcore::RegisterDevModeMethod(driver, {});
  }

  HANDLE Install(const WString& name, const WString& driver) {
    EXPECT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    m_printers.push_back(std::make_unique<ottest::ScopedPrinter>(name));
    EXPECT_TRUE(RegisterUiDevModeForPrinter(m_printers.back()->Get()));
    m_drivers.push_back(driver);
    return m_printers.back()->Get();
  }

  // The printer-properties view of the printer's settings, as the sheet
  // loads them.
  static std::string Current(HANDLE printer, const char* feature) {
    const LONG size = DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0);
    if (size <= static_cast<LONG>(sizeof(DEVMODEW))) return "<no devmode>";
    std::vector<BYTE> devmode(static_cast<size_t>(size));
    auto* full = reinterpret_cast<DEVMODEW*>(devmode.data());
    if (DocumentPropertiesW(nullptr, printer, nullptr, full, nullptr, DM_OUT_BUFFER) != IDOK) return "<no devmode>";
    CUiDeviceModel model;
    BYTE* privatePart = FindOemPrivateDevmode(full, devmode.size(), GetPrinterCoreKind(printer));
    if (model.Open(printer, full, full, privatePart) != S_OK) return "<no manager>";
    model.Manager()->LoadPreservedValues(printer, 0, false, 0);
    std::string option;
    if (FAILED(model.Manager()->GetOptionString(feature, option))) return "<none>";
    return option;
  }

  static std::string PrinterDataText(HANDLE printer, const WCHAR* name) {
    WString text;
    if (!ReadPrinterDataString(printer, nullptr, name, text)) return "<missing>";
    return std::string(text.begin(), text.end());
  }

  DeviceModelMgrFactory m_previous;
  std::vector<std::unique_ptr<ottest::ScopedPrinter>> m_printers;
  std::vector<WString> m_drivers;
};

// Without the event a new printer shows the description's regional paper;
// after it, the defaults of the installing user's country, which stay when
// the user's country changes later.
TEST_F(UiPrinterEventTest, ANewPrinterKeepsTheRegionalPaperOfTheInstallingUsersCountry) {
  if (MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  struct Case {
    LCID locale;
    const char* name;
    const char* regional;
    const char* switched;
  };
  for (const Case& c : {Case{0x0411, "Tokyo", "Mm", "Taiwan"}, Case{0x0804, "Beijing", "Kai", "GCO"},
                        Case{0x0409, "Chicago", "Inch", "Taiwan"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pal::SetUserLocale(c.locale));
    const WString name(c.name, c.name + std::char_traits<char>::length(c.name));
    const HANDLE printer = Install(name, ottest::kSampleDriver);
    EXPECT_EQ(Current(printer, "RegionalPaperSetting"), "Legal13");
    std::string error;
    ASSERT_TRUE(InitializeUiPrinter(name, &error)) << error;
    EXPECT_EQ(Current(printer, "RegionalPaperSetting"), c.regional);
    EXPECT_EQ(Current(printer, "SwitchPaperSize"), c.switched);
  }
  ASSERT_TRUE(pal::SetUserLocale(0x0407));
  EXPECT_EQ(Current(m_printers.front()->Get(), "RegionalPaperSetting"), "Mm");
}

// The printer data that later readers take from the event.
TEST_F(UiPrinterEventTest, WritesTheUserEntryTheCustomisationAndTheStringModule) {
  if (MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSamplePsDriver}) {
    const WString name = WString(W("P")) + static_cast<WCHAR>(u'0' + m_printers.size());
    const HANDLE printer = Install(name, driver);
    EXPECT_EQ(PrinterDataText(printer, W("UserEntrySubPath")), "<missing>");
    std::string error;
    ASSERT_TRUE(InitializeUiPrinter(name, &error)) << error;
    WString userEntry;
    ASSERT_TRUE(GetPrinterUserKeyPath(printer, userEntry));
    EXPECT_EQ(PrinterDataText(printer, W("UserEntrySubPath")), std::string(userEntry.begin(), userEntry.end()));
    DWORD customized = 99;
    EXPECT_TRUE(ReadPrinterDataDword(printer, nullptr, W("CustomizedDriver"), customized));
    EXPECT_EQ(customized, 0u);
    const std::string module = PrinterDataText(printer, W("ResourseStringdll"));
    EXPECT_NE(module, "<missing>");
    EXPECT_EQ(module.find(','), std::string::npos) << module;
  }
}

// A printer that cannot be opened is left alone.
TEST_F(UiPrinterEventTest, APrinterThatCannotBeOpenedIsLeftAlone) {
  std::string error;
  EXPECT_FALSE(InitializeUiPrinter(W("No such printer"), &error));
  EXPECT_EQ(error, "the printer cannot be opened with full access");
}

}  // namespace
}  // namespace Otpf
