// The sheet listing's rows of list views and items of tree views, by level,
// in text and JSON.

#include "tools/otprint/SheetViewItems.h"

#include <gtest/gtest.h>

#include <sstream>

#include <commctrl.h>
#include "tests/support/MachineRoot.h"
#include "tools/otprint/SheetView.h"

namespace sheetviewitems {

// Gives each test a page window of its own, on which it creates real list view or tree view
// controls and fills them by messages, so that the readers are tested against the controls' own
// answers.
class SheetViewItemsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    // Destroying the page destroys its child controls too, so the tests don't destroy theirs. It
    // goes before the base class tears down what its SetUp prepared.
    DestroyWindow(m_page);
    ottest::MachineRootTest::TearDown();
  }
  // For a WS_CHILD window the menu argument carries the control id, the number that the page
  // listing shows (301 in "list view 301").
  HWND Child(LPCWSTR windowClass, int id) {
    return CreateWindowExW(0, windowClass, W(""), WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, m_page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // TVI_LAST keeps siblings in the order of the calls, which the expected listings rely on. The
  // returned handle serves as the parent for the next level.
  HTREEITEM Insert(HWND tree, HTREEITEM parent, const char16_t* text) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  }
  HWND m_page = nullptr;
};

TEST_F(SheetViewItemsTest, TreeItemsAreListedByLevel) {
  HWND tree = Child(WC_TREEVIEWW, 300);
  HTREEITEM paper = Insert(tree, TVI_ROOT, u"Paper");
  Insert(tree, paper, u"Paper size");
  HTREEITEM finishing = Insert(tree, paper, u"Finishing");
  Insert(tree, finishing, u"Staple");
  Insert(tree, TVI_ROOT, u"Colour");
  const std::vector<otprint::ViewItemView> items = otprint::ReadViewItems(tree);
  std::ostringstream text;
  otprint::WriteViewItemsText(text, items, "  ");
  // Staple is at level 2, so its dash follows the indent of 2 plus 2 x 2 spaces, 6 in all. Colour
  // comes after the deepest item and must fall back to level 0.
  EXPECT_EQ(text.str(), "  - Paper\n    - Paper size\n    - Finishing\n      - Staple\n  - Colour\n");
  std::ostringstream json;
  otprint::WriteViewItemsJson(json, items);
  // A match at position 0 means the array starts with this text. The closing brace right after
  // "Paper" also shows that a tree item gets neither "columns" nor "selected".
  EXPECT_EQ(json.str().rfind("[{\"level\": 0, \"text\": \"Paper\"}, {\"level\": 1, \"text\": \"Paper size\"}", 0), 0u)
      << json.str();
  EXPECT_NE(json.str().find("{\"level\": 2, \"text\": \"Staple\"}, {\"level\": 0, \"text\": \"Colour\"}]"),
            std::string::npos);
}

TEST_F(SheetViewItemsTest, ListRowsShowEveryColumn) {
  HWND list = Child(WC_LISTVIEWW, 301);
  for (const char16_t* title : {u"Name", u"Size"}) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 80;
    column.pszText = const_cast<LPWSTR>(title);
    // Index 9 is beyond the columns present, so the control appends each one: Name becomes column
    // 0 and Size column 1.
    SendMessageW(list, LVM_INSERTCOLUMNW, 9, reinterpret_cast<LPARAM>(&column));
  }
  const char16_t* rows[][2] = {{u"A4", u"210 x 297"}, {u"Letter", u"216 x 279"}};
  for (int row = 0; row < 2; ++row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<LPWSTR>(rows[row][0]);
    // An item is inserted with iSubItem 0, as the fresh structure has it. Its second cell can only
    // be set once the row exists.
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.pszText = const_cast<LPWSTR>(rows[row][1]);
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  // The second row is selected: the listing marks it.
  LVITEMW select{};
  // The mask limits the change to the selected bit; the row, 1, goes in the message's WPARAM.
  select.stateMask = LVIS_SELECTED;
  select.state = LVIS_SELECTED;
  SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
  // The page listing shows the rows below the control.
  otprint::SheetView view;
  view.name = "DOCPROP";
  otprint::TabView tab;
  tab.title = "Forms";
  // The rows and the selection are read during this call, so both must be in place before it.
  tab.controls = otprint::ListControls(m_page);
  view.tabs.push_back(tab);
  std::ostringstream text;
  otprint::WriteSheetText(text, view);
  // The control's line is indented by 4 spaces and its level 0 rows by 6, which places them below
  // it.
  EXPECT_NE(text.str().find("    list view 301 = 2 items\n      - A4 | 210 x 297\n      - Letter | 216 x 279 (selected)\n"),
            std::string::npos)
      << text.str();
  std::ostringstream json;
  otprint::WriteSheetJson(json, view);
  EXPECT_NE(json.str().find("\"viewItems\": [{\"level\": 0, \"text\": \"A4 | 210 x 297\", \"columns\": [\"A4\", "
                            "\"210 x 297\"], \"selected\": false}, {\"level\": 0, \"text\": \"Letter | 216 x 279\", "
                            "\"columns\": [\"Letter\", \"216 x 279\"], \"selected\": true}]"),
            std::string::npos)
      << json.str();
  // Other windows have no items.
  EXPECT_TRUE(otprint::ReadViewItems(m_page).empty());
}

}  // namespace sheetviewitems
