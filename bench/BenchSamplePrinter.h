#pragma once
// A machine root of the benchmark run's own (under the host's temporary
// folder, removed at the end) with the sample family's default driver
// installed as the printer "Bench", opened.

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "pal/base/machine.h"
#include <windows.h>
#include <winspool.h>
#include "tools/otprint/Package.h"

namespace otbench {

// A machine root of the run's own, removed at the end.
class BenchMachineRoot {
 public:
  BenchMachineRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "otbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a machine root");
    m_root = pattern;
    setenv("OT_SYSROOT", m_root.c_str(), 1);
  }
  ~BenchMachineRoot() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  BenchMachineRoot(const BenchMachineRoot&) = delete;
  BenchMachineRoot& operator=(const BenchMachineRoot&) = delete;

  const std::string& Path() const { return m_root; }

 private:
  std::string m_root;
};

class BenchSamplePrinter {
 public:
  BenchSamplePrinter() {
    otprint::Package package;
    std::string error;
    if (!otprint::ReadPackage(otprint::SampleFamilyFolder(), package, error)) throw std::runtime_error(error);
    const otprint::PackageDriver* driver = package.FindDriver(package.defaultDriver);
    if (driver == nullptr ||
        pal::InstallPrinter(otprint::MakePrinterSetup(package, *driver, W("Bench"))) != ERROR_SUCCESS)
      throw std::runtime_error("cannot install the sample printer");
    WString name = W("Bench");
    if (!OpenPrinterW(name.data(), &m_printer, nullptr)) throw std::runtime_error("cannot open the printer");
  }
  ~BenchSamplePrinter() { ClosePrinter(m_printer); }
  BenchSamplePrinter(const BenchSamplePrinter&) = delete;
  BenchSamplePrinter& operator=(const BenchSamplePrinter&) = delete;

  HANDLE Get() const { return m_printer; }
  const std::string& Root() const { return m_root.Path(); }

 private:
  BenchMachineRoot m_root;
  HANDLE m_printer = nullptr;
};

}  // namespace otbench
