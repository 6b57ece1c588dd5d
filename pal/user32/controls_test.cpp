/*
 * Checks the standard window controls, menus, painting, cursors and scroll bars by driving them
 * through Win32 calls and reading their state back. The tests build controls under a fresh parent
 * window or a dialog, then act on them either as the program, with messages, or as a person,
 * through pal::ScriptedUser. Notifications from both kinds of owner land in one shared list, so a
 * test clears that list just before a step whose notifications it compares exactly or takes from
 * the front. Many steps build on the state the previous step left, so their order within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pal/gdi32/recorder.h"
#include "pal/user32/scripteduser.h"
#include <windows.h>

namespace {

// A parent that keeps the WM_COMMAND notifications of its controls.
std::vector<std::pair<int, int>>& ControlNotes() {
  // Each entry is a control id and its notification code. The list outlives a single test and is
  // shared by the parent's window procedure and the dialog procedure, so old entries stay until
  // something clears them.
  static std::vector<std::pair<int, int>> notes;
  return notes;
}

LRESULT CALLBACK ControlsParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // WM_COMMAND carries the id in the low word of wParam and the code in the high word. A menu
  // choice has code 0, so choosing item 101 is kept as {101, 0}.
  if (msg == WM_COMMAND) ControlNotes().emplace_back(LOWORD(wParam), HIWORD(wParam));
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Gives each test its own visible parent window, whose procedure records notifications, and leaves
// neither the window, its class nor queued messages behind for the next test.
class StandardControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpszClassName = W("ControlsTestParent");
    wc.lpfnWndProc = ControlsParentProc;
    RegisterClassW(&wc);
    m_parent = CreateWindowExW(0, W("ControlsTestParent"), W("Parent"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    // Clearing comes last, so neither an earlier test's entries nor anything noted while the
    // parent was created counts in the test.
    ControlNotes().clear();
  }
  void TearDown() override {
    // The window goes before its class, because a class cannot be unregistered while a window of
    // it exists. The parent takes its child controls with it.
    DestroyWindow(m_parent);
    UnregisterClassW(W("ControlsTestParent"), nullptr);
    MSG msg;
    // Posted messages sit in the thread's queue, which the next test shares, so whatever is left
    // is thrown away here.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // Makes a visible child of the parent. For a child window the menu parameter carries the control
  // id, and the cast through INT_PTR widens the int to pointer size first. Each control gets the
  // same 80 by 20 place, which the painting test relies on.
  HWND Make(LPCWSTR className, DWORD style, int id, LPCWSTR text = W("")) {
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 80, 20, m_parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND m_parent = nullptr;
};

TEST_F(StandardControlsTest, ButtonKindsKeepTheirState) {
  HWND check = Make(W("Button"), BS_AUTOCHECKBOX, 1);
  HWND three = Make(W("Button"), BS_AUTO3STATE, 2);
  HWND manual = Make(W("Button"), BS_CHECKBOX, 3);
  // WS_GROUP starts a radio group here. radioB has no WS_GROUP and so belongs to it, while the
  // group box further down starts the next group.
  HWND radioA = Make(W("Button"), BS_AUTORADIOBUTTON | WS_GROUP, 4);
  HWND radioB = Make(W("Button"), BS_AUTORADIOBUTTON, 5);
  HWND group = Make(W("Button"), BS_GROUPBOX | WS_GROUP, 6);
  struct Case {
    HWND button;
    int clicks;
    UINT expected;
  };
  // The cases run in order on shared buttons: the first click ticks the check box and the second
  // case's click clears it again. Two clicks take the three-state box from unchecked through
  // checked to indeterminate. The manual box stays unchecked because a click does not change a box
  // without an automatic style.
  for (const Case& c : {Case{check, 1, BST_CHECKED}, Case{check, 1, BST_UNCHECKED}, Case{three, 2, BST_INDETERMINATE},
                        Case{manual, 1, BST_UNCHECKED}, Case{radioA, 1, BST_CHECKED}}) {
    for (int i = 0; i < c.clicks; ++i) SendMessageW(c.button, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(c.button, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.expected)) << GetDlgCtrlID(c.button);
  }
  // Clicking one automatic radio button clears the others of its group, so radioA loses the check
  // it got in the cases above.
  SendMessageW(radioB, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessageW(radioA, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessageW(radioB, BM_GETCHECK, 0, 0), BST_CHECKED);
  // A plain check box changes only when its owner says so; a group box never clicks.
  SendMessageW(manual, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(manual, BM_GETCHECK, 0, 0), BST_CHECKED);
  // The clicks above may already have left notifications, so the later checks compare the count
  // with this one instead of expecting an empty list.
  const size_t before = ControlNotes().size();
  SendMessageW(group, BM_CLICK, 0, 0);
  EXPECT_EQ(ControlNotes().size(), before);
  // A disabled button ignores BM_CLICK, so the owner hears nothing.
  EnableWindow(check, FALSE);
  SendMessageW(check, BM_CLICK, 0, 0);
  EXPECT_EQ(ControlNotes().size(), before);
  EXPECT_EQ(SendMessageW(radioA, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON | DLGC_RADIOBUTTON));
}

TEST_F(StandardControlsTest, ListAndComboBoxesSortFindAndSelect) {
  HWND list = Make(W("ListBox"), LBS_SORT | LBS_NOTIFY, 10);
  HWND combo = Make(W("ComboBox"), CBS_DROPDOWNLIST, 11);
  // The same three items go into both boxes. The sorted list holds Apple, banana, pear, ignoring
  // case; the combo box keeps pear, Apple, banana. The indices below depend on these two orders.
  for (const WCHAR* item : {W("pear"), W("Apple"), W("banana")}) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  WCHAR text[16] = {};
  SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(WString(text), W("Apple"));
  // A start index of -1 searches from the top. LB_FINDSTRING matches a beginning without regard to
  // case, so "BAN" finds banana at 1, while the exact search needs the whole text and "ban" finds
  // nothing.
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(W("BAN"))), 1);
  EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(W("ban"))), LB_ERR);
  // With three items index 7 is out of range and is refused; index 2 selects pear.
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 7, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), 2);
  // The result is the number of items left. Removing Apple at 0 moves the selected pear from index
  // 2 to 1.
  EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);  // the selection moved with its item
  EXPECT_TRUE(ControlNotes().empty());                    // the program's changes are not notified
  // The width the list scrolls over sideways is kept as given.
  EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_SETHORIZONTALEXTENT, 300, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 300);

  // Unsorted: the order of insertion; the text follows the selection.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
  GetWindowTextW(combo, text, 16);
  EXPECT_EQ(WString(text), W("banana"));
  // An index of -1 clears the selection, and CB_ERR is the normal answer to that, not a sign of
  // failure. The shown text goes with the selection.
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
  EXPECT_EQ(GetWindowTextLengthW(combo), 0);
  SendMessageW(combo, CB_SETITEMDATA, 1, 77);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 77);
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
  // A drop-down list takes a key as a person's choice by first letter.
  SendMessageW(combo, WM_CHAR, u'a', 0);
  // Nothing is selected before the key, and the lower-case letter still finds Apple at index 1.
  // Unlike the CB_SETCURSEL calls above, this choice is reported to the owner.
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(ControlNotes().back(), std::make_pair(11, static_cast<int>(CBN_SELCHANGE)));
}

TEST_F(StandardControlsTest, EditsLimitFilterAndReportTyping) {
  HWND edit = Make(W("Edit"), ES_UPPERCASE, 20, W("ab"));
  // The text "ab" leaves room for one more character under a limit of 3. The empty selection at 2
  // puts the caret at the end, so the typed c is appended.
  SendMessageW(edit, EM_LIMITTEXT, 3, 0);
  SendMessageW(edit, EM_SETSEL, 2, 2);
  SendMessageW(edit, WM_CHAR, u'c', 0);
  SendMessageW(edit, WM_CHAR, u'd', 0);  // past the limit
  WCHAR text[8] = {};
  GetWindowTextW(edit, text, 8);
  // ES_UPPERCASE turns the typed c into C, while the text given at creation is expected to stay as
  // it was.
  EXPECT_EQ(WString(text), W("abC"));
  // The whole list is compared, so it also shows that setting the limit and the selection notifies
  // nothing. The accepted c gives EN_UPDATE and then EN_CHANGE; the refused d gives just
  // EN_MAXTEXT.
  EXPECT_EQ(ControlNotes(), (std::vector<std::pair<int, int>>{{20, EN_UPDATE}, {20, EN_CHANGE}, {20, EN_MAXTEXT}}));
  EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
  DWORD start = 0;
  DWORD end = 0;
  // The range 0 to -1 means all of the text, and EM_GETSEL answers with the real end, 3.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);
  // With a selection, Backspace removes all of it and not one character, so the text becomes
  // empty.
  SendMessageW(edit, WM_CHAR, VK_BACK, 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), 0);
  // Read-only stops typing: the x leaves the text empty.
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  SendMessageW(edit, WM_CHAR, u'x', 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), 0);
}

// The formatting rectangle is the client area until the program sets one,
// and again after it sets none.
TEST_F(StandardControlsTest, AnEditKeepsTheFormattingRectangleItIsGiven) {
  HWND edit = Make(W("Edit"), 0, 21, W("12"));
  // RECT has no equality operator of its own, so the four sides are compared one by one.
  const auto same = [](const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  RECT client{};
  GetClientRect(edit, &client);
  RECT rect{};
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_TRUE(same(rect, client));
  // Three units come off the top and the bottom, so the inset differs from the client rectangle
  // and a set that was ignored would show.
  const RECT inset{client.left, client.top + 3, client.right, client.bottom - 3};
  SendMessageW(edit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&inset));
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_TRUE(same(rect, inset));
  // A null rectangle asks for the default again, which is the client area.
  SendMessageW(edit, EM_SETRECT, 0, 0);
  SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  EXPECT_TRUE(same(rect, client));
}

// The password character and the style go together, whichever is set.
TEST_F(StandardControlsTest, APasswordEditAnswersItsCharacterAndKeepsItsText) {
  HWND plain = CreateWindowExW(0, W("Edit"), W("1234"), WS_CHILD, 0, 0, 80, 20, m_parent, nullptr, nullptr, nullptr);
  HWND secret = CreateWindowExW(0, W("Edit"), W("1234"), WS_CHILD | ES_PASSWORD, 0, 30, 80, 20, m_parent, nullptr,
                                nullptr, nullptr);
  EXPECT_EQ(SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), u'*');
  SendMessageW(plain, EM_SETPASSWORDCHAR, u'#', 0);
  EXPECT_EQ(SendMessageW(plain, EM_GETPASSWORDCHAR, 0, 0), u'#');
  // Setting a character on the plain edit also turns on its ES_PASSWORD style; below, setting 0 on
  // the other edit turns the style off.
  EXPECT_NE(GetWindowLongPtrW(plain, GWL_STYLE) & ES_PASSWORD, 0);
  SendMessageW(secret, EM_SETPASSWORDCHAR, 0, 0);
  EXPECT_EQ(SendMessageW(secret, EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtrW(secret, GWL_STYLE) & ES_PASSWORD, 0);
  WCHAR text[8] = {};
  // The password character affects what is displayed; reading the text still gives the real
  // characters.
  GetWindowTextW(plain, text, 8);
  EXPECT_EQ(WString(text), W("1234"));
}

TEST_F(StandardControlsTest, EditsUndoTheLastChangeUntilTheBufferIsEmptied) {
  HWND edit = Make(W("Edit"), 0, 21, W("12"));
  const auto text = [edit] {
    WCHAR buffer[16] = {};
    GetWindowTextW(edit, buffer, 16);
    return WString(buffer);
  };
  EXPECT_FALSE(SendMessageW(edit, EM_CANUNDO, 0, 0)) << "text set by the program cannot be undone";
  // The caret goes to the end, so the replacement is an insertion: "12" becomes "12345". The TRUE
  // passed with EM_REPLACESEL makes the change one that can be undone.
  SendMessageW(edit, EM_SETSEL, 2, 2);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(W("345")));
  EXPECT_EQ(text(), W("12345"));
  ASSERT_TRUE(SendMessageW(edit, EM_CANUNDO, 0, 0));
  // The insertion has its own notifications; clearing them lets the exact comparison below cover
  // the undo alone.
  ControlNotes().clear();
  EXPECT_TRUE(SendMessageW(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(text(), W("12"));
  EXPECT_EQ(ControlNotes(), (std::vector<std::pair<int, int>>{{21, EN_UPDATE}, {21, EN_CHANGE}}));
  // An undo is undone by the next one.
  EXPECT_TRUE(SendMessageW(edit, WM_UNDO, 0, 0));
  EXPECT_EQ(text(), W("12345"));
  SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  // With the buffer emptied, the undo reports failure and leaves the text alone.
  EXPECT_FALSE(SendMessageW(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(text(), W("12345"));
  // The typed character creates something to undo, and setting the text from the program then
  // discards it.
  SendMessageW(edit, WM_CHAR, u'6', 0);
  SetWindowTextW(edit, W("0"));
  EXPECT_FALSE(SendMessageW(edit, EM_UNDO, 0, 0));
}

// The walk goes depth first: a child's own descendants come before its next sibling, so the order
// is first, grandchild, second.
TEST_F(StandardControlsTest, EnumChildWindowsWalksEveryDescendantInOrder) {
  HWND first = Make(W("Static"), 0, 1);
  HWND second = Make(W("Static"), 0, 2);
  HWND grandchild = CreateWindowExW(0, W("Static"), W(""), WS_CHILD, 0, 0, 5, 5, first,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(3)), nullptr, nullptr);
  std::vector<HWND> seen;
  // The lambda captures nothing, so it can serve as a plain callback; the vector's address travels
  // through the LPARAM instead.
  const auto collect = [](HWND hwnd, LPARAM list) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
  };
  EnumChildWindows(m_parent, collect, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{first, grandchild, second}));
  seen.clear();
  const auto stopAtFirst = [](HWND hwnd, LPARAM list) -> BOOL {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    // Returning FALSE ends the walk, so one window is recorded before it stops.
    return FALSE;
  };
  EnumChildWindows(m_parent, stopAtFirst, reinterpret_cast<LPARAM>(&seen));
  EXPECT_EQ(seen, (std::vector<HWND>{first}));
  seen.clear();
  EnumChildWindows(second, collect, reinterpret_cast<LPARAM>(&seen));
  EXPECT_TRUE(seen.empty());
}

// Records notifications as the parent's procedure does. A dialog procedure returns FALSE for a
// message it has not handled, which leaves the default handling to the dialog manager.
INT_PTR CALLBACK NotingDialogProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND) ControlNotes().emplace_back(LOWORD(wParam), HIWORD(wParam));
  return FALSE;
}

TEST_F(StandardControlsTest, TheScriptedUserTypesKeyByKeyAndTabsOn) {
  // An empty extended dialog template (no items, no font, WS_POPUP |
  // WS_VISIBLE); the edits are added to the dialog.
  alignas(4) WORD layout[16] = {1, 0xFFFF, 0, 0, 0, 0, 0, 0x9000, 0, 0, 0, 100, 50, 0, 0, 0};
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(layout), nullptr,
                                           NotingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND edit = CreateWindowExW(0, W("Edit"), W("old"), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 20, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(30)), nullptr, nullptr);
  HWND next = CreateWindowExW(0, W("Edit"), W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 80, 20, dialog,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(31)), nullptr, nullptr);
  // The focus starts in the other edit, so the click that comes with typing has to take it away
  // and id 31 reports EN_KILLFOCUS first.
  SetFocus(next);
  ControlNotes().clear();
  pal::ScriptedUser user;
  ASSERT_TRUE(user.Type(edit, W("8.5")));
  WCHAR text[16] = {};
  GetWindowTextW(edit, text, 16);
  // The typed text replaces "old" instead of joining it. The full stop's character code equals the
  // virtual key code VK_DELETE, so treating characters as key codes would lose it.
  EXPECT_EQ(WString(text), W("8.5")) << "the full stop is typed, not taken as the Delete key";
  EXPECT_EQ(GetFocus(), edit);
  ASSERT_FALSE(ControlNotes().empty());
  EXPECT_EQ(ControlNotes().front(), std::make_pair(31, static_cast<int>(EN_KILLFOCUS)))
      << "the click into the box takes the focus from where it was";
  ControlNotes().clear();
  ASSERT_TRUE(user.PressTab(edit));
  EXPECT_EQ(GetFocus(), next);
  ASSERT_FALSE(ControlNotes().empty());
  EXPECT_EQ(ControlNotes().front(), std::make_pair(30, static_cast<int>(EN_KILLFOCUS)));
  DestroyWindow(dialog);
}

// Alt and a letter reach the control whose caption marks the letter: a
// label moves the focus to the control after it, a check box or button
// takes the focus and is clicked; the search starts after the focus, so a
// letter two captions share goes to the next one each time.
TEST_F(StandardControlsTest, AltAndACaptionsMarkedLetterReachItsControl) {
  // Read low word first, 0 and 0x9000 form the style 0x90000000, which is WS_POPUP | WS_VISIBLE.
  // The zero after them is the item count, and 200 by 200 is the size. The array is aligned to
  // four bytes because a dialog template must start on a DWORD boundary.
  alignas(4) WORD layout[16] = {1, 0xFFFF, 0, 0, 0, 0, 0, 0x9000, 0, 0, 0, 200, 200, 0, 0, 0};
  HWND dialog = CreateDialogIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(layout), nullptr,
                                           NotingDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  int y = 0;
  // Creates a control in the dialog and moves y down by 14, so the 12-high controls do not
  // overlap. The order of the calls matters, since a label's letter goes to the control created
  // after it.
  const auto add = [&](const WCHAR* kind, const WCHAR* text, DWORD style, int id) {
    HWND made = CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, 0, y, 80, 12, dialog,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    y += 14;
    return made;
  };
  add(W("Static"), W("&Name:"), 0, 40);
  HWND name = add(W("Edit"), W(""), WS_TABSTOP, 30);
  HWND keep = add(W("Button"), W("&Keep"), BS_AUTOCHECKBOX | WS_TABSTOP, 31);
  add(W("Button"), W("&Frame"), BS_GROUPBOX, 41);
  HWND inFrame = add(W("Edit"), W(""), WS_TABSTOP, 32);
  add(W("Button"), W("&Go"), BS_PUSHBUTTON | WS_TABSTOP, 33);
  add(W("Static"), W("&Off:"), 0, 42);
  // This edit is disabled, so the label before it has no control that can take the focus.
  add(W("Edit"), W(""), WS_TABSTOP | WS_DISABLED, 34);
  add(W("Static"), W("&Plain"), SS_NOPREFIX, 43);
  add(W("Static"), W("Fish && &Chips"), 0, 44);
  HWND chips = add(W("Edit"), W(""), WS_TABSTOP, 35);
  add(W("Static"), W("&Nickname:"), 0, 45);
  HWND nickname = add(W("Edit"), W(""), WS_TABSTOP, 36);
  // One key press and what must hold after it. The rows are not independent: each starts with the
  // focus and the check mark the previous one left.
  struct Row {
    const char* name;
    WCHAR key;
    HWND focus;           // where the focus ends
    UINT keepChecked;     // the check box's state after the key
    bool goClicked;       // the push button reported a click
  };
  const Row rows[] = {
      {"a label gives the focus to the control after it, the search starting after the focus", u'N', nickname,
       BST_UNCHECKED, false},
      {"the same letter again goes round to the other label that marks it", u'n', name, BST_UNCHECKED, false},
      {"a check box takes the focus and is ticked", u'K', keep, BST_CHECKED, false},
      {"a group box gives the focus to the control in it", u'F', inFrame, BST_CHECKED, false},
      {"a push button is clicked", u'G', GetDlgItem(dialog, 33), BST_CHECKED, true},
      {"a label before a disabled control moves nothing", u'O', GetDlgItem(dialog, 33), BST_CHECKED, false},
      {"a caption without prefixes marks nothing", u'P', GetDlgItem(dialog, 33), BST_CHECKED, false},
      {"a doubled ampersand is a character, the single one marks", u'C', chips, BST_CHECKED, false},
      {"a letter no caption marks moves nothing", u'Z', chips, BST_CHECKED, false},
  };
  // From chips the search meets Nickname first, so N goes there; the next n starts after nickname,
  // wraps round and reaches Name. Once K has ticked the check box, it stays ticked in the later
  // rows.
  SetFocus(chips);
  pal::ScriptedUser user;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ControlNotes().clear();
    ASSERT_TRUE(user.PressAltKey(dialog, row.key));
    EXPECT_EQ(GetFocus(), row.focus);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 31), row.keepChecked);
    // The press may bring focus notifications too, so the click is looked for anywhere in the
    // list.
    const bool clicked = std::find(ControlNotes().begin(), ControlNotes().end(),
                                   std::make_pair(33, static_cast<int>(BN_CLICKED))) != ControlNotes().end();
    EXPECT_EQ(clicked, row.goClicked);
  }
  EXPECT_FALSE(user.PressAltKey(dialog, u'-')) << "only letters and digits are pressed with Alt";
  DestroyWindow(dialog);
}

TEST_F(StandardControlsTest, ADropDownComboBoxTypesInItsOwnField) {
  HWND other = Make(W("Edit"), WS_TABSTOP, 20);
  HWND combo = Make(W("ComboBox"), CBS_DROPDOWN | CBS_AUTOHSCROLL, 21);
  for (const auto* item : {W("Draft"), W("Final")})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  COMBOBOXINFO info{};
  // The structure's size must be filled in before the call.
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  HWND field = info.hwndItem;
  ASSERT_NE(field, nullptr);
  // The field is a child of the combo box, so its edit notifications go there, and the combo box
  // reports to the parent under its own id, 21.
  EXPECT_EQ(GetParent(field), combo);
  EXPECT_EQ(GetDlgCtrlID(field), 1001);
  const auto text = [](HWND window) {
    WCHAR buffer[32] = {};
    GetWindowTextW(window, buffer, 32);
    return WString(buffer);
  };
  // The program's choice shows in the field without an edit notification.
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(text(field), W("Final"));
  EXPECT_EQ(text(combo), W("Final"));
  EXPECT_TRUE(ControlNotes().empty());

  // A person's typing: the field takes the focus and the keys, the owner
  // hears the combo box's own notifications, the limit holds.
  SendMessageW(combo, CB_LIMITTEXT, 4, 0);
  // The focus starts elsewhere, so typing has to bring it into the field and CBN_SETFOCUS comes
  // first among the combo box's codes.
  SetFocus(other);
  ControlNotes().clear();
  pal::ScriptedUser user;
  // Typing succeeds as an action even though the limit of 4 refuses the last letter: "Proof"
  // replaces "Final" and ends as "Proo". Four accepted letters give four updates and four changes,
  // and replacing the old text adds none.
  ASSERT_TRUE(user.Type(combo, W("Proof")));
  EXPECT_EQ(GetFocus(), field);
  EXPECT_EQ(text(field), W("Proo"));
  EXPECT_EQ(text(combo), W("Proo"));
  std::vector<int> codes;
  for (const auto& [id, code] : ControlNotes())
    if (id == 21) codes.push_back(code);
  ASSERT_FALSE(codes.empty());
  EXPECT_EQ(codes.front(), CBN_SETFOCUS);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITUPDATE), 4);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), CBN_EDITCHANGE), 4);
  // The arrow keys in the field move through the list; leaving the field
  // leaves the combo box.
  ControlNotes().clear();
  SendMessageW(field, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(text(field), W("Draft"));
  SetFocus(other);
  EXPECT_NE(std::find(ControlNotes().begin(), ControlNotes().end(), std::make_pair(21, static_cast<int>(CBN_KILLFOCUS))),
            ControlNotes().end());
  // A drop-down list has no field.
  HWND list = Make(W("ComboBox"), CBS_DROPDOWNLIST, 22);
  // The structure still holds the first combo box's field, so a null here shows that the call
  // overwrote it.
  ASSERT_TRUE(GetComboBoxInfo(list, &info));
  EXPECT_EQ(info.hwndItem, nullptr);
}

// Counts the WM_PAINT each window gets.
std::vector<HWND>& PaintedWindows() {
  // Holds the windows in the order they were painted, so it shows the sequence as well as the
  // count.
  static std::vector<HWND> painted;
  return painted;
}

// Records the window and paints nothing. BeginPaint validates the update region; without it the
// window would stay due for painting. The right edge of 80 matches the width of both test windows,
// so the whole width must be marked.
LRESULT CALLBACK PaintCountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PaintedWindows().push_back(hwnd);
    PAINTSTRUCT paint{};
    EXPECT_NE(BeginPaint(hwnd, &paint), nullptr);
    EXPECT_EQ(paint.rcPaint.right, 80);
    EXPECT_TRUE(EndPaint(hwnd, &paint));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(StandardControlsTest, CursorsPaintingAndIconsOfTheHeadlessScreen) {
  HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand) << "system cursors are shared";
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), hand);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  // The cursor is removed first, so the previous cursor returned by the next call is known to be
  // null.
  SetCursor(nullptr);
  EXPECT_EQ(SetCursor(hand), nullptr);
  EXPECT_EQ(GetCursor(), hand);

  WNDCLASSW wc{};
  wc.lpszClassName = W("PaintCounting");
  wc.lpfnWndProc = PaintCountingProc;
  RegisterClassW(&wc);
  HWND window = Make(W("PaintCounting"), 0, 40);
  HWND child = CreateWindowExW(0, W("PaintCounting"), W(""), WS_CHILD | WS_VISIBLE, 0, 0, 80, 20, window, nullptr,
                               nullptr, nullptr);
  // Creating visible windows may already have painted them, so the list is emptied before the
  // redraws.
  PaintedWindows().clear();
  EXPECT_TRUE(RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE));
  EXPECT_TRUE(PaintedWindows().empty()) << "only RDW_UPDATENOW paints at once";
  EXPECT_TRUE(RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN));
  // The parent is painted before its child, and RDW_ALLCHILDREN is what brings the child in.
  EXPECT_EQ(PaintedWindows(), (std::vector<HWND>{window, child}));
  EXPECT_FALSE(RedrawWindow(reinterpret_cast<HWND>(0x7FFF0001), nullptr, nullptr, RDW_INVALIDATE));

  HDC dc = GetDC(window);
  // Without an icon the call fails and must leave no drawing recorded for the device context.
  EXPECT_FALSE(DrawIconEx(dc, 0, 0, nullptr, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(pal::RecordedCalls(dc).empty());
  ReleaseDC(window, dc);
  DestroyWindow(window);
  UnregisterClassW(W("PaintCounting"), nullptr);
}

TEST_F(StandardControlsTest, ScrollBarsClampToRangeAndPage) {
  HWND bar = Make(W("ScrollBar"), SBS_HORZ, 30);
  // The values are a range of 0 to 100, a page of 10 and a position of 500, which lies past the
  // end. The last position is where the page still fits.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &info, TRUE), 91);  // 100 - 10 + 1
  // The result is the previous position, 91; the new one, -5, is clamped to 0.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, -5, TRUE), 91);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  SCROLLINFO out{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &out));
  EXPECT_EQ(out.nMax, 100);
  EXPECT_EQ(out.nPage, 10u);
  // The parent was created without a vertical scroll bar, so there is nothing to report.
  EXPECT_FALSE(GetScrollInfo(m_parent, SB_VERT, &out));
}

TEST_F(StandardControlsTest, AWindowsOwnScrollBarsAreItsStyles) {
  HWND list = Make(W("ListBox"), WS_VSCROLL, 31);
  // Reads the style anew on each call, because each ShowScrollBar is expected to change it.
  const auto style = [list] { return static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE)); };
  EXPECT_TRUE(ShowScrollBar(list, SB_VERT, FALSE));
  EXPECT_EQ(style() & (WS_VSCROLL | WS_HSCROLL), 0u);
  EXPECT_TRUE(ShowScrollBar(list, SB_BOTH, TRUE));
  EXPECT_EQ(style() & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL | WS_HSCROLL);
  EXPECT_TRUE(ShowScrollBar(list, SB_HORZ, FALSE));
  EXPECT_EQ(style() & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL);
  EXPECT_TRUE(IsWindowVisible(list));

  HWND bar = Make(W("ScrollBar"), SBS_VERT, 32);
  // With SB_CTL the handle is the scroll bar itself, so the whole control is hidden, unlike the
  // list above, which stays visible without its bars.
  EXPECT_TRUE(ShowScrollBar(bar, SB_CTL, FALSE));
  EXPECT_FALSE(IsWindowVisible(bar));
  // 7 is none of the SB_ values, and a null window fails with a different error. The last error is
  // read directly after each failure, before another call can replace it.
  EXPECT_FALSE(ShowScrollBar(list, 7, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ShowScrollBar(nullptr, SB_VERT, TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(StandardControlsTest, MenusAreChosenByTheScriptedUser) {
  HMENU popup = CreatePopupMenu();
  AppendMenuW(popup, MF_STRING, 101, W("&Open"));
  AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(popup, MF_STRING | MF_GRAYED, 102, W("&Save"));
  HMENU sub = CreatePopupMenu();
  AppendMenuW(sub, MF_STRING, 201, W("Deep"));
  AppendMenuW(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), W("More"));
  EXPECT_EQ(GetMenuItemCount(popup), 4);
  // An item that opens a submenu has no command id, and -1 says so.
  EXPECT_EQ(GetMenuItemID(popup, 3), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(popup, 3), sub);
  EXPECT_EQ(GetMenuState(popup, 102, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  // A search by command also looks in submenus, so 201 is found through the outer menu. The result
  // is the item's earlier state, unchecked.
  EXPECT_EQ(CheckMenuItem(popup, 201, MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(sub, 0, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);

  pal::ScriptedUser user;
  pal::UserOutcome grayed;
  // Each scene answers one menu, in the order they were added. The first tries the grayed item,
  // which fails and leaves the menu open, then picks Deep in the submenu; item texts match without
  // their ampersand. The outcome is kept by reference and checked once the menu has closed.
  user.OnMenu([&](pal::ScriptedUser& person, HMENU menu) {
    grayed = person.ChooseMenuItem(menu, W("Save"));
    person.ChooseMenuItem(menu, W("Deep"));
  });
  user.OnMenu([](pal::ScriptedUser& person, HMENU menu) { person.ChooseMenuItem(menu, 101u); });
  pal::SetScriptedUser(&user);
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, m_parent, nullptr), 201);
  EXPECT_FALSE(grayed.done);
  // Without TPM_RETURNCMD the owner hears the choice as WM_COMMAND.
  EXPECT_TRUE(TrackPopupMenu(popup, 0, 0, 0, 0, m_parent, nullptr));
  MSG msg;
  // The choice is posted, not sent, so it is taken from the queue here and never reaches the
  // parent's list of notes.
  ASSERT_TRUE(PeekMessageW(&msg, m_parent, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(LOWORD(msg.wParam), 101);
  // No scene left: the menu is dismissed.
  EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, m_parent, nullptr), 0);

  HMENU bar = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), W("&File"));
  ASSERT_TRUE(SetMenu(m_parent, bar));
  EXPECT_TRUE(user.ChooseMenuItem(m_parent, 101).done);
  // A choice from the menu bar has reached the window procedure by the time the call returns, so
  // it is already noted, with code 0.
  EXPECT_EQ(ControlNotes().back(), std::make_pair(101, 0));
  EXPECT_FALSE(user.ChooseMenuItem(m_parent, 102).done);
  // The registration points at this test's local user, so it is withdrawn before that object goes
  // out of scope.
  pal::SetScriptedUser(nullptr);
  // Destroying a menu also destroys the submenus attached to it, so the popup and the menu nested
  // in it go with the bar.
  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(popup));
  EXPECT_FALSE(IsMenu(sub));
}

}  // namespace
