#pragma once
// A machine root for the whole run of a fuzz target: made under the host's
// temporary folder, named by OT_SYSROOT, removed when the target exits. Call
// it from LLVMFuzzerInitialize.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pal/winspool/spoolerinstall.h"
#include <windows.h>
#include <winspool.h>

namespace ottest {

inline const std::string& UseFuzzMachineRoot(const char* name) {
  static const std::string root =
      (std::filesystem::temp_directory_path() / ("otfuzz-" + std::string(name) + "-" + std::to_string(::getpid())))
          .string();
  setenv("OT_SYSROOT", root.c_str(), 1);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  });
  return root;
}

// A printer of a driver of three small files in the fuzz root, for targets
// that read only its printer data; opened with every right, kept open for
// the run.
inline HANDLE InstallFuzzPrinter(const std::string& root, const WCHAR* name) {
  const std::string package = root + "/package";
  std::filesystem::create_directories(package);
  for (const char* file : {"drv.dll", "ui.dll", "data.dxd"}) std::ofstream(package + "/" + file) << file;
  pal::PrinterSetup setup;
  setup.name = name;
  setup.driver.name = W("Fuzz Driver");
  setup.driver.sourceFolder = package;
  setup.driver.driverFile = W("drv.dll");
  setup.driver.configFile = W("ui.dll");
  setup.driver.dataFile = W("data.dxd");
  if (pal::InstallPrinter(setup) != ERROR_SUCCESS) std::abort();
  WString opened = setup.name;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW(opened.data(), &printer, &defaults)) std::abort();
  return printer;
}

}  // namespace ottest
