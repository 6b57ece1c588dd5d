// What the listing reads of owner-drawn list rows: the texts a row paints,
// where its name starts and whether it paints an icon, from the row data
// the list holds; a list the system draws has no drawn rows.

#include "tools/otprint/SheetDrawnRows.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "tests/support/MachineRoot.h"
#include "tools/otprint/SheetView.h"

namespace sheetdrawnrows {

// A page that draws each row of its lists from the row's data: the name at
// 1 + 20 pixels per level (the data's low byte), a column after it, and an
// icon when the data's 0x100 bit is set.
LRESULT CALLBACK DrawingPage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_DRAWITEM) return DefWindowProcW(window, message, wParam, lParam);
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  const int level = static_cast<int>(item->itemData & 0xFF);
  const WString name = u"Row " + pal::utf::ToUtf16(std::to_string(item->itemID));
  RECT rect = item->rcItem;
  rect.left = 1 + 20 * level;
  DrawTextW(item->hDC, name.c_str(), static_cast<int>(name.size()), &rect, DT_SINGLELINE);
  rect.left = 100;
  const WString column = u"level " + pal::utf::ToUtf16(std::to_string(level));
  DrawTextW(item->hDC, column.c_str(), static_cast<int>(column.size()), &rect, DT_SINGLELINE);
  if (item->itemData & 0x100) {
    HICON icon = static_cast<HICON>(LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, 16, 16, LR_SHARED));
    DrawIconEx(item->hDC, 0, item->rcItem.top, icon, 16, 16, 0, nullptr, DI_NORMAL);
  }
  return TRUE;
}

class SheetDrawnRowsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DrawingPage;
    windowClass.lpszClassName = W("DrawnRowsPage");
    RegisterClassW(&windowClass);
    m_page = CreateWindowExW(0, W("DrawnRowsPage"), W("page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                             nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    DestroyWindow(m_page);
    UnregisterClassW(W("DrawnRowsPage"), nullptr);
    ottest::MachineRootTest::TearDown();
  }
  HWND List(DWORD style, const std::vector<LPARAM>& data) {
    HWND list = CreateWindowExW(0, W("ListBox"), W(""), WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS | style, 0, 0, 200, 100,
                                m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(300)), nullptr, nullptr);
    for (size_t i = 0; i < data.size(); ++i) {
      const WString text = u"item " + pal::utf::ToUtf16(std::to_string(i));
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      SendMessageW(list, LB_SETITEMDATA, i, data[i]);
    }
    return list;
  }
  HWND m_page = nullptr;
};

TEST_F(SheetDrawnRowsTest, AnOwnerDrawnRowIsReadAsItPaints) {
  HWND list = List(LBS_OWNERDRAWFIXED, {0, 1 | 0x100, 2});
  const std::vector<otprint::DrawnRow> rows = otprint::ReadDrawnRows(list);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].name, "Row 1");
  EXPECT_EQ(rows[1].columns, std::vector<std::string>{"level 1"});
  EXPECT_EQ(rows[2].left, 41);
  EXPECT_EQ((std::vector<bool>{rows[0].icon, rows[1].icon, rows[2].icon}), (std::vector<bool>{false, true, false}));

  // The listing shows the painted names, their indents from the least
  // indented row, and the icons.
  const otprint::ControlView control = otprint::DescribeControl(m_page, list);
  EXPECT_EQ(otprint::ItemText(control, 0), "Row 0");
  EXPECT_EQ((std::vector<int>{otprint::ItemIndent(control, 0), otprint::ItemIndent(control, 1),
                              otprint::ItemIndent(control, 2)}),
            (std::vector<int>{0, 20, 40}));
  EXPECT_TRUE(otprint::ItemIcon(control, 1));
  otprint::SheetView view;
  otprint::TabView tab;
  tab.title = "Tab";
  tab.controls.push_back(control);
  view.tabs.push_back(tab);
  std::ostringstream text;
  otprint::WriteSheetText(text, view);
  EXPECT_NE(text.str().find("      - Row 1 | level 1 [indent: 20] [icon]\n      - Row 2 | level 2 [indent: 40]\n"),
            std::string::npos)
      << text.str();
  DestroyWindow(list);
}

TEST_F(SheetDrawnRowsTest, AListTheSystemDrawsHasNoDrawnRows) {
  HWND list = List(0, {0, 1});
  EXPECT_TRUE(otprint::ReadDrawnRows(list).empty());
  const otprint::ControlView control = otprint::DescribeControl(m_page, list);
  EXPECT_EQ(otprint::ItemText(control, 1), "item 1");
  EXPECT_EQ(otprint::ItemIndent(control, 1), 0);
  DestroyWindow(list);
  EXPECT_TRUE(otprint::ReadDrawnRows(m_page).empty());
}

}  // namespace sheetdrawnrows
