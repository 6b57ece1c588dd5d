#pragma once
// The value store fixture (testdata/preservation): a driver whose description
// covers every slot type, installed as a printer of the test's machine root.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <windows.h>
#include "pf/description/DXDSingleton.h"
#include "pf/description/DeviceDescription.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace ottest {

inline constexpr WCHAR kValueTestDriver[] = W("OT Value Test");

inline std::string ValueStoreFixtureFolder() { return SourceDir() + "/testdata/preservation"; }

inline DWORD InstallValueTestPrinter(const WString& printerName) {
  return InstallSamplePrinter(printerName, kValueTestDriver, ValueStoreFixtureFolder());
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
