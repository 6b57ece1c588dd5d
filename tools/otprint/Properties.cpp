#include "tools/otprint/Properties.h"

#include <compstui.h>
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "pal/base/utf.h"
#include "tools/otprint/PropertiesDo.h"
#include "tools/otprint/PropertiesTree.h"
#include "tools/otprint/SheetWindows.h"

#include <algorithm>
#include <cstddef>
#include <sstream>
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
  if (answer == ERR_CPSUI_NO_PROPSHEETPAGE) {
    error = "the driver shows no property pages for this printer";
    return false;
  }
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

bool ShowProperties(HANDLE printer, PropertiesScope scope, SheetView& view, std::string& error) {
  view = SheetView{};
  view.name = scope == PropertiesScope::Printer ? "DEVPROP" : "DOCPROP";
  ScopedUser user;
  bool seen = false;
  user.User().OnDialog(WString(), [&view, &seen](pal::ScriptedUser& person, HWND root) {
    seen = true;
    ReadSheet(root, view);
    person.PressCancel(root);
  });
  LONG answer = 0;
  return OpenSheet(printer, scope, seen, answer, error);
}

bool ParsePropertiesActions(const std::string& text, std::vector<std::string>& actions, std::string& error) {
  actions.clear();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string action = text.substr(start, end - start);
    start = end + 1;
    if (action.empty()) continue;
    if (action != "ok" && action != "cancel" && (action.rfind("tab:", 0) != 0 || action.size() == 4) &&
        !IsTreeAction(action) && !IsControlAction(action)) {
      error = "unknown action \"" + action + "\" (tab:TITLE, CONTROL=VALUE, TAB/ITEM=VALUE, ok, cancel)";
      return false;
    }
    actions.push_back(action);
  }
  return true;
}

namespace {

// Plays the actions in whichever modal window is on top: the sheet first,
// then each window an action opens, until "ok" or "cancel" closes it. One
// scene is always queued for the next window to open; a window that stays
// open after its OK plays it too and goes on with the actions left.
class ActionPlayer {
 public:
  ActionPlayer(const std::vector<std::string>& actions, PropertiesOutcome& outcome, std::vector<std::string>& shown)
      : m_actions(actions), m_outcome(outcome), m_shown(shown) {
    m_chooses = std::any_of(actions.begin(), actions.end(), [](const std::string& action) {
      return IsControlAction(action) || IsTreeAction(action);
    });
  }

  void QueueScene(pal::ScriptedUser& person) {
    person.OnDialog(WString(), [this](pal::ScriptedUser& user, HWND root) { Scene(user, root); });
  }

  // Set once the sheet has been seen.
  const bool& Seen() const { return m_seen; }
  bool PressedOk() const { return m_pressedOk; }
  bool StayedOpen() const { return m_stayedOpen; }
  const std::string& Failed() const { return m_failed; }

 private:
  struct Frame {
    HWND root;
    bool pressed = false;  // "ok" or "cancel" was pressed in it
    size_t dialog = 0;     // its entry in the outcome's dialogs (not for the sheet)
  };

  static bool IsOkOrCancel(const std::string& action) { return action == "ok" || action == "cancel"; }
  // The lines of a window at depth d (the sheet is 0) and of its boxes.
  static std::string Indent(size_t depth) { return std::string(2 * depth, ' '); }

  void TakeShown(const std::string& indent) {
    for (const std::string& line : m_shown) m_outcome.lines.push_back(indent + line);
    m_shown.clear();
  }

  void Scene(pal::ScriptedUser& person, HWND root) {
    QueueScene(person);
    size_t depth = 0;
    while (depth < m_frames.size() && m_frames[depth].root != root) ++depth;
    if (depth == m_frames.size()) {
      // Windows close in the reverse order they open: one that is not on
      // the stack is new, over the top one.
      while (!m_frames.empty() && person.HasEnded(m_frames.back().root)) m_frames.pop_back();
      depth = m_frames.size();
      Frame frame{root};
      if (depth == 0) {
        m_seen = true;
        m_outcome.caption = WindowTextUtf8(root);
      } else {
        frame.dialog = m_outcome.dialogs.size();
        DialogView opened;
        opened.caption = WindowTextUtf8(root);
        opened.opener = m_lastAction;
        m_outcome.dialogs.push_back(std::move(opened));
        m_outcome.lines.push_back(Indent(depth) + "Dialog \"" + WindowTextUtf8(root) + "\":");
      }
      m_frames.push_back(frame);
    }
    TakeShown(Indent(depth + 1));
    Play(person, depth);
  }

  // Reads the window as it is before it closes, and lists it.
  void ListDialog(size_t depth) {
    if (depth == 0) return;
    DialogView& view = m_outcome.dialogs[m_frames[depth].dialog];
    const std::string opener = view.opener;
    ReadDialog(m_frames[depth].root, view);
    view.opener = opener;
    m_outcome.lines.push_back(Indent(depth + 1) + "controls:");
    std::ostringstream text;
    WriteDialogText(text, view, Indent(depth + 2), false);
    std::istringstream lines(text.str());
    for (std::string line; std::getline(lines, line);) m_outcome.lines.push_back(line);
  }

  std::string LeftActions() const {
    std::string left;
    for (size_t i = m_next; i < m_actions.size(); ++i) left += (left.empty() ? "\"" : ", \"") + m_actions[i] + "\"";
    return left;
  }

  void Close(pal::ScriptedUser& person, size_t depth, bool ok) {
    HWND root = m_frames[depth].root;
    m_frames[depth].pressed = true;
    if (depth == 0) m_pressedOk = ok;
    if (ok)
      person.PressOk(root);
    else
      person.PressCancel(root);
    TakeShown(Indent(depth + 1));
    if (depth > 0)
      m_outcome.lines.push_back(Indent(depth + 1) + (ok ? "OK" : "Cancel") +
                                (person.HasEnded(root) ? "" : ": the dialog stays open"));
  }

  void Play(pal::ScriptedUser& person, size_t depth) {
    const std::string indent = Indent(depth + 1);
    for (;;) {
      HWND root = m_frames[depth].root;
      if (person.HasEnded(root)) {
        // Closed by something else than its "ok" or "cancel": the actions
        // still waiting were meant for it.
        if (depth > 0 && !m_frames[depth].pressed && m_next < m_actions.size() && m_failed.empty())
          m_failed = "the dialog \"" + m_outcome.dialogs[m_frames[depth].dialog].caption +
                     "\" closed by itself; the actions " + LeftActions() + " were not played";
        if (depth == 0 && m_pressedOk && m_next < m_actions.size() && m_failed.empty())
          m_failed = "the sheet closed; the actions " + LeftActions() + " were not played";
        return;
      }
      if (!m_failed.empty()) {
        ListDialog(depth);
        if (depth == 0) m_pressedOk = false;
        person.PressCancel(root);
        TakeShown(indent);
        return;
      }
      if (m_next >= m_actions.size()) {
        if (depth > 0) {
          m_failed = "the actions left the dialog \"" + m_outcome.dialogs[m_frames[depth].dialog].caption +
                     "\" open";
          continue;
        }
        if (m_frames[0].pressed) {
          // OK left the sheet open: it said why; nothing is saved.
          m_stayedOpen = true;
          person.PressCancel(root);
          TakeShown(indent);
          return;
        }
        // Choices end with OK.
        Close(person, 0, m_chooses);
        return;
      }
      const std::string action = m_actions[m_next++];
      m_lastAction = action;
      if (IsOkOrCancel(action)) {
        ListDialog(depth);
        Close(person, depth, action == "ok");
        return;
      }
      // A choice's line goes before the lines of a window it opened.
      const auto at = static_cast<std::ptrdiff_t>(m_outcome.lines.size());
      if (IsControlAction(action)) {
        ControlChoice choice;
        if (!PlayControlAction(person, root, action, choice, m_failed)) continue;
        m_outcome.lines.insert(m_outcome.lines.begin() + at, indent + choice.line);
        m_outcome.refused = m_outcome.refused || !choice.taken;
        TakeShown(indent + "  ");
        continue;
      }
      if (action.rfind("tab:", 0) == 0) {
        if (const pal::UserOutcome done = person.SelectTab(root, pal::utf::ToUtf16(action.substr(4))); !done)
          m_failed = "cannot select the tab \"" + action.substr(4) + "\": " + done.reason;
        continue;
      }
      std::string line;
      if (!PlayTreeAction(person, root, action, line, m_failed)) continue;
      if (!line.empty()) m_outcome.lines.insert(m_outcome.lines.begin() + at, indent + line);
      m_outcome.refused = m_outcome.refused || line.find(": not taken") != std::string::npos;
      TakeShown(indent + "  ");
    }
  }

  const std::vector<std::string>& m_actions;
  PropertiesOutcome& m_outcome;
  std::vector<std::string>& m_shown;
  std::vector<Frame> m_frames;
  size_t m_next = 0;
  std::string m_lastAction;
  std::string m_failed;
  bool m_seen = false;
  bool m_chooses = false;
  bool m_pressedOk = false;
  bool m_stayedOpen = false;
};

}  // namespace

bool RunProperties(HANDLE printer, PropertiesScope scope, const std::vector<std::string>& actions,
                   PropertiesOutcome& outcome, std::string& error, bool answerYes) {
  outcome = PropertiesOutcome{};
  ScopedUser user;
  std::vector<std::string> shown;
  MessageCatcher catcher(outcome.messages, shown, answerYes);
  ActionPlayer player(actions, outcome, shown);
  player.QueueScene(user.User());
  LONG answer = 0;
  if (!OpenSheet(printer, scope, player.Seen(), answer, error)) return false;
  if (!player.Failed().empty()) {
    error = player.Failed();
    return false;
  }
  outcome.pressedOk = player.PressedOk();
  outcome.confirmed = player.PressedOk() && !player.StayedOpen() && answer == CPSUI_OK;
  return true;
}

}  // namespace otprint
