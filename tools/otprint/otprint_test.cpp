// Runs the otprint program as a user would, on a machine root of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pal/machine.h"
#include "pf/description/DxdTestSupport.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"

namespace {

namespace fs = std::filesystem;

class OtprintTest : public ottest::MachineRootTest {
 protected:
  OtprintTest() : m_host(fs::path(m_root.Path()) / "host") { fs::create_directories(m_host); }

  // Runs otprint with the arguments (already quoted) on the test's root.
  ottest::ProgramResult Run(const std::string& args) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/otprint " + args + " --root " +
                                  ottest::ShellQuote(m_root.Path()),
                              (m_host / "stderr.txt").string());
  }

  // A copy of the sample family's package that the test may change.
  fs::path CopyPackage() const {
    const fs::path copy = m_host / "package";
    fs::copy(ottest::SampleFamilyFolder(), copy, fs::copy_options::recursive);
    return copy;
  }

  fs::path m_host;
};

// A description that nests deeper than a description may: describe says so
// and fails, and leaves no cache behind, so the next run says the same.
TEST_F(OtprintTest, ADescriptionNestedTooDeepFailsEveryTimeWithoutACache) {
  const fs::path package = CopyPackage();
  std::ofstream(package / "otfonts.dxds", std::ios::app) << dxdtest::NestedHierarchy(200000);
  const auto installed = Run("install --driver " + ottest::ShellQuote(package.string()));
  ASSERT_EQ(installed.status, 0) << installed.err;
  for (int run = 0; run < 2; ++run) {
    const auto described = Run("describe");
    EXPECT_EQ(described.status, 1);
    EXPECT_NE(described.err.find("deeper than 256 levels"), std::string::npos) << described.err;
    EXPECT_EQ(described.out, "");
    for (const WString& folder : {pal::DriverDirectory(), pal::TempDirectory()}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(pal::MapPath(folder.c_str()), ec))
        EXPECT_NE(entry.path().extension(), ".dxdc") << entry.path();
    }
  }
}

}  // namespace
