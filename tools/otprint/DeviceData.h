#pragma once
// The device data a driver ships (".ddd" with its ".cdd" overlay), checked
// whole where a damaged file would otherwise fail later without a cause:
// at install, before a job starts, and when a printer is described.

#include <string>

#include <windows.h>
#include "tools/otprint/Package.h"

namespace otprint {

// What is wrong with the device data that the package's driver names, as
// "the device data PATH ..."; empty when it is sound or the driver names
// none.
std::string PackageDeviceDataDamage(const Package& package, const PackageDriver& driver);

// The same for the device data of an installed printer's driver.
std::string PrinterDeviceDataDamage(HANDLE printer);

}  // namespace otprint
