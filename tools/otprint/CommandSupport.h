#pragma once
// What the commands of otprint share: the machine root, the printer a
// command line names, its settings and scope, and the messages of errors.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "pf/common/PrinterInfo.h"
#include "pf/description/DXDSingleton.h"
#include "tools/otprint/Commands.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/PropertiesDo.h"
#include "tools/otprint/Settings.h"

namespace otprint {

// A name from the command line; false when it is not UTF-8 (it would name
// another printer than the one meant).
bool WideName(const std::string& text, const char* what, WString& name);

// A listing passes over what it cannot read and says how much it left out,
// so nothing the user stored disappears without a word.
void ReportUnlisted(DWORD count, const char* what, const char* whose, const char* why);

std::string Value(const Arguments& args, const char* name);

// Selects the machine root before the stand-in is first used: --root, else
// OT_SYSROOT, else the user's own. Only install may make it.
bool UseRoot(const Arguments& args, bool make);

// A root the user cannot write: set and install cannot work there (false,
// said); describe and header answer from what they can read, with a warning.
bool CheckWritableRoot(bool needed);

std::string ErrorText(DWORD error);

// True when a call of this run found the machine root's database damaged:
// what the run read may be a damaged value taken for a missing one, so it
// is not shown or saved. Said once.
bool ReportDamage();

void NoticeDatabaseWait(const std::string& path);

WString DefaultPrinter();

// Opens the printer that --printer names, else the default printer, else
// the first one installed, with the access asked (0: the right to use it).
bool OpenChosenPrinter(const Arguments& args, DWORD access, Otpf::COwnedPrinter& printer, WString& printerName);

// The description of an open printer; null, said on standard error, when it
// does not load.
Otpf::CDeviceDescription_PlugIn* LoadDescription(HANDLE printer, const WString& printerName);

// Opens the settings a command reads with their constraints; one that
// changes them first takes their lock, held from the read to the save, so
// another process's change of the same settings waits and is not written
// over (the wait is told). False with the reason.
bool OpenCommandSettings(otprint::CSettingsSession& session, bool change, const WString& printerName,
                         std::string& error);

// A change refused before anything was saved: says why (each line of it)
// and that nothing was changed; the failed exit status.
int FailUnchanged(const std::string& why);

// The --scope given; false, said on standard error, for another word.
bool ChosenScope(const Arguments& args, otprint::SettingsScope& scope);

// Answers each message box as the user asked (a question with the answer
// given, any other box with its default button) and keeps its caption, text
// and answer for the report of the choice that showed it.
class CBoxPresenter {
 public:
  explicit CBoxPresenter(bool yes) {
    m_previous = pal::SetMessageBoxPresenter(
        [this, yes](const pal::MessageBoxRecord& box, bool&) { return otprint::AnswerMessageBox(box, yes, m_lines); });
  }
  ~CBoxPresenter() { pal::SetMessageBoxPresenter(std::move(m_previous)); }
  CBoxPresenter(const CBoxPresenter&) = delete;
  CBoxPresenter& operator=(const CBoxPresenter&) = delete;

  // The lines of the boxes shown since the last call.
  std::vector<std::string> TakeLines() { return std::exchange(m_lines, {}); }

 private:
  pal::MessageBoxPresenter m_previous;
  std::vector<std::string> m_lines;
};

// What the user did in the property sheet and the messages its dialogs
// showed; not the controls as each dialog closed.
void PrintPlayedSteps(const WString& printerName, const otprint::PropertiesOutcome& outcome);

}  // namespace otprint
