#pragma once
// `otprint properties`: opens the printer's real property sheet headless,
// as the printers folder does, lets a scripted user visit every tab, lists
// what each page shows, and cancels: nothing is saved.

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include "tools/otprint/SheetView.h"

namespace otprint {

enum class PropertiesScope {
  User,      // the printing preferences (document sheet, the user's own settings)
  Defaults,  // the printer's Printing Defaults (document sheet, for everyone)
  Printer,   // the printer properties (device sheet)
};

// "user", "defaults" or "printer"; false for anything else.
bool ParsePropertiesScope(const std::string& text, PropertiesScope& scope);

// The sheet of the scope for an open printer, every tab read; with
// `openDialogs`, also every dialog its tabs' buttons open (SheetDialogs.h),
// each read and cancelled. False with the reason when no sheet could be
// shown.
bool ShowProperties(HANDLE printer, PropertiesScope scope, SheetView& view, std::string& error,
                    bool openDialogs = false);

// What became of a scripted run of the sheet.
struct PropertiesOutcome {
  bool pressedOk = false;             // the actions ended with OK
  bool applied = false;               // the sheet's Apply took the settings (they stay, however it closed)
  bool confirmed = false;             // OK closed the sheet: the settings were taken
  bool refused = false;               // a choice was not taken (the sheet kept another value)
  std::vector<std::string> messages;  // the message boxes the sheet showed, caption and text
  // What a person saw, as `otprint set` prints it: each choice ("  Paper
  // size = A4") followed by the message boxes it showed, indented, each
  // with its answer; a window an action opened as "Dialog "CAPTION":" with
  // the choices made in it indented below, its controls as it closed and
  // how it closed.
  std::vector<std::string> lines;
  std::string notPlayed;             // the actions left when the sheet's OK closed it, named
  std::string unwritten;             // why a file a window wrote was not copied back ("file:")
  std::string caption;               // the sheet's
  std::vector<DialogView> dialogs;   // each window the actions opened, as it closed
};

// Splits "--do" text into its actions: "tab:TITLE" selects a tab,
// "CONTROL=VALUE" chooses in a control (see PropertiesDo.h), the tree tab's
// actions (PropertiesTree.h), "ok" and "cancel" press the sheet's buttons;
// separated by ";". False with the reason for an action it does not know.
bool ParsePropertiesActions(const std::string& text, std::vector<std::string>& actions, std::string& error);

// Opens the sheet of the scope, plays the actions as the user would and
// ends with OK or Cancel (when the actions name neither: OK after a choice,
// Cancel after tabs only). OK that leaves the sheet open (it refused the
// settings and said why) is cancelled afterwards: nothing is saved then.
// A modal window that an action opens (a button's dialog, a nested sheet,
// a dialog the sheet's own OK opens) takes the actions that follow, until
// "ok" or "cancel" closes it; then the window below goes on. A window the
// actions leave open is cancelled, and so is everything below it; so are
// actions left when a dialog closed by itself: both are named as the
// reason, and nothing is saved. Actions left when the sheet's own OK closed
// it are named in `notPlayed`; what OK saved stays.
// Questions get Yes when `answerYes`, else No; other messages their
// default button. False with the reason when no sheet could be shown or an
// action could not be done (a control missing, disabled or hidden, a value
// not offered): nothing is saved then.
bool RunProperties(HANDLE printer, PropertiesScope scope, const std::vector<std::string>& actions,
                   PropertiesOutcome& outcome, std::string& error, bool answerYes = false);

// Runs `work` (a print, whose document start may open dialogs) with the
// actions played in the dialogs it opens, each as `RunProperties` plays them
// in the sheet: the first modal window takes the actions until "ok" or
// "cancel"; a window that no action addresses is cancelled. Message boxes
// are answered as there and listed in the outcome. False with the reason
// when an action could not be played or actions were left.
bool RunWithDialogActions(const std::vector<std::string>& actions, bool answerYes, PropertiesOutcome& outcome,
                          const std::function<void()>& work, std::string& error);

}  // namespace otprint
