// The controls that dim or hide themselves by one setting: the
// print-position units and unit texts (hidden while the position is not
// adjusted), the booklet finishing units (dimmed outside booklets) and
// their unit text (dimmed without a centre margin), the creep units (dimmed while creep is off) and the OK buttons
// of the address dialogs (dimmed until an address is stored), each over
// the state the sheet's constraints give.

#include "ui/tabs/CstHandlerRules.h"

#include <gtest/gtest.h>

#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"
#include "ui/tabs/AddressDialogs.h"
#include "ui/tabs/BookletCreation.h"
#include "ui/tabs/CreepControls.h"
#include "ui/tabs/PrintPositionUnits.h"

namespace csthandlerrulestest {

constexpr int kGroupId = 3000;
// The three unit buttons take consecutive ids from here: 3011, 3012 and 3013.
constexpr int kFirstButtonId = 3011;
constexpr int kTextId = 3020;
constexpr int kOkId = 3030;

// Keeps one set of windows that several layout names share, so a test opens one units group at a
// time. The controls are made after the options are set, and their look is then read from the real
// windows.
class OwnHandlerControlsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    m_page.Add(W("Button"), BS_GROUPBOX, kGroupId, W("frame"));
    for (int i = 0; i < 3; ++i) m_page.Add(W("Button"), BS_AUTORADIOBUTTON, kFirstButtonId + i);
    m_page.Add(W("Static"), 0, kTextId);
    m_page.Add(W("Button"), BS_PUSHBUTTON, kOkId, W("OK"));
    m_manager.AddFeature("Units", {"Millimeter", "Inches", "Point"});
    m_manager.AddFeature("PrintPosition", {"Adjust", "NotAdjust"});
    m_manager.AddFeature("Creep", {"On", "Off"});
    // The OK button's own feature. Whether it is dimmed depends on another one, "EMailAddress".
    m_manager.AddFeature("OpenEMail", {"On"});
    // Listed without a value, so the address dialog's test starts with no address stored.
    m_manager.features.push_back("EMailAddress");
    // Both groups point at the same frame and buttons and differ only in their layout names.
    for (const char* group : {"RBN_D024_Units", "RBN_D078_Units"}) {
      m_data.layout[group] = {Otpf::LayoutType_RadioButtons, "Units", kGroupId, 0, ""};
      for (int i = 0; i < 3; ++i) {
        const std::string button = std::string(group) + "_" + std::to_string(i);
        // The group finds its buttons through this list of children, and each child's layout entry
        // gives the window id: "RBN_D024_Units_0" leads to 3011, "RBN_D024_Units_2" to 3013.
        m_data.children[group].push_back(button);
        m_data.layout[button] = {Otpf::LayoutType_RadioButton, "", static_cast<UINT32>(kFirstButtonId + i), 0, ""};
      }
    }
    m_data.layout["TXT_D024_LeftRightShift"] = {Otpf::LayoutType_StaticText, "Units", kTextId, 0, ""};
    m_data.layout["BTN_D027_OK"] = {Otpf::LayoutType_PushButton, "OpenEMail", kOkId, 0, ""};
  }
  // Visibility is asked first because a hidden window still has an enabled state, which would
  // otherwise be reported. IsWindowVisible also needs the parent to be visible, so "hidden" says
  // something about the control only while the page itself is shown.
  std::string Look(int id) const {
    HWND window = m_page.Item(id);
    if (!IsWindowVisible(window)) return "hidden";
    return IsWindowEnabled(window) ? "enabled" : "dimmed";
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
};

// "NotAdjust" hides; any other position leaves what the constraints say,
// dimmed included.
TEST_F(OwnHandlerControlsTest, ThePrintPositionUnitsAndTextHideWhileThePositionIsNotAdjusted) {
  // The second row shows that the rule wins over a dimmed state, the fourth that a dimmed state
  // passes through when the rule does not match. The third row follows two hidden ones on the same
  // windows, so it also shows that the controls become visible again.
  const struct {
    const char* position;
    DWORD constraint;
    const char* look;
  } cases[] = {{"NotAdjust", 0, "hidden"},
               {"NotAdjust", Otpf::CST_DIMOUT, "hidden"},
               {"Adjust", 0, "enabled"},
               {"Adjust", Otpf::CST_DIMOUT, "dimmed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.position) + " " + std::to_string(c.constraint));
    m_manager.options["PrintPosition"] = c.position;
    // The constraint is set on "Units", the feature both controls hold, while the rule reads
    // "PrintPosition".
    m_data.handlerTable.featureCodes["Units"] = c.constraint;
    Otpf::CRadioButtons_PrintPositionUnits units(&m_info, &m_data, m_page.Get(), "RBN_D024_Units");
    ASSERT_TRUE(units.Create(nullptr));
    units.Init();
    Otpf::CStaticText_PrintPositionUnits text(&m_info, &m_data, m_page.Get(), "TXT_D024_LeftRightShift", "DLG_D024");
    ASSERT_TRUE(text.Create(nullptr));
    text.Init();
    EXPECT_EQ(Look(kFirstButtonId), c.look);
    // The first and the last button are checked, to show that the state reaches the whole group
    // and not just one button.
    EXPECT_EQ(Look(kFirstButtonId + 2), c.look);
    EXPECT_EQ(Look(kTextId), c.look);
  }
}

// The buttons follow the layout and the text the centre margin, each on
// its own: a booklet without a centre margin keeps the units enabled.
TEST_F(OwnHandlerControlsTest, TheBookletUnitsFollowTheLayoutAndTheirTextTheCentreMargin) {
  m_manager.AddFeature("PageLayout", {"None", "Booklet"});
  m_manager.AddFeature("CenterMargin", {"On", "Off"});
  // This group is laid out here because the fixture knows only the D024 and D078 groups. It reuses
  // the same frame, buttons and text window.
  m_data.layout["RBN_D025_Units"] = {Otpf::LayoutType_RadioButtons, "Units", kGroupId, 0, ""};
  for (int i = 0; i < 3; ++i) {
    const std::string button = "RBN_D025_Units_" + std::to_string(i);
    m_data.children["RBN_D025_Units"].push_back(button);
    m_data.layout[button] = {Otpf::LayoutType_RadioButton, "", static_cast<UINT32>(kFirstButtonId + i), 0, ""};
  }
  m_data.layout["TXT_D025_CenterMarginsUnit"] = {Otpf::LayoutType_StaticText, "Units", kTextId, 0, ""};
  // All four combinations are listed. In the first and third rows the buttons and the text look
  // different, which could not happen if both followed the same setting.
  const struct {
    const char* layout;
    const char* centerMargin;
    const char* units;
    const char* text;
  } cases[] = {{"Booklet", "Off", "enabled", "dimmed"},
               {"Booklet", "On", "enabled", "enabled"},
               {"None", "On", "dimmed", "enabled"},
               {"None", "Off", "dimmed", "dimmed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.centerMargin);
    m_manager.options["PageLayout"] = c.layout;
    m_manager.options["CenterMargin"] = c.centerMargin;
    // Controls are made anew for each row, after both options are set, so each row starts with
    // fresh handlers and no state kept from the row before.
    Otpf::CRadioButtons_BookletFinishingUnits units(&m_info, &m_data, m_page.Get(), "RBN_D025_Units");
    ASSERT_TRUE(units.Create(nullptr));
    units.Init();
    Otpf::CStaticText_BookletFinishingUnits text(&m_info, &m_data, m_page.Get(), "TXT_D025_CenterMarginsUnit",
                                                 "DLG_D025");
    ASSERT_TRUE(text.Create(nullptr));
    text.Init();
    EXPECT_EQ(Look(kFirstButtonId), c.units);
    EXPECT_EQ(Look(kFirstButtonId + 2), c.units);
    EXPECT_EQ(Look(kTextId), c.text);
  }
}

TEST_F(OwnHandlerControlsTest, TheCreepUnitsAreDimmedWhileCreepIsOff) {
  for (const char* creep : {"Off", "On"}) {
    SCOPED_TRACE(creep);
    m_manager.options["Creep"] = creep;
    Otpf::CRadioButtons_CreepSettingUnits units(&m_info, &m_data, m_page.Get(), "RBN_D078_Units");
    // The base makes its value holder first and Create then replaces it by one that asks the creep
    // handler, so the Init below already shows the rule's state.
    ASSERT_TRUE(units.Create(nullptr));
    units.Init();
    // No constraint is set on "Units" here, so with creep on the sheet's own state comes through
    // and the button is enabled.
    EXPECT_EQ(Look(kFirstButtonId + 1), std::string(creep) == "Off" ? "dimmed" : "enabled");
  }
}

TEST_F(OwnHandlerControlsTest, AnAddressDialogsOkIsDimmedUntilAnAddressIsStored) {
  // The button is made once and kept through all three steps, so the changes below have to be
  // picked up by Update alone.
  Otpf::CButton_EmailAddressOk ok(&m_info, &m_data, m_page.Get(), "BTN_D027_OK", 0, "DLG_D027");
  ASSERT_TRUE(ok.Create(nullptr));
  ok.Init();
  EXPECT_EQ(Look(kOkId), "dimmed");
  // A single blank is a text of length 1 and not an empty one, so it is enough to enable the
  // button.
  m_manager.options["EMailAddress"] = " ";
  ok.Update();
  EXPECT_EQ(Look(kOkId), "enabled");
  // An address that is stored but empty counts the same as none, so the button goes back to
  // dimmed.
  m_manager.options["EMailAddress"] = "";
  ok.Update();
  EXPECT_EQ(Look(kOkId), "dimmed");

  // The handlers alone, over the sheet's state: only an empty text dims.
  Otpf::CCstHandler_URLOk url(&m_data.handlerTable, &m_data);
  // Hidden differs from both normal and dimmed, so the two results below show clearly whether the
  // handler answered by its own rule or passed the sheet's state on.
  m_data.handlerTable.featureCodes["OpenURL"] = Otpf::CST_HIDE;
  EXPECT_EQ(url.GetFeatureState("OpenURL"), static_cast<DWORD>(Otpf::CST_DIMOUT));  // no "SpecifyURL" at all
  m_manager.features.push_back("SpecifyURL");
  // With a text to read the rule no longer applies, and the hidden state set above comes back
  // unchanged: a filled field does not enable what the sheet hides.
  m_manager.options["SpecifyURL"] = "http://example.com/";
  EXPECT_EQ(url.GetFeatureState("OpenURL"), static_cast<DWORD>(Otpf::CST_HIDE));
}

}  // namespace csthandlerrulestest
