// DocumentPropertiesW is answered by the printer's core driver.

#include <string>

#include "pal/printcore/core_internal.h"
#include <winspool.h>

LONG DocumentPropertiesW(HWND, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  HANDLE opened = nullptr;
  if (hPrinter == nullptr) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (pDeviceName == nullptr || !OpenPrinterW(pDeviceName, &opened, &defaults)) return -1;
    hPrinter = opened;
  }
  std::string error;
  LONG result = -1;
  if (const auto core = pal::printcore::CPrintCore::Open(hPrinter, error))
    result = core->DocumentProperties(pDevModeOutput, pDevModeInput, fMode);
  else
    SetLastError(ERROR_INVALID_PRINTER_NAME);
  if (opened != nullptr) ClosePrinter(opened);
  return result;
}
