// The standard controls: buttons (every kind, group boxes among them),
// statics, edits, list boxes, combo boxes and scroll bars. Each keeps its
// state beside its window and tells its parent what a person's action
// changed, with the notification codes and in the order Windows uses.

#include <algorithm>
#include <utility>
#include <cwctype>

#include <winbase.h>
#include "pal/base/path.h"
#include "pal/user32/window_internal.h"

using pal::detail::ControlState;
using pal::detail::LockedFind;
using pal::detail::NotifyParent;
using pal::detail::StyleOf;

namespace {

// Finds the state a window procedure works on, and makes it on the first call for that window, so
// a control needs no separate set-up message. The window owns the object through its control
// pointer; callers get a bare pointer that they must not delete and that is good only as long as
// the window keeps it. The result is null when the window is not found or already holds another
// kind of state, and the window procedures then fall back to DefWindowProcW.
template <typename State>
State* StateOf(HWND hwnd) {
  auto window = LockedFind(hwnd);
  if (!window) return nullptr;
  if (!window->control) window->control = std::make_unique<State>();
  return dynamic_cast<State*>(window->control.get());
}


// Returns a copy made under the window table's lock, so callers can work on it, and send messages,
// without holding the lock. A window that is not found gives an empty string, which looks the same
// as a window with no text.
WString TextOf(HWND hwnd) {
  auto window = LockedFind(hwnd);
  if (!window) return {};
  auto& table = pal::detail::WindowTable::Get();
  std::lock_guard lock(table.Lock());
  return window->text;
}

// Sets the window text without the control's own WM_SETTEXT handling.
void StoreText(HWND hwnd, const WString& text) { DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }

// Item texts and class names compare as Windows compares names, without
// regard to case.
using pal::path::EqualNoCase;
using pal::path::StartsWithNoCase;
// The order ItemList::Insert sorts by; it has to agree with itself between calls, since the
// insertion point is found by a binary search over items placed earlier.
bool LessNoCase(WStringView a, WStringView b) { return pal::path::CompareNoCase(a, b) < 0; }

// Answers the "get item text" messages of list and combo boxes. The buffer has no stated size, so
// the caller must provide text.size() + 1 characters, which it can learn from the matching text
// length message. The count returned leaves out the terminating zero, and a null buffer gives -1,
// the same value as LB_ERR and CB_ERR.
LRESULT CopyOut(const WString& text, LPARAM buffer) {
  auto out = reinterpret_cast<LPWSTR>(buffer);
  if (!out) return -1;
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return static_cast<LRESULT>(text.size());
}

// Buttons --------------------------------------------------------------------------------------

struct ButtonState : ControlState {
  // One of BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; the last is kept only for the two
  // 3-state kinds.
  UINT check = BST_UNCHECKED;
  // Drawn-down state, set by the mouse, the space bar or BM_SETSTATE. A space key release counts
  // as a click only while this is still set.
  bool pushed = false;
  // True between a left button press on this button and its release. A release without it is
  // ignored, so a press that began elsewhere does not click this button.
  bool captured = false;
  bool focused = false;
  // Belongs to the program: BM_SETIMAGE hands the previous handle back and nothing here frees it.
  HANDLE image = nullptr;
};

// The kind is read from the style at each message instead of being stored, so a BM_SETSTYLE takes
// effect with the next message.
DWORD ButtonType(HWND hwnd) { return StyleOf(hwnd) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Unchecks the other automatic radio buttons of the button's group.
void UncheckGroupMates(HWND button) {
  // The siblings are gathered into a list first, because the group is found by walking both
  // backwards and forwards from the button.
  HWND parent = GetParent(button);
  std::vector<HWND> siblings;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) siblings.push_back(child);
  auto at = std::find(siblings.begin(), siblings.end(), button);
  if (at == siblings.end()) return;
  // A group begins at a control with WS_GROUP and runs up to, but not including, the next one.
  // With siblings A (WS_GROUP), B, C and D (WS_GROUP), a click on B walks back to A and stops
  // before D, so A and C are unchecked. If the button itself has WS_GROUP, the backward walk stops
  // at once. Without such a style the first or last sibling is the bound.
  auto begin = at;
  while (begin != siblings.begin() && !(StyleOf(*begin) & WS_GROUP)) --begin;
  auto end = at + 1;
  while (end != siblings.end() && !(StyleOf(*end) & WS_GROUP)) ++end;
  for (auto it = begin; it != end; ++it) {
    if (*it == button) continue;
    // Other controls may sit between the radio buttons, and their low style bits mean something
    // else, so the class is checked before the button type is read. Sixteen characters are enough:
    // a longer class name cannot be equal to "Button".
    WCHAR name[16] = {};
    GetClassNameW(*it, name, 16);
    if (EqualNoCase(name, u"Button") && ButtonType(*it) == BS_AUTORADIOBUTTON)
      SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Applies what a finished click does, whether it came from the mouse or the space bar. The check
// mark changes before BN_CLICKED goes out, so a parent that asks BM_GETCHECK in its handler gets
// the new value. The state is not touched after the notification, since the parent's handler can
// do anything in it.
void ButtonClicked(HWND hwnd, ButtonState& state) {
  switch (ButtonType(hwnd)) {
    case BS_AUTOCHECKBOX:
      // An automatic check box has two states, so whatever is not checked becomes checked.
      state.check = state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
      break;
    case BS_AUTO3STATE:
      // Cycles through 0, 1, 2 and back to 0, which are unchecked, checked and indeterminate.
      state.check = (state.check + 1) % 3;
      break;
    case BS_AUTORADIOBUTTON:
      // A second click on a checked radio button leaves it checked. The mates are cleared by
      // BM_SETCHECK, which sends no BN_CLICKED, so the parent hears of one click for the whole
      // group.
      state.check = BST_CHECKED;
      UncheckGroupMates(hwnd);
      break;
    case BS_GROUPBOX:
      // A group box is only a frame, so it sends no notification.
      return;
    // Push buttons and the non-automatic check and radio kinds keep their check state; their
    // parent changes it with BM_SETCHECK if it wants to.
    default:
      break;
  }
  NotifyParent(hwnd, BN_CLICKED);
}

}  // namespace

namespace pal::detail {

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateOf<ButtonState>(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const DWORD type = ButtonType(hwnd);
  switch (msg) {
    // Tells the dialog code which keys and roles the control has. The default and plain push
    // button codes differ so that a dialog can move the default mark between them.
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case BM_GETCHECK:
      return state->check;
    // Push buttons and group boxes ignore the message. Two-state kinds take any value other than
    // BST_CHECKED as unchecked, so BST_INDETERMINATE clears them; 3-state kinds accept 0 to 2 and
    // treat a larger value as unchecked.
    case BM_SETCHECK:
      if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || IsRadio(type))
        state->check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
      else if (type == BS_3STATE || type == BS_AUTO3STATE)
        state->check = wParam <= BST_INDETERMINATE ? static_cast<UINT>(wParam) : BST_UNCHECKED;
      return 0;
    case BM_GETSTATE:
      // The check value fills the low bits, and the pushed and focus flags are separate bits
      // beside it, so a checked button with the focus reports BST_CHECKED | BST_FOCUS.
      return state->check | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      state->pushed = wParam != 0;
      return 0;
    case BM_SETSTYLE:
      // Button styles live in the low 16 bits and the general window styles, such as WS_VISIBLE or
      // WS_GROUP, in the high ones. Only the low half is replaced, so the window stays visible and
      // in its group.
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(hwnd) & ~0xFFFFu) | (wParam & 0xFFFF)));
      return 0;
    case BM_SETIMAGE:
      return reinterpret_cast<LRESULT>(std::exchange(state->image, reinterpret_cast<HANDLE>(lParam)));
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(state->image);
    case BM_CLICK:
      // A program's click takes the same path as a person's, press then release, so focus, check
      // state and notification come out alike. A disabled button does nothing, and a group box
      // drops the press, which leaves nothing for the release to act on.
      if (!IsWindowEnabled(hwnd)) return 0;
      SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageW(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      // The focus moves first because losing the focus clears both flags. Setting them afterwards
      // keeps the press alive through the focus messages that SetFocus causes.
      SetFocus(hwnd);
      state->pushed = true;
      state->captured = true;
      return 0;
    case WM_LBUTTONUP:
      if (!state->captured) return 0;
      // Both flags are cleared before the click is reported, so the parent's handler sees a
      // released button if it asks BM_GETSTATE.
      state->captured = false;
      state->pushed = false;
      ButtonClicked(hwnd, *state);
      return 0;
    case WM_KEYDOWN:
      // Space only presses the button here; the click waits for the key release, so losing the
      // focus in between cancels it.
      if (wParam == VK_SPACE && type != BS_GROUPBOX) state->pushed = true;
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && state->pushed) {
        state->pushed = false;
        ButtonClicked(hwnd, *state);
      }
      return 0;
    case WM_SETFOCUS:
      state->focused = true;
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // Leaving the button abandons a press that is under way: a later mouse or space release
      // finds its flag cleared and sends no BN_CLICKED.
      state->focused = false;
      state->pushed = false;
      state->captured = false;
      if (StyleOf(hwnd) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::detail

// Statics --------------------------------------------------------------------------------------

namespace {

struct StaticState : ControlState {
  // One slot shared by the icon and image messages, so an icon set with STM_SETICON is also what
  // STM_GETIMAGE returns. The program keeps ownership of the handle.
  HANDLE image = nullptr;
};

}  // namespace

namespace pal::detail {

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateOf<StaticState>(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
      // STM_SETICON carries its handle in wParam, while STM_SETIMAGE below carries it in lParam.
      // Both return the handle that was there before, so the program can free it.
      return reinterpret_cast<LRESULT>(std::exchange(state->image, reinterpret_cast<HANDLE>(wParam)));
    case STM_SETIMAGE:
      return reinterpret_cast<LRESULT>(std::exchange(state->image, reinterpret_cast<HANDLE>(lParam)));
    case STM_GETICON:
    case STM_GETIMAGE:
      return reinterpret_cast<LRESULT>(state->image);
    case WM_LBUTTONUP:
      // Without SS_NOTIFY a static stays silent, so the parent hears of clicks only if the style
      // asks for it.
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(hwnd) & SS_NOTIFY) NotifyParent(hwnd, STN_DBLCLK);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::detail

// Edits ----------------------------------------------------------------------------------------

namespace {

// Before EM_LIMITTEXT an edit takes 32,767 characters; a limit of 0 means
// as many as the control can hold.
constexpr size_t kDefaultEditLimit = 32767;
// Stands in for "no limit", while a length that fits still converts to a positive 32-bit number.
constexpr size_t kLargestEditLimit = 0x7FFFFFFE;

// What an edit keeps besides its text, which lives in the window itself and is read with TextOf.
// Positions count characters from 0, and equal selStart and selEnd mean a bare caret. The text can
// be changed without these positions being looked at, so code that uses them to cut the text
// limits them to its length first.
struct EditState : ControlState {
  size_t selStart = 0;
  size_t selEnd = 0;
  size_t limit = kDefaultEditLimit;
  // Set by typing, replacing and undoing; cleared when the program sets the text, or by
  // EM_SETMODIFY.
  bool modified = false;
  // Zero shows the text as it is; any other value is painted in place of each character, while the
  // stored text stays unchanged.
  WCHAR passwordChar = 0;
  // The text and caret before the last change, while it can be undone.
  bool canUndo = false;
  // The whole earlier text, not a difference, so one step can be undone at a time.
  WString undoText;
  size_t undoCaret = 0;
  // The formatting rectangle the program set; the client area while none is.
  bool hasFormatRect = false;
  RECT formatRect{};
};

// Replaces the selection by `insert` as typing does: refused past the limit
// (EN_MAXTEXT), else the text changes and the parent hears EN_UPDATE and EN_CHANGE.
bool ReplaceSelection(HWND hwnd, EditState& state, WStringView insert, bool notify) {
  WString text = TextOf(hwnd);
  // The two ends are put in order and cut to the text's length, so that the subtraction below
  // cannot wrap and replace() gets a valid start.
  const size_t start = std::min({state.selStart, state.selEnd, text.size()});
  const size_t end = std::min(std::max(state.selStart, state.selEnd), text.size());
  // Counts the length as it would be after the change. For "abcdef" with 2 to 4 selected and "XYZ"
  // inserted that is 6 - 2 + 3 = 7; a limit of 7 allows it and a limit of 6 refuses it. A refusal
  // leaves the text, the selection and the undo buffer as they were.
  if (text.size() - (end - start) + insert.size() > state.limit) {
    if (notify) NotifyParent(hwnd, EN_MAXTEXT);
    return false;
  }
  // The undo copy is taken after the limit check, so a refused insertion does not overwrite the
  // step that can be undone.
  state.undoText = text;
  state.undoCaret = end;
  state.canUndo = true;
  text.replace(start, end - start, insert);
  // Stores past the edit's own WM_SETTEXT handling, which would put the caret at 0, clear the
  // modified flag and empty the undo buffer just filled.
  StoreText(hwnd, text);
  // The caret lands behind the inserted text. In the example above the text becomes "abXYZef" and
  // the caret 2 + 3 = 5; for a deletion, with nothing inserted, it lands where the selection
  // began.
  state.selStart = state.selEnd = start + insert.size();
  state.modified = true;
  // The state is complete before the parent is told, so a handler that reads the text or the
  // selection sees the result. EN_UPDATE goes out before EN_CHANGE.
  if (notify) {
    NotifyParent(hwnd, EN_UPDATE);
    NotifyParent(hwnd, EN_CHANGE);
  }
  return true;
}

// The control id that ComboBoxProc gives the edit it creates and that IsComboField looks for; the
// two must stay the same.
constexpr int kComboFieldId = 1001;

// Whether the edit is the field a drop-down combo box made for itself.
bool IsComboField(HWND edit) {
  // Both the id and the parent's class must match, because a program's own edit may happen to have
  // the same id in an ordinary dialog.
  HWND parent = GetParent(edit);
  WCHAR name[16] = {};
  return parent != nullptr && GetDlgCtrlID(edit) == kComboFieldId && GetClassNameW(parent, name, 16) != 0 &&
         EqualNoCase(name, u"ComboBox");
}

// The parent chooses the colours: a read-only or disabled edit asks as a
// static text does, where the default is the dialog's face.
void PaintEdit(HWND hwnd, const EditState& state) {
  PAINTSTRUCT paint{};
  HDC hdc = BeginPaint(hwnd, &paint);
  if (hdc == nullptr) return;
  const DWORD style = StyleOf(hwnd);
  const bool asStatic = (style & ES_READONLY) || !IsWindowEnabled(hwnd);
  // The default colours go into the device context before the parent is asked, so a parent that
  // sets its own in the WM_CTLCOLOR handler overrides them. Grey text depends on being disabled
  // alone; a read-only edit that is enabled keeps the normal text colour.
  SetTextColor(hdc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(hdc, GetSysColor(asStatic ? COLOR_BTNFACE : COLOR_WINDOW));
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(hwnd), asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                     reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd)));
  // A parent that returns no brush gets the system brush matching the background colour chosen
  // above.
  if (brush == nullptr) brush = GetSysColorBrush(asStatic ? COLOR_BTNFACE : COLOR_WINDOW);
  RECT client{};
  GetClientRect(hwnd, &client);
  FillRect(hdc, &client, brush);
  WString text = TextOf(hwnd);
  // The mask is as long as the text, so three typed characters show as three mask characters. Only
  // this local copy is overwritten.
  if (state.passwordChar != 0) text.assign(text.size(), state.passwordChar);
  // The background has already been filled with the parent's brush; transparent text keeps it
  // visible behind the letters.
  SetBkMode(hdc, TRANSPARENT);
  DrawTextW(hdc, text.c_str(), static_cast<int>(text.size()), &client,
            (style & ES_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE | DT_VCENTER);
  EndPaint(hwnd, &paint);
}

}  // namespace

namespace pal::detail {

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateOf<EditState>(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      // The style chosen at creation decides the first mask character. Later changes go through
      // EM_SETPASSWORDCHAR, which keeps the character and the style in step.
      if (style & ES_PASSWORD) state->passwordChar = u'*';
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      PaintEdit(hwnd, *state);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
      // Enter is claimed from the dialog only by a multi-line edit with ES_WANTRETURN, the same
      // test WM_CHAR uses before it inserts a line break.
      if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      // The default handling stores the text first, so the parent reads the new text when the
      // notifications arrive. The typing limit is not applied to text set this way.
      DefWindowProcW(hwnd, msg, wParam, lParam);
      state->selStart = state->selEnd = 0;
      state->modified = false;
      state->canUndo = false;  // text set by the program empties the undo buffer
      // A multi-line edit does not report text set by the program.
      if (!(style & ES_MULTILINE)) {
        NotifyParent(hwnd, EN_UPDATE);
        NotifyParent(hwnd, EN_CHANGE);
      }
      return TRUE;
    }
    case EM_GETSEL: {
      const size_t start = std::min(state->selStart, state->selEnd);
      const size_t end = std::max(state->selStart, state->selEnd);
      // Either pointer may be null. The pointers receive 32-bit positions, but the packed return
      // value has 16 bits for each and stops at 65535: a selection from 70000 to 70005 returns
      // 65535 in both halves.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      return MAKELONG(static_cast<WORD>(std::min<size_t>(start, 0xFFFF)), static_cast<WORD>(std::min<size_t>(end, 0xFFFF)));
    }
    case EM_SETSEL: {
      const size_t length = TextOf(hwnd).size();
      const auto start = static_cast<int>(wParam);
      const auto end = static_cast<int>(lParam);
      // A start of -1 drops the selection and leaves the caret at its end.
      if (start == -1) {
        state->selStart = state->selEnd = std::min(state->selEnd, length);
        return 0;
      }
      // Positions are cut to the text and stored in ascending order. In a four-character text, (2,
      // 10) selects 2 to 4 and (3, 1) selects 1 to 3. A negative end means the end of the text, so
      // (0, -1) selects everything.
      const size_t from = std::min(static_cast<size_t>(std::max(start, 0)), length);
      const size_t to = end < 0 ? length : std::min(static_cast<size_t>(end), length);
      state->selStart = std::min(from, to);
      state->selEnd = std::max(from, to);
      return 0;
    }
    case EM_REPLACESEL: {
      auto text = reinterpret_cast<LPCWSTR>(lParam);
      // ReplaceSelection reads the limit from the state, so it is raised for this one call and
      // then put back. A null text deletes the selection.
      const size_t saved = state->limit;
      state->limit = kLargestEditLimit;  // the program's replacement is not held to the typing limit
      ReplaceSelection(hwnd, *state, text ? WStringView(text) : WStringView(), true);
      state->limit = saved;
      return 0;
    }
    case EM_LIMITTEXT:
      // The limit is checked when text is inserted, so lowering it does not shorten text that is
      // already there.
      state->limit = wParam ? static_cast<size_t>(wParam) : kLargestEditLimit;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(state->limit);
    case EM_GETMODIFY:
      return state->modified ? TRUE : FALSE;
    case EM_SETMODIFY:
      state->modified = wParam != 0;
      return 0;
    case EM_GETRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return 0;
      // Until the program sets a rectangle, the client area is looked up at each request, so the
      // answer follows the window's size.
      if (state->hasFormatRect)
        *rect = state->formatRect;
      else
        GetClientRect(hwnd, rect);
      return 0;
    }
    case EM_SETRECT:
    case EM_SETRECTNP: {
      // A null rectangle puts the client area back (the two differ only in
      // whether the control repaints, which no pixel here shows).
      const auto* rect = reinterpret_cast<const RECT*>(lParam);
      state->hasFormatRect = rect != nullptr;
      if (rect != nullptr) state->formatRect = *rect;
      return 0;
    }
    case EM_SETREADONLY:
      SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      return TRUE;
    case EM_SETPASSWORDCHAR:
      // The character decides the style: none takes ES_PASSWORD away.
      state->passwordChar = static_cast<WCHAR>(wParam);
      SetWindowLongPtrW(hwnd, GWL_STYLE,
                        static_cast<LONG_PTR>(wParam != 0 ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      return 0;
    case EM_GETPASSWORDCHAR:
      return state->passwordChar;
    case EM_GETLINECOUNT: {
      const WString text = TextOf(hwnd);
      // Counts line feeds, so "a\r\nb" has 2 lines and an empty edit has 1. Lines that merely wrap
      // on the screen are not counted.
      return 1 + std::count(text.begin(), text.end(), u'\n');
    }
    case EM_CANUNDO:
      return state->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
      state->canUndo = false;
      return 0;
    case EM_UNDO:
    case WM_UNDO: {
      if (!state->canUndo) return FALSE;
      // An undo can itself be undone: the texts swap.
      WString current = TextOf(hwnd);
      // The present caret is kept before it moves, since it becomes the position a second undo
      // returns to.
      const size_t caret = state->selEnd;
      // Goes to the default handling directly, because this control's own WM_SETTEXT would clear
      // canUndo and with it the chance to reverse the undo.
      DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(state->undoText.c_str()));
      // The caret is worked out while undoText still holds the restored text; the next line
      // replaces that text with the one just undone. canUndo stays true, so repeated undos switch
      // between the two.
      state->selStart = state->selEnd = std::min(state->undoCaret, state->undoText.size());
      state->undoText = std::move(current);
      state->undoCaret = caret;
      state->modified = true;
      NotifyParent(hwnd, EN_UPDATE);
      NotifyParent(hwnd, EN_CHANGE);
      return TRUE;
    }
    case WM_CHAR: {
      if (style & ES_READONLY) return 0;
      WCHAR c = static_cast<WCHAR>(wParam);
      if (c == VK_BACK) {
        // Without a selection, Backspace selects the character before the caret and then deletes
        // it as any selection is deleted, which gives it the same undo step and notifications. At
        // position 0 nothing is selected and nothing is sent.
        if (state->selStart == state->selEnd && state->selStart > 0) state->selStart = state->selEnd - 1;
        if (state->selStart != state->selEnd) ReplaceSelection(hwnd, *state, {}, true);
        return 0;
      }
      if (c == u'\r') {
        // A line break is stored as the pair "\r\n" and counts as two characters against the
        // limit. In other edits Enter is swallowed.
        if ((style & ES_MULTILINE) && (style & ES_WANTRETURN)) ReplaceSelection(hwnd, *state, u"\r\n", true);
        return 0;
      }
      // The remaining control characters, tab and line feed among them, never reach the text.
      if (c < 0x20) return 0;
      // ES_NUMBER takes digits only; anything else is refused.
      if ((style & ES_NUMBER) && (c < u'0' || c > u'9')) return 0;
      // The case is changed for typed characters only; text the program sets or inserts keeps its
      // own.
      if (style & ES_UPPERCASE) c = static_cast<WCHAR>(pal::path::ToUpper(c));
      if (style & ES_LOWERCASE) c = static_cast<WCHAR>(std::towlower(static_cast<wint_t>(c)));
      ReplaceSelection(hwnd, *state, WStringView(&c, 1), true);
      return 0;
    }
    case WM_KEYDOWN: {
      // The field of a combo box leaves moving through the list to it.
      if ((wParam == VK_UP || wParam == VK_DOWN) && IsComboField(hwnd))
        return SendMessageW(GetParent(hwnd), msg, wParam, lParam);
      const size_t length = TextOf(hwnd).size();
      switch (wParam) {
        case VK_DELETE:
          if (style & ES_READONLY) return 0;
          // Delete mirrors Backspace: with no selection it takes in the character after the caret.
          // At the end of the text there is none, so the parent hears nothing.
          if (state->selStart == state->selEnd && state->selEnd < length) ++state->selEnd;
          if (state->selStart != state->selEnd) ReplaceSelection(hwnd, *state, {}, true);
          return 0;
        case VK_HOME: state->selStart = state->selEnd = 0; return 0;
        case VK_END: state->selStart = state->selEnd = length; return 0;
        // The arrows move from selEnd and drop the selection; both stop at the ends of the text
        // instead of wrapping round.
        case VK_LEFT: state->selStart = state->selEnd = state->selEnd > 0 ? state->selEnd - 1 : 0; return 0;
        case VK_RIGHT: state->selStart = state->selEnd = std::min(state->selEnd + 1, length); return 0;
        default: return 0;
      }
    }
    case WM_CLEAR:
    case WM_CUT:
      if (!(style & ES_READONLY) && state->selStart != state->selEnd) ReplaceSelection(hwnd, *state, {}, true);
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS:
      // Sent whatever the styles are. A combo box relies on this and on EN_KILLFOCUS to learn when
      // its field gains or loses the focus.
      NotifyParent(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(hwnd, EN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::detail

// List boxes and combo boxes ------------------------------------------------------------------

namespace {

// One row of a list. The data value is the program's own and is only stored and handed back; the
// selected flag counts only in multiple-selection list boxes, the other lists using
// ItemList::current.
struct ListItem {
  WString text;
  LPARAM data = 0;
  bool selected = false;
};

// The items of a list box or of a combo box's list.
struct ItemList {
  std::vector<ListItem> items;
  // Index of the chosen item, or -1 for none. Insert and Delete move it so that it stays on the
  // same item when rows come or go before it.
  int current = -1;

  // The index is compared as an unsigned number, so -1 becomes a huge value and is refused
  // together with those past the end. An empty list has no valid index.
  bool Valid(WPARAM index) const { return static_cast<size_t>(index) < items.size(); }
  // Returns the index where the item landed. A sorted insert ignores the index given; otherwise a
  // negative index appends, an index equal to the count also appends, and a larger one gives
  // LB_ERR. LB_ERR and CB_ERR are both -1, so combo boxes can return the result as it is.
  int Insert(int index, LPCWSTR text, bool sorted) {
    ListItem item{text ? WString(text) : WString(), 0, false};
    size_t at = items.size();
    if (sorted) {
      // Looks for the first item that sorts after the new one: "banana" goes to index 1 between
      // "Apple" and "pear", and a text equal to others goes behind them. This needs the list to be
      // in order already, which items put in by index can upset.
      at = static_cast<size_t>(std::upper_bound(items.begin(), items.end(), item,
                                                [](const ListItem& a, const ListItem& b) {
                                                  return LessNoCase(a.text, b.text);
                                                }) -
                               items.begin());
    } else if (index >= 0) {
      if (static_cast<size_t>(index) > items.size()) return LB_ERR;
      at = static_cast<size_t>(index);
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    // With item 2 chosen, an insert at 1 makes it 3, while an insert at 3 leaves it alone. With
    // none chosen, -1 is below any position and stays.
    if (current >= static_cast<int>(at)) ++current;
    return static_cast<int>(at);
  }
  // Returns the number of items left, not an index. Deleting the chosen item leaves none chosen;
  // deleting one before it moves the index down by one.
  int Delete(WPARAM index) {
    if (!Valid(index)) return LB_ERR;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (current == static_cast<int>(index))
      current = -1;
    else if (current > static_cast<int>(index))
      --current;
    return static_cast<int>(items.size());
  }
  // Searches after `start` (-1: from the top), wrapping around, for a text
  // that begins with (or, exact, equals) the one given, without regard to case.
  int Find(int start, LPCWSTR text, bool exact) const {
    if (!text || items.empty()) return LB_ERR;
    const size_t count = items.size();
    // The search begins one past the start, and the start item itself comes last. With three items
    // and start 1 the order is 2, 0, 1. Starting at the last item makes first equal to the count,
    // which the remainder below turns into 0. A start outside the list counts as the top.
    const size_t first = start < 0 || static_cast<size_t>(start) >= count ? 0 : static_cast<size_t>(start) + 1;
    for (size_t step = 0; step < count; ++step) {
      const ListItem& item = items[(first + step) % count];
      if (exact ? EqualNoCase(item.text, text) : StartsWithNoCase(item.text, text))
        return static_cast<int>((first + step) % count);
    }
    return LB_ERR;
  }
};

// The window-side state of a list box. top is the first row painted, and caret is the row last
// picked, which multiple-selection lists report as their current one.
struct ListBoxState : ControlState {
  ItemList list;
  int top = 0;
  int caret = 0;
  int itemHeight = 16;  // pixels; one height for all items (no LBS_OWNERDRAWVARIABLE here)
  int horizontalExtent = 0;  // pixels the list scrolls over sideways
};

bool MultiSelect(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Carries out a person's pick, from kUserPickItem or the keyboard. A multiple-selection list
// switches the item on or off, others make it the current one; an index outside the list or an
// LBS_NOSEL list changes nothing. The state is updated before LBN_SELCHANGE, so the parent can ask
// for the new selection in its handler.
void ListPick(HWND hwnd, ListBoxState& state, int index) {
  const DWORD style = StyleOf(hwnd);
  if (!state.list.Valid(static_cast<WPARAM>(index)) || (style & LBS_NOSEL)) return;
  if (MultiSelect(style)) {
    auto& item = state.list.items[static_cast<size_t>(index)];
    item.selected = !item.selected;
  } else {
    state.list.current = index;
  }
  state.caret = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_SELCHANGE);
}

// An owner-drawn list's owner draws the rows that show, from the top one
// down, each as tall as the item height.
void PaintListBox(HWND hwnd, const ListBoxState& state) {
  PAINTSTRUCT paint{};
  HDC hdc = BeginPaint(hwnd, &paint);
  if (hdc == nullptr) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  const bool focused = GetFocus() == hwnd;
  const bool multiple = MultiSelect(StyleOf(hwnd));
  for (int i = std::max(0, state.top); i < static_cast<int>(state.list.items.size()); ++i) {
    // Rows are placed relative to the top one: with height 16 and top 3, item 5 starts at 32. In a
    // client area 40 high the rows at 0, 16 and 32 are drawn, the last cut off, and the one at 48
    // ends the loop.
    const LONG top = static_cast<LONG>(i - state.top) * state.itemHeight;
    if (top >= client.bottom) break;
    const auto& item = state.list.items[static_cast<size_t>(i)];
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_LISTBOX;
    draw.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    draw.itemID = static_cast<UINT>(i);
    draw.itemAction = ODA_DRAWENTIRE;
    // The two kinds of list keep the selection in different places: a flag on each item, or the
    // single current index.
    const bool selected = multiple ? item.selected : i == state.list.current;
    draw.itemState = (selected ? ODS_SELECTED : 0) | (focused && i == state.caret ? ODS_FOCUS : 0) |
                     (enabled ? 0 : ODS_DISABLED);
    draw.hwndItem = hwnd;
    draw.hDC = hdc;
    draw.rcItem = RECT{0, top, client.right, top + state.itemHeight};
    draw.itemData = static_cast<ULONG_PTR>(item.data);
    // SendMessageW returns after the owner has drawn, so passing the address of a local structure
    // is all right. The owner must not keep that address.
    SendMessageW(GetParent(hwnd), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
  }
  EndPaint(hwnd, &paint);
}

}  // namespace

namespace pal::detail {

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateOf<ListBoxState>(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const DWORD style = StyleOf(hwnd);
  auto& list = state->list;
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
        PaintListBox(hwnd, *state);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case LB_ADDSTRING:
      // LBS_SORT matters for this message alone; LB_INSERTSTRING below puts the item where it is
      // told, sorted list or not.
      return list.Insert(-1, reinterpret_cast<LPCWSTR>(lParam), (style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      return list.Insert(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
    case LB_DELETESTRING:
      return list.Delete(wParam);
    case LB_RESETCONTENT:
      // Drops the items together with the current index. The row height and the horizontal extent
      // belong to the window and stay.
      list = ItemList{};
      state->top = state->caret = 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT:
      return static_cast<LRESULT>(list.items.size());
    case LB_SETITEMHEIGHT:
      // Accepts 1 to 255 pixels. The index in wParam is not looked at, since one height serves all
      // rows.
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      state->itemHeight = LOWORD(lParam);
      return 0;
    case LB_GETITEMHEIGHT:
      return state->itemHeight;
    case LB_GETCURSEL:
      // A multiple-selection list has no single choice, so it reports the caret row, or LB_ERR
      // when it is empty.
      return MultiSelect(style) ? (list.items.empty() ? LB_ERR : state->caret) : list.current;
    case LB_SETCURSEL:
      if (MultiSelect(style)) return LB_ERR;
      // Clearing the selection with -1 returns LB_ERR although it worked. Another index outside
      // the list also gives LB_ERR but leaves the selection as it was. No LBN_SELCHANGE follows,
      // because the program made the change itself.
      if (static_cast<int>(wParam) == -1) {
        list.current = -1;
        return LB_ERR;
      }
      if (!list.Valid(wParam)) return LB_ERR;
      list.current = static_cast<int>(wParam);
      state->caret = list.current;
      InvalidateRect(hwnd, nullptr, TRUE);
      return list.current;
    case LB_GETTEXT:
      return list.Valid(wParam) ? CopyOut(list.items[wParam].text, lParam) : LB_ERR;
    case LB_GETTEXTLEN:
      return list.Valid(wParam) ? static_cast<LRESULT>(list.items[wParam].text.size()) : LB_ERR;
    case LB_FINDSTRING:
      return list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
    case LB_FINDSTRINGEXACT:
      return list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), true);
    case LB_SELECTSTRING: {
      if (MultiSelect(style)) return LB_ERR;
      int index = list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
      // Moves the current index and the caret together; when no text matches, both stay where they
      // were.
      if (index != LB_ERR) list.current = state->caret = index;
      return index;
    }
    case LB_SETITEMDATA:
      if (!list.Valid(wParam)) return LB_ERR;
      list.items[wParam].data = lParam;
      return LB_OKAY;
    case LB_GETITEMDATA:
      return list.Valid(wParam) ? list.items[wParam].data : LB_ERR;
    case LB_GETSEL:
      if (!list.Valid(wParam)) return LB_ERR;
      return MultiSelect(style) ? (list.items[wParam].selected ? 1 : 0) : (list.current == static_cast<int>(wParam) ? 1 : 0);
    case LB_SETSEL:
      if (!MultiSelect(style)) return LB_ERR;
      // Here lParam holds the index and wParam the on or off value, the other way round from most
      // list messages. An index of -1 sets or clears all the items.
      if (static_cast<int>(lParam) == -1) {
        for (auto& item : list.items) item.selected = wParam != 0;
        return LB_OKAY;
      }
      if (!list.Valid(static_cast<WPARAM>(lParam))) return LB_ERR;
      list.items[static_cast<size_t>(lParam)].selected = wParam != 0;
      return LB_OKAY;
    case LB_GETSELCOUNT:
      if (!MultiSelect(style)) return LB_ERR;
      return std::count_if(list.items.begin(), list.items.end(), [](const ListItem& item) { return item.selected; });
    case LB_GETSELITEMS: {
      if (!MultiSelect(style)) return LB_ERR;
      auto out = reinterpret_cast<int*>(lParam);
      int count = 0;
      // Writes the selected indexes in ascending order and stops at the wParam entries the caller
      // has room for. With items 1, 4 and 6 selected and room for two, it writes 1 and 4 and
      // returns 2. A null buffer returns 0.
      for (size_t i = 0; i < list.items.size() && out && count < static_cast<int>(wParam); ++i)
        if (list.items[i].selected) out[count++] = static_cast<int>(i);
      return count;
    }
    case LB_SETTOPINDEX:
      if (!list.Valid(wParam)) return LB_ERR;
      state->top = static_cast<int>(wParam);
      return LB_OKAY;
    case LB_GETTOPINDEX:
      return state->top;
    case LB_SETCARETINDEX:
      if (!list.Valid(wParam)) return LB_ERR;
      state->caret = static_cast<int>(wParam);
      return LB_OKAY;
    case LB_GETCARETINDEX:
      return state->caret;
    case LB_SETHORIZONTALEXTENT:
      state->horizontalExtent = static_cast<int>(wParam);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return state->horizontalExtent;
    case kUserPickItem:
      // The focus moves before the pick, so LBN_SETFOCUS reaches the parent ahead of
      // LBN_SELCHANGE.
      SetFocus(hwnd);
      ListPick(hwnd, *state, static_cast<int>(wParam));
      return 0;
    case WM_LBUTTONDBLCLK:
      if (style & LBS_NOTIFY) NotifyParent(hwnd, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      if (MultiSelect(style) || list.items.empty()) return 0;
      const int last = static_cast<int>(list.items.size()) - 1;
      // With nothing chosen, current is -1 and both Down and Up lead to item 0. At the first or
      // last row next equals current, so holding the key there sends no further LBN_SELCHANGE.
      // Multiple-selection lists do not react to these keys.
      int next = list.current;
      if (wParam == VK_DOWN) next = std::min(list.current + 1, last);
      if (wParam == VK_UP) next = std::max(list.current - 1, 0);
      if (wParam == VK_HOME) next = 0;
      if (wParam == VK_END) next = last;
      if (next != list.current) ListPick(hwnd, *state, next);
      return 0;
    }
    case WM_SETFOCUS:
      NotifyParent(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      NotifyParent(hwnd, LBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::detail

namespace {

constexpr DWORD kComboTypeMask = 0x0003;

// The frame around the selection field and the drop-down button's width.
constexpr int kComboBorder = 3;
// Used with the border above to split the control into field and button; painting, the edit
// field's place and GetComboBoxInfo all take their rectangles from it.
constexpr int kComboButtonWidth = 17;

// The combo box holds the items itself; its pop-up list window has no copy and reads them from
// here when it paints. field and listWindow stay null for kinds that have no such part, so code
// checks them before use.
struct ComboState : ControlState {
  ItemList list;
  bool dropped = false;
  HWND listWindow = nullptr;  // the drop-down list, a pop-up shown while dropped
  HWND field = nullptr;       // the edit field of a combo box with one
  bool settingField = false;  // the combo box itself is writing the field
  int fieldHeight = 18;       // the selection field's item height
  int itemHeight = 16;        // the list's item height
  int droppedWidth = 0;       // the list's least width; 0: the control's
  int minVisible = 30;        // rows the opened list shows at least
};

// The drop-down list's own window knows its combo box.
struct ComboListState : ControlState {
  // Null until the combo box's WM_CREATE fills it in; a paint before that draws no rows.
  HWND combo = nullptr;
};

// Both CBS_SIMPLE and CBS_DROPDOWN have an edit field. CBS_DROPDOWNLIST shows only the text of its
// chosen item.
bool HasEdit(DWORD style) { return (style & kComboTypeMask) != CBS_DROPDOWNLIST; }
bool IsOwnerDrawn(DWORD style) { return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }

// In client coordinates, one pixel inside the right, top and bottom edges. For a 100 by 24 client
// area this is 82 to 99 across and 1 to 23 down. A simple combo box has no button and gets an
// empty rectangle; the lower bounds keep a very small control from producing negative edges.
RECT ComboButtonRect(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  if ((StyleOf(hwnd) & kComboTypeMask) == CBS_SIMPLE) return RECT{};
  return RECT{std::max<LONG>(0, client.right - 1 - kComboButtonWidth), 1, std::max<LONG>(0, client.right - 1),
              std::max<LONG>(1, client.bottom - 1)};
}

// The part left of the button, inside the frame. For the same 100 by 24 area it runs from 3 to 81
// across and 3 to 21 down; a simple combo box has no button and reaches 97.
RECT ComboFieldRect(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  const RECT button = ComboButtonRect(hwnd);
  const LONG right = (StyleOf(hwnd) & kComboTypeMask) == CBS_SIMPLE ? client.right - kComboBorder : button.left - 1;
  return RECT{kComboBorder, kComboBorder, std::max<LONG>(kComboBorder, right),
              std::max<LONG>(kComboBorder, client.bottom - kComboBorder)};
}

// The combo box's text, kept in its edit field too when it has one; the
// owner hears nothing of text the combo box writes itself.
void SetComboText(HWND hwnd, ComboState& state, const WString& text) {
  StoreText(hwnd, text);
  if (state.field == nullptr || !IsWindow(state.field)) return;
  // The edit sends EN_UPDATE and EN_CHANGE while WM_SETTEXT is still being handled, and
  // OnFieldCommand drops them while this flag is set. It must be cleared right after the call, or
  // later typing would go unreported.
  state.settingField = true;
  SendMessageW(state.field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  state.settingField = false;
}

// Makes an item current and shows its text; -1 chooses none and empties the text. The index must
// be -1 or valid, which the callers check first. Nothing is sent to the owner from here: callers
// acting for a person send CBN_SELCHANGE themselves, and those acting for the program do not.
void ComboSelect(HWND hwnd, ComboState& state, int index) {
  state.list.current = index;
  SetComboText(hwnd, state, index >= 0 ? state.list.items[static_cast<size_t>(index)].text : WString());
  InvalidateRect(hwnd, nullptr, TRUE);
}


// Places the list below the control, as wide as the control or the
// dropped width, as tall as its rows (at most the least visible count).
void PlaceComboList(HWND hwnd, const ComboState& state) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  const int width = std::max<int>(state.droppedWidth, rect.right - rect.left);
  // Five items give 5 rows, forty give the 30 of the default minVisible, and an empty list still
  // gets one row.
  const int rows = std::max(1, std::min(static_cast<int>(state.list.items.size()), state.minVisible));
  // The window rectangle is in screen coordinates, as a pop-up needs. SWP_NOACTIVATE keeps the
  // focus and the activation where they are.
  SetWindowPos(state.listWindow, nullptr, rect.left, rect.bottom, width, rows * state.itemHeight + 2,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void ComboDrop(HWND hwnd, ComboState& state, bool drop) {
  // Asking for the state it is already in does nothing, so the owner gets one CBN_DROPDOWN for
  // each opening and one CBN_CLOSEUP for each closing. A simple combo box has no list to open.
  if (state.dropped == drop || (StyleOf(hwnd) & kComboTypeMask) == CBS_SIMPLE) return;
  // Set before CBN_DROPDOWN goes out, so a handler that asks for the list to be shown again
  // returns at the check above.
  state.dropped = drop;
  if (drop) NotifyParent(hwnd, CBN_DROPDOWN);
  // The owner may have widened the list on CBN_DROPDOWN; a person sees it
  // open with its items drawn.
  if (state.listWindow != nullptr && IsWindow(state.listWindow)) {
    if (drop) {
      PlaceComboList(hwnd, state);
      ShowWindow(state.listWindow, SW_SHOWNA);
      InvalidateRect(state.listWindow, nullptr, TRUE);
      UpdateWindow(state.listWindow);
    } else {
      ShowWindow(state.listWindow, SW_HIDE);
    }
  }
  if (!drop) NotifyParent(hwnd, CBN_CLOSEUP);
}

// What the field tells its combo box, told on to the owner as the combo
// box's own notifications.
LRESULT OnFieldCommand(HWND hwnd, ComboState& state, WORD code) {
  switch (code) {
    case EN_UPDATE:
    case EN_CHANGE:
      if (state.settingField) return 0;
      // The typed text is copied to the combo box before the owner is told, so an owner that reads
      // the combo box's text in its handler sees what was typed. The chosen list item is not
      // changed by typing.
      StoreText(hwnd, TextOf(state.field));
      NotifyParent(hwnd, code == EN_UPDATE ? CBN_EDITUPDATE : CBN_EDITCHANGE);
      return 0;
    case EN_SETFOCUS:
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case EN_KILLFOCUS:
      // Focus moving from the field to the combo box itself is not a departure, as the combo box
      // passes it straight back. Otherwise the list closes before CBN_KILLFOCUS is sent.
      if (GetFocus() != hwnd) {
        ComboDrop(hwnd, state, false);
        NotifyParent(hwnd, CBN_KILLFOCUS);
      }
      return 0;
    default:
      return 0;
  }
}

// A person's pick of a list item: a drop-down list opens and takes the
// choice (CBN_DROPDOWN, then CBN_SELCHANGE when the item is another, then
// CBN_SELENDOK), then closes (CBN_CLOSEUP).
void ComboPick(HWND hwnd, ComboState& state, int index) {
  if (!state.list.Valid(static_cast<WPARAM>(index))) return;
  const bool simple = (StyleOf(hwnd) & kComboTypeMask) == CBS_SIMPLE;
  SetFocus(hwnd);
  // A simple combo box has no opening or closing to report, so CBN_SELCHANGE is the one selection
  // notification it sends here, even for the item already chosen.
  if (simple) {
    ComboSelect(hwnd, state, index);
    NotifyParent(hwnd, CBN_SELCHANGE);
    return;
  }
  ComboDrop(hwnd, state, true);
  // Compared after the list opens, since the owner may change the selection on CBN_DROPDOWN, and
  // before ComboSelect overwrites the old index.
  const bool changed = state.list.current != index;
  ComboSelect(hwnd, state, index);
  if (changed) NotifyParent(hwnd, CBN_SELCHANGE);
  NotifyParent(hwnd, CBN_SELENDOK);
  ComboDrop(hwnd, state, false);
}

// Sends the owner WM_DRAWITEM for one item of an owner-drawn combo box.
void DrawComboItem(HWND combo, HDC hdc, int index, const RECT& rect, UINT itemState, ULONG_PTR data) {
  // Used for both the selection field and the rows of the pop-up list. hwndItem and the id name
  // the combo box in both cases, as that is the control the owner knows; the ODS_COMBOBOXEDIT flag
  // tells the field from a row.
  DRAWITEMSTRUCT draw{};
  draw.CtlType = ODT_COMBOBOX;
  draw.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
  // An index of -1 arrives as the largest unsigned value, which tells the owner there is no item
  // to draw.
  draw.itemID = static_cast<UINT>(index);
  draw.itemAction = ODA_DRAWENTIRE;
  draw.itemState = itemState | (IsWindowEnabled(combo) ? 0 : ODS_DISABLED);
  draw.hwndItem = combo;
  draw.hDC = hdc;
  draw.rcItem = rect;
  draw.itemData = data;
  SendMessageW(GetParent(combo), WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
}

// The selection field of an owner-drawn combo box: its owner draws the
// current item (index -1 for none).
void PaintComboField(HWND hwnd, ComboState& state) {
  PAINTSTRUCT paint{};
  HDC hdc = BeginPaint(hwnd, &paint);
  if (hdc == nullptr) return;
  const int current = state.list.current;
  // With no item chosen there is no data to look up, so the owner gets 0 beside the index of -1.
  const ULONG_PTR data = current >= 0 ? static_cast<ULONG_PTR>(state.list.items[static_cast<size_t>(current)].data) : 0;
  // The field is highlighted only while the combo box has the focus and its list is closed.
  const UINT focus = GetFocus() == hwnd && !state.dropped ? ODS_SELECTED | ODS_FOCUS : 0;
  DrawComboItem(hwnd, hdc, current, ComboFieldRect(hwnd), ODS_COMBOBOXEDIT | focus, data);
  EndPaint(hwnd, &paint);
}

// Asks the owner of an owner-drawn combo box for two heights, index -1 for the selection field and
// 0 for the list rows. The second question is asked even though no item exists yet, and its answer
// holds for all rows. It runs once, from WM_CREATE, so a parent must be ready for it while the
// control is being created.
void MeasureComboItems(HWND hwnd, ComboState& state) {
  for (int index : {-1, 0}) {
    // The height is filled in with the present one, so a parent that leaves the structure alone
    // keeps the default. Answers outside 1 to 255 are ignored.
    MEASUREITEMSTRUCT measure{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(index), 0,
                              static_cast<UINT>(index < 0 ? state.fieldHeight : state.itemHeight), 0};
    SendMessageW(GetParent(hwnd), WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
    if (measure.itemHeight > 0 && measure.itemHeight < 256)
      (index < 0 ? state.fieldHeight : state.itemHeight) = static_cast<int>(measure.itemHeight);
  }
}

}  // namespace

namespace pal::detail {

// The drop-down list of a combo box: its rows are the combo box's items,
// drawn by the combo box's owner when the combo box is owner-drawn.
LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* list = StateOf<ComboListState>(hwnd);
  // Painting is the only thing this window does itself; picks reach the combo box through
  // kUserPickItem.
  if (!list || msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
  PAINTSTRUCT paint{};
  HDC hdc = BeginPaint(hwnd, &paint);
  if (hdc == nullptr) return 0;
  HWND combo = list->combo;
  // The rows are read from the combo box at each paint, so items added or removed since the last
  // one need no copying here. IsWindow guards against a combo box that is not set yet or has gone.
  auto* state = IsWindow(combo) ? StateOf<ComboState>(combo) : nullptr;
  if (state != nullptr && IsOwnerDrawn(StyleOf(combo))) {
    RECT client{};
    GetClientRect(hwnd, &client);
    for (size_t i = 0; i < state->list.items.size(); ++i) {
      // Rows start one pixel down: with height 16, item 0 is at 1 and item 2 at 33. The list does
      // not scroll, so the item number alone gives the place.
      const LONG top = 1 + static_cast<LONG>(i) * state->itemHeight;
      const RECT row{1, top, client.right - 1, top + state->itemHeight};
      const UINT selected = static_cast<int>(i) == state->list.current ? ODS_SELECTED : 0;
      DrawComboItem(combo, hdc, static_cast<int>(i), row, selected,
                    static_cast<ULONG_PTR>(state->list.items[i].data));
    }
  }
  // Reached even when no row was drawn, because BeginPaint must be matched by EndPaint.
  EndPaint(hwnd, &paint);
  return 0;
}

}  // namespace pal::detail

BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO pcbi) {
  WCHAR name[16] = {};
  // The null check comes first because the size field is read through the pointer. Callers must
  // fill in cbSize before the call. The class name is checked so that StateOf is not asked to give
  // a combo box state to some other window.
  if (pcbi == nullptr || pcbi->cbSize != sizeof(COMBOBOXINFO) || !IsWindow(hwndCombo) ||
      GetClassNameW(hwndCombo, name, 16) == 0 || !EqualNoCase(name, u"ComboBox")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* state = StateOf<ComboState>(hwndCombo);
  if (!state) return FALSE;
  pcbi->rcItem = ComboFieldRect(hwndCombo);
  pcbi->rcButton = ComboButtonRect(hwndCombo);
  // A simple combo box has no button, so it is reported as invisible; otherwise the button counts
  // as pressed while the list is open.
  pcbi->stateButton = (StyleOf(hwndCombo) & kComboTypeMask) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE
                      : state->dropped                                    ? STATE_SYSTEM_PRESSED
                                                                          : 0;
  pcbi->hwndCombo = hwndCombo;
  pcbi->hwndItem = state->field;
  pcbi->hwndList = state->listWindow;
  return TRUE;
}

namespace pal::detail {

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateOf<ComboState>(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const DWORD style = StyleOf(hwnd);
  auto& list = state->list;
  switch (msg) {
    case WM_NCCREATE:
      DefWindowProcW(hwnd, msg, wParam, lParam);
      // A drop-down list may show only the text of an item, and no item exists at creation, so the
      // window name given by the program is cleared again.
      if (!HasEdit(style)) StoreText(hwnd, {});
      return TRUE;
    case WM_CREATE: {
      if ((style & kComboTypeMask) != CBS_SIMPLE) {
        // Created hidden and without size; PlaceComboList gives it its place each time it opens.
        // Simple combo boxes skip this, so their listWindow stays null.
        state->listWindow = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", nullptr, WS_POPUP | WS_BORDER, 0, 0, 0,
                                            0, hwnd, nullptr, nullptr, nullptr);
        // The pop-up needs the way back to its combo box to find the items. StateOf makes the
        // pop-up's state here if it does not exist yet.
        if (auto* list = state->listWindow ? StateOf<ComboListState>(state->listWindow) : nullptr) list->combo = hwnd;
      }
      if (IsOwnerDrawn(style)) MeasureComboItems(hwnd, *state);
      if (HasEdit(style)) {
        const RECT field = ComboFieldRect(hwnd);
        const DWORD fieldStyle = WS_CHILD | WS_VISIBLE | ((style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
        // The field's handle is stored only after CreateWindowExW returns, so notifications sent
        // during its creation do not pass the check in WM_COMMAND.
        state->field = CreateWindowExW(0, u"Edit", nullptr, fieldStyle, field.left, field.top, field.right - field.left,
                                       field.bottom - field.top, hwnd,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboFieldId)), nullptr, nullptr);
      }
      return 0;
    }
    case WM_COMMAND:
      if (state->field != nullptr && reinterpret_cast<HWND>(lParam) == state->field)
        return OnFieldCommand(hwnd, *state, HIWORD(wParam));
      return 0;
    case WM_DESTROY:
      // The list is a pop-up, not a child, so it is closed explicitly. Clearing the handle
      // afterwards makes a late ComboDrop skip the window.
      if (state->listWindow != nullptr && IsWindow(state->listWindow)) DestroyWindow(state->listWindow);
      state->listWindow = nullptr;
      return 0;
    case WM_PAINT:
      if (IsOwnerDrawn(style)) {
        PaintComboField(hwnd, *state);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case CB_SETITEMHEIGHT: {
      const int index = static_cast<int>(wParam);
      // Index -1 stands for the selection field; 0 or any valid index sets the one height that all
      // rows share. Index 0 is accepted even while the list is empty, so a program can set the
      // height before it adds items.
      if (lParam <= 0 || lParam >= 256 || (index != -1 && index != 0 && !list.Valid(wParam))) return CB_ERR;
      (index == -1 ? state->fieldHeight : state->itemHeight) = static_cast<int>(lParam);
      return 0;
    }
    case CB_GETITEMHEIGHT: {
      const int index = static_cast<int>(wParam);
      if (index != -1 && index != 0 && !list.Valid(wParam)) return CB_ERR;
      return index == -1 ? state->fieldHeight : state->itemHeight;
    }
    case CB_SETDROPPEDWIDTH: {
      if (static_cast<int>(wParam) < 0) return CB_ERR;
      state->droppedWidth = static_cast<int>(wParam);
      RECT rect{};
      GetWindowRect(hwnd, &rect);
      // Returns the width the list will really have, not the value just set: a setting of 50 on a
      // control 120 wide gives 120.
      return std::max<LRESULT>(state->droppedWidth, rect.right - rect.left);
    }
    case CB_GETDROPPEDWIDTH: {
      RECT rect{};
      GetWindowRect(hwnd, &rect);
      return std::max<LRESULT>(state->droppedWidth, rect.right - rect.left);
    }
    case CB_SETMINVISIBLE:
      if (static_cast<int>(wParam) <= 0) return FALSE;
      state->minVisible = static_cast<int>(wParam);
      return TRUE;
    case CB_GETMINVISIBLE:
      return state->minVisible;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (HasEdit(style) ? DLGC_HASSETSEL : 0);
    case WM_SETTEXT: {
      if (HasEdit(style)) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // The text is free here and need not match an item; the current index stays as it is.
        SetComboText(hwnd, *state, text != nullptr ? WString(text) : WString());
        return TRUE;
      }
      // A drop-down list shows only its items: the text selects one.
      int index = list.Find(-1, reinterpret_cast<LPCWSTR>(lParam), true);
      // An unknown text, or a null one, is refused and the shown item stays.
      if (index == CB_ERR) return CB_ERR;
      ComboSelect(hwnd, *state, index);
      return TRUE;
    }
    case CB_ADDSTRING:
      return list.Insert(-1, reinterpret_cast<LPCWSTR>(lParam), (style & CBS_SORT) != 0);
    case CB_INSERTSTRING:
      return list.Insert(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
    case CB_DELETESTRING: {
      // Remembered before the deletion, because Delete sets the index to -1 when the chosen item
      // goes. A drop-down list then clears its text, while a combo box with an edit keeps what
      // stands in the field.
      const int current = list.current;
      const int result = list.Delete(wParam);
      if (result != CB_ERR && current == static_cast<int>(wParam) && !HasEdit(style)) StoreText(hwnd, {});
      return result;
    }
    case CB_RESETCONTENT:
      list = ItemList{};
      SetComboText(hwnd, *state, {});
      return CB_OKAY;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(list.items.size());
    case CB_GETCURSEL:
      return list.current;
    case CB_SETCURSEL:
      // An index outside the list clears the selection here, where a list box would keep it. The
      // owner gets no CBN_SELCHANGE for a change the program made.
      if (static_cast<int>(wParam) == -1 || !list.Valid(wParam)) {
        ComboSelect(hwnd, *state, -1);
        return CB_ERR;
      }
      ComboSelect(hwnd, *state, static_cast<int>(wParam));
      return list.current;
    case CB_GETLBTEXT:
      return list.Valid(wParam) ? CopyOut(list.items[wParam].text, lParam) : CB_ERR;
    case CB_GETLBTEXTLEN:
      return list.Valid(wParam) ? static_cast<LRESULT>(list.items[wParam].text.size()) : CB_ERR;
    case CB_FINDSTRING:
      return list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
    case CB_FINDSTRINGEXACT:
      return list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), true);
    case CB_SELECTSTRING: {
      int index = list.Find(static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam), false);
      if (index != CB_ERR) ComboSelect(hwnd, *state, index);
      return index;
    }
    case CB_SETITEMDATA:
      if (!list.Valid(wParam)) return CB_ERR;
      list.items[wParam].data = lParam;
      return CB_OKAY;
    case CB_GETITEMDATA:
      return list.Valid(wParam) ? list.items[wParam].data : CB_ERR;
    case CB_SHOWDROPDOWN:
      ComboDrop(hwnd, *state, wParam != 0);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return state->dropped ? TRUE : FALSE;
    case CB_LIMITTEXT:
      if (!HasEdit(style)) return CB_ERR;
      // The limit is enforced by the edit field, which checks it as text is typed.
      if (state->field != nullptr) SendMessageW(state->field, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case kUserPickItem:
      ComboPick(hwnd, *state, static_cast<int>(wParam));
      return 0;
    case WM_CHAR: {
      const WCHAR c = static_cast<WCHAR>(wParam);
      if (!HasEdit(style)) {
        // A key in a drop-down list selects the next item that begins with it.
        WCHAR prefix[2] = {c, 0};
        // The search starts behind the current item, so pressing the same key again goes on to the
        // next match. With Apple, Avocado and Banana and Apple chosen, "a" goes to Avocado and a
        // second "a" wraps back to Apple.
        int index = list.Find(list.current, prefix, false);
        // When the chosen item is the sole match, the search comes round to it again, and no
        // change is reported.
        if (index != CB_ERR && index != list.current) {
          ComboSelect(hwnd, *state, index);
          NotifyParent(hwnd, CBN_SELCHANGE);
        }
        return 0;
      }
      // Typing goes to the field.
      return state->field != nullptr ? SendMessageW(state->field, msg, wParam, lParam) : 0;
    }
    case CB_SETEDITSEL: {
      if (!HasEdit(style)) return CB_ERR;
      // Read as signed 16-bit values so that 0xFFFF becomes -1, which EM_SETSEL treats specially:
      // a start of 0 with an end of -1 selects the whole field.
      const auto start = static_cast<SHORT>(LOWORD(lParam));
      const auto end = static_cast<SHORT>(HIWORD(lParam));
      if (state->field != nullptr) SendMessageW(state->field, EM_SETSEL, static_cast<WPARAM>(start), end);
      return TRUE;
    }
    case WM_KEYDOWN: {
      if (list.items.empty()) return 0;
      const int last = static_cast<int>(list.items.size()) - 1;
      // Also serves the Up and Down keys passed on by the edit field. It works with the list open
      // or closed; with nothing chosen either key picks item 0, and at the ends no notification is
      // sent.
      int next = list.current;
      if (wParam == VK_DOWN) next = std::min(list.current + 1, last);
      if (wParam == VK_UP) next = std::max(list.current - 1, 0);
      if (next != list.current && next >= 0) {
        ComboSelect(hwnd, *state, next);
        NotifyParent(hwnd, CBN_SELCHANGE);
      }
      return 0;
    }
    case WM_SETFOCUS:
      // The field takes the focus; it tells the owner.
      if (state->field != nullptr && IsWindow(state->field)) {
        // The field then sends EN_SETFOCUS, which OnFieldCommand turns into CBN_SETFOCUS.
        // Returning here keeps the owner from hearing it twice.
        SetFocus(state->field);
        return 0;
      }
      NotifyParent(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // wParam names the window that gets the focus. Handing it to the combo box's own field is an
      // inner move that the owner need not hear about.
      if (state->field != nullptr && reinterpret_cast<HWND>(wParam) == state->field) return 0;
      ComboDrop(hwnd, *state, false);
      NotifyParent(hwnd, CBN_KILLFOCUS);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::detail

// Scroll bars ----------------------------------------------------------------------------------

namespace {

// The range is inclusive at both ends, and each message that changes the range, page or position
// calls Clamp before it returns.
struct ScrollState : ControlState {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int track = 0;

  // The last position at which a full page still fits. With a range of 0 to 100 and a page of 10
  // it is 91, where the page covers 91 to 100. A page of 0 or 1 allows the full range, and a page
  // larger than the range leaves min.
  int Highest() const { return page > 1 ? std::max(min, max - static_cast<int>(page) + 1) : max; }
  // std::clamp needs its lower bound not to exceed the upper one, so the upper bound is raised to
  // min for a range given the wrong way round.
  void Clamp() { pos = std::clamp(pos, min, std::max(min, Highest())); }
};

}  // namespace

namespace pal::detail {

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = StateOf<ScrollState>(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case SBM_SETPOS: {
      // The answer is the position before the change; the new one may differ from the one asked
      // for, so a program that needs it must read it back.
      const int previous = state->pos;
      state->pos = static_cast<int>(wParam);
      state->Clamp();
      return previous;
    }
    case SBM_GETPOS:
      return state->pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int previous = state->pos;
      state->min = static_cast<int>(wParam);
      state->max = static_cast<int>(lParam);
      // A new range can leave the position outside it, so it is pulled in at once: position 80
      // becomes 50 when the range shrinks to 0 to 50 with no page.
      state->Clamp();
      return previous;
    }
    case SBM_GETRANGE:
      if (wParam) *reinterpret_cast<int*>(wParam) = state->min;
      if (lParam) *reinterpret_cast<int*>(lParam) = state->max;
      return 0;
    case SBM_SETSCROLLINFO: {
      auto info = reinterpret_cast<LPCSCROLLINFO>(lParam);
      if (!info) return state->pos;
      // Only the parts named in fMask change. The range is taken first because the page is bounded
      // by it, and the position is limited last because it depends on both. With a range of 0 to
      // 100, a page of 500 is cut to 101.
      if (info->fMask & SIF_RANGE) {
        state->min = info->nMin;
        state->max = info->nMax;
      }
      if (info->fMask & SIF_PAGE) state->page = std::min<UINT>(info->nPage, static_cast<UINT>(state->max - state->min + 1));
      if (info->fMask & SIF_POS) state->pos = info->nPos;
      state->Clamp();
      // Unlike SBM_SETPOS, this returns the position now in force: asking for 99 with a range of 0
      // to 100 and a page of 10 returns 91.
      return state->pos;
    }
    case SBM_GETSCROLLINFO: {
      auto info = reinterpret_cast<LPSCROLLINFO>(lParam);
      if (!info) return FALSE;
      // Writes just the members the caller asked for in fMask and leaves the others untouched.
      if (info->fMask & SIF_RANGE) {
        info->nMin = state->min;
        info->nMax = state->max;
      }
      if (info->fMask & SIF_PAGE) info->nPage = state->page;
      if (info->fMask & SIF_POS) info->nPos = state->pos;
      if (info->fMask & SIF_TRACKPOS) info->nTrackPos = state->track;
      return TRUE;
    }
    case WM_KEYDOWN: {
      // The bar only asks: its parent moves it (SBM_SETPOS) as it sees fit.
      WORD request = 0xFFFF;
      switch (wParam) {
        case VK_UP: case VK_LEFT: request = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: request = SB_LINEDOWN; break;
        case VK_PRIOR: request = SB_PAGEUP; break;
        case VK_NEXT: request = SB_PAGEDOWN; break;
        case VK_HOME: request = SB_TOP; break;
        case VK_END: request = SB_BOTTOM; break;
        default: return 0;
      }
      // The bar's own style decides which of the two scroll messages the parent gets.
      const UINT scroll = (StyleOf(hwnd) & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
      HWND parent = GetParent(hwnd);
      SendMessageW(parent, scroll, MAKEWPARAM(request, 0), reinterpret_cast<LPARAM>(hwnd));
      // Each key press is a complete scroll, so the end is reported right after the request.
      // lParam carries the bar's handle, which lets a parent tell several bars apart.
      SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace pal::detail

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw) {
  (void)redraw;
  // Works only for a scroll bar control, where hwnd is the bar itself. The bars in a window's
  // frame have no state here, so they report 0.
  if (nBar != SB_CTL) return 0;
  return static_cast<int>(SendMessageW(hwnd, SBM_SETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (nBar != SB_CTL) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  // The result comes from the bar: TRUE when the structure was filled, FALSE when the pointer was
  // null.
  return static_cast<BOOL>(SendMessageW(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(lpsi)));
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  (void)bRedraw;
  if (nBar != SB_CTL) return 0;
  // A negative position survives the trip through WPARAM because the bar converts it back to int.
  // The return value is the previous position.
  return static_cast<int>(SendMessageW(hWnd, SBM_SETPOS, static_cast<WPARAM>(nPos), 0));
}

int GetScrollPos(HWND hWnd, int nBar) {
  if (nBar != SB_CTL) return 0;
  return static_cast<int>(SendMessageW(hWnd, SBM_GETPOS, 0, 0));
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  (void)bRedraw;
  if (nBar != SB_CTL) {
    SetLastError(ERROR_NO_SCROLLBARS);
    return FALSE;
  }
  // The bar may move its position to fit the new range; its answer, the old position, is dropped
  // here.
  SendMessageW(hWnd, SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
  return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // For the bars of a window's frame, showing is a matter of style bits on the window. SB_CTL
  // means the window is itself a scroll bar, so it is shown or hidden as a whole and its style
  // bits are not edited here.
  DWORD bits = 0;
  switch (wBar) {
    case SB_HORZ: bits = WS_HSCROLL; break;
    case SB_VERT: bits = WS_VSCROLL; break;
    case SB_BOTH: bits = WS_HSCROLL | WS_VSCROLL; break;
    case SB_CTL: ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE); return TRUE;
    default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE));
  const DWORD wanted = bShow ? (style | bits) : (style & ~bits);
  // The style is written only when a bit really changes, so repeated calls cause no needless style
  // change.
  if (wanted != style) SetWindowLongPtrW(hWnd, GWL_STYLE, static_cast<LONG_PTR>(wanted));
  return TRUE;
}
