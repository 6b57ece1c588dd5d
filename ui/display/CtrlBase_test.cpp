// The control base: its look for each state, the permission rule, keyed
// and tool-tip texts, the refresh cycle over a dialog's windows, the shared
// bold title font, help and context menus, and window subclassing.

#include "ui/display/CtrlBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <htmlhelp.h>
#include "pal/base/utf.h"
#include "pal/hhctrl/helprecorder.h"
#include "tests/support/StressRounds.h"
#include "ui/controls/Controls.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/DspBasic.h"

namespace {

constexpr int kCtrlBaseCombo = 201;
constexpr int kCtrlBaseComboTitle = 202;
constexpr int kCtrlBaseCheck = 203;
constexpr int kCtrlBaseCheckTitle = 204;

// A visible dialog with two pairs of control and title, over a fake model that holds two features.
// A wrapper is made from a name such as CMB_T003_OutputColor, which is a key of the layout table;
// the row found there gives its feature and window ids. Tests steer the outcome by changing the
// fake tables.
class CtrlBaseTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    // The popup has no border or caption, so its client area starts at exactly (100, 100) on the
    // screen; the target-window test derives its screen points from that.
    m_dialog = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
    Child(kCtrlBaseCombo, W("ComboBox"), 10, 40, CBS_DROPDOWNLIST);
    Child(kCtrlBaseComboTitle, W("Static"), 10, 20);
    Child(kCtrlBaseCheck, W("Button"), 10, 100);
    Child(kCtrlBaseCheckTitle, W("Static"), 10, 80);
    m_manager.AddFeature("OutputColor", {"Color", "Mono"});
    m_dataMgr.displayNames["OutputColor"] = W("&Colour");
    // A row holds the layout kind, the feature, the control's id, the title's id and the help
    // topic.
    m_dataMgr.layout["CMB_T003_OutputColor"] = {9, "OutputColor", kCtrlBaseCombo, kCtrlBaseComboTitle, "color.htm"};
    m_manager.AddFeature("Collate", {"On", "Off"});
    m_dataMgr.displayNames["Collate"] = W("C&ollate");
    m_dataMgr.layout["CHK_T003_Collate"] = {18, "Collate", kCtrlBaseCheck, kCtrlBaseCheckTitle, ""};
    m_info.permission = true;
  }
  void TearDown() override {
    DestroyWindow(m_dialog);
    ControlsTest::TearDown();
  }
  HWND Child(int id, const WCHAR* cls, int x, int y, DWORD style = 0) {
    return CreateWindowExW(0, cls, W(""), WS_CHILD | WS_VISIBLE | style, x, y, 120, 16, m_dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND Item(int id) { return GetDlgItem(m_dialog, id); }
  std::unique_ptr<Otpf::CComboBox> Combo(const std::string& name = "CMB_T003_OutputColor") {
    auto control = std::make_unique<Otpf::CComboBox>(&m_info, &m_dataMgr, m_dialog, name);
    control->Create(nullptr);
    return control;
  }
  static WString Text(HWND window) {
    WCHAR buffer[128] = {};
    GetWindowTextW(window, buffer, 128);
    return buffer;
  }

  HWND m_dialog = nullptr;
  ottest::FakeDeviceModelMgr m_manager;
  // Keeps a pointer to m_manager and is therefore declared after it: members are destroyed in
  // reverse order, so the manager outlives this one.
  ottest::ControlsDataMgr m_dataMgr{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

// States 0 to 6 leave both windows visible and enabled, 7 disables them, and 8 hides them as well.
// A null window means the control and its title together.
TEST_F(CtrlBaseTest, EachStateShowsOnTheControlAndItsTitle) {
  auto control = Combo();
  for (int state = 0; state <= 8; ++state) {
    control->SetState(state, nullptr);
    for (int id : {kCtrlBaseCombo, kCtrlBaseComboTitle}) {
      EXPECT_EQ(IsWindowVisible(Item(id)) != FALSE, state != 8) << "state " << state << " item " << id;
      EXPECT_EQ(IsWindowEnabled(Item(id)) != FALSE, state != 7 && state != 8) << "state " << state << " item " << id;
    }
  }
  // The loop ends with both windows hidden. Naming a window limits SetState to it; if the argument
  // were ignored, the last call would bring the combo box back too.
  control->SetState(8, Item(kCtrlBaseCombo));
  control->SetState(0, Item(kCtrlBaseComboTitle));
  EXPECT_FALSE(IsWindowVisible(Item(kCtrlBaseCombo)));
  EXPECT_TRUE(IsWindowVisible(Item(kCtrlBaseComboTitle)));
}

// Without permission, states 0 and 6 become 7, while 8 stays 8, so a hidden control does not
// reappear greyed. A device sheet makes exceptions: EXTERNAL keeps the given state, and
// EXTERNAL_PRINTERDATA keeps it when the feature's property is DEVICE_COMMUNICATION. On a document
// sheet EXTERNAL does not help.
TEST_F(CtrlBaseTest, WithoutPermissionTheSheetKindAndDataTypeDecide) {
  struct Case {
    int sheetKind;
    const char* dataType;
    const char* property;
    int state;
    int effective;
  };
  const Case cases[] = {
      {Otui::kSheetKindDocument, "EXTERNAL", nullptr, 0, 7},
      {Otui::kSheetKindDocument, nullptr, nullptr, 6, 7},
      {Otui::kSheetKindDocument, nullptr, nullptr, 8, 8},
      {Otui::kSheetKindDevice, "EXTERNAL", nullptr, 0, 0},
      {Otui::kSheetKindDevice, "EXTERNAL", nullptr, 6, 6},
      {Otui::kSheetKindDevice, "EXTERNAL_PRINTERDATA", nullptr, 0, 7},
      {Otui::kSheetKindDevice, "EXTERNAL_PRINTERDATA", "DEVICE_COMMUNICATION", 0, 0},
      {Otui::kSheetKindDevice, "EXTERNAL_PRINTERDATA", "OTHER", 0, 7},
      {Otui::kSheetKindDevice, nullptr, nullptr, 0, 7},
      {Otui::kSheetKindDevice, "INTERNAL", nullptr, 7, 7},
  };
  for (const Case& c : cases) {
    m_info.permission = false;
    m_info.sheetKind = c.sheetKind;
    // The manager outlives the loop round, so the attributes of the row before are removed first;
    // otherwise a row with null entries would inherit them.
    m_manager.attributes.features.erase({"OutputColor", "*OEMDataType:"});
    m_manager.attributes.features.erase({"OutputColor", "*FeatureProperty:"});
    if (c.dataType != nullptr) m_manager.attributes.features[{"OutputColor", "*OEMDataType:"}] = {c.dataType};
    if (c.property != nullptr) m_manager.attributes.features[{"OutputColor", "*FeatureProperty:"}] = {c.property};
    auto control = Combo();
    control->GetInfo()->SetFeature("OutputColor");
    EXPECT_EQ(control->AdjustStateForDataType(c.state), c.effective)
        << "sheet " << c.sheetKind << " " << (c.dataType ? c.dataType : "-") << " state " << c.state;
  }
  m_info.permission = true;
  auto control = Combo();
  m_dataMgr.handlerTable.featureCodes["OutputColor"] = 8;
  control->Update();
  EXPECT_EQ(control->GetEffectiveState(), 6) << "with permission the holder's state stands";
}

TEST_F(CtrlBaseTest, KeyedValueTextsGiveEachControlItsVariant) {
  struct Case {
    const WCHAR* valueText;
    const char* control;
    const WCHAR* text;
  };
  // A keyed text is cut at carriage returns: first a general text, then pairs of control name and
  // text. An empty name marks a fallback that wins over the first text for a control not named: in
  // the third row the check box gets Fallback, not First.
  const Case cases[] = {
      {W("First\rCMB_T003_OutputColor\rSecond"), "CMB_T003_OutputColor", W("Second")},
      {W("First\rCMB_T003_OutputColor\rSecond"), "CHK_T003_Collate", W("First")},
      {W("First\r\rFallback\rCMB_T003_OutputColor\rSecond"), "CHK_T003_Collate", W("Fallback")},
      {W("Plain"), "CHK_T003_Collate", W("Plain")},
  };
  for (const Case& c : cases) {
    Otpf::CComboBox control(&m_info, &m_dataMgr, m_dialog, c.control);
    WString text;
    control.GetOptionText(text, c.valueText);
    EXPECT_EQ(text, c.text) << c.control;
  }
}

// The style number picks the entry of descriptionStrings that goes behind the value text.
// MakeDisplayText stores the joined text and GetDisplayText returns what was stored, so the order
// of the calls matters.
TEST_F(CtrlBaseTest, TheStyleAppendsADescriptionString) {
  m_dataMgr.descriptionStrings[3] = W(":");
  auto control = Combo();
  control->GetInfo()->SetFeature("OutputColor");
  control->SetStyle(3);
  EXPECT_EQ(control->MakeDisplayText(), W("&Colour:"));
  EXPECT_EQ(control->GetDisplayText(), W("&Colour:"));
  control->SetStyle(4);
  EXPECT_EQ(control->MakeDisplayText(), W("&Colour")) << "without the string the value text stands";
  EXPECT_EQ(control->GetDisplayText(), W("&Colour:")) << "and the display text is left alone";
}

// Handler codes end up as states: 9 leaves the combo box visible but disabled, 10 hides the check
// box with its title, and 7 enables the combo box again.
TEST_F(CtrlBaseTest, TheRefreshShowsTheModelsStateAndTitle) {
  m_dataMgr.handlerTable.featureCodes["OutputColor"] = 9;
  m_dataMgr.handlerTable.featureCodes["Collate"] = 10;
  auto combo = Combo();
  auto check = std::make_unique<Otpf::CCtrlFamily>(&m_info, &m_dataMgr, m_dialog, "CHK_T003_Collate", 0);
  ASSERT_TRUE(check->Create(nullptr));
  combo->Init();
  check->Init();
  EXPECT_EQ(Text(Item(kCtrlBaseComboTitle)), W("&Colour"));
  EXPECT_TRUE(IsWindowVisible(Item(kCtrlBaseCombo)));
  EXPECT_FALSE(IsWindowEnabled(Item(kCtrlBaseCombo)));
  EXPECT_FALSE(IsWindowVisible(Item(kCtrlBaseCheck)));
  EXPECT_FALSE(IsWindowVisible(Item(kCtrlBaseCheckTitle)));
  m_dataMgr.handlerTable.featureCodes["OutputColor"] = 7;
  // A change in the model does not touch the windows by itself. CheckChanges reports it, here as
  // 2, and Refresh takes that number to carry it out; afterwards CheckChanges is back at 0.
  EXPECT_EQ(combo->CheckChanges(), 2);
  combo->Refresh(2, false);
  EXPECT_TRUE(IsWindowEnabled(Item(kCtrlBaseCombo)));
  EXPECT_EQ(combo->CheckChanges(), 0);
}

TEST_F(CtrlBaseTest, AControlWhoseFeatureIsMissingIsHiddenAndDropped) {
  // The row reuses the ids of the visible combo box and its title, but the manager has no feature
  // Gone. Create must return false and also hide both windows, which would otherwise stay on the
  // page without a working control.
  m_dataMgr.layout["CMB_T003_Gone"] = {9, "Gone", kCtrlBaseCombo, kCtrlBaseComboTitle, ""};
  Otpf::CComboBox control(&m_info, &m_dataMgr, m_dialog, "CMB_T003_Gone");
  EXPECT_FALSE(control.Create(nullptr));
  EXPECT_FALSE(IsWindowVisible(Item(kCtrlBaseCombo)));
  EXPECT_FALSE(IsWindowVisible(Item(kCtrlBaseComboTitle)));
  EXPECT_EQ(control.GetEffectiveState(), 8);
}

// The bold font copies the title's own font, keeping its height of -12 and changing the weight,
// and both titles share it. The wrappers count as its users: it survives the end of the first and
// is gone after the last.
TEST_F(CtrlBaseTest, TheBoldTitleFontIsSharedAndGoesWithTheLastControl) {
  LOGFONTW normal{};
  normal.lfHeight = -12;
  normal.lfWeight = FW_NORMAL;
  HFONT font = CreateFontIndirectW(&normal);
  SendMessageW(Item(kCtrlBaseComboTitle), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  SendMessageW(Item(kCtrlBaseCheckTitle), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  {
    auto combo = Combo();
    auto check = std::make_unique<Otpf::CCtrlFamily>(&m_info, &m_dataMgr, m_dialog, "CHK_T003_Collate", 0);
    check->Create(nullptr);
    combo->SetText();
    check->SetText();
    HFONT bold = Otpf::CCtrlBase::SharedTitleFont();
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Item(kCtrlBaseCheckTitle), WM_GETFONT, 0, 0)), bold);
    LOGFONTW read{};
    ASSERT_EQ(GetObjectW(bold, sizeof(read), &read), static_cast<int>(sizeof(read)));
    EXPECT_EQ(read.lfWeight, FW_BOLD);
    EXPECT_EQ(read.lfHeight, -12);
    combo.reset();
    EXPECT_EQ(Otpf::CCtrlBase::SharedTitleFont(), bold) << "freed while a control still uses it";
  }
  EXPECT_EQ(Otpf::CCtrlBase::SharedTitleFont(), nullptr);
  // This attribute turns bold titles off: SetText must leave the title's font alone and must not
  // create the shared one.
  m_manager.attributes.globals["*SetTitleFont_NonBold:"] = "True";
  SendMessageW(Item(kCtrlBaseComboTitle), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  auto combo = Combo();
  combo->SetText();
  EXPECT_EQ(Otpf::CCtrlBase::SharedTitleFont(), nullptr);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(Item(kCtrlBaseComboTitle), WM_GETFONT, 0, 0)), font);
  combo.reset();
  DeleteObject(font);
}

// Sheets on two threads: while a wrapper lives, the bold font its title
// got stays a live font, whatever the other thread's wrappers do.
TEST_F(CtrlBaseTest, TheBoldTitleFontOutlivesEveryWrapperThatUsesItAcrossThreads) {
  std::atomic<int> staleFonts{0};
  const auto sheet = [&] {
    // Each sheet has its own model, as two sheets of two printers have.
    ottest::FakeDeviceModelMgr manager;
    ottest::ControlsDataMgr dataMgr{&manager};
    dataMgr.layout["CMB_T003_OutputColor"] = {9, "OutputColor", kCtrlBaseCombo, kCtrlBaseComboTitle, ""};
    dataMgr.displayNames["OutputColor"] = W("Colour");
    HWND dialog = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                  nullptr);
    CreateWindowExW(0, W("ComboBox"), W(""), WS_CHILD, 0, 0, 50, 12, dialog,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCtrlBaseCombo)), nullptr, nullptr);
    HWND title = CreateWindowExW(0, W("Static"), W(""), WS_CHILD, 0, 20, 50, 12, dialog,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCtrlBaseComboTitle)), nullptr, nullptr);
    LOGFONTW normal{};
    normal.lfWeight = FW_NORMAL;
    HFONT font = CreateFontIndirectW(&normal);
    for (int round = 0; round < ottest::StressRounds(20); ++round) {
      SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      // The wrapper lives for one round. Its end may drop the last use of the shared font just
      // while the other thread takes it up, which is the overlap this loop provokes; the yield
      // makes it likelier.
      Otpf::CComboBox control(&m_info, &dataMgr, dialog, "CMB_T003_OutputColor");
      control.SetText();
      std::this_thread::yield();
      const auto used = reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0));
      LOGFONTW read{};
      // GetObjectW returns 0 for a handle that is no longer a live object. The check has to run
      // before the wrapper ends, because afterwards the font may rightly be gone.
      if (GetObjectW(used, sizeof(read), &read) == 0) ++staleFonts;
    }
    DeleteObject(font);
    DestroyWindow(dialog);
  };
  std::thread first(sheet);
  std::thread second(sheet);
  first.join();
  second.join();
  EXPECT_EQ(staleFonts.load(), 0);
}

// Layout kind and feature decide the tip. Kind 5 has one for PrintPositionTitle and an empty one
// for Other; kinds 9 and 27 add the style's colon to the name, except for Units under 9; 14 and 20
// show the bare name. The hot key mark is removed, so &Other gives Other.
TEST_F(CtrlBaseTest, ToolTipTextsFollowTheLayoutKind) {
  m_dataMgr.descriptionStrings[3] = W(":");
  struct Case {
    INT32 kind;
    const char* feature;
    const WCHAR* tip;
  };
  const Case cases[] = {
      {5, "PrintPositionTitle", W("Position:")}, {5, "Other", W("")},
      {9, "Other", W("Other:")},                 {9, "Units", W("Units")},
      {14, "Help", W("Help")},                   {27, "Other", W("Other:")},
      {20, "Other", W("Other")},
  };
  for (const Case& c : cases) {
    m_manager.features = {c.feature};
    m_dataMgr.displayNames[c.feature] = std::string(c.feature) == "PrintPositionTitle" ? W("&Position") :
                                        pal::utf::ToUtf16(std::string("&") + c.feature);
    m_dataMgr.layout["ITEM"] = {c.kind, c.feature, kCtrlBaseCombo, 0, ""};
    Otpf::CComboBox control(&m_info, &m_dataMgr, m_dialog, "ITEM");
    control.Create(nullptr);
    control.SetStyle(3);
    control.Update();
    // The request carries this structure behind lParam, and GetToolTipText writes its answer
    // there. The structure holds just a pointer, so the text is compared while the wrapper still
    // lives.
    NMTTDISPINFOW info{};
    Otpf::CMsgInfo msg(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info), m_dialog);
    control.GetToolTipText(&msg);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(WString(info.lpszText), c.tip) << "kind " << c.kind << " " << c.feature;
  }
}

// The letter behind the ampersand is the hot key. The title &Colour gives C; without a mark there
// the options supply theirs in order, l from Co&lor and M from &Mono.
TEST_F(CtrlBaseTest, HotKeysComeFromTheTitleElseFromTheShownOptions) {
  auto combo = Combo();
  combo->Update();
  EXPECT_EQ(combo->GetHotKeyText(), "C");
  m_dataMgr.displayNames["OutputColor"] = W("Colour");
  m_dataMgr.displayNames["OutputColor.Color"] = W("Co&lor");
  m_dataMgr.displayNames["OutputColor.Mono"] = W("&Mono");
  combo->GetInfo()->SetFeature("");
  combo->Update();
  EXPECT_EQ(combo->GetHotKeyText(), "lM");
  // Code 10 hides the option Color, so its l drops out and M remains. Code 9 on the feature,
  // further down, disables the control and leaves no hot key at all.
  m_dataMgr.handlerTable.optionCodes["OutputColor"] = {{"Color", 10}};
  combo->Update();
  EXPECT_EQ(combo->GetHotKeyText(), "M");
  m_dataMgr.handlerTable.featureCodes["OutputColor"] = 9;
  combo->Update();
  EXPECT_EQ(combo->GetHotKeyText(), "");
}

// While IsHelpHotKeyDown reads True, OnHelp opens nothing: it resets the flag to False and puts
// the focus on the control. The flag works once, so the same message handled again opens the topic
// from the layout row.
TEST_F(CtrlBaseTest, HelpOpensTheTopicUnlessTheHotKeyAskedForIt) {
  auto combo = Combo();
  combo->Update();
  pal::ClearRecordedHtmlHelp();
  m_manager.features.push_back("IsHelpHotKeyDown");
  m_manager.options["IsHelpHotKeyDown"] = "True";
  Otpf::CMsgInfo msg(WM_HELP, 0, 0, m_dialog);
  combo->OnHelp(&msg);
  EXPECT_TRUE(pal::RecordedHtmlHelp().empty());
  EXPECT_EQ(m_manager.options["IsHelpHotKeyDown"], "False");
  EXPECT_EQ(GetFocus(), Item(kCtrlBaseCombo));
  combo->OnHelp(&msg);
  const auto calls = pal::RecordedHtmlHelp();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].command, HH_DISPLAY_TOPIC);
  const std::string file = pal::utf::ToUtf8(calls[0].file);
  EXPECT_EQ(file.substr(file.size() - std::string("::color.htm").size()), "::color.htm") << file;
}

TEST_F(CtrlBaseTest, AKeyboardContextMenuOpensAtTheControl) {
  RECT rect{};
  GetWindowRect(Item(kCtrlBaseCombo), &rect);
  // Windows sends -1 as the position when the menu is asked for from the keyboard, so there is no
  // mouse point to use.
  const POINT keyboard = Otpf::CtrlContextMenuPoint(-1, Item(kCtrlBaseCombo));
  EXPECT_EQ(keyboard.x, rect.left);
  EXPECT_EQ(keyboard.y, rect.top);
  // Screen coordinates are negative on a monitor left of the primary one. The -5 is packed into 16
  // bits and must be read back as signed; unsigned it would be 65531.
  const POINT mouse = Otpf::CtrlContextMenuPoint(MAKELPARAM(-5, 300), Item(kCtrlBaseCombo));
  EXPECT_EQ(mouse.x, -5);
  EXPECT_EQ(mouse.y, 300);
}

// Messages name their window in different places: a tool-tip request in idFrom, help in
// hItemHandle, commands and scrolling in lParam, a context menu in wParam. When a context menu
// names the dialog itself, the visible child under the point is taken.
TEST_F(CtrlBaseTest, TheMessagesTargetWindow) {
  // The dialog's client area starts at (100, 100) on the screen.
  HWND combo = Item(kCtrlBaseCombo);
  // At (200, 200) in the dialog this child starts at (300, 300) on the screen, so the point (305,
  // 305) falls inside it. Being hidden it must not be found, and the dialog stays the target.
  HWND hidden = Child(300, W("Static"), 200, 200);
  ShowWindow(hidden, SW_HIDE);
  HELPINFO help{};
  help.hItemHandle = Item(kCtrlBaseCheck);
  NMHDR tip{m_dialog, reinterpret_cast<UINT_PTR>(combo), TTN_GETDISPINFOW};
  NMHDR click{m_dialog, 7, NM_CLICK};
  struct Case {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND target;
  };
  const Case cases[] = {
      {"tool tip", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), combo},
      {"other notification", WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click), nullptr},
      {"help", WM_HELP, 0, reinterpret_cast<LPARAM>(&help), Item(kCtrlBaseCheck)},
      {"context menu on a control", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(combo), MAKELPARAM(0, 0), combo},
      {"context menu over a child", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_dialog), MAKELPARAM(115, 145), combo},
      {"context menu over a hidden child", WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_dialog), MAKELPARAM(305, 305),
       m_dialog},
      {"command", WM_COMMAND, 0, reinterpret_cast<LPARAM>(combo), combo},
      {"scroll", WM_HSCROLL, 0, reinterpret_cast<LPARAM>(combo), combo},
      {"paint", WM_PAINT, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    Otpf::CMsgInfo msg(c.message, c.wParam, c.lParam, m_dialog);
    EXPECT_EQ(msg.GetTargetWnd(), c.target) << c.what;
  }
}

// The message object remembers that it has posted: two controls change while the same message is
// handled, yet the dialog gets a single WM_APP + 1.
TEST_F(CtrlBaseTest, ManyChangesInOneMessagePostOneUpdate) {
  auto combo = Combo();
  auto check = std::make_unique<Otpf::CCtrlFamily>(&m_info, &m_dataMgr, m_dialog, "CHK_T003_Collate", 0);
  check->Create(nullptr);
  Otpf::CMsgInfo msg(WM_COMMAND, 0, 0, m_dialog);
  combo->GetInfo()->SetFeature("OutputColor");
  for (Otpf::CCtrlBase* control : {static_cast<Otpf::CCtrlBase*>(combo.get()), static_cast<Otpf::CCtrlBase*>(check.get())}) {
    control->GetInfo()->SelectByCtrlIndex(nullptr, 1);
    msg.PostUpdate();
  }
  int posted = 0;
  MSG queued;
  while (PeekMessageW(&queued, m_dialog, 0, 0, PM_REMOVE))
    if (queued.message == WM_APP + 1) ++posted;
  EXPECT_EQ(posted, 1);
  Otpf::CMsgInfo detached(WM_COMMAND, 0, 0, nullptr);
  detached.PostUpdate();
  EXPECT_FALSE(detached.IsUpdatePosted());
}

// The y offset counts eighths of a text line, and a positive one moves the window up. With a line
// of 16 pixels the unit is 2, and an offset of 3 raises the window by 6.
TEST_F(CtrlBaseTest, OffsettingMovesAWindowUpByEighthsOfALineAndKeepsItsSize) {
  auto combo = Combo();
  RECT line{0, 0, 0, 8};
  MapDialogRect(m_dialog, &line);
  const LONG unit = line.bottom / 8;
  // A unit of 0 would make the expected move 0, and the test would pass without any movement.
  ASSERT_GT(unit, 0);
  RECT before{};
  GetWindowRect(Item(kCtrlBaseCheck), &before);
  combo->OffsetWindow(POINT{0, 3}, Item(kCtrlBaseCheck));
  RECT after{};
  GetWindowRect(Item(kCtrlBaseCheck), &after);
  EXPECT_EQ(after.top, before.top - 3 * unit);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right - after.left, before.right - before.left);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

// The name is read from an option called after the feature with _CustomName behind it. An empty
// text counts as no name: the call returns false and leaves the caller's string untouched.
TEST_F(CtrlBaseTest, ACustomNameIsTheNonEmptyTextOfItsPseudoFeature) {
  m_manager.wideOptions["PaperSize_CustomName"] = W("Postcard");
  m_manager.wideOptions["MediaType_CustomName"] = W("");
  WString text = W("unchanged");
  EXPECT_TRUE(Otpf::GetCustomOptionName(&m_dataMgr, "PaperSize", text));
  EXPECT_EQ(text, W("Postcard"));
  text = W("unchanged");
  EXPECT_FALSE(Otpf::GetCustomOptionName(&m_dataMgr, "MediaType", text));
  EXPECT_EQ(text, W("unchanged"));
}

// Counts what reaches it, and passes it on.
class CountingSubClass : public Otpf::CSubClassBase {
 public:
  // Answers the counted message itself with the running count, so the return value shows both that
  // it arrived and how often. Other messages go through the base class to the window's former
  // procedure.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 7) return ++seen;
    return CSubClassBase::WindowProc(window, message, wParam, lParam);
  }
  int seen = 0;
};

TEST_F(CtrlBaseTest, SubclassingRoutesAWindowsMessagesUntilItIsDestroyed) {
  HWND window = Child(400, W("Static"), 0, 0);
  const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
  CountingSubClass subclass;
  subclass.Attach(window);
  subclass.Attach(window);  // never chains to itself
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&Otpf::SubClassWndProc));
  // The second Attach must not overwrite the former procedure with SubClassWndProc, or passing a
  // message on would call the same function without end.
  EXPECT_EQ(reinterpret_cast<LONG_PTR>(subclass.GetPreviousProc()), original);
  EXPECT_EQ(SendMessageW(window, WM_USER + 7, 0, 0), 1);
  SetWindowTextW(window, W("through"));
  EXPECT_EQ(Text(window), W("through")) << "other messages reach the window's own procedure";
  EXPECT_EQ(GetPropW(window, W("OtpfSubClassInfo")), &subclass);
  DestroyWindow(window);
  EXPECT_EQ(subclass.seen, 1);
  // The window is gone, yet the object keeps its handle, and attaching null changes nothing.
  // GetWnd is therefore no sign of a live window.
  subclass.Attach(nullptr);
  EXPECT_EQ(subclass.GetWnd(), window);
}

// The opposite order: the object ends before its window. Its destructor has to restore the former
// procedure and remove the property, or the next message would reach a dead object.
TEST_F(CtrlBaseTest, ASubclassThatGoesFirstGivesTheWindowItsProcedureBack) {
  HWND window = Child(401, W("Static"), 0, 0);
  const LONG_PTR original = GetWindowLongPtrW(window, GWLP_WNDPROC);
  {
    CountingSubClass subclass;
    subclass.Attach(window);
    EXPECT_EQ(SendMessageW(window, WM_USER + 7, 0, 0), 1);
  }
  EXPECT_EQ(GetWindowLongPtrW(window, GWLP_WNDPROC), original);
  EXPECT_EQ(GetPropW(window, W("OtpfSubClassInfo")), nullptr);
  EXPECT_EQ(SendMessageW(window, WM_USER + 7, 0, 0), 0);
  pal::ClearWindowsDestroyedWhileSubclassed();
  DestroyWindow(window);
  EXPECT_TRUE(pal::WindowsDestroyedWhileSubclassed().empty());
}

}  // namespace
