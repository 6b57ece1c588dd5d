// Date and time pickers: the time they hold, the format they show it in
// (the window text is the formatted time, for whoever draws the control)
// and DTN_DATETIMECHANGE when a person changes it. The picker has one child
// window, its spin part, as the up-down style of the real control has.

#include <string>

#include <winbase.h>
#include "pal/comctl32/comctl32_internal.h"
#include "pal/user32/window_internal.h"

using pal::comctl::DropState;
using pal::comctl::NotifyParent;
using pal::comctl::StateFor;

namespace {

// Per-window state that DateTimeProc fetches for each message. While none is set, time keeps its
// last value, but neither the window text nor DTM_GETSYSTEMTIME shows it.
struct DateTimeState {
  SYSTEMTIME time{};
  bool none = false;
  WString format;  // empty: the default short time form
  HWND spin = nullptr;
};

// Checks each field against its own range and leaves wYear and wDayOfWeek alone. Both callers test
// the incoming block with this before they change any state, so a refused time leaves the picker
// as it was.
bool IsValidTime(const SYSTEMTIME& t) {
  return t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 && t.wHour < 24 && t.wMinute < 60 &&
         t.wSecond < 60 && t.wMilliseconds < 1000;
}

// Pads on the left with zeros but never cuts: 7 at width 2 gives "07", while 2024 at width 2 stays
// "2024".
WString TimeDigits(int value, size_t width) {
  const std::string narrow = std::to_string(value);
  WString text(narrow.begin(), narrow.end());
  if (text.size() < width) text.insert(0, width - text.size(), u'0');
  return text;
}

// The picker's format elements: quoted literals, H/HH, h/hh, m/mm, s/ss,
// t/tt, d/dd, M/MM, yyyy; anything else shows as it stands.
WString FormatTime(const WString& format, const SYSTEMTIME& t) {
  const WString pattern = format.empty() ? WString(u"HH':'mm") : format;
  WString out;
  // The loop header has no step; each branch must move i past what it consumed, or the loop would
  // not end.
  for (size_t i = 0; i < pattern.size();) {
    const WCHAR c = pattern[i];
    if (c == u'\'') {
      // In HH':'mm the opening quote is at 2 and the closing one at 4, so one character from 3 is
      // copied and i becomes 5. A quote that is never closed takes the rest of the pattern.
      const size_t end = pattern.find(u'\'', i + 1);
      out += pattern.substr(i + 1, (end == WString::npos ? pattern.size() : end) - i - 1);
      i = end == WString::npos ? pattern.size() : end + 1;
      continue;
    }
    // Equal letters are taken as one element, so HH is a single two-digit hour; HHH also gives two
    // digits.
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    const size_t width = run >= 2 ? 2 : 1;
    switch (c) {
      case u'H': out += TimeDigits(t.wHour, width); break;
      // Hours 0 and 12 both show as 12, and 13 shows as 1.
      case u'h': out += TimeDigits(t.wHour % 12 == 0 ? 12 : t.wHour % 12, width); break;
      case u'm': out += TimeDigits(t.wMinute, width); break;
      case u's': out += TimeDigits(t.wSecond, width); break;
      case u't': out += t.wHour < 12 ? (run >= 2 ? u"AM" : u"A") : (run >= 2 ? u"PM" : u"P"); break;
      case u'd': out += TimeDigits(t.wDay, width); break;
      case u'M': out += TimeDigits(t.wMonth, width); break;
      case u'y': out += TimeDigits(t.wYear, run >= 4 ? 4 : 2); break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

// Must follow every change to time, none or format, since the window text is the only display. It
// calls DefWindowProcW directly, so the text is stored without passing through DateTimeProc again.
void ShowTime(HWND hwnd, const DateTimeState& state) {
  const WString text = state.none ? WString() : FormatTime(state.format, state.time);
  DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

}  // namespace

namespace pal::comctl {

LRESULT CALLBACK DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateFor<DateTimeState>(hwnd, msg);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    // WM_NCDESTROY is the last message a window gets, so the state can go here; state must not be
    // used after this call.
    case WM_NCDESTROY:
      DropState<DateTimeState>(hwnd);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_CREATE: {
      GetLocalTime(&state->time);
      state->time.wSecond = 0;
      state->time.wMilliseconds = 0;
      RECT client{};
      GetClientRect(hwnd, &client);
      // The spin part is a strip 16 wide at the right edge: in a client area 100 wide it covers 84
      // to 100. Being a child window, it is destroyed with the picker.
      state->spin = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, client.right - 16, 0, 16,
                                    client.bottom, hwnd, nullptr, nullptr, nullptr);
      ShowTime(hwnd, *state);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case DTM_GETSYSTEMTIME: {
      auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
      // A missing buffer is an error even when the picker is empty. For GDT_NONE the caller's
      // buffer is left unwritten.
      if (out == nullptr) return static_cast<LRESULT>(GDT_ERROR);
      if (state->none) return static_cast<LRESULT>(GDT_NONE);
      *out = state->time;
      return static_cast<LRESULT>(GDT_VALID);
    }
    case DTM_SETSYSTEMTIME: {
      if (wParam == GDT_NONE) {
        // Only a picker with DTS_SHOWNONE may be emptied; others refuse and keep their time.
        if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & DTS_SHOWNONE)) return FALSE;
        state->none = true;
        ShowTime(hwnd, *state);
        return TRUE;
      }
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam != GDT_VALID || in == nullptr || !IsValidTime(*in)) return FALSE;
      state->time = *in;
      state->none = false;
      // No DTN_DATETIMECHANGE is sent for a time set by the program; only the kUserSetTime path
      // below notifies.
      ShowTime(hwnd, *state);
      return TRUE;
    }
    case DTM_SETFORMATW: {
      auto format = reinterpret_cast<LPCWSTR>(lParam);
      // The text is copied, so the caller's buffer may go away afterwards. A null pointer brings
      // back the default format.
      state->format = format ? WString(format) : WString();
      ShowTime(hwnd, *state);
      return TRUE;
    }
    case pal::detail::kUserSetTime: {
      const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (in == nullptr || !IsValidTime(*in)) return 0;
      state->time = *in;
      state->none = false;
      ShowTime(hwnd, *state);
      NMDATETIMECHANGE change{};
      change.dwFlags = GDT_VALID;
      change.st = state->time;
      // Sent last, so a parent that reads the picker from its handler already sees the new time
      // and text. Nothing after it uses state, which matters if the handler destroys the control.
      NotifyParent(hwnd, DTN_DATETIMECHANGE, &change.nmhdr);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::comctl
