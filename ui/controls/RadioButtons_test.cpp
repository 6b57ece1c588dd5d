// Radio groups: the buttons show the feature's options and check the
// selected one; a person's click selects the option of the button, hidden
// options in front included; the buttons follow the feature's and the
// options' states; tool tips, help topics and unit selectors.

#include "ui/controls/RadioButtons.h"

#include <gtest/gtest.h>

#include "pal/hhctrl/helprecorder.h"
#include "pal/user32/scripteduser.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace {

// The tests run a radio group against a page of real control windows, a fake model and a scripted
// user. SetUp builds three buttons, their layout items and the options of PageLayout; a test then
// changes the fakes, calls Open, which runs Create and Init and hands the group to the page, and
// acts by clicks or messages. Results are read back from the windows, the stored option and the
// list of resolved selections. The fakes outlive a group, so loops over cases reset what they use
// before the next Open.
constexpr int kGroupId = 3000;
constexpr int kGroupTitleId = 3001;
// The three buttons take the ids 3011 to 3013 without a gap, because the helpers below compute an
// id as this one plus the button's index.
constexpr int kFirstButtonId = 3011;
constexpr int kNextControlId = 3020;
constexpr char kGroup[] = "RBN_T016_PageLayout";

class RadioButtonsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // The order of the Add calls matters: WS_GROUP on the first radio button and again on the
    // control after the last one bounds the set in which an automatic radio button clears its
    // neighbours.
    m_page.Add(W("Button"), BS_GROUPBOX | WS_GROUP, kGroupId, W("frame"));
    m_page.Add(W("Static"), 0, kGroupTitleId);
    for (int i = 0; i < 3; ++i)
      m_page.Add(W("Button"), BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), kFirstButtonId + i);
    // Checking a button clears the whole id range only: this one is outside.
    m_page.Add(W("Button"), BS_AUTOCHECKBOX | WS_GROUP, kNextControlId, W("next"));
    // The user that was active before is kept so that TearDown can put it back; otherwise a later
    // test would find a pointer to a destroyed member.
    m_previousUser = pal::SetScriptedUser(&m_user);
    // Without the permission the buttons would show greyed and take no click, as the case "no
    // permission" below expects.
    m_info.permission = true;
    m_data.layout[kGroup] = {Otpf::LayoutType_RadioButtons, "PageLayout", kGroupId, kGroupTitleId, "layout.htm"};
    // Poster alone has a help topic of its own, so the help test can tell a button's topic from
    // the group's.
    Buttons({{"RB_T016_None", ""}, {"RB_T016_Booklet", ""}, {"RB_T016_Poster", "poster.htm"}});
    Feature("PageLayout", {"None", "Booklet", "Poster"}, {u"&Normal", u"&Booklet", u"&Poster"});
    m_data.displayNames["PageLayout"] = W("Page &layout");
  }
  void TearDown() override {
    // The group belonged to the test body and is already destroyed here, so the page must drop its
    // pointer before the base class tears down.
    m_page.control = nullptr;
    pal::SetScriptedUser(m_previousUser);
    ottest::ControlsTest::TearDown();
  }
  // The group's buttons: layout names and help topics, ids from the first.
  void Buttons(const std::vector<std::pair<std::string, std::string>>& buttons) {
    // The list of children is replaced, while layout entries of names no longer listed stay
    // behind. Ids go by position: the second name gets 3012 whatever it is called.
    std::vector<std::string>& names = m_data.children[kGroup];
    names.clear();
    for (size_t i = 0; i < buttons.size(); ++i) {
      names.push_back(buttons[i].first);
      m_data.layout[buttons[i].first] = {Otpf::LayoutType_RadioButton, "", static_cast<UINT32>(kFirstButtonId + i), 0,
                                         buttons[i].second};
    }
  }
  void Feature(const std::string& feature, const std::vector<std::string>& options,
               const std::vector<const char16_t*>& texts) {
    // Display names are keyed by feature and option, such as "PageLayout.Poster". There must be at
    // least as many texts as options, since both are read with the same index.
    m_manager.AddFeature(feature, options);
    for (size_t i = 0; i < options.size(); ++i) m_data.displayNames[feature + "." + options[i]] = texts[i];
  }
  // Init runs even when Create fails, so a test can look at the page of an unavailable feature;
  // the result of Create stays in m_created. The page gets a plain pointer, so the caller must
  // keep the returned group alive while messages still go to the page.
  template <class T = Otpf::CRadioButtons>
  std::unique_ptr<T> Open(const char* name = kGroup) {
    auto group = std::make_unique<T>(&m_info, &m_data, m_page.Get(), name);
    m_created = group->Create(nullptr);
    group->Init();
    m_page.control = group.get();
    return group;
  }
  HWND Button(int i) const { return m_page.Item(kFirstButtonId + i); }
  // One mark stands for one button in id order: "-x-" means that just the second is checked.
  // Windows outside the group's current list are reported too.
  std::string Checked() const {
    std::string marks;
    for (int i = 0; i < 3; ++i) marks += m_page.Checked(kFirstButtonId + i) ? 'x' : '-';
    return marks;
  }
  // A window that is hidden but still enabled gets a text of its own, so an expected "hidden" also
  // proves that the control was disabled.
  std::string Look(HWND window) const {
    if (!IsWindowVisible(window)) return IsWindowEnabled(window) ? "hidden but enabled" : "hidden";
    return IsWindowEnabled(window) ? "enabled" : "disabled";
  }
  std::string Option(const char* feature) { return m_manager.options[feature]; }

  ottest::FakeDeviceModelMgr m_manager;
  // Declared after m_manager, whose address it takes, so it is built later and destroyed earlier.
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
  bool m_created = false;
};

TEST_F(RadioButtonsTest, TheButtonsShowTheOptionsAndTheSelectedOneIsChecked) {
  // Set before Open, because the check mark under test is the one that Init puts there. Booklet is
  // option 1, hence "-x-".
  m_manager.options["PageLayout"] = "Booklet";
  auto group = Open();
  EXPECT_TRUE(m_created);
  EXPECT_EQ(m_page.Text(kGroupTitleId), "Page &layout");
  EXPECT_EQ(m_page.Text(kFirstButtonId), "&Normal");
  EXPECT_EQ(m_page.Text(kFirstButtonId + 1), "&Booklet");
  EXPECT_EQ(m_page.Text(kFirstButtonId + 2), "&Poster");
  EXPECT_EQ(Checked(), "-x-");
  // This must stop the test on a wrong count, as the next line reads the element at index 2.
  ASSERT_EQ(group->GetButtons().size(), 3u);
  EXPECT_EQ(group->GetButtons()[2].window, Button(2));
  // The frame's id counts as the group's own, but the id of the title does not.
  for (int id : {kGroupId, kFirstButtonId, kFirstButtonId + 2}) EXPECT_TRUE(group->IsCtrlId(id)) << id;
  for (int id : {0, kGroupTitleId, kNextControlId}) EXPECT_FALSE(group->IsCtrlId(id)) << id;
  EXPECT_TRUE(group->IsCtrlWnd(Button(1)));
  EXPECT_TRUE(group->IsCtrlWnd(m_page.Item(kGroupId)));
  EXPECT_FALSE(group->IsCtrlWnd(nullptr));
  EXPECT_FALSE(group->IsCtrlWnd(m_page.Item(kNextControlId)));
}

TEST_F(RadioButtonsTest, AClickSelectsTheOptionOfItsButton) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, DWORD>> optionCodes;
    int click;
    std::string resolved;  // empty: nothing
    std::string checked;
  };
  const Case cases[] = {
      {"the third of three", {}, 2, "PageLayout=Poster", "--x"},
      {"the second of three", {}, 1, "PageLayout=Booklet", "-x-"},
      // The holder counts positions over the shown options; the button stands
      // for its own option all the same.
      {"behind a hidden option", {{"Booklet", Otpf::CST_HIDE}}, 2, "PageLayout=Poster", "--x"},
      {"the current one again", {}, 0, "", "x--"},
  };
  // Option, codes, selections and refresh count start afresh in each round, since the click of the
  // round before has changed them.
  for (const Case& c : cases) {
    m_manager.options["PageLayout"] = "None";
    m_data.handlerTable.optionCodes["PageLayout"] = c.optionCodes;
    m_data.resolved.clear();
    m_page.updates = 0;
    // The page's refresh count was set to 0 before this, so the 1 expected below covers opening
    // and click together.
    auto group = Open();
    ASSERT_TRUE(m_user.Click(Button(c.click))) << c.what;
    // No selection has to compare with an empty list; a list holding one empty string would be
    // something else.
    EXPECT_EQ(m_data.resolved, c.resolved.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.resolved})
        << c.what;
    EXPECT_EQ(Checked(), c.checked) << c.what;
    EXPECT_FALSE(m_page.Checked(kNextControlId)) << c.what;
    EXPECT_EQ(m_page.updates, 1) << c.what << ": the page refreshes once";
    // The index counts hidden options as well. With Booklet hidden, Poster is second among the
    // shown options, at position 1, yet its index stays 2.
    EXPECT_EQ(group->GetInfo()->GetSelIndex(), static_cast<UINT>(c.click)) << c.what;
  }
}

TEST_F(RadioButtonsTest, TheButtonsFollowTheFeatureAndOptionStates) {
  struct Case {
    const char* what;
    DWORD featureCode;
    std::vector<std::pair<std::string, DWORD>> optionCodes;
    bool permission;
    std::vector<std::string> looks;  // the three buttons
    std::string group;
  };
  // Hiding wins over greying: without permission the hidden Booklet stays hidden, while its
  // neighbours and the frame turn grey.
  const Case cases[] = {
      {"all normal", Otpf::CST_NORMAL, {}, true, {"enabled", "enabled", "enabled"}, "enabled"},
      {"an option hidden", Otpf::CST_NORMAL, {{"Booklet", Otpf::CST_HIDE}}, true,
       {"enabled", "hidden", "enabled"}, "enabled"},
      {"an option greyed", Otpf::CST_NORMAL, {{"Poster", Otpf::CST_DIMOUT}}, true,
       {"enabled", "enabled", "disabled"}, "enabled"},
      {"the feature greyed", Otpf::CST_DIMOUT, {}, true, {"disabled", "disabled", "disabled"}, "disabled"},
      {"the feature hidden", Otpf::CST_HIDE, {}, true, {"hidden", "hidden", "hidden"}, "hidden"},
      // A document setting that the user may not change shows greyed.
      {"no permission", Otpf::CST_NORMAL, {{"Booklet", Otpf::CST_HIDE}}, false,
       {"disabled", "hidden", "disabled"}, "disabled"},
  };
  for (const Case& c : cases) {
    // The codes and the permission are in place before Open, so these cases cover the first
    // display and not a later change.
    m_data.handlerTable.featureCodes["PageLayout"] = c.featureCode;
    m_data.handlerTable.optionCodes["PageLayout"] = c.optionCodes;
    m_info.permission = c.permission;
    auto group = Open();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Look(Button(i)), c.looks[i]) << c.what << ", button " << i;
    EXPECT_EQ(Look(m_page.Item(kGroupId)), c.group) << c.what;
  }
}

TEST_F(RadioButtonsTest, AStateChangeIsShownAtTheNextRefresh) {
  auto group = Open();
  // The code changes after the buttons have been shown, so they keep their old look until a
  // refresh reads it.
  m_data.handlerTable.optionCodes["PageLayout"] = {{"Poster", Otpf::CST_HIDE}};
  // A posted message waits in the queue, and it is the click below that gets it handled.
  PostMessageW(m_page.Get(), Otpf::kMsgUpdate, 0, 0);
  ASSERT_TRUE(m_user.Click(Button(1)));  // pumps the refresh too
  EXPECT_EQ(Look(Button(2)), "hidden");
  EXPECT_FALSE(m_user.Click(Button(2))) << "a person cannot click a hidden button";
  // The first click stored Booklet; the refused click on the hidden Poster must leave that as it
  // is.
  EXPECT_EQ(Option("PageLayout"), "Booklet");
}

TEST_F(RadioButtonsTest, AGroupOfAnUnavailableFeatureHidesEveryButton) {
  // The model has no feature of this name, which makes Create fail; the names of the children are
  // still there, and through them the buttons are found and hidden.
  m_data.layout[kGroup].feature = "Gone";
  auto group = Open();
  EXPECT_FALSE(m_created);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Look(Button(i)), "hidden") << i;
  EXPECT_EQ(Look(m_page.Item(kGroupId)), "hidden");
  EXPECT_EQ(Look(m_page.Item(kGroupTitleId)), "hidden");
  // The neighbour is no part of the layout item and must stay usable.
  EXPECT_EQ(Look(m_page.Item(kNextControlId)), "enabled");
}

TEST_F(RadioButtonsTest, GroupsWithoutEnoughButtonsCheckNothingAndSelectNothing) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> buttons;
    std::string current;
    std::string checked;
  };
  const Case cases[] = {
      {"no buttons", {}, "Booklet", "---"},
      {"the selection past the buttons", {{"RB_T016_None", ""}, {"RB_T016_Booklet", ""}}, "Poster", "---"},
      {"the selection on a button", {{"RB_T016_None", ""}, {"RB_T016_Booklet", ""}}, "Booklet", "-x-"},
  };
  for (const Case& c : cases) {
    Buttons(c.buttons);
    m_manager.options["PageLayout"] = c.current;
    m_data.resolved.clear();
    // The third button starts checked and the others clear, so a mark left over from before
    // differs from the expected state.
    for (int i = 0; i < 3; ++i) CheckDlgButton(m_page.Get(), kFirstButtonId + i, i == 2 ? BST_CHECKED : BST_UNCHECKED);
    auto group = Open();
    // Just the buttons that belong to the group are compared: with two of them, "---" shortens to
    // "--" and "-x-" to "-x".
    EXPECT_EQ(Checked().substr(0, c.buttons.size()), c.checked.substr(0, c.buttons.size())) << c.what;
    // A click with no button of the group checked selects no option: the
    // count of buttons is no position of an option.
    for (int i = 0; i < 3; ++i) CheckDlgButton(m_page.Get(), kFirstButtonId + i, BST_UNCHECKED);
    // The click is reported with the frame's id, which the group accepts as its own, and the marks
    // stay clear because no real button is pressed.
    SendMessageW(m_page.Get(), WM_COMMAND, MAKEWPARAM(kGroupId, BN_CLICKED), 0);
    // If the count were taken as an index, the last case would give 2 and switch from Booklet to
    // Poster, and the case without buttons would give 0 and select None.
    EXPECT_TRUE(m_data.resolved.empty()) << c.what;
    EXPECT_EQ(Option("PageLayout"), c.current) << c.what;
  }
}

TEST_F(RadioButtonsTest, ATipShowsTheOptionTextWithoutMarksOrLeadingBlanks) {
  struct Case {
    const char16_t* text;
    WString tip;
  };
  // The tip buffer szText holds 80 units including the closing zero, so 100 letters are cut to 79.
  const WString longText(100, u'x');
  // 78 letters, a pair of two units and a "z" make 81 units. A cut after 79 would split the pair,
  // so the tip has to end after 78.
  WString surrogateAtTheEnd(78, u'y');
  surrogateAtTheEnd += u"\U0001F5A8z";  // the printer sign takes two code units
  // The cases hold bare pointers into the two strings above, which therefore must not change or go
  // away before the loop ends. An access key in brackets, as in "Booklet(&B)", goes with its
  // brackets, and a doubled "&" leaves one.
  const Case cases[] = {
      {u"  &Poster", u"Poster"},
      {u"Booklet(&B)", u"Booklet"},
      {u"Fish && &Chips", u"Fish & Chips"},
      {longText.c_str(), WString(79, u'x')},
      {surrogateAtTheEnd.c_str(), WString(78, u'y')},
  };
  for (const Case& c : cases) {
    m_data.displayNames["PageLayout.Poster"] = c.text;
    auto group = Open();
    NMTTDISPINFOW request{};
    request.hdr.idFrom = reinterpret_cast<UINT_PTR>(Button(2));
    request.hdr.code = TTN_GETDISPINFOW;
    // The flag says that idFrom holds a window handle instead of a control id.
    request.uFlags = TTF_IDISHWND;
    Otpf::CMsgInfo msg(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request), m_page.Get());
    EXPECT_EQ(group->GetToolTipText(&msg), 0);
    ASSERT_NE(request.lpszText, nullptr);
    EXPECT_EQ(WString(request.lpszText), c.tip) << pal::utf::ToUtf8(c.text);
  }
  auto group = Open();
  // Zeroed, so that a write to the text pointer or to the buffer would show in the checks below.
  NMTTDISPINFOW other{};
  other.hdr.idFrom = reinterpret_cast<UINT_PTR>(m_page.Item(kNextControlId));
  other.hdr.code = TTN_GETDISPINFOW;
  Otpf::CMsgInfo msg(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&other), m_page.Get());
  EXPECT_EQ(group->GetToolTipText(&msg), 0);
  EXPECT_EQ(other.lpszText, nullptr) << "a window of no button leaves the request alone";
  EXPECT_EQ(other.szText[0], 0);
}

TEST_F(RadioButtonsTest, HelpOnAButtonShowsItsOwnTopicElseTheGroups) {
  // Button 2 has its own topic; button 0 has an empty one and falls back to the topic of the
  // group.
  const std::pair<int, const char*> cases[] = {{2, "::poster.htm"}, {0, "::layout.htm"}};
  auto group = Open();
  for (const auto& [button, topic] : cases) {
    // Cleared for each button, so that the count of 1 below stands for this request alone.
    pal::ClearRecordedHtmlHelp();
    HELPINFO help{};
    help.cbSize = sizeof(help);
    help.hItemHandle = Button(button);
    Otpf::CMsgInfo msg(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), m_page.Get());
    group->OnHelp(&msg);
    ASSERT_EQ(pal::RecordedHtmlHelp().size(), 1u) << button;
    // The recorded name also contains the help file in front of "::", so the topic is searched for
    // and not compared as a whole.
    EXPECT_NE(pal::utf::ToUtf8(pal::RecordedHtmlHelp()[0].file).find(topic), std::string::npos) << button;
  }
  // The window that a request is about is remembered just while the request is handled; if it
  // stayed set, this would still give a button's topic.
  EXPECT_EQ(group->GetHelpTopic(), "layout.htm") << "outside a help request the group's topic";
}

TEST_F(RadioButtonsTest, AUnitSelectorReturnsToTheDefaultUnitsWhenItsPageOpens) {
  struct Case {
    const char* what;
    std::vector<std::string> defaults;  // "DefaultOption"
    std::string current;
    std::string after;
    std::string checked;
  };
  const Case cases[] = {
      {"inches, default millimetres", {"Millimeter"}, "Inches", "Millimeter", "x--"},
      {"already the default", {"Millimeter"}, "Millimeter", "Millimeter", "x--"},
      {"no default", {}, "Point", "Point", "--x"},
  };
  // The unit selector reuses the frame, title and three buttons of the page layout group; the
  // feature and its texts differ.
  m_data.layout["RBN_D024_Units"] = {Otpf::LayoutType_RadioButtons, "Units", kGroupId, kGroupTitleId, ""};
  m_data.children["RBN_D024_Units"] = m_data.children[kGroup];
  Feature("Units", {"Millimeter", "Inches", "Point"}, {u"mm", u"inch", u"pt"});
  for (const Case& c : cases) {
    // The attribute is removed, not set to an empty list, to stand for a feature that has no
    // default.
    if (c.defaults.empty())
      m_manager.attributes.features.erase({"Units", "DefaultOption"});
    else
      m_manager.attributes.features[{"Units", "DefaultOption"}] = c.defaults;
    m_manager.options["Units"] = c.current;
    auto units = Open<Otpf::CRadioButtons_Units>("RBN_D024_Units");
    EXPECT_TRUE(m_created) << c.what;
    // Opening alone must have written the default: Inches becomes Millimeter with the first button
    // checked, while Point stays when there is no default.
    EXPECT_EQ(Option("Units"), c.after) << c.what;
    EXPECT_EQ(Checked(), c.checked) << c.what;
    EXPECT_EQ(m_page.Text(kFirstButtonId + 1), "inch") << c.what;
    // A refresh without change bits still shows the state.
    m_data.handlerTable.featureCodes["Units"] = Otpf::CST_DIMOUT;
    // The new code is first read into the value holder; the refresh then has to show it although
    // it gets no flags and is not forced.
    units->GetInfo()->UpdateState();
    units->Refresh(0, false);
    EXPECT_EQ(Look(Button(0)), "disabled") << c.what;
    // Removed again, or the next round would open with a greyed feature.
    m_data.handlerTable.featureCodes.erase("Units");
  }
}

TEST_F(RadioButtonsTest, AButtonMissingFromTheDialogHidesTheGroupInsteadWhenUnavailable) {
  Buttons({{"RB_T016_None", ""}, {"RB_T016_Booklet", ""}});
  m_data.children[kGroup].push_back("RB_T016_Missing");
  // No window on the page has the id 3099, so this button exists in the layout alone.
  m_data.layout["RB_T016_Missing"] = {Otpf::LayoutType_RadioButton, "", 3099, 0, ""};
  auto available = Open();
  EXPECT_EQ(available->GetButtons().size(), 3u);
  // The entry stays in the list with a null window, which keeps the index of a button equal to the
  // index of its option.
  EXPECT_EQ(available->GetButtons()[2].window, nullptr);
  EXPECT_EQ(Look(m_page.Item(kGroupId)), "enabled") << "a missing button hides nothing while available";
  m_data.layout[kGroup].feature = "Gone";
  auto unavailable = Open();
  EXPECT_EQ(Look(m_page.Item(kGroupId)), "hidden");
  EXPECT_EQ(Look(m_page.Item(kGroupTitleId)), "hidden");
}

}  // namespace
