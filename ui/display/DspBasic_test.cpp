// Message routing of a display to its controls: which control a message
// reaches, the coalesced refresh, validation, cancel and the hot-key table.

#include "ui/display/DspBasic.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include <htmlhelp.h>
#include "pal/hhctrl/helprecorder.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

// A control over one child window of the dialog, that logs what reaches it.
class RoutedCtrl : public Otpf::CCtrlBase {
 public:
  // The base is initialised first and so reads `name` before the move empties it. The windows and
  // the log belong to the test and must outlive the control.
  RoutedCtrl(std::string name, HWND window, HWND title, std::vector<std::string>* log)
      : Otpf::CCtrlBase(nullptr, nullptr, nullptr, name, 0), m_name(std::move(name)), m_window(window), m_title(title),
        m_log(log) {}
  bool Create(Otpf::CToolTip* toolTip) override {
    m_log->push_back(m_name + (toolTip != nullptr ? ".create+tip" : ".create"));
    return !failCreate;
  }
  // The check box has a null title, so without the null test a message about no window would match
  // it.
  bool IsTitleWnd(HWND window) override { return window != nullptr && window == m_title; }
  bool DefersValidation() override { return defers; }
  bool Validate() override {
    m_log->push_back(m_name + ".validate");
    return valid;
  }
  LRESULT Cancel() override { return Note("cancel", 0); }
  LRESULT Init() override { return Note("init", 0); }
  LRESULT Update() override { return Note("update", updateBits); }
  LRESULT OnCommand(Otpf::CMsgInfo* msg) override {
    // A change: asks for the refresh twice, as two settings would.
    msg->PostUpdate();
    msg->PostUpdate();
    // 7 is a value the dialog must not see: the routing test expects 0 for WM_COMMAND although the
    // control answers 7.
    return Note("command", 7);
  }
  LRESULT OnClick(Otpf::CMsgInfo*) override { return Note("click", 5); }
  LRESULT OnContextMenu(Otpf::CMsgInfo*) override { return Note("contextmenu", 1); }
  LRESULT OnHelp(Otpf::CMsgInfo*) override { return Note("help", 1); }
  LRESULT OnDrawItem(Otpf::CMsgInfo* msg) override { return Note("draw", msg->GetLParam() != 0 ? 3 : 0); }
  bool UseToolTip() override { return tip; }
  std::string GetHotKeyText() override { return hotKeys; }
  // CMsgInfo gives id 0 to a message that names no control, so 0 must match none.
  bool IsCtrlId(int id) override { return id != 0 && id == GetDlgCtrlID(m_window); }
  bool IsCtrlWnd(HWND window) override { return window != nullptr && window == m_window; }
  HWND GetWnd() const override { return m_window; }

  // Switches of the tests. Create runs inside AddCtrl, so `failCreate` and `tip` must be set
  // before the control is handed over; the others may change later.
  bool failCreate = false;
  bool defers = false;
  bool valid = true;
  bool tip = true;
  LRESULT updateBits = 0;
  std::string hotKeys;

 private:
  LRESULT Note(const char* what, LRESULT result) {
    m_log->push_back(m_name + "." + what);
    return result;
  }
  std::string m_name;
  HWND m_window;
  HWND m_title;
  std::vector<std::string>* m_log;
};

// Answers the layout and resource questions from maps the test fills, and counts the state commits
// so that a refresh can be shown to make just one.
class RoutingDataMgr : public ottest::WritableDataMgr {
 public:
  using WritableDataMgr::WritableDataMgr;
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    const auto it = layouts.find(name);
    if (it == layouts.end()) return false;
    names = it->second;
    return true;
  }
  bool GetResource(const std::string& name, const std::string& kind, WString&, UINT32& id) override {
    // The key joins name and kind with a dot: "EDT_Name" and "Resource" find "EDT_Name.Resource",
    // which gives 101. The module string is left untouched.
    const auto it = resources.find(name + "." + kind);
    if (it == resources.end()) return false;
    id = it->second;
    return true;
  }
  bool UpdateFeatureStates() override {
    ++stateUpdates;
    return true;
  }
  std::map<std::string, std::list<std::string>> layouts;
  std::map<std::string, UINT32> resources;
  int stateUpdates = 0;
};

// Builds a display over a window with an edit box, its caption and a check box, and hands messages
// straight to OnMessage. The shared log holds what the controls did, in order, so a test clears it
// before the part it wants to compare.
class DspBasicRoutingTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    m_dialog = CreateWindowExW(0, W("Static"), W("dialog"), WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, nullptr,
                               nullptr);
    m_editWnd = Child(101, W("Edit"));
    m_editTitle = Child(102, W("Static"));
    // Where the page keeps its keys and its name, as the description has it.
    m_manager.features = {"HotKeyTable", "CurrentDisplay"};
    m_checkWnd = Child(103, W("Button"));
    // The factory below returns null for "UNKNOWN", so three names must give two controls.
    m_dataMgr.layouts["TAB_T013_Basic"] = {"EDT_Name", "CHK_Collate", "UNKNOWN"};
    m_dataMgr.resources["EDT_Name.Resource"] = 101;
    Otpf::DisplayServices services;
    services.createControl = [this](Otui::CSystemUIInfo*, Otpf::IDataMgr*, const std::string& name, HWND dialog,
                                    const std::string& display, void*) -> std::unique_ptr<Otpf::CCtrlBase> {
      EXPECT_EQ(dialog, m_dialog);
      EXPECT_EQ(display, "TAB_T013_Basic");
      if (name == "EDT_Name") return std::make_unique<RoutedCtrl>("edit", m_editWnd, m_editTitle, &m_log);
      if (name == "CHK_Collate") return std::make_unique<RoutedCtrl>("check", m_checkWnd, nullptr, &m_log);
      return nullptr;
    };
    Otpf::SetDisplayServices(services);
    m_display = std::make_unique<Otpf::CDspBasic>(&m_info, &m_dataMgr, "TAB_T013_Basic", true);
    // Must precede CreateControls: the factory checks that it is handed this dialog window.
    m_display->AttachWnd(m_dialog);
    m_display->CreateControls();
    m_log.clear();
  }
  void TearDown() override {
    // The display goes while its window still exists, and the services are replaced because the
    // factory captured this fixture.
    m_display.reset();
    Otpf::SetDisplayServices({});
    DestroyWindow(m_dialog);
    ottest::MachineRootTest::TearDown();
  }
  HWND Child(int id, const WCHAR* cls) {
    return CreateWindowExW(0, cls, W(""), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  INT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam) {
    Otpf::CMsgInfo msg(message, wParam, lParam, m_dialog);
    return m_display->OnMessage(&msg);
  }
  // Index 0 is the edit box and 1 the check box, in layout order. The cast holds since the factory
  // makes nothing but RoutedCtrl.
  RoutedCtrl& Ctrl(size_t index) { return static_cast<RoutedCtrl&>(*m_display->Controls()[index]); }
  int PostedUpdates() {
    int count = 0;
    MSG msg;
    // Messages are removed and not dispatched, so a posted refresh does not reach the controls and
    // a second call counts only what came since.
    while (PeekMessageW(&msg, m_dialog, 0, 0, PM_REMOVE))
      if (msg.message == WM_APP + 1) ++count;
    return count;
  }

  ottest::FakeDeviceModelMgr m_manager;
  RoutingDataMgr m_dataMgr{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_dialog = nullptr;
  HWND m_editWnd = nullptr;
  HWND m_editTitle = nullptr;
  HWND m_checkWnd = nullptr;
  std::unique_ptr<Otpf::CDspBasic> m_display;
  std::vector<std::string> m_log;
};

TEST_F(DspBasicRoutingTest, ControlsAreMadeFromTheLayoutAndKeptWhenTheyCreate) {
  ASSERT_EQ(m_display->Controls().size(), 2u);
  EXPECT_NE(m_display->GetToolTipWnd(), nullptr);
  // A control that cannot be made is dropped; one without a tool tip gets none.
  std::vector<std::string> log;
  auto failing = std::make_unique<RoutedCtrl>("bad", m_checkWnd, nullptr, &log);
  failing->failCreate = true;
  failing->tip = false;
  m_display->AddCtrl(std::move(failing));
  EXPECT_EQ(m_display->Controls().size(), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"bad.create"}));
}

TEST_F(DspBasicRoutingTest, EachMessageReachesTheControlItConcerns) {
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    INT_PTR result;
    const char* reached;
  };
  NMHDR click{m_checkWnd, 103, NM_CLICK};
  // The sender is known but the code has no handler, so the answer must be 0 with no call.
  NMHDR unknownCode{m_checkWnd, 103, 12345};
  DRAWITEMSTRUCT draw{};
  draw.CtlID = 101;
  HELPINFO help{sizeof(HELPINFO), 0, 101, m_editWnd, 0, {0, 0}};
  // The rows expect the control's own result for a click, a drawing, help and a context menu, but
  // 0 for a command. The dialog lies at the screen's origin and its children cover the first 10 by
  // 10 pixels, so (5,5) is over them and (150,150) over bare dialog.
  for (const Case& c : {
           Case{WM_COMMAND, MAKEWPARAM(101, 0), reinterpret_cast<LPARAM>(m_editWnd), 0, "edit.command"},
           Case{WM_NOTIFY, 103, reinterpret_cast<LPARAM>(&click), 5, "check.click"},
           Case{WM_NOTIFY, 103, reinterpret_cast<LPARAM>(&unknownCode), 0, ""},
           Case{WM_NOTIFY, 0, 0, 0, ""},
           Case{WM_DRAWITEM, 101, reinterpret_cast<LPARAM>(&draw), 3, "edit.draw"},
           Case{WM_HELP, 0, reinterpret_cast<LPARAM>(&help), 1, "edit.help"},
           // Over the edit's caption: the edit answers through its title.
           Case{WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_editTitle), 0, 1, "edit.contextmenu"},
           // On the dialog itself: the child under the cursor, none here.
           Case{WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_dialog), MAKELPARAM(150, 150), 0, ""},
           Case{WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_dialog), MAKELPARAM(5, 5), 1, "edit.contextmenu"},
           Case{WM_TIMER, 0, 0, 0, ""},
       }) {
    SCOPED_TRACE(c.message);
    m_log.clear();
    EXPECT_EQ(Send(c.message, c.wParam, c.lParam), c.result);
    EXPECT_EQ(m_log, c.reached[0] != 0 ? std::vector<std::string>{c.reached} : std::vector<std::string>{});
  }
}

TEST_F(DspBasicRoutingTest, TwoChangesInOneMessagePostOneRefresh) {
  PostedUpdates();
  Send(WM_COMMAND, MAKEWPARAM(101, 0), reinterpret_cast<LPARAM>(m_editWnd));
  EXPECT_EQ(PostedUpdates(), 1);
  // The refresh commits the states once and ORs what the controls report.
  Ctrl(0).updateBits = 1;
  Ctrl(1).updateBits = 4;
  const int before = m_dataMgr.stateUpdates;
  // 1 from the edit box and 4 from the check box give 1 | 4 = 5.
  EXPECT_EQ(Send(WM_APP + 1, 0, 0), 5);
  EXPECT_EQ(m_dataMgr.stateUpdates, before + 1);
  // The log was not cleared, so the single pair of updates also shows that the posted refresh was
  // taken off the queue without being run.
  EXPECT_EQ(m_log, (std::vector<std::string>{"edit.command", "edit.update", "check.update"}));
  // No window: nothing is posted.
  Otpf::CMsgInfo orphan(WM_COMMAND, 0, 0, nullptr);
  orphan.PostUpdate();
  EXPECT_FALSE(orphan.IsUpdatePosted());
}

TEST_F(DspBasicRoutingTest, DeferredValidationWaitsForTheCurrentDisplay) {
  Ctrl(0).defers = true;
  Ctrl(0).valid = false;
  m_manager.options["CurrentDisplay"] = "TAB_T003_PaperOutput";
  // Another page is current, so the edit box, which defers and would refuse, is skipped; the check
  // box accepts and the display is valid.
  EXPECT_TRUE(m_display->Validate(nullptr));
  EXPECT_EQ(m_log, (std::vector<std::string>{"check.validate"}));
  m_log.clear();
  m_manager.options["CurrentDisplay"] = "TAB_T013_Basic";
  EXPECT_FALSE(m_display->Validate(nullptr));
  // Now the edit box is asked and refuses, and the check box is not asked: the first refusal ends
  // the check.
  EXPECT_EQ(m_log, (std::vector<std::string>{"edit.validate"}));
  m_log.clear();
  EXPECT_TRUE(m_display->Cancel(nullptr));
  EXPECT_EQ(m_log, (std::vector<std::string>{"edit.cancel", "check.cancel"}));
}

TEST_F(DspBasicRoutingTest, InitialFocusAndHotKeys) {
  // No focus name is set yet, so the system places the focus (1); both controls are initialised
  // all the same.
  EXPECT_EQ(m_display->InitControls(nullptr), 1);
  EXPECT_EQ(m_log, (std::vector<std::string>{"edit.init", "check.init"}));
  m_display->SetInitialFocusName("EDT_Name");
  EXPECT_EQ(m_display->InitControls(nullptr), 0);
  EXPECT_EQ(GetFocus(), m_editWnd);
  m_display->SetInitialFocusName("NO_SUCH");
  EXPECT_EQ(m_display->InitControls(nullptr), 1);

  Ctrl(0).hotKeys = "N:101;";
  Ctrl(1).hotKeys = "C:103;";
  EXPECT_EQ(Send(WM_APP + 4, 0, 0), 0);
  // The texts are joined in control order with nothing between them, so each must end with its own
  // semicolon.
  EXPECT_EQ(m_manager.options["HotKeyTable"], "N:101;C:103;");
}

TEST_F(DspBasicRoutingTest, ALayoutWithoutControlsAnswersEverythingWithZero) {
  // `layouts` has no entry for this name, so EnumLayout answers false and CreateControls has
  // nothing to make.
  Otpf::CDspBasic empty(&m_info, &m_dataMgr, "TAB_Empty", true);
  empty.AttachWnd(m_dialog);
  empty.CreateControls();
  EXPECT_TRUE(empty.Controls().empty());
  NMHDR click{m_checkWnd, 103, NM_CLICK};
  for (UINT message : {WM_COMMAND, WM_NOTIFY, WM_APP + 1, WM_HELP, WM_CONTEXTMENU}) {
    // A notification gets a real header; the others go with a null lParam, so the help message
    // must cope without a HELPINFO.
    Otpf::CMsgInfo msg(message, 103, message == WM_NOTIFY ? reinterpret_cast<LPARAM>(&click) : 0, m_dialog);
    EXPECT_EQ(empty.OnMessage(&msg), 0) << message;
  }
  // `empty` took over the window and dies with this scope, so the window is bound to the fixture's
  // display again.
  m_display->AttachWnd(m_dialog);
}

TEST(DspBasicHelpTest, DestroyClosesTheHelpWindowOfTheDriversHelpFile) {
  pal::ClearRecordedHtmlHelp();
  struct HelpInfo : Otui::CSystemUIInfo {
    HelpInfo() : CSystemUIInfo(nullptr, nullptr, nullptr, Otui::kSheetKindDocument) {}
    bool GetHelpFileName(WString& path) override {
      path = W("C:\\drivers\\ot.chm");
      return true;
    }
  } info;
  ottest::FakeDeviceModelMgr manager;
  RoutingDataMgr dataMgr(&manager);
  Otpf::CDspBasic display(&info, &dataMgr, "TAB_T013_Basic", true);
  Otpf::CMsgInfo destroy(WM_DESTROY, 0, 0, nullptr);
  display.OnMessage(&destroy);
  ASSERT_EQ(pal::RecordedHtmlHelp().size(), 1u);  // asked, nothing open
  EXPECT_EQ(pal::RecordedHtmlHelp()[0].command, HH_GET_WIN_HANDLE);

  HWND owner = reinterpret_cast<HWND>(0x55);
  // Opens the same file in another letter case and with a topic and window name added; the destroy
  // must still find it.
  HtmlHelpW(owner, W("c:\\drivers\\OT.chm::/basic.htm>main"), HH_DISPLAY_TOPIC, 0);
  display.OnMessage(&destroy);
  const std::vector<pal::HtmlHelpCall> calls = pal::RecordedHtmlHelp();
  // The first question, the opening above, then the second question and the closing: 1 + 1 + 2 =
  // 4.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2].command, HH_GET_WIN_HANDLE);
  EXPECT_EQ(calls[3].command, HH_CLOSE_ALL);
  // Closed: the next destroy only asks.
  display.OnMessage(&destroy);
  EXPECT_EQ(pal::RecordedHtmlHelp().size(), 5u);
  pal::ClearRecordedHtmlHelp();
}

}  // namespace
