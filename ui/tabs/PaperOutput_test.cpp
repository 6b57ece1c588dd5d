// The Paper/Output tab's own controls on the sample printer: the status
// button's program and web page (only a host reaches the browser), the
// load-setting button's state, the link indicator's timer, the Defaults
// button by language and the "Previous" saved setting an apply keeps.

#include "ui/tabs/PaperOutput.h"

#include <gtest/gtest.h>

#include <memory>

#include "pal/shell32/shellrecorder.h"
#include "pal/user32/scripteduser.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataQueries.h"
#include "tests/support/DeviceSettingDoubles.h"
#include "tests/support/SamplePrinter.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommandFavorite.h"
#include "ui/tabs/BasicTab.h"
#include "ui/tabs/TabsTestSupport.h"

namespace paperoutputtest {

constexpr int kLoadSettingId = 5703;
constexpr int kBidiLinkId = 5712;
constexpr int kStatusId = 5714;

TEST(DeviceWebAddress, OnlyAHostBecomesAnAddress) {
  const struct {
    const char* answer;
    const WCHAR* url;  // null: refused
  } cases[] = {
      {"192.0.2.7", W("http://192.0.2.7/")},
      {"printer.example.com", W("http://printer.example.com/")},
      {"[2001:db8::7]", W("http://[2001:db8::7]/")},
      {"https://printer-1.example.com/", W("https://printer-1.example.com/")},
      {"HTTP://printer", W("http://printer/")},
      {"", nullptr},
      {"2001:db8::7", nullptr},               // an IPv6 literal without its brackets
      {"192.0.2.300", nullptr},               // no address, and numbers are no name
      {"printer.example.com/admin", nullptr},  // a path
      {"ftp://printer", nullptr},
      {"printer;calc.exe", nullptr},
      {"\"printer\" -x", nullptr},
      {"-printer", nullptr},
      {"file:///C:/Windows/notepad.exe", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    WString url;
    EXPECT_EQ(Otpf::MakeDeviceWebAddress(c.answer, url), c.url != nullptr);
    if (c.url != nullptr) {
      EXPECT_EQ(url, WString(c.url));
    }
  }
}

class PaperOutputTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    Otpf::SetDeviceSettingServices(m_doubles.Services());
    pal::ClearRecordedShellExecutes();
  }
  void TearDown() override {
    pal::ClearRecordedShellExecutes();
    Otpf::SetDeviceSettingServices(Otpf::DeviceSettingServices{});
    ottest::SampleDialogTest::TearDown();
  }
  static LRESULT Click(Otpf::CCtrlBase& control, int id) {
    Otpf::CMsgInfo msg(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control.GetWnd()),
                       control.GetParentWnd());
    return control.OnCommand(&msg);
  }

  ottest::DeviceSettingDoubles m_doubles;
};

// Bound to "InvokeBidi" the button starts the status program with " -u";
// bound to another feature it opens the web page the device names, and a
// failed query or an answer that is no host opens nothing.
TEST_F(PaperOutputTest, TheStatusButtonStartsTheProgramOrOpensTheDevicePage) {
  OpenSampleSheet();
  ottest::ControlPage page;
  page.Add(W("Button"), BS_PUSHBUTTON, kStatusId);
  Otpf::CButton_PrinterStatus program(SheetInfo(), &Data(), page.Get(), "BTN_T003_InvokeEWS", 0,
                                      "TAB_T003_PaperOutput");
  ASSERT_TRUE(program.Create(nullptr));
  program.Init();
  ASSERT_EQ(program.GetFeatureName(), "InvokeBidi");
  Click(program, kStatusId);
  std::vector<pal::ShellExecuteCall> calls = pal::RecordedShellExecutes();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].file.substr(calls[0].file.size() - 12), W("otstatus.exe"));
  EXPECT_EQ(calls[0].parameters, W("\"Office\" -u"));
  EXPECT_TRUE(m_doubles.queries.executed.empty());

  // The basic tab's name is not in the sample's layout: no feature.
  Otpf::CButton_PrinterStatus web(SheetInfo(), &Data(), page.Get(), "BTN_T013_InvokeEWS", 0, "TAB_T013_Basic");
  const struct {
    LONG result;
    const char* answer;
    const WCHAR* opened;  // null: nothing
  } rows[] = {{0, "192.0.2.7", W("http://192.0.2.7/")},
              {1, "192.0.2.7", nullptr},
              {0, "192.0.2.7/x\" & calc", nullptr}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    pal::ClearRecordedShellExecutes();
    m_doubles.queries.executed.clear();
    m_doubles.queries.executeAnswers[2] = {row.result, row.answer};
    web.OpenDeviceWebPage();
    EXPECT_EQ(m_doubles.queries.executed, std::vector<DWORD>{2});
    calls = pal::RecordedShellExecutes();
    ASSERT_EQ(calls.size(), row.opened != nullptr ? 1u : 0u);
    if (row.opened == nullptr) continue;
    EXPECT_EQ(calls[0].verb, W("open"));
    EXPECT_EQ(calls[0].file, WString(row.opened));
    EXPECT_EQ(calls[0].show, SW_SHOW);
  }
}

// Without the printer's saved-settings list the button is disabled; once
// the list is there it is enabled at the next refresh.
TEST_F(PaperOutputTest, TheLoadButtonFollowsTheSavedSettings) {
  OpenSampleSheet();
  ottest::ControlPage page;
  HWND window = page.Add(W("Button"), BS_PUSHBUTTON, kLoadSettingId);
  Otpf::CButton_OpenLoadSetting load(SheetInfo(), &Data(), page.Get(), "BTN_T003_LoadSetting", 0,
                                     "TAB_T003_PaperOutput");
  ASSERT_TRUE(load.Create(nullptr));
  load.Update();
  EXPECT_FALSE(IsWindowEnabled(window));
  Otpf::CUICmd_Favorite list(&Data());  // makes the list with its built-in entries
  load.Update();
  EXPECT_TRUE(IsWindowEnabled(window));
}

class BidiLinkTest : public PaperOutputTest {
 protected:
  void SetUp() override {
    PaperOutputTest::SetUp();
    OpenSampleSheet();
  }
  std::unique_ptr<Otpf::CActionBitmap_BidiLink> Make(ottest::ControlPage& page) {
    page.Add(W("Static"), SS_BITMAP, kBidiLinkId);
    auto link = std::make_unique<Otpf::CActionBitmap_BidiLink>(SheetInfo(), &Data(), page.Get(), "BMP_T003_BidiLink");
    page.control = link.get();
    link->Create(nullptr);
    link->Init();
    return link;
  }
  void WriteLink(DWORD value) {
    ASSERT_TRUE(Otpf::WritePrinterUserDword(m_printer, Otui::kBidiSubKey, W("BidiLink"), value));
  }
};

// Every 5 seconds the value is read; only the value 1 shows the picture,
// and a tick that changes nothing refreshes nothing (nor the page).
TEST_F(BidiLinkTest, ShownOnlyWhileTheLinkIsUp) {
  ASSERT_EQ(Data().SetOptionString("BiDirectionalCommunication", "On"), S_OK);
  ottest::ControlPage page;
  const size_t timersBefore = pal::LiveTimerCount();
  auto link = Make(page);
  ASSERT_TRUE(link->IsPolling());
  EXPECT_EQ(pal::LiveTimerCount(), timersBefore + 1);
  HWND window = link->GetWnd();
  EXPECT_FALSE(IsWindowVisible(window));
  const struct {
    DWORD value;
    bool shown;
  } rows[] = {{1, true}, {2, false}, {1, true}, {0, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    WriteLink(row.value);
    ASSERT_TRUE(m_user.Wait(page.Get(), 4999));
    EXPECT_NE(IsWindowVisible(window) != FALSE, row.shown);  // not yet read
    ASSERT_TRUE(m_user.Wait(page.Get(), 1));
    EXPECT_EQ(IsWindowVisible(window) != FALSE, row.shown);
    EXPECT_EQ(IsWindowEnabled(window) != FALSE, row.shown);
  }
  EXPECT_EQ(page.updates, 0);
  link.reset();
  EXPECT_EQ(pal::LiveTimerCount(), timersBefore);
}

TEST_F(BidiLinkTest, WithoutBidirectionalCommunicationItNeverPolls) {
  ASSERT_EQ(Data().SetOptionString("BiDirectionalCommunication", "Off"), S_OK);
  WriteLink(1);
  ottest::ControlPage page;
  const size_t timersBefore = pal::LiveTimerCount();
  auto link = Make(page);
  EXPECT_FALSE(link->IsPolling());
  EXPECT_EQ(pal::LiveTimerCount(), timersBefore);
  ASSERT_TRUE(m_user.Wait(page.Get(), 6000));
  EXPECT_FALSE(IsWindowVisible(link->GetWnd()));
}

// The timer goes with the window, whoever goes first.
TEST_F(BidiLinkTest, TheTimerDiesWithTheWindow) {
  ASSERT_EQ(Data().SetOptionString("BiDirectionalCommunication", "On"), S_OK);
  const size_t timersBefore = pal::LiveTimerCount();
  std::unique_ptr<Otpf::CActionBitmap_BidiLink> link;
  {
    ottest::ControlPage page;
    link = Make(page);
    EXPECT_EQ(pal::LiveTimerCount(), timersBefore + 1);
  }
  EXPECT_EQ(pal::LiveTimerCount(), timersBefore);
  link.reset();
}

// Opening the page starts the status program (without " -u") once for
// the "WZ" feature set with bidirectional communication on; "OT" starts
// nothing, nor does a base step that failed.
TEST_F(PaperOutputTest, OpeningStartsTheStatusProgramOnlyForWz) {
  OpenSampleSheet();
  std::unique_ptr<Otpf::CDspBase> made =
      Otpf::CDspCreator().CreateTab(SheetInfo(), &Data(), true, "TAB_T003_PaperOutput");
  auto* tab = dynamic_cast<Otpf::CTabPaperOutput*>(made.get());
  ASSERT_NE(tab, nullptr);
  const struct {
    const char* featureSet;
    INT_PTR base;
    size_t started;
  } rows[] = {{"WZ", 1, 1}, {"OT", 1, 0}, {"WZ", 0, 0}};
  ASSERT_EQ(Data().SetOptionString("BiDirectionalCommunication", "On"), S_OK);
  ASSERT_EQ(Data().SetOptionString("GetTrayInfomation", "On"), S_OK);
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.featureSet) + " " + std::to_string(row.base));
    ASSERT_EQ(Data().SetOptionString("pfsst_FeatureSet", row.featureSet), S_OK);
    pal::ClearRecordedShellExecutes();
    EXPECT_EQ(Otpf::InitJobTypeTab(*tab, *tab, row.base), row.base);
    const std::vector<pal::ShellExecuteCall> calls = pal::RecordedShellExecutes();
    ASSERT_EQ(calls.size(), row.started);
    if (row.started != 0) {
      EXPECT_EQ(calls[0].parameters, W("\"Office\""));
    }
  }
}

// A refused apply leaves "Previous" as it was; a taken one keeps the values.
TEST_F(PaperOutputTest, OnlyATakenApplyKeepsThePreviousSetting) {
  OpenSampleSheet();
  std::unique_ptr<Otpf::CDspBase> made =
      Otpf::CDspCreator().CreateTab(SheetInfo(), &Data(), true, "TAB_T003_PaperOutput");
  auto* tab = dynamic_cast<Otpf::CTabPaperOutput*>(made.get());
  ASSERT_NE(tab, nullptr);
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  tab->AttachWnd(page);
  const auto previousCopies = [this] {
    Otpf::CUICmd_Favorite list(&Data());
    WString copies;
    bool isDefault = true;
    list.ReadValue(list.GetPreviousName(), "Copies", copies, isDefault);
    return isDefault ? WString() : copies;
  };
  ASSERT_EQ(Data().SetOptionString("Copies", "5"), S_OK);
  SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID);
  EXPECT_EQ(Otpf::ApplyJobTypeTab(*tab, 2), 2);
  EXPECT_EQ(previousCopies(), WString());
  SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_NOERROR);
  EXPECT_EQ(Otpf::ApplyJobTypeTab(*tab, 0), 0);
  EXPECT_EQ(previousCopies(), W("5"));
  made.reset();
  DestroyWindow(page);
}

// By language: "RZL" (the MultiOffice) forgets the selected saved setting,
// the PostScript printer keeps it; an apply keeps the applied values as
// "Previous" on the MultiOffice only.
class PaperOutputByLanguageTest : public PaperOutputTest, public ::testing::WithParamInterface<const WCHAR*> {
 protected:
  bool IsRzl() const { return GetParam() == ottest::kSampleDriver; }
};

TEST_P(PaperOutputByLanguageTest, DefaultsForgetTheSavedSettingByLanguage) {
  OpenSampleSheet(GetParam());
  ASSERT_EQ(SetOptionWide(Data(), "FavoriteCurrentSelName", W("Mine")), S_OK);
  ottest::ControlPage page;
  page.Add(W("Button"), BS_PUSHBUTTON, 5715);
  Otpf::CButton_DefaultPaperOutput defaults(SheetInfo(), &Data(), page.Get(), "BTN_PaperOutputDefaults", 0,
                                            "TAB_T003_PaperOutput");
  defaults.RunDefault();
  EXPECT_EQ(Wide("FavoriteCurrentSelName"), IsRzl() ? WString() : WString(W("Mine")));
}

TEST_P(PaperOutputByLanguageTest, ThePreviousSavedSettingKeepsTheAppliedValues) {
  OpenSampleSheet(GetParam());
  ASSERT_EQ(Data().SetOptionString("Copies", "3"), S_OK);
  Otpf::SavePreviousSettings(Data());
  Otpf::CUICmd_Favorite list(&Data());
  WString copies;
  bool isDefault = true;
  list.ReadValue(list.GetPreviousName(), "Copies", copies, isDefault);
  EXPECT_EQ(isDefault, !IsRzl());
  if (IsRzl()) {
    EXPECT_EQ(copies, W("3"));
  }
}

INSTANTIATE_TEST_SUITE_P(SamplePrinters, PaperOutputByLanguageTest,
                         ::testing::Values(ottest::kSampleDriver, ottest::kSamplePsDriver));

}  // namespace paperoutputtest
