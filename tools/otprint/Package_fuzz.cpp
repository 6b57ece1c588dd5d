// A driver package's package.ini comes with the package, from anyone: any
// bytes must read into a package or a clear error, and every driver read
// must make an installable setup naming its files.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/otprint/Package.h"

namespace {

std::string g_folder;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = (std::filesystem::temp_directory_path() / ("otfuzz-package-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(g_folder);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(g_folder + "/package.ini", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  otprint::Package package;
  std::string error;
  if (!otprint::ReadPackage(g_folder, package, error)) {
    Check(!error.empty());
    return 0;
  }
  Check(!package.drivers.empty());
  Check(package.FindDriver(package.drivers.front().name) != nullptr);
  for (const otprint::PackageDriver& driver : package.drivers) {
    const pal::PrinterSetup setup = otprint::MakePrinterSetup(package, driver, driver.name);
    Check(!setup.driver.dataFile.empty() && !setup.driver.driverFile.empty() && !setup.driver.configFile.empty());
  }
  (void)package.FindDriver(package.defaultDriver);
  return 0;
}
