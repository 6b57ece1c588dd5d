#pragma once
// A printer on a driver package of placeholder files in `folder`: no
// plug-in loads for it, so its device contexts and jobs are the stand-in's
// own. For tests of the spooler and of GDI.

#include <filesystem>
#include <fstream>
#include <string>

#include "pal/winspool/spoolerinstall.h"
#include <windows.h>

namespace ottest {

inline DWORD InstallPlainPrinter(const std::string& folder, const WString& printerName, const WString& driverName) {
  std::filesystem::create_directories(folder);
  for (const char* name : {"drv.dll", "ui.dll", "data.dxd"}) std::ofstream(folder + "/" + name) << name;
  pal::PrinterSetup setup;
  setup.name = printerName;
  setup.driver.name = driverName;
  setup.driver.sourceFolder = folder;
  setup.driver.driverFile = W("drv.dll");
  setup.driver.configFile = W("ui.dll");
  setup.driver.dataFile = W("data.dxd");
  return pal::InstallPrinter(setup);
}

}  // namespace ottest
