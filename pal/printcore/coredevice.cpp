// The device of a printer device context: the Unidrv core's, which its
// rendering plug-in draws, or the PostScript core's own.

#include "pal/printcore/core_internal.h"

namespace pal::printcore {

CoreDevicePtr EnableCoreDevice(HANDLE printer, LPCWSTR printerName, const DEVMODEW* devmode, std::string* error) {
  std::string why;
  CoreDevicePtr device = EnableUnidrvDevice(printer, printerName, devmode, why);
  if (!device && why.empty()) device = EnablePostScriptDevice(printer, devmode, why);
  if (!device && error != nullptr) *error = why;
  return device;
}

void CoreDeviceDeleter::operator()(CCoreDevice* device) const { delete device; }

CoreDeviceInfo DescribeCoreDevice(const CCoreDevice& device) { return device.Describe(); }

bool ResetCoreDevice(CCoreDevice& device, const DEVMODEW* devmode, std::string* error) {
  std::string why;
  if (device.Reset(devmode, why)) return true;
  if (error != nullptr) *error = why;
  return false;
}

bool CoreDeviceEscape(CCoreDevice& device, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize, PVOID output,
                      ULONG& answer) {
  return device.Escape(escape, inputSize, input, outputSize, output, answer);
}

}  // namespace pal::printcore
