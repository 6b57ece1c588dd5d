// DocumentPropertiesW and PrinterProperties are answered by the printer's
// core driver.

#include <cstring>
#include <string>
#include <vector>

#include <compstui.h>
#include "pal/printcore/core_internal.h"
#include <winspool.h>

// Returns IDOK or IDCANCEL after a prompt, the core's own answer without one, and -1 when no
// printer or core could be opened or the sheet failed.
LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, PDEVMODEW pDevModeOutput,
                         PDEVMODEW pDevModeInput, DWORD fMode) {
  HANDLE opened = nullptr;
  if (hPrinter == nullptr) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (pDeviceName == nullptr || !OpenPrinterW(pDeviceName, &opened, &defaults)) return -1;
    hPrinter = opened;
  }
  std::string error;
  LONG result = -1;
  if (const auto core = pal::printcore::CPrintCore::Open(hPrinter, error)) {
    if ((fMode & DM_IN_PROMPT) != 0) {
      // Checked before the sheet is shown, so the user is not asked for settings that have nowhere
      // to go, and the copies below have a target.
      if ((fMode & DM_OUT_BUFFER) != 0 && pDevModeOutput == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
      } else {
        std::vector<BYTE> confirmed;
        // The input counts only when DM_IN_BUFFER is set; otherwise the sheet starts without one.
        const DEVMODEW* input = (fMode & DM_IN_BUFFER) != 0 ? pDevModeInput : nullptr;
        const LONG shown = pal::printcore::ShowDocumentSheet(hWnd, hPrinter, pal::printcore::DocumentSheetCaller::Application,
                                                             input, &confirmed);
        // Values above CPSUI_OK, such as the restart codes, are also an accepted sheet.
        if (shown >= CPSUI_OK) {
          if ((fMode & DM_OUT_BUFFER) != 0 && !confirmed.empty())
            std::memcpy(pDevModeOutput, confirmed.data(), confirmed.size());
          result = IDOK;
        } else if (shown == CPSUI_CANCEL) {
          // Cancel still fills the output as the input and defaults make it.
          if ((fMode & DM_OUT_BUFFER) != 0) core->DocumentProperties(pDevModeOutput, input, fMode & ~DM_IN_PROMPT);
          result = IDCANCEL;
        }
      }
    } else {
      result = core->DocumentProperties(pDevModeOutput, pDevModeInput, fMode);
    }
  } else {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
  }
  // Only a handle opened here from the device name is closed; the caller's own stays open.
  if (opened != nullptr) ClosePrinter(opened);
  return result;
}

BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  return pal::printcore::ShowDeviceSheet(hWnd, hPrinter) >= CPSUI_OK ? TRUE : FALSE;
}
