/*
 * Checks the driver records and lookups against an installed test printer, and the extension
 * comparison on plain strings. The fixture installs and opens the printer before each of its
 * tests, which then read it through the one shared handle. Expected files are full paths in the
 * driver directory, because the lookup returns the spooler's names unchanged.
 */
#include "pf/common/DriverInfo.h"

#include <gtest/gtest.h>

#include <optional>

#include "pal/base/machine.h"
#include "pf/common/PrinterTestSupport.h"
#include "tests/support/MachineRoot.h"

namespace {

using prntest::CTestPrinter;

constexpr WCHAR kPrinter[] = W("Driver Printer");

class DriverInfoTest : public ottest::MachineRootTest {
 protected:
  // Installing comes first, since the printer is then opened by name. A fatal failure here keeps
  // the test body from running, so the tests use m_printer without checking it.
  void SetUp() override {
    ASSERT_EQ(prntest::InstallTestPrinter(m_root.Path(), kPrinter), ERROR_SUCCESS);
    m_printer.emplace(kPrinter, PRINTER_ACCESS_USE);
    ASSERT_NE(m_printer->Get(), nullptr);
  }
  static WString InDriverFolder(LPCWSTR name) { return pal::DriverDirectory() + W("\\") + name; }

  // Optional because the fixture is constructed before SetUp has installed the printer to open.
  std::optional<CTestPrinter> m_printer;
};

TEST_F(DriverInfoTest, RecordsHoldTheDriverInformationOfTheirLevel) {
  const Otpf::CDriverInfo1 info1(m_printer->Get());
  ASSERT_NE(info1.GetInfo(), nullptr);
  EXPECT_EQ(WString(info1.GetInfo()->pName), prntest::kTestDriver);

  const Otpf::CDriverInfo3 info3(m_printer->Get());
  ASSERT_NE(info3.GetInfo(), nullptr);
  EXPECT_EQ(WString(info3.GetInfo()->pName), prntest::kTestDriver);
  std::vector<WString> files;
  // Walks the list by hand, independently of FindDependentFileIn, so the record itself is checked.
  for (LPCWSTR file = info3.GetInfo()->pDependentFiles; *file != 0; file += WString(file).size() + 1) {
    files.emplace_back(file);
  }
  // Fatal on a mismatch, so files[0] is not read from a list that came back short.
  ASSERT_EQ(files.size(), prntest::TestDependentFiles().size());
  EXPECT_EQ(files[0], InDriverFolder(W("otres.dll")));

  // Without a printer nothing is loaded, and nothing is read from it.
  const Otpf::CDriverInfo1 none(nullptr);
  EXPECT_EQ(none.GetInfo(), nullptr);
  EXPECT_EQ(Otpf::GetPrinterDriverName(nullptr), W(""));
  EXPECT_EQ(Otpf::FindDependentFile(nullptr, W(".cfg")), W(""));
}

TEST_F(DriverInfoTest, DriverNameAndDependentFilesByExtension) {
  EXPECT_EQ(Otpf::GetPrinterDriverName(m_printer->Get()), prntest::kTestDriver);
  // Two files end in ".cfg" (one upper case): the spooler's first one wins.
  EXPECT_EQ(Otpf::FindDependentFile(m_printer->Get(), W(".cfg")), InDriverFolder(W("otsite.CFG")));
  EXPECT_EQ(Otpf::FindDependentFile(m_printer->Get(), W(".chm")), InDriverFolder(W("othelp.chm")));
  EXPECT_EQ(Otpf::FindDependentFile(m_printer->Get(), W(".dxd")), InDriverFolder(W("otdata.dxd")));
  EXPECT_EQ(Otpf::FindDependentFile(m_printer->Get(), W(".ini")), W(""));
  EXPECT_EQ(Otpf::FindDependentFile(m_printer->Get(), W("cfg")), W("")) << "the extension carries its dot";
}

// The last dot may sit in a folder name: "C:\dir.cfg\name" leaves ".cfg\name", nine characters
// against four, and fails on length before a character is compared.
TEST(HasFileExtensionTest, ComparesFromTheLastDotFoldingOnlyAsciiLetters) {
  struct Case {
    LPCWSTR name;
    LPCWSTR extension;
    bool matches;
  } const cases[] = {
      {W("C:\\dir.old\\name.CFG"), W(".cfg"), true},
      {W("name.cfg"), W(".CFG"), true},
      {W("name.cfg.bak"), W(".cfg"), false},
      {W("name"), W(".cfg"), false},
      {W("C:\\dir.cfg\\name"), W(".cfg"), false},
      {W("name.cf"), W(".cfg"), false},
      {W("name.cfgx"), W(".cfg"), false},
      {W(".cfg"), W(".cfg"), true},
      {W("name."), W("."), true},
      {W("name.\u00C4"), W(".\u00E4"), false},  // only A to Z fold
      {W(""), W(".cfg"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Otpf::HasFileExtension(c.name, c.extension), c.matches) << pal::utf::ToUtf8(c.name);
  }
}

}  // namespace
