/*
 * Walks the direct child windows of a page, turns its radio buttons and check boxes into a flat
 * list of choices, and prints that list as indented text or as JSON. ReadChoices sorts each child
 * by kind and carries two things from one window to the next: the last non-empty label text, and
 * whether a radio group is still open. Both writers work from the finished list alone. They tell
 * the two kinds apart by the exact type string "check box" and write anything else as a radio
 * group.
 */
#include "tools/otprint/SheetChoices.h"

#include <cctype>
#include <string>

#include "pal/base/utf.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

enum class ChoiceKind { Other, Label, Radio, CheckBox };

ChoiceKind KindOfChoiceWindow(HWND window) {
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if (HasClass(window, "Static")) return ChoiceKind::Label;
  if (!HasClass(window, "Button")) return ChoiceKind::Other;
  // Button types are numbers in the low style bits, not separate flags, so the mask has to come
  // before the comparison. A group box counts as a label because its caption names the radio
  // buttons after it.
  switch (style & BS_TYPEMASK) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return ChoiceKind::Radio;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return ChoiceKind::CheckBox;
    case BS_GROUPBOX: return ChoiceKind::Label;
    default: return ChoiceKind::Other;
  }
}

// A label names what follows it without its closing colon and marks.
std::string LabelText(const std::string& caption) {
  std::string label;
  for (size_t i = 0; i < caption.size(); ++i) {
    // A single mark is dropped and a doubled one becomes one character: "Page &layout:" gives
    // "Page layout", "R&&D" gives "R&D".
    if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] != '&') continue;
    if (caption[i] == '&') ++i;
    label += caption[i];
  }
  while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
  return label;
}

// Hidden wins over disabled, so a button that is both is reported as "hidden".
const char* ChoiceState(bool enabled, bool shown) {
  if (!shown) return "hidden";
  return enabled ? "normal" : "disabled";
}

}  // namespace

std::vector<ChoiceView> ReadChoices(HWND page) {
  std::vector<ChoiceView> choices;
  std::string lastLabel;
  bool inGroup = false;
  // For a null page GetWindow returns null, so the loop never runs and the list is empty.
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    const ChoiceKind kind = KindOfChoiceWindow(child);
    const bool startsGroup = (GetWindowLongPtrW(child, GWL_STYLE) & WS_GROUP) != 0;
    const bool enabled = IsWindowEnabled(child) != FALSE;
    const bool shown = IsWindowVisible(child) != FALSE;
    // Every window but a radio button closes the open group, even a label without text.
    if (kind != ChoiceKind::Radio) inGroup = false;
    if (kind == ChoiceKind::Label) {
      // A frame with an empty caption leaves the earlier text in force.
      if (const std::string text = LabelText(WindowTextUtf8(child)); !text.empty()) lastLabel = text;
      continue;
    }
    if (kind == ChoiceKind::CheckBox) {
      ChoiceView box;
      box.type = "check box";
      box.id = GetDlgCtrlID(child);
      box.label = WindowTextUtf8(child);
      switch (SendMessageW(child, BM_GETCHECK, 0, 0)) {
        case BST_CHECKED: box.state = "checked"; break;
        case BST_INDETERMINATE: box.state = "indeterminate"; break;
        default: box.state = "unchecked"; break;
      }
      box.enabled = enabled;
      box.shown = shown;
      choices.push_back(std::move(box));
      continue;
    }
    if (kind != ChoiceKind::Radio) continue;
    // Radio buttons 101, 102, 111 with WS_GROUP on 101 and 111 give two groups, both named by the
    // same lastLabel.
    if (!inGroup || startsGroup) {
      ChoiceView group;
      group.type = "radio group";
      group.label = lastLabel;
      group.id = GetDlgCtrlID(child);
      choices.push_back(std::move(group));
      inGroup = true;
    }
    ChoiceButtonView button;
    button.id = GetDlgCtrlID(child);
    button.caption = WindowTextUtf8(child);
    button.checked = SendMessageW(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
    button.enabled = enabled;
    button.shown = shown;
    // While a group is open it is the last entry, since adding a check box closes it. The
    // reference must not outlive the next push_back.
    ChoiceView& group = choices.back();
    group.buttons.push_back(std::move(button));
    // A group shows while any of its buttons does.
    group.shown = false;
    // Only a shown button can make its group enabled.
    group.enabled = false;
    for (const ChoiceButtonView& each : group.buttons) {
      group.shown = group.shown || each.shown;
      group.enabled = group.enabled || (each.shown && each.enabled);
    }
  }
  return choices;
}

void WriteChoicesText(std::ostream& out, const std::vector<ChoiceView>& choices, const std::string& indent) {
  for (const ChoiceView& choice : choices) {
    if (choice.type == "check box") {
      out << indent << "check box " << choice.id << " \"" << choice.label << "\" "
          << (choice.state == "checked" ? "[x]" : choice.state == "indeterminate" ? "[-]" : "[ ]");
      if (!choice.shown || !choice.enabled) out << " (" << ChoiceState(choice.enabled, choice.shown) << ")";
      out << "\n";
      continue;
    }
    out << indent << "radio group \"" << choice.label << "\"";
    if (!choice.shown || !choice.enabled) out << " (" << ChoiceState(choice.enabled, choice.shown) << ")";
    out << "\n";
    for (const ChoiceButtonView& button : choice.buttons) {
      out << indent << "  " << (button.checked ? "(*) " : "( ) ") << button.id << " \"" << button.caption << "\"";
      if (!button.shown || !button.enabled) out << " (" << ChoiceState(button.enabled, button.shown) << ")";
      out << "\n";
    }
  }
}

void WriteChoicesJson(std::ostream& out, const std::vector<ChoiceView>& choices) {
  out << "[";
  for (size_t c = 0; c < choices.size(); ++c) {
    const ChoiceView& choice = choices[c];
    // Here "state" means normal, disabled or hidden; a box's check mark goes out as "value".
    out << (c == 0 ? "" : ", ") << "{\"choice\": " << JsonString(choice.type) << ", \"id\": " << choice.id
        << ", \"label\": " << JsonString(choice.label)
        << ", \"state\": " << JsonString(ChoiceState(choice.enabled, choice.shown));
    if (choice.type == "check box") {
      out << ", \"value\": " << JsonString(choice.state) << "}";
      continue;
    }
    out << ", \"buttons\": [";
    for (size_t b = 0; b < choice.buttons.size(); ++b) {
      const ChoiceButtonView& button = choice.buttons[b];
      out << (b == 0 ? "" : ", ") << "{\"id\": " << button.id << ", \"caption\": " << JsonString(button.caption)
          << ", \"checked\": " << (button.checked ? "true" : "false")
          << ", \"state\": " << JsonString(ChoiceState(button.enabled, button.shown)) << "}";
    }
    out << "]}";
  }
  out << "]";
}

}  // namespace otprint
