// otprint settings: the printer's saved settings listed, shown, exported,
// imported, removed, saved and loaded.

#include <windows.h>
#include <winspool.h>

#include <iostream>
#include <string>

#include "pf/common/PrinterInfo.h"
#include "pf/description/DXDSingleton.h"
#include "tools/otprint/CommandSupport.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Describe.h"
#include "tools/otprint/SavedSettings.h"
#include "tools/otprint/Settings.h"

namespace otprint {

namespace {

// Saves the current settings as a saved setting, or loads one, through the
// dialogs of your printing preferences, printing each message they show.
int PlaySavedSetting(HANDLE printer, const WString& printerName, const otprint::SavedSettingsRequest& request,
                     const std::string* comment, bool yes) {
  // The PostScript core saves and loads through dialogs of its own.
  std::string pdl;
  std::string error;
  // pdl and door are declared outside the block because they are what remains of the session: it
  // is closed before RunProperties opens the sheet on the same printer.
  otprint::SavedSettingsDoor door = otprint::SavedSettingsDoor::None;
  {
    otprint::CSettingsSession session(printer, otprint::SettingsScope::User);
    // The layout tells whether the sheet has the buttons to press.
    if (!session.Open(error) || !session.OpenConstraints(error)) {
      std::cerr << "otprint: the settings of \"" << Narrow(printerName) << "\" cannot be read: " << error << "\n";
      return kExitFailed;
    }
    session.Manager().GetOptionString("PDLKind", pdl);
    door = otprint::FindSavedSettingsDoor(session.Facade());
    // Without a door there is no button to play, so both save and load are refused before the
    // sheet is opened.
    if (door == otprint::SavedSettingsDoor::None) {
      std::cerr << "otprint: the printing preferences of \"" << Narrow(printerName)
                << "\" have no Save or Load of saved settings; list, show, export, import and remove serve its "
                   "saved settings\n";
      std::cerr << "otprint: nothing was changed\n";
      return kExitFailed;
    }
    // The tree serves one direction only: a save passes this test and goes on, a load stops here.
    if (door == otprint::SavedSettingsDoor::Tree && request.verb == otprint::SavedSettingsVerb::Load) {
      std::cerr << "otprint: the printing preferences of \"" << Narrow(printerName)
                << "\" save settings from the Advanced tab's tree but have no list to load one from\n";
      std::cerr << "otprint: nothing was changed\n";
      return kExitFailed;
    }
  }
  const bool postScript = pdl == "PS";
  // comment is null when --comment-file was not given. A file with no text gives a pointer to an
  // empty string, which is refused here like any other comment.
  if (postScript && comment != nullptr) {
    std::cerr << "otprint: \"" << Narrow(printerName)
              << "\" saves through the PostScript core's dialog, which keeps no comment: --comment-file is refused\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitUsage;
  }
  otprint::PropertiesOutcome outcome;
  // The request is turned into a list of dialog actions that depends on the core and on the door,
  // and the sheet itself then does the saving or loading. yes is the answer given to questions the
  // dialogs ask.
  const bool played =
      otprint::RunProperties(printer, otprint::PropertiesScope::User,
                             otprint::SavedSettingsDialogActions(request, postScript, comment, door), outcome, error, yes);
  // The steps are printed before the result is looked at, so a play that broke off still shows
  // what it reached.
  PrintPlayedSteps(printerName, outcome);
  if (!played) {
    std::cerr << "otprint: the property sheet of \"" << Narrow(printerName) << "\": " << error << "\n";
    std::cerr << "otprint: nothing was changed\n";
    return kExitFailed;
  }
  if (outcome.confirmed) std::cout << "The settings were saved.\n";
  // Success needs a confirmed sheet and no refusal. A sheet confirmed with one refused step prints
  // that the settings were saved and still returns kExitFailed.
  return outcome.refused || !outcome.confirmed ? kExitFailed : kExitOk;
}

}  // namespace

// The saved settings of the printer for this user; a change holds the lock
// of your settings, as set does.
int SettingsCommand(const Arguments& args) {
  // The arguments are checked first, against the verb they belong to, so a wrong combination
  // returns kExitUsage before the machine root or a printer is touched. Save and load then go to
  // PlaySavedSetting; the other five verbs work on a settings session opened here.
  otprint::SavedSettingsRequest request;
  std::string error;
  if (!otprint::ParseSavedSettingsWords(args.words, request, error)) {
    std::cerr << "otprint: " << error << "\n" << Usage();
    return kExitUsage;
  }
  const bool import = request.verb == otprint::SavedSettingsVerb::Import;
  otprint::ImportChoices choices;
  const std::string answer = Value(args, "--answer");
  if (!answer.empty() && answer != "yes" && answer != "no") {
    std::cerr << "otprint: the answer \"" << otprint::VisibleText(answer) << "\" is neither \"yes\" nor \"no\"\n";
    return kExitUsage;
  }
  choices.accept = answer == "yes";
  if (args.values.count("--as") != 0) {
    // The flag is kept apart from the name so that an --as with an empty value can be told from no
    // --as at all.
    choices.hasAs = true;
    if (!WideName(Value(args, "--as"), "name", choices.asName)) return kExitUsage;
  }
  // These two verbs are carried out by playing the preferences' dialogs and not by a session of
  // this function.
  const bool played =
      request.verb == otprint::SavedSettingsVerb::Save || request.verb == otprint::SavedSettingsVerb::Load;
  if (!import && choices.hasAs) {
    std::cerr << "otprint: --as goes with settings import only\n" << Usage();
    return kExitUsage;
  }
  // An option that would have no effect is refused, not ignored: "settings list --answer yes" ends
  // here, while import, save and load may ask something and accept it.
  if (!import && !played && !answer.empty()) {
    std::cerr << "otprint: --answer goes with settings import, save and load only\n" << Usage();
    return kExitUsage;
  }
  const bool hasCommentFile = args.values.count("--comment-file") != 0;
  if (hasCommentFile && request.verb != otprint::SavedSettingsVerb::Save) {
    std::cerr << "otprint: --comment-file goes with settings save only\n" << Usage();
    return kExitUsage;
  }
  std::string comment;
  // The file is read before the printer is opened, so an unreadable comment stops the save with
  // nothing begun.
  if (hasCommentFile && !otprint::ReadCommentFile(Value(args, "--comment-file"), comment, error)) {
    std::cerr << "otprint: " << error << "\n";
    return kExitUsage;
  }
  if (args.json && request.verb != otprint::SavedSettingsVerb::List) {
    std::cerr << "otprint: --json goes with settings list only\n" << Usage();
    return kExitUsage;
  }
  // Only import and remove count as changes for the session below. Save changes something too, but
  // it has returned by then and never reaches that session.
  const bool change = import || request.verb == otprint::SavedSettingsVerb::Remove;
  if (!UseRoot(args, false) || !CheckWritableRoot(true)) return kExitFailed;
  Otpf::COwnedPrinter printer;
  WString printerName;
  if (!OpenChosenPrinter(args, PRINTER_ACCESS_USE, printer, printerName)) return kExitFailed;
  if (LoadDescription(printer.Get(), printerName) == nullptr) return kExitFailed;
  // Returning here also means that no session of this function is open while the sheet is played.
  // The comment goes as a pointer so that null can say "no comment file".
  if (played)
    return PlaySavedSetting(printer.Get(), printerName, request, hasCommentFile ? &comment : nullptr, answer == "yes");
  otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
  if (!OpenCommandSettings(session, change, printerName, error)) return FailUnchanged(error);
  const std::string printerShown = "Printer \"" + Narrow(printerName) + "\": ";
  switch (request.verb) {
    case otprint::SavedSettingsVerb::List:
      // Damage is asked about before the list is written, so a damaged database gives no partial
      // list on the standard output. The names that cannot be read are reported after the list and
      // do not change the exit code.
      if (ReportDamage()) return kExitFailed;
      otprint::WriteSavedSettingsList(session.Facade(), args.json, std::cout);
      ReportUnlisted(otprint::UnreadableSavedSettings(session.Facade()), "saved setting", "of this printer",
                     "a name longer than the registry allows");
      return kExitOk;
    case otprint::SavedSettingsVerb::Show:
      if (ReportDamage()) return kExitFailed;
      if (!otprint::ShowSavedSetting(session.Facade(), request.name, std::cout, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      return kExitOk;
    case otprint::SavedSettingsVerb::Export:
      // Here the damage is asked about last: the file has been written and reported by then, and
      // damage only turns the exit code into kExitFailed.
      if (!otprint::ExportSavedSetting(session.Facade(), request.name, request.file, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      std::cout << printerShown << "the saved setting \"" << otprint::VisibleText(Narrow(request.name))
                << "\" was exported to \"" << otprint::VisibleText(request.file) << "\"\n";
      return ReportDamage() ? kExitFailed : kExitOk;
    // The braces give imported a scope of its own; without them the later case labels would jump
    // past its initialisation, which C++ does not allow.
    case otprint::SavedSettingsVerb::Import: {
      WString imported;
      if (!otprint::ImportSavedSetting(session.Facade(), request.file, choices, std::cout, imported, error))
        return FailUnchanged(error);
      if (ReportDamage()) return kExitFailed;
      std::cout << printerShown << "\"" << otprint::VisibleText(request.file)
                << "\" was imported as your saved setting \"" << otprint::VisibleText(Narrow(imported)) << "\"\n";
      return kExitOk;
    }
    case otprint::SavedSettingsVerb::Remove: {
      // The removal reports through this flag whether the current settings changed with it. Only
      // then is the session saved; otherwise they are left unwritten.
      bool settingsChanged = false;
      if (!otprint::RemoveSavedSetting(session.Facade(), request.name, settingsChanged, error))
        return FailUnchanged(error);
      if (ReportDamage()) return FailUnchanged("the machine root's database is damaged");
      // The damage check comes before this line so that settings are not written from a damaged
      // database. The false is the flag that the set command raises when a change needs the
      // printer's properties.
      if (settingsChanged && !session.Save(false, error)) {
        std::cerr << "otprint: " << error << "\n";
        return kExitFailed;
      }
      std::cout << printerShown << "the saved setting \"" << otprint::VisibleText(Narrow(request.name))
                << "\" was removed\n";
      return kExitOk;
    }
    // Both verbs are named instead of using a default, so a compiler that checks enum switches can
    // point out a verb added later and not handled here.
    case otprint::SavedSettingsVerb::Save:
    case otprint::SavedSettingsVerb::Load: break;  // played above
  }
  return kExitFailed;
}

}  // namespace otprint
