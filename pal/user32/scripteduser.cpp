/*
 * Plays a person at the keyboard and mouse for dialogs that run without a screen. RunModalLoop
 * empties the thread's queue first; when nothing is left it lets the thread's scripted user act,
 * which plays the first scene whose caption fits or presses Cancel. Scenes call the action
 * methods, which check that the control could be used, post input to it and pump the queue until
 * it is handled, then log the action or the reason it was refused. Popup menus and the file,
 * colour and font choices are answered from queues filled beforehand, and an empty queue means the
 * user dismissed them.
 */
#include "pal/user32/scripteduser.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "pal/base/utf.h"
#include <commctrl.h>
#include <prsht.h>
#include <winbase.h>
#include "pal/user32/window_internal.h"

namespace pal {
namespace {

// Kept per thread, so a user set on one thread is not seen by a loop on another. Nothing here
// deletes it; whoever sets it keeps it alive while it is set.
thread_local ScriptedUser* t_user = nullptr;

WString ClassOf(HWND hwnd) {
  WCHAR name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

// Compares class names without regard to case, but for ASCII letters only: tolower is not defined
// for values outside the range of unsigned char, so wider characters are compared as they are.
bool ClassIs(HWND hwnd, WStringView name) {
  WString own = ClassOf(hwnd);
  return own.size() == name.size() &&
         std::equal(own.begin(), own.end(), name.begin(), [](WCHAR a, WCHAR b) {
           return (a < 128 ? std::tolower(a) : a) == (b < 128 ? std::tolower(b) : b);
         });
}

WString TextOf(HWND hwnd) {
  // One extra place for the terminator. The length is only an upper bound, since a window may
  // report more than it copies, so the string is cut to the count GetWindowTextW returns: a
  // reported 99 with 3 copied ends as 3 characters.
  WString text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Lets a caption be named as it is read on the screen: "&Apply" and "Apply" compare equal once
// both have gone through here.
WString WithoutMnemonics(WStringView text) {
  WString plain;
  for (WCHAR c : text)
    if (c != u'&') plain.push_back(c);
  return plain;
}

// Gives the control's id and, when it has one, its text, as in 5 "OK". Actions call this before
// they send any input, because the input may destroy the control and its text with it.
std::string Describe(HWND control) {
  if (!IsWindow(control)) return "(no window)";
  std::string out = std::to_string(GetDlgCtrlID(control));
  WString text = TextOf(control);
  if (!text.empty()) out += " \"" + utf::ToUtf8(text) + "\"";
  return out;
}

// Takes what the actions posted through the root's dialog handling.
void Pump(HWND root) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit message belongs to the loop that called the scene, so it is posted again with its
      // code and the pump stops. Swallowing it would leave the outer loop running.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // The root is checked for every message, since handling the one before may have destroyed it.
    // Messages that the dialog handling does not take, or all of them when there is no root, are
    // dispatched directly.
    if (!root || !IsWindow(root) || !IsDialogMessageW(root, &msg)) DispatchMessageW(&msg);
  }
}

// GetAncestor gives null for a handle that is no longer a window; the control itself then serves
// as the root, and Pump falls back to plain dispatch.
HWND RootOf(HWND control) {
  HWND root = GetAncestor(control, GA_ROOT);
  return root ? root : control;
}

// What a person's hand does: the message goes to the control's queue and
// comes back through the modal loop's dialog handling.
void Input(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
  PostMessageW(control, msg, wParam, lParam);
  Pump(RootOf(control));
}

void Key(HWND control, UINT key) {
  Input(control, WM_KEYDOWN, key, 1);
  // The low word is a repeat count of 1, and the two top bits mark a key that was down and is now
  // released.
  Input(control, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
}

// The cursor goes where the hand is: at a point of the control's client area.
void PlaceCursor(HWND control, POINT at) {
  ClientToScreen(control, &at);
  SetCursorPos(at.x, at.y);
}

// The mouse is reported over the control and the cursor placed before the button goes down, so a
// handler that asks for the cursor position finds the click point. The release is queued after the
// press has been handled in full, and its key state is 0 because the button is up by then.
void MouseClick(HWND control, POINT at) {
  pal::detail::MouseMovedTo(control);
  PlaceCursor(control, at);
  Input(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  Input(control, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

// The key a character is typed with on a US keyboard; 0 for one that only
// an input method gives (it comes as a character alone).
UINT VirtualKeyOf(WCHAR c) {
  // Letters share one key whatever their case: 'b' and 'B' both give 0x42.
  if (c >= u'a' && c <= u'z') return static_cast<UINT>(c - u'a' + u'A');
  if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ') return c;
  switch (c) {
    case u'.': return 0xBE;  // VK_OEM_PERIOD
    case u',': return 0xBC;  // VK_OEM_COMMA
    case u'-': return 0xBD;  // VK_OEM_MINUS
    default: return 0;
  }
}

// A client area of 120 by 24 gives the point 60,12, in client coordinates as the mouse messages
// need it.
POINT Centre(HWND control) {
  RECT rect{};
  GetClientRect(control, &rect);
  return POINT{(rect.right - rect.left) / 2, (rect.bottom - rect.top) / 2};
}

// Searches the descendants of root, not root itself. The first visible match in window order is
// returned at once; the first hidden one is remembered and returned only when no visible one turns
// up, so a control on a hidden page does not shadow its visible twin.
HWND FindBy(HWND root, const std::function<bool(HWND)>& match) {
  // Depth-first over the tree with an explicit stack; a visible match wins.
  HWND hidden = nullptr;
  std::vector<std::pair<HWND, int>> stack;
  for (HWND child = GetWindow(root, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) stack.emplace_back(child, 0);
  // The stack hands out its last entry first, so siblings are pushed in reverse to be visited in
  // window order. The children below are pushed in reverse for the same reason.
  std::reverse(stack.begin(), stack.end());
  while (!stack.empty()) {
    auto [hwnd, depth] = stack.back();
    stack.pop_back();
    if (match(hwnd)) {
      if (IsWindowVisible(hwnd)) return hwnd;
      if (!hidden) hidden = hwnd;
    }
    // Windows nested deeper than this are not searched, which bounds the walk. The root's own
    // children count as depth 0.
    if (depth >= 32) continue;
    std::vector<HWND> children;
    for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return hidden;
}

// Accepts the tab control itself or a window that contains it. A property sheet answers
// PSM_GETTABCONTROL; when the answer is not a live window, the tree below is searched by class.
HWND TabControlOf(HWND sheetOrTab) {
  if (ClassIs(sheetOrTab, WC_TABCONTROLW)) return sheetOrTab;
  HWND tab = reinterpret_cast<HWND>(SendMessageW(sheetOrTab, PSM_GETTABCONTROL, 0, 0));
  if (tab && IsWindow(tab)) return tab;
  return FindBy(sheetOrTab, [](HWND hwnd) { return ClassIs(hwnd, WC_TABCONTROLW); });
}

}  // namespace

// Hands back the user set before, so a caller can restore it when its own is done. Passing null
// takes the user away.
ScriptedUser* SetScriptedUser(ScriptedUser* user) { return std::exchange(t_user, user); }

ScriptedUser* GetScriptedUser() { return t_user; }

// A scene is played once. An empty caption fits whichever dialog asks next, so the order of
// registration matters when such a scene stands before a named one.
void ScriptedUser::OnDialog(WString caption, Scene scene) {
  m_scenes.push_back(DialogScene{std::move(caption), std::move(scene)});
}

void ScriptedUser::OnMenu(MenuScene scene) { m_menuScenes.push_back(std::move(scene)); }

void ScriptedUser::ChooseFile(WString path) { m_fileChoices.push_back(std::move(path)); }

// Choices are used up in the order they were queued. With none left the answer is false, the
// dialog counts as cancelled, and path keeps the value it had.
bool ScriptedUser::TakeFileChoice(WString& path) {
  if (m_fileChoices.empty()) {
    m_log.push_back("file dialog: cancel");
    return false;
  }
  path = std::move(m_fileChoices.front());
  m_fileChoices.pop_front();
  m_log.push_back("file dialog: choose " + pal::utf::ToUtf8(path));
  return true;
}

bool ScriptedUser::TakeColorChoice(COLORREF& color) {
  if (m_colorChoices.empty()) {
    m_log.push_back("colour dialog: cancel");
    return false;
  }
  color = m_colorChoices.front();
  m_colorChoices.pop_front();
  char text[16];
  // Two hex digits for each of red, green and blue: RGB(1, 2, 3) is logged as #010203. That is
  // seven characters and a terminator, well within the buffer.
  std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<unsigned>(GetRValue(color)),
                static_cast<unsigned>(GetGValue(color)), static_cast<unsigned>(GetBValue(color)));
  m_log.push_back(std::string("colour dialog: choose ") + text);
  return true;
}

bool ScriptedUser::TakeFontChoice(FontChoice& font) {
  if (m_fontChoices.empty()) {
    m_log.push_back("font dialog: cancel");
    return false;
  }
  font = std::move(m_fontChoices.front());
  m_fontChoices.pop_front();
  m_log.push_back("font dialog: choose " + pal::utf::ToUtf8(font.face) + " " + std::to_string(font.points) +
                  (font.bold ? " bold" : "") + (font.italic ? " italic" : ""));
  return true;
}

HWND ScriptedUser::Find(HWND root, int id) const {
  return FindBy(root, [id](HWND hwnd) { return GetDlgCtrlID(hwnd) == id; });
}

// Ignores ampersands on both sides, so a button labelled "&Apply" is found by "Apply". The text
// must otherwise match in full, including case.
HWND ScriptedUser::Find(HWND root, WStringView caption) const {
  const WString wanted = WithoutMnemonics(caption);
  return FindBy(root, [&](HWND hwnd) { return WithoutMnemonics(TextOf(hwnd)) == wanted; });
}

// The log line gets the prefix "refused: ", while the outcome handed back holds just the action
// and the reason. All failed actions pass through here or get their refusal from Usable, so the
// log shows them too.
UserOutcome ScriptedUser::Refuse(std::string action, std::string reason) {
  m_log.push_back("refused: " + action + ": " + reason);
  return UserOutcome{false, action + ": " + reason};
}

UserOutcome ScriptedUser::Done(std::string action) {
  m_log.push_back(action);
  return UserOutcome{true, {}};
}

// Decides whether a person could act on the control: it must exist, be visible, and be enabled
// along with the windows around it. On false the refusal is already logged and stored in the last
// argument, so callers return it as it is and do not log again.
bool ScriptedUser::Usable(HWND control, const std::string& action, UserOutcome& refusal) {
  if (!control || !IsWindow(control)) {
    refusal = Refuse(action, "no such control");
    return false;
  }
  if (!IsWindowVisible(control)) {
    refusal = Refuse(action, "the control is hidden");
    return false;
  }
  // Climbs from child to parent and stops after the first window without WS_CHILD. For such a
  // window GetParent would give the owner, and an owner disabled by its modal dialog must not make
  // the dialog's own controls unusable.
  for (HWND hwnd = control; hwnd; hwnd = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr) {
    if (!IsWindowEnabled(hwnd)) {
      refusal = Refuse(action, hwnd == control ? "the control is disabled" : "its window is disabled");
      return false;
    }
  }
  return true;
}

UserOutcome ScriptedUser::Click(HWND control) {
  const std::string action = "Click " + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  MouseClick(control, Centre(control));
  return Done(action);
}

UserOutcome ScriptedUser::ClickSpinArrow(HWND upDown, bool up) {
  const std::string action = std::string("Click the ") + (up ? "up" : "down") + " arrow of " + Describe(upDown);
  UserOutcome refusal;
  if (!Usable(upDown, action, refusal)) return refusal;
  HWND buddy = reinterpret_cast<HWND>(SendMessageW(upDown, UDM_GETBUDDY, 0, 0));
  // The focus goes to the buddy before the click, so an edit paired with the arrows has it while
  // the value changes. A missing or disabled buddy is passed over.
  if (buddy != nullptr && IsWindowEnabled(buddy)) SetFocus(buddy);
  RECT rect{};
  GetClientRect(upDown, &rect);
  const bool horizontal = (GetWindowLongPtrW(upDown, GWL_STYLE) & UDS_HORZ) != 0;
  // Aims at the middle of the wanted half. In a vertical control of 16 by 20 the up arrow is
  // clicked at 8,5 and the down arrow at 8,15; in a horizontal one, up is the right half.
  const POINT at = horizontal ? POINT{up ? rect.right * 3 / 4 : rect.right / 4, rect.bottom / 2}
                              : POINT{rect.right / 2, up ? rect.bottom / 4 : rect.bottom * 3 / 4};
  MouseClick(upDown, at);
  return Done(action);
}

// The state is read before each click, so a button already in the wanted state is not clicked at
// all. At most three clicks are made, and the state is read once more after the last.
UserOutcome ScriptedUser::Check(HWND control, bool checked) {
  const std::string action = std::string(checked ? "Check " : "Uncheck ") + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  const UINT wanted = checked ? BST_CHECKED : BST_UNCHECKED;
  // A three-state box may take two clicks; a plain check box that its
  // dialog does not tick never gets there.
  for (int clicks = 0; clicks < 3 && IsWindow(control); ++clicks) {
    if (static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) == wanted) return Done(action);
    // Checked again in each round because the dialog may have disabled or hidden the button in
    // answer to the click before.
    if (!Usable(control, action, refusal)) return refusal;
    MouseClick(control, Centre(control));
  }
  if (IsWindow(control) && static_cast<UINT>(SendMessageW(control, BM_GETCHECK, 0, 0)) == wanted) return Done(action);
  return Refuse(action, "the button did not take that state");
}

UserOutcome ScriptedUser::Select(HWND control, int index) {
  const std::string action = "Select " + std::to_string(index) + " in " + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  const bool combo = ClassIs(control, u"ComboBox");
  if (!combo && !ClassIs(control, u"ListBox")) return Refuse(action, "not a list or combo box");
  const LRESULT count = SendMessageW(control, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  if (index < 0 || index >= count) return Refuse(action, "no item " + std::to_string(index));
  // The index was checked above, so the control gets the pick message with a valid item. It goes
  // through the queue like other input, which means the dialog has reacted by the time Done logs
  // it.
  Input(control, pal::detail::kUserPickItem, static_cast<WPARAM>(index), 0);
  return Done(action);
}

UserOutcome ScriptedUser::DoubleClickItem(HWND list, int index) {
  const std::string action = "Double-click " + std::to_string(index) + " in " + Describe(list);
  UserOutcome refusal;
  if (!Usable(list, action, refusal)) return refusal;
  if (!ClassIs(list, u"ListBox")) return Refuse(action, "not a list box");
  if (index < 0 || index >= SendMessageW(list, LB_GETCOUNT, 0, 0))
    return Refuse(action, "no item " + std::to_string(index));
  // The item is picked first and the double-click follows as a separate message, so the list
  // already has its selection when the owner hears of the double-click.
  Input(list, pal::detail::kUserPickItem, static_cast<WPARAM>(index), 0);
  Input(list, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
  return Done(action);
}

UserOutcome ScriptedUser::Select(HWND control, WStringView text) {
  const bool combo = ClassIs(control, u"ComboBox");
  const WString wanted(text);
  // Starting at -1 searches the whole list from its first item. The index found goes to the other
  // overload, which does the checks for visibility, enabled state and class.
  LRESULT index = IsWindow(control) ? SendMessageW(control, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                                                   static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted.c_str()))
                                    : -1;
  if (index < 0)
    return Refuse("Select \"" + utf::ToUtf8(text) + "\" in " + Describe(control), "no such item");
  return Select(control, static_cast<int>(index));
}

// Replaces the whole text, because everything is selected before the first character arrives. An
// empty text sends no characters, so the old text stays and is merely selected.
UserOutcome ScriptedUser::Type(HWND control, WStringView text) {
  const std::string action = "Type \"" + utf::ToUtf8(text) + "\" in " + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  const bool combo = ClassIs(control, u"ComboBox");
  if (!combo && !ClassIs(control, u"Edit")) return Refuse(action, "not an edit or combo box");
  if (!combo && (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY)) return Refuse(action, "the edit is read-only");
  // A combo box with a field takes the keys there.
  HWND target = control;
  if (combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // A drop-down list has no edit, so hwndItem is null and the keys go to the combo box itself.
    if (GetComboBoxInfo(control, &info) && info.hwndItem != nullptr) target = info.hwndItem;
  }
  // A click into the control, everything selected, then the keys.
  MouseClick(control, Centre(control));
  if (target != control && GetFocus() != target) SetFocus(target);
  if (target == control && combo)
    Input(control, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  else
    Input(target, EM_SETSEL, 0, -1);
  // The pump does not translate keys into characters itself, so WM_CHAR is posted between key down
  // and key up. A handler may close the dialog halfway through, hence the check for the window
  // before each character.
  for (WCHAR c : text) {
    if (!IsWindow(target)) return Refuse(action, "the control went away");
    const UINT key = VirtualKeyOf(c);
    if (key != 0) Input(target, WM_KEYDOWN, key, 1);
    Input(target, WM_CHAR, c, 1);
    if (key != 0) Input(target, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
  }
  return Done(action);
}

// Only asks that the window exists, so the mouse can also move over a disabled control. A null
// control means the mouse leaves; the queue is then pumped so that whatever this caused is
// delivered.
UserOutcome ScriptedUser::MoveMouse(HWND control) {
  const std::string action = control ? "MoveMouse to " + Describe(control) : std::string("MoveMouse away");
  if (control == nullptr) {
    pal::detail::MouseMovedTo(nullptr);
    Pump(nullptr);
    return Done(action);
  }
  if (!IsWindow(control)) return Refuse(action, "no such control");
  pal::detail::MouseMovedTo(control);
  const POINT at = Centre(control);
  PlaceCursor(control, at);
  // WM_SETCURSOR comes before the move, as it does with a real mouse, and is sent rather than
  // posted so the control answers it at once.
  SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(1, WM_MOUSEMOVE));  // HTCLIENT
  Input(control, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  return Done(action);
}

UserOutcome ScriptedUser::PressAndDragOff(HWND control) {
  const std::string action = "PressAndDragOff " + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  pal::detail::MouseMovedTo(control);
  const POINT at = Centre(control);
  Input(control, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));  // the hand comes onto the control first
  Input(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  // The button goes up off every window: the control, which did not capture
  // the mouse, hears only that the mouse left.
  pal::detail::MouseMovedTo(nullptr);
  Pump(RootOf(control));
  return Done(action);
}

// Presses at one point, moves in four even steps and releases at the other. If the control is
// destroyed on the way, the remaining moves and the release are left out, and the action still
// counts as done.
UserOutcome ScriptedUser::Drag(HWND control, POINT from, POINT to) {
  const std::string action = "Drag in " + Describe(control) + " from (" + std::to_string(from.x) + "," +
                             std::to_string(from.y) + ") to (" + std::to_string(to.x) + "," + std::to_string(to.y) + ")";
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  pal::detail::MouseMovedTo(control);
  // Each message goes where a person's mouse sends it: to the window that
  // captured it, in that window's client coordinates.
  const auto send = [control](UINT message, WPARAM keys, POINT at) {
    HWND target = GetCapture();
    // The capture is looked up anew for each message, because the control may take it on the
    // button press and lose it during the moves. Without a captured window the messages go to the
    // control.
    if (target == nullptr || !IsWindow(target)) target = control;
    POINT point = at;
    if (target != control) {
      ClientToScreen(control, &point);
      ScreenToClient(target, &point);
    }
    // The coordinates are narrowed to signed 16 bits because a point outside the target, left of
    // or above it, is negative.
    Input(target, message, keys, MAKELPARAM(static_cast<SHORT>(point.x), static_cast<SHORT>(point.y)));
  };
  send(WM_MOUSEMOVE, 0, from);
  send(WM_LBUTTONDOWN, MK_LBUTTON, from);
  constexpr int kSteps = 4;
  for (int step = 1; step <= kSteps && IsWindow(control); ++step) {
    // Multiplies before dividing, so the last step lands exactly on the end point: going from 0 to
    // 10 gives 2, 5, 7 and 10.
    const POINT at{from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps};
    send(WM_MOUSEMOVE, MK_LBUTTON, at);
  }
  if (IsWindow(control)) send(WM_LBUTTONUP, 0, to);
  return Done(action);
}

namespace {

constexpr struct {
  const char* name;
  UINT key;
} kNamedKeys[] = {
    {"up", VK_UP},         {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT},
    {"home", VK_HOME},     {"end", VK_END},       {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},
    {"space", VK_SPACE},   {"delete", VK_DELETE}, {"enter", VK_RETURN},  {"escape", VK_ESCAPE},
    {"tab", VK_TAB},       {"backspace", VK_BACK}, {"f1", VK_F1},
};

// A key without a name in the table is written as its decimal code, so the log stays usable for
// letters: the A key appears as 65.
std::string KeyName(UINT key) {
  for (const auto& named : kNamedKeys)
    if (named.key == key) return named.name;
  return std::to_string(key);
}

// The middle of a list view's row, in its client area; false when it has
// no such row.
bool RowCentre(HWND list, int row, POINT& at) {
  if (row < 0 || row >= SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) return false;
  // LVM_GETITEMRECT reads from rect.left which part of the row is wanted. The zeroed rectangle
  // asks for the bounds of the whole row.
  RECT rect{};
  if (!SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect))) return false;
  at = POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  return true;
}

}  // namespace

// Names are matched without regard to case, so "PageUp" finds VK_PRIOR. An unknown name gives 0,
// which callers must treat as no key.
UINT VirtualKeyByName(std::string_view name) {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  for (const auto& named : kNamedKeys)
    if (lower == named.name) return named.key;
  return 0;
}

UserOutcome ScriptedUser::ClickListRow(HWND list, int row, RowPick pick) {
  const char* how = pick == RowPick::WithCtrl ? " with Ctrl" : pick == RowPick::WithShift ? " with Shift" : "";
  const std::string action = "Click row " + std::to_string(row) + how + " of " + Describe(list);
  UserOutcome refusal;
  if (!Usable(list, action, refusal)) return refusal;
  if (!ClassIs(list, WC_LISTVIEWW)) return Refuse(action, "not a list view");
  POINT at{};
  if (!RowCentre(list, row, at)) return Refuse(action, "no row " + std::to_string(row));
  // The mouse messages themselves carry the modifiers, and no Ctrl or Shift key message is sent.
  // With Ctrl the press has 1 | 8 = 9, and the release drops the button bit and keeps 8.
  const WPARAM keys = MK_LBUTTON | (pick == RowPick::WithCtrl ? MK_CONTROL : 0) | (pick == RowPick::WithShift ? MK_SHIFT : 0);
  pal::detail::MouseMovedTo(list);
  PlaceCursor(list, at);
  Input(list, WM_LBUTTONDOWN, keys, MAKELPARAM(at.x, at.y));
  Input(list, WM_LBUTTONUP, keys & ~static_cast<WPARAM>(MK_LBUTTON), MAKELPARAM(at.x, at.y));
  return Done(action);
}

UserOutcome ScriptedUser::DoubleClickListRow(HWND list, int row) {
  const std::string action = "DoubleClick row " + std::to_string(row) + " of " + Describe(list);
  UserOutcome refusal;
  if (!Usable(list, action, refusal)) return refusal;
  if (!ClassIs(list, WC_LISTVIEWW)) return Refuse(action, "not a list view");
  POINT at{};
  if (!RowCentre(list, row, at)) return Refuse(action, "no row " + std::to_string(row));
  // The first click, then the second, which Windows reports as a double click.
  MouseClick(list, at);
  // The first click may already close the window. The action then counts as done, and the second
  // click is not sent to a dead handle.
  if (!IsWindow(list)) return Done(action);
  Input(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  Input(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  return Done(action);
}

UserOutcome ScriptedUser::PressKey(HWND control, UINT key) {
  const std::string action = "PressKey " + KeyName(key) + " in " + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  // A key goes to the window that has the focus, so the control gets it first. It is left alone
  // when it has it already, which spares the dialog needless focus messages.
  if (GetFocus() != control) SetFocus(control);
  Key(control, key);
  return Done(action);
}

// Asks only that the window exists, unlike PressKey. Where the focus ends up is decided by the
// root's dialog handling, which Pump calls for the posted Tab.
UserOutcome ScriptedUser::PressTab(HWND control) {
  const std::string action = "PressTab in " + Describe(control);
  if (!IsWindow(control)) return Refuse(action, "no such control");
  if (GetFocus() != control) SetFocus(control);
  Key(control, VK_TAB);
  return Done(action);
}

UserOutcome ScriptedUser::PressAltKey(HWND root, WCHAR key) {
  const std::string action = "PressAltKey " + utf::ToUtf8(WString(1, key)) + " in " + Describe(root);
  if (!IsWindow(root)) return Refuse(action, "no such window");
  const UINT code = VirtualKeyOf(key);
  // VirtualKeyOf also knows the space and some punctuation; the range check turns those away along
  // with the 0 for unknown characters.
  if (!((code >= u'A' && code <= u'Z') || (code >= u'0' && code <= u'9'))) return Refuse(action, "not a letter or digit");
  // Each message goes to the window with the focus when it comes: the
  // character may have moved it.
  const auto hearing = [root] {
    HWND focus = GetFocus();
    // The focus counts only when it lies in this root. Otherwise the root hears the key, so Alt
    // keys do not stray into another window.
    return focus && (focus == root || IsChild(root, focus)) ? focus : root;
  };
  constexpr LPARAM kAltHeld = 0x20000001;         // repeat 1, context code (Alt down)
  constexpr LPARAM kAltReleased = 0xE0000001u;    // and the key was down, goes up
  Input(hearing(), WM_SYSKEYDOWN, code, kAltHeld);
  // Without Shift the character arrives in lower case: a key given as 'S' is sent with code 0x53
  // but as the character 's'.
  const WCHAR typed = key >= u'A' && key <= u'Z' ? static_cast<WCHAR>(key - u'A' + u'a') : key;
  Input(hearing(), WM_SYSCHAR, typed, kAltHeld);
  Input(hearing(), WM_SYSKEYUP, code, static_cast<LPARAM>(kAltReleased));
  return Done(action);
}

UserOutcome ScriptedUser::SetTime(HWND control, int hour, int minute) {
  const std::string action = "SetTime " + std::to_string(hour) + ":" + std::to_string(minute) + " in " + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  if (!ClassIs(control, DATETIMEPICK_CLASSW)) return Refuse(action, "not a date and time picker");
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return Refuse(action, "no such time");
  SYSTEMTIME time{};
  // The picker's current value supplies the date, so setting the time leaves the date alone. When
  // it holds no valid time, today's date is used.
  if (SendMessageW(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) GetLocalTime(&time);
  time.wHour = static_cast<WORD>(hour);
  time.wMinute = static_cast<WORD>(minute);
  time.wSecond = 0;
  time.wMilliseconds = 0;
  MouseClick(control, Centre(control));
  // The message carries a pointer to a local. That works because Input posts and pumps before it
  // returns, so the picker reads it while this frame still exists.
  Input(control, pal::detail::kUserSetTime, 0, reinterpret_cast<LPARAM>(&time));
  return Done(action);
}

UserOutcome ScriptedUser::SetTrackbar(HWND control, int position) {
  const std::string action = "SetTrackbar " + std::to_string(position) + " on " + Describe(control);
  UserOutcome refusal;
  if (!Usable(control, action, refusal)) return refusal;
  if (!ClassIs(control, TRACKBAR_CLASSW)) return Refuse(action, "not a trackbar");
  const int low = static_cast<int>(SendMessageW(control, TBM_GETRANGEMIN, 0, 0));
  const int high = static_cast<int>(SendMessageW(control, TBM_GETRANGEMAX, 0, 0));
  if (position < low || position > high) return Refuse(action, "outside the range");
  SetFocus(control);
  // Home and End reach the two ends whatever the line size is. Other positions are walked to with
  // arrow keys below.
  if (position == low) Key(control, VK_HOME);
  if (position == high) Key(control, VK_END);
  // Arrow keys step by the line size; the steps are bounded by the range.
  for (int steps = 0; steps <= high - low && IsWindow(control); ++steps) {
    const int current = static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0));
    if (current == position) return Done(action);
    Key(control, current < position ? VK_RIGHT : VK_LEFT);
    const int moved = static_cast<int>(SendMessageW(control, TBM_GETPOS, 0, 0));
    const bool stuck = moved == current;
    const bool overshot = current < position ? moved > position : moved < position;
    if (stuck || overshot) break;
  }
  if (IsWindow(control) && SendMessageW(control, TBM_GETPOS, 0, 0) == position) return Done(action);
  return Refuse(action, "the line size does not reach that position");
}

UserOutcome ScriptedUser::SelectTab(HWND sheetOrTab, int index) {
  HWND tab = IsWindow(sheetOrTab) ? TabControlOf(sheetOrTab) : nullptr;
  const std::string action = "SelectTab " + std::to_string(index);
  UserOutcome refusal;
  if (!Usable(tab, action, refusal)) return refusal;
  if (index < 0 || index >= SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) return Refuse(action, "no such tab");
  RECT item{};
  if (!SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
    return Refuse(action, "the tab has no place");
  MouseClick(tab, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
  // The click is not enough: a page may refuse to lose the selection, for example while its input
  // is not valid, so the result is read back from the control.
  if (!IsWindow(tab) || SendMessageW(tab, TCM_GETCURSEL, 0, 0) != index)
    return Refuse(action, "the current page kept the selection");
  return Done(action);
}

// Finds the first tab with that label, ampersands ignored, and leaves the clicking and its checks
// to the overload by index. Without a tab control the count is 0 and the search ends in the
// refusal.
UserOutcome ScriptedUser::SelectTab(HWND sheetOrTab, WStringView text) {
  HWND tab = IsWindow(sheetOrTab) ? TabControlOf(sheetOrTab) : nullptr;
  const int count = tab ? static_cast<int>(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
  const WString wanted = WithoutMnemonics(text);
  for (int i = 0; i < count; ++i) {
    WCHAR buffer[260] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 260;
    if (SendMessageW(tab, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) &&
        WithoutMnemonics(buffer) == wanted)
      return SelectTab(sheetOrTab, i);
  }
  return Refuse("SelectTab \"" + utf::ToUtf8(text) + "\"", "no such tab");
}

namespace {

WString TreeItemText(HWND tree, HTREEITEM item) {
  WCHAR buffer[512] = {};
  TVITEMW query{};
  query.mask = TVIF_HANDLE | TVIF_TEXT;
  query.hItem = item;
  query.pszText = buffer;
  query.cchTextMax = 512;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query));
  return buffer;
}

// An item matches by its full text or by the part before ": ", so "Size" finds both "Size" and
// "Size: A4" but not "Sizes". A path thus stays valid when the value shown after the name changes.
bool NamesItem(const WString& text, WStringView name) {
  if (text == name) return true;
  return text.size() > name.size() + 1 && text.compare(0, name.size(), name) == 0 &&
         text.compare(name.size(), 2, u": ") == 0;
}

}  // namespace

// Walks the tree one level per part of the path and does not need the branches to be open. For
// "A/B" it looks for A among the roots, then for B among A's children, and clicks B; the first
// match on a level is taken without going back to try others.
UserOutcome ScriptedUser::SelectTreeItem(HWND page, WStringView path) {
  const std::string action = "SelectTreeItem \"" + utf::ToUtf8(path) + "\"";
  HWND tree = IsWindow(page) ? FindBy(page, [](HWND hwnd) { return ClassIs(hwnd, WC_TREEVIEWW); }) : nullptr;
  UserOutcome refusal;
  if (!Usable(tree, action, refusal)) return refusal;
  HTREEITEM found = nullptr;
  HTREEITEM level = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  size_t start = 0;
  while (start <= path.size()) {
    // Without a further slash find gives npos, and the minimum turns that into the end of the
    // path. Start then becomes one past the size, which ends the loop. Because the loop runs at
    // least once and returns when a part is missing, found is set when it ends.
    const size_t end = std::min(path.find(u'/', start), path.size());
    const WStringView name = path.substr(start, end - start);
    start = end + 1;
    found = nullptr;
    for (HTREEITEM item = level; item;
         item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      if (NamesItem(TreeItemText(tree, item), name)) {
        found = item;
        break;
      }
    }
    if (!found) return Refuse(action, "no item \"" + utf::ToUtf8(name) + "\"");
    level = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(found)));
  }
  // Opens the branches above the item and scrolls to it. An item out of view has no rectangle, so
  // this must come before the rectangle is asked for.
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(found));
  RECT rect{};
  // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
  std::memcpy(&rect, &found, sizeof found);
  // TRUE asks for the rectangle of the item's text alone, so the click lands on the label and not
  // in the empty part of the row.
  if (!SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)))
    return Refuse(action, "the item has no place");
  MouseClick(tree, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  if (!IsWindow(tree) || reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) != found)
    return Refuse(action, "the tree kept its selection");
  return Done(action);
}

// Both popup overloads end here; an empty text means the item is looked up by id. The choice is
// only stored, and ChooseFrom hands it back when the scene ends, so a second choice in the same
// scene replaces the first.
UserOutcome ScriptedUser::Choose(HMENU menu, UINT id, WStringView text) {
  const std::string action =
      "ChooseMenuItem " + (text.empty() ? std::to_string(id) : "\"" + utf::ToUtf8(text) + "\"");
  // The open menu is set only while ChooseFrom plays a scene, so a menu handle kept from an
  // earlier scene is refused.
  if (menu != m_openMenu) return Refuse(action, "that menu is not open");
  auto item = pal::detail::FindMenuItem(menu, id, text);
  if (!item) return Refuse(action, "no such item");
  if (!item->enabled) return Refuse(action, "the item is disabled");
  m_menuChoice = item->id;
  return Done(action);
}

UserOutcome ScriptedUser::ChooseMenuItem(HMENU menu, UINT id) { return Choose(menu, id, {}); }

UserOutcome ScriptedUser::ChooseMenuItem(HMENU menu, WStringView text) { return Choose(menu, 0, text); }

UserOutcome ScriptedUser::ChooseMenuItem(HWND window, UINT id) {
  const std::string action = "ChooseMenuItem " + std::to_string(id) + " of " + Describe(window);
  UserOutcome refusal;
  if (!Usable(window, action, refusal)) return refusal;
  HMENU bar = GetMenu(window);
  if (!bar) return Refuse(action, "the window has no menu");
  // The window hears that its menu opens before the item is looked up, as it may add or enable
  // items in answer.
  SendMessageW(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  auto item = pal::detail::FindMenuItem(bar, id, {});
  if (!item) return Refuse(action, "no such item");
  // The window may change its items as their menu opens.
  if (item->menu != bar) SendMessageW(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item->menu), 0);
  // Looked up a second time because the popup message may have removed, disabled or enabled the
  // item. What the first lookup returned could be out of date.
  item = pal::detail::FindMenuItem(bar, id, {});
  if (!item || !item->enabled) return Refuse(action, "the item is disabled");
  Input(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return Done(action);
}

// The dialog's button with that id, or the key that stands for it where
// there is none.
UserOutcome ScriptedUser::PressDialogButton(HWND root, int id, UINT key, const char* action) {
  HWND button = IsWindow(root) ? GetDlgItem(root, id) : nullptr;
  // A visible button is clicked even when it is disabled, and Click then refuses. The key is used
  // only where the button is missing or hidden, so a disabled OK is not got round with Enter.
  if (button && IsWindowVisible(button)) return Click(button);
  UserOutcome refusal;
  if (!Usable(root, action, refusal)) return refusal;
  HWND focus = GetFocus();
  Key(focus && IsChild(root, focus) ? focus : root, key);
  return Done(std::string(action) + (key == VK_RETURN ? " (Enter)" : " (Escape)"));
}

UserOutcome ScriptedUser::PressOk(HWND root) { return PressDialogButton(root, IDOK, VK_RETURN, "PressOk"); }

UserOutcome ScriptedUser::PressApply(HWND root) {
  HWND button = IsWindow(root) ? GetDlgItem(root, ID_APPLY_NOW) : nullptr;
  // There is no key that stands for Apply, so a missing or hidden button is a refusal here and not
  // a reason to fall back.
  if (!button || !IsWindowVisible(button)) return Refuse("PressApply", "there is no Apply button");
  return Click(button);
}

UserOutcome ScriptedUser::PressCancel(HWND root) { return PressDialogButton(root, IDCANCEL, VK_ESCAPE, "PressCancel"); }

// No real time passes: the timer clock is moved from one due timer to the next, with a pump at
// each stop. For a wait of 100 ms with a timer every 40 ms, the clock stops at 40 and 80 and then
// goes on to 100.
UserOutcome ScriptedUser::Wait(HWND root, DWORD milliseconds) {
  const std::string action = "Wait " + std::to_string(milliseconds) + " ms in " + Describe(root);
  if (!IsWindow(root)) return Refuse(action, "no such window");
  const ULONGLONG end = TimerClock() + milliseconds;
  Pump(root);
  ULONGLONG due = 0;
  while (NextTimerDue(due) && due <= end) {
    // A timer still due after the pump was not taken (the loop ended): no
    // more time passes for it.
    if (due <= TimerClock()) break;
    AdvanceTimerClock(due - TimerClock());
    Pump(root);
  }
  // Covers the rest of the wait after the last timer, so the clock ends at the full time even when
  // no timer was due at all.
  if (end > TimerClock()) AdvanceTimerClock(end - TimerClock());
  Pump(root);
  return Done(action);
}

// Called when the dialog's queue has run dry. Returns true when a scene was played and false when
// the dialog got Cancel; RunModalLoop uses the difference to notice a dialog that ignores Cancel.
bool ScriptedUser::ActOnIdle(HWND root) {
  const WString caption = TextOf(root);
  for (auto it = m_scenes.begin(); it != m_scenes.end(); ++it) {
    if (!it->caption.empty() && it->caption != caption) continue;
    // The scene is moved out and removed before it runs. It may open another dialog whose loop
    // comes back here, or add scenes, and either would spoil the iterator; it also keeps the scene
    // from being played twice.
    Scene scene = std::move(it->scene);
    m_scenes.erase(it);
    m_log.push_back("scene \"" + utf::ToUtf8(caption) + "\"");
    scene(*this, root);
    return true;
  }
  m_log.push_back("unaddressed \"" + utf::ToUtf8(caption) + "\" gets Cancel");
  PressCancel(root);
  return false;
}

// Gives the id the scene chose, or 0 when it chose nothing or no scene was left. Menu scenes are
// used in the order they were added, whatever menu is opened.
UINT ScriptedUser::ChooseFrom(HMENU menu) {
  if (m_menuScenes.empty()) {
    m_log.push_back("menu dismissed");
    return 0;
  }
  MenuScene scene = std::move(m_menuScenes.front());
  m_menuScenes.pop_front();
  m_log.push_back("menu scene");
  // Cleared before the scene so an earlier choice cannot leak into this menu, and cleared again by
  // the exchange when the answer is taken.
  m_menuChoice = 0;
  m_openMenu = menu;
  scene(*this, menu);
  m_openMenu = nullptr;
  return std::exchange(m_menuChoice, 0);
}

namespace {

// The modal loops running on this thread, innermost last: what each one
// waits for.
struct RunningLoop {
  HWND root;
  // Points at the caller's own condition, not a copy. It stays valid because the entry is removed
  // when RunModalLoop returns, while the caller's function still exists.
  const std::function<bool()>* done;
};
thread_local std::vector<RunningLoop> t_runningLoops;

// Ties the entry to the scope of the loop, so each way out of RunModalLoop, an exception included,
// removes it. Loops nest, so the last entry is the one to remove.
class RunningLoopScope {
 public:
  RunningLoopScope(HWND root, const std::function<bool()>& done) { t_runningLoops.push_back({root, &done}); }
  ~RunningLoopScope() { t_runningLoops.pop_back(); }
  RunningLoopScope(const RunningLoopScope&) = delete;
  RunningLoopScope& operator=(const RunningLoopScope&) = delete;
};

}  // namespace

// Lets a scene ask whether the dialog is already over although its window may still exist, by
// putting the loop's own question to it. The search runs from the innermost loop outwards; a live
// window with no loop on this thread counts as not ended.
bool ScriptedUser::HasEnded(HWND root) const {
  if (!IsWindow(root)) return true;
  for (auto it = t_runningLoops.rbegin(); it != t_runningLoops.rend(); ++it)
    if (it->root == root) return (*it->done)();
  return false;
}

// Runs until the dialog is done or its window is gone, and returns true for both. False means that
// a quit message arrived or that the dialog did not react to Cancel.
bool RunModalLoop(HWND root, const std::function<bool()>& done) {
  const RunningLoopScope running(root, done);
  int unheededCancels = 0;
  while (!done() && IsWindow(root)) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Posted again with its code so that the loop outside this one ends as well.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      if (!IsDialogMessageW(root, &msg)) DispatchMessageW(&msg);
      continue;
    }
    // The owner hears that the dialog is idle unless the dialog's style asks for silence. Its
    // answer may end the dialog, which is why the condition is tested again before the user acts.
    if (!(GetWindowLongPtrW(root, GWL_STYLE) & DS_NOIDLEMSG)) {
      HWND owner = GetWindow(root, GW_OWNER);
      if (owner) SendMessageW(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(root));
    }
    if (done() || !IsWindow(root)) break;
    ScriptedUser* user = GetScriptedUser();
    bool played = false;
    if (user) {
      played = user->ActOnIdle(root);
    } else {
      // Without a user on this thread the dialog is cancelled by a temporary one, so a dialog
      // nobody expected does not hang the program.
      ScriptedUser nobody;
      nobody.PressCancel(root);
    }
    if (played) {
      unheededCancels = 0;
    } else if (++unheededCancels > 1) {
      return false;
    }
  }
  return true;
}

}  // namespace pal

namespace pal::detail {

// Answers 0, the same as a dismissed menu, when the thread has no user.
UINT ChooseFromPopupMenu(HMENU menu) {
  ScriptedUser* user = GetScriptedUser();
  return user ? user->ChooseFrom(menu) : 0;
}

}  // namespace pal::detail
