#pragma once
// `otprint properties --do`: a person's choices on the sheet's controls,
// named as a person reads them. "CONTROL=VALUE" chooses VALUE in the
// control: an item's text in a list, "on" or "off" for a check box or radio
// button, "click" for any button; for a button or summary box that drops a
// menu, an item's text as the menu lists it ("SUB/ITEM" inside a submenu).
// CONTROL is the caption of the control or of the label before it ('&'
// marks and a closing ':' left out), else its tip, or its id, optionally
// after its tab's title and "/". Without a tab the current page is searched
// first, then the others in order, as far as the current page lets the
// person leave it.

#include <string>
#include <vector>

#include <windows.h>

namespace pal {
class ScriptedUser;
struct MessageBoxRecord;
}  // namespace pal

namespace otprint {

// A caption as a person reads it: without '&' marks ("&&" is one '&'),
// blanks around it, and a closing ':'.
WString ReadableCaption(WStringView text);

// Whether the action names a control (has "=" and is no tab, ok or cancel).
bool IsControlAction(const std::string& action);
// Whether the action clicks a control ("CONTROL=click").
bool IsClickAction(const std::string& action);

// What became of one choice.
struct ControlChoice {
  std::string line;     // "Paper size = A4", with ": not taken, it reads Letter" when the sheet kept another
  bool taken = false;   // the control reads the value afterwards
  bool leftByTab = true;  // an edit was left by Tab (else by the next action, as asked)
  HWND typedBox = nullptr;  // the edit typed in when nothing left it: the person's next press does
  bool pressedButton = false;  // a click on a button, whose press takes the focus (a static's does not)
};

// A person who does not find the control on the current page leaves it to
// look on the others. Leaving may be refused, and the page may open a
// window that asks for what it misses (a job type's input): that window is
// where the person goes on, so it takes the action looked for.
struct PageSearch {
  bool looking = false;    // set while the person leaves pages to look
  bool takenOver = false;  // set by the caller when a window leaving opened took the action
};

// Plays a control action (or a tree tab's, when the tab it names shows a
// tree) on the sheet. False with the reason when the control is missing,
// disabled or hidden, or does not offer the value: nothing was done then.
// False with no reason when a window opened on leaving the page took the
// action over (`search`). A page that cannot be left ends the search.
// `leave`: how an edit or spin box is left after typing, as SetInputValue
// takes it (the person's next action when it is not Tab: Alt and a key, or
// 0 for a press of Cancel or a click, whose press takes the focus from the
// box).
bool PlayControlAction(pal::ScriptedUser& person, HWND sheet, const std::string& action, ControlChoice& choice,
                       std::string& error, char leave = '\t', PageSearch* search = nullptr);

// A message box as `otprint set` prints and answers it: "[caption]", each
// line of its text indented, and "answered: ..." for a question, which gets
// Yes (OK) when `yes`, else No (Cancel); any other box its default button.
int AnswerMessageBox(const pal::MessageBoxRecord& box, bool yes, std::vector<std::string>& lines);

}  // namespace otprint
