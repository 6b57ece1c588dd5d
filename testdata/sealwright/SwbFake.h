#pragma once
// Test support: installs the fake security-marking module into the current
// machine root as its installer would (the library, "DRVIFInstallPath" and
// the "PRINTERS" lists) and reads back what the fake recorded.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include <shlobj.h>
#include <windows.h>
#include <winreg.h>
#include "tests/support/MachineRoot.h"

namespace ottest {

constexpr char kSwbModule[] = "C:\\Program Files\\Orvane Tesselin\\Sealwright Basic\\OtSwbDrvIF.dll";

// Registers the module path; copies the library (the full fake, or
// "libOtSwbDrvIFNoMarking.so" without the marking entry points) unless
// `copyFile` is false.
inline bool InstallSwbFake(bool copyFile = true, const char* library = "libOtSwbDrvIF.so") {
  namespace fs = std::filesystem;
  SHCreateDirectoryExW(nullptr, W("C:\\Program Files\\Orvane Tesselin\\Sealwright Basic"), nullptr);
  if (copyFile) {
    std::error_code ec;
    fs::copy_file(BinaryDir() + "/testdata/modules/" + library,
                  pal::MapPath("C:\\Program Files\\Orvane Tesselin\\Sealwright Basic") + "/libOtSwbDrvIF.so",
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
    // The installation also leaves the file of the registered name.
    std::ofstream(pal::MapPath(kSwbModule)) << "module";
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane Tesselin\\Sealwright Basic", 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExA(key, "DRVIFInstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(kSwbModule),
                           sizeof(kSwbModule)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// Sets one value of the "PRINTERS" list.
inline bool SetSwbPrinters(const char* valueName, const std::string& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Orvane Tesselin\\Sealwright Basic\\PRINTERS", 0, nullptr, 0,
                      KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

inline std::vector<std::string> SwbFakeCalls() {
  std::ifstream in(pal::MachineRoot() + "/otswb-calls.log");
  std::vector<std::string> calls;
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

// The module's loads still held: attached and not yet detached.
inline int SwbFakeLoads() {
  std::ifstream in(pal::MachineRoot() + "/otswb-loads");
  int loads = 0;
  in >> loads;
  return loads;
}

}  // namespace ottest
