#pragma once
// Helpers of the printer tests: a small driver (a folder of empty files)
// installed into the test's machine root, and printer handles opened with
// chosen rights.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include "pal/base/utf.h"
#include <windows.h>
#include <winspool.h>

namespace prntest {

inline constexpr WCHAR kTestDriver[] = W("OT Test Driver");

// The dependent files of the test driver, in the order the spooler lists
// them: two pre-configuration files, so the first one must be chosen.
inline std::vector<WString> TestDependentFiles() {
  return {W("otres.dll"), W("otsite.CFG"), W("othelp.chm"), W("otother.cfg"), W("otdata.dxd")};
}

// Installs `printerName` on the test driver, whose files are made in a host
// folder below `hostFolder` (the test's machine root).
inline DWORD InstallTestPrinter(const std::string& hostFolder, const WString& printerName,
                                DWORD attributes = PRINTER_ATTRIBUTE_LOCAL) {
  const std::filesystem::path source = std::filesystem::path(hostFolder) / "driver-source";
  std::filesystem::create_directories(source);
  pal::PrinterSetup setup;
  setup.name = printerName;
  setup.attributes = attributes;
  setup.driver.name = kTestDriver;
  setup.driver.sourceFolder = source.string();
  setup.driver.driverFile = W("otrender.dll");
  setup.driver.dataFile = W("otdata.dxd");
  setup.driver.configFile = W("otui.dll");
  setup.driver.dependentFiles = TestDependentFiles();
  std::vector<WString> files = setup.driver.dependentFiles;
  files.insert(files.end(), {setup.driver.driverFile, setup.driver.configFile});
  for (const WString& file : files) {
    std::ofstream(source / pal::utf::ToUtf8(WStringView(file)), std::ios::binary) << "x";
  }
  return pal::InstallPrinter(setup);
}

// A printer handle with the given rights, closed at the end of the scope;
// null when the printer cannot be opened.
class CTestPrinter {
 public:
  CTestPrinter(const WString& name, ACCESS_MASK access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    WString copy = name;
    if (!OpenPrinterW(copy.data(), &m_handle, &defaults)) m_handle = nullptr;
  }
  ~CTestPrinter() {
    if (m_handle != nullptr) ClosePrinter(m_handle);
  }
  CTestPrinter(const CTestPrinter&) = delete;
  CTestPrinter& operator=(const CTestPrinter&) = delete;

  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle = nullptr;
};

}  // namespace prntest
