// otprint caps: what an application gets from DeviceCapabilitiesW for the
// printer, and who answered.

#include <windows.h>
#include <winspool.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/otprint/Caps.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"

namespace otprint {

// Opens the chosen printer, asks it for the capabilities given in the command's words and prints
// the answers, stopping with a failure code when the root or the printer cannot be used.
int CapsCommand(const Arguments& args) {
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;
  std::vector<otprint::CapabilityLine> lines;
  std::string error;
  // The words go in unchecked, so a failed query counts as wrong usage.
  if (!otprint::QueryCapabilities(printer.Get(), printerName, args.words, lines, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitUsage;
  }
  std::cout << otprint::FormatCapabilities(lines);
  return kExitOk;
}

}  // namespace otprint
