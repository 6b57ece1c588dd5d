// otprint ticket: the print ticket of the settings, or a ticket merged into
// them.

#include <windows.h>
#include <winspool.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "pf/common/PrinterInfo.h"
#include "pf/model/ModelQueries.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/Settings.h"
#include "tools/otprint/Ticket.h"

namespace otprint {

namespace fs = std::filesystem;

namespace {

// A ticket file is a small text; a larger one is refused unread.
constexpr std::uintmax_t kTicketFileLimit = 4u << 20;

}  // namespace

// Without --apply it prints the current settings as a ticket; with it, it turns the ticket into a
// devmode, saves that and lists what changed. The file is read before the root and printer are
// opened. Three sessions on one printer handle do the work: the first holds the lock and the old
// values, the second is opened on the ticket's devmode and saved, the third reads the stores back.
// The before, merged and after lists are compared position by position, and pairs whose names
// differ are skipped.
int TicketCommand(const Arguments& args) {
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  const bool printerScope = scope == otprint::SettingsScope::Printer;
  const auto apply = args.values.find("--apply");
  std::string ticketText;
  if (apply != args.values.end()) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(apply->second, ec);
    // The error code is tested along with the size because a failed file_size returns the largest
    // uintmax_t. The limit is 4 << 20 = 4194304 bytes, and a file of exactly that size still
    // passes.
    if (ec || size > kTicketFileLimit) {
      std::cerr << "otprint: the ticket file " << apply->second
                << (ec ? " cannot be read: " + ec.message() : std::string(" is larger than 4 MiB")) << "\n";
      return kExitUsage;
    }
    std::ifstream in(apply->second, std::ios::binary);
    ticketText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that cannot be opened sets failbit without eofbit and is caught here. The buffer
    // iterators leave the stream's state alone, so reaching the end is not taken for a failure.
    if (!in && !in.eof()) {
      std::cerr << "otprint: the ticket file " << apply->second << " cannot be read\n";
      return kExitUsage;
    }
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(apply != args.values.end())) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  // Asks for no more than the run needs: 0 to show a ticket, use rights to change your own
  // settings, administer rights to change the printer's.
  const DWORD access = apply == args.values.end() ? 0 : printerScope ? PRINTER_ACCESS_ADMINISTER : PRINTER_ACCESS_USE;
  if (!OpenChosenPrinter(args, access, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), scope);
  std::string error;
  if (apply == args.values.end()) {
    std::string ticket;
    // The second call runs only after a successful Open, so error holds the message of whichever
    // step failed.
    if (!session.Open(error) ||
        !otprint::TicketOfDevmode(printerName, session.Devmode(), printerScope, ticket, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
    std::cout << ticket;
    return kExitOk;
  }
  const auto fail = [](const std::string& why) {
    std::cerr << "otprint: " << why << "\notprint: nothing was changed\n";
    return kExitFailed;
  };
  // Lock comes before Open so that the old values are read under the lock; session stays in scope
  // until the function returns.
  if (!session.Lock(error) || !session.Open(error)) return fail(error);
  std::vector<BYTE> devmode;
  if (!otprint::DevmodeOfTicket(printerName, ticketText, printerScope, devmode, error))
    return fail("the ticket " + apply->second + " is refused: " + error);
  const std::vector<otprint::Assignment> before = session.CurrentOptions();
  // Saved as the sheet's OK saves: the devmode, and the values kept outside
  // it in the stores the scope's events name.
  otprint::CSettingsSession given(printer.Get(), scope);
  if (!given.OpenGivenDevmode(devmode, error)) return fail(error);
  const std::vector<otprint::Assignment> merged = given.CurrentOptions();
  // The printer's installable options and properties are the printer's:
  // your settings' ticket does not change them.
  if (!printerScope) {
    // Gathers every offending option before refusing, so two changed printer properties give one
    // message with the parts joined by "; ". This must stay ahead of Save.
    std::string problems;
    for (size_t i = 0; i < before.size() && i < merged.size(); ++i)
      if (before[i].first == merged[i].first && before[i].second != merged[i].second &&
          Otpf::GetFeatureTypeString(given.Manager(), merged[i].first) == otprint::kFeatureTypePrinterProperty)
        problems += (problems.empty() ? "" : "; ") + ("\"" + otprint::VisibleText(merged[i].first) +
                                                      "\" is a property of the printer: only --scope printer "
                                                      "changes it");
    if (!problems.empty()) return fail("the ticket " + apply->second + " is refused: " + problems);
  }
  // One changed option that needs the printer's properties is enough to make this true for the
  // whole Save.
  bool printerProperties = false;
  for (size_t i = 0; i < before.size() && i < merged.size(); ++i) {
    if (before[i].first == merged[i].first && before[i].second != merged[i].second)
      printerProperties = printerProperties || given.NeedsPrinterProperties(merged[i].first);
  }
  if (!given.Save(printerProperties, error)) return fail(error);
  // A fresh session reads the stores again, so the report shows what was kept and not what the
  // ticket asked for. The settings are already saved here, so a failure must not go through fail,
  // which says nothing was changed.
  otprint::CSettingsSession saved(printer.Get(), scope);
  if (!saved.Open(error)) {
    std::cerr << "otprint: the saved settings cannot be read back: " << error << "\n";
    return kExitFailed;
  }
  const std::vector<otprint::Assignment> after = saved.CurrentOptions();
  const char* whose = printerScope ? "the printer's default settings" : "your settings";
  std::cout << "Printer \"" << Narrow(printerName) << "\", " << whose << ":\n";
  Otpf::IDeviceModelMgr& manager = saved.Manager();
  bool changed = false;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    // Only a pair with the same name and a different value is listed: TonerSave going from Off to
    // On gets a line, Off to Off none.
    if (before[i].first != after[i].first || before[i].second == after[i].second) continue;
    changed = true;
    std::cout << "  " << after[i].first << ": "
              << otprint::VisibleText(otprint::ShownValue(manager, before[i].first, before[i].second)) << " -> "
              << otprint::VisibleText(otprint::ShownValue(manager, after[i].first, after[i].second)) << "\n";
  }
  if (!changed) std::cout << "  nothing changed\n";
  return kExitOk;
}

}  // namespace otprint
