/*
 * Answers message boxes without a user and keeps a log of them. MessageBoxW and MessageBoxA fill a
 * record and hand it to ShowMessageBox, which asks the presenter first, then the queued script,
 * and falls back to the default button. Presenter, script and log live in one process-wide state
 * behind a mutex, so script and presenter must be set before the box they are meant for is shown.
 */
#include <array>
#include <deque>
#include <mutex>
#include <utility>

#include "pal/base/immortal.h"
#include "pal/user32/msgbox_internal.h"
#include <winbase.h>
#include <winnls.h>

namespace {

struct Script {
  int answer;
  bool checked;
};

struct MessageBoxState {
  std::mutex lock;
  std::deque<Script> script;
  std::vector<pal::MessageBoxRecord> log;
  pal::MessageBoxPresenter presenter;
};

// A function-local static: built on first use, with the language making that first use
// thread-safe.
MessageBoxState& State() {
  static pal::detail::Immortal<MessageBoxState> state;
  return state.Get();
}

// The buttons of each button set, left to right; MB_DEFBUTTONn picks one.
struct ButtonSet {
  std::array<int, 3> buttons;
  int count;
};
// Indexed by the low style bits, so the order must follow the MB_ values from 0 to 6. Unused
// places hold 0 and lie beyond count.
constexpr std::array<ButtonSet, 7> kButtonSets = {{
    {{IDOK, 0, 0}, 1},                         // MB_OK
    {{IDOK, IDCANCEL, 0}, 2},                  // MB_OKCANCEL
    {{IDABORT, IDRETRY, IDIGNORE}, 3},         // MB_ABORTRETRYIGNORE
    {{IDYES, IDNO, IDCANCEL}, 3},              // MB_YESNOCANCEL
    {{IDYES, IDNO, 0}, 2},                     // MB_YESNO
    {{IDRETRY, IDCANCEL, 0}, 2},               // MB_RETRYCANCEL
    {{IDCANCEL, IDTRYAGAIN, IDCONTINUE}, 3},   // MB_CANCELTRYCONTINUE
}};

WString AnsiText(LPCSTR text) {
  if (!text) return {};
  // Passing -1 makes the count include the terminator: "abc" needs 4 units, and the resize below
  // cuts the string back to 3.
  int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (needed <= 0) return {};
  WString wide(static_cast<size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), needed);
  wide.resize(static_cast<size_t>(needed - 1));
  return wide;
}

}  // namespace

namespace pal::detail {

// Both checks come before anything is asked or stored, so a rejected box uses up no script entry
// and leaves no log entry.
int ShowMessageBox(MessageBoxRecord& record) {
  if (record.owner && !IsWindow(record.owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  UINT set = record.type & MB_TYPEMASK;
  if (set >= kButtonSets.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const ButtonSet& buttons = kButtonSets[set];
  // MB_DEFBUTTON2 is 0x100, which the shift turns into index 1. An index past the set's last
  // button falls back to the first.
  int defaultIndex = static_cast<int>((record.type & MB_DEFMASK) >> 8);
  if (defaultIndex >= buttons.count) defaultIndex = 0;

  auto& state = State();
  // 0 means not answered yet; the test after the presenter relies on it.
  record.answer = 0;
  record.checked = false;
  pal::MessageBoxPresenter presenter;
  {
    std::lock_guard guard(state.lock);
    presenter = state.presenter;
  }
  // Called unlocked: a presenter may show a box of its own.
  if (presenter) {
    bool checked = false;
    record.answer = presenter(record, checked);
    record.checked = record.withCheckBox && checked && record.answer != 0;
  }
  std::lock_guard guard(state.lock);
  // A presenter's answer leaves the script untouched for the next box.
  if (record.answer != 0) {
    state.log.push_back(record);
    return record.answer;
  }
  record.answer = buttons.buttons[static_cast<size_t>(defaultIndex)];
  if (!state.script.empty()) {
    // The scripted answer is taken as given and not compared with the box's buttons.
    record.answer = state.script.front().answer;
    record.checked = record.withCheckBox && state.script.front().checked;
    state.script.pop_front();
  }
  state.log.push_back(record);
  return record.answer;
}

}  // namespace pal::detail

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  pal::MessageBoxRecord record;
  record.owner = hWnd;
  record.text = lpText ? WString(lpText) : WString();
  // Windows titles a box without a caption "Error".
  record.caption = lpCaption ? WString(lpCaption) : WString(u"Error");
  record.type = uType;
  return pal::detail::ShowMessageBox(record);
}

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  pal::MessageBoxRecord record;
  record.owner = hWnd;
  record.text = AnsiText(lpText);
  record.caption = lpCaption ? AnsiText(lpCaption) : WString(u"Error");
  record.type = uType;
  record.ansi = true;
  return pal::detail::ShowMessageBox(record);
}

namespace pal {

void ScriptMessageBoxAnswer(int answer, bool checked) {
  auto& state = State();
  std::lock_guard guard(state.lock);
  state.script.push_back(Script{answer, checked});
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  auto& state = State();
  std::lock_guard guard(state.lock);
  // Hands back the presenter that was in place, so the caller can restore it; an empty one
  // switches presenting off.
  return std::exchange(state.presenter, std::move(presenter));
}

void ClearMessageBoxScript() {
  auto& state = State();
  std::lock_guard guard(state.lock);
  state.script.clear();
}

std::vector<MessageBoxRecord> MessageBoxLog() {
  auto& state = State();
  std::lock_guard guard(state.lock);
  // The copy is made while the lock is held, so later boxes do not change what the caller reads.
  return state.log;
}

void ClearMessageBoxLog() {
  auto& state = State();
  std::lock_guard guard(state.lock);
  state.log.clear();
}

}  // namespace pal
