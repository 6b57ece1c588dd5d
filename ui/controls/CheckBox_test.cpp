// Check boxes: checked exactly while the "On" (or "True") option is
// selected; a person's click selects the option keyed for the new state,
// found by key whatever the options around it; the box is its own title.

#include "ui/controls/CheckBox.h"

#include <gtest/gtest.h>

#include "pal/user32/scripteduser.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace {

constexpr int kBoxId = 2010;
constexpr char kBox[] = "CHK_T013_Collate";

// The fixture puts a real auto check box window on a test page and binds it to one fake feature,
// "Collate". Clicks come from a scripted user and reach the control through the page, which holds
// a plain pointer to the box opened last.
class CheckBoxTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_page.Add(W("Button"), BS_AUTOCHECKBOX, kBoxId, W("box"));
    // The user that was set before is kept, because TearDown has to put it back for the tests that
    // follow.
    m_previousUser = pal::SetScriptedUser(&m_user);
    m_info.permission = true;
    m_data.layout[kBox] = {Otpf::LayoutType_CheckBox, "Collate", kBoxId, 0, ""};
    m_data.displayNames["Collate"] = W("&Collate");
  }
  void TearDown() override {
    // The box belonged to the test body and is gone by now, so the page must drop its pointer
    // before the base class tears down the rest.
    m_page.control = nullptr;
    pal::SetScriptedUser(m_previousUser);
    ottest::ControlsTest::TearDown();
  }
  // Starts from a cleared feature list so that a test can open several boxes in turn. The caller
  // owns the result; the page just points at it, so the box has to outlive the clicks made on it.
  std::unique_ptr<Otpf::CCheckBox> Open(const std::vector<std::string>& options, const std::string& current) {
    m_manager.features.clear();
    m_manager.AddFeature("Collate", options);
    m_manager.options["Collate"] = current;
    auto box = std::make_unique<Otpf::CCheckBox>(&m_info, &m_data, m_page.Get(), kBox);
    box->Create(nullptr);
    box->Init();
    m_page.control = box.get();
    return box;
  }
  bool Checked() const { return m_page.Checked(kBoxId); }
  HWND Box() const { return m_page.Item(kBoxId); }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
};

TEST_F(CheckBoxTest, TheBoxFollowsTheOnAndOffOptionsAndAClickSelectsThem) {
  struct Case {
    std::vector<std::string> options;
    std::string current;
    bool checked;              // after opening
    std::string afterToggle;   // the option a click selects
    std::string afterReturn;   // and a second click
  };
  // In {"off", "on"} neither state finds its key, so both fall back to index 0. The current "off"
  // is index 0 and shows checked, and a click to either state selects "off" again. With "Yes"
  // (index 1) current the box starts cleared, and the first click moves to "No".
  const Case cases[] = {
      {{"Off", "On"}, "Off", false, "On", "Off"},
      {{"Off", "On"}, "On", true, "Off", "On"},
      {{"On", "Off"}, "Off", false, "On", "Off"},
      {{"False", "True"}, "False", false, "True", "False"},
      {{"False", "True"}, "True", true, "False", "True"},
      {{"True", "False"}, "True", true, "False", "True"},
      // Keys are exact: no option for either state, and both states stand for
      // the first option.
      {{"off", "on"}, "off", true, "off", "off"},
      {{"No", "Yes"}, "Yes", false, "No", "No"},
  };
  for (const Case& c : cases) {
    const std::string what = c.options[0] + "/" + c.options[1] + " at " + c.current;
    auto box = Open(c.options, c.current);
    EXPECT_EQ(Checked(), c.checked) << what;
    ASSERT_TRUE(m_user.Click(Box())) << what;
    EXPECT_EQ(m_manager.options["Collate"], c.afterToggle) << what;
    ASSERT_TRUE(m_user.Click(Box())) << what;
    EXPECT_EQ(m_manager.options["Collate"], c.afterReturn) << what;
    EXPECT_EQ(m_page.updates, 2) << what << ": one refresh per click";
    // The page outlives the loop's boxes, so its count starts again for the next case.
    m_page.updates = 0;
  }
}

TEST_F(CheckBoxTest, FindOptionIndexTakesTheFirstOptionKeyedForTheState) {
  struct Case {
    std::vector<std::string> options;
    UINT checked;
    UINT cleared;
  };
  // With {"Auto", "True", "On", "False", "Off"} the position decides and not the spelling: "True"
  // at 1 comes before "On" at 2, and "False" at 3 before "Off" at 4.
  const Case cases[] = {
      {{"Off", "On"}, 1, 0},
      {{"Auto", "True", "On", "False", "Off"}, 1, 3},
      {{"Auto", "Off", "True"}, 2, 1},
      {{"Auto", "Manual"}, 0, 0},
      {{"ON", "OFF"}, 0, 0},
  };
  for (const Case& c : cases) {
    auto box = Open(c.options, c.options[0]);
    EXPECT_EQ(box->FindOptionIndex(true), c.checked) << c.options[0] << " " << c.options[1];
    EXPECT_EQ(box->FindOptionIndex(false), c.cleared) << c.options[0] << " " << c.options[1];
  }
  // A feature without options must answer 0 as well.
  m_data.layout[kBox].feature = "NoOptions";
  m_manager.features.push_back("NoOptions");
  Otpf::CCheckBox empty(&m_info, &m_data, m_page.Get(), kBox);
  empty.Create(nullptr);
  EXPECT_EQ(empty.FindOptionIndex(true), 0u);
}

TEST_F(CheckBoxTest, AHiddenOptionInFrontDoesNotShiftTheChoice) {
  // The holder counts positions over the shown options; the click still
  // selects the option keyed "On", not its neighbour.
  m_data.handlerTable.optionCodes["Collate"] = {{"Auto", Otpf::CST_HIDE}};
  // "On" is option 2 but the second shown option, so the click has to hand over position 1.
  auto box = Open({"Off", "Auto", "On"}, "Off");
  ASSERT_TRUE(m_user.Click(Box()));
  EXPECT_EQ(m_manager.options["Collate"], "On");
  EXPECT_TRUE(Checked());
  ASSERT_TRUE(m_user.Click(Box()));
  EXPECT_EQ(m_manager.options["Collate"], "Off");
  // The option for the state hidden itself: the click selects nothing.
  m_data.handlerTable.optionCodes["Collate"] = {{"On", Otpf::CST_HIDE}};
  // Emptied here so that the check after the click sees no resolution left from the first half.
  m_data.resolved.clear();
  auto hidden = Open({"Off", "On"}, "Off");
  ASSERT_TRUE(m_user.Click(Box()));
  EXPECT_TRUE(m_data.resolved.empty());
  EXPECT_EQ(m_manager.options["Collate"], "Off");
  EXPECT_FALSE(Checked()) << "the box shows the model again";
}

TEST_F(CheckBoxTest, TheBoxIsItsOwnTitleInThePlainFont) {
  LOGFONTW normal{};
  normal.lfHeight = -12;
  normal.lfWeight = FW_NORMAL;
  HFONT font = CreateFontIndirectW(&normal);
  SendMessageW(Box(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  {
    auto box = Open({"Off", "On"}, "Off");
    EXPECT_EQ(m_page.Text(kBoxId), "&Collate");
    EXPECT_EQ(box->GetTextWnd(), Box());
    // The window still reports the very font handle it was given, so opening the box has not
    // replaced it.
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Box(), WM_GETFONT, 0, 0)), font);
    EXPECT_EQ(Otpf::CCtrlBase::SharedTitleFont(), nullptr);
  }
  DeleteObject(font);
}

TEST_F(CheckBoxTest, TheBoxFollowsTheFeaturesState) {
  const std::pair<DWORD, const char*> cases[] = {
      {Otpf::CST_NORMAL, "enabled"}, {Otpf::CST_DIMOUT, "disabled"}, {Otpf::CST_HIDE, "hidden"}};
  for (const auto& [code, look] : cases) {
    m_data.handlerTable.featureCodes["Collate"] = code;
    auto box = Open({"Off", "On"}, "On");
    // Visibility is asked first, so a hidden box reads "hidden" whether or not it is enabled as
    // well.
    const std::string shown = !IsWindowVisible(Box()) ? "hidden" : IsWindowEnabled(Box()) ? "enabled" : "disabled";
    EXPECT_EQ(shown, look) << code;
    EXPECT_TRUE(Checked()) << code;
  }
  m_data.handlerTable.featureCodes["Collate"] = Otpf::CST_DIMOUT;
  auto box = Open({"Off", "On"}, "On");
  // A disabled window takes no click: the scripted user reports the refusal with a reason, and the
  // option stays.
  const pal::UserOutcome refused = m_user.Click(Box());
  EXPECT_FALSE(refused);
  EXPECT_FALSE(refused.reason.empty());
  EXPECT_EQ(m_manager.options["Collate"], "On");
}

}  // namespace
