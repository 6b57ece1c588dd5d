// The bidirectional-communication controls: checking "on" asks the device
// before the option is stored, checking "off" asks nothing, and neither a
// repaint nor a notification about the "on" button asks; the
// get-information button asks at a click; the result field starts empty
// each time and is open to every user.

#include "ui/tabs/DeviceQuery.h"

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "pf/common/TextHelpers.h"
#include "pf/model/DataQueries.h"
#include "tests/support/DeviceSettingDoubles.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace devicequerytest {

constexpr int kGroupId = 3200;
// Directly after the "on" id, 30096. CheckRadioButton clears a whole range of ids, so no other
// control of the page may lie between the two.
constexpr int kOffId = 30097;
constexpr int kButtonId = 3201;
constexpr int kResultId = 3202;
constexpr char kGroup[] = "RBN_D038_BiDirectionalCommunication";

// The device is replaced by doubles that record each query and the switch's value at that moment,
// which lets the tests check the order of asking and storing as well as the result.
class DeviceQueryTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // Set before any control is used, because RunConfigurationQuery fetches the services anew at
    // each call.
    Otpf::SetDeviceSettingServices(m_doubles.Services());
    m_info.permission = true;
    m_page.Add(W("Button"), BS_GROUPBOX, kGroupId, W("frame"));
    m_page.Add(W("Button"), BS_AUTORADIOBUTTON | WS_GROUP, Otpf::kBidiOnCtrlId, W("On"));
    m_page.Add(W("Button"), BS_AUTORADIOBUTTON, kOffId, W("Off"));
    m_page.Add(W("Button"), BS_PUSHBUTTON, kButtonId, W("Get information"));
    m_page.Add(W("Edit"), 0, kResultId);
    // The group's layout name speaks of communication, but the option it stores is
    // "GetTrayInfomation", and that is the one the tests read.
    m_data.layout[kGroup] = {Otpf::LayoutType_RadioButtons, "GetTrayInfomation", kGroupId, 0, ""};
    m_data.children[kGroup] = {"RBN_D038_BiDirectionalCommunication_On", "RBN_D038_BiDirectionalCommunication_Off"};
    m_data.layout["RBN_D038_BiDirectionalCommunication_On"] = {Otpf::LayoutType_RadioButton, "", Otpf::kBidiOnCtrlId, 0, ""};
    m_data.layout["RBN_D038_BiDirectionalCommunication_Off"] = {Otpf::LayoutType_RadioButton, "", kOffId, 0, ""};
    m_data.layout["BTN_D038_GetPrinterInfomation"] = {Otpf::LayoutType_PushButton, "GetPrinterInformation", kButtonId, 0, ""};
    m_data.layout["EDT_D038_ADCResult"] = {Otpf::LayoutType_EditBox, "ADCResult", kResultId, 0, ""};
    m_manager.AddFeature("pfsst_FeatureSet", {"OT"});
    m_manager.AddFeature("GetTrayInfomation", {"On", "Off"});
    // Starts as "Off", so a query that runs before the option is stored records "Off", and one
    // that ran after it would record "On".
    m_manager.options["GetTrayInfomation"] = "Off";
    m_manager.AddFeature("GetPrinterInformation", {"On"});
    for (const char* flag : {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged", "CapsExtentChanged"})
      m_manager.AddFeature(flag, {"Off", "On"});
    m_manager.features.push_back("ADCResult");
    m_manager.attributes.features[{"ADCResult", "*MaxLength:"}] = {"255"};
  }
  // The group belongs to the test body and is already gone here, so the page's pointer to it is
  // cleared before the base tears down. The services are emptied as well, because the doubles end
  // with the fixture.
  void TearDown() override {
    m_page.control = nullptr;
    Otpf::SetDeviceSettingServices(Otpf::DeviceSettingServices{});
    ottest::ControlsTest::TearDown();
  }
  // The caller owns the group and the page only points at it, so messages sent to the page reach
  // the group for as long as the caller keeps it.
  std::unique_ptr<Otpf::CRadioButtons_BiDirectionalCommunication> OpenGroup() {
    auto group = std::make_unique<Otpf::CRadioButtons_BiDirectionalCommunication>(&m_info, &m_data, m_page.Get(),
                                                                                   kGroup);
    EXPECT_TRUE(group->Create(nullptr));
    group->Init();
    m_page.control = group.get();
    return group;
  }
  // The result of the read is not checked, so a text that could not be read is not reported as
  // such.
  WString Stored(const char* feature) {
    WString text;
    GetOptionWide(m_data, feature, text);
    return text;
  }
  // CheckRadioButton only moves the mark and sends no click. The mark has to be set before the
  // click is sent, because the handler asks the "on" window whether it is checked before it starts
  // a query.
  void Check(int id) {
    CheckRadioButton(m_page.Get(), Otpf::kBidiOnCtrlId, kOffId, id);
    SendMessageW(m_page.Get(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(m_page.Item(id)));
  }

  ottest::DeviceSettingDoubles m_doubles;
  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDevice};
  ottest::ControlPage m_page;
};

TEST_F(DeviceQueryTest, CheckingOnAsksTheDeviceBeforeTheOptionIsStored) {
  auto group = OpenGroup();
  // With the doubles, 0 stands for a query that succeeds; the button's test below uses 1 for one
  // that fails.
  m_doubles.queries.processAnswer = 0;
  Check(Otpf::kBidiOnCtrlId);
  // The query saw the switch as it was, then stored "On" and its text.
  EXPECT_EQ(m_doubles.queries.switchBeforeProcess, std::vector<std::string>{"Off"});
  EXPECT_EQ(m_manager.options["GetTrayInfomation"], "On");
  EXPECT_EQ(m_manager.options["CapsPapersChanged"], "On");
  EXPECT_EQ(Stored("ADCResult"), m_doubles.queries.successText);

  // The click carries the "off" id, so the handler goes straight to the base: the count of queries
  // stays at 1 and only the option changes.
  Check(kOffId);
  EXPECT_EQ(m_doubles.queries.switchBeforeProcess.size(), 1u);
  EXPECT_EQ(m_manager.options["GetTrayInfomation"], "Off");
}

// The query talks to the device: a repaint or a notification about the
// "on" button never starts it.
TEST_F(DeviceQueryTest, OnlyAClickOnOnAsks) {
  auto group = OpenGroup();
  // "On" is marked first, so the test of the check mark would let a query through, and only the
  // kind of message can hold it back.
  CheckRadioButton(m_page.Get(), Otpf::kBidiOnCtrlId, kOffId, Otpf::kBidiOnCtrlId);
  DRAWITEMSTRUCT item{};
  item.CtlID = Otpf::kBidiOnCtrlId;
  // The WPARAM of WM_DRAWITEM is the plain control id, so its low word is 30096 and its high word
  // 0, the same as BN_CLICKED. Without the test for WM_COMMAND this repaint would look like a
  // click on "on".
  Otpf::CMsgInfo draw(WM_DRAWITEM, Otpf::kBidiOnCtrlId, reinterpret_cast<LPARAM>(&item), m_page.Get());
  group->OnCommand(&draw);
  NMHDR header{m_page.Item(Otpf::kBidiOnCtrlId), Otpf::kBidiOnCtrlId, 0};
  // WM_NOTIFY carries the control id in its WPARAM in the same way and would be mistaken for a
  // click just as easily.
  Otpf::CMsgInfo notify(WM_NOTIFY, Otpf::kBidiOnCtrlId, reinterpret_cast<LPARAM>(&header), m_page.Get());
  group->OnCommand(&notify);
  // Here both the message and the id match a click, and only the notification code in the high
  // word differs.
  Otpf::CMsgInfo focus(WM_COMMAND, MAKEWPARAM(Otpf::kBidiOnCtrlId, BN_SETFOCUS), 0, m_page.Get());
  group->OnCommand(&focus);
  EXPECT_TRUE(m_doubles.queries.switchBeforeProcess.empty());
}

TEST_F(DeviceQueryTest, TheButtonAsksAtAClickAndTheFieldShowsTheOutcome) {
  // A text left over from an earlier query, which Init has to remove from the model as well as
  // from the window.
  SetOptionWide(m_data, "ADCResult", W("from last time"));
  Otpf::CEdit_ADCResult result(&m_info, &m_data, m_page.Get(), "EDT_D038_ADCResult");
  ASSERT_TRUE(result.Create(nullptr));
  result.Init();
  EXPECT_EQ(Stored("ADCResult"), WString());
  EXPECT_EQ(m_page.Text(kResultId), "");

  Otpf::CButton_GetprinterInfomation button(&m_info, &m_data, m_page.Get(), "BTN_D038_GetPrinterInfomation", 0,
                                            "DLG_D038");
  ASSERT_TRUE(button.Create(nullptr));
  button.Init();
  m_doubles.queries.processAnswer = 1;
  // The page has no control attached in this test, so the click is handed to the button directly.
  Otpf::CMsgInfo click(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), 0, m_page.Get());
  button.OnCommand(&click);
  EXPECT_EQ(m_doubles.queries.switchBeforeProcess.size(), 1u);
  // A failed query leaves the switch and the change flag as they were, and only its text is
  // stored.
  EXPECT_EQ(m_manager.options["GetTrayInfomation"], "Off");
  EXPECT_EQ(m_manager.options["CapsPapersChanged"], "Off");
  // The button only posts an update for the page, so the test refreshes the field itself.
  result.Update();
  EXPECT_EQ(pal::utf::ToUtf16(m_page.Text(kResultId)), m_doubles.queries.failureText);

  // Neither is restricted for a user without permission.
  m_info.permission = false;
  // Both controls return the state unchanged from AdjustStateForDataType, so the withdrawn
  // permission has no effect on them.
  EXPECT_EQ(button.GetEffectiveState(), Otpf::kCtrlStateNormal);
  EXPECT_EQ(result.GetEffectiveState(), Otpf::kCtrlStateNormal);
}

}  // namespace devicequerytest
