// The plug-in's capability answers and font substitution table as a user
// meets them through otprint: a tray installed on the printer shows in the
// answers once the printer's properties are confirmed (the printing
// defaults rebuild them without making the users' copies stale), a second
// run answers from the cache, and a substitution chosen on the Advanced
// Configuration tab is stored where the renderer reads it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class CapsProgramTest : public ottest::OtprintProgramTest {
 protected:
  std::vector<BYTE> PrinterValue(const WCHAR* name, const WCHAR* key = W("PrinterDriverData")) const {
    WString printer = W("LP");
    HANDLE handle = nullptr;
    if (!OpenPrinterW(printer.data(), &handle, nullptr)) return {};
    std::vector<BYTE> data(4096);
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD status = GetPrinterDataExW(handle, key, name, &type, data.data(),
                                           static_cast<DWORD>(data.size()), &needed);
    ClosePrinter(handle);
    if (status != ERROR_SUCCESS) return {};
    data.resize(needed);
    return data;
  }
};

std::vector<BYTE> TableOf(const std::u16string& names) {
  std::vector<BYTE> bytes;
  for (const char16_t unit : names) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

TEST_F(CapsProgramTest, ATrayInstalledShowsOnceThePrinterPropertiesAreConfirmed) {
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200\" --name LP").status, 0);
  const ottest::ProgramResult before = Run("caps --printer LP BINNAMES");
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find("\"Tray 1\""), std::string::npos) << before.out;
  EXPECT_EQ(before.out.find("\"Tray 2\""), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("(plug-in)"), std::string::npos) << before.out;

  // What the device query finds: a second tray, and the trays' answers changed.
  ASSERT_EQ(Run("set --printer LP --scope printer TrayComposition=2Tray CapsInputBinsChanged=On").status, 0);
  const ottest::ProgramResult ok = Run("properties --printer LP --scope printer --do ok");
  ASSERT_EQ(ok.status, 0) << ok.out << ok.err;
  const ottest::ProgramResult json = Run("describe --printer LP --json");
  EXPECT_NE(FeatureLine(json.out, "CapsInputBinsChanged").find("\"printerDefault\": \"Off\""), std::string::npos)
      << FeatureLine(json.out, "CapsInputBinsChanged");
  const ottest::ProgramResult after = Run("caps --printer LP BINNAMES");
  EXPECT_NE(after.out.find("\"Tray 2\""), std::string::npos) << after.out;
}

// The printer's bins rebuilt when a sheet is confirmed after the device
// query found more trays: the printing defaults write the answers without a
// new stamp, so the users' copies stay valid; the printer sheet's refresh
// gives the entries a new stamp, which makes every user's copy stale.
TEST_F(CapsProgramTest, OnlyThePrinterSheetsRefreshStampsThePrintersAnswers) {
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200\" --name LP").status, 0);
  const WCHAR* entry = W("PrinterDriverData\\DriverSettings\\Capabilities\\DC_BINNAMES_LONGTIME");
  const std::vector<BYTE> installed = PrinterValue(W("UpdateTime"), entry);
  ASSERT_EQ(installed.size(), 8u) << "the installation stamped the answers";
  auto names = [this, entry] {
    const std::vector<BYTE> data = PrinterValue(W("Data"), entry);
    return std::u16string(reinterpret_cast<const char16_t*>(data.data()), data.size() / 2);
  };
  ASSERT_EQ(names().find(u"Tray 2"), std::u16string::npos);

  struct Case {
    const char* scope;
    const char* trays;
    bool secondTray;
    bool stamped;
  };
  const Case cases[] = {{"defaults", "2Tray", true, false}, {"printer", "1Tray", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scope);
    ASSERT_EQ(Run(std::string("set --printer LP --scope printer TrayComposition=") + c.trays +
                  " CapsInputBinsChanged=On")
                  .status,
              0);
    const ottest::ProgramResult ok = Run(std::string("properties --printer LP --scope ") + c.scope + " --do ok");
    ASSERT_EQ(ok.status, 0) << ok.out << ok.err;
    EXPECT_EQ(names().find(u"Tray 2") != std::u16string::npos, c.secondTray) << "the answers were rebuilt";
    EXPECT_EQ(PrinterValue(W("UpdateTime"), entry) != installed, c.stamped);
  }
}

// Each process asks as an application does: the user's settings saved once
// (so the answers are kept as the user's copies), the first run computes
// the answers with the device model, the next one, in a new process,
// answers every cached index without building it. A plug-in builds its
// model over the core's feature list; the stand-in core says so in its
// debug output each time.
TEST_F(CapsProgramTest, ASecondRunAnswersTheCachedIndexesWithoutTheDeviceModel) {
  for (const char* model : {"OT LaserOffice 3200", "OT LaserOffice 3200 PS"}) {
    SCOPED_TRACE(model);
    const std::string root = std::string("root-") + model[std::strlen(model) - 1];
    ASSERT_EQ(Run(root, std::string("install --name P --model \"") + model + "\"").status, 0);
    ASSERT_EQ(Run(root, "set --printer P TonerSave=On").status, 0);
    const bool postScript = std::string(model).ends_with("PS");
    // The indexes the plug-in keeps for the core: collation under the
    // PostScript core is never answered without the model, and a device
    // without a finisher has no staple answer to keep.
    const std::string indexes = postScript ? "PAPERS PAPERSIZE PAPERNAMES DUPLEX"
                                           : "PAPERS PAPERSIZE PAPERNAMES BINS BINNAMES DUPLEX MINEXTENT "
                                             "MAXEXTENT ENUMRESOLUTIONS COLORDEVICE";
    auto caps = [&] {
      const std::string path = (std::filesystem::path(m_root.Path()) / root).string();
      return ottest::RunProgram("OT_DEBUG_OUTPUT=stderr " + ottest::BinaryDir() + "/bin/otprint caps --printer P " +
                                    indexes + " --root " + ottest::ShellQuote(path),
                                (m_host / "stderr.txt").string());
    };
    auto builds = [](const std::string& err) {
      size_t count = 0;
      for (size_t at = err.find("the core's features listed"); at != std::string::npos;
           at = err.find("the core's features listed", at + 1))
        ++count;
      return count;
    };
    const ottest::ProgramResult first = caps();
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_GT(builds(first.err), 0u) << "the user has no copies yet";
    const ottest::ProgramResult second = caps();
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(builds(second.err), 0u);
    EXPECT_EQ(second.out, first.out);
    EXPECT_EQ(second.out.find("(core)"), std::string::npos) << second.out;
  }
}

TEST_F(CapsProgramTest, ThePostScriptPrintersPapersEndWithTheCustomSize) {
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 PS\" --name PS").status, 0);
  const ottest::ProgramResult caps = Run("caps --printer PS PAPERS BINS");
  ASSERT_EQ(caps.status, 0) << caps.err;
  EXPECT_NE(caps.out.find(", 256 (plug-in)"), std::string::npos) << caps.out;
  EXPECT_NE(caps.out.find("DC_BINS"), std::string::npos);
  EXPECT_NE(caps.out.substr(caps.out.find("DC_BINS")).find("(core)"), std::string::npos) << caps.out;
}

TEST_F(CapsProgramTest, ASubstitutionChosenOnTheSheetIsStoredByTheRenderersFaceName) {
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200\" --name LP").status, 0);
  const std::string row = "Advanced Configuration/LP Advanced Configuration/Font Substitution Table/Liberation Sans";
  ottest::ProgramResult chosen = Run("properties --printer LP --scope printer --do \"" + row + "=OT Sans;ok\"");
  ASSERT_EQ(chosen.status, 0) << chosen.out << chosen.err;
  const std::vector<BYTE> table = TableOf(std::u16string(u"Liberation Sans\0Arial\0\0", 23));
  EXPECT_EQ(PrinterValue(W("FontSubTable")), table);
  const std::vector<BYTE> size = PrinterValue(W("FontSubTableSize"));
  ASSERT_EQ(size.size(), 4u);
  EXPECT_EQ(size[0], table.size());
  const ottest::ProgramResult fonts = Run("describe --printer LP --fonts");
  EXPECT_NE(fonts.out.find("TrueType face: Liberation Sans (printed as device font Arial)\n"), std::string::npos)
      << fonts.out;

  chosen = Run("properties --printer LP --scope printer --do \"" + row + "=Do not substitute;ok\"");
  ASSERT_EQ(chosen.status, 0) << chosen.out << chosen.err;
  EXPECT_EQ(PrinterValue(W("FontSubTable")), (std::vector<BYTE>{0, 0}));
  EXPECT_EQ(PrinterValue(W("FontSubTableSize")), (std::vector<BYTE>{2, 0, 0, 0}));
  EXPECT_EQ(Run("describe --printer LP --fonts").out.find("printed as"), std::string::npos);
}

}  // namespace
