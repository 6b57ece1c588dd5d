/*
 * Drives the common controls through window messages and through a scripted user, and checks their
 * answers, their state and the notifications their parent receives. The fixture makes a fresh
 * parent window for each test; the parent's window procedure decodes WM_NOTIFY and scroll messages
 * into one process-wide list of notes, which the tests compare with the expected order. A second
 * global names one notification code that the parent refuses. Both globals outlive a test, so
 * SetUp resets them, and tests clear the list again just before the step whose messages they
 * check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <commctrl.h>
#include "pal/user32/scripteduser.h"
#include <windows.h>

namespace {

// A parent that writes down the notifications of its common controls.
struct CommonNote {
  UINT code;
  // Holds a different value per message: the row of a list view notification, the key of
  // LVN_KEYDOWN, the position before a step for UDN_DELTAPOS, hour and minute for a date change,
  // or the scroll code. It stays -1 for the other notifications.
  int item;
  UINT oldState;
  // For WM_VSCROLL and WM_HSCROLL this carries the high word of wParam instead of item state bits.
  UINT newState;
};

// The window procedure is a plain callback with no way to the fixture object, so the list is
// static. It is returned by reference so that callers can clear the same list the procedure fills.
std::vector<CommonNote>& CommonNotes() {
  static std::vector<CommonNote> notes;
  return notes;
}

// Compared as an LRESULT made from the UINT code, so a test has to assign it through
// static_cast<LRESULT> of the same constant. 0 refuses nothing the tests expect. Set it back to 0
// before steps that should go through.
LRESULT g_refuseCode = 0;  // a notification code the parent answers TRUE

// Notes a message first and answers it afterwards, so a refused notification appears in the list
// just like an accepted one.
LRESULT CALLBACK CommonParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CommonNote note{header->code, -1, 0, 0};
    // lParam may be read as NMLISTVIEW only for codes that really carry that block. A new code
    // belongs in this condition only if its block has the same layout; otherwise the fields read
    // would be foreign memory.
    if (header->code == LVN_ITEMCHANGING || header->code == LVN_ITEMCHANGED || header->code == LVN_INSERTITEM ||
        header->code == LVN_DELETEITEM) {
      auto* list = reinterpret_cast<NMLISTVIEW*>(lParam);
      note = CommonNote{header->code, list->iItem, list->uOldState, list->uNewState};
    }
    if (header->code == LVN_KEYDOWN) note.item = reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey;
    // iPos is the position before the step, so a step from 999 to 1000 is noted as 999.
    if (header->code == UDN_DELTAPOS) note.item = reinterpret_cast<NMUPDOWN*>(lParam)->iPos;
    if (header->code == DTN_DATETIMECHANGE) {
      const auto* change = reinterpret_cast<NMDATETIMECHANGE*>(lParam);
      // Packs the time into one number that reads like a clock: 7:05 becomes 7 * 100 + 5 = 705,
      // and 15:10 becomes 1510.
      note.item = change->st.wHour * 100 + change->st.wMinute;
    }
    if (header->code == TTN_GETDISPINFOW) {
      auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
      // Answers a tooltip whose text was registered as LPSTR_TEXTCALLBACKW. The tooltip test looks
      // for this very word to prove that the text came from the parent.
      info->lpszText = const_cast<LPWSTR>(W("asked"));
    }
    CommonNotes().push_back(note);
    return static_cast<LRESULT>(header->code) == g_refuseCode ? TRUE : 0;
  }
  // Scroll messages share the list with the notifications, which lets a test check their order
  // relative to each other. There is no return here: the message still goes on to DefWindowProcW.
  if (msg == WM_VSCROLL || msg == WM_HSCROLL) CommonNotes().push_back(CommonNote{msg, LOWORD(wParam), 0, HIWORD(wParam)});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class CommonControlsTest : public ::testing::Test {
 protected:
  // The common control classes must be registered before a test calls Make, and the parent must
  // exist because Make passes it as the parent of each child.
  void SetUp() override {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&init));
    WNDCLASSW wc{};
    wc.lpszClassName = W("CommonControlsParent");
    wc.lpfnWndProc = CommonParentProc;
    RegisterClassW(&wc);
    m_parent = CreateWindowExW(0, W("CommonControlsParent"), W("P"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 300,
                               nullptr, nullptr, nullptr, nullptr);
    // Comes after the parent is created, so nothing from its creation or from an earlier test
    // counts in the test that follows.
    CommonNotes().clear();
    g_refuseCode = 0;
  }
  void TearDown() override {
    // The window goes before its class, since a class cannot be unregistered while a window of it
    // exists. Destroying the parent also destroys the controls made as its children.
    DestroyWindow(m_parent);
    UnregisterClassW(W("CommonControlsParent"), nullptr);
  }
  // For a child window the menu argument carries the control id, hence the cast. The fixed height
  // of 100 matters: the list view key test derives its page of four rows from it.
  HWND Make(LPCWSTR className, DWORD style, int id) {
    return CreateWindowExW(0, className, W(""), WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 100, m_parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // Keeps only the codes, in order of arrival, so a test can compare a whole sequence at once and
  // a surplus or missing notification fails it.
  std::vector<UINT> Codes() const {
    std::vector<UINT> codes;
    for (const auto& note : CommonNotes()) codes.push_back(note.code);
    return codes;
  }
  HWND m_parent = nullptr;
};

TEST_F(CommonControlsTest, UpDownStepsThroughItsBuddyAndAsksFirst) {
  // The edit has to be made before the spin control, because UDS_AUTOBUDDY picks the window that
  // precedes it in z-order as the buddy.
  HWND edit = Make(W("Edit"), 0, 1);
  HWND spin = Make(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT, 2);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
  int low = 0;
  int high = 0;
  SendMessageW(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
  EXPECT_EQ(low, 100);  // Windows's default range runs from 100 down to 0
  EXPECT_EQ(high, 0);
  SendMessageW(spin, UDM_SETRANGE32, 0, 2000);
  SendMessageW(spin, UDM_SETPOS32, 0, 999);
  CommonNotes().clear();
  SendMessageW(spin, WM_KEYDOWN, VK_UP, 0);
  WCHAR text[16] = {};
  GetWindowTextW(edit, text, 16);
  // The step from 999 to 1000 shows the thousands separator, which UDS_SETBUDDYINT writes unless
  // UDS_NOTHOUSANDS is given.
  EXPECT_EQ(WString(text), W("1,000"));
  ASSERT_GE(CommonNotes().size(), 2u);
  EXPECT_EQ(CommonNotes()[0].code, UDN_DELTAPOS);
  EXPECT_EQ(CommonNotes()[0].item, 999);
  EXPECT_EQ(CommonNotes().back().code, static_cast<UINT>(WM_VSCROLL));
  // The buddy's text is read back; a parent that refuses the step keeps it.
  SetWindowTextW(edit, W("5"));
  g_refuseCode = static_cast<LRESULT>(UDN_DELTAPOS);
  SendMessageW(spin, WM_KEYDOWN, VK_UP, 0);
  BOOL failed = TRUE;
  // Had the refused step been taken, this would be 6. The flag starts as TRUE, so finding it FALSE
  // afterwards proves that the control wrote it.
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)), 5);
  EXPECT_FALSE(failed);
  // Text that is no number cannot be read back as a position, which the control reports through
  // the flag and not through the returned value.
  SetWindowTextW(edit, W("x"));
  SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed));
  EXPECT_TRUE(failed);
}

// A person's click on an arrow: the focus goes into the buddy, the parent
// is asked, and the step is taken unless the parent refuses it.
TEST_F(CommonControlsTest, AClickOnAnArrowStepsAsThePersonMeantUnlessRefused) {
  HWND edit = Make(W("Edit"), 0, 1);
  HWND spin = Make(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT, 2);
  SendMessageW(spin, UDM_SETRANGE32, 0, 10);
  SendMessageW(spin, UDM_SETPOS32, 0, 5);
  pal::ScriptedUser user;
  CommonNotes().clear();
  ASSERT_TRUE(user.ClickSpinArrow(spin, true));
  EXPECT_EQ(GetFocus(), edit);
  ASSERT_FALSE(CommonNotes().empty());
  EXPECT_EQ(CommonNotes()[0].code, UDN_DELTAPOS);
  EXPECT_EQ(CommonNotes()[0].item, 5);
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 6);
  ASSERT_TRUE(user.ClickSpinArrow(spin, false));
  ASSERT_TRUE(user.ClickSpinArrow(spin, false));
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 4);
  g_refuseCode = static_cast<LRESULT>(UDN_DELTAPOS);
  // The click itself succeeds even though the parent refuses the step; only the position, still 4,
  // shows the refusal.
  ASSERT_TRUE(user.ClickSpinArrow(spin, false));
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, 0), 4);
}

TEST_F(CommonControlsTest, ListViewSelectionChangesAreAskedThenTold) {
  HWND list = Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, 3);
  for (int i = 0; i < 3; ++i) {
    std::u16string text = u"item" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = text.data();
    item.lParam = 10 + i;
    EXPECT_EQ(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), i);
  }
  CommonNotes().clear();
  LVITEMW select{};
  // stateMask names the bits to change and state gives their new values. Leaving the mask alone
  // and setting state to 0 further down therefore asks to deselect.
  select.stateMask = LVIS_SELECTED;
  select.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select));
  SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select));
  // Single selection: item 0 lets go before item 2 takes it.
  EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGING,
                                        LVN_ITEMCHANGED, LVN_ITEMCHANGED}));
  // The fourth note belongs to the second selection: before item 2 may take the selection, the
  // parent is also asked whether item 0 may lose it, with a new state of 0.
  EXPECT_EQ(CommonNotes()[3].item, 0);
  EXPECT_EQ(CommonNotes()[3].newState, 0u);
  EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 1);
  // A parent that answers TRUE to LVN_ITEMCHANGING keeps the state.
  g_refuseCode = static_cast<LRESULT>(LVN_ITEMCHANGING);
  select.state = 0;
  EXPECT_FALSE(SendMessageW(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&select)));
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), static_cast<LRESULT>(LVIS_SELECTED));
  // LVFI_PARTIAL matches the beginning of the text and the comparison ignores case, so "ITEM1"
  // finds "item1". The start index -1 includes row 0 in the search.
  LVFINDINFOW find{LVFI_PARTIAL | LVFI_STRING, W("ITEM1"), 0, {}, 0};
  EXPECT_EQ(SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
  g_refuseCode = 0;
  // The refusal is lifted first, because a parent that answers TRUE to LVN_DELETEALLITEMS gets no
  // LVN_DELETEITEM per row. With 0 as the answer, three rows give one plus three notifications.
  CommonNotes().clear();
  EXPECT_TRUE(SendMessageW(list, LVM_DELETEALLITEMS, 0, 0));
  EXPECT_EQ(Codes(), (std::vector<UINT>{LVN_DELETEALLITEMS, LVN_DELETEITEM, LVN_DELETEITEM, LVN_DELETEITEM}));
}

// The selected rows of a list view, top to bottom.
std::vector<int> SelectedRows(HWND list) {
  std::vector<int> rows;
  // LVM_GETNEXTITEM looks after the row it is given, so -1 starts at row 0 and each hit becomes
  // the next starting point. It answers -1 when no selected row is left, which ends the loop.
  for (int row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); row >= 0;
       row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)))
    rows.push_back(row);
  return rows;
}

// Answers -1 when no row has the focus.
int FocusedRow(HWND list) {
  return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

// Hands back the list it was given, so the call can wrap Make in one expression.
HWND FillList(HWND list, int rows) {
  for (int i = 0; i < rows; ++i) {
    std::u16string text = u"row" + std::u16string(1, static_cast<char16_t>(u'0' + i));
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = text.data();
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  return list;
}

// A person selects rows as on Windows: a click takes one row, Ctrl adds or
// takes out one, Shift takes the rows from the last plain click to it.
TEST_F(CommonControlsTest, ListViewRowsAreHitAndSelectedWithCtrlAndShift) {
  HWND list = FillList(Make(WC_LISTVIEWW, LVS_REPORT, 5), 5);
  SetWindowPos(list, nullptr, 0, 0, 200, 200, SWP_NOMOVE | SWP_NOZORDER);  // every row in sight
  RECT row2{};
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&row2)));
  struct HitCase {
    POINT at;
    int row;
    UINT flags;
  };
  // Points are relative to the list's client area. Rows 3 and 4 lie under row 2, so three row
  // heights below its bottom edge is past the last row yet still inside the list, while y = 250 is
  // outside its height of 200.
  const HitCase hits[] = {
      {{10, (row2.top + row2.bottom) / 2}, 2, LVHT_ONITEMLABEL},
      {{10, 5}, -1, LVHT_ABOVE},                // the header
      {{10, row2.bottom + 3 * (row2.bottom - row2.top)}, -1, LVHT_NOWHERE},  // below the last row
      {{10, 250}, -1, LVHT_BELOW},                                              // below the list
      {{-3, row2.top}, -1, LVHT_TOLEFT},
  };
  for (const HitCase& hit : hits) {
    LVHITTESTINFO info{};
    info.pt = hit.at;
    EXPECT_EQ(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), hit.row) << hit.at.y;
    EXPECT_EQ(info.iItem, hit.row);
    // Only the expected bits are compared, so the control may set further flags.
    EXPECT_EQ(info.flags & hit.flags, hit.flags) << hit.at.y;
  }
  pal::ScriptedUser user;
  ASSERT_TRUE(user.ClickListRow(list, 1));
  ASSERT_TRUE(user.ClickListRow(list, 3, pal::ScriptedUser::RowPick::WithCtrl));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(FocusedRow(list), 3);
  // Row 1 leaves the selection but becomes the row last clicked. That is why the Shift click on
  // row 4 below selects 1 to 4 and not 3 to 4.
  ASSERT_TRUE(user.ClickListRow(list, 1, pal::ScriptedUser::RowPick::WithCtrl));  // taken out again
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{3}));
  // The range runs from the row last clicked, with or without Ctrl.
  ASSERT_TRUE(user.ClickListRow(list, 4, pal::ScriptedUser::RowPick::WithShift));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(user.ClickListRow(list, 0));
  ASSERT_TRUE(user.ClickListRow(list, 2, pal::ScriptedUser::RowPick::WithShift));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(FocusedRow(list), 2);
  // Five rows are numbered 0 to 4, so 5 is the first index that must fail.
  EXPECT_FALSE(user.ClickListRow(list, 5));  // no such row
  // A list of single selection takes Ctrl and Shift clicks as plain ones.
  HWND single = FillList(Make(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL, 6), 3);
  ASSERT_TRUE(user.ClickListRow(single, 0));
  ASSERT_TRUE(user.ClickListRow(single, 2, pal::ScriptedUser::RowPick::WithShift));
  EXPECT_EQ(SelectedRows(single), (std::vector<int>{2}));
}

// Every key goes to the parent first (LVN_KEYDOWN); the navigation keys then
// move the focus and select the row they reach, Left and Right move nothing.
TEST_F(CommonControlsTest, ListViewKeysAreToldThenMoveTheSelection) {
  HWND list = FillList(Make(WC_LISTVIEWW, LVS_REPORT, 5), 12);
  pal::ScriptedUser user;
  ASSERT_TRUE(user.ClickListRow(list, 1));
  struct KeyCase {
    UINT key;
    int row;  // selected and focused afterwards
  };
  // The list is 100 pixels high: 4 rows below the header make a page.
  const KeyCase keys[] = {{VK_DOWN, 2}, {VK_UP, 1}, {VK_UP, 0}, {VK_UP, 0}, {VK_NEXT, 4}, {VK_END, 11},
                          {VK_PRIOR, 7}, {VK_LEFT, 7}, {VK_RIGHT, 7}, {VK_HOME, 0}, {VK_SPACE, 0}};
  // The cases form a chain, each starting on the row where the one before ended, so their order
  // matters. Up stays at 0 at the top, a page down goes from 0 to 4, End reaches 11 and a page up
  // goes back to 11 - 4 = 7.
  for (const KeyCase& key : keys) {
    CommonNotes().clear();
    ASSERT_TRUE(user.PressKey(list, key.key));
    ASSERT_FALSE(CommonNotes().empty());
    EXPECT_EQ(CommonNotes()[0].code, LVN_KEYDOWN);
    EXPECT_EQ(CommonNotes()[0].item, static_cast<int>(key.key));
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{key.row})) << key.key;
    EXPECT_EQ(FocusedRow(list), key.row) << key.key;
  }
  // A double click selects the row and tells the parent.
  CommonNotes().clear();
  ASSERT_TRUE(user.DoubleClickListRow(list, 3));
  EXPECT_EQ(SelectedRows(list), (std::vector<int>{3}));
  const auto codes = Codes();
  // Counts this one code instead of comparing the whole sequence, since the clicks and the
  // selection change may send notifications of their own.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), NM_DBLCLK), 1);
  EXPECT_EQ(pal::VirtualKeyByName("PageDown"), VK_NEXT);
  EXPECT_EQ(pal::VirtualKeyByName("space"), VK_SPACE);
  // A name without a key to offer gives 0, which a caller can test for.
  EXPECT_EQ(pal::VirtualKeyByName("Shift"), 0u);
}

TEST_F(CommonControlsTest, TreeViewSelectsExpandsAndDeletes) {
  HWND tree = Make(WC_TREEVIEWW, TVS_HASBUTTONS, 4);
  // Appends the item as the last child of its parent and returns its handle, or null on failure,
  // which the assertion after the three calls catches.
  auto insert = [&](HTREEITEM parent, const WCHAR* text) {
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
  };
  HTREEITEM paper = insert(TVI_ROOT, W("Paper"));
  HTREEITEM size = insert(paper, W("Size"));
  HTREEITEM layout = insert(TVI_ROOT, W("Layout"));
  ASSERT_TRUE(paper && size && layout);
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(paper))), size);
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(paper))), layout);
  CommonNotes().clear();
  // A click on the second row: "Size" is hidden until "Paper" opens, so it is "Layout".
  SendMessageW(tree, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 20));
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), layout);
  // Opening "Paper" moves "Size" into the second row, so the same click at y = 20 now reaches
  // another item than before.
  EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(paper)));
  SendMessageW(tree, WM_LBUTTONDOWN, 0, MAKELPARAM(5, 20));
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), size);
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW,
                                        TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
  g_refuseCode = static_cast<LRESULT>(TVN_SELCHANGINGW);
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(paper)));
  g_refuseCode = 0;
  // Scrolling an item to the top changes no selection and sends nothing.
  CommonNotes().clear();
  EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(paper)));
  EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, 0));
  EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), size);
  EXPECT_TRUE(Codes().empty());
  // Deleting an item takes its children along: "Paper" and "Size" each send TVN_DELETEITEMW, one
  // item of three remains, and the selection that was on "Size" becomes empty.
  EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(paper)));
  EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW}));
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  TVITEMW stale{};
  stale.mask = TVIF_HANDLE | TVIF_TEXT;
  // This handle belongs to an item that is already deleted. The control has to recognise that and
  // answer FALSE.
  stale.hItem = size;
  EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&stale)));
}

TEST_F(CommonControlsTest, TrackbarKeysReportTheirScrollCodes) {
  HWND bar = Make(TRACKBAR_CLASSW, TBS_AUTOTICKS, 5);
  // The range is packed into one value, the minimum in the low word and the maximum in the high
  // word.
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 10));
  SendMessageW(bar, TBM_SETPAGESIZE, 0, 4);
  CommonNotes().clear();
  SendMessageW(bar, WM_KEYDOWN, VK_NEXT, 0);
  SendMessageW(bar, WM_KEYUP, VK_NEXT, 0);
  SendMessageW(bar, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);
  // Each key down reports one scroll code and the release of Page Down adds TB_ENDTRACK. End is
  // not released here, so there are three notes and not four.
  ASSERT_EQ(CommonNotes().size(), 3u);
  EXPECT_EQ(CommonNotes()[0].item, TB_PAGEDOWN);
  EXPECT_EQ(CommonNotes()[1].item, TB_ENDTRACK);
  EXPECT_EQ(CommonNotes()[2].item, TB_BOTTOM);
  // A position beyond the range is pulled back to its end, so 99 becomes 10.
  SendMessageW(bar, TBM_SETPOS, TRUE, 99);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 10);
  // Both ends count: the positions 0 to 10 with a tick at each give 11.
  EXPECT_EQ(SendMessageW(bar, TBM_GETNUMTICS, 0, 0), 11);
  // A line size that skips the position asked: the scripted user says so.
  SendMessageW(bar, TBM_SETLINESIZE, 0, 3);
  SendMessageW(bar, TBM_SETPOS, TRUE, 0);
  pal::ScriptedUser user;
  // Starting at 0 in steps of 3, position 6 takes two steps. 7 lies between 6 and 9, and 11 is
  // beyond the maximum of 10, so neither can be reached.
  EXPECT_TRUE(user.SetTrackbar(bar, 6).done);
  EXPECT_FALSE(user.SetTrackbar(bar, 7).done);
  EXPECT_FALSE(user.SetTrackbar(bar, 11).done);
}

TEST_F(CommonControlsTest, DateTimePickersHoldShowAndReportTheirTime) {
  HWND picker = Make(DATETIMEPICK_CLASSW, DTS_TIMEFORMAT, 9);
  HWND spin = GetWindow(picker, GW_CHILD);
  EXPECT_NE(spin, nullptr) << "the picker has its spin part as a child";
  SYSTEMTIME time{};
  // The picker's own time is read first and only hour and minute are changed, so the date sent
  // back is a valid one.
  ASSERT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)), GDT_VALID);
  time.wHour = 15;
  time.wMinute = 10;
  ASSERT_TRUE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)));
  // Text in single quotes is copied as it stands and the rest is replaced: a space, 15, " : " and
  // 10 give " 15 : 10".
  ASSERT_TRUE(SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(W("' 'HH' : 'mm"))));
  WCHAR text[32] = {};
  GetWindowTextW(picker, text, 32);
  EXPECT_EQ(WString(text), W(" 15 : 10"));
  SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(W("h:mm tt")));
  GetWindowTextW(picker, text, 32);
  EXPECT_EQ(WString(text), W("3:10 PM"));
  EXPECT_TRUE(Codes().empty()) << "a time the program sets is not reported";

  // Hours run from 0 to 23, so 24 is the smallest value that must be turned down.
  SYSTEMTIME bad = time;
  bad.wHour = 24;
  EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_FALSE(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0)) << "only DTS_SHOWNONE has no time";
  EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, 0), static_cast<LRESULT>(GDT_ERROR));

  pal::ScriptedUser user;
  ASSERT_TRUE(user.SetTime(picker, 7, 5));
  // Hour and minute change together, yet the parent must hear of it exactly once, with the final
  // time.
  ASSERT_EQ(Codes(), std::vector<UINT>{DTN_DATETIMECHANGE});
  EXPECT_EQ(CommonNotes().front().item, 705);
  SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
  EXPECT_EQ(time.wHour, 7);
  EXPECT_EQ(time.wMinute, 5);
  EXPECT_FALSE(user.SetTime(picker, 25, 0));
  EXPECT_FALSE(user.SetTime(m_parent, 1, 0));
}

TEST_F(CommonControlsTest, TooltipsAndImageLists) {
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, m_parent, nullptr, nullptr, nullptr);
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = m_parent;
  tool.uId = 7;
  tool.lpszText = const_cast<LPWSTR>(W("plain"));
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
  // A tool is known by its window and uId together, so changing uId alone makes this a second
  // tool.
  tool.uId = 8;
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
  WCHAR text[80] = {};
  // For TTM_GETTEXTW the same field is the buffer to be filled, and wParam gives its capacity in
  // characters. uId is still 8 here, so the first query concerns the tool whose text is asked of
  // the parent.
  tool.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(WString(text), W("asked"));
  tool.uId = 7;
  SendMessageW(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(WString(text), W("plain"));
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // A width is a value, not a tool block.
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 256);
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 256);
  DestroyWindow(tip);

  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2);
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(ImageList_Create(0, 16, 0, 1, 1), nullptr);
  EXPECT_EQ(ImageList_AddIcon(images, reinterpret_cast<HICON>(0x100)), 0);
  EXPECT_EQ(ImageList_Add(images, reinterpret_cast<HBITMAP>(0x200), nullptr), 1);
  // Only indices 0 and 1 exist, so replacing image 5 fails with -1 and must leave the count at 2.
  EXPECT_EQ(ImageList_ReplaceIcon(images, 5, reinterpret_cast<HICON>(0x300)), -1);
  EXPECT_EQ(ImageList_GetImageCount(images), 2);
  EXPECT_TRUE(ImageList_Remove(images, 0));
  int cx = 0;
  int cy = 0;
  EXPECT_TRUE(ImageList_GetIconSize(images, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_TRUE(ImageList_Destroy(images));
  // The handle is already gone, so destroying it a second time has to be noticed and refused.
  EXPECT_FALSE(ImageList_Destroy(images));

  ACTCTXW context{};
  context.cbSize = sizeof(context);
  context.lpSource = W("C:\\manifest.xml");
  HANDLE actctx = CreateActCtxW(&context);
  ASSERT_NE(actctx, INVALID_HANDLE_VALUE);
  ULONG_PTR outer = 0;
  ULONG_PTR inner = 0;
  EXPECT_TRUE(ActivateActCtx(actctx, &outer));
  // Activating null counts as an activation too and gets its own cookie. It has to be undone
  // before the outer one, since activations come off in reverse order.
  EXPECT_TRUE(ActivateActCtx(nullptr, &inner));
  EXPECT_FALSE(DeactivateActCtx(0, outer));  // only the newest activation may go
  EXPECT_EQ(GetLastError(), ERROR_SXS_INVALID_DEACTIVATION);
  EXPECT_TRUE(DeactivateActCtx(0, inner));
  EXPECT_TRUE(DeactivateActCtx(0, outer));
  ReleaseActCtx(actctx);
  // cbSize tells the function which layout the caller filled in; a size too small for the
  // structure is refused with INVALID_HANDLE_VALUE, not null.
  context.cbSize = 4;
  EXPECT_EQ(CreateActCtxW(&context), INVALID_HANDLE_VALUE);
}

}  // namespace
