// Tab controls, trackbars, up-down controls and tooltips.

#include <algorithm>
#include <utility>
#include <mutex>
#include <string>
#include <vector>

#include <winbase.h>
#include "pal/comctl32/comctl32_internal.h"

using pal::comctl::DropState;
using pal::comctl::NotifyParent;
using pal::comctl::StateFor;

// Tab controls -----------------------------------------------------------------------------------

namespace {

// Tabs sit in one row at the top: each as wide as its text at 6 pixels a
// character plus 12, at least 40; 20 pixels high.
constexpr int kTabHeight = 20;
// Gap to the left of the first tab and above the row; ItemRect and TCM_ADJUSTRECT must agree on
// it.
constexpr int kTabMargin = 2;

struct TabItem {
  WString text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// What a tab control remembers between messages. current is the selected tab, or -1 for none;
// focus is -1 until something sets it, and TCM_GETCURFOCUS then answers with current. The image
// list is only stored and handed back, so its owner remains the program.
struct TabState {
  std::vector<TabItem> items;
  int current = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;

  // Adds up the widths of the tabs before it, so nothing has to be refreshed when texts change.
  // With "General" (12 + 42 = 54) and "Ad" (24, raised to 40) the tabs span 2 to 56 and 56 to 96.
  // index must be below items.size(), as it is not checked here.
  RECT ItemRect(size_t index) const {
    int left = kTabMargin;
    for (size_t i = 0; i < index; ++i) left += std::max(40, 12 + 6 * static_cast<int>(items[i].text.size()));
    const int width = std::max(40, 12 + 6 * static_cast<int>(items[index].text.size()));
    return RECT{left, kTabMargin, left + width, kTabMargin + kTabHeight};
  }
  int HitTest(POINT pt) const {
    for (size_t i = 0; i < items.size(); ++i) {
      RECT rect = ItemRect(i);
      // PtInRect leaves out the right and bottom edges, so a point on the border between two tabs
      // belongs to the right-hand one.
      if (PtInRect(&rect, pt)) return static_cast<int>(i);
    }
    return -1;
  }
};

// Copies just the fields named in the mask, so a new item keeps its defaults for the rest and an
// existing one keeps its values. State changes bit by bit: state 5 with dwStateMask 1 and dwState
// 0 becomes 4. A null text with TCIF_TEXT clears the text.
void FillItem(TabItem& item, const TCITEMW& in) {
  if (in.mask & TCIF_TEXT) item.text = in.pszText ? WString(in.pszText) : WString();
  if (in.mask & TCIF_IMAGE) item.image = in.iImage;
  if (in.mask & TCIF_PARAM) item.param = in.lParam;
  if (in.mask & TCIF_STATE) item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

// A person's choice of a tab: the parent may keep the old one.
void ChooseTab(HWND hwnd, TabState& state, int index) {
  // Callers pass -1 for a click beside the tabs and one step too far for an arrow key at either
  // end; both end here, as does choosing the selected tab again.
  if (index < 0 || index >= static_cast<int>(state.items.size()) || index == state.current) return;
  // Asked before anything changes, so a parent that reads the selection now still gets the old
  // tab. A non-zero answer keeps it; otherwise TCN_SELCHANGE follows once the new index is stored.
  if (NotifyParent(hwnd, TCN_SELCHANGING)) return;
  state.current = state.focus = index;
  NotifyParent(hwnd, TCN_SELCHANGE);
}

// Clicks and arrow keys go through ChooseTab, which notifies the parent; the TCM_ messages change
// the state directly and send it nothing.
LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateFor<TabState>(hwnd, msg);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto& items = state->items;
  switch (msg) {
    case WM_NCDESTROY:
      DropState<TabState>(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TCM_INSERTITEMW: {
      auto in = reinterpret_cast<const TCITEMW*>(lParam);
      if (!in || static_cast<int>(wParam) < 0) return -1;
      // An index past the end appends: with three tabs, inserting at 10 puts the tab at 3, and 3
      // is returned.
      const size_t at = std::min<size_t>(wParam, items.size());
      TabItem item;
      FillItem(item, *in);
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
      // Keeps the same tab selected when one is inserted at or before it: current 1 becomes 2
      // after an insert at 0. If nothing was selected, tab 0 becomes the selection.
      if (state->current >= static_cast<int>(at)) ++state->current;
      if (state->current < 0) state->current = 0;
      return static_cast<LRESULT>(at);
    }
    case TCM_SETITEMW:
    case TCM_GETITEMW: {
      auto in = reinterpret_cast<TCITEMW*>(lParam);
      if (!in || wParam >= items.size()) return FALSE;
      TabItem& item = items[wParam];
      if (msg == TCM_SETITEMW) {
        FillItem(item, *in);
        return TRUE;
      }
      if (in->mask & TCIF_TEXT) pal::comctl::CopyText(item.text, in->pszText, in->cchTextMax);
      if (in->mask & TCIF_IMAGE) in->iImage = item.image;
      if (in->mask & TCIF_PARAM) in->lParam = item.param;
      // Gives only the state bits the caller named in dwStateMask.
      if (in->mask & TCIF_STATE) in->dwState = item.state & in->dwStateMask;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (wParam >= items.size()) return FALSE;
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Deleting the selected tab leaves none selected; deleting an earlier one moves the index
      // down with its tab, so current 2 becomes 1 after tab 0 goes.
      if (state->current == static_cast<int>(wParam))
        state->current = -1;
      else if (state->current > static_cast<int>(wParam))
        --state->current;
      return TRUE;
    case TCM_DELETEALLITEMS:
      items.clear();
      state->current = state->focus = -1;
      return TRUE;
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(items.size());
    case TCM_GETCURSEL:
      return state->current;
    case TCM_SETCURSEL: {
      // The program's choice: no notification.
      if (wParam >= items.size()) return -1;
      return std::exchange(state->current, static_cast<int>(wParam));
    }
    case TCM_GETCURFOCUS:
      return state->focus >= 0 ? state->focus : state->current;
    case TCM_SETCURFOCUS:
      if (wParam < items.size()) state->focus = static_cast<int>(wParam);
      return 0;
    case TCM_GETITEMRECT: {
      auto out = reinterpret_cast<RECT*>(lParam);
      if (!out || wParam >= items.size()) return FALSE;
      *out = state->ItemRect(wParam);
      return TRUE;
    }
    case TCM_HITTEST: {
      auto info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      const int index = state->HitTest(info->pt);
      info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
      return index;
    }
    case TCM_ADJUSTRECT: {
      auto rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return 0;
      // The display area lies below the row of tabs, inside a 4-pixel border.
      const int top = kTabMargin + kTabHeight;
      // A non-zero wParam turns a display area into the window rectangle around it; zero goes the
      // other way. The two undo each other: a window of 0, 0, 200, 100 gives a display area of 4,
      // 26, 196, 96, since top is 2 + 20 and the border adds 4.
      if (wParam) {
        rect->left -= 4;
        rect->right += 4;
        rect->top -= top + 4;
        rect->bottom += 4;
      } else {
        rect->left += 4;
        rect->right -= 4;
        rect->top += top + 4;
        rect->bottom -= 4;
      }
      return 0;
    }
    case TCM_SETIMAGELIST:
      return reinterpret_cast<LRESULT>(std::exchange(state->images, reinterpret_cast<HIMAGELIST>(lParam)));
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(state->images);
    case WM_LBUTTONDOWN:
      // Mouse coordinates are signed 16-bit values; without the SHORT casts a point left of or
      // above the window would turn into a large positive one.
      ChooseTab(hwnd, *state, state->HitTest(POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}));
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) ChooseTab(hwnd, *state, state->current - 1);
      if (wParam == VK_RIGHT) ChooseTab(hwnd, *state, state->current + 1);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Trackbars ------------------------------------------------------------------------------------

struct TrackbarState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = 20;
  int ticFrequency = 1;
  std::vector<int> tics;
  HWND buddyLeft = nullptr;
  HWND buddyRight = nullptr;

  // std::clamp requires that the low bound not exceed the high one, yet min may pass max while a
  // program sets the ends one at a time. With min 200 and max still 100 the position becomes 200.
  void Clamp() { pos = std::clamp(pos, min, std::max(min, max)); }
};

// Reports a move to the parent as a scroll message, by the control's orientation. The position
// travels only with the two thumb codes; for the others the high word is 0 and the parent has to
// ask with TBM_GETPOS.
void TrackbarScroll(HWND hwnd, WORD code, int pos) {
  const UINT scroll = (GetWindowLongPtrW(hwnd, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  const WORD high = code == TB_THUMBPOSITION || code == TB_THUMBTRACK ? static_cast<WORD>(pos) : 0;
  SendMessageW(GetParent(hwnd), scroll, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(hwnd));
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateFor<TrackbarState>(hwnd, msg);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCDESTROY:
      DropState<TrackbarState>(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case TBM_GETPOS:
      return state->pos;
    case TBM_SETPOS:
      state->pos = static_cast<int>(lParam);
      state->Clamp();
      return 0;
    case TBM_GETRANGEMIN:
      return state->min;
    case TBM_GETRANGEMAX:
      return state->max;
    case TBM_SETRANGE:
      // Both ends are packed as signed 16-bit values, so a word of 0xFFFF means -1.
      // TBM_SETRANGEMIN and TBM_SETRANGEMAX take wider ones.
      state->min = static_cast<SHORT>(LOWORD(lParam));
      state->max = static_cast<SHORT>(HIWORD(lParam));
      state->Clamp();
      return 0;
    case TBM_SETRANGEMIN:
      state->min = static_cast<int>(lParam);
      state->Clamp();
      return 0;
    case TBM_SETRANGEMAX:
      state->max = static_cast<int>(lParam);
      state->Clamp();
      return 0;
    case TBM_SETLINESIZE:
      return std::exchange(state->line, static_cast<int>(lParam));
    case TBM_GETLINESIZE:
      return state->line;
    case TBM_SETPAGESIZE:
      return std::exchange(state->page, static_cast<int>(lParam));
    case TBM_GETPAGESIZE:
      return state->page;
    case TBM_SETTICFREQ:
      // Never below 1, because TBM_GETNUMTICS divides by it.
      state->ticFrequency = std::max(1, static_cast<int>(wParam));
      return 0;
    case TBM_SETTIC:
      if (lParam < state->min || lParam > state->max) return FALSE;
      state->tics.push_back(static_cast<int>(lParam));
      // Keeps the tics in ascending order, so the index given to TBM_GETTIC counts them from the
      // low end whatever order they were added in.
      std::sort(state->tics.begin(), state->tics.end());
      return TRUE;
    case TBM_CLEARTICS:
      state->tics.clear();
      return 0;
    case TBM_GETTIC:
      return wParam < state->tics.size() ? state->tics[wParam] : -1;
    // With TBS_AUTOTICKS the inner tics are calculated: a range of 0 to 100 at frequency 20 gives
    // 99 / 20 = 4, plus the two ends, 6. The -1 keeps a tic that falls on max from being counted
    // twice.
    case TBM_GETNUMTICS: {
      if (GetWindowLongPtrW(hwnd, GWL_STYLE) & TBS_NOTICKS) return 0;
      // The two ends and the tics between them.
      if (GetWindowLongPtrW(hwnd, GWL_STYLE) & TBS_AUTOTICKS)
        return 2 + std::max(0, (state->max - state->min - 1) / state->ticFrequency);
      return 2 + static_cast<LRESULT>(state->tics.size());
    }
    case TBM_SETBUDDY: {
      // A reference, so that the exchange below both stores the new buddy and returns the old one
      // from the same side.
      HWND& slot = wParam ? state->buddyLeft : state->buddyRight;
      return reinterpret_cast<LRESULT>(std::exchange(slot, reinterpret_cast<HWND>(lParam)));
    }
    case TBM_GETBUDDY:
      return reinterpret_cast<LRESULT>(wParam ? state->buddyLeft : state->buddyRight);
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_KEYDOWN: {
      // A placeholder: each key handled below sets a real code, and other keys return before it
      // could be sent.
      WORD code = 0xFFFF;
      int pos = state->pos;
      switch (wParam) {
        case VK_RIGHT: case VK_DOWN: code = TB_LINEDOWN; pos += state->line; break;
        case VK_LEFT: case VK_UP: code = TB_LINEUP; pos -= state->line; break;
        case VK_NEXT: code = TB_PAGEDOWN; pos += state->page; break;
        case VK_PRIOR: code = TB_PAGEUP; pos -= state->page; break;
        case VK_HOME: code = TB_TOP; pos = state->min; break;
        case VK_END: code = TB_BOTTOM; pos = state->max; break;
        default: return 0;
      }
      // The step may overshoot and is then cut back: 95 plus a page of 20 gives 115, stored as
      // 100. This comes before the scroll message so that a parent asking for the position gets
      // the new one.
      state->pos = pos;
      state->Clamp();
      TrackbarScroll(hwnd, code, state->pos);
      return 0;
    }
    case WM_KEYUP:
      switch (wParam) {
        // The same keys that move the thumb end the movement when released; other keys send
        // nothing.
        case VK_RIGHT: case VK_DOWN: case VK_LEFT: case VK_UP: case VK_NEXT: case VK_PRIOR: case VK_HOME: case VK_END:
          TrackbarScroll(hwnd, TB_ENDTRACK, state->pos);
          return 0;
        default:
          return 0;
      }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Up-down controls ----------------------------------------------------------------------------------

struct UpDownState {
  // Windows's default range runs from 100 down to 0.
  int lower = 100;
  // The upper end may be the smaller number, so code that needs the true low and high takes the
  // minimum and maximum of the two.
  int upper = 0;
  int pos = 0;
  HWND buddy = nullptr;
};

WString Grouped(int value, bool thousands) {
  // Widened before it is negated, because the lowest int has no positive counterpart in 32 bits.
  std::string digits = std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  // Works from the right so that earlier insertions don't shift later positions: 1234567 becomes
  // 1234,567 and then 1,234,567. The minus sign goes on afterwards and so is not counted as a
  // digit.
  if (thousands)
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  if (value < 0) digits.insert(digits.begin(), '-');
  return WString(digits.begin(), digits.end());
}

// Only a control with UDS_SETBUDDYINT writes to its buddy. ReadBuddy has to accept whatever is
// written here, thousands commas included.
void ShowInBuddy(HWND hwnd, const UpDownState& state) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  if (state.buddy && (style & UDS_SETBUDDYINT))
    SetWindowTextW(state.buddy, Grouped(state.pos, !(style & UDS_NOTHOUSANDS)).c_str());
}

// The position as the buddy shows it, when it holds a number in the range.
bool ReadBuddy(HWND hwnd, UpDownState& state) {
  // With no text to consult, the stored position stands and the read counts as successful.
  if (!state.buddy || !(GetWindowLongPtrW(hwnd, GWL_STYLE) & UDS_SETBUDDYINT)) return true;
  WCHAR text[32] = {};
  GetWindowTextW(state.buddy, text, 32);
  std::string digits;
  for (const WCHAR* c = text; *c; ++c) {
    // Commas are dropped wherever they are, so "1,234" reads as 1234. A minus sign is accepted
    // only ahead of the digits, and any other character fails the read and leaves pos as it was.
    if (*c == u',') continue;
    if ((*c < u'0' || *c > u'9') && !(*c == u'-' && digits.empty())) return false;
    digits.push_back(static_cast<char>(*c));
  }
  // What passes is at most ten characters with at least one digit, which std::stoll can convert
  // without throwing.
  if (digits.empty() || digits == "-" || digits.size() > 10) return false;
  const long long value = std::stoll(digits);
  // Compared as long long, so a number too large for int is refused before the cast below could
  // change it.
  if (value < std::min(state.lower, state.upper) || value > std::max(state.lower, state.upper)) return false;
  state.pos = static_cast<int>(value);
  return true;
}

int ClampTo(const UpDownState& state, int value) {
  return std::clamp(value, std::min(state.lower, state.upper), std::max(state.lower, state.upper));
}

// A person's press of an arrow: the parent may refuse or change the step.
void Step(HWND hwnd, UpDownState& state, bool up) {
  // Picks up a number typed into the buddy, so the step starts from what the person sees. If the
  // text can't be used, the step starts from the last stored position.
  ReadBuddy(hwnd, state);
  NMUPDOWN change{};
  change.iPos = state.pos;
  // "Up" moves towards upper, whichever end is larger. In the default range of 100 down to 0 the
  // up arrow therefore gives -1, and 50 becomes 49.
  change.iDelta = (state.upper >= state.lower) == up ? 1 : -1;
  // A non-zero answer cancels the step. The parent may also write another iDelta into the
  // structure, and that value is used below.
  if (NotifyParent(hwnd, UDN_DELTAPOS, &change.hdr)) return;
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  int next = state.pos + change.iDelta;
  const int low = std::min(state.lower, state.upper);
  const int high = std::max(state.lower, state.upper);
  // Stepping past one end continues at the other: in 0 to 100, 101 becomes 0 and -1 becomes 100.
  // Without the style the clamp below holds the position at the end.
  if (style & UDS_WRAP) {
    if (next > high) next = low;
    if (next < low) next = high;
  }
  next = std::clamp(next, low, high);
  // At an end the position doesn't move, so neither the buddy nor the parent hears of it.
  if (next == state.pos) return;
  state.pos = next;
  ShowInBuddy(hwnd, state);
  const UINT scroll = (style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
  // Sent after the position and the buddy's text are updated, so a parent that reads either gets
  // the new value. The message has room for only the low 16 bits.
  SendMessageW(GetParent(hwnd), scroll, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(state.pos)),
               reinterpret_cast<LPARAM>(hwnd));
}

LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateFor<UpDownState>(hwnd, msg);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  switch (msg) {
    case WM_NCDESTROY:
      DropState<UpDownState>(hwnd);
      return 0;
    case WM_CREATE:
      // The window made just before this one becomes the buddy.
      if (style & UDS_AUTOBUDDY) state->buddy = GetWindow(hwnd, GW_HWNDPREV);
      ShowInBuddy(hwnd, *state);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case UDM_SETRANGE:
      // The packed form has upper in the low word and lower in the high word, both signed;
      // UDM_SETRANGE32 takes lower first, in wParam.
      state->upper = static_cast<SHORT>(LOWORD(lParam));
      state->lower = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(state->upper), static_cast<WORD>(state->lower));
    case UDM_SETRANGE32:
      state->lower = static_cast<int>(wParam);
      state->upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = state->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = state->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int previous = state->pos;
      // UDM_SETPOS uses just the signed low word, so 0xFFFF sets -1, while UDM_SETPOS32 takes a
      // whole int. Either is brought into the range before it is stored.
      state->pos = ClampTo(*state, msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam));
      ShowInBuddy(hwnd, *state);
      return previous;
    }
    case UDM_GETPOS: {
      const bool read = ReadBuddy(hwnd, *state);
      // Reading also updates pos from the buddy. A high word of 1 says the text was not usable,
      // and the low word is then the last stored position.
      return MAKELONG(static_cast<WORD>(state->pos), read ? 0 : 1);
    }
    case UDM_GETPOS32: {
      const bool read = ReadBuddy(hwnd, *state);
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = read ? FALSE : TRUE;
      return state->pos;
    }
    case UDM_SETBUDDY: {
      HWND previous = std::exchange(state->buddy, reinterpret_cast<HWND>(wParam));
      ShowInBuddy(hwnd, *state);
      return reinterpret_cast<LRESULT>(previous);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(state->buddy);
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_RIGHT) Step(hwnd, *state, true);
      if (wParam == VK_DOWN || wParam == VK_LEFT) Step(hwnd, *state, false);
      return 0;
    case WM_LBUTTONDOWN: {
      // The upper half is the up arrow (the right half of a horizontal one).
      RECT rect{};
      // A client rectangle starts at 0, 0, so right and bottom are the width and height. In a
      // control 20 pixels high, y from 0 to 9 is up and from 10 on is down.
      GetClientRect(hwnd, &rect);
      const bool up = (style & UDS_HORZ) ? static_cast<SHORT>(LOWORD(lParam)) >= rect.right / 2
                                         : static_cast<SHORT>(HIWORD(lParam)) < rect.bottom / 2;
      Step(hwnd, *state, up);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_KEYUP: {
      const UINT scroll = (style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
      SendMessageW(GetParent(hwnd), scroll, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(state->pos)),
                   reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Tooltips --------------------------------------------------------------------------------------

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  WString text;
  // True when the program supplies the text on request; text is then empty and TTM_GETTEXTW asks
  // the tool's window.
  bool callback = false;
  LPARAM param = 0;
};

struct TooltipState {
  std::vector<Tool> tools;
  bool active = true;
  int maxWidth = -1;

  // Window and id together identify a tool. The pointer leads into the vector, so it holds only
  // until a tool is added or deleted; null means there is no such tool.
  Tool* Find(const TTTOOLINFOW& info) {
    for (auto& tool : tools)
      if (tool.hwnd == info.hwnd && tool.id == info.uId) return &tool;
    return nullptr;
  }
};

constexpr UINT kToolInfoMinimum = 48;  // the first version of TTTOOLINFOW, without lParam

void SetToolText(Tool& tool, const TTTOOLINFOW& info) {
  // LPSTR_TEXTCALLBACKW is a marker and not the address of a text, so it is compared before
  // anything reads through the pointer.
  tool.callback = info.lpszText == LPSTR_TEXTCALLBACKW;
  tool.text = tool.callback ? WString() : pal::comctl::TextOrResource(info.hinst, info.lpszText);
}

LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateFor<TooltipState>(hwnd, msg);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  // Converted before the message is known, so it must not be read until validInfo has passed: for
  // TTM_SETMAXTIPWIDTH, say, lParam is a width.
  auto info = reinterpret_cast<TTTOOLINFOW*>(lParam);
  // Only the tool messages carry a TTTOOLINFOW; the others' lParam is a value.
  const auto validInfo = [info] { return info && info->cbSize >= kToolInfoMinimum; };
  switch (msg) {
    case WM_NCDESTROY:
      DropState<TooltipState>(hwnd);
      return 0;
    case TTM_ADDTOOLW: {
      if (!validInfo()) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.hwnd = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      tool.instance = info->hinst;
      // lParam is read only when the caller's structure is large enough to hold it. One pointer is
      // subtracted because the last field, after lParam, isn't needed.
      if (info->cbSize >= sizeof(TTTOOLINFOW) - sizeof(void*)) tool.param = info->lParam;
      SetToolText(tool, *info);
      // Adding a tool with a known window and id replaces the old entry, so Find has at most one
      // match and the count stays the same.
      if (Tool* existing = state->Find(*info))
        *existing = std::move(tool);
      else
        state->tools.push_back(std::move(tool));
      return TRUE;
    }
    case TTM_DELTOOLW:
      if (validInfo())
        std::erase_if(state->tools, [&](const Tool& tool) { return tool.hwnd == info->hwnd && tool.id == info->uId; });
      return 0;
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(state->tools.size());
    case TTM_GETTOOLINFOW: {
      Tool* tool = validInfo() ? state->Find(*info) : nullptr;
      if (!tool) return FALSE;
      info->uFlags = tool->flags;
      info->rect = tool->rect;
      info->hinst = tool->instance;
      // The structure has no field for the buffer's size, so 80 characters are assumed. A callback
      // tool has no stored text to copy, and the caller's buffer is then left alone.
      if (info->lpszText && !tool->callback) pal::comctl::CopyText(tool->text, info->lpszText, 80);
      if (info->cbSize >= sizeof(TTTOOLINFOW) - sizeof(void*)) info->lParam = tool->param;
      return TRUE;
    }
    case TTM_SETTOOLINFOW:
    case TTM_UPDATETIPTEXTW:
    case TTM_NEWTOOLRECTW: {
      Tool* tool = validInfo() ? state->Find(*info) : nullptr;
      if (!tool) return 0;
      // The three messages differ in what they replace: this one the rectangle, TTM_UPDATETIPTEXTW
      // the text, TTM_SETTOOLINFOW the flags, rectangle and text.
      if (msg == TTM_NEWTOOLRECTW) {
        tool->rect = info->rect;
        return 0;
      }
      if (msg == TTM_SETTOOLINFOW) {
        tool->flags = info->uFlags;
        tool->rect = info->rect;
      }
      SetToolText(*tool, *info);
      return 0;
    }
    case TTM_GETTEXTW: {
      Tool* tool = validInfo() ? state->Find(*info) : nullptr;
      if (!tool || !info->lpszText) return 0;
      // A copy, so that text obtained through the callback is not kept and the window is asked
      // again next time.
      WString text = tool->text;
      if (tool->callback) {
        // The tool's window gives the text when it is needed.
        NMTTDISPINFOW ask{};
        ask.hdr.hwndFrom = hwnd;
        ask.hdr.idFrom = tool->id;
        ask.hdr.code = TTN_GETDISPINFOW;
        ask.lParam = tool->param;
        // The tool pointer is not used after this call, since the window's handler may itself add
        // or delete tools and so move the vector's contents.
        SendMessageW(tool->hwnd, WM_NOTIFY, tool->id, reinterpret_cast<LPARAM>(&ask));
        // The handler may answer with a pointer or resource, or write straight into szText; the
        // buffer counts only when lpszText is null.
        text = ask.lpszText ? pal::comctl::TextOrResource(ask.hinst, ask.lpszText) : WString(ask.szText);
      }
      // wParam is the caller's buffer size in characters; 0 stands for 80.
      const int capacity = wParam ? static_cast<int>(wParam) : 80;
      pal::comctl::CopyText(text, info->lpszText, capacity);
      return 0;
    }
    case TTM_ACTIVATE:
      state->active = wParam != 0;
      return 0;
    case TTM_UPDATE:
      // Nothing is drawn: a tip shown now would take its tool's text again.
      return 0;
    case TTM_SETMAXTIPWIDTH:
      // Returns the width that was in force before, which is -1 if none has been set.
      return std::exchange(state->maxWidth, static_cast<int>(lParam));
    case TTM_GETMAXTIPWIDTH:
      return state->maxWidth;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

namespace pal::comctl {

LRESULT CALLBACK ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Can be called repeatedly and from several threads: the first call registers the classes, and
// calls made meanwhile wait until it is done. A new control class needs its line here before
// windows of it can be created.
void RegisterAllClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterControlClass(WC_TABCONTROLW, TabProc);
    RegisterControlClass(TRACKBAR_CLASSW, TrackbarProc);
    RegisterControlClass(UPDOWN_CLASSW, UpDownProc);
    RegisterControlClass(TOOLTIPS_CLASSW, TooltipProc);
    RegisterControlClass(WC_LISTVIEWW, ListViewProc);
    RegisterControlClass(WC_TREEVIEWW, TreeViewProc);
    RegisterControlClass(DATETIMEPICK_CLASSW, DateTimeProc);
  });
}

}  // namespace pal::comctl
