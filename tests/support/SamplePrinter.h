#pragma once
// The sample device family (samples/) installed into the test's machine
// root, as the front end's install command installs it.

#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>

namespace ottest {

// Drivers of the sample family.
inline constexpr WCHAR kSampleDriver[] = W("OT MultiOffice 4500");
inline constexpr WCHAR kSampleMonoDriver[] = W("OT LaserOffice 3200");
inline constexpr WCHAR kSampleA3Driver[] = W("OT MultiOffice 6500");
// The LaserOffice 3200 on the PostScript core.
inline constexpr WCHAR kSamplePsDriver[] = W("OT LaserOffice 3200 PS");
// The LaserOffice 3200 as a site's administrator customised it.
inline constexpr WCHAR kSampleSiteDriver[] = W("OT LaserOffice 3200 Site");

// Host folder of the sample family.
std::string SampleFamilyFolder();

// Installs a printer on a driver of the sample family (of `folder` when
// given: a copy that a test changes); answers the spooler's result. The
// printer is as the spooler adds it before the driver's initialisation
// event, unless `initialize` asks for the event as an install sends it.
DWORD InstallSamplePrinter(const WString& printerName, const WString& driverName = kSampleDriver,
                           const std::string& folder = {}, bool initialize = false);

// The printer's default devmode as an application gets it through
// DocumentPropertiesW (public part and driver extra); empty when the printer
// cannot be opened or the core answers no devmode.
std::vector<BYTE> PrinterDevmode(const WString& printerName);

// A printer of the machine root, opened for administration (so that its
// printer data can be written) unless another access is asked (a handle
// that spools jobs needs PRINTER_ACCESS_USE), and closed at the end of the
// scope.
class ScopedPrinter {
 public:
  explicit ScopedPrinter(const WString& name, DWORD access = PRINTER_ACCESS_ADMINISTER);
  ~ScopedPrinter();
  ScopedPrinter(const ScopedPrinter&) = delete;
  ScopedPrinter& operator=(const ScopedPrinter&) = delete;

  HANDLE Get() const { return m_handle; }

 private:
  HANDLE m_handle = nullptr;
};

}  // namespace ottest
