#pragma once
// Test support: installs the fake document-monitor client into the current
// machine root the way its installer would (the library under its folder,
// the marker file, and the registry key in the 32-bit view) and reads back
// what the fake recorded.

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

constexpr char kDocMonFolder[] = "C:\\Program Files\\Tesselin\\Brindle";
constexpr char kDocMonModule[] = "C:\\Program Files\\Tesselin\\Brindle\\TdmApi.dll";
constexpr char kDocMonMarker[] = "C:\\Program Files\\Tesselin\\Brindle\\Brindle.ini";

// `library` is the fake's build ("libTdmApi.so" or "libTdmApiBasic.so");
// an empty name registers the client without installing its file.
inline bool InstallDocMonFake(const std::string& library = "libTdmApi.so", bool marker = true,
                              bool moduleValue = true) {
  namespace fs = std::filesystem;
  SHCreateDirectoryExW(nullptr, W("C:\\Program Files\\Tesselin\\Brindle"), nullptr);
  const std::string folder = pal::MapPath(kDocMonFolder);
  std::error_code ec;
  if (!library.empty()) {
    fs::copy_file(BinaryDir() + "/testdata/modules/" + library, folder + "/libTdmApi.so",
                  fs::copy_options::overwrite_existing, ec);
    if (ec) return false;
  }
  if (marker) std::ofstream(folder + "/Brindle.ini") << "[Client]\n";
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tesselin\\Brindle\\Client\\DocMon", 0, nullptr, 0,
                      KEY_WRITE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kDocMonMarker),
                           sizeof(kDocMonMarker)) == ERROR_SUCCESS;
  if (moduleValue)
    ok = ok && RegSetValueExA(key, "TdmApi", 0, REG_SZ, reinterpret_cast<const BYTE*>(kDocMonModule),
                              sizeof(kDocMonModule)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

inline std::string ReadRootFile(const std::string& name) {
  std::ifstream in(pal::MachineRoot() + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The calls the fake recorded, one per entry.
inline std::vector<std::string> DocMonFakeCalls() {
  std::vector<std::string> calls;
  std::istringstream lines(ReadRootFile("tdmapi-calls.log"));
  for (std::string line; std::getline(lines, line);) calls.push_back(line);
  return calls;
}

}  // namespace ottest
