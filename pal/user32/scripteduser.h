#pragma once
// Stand-in only: the person at the headless window system.
//
// A scripted user is set per thread. It acts when a modal loop of that
// thread (a dialog box, a property sheet, a pop-up menu) has nothing left to
// do: the next scene addressed to that window's caption plays, and each of
// its actions goes in as the messages a person's mouse and keyboard make
// (posted to the control, then taken through the loop's dialog handling).
// An action on a control that is disabled or hidden is refused with the
// reason, and nothing is sent. A modal window that no scene addresses gets
// Cancel, as does every modal window of a thread without a scripted user;
// a window that ignores that Cancel too is abandoned (its loop gives up).
// Message boxes go to the message-box presenter (winuser.h), not here.

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <winuser.h>

namespace pal {

// What became of one action: done, or refused with the reason.
struct UserOutcome {
  bool done = false;
  std::string reason;
  explicit operator bool() const { return done; }
};

class ScriptedUser {
 public:
  using Scene = std::function<void(ScriptedUser& user, HWND root)>;
  using MenuScene = std::function<void(ScriptedUser& user, HMENU menu)>;

  // Queues a scene for the next modal window whose caption is `caption` (an
  // empty caption addresses any). Scenes play once each, in order.
  void OnDialog(WString caption, Scene scene);
  // Queues a scene for the next pop-up menu.
  void OnMenu(MenuScene scene);
  // Forgets the menu scenes not played yet (the click meant to open a menu
  // opened none).
  void DropMenuScenes() { m_menuScenes.clear(); }
  // Forgets the dialog scenes not played yet (the action meant to open a
  // dialog opened none).
  void DropDialogScenes() { m_scenes.clear(); }

  // A control below `root` by id or by caption (the '&' marks of a caption
  // may be left out); a visible one before a hidden one. Null when none.
  HWND Find(HWND root, int id) const;
  HWND Find(HWND root, WStringView caption) const;

  // Presses and releases the mouse on a button or static.
  UserOutcome Click(HWND control);
  // Moves the mouse onto a control (the control sets its cursor and hears
  // the move), or off every window with null; a window that asked to hear
  // of it gets WM_MOUSELEAVE.
  UserOutcome MoveMouse(HWND control);
  // Presses the mouse on a control, moves off it and lets go there: no click.
  UserOutcome PressAndDragOff(HWND control);
  // Clicks a check box or radio button until it shows the state asked.
  UserOutcome Check(HWND control, bool checked = true);
  // Picks an item of a list box or combo box, by index or by its text.
  UserOutcome Select(HWND control, int index);
  UserOutcome Select(HWND control, WStringView text);
  // Double-clicks an item of a list box: the first click picks it, the
  // second tells the list's parent (LBN_DBLCLK, for a list that notifies).
  UserOutcome DoubleClickItem(HWND list, int index);
  // Clicks into an edit (or combo box), which takes the focus from where it
  // was, selects the whole text and types over it key by key (key down,
  // character, key up).
  UserOutcome Type(HWND control, WStringView text);
  // Clicks the up or down arrow of an up-down control: the focus goes into
  // its buddy edit first, where a person's click leaves it; the control
  // asks its parent (UDN_DELTAPOS), which may refuse the step, then moves.
  UserOutcome ClickSpinArrow(HWND upDown, bool up);
  // Leaves the control with the focus as the Tab key does: the focus moves
  // to the next tab stop of its dialog.
  UserOutcome PressTab(HWND control);
  // Holds Alt and presses the key of a letter or digit in the window: the
  // control with the focus (the window itself when the focus is outside it)
  // hears the key go down, the character and the key come up, as Windows's
  // keyboard translates them; the dialog manager takes the character to
  // the control whose caption marks it.
  UserOutcome PressAltKey(HWND root, WCHAR key);
  // Sets the hour and minute of a date and time picker as a person's keys
  // do: the picker tells its parent (DTN_DATETIMECHANGE).
  UserOutcome SetTime(HWND control, int hour, int minute);
  // Clicks a row of a list view: the row alone, added to (or taken out of)
  // the selection with Ctrl held, or the rows from the last one clicked
  // alone to it with Shift held.
  enum class RowPick { Only, WithCtrl, WithShift };
  UserOutcome ClickListRow(HWND list, int row, RowPick pick = RowPick::Only);
  // Double-clicks a row of a list view.
  UserOutcome DoubleClickListRow(HWND list, int row);
  // Presses a key on a control, which takes the focus first: the key goes
  // down and comes up, through the dialog handling.
  UserOutcome PressKey(HWND control, UINT key);
  // Moves a trackbar's thumb with the keyboard to the position.
  UserOutcome SetTrackbar(HWND control, int position);
  // Clicks a tab of a tab control, or of the property sheet given.
  UserOutcome SelectTab(HWND sheetOrTab, int index);
  UserOutcome SelectTab(HWND sheetOrTab, WStringView text);
  // Clicks an item of the tree view on `page`: `path` names it by the
  // items' texts from the top, separated by "/"; an item whose text is
  // "Name: value" is named by "Name". Items on the way are expanded first.
  UserOutcome SelectTreeItem(HWND page, WStringView path);
  // Within a menu scene: chooses an item of the pop-up menu.
  UserOutcome ChooseMenuItem(HMENU menu, UINT id);
  UserOutcome ChooseMenuItem(HMENU menu, WStringView text);
  // Opens the window's menu bar and chooses the item.
  UserOutcome ChooseMenuItem(HWND window, UINT id);
  // Lets the time pass with the window in front: the thread's timer clock
  // moves on to each timer due meanwhile, whose WM_TIMER (and whatever it
  // posts) goes through the window's dialog handling, and then to the end.
  UserOutcome Wait(HWND root, DWORD milliseconds);
  // The dialog's or sheet's OK, Apply Now and Cancel buttons (OK and
  // Cancel by Enter and Escape where there is no such button).
  UserOutcome PressOk(HWND root);
  UserOutcome PressApply(HWND root);
  UserOutcome PressCancel(HWND root);

  // Queues the file the person picks in the next file dialog of this
  // thread, open or save, item-based or classic: a full path, a name
  // relative to the folder the dialog shows, or a shell-namespace name
  // ("::{...}"). A dialog refuses a pick that its options forbid and takes
  // the next; with none left the person cancels.
  void ChooseFile(WString path);
  // For the file dialogs: the next queued pick; false when none is left.
  bool TakeFileChoice(WString& path);

  // What the person picks in the next font dialog: a face, a size in
  // points and the style.
  struct FontChoice {
    WString face;
    int points = 0;
    bool bold = false;
    bool italic = false;
  };
  // Queue the colour or font the person picks in the next colour or font
  // dialog of this thread; with none queued the person cancels.
  void ChooseColor(COLORREF color) { m_colorChoices.push_back(color); }
  void ChooseFont(FontChoice font) { m_fontChoices.push_back(std::move(font)); }
  // Forgets the files, colours and fonts not picked yet (the button meant
  // to open their dialog opened none).
  void DropChooserChoices() {
    m_fileChoices.clear();
    m_colorChoices.clear();
    m_fontChoices.clear();
  }
  // For the colour and font dialogs: the next queued pick; false when none
  // is left.
  bool TakeColorChoice(COLORREF& color);
  bool TakeFontChoice(FontChoice& font);

  // Presses the left button at `from` in the control (client coordinates),
  // moves to `to` in a few steps with the button held and lets go there:
  // WM_LBUTTONDOWN, WM_MOUSEMOVE with MK_LBUTTON, WM_LBUTTONUP, each to the
  // window that has captured the mouse, else to the control.
  UserOutcome Drag(HWND control, POINT from, POINT to);

  // Whether a modal window has ended (its result is set and its loop ends
  // when the scene returns) or is gone: a person sees it close. False for a
  // window still open, and for a live window no modal loop of this thread
  // runs.
  bool HasEnded(HWND root) const;

  // What the user did, in order: each action, refusal and scene.
  const std::vector<std::string>& Log() const { return m_log; }
  size_t PendingScenes() const {
    return m_scenes.size() + m_menuScenes.size() + m_fileChoices.size() + m_colorChoices.size() +
           m_fontChoices.size();
  }

  // For the modal loops: plays the next scene for `root`, or presses
  // Cancel; answers false when it pressed Cancel.
  bool ActOnIdle(HWND root);
  // For pop-up menus: the id chosen by the next menu scene, or 0.
  UINT ChooseFrom(HMENU menu);

 private:
  struct DialogScene {
    WString caption;
    Scene scene;
  };
  UserOutcome Refuse(std::string action, std::string reason);
  UserOutcome Done(std::string action);
  bool Usable(HWND control, const std::string& action, UserOutcome& refusal);
  UserOutcome Choose(HMENU menu, UINT id, WStringView text);
  UserOutcome PressDialogButton(HWND root, int id, UINT key, const char* action);

  std::deque<DialogScene> m_scenes;
  std::deque<MenuScene> m_menuScenes;
  std::deque<WString> m_fileChoices;
  std::deque<COLORREF> m_colorChoices;
  std::deque<FontChoice> m_fontChoices;
  std::vector<std::string> m_log;
  UINT m_menuChoice = 0;
  HMENU m_openMenu = nullptr;
};

// The calling thread's timer clock (winuser.h's timers), in milliseconds
// from 0; only a scripted user's wait moves it.
ULONGLONG TimerClock();
void AdvanceTimerClock(ULONGLONG milliseconds);
// The timers the calling thread has set and not killed (windows' and its own).
size_t LiveTimerCount();
// The earliest time a timer of the thread is due; false without timers.
bool NextTimerDue(ULONGLONG& due);

// The virtual key of a key's name as a keyboard labels it ("Up", "Down",
// "Left", "Right", "Home", "End", "PageUp", "PageDown", "Space", "Delete",
// "Enter", "Escape", "Tab", "Backspace", "F1"), any case; 0 for none.
UINT VirtualKeyByName(std::string_view name);

// Sets the calling thread's scripted user (null: none); returns the one before.
ScriptedUser* SetScriptedUser(ScriptedUser* user);
ScriptedUser* GetScriptedUser();

// The message loop of a modal window: dispatches (through the window's
// dialog handling) until `done` answers true; when the queue is empty it
// sends the owner WM_ENTERIDLE (unless DS_NOIDLEMSG) and lets the thread's
// scripted user act. False when the loop gave up: WM_QUIT came (it is
// posted again for the outer loop), or the window ignored Cancel.
bool RunModalLoop(HWND root, const std::function<bool()>& done);

}  // namespace pal
