// The menu model: command ids and separators across the tree, hidden items
// and menus, option states with and without permission, padding to a
// button's width, choices through the scripted user, help items, and the
// end of the command id space.

#include "ui/display/Menu.h"

#include <gtest/gtest.h>

#include "tests/support/TextMeasure.h"

#include "pal/hhctrl/helprecorder.h"
#include "pal/user32/scripteduser.h"
#include "ui/display/CtrCreator.h"
#include "ui/display/MenuTestSupport.h"

namespace {


// One item of a shown menu as the person sees it; submenus flattened
// behind their title with a "> " prefix on their items.
struct SeenItem {
  UINT id;
  std::string text;
  UINT state;
  bool separator;
};

// Items come out depth first: a submenu's title is stored before its own items, so the tests can
// address all of them by one running index. The function returns void because ASSERT_TRUE needs
// that, and a failed assertion leaves only the current level of the recursion.
void ReadMenu(HMENU menu, std::vector<SeenItem>& items, const std::string& prefix) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    // Zeroed for each item, so that a separator, which has no string, reads as empty text.
    WCHAR text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
    info.dwTypeData = text;
    // The call overwrites cch with the length of the text, so the capacity has to be set afresh
    // for each item.
    info.cch = 128;
    ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
    items.push_back({info.wID, prefix + pal::utf::ToUtf8(text), info.fState, (info.fType & MFT_SEPARATOR) != 0});
    // The prefix grows by one "> " per level, so an item two menus down would start with "> > ".
    if (info.hSubMenu != nullptr) ReadMenu(info.hSubMenu, items, prefix + "> ");
  }
}

// The fixture supplies building blocks only: an item with two options, one with three, an action
// item and four separators. Each test declares its own menu and lists its children before it calls
// Make. A menu given no entry in menuNames has no title, and then no id is spent on one.
class MenuTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_owner = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                              nullptr);
    // The width of 200 is what the padding test calculates from, so a change here has to be
    // carried over there.
    m_button = CreateWindowExW(0, W("Button"), W("Paper"), WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, m_owner, nullptr,
                               nullptr, nullptr);
    // The scripted user replaces whichever one was installed before; the old pointer is kept so
    // that TearDown can put it back.
    m_previousUser = pal::SetScriptedUser(&m_user);
    m_info.permission = true;
    m_data.Item("MI_Orientation", Otpf::LayoutType_MenuItem, "Orientation", {"Portrait", "Landscape"});
    m_data.displayNames["Orientation.Portrait"] = W("Portrait");
    m_data.displayNames["Orientation.Landscape"] = W("Landscape");
    m_data.displayNames["Orientation"] = W("Orientation");
    // The shown texts differ from the option names on purpose of lookup: a test chooses "Short
    // edge" on the menu but expects the option "Short" to be selected.
    m_data.Item("MI_Duplex", Otpf::LayoutType_MenuItem, "Duplex", {"None", "Long", "Short"});
    m_data.displayNames["Duplex.None"] = W("Off");
    m_data.displayNames["Duplex.Long"] = W("Long edge");
    m_data.displayNames["Duplex.Short"] = W("Short edge");
    m_data.Item("MI_About", Otpf::LayoutType_MenuItem, "About");
    m_data.displayNames["About"] = W("About...");
    // This action makes the entry a single item that opens a dialog instead of a list of options.
    m_manager.attributes.features[{"About", "*Action:"}] = {"OpenDialog", "DLG_D001_About"};
    for (const char* separator : {"SEP_1", "SEP_2", "SEP_3", "SEP_4"}) m_data.Item(separator, Otpf::LayoutType_MenuSeparator);
    // This string is the open-dialog suffix. It is added even to a name that already ends in dots,
    // so "About..." shows as "About......".
    m_data.descriptionStrings[4] = W("...");
  }
  // The previous user goes back first, because m_user is a member and must not stay installed once
  // the fixture is gone. Destroying the owner also destroys the child button.
  void TearDown() override {
    pal::SetScriptedUser(m_previousUser);
    DestroyWindow(m_owner);
    ottest::ControlsTest::TearDown();
  }

  // `first` is the command id at which numbering starts. The creator is a temporary, while the
  // entry lives on with pointers into the fixture's members, so an entry must not outlast the
  // test. The tests cast the result to CMenu to reach the tracking methods.
  std::unique_ptr<Otpf::CMenuEntry> Make(const std::string& menu, WORD first = 1) {
    return Otpf::CCtrCreator(&m_info, &m_data).CreateMenuEntry(m_owner, Otpf::LayoutType_Menu, menu, first);
  }
  // What the person sees of the menu when it is tracked below the button;
  // `choose` (if not empty) is then chosen.
  std::vector<SeenItem> Show(Otpf::CMenu& menu, const std::string& choose, bool& taken) {
    std::vector<SeenItem> seen;
    // The callback has to be registered before TrackBelow, since it runs while the menu is being
    // tracked. It captures `seen` and `choose` by reference and so relies on this call's frame.
    m_user.OnMenu([&](pal::ScriptedUser& person, HMENU shown) {
      // The menu is read before anything is chosen, so the states are those the person saw when it
      // opened.
      ReadMenu(shown, seen, "");
      if (!choose.empty()) person.ChooseMenuItem(shown, pal::utf::ToUtf16(choose));
    });
    taken = menu.TrackBelow(m_button);
    return seen;
  }

  // Declared ahead of m_data, which is constructed with its address.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_owner = nullptr;
  HWND m_button = nullptr;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
};

// The submenu continues its parent's numbering: its title takes 5, its three duplex options 6 to 8
// and the action item 9, so the parent's next free id is 10.
TEST_F(MenuTest, IdsRunOnWithoutGapsAndSeparatorsOnlyBetweenShownGroups) {
  m_data.Item("MN_Paper", Otpf::LayoutType_Menu);
  m_data.menuNames["MN_Paper"] = {100, W("Paper")};
  m_data.Item("MN_Sub", Otpf::LayoutType_Menu);
  // A submenu's title shows without its accelerator mark.
  m_data.menuNames["MN_Sub"] = {101, W("&More")};
  m_data.Item("MI_Hidden", Otpf::LayoutType_MenuItem, "Secret", {"A", "B"});
  // Hiding the feature removes the whole item, so neither option A nor option B may use up an id.
  m_data.handlerTable.featureCodes["Secret"] = Otpf::CST_HIDE;
  // SEP_2 and SEP_3 become neighbours only once MI_Hidden has dropped out, so separators have to
  // be judged by the entries that are shown and not by this list.
  m_data.children["MN_Paper"] = {"SEP_1", "MI_Orientation", "SEP_2", "MI_Hidden", "SEP_3", "MN_Sub", "SEP_4"};
  m_data.children["MN_Sub"] = {"MI_Duplex", "MI_About"};

  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Paper");
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  // Starts as the opposite of the expected result, so a value that was never written fails the
  // check.
  bool taken = true;
  const std::vector<SeenItem> seen = Show(*menu, "", taken);
  EXPECT_FALSE(taken);  // dismissed
  // The title takes id 1; the leading separator and the doubled one are
  // gone, the hidden item left no id behind, the trailing separator went.
  struct Seen {
    UINT id;
    const char* text;
    bool separator;
  };
  const Seen expected[] = {{2, "Portrait", false},      {3, "Landscape", false},   {4, "", true},
                           {5, "More", false},          {6, "> Off", false},       {7, "> Long edge", false},
                           {8, "> Short edge", false},  {9, "> About......", false}};
  // An assertion and not an expectation, because the loop below indexes both arrays by the same
  // count.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].id, expected[i].id) << i;
    EXPECT_EQ(seen[i].text, expected[i].text) << i;
    EXPECT_EQ(seen[i].separator, expected[i].separator) << i;
  }
  // No option was set in this test, so the first one counts as selected. The whole state is
  // compared, which also rules out a stray disabled flag.
  EXPECT_EQ(seen[0].state, static_cast<UINT>(MFS_CHECKED));
  EXPECT_EQ(menu->GetNextCommandId(), 10u);
}

// A menu can carry a feature of its own, and hiding that feature takes the title and everything
// below it away. The root's title has id 1 and Portrait id 2, so the hidden menu, its child and
// the dropped separator used none.
TEST_F(MenuTest, HiddenMenuMakesNoItemsAndIsNotInserted) {
  m_data.Item("MN_Root", Otpf::LayoutType_Menu);
  m_data.menuNames["MN_Root"] = {100, W("Root")};
  m_data.Item("MN_Gone", Otpf::LayoutType_Menu, "Finishing", {"Off", "On"});
  m_data.handlerTable.featureCodes["Finishing"] = Otpf::CST_HIDE;
  m_data.children["MN_Root"] = {"MN_Gone", "SEP_1", "MI_Orientation"};
  m_data.children["MN_Gone"] = {"MI_Duplex"};
  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Root");
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  bool taken = true;
  const std::vector<SeenItem> seen = Show(*menu, "", taken);
  // The separator after the hidden menu has nothing shown before it.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "Portrait");
  EXPECT_EQ(seen[0].id, 2u);
}

TEST_F(MenuTest, WithoutPermissionOnlyTheSelectedOptionIsEnabled) {
  m_info.permission = false;
  m_data.Item("MN_Root", Otpf::LayoutType_Menu);
  m_data.children["MN_Root"] = {"MI_Duplex"};
  // The middle option is selected, so the expected states cannot come from an item's position
  // alone.
  m_manager.options["Duplex"] = "Long";
  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Root");
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  bool taken = true;
  const std::vector<SeenItem> seen = Show(*menu, "Short edge", taken);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].state, static_cast<UINT>(MFS_DISABLED));
  EXPECT_EQ(seen[1].state, static_cast<UINT>(MFS_CHECKED));
  EXPECT_EQ(seen[2].state, static_cast<UINT>(MFS_DISABLED));
  EXPECT_FALSE(taken);  // a disabled item cannot be chosen
  // `resolved` lists the selections that were carried out; an empty list shows that the refused
  // choice never got that far.
  EXPECT_TRUE(m_data.resolved.empty());
}

// Two levels of greying are compared: one option of Duplex, and the whole Orientation feature.
// Only Short is greyed in the first, both options in the second.
TEST_F(MenuTest, DisabledOptionsAndADisabledEntryShowGreyed) {
  m_data.Item("MN_Root", Otpf::LayoutType_Menu);
  m_data.children["MN_Root"] = {"MI_Duplex", "MI_Orientation"};
  m_data.handlerTable.optionCodes["Duplex"] = {{"Short", Otpf::CST_DIMOUT}};
  m_data.handlerTable.featureCodes["Orientation"] = Otpf::CST_DIMOUT;
  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Root");
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  bool taken = true;
  const std::vector<SeenItem> seen = Show(*menu, "", taken);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].state, static_cast<UINT>(MFS_CHECKED));
  // Zero is the plain state, neither checked nor disabled.
  EXPECT_EQ(seen[1].state, 0u);
  EXPECT_EQ(seen[2].state, static_cast<UINT>(MFS_DISABLED));
  // Greying does not take the check mark away: with MFS_CHECKED as 8 and MFS_DISABLED as 3,
  // Portrait has state 11 and Landscape 3.
  EXPECT_EQ(seen[3].state, static_cast<UINT>(MFS_CHECKED | MFS_DISABLED));
  EXPECT_EQ(seen[4].state, static_cast<UINT>(MFS_DISABLED));
}

// The choice travels from the scripted user through TrackBelow to the data manager, which records
// it as "Feature=Option".
TEST_F(MenuTest, ChoosingAnItemSelectsItsOptionThroughTheConstraintEngine) {
  m_data.Item("MN_Root", Otpf::LayoutType_Menu);
  m_data.children["MN_Root"] = {"MI_Orientation", "SEP_1", "MI_Duplex"};
  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Root");
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  bool taken = false;
  Show(*menu, "Short edge", taken);
  EXPECT_TRUE(taken);
  EXPECT_EQ(m_data.resolved, std::vector<std::string>{"Duplex=Short"});
  // Choosing the option already selected changes nothing but is taken.
  entry = Make("MN_Root");
  // Assigning the new entry destroyed the old menu, so the pointer has to be fetched again before
  // it is used.
  menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  Show(*menu, "Short edge", taken);
  EXPECT_TRUE(taken);
  // Still the one record from the first round, so the second choice was accepted without another
  // selection being made.
  EXPECT_EQ(m_data.resolved.size(), 1u);
}

// The first case has room to fill and the second has none, as its text is already wider than the
// space available.
TEST_F(MenuTest, AButtonMenuWithoutTitleIsPaddedToTheButtonWidth) {
  m_data.Item("MN_Untitled", Otpf::LayoutType_Menu);
  m_data.Item("MI_Long", Otpf::LayoutType_MenuItem, "LongName", {"A"});
  m_data.displayNames["LongName.A"] = W("An option text longer than the button");
  struct Case {
    std::vector<std::string> children;
    std::string first;  // the first item as shown
  };
  // 200 - 5 * 15 = 125 pixels available, filled with spaces of the menu font.
  const LONG portrait = ottest::MeasureMenuText(u"Portrait").cx, space = ottest::MeasureMenuText(u" ").cx;
  // Guards the division below. That division rounds down, so the padded text never exceeds the
  // available width: with a text of 50 pixels and a space of 4, 75 / 4 gives 18 spaces.
  ASSERT_GT(space, 0);
  const Case cases[] = {
      {{"MI_Orientation", "MI_Duplex"}, "Portrait" + std::string(static_cast<size_t>((125 - portrait) / space), ' ')},
      {{"MI_Long"}, "An option text longer than the button"},
  };
  for (const Case& c : cases) {
    // The same menu name is reused with other children, so the entry is built anew for each case.
    m_data.children["MN_Untitled"] = c.children;
    std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Untitled");
    auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
    ASSERT_NE(menu, nullptr);
    bool taken = true;
    const std::vector<SeenItem> seen = Show(*menu, "", taken);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].text, c.first);
  }
  // A menu with a title is not widened.
  m_data.menuNames["MN_Untitled"] = {100, W("Paper")};
  m_data.children["MN_Untitled"] = {"MI_Orientation"};
  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Untitled");
  bool taken = true;
  const std::vector<SeenItem> seen = Show(*dynamic_cast<Otpf::CMenu*>(entry.get()), "", taken);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].text, "Portrait");
}

// PadToWidth is called on the entries directly here, without a menu being tracked, so the records
// still hold their unpadded texts.
TEST_F(MenuTest, PadToWidthAsksOnlyEntriesWithItems) {
  m_data.Item("MN_Untitled", Otpf::LayoutType_Menu);
  m_data.children["MN_Untitled"] = {"MI_Orientation"};
  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Untitled");
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  // An entry with no item is not asked to pad; one whose width leaves no
  // room keeps its text.
  EXPECT_FALSE(Otpf::CMenuSeparator(&m_info, &m_data, m_owner, "SEP_1", 1).PadToWidth(m_button, 200));
  ASSERT_FALSE(menu->GetEntryList().empty());
  // True means that the entry has an item to pad, not that its text grew: a width of 10 leaves
  // nothing to fill.
  EXPECT_TRUE(menu->GetEntryList().front()->PadToWidth(m_button, 10));
  EXPECT_EQ(menu->GetEntryList().front()->GetItemRecords().front().text, W("Portrait"));
}

// Running out of ids skips an entry as a whole and goes on with the next one, so a later, smaller
// entry can still fit. Orientation needs two ids and Duplex three, but only 0xFFFF is left after
// the title.
TEST_F(MenuTest, AnEntryPastTheLastCommandIdIsLeftOut) {
  m_data.Item("MN_Root", Otpf::LayoutType_Menu);
  m_data.menuNames["MN_Root"] = {100, W("Root")};
  m_data.children["MN_Root"] = {"MI_Orientation", "MI_About", "MI_Duplex"};
  std::unique_ptr<Otpf::CMenuEntry> entry = Make("MN_Root", 0xFFFE);
  auto* menu = dynamic_cast<Otpf::CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  // The title takes 0xFFFE; two options do not fit in the one id left, the
  // single action item does; nothing wraps to 0 or onto the title.
  ASSERT_EQ(menu->GetEntryList().size(), 1u);
  const Otpf::CMenuEntry& about = *menu->GetEntryList().front();
  EXPECT_EQ(about.GetName(), "MI_About");
  ASSERT_EQ(about.GetItemRecords().size(), 1u);
  EXPECT_EQ(about.GetItemRecords().front().info.wID, 0xFFFFu);
  // One past the largest WORD, so the counter has to be wider than the ids it hands out.
  EXPECT_EQ(menu->GetNextCommandId(), 0x10000u);
  // Zero belongs to no item and must not be taken for a command.
  EXPECT_FALSE(menu->OnCommand(0u));
}

// The context menu is constructed directly and not through Make, so Build has to be called before
// it is tracked. Of its seven children only SEP_3 drops out; without a title the six that remain
// have ids 1 to 6.
TEST_F(MenuTest, ContextMenuKeepsItsEdgesAndOpensHelp) {
  m_data.Item("MN_ContextMenu", Otpf::LayoutType_Menu);
  m_data.Item("MI_Help", Otpf::LayoutType_MenuItem, "Help");
  m_data.displayNames["Help"] = W("What's This?");
  m_data.Item("MI_Versions", Otpf::LayoutType_MenuItem, "OpenVersions");
  m_data.displayNames["OpenVersions"] = W("Versions");
  m_manager.attributes.features[{"OpenVersions", "*Action:"}] = {"OpenDialog", "DLG_D001_About"};
  m_data.children["MN_ContextMenu"] = {"SEP_1", "MI_Help", "SEP_2", "SEP_3", "MI_Versions", "SEP_4", "MI_About"};
  struct Case {
    std::string topic;
    size_t helpCalls;
  };
  for (const Case& c : {Case{"", 0}, Case{"copies.htm", 1}}) {
    // The recorded calls outlive a single round, so they are cleared to let each case count only
    // its own.
    pal::ClearRecordedHtmlHelp();
    Otpf::CContextMenu menu(&m_info, &m_data, m_owner, "MN_ContextMenu", 1, c.topic);
    menu.Build();
    std::vector<SeenItem> seen;
    m_user.OnMenu([&](pal::ScriptedUser& person, HMENU shown) {
      ReadMenu(shown, seen, "");
      person.ChooseMenuItem(shown, W("What's This?"));
    });
    EXPECT_TRUE(menu.TrackPopup(POINT{5, 5}));  // handled even without a topic
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_TRUE(seen[0].separator);  // a leading one stays, the doubled one goes
    EXPECT_EQ(seen[1].text, "What's This?");
    EXPECT_TRUE(seen[2].separator);
    EXPECT_EQ(seen[3].text, "Versions");  // no open-dialog suffix
    EXPECT_EQ(seen[5].text, "About......");
    EXPECT_EQ(seen[5].id, 6u);
    const auto calls = pal::RecordedHtmlHelp();
    ASSERT_EQ(calls.size(), c.helpCalls);
    if (c.helpCalls == 1) {
      // In an HTML Help path "::" separates the help file from the page inside it.
      EXPECT_NE(pal::utf::ToUtf8(calls[0].file).find("::copies.htm"), std::string::npos);
    }
  }
}

}  // namespace
