// The graphics tab's controls over the controls' data-manager double: the
// print-position summary in both units, the zoom check of another page,
// the graphics mode's hiding and dimming, the colour defaults and the name
// the density range message gives; the sample's density dialog.

#include "ui/tabs/GraphicsControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/tabs/TabsTestSupport.h"

namespace graphicstest {

class GraphicsControlsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // The boxes of tests run before this one are not this one's.
    pal::ClearMessageBoxLog();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
  }
  void TearDown() override {
    if (m_page != nullptr) DestroyWindow(m_page);
    ControlsTest::TearDown();
  }
  HWND Child(const WCHAR* kind, int id) {
    return CreateWindowExW(0, kind, W("x"), WS_CHILD | WS_VISIBLE, 0, 0, 50, 14, m_page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  HWND m_page = nullptr;
};

// The second line in millimetres (tenths) and in inches (hundredths,
// rounded half away from zero), with the sign before the number.
TEST_F(GraphicsControlsTest, ThePrintPositionSummaryShowsTheShiftsInTheDefaultUnits) {
  struct Row {
    const char* units;
    LONG x;
    LONG y;
    const char* line;
  };
  const Row rows[] = {
      {"Millimeter", 125, -30, "Adjusted: X:12.5mm, Y:-3.0mm"},
      {"Inches", 125, -30, "Adjusted: X:0.49\", Y:-0.12\""},
      {"Millimeter", -5, 0, "Adjusted: X:-0.5mm, Y:0.0mm"},
      {"Inches", -5, 5, "Adjusted: X:-0.02\", Y:0.02\""},
  };
  m_manager.options = {{"SpecifyPrintPosition", "Center"}, {"PrintPosition", "Adjust"}};
  m_data.displayNames = {{"PrintPositionTitle", W("&Print position")},
                         {"SpecifyPrintPosition.Center", W("Centre")},
                         {"AdjustPrintPosition", W("Adjusted")}};
  Otpf::CEditBox_ImageShiftSummary summary(nullptr, &m_data, m_page, "EDT_T005_ImageShiftSummary", 1);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    m_manager.attributes.features[{"Units", "DefaultOption"}] = {row.units};
    m_data.numbers = {{"LeftRightShift", row.x}, {"UpDownShift", row.y}};
    EXPECT_EQ(pal::utf::ToUtf8(summary.BuildText()), std::string("Print position: Centre\r\n") + row.line);
  }
  // Without an adjusted position only the first line; without a readable
  // position choice, not that one either.
  m_manager.options["PrintPosition"] = "Center";
  EXPECT_EQ(summary.BuildText(), W("Print position: Centre\r\n"));
  m_manager.options.erase("SpecifyPrintPosition");
  EXPECT_EQ(summary.BuildText(), W(""));
}

// The summary box shows the text when the page updates it.
TEST_F(GraphicsControlsTest, TheSummaryBoxShowsItsText) {
  m_data.layout["EDT_T005_ImageShiftSummary"] = {0, "SpecifyPrintPosition", 2601, 0, "", 0};
  HWND box = Child(W("Edit"), 2601);
  m_manager.features = {"SpecifyPrintPosition"};
  m_manager.options = {{"SpecifyPrintPosition", "Center"}};
  m_data.displayNames = {{"PrintPositionTitle", W("Print position")}, {"SpecifyPrintPosition.Center", W("Centre")}};
  Otpf::CEditBox_ImageShiftSummary summary(nullptr, &m_data, m_page, "EDT_T005_ImageShiftSummary", 1);
  ASSERT_TRUE(summary.Create(nullptr));
  EXPECT_EQ(summary.Update(), 1);
  WCHAR text[100] = {};
  GetWindowTextW(box, text, 100);
  EXPECT_EQ(WString(text), W("Print position: Centre\r\n"));
}

// The zoom box holds OK up only on the graphics page, and only while the
// user can change it: another page, or a hidden box, passes untouched.
TEST_F(GraphicsControlsTest, TheZoomIsCheckedOnlyOnItsPageAndWhenEditable) {
  // Only this test's message boxes count, not those of tests before it.
  pal::ClearMessageBoxLog();
  m_data.layout["EDT_T005_AppZoomValue"] = {0, "AppZoomValue", 2602, 0, "", 0};
  HWND box = Child(W("Edit"), 2602);
  SetWindowTextW(box, W("abc"));
  Otpf::CEditBox_AppZoomValue zoom(nullptr, &m_data, m_page, "EDT_T005_AppZoomValue");
  zoom.SetInfo(std::make_unique<Otpf::CDspInfo_Value>(&m_data, &m_data.handlerTable));
  zoom.GetInfo()->SetFeature("AppZoomValue");
  m_manager.options["CurrentDisplay"] = "TAB_T013_Basic";
  EXPECT_TRUE(zoom.Validate());
  m_manager.options["CurrentDisplay"] = "TAB_T005_Graphics";
  m_data.handlerTable.featureCodes["AppZoomValue"] = Otpf::CST_HIDE;
  zoom.GetInfo()->UpdateState();
  ASSERT_EQ(zoom.GetInfo()->GetState(), Otpf::kCtrlStateHidden);
  EXPECT_TRUE(zoom.Validate());
  EXPECT_TRUE(m_data.writes.empty());
  EXPECT_TRUE(pal::MessageBoxLog().empty());
}

// "General" hides what the handler answers for, whatever the sheet's
// handler says; another or an unreadable mode passes its answer through.
TEST_F(GraphicsControlsTest, TheGeneralGraphicsModeHidesTheCorrectionLists) {
  m_data.handlerTable.featureCodes["RGBColorCorrection"] = Otpf::CST_DIMOUT;
  Otpf::CCstHandler_GraphicsMode handler(&m_data.handlerTable, &m_data);
  for (const auto& [mode, code] : std::vector<std::pair<const char*, DWORD>>{
           {"General", Otpf::CST_HIDE}, {"Expert", Otpf::CST_DIMOUT}, {nullptr, Otpf::CST_DIMOUT}}) {
    if (mode != nullptr)
      m_manager.options["GraphicsMode"] = mode;
    else
      m_manager.options.erase("GraphicsMode");
    EXPECT_EQ(handler.GetFeatureState("RGBColorCorrection"), code) << (mode ? mode : "unreadable");
  }
  // The list makes its value holder over that handler.
  m_manager.features = {"RGBColorCorrection"};
  m_manager.AddFeature("RGBColorCorrection", {"Standard", "Photo"});
  m_data.layout["LST_T009_RGBColorCorrection"] = {0, "RGBColorCorrection", 2603, 0, "", 0};
  HWND listWindow = Child(W("ListBox"), 2603);
  m_manager.options["GraphicsMode"] = "General";
  Otpf::CListBox_GraphicsMode list(nullptr, &m_data, m_page, "LST_T009_RGBColorCorrection");
  ASSERT_TRUE(list.Create(nullptr));
  list.Update();
  EXPECT_EQ(list.GetState(), Otpf::kCtrlStateHidden);
  EXPECT_FALSE(IsWindowVisible(listWindow));
}

// In the general mode the RGB correction and its title stay visible but
// disabled; otherwise they take the holder's state.
TEST_F(GraphicsControlsTest, TheGeneralGraphicsModeDisablesTheRgbCombo) {
  m_data.layout["CMB_D022_RGBColorCorrection"] = {0, "RGBColorCorrection", 2604, 12604, "", 0};
  HWND combo = Child(W("ComboBox"), 2604);
  HWND title = Child(W("Static"), 12604);
  Otpf::CComboBox_RGBColorCorrection control(nullptr, &m_data, m_page, "CMB_D022_RGBColorCorrection");
  m_manager.options["GraphicsMode"] = "General";
  control.ApplyState();
  for (HWND window : {combo, title}) {
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsWindowEnabled(window));
  }
  m_manager.options["GraphicsMode"] = "Expert";
  control.ApplyState();
  for (HWND window : {combo, title}) {
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindowEnabled(window));
  }
}

// The colour defaults empty both profiles before the page's defaults run,
// and the profiles end empty.
TEST_F(GraphicsControlsTest, TheColourDefaultsEmptyBothProfilesFirst) {
  m_manager.options = {{"MonitorICCSetting", "sRGB.icc"}, {"InputImageICCSetting", "photo.icc"}};
  for (const char* profile : {"MonitorICCSetting", "InputImageICCSetting"}) m_manager.features.push_back(profile);
  Otpf::CButton_DefaultColor button(nullptr, &m_data, m_page, "BTN_T011_Defaults", 0, "TAB_T011_Color");
  button.RunDefault();
  ASSERT_GE(m_data.writes.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(m_data.writes.begin(), m_data.writes.begin() + 2),
            (std::vector<std::string>{"MonitorICCSetting=", "InputImageICCSetting="}));
  EXPECT_EQ(m_manager.options["MonitorICCSetting"], "");
  EXPECT_EQ(m_manager.options["InputImageICCSetting"], "");
}

TEST(DensityMessageNameTest, TheNameIsTheValueTextTrimmed) {
  struct Row {
    const WCHAR* text;
    const WCHAR* name;
  };
  for (const Row& row : {Row{W("  &Lightness"), W("Lightness")}, Row{W("Contrast (%s)\nmore"), W("Contrast (")},
                         Row{W("&Low density\n(-3 to 3)"), W("Low density")}, Row{W("   "), W("")}}) {
    EXPECT_EQ(Otpf::CSpinEditBox_Density::MessageName(row.text), WString(row.name))
        << pal::utf::ToUtf8(WStringView(row.text));
  }
}

// The sample's density dialog: each density of the chosen toner is typed
// or stepped within -3 to 3; a density outside the range shows the range
// message and the last density comes back.
class DensityDialogTest : public ottest::SampleDialogTest {};

TEST_F(DensityDialogTest, TheDensitiesAreTypedAndSteppedWithinTheRange) {
  constexpr int kLowBox = 6576;
  constexpr int kMiddleBox = 6577;
  constexpr int kMiddleArrows = 6523;
  OpenSampleSheet();
  ASSERT_EQ(Option("LowDensity_Cyan"), "0");
  OpenDialog("DLG_D023_Density", [&](pal::ScriptedUser& user, HWND root) {
    HWND low = GetDlgItem(root, kLowBox);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(TextOf(low), W("0"));
    user.Type(low, W("2"));
    user.PressTab(low);
    EXPECT_EQ(Option("LowDensity_Cyan"), "2");
    EXPECT_TRUE(Captions().empty());
    user.Type(low, W("4"));
    user.PressTab(low);
    EXPECT_EQ(Captions().size(), 1u);
    EXPECT_EQ(TextOf(low), W("2"));
    EXPECT_EQ(Option("LowDensity_Cyan"), "2");
    user.ClickSpinArrow(GetDlgItem(root, kMiddleArrows), true);
    EXPECT_EQ(Option("MiddleDensity_Cyan"), "1");
    EXPECT_EQ(TextOf(GetDlgItem(root, kMiddleBox)), W("1"));
    user.PressOk(root);
  });
  EXPECT_EQ(Option("LowDensity_Cyan"), "2");
  EXPECT_EQ(Option("MiddleDensity_Cyan"), "1");
  EXPECT_EQ(Option("LowDensity_Magenta"), "0");
}

}  // namespace graphicstest
