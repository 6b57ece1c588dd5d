#pragma once
// The value store fixture (testdata/preservation): a driver whose description
// covers every slot type, installed as a printer of the test's machine root.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PalPeer.h"
#include "tests/support/SamplePrinter.h"

namespace ottest {

inline constexpr WCHAR kValueTestDriver[] = W("OT Value Test");

inline std::string ValueStoreFixtureFolder() { return SourceDir() + "/testdata/preservation"; }

inline DWORD InstallValueTestPrinter(const WString& printerName) {
  return InstallSamplePrinter(printerName, kValueTestDriver, ValueStoreFixtureFolder());
}

// Runs testdata/valuepeer in a second process (the arguments after the
// program name) and answers what it read: feature -> text, "!" when it could
// not read one.
inline std::map<std::string, std::string> RunValuePeer(const std::vector<std::string>& args) {
  std::string output;
  EXPECT_EQ(RunPeerProgram(BinaryDir() + "/testdata/bin/ot_valuepeer", args, &output), 0) << output;
  std::map<std::string, std::string> values;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
      values[line.substr(0, line.size() - 1)] = "!";
    } else {
      values[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return values;
}

// Fixture base: the printer "V" on the fixture's driver, opened for
// administration, and its description (kept by the process, as the plug-ins
// keep it).
class ValueStorePrinterTest : public MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(InstallValueTestPrinter(W("V")), ERROR_SUCCESS);
    m_printer = std::make_unique<ScopedPrinter>(W("V"));
    m_description = Otpf::CDXDSingleton::GetInstance()->GetDescription(Printer());
    ASSERT_NE(m_description, nullptr);
  }

  HANDLE Printer() const { return m_printer->Get(); }

  std::unique_ptr<ScopedPrinter> m_printer;
  Otpf::CDeviceDescription_PlugIn* m_description = nullptr;
};

}  // namespace ottest
