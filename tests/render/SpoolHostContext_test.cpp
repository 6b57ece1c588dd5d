// The print-time corrections a device context gets in the spooler's 64-bit
// print host (splwow64): a watermark or a header or footer item spools the
// job as a metafile; an RZL job with security marking on is spooled as a
// metafile when the marking module is there for the driver, and otherwise
// loses its marking. Any other process, and a RAW-only printer, keep the
// user's settings as they are. The sample model gets the two features it
// lacks from testdata/spoolhost.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/model/DeviceModelMgr.h"
#include "testdata/sealwright/SwbFake.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/RendererView.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Package.h"
#include "tools/otprint/Settings.h"
#include <windows.h>
#include <winspool.h>

namespace {

class SpoolHostContext : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    namespace fs = std::filesystem;
    m_family = m_root.Path() + "/family";
    fs::copy(ottest::SampleFamilyFolder(), m_family, fs::copy_options::recursive);
    // Added to the model's own file: the driver installs only the files its
    // package names.
    std::ifstream features(ottest::SourceDir() + "/testdata/spoolhost/spool-features.dxdi");
    ASSERT_TRUE(features.is_open());
    std::ofstream(m_family + "/otmf4500.dxd", std::ios::app) << "\n" << features.rdbuf();
  }
  void TearDown() override {
    pal::SetCommandLine(W(""));
    ottest::MachineRootTest::TearDown();
  }

  // A printer on the extended model, RAW-only when asked, with the user's
  // settings chosen as `otprint set` chooses them.
  void InstallSpoolPrinter(const std::string& name, bool rawOnly, const std::string& settings) {
    otprint::Package package;
    std::string error;
    ASSERT_TRUE(otprint::ReadPackage(m_family, package, error)) << error;
    const otprint::PackageDriver* driver = package.FindDriver(ottest::kSampleDriver);
    ASSERT_NE(driver, nullptr);
    pal::PrinterSetup setup = otprint::MakePrinterSetup(package, *driver, pal::utf::ToUtf16(name));
    if (rawOnly) setup.attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
    ASSERT_EQ(pal::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
    // Chosen as `otprint set` chooses them, in this process: a spawned
    // program costs more than the whole case.
    std::vector<std::string> words;
    std::istringstream split(settings);
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<otprint::Assignment> pairs;
    ASSERT_TRUE(otprint::ParseAssignments(words, pairs, error)) << error;
    ottest::ScopedPrinter printer(pal::utf::ToUtf16(name), PRINTER_ACCESS_USE);
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    ASSERT_TRUE(session.Open(error) && session.OpenConstraints(error)) << error;
    for (const otprint::Assignment& pair : pairs) {
      std::vector<otprint::SettingChange> changes;
      ASSERT_TRUE(session.Choose(pair, changes)) << pair.first;
    }
    ASSERT_TRUE(session.Save(false, error)) << error;
  }

  // The options of a device context that the process named by
  // `commandLine` makes from the user's settings.
  std::vector<std::string> OptionsInProcess(const std::string& name, const WCHAR* commandLine,
                                            std::initializer_list<const char*> features) {
    const WString printerName = pal::utf::ToUtf16(name);
    std::vector<BYTE> devmode;
    {
      ottest::ScopedPrinter printer(printerName, PRINTER_ACCESS_USE);
      WString copy = printerName;
      const LONG size = DocumentPropertiesW(nullptr, printer.Get(), copy.data(), nullptr, nullptr, 0);
      if (size <= 0) return {};
      devmode.resize(static_cast<size_t>(size));
      if (DocumentPropertiesW(nullptr, printer.Get(), copy.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                              DM_OUT_BUFFER) != IDOK)
        return {};
    }
    pal::SetCommandLine(commandLine);
    HDC hdc = CreateDCW(nullptr, printerName.c_str(), nullptr, reinterpret_cast<const DEVMODEW*>(devmode.data()));
    pal::SetCommandLine(W(""));
    if (hdc == nullptr) return {};
    std::vector<std::string> values;
    if (Otpf::IDeviceModelMgr* manager = ottest::RendererOf(hdc).DeviceModelMgr()) {
      for (const char* feature : features) {
        std::string value;
        values.push_back(SUCCEEDED(manager->GetOptionString(feature, value)) ? value : "(unreadable)");
      }
    }
    EXPECT_TRUE(DeleteDC(hdc));
    return values;
  }

  std::string m_family;
};

constexpr WCHAR kSpoolHostLine[] = W("\"C:\\Windows\\System32\\SPLWOW64.EXE\" 8");
constexpr WCHAR kSpoolOtherLine[] = W("C:\\Apps\\writer.exe");

TEST_F(SpoolHostContext, CorrectionsOnlyInTheSpoolHostAndNotForRawOnlyPrinters) {
  struct Case {
    const char* printer;
    bool rawOnly;
    const char* settings;
    // MetafileSpool, Sealwright, PDLKind: in another process, then in splwow64.
    std::vector<std::string> elsewhere;
    std::vector<std::string> inSpoolHost;
  };
  const Case cases[] = {
      // A watermark spools a metafile whatever the language.
      {"Mark", false, "wmName=Draft PDLKind=PCL Sealwright=On", {"False", "On", "PCL"}, {"True", "On", "PCL"}},
      {"Footer", false, "HFDateToPrint=On Sealwright=On", {"False", "On", "RZL"}, {"True", "On", "RZL"}},
      // Marking on without the module: the marking goes, the spooling stays.
      {"Sealed", false, "Sealwright=On", {"False", "On", "RZL"}, {"False", "Off", "RZL"}},
      // Only an RZL job is looked at for marking.
      {"Pcl", false, "PDLKind=PCL Sealwright=On", {"False", "On", "PCL"}, {"False", "On", "PCL"}},
      {"Raw", true, "wmName=Draft Sealwright=On", {"False", "On", "RZL"}, {"False", "On", "RZL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.printer);
    InstallSpoolPrinter(c.printer, c.rawOnly, c.settings);
    EXPECT_EQ(OptionsInProcess(c.printer, kSpoolOtherLine, {"MetafileSpool", "Sealwright", "PDLKind"}), c.elsewhere);
    EXPECT_EQ(OptionsInProcess(c.printer, kSpoolHostLine, {"MetafileSpool", "Sealwright", "PDLKind"}), c.inSpoolHost);
  }
}

TEST_F(SpoolHostContext, MarkingWithTheModuleForTheDriverSpoolsAMetafile) {
  // The module's registered file and the driver in its list; the module
  // itself is not loaded to answer whether it is there.
  ASSERT_TRUE(ottest::InstallSwbFake(false));
  std::ofstream(pal::MapPath(ottest::kSwbModule)) << "module";
  ASSERT_TRUE(ottest::SetSwbPrinters("TYPE_1", "\"OT MultiOffice 4500\""));
  InstallSpoolPrinter("Sealed", false, "Sealwright=On");
  EXPECT_EQ(OptionsInProcess("Sealed", kSpoolHostLine, {"MetafileSpool", "Sealwright"}),
            (std::vector<std::string>{"True", "On"}));
}

}  // namespace
