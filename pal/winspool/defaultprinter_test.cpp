/*
 * Drives the default-printer calls against a machine root set up for the test, so that the
 * printers and the setting are real stored state. The main test is one sequence in which the steps
 * build on each other: no printer, then two installed, then defaults chosen, kept and read back.
 * The last test replaces the store with junk and expects the read to fail with the store's error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include <windows.h>
#include <winspool.h>
#include "tests/support/MachineRoot.h"

namespace {

class DefaultPrinterTest : public ottest::MachineRootTest {
 protected:
  // The one empty file serves as data, driver and configuration file alike. ASSERT_EQ leaves only
  // this helper when it fails, so the calling test still runs on.
  void Install(const WString& name) {
    const std::filesystem::path source = std::filesystem::path(m_root.Path()) / "driver";
    std::filesystem::create_directories(source);
    std::ofstream(source / "data.dxd") << "";
    pal::PrinterSetup setup;
    setup.name = name;
    setup.driver.name = W("Test Driver");
    setup.driver.sourceFolder = source.string();
    setup.driver.dataFile = W("data.dxd");
    setup.driver.driverFile = W("data.dxd");
    setup.driver.configFile = W("data.dxd");
    setup.portName = W("FILE:");
    ASSERT_EQ(pal::InstallPrinter(setup), static_cast<DWORD>(ERROR_SUCCESS));
  }
  static WString Default() {
    DWORD size = 0;
    // The probe has to fail with ERROR_INSUFFICIENT_BUFFER; another error means there is no usable
    // default. The size it leaves counts the terminator, 4 for "One".
    if (GetDefaultPrinterW(nullptr, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) return W("(none)");
    std::vector<WCHAR> name(size);
    if (!GetDefaultPrinterW(name.data(), &size)) return W("(failed)");
    EXPECT_EQ(size, std::char_traits<WCHAR>::length(name.data()) + 1);
    return name.data();
  }
};

TEST_F(DefaultPrinterTest, SetGetAndTheFirstPrinter) {
  DWORD size = 10;
  EXPECT_FALSE(GetDefaultPrinterW(nullptr, &size));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetDefaultPrinterW(nullptr));  // no printer at all
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  Install(W("One"));
  Install(W("Two"));
  EXPECT_FALSE(SetDefaultPrinterW(W("Three")));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  ASSERT_TRUE(SetDefaultPrinterW(W("")));  // none set: the first printer
  EXPECT_EQ(Default(), W("One"));
  ASSERT_TRUE(SetDefaultPrinterW(W("Two")));
  EXPECT_EQ(Default(), W("Two"));
  ASSERT_TRUE(SetDefaultPrinterW(nullptr));  // keeps an installed default
  EXPECT_EQ(Default(), W("Two"));
  WCHAR small[2];
  // "Two" needs 3 characters and a terminator, so a buffer of 2 is refused and size becomes 4.
  size = 2;
  EXPECT_FALSE(GetDefaultPrinterW(small, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 4u);
  EXPECT_FALSE(GetDefaultPrinterW(small, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A store that cannot be read is no "no default": its error is the answer.
TEST(DefaultPrinterStore, AFailedStoreSaysItsOwnError) {
  ottest::ScopedMachineRoot root;
  std::filesystem::create_directories(root.Path() + "/.pal");
  std::ofstream(root.Path() + "/.pal/system.db", std::ios::binary) << std::string(4096, 'x');
  WCHAR name[64] = {};
  DWORD size = 64;
  EXPECT_FALSE(GetDefaultPrinterW(name, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REGISTRY_CORRUPT));
}

}  // namespace
