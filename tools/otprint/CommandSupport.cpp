#include "tools/otprint/CommandSupport.h"

#include <windows.h>
#include <winspool.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pf/common/PrinterInfo.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "tools/common/ErrorText.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/Print.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/PropertiesDo.h"
#include "tools/otprint/Settings.h"

namespace otprint {

namespace fs = std::filesystem;

namespace {

// Whether this run has said that the machine root's database is corrupt.
bool g_damageSaid = false;

// The database's own errors, said with its path.
std::string StoreErrorText(DWORD error) {
  if (error == ERROR_REGISTRY_CORRUPT) g_damageSaid = true;
  return ottools::StoreErrorText(error);
}

// The printers installed; false with the last error when the store cannot
// list them (a corrupt or locked database is not "no printer").
bool InstalledPrinters(std::vector<WString>& names) {
  names.clear();
  DWORD needed = 0;
  DWORD returned = 0;
  std::vector<BYTE> buffer;
  // Another process may install a printer between the size and the data.
  for (;;) {
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), static_cast<DWORD>(buffer.size()), &needed,
                      &returned)) {
      break;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return false;
    buffer.resize(needed);
  }
  if (returned == 0) return true;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) names.emplace_back(info[i].pPrinterName);
  return true;
}

}  // namespace

// A name from the command line; false when it is not UTF-8 (it would name
// another printer than the one meant).
bool WideName(const std::string& text, const char* what, WString& name) {
  bool invalid = false;
  name = pal::utf::ToUtf16(std::string_view(text), &invalid);
  if (invalid) std::cerr << "otprint: the " << what << " given is not valid UTF-8\n";
  return !invalid;
}

// A listing passes over what it cannot read and says how much it left out,
// so nothing the user stored disappears without a word.
void ReportUnlisted(DWORD count, const char* what, const char* whose, const char* why) {
  if (count == 0) return;
  std::cerr << "otprint: " << count << " " << what << (count == 1 ? " " : "s ") << whose << " cannot be read (" << why
            << ") and " << (count == 1 ? "is" : "are") << " not listed\n";
}

std::string Value(const Arguments& args, const char* name) {
  const auto it = args.values.find(name);
  return it == args.values.end() ? std::string() : it->second;
}

// Selects the machine root before the stand-in is first used: --root, else
// OT_SYSROOT, else the user's own. Only install may make it.
bool UseRoot(const Arguments& args, bool make) {
  std::string root = Value(args, "--root");
  if (root.empty()) {
    const char* env = std::getenv("OT_SYSROOT");
    root = env != nullptr && *env != 0 ? env : pal::DefaultMachineRootPath();
  }
  if (root.empty()) {
    std::cerr << "otprint: no machine root: pass --root DIR, set OT_SYSROOT or HOME\n";
    return false;
  }
  std::error_code ec;
  const fs::file_status status = fs::status(root, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    std::cerr << "otprint: the machine root " << root << " is not a folder\n";
    return false;
  }
  if (!fs::exists(status)) {
    if (!make) {
      std::cerr << "otprint: there is no machine root at " << root << "; run otprint install first\n";
      return false;
    }
    if (!fs::create_directories(root, ec) && ec) {
      std::cerr << "otprint: cannot make the machine root " << root << ": " << ec.message() << "\n";
      return false;
    }
  }
  root = fs::absolute(root, ec).string();
  setenv("OT_SYSROOT", root.c_str(), 1);
  if (pal::MachineRoot().empty()) {
    std::cerr << "otprint: the machine root " << root << " cannot be used\n";
    return false;
  }
  return true;
}

// A root the user cannot write: set and install cannot work there (false,
// said); describe and header answer from what they can read, with a warning.
bool CheckWritableRoot(bool needed) {
  const std::string why = ottools::UnwritableRootText();
  if (why.empty()) return true;
  if (needed) {
    std::cerr << "otprint: " << why << "; nothing was changed\n";
    return false;
  }
  std::cerr << "otprint: warning: " << why << ": nothing can be saved or cached there\n";
  return true;
}

std::string ErrorText(DWORD error) {
  const char* text = nullptr;
  switch (error) {
    case ERROR_PRINTER_ALREADY_EXISTS: text = "a printer of that name is installed already"; break;
    case ERROR_INVALID_PRINTER_NAME: text = "the printer name is not valid"; break;
    case ERROR_FILE_NOT_FOUND: text = "a file that the package names is missing in the driver folder"; break;
    case ERROR_PATH_NOT_FOUND: text = "the driver folder does not exist"; break;
    case ERROR_INVALID_PARAMETER: text = "the package names a file that cannot be installed"; break;
    default: break;
  }
  if (text != nullptr) return std::string(text) + " (" + ottools::Win32ErrorText(error) + ")";
  const std::string store = StoreErrorText(error);
  return store.empty() ? ottools::Win32ErrorText(error) : store;
}

// True when a call of this run found the machine root's database damaged:
// what the run read may be a damaged value taken for a missing one, so it
// is not shown or saved. Said once.
bool ReportDamage() {
  if (pal::DamagedDatabasePath().empty()) return false;
  if (!g_damageSaid) std::cerr << "otprint: " << ErrorText(ERROR_REGISTRY_CORRUPT) << "\n";
  return true;
}

void NoticeDatabaseWait(const std::string& path) {
  std::cerr << "otprint: waiting for the machine root's database " << path << ", locked by another process\n";
}

WString DefaultPrinter() {
  DWORD size = 0;
  GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::vector<WCHAR> name(size);
  if (!GetDefaultPrinterW(name.data(), &size)) return {};
  return name.data();
}

// Opens the printer that --printer names, else the default printer, else
// the first one installed, with the access asked (0: the right to use it).
bool OpenChosenPrinter(const Arguments& args, DWORD access, Otpf::COwnedPrinter& printer, WString& printerName) {
  const std::string name = Value(args, "--printer");
  if (!name.empty() && !WideName(name, "printer name", printerName)) return false;
  std::vector<WString> installed;
  if (!InstalledPrinters(installed)) {
    std::cerr << "otprint: cannot list the printers: " << ErrorText(GetLastError()) << "\n";
    return false;
  }
  if (printerName.empty()) printerName = DefaultPrinter();
  if (printerName.empty() && !installed.empty()) printerName = installed.front();
  if (printerName.empty()) {
    std::cerr << "otprint: no printer is installed in " << pal::MachineRoot() << "; run otprint install first\n";
    return false;
  }
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
  if (!OpenPrinterW(printerName.data(), printer.Address(), access != 0 ? &defaults : nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_INVALID_PRINTER_NAME) {
      std::cerr << "otprint: there is no printer \"" << Narrow(printerName) << "\"; installed:";
      for (const WString& known : installed) std::cerr << " \"" << Narrow(known) << "\"";
      if (installed.empty()) std::cerr << " none";
      std::cerr << "\n";
    } else if (error == ERROR_ACCESS_DENIED && access == PRINTER_ACCESS_ADMINISTER) {
      std::cerr << "otprint: changing the default settings of printer \"" << Narrow(printerName)
                << "\" needs the right to administer it, which you do not have\n";
    } else {
      std::cerr << "otprint: cannot open printer \"" << Narrow(printerName) << "\": " << ErrorText(error) << "\n";
    }
    return false;
  }
  return true;
}

// The description of an open printer; null, said on standard error, when it
// does not load.
Otpf::CDeviceDescription_PlugIn* LoadDescription(HANDLE printer, const WString& printerName) {
  try {
    return Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const std::invalid_argument& error) {
    std::cerr << "otprint: the description of \"" << Narrow(printerName) << "\" does not load: " << error.what()
              << "\n";
    return nullptr;
  }
}

// Opens the settings a command reads with their constraints; one that
// changes them first takes their lock, held from the read to the save, so
// another process's change of the same settings waits and is not written
// over (the wait is told). False with the reason.
bool OpenCommandSettings(otprint::CSettingsSession& session, bool change, const WString& printerName,
                         std::string& error) {
  const auto waiting = [&printerName] {
    std::cerr << "otprint: waiting for another process that is changing the same settings of \"" << Narrow(printerName)
              << "\"\n";
  };
  if (change && !session.Lock(error, waiting)) return false;
  return session.Open(error) && session.OpenConstraints(error);
}

int FailUnchanged(const std::string& why) {
  std::istringstream lines(why);
  for (std::string line; std::getline(lines, line);) std::cerr << "otprint: " << line << "\n";
  std::cerr << "otprint: nothing was changed\n";
  return kExitFailed;
}

// The --scope given; false, said on standard error, for another word.
bool ChosenScope(const Arguments& args, otprint::SettingsScope& scope) {
  const std::string scopeName = Value(args, "--scope");
  if (!scopeName.empty() && scopeName != "user" && scopeName != "printer") {
    std::cerr << "otprint: the scope \"" << scopeName << "\" is neither \"user\" nor \"printer\"\n";
    return false;
  }
  scope = scopeName == "printer" ? otprint::SettingsScope::Printer : otprint::SettingsScope::User;
  return true;
}

// What the user did in the property sheet and the messages its dialogs
// showed; not the controls as each dialog closed.
void PrintPlayedSteps(const WString& printerName, const otprint::PropertiesOutcome& outcome) {
  std::cout << "Printer \"" << Narrow(printerName) << "\":\n";
  bool controls = false;
  for (const std::string& line : outcome.lines) {
    const size_t indent = line.find_first_not_of(' ');
    if (line.compare(indent == std::string::npos ? 0 : indent, 9, "controls:") == 0) {
      controls = true;
      continue;
    }
    if (controls && indent != std::string::npos && indent > 4) continue;
    controls = false;
    // The lines quote the sheet's texts, stored names among them.
    std::cout << otprint::VisibleText(line, otprint::LineBreaks::Kept) << "\n";
  }
}

}  // namespace otprint
