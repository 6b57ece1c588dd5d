// The special-pages tab's controls on a page driven by the scripted user:
// the list's rows, selection, keys and tips, and the buttons' states,
// questions, focus and stored list.

#include "ui/specialpages/SPTabControls.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <commctrl.h>
#include "pal/base/utf.h"
#include "pal/user32/scripteduser.h"
#include "ui/display/DspBasic.h"
#include "ui/common/SystemUIInfo.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTestSupport.h"

namespace {

using ottest::MakeCover;
using ottest::MakeException;
using ottest::MakeInsert;

// The ids must agree between the child windows made by SPPage, the layout items of SetUp and the
// page.Item lookups. The buttons' ids also set their place on the page.
constexpr int kSPListId = 100;
constexpr int kSPEditId = 101;
constexpr int kSPDeleteId = 102;
constexpr int kSPDeleteAllId = 103;
constexpr int kSPUpId = 104;
constexpr int kSPDownId = 105;
constexpr int kSPUndoId = 106;
constexpr int kSPAddInsertsId = 108;
constexpr int kSPHelpId = 113;
constexpr int kSPInsertsPictureId = 111;

// A page that routes the controls' notifications and commands to their
// wrappers as a display does, and refreshes them all on the posted update.
class SPPage {
 public:
  SPPage() {
    static const ATOM registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = &SPPage::Proc;
      windowClass.lpszClassName = W("OtTestSPPage");
      return RegisterClassW(&windowClass);
    }();
    (void)registered;
    m_window = CreateWindowExW(0, W("OtTestSPPage"), W("Special Pages"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 480, 400,
                               nullptr, nullptr, nullptr, nullptr);
    // Proc finds its page through this pointer. Messages sent while CreateWindowExW runs arrive
    // before it is set and go to DefWindowProcW there.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The list starts with neither LVS_REPORT nor WS_TABSTOP, so a test that finds one of them set
    // knows it was added after creation.
    CreateWindowExW(0, WC_LISTVIEWW, W(""), WS_CHILD | WS_VISIBLE, 10, 10, 300, 200, m_window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSPListId)), nullptr, nullptr);
    // Edit, id 101, sits at y = 10 and Help, id 113, at 10 + 24 * 12 = 298. The step of 24 exceeds
    // the height of 20, so no two buttons overlap.
    for (int id : {kSPEditId, kSPDeleteId, kSPDeleteAllId, kSPUpId, kSPDownId, kSPUndoId, kSPAddInsertsId, kSPHelpId})
      CreateWindowExW(0, W("Button"), W("button"), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 320,
                      10 + 24 * (id - kSPEditId), 100, 20, m_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                      nullptr, nullptr);
    // Without SS_NOTIFY a static control lets the mouse through to its parent.
    CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 220, 40, 30, m_window,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kSPInsertsPictureId)), nullptr, nullptr);
  }
  ~SPPage() {
    // The wrappers go while their windows still exist. Notifications sent during DestroyWindow
    // still reach Proc, which then finds no control to route them to.
    controls.clear();
    DestroyWindow(m_window);
  }
  SPPage(const SPPage&) = delete;
  SPPage& operator=(const SPPage&) = delete;

  HWND Get() const { return m_window; }
  HWND Item(int id) const { return GetDlgItem(m_window, id); }
  void UpdateAll() {
    for (const auto& control : controls) control->Update();
  }

  // Tests reach the controls by index and cast them, so the order of Open counts: 0 is the list, 4
  // and 5 are the move buttons, 9 is the inserts picture.
  std::vector<std::unique_ptr<Otpf::CCtrlBase>> controls;
  int rebuilds = 0;  // the list emptied before its rows were written again

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<SPPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (page == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    Otpf::CMsgInfo msg(message, wParam, lParam, window);
    // Everything is refreshed because one control's action changes the others: emptying the list
    // disables Delete All and enables Undo.
    if (message == Otpf::kMsgUpdate) {
      page->UpdateAll();
      return 0;
    }
    // The sender's window picks the wrapper and the code picks the method. Other notifications,
    // such as a changed item, are answered with 0 and reach no wrapper.
    if (message == WM_NOTIFY) {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // The list view sends this code when it is emptied in one go, so rows rewritten in place
      // leave the counter as it is.
      if (header->code == LVN_DELETEALLITEMS) ++page->rebuilds;
      for (const auto& control : page->controls) {
        if (!control->IsCtrlWnd(header->hwndFrom)) continue;
        if (header->code == NM_CLICK) return control->OnClick(&msg);
        if (header->code == NM_DBLCLK) return control->OnDblClick(&msg);
        if (header->code == LVN_KEYDOWN) return control->OnKeyDown(&msg);
      }
      return 0;
    }
    if (message == WM_COMMAND) {
      for (const auto& control : page->controls)
        if (control->IsCtrlId(LOWORD(wParam))) return control->OnCommand(&msg);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND m_window = nullptr;
};

// The special-pages doubles, with a store that can be made to fail.
class StoringDataMgr : public ottest::SpecialPagesDataMgr {
 public:
  using SpecialPagesDataMgr::SpecialPagesDataMgr;
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    // Refusing before the base class runs leaves summary with the bytes of the last good store,
    // which a later read then returns.
    if (refuseStore) return E_FAIL;
    return SpecialPagesDataMgr::SetBinaryValue(feature, data, size);
  }
  bool refuseStore = false;
};

// A test typically fills List(), raises the changed flag, opens a page and acts through the
// scripted user. Rows reads what the list view shows and SelectedElements what the model holds, as
// the two can differ.
class SPTabControlsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    const std::pair<const char*, std::pair<int, const char*>> items[] = {
        {"LST_T010_SpecialPagesSummary", {kSPListId, "SpecialPagesList"}},
        {"BTN_T010_SpecialPagesEdit", {kSPEditId, "SpecialPagesEdit"}},
        {"BTN_T010_SpecialPagesDelete", {kSPDeleteId, "SpecialPagesDelete"}},
        {"BTN_T010_SpecialPagesDeleteAll", {kSPDeleteAllId, "SpecialPagesDeleteAll"}},
        {"BTN_T010_IncreasePageOrder", {kSPUpId, "SpecialPagesMoveUp"}},
        {"BTN_T010_DecreasePageOrder", {kSPDownId, "SpecialPagesMoveDown"}},
        {"BTN_T010_SpecialPagesUndo", {kSPUndoId, "SpecialPagesUndo"}},
        {"BTN_T010_AddInserts", {kSPAddInsertsId, "SpecialPagesAddInserts"}},
        {"BTN_T010_SpecialPagesHelp", {kSPHelpId, "Help"}},
        {"BMP_T010_AddInserts", {kSPInsertsPictureId, "SpecialPagesAddInserts"}},
    };
    for (const auto& [name, item] : items) {
      m_data.layout[name] = ottest::LayoutItem{name[0] == 'L' ? 11 : 14, item.second,
                                               static_cast<UINT32>(item.first), 0, "", 0};
      m_manager.AddFeature(item.second, {});
    }
    m_manager.attributes.features[{"SpecialPagesMoveUp", "*Bitmap:"}] = {"BitmapRes", "54446"};
    m_manager.attributes.features[{"SpecialPagesMoveDown", "*Bitmap:"}] = {"BitmapRes", "54447"};
    m_manager.attributes.features[{"SpecialPagesAddInserts", "*Action:"}] = {"OpenDialog", "DLG_D036_AddInserts"};
    // Set after m_data is built, because its constructor assigns the whole description map. These
    // texts become the column headers.
    m_data.descriptionStrings[Otpf::kSPStringPageColumn] = W("Page");
    m_data.descriptionStrings[Otpf::kSPStringTypeColumn] = W("Type");
    m_data.descriptionStrings[Otpf::kSPStringPaperColumn] = W("Paper");
    // The tab read the job's (empty) list when it was shown.
    List()->LoadFromSummary(&m_data);
  }
  void TearDown() override {
    // The answers and the log belong to pal, not to the fixture, so anything left here would carry
    // over into the next test.
    pal::ClearMessageBoxScript();
    pal::ClearMessageBoxLog();
    ottest::ControlsTest::TearDown();
  }

  Otpf::CSP_ListViewDisplayInfo* List() { return Otpf::GetJobSpecialPagesList(&m_info); }

  // The tab's controls on the page, created and refreshed once.
  void Open(SPPage& page, Otui::CSystemUIInfo* info = nullptr) {
    if (info == nullptr) info = &m_info;
    // A control joins the page after Create and Init, so notifications sent during these two calls
    // are not routed to it.
    const auto add = [&](std::unique_ptr<Otpf::CCtrlBase> control) {
      control->Create(nullptr);
      control->Init();
      page.controls.push_back(std::move(control));
    };
    HWND dialog = page.Get();
    add(std::make_unique<Otpf::CListView_SP_Summary>(info, &m_data, dialog, "LST_T010_SpecialPagesSummary", 3));
    add(std::make_unique<Otpf::CButton_SP_Edit>(info, &m_data, dialog, "BTN_T010_SpecialPagesEdit", 0, "TAB"));
    add(std::make_unique<Otpf::CButton_SP_Delete>(info, &m_data, dialog, "BTN_T010_SpecialPagesDelete", 0, "TAB"));
    add(std::make_unique<Otpf::CButton_SP_DeleteAll>(info, &m_data, dialog, "BTN_T010_SpecialPagesDeleteAll", 0,
                                                      "TAB"));
    // The last argument is the direction: 0 moves up, 1 moves down.
    add(std::make_unique<Otpf::CButton_SP_Move>(info, &m_data, dialog, "BTN_T010_IncreasePageOrder", 0, "TAB", 0));
    add(std::make_unique<Otpf::CButton_SP_Move>(info, &m_data, dialog, "BTN_T010_DecreasePageOrder", 0, "TAB", 1));
    add(std::make_unique<Otpf::CButton_SP_Undo>(info, &m_data, dialog, "BTN_T010_SpecialPagesUndo", 0, "TAB"));
    add(std::make_unique<Otpf::CButton_SP_AddInserts>(info, &m_data, dialog, "BTN_T010_AddInserts", 0, "TAB"));
    add(std::make_unique<Otpf::CButton_SP_Help>(info, &m_data, dialog, "BTN_T010_SpecialPagesHelp", 0, "TAB"));
    add(std::make_unique<Otpf::CActionBitmap_Inserts>(info, &m_data, dialog, "BMP_T010_AddInserts"));
    page.UpdateAll();
  }

  // The rows as the list view shows them: "page|type|paper", "*" after a
  // selected one.
  std::vector<std::string> Rows(const SPPage& page) {
    HWND list = page.Item(kSPListId);
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
      std::string text;
      for (int column = 0; column < 3; ++column) {
        WCHAR buffer[128] = {};
        // LVM_GETITEMTEXTW takes the row from wParam and the column from iSubItem. A text longer
        // than 127 characters would be cut to fit the buffer.
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer;
        item.cchTextMax = 128;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        text += (column == 0 ? "" : "|") + pal::utf::ToUtf8(buffer);
      }
      if (SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED)) text += "*";
      rows.push_back(text);
    }
    return rows;
  }
  // The elements selected in the model, by row.
  std::set<int> SelectedElements() {
    std::set<int> rows;
    int row = 0;
    for (const auto& element : List()->GetElements()) {
      if (element->IsSelected()) rows.insert(row);
      ++row;
    }
    return rows;
  }
  // Sets the model alone: rows outside the set get state 0, a cover's partner is not selected
  // along with it, and the controls follow at the next UpdateAll.
  void Select(std::set<int> rows) {
    int row = 0;
    for (const auto& element : List()->GetElements())
      element->SetItemState(rows.count(row++) != 0 ? Otpf::kSPItemSelected : 0);
  }
  // PlaceElement does not raise this flag, so a test that fills the list by hand does it before
  // the page refreshes.
  void Changed() { List()->SetChanged(true); }

  // The initializer of m_data takes this object's address, and members are built in declaration
  // order, so the manager comes first.
  ottest::FakeDeviceModelMgr m_manager;
  StoringDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  pal::ScriptedUser m_user;
};

TEST_F(SPTabControlsTest, AnEmptyListIsNoTabStopAndLeavesNothingToEditOrMove) {
  SPPage page;
  Open(page);
  HWND list = page.Item(kSPListId);
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & WS_TABSTOP, 0);
  EXPECT_NE(GetWindowLongPtrW(list, GWL_STYLE) & LVS_REPORT, 0);
  // Without elements there is nothing to select, edit, move or delete, and Undo is off because no
  // operation has run. Adding needs no selection, so its button stays on.
  for (int id : {kSPEditId, kSPDeleteId, kSPDeleteAllId, kSPUpId, kSPDownId, kSPUndoId}) EXPECT_FALSE(IsWindowEnabled(page.Item(id))) << id;
  EXPECT_TRUE(IsWindowEnabled(page.Item(kSPAddInsertsId)));
  // The three columns carry the description's headers.
  WCHAR header[32] = {};
  LVCOLUMNW column{};
  column.mask = LVCF_TEXT;
  column.pszText = header;
  column.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(list, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&column)));
  EXPECT_EQ(WString(header), W("Paper"));
  // The disabled move buttons show their grey arrows.
  EXPECT_EQ(static_cast<Otpf::CButton_SP_Move*>(page.controls[4].get())->GetPictureId(), Otpf::kSPBitmapUpDisabled);
  EXPECT_EQ(static_cast<Otpf::CButton_SP_Move*>(page.controls[5].get())->GetPictureId(), Otpf::kSPBitmapDownDisabled);
}

TEST_F(SPTabControlsTest, RowsShowTheElementsAndAClickOnOneCoverOfAPairSelectsBoth) {
  // The order rules put the front cover at row 0, the insert at page 3 at row 1 and the back cover
  // at row 2. Both covers carry the option "Both", which makes them a pair.
  List()->PlaceElement(MakeCover(Otpf::kSPFrontCover, "Both"));
  List()->PlaceElement(MakeInsert(3));
  List()->PlaceElement(MakeCover(Otpf::kSPBackCover, "Both"));
  Changed();
  SPPage page;
  Open(page);
  EXPECT_EQ(Rows(page), (std::vector<std::string>{"Front cover|Cover|Both sides; A4, White, Plain",
                                                  "3|Insert|Sheets: 1; A4, White, Plain",
                                                  "Back cover|Cover|Both sides; A4, White, Plain"}));
  HWND list = page.Item(kSPListId);
  // Nothing selected: row 0 carries the focus, unselected; the list is a tab stop.
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, 0, LVIS_FOCUSED | LVIS_SELECTED), static_cast<LRESULT>(LVIS_FOCUSED));
  EXPECT_NE(GetWindowLongPtrW(list, GWL_STYLE) & WS_TABSTOP, 0);
  ASSERT_TRUE(m_user.ClickListRow(list, 0));
  // One click on row 0 selects rows 0 and 2 in the model, the rule SyncCoverSelection keeps for a
  // pair. The star on row 2 shows that the view followed.
  EXPECT_EQ(SelectedElements(), (std::set<int>{0, 2}));
  EXPECT_EQ(Rows(page)[2].back(), '*');
  EXPECT_TRUE(IsWindowEnabled(page.Item(kSPEditId)));
  // The row's tip: the page header, then its three texts.
  RECT row{};
  // The message reads the wanted part from row.left, so the zeroed RECT asks for LVIR_BOUNDS, the
  // whole row.
  ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
  POINT at{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ClientToScreen(list, &at);
  SetCursorPos(at.x, at.y);
  NMTTDISPINFOW tip{};
  tip.hdr.code = TTN_GETDISPINFOW;
  EXPECT_EQ(SendMessageW(list, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip)), 0);
  ASSERT_NE(tip.lpszText, nullptr);
  EXPECT_EQ(WString(tip.lpszText), W("Page 3;  Insert;  Sheets: 1; A4, White, Plain"));
}

// Only the keys that move through the rows or select one read the list's
// selection back; Left and Right leave the elements as they were.
TEST_F(SPTabControlsTest, NavigationKeysSelectAndLeftAndRightChangeNothing) {
  for (int page = 1; page <= 12; ++page) List()->PlaceElement(MakeInsert(page));
  Changed();
  SPPage page;
  Open(page);
  HWND list = page.Item(kSPListId);
  ASSERT_TRUE(m_user.ClickListRow(list, 5));
  // Each case starts where the one before it ended, and row is the one expected to be selected
  // afterwards. Page Up goes ten rows back from 11 to 1, Page Down returns to 11, and Space leaves
  // 11 selected.
  struct KeyCase {
    UINT key;
    int row;
  };
  // The list is 200 pixels high: ten rows below its header make a page.
  const KeyCase keys[] = {{VK_LEFT, 5}, {VK_RIGHT, 5}, {VK_DOWN, 6}, {VK_UP, 5}, {VK_HOME, 0},
                          {VK_END, 11}, {VK_PRIOR, 1}, {VK_NEXT, 11}, {VK_SPACE, 11}};
  for (const KeyCase& key : keys) {
    // A change of the list's own rows that no key asked for is not read.
    if (key.key == VK_LEFT) {
      // Row 7 is now selected in the view beside row 5, while the model has 5 alone. If Left read
      // the selection back, the elements would be 5 and 7.
      LVITEMW item{};
      item.stateMask = LVIS_SELECTED;
      item.state = LVIS_SELECTED;
      SendMessageW(list, LVM_SETITEMSTATE, 7, reinterpret_cast<LPARAM>(&item));
    }
    ASSERT_TRUE(m_user.PressKey(list, key.key));
    EXPECT_EQ(SelectedElements(), (std::set<int>{key.row})) << key.key;
  }
}

TEST_F(SPTabControlsTest, AnInsertAndAPageRangeSelectedTogetherCannotBeEdited) {
  List()->PlaceElement(MakeInsert(2));
  List()->PlaceElement(MakeException(4, 6));
  Changed();
  SPPage page;
  Open(page);
  // An insert and a page range are different kinds, so GetSelectionKind answers mixed with a count
  // of 2 and CanEdit is false.
  Select({0, 1});
  page.UpdateAll();
  EXPECT_FALSE(IsWindowEnabled(page.Item(kSPEditId)));
  // The setter takes a pointer, hence the local. With Move planted as the last operation, an edit
  // that ran and recorded itself would show below.
  const int last = Otpf::kSPOperationMove;
  List()->SetLastOperation(&last);
  EXPECT_EQ(Otpf::EditSpecialPagesSelection(*page.controls[0], false), 0);
  EXPECT_EQ(List()->GetLastOperation(), Otpf::kSPOperationMove);
  EXPECT_EQ(List()->GetPendingOperation(), Otpf::kSPOperationNone);
}

TEST_F(SPTabControlsTest, TwoHundredFiftyInsertsDisableTheAddInsertsButtonAndPicture) {
  // CanAddInserts compares with less than, so 249 inserts leave room for one more and 250 do not.
  // The test checks both sides of that limit.
  for (int page = 1; page <= 249; ++page) List()->PlaceElement(MakeInsert(page));
  Changed();
  SPPage page;
  Open(page);
  HWND picture = page.Item(kSPInsertsPictureId);
  auto* bitmap = static_cast<Otpf::CActionBitmap_Inserts*>(page.controls[9].get());
  Otpf::CMsgInfo hover(WM_SETCURSOR, reinterpret_cast<WPARAM>(picture), MAKELPARAM(1, WM_MOUSEMOVE), picture);
  EXPECT_TRUE(IsWindowEnabled(page.Item(kSPAddInsertsId)));
  // Cleared first, so a hand found afterwards was set by this call and is not left over. The
  // second hover below does the same.
  SetCursor(nullptr);
  bitmap->OnSetCursor(&hover);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  List()->PlaceElement(MakeInsert(250));
  Changed();
  page.UpdateAll();
  EXPECT_FALSE(IsWindowEnabled(page.Item(kSPAddInsertsId)));
  SetCursor(nullptr);
  bitmap->OnSetCursor(&hover);
  EXPECT_NE(GetCursor(), LoadCursorW(nullptr, IDC_HAND));
  // A click is ignored: no add ran, the last operation is as it was.
  const int moved = Otpf::kSPOperationMove;
  List()->SetLastOperation(&moved);
  Otpf::CMsgInfo click(WM_LBUTTONDOWN, 0, 0, picture);
  // The click counts as handled although nothing was added, so the return value cannot tell
  // whether an add ran; the last operation can.
  EXPECT_TRUE(bitmap->OnAction(&click));
  EXPECT_EQ(List()->GetLastOperation(), Otpf::kSPOperationMove);
}

TEST_F(SPTabControlsTest, DeleteAllAnsweredYesEmptiesTheListAndUndoBringsItBack) {
  List()->PlaceElement(MakeInsert(2));
  List()->PlaceElement(MakeException(4, 6));
  Changed();
  SPPage page;
  Open(page);
  const int rebuiltBefore = page.rebuilds;
  // Answered No, nothing changes.
  pal::ScriptMessageBoxAnswer(IDNO);
  ASSERT_TRUE(m_user.Click(page.Item(kSPDeleteAllId)));
  EXPECT_EQ(Rows(page).size(), 2u);
  // summary starts empty and is filled through SetBinaryValue, so empty means nothing was stored.
  // After Yes it holds bytes although the list has no rows.
  EXPECT_TRUE(m_data.summary.empty());
  pal::ScriptMessageBoxAnswer(IDYES);
  ASSERT_TRUE(m_user.Click(page.Item(kSPDeleteAllId)));
  EXPECT_TRUE(Rows(page).empty());
  EXPECT_GT(page.rebuilds, rebuiltBefore);
  EXPECT_EQ(List()->GetLastOperation(), Otpf::kSPOperationDeleteAll);
  EXPECT_FALSE(m_data.summary.empty());  // the emptied list is stored at once
  EXPECT_TRUE(IsWindowEnabled(page.Item(kSPUndoId)));
  // With no rows left, Delete All is disabled and cannot keep the focus, which moves on to Undo.
  EXPECT_EQ(GetFocus(), page.Item(kSPUndoId));
  ASSERT_TRUE(m_user.Click(page.Item(kSPUndoId)));
  EXPECT_EQ(Rows(page).size(), 2u);
  // Undo reaches back one level, so CanUndo is false from here on and the focus leaves the
  // disabled button for Help.
  EXPECT_EQ(List()->GetLastOperation(), Otpf::kSPOperationUndoDone);
  EXPECT_EQ(GetFocus(), page.Item(kSPHelpId));
  // Once: a later refresh leaves the focus where the user put it.
  SetFocus(page.Item(kSPListId));
  page.UpdateAll();
  EXPECT_EQ(GetFocus(), page.Item(kSPListId));
}

TEST_F(SPTabControlsTest, MovingAnInsertToTheTopOfItsPageHandsTheFocusToTheOtherButton) {
  ottest::SpecialPagePaper a3;
  a3.size = "A3";
  // Both inserts have the same order key, so PlaceElement keeps them as placed: A4 at row 0, A3 at
  // row 1. The size tells the rows apart after the move.
  List()->PlaceElement(MakeInsert(2));
  List()->PlaceElement(MakeInsert(2, a3));
  Changed();
  SPPage page;
  Open(page);
  Select({1});
  page.UpdateAll();
  ASSERT_TRUE(IsWindowEnabled(page.Item(kSPUpId)));
  const int rebuiltBefore = page.rebuilds;
  SetFocus(page.Item(kSPUpId));
  ASSERT_TRUE(m_user.Click(page.Item(kSPUpId)));
  EXPECT_EQ(Rows(page)[0], "2|Insert|Sheets: 1; A3, White, Plain*");
  EXPECT_EQ(page.rebuilds, rebuiltBefore);  // refreshed in place
  // The moved insert is now the first element, so CanMoveUp is false. CanMoveDown holds, as the A4
  // insert behind it is on page 2 too, and that button takes the focus.
  EXPECT_FALSE(IsWindowEnabled(page.Item(kSPUpId)));
  EXPECT_EQ(GetFocus(), page.Item(kSPDownId));
  EXPECT_EQ(List()->GetLastOperation(), Otpf::kSPOperationMove);
  EXPECT_FALSE(m_data.summary.empty());
}

// The hand-over belongs to the page the buttons sit on: another sheet's
// move buttons never take the focus for it.
TEST_F(SPTabControlsTest, TheMoveButtonsHandTheFocusOverOnTheirOwnPageOnly) {
  Otui::CSystemUIInfo otherInfo{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  otherInfo.permission = true;
  for (Otui::CSystemUIInfo* info : {&m_info, &otherInfo}) {
    auto* list = Otpf::GetJobSpecialPagesList(info);
    list->PlaceElement(MakeInsert(2));
    list->PlaceElement(MakeInsert(2, ottest::SpecialPagePaper{"A3"}));
    (*std::next(list->GetElements().begin()))->SetItemState(Otpf::kSPItemSelected);
    list->SetChanged(true);
  }
  SPPage page;
  SPPage other;
  Open(page);
  Open(other, &otherInfo);
  SetFocus(page.Item(kSPUpId));
  // The command goes straight to the Up button's wrapper instead of through a click, so the test
  // decides which page refreshes first.
  Otpf::CMsgInfo command(WM_COMMAND, kSPUpId, 0, nullptr);
  page.controls[4]->OnCommand(&command);
  // The other page refreshes while the hand-over is still pending and must leave it alone. The
  // page's own refresh then moves the focus from Up to Down.
  other.UpdateAll();
  EXPECT_EQ(GetFocus(), page.Item(kSPUpId));
  page.UpdateAll();
  EXPECT_EQ(GetFocus(), page.Item(kSPDownId));
}

// A list that cannot be stored is not shown as if it were: the user hears
// of it and the list shows what the job holds.
TEST_F(SPTabControlsTest, AListThatCannotBeStoredIsToldAndReadBack) {
  List()->PlaceElement(MakeInsert(2));
  List()->PlaceElement(MakeInsert(3));
  unsigned size = 0;
  // The job must hold a list that can be read back, so the two inserts are written as records and
  // copied into summary before the page opens.
  const BYTE* records = List()->WriteRecords(&size);
  ASSERT_NE(records, nullptr);
  m_data.summary.assign(records, records + size);
  Changed();
  SPPage page;
  Open(page);
  Select({0});
  page.UpdateAll();
  // From here on storing fails. The log is cleared next so that it holds just the boxes this click
  // brings up.
  m_data.refuseStore = true;
  pal::ClearMessageBoxLog();
  pal::ScriptMessageBoxAnswer(IDYES);
  ASSERT_TRUE(m_user.Click(page.Item(kSPDeleteId)));
  // The deletion alone would leave one row. Two rows, and two elements below, show that the list
  // was loaded again from summary, which the refused store left unchanged.
  EXPECT_EQ(Rows(page).size(), 2u);
  const auto boxes = pal::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u);  // the question, then the failure
  EXPECT_EQ(List()->GetElements().size(), 2u);
}

}  // namespace
