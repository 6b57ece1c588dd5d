#pragma once
// Printers of the sample family as the escape tests install them: the
// family staged in the root's "host/package" folder, with the fake
// device-configuration module of testdata in place of the shipped one, so
// that a device query contacts nothing and fails with N for the community
// "failN".

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Package.h"

namespace ottest {

// Stages the family in the machine root and reads it as a package.
inline void StageEscapePackage(const std::string& root, otprint::Package& package) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(root) / "host" / "package";
  fs::create_directories(folder.parent_path());
  fs::copy(SampleFamilyFolder(), folder, fs::copy_options::recursive);
  fs::copy_file(fs::path(BinaryDir()) / "testdata" / "adcmodule" / "libotadc.so", folder / "libotadc.so",
                fs::copy_options::overwrite_existing);
  std::string error;
  ASSERT_TRUE(otprint::ReadPackage(folder.string(), package, error)) << error;
}

inline void InstallEscapePrinter(const otprint::Package& package, const WString& name, const WString& driverName) {
  const otprint::PackageDriver* driver = package.FindDriver(driverName);
  ASSERT_NE(driver, nullptr);
  ASSERT_EQ(pal::InstallPrinter(otprint::MakePrinterSetup(package, *driver, name)), ERROR_SUCCESS);
}

}  // namespace ottest
