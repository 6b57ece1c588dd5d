// otprint forms: the paper forms the custom form dialog shows, and adding
// and deleting them through that dialog.

#include <windows.h>
#include <winspool.h>

#include <iostream>
#include <string>
#include <vector>

#include "pf/common/PrinterInfo.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/Forms.h"
#include "tools/otprint/Settings.h"

namespace otprint {

// The paper forms: listed from the stores the custom form dialog shows,
// added and deleted by playing that dialog in your printing preferences, so
// every check of the dialog applies and each of its messages is printed.
int FormsCommand(const Arguments& args) {
  otprint::FormsRequest request;
  std::string error;
  if (!otprint::ParseFormsWords(args.words, Value(args, "--size"), args.share, request, error)) {
    std::cerr << "otprint: " << error << "\n" << Usage();
    return kExitUsage;
  }
  const std::string answer = Value(args, "--answer");
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  const bool change = request.verb != otprint::FormsVerb::List;
  if (!UseRoot(args, false) || !CheckWritableRoot(change)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, PRINTER_ACCESS_USE, printer, printerName)) return kExitFailed;
  if (!change) {
    if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    if (!OpenCommandSettings(session, false, printerName, error)) {
      std::cerr << "otprint: " << error << "\n";
      return kExitFailed;
    }
    otprint::WriteFormList(otprint::ListForms(session.Facade()), Narrow(printerName), args.json, std::cout);
    ReportUnlisted(otprint::UnreadableForms(session.Facade()), "form", "of yours",
                   "a key name longer than the registry allows, one that holds no form's name, or no size");
    return ReportDamage() ? kExitFailed : kExitOk;
  }
  const auto play = [&](const std::vector<std::string>& actions, otprint::PropertiesOutcome& outcome) {
    return otprint::RunProperties(printer.Get(), otprint::PropertiesScope::User, actions, outcome, error,
                                  answer == "yes");
  };
  int row = 0;
  if (request.verb == otprint::FormsVerb::Delete) {
    // A look at the list first, to find the form's row.
    otprint::PropertiesOutcome looked;
    if (!play(otprint::FormsDialogActions(otprint::FormsRequest{}, 0), looked)) {
      std::cerr << "otprint: the property sheet of \"" << Narrow(printerName)
                << "\": " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
      return kExitFailed;
    }
    row = otprint::FindFormRow(looked, request.name);
    if (row == 0) {
      std::cerr << "otprint: \"" << Narrow(printerName) << "\" lists no form \"" << otprint::VisibleText(request.name)
                << "\"\n";
      std::cerr << "otprint: nothing was changed\n";
      return kExitFailed;
    }
  }
  otprint::PropertiesOutcome outcome;
  const bool played = play(otprint::FormsDialogActions(request, row), outcome);
  PrintPlayedSteps(printerName, outcome);
  if (!played) {
    std::cerr << "otprint: the property sheet of \"" << Narrow(printerName)
              << "\": " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  }
  if (outcome.confirmed) std::cout << "The settings were saved.\n";
  return outcome.refused ? kExitFailed : kExitOk;
}

}  // namespace otprint
