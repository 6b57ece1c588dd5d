// otprint properties: the printer's property sheet opened, listed, drawn or
// played as a person uses it.

#include <windows.h>
#include <winspool.h>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "pf/common/PrinterInfo.h"
#include "tools/common/OutputFile.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/PropertiesHtml.h"
#include "tools/otprint/Settings.h"
#include "tools/otprint/SheetView.h"

namespace otprint {

// Works in one of two ways once the printer is open. With --do it plays the named actions on the
// sheet and reports the steps and whether settings were saved; without it, it opens the sheet,
// collects it in a SheetView and writes that as text, JSON or HTML. A wrong argument returns
// kExitUsage. In the playing way kExitFailed can also follow a save, when a part of the actions
// was refused or not played.
int PropertiesCommand(const Arguments& args) {
  otprint::PropertiesScope scope = otprint::PropertiesScope::User;
  const std::string scopeText = Value(args, "--scope");
  if (!scopeText.empty() && !otprint::ParsePropertiesScope(scopeText, scope)) {
    std::cerr << "otprint: --scope is user, defaults or printer\n";
    return kExitUsage;
  }
  if (args.dialogs && args.values.count("--do") != 0) {
    std::cerr << "otprint: --dialogs opens the dialogs itself; --do opens those it names\n";
    return kExitUsage;
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(false)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  // Only the defaults scope demands administer access from the start, so a user without it fails
  // at the open. The printer scope starts with no special right and tries for more below.
  const DWORD access = scope == otprint::PropertiesScope::Defaults ? PRINTER_ACCESS_ADMINISTER : 0;
  if (!OpenChosenPrinter(args, access, printer, printerName)) return kExitFailed;
  // The printers folder opens the printer properties with the right to
  // change them when the user has it, and to look at them otherwise.
  if (scope == otprint::PropertiesScope::Printer) {
    PRINTER_DEFAULTSW administer{nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    Otpf::COwnedPrinter full;
    // When this open fails the first handle simply stays in use; when it succeeds the new one is
    // moved in and full is left with nothing to close. data() is passed because OpenPrinterW takes
    // a pointer to non-const characters.
    if (OpenPrinterW(printerName.data(), full.Address(), &administer)) printer = std::move(full);
  }
  std::string error;
  if (args.values.count("--do") != 0) {
    std::vector<std::string> actions;
    // All --do texts are joined in their order into one list and played on one sheet. Each is
    // parsed before the sheet opens, so a mistake in the last one stops the command before the
    // first is played.
    for (const std::string& text : args.doActions) {
      std::vector<std::string> some;
      if (!otprint::ParsePropertiesActions(text, some, error)) {
        std::cerr << "otprint: --do: " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
        return kExitUsage;
      }
      actions.insert(actions.end(), some.begin(), some.end());
    }
    const std::string answer = Value(args, "--answer");
    if (!answer.empty() && answer != "yes" && answer != "no") {
      std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
      return kExitUsage;
    }
    otprint::PropertiesOutcome outcome;
    const bool played = otprint::RunProperties(printer.Get(), scope, actions, outcome, error, answer == "yes");
    // The dialogs the actions opened, as they closed.
    otprint::SheetView opened;
    opened.name = scope == otprint::PropertiesScope::Printer ? "DEVPROP" : "DOCPROP";
    opened.caption = outcome.caption;
    opened.dialogs = outcome.dialogs;
    // The pages are written even when the playing failed, to show how far it came. A failure to
    // write them is only reported and leaves the exit code alone, and it has its own htmlError so
    // that the reason in error is still there for the message below.
    if (args.values.count("--html") != 0) {
      const std::string folder = Value(args, "--html");
      std::string htmlError;
      if (!ottools::PrepareOutputFolder(folder, htmlError) || !otprint::WriteSheetHtml(folder, opened, htmlError))
        std::cerr << "otprint: --html: " << htmlError << "\n";
    }
    const bool saved = played && outcome.confirmed;
    // With --json the standard output holds the JSON object alone: the closing sentences are left
    // out and the complaints go to the error stream. No lines give "[]"; with two, the first is
    // preceded by a line break and the second by a comma and a line break.
    if (args.json) {
      std::cout << "{\n  \"printer\": " << otprint::JsonString(Narrow(printerName)) << ",\n  \"lines\": [";
      for (size_t i = 0; i < outcome.lines.size(); ++i)
        std::cout << (i == 0 ? "\n    " : ",\n    ") << otprint::JsonString(outcome.lines[i]);
      std::cout << (outcome.lines.empty() ? "]" : "\n  ]") << ",\n  \"saved\": " << (saved ? "true" : "false")
                << ",\n  \"dialogs\": ";
      otprint::WriteDialogsJson(std::cout, outcome.dialogs);
      std::cout << "\n}\n";
    } else {
      std::cout << "Printer \"" << Narrow(printerName) << "\":\n";
      for (const std::string& line : outcome.lines) std::cout << line << "\n";
    }
    if (!outcome.unwritten.empty()) std::cerr << "otprint: " << outcome.unwritten << "\n";
    if (!played) {
      std::cerr << "otprint: the property sheet of \"" << Narrow(printerName)
                << "\": " << otprint::VisibleText(error, otprint::LineBreaks::Kept) << "\n";
      std::cerr << "otprint: nothing was saved\n";
      return kExitFailed;
    }
    if (!outcome.notPlayed.empty())
      std::cerr << "otprint: " << otprint::VisibleText(outcome.notPlayed, otprint::LineBreaks::Kept) << "\n";
    // Any of these turns the exit code into a failure even though settings were saved: with OK
    // confirmed and one choice refused, the command says that the settings were saved, names the
    // refusal and returns kExitFailed.
    const bool failed = outcome.refused || !outcome.notPlayed.empty() || !outcome.unwritten.empty();
    // Apply took the settings even when the sheet was cancelled after it.
    if (outcome.confirmed || outcome.applied) {
      if (!args.json) std::cout << "The settings were saved.\n";
      if (outcome.refused) std::cerr << "otprint: a choice was refused; what was accepted is saved\n";
      return failed ? kExitFailed : kExitOk;
    }
    if (!args.json) std::cout << "Nothing was saved.\n";
    // Nothing saved is a failure only if OK was pressed and did not confirm, or if something
    // failed above. Actions that end in Cancel return kExitOk.
    return outcome.pressedOk || failed ? kExitFailed : kExitOk;
  }
  otprint::SheetView view;
  // The view is filled once and serves both outputs below, so --html and the text or JSON show the
  // same sheet.
  if (!otprint::ShowProperties(printer.Get(), scope, view, error, args.dialogs)) {
    std::cerr << "otprint: the property sheet of \"" << Narrow(printerName) << "\": " << error << "\n";
    return kExitFailed;
  }
  if (args.values.count("--html") != 0) {
    const std::string folder = Value(args, "--html");
    // Unlike after --do, a folder that cannot be written ends the command here, before anything
    // goes to the standard output.
    if (!ottools::PrepareOutputFolder(folder, error) || !otprint::WriteSheetHtml(folder, view, error)) {
      std::cerr << "otprint: --html: " << error << "\n";
      return kExitFailed;
    }
  }
  if (args.json)
    otprint::WriteSheetJson(std::cout, view);
  else
    otprint::WriteSheetText(std::cout, view);
  return kExitOk;
}

}  // namespace otprint
