/*
 * Opens a printer's property sheet with a scripted user in place of a person, either to read what
 * the sheet shows or to play a list of actions in it; the same playing can be wrapped around other
 * work that may open dialogs. A run puts its scripted user and message box presenter in place
 * first, queues what the user will do, and only then starts the call that shows windows, since
 * that call does not return until the sheet is closed. Results come back through objects the
 * callbacks hold by reference, so these must outlive the call. Scope objects put back the previous
 * user and presenter on every return path.
 */
#include "tools/otprint/Properties.h"

#include <compstui.h>
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "pal/base/utf.h"
#include "tools/otprint/PropertiesDo.h"
#include "tools/otprint/PropertiesPlay.h"
#include "tools/otprint/SheetDialogs.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace otprint {
namespace {

// The thread's scripted user for the length of one sheet.
class ScopedUser {
 public:
  ScopedUser() : m_previous(pal::SetScriptedUser(&m_user)) {}
  ~ScopedUser() { pal::SetScriptedUser(m_previous); }
  ScopedUser(const ScopedUser&) = delete;
  ScopedUser& operator=(const ScopedUser&) = delete;
  pal::ScriptedUser& User() { return m_user; }

 private:
  // Declared before m_previous because members are built in this order: the user must exist when
  // its address is registered while m_previous is initialised.
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previous;
};

// The printers folder's window, which owns the sheet (its caption tells a
// Printing Defaults sheet from the preferences).
class OwnerWindow {
 public:
  OwnerWindow()
      : m_window(CreateWindowExW(0, W("Static"), W("Printers"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                 nullptr, nullptr)) {}
  // The window can be null when its creation failed; the sheet is then opened with a null owner.
  ~OwnerWindow() {
    if (m_window != nullptr) DestroyWindow(m_window);
  }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND Get() const { return m_window; }

 private:
  HWND m_window;
};

}  // namespace

// Matches whole, case-sensitive words; `scope` keeps its old value when false is returned.
bool ParsePropertiesScope(const std::string& text, PropertiesScope& scope) {
  if (text == "user")
    scope = PropertiesScope::User;
  else if (text == "defaults")
    scope = PropertiesScope::Defaults;
  else if (text == "printer")
    scope = PropertiesScope::Printer;
  else
    return false;
  return true;
}

namespace {

// The sheet of the scope, shown with the user's scenes queued; `seen` tells
// afterwards whether the user saw it.
bool OpenSheet(HANDLE printer, PropertiesScope scope, const bool& seen, LONG& answer, std::string& error) {
  // Lives until the function returns, so the owner outlasts the sheet shown over it.
  OwnerWindow owner;
  switch (scope) {
    case PropertiesScope::User:
      answer = pal::printcore::ShowDocumentSheet(owner.Get(), printer,
                                                 pal::printcore::DocumentSheetCaller::UserPreferences, nullptr, nullptr);
      break;
    case PropertiesScope::Defaults:
      answer = pal::printcore::ShowDocumentSheet(owner.Get(), printer,
                                                 pal::printcore::DocumentSheetCaller::PrintingDefaults, nullptr, nullptr);
      break;
    case PropertiesScope::Printer:
      answer = pal::printcore::ShowDeviceSheet(owner.Get(), printer);
      break;
  }
  // Tested before the general check below, which would also catch this negative code but give a
  // vaguer reason.
  if (answer == ERR_CPSUI_NO_PROPSHEETPAGE) {
    error = "the driver shows no property pages for this printer";
    return false;
  }
  // CPSUI_CANCEL is 0 and CPSUI_OK is 1, so only error codes fall below it and a cancelled sheet
  // still counts as shown. `seen` must hold as well, since the answer alone does not prove that
  // the user met the window.
  if (answer < CPSUI_CANCEL || !seen) {
    error = "the property sheet could not be shown";
    return false;
  }
  return true;
}

// The message boxes shown while it lives: each kept as "caption: text" and
// as `otprint set` prints it, questions answered yes or no, the others
// with their default button.
class MessageCatcher {
 public:
  // The presenter keeps references to both vectors, so the caller must declare them before the
  // catcher; `yes` is copied.
  MessageCatcher(std::vector<std::string>& messages, std::vector<std::string>& lines, bool yes)
      : m_previous(pal::SetMessageBoxPresenter([&messages, &lines, yes](const pal::MessageBoxRecord& box, bool&) {
          messages.push_back(pal::utf::ToUtf8(WStringView(box.caption)) + ": " +
                             pal::utf::ToUtf8(WStringView(box.text)));
          return AnswerMessageBox(box, yes, lines);
        })) {}
  ~MessageCatcher() { pal::SetMessageBoxPresenter(std::move(m_previous)); }
  MessageCatcher(const MessageCatcher&) = delete;
  MessageCatcher& operator=(const MessageCatcher&) = delete;

 private:
  pal::MessageBoxPresenter m_previous;
};

}  // namespace

bool ShowProperties(HANDLE printer, PropertiesScope scope, SheetView& view, std::string& error, bool openDialogs) {
  view = SheetView{};
  view.name = scope == PropertiesScope::Printer ? "DEVPROP" : "DOCPROP";
  ScopedUser user;
  // A question a pressed button asks is answered No: nothing changes.
  std::vector<std::string> messages;
  std::vector<std::string> lines;
  MessageCatcher catcher(messages, lines, false);
  bool seen = false;
  // Runs inside OpenSheet, while the sheet is up. The pages are read before any dialog is opened,
  // and Cancel comes last because it closes the window that `root` names.
  user.User().OnDialog(WString(), [&view, &seen, openDialogs](pal::ScriptedUser& person, HWND root) {
    seen = true;
    ReadSheet(root, view);
    if (openDialogs) OpenTabDialogs(person, root, view);
    person.PressCancel(root);
  });
  LONG answer = 0;
  return OpenSheet(printer, scope, seen, answer, error);
}

// An empty text gives an empty list and true. On false, `actions` still holds those accepted
// before the unknown one.
bool ParsePropertiesActions(const std::string& text, std::vector<std::string>& actions, std::string& error) {
  actions.clear();
  size_t start = 0;
  while (start <= text.size()) {
    // The last action has no ";" after it, so find gives npos and min cuts it to the text's
    // length. For "tab:Paper;ok" the ends are 9 and 12; start then becomes 13, past the size of
    // 12, and the loop stops.
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string action = text.substr(start, end - start);
    start = end + 1;
    // Doubled, leading or trailing separators are harmless: "ok;" gives just "ok".
    if (action.empty()) continue;
    // A bare "tab:" is four characters long and names no title, so it does not pass as a tab
    // action. Spaces are not trimmed before the comparison.
    if (action != "ok" && action != "cancel" && action != "apply" && (action.rfind("tab:", 0) != 0 || action.size() == 4) &&
        !IsFileAction(action) && !IsAltKeyAction(action) && !IsWaitAction(action) && !IsTreeAction(action) &&
        !IsControlAction(action)) {
      error = "unknown action \"" + action +
              "\" (tab:TITLE, CONTROL=VALUE, TAB/ITEM=VALUE, file:PATH, alt+KEY, wait:SECONDS, ok, apply, cancel)";
      return false;
    }
    actions.push_back(action);
  }
  return true;
}

bool RunProperties(HANDLE printer, PropertiesScope scope, const std::vector<std::string>& actions,
                   PropertiesOutcome& outcome, std::string& error, bool answerYes) {
  // Cleared before the catcher below takes a reference to its messages.
  outcome = PropertiesOutcome{};
  ScopedUser user;
  // Shared by the catcher, which adds the printed form of each message box, and the player.
  std::vector<std::string> shown;
  MessageCatcher catcher(outcome.messages, shown, answerYes);
  ActionPlayer player(actions, outcome, shown);
  player.QueueScene(user.User());
  LONG answer = 0;
  const bool opened = OpenSheet(printer, scope, player.Seen(), answer, error);
  // What a window wrote stays written, whatever came after.
  player.CopyBackChosenFiles(outcome.unwritten);
  if (!opened) return false;
  if (!player.Failed().empty()) {
    error = player.Failed();
    return false;
  }
  // The sheet's OK took the settings already: the actions after it are
  // named, what was saved stays.
  if (const std::string left = player.LeftActions(); !left.empty())
    outcome.notPlayed = "the sheet closed; the actions " + left + " were not played";
  outcome.pressedOk = player.PressedOk();
  // Stricter than pressedOk: an OK that left the sheet open, or a sheet that answered something
  // other than CPSUI_OK, gives pressedOk true and confirmed false.
  outcome.confirmed = player.PressedOk() && !player.StayedOpen() && answer == CPSUI_OK;
  outcome.applied = player.Applied();
  return true;
}

// Sets up the user, catcher and player as RunProperties does, but `work` opens the windows, so
// there is no sheet answer to judge by.
bool RunWithDialogActions(const std::vector<std::string>& actions, bool answerYes, PropertiesOutcome& outcome,
                          const std::function<void()>& work, std::string& error) {
  outcome = PropertiesOutcome{};
  ScopedUser user;
  std::vector<std::string> shown;
  MessageCatcher catcher(outcome.messages, shown, answerYes);
  ActionPlayer player(actions, outcome, shown);
  player.QueueScene(user.User());
  work();
  // Messages shown outside any dialog.
  for (std::string& line : shown) outcome.lines.push_back("  " + line);
  // A failed copy back fails the whole run here, whereas RunProperties only notes it in
  // `unwritten`. It is also reported ahead of a failed action.
  if (!player.CopyBackChosenFiles(error)) return false;
  if (!player.Failed().empty()) {
    error = player.Failed();
    return false;
  }
  // Leftover actions are an error here, not a note as after a sheet's OK; Seen() picks between a
  // dialog that closed too early and none at all.
  if (const std::string left = player.LeftActions(); !left.empty()) {
    error = player.Seen() ? "the actions " + left + " were not played" : "no dialog appeared for the actions " + left;
    return false;
  }
  outcome.pressedOk = player.PressedOk();
  outcome.confirmed = player.PressedOk();
  return true;
}

}  // namespace otprint
