/*
 * Reads the staged sample package, installs a printer from it and opens printers by name. A
 * package, driver or printer that cannot be had throws, while the spooler's install result and a
 * devmode that cannot be read go back to the caller as values.
 */
#include "tests/support/SamplePrinter.h"

#include <stdexcept>

#include "tests/support/MachineRoot.h"
#include "tools/otprint/Package.h"

namespace ottest {

// The package as the build stages it: the sources with the compiled resource
// modules beside them.
std::string SampleFamilyFolder() { return BinaryDir() + "/sample-package"; }

DWORD InstallSamplePrinter(const WString& printerName, const WString& driverName, const std::string& folder,
                           bool initialize) {
  otprint::Package package;
  std::string error;
  if (!otprint::ReadPackage(folder.empty() ? SampleFamilyFolder() : folder, package, error)) {
    throw std::runtime_error(error);
  }
  const otprint::PackageDriver* driver = package.FindDriver(driverName);
  if (driver == nullptr) throw std::runtime_error("the sample family has no such driver");
  pal::PrinterSetup setup = otprint::MakePrinterSetup(package, *driver, printerName);
  setup.sendPrinterEvents = initialize;
  return pal::InstallPrinter(setup);
}

ScopedPrinter::ScopedPrinter(const WString& name, DWORD access) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  // OpenPrinterW takes a writable name, so the const one is copied first.
  WString copy = name;
  if (!OpenPrinterW(copy.data(), &m_handle, &defaults)) {
    m_handle = nullptr;
    // The destructor does not run after this throw, and no handle is open to be closed.
    throw std::runtime_error("cannot open the printer");
  }
}

ScopedPrinter::~ScopedPrinter() {
  if (m_handle != nullptr) ClosePrinter(m_handle);
}

std::vector<BYTE> PrinterDevmode(const WString& printerName) {
  HANDLE printer = nullptr;
  WString name = printerName;
  if (!OpenPrinterW(name.data(), &printer, nullptr)) return {};
  std::vector<BYTE> devmode;
  // Mode 0 without a buffer asks only for the size in bytes; zero or less leaves the result empty.
  const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
  if (size > 0) {
    devmode.assign(static_cast<size_t>(size), 0);
    // A failed fill empties the buffer, so callers never take its zeros for a devmode.
    if (DocumentPropertiesW(nullptr, printer, name.data(), reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr,
                            DM_OUT_BUFFER) != IDOK)
      devmode.clear();
  }
  ClosePrinter(printer);
  return devmode;
}

}  // namespace ottest
