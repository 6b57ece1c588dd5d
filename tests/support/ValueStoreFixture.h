#pragma once
// The value store fixture (testdata/preservation): a driver whose description
// covers every slot type, installed as a printer of the test's machine root.

#include <string>

#include "pal/windows.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace ottest {

inline constexpr WCHAR kValueTestDriver[] = W("OT Value Test");

inline std::string ValueStoreFixtureFolder() { return SourceDir() + "/testdata/preservation"; }

inline DWORD InstallValueTestPrinter(const WString& printerName) {
  return InstallSamplePrinter(printerName, kValueTestDriver, ValueStoreFixtureFolder());
}

}  // namespace ottest
