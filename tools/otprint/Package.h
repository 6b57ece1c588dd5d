#pragma once
// A driver package as a folder on the host: its "package.ini" names the
// drivers (one per model) and, for each, the files the spooler keeps. Used
// by the front end's install command and by tests that install the sample
// family.

#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include <wintypes.h>

namespace otprint {

struct PackageDriver {
  WString name;
  WString driverPath;  // the rendering plug-in module
  WString configFile;  // the user-interface plug-in module
  WString dataFile;
  WString helpFile;
  std::vector<WString> dependentFiles;
};

struct Package {
  std::string folder;  // host folder
  WString defaultDriver;
  std::vector<PackageDriver> drivers;

  // The driver of that name (compared without regard to case); null when the
  // package has none.
  const PackageDriver* FindDriver(const WString& name) const;
};

// Reads "package.ini" of the folder. False with a message when the file is
// missing or names a driver without a section or data file.
bool ReadPackage(const std::string& folder, Package& package, std::string& error);

// The printer set-up that installs the printer on the driver. A package that
// ships without its plug-in modules registers its data file in their place:
// the spooler needs a file for each.
pal::PrinterSetup MakePrinterSetup(const Package& package, const PackageDriver& driver, const WString& printerName);

// The sample family's folder in the source tree.
std::string SampleFamilyFolder();

// What a printer on the driver lacks for want of a plug-in module that the
// driver does not name, one phrase each: without ConfigFile the settings of
// the driver and its property pages; without DriverPath, on the Unidrv core
// (a .gpd first among its core descriptions), the rendering plug-in. The
// PostScript core renders its jobs itself: its drivers need no DriverPath.
std::vector<std::string> MissingPlugIns(const PackageDriver& driver);

}  // namespace otprint
