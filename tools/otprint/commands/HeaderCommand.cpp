// otprint header: the job header the printer would get before the first
// page.

#include <windows.h>
#include <winspool.h>

#include <iostream>
#include <string>

#include "pf/common/PrinterInfo.h"
#include "pf/common/Wipe.h"
#include "pf/jcl/JclText.h"
#include "tools/common/OutputFile.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/Header.h"
#include "tools/otprint/Settings.h"

namespace otprint {

// Builds the job header from the settings of the chosen scope, then writes it to the -o file or
// shows it on the terminal. Arguments are checked before the root and the printer are touched, and
// output starts once the whole header is built.
int HeaderCommand(const Arguments& args) {
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  // A missing -o means the terminal, an empty one is an error, so the iterator is kept to tell
  // them apart.
  const auto output = args.values.find("-o");
  if (output != args.values.end() && output->second.empty()) {
    std::cerr << "otprint: -o needs a file name\n";
    return kExitUsage;
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, 0, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), scope);
  std::string error;
  std::string header;
  // The header may hold scrambled passwords: no copy outlives the run.
  const Otpf::CWipeOnExit wipe(header);
  // The header needs an open session, so it is not tried when Open fails.
  if (!session.Open(error) || !otprint::BuildJobHeader(printer.Get(), session.Manager(), header, error)) {
    std::cerr << "otprint: the header of \"" << Narrow(printerName) << "\" cannot be made: " << error << "\n";
    return kExitFailed;
  }
  if (ReportDamage()) return kExitFailed;
  if (output != args.values.end()) {
    if (!ottools::WriteOutputFile(output->second, header.data(), header.size(), true, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
    return kExitOk;
  }
  // Secrets are masked first, while the header still has its raw bytes, and then the bytes are
  // made readable.
  std::cout << Otpf::VisibleJclBytes(otprint::MaskHeaderSecrets(header));
  return kExitOk;
}

}  // namespace otprint
