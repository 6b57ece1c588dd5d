#pragma once
// Printers of the sample family whose configuration module is the
// document-event module of testdata, as the escape tests install them: the
// family staged in the root's "host/package" folder with the module beside
// its files.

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
inline void StageDocEventPackage(const std::string& root, otprint::Package& package) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(root) / "host" / "package";
  fs::create_directories(folder.parent_path());
  fs::copy(SampleFamilyFolder(), folder, fs::copy_options::recursive);
  fs::copy_file(fs::path(BinaryDir()) / "testdata" / "modules" / "libotdocevent.so", folder / "libotdocevent.so");
  std::string error;
  ASSERT_TRUE(otprint::ReadPackage(folder.string(), package, error)) << error;
}

inline void InstallDocEventPrinter(const otprint::Package& package, const WString& name, const WString& driverName) {
  const otprint::PackageDriver* driver = package.FindDriver(driverName);
  ASSERT_NE(driver, nullptr);
  pal::PrinterSetup setup = otprint::MakePrinterSetup(package, *driver, name);
  setup.driver.configFile = W("otdocevent.dll");
  // The plug-in module that the document-event module hands the core on to.
  setup.driver.dependentFiles.push_back(W("otui.dll"));
  ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
}

}  // namespace ottest
