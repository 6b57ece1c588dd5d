// The watermark editor's name box over a table model: a stored name is at
// most 63 UTF-16 units, so the box never takes more, whatever the
// description allows, and keeps that limit through every refresh; the text
// box takes what the description allows.

#include "ui/settings/WatermarkEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"

namespace wmeditortest {

// A real page window with an Edit child under the item id kEditorNameItem. The rows of the test
// give their layout item the same id, which ties the box under test to m_edit, and the limit is
// then read back from that window.
class WmNameBoxTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = W("WmNameBoxPage");
    RegisterClassExW(&wc);
    m_page = CreateWindowExW(0, W("WmNameBoxPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    m_edit = CreateWindowExW(0, W("Edit"), W(""), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 20, m_page,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(Otpf::kEditorNameItem)), nullptr, nullptr);
    m_info.permission = true;
  }
  void TearDown() override {
    // Destroying the page destroys its child too, so m_edit needs no call of its own.
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_edit = nullptr;
};

TEST_F(WmNameBoxTest, TheNameBoxTakesNoMoreThanAStoredNameHolds) {
  struct Row {
    const char* name;
    const char* feature;
    const char* maxLength;
    LRESULT limit;
  };
  // The smaller of description and stored size wins for the name: 31 stays 31, while 100 is cut to
  // 63. The text box has no such cap and keeps 100.
  const Row rows[] = {
      {"EDT_D026_wmName", "wmName", "31", 31},
      {"EDT_D026_wmName", "wmName", "100", 63},
      {"EDT_D026_wmText", "wmText", "100", 100},
  };
  const WString longest(static_cast<size_t>(Otpf::kMostWatermarkNameUnits), u'n');
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.feature) + " with *MaxLength: " + row.maxLength);
    m_manager.features = {row.feature};
    m_manager.attributes.features[{row.feature, "*MinLength:"}] = {"0"};
    m_manager.attributes.features[{row.feature, "*MaxLength:"}] = {row.maxLength};
    m_manager.wideOptions[row.feature] = W("First");
    m_data.layout[row.name] = ottest::LayoutItem{Otpf::LayoutType_EditBox, row.feature,
                                                 static_cast<UINT32>(Otpf::kEditorNameItem), 0, {}};
    // The rows share one Edit window, and each expects a limit the row before did not leave, so a
    // box that set nothing would fail.
    auto box = std::make_unique<Otpf::CEditBox_WmName>(&m_info, &m_data, m_page, row.name);
    ASSERT_TRUE(box->Create(nullptr));
    box->Init();
    EXPECT_EQ(SendMessageW(m_edit, EM_GETLIMITTEXT, 0, 0), row.limit);
    // A refresh that shows another value keeps the limit.
    m_manager.wideOptions[row.feature] = W("Second");
    box->Update();
    EXPECT_EQ(SendMessageW(m_edit, EM_GETLIMITTEXT, 0, 0), row.limit);
    // The longest name has 63 units: it is too long at limit 31 and fits at 63 and 100. With one
    // unit more, 64, it fits only at 100.
    EXPECT_EQ(box->IsLengthValid(longest), row.limit >= 63);
    EXPECT_EQ(box->IsLengthValid(longest + u"n"), row.limit > 63);
  }
}

}  // namespace wmeditortest
