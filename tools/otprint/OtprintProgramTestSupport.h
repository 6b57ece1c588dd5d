#pragma once
// Tests that run the build's otprint as a user runs it, on the test's own
// machine root.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pf/manager/UiDeviceModel.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"

namespace ottest {

class OtprintProgramTest : public MachineRootTest {
 protected:
  void SetUp() override {
    if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
    std::filesystem::create_directories(m_host);
  }
  ProgramResult Run(const std::string& args) const {
    return RunOtprint(args, m_root.Path(), (m_host / "stderr.txt").string());
  }
  // Runs in a machine root of its own under the test's root.
  ProgramResult Run(const std::string& root, const std::string& args) const {
    const std::string path = (std::filesystem::path(m_root.Path()) / root).string();
    std::filesystem::create_directories(path);
    return RunOtprint(args, path, (m_host / "stderr.txt").string());
  }
  // Makes the root of its own `root` under the test's root as the otprint
  // commands `steps` make it; the steps run once per test program (see
  // PrepareRoot), so give every root that starts the same way the same steps.
  ::testing::AssertionResult Prepared(const std::string& root, const std::vector<std::string>& steps) const {
    const std::string failed = PrepareRoot(steps, (std::filesystem::path(m_root.Path()) / root).string(),
                                           (m_host / "stderr.txt").string());
    if (failed.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << root << ": " << failed;
  }
  // describe --json of a root without what differs between two roots of
  // the same settings (the driver folder's path and the description's
  // stamp).
  std::string Settings(const std::string& root) const {
    std::istringstream lines(Run(root, "describe --json").out);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find("\"hostDirectory\"") == std::string::npos && line.find("\"stamp\"") == std::string::npos)
        kept += line + "\n";
    return kept;
  }
  // The describe --json line of a feature.
  static std::string FeatureLine(const std::string& json, const std::string& feature) {
    // A feature's own line, not an option of the same name in a list.
    const size_t line = json.find("\n    {\"name\": \"" + feature + "\"");
    const size_t at = line == std::string::npos ? line : line + 5;
    return at == std::string::npos ? std::string() : json.substr(at, json.find('\n', at) - at);
  }

  // One installed root per test, copied for each row that must not share
  // its state.
  std::string Installed() {
    if (!m_installed) {
      EXPECT_EQ(Run("base", "install").status, 0);
      m_installed = true;
    }
    return "base";
  }
  std::string CopyOfInstalled(const std::string& name) {
    const std::filesystem::path from = std::filesystem::path(m_root.Path()) / Installed();
    const std::filesystem::path to = std::filesystem::path(m_root.Path()) / name;
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    return name;
  }
  // The user's values of the features, read with one describe; "<unread>"
  // for a feature describe does not list.
  std::vector<std::string> UserValues(const std::string& root, const std::vector<std::string>& features) const {
    return UserValuesIn(Run(root, "describe --json").out, features);
  }
  // The same from a describe --json already read, for a test that checks
  // more of it than the user's values.
  static std::vector<std::string> UserValuesIn(const std::string& json, const std::vector<std::string>& features) {
    std::vector<std::string> values;
    for (const std::string& feature : features) {
      const std::string line = FeatureLine(json, feature);
      const std::string key = "\"user\": \"";
      const size_t at = line.find(key);
      values.push_back(at == std::string::npos
                           ? "<unread>"
                           : line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size()));
    }
    return values;
  }
  std::filesystem::path m_host = std::filesystem::path(m_root.Path()) / "host";
  bool m_installed = false;
};

}  // namespace ottest
