/*
 * Keeps one DWORD count per settings key in the user's printer settings; each change reads the
 * stored value and writes back the neighbouring one.
 */
#include "ui/shell/BidiExe.h"

#include "pf/devmode/PrinterUserKey.h"

namespace Otui {

bool CBidiExe::IncrementSheetCount(const BidiSettingsKey& key) {
  DWORD count = 0;
  if (!Otpf::ReadPrinterUserDword(key.printer, key.subKey, kSheetCountValue, count)) count = 0;
  return Otpf::WritePrinterUserDword(key.printer, key.subKey, kSheetCountValue, count + 1);
}

bool CBidiExe::DecrementSheetCount(const BidiSettingsKey& key) {
  DWORD count = 0;
  // A stored 0 stops here, as 0 - 1 would wrap to 4294967295.
  if (!Otpf::ReadPrinterUserDword(key.printer, key.subKey, kSheetCountValue, count) || count == 0) return false;
  return Otpf::WritePrinterUserDword(key.printer, key.subKey, kSheetCountValue, count - 1);
}

}  // namespace Otui
