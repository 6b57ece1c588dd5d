// The printer event for a new printer, on the sample family with the real
// device model manager: the stored settings get their first values, computed
// for the installing user's country, and the printer data the other parts
// read later.


#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pal/kernel32/locale.h"
#include "pal/printcore/printcore.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterData.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/devmode/DevmodeHandler.h"
#include "pf/devmode/PrivateDevmode.h"
#include "pf/manager/UiDeviceModel.h"
#include "tests/support/DevmodeBuilder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "ui/shell/OemUITestSupport.h"
#include <winspool.h>

namespace Otpf {
namespace {

// The printer event of a new printer, sent by hand to a printer installed
// while the driver had no plug-in, so that nothing initialised it yet.
class UiPrinterEventTest : public ottest::OemUIPrinterTest {
 protected:
  void SetUp() override { m_previous = SetUiDevModeManagerFactory({}); }
  void TearDown() override {
    m_printers.clear();
    SetUiDevModeManagerFactory(m_previous);
  }


  static bool InitializeUiPrinter(const WString& name, std::string* error) {
    ottest::OemUIRef object;
    WString printer = name;
    const HRESULT answer = object->PrinterEvent(printer.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
    if (error != nullptr) *error = object->LastError();
    return answer == S_OK;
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
    model.Manager()->LoadPreservedValues(printer, kLoadPrinterProperties, false, 0);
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

// A printer that cannot be opened is left alone, and the event says why.
TEST_F(UiPrinterEventTest, APrinterThatCannotBeOpenedIsLeftAlone) {
  std::string error;
  EXPECT_FALSE(InitializeUiPrinter(W("No such printer"), &error));
  EXPECT_EQ(error, "the printer cannot be opened with full access");
}

// The spooler sends the event itself when it adds a printer: the first-use
// values are there as soon as the install returns.
TEST_F(UiPrinterEventTest, TheInstallSendsTheEvent) {
  if (MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  EXPECT_EQ(ottest::InstallSamplePrinter(W("Sent"), ottest::kSampleDriver, {}, true), ERROR_SUCCESS);
  m_printers.push_back(std::make_unique<ottest::ScopedPrinter>(W("Sent")));
  const HANDLE printer = m_printers.back()->Get();
  WString userEntry;
  ASSERT_TRUE(GetPrinterUserKeyPath(printer, userEntry));
  EXPECT_EQ(PrinterDataText(printer, W("UserEntrySubPath")), std::string(userEntry.begin(), userEntry.end()));
  DWORD customized = 99;
  EXPECT_TRUE(ReadPrinterDataDword(printer, nullptr, W("CustomizedDriver"), customized));
}

// The events the object does not handle, and the deletion of a printer,
// which forgets the user's stored state of it.
TEST_F(UiPrinterEventTest, OtherEventsAndTheDeletion) {
  const HANDLE printer = Install(W("Gone"), ottest::kSampleDriver);
  WString id;
  ASSERT_TRUE(ReadPrinterDataString(printer, nullptr, W("PRNID"), id) || GetPrinterUserKeyPath(printer, id));
  ottest::OemUIRef object;
  WString name = W("Gone");
  EXPECT_EQ(object->PrinterEvent(name.data(), PRINTER_EVENT_ADD_CONNECTION, 0, 0), E_NOTIMPL);
  EXPECT_EQ(object->PrinterEvent(name.data(), PRINTER_EVENT_CACHE_REFRESH, 0, 0), E_NOTIMPL);
  EXPECT_EQ(object->PrinterEvent(nullptr, PRINTER_EVENT_DELETE, 0, 0), E_INVALIDARG);
  WString missing = W("Never installed");
  EXPECT_EQ(object->PrinterEvent(missing.data(), PRINTER_EVENT_DELETE, 0, 0), S_OK);
  WString keyPath;
  ASSERT_TRUE(GetPrinterUserKeyPath(printer, keyPath));
  ASSERT_TRUE(WritePrinterUserString(printer, W(""), W("Marker"), W("x")));
  EXPECT_EQ(object->PrinterEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0), S_OK);
  WString marker;
  EXPECT_FALSE(ReadPrinterUserString(printer, W(""), W("Marker"), marker));
}

}  // namespace
}  // namespace Otpf

namespace Otpf {
namespace {

// A stored default shorter than this release's private devmode (another
// release's, or a damaged one) is read within its bytes.
TEST_F(UiPrinterEventTest, AShortStoredDefaultIsReadWithinItsBytes) {
  if (MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  const HANDLE printer = Install(W("Short"), ottest::kSampleDriver);
  std::vector<BYTE> shortDefault = ottest::MakePrivateDevmode(96, kPrivateDevmodeVersion, 0x45);
  std::fill(shortDefault.begin() + 32, shortDefault.end(), 0x42);
  ASSERT_TRUE(WritePrinterDataBinary(printer, nullptr, kStoredDefaultWriteName, shortDefault));
  std::string error;
  InitializeUiPrinter(W("Short"), &error);
  WString userEntry;
  EXPECT_TRUE(ReadPrinterDataString(printer, nullptr, W("UserEntrySubPath"), userEntry));
}

}  // namespace
}  // namespace Otpf
