// The plug-in's capability answers and font substitution table as a user
// meets them through otprint: a tray installed on the printer shows in the
// answers once the printer's properties are confirmed, and a substitution
// chosen on the Advanced Configuration tab is stored where the renderer
// reads it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "tools/otprint/OtprintProgramTest.h"

namespace {

class CapsProgramTest : public ottest::OtprintProgramTest {
 protected:
  std::vector<BYTE> PrinterValue(const WCHAR* name) const {
    WString printer = W("LP");
    HANDLE handle = nullptr;
    if (!OpenPrinterW(printer.data(), &handle, nullptr)) return {};
    std::vector<BYTE> data(4096);
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD status = GetPrinterDataExW(handle, W("PrinterDriverData"), name, &type, data.data(),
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
