#pragma once
// The actions of `otprint properties --do`, played in whichever modal
// window is on top: the sheet first, then each window an action opens (a
// button's dialog, a nested sheet, a dialog the sheet's own OK opens),
// which takes the actions that follow until "ok" or "cancel" closes it;
// then the window below goes on. A window that stays open after its OK
// (it refused and said why) goes on with the actions left. Each window
// opened is listed where it opened, and read as it was just before it
// closed.

#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "pal/user32/scripteduser.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/PropertiesDo.h"

namespace otprint {

// "file:PATH": the person picks that file (a path of this machine) in the
// next file dialog a window shows: a file to read, or one to write in a
// save dialog.
bool IsFileAction(const std::string& action);
// Copies the file into the machine root's temporary folder, under its own
// name, so that the dialog can reach it; the Windows path of the copy. A
// file that does not exist yet, in a folder that does, is a file to be
// written: no copy is there either. False, with the reason, when it cannot
// be read or copied, or its folder is missing.
bool StageChosenFile(const std::string& hostPath, WString& windowsPath, std::string& error);
// Copies what the windows wrote to the staged copy back to the file of this
// machine: nothing when the copy is missing or still holds the bytes staged
// (`staged`; null when none were). `written` tells whether it was copied.
// False, with the reason, when it cannot be written.
bool CopyBackChosenFile(const WString& windowsPath, const std::string* staged, const std::string& hostPath,
                        bool& written, std::string& error);

// "alt+KEY": the person holds Alt and presses KEY (one letter or digit) in
// the window on top, where the focus is.
bool IsAltKeyAction(const std::string& action);

// "wait:SECONDS": the person waits that long (1 to 600 whole seconds) on
// the window on top; its timers fire meanwhile. Gives the milliseconds.
bool IsWaitAction(const std::string& action, DWORD* milliseconds = nullptr);

class ActionPlayer {
 public:
  // `shown` collects the message boxes shown meanwhile; the player moves
  // them into the outcome's lines below the action that showed them.
  ActionPlayer(const std::vector<std::string>& actions, PropertiesOutcome& outcome, std::vector<std::string>& shown);

  // Queues the player for the next modal window of the person's thread;
  // it keeps one scene queued from then on.
  void QueueScene(pal::ScriptedUser& person);

  // Set once the first window (the sheet) has been seen.
  const bool& Seen() const { return m_seen; }
  // The first window's last "ok" or "cancel" was OK.
  bool PressedOk() const { return m_pressedOk; }
  // The sheet's Apply was pressed: what it took is saved, however it closes.
  bool Applied() const { return m_applied; }
  // The first window stayed open after its OK and was cancelled.
  bool StayedOpen() const { return m_stayedOpen; }
  // Why the actions stopped (a control missing, a window left open, actions
  // left when a dialog closed by itself); every window was cancelled then.
  // A long name or value it quotes is cut, with its length.
  std::string Failed() const;
  // The actions not played yet, quoted and separated by commas; empty when
  // all were.
  std::string LeftActions() const;
  // Copies back each file picked with "file:" that a window wrote, once
  // they are closed, and lists it ("file "PATH" written"). False, with the
  // reason, when one cannot be written.
  bool CopyBackChosenFiles(std::string& error);

 private:
  struct Frame {
    HWND root;
    bool pressed = false;  // "ok" or "cancel" was pressed in it
    size_t dialog = 0;     // its entry in the outcome's dialogs (not for the sheet)
  };
  // A box typed in and left to the click that follows: it checks its value
  // when the click's press takes the focus, and keeps the focus when it
  // refuses it.
  struct LeftToClick {
    HWND box = nullptr;
    std::string name;
    std::string value;
  };

  void TakeShown(const std::string& indent);
  void Scene(pal::ScriptedUser& person, HWND root);
  void ListDialog(size_t depth);
  void Close(pal::ScriptedUser& person, size_t depth, bool ok);
  void Play(pal::ScriptedUser& person, size_t depth);

  const std::vector<std::string>& m_actions;
  PropertiesOutcome& m_outcome;
  std::vector<std::string>& m_shown;
  std::vector<Frame> m_frames;
  size_t m_next = 0;
  std::string m_lastAction;
  std::string m_failed;
  LeftToClick m_leftToClick;
  // The control action being looked for on the other pages, and where it
  // stands in the actions: a window that leaving a page opens plays it.
  PageSearch* m_search = nullptr;
  size_t m_searched = 0;
  // A file picked with "file:": the staged copy, the file of this machine
  // and what was staged.
  struct ChosenFile {
    WString staged;
    std::string host;
    std::string bytes;
    bool existed = false;
  };
  std::vector<ChosenFile> m_chosenFiles;
  bool m_seen = false;
  // While a dialog is read before it closes: the reading clicks the buttons
  // that may drop a menu, and a window one of them opens is closed unread.
  bool m_reading = false;
  bool m_chooses = false;
  bool m_pressedOk = false;
  bool m_applied = false;
  bool m_stayedOpen = false;
};

}  // namespace otprint
