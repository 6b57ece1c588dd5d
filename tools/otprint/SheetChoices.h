#pragma once
// The choices a page offers as a person reads them: each group of radio
// buttons, named by the text in front of it, with its buttons and the one
// checked, and each check box with its state.

#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

namespace otprint {

struct ChoiceButtonView {
  int id = 0;
  std::string caption;
  bool checked = false;
  bool enabled = true;
  bool shown = true;
};

struct ChoiceView {
  std::string type;   // "radio group" or "check box" (JSON: "choice")
  std::string label;  // a group's: the last text in front of it; a box's: its caption
  int id = 0;         // a box's; a group's first button's
  std::string state;  // a box's: "checked", "unchecked" or "indeterminate"
  bool enabled = true;
  bool shown = true;
  std::vector<ChoiceButtonView> buttons;  // a group's, in the order of the windows
};

// A radio group runs from a radio button that starts a dialog group (or
// follows another control) over the radio buttons behind it.
std::vector<ChoiceView> ReadChoices(HWND page);

void WriteChoicesText(std::ostream& out, const std::vector<ChoiceView>& choices, const std::string& indent);
void WriteChoicesJson(std::ostream& out, const std::vector<ChoiceView>& choices);

}  // namespace otprint
