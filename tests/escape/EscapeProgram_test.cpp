// The outside program end to end: the sample printer installed with the
// document-event module as its configuration module, the program run as
// separate processes as an outside program runs, and what it saved seen by
// the front end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>
#include <winspool.h>
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Package.h"

namespace fs = std::filesystem;

namespace {

constexpr WCHAR kPrinter[] = W("Escape Office");
constexpr char kPrinterName[] = "Escape Office";

class EscapeProgramTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // The sample family with the document-event module beside its files.
    const fs::path package = fs::path(m_root.Path()) / "host" / "package";
    fs::create_directories(package.parent_path());
    fs::copy(ottest::SampleFamilyFolder(), package, fs::copy_options::recursive);
    fs::copy_file(fs::path(ottest::BinaryDir()) / "testdata" / "modules" / "libotdocevent.so",
                  package / "libotdocevent.so");
    otprint::Package read;
    std::string error;
    ASSERT_TRUE(otprint::ReadPackage(package.string(), read, error)) << error;
    const otprint::PackageDriver* driver = read.FindDriver(ottest::kSampleDriver);
    ASSERT_NE(driver, nullptr);
    pal::PrinterSetup setup = otprint::MakePrinterSetup(read, *driver, kPrinter);
    setup.driver.configFile = W("otdocevent.dll");
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
    // The printer's default settings as the driver makes them, stored as the
    // front end stores them (a change there and back, as an unchanged choice
    // stores nothing).
    for (const char* orientation : {"Landscape", "Portrait"}) {
      const ottest::ProgramResult stored = Otprint(std::string("set --scope printer Orientation=") + orientation);
      ASSERT_EQ(stored.status, 0) << stored.out << stored.err;
    }
  }

  ottest::ProgramResult Otprint(const std::string& arguments) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/otprint " + arguments + " --printer " +
                                  ottest::ShellQuote(kPrinterName) + " --root " + ottest::ShellQuote(m_root.Path()),
                              m_root.Path() + "/host/otprint-stderr.txt");
  }

  ottest::ProgramResult Client(const std::string& phase) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/ot_escape_client " + ottest::ShellQuote(kPrinterName) +
                                  " " + phase,
                              m_root.Path() + "/host/client-stderr.txt");
  }

  // The user's current option of a feature as the front end describes it.
  std::string UserOption(const std::string& feature) const {
    const ottest::ProgramResult described = Otprint("describe --json");
    EXPECT_EQ(described.status, 0) << described.err;
    const std::string& json = described.out;
    const size_t at = json.find("{\"name\": \"" + feature + "\"");
    if (at == std::string::npos) return {};
    const std::string key = "\"user\": \"";
    const size_t user = json.find(key, at);
    if (user == std::string::npos) return {};
    const size_t start = user + key.size();
    return json.substr(start, json.find('"', start) - start);
  }
};

TEST_F(EscapeProgramTest, SettingsChangedThroughTheEscapeAreSavedForLaterRunsAndTheFrontEnd) {
  EXPECT_EQ(UserOption("Orientation"), "Portrait");

  const ottest::ProgramResult first = Client("first");
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  // The orientation item changed and saved is the user's orientation.
  EXPECT_EQ(UserOption("Orientation"), "Landscape");

  // Another process sees what the first saved, and deletes a watermark.
  const ottest::ProgramResult second = Client("second");
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  const ottest::ProgramResult third = Client("third");
  EXPECT_EQ(third.status, 0) << third.out << third.err;
}

}  // namespace
