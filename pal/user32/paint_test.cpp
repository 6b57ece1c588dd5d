// Painting on the headless screen: windows wait for WM_PAINT until asked,
// draw on contexts that record their calls, and the owner of an owner-drawn
// combo box draws its field and its opened list; system colours, icons and
// the combo box's own measures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <commctrl.h>
#include "pal/gdi32/recorder.h"
#include <windows.h>

namespace {

// The WM_DRAWITEM blocks the owner got, and what it drew for each.
struct DrawnItem {
  // Holds item->itemID as the control sent it; (UINT)-1 is what the combo box uses for its field
  // when it asks for a measure.
  UINT itemID;
  UINT itemState;
  RECT rect;
  HWND hwndItem;
};
// The records live in a function static because a window procedure has no access to the fixture.
// They outlast a test, so SetUp empties them.
std::vector<DrawnItem>& Drawn() {
  static std::vector<DrawnItem> drawn;
  return drawn;
}
// Item ids in the order WM_MEASUREITEM asked for them, which lets a test check both which measures
// were asked and their sequence.
std::vector<UINT>& Measured() {
  static std::vector<UINT> measured;
  return measured;
}

// Stands in for an application that owns owner-drawn controls. Every WM_DRAWITEM leaves one entry
// in Drawn and makes two drawing calls, a fill and a text, so a test can expect two recorded calls
// for each item drawn.
LRESULT CALLBACK PaintOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    Drawn().push_back({item->itemID, item->itemState, item->rcItem, item->hwndItem});
    FillRect(item->hDC, &item->rcItem, GetSysColorBrush(COLOR_HIGHLIGHT));
    // The digit is the id modulo 10, so item 1 gives "item 1" and item 11 would give the same
    // text. Tests that compare the text need ids below 10.
    const WString text = W("item ") + WString(1, static_cast<WCHAR>(u'0' + item->itemID % 10));
    // The block is read through a const pointer, while DrawTextW takes a rectangle it may change,
    // so it gets a copy.
    RECT rect = item->rcItem;
    DrawTextW(item->hDC, text.c_str(), -1, &rect, DT_SINGLELINE);
    return TRUE;
  }
  if (msg == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    Measured().push_back(item->itemID);
    // The field and the rows get different heights on purpose: 22 for id -1 and 20 for the rest. A
    // control that mixed the two up would fail the height checks.
    item->itemHeight = item->itemID == static_cast<UINT>(-1) ? 22 : 20;
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Gives each test a fresh visible owner window whose procedure is PaintOwnerProc. Controls made as
// its children send it their measure and draw messages.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpszClassName = W("PaintTestOwner");
    wc.lpfnWndProc = PaintOwnerProc;
    RegisterClassW(&wc);
    m_owner = CreateWindowExW(0, W("PaintTestOwner"), W("Owner"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                              nullptr, nullptr, nullptr);
    // Cleared once the owner exists, so a test starts from empty records whatever an earlier test
    // or the creation left in them.
    Drawn().clear();
    Measured().clear();
  }
  void TearDown() override {
    // Destroying the owner takes its child controls with it, which is why tests need not destroy
    // them. The window has to go before its class can be unregistered.
    DestroyWindow(m_owner);
    UnregisterClassW(W("PaintTestOwner"), nullptr);
  }
  // The combo box is 120 wide and starts at 10,10 in the owner; the width checks in the tests rest
  // on that 120. For a child window the menu argument carries the control id, here 40.
  HWND MakeCombo(DWORD style) {
    return CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 24, m_owner,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(40)), nullptr, nullptr);
  }
  // Reduces recorded calls to their names, so a whole sequence can be compared in one assertion
  // before single arguments are looked at.
  static std::vector<std::string> Names(const std::vector<pal::GdiCall>& calls) {
    std::vector<std::string> names;
    for (const pal::GdiCall& call : calls) names.push_back(call.name);
    return names;
  }
  HWND m_owner = nullptr;
};

TEST_F(PaintTest, AWindowPaintsOnlyWhenInvalidAndAsked) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W("A4")));
  // Flushes the paint that creation and the added string left waiting. Its record is then dropped,
  // so the checks below start from a valid window.
  UpdateWindow(combo);
  Drawn().clear();
  EXPECT_FALSE(GetUpdateRect(combo, nullptr, FALSE));
  EXPECT_TRUE(UpdateWindow(combo));  // valid: nothing to paint
  EXPECT_TRUE(Drawn().empty());

  // RedrawWindow without RDW_UPDATENOW leaves the paint for later.
  EXPECT_TRUE(RedrawWindow(combo, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME));
  RECT waiting{};
  EXPECT_TRUE(GetUpdateRect(combo, &waiting, FALSE));
  // The null rectangle given to RedrawWindow invalidates the whole client area, so the waiting
  // region reaches the full width of 120.
  EXPECT_EQ(waiting.right, 120);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_TRUE(UpdateWindow(combo));
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_FALSE(GetUpdateRect(combo, nullptr, FALSE));
  // A handle that names no window makes both calls fail, unlike a valid window with nothing to
  // paint, for which UpdateWindow succeeds.
  EXPECT_FALSE(RedrawWindow(reinterpret_cast<HWND>(0x7777), nullptr, nullptr, RDW_INVALIDATE));
  EXPECT_FALSE(UpdateWindow(reinterpret_cast<HWND>(0x7777)));
}

TEST_F(PaintTest, AnOwnerDrawnComboBoxHasItsFieldAndOpenedListDrawnByItsOwner) {
  // With CBS_OWNERDRAWFIXED all rows share one height, so the owner is asked once for the field
  // and once for the list, not again for each string added later.
  HWND combo = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  // Measured while it was made: the field (-1), then the list's items.
  EXPECT_EQ(Measured(), (std::vector<UINT>{static_cast<UINT>(-1), 0}));
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 22);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 20);
  for (const WCHAR* text : {W("A3"), W("A4"), W("Letter")})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  UpdateWindow(combo);
  ASSERT_EQ(Drawn().size(), 1u);
  EXPECT_EQ(Drawn()[0].itemID, 1u);
  // ODS_COMBOBOXEDIT tells the owner it is drawing the field and not a row of the list; the item
  // id is the current selection, 1.
  EXPECT_TRUE(Drawn()[0].itemState & ODS_COMBOBOXEDIT);
  EXPECT_EQ(Drawn()[0].hwndItem, combo);
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(Drawn()[0].rect.left, info.rcItem.left);
  EXPECT_EQ(Drawn()[0].rect.right, info.rcItem.right);
  // The paint's calls stay with the window.
  const std::vector<pal::GdiCall> field = pal::LastPaint(combo);
  ASSERT_EQ(Names(field), (std::vector<std::string>{"FillRect", "DrawTextW"}));
  // The recorder keeps the brush's colour in args[1], so the check does not depend on a brush
  // handle.
  EXPECT_EQ(field[0].args[1], static_cast<LONG_PTR>(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(field[1].text, W("item 1"));

  // Opened, the list shows each item drawn in its row, the current one
  // selected; closed, it is hidden again.
  Drawn().clear();
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  EXPECT_TRUE(IsWindowVisible(info.hwndList));
  ASSERT_EQ(Drawn().size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(Drawn()[i].itemID, i);
    // Only the ODS_SELECTED bit is compared. Row 1 was chosen by CB_SETCURSEL above, so it alone
    // must carry the bit.
    EXPECT_EQ(Drawn()[i].itemState & ODS_SELECTED, i == 1 ? ODS_SELECTED : 0u);
    EXPECT_EQ(Drawn()[i].rect.bottom - Drawn()[i].rect.top, 20);
  }
  // Three rows with a fill and a text each make six calls, recorded against the list window and
  // not the combo box.
  EXPECT_EQ(pal::LastPaint(info.hwndList).size(), 6u);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(info.hwndList));
  // The list goes with its combo box.
  DestroyWindow(combo);
  EXPECT_FALSE(IsWindow(info.hwndList));
}

TEST_F(PaintTest, ComboBoxInfoAndMeasures) {
  HWND combo = MakeCombo(CBS_DROPDOWNLIST);
  COMBOBOXINFO info{};
  // A size one byte short must be refused with ERROR_INVALID_PARAMETER. The last error is zeroed
  // first, so a value left by an earlier call cannot pass for it.
  info.cbSize = sizeof(info) - 1;
  SetLastError(0);
  EXPECT_FALSE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.cbSize = sizeof(info);
  // The size is right here, so the failure comes from the window, which is not a combo box.
  EXPECT_FALSE(GetComboBoxInfo(m_owner, &info));
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(info.hwndCombo, combo);
  EXPECT_EQ(info.hwndItem, nullptr);  // a drop-down list has no edit
  EXPECT_NE(info.hwndList, nullptr);
  // The field leaves the frame and the button out.
  EXPECT_EQ(info.rcItem.left, 3);
  EXPECT_EQ(info.rcItem.right, info.rcButton.left - 1);
  EXPECT_EQ(info.rcButton.right - info.rcButton.left, GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(info.stateButton, 0u);

  // The opened list is at least as wide as the control.
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 120);
  // The setter answers with the width in effect: 80 is below the control's 120, so 120 stays,
  // while 200 is taken as it is.
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 80, 0), 120);
  EXPECT_EQ(SendMessageW(combo, CB_SETDROPPEDWIDTH, 200, 0), 200);
  EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDWIDTH, 0, 0), 200);
  SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
  RECT list{};
  GetWindowRect(info.hwndList, &list);
  EXPECT_EQ(list.right - list.left, 200);
  // The info is read again while the list is open, because the block filled earlier still holds
  // the closed state of the button.
  ASSERT_TRUE(GetComboBoxInfo(combo, &info));
  EXPECT_EQ(info.stateButton, STATE_SYSTEM_PRESSED);
  SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);

  EXPECT_EQ(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0), 30);
  EXPECT_TRUE(SendMessageW(combo, CB_SETMINVISIBLE, 10, 0));
  // Zero is refused and leaves the earlier value alone, which the read of 10 on the next line
  // confirms.
  EXPECT_FALSE(SendMessageW(combo, CB_SETMINVISIBLE, 0, 0));
  EXPECT_EQ(SendMessageW(combo, CB_GETMINVISIBLE, 0, 0), 10);
  // A height of 300 is refused with CB_ERR, while 19 is accepted and answered with 0, so 0 means
  // success here.
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, 0, 300), CB_ERR);
  EXPECT_EQ(SendMessageW(combo, CB_SETITEMHEIGHT, 0, 19), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 19);
}

TEST_F(PaintTest, SystemIconsColoursAndRecordedCalls) {
  // System icons: LoadIconW shares them; a scaled-down load is the caller's.
  HICON information = LoadIconW(nullptr, IDI_INFORMATION);
  ASSERT_NE(information, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, IDI_INFORMATION), information);
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), information);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1234)), nullptr);
  HICON own = nullptr;
  ASSERT_EQ(LoadIconWithScaleDown(nullptr, IDI_WARNING, 16, 16, &own), S_OK);
  EXPECT_NE(own, LoadIconW(nullptr, IDI_WARNING));
  EXPECT_EQ(LoadIconWithScaleDown(nullptr, IDI_WARNING, 16, 16, nullptr), E_INVALIDARG);
  HICON missing = nullptr;
  EXPECT_EQ(LoadIconWithScaleDown(nullptr, MAKEINTRESOURCEW(1234), 16, 16, &missing),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(missing, nullptr);

  EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
  // An index that names no system colour gives 0, which is also black, so the answer alone does
  // not tell the two apart.
  EXPECT_EQ(GetSysColor(999), 0u);
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), GetSysColorBrush(COLOR_BTNFACE));
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);

  HDC dc = GetDC(m_owner);
  // The setters answer with the previous value, so these lines also check a new context's
  // defaults: opaque mode and a white background. The refused mode 7 answers 0 and must not show
  // up in the recorded calls.
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0);
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
  SetTextColor(dc, RGB(9, 9, 9));
  EXPECT_EQ(GetTextColor(dc), RGB(9, 9, 9));
  const RECT rect{1, 2, 30, 20};
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  EXPECT_TRUE(FillRect(dc, &rect, brush));
  // FillRect also takes a system colour index plus one in place of a brush handle; the recorder is
  // expected to resolve it to white.
  EXPECT_TRUE(FillRect(dc, &rect, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1))));
  EXPECT_TRUE(DrawIconEx(dc, 3, 4, information, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_FALSE(DrawIconEx(dc, 3, 4, reinterpret_cast<HICON>(0x1234), 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(DrawIcon(dc, 5, 6, own));
  EXPECT_TRUE(DestroyIcon(own));
  EXPECT_FALSE(DrawIcon(dc, 5, 6, own));  // gone with its destruction
  RECT text{0, 0, 50, 20};
  DrawTextW(dc, W("Tray 1"), -1, &text, DT_VCENTER | DT_SINGLELINE);
  DrawTextW(dc, W("measured"), -1, &text, DT_CALCRECT);  // measures draw nothing
  const std::vector<pal::GdiCall> calls = pal::RecordedCalls(dc);
  // The list holds eight names because the refused SetBkMode, the two failed icon draws and the
  // DT_CALCRECT call leave no entry. The indexes below count in this list: 3 and 4 are the fills,
  // 5 is DrawIconEx and 7 the text.
  ASSERT_EQ(Names(calls), (std::vector<std::string>{"SetBkMode", "SetBkColor", "SetTextColor", "FillRect", "FillRect",
                                                    "DrawIconEx", "DrawIcon", "DrawTextW"}));
  EXPECT_EQ(calls[3].args[1], static_cast<LONG_PTR>(RGB(4, 5, 6)));
  EXPECT_EQ(calls[3].rect.right, 30);
  EXPECT_EQ(calls[4].args[1], static_cast<LONG_PTR>(RGB(255, 255, 255)));
  EXPECT_EQ(calls[5].args, (std::vector<LONG_PTR>{3, 4, reinterpret_cast<LONG_PTR>(information), 16, 16, DI_NORMAL}));
  EXPECT_EQ(calls[7].text, W("Tray 1"));
  EXPECT_EQ(calls[7].args[0], static_cast<LONG_PTR>(DT_VCENTER | DT_SINGLELINE));
  ReleaseDC(m_owner, dc);
  // Releasing the context drops its record, so the calls had to be copied out before ReleaseDC.
  EXPECT_TRUE(pal::RecordedCalls(dc).empty());
  DeleteObject(brush);
}

}  // namespace

namespace {

TEST_F(PaintTest, AnOwnerDrawnListBoxHasItsOwnerDrawTheRowsThatShow) {
  HWND list = CreateWindowExW(0, W("ListBox"), W(""), WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 10,
                              40, 120, 50, m_owner, reinterpret_cast<HMENU>(static_cast<INT_PTR>(41)), nullptr, nullptr);
  for (const auto* text : {W("a"), W("b"), W("c"), W("d"), W("e")})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessageW(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0));
  // Scrolling to row 1 puts it at the top of the client area, so the first row drawn must be 1 and
  // row 0 must not be asked for.
  SendMessageW(list, LB_SETTOPINDEX, 1, 0);
  SendMessageW(list, LB_SETCURSEL, 2, 0);
  EXPECT_TRUE(GetUpdateRect(list, nullptr, FALSE)) << "a new selection waits to be drawn";
  UpdateWindow(list);
  // 50 pixels show rows 1, 2 and the top of 3; row 2 is the selected one.
  ASSERT_EQ(Drawn().size(), 3u);
  for (size_t i = 0; i < Drawn().size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Drawn()[i].itemID, i + 1);
    EXPECT_EQ(Drawn()[i].hwndItem, list);
    // Rectangles count from the top of the client area, not from row 0: rows 1, 2 and 3 start at
    // 0, 20 and 40. The last one runs to 60, past the 50 pixels that show, yet keeps its full
    // height.
    EXPECT_EQ(Drawn()[i].rect.top, static_cast<LONG>(20 * i));
    EXPECT_EQ(Drawn()[i].rect.bottom - Drawn()[i].rect.top, 20);
    EXPECT_EQ((Drawn()[i].itemState & ODS_SELECTED) != 0, i == 1);
  }
  EXPECT_EQ(Names(pal::LastPaint(list)).size(), 6u);  // the owner's fill and text for each row

  // Disabled, every row is drawn disabled; a list that is not owner-drawn
  // asks no one.
  Drawn().clear();
  EnableWindow(list, FALSE);
  // RDW_UPDATENOW paints before the call returns, so the records can be checked without
  // UpdateWindow.
  RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_FALSE(Drawn().empty());
  for (const DrawnItem& item : Drawn()) EXPECT_TRUE(item.itemState & ODS_DISABLED);
  Drawn().clear();
  HWND plain = CreateWindowExW(0, W("ListBox"), W(""), WS_CHILD | WS_VISIBLE, 10, 100, 120, 50, m_owner, nullptr,
                               nullptr, nullptr);
  SendMessageW(plain, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W("a")));
  RedrawWindow(plain, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_TRUE(Drawn().empty());
}

}  // namespace
