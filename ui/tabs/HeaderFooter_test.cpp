// The header and footer dialog of the sample printer (the font size in
// whole points) and the dialog's own tables and fonts over the controls'
// data-manager double.

#include "ui/tabs/HeaderFooter.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/controls/ControlsTestSupport.h"
#include "ui/tabs/TabsTestSupport.h"

namespace headerfootertest {

constexpr int kSizeBox = 6531;

class HeaderFooterDialogTest : public ottest::SampleDialogTest {
 protected:
  static WString FieldText(HWND combo) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    return GetComboBoxInfo(combo, &info) && info.hwndItem != nullptr ? TextOf(info.hwndItem) : WString();
  }
};

// Whole points within 6 to 72: leading zeros are dropped; a fraction, a
// size outside the limits or a text that is no number shows the range
// message and the last size comes back.
TEST_F(HeaderFooterDialogTest, SizesAreWholePointsWithinTheLimits) {
  struct Row {
    const WCHAR* typed;
    const WCHAR* stored;
    bool refused;
  };
  const Row rows[] = {{W("007"), W("7"), false}, {W("7.5"), W("7"), true}, {W("73"), W("7"), true},
                      {W("72"), W("72"), false}, {W("5"), W("72"), true},  {W("1a"), W("72"), true}};
  OpenSampleSheet();
  OpenDialog("DLG_D056_HeaderFooter", [&](pal::ScriptedUser& user, HWND root) {
    HWND box = GetDlgItem(root, kSizeBox);
    EXPECT_EQ(FieldText(box), W("10"));
    size_t messages = 0;
    for (const Row& row : rows) {
      SCOPED_TRACE(pal::utf::ToUtf8(WStringView(row.typed)));
      user.Type(box, row.typed);
      user.PressTab(box);
      if (row.refused) ++messages;
      EXPECT_EQ(Captions().size(), messages);
      EXPECT_EQ(Wide("HFFontSize"), WString(row.stored));
      EXPECT_EQ(FieldText(box), WString(row.stored));
    }
    user.PressOk(root);
  });
  EXPECT_EQ(Wide("HFFontSize"), W("72"));
}

TEST(HeaderFooterTablesTest, PositionsAndSwatches) {
  EXPECT_EQ(Otpf::HFPositionStringId("LeftTop"), 20521u);
  EXPECT_EQ(Otpf::HFPositionStringId("RightBottom"), 20526u);
  EXPECT_EQ(Otpf::HFPositionStringId("Middle"), 0u);
  EXPECT_EQ(Otpf::HFSwatchColor("Orange"), RGB(255, 153, 51));
  EXPECT_EQ(Otpf::HFSwatchColor("Purple"), RGB(141, 81, 147));
  // A colour the table does not list is black.
  EXPECT_EQ(Otpf::HFSwatchColor("Magenta"), RGB(0, 0, 0));
}

class HeaderFooterBoxTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    m_data.descriptionStrings[20555] = W("Arial");
  }
  void TearDown() override {
    if (m_page != nullptr) DestroyWindow(m_page);
    ControlsTest::TearDown();
  }
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  HWND m_page = nullptr;
};

// Each box is labelled in its own font: bold, and the italic box bold
// italic, 10 points at the screen's resolution in the face of string 20555.
TEST_F(HeaderFooterBoxTest, TheBoldAndItalicBoxesShowTheirMeaning) {
  struct Row {
    const char* name;
    const char* feature;
    int id;
    BYTE italic;
  };
  for (const Row& row : {Row{"CHK_D056_HFFontBold", "HFFontBold", 2701, FALSE},
                         Row{"CHK_D056_HFFontItalic", "HFFontItalic", 2702, TRUE}}) {
    SCOPED_TRACE(row.name);
    m_data.layout[row.name] = {0, row.feature, static_cast<UINT32>(row.id), 0, "", 0};
    HWND window = CreateWindowExW(0, W("Button"), W("x"), WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, 0, 80, 12,
                                  m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(row.id)), nullptr, nullptr);
    Otpf::CCheckBox_HFFontBoldItalic box(nullptr, &m_data, m_page, row.name);
    box.Init();
    ASSERT_NE(box.GetOwnFont(), nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), box.GetOwnFont());
    LOGFONTW font{};
    ASSERT_NE(GetObjectW(box.GetOwnFont(), sizeof(font), &font), 0);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfItalic, row.italic);
    HDC dc = GetDC(m_page);
    EXPECT_EQ(font.lfHeight, -MulDiv(GetDeviceCaps(dc, LOGPIXELSY), 10, 72));
    ReleaseDC(m_page, dc);
    EXPECT_EQ(WString(font.lfFaceName), W("Arial"));
  }
}

}  // namespace headerfootertest
