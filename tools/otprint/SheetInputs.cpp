#include "tools/otprint/SheetInputs.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include <commctrl.h>
#include "pal/base/utf.h"
#include "tools/otprint/SheetWindows.h"

namespace otprint {
namespace {

std::string ShownText(HWND window) {
  WCHAR text[1025] = {};
  GetWindowTextW(window, text, 1025);
  std::string shown = pal::utf::ToUtf8(WStringView(text));
  const size_t first = shown.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return shown.substr(first, shown.find_last_not_of(' ') - first + 1);
}

// The up-down control whose buddy the edit is, among its siblings.
bool HasSpin(HWND edit) {
  HWND parent = GetParent(edit);
  if (parent == nullptr) return false;
  for (HWND sibling = GetWindow(parent, GW_CHILD); sibling != nullptr; sibling = GetWindow(sibling, GW_HWNDNEXT))
    if (ClassNameIs(ClassNameOf(sibling), "msctls_updown32") &&
        reinterpret_cast<HWND>(SendMessageW(sibling, UDM_GETBUDDY, 0, 0)) == edit)
      return true;
  return false;
}

// The edit's text as it is, up to the most a box reads.
std::string BoxText(HWND window) {
  WCHAR text[1025] = {};
  GetWindowTextW(window, text, 1025);
  return pal::utf::ToUtf8(WStringView(text));
}


// A value the way the box shows it: masked in a secret edit.
std::string Named(HWND window, const std::string& text) {
  return IsSecretEdit(window) ? Shortened(MaskedText(window, text)) : Shortened(text);
}

bool ParseWhole(const std::string& text, int& value) {
  if (text.empty() || text.size() > 10) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX) return false;
  value = static_cast<int>(parsed);
  return true;
}

}  // namespace

std::string Shortened(const std::string& text) {
  constexpr size_t kShown = 40;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == kShown) return "\"" + text.substr(0, i) + "...\" (" + std::to_string(text.size()) + " bytes)";
  }
  return "\"" + text + "\"";
}

bool ParseTimeOfDay(const std::string& text, int& hour, int& minute) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon > 2 || text.size() - colon - 1 != 2) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (i != colon && !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  hour = std::atoi(text.substr(0, colon).c_str());
  minute = std::atoi(text.substr(colon + 1).c_str());
  return hour <= 23 && minute <= 59;
}

bool IsSecretEdit(HWND window) {
  return HasClass(window, "Edit") &&
         ((GetWindowLongPtrW(window, GWL_STYLE) & ES_PASSWORD) != 0 || SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0) != 0);
}

std::string MaskedText(HWND window, const std::string& text) {
  WCHAR mask = static_cast<WCHAR>(SendMessageW(window, EM_GETPASSWORDCHAR, 0, 0));
  if (mask == 0) mask = u'*';
  const WString wide = pal::utf::ToUtf16(text);
  return pal::utf::ToUtf8(WStringView(WString(wide.size(), mask)));
}

std::string BoxRefusal(HWND box, const std::string& value) { return "the box refused " + Named(box, value); }

bool DescribeInput(HWND window, const std::string& kind, ControlView& control) {
  if (ClassNameIs(kind, "Edit")) {
    control.type = HasSpin(window) ? "spin box" : "edit";
    control.secret = IsSecretEdit(window);
    control.value = control.secret ? MaskedText(window, BoxText(window)) : ShownText(window);
    control.multiline = (GetWindowLongPtrW(window, GWL_STYLE) & ES_MULTILINE) != 0;
    if (control.multiline) {
      // Lines as a person reads them, without the box's CR LF.
      std::string lines;
      for (char c : control.value)
        if (c != '\r') lines.push_back(c);
      control.value = lines;
    }
    return true;
  }
  if (ClassNameIs(kind, "SysDateTimePick32")) {
    control.type = "time picker";
    control.value = ShownText(window);
    return true;
  }
  return false;
}

bool SetInputValue(pal::ScriptedUser& person, HWND control, const std::string& value, std::string& error,
                   char leave) {
  const std::string kind = ClassNameOf(control);
  pal::UserOutcome done;
  if (ClassNameIs(kind, "Edit")) {
    done = person.Type(control, pal::utf::ToUtf16(value));
    // A box takes what its limits let through (a length, digits only): what
    // it holds is read back, and a value it did not take whole is no choice.
    if (done && BoxText(control) != value) {
      error = "typed " + Named(control, value) + ", the box holds " + Named(control, BoxText(control));
      return false;
    }
    if (done && leave != '\t') {
      if (leave == 0) return true;
      HWND root = GetAncestor(control, GA_ROOT);
      done = person.PressAltKey(root != nullptr ? root : control, static_cast<WCHAR>(leave));
      if (!done) error = done.reason;
      return static_cast<bool>(done);
    }
    // Leaving the box is what makes it check and keep the value; a box that
    // refused the value showed why and took the focus back.
    if (done) done = person.PressTab(control);
    if (done && GetFocus() == control) {
      error = BoxRefusal(control, value);
      return false;
    }
    // A number the box rewrote in its own form ("007" as "7") is the same
    // value; any other text after leaving is one the box put back.
    const std::string left = BoxText(control);
    int typedNumber = 0;
    int leftNumber = 0;
    if (done && left != value &&
        !(ParseWhole(value, typedNumber) && ParseWhole(left, leftNumber) && typedNumber == leftNumber)) {
      error = "typed " + Named(control, value) + ", the box holds " + Named(control, left);
      return false;
    }
  } else if (ClassNameIs(kind, "msctls_trackbar32")) {
    int position = 0;
    if (!ParseWhole(value, position)) {
      error = "\"" + value + "\" is no slider position";
      return false;
    }
    done = person.SetTrackbar(control, position);
  } else if (ClassNameIs(kind, "SysDateTimePick32")) {
    int hour = 0;
    int minute = 0;
    if (!ParseTimeOfDay(value, hour, minute)) {
      error = "\"" + value + "\" is no time of day (HH:MM)";
      return false;
    }
    done = person.SetTime(control, hour, minute);
  } else {
    error = "a " + kind + " takes no typed value";
    return false;
  }
  if (!done) {
    error = done.reason;
    return false;
  }
  return true;
}

}  // namespace otprint
