// The help key and the page's accelerators in an edit field: an invalid
// value keeps the focus and swallows the key, a valid one lets the page see
// it; the flags of the help key and of Alt+D; the character-to-key table.

#include "ui/controls/HotKeyEvent.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/controls/ControlsTestSupport.h"
#include "ui/display/CtrlBase.h"
#include "ui/display/DspBasic.h"

namespace hotkeytest {

// What the display would list as the page's accelerators on WM_APP+4.
std::string g_pageTable;
int g_tableRequests = 0;
Otpf::IDataMgr* g_pageData = nullptr;

LRESULT CALLBACK HotKeyPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == Otpf::kMsgHotKeys && g_pageData != nullptr) {
    ++g_tableRequests;
    g_pageData->SetOptionString("HotKeyTable", g_pageTable);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A control whose value is valid or not as the test says; it records its
// checks and the help requests it gets.
class CheckedCtrl : public Otpf::CCtrlBase {
 public:
  CheckedCtrl(Otui::CSystemUIInfo* info, Otpf::IDataMgr* dataMgr, HWND dialog)
      : CCtrlBase(info, dataMgr, dialog, "EDT_T001_Name", 0) {}
  bool ValidateOnApply() override {
    ++checks;
    return valid;
  }
  LRESULT OnHelp(Otpf::CMsgInfo*) override {
    std::string flag;
    m_dataMgr->GetOptionString("IsHelpHotKeyDown", flag);
    helpFlags.push_back(flag);
    return 0;
  }
  bool valid = true;
  int checks = 0;
  std::vector<std::string> helpFlags;  // "IsHelpHotKeyDown" as each help request found it
};

class HotKeyEventTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    WNDCLASSW wc{};
    wc.lpszClassName = W("HotKeyTestPage");
    wc.lpfnWndProc = HotKeyPageProc;
    RegisterClassW(&wc);
    m_page = CreateWindowExW(0, W("HotKeyTestPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    m_edit = CreateWindowExW(0, W("Edit"), W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 20, m_page,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(1001)), nullptr, nullptr);
    m_other = CreateWindowExW(0, W("Edit"), W(""), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 30, 80, 20, m_page,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(1002)), nullptr, nullptr);
    g_pageData = &m_data;
    g_pageTable.clear();
    // The flags the keys keep, as the description declares them.
    for (const char* flag : {"IsDefultCancelBtnDown", "IsHelpHotKeyDown", "HotKeyTable"})
      m_manager.features.push_back(flag);
    g_tableRequests = 0;
    m_control = std::make_unique<CheckedCtrl>(&m_info, &m_data, m_page);
  }
  void TearDown() override {
    m_control.reset();
    g_pageData = nullptr;
    DestroyWindow(m_page);
    UnregisterClassW(W("HotKeyTestPage"), nullptr);
    ottest::ControlsTest::TearDown();
  }
  // Sends one key message through an event as the edit field's procedure
  // does; the focus has wandered to the other edit, so that keeping it
  // shows.
  template <class Event = Otpf::CHotKeyEvent>
  LRESULT Key(UINT message, WPARAM key) {
    SetFocus(m_other);
    Otpf::CMsgInfo msg(message, key, 0, m_edit);
    Event event(&msg, &m_data, m_control.get(), m_edit, m_page);
    return event.Handle();
  }
  std::string Option(const char* feature) {
    std::string value;
    if (FAILED(m_data.GetOptionString(feature, value))) return "(none)";
    return value;
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
  HWND m_edit = nullptr;
  HWND m_other = nullptr;
  std::unique_ptr<CheckedCtrl> m_control;
};

TEST(HotKeyCharToKeyTest, DigitsAndLettersOtherThanDAndHMatchTheirKey) {
  struct Case {
    char c;
    UINT key;
  };
  const Case cases[] = {{'0', '0'}, {'1', '1'}, {'9', '9'}, {'a', 'A'}, {'A', 'A'}, {'k', 'K'}, {'K', 'K'},
                        {'z', 'Z'}, {'Z', 'Z'}, {'d', 0},   {'D', 0},   {'h', 0},   {'H', 0},   {'&', 0},
                        {':', 0},   {' ', 0},   {'@', 0},   {'[', 0},   {'`', 0},   {'{', 0},   {'\xC3', 0}};
  for (const Case& c : cases) EXPECT_EQ(Otpf::HotKeyCharToKey(c.c), c.key) << "'" << c.c << "'";
  int matched = 0;
  for (int c = 0; c < 256; ++c)
    if (Otpf::HotKeyCharToKey(static_cast<char>(c)) != 0) ++matched;
  EXPECT_EQ(matched, 58);  // 10 digits and 24 letters in both cases
}

TEST_F(HotKeyEventTest, AnAcceleratorOfThePageKeepsTheFocusOnlyFromAnInvalidValue) {
  struct Case {
    const char* table;
    UINT message;
    WPARAM key;
    bool valid;
    LRESULT result;
    bool focusKept;  // the focus went back to the edit
    int checks;      // the value was checked
  };
  const Case cases[] = {
      {"ab1", WM_SYSKEYDOWN, 'B', false, 1, true, 1},
      {"ab1", WM_SYSKEYDOWN, 'B', true, 0, false, 1},   // the page's accelerator acts
      {"ab1", WM_SYSKEYDOWN, '1', false, 1, true, 1},
      {"0", WM_SYSKEYDOWN, '0', false, 1, true, 1},
      {"k", WM_SYSKEYDOWN, 'K', false, 1, true, 1},
      {"K", WM_SYSKEYDOWN, 'K', false, 1, true, 1},
      {"z", WM_SYSKEYDOWN, 'Z', false, 1, true, 1},
      {"Z", WM_SYSKEYDOWN, 'Z', false, 1, true, 1},
      {"ab1", WM_SYSKEYDOWN, 'C', false, 0, false, 0},  // no accelerator of the page: nothing to guard
      {"ab1", WM_SYSKEYDOWN, '2', false, 0, false, 0},
      {"&:;", WM_SYSKEYDOWN, 'A', false, 0, false, 0},
      {"", WM_SYSKEYDOWN, 'A', false, 0, false, 0},
      {"ab1", WM_SYSKEYDOWN, VK_F4, false, 0, false, 0},  // Alt+F4 is the window's
      {"ab1", WM_KEYDOWN, 'B', false, 0, false, 0},       // typing
      {"ab1", WM_SYSKEYUP, 'B', false, 0, false, 0},
      {"ab1", WM_CHAR, 'b', false, 0, false, 0},
  };
  for (const Case& c : cases) {
    g_pageTable = c.table;
    g_tableRequests = 0;
    m_control->valid = c.valid;
    m_control->checks = 0;
    EXPECT_EQ(Key(c.message, c.key), c.result) << c.table << " " << c.key;
    EXPECT_EQ(GetFocus(), c.focusKept ? m_edit : m_other) << c.table << " " << c.key;
    EXPECT_EQ(m_control->checks, c.checks) << c.table << " " << c.key;
    // The table is rebuilt for every letter or digit other than D and H.
    const bool alt = c.message == WM_SYSKEYDOWN && c.key != VK_F4;
    EXPECT_EQ(g_tableRequests, alt ? 1 : 0) << c.table << " " << c.key;
  }
}

TEST_F(HotKeyEventTest, TheHelpKeyOpensHelpOnlyForAValidValue) {
  struct Case {
    UINT message;
    WPARAM key;
    bool valid;
    LRESULT result;
    const char* flag;  // "IsHelpHotKeyDown" afterwards
    size_t helps;      // help requests the control got
    bool focusKept;
  };
  const Case cases[] = {
      {WM_KEYDOWN, VK_F1, true, 1, "False", 1, false},
      {WM_KEYDOWN, VK_F1, false, 1, "True", 0, false},
      {WM_SYSKEYDOWN, 'H', true, 0, "(none)", 0, false},  // the page's help button acts
      {WM_SYSKEYDOWN, 'H', false, 1, "True", 0, true},
      {WM_KEYUP, VK_F1, false, 0, "(none)", 0, false},
  };
  for (const Case& c : cases) {
    m_manager.options.erase("IsHelpHotKeyDown");
    m_control->valid = c.valid;
    m_control->helpFlags.clear();
    EXPECT_EQ(Key(c.message, c.key), c.result) << c.message << " " << c.key << " " << c.valid;
    EXPECT_EQ(Option("IsHelpHotKeyDown"), c.flag) << c.message << " " << c.key << " " << c.valid;
    EXPECT_EQ(m_control->helpFlags.size(), c.helps) << c.message << " " << c.key << " " << c.valid;
    EXPECT_EQ(GetFocus(), c.focusKept ? m_edit : m_other) << c.message << " " << c.key << " " << c.valid;
  }
}

TEST_F(HotKeyEventTest, HelpAfterARefusedHelpKeyIsNotSwallowed) {
  m_control->valid = false;
  Key(WM_KEYDOWN, VK_F1);
  EXPECT_EQ(Option("IsHelpHotKeyDown"), "True");
  m_control->valid = true;
  Key(WM_KEYDOWN, VK_F1);
  // The control's help sees no pending hot-key flag, so it opens its topic.
  EXPECT_EQ(m_control->helpFlags, std::vector<std::string>{"False"});
}

TEST_F(HotKeyEventTest, AltDMarksTheDefaultOrCancelButtonWhileHeld) {
  g_pageTable = "d";
  m_control->valid = false;
  EXPECT_EQ(Key(WM_SYSKEYDOWN, 'D'), 0);  // the button's accelerator acts
  EXPECT_EQ(Option("IsDefultCancelBtnDown"), "True");
  EXPECT_EQ(GetFocus(), m_other);
  EXPECT_EQ(m_control->checks, 0);  // the edit hands its check to the button
  EXPECT_EQ(Key(WM_SYSKEYUP, 'D'), 1);
  EXPECT_EQ(Option("IsDefultCancelBtnDown"), "False");
  EXPECT_EQ(Key(WM_SYSKEYUP, 'E'), 0);
  EXPECT_EQ(Option("IsDefultCancelBtnDown"), "False");
}

TEST_F(HotKeyEventTest, InADeleteDialogAltDCannotLeaveAnInvalidValue) {
  using Delete = Otpf::CHotKeyEvent_DeleteAction;
  struct Case {
    WPARAM key;
    bool valid;
    LRESULT result;
    bool focusKept;
    const char* flag;  // "IsDefultCancelBtnDown" afterwards
  };
  const Case cases[] = {
      {'D', false, 1, true, "(none)"},
      {'D', true, 0, false, "True"},
      {'B', false, 1, true, "(none)"},  // the other keys as everywhere
      {'B', true, 0, false, "(none)"},
  };
  g_pageTable = "b";
  for (const Case& c : cases) {
    m_manager.options.erase("IsDefultCancelBtnDown");
    m_control->valid = c.valid;
    EXPECT_EQ(Key<Delete>(WM_SYSKEYDOWN, c.key), c.result) << c.key << " " << c.valid;
    EXPECT_EQ(GetFocus(), c.focusKept ? m_edit : m_other) << c.key << " " << c.valid;
    EXPECT_EQ(Option("IsDefultCancelBtnDown"), c.flag) << c.key << " " << c.valid;
  }
  EXPECT_EQ(Key<Delete>(WM_SYSKEYUP, 'D'), 1);
  EXPECT_EQ(Option("IsDefultCancelBtnDown"), "False");
}

}  // namespace hotkeytest
