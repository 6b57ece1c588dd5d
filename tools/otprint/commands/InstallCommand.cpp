// otprint install: a printer on a driver of a package, in a machine root
// made when missing.

#include <windows.h>
#include <winspool.h>

#include <iostream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/DeviceData.h"
#include "tools/otprint/Package.h"

namespace otprint {

namespace {

// The files of the driver that are not in the package's folder.
std::vector<std::string> MissingFiles(const otprint::Package& package, const otprint::PackageDriver& driver) {
  std::vector<WString> names = driver.dependentFiles;
  for (const WString& name : {driver.driverPath, driver.configFile, driver.dataFile, driver.helpFile})
    if (!name.empty()) names.push_back(name);
  std::vector<std::string> missing;
  for (const WString& name : names)
    if (!pal::DriverFileExists(package.folder, name)) missing.push_back(Narrow(name));
  return missing;
}

}  // namespace

int InstallCommand(const Arguments& args) {
  std::string folder = Value(args, "--driver");
  if (folder.empty()) folder = otprint::SampleFamilyFolder();
  otprint::Package package;
  std::string error;
  if (!otprint::ReadPackage(folder, package, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitFailed;
  }
  const std::string model = Value(args, "--model");
  WString driverName = package.defaultDriver;
  if (!model.empty() && !WideName(model, "driver name", driverName)) return kExitFailed;
  const otprint::PackageDriver* driver = package.FindDriver(driverName);
  if (driver == nullptr) {
    std::cerr << "otprint: the package has no driver \"" << Narrow(driverName) << "\"\n";
    return kExitFailed;
  }
  if (const std::vector<std::string> missing = MissingFiles(package, *driver); !missing.empty()) {
    std::cerr << "otprint: the package names files that are not in " << package.folder << ":";
    for (const std::string& name : missing) std::cerr << " " << name;
    std::cerr << "\n";
    return kExitFailed;
  }
  const std::string name = Value(args, "--name");
  WString printerName = driver->name;
  if (!name.empty() && !WideName(name, "printer name", printerName)) return kExitFailed;
  if (!UseRoot(args, true) || !CheckWritableRoot(true)) return kExitFailed;
  // Damaged device data would install and then fail every job without a
  // cause: it is refused here by name.
  if (const std::string damage = otprint::PackageDeviceDataDamage(package, *driver); !damage.empty()) {
    std::cerr << "otprint: cannot install the driver \"" << Narrow(driver->name) << "\": " << damage
              << "; nothing was installed\n";
    return kExitFailed;
  }

  // The spooler sends the driver's initialisation event, which gives the
  // printer's stored settings their first values for this user's country;
  // the printer stays installed when it fails.
  std::string initError;
  const DWORD result = pal::InstallPrinter(otprint::MakePrinterSetup(package, *driver, printerName), &initError);
  if (result != ERROR_SUCCESS) {
    std::cerr << "otprint: cannot install \"" << Narrow(printerName) << "\": " << ErrorText(result) << "\n";
    return kExitFailed;
  }
  if (!initError.empty())
    std::cerr << "otprint: \"" << Narrow(printerName) << "\" keeps the description's settings: " << initError << "\n";
  // As Windows does: the first printer becomes the default.
  const bool makeDefault = args.makeDefault || DefaultPrinter().empty();
  if (makeDefault && !SetDefaultPrinterW(printerName.c_str())) {
    std::cerr << "otprint: cannot make \"" << Narrow(printerName) << "\" the default printer\n";
    return kExitFailed;
  }
  std::cout << "Installed printer \"" << Narrow(printerName) << "\" on driver \"" << Narrow(driver->name) << "\" in "
            << pal::MachineRoot() << (makeDefault ? " (the default printer)" : "") << "\n";
  for (const std::string& lack : otprint::MissingPlugIns(*driver))
    std::cerr << "otprint: warning: \"" << Narrow(printerName) << "\" has " << lack << "\n";
  return kExitOk;
}

}  // namespace otprint
