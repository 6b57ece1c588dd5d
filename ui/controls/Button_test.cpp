// Push buttons: what a click does by the feature's "*Action:", the text and
// state a button shows, its help, its drop-down menu, and the press and
// release protocol with an edit box that waits for the click.

#include "ui/controls/Button.h"

#include <gtest/gtest.h>

#include "tests/support/TextMeasure.h"

#include "pal/hhctrl/helprecorder.h"
#include "pal/user32/scripteduser.h"
#include "ui/display/DspBasic.h"
#include "ui/display/MenuTestSupport.h"

namespace {

constexpr int kButtonId = 1201;
// No window has this id; it just travels through the pending check message and comes back in the
// posted WM_COMMAND.
constexpr int kEditId = 1300;

// Records the actions instead of running them.
class RecordingButton : public Otpf::CButton {
 public:
  using CButton::CButton;
  LRESULT OpenMenu(const std::string& menu) override {
    calls.push_back("menu " + menu + Focus());
    return 1;
  }
  LRESULT OpenDialog(const std::string& name) override {
    calls.push_back("dialog " + name + Focus());
    return 1;
  }
  INT64 RunDefault() override {
    calls.push_back("default" + Focus());
    return 1;
  }
  INT64 RunDefaultAll() override {
    calls.push_back("default all" + Focus());
    return 1;
  }
  LRESULT ShowHelp() override {
    calls.push_back("help" + Focus());
    return 0;
  }
  // Whether the button had the focus when the action ran.
  std::string Focus() const { return GetFocus() == m_window ? " (focused)" : ""; }
  std::vector<std::string> calls;
};

// One page and one button window serve a whole test, while the wrappers around that window come
// and go with each case. State left on the window, such as being disabled or showing an icon,
// therefore has to be reset by the test itself.
class ButtonTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                             nullptr);
    m_window = CreateWindowExW(0, W("Button"), W("Button"), WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, m_page,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)), nullptr, nullptr);
    // The earlier scripted user is kept and put back in TearDown, because m_user dies with the
    // fixture.
    m_previousUser = pal::SetScriptedUser(&m_user);
    // Text 4 is what a button with style 4 gets appended, so an opener named "Setup" shows
    // "Setup...".
    m_data.descriptionStrings[4] = W("...");
    m_info.permission = true;
    // The flags the presses keep, as the description declares them.
    for (const char* flag : {"IsDefultCancelBtnDown", "IsHelpHotKeyDown"}) m_manager.features.push_back(flag);
  }
  void TearDown() override {
    pal::SetScriptedUser(m_previousUser);
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  // A button bound to `feature`, with the given "*Action:" values.
  void Bind(const std::string& feature, const std::vector<std::string>& action) {
    // The layout name stays the same for each call, so binding again points the next button made
    // at the new feature. An empty action list writes no attribute, but it does not remove one
    // that an earlier call set for the same feature.
    m_data.layout["BTN_T013_Go"] = ottest::LayoutItem{Otpf::LayoutType_PushButton, feature, kButtonId, 0, {}};
    m_manager.features.push_back(feature);
    m_data.displayNames[feature] = pal::utf::ToUtf16(feature);
    if (!action.empty()) m_manager.attributes.features[{feature, "*Action:"}] = action;
  }
  template <class T = Otpf::CButton>
  std::unique_ptr<T> Make() {
    // The last argument is the owning display, whose layout item supplies the help topic.
    auto button = std::make_unique<T>(&m_info, &m_data, m_page, "BTN_T013_Go", 0, "TAB_T013_Basic");
    button->Create(nullptr);
    // Init refreshes the button, which sets its text and state and also installs the subclass
    // procedure.
    button->Init();
    return button;
  }
  std::string WindowText() {
    WCHAR text[128] = {};
    GetWindowTextW(m_window, text, 128);
    return pal::utf::ToUtf8(text);
  }
  // Takes the update out of the queue, so one case's message cannot be counted for the next.
  bool UpdatePosted() {
    MSG msg;
    return PeekMessageW(&msg, m_window, Otpf::kMsgUpdate, Otpf::kMsgUpdate, PM_REMOVE) != FALSE;
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_window = nullptr;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
};

TEST_F(ButtonTest, AClickRunsTheFeaturesAction) {
  struct Case {
    const char* feature;
    std::vector<std::string> action;
    std::string call;  // empty: none
    LRESULT result;
    bool update;
  };
  // The focus marks pin down the order: "Default" has the focus when it runs, while "DefaultAll",
  // the menu, the dialog and help get it afterwards. "Odd" has an unknown action and still posts
  // an update; "Plain" has none and posts nothing.
  const Case cases[] = {
      {"PaperMenu", {"OpenMenu", "MN_T013_Paper"}, "menu MN_T013_Paper", 1, true},
      {"Setup", {"OpenDialog", "DLG_D013_Setup"}, "dialog DLG_D013_Setup", 1, true},
      {"Defaults", {"Default"}, "default (focused)", 1, true},
      {"DefaultAll", {"DefaultAll"}, "default all", 1, true},
      {"Odd", {"Unknown"}, "", 1, true},
      {"Help", {}, "help", 0, false},
      {"Plain", {}, "", 1, false},
  };
  for (const Case& c : cases) {
    Bind(c.feature, c.action);
    auto button = Make<RecordingButton>();
    // The focus starts on the page in each case, so finding it on the button later can only come
    // from OnCommand.
    SetFocus(m_page);
    Otpf::CMsgInfo msg(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(m_window), m_window);
    EXPECT_EQ(button->OnCommand(&msg), c.result) << c.feature;
    EXPECT_EQ(button->calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
        << c.feature;
    EXPECT_EQ(UpdatePosted(), c.update) << c.feature;
    // The focus ends on the button whenever it had an action or is Help.
    EXPECT_EQ(GetFocus() == m_window, c.update || std::string(c.feature) == "Help") << c.feature;
  }
}

TEST_F(ButtonTest, ButtonsThatOpenSomethingCarryTheSuffix) {
  struct Case {
    const char* feature;
    std::vector<std::string> action;
    const char* text;
  };
  // "OpenVersions" opens a dialog like "Setup" but is the one opener that CButton exempts from the
  // suffix.
  const Case cases[] = {
      {"PaperMenu", {"OpenMenu", "MN_T013_Paper"}, "PaperMenu..."},
      {"Setup", {"OpenDialog", "DLG_D013_Setup"}, "Setup..."},
      {"OpenVersions", {"OpenDialog", "DLG_D001_About"}, "OpenVersions"},
      {"Defaults", {"Default"}, "Defaults"},
  };
  for (const Case& c : cases) {
    Bind(c.feature, c.action);
    auto button = Make();
    EXPECT_EQ(WindowText(), c.text);
  }
}

TEST_F(ButtonTest, WithoutPermissionOnlyOkCancelHelpAndOpenersKeepTheirState) {
  m_info.permission = false;
  struct Case {
    const char* feature;
    std::vector<std::string> action;
    bool enabled;
  };
  // "Defaults" is the one case that goes on to the base class, which disables it for lack of
  // permission. "Setup" stays enabled because it opens a dialog.
  const Case cases[] = {
      {"OK", {}, true},       {"Cancel", {}, true},          {"Help", {}, true},
      {"Defaults", {"Default"}, false}, {"Setup", {"OpenDialog", "DLG_D013_Setup"}, true},
  };
  for (const Case& c : cases) {
    Bind(c.feature, c.action);
    auto button = Make();
    EXPECT_EQ(IsWindowEnabled(m_window) != FALSE, c.enabled) << c.feature;
    // The next case uses the same window, which must not start out disabled by this one.
    EnableWindow(m_window, TRUE);
  }
}

TEST_F(ButtonTest, HelpShowsTheTopicOfTheButtonsDisplay) {
  Bind("Help", {});
  // The topic belongs to the tab that owns the button; the button's own layout item has none, so a
  // lookup by the button's name would fail the test.
  m_data.layout["TAB_T013_Basic"] = ottest::LayoutItem{Otpf::LayoutType_Tab, "", 0, 0, "basic.htm"};
  auto button = Make();
  pal::ClearRecordedHtmlHelp();
  m_manager.options["IsHelpHotKeyDown"] = "True";
  button->ShowHelp();
  EXPECT_TRUE(pal::RecordedHtmlHelp().empty());  // the hot key asked: no help
  EXPECT_EQ(m_manager.options["IsHelpHotKeyDown"], "False");
  button->ShowHelp();
  ASSERT_EQ(pal::RecordedHtmlHelp().size(), 1u);
  // In an HTML Help path, "::" separates the help file from the page inside it.
  EXPECT_NE(pal::utf::ToUtf8(pal::RecordedHtmlHelp()[0].file).find("::basic.htm"), std::string::npos);
}

TEST_F(ButtonTest, AMenuButtonDropsItsMenuAndTheChoiceIsMade) {
  Bind("PaperMenu", {"OpenMenu", "MN_T013_Paper"});
  m_data.Item("MN_T013_Paper", Otpf::LayoutType_Menu);
  m_data.Item("MI_T013_Orientation", Otpf::LayoutType_MenuItem, "Orientation", {"Portrait", "Landscape"});
  m_data.displayNames["Orientation.Portrait"] = W("Portrait");
  m_data.displayNames["Orientation.Landscape"] = W("Landscape");
  m_data.children["MN_T013_Paper"] = {"MI_T013_Orientation"};
  auto button = Make();
  std::vector<std::string> seen;
  // The callback runs while the menu is open, the one time its items can be read, and then picks
  // an item as a user would.
  m_user.OnMenu([&](pal::ScriptedUser& person, HMENU menu) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      WCHAR text[64] = {};
      GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
      seen.push_back(pal::utf::ToUtf8(text));
    }
    person.ChooseMenuItem(menu, W("Landscape"));
  });
  Otpf::CMsgInfo msg(WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(m_window), m_window);
  EXPECT_EQ(button->OnCommand(&msg), 1);
  ASSERT_EQ(seen.size(), 2u);
  // Just the first 8 characters are compared, the length of "Portrait", because this item is
  // padded with spaces to reach the button's width.
  EXPECT_EQ(seen[0].substr(0, 8), "Portrait");  // widened to the button
  EXPECT_EQ(seen[1], "Landscape");
  // The choice is made as an option of the item's feature, not as a command that the button would
  // have to handle.
  EXPECT_EQ(m_data.resolved, std::vector<std::string>{"Orientation=Landscape"});
  // A name that makes no menu is ignored.
  EXPECT_EQ(button->OpenMenu("MN_Missing"), 0);
}

TEST_F(ButtonTest, ASummaryButtonDropsItsMenuBelowItsCompanion) {
  Bind("PaperMenu", {"OpenMenu", "MN_T013_Paper"});
  m_data.Item("MN_T013_Paper", Otpf::LayoutType_Menu);
  m_data.Item("MI_T013_Orientation", Otpf::LayoutType_MenuItem, "Orientation", {"Portrait", "Landscape"});
  m_data.displayNames["Orientation.Portrait"] = W("Portrait");
  m_data.children["MN_T013_Paper"] = {"MI_T013_Orientation"};
  // This child's id 1202 is what the first case's companion resolves to. It is 320 wide against
  // the button's 200, so the padding tells which of the two the menu was measured by.
  CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD | WS_VISIBLE, 10, 40, 320, 24, m_page,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(1202)), nullptr, nullptr);
  struct Case {
    UINT32 companionId;  // 0: the companion has no resource
    size_t padding;      // the menu is as wide as what it drops below
  };
  // Spaces of the menu font fill the width less five check marks of 15.
  const LONG portrait = ottest::MeasureMenuText(u"Portrait").cx, space = ottest::MeasureMenuText(u" ").cx;
  ASSERT_GT(space, 0);
  // The division rounds down to whole spaces. If "Portrait" were 45 wide and a space 3, a width of
  // 320 would give (320 - 75 - 45) / 3 = 66 spaces and a width of 200 would give 26.
  const auto pad = [&](LONG width) { return static_cast<size_t>((width - 75 - portrait) / space); };
  // Id 0 in the second case makes OpenMenu fall back to the button's own window, hence the padding
  // for 200.
  for (const Case& c : {Case{1202, pad(320)}, Case{0, pad(200)}}) {
    m_data.layout["CMB_T013_Companion"] = ottest::LayoutItem{Otpf::LayoutType_ComboBox, "", c.companionId, 0, {}};
    // Built by hand because this constructor takes a companion name and no style, which Make does
    // not provide for.
    Otpf::CButtonSummary button(&m_info, &m_data, m_page, "BTN_T013_Go", "TAB_T013_Basic", "CMB_T013_Companion");
    button.Create(nullptr);
    button.Init();
    std::string first;
    m_user.OnMenu([&](pal::ScriptedUser&, HMENU menu) {
      WCHAR text[128] = {};
      GetMenuStringW(menu, 0, text, 128, MF_BYPOSITION);
      first = pal::utf::ToUtf8(text);
    });
    EXPECT_EQ(button.OpenMenu("MN_T013_Paper"), 0);  // dismissed
    EXPECT_EQ(first, "Portrait" + std::string(c.padding, ' ')) << c.companionId;
  }
}

TEST_F(ButtonTest, ASummaryButtonShowsTheLayoutsIcon) {
  Bind("PaperMenu", {"OpenMenu", "MN_T013_Paper"});
  HMODULE module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  // The second pass has no module to load from, so the icon lookup fails and the button must stay
  // without an image.
  for (HMODULE found : {module, static_cast<HMODULE>(nullptr)}) {
    m_data.resourceModule = found;
    // Takes off the icon the first pass left on the shared window; otherwise the second pass would
    // find it and fail.
    SendMessageW(m_window, BM_SETIMAGE, IMAGE_ICON, 0);
    Otpf::CButtonSummary button(&m_info, &m_data, m_page, "BTN_T013_Go", "TAB_T013_Basic", "CMB_T013_Companion");
    button.Create(nullptr);
    button.Init();
    const LRESULT icon = SendMessageW(m_window, BM_GETIMAGE, IMAGE_ICON, 0);
    EXPECT_EQ(icon != 0, found != nullptr);
  }
  m_data.resourceModule = nullptr;
  FreeLibrary(module);
}

TEST_F(ButtonTest, AnAbandonedCancelGivesTheEditBoxItsCheckOnce) {
  struct Case {
    const char* feature;
    POINT release;
    bool reposted;
  };
  // The button is 200 x 24, so 200,10 and 10,24 are the first positions outside it to the right
  // and below, while 10,10 is an ordinary click. "OK" stores the pending id as well, but its
  // releases are not watched, so nothing is posted.
  const Case cases[] = {
      {"Cancel", {-5, 10}, true},   {"Cancel", {200, 10}, true}, {"Cancel", {10, 24}, true},
      {"Cancel", {10, 10}, false},  {"Defaults", {300, 10}, true}, {"DefaultAll", {10, -1}, true},
      {"OK", {300, 10}, false},
  };
  for (const Case& c : cases) {
    Bind(c.feature, {});
    auto button = Make();  // subclassed on its first refresh
    // The edit box's command id travels in lParam, and the answer 1 comes from ButtonWndProc
    // itself, without reaching the original procedure.
    EXPECT_EQ(SendMessageW(m_window, Otpf::kMsgPendingCheck, 0, kEditId), 1);
    EXPECT_EQ(button->GetPendingCommandId(), kEditId);
    SendMessageW(m_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    const bool pressedFlag = m_manager.options["IsDefultCancelBtnDown"] == "True";
    EXPECT_EQ(pressedFlag, std::string(c.feature) != "OK") << c.feature;
    // Released twice because the first release outside must clear the pending id; if it stayed,
    // the count below would be 2.
    for (int time = 0; time < 2; ++time)
      SendMessageW(m_window, WM_LBUTTONUP, 0,
                   MAKELPARAM(static_cast<WORD>(c.release.x), static_cast<WORD>(c.release.y)));
    int posted = 0;
    MSG msg;
    // The button's own click notifications aside.
    while (PeekMessageW(&msg, m_page, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (msg.wParam == MAKEWPARAM(kEditId, EN_KILLFOCUS) && msg.lParam == 0) ++posted;
    EXPECT_EQ(posted, c.reposted ? 1 : 0) << c.feature << " " << c.release.x << "," << c.release.y;
    if (std::string(c.feature) != "OK") {
      EXPECT_EQ(m_manager.options["IsDefultCancelBtnDown"], "False");
    }
    // Without this, the next case would begin with the "False" left by this one.
    m_manager.options.erase("IsDefultCancelBtnDown");
  }
  // The wrapper gone, the button has its own procedure back.
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_window, GWLP_WNDPROC)), &Otpf::ButtonSubclassProc);
}

// A page closed before its wrappers are deleted: the button leaves on its
// own procedure, and the wrapper deleted afterwards touches no window.
TEST_F(ButtonTest, AButtonWhoseWindowGoesFirstLeavesOnItsOwnProcedure) {
  Bind("OK", {});
  auto button = Make();
  // Makes sure the hook is really in place; otherwise the check after the destruction would pass
  // without proving anything.
  ASSERT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(m_window, GWLP_WNDPROC)), &Otpf::ButtonSubclassProc);
  pal::ClearWindowsDestroyedWhileSubclassed();
  // Destroying the page destroys its child button too, and that window's WM_NCDESTROY makes
  // ButtonSubclassProc release the hook while the wrapper still exists.
  DestroyWindow(m_page);
  // Cleared so that TearDown does not pass on a handle that is already destroyed.
  m_page = nullptr;
  EXPECT_TRUE(pal::WindowsDestroyedWhileSubclassed().empty());
  // The destructor releases a second time here, after the window has gone, and that must do no
  // harm.
  button.reset();
}

}  // namespace
