// otprint set: options changed as the printing preferences change them.

#include <windows.h>
#include <winspool.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "pf/common/PrinterInfo.h"
#include "pf/model/ModelQueries.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/Settings.h"

namespace otprint {

namespace {

// Two texts of the same whole number ("007" and "7").
bool SameNumber(const std::string& left, const std::string& right) {
  char* leftEnd = nullptr;
  char* rightEnd = nullptr;
  errno = 0;
  const long long a = std::strtoll(left.c_str(), &leftEnd, 10);
  const long long b = std::strtoll(right.c_str(), &rightEnd, 10);
  return errno == 0 && !left.empty() && !right.empty() && *leftEnd == '\0' && *rightEnd == '\0' && a == b;
}

// A choice that the driver sets again whenever the settings are read (the
// units follow the user's country) was saved but does not last: say so
// rather than let the line above stand as the setting.
void ReportNotKept(HANDLE printer, otprint::SettingsScope scope, const std::vector<otprint::Assignment>& taken) {
  otprint::CSettingsSession reread(printer, scope);
  std::string error;
  if (taken.empty() || !reread.Open(error)) return;
  Otpf::IDeviceModelMgr& manager = reread.Manager();
  for (const otprint::Assignment& pair : taken) {
    std::string now;
    if (FAILED(manager.GetOptionString(pair.first, now)) || now == pair.second ||
        (Otpf::GetInputTypeString(manager, pair.first) == otprint::kInputTypeInteger && SameNumber(now, pair.second)))
      continue;
    std::cout << "  " << pair.first << " = "
              << otprint::VisibleText(otprint::ShownValue(manager, pair.first, pair.second))
              << ": saved, but the driver sets it again when the settings are read; it reads "
              << otprint::VisibleText(otprint::ShownValue(manager, pair.first, now)) << "\n";
  }
}

}  // namespace

int SetCommand(const Arguments& args) {
  std::vector<otprint::Assignment> pairs;
  std::string error;
  if (!otprint::ParseAssignments(args.words, pairs, error)) {
    std::cerr << "otprint: " << error << "\n" << Usage();
    return kExitUsage;
  }
  otprint::SettingsScope scope = otprint::SettingsScope::User;
  if (!ChosenScope(args, scope)) return kExitUsage;
  const std::string answer = Value(args, "--answer");
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << answer << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  if (!UseRoot(args, false) || !CheckWritableRoot(true)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args,
                         scope == otprint::SettingsScope::Printer ? PRINTER_ACCESS_ADMINISTER : PRINTER_ACCESS_USE,
                         printer, printerName))
    return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  otprint::CSettingsSession session(printer.Get(), scope);
  if (!OpenCommandSettings(session, true, printerName, error)) return FailUnchanged(error);
  std::string problems;
  for (const otprint::Assignment& pair : pairs) {
    const std::string problem = session.CheckChoice(pair);
    if (!problem.empty()) problems += (problems.empty() ? "" : "\n") + problem;
  }
  if (!problems.empty()) return FailUnchanged(problems);

  const char* whose = scope == otprint::SettingsScope::Printer ? "the printer's default settings" : "your settings";
  std::cout << "Printer \"" << Narrow(printerName) << "\", " << whose << ":\n";
  Otpf::IDeviceModelMgr& manager = session.Manager();
  const auto shown = [&manager](const std::string& feature, const std::string& value) {
    return otprint::VisibleText(otprint::ShownValue(manager, feature, value));
  };
  bool refused = false;
  bool written = false;
  bool printerProperties = false;
  // The choices taken, as they read once made.
  std::vector<otprint::Assignment> taken;
  {
    CBoxPresenter presenter(answer == "yes");
    for (const otprint::Assignment& pair : pairs) {
      std::vector<otprint::SettingChange> changes;
      bool made = session.Choose(pair, changes);
      std::string now;
      manager.GetOptionString(pair.first, now);
      // A choice is made only when the option reads back: an option the
      // model did not keep is not reported as taken.
      const DWORD inputType = Otpf::GetInputTypeString(manager, pair.first);
      const bool kept =
          now == pair.second || (inputType == otprint::kInputTypeInteger ? SameNumber(now, pair.second)
                                                                         : inputType != otprint::kInputTypePickOne);
      if (made && kept) {
        std::cout << "  " << pair.first << " = " << shown(pair.first, now) << "\n";
        taken.emplace_back(pair.first, now);
      } else if (made) {
        made = false;
        std::cout << "  " << pair.first << " = " << shown(pair.first, pair.second) << ": not taken, it reads "
                  << shown(pair.first, now) << "\n";
      } else {
        std::cout << "  " << pair.first << " = " << shown(pair.first, pair.second) << ": not changed\n";
      }
      refused = refused || !made;
      for (const std::string& line : presenter.TakeLines()) std::cout << "    " << line << "\n";
      for (const otprint::SettingChange& change : changes) {
        written = true;
        printerProperties = printerProperties || session.NeedsPrinterProperties(change.feature);
        // The choice itself has its line; a refused choice's paper-size
        // fallback is a change like any other.
        if (made && change.feature == pair.first) continue;
        std::cout << "    " << change.feature << ": " << shown(change.feature, change.before) << " -> "
                  << shown(change.feature, change.after) << "\n";
      }
    }
    // What the sheet's OK does before it saves is done here too, with the
    // same messages: the tray the finishing needs, and what follows it.
    if (written && !refused) {
      std::vector<otprint::SettingChange> settled;
      const bool ready = session.Settle(settled, error);
      // Its messages stand where the sheet's OK shows them.
      for (const std::string& line : presenter.TakeLines()) std::cout << "  " << line << "\n";
      if (!settled.empty()) std::cout << "  On saving:\n";
      for (const otprint::SettingChange& change : settled)
        std::cout << "    " << change.feature << ": " << shown(change.feature, change.before) << " -> "
                  << shown(change.feature, change.after) << "\n";
      if (!ready) return FailUnchanged(error);
    }
  }
  if (ReportDamage()) {
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  }
  // A refused choice leaves the settings as they were, as the sheet then
  // is not confirmed.
  if (refused) return FailUnchanged("a choice was refused");
  if (written && !session.Save(printerProperties, error)) {
    std::istringstream lines(error);
    for (std::string line; std::getline(lines, line);) std::cerr << "otprint: " << line << "\n";
    return kExitFailed;
  }
  if (written) ReportNotKept(printer.Get(), scope, taken);
  return kExitOk;
}

}  // namespace otprint
