#include "tools/otprint/PropertiesPlay.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <iterator>
#include <sstream>
#include <utility>

#include "tools/common/OutputFile.h"
#include "pal/base/utf.h"
#include "tools/otprint/PropertiesDo.h"
#include "tools/otprint/PropertiesTree.h"
#include "tools/otprint/SheetInputs.h"
#include "tools/otprint/SheetView.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

bool IsOkOrCancel(const std::string& action) { return action == "ok" || action == "cancel"; }

constexpr const char* kFilePrefix = "file:";
constexpr const WCHAR* kStagingFolder = u"otprint-files";

// The lines of a window at depth d (the sheet is 0) and of its boxes.
std::string Indent(size_t depth) { return std::string(2 * depth, ' '); }

constexpr const char* kAltPrefix = "alt+";

// Where the focus is, as the listing names a control: its kind and id, and
// its caption when it has one; a combo box's own field counts as the combo
// box.
std::string FocusLine(HWND root) {
  HWND focus = GetFocus();
  if (focus == nullptr || (focus != root && !IsChild(root, focus))) return "the focus is outside the window";
  HWND parent = GetParent(focus);
  if (parent != nullptr && ClassNameIs(ClassNameOf(parent), "ComboBox")) focus = parent;
  const ControlView control = DescribeControl(GetParent(focus), focus);
  std::string line = "the focus is on " + control.type + " " + std::to_string(control.id);
  if (!control.caption.empty()) line += " \"" + control.caption + "\"";
  if (!control.value.empty()) line += " = " + control.value;
  return line;
}

// "Alt+S: the focus is on ...", after the key.
std::string AltKeyLine(char key, HWND root) {
  const char shown = key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key;
  return "Alt+" + std::string(1, shown) + ": " + FocusLine(root);
}

}  // namespace

bool IsAltKeyAction(const std::string& action) {
  if (action.size() != std::string(kAltPrefix).size() + 1 || action.rfind(kAltPrefix, 0) != 0) return false;
  const char key = action.back();
  return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
}

bool IsWaitAction(const std::string& action, DWORD* milliseconds) {
  constexpr std::string_view prefix = "wait:";
  if (action.rfind(prefix, 0) != 0) return false;
  const std::string digits = action.substr(prefix.size());
  if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return false;
  const int seconds = std::stoi(digits);
  if (seconds < 1 || seconds > 600) return false;
  if (milliseconds != nullptr) *milliseconds = static_cast<DWORD>(seconds) * 1000;
  return true;
}

bool IsFileAction(const std::string& action) {
  return action.rfind(kFilePrefix, 0) == 0 && action.size() > std::string(kFilePrefix).size();
}

namespace {

// The folder of the machine root's temporary folder that the chosen files
// are copied into.
bool StagingFolder(WString& folder) {
  WCHAR temp[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) return false;
  folder = WString(temp) + kStagingFolder;
  CreateDirectoryW(folder.c_str(), nullptr);
  return true;
}

// The bytes of a file of the machine root; false when it cannot be read.
bool ReadWindowsFile(const WString& path, std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes.clear();
  char buffer[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) bytes.append(buffer, read);
  CloseHandle(file);
  return ok;
}

}  // namespace

bool StageChosenFile(const std::string& hostPath, WString& windowsPath, std::string& error) {
  const std::string name = std::filesystem::path(hostPath).filename().string();
  WString folder;
  if (name.empty() || !StagingFolder(folder)) {
    error = "no temporary folder for the file \"" + hostPath + "\"";
    return false;
  }
  windowsPath = folder + u"\\" + pal::utf::ToUtf16(name);
  std::error_code failed;
  if (!std::filesystem::exists(hostPath, failed)) {
    // A file to be written: the dialog finds none there either, and what
    // its window writes is copied back (CopyBackChosenFiles).
    const std::filesystem::path parent = std::filesystem::path(hostPath).parent_path();
    if (failed || !std::filesystem::is_directory(parent.empty() ? std::filesystem::path(".") : parent, failed)) {
      error = "cannot read the file \"" + hostPath + "\", nor write it: no such folder";
      return false;
    }
    DeleteFileW(windowsPath.c_str());
    return true;
  }
  std::ifstream in(hostPath, std::ios::binary);
  if (!in || !std::filesystem::is_regular_file(hostPath, failed)) {
    error = "cannot read the file \"" + hostPath + "\"";
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  HANDLE file = CreateFileW(windowsPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool copied = file != INVALID_HANDLE_VALUE &&
                      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                      written == bytes.size();
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (!copied) {
    error = "cannot copy the file \"" + hostPath + "\" into the machine root";
    return false;
  }
  return true;
}

bool CopyBackChosenFile(const WString& windowsPath, const std::string* staged, const std::string& hostPath,
                        bool& written, std::string& error) {
  written = false;
  std::string bytes;
  // Nothing was written there, or nothing new.
  if (!ReadWindowsFile(windowsPath, bytes) || (staged != nullptr && *staged == bytes)) return true;
  // An exported file is the user's alone; a link or another user's file
  // at the name is refused, never written through.
  if (!ottools::WriteOutputFile(hostPath, bytes.data(), bytes.size(), true, error)) return false;
  written = true;
  return true;
}

ActionPlayer::ActionPlayer(const std::vector<std::string>& actions, PropertiesOutcome& outcome,
                           std::vector<std::string>& shown)
    : m_actions(actions), m_outcome(outcome), m_shown(shown) {
  m_chooses = std::any_of(actions.begin(), actions.end(), [](const std::string& action) {
    return IsControlAction(action) || IsTreeAction(action) || IsAltKeyAction(action);
  });
}

void ActionPlayer::QueueScene(pal::ScriptedUser& person) {
  person.OnDialog(WString(), [this](pal::ScriptedUser& user, HWND root) { Scene(user, root); });
}

void ActionPlayer::TakeShown(const std::string& indent) {
  for (const std::string& line : m_shown) m_outcome.lines.push_back(indent + line);
  m_shown.clear();
}

void ActionPlayer::Scene(pal::ScriptedUser& person, HWND root) {
  // Once the actions failed, a window that ignores its Cancel gets the
  // modal loop's own Cancel, which gives up on it: no scene keeps it going.
  if (m_failed.empty()) QueueScene(person);
  size_t depth = 0;
  while (depth < m_frames.size() && m_frames[depth].root != root) ++depth;
  if (m_reading && depth == m_frames.size()) {
    person.PressCancel(root);
    return;
  }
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
    if (m_search != nullptr && m_search->looking && !m_search->takenOver) {
      // Opened by a page the person was leaving to look for a control: the
      // person goes on here, with that action.
      m_search->takenOver = true;
      m_next = m_searched;
    }
  }
  TakeShown(Indent(depth + 1));
  Play(person, depth);
}

// Reads the window as it is before it closes, and lists it.
void ActionPlayer::ListDialog(size_t depth) {
  if (depth == 0) return;
  // Reading a nested sheet shows each of its pages, and a page shown may
  // open further dialogs, which add to the list: the view is looked up
  // again after the reading.
  DialogView read;
  m_reading = true;
  ReadDialog(m_frames[depth].root, read);
  m_reading = false;
  DialogView& view = m_outcome.dialogs[m_frames[depth].dialog];
  read.opener = view.opener;
  view = std::move(read);
  m_outcome.lines.push_back(Indent(depth + 1) + "controls:");
  std::ostringstream text;
  WriteDialogText(text, view, Indent(depth + 2), false);
  std::istringstream lines(text.str());
  for (std::string line; std::getline(lines, line);) m_outcome.lines.push_back(line);
}

std::string ActionPlayer::LeftActions() const {
  std::string left;
  for (size_t i = m_next; i < m_actions.size(); ++i) left += (left.empty() ? "" : ", ") + Shortened(m_actions[i]);
  return left;
}

std::string ActionPlayer::Failed() const {
  // The reasons quote the person's names and values as given: a long one
  // would fill the line.
  constexpr size_t kLong = 64;
  std::string failed;
  size_t at = 0;
  for (size_t open = m_failed.find('"'); open != std::string::npos; open = m_failed.find('"', at)) {
    const size_t close = m_failed.find('"', open + 1);
    if (close == std::string::npos) break;
    failed += m_failed.substr(at, open - at);
    const std::string quoted = m_failed.substr(open + 1, close - open - 1);
    failed += quoted.size() > kLong ? Shortened(quoted) : "\"" + quoted + "\"";
    at = close + 1;
  }
  return failed + m_failed.substr(at);
}

bool ActionPlayer::CopyBackChosenFiles(std::string& error) {
  bool ok = true;
  for (size_t i = 0; i < m_chosenFiles.size(); ++i) {
    const ChosenFile& chosen = m_chosenFiles[i];
    // A later pick of the same name took the staged copy's place.
    const bool replaced = std::any_of(m_chosenFiles.begin() + static_cast<std::ptrdiff_t>(i) + 1, m_chosenFiles.end(),
                                      [&](const ChosenFile& later) { return later.staged == chosen.staged; });
    if (replaced) continue;
    bool written = false;
    if (!CopyBackChosenFile(chosen.staged, chosen.existed ? &chosen.bytes : nullptr, chosen.host, written, error))
      ok = false;
    else if (written)
      m_outcome.lines.push_back("  file \"" + chosen.host + "\" written");
  }
  return ok;
}

void ActionPlayer::Close(pal::ScriptedUser& person, size_t depth, bool ok) {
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

void ActionPlayer::Play(pal::ScriptedUser& person, size_t depth) {
  const std::string indent = Indent(depth + 1);
  for (;;) {
    HWND root = m_frames[depth].root;
    if (person.HasEnded(root)) {
      // Closed by something else than its "ok" or "cancel": the actions
      // still waiting were meant for it.
      if (depth > 0 && !m_frames[depth].pressed && m_next < m_actions.size() && m_failed.empty())
        m_failed = "the dialog \"" + m_outcome.dialogs[m_frames[depth].dialog].caption +
                   "\" closed by itself; the actions " + LeftActions() + " were not played";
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
      // Choices end with OK, unless one was refused: what was confirmed
      // would not be what was asked for.
      Close(person, 0, m_chooses && !m_outcome.refused);
      return;
    }
    const std::string action = m_actions[m_next++];
    m_lastAction = action;
    if (IsOkOrCancel(action)) {
      ListDialog(depth);
      Close(person, depth, action == "ok");
      return;
    }
    if (action == "apply") {
      // The sheet takes the settings and stays open.
      if (const pal::UserOutcome done = person.PressApply(root); !done) {
        m_failed = "cannot press Apply: " + done.reason;
        continue;
      }
      m_outcome.lines.push_back(indent + "Apply");
      if (depth == 0) m_applied = true;
      TakeShown(indent + "  ");
      continue;
    }
    if (IsFileAction(action)) {
      const std::string path = action.substr(std::string(kFilePrefix).size());
      // Picked again: the windows see what they left in the copy (a file
      // one exported, to be imported), unless a file of the same name took
      // its place since.
      const auto again = std::find_if(m_chosenFiles.rbegin(), m_chosenFiles.rend(),
                                      [&](const ChosenFile& chosen) { return chosen.host == path; });
      const bool kept = again != m_chosenFiles.rend() &&
                        std::none_of(m_chosenFiles.rbegin(), again, [&](const ChosenFile& later) {
                          return later.staged == again->staged;
                        });
      WString staged;
      if (kept) {
        staged = again->staged;
      } else if (StageChosenFile(path, staged, m_failed)) {
        ChosenFile chosen{staged, path, {}, false};
        chosen.existed = ReadWindowsFile(staged, chosen.bytes);
        m_chosenFiles.push_back(std::move(chosen));
      } else {
        continue;
      }
      person.ChooseFile(staged);
      m_outcome.lines.push_back(indent + "file \"" + path + "\" for the next file dialog");
      continue;
    }
    if (DWORD milliseconds = 0; IsWaitAction(action, &milliseconds)) {
      if (const pal::UserOutcome done = person.Wait(root, milliseconds); !done)
        m_failed = "cannot wait: " + done.reason;
      else
        m_outcome.lines.push_back(indent + "waited " + action.substr(5) + " s");
      TakeShown(indent + "  ");
      continue;
    }
    // A choice's line goes before the lines of a window it opened.
    const auto at = static_cast<std::ptrdiff_t>(m_outcome.lines.size());
    if (IsControlAction(action)) {
      // A typed value is left by the person's next press when that is Alt
      // and a key, Cancel or a click (whose press takes the focus), not by
      // Tab.
      const std::string next = m_next < m_actions.size() ? m_actions[m_next] : std::string();
      const char leave = IsAltKeyAction(next) ? next.back() : next == "cancel" || IsClickAction(next) ? '\0' : '\t';
      const LeftToClick typed = std::exchange(m_leftToClick, LeftToClick{});
      ControlChoice choice;
      // A window this action opens plays the actions after it, which may
      // look for controls of their own.
      PageSearch search;
      PageSearch* const outer = std::exchange(m_search, &search);
      const size_t outerSearched = std::exchange(m_searched, m_next - 1);
      const bool played = PlayControlAction(person, root, action, choice, m_failed, leave, &search);
      m_search = outer;
      m_searched = outerSearched;
      if (search.takenOver || !played) continue;
      m_outcome.lines.insert(m_outcome.lines.begin() + at, indent + choice.line);
      m_outcome.refused = m_outcome.refused || !choice.taken;
      if (!choice.leftByTab && leave != '\0') m_outcome.lines.push_back(indent + AltKeyLine(m_actions[m_next++].back(), root));
      if (choice.typedBox != nullptr && IsClickAction(next)) {
        const size_t equals = action.find('=');
        m_leftToClick = LeftToClick{choice.typedBox, action.substr(0, equals), action.substr(equals + 1)};
      }
      // A box that a button's press could not leave refused its value and
      // said why; the click did nothing.
      if (m_failed.empty() && choice.pressedButton && typed.box != nullptr && IsWindow(typed.box) &&
          GetFocus() == typed.box)
        m_failed = "\"" + typed.name + "\": " + BoxRefusal(typed.box, typed.value);
      TakeShown(indent + "  ");
      continue;
    }
    if (IsAltKeyAction(action)) {
      const char key = action.back();
      if (const pal::UserOutcome done = person.PressAltKey(root, static_cast<WCHAR>(key)); !done) {
        m_failed = "cannot press Alt+" + std::string(1, key) + ": " + done.reason;
        continue;
      }
      m_outcome.lines.insert(m_outcome.lines.begin() + at, indent + AltKeyLine(key, root));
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

}  // namespace otprint
