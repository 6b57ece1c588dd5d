// `otprint properties` on the sample printers: the real sheets, opened
// headless, list the tabs the description lays out with their controls.

#include "tools/otprint/Properties.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "pf/description/DXDSingleton.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/DescribeLayout.h"
#include "tools/otprint/Settings.h"
#include <winspool.h>

namespace {

class PropertiesTest : public ottest::MachineRootTest {
 protected:
  // The printing preferences of a sample printer installed as `name`, as
  // text and as JSON.
  void UserSheet(const WString& name, std::string& text, std::string& json) {
    ASSERT_EQ(ottest::InstallSamplePrinter(name, ottest::kSampleDriver), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(name, PRINTER_ACCESS_USE);
    otprint::SheetView view;
    std::string error;
    ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, view, error)) << error;
    std::ostringstream textOut;
    std::ostringstream jsonOut;
    otprint::WriteSheetText(textOut, view);
    otprint::WriteSheetJson(jsonOut, view);
    text = textOut.str();
    json = jsonOut.str();
  }
};

std::vector<std::string> PropertiesTitles(const otprint::SheetView& view) {
  std::vector<std::string> titles;
  for (const otprint::TabView& tab : view.tabs) titles.push_back(tab.title);
  return titles;
}

// The tabs `describe` lists for the sheet, in layout order.
std::vector<std::string> PropertiesDescribedTabs(HANDLE printer, const std::string& sheet) {
  std::vector<std::string> titles;
  std::vector<std::string> problems;
  Otpf::CDeviceDescription_PlugIn* description = Otpf::CDXDSingleton::GetInstance()->GetDescription(printer);
  for (const otprint::LayoutSheet& layout : otprint::CollectLayout(description, problems))
    if (layout.name == sheet)
      for (const otprint::LayoutNode& tab : layout.tabs) titles.push_back(tab.text);
  return titles;
}

TEST_F(PropertiesTest, EverySamplePrinterShowsItsDescribedTabsWithTheirControls) {
  for (const WCHAR* driver : {ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                              ottest::kSamplePsDriver, ottest::kSampleSiteDriver}) {
    const WString name = driver;
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    ASSERT_EQ(ottest::InstallSamplePrinter(name, driver), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(name, PRINTER_ALL_ACCESS);
    struct Case {
      otprint::PropertiesScope scope;
      const char* sheet;
      const char* caption;
    };
    for (const Case& c : {Case{otprint::PropertiesScope::User, "DOCPROP", " Printing Preferences"},
                          Case{otprint::PropertiesScope::Defaults, "DOCPROP", " Printing Defaults"},
                          Case{otprint::PropertiesScope::Printer, "DEVPROP", " Properties"}}) {
      otprint::SheetView view;
      std::string error;
      ASSERT_TRUE(otprint::ShowProperties(printer.Get(), c.scope, view, error)) << error;
      EXPECT_EQ(view.name, c.sheet);
      EXPECT_EQ(view.caption, std::string(name.begin(), name.end()) + c.caption);
      EXPECT_EQ(PropertiesTitles(view), PropertiesDescribedTabs(printer.Get(), c.sheet));
      ASSERT_FALSE(view.tabs.empty());
      for (const otprint::TabView& tab : view.tabs) EXPECT_FALSE(tab.controls.empty()) << tab.title;
    }
  }
}

TEST_F(PropertiesTest, TextAndJsonListTheSameControls) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  otprint::SheetView view;
  std::string error;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, view, error)) << error;
  std::ostringstream text;
  std::ostringstream json;
  otprint::WriteSheetText(text, view);
  otprint::WriteSheetJson(json, view);
  EXPECT_NE(text.str().find("DOCPROP: Office Printing Preferences\n  Tab \"Basic\"\n"), std::string::npos);
  EXPECT_NE(text.str().find("check box 2010 \"Co&llate\" = "), std::string::npos);
  EXPECT_NE(json.str().find("{\"type\": \"check box\", \"id\": 2010, \"caption\": \"Co&llate\", \"value\": "),
            std::string::npos);
  size_t textControls = 0;
  size_t jsonControls = 0;
  for (const otprint::TabView& tab : view.tabs) textControls += tab.controls.size();
  for (size_t at = json.str().find("{\"type\""); at != std::string::npos; at = json.str().find("{\"type\"", at + 1))
    ++jsonControls;
  EXPECT_EQ(jsonControls, textControls);

  // Cancel: nothing saved, the user has no settings of their own yet.
  DWORD needed = 0;
  GetPrinterW(printer.Get(), 9, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  ASSERT_TRUE(GetPrinterW(printer.Get(), 9, info.data(), needed, &needed));
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode, nullptr);
}

}  // namespace

namespace {

// The user's own devmode (level 9): null until the user saved settings.
bool PropertiesUserHasSettings(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 9, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterW(printer, 9, info.data(), needed, &needed)) return false;
  return reinterpret_cast<PRINTER_INFO_9W*>(info.data())->pDevMode != nullptr;
}

TEST_F(PropertiesTest, ScriptedActionsParseOrSayWhy) {
  std::vector<std::string> actions;
  std::string error;
  ASSERT_TRUE(otprint::ParsePropertiesActions("tab:Paper/Output;;wait:6;apply;ok", actions, error));
  EXPECT_EQ(actions, (std::vector<std::string>{"tab:Paper/Output", "wait:6", "apply", "ok"}));
  for (const char* bad : {"Apply", "tab:", "OK", "tab:Basic;press", "wait:", "wait:0", "wait:601", "wait:5s"}) {
    EXPECT_FALSE(otprint::ParsePropertiesActions(bad, actions, error)) << bad;
    EXPECT_NE(error.find("unknown action"), std::string::npos);
  }
}

TEST_F(PropertiesTest, OkInThePreferencesSavesAndCancelSavesNothing) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  otprint::PropertiesOutcome outcome;
  std::string error;
  ASSERT_TRUE(otprint::RunProperties(printer.Get(), otprint::PropertiesScope::User, {"tab:Finishing", "cancel"},
                                     outcome, error))
      << error;
  EXPECT_FALSE(outcome.pressedOk);
  EXPECT_FALSE(outcome.confirmed);
  EXPECT_FALSE(PropertiesUserHasSettings(printer.Get()));

  // A tab that is not there: the reason, nothing saved.
  EXPECT_FALSE(otprint::RunProperties(printer.Get(), otprint::PropertiesScope::User, {"tab:Nowhere", "ok"}, outcome,
                                      error));
  EXPECT_NE(error.find("Nowhere"), std::string::npos);
  EXPECT_FALSE(PropertiesUserHasSettings(printer.Get()));

  // Apply takes the settings and the sheet stays open; Cancel after it
  // leaves them taken.
  ASSERT_TRUE(otprint::RunProperties(printer.Get(), otprint::PropertiesScope::User, {"Copies=3", "apply", "cancel"},
                                     outcome, error))
      << error;
  EXPECT_TRUE(outcome.applied);
  EXPECT_FALSE(outcome.confirmed);
  EXPECT_TRUE(PropertiesUserHasSettings(printer.Get()));
  otprint::SheetView view;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, view, error)) << error;
  std::string copies;
  for (const otprint::TabView& tab : view.tabs)
    for (const otprint::ControlView& control : tab.controls)
      if (control.type == "spin box" && control.tip == "Copies:") copies = control.value;
  EXPECT_EQ(copies, "3");

  ASSERT_TRUE(otprint::RunProperties(printer.Get(), otprint::PropertiesScope::User, {"tab:Paper/Output", "ok"},
                                     outcome, error))
      << error;
  EXPECT_TRUE(outcome.pressedOk);
  EXPECT_TRUE(outcome.confirmed);
  EXPECT_TRUE(outcome.messages.empty());
  EXPECT_TRUE(PropertiesUserHasSettings(printer.Get()));
  // The preferences mark themselves in the user's store.
  otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
  ASSERT_TRUE(session.Open(error)) << error;
  std::string preference;
  EXPECT_EQ(session.Facade().GetOptionString("PrinterPreference", preference), S_OK);
  EXPECT_EQ(preference, "True");
}

}  // namespace

namespace {

TEST_F(PropertiesTest, SamplePrintOfOneCopyIsPointedOutOnceThePageIsShown) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  std::string error;
  {
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    ASSERT_TRUE(session.Lock(error)) << error;
    ASSERT_TRUE(session.Open(error)) << error;
    // With its user ID: the job type lacks only its second copy.
    ASSERT_TRUE(session.Apply({{"JobType", "SamplePrint"}, {"Copies", "1"}, {"SecurePrintUserID", "bob"}}, error))
        << error;
  }
  // Two pages visited: the open sequence ran once, so the message shows once.
  // The Basic tab is left only once sample print has its second copy.
  otprint::PropertiesOutcome outcome;
  ASSERT_TRUE(otprint::RunProperties(printer.Get(), otprint::PropertiesScope::User,
                                     {"Copies=2", "tab:Paper/Output", "tab:Basic", "cancel"}, outcome, error))
      << error;
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].rfind("Settings changed: The following settings have been changed:", 0), 0u)
      << outcome.messages[0];
  // The message changes nothing itself, and Cancel saved nothing.
  otprint::CSettingsSession after(printer.Get(), otprint::SettingsScope::User);
  ASSERT_TRUE(after.Open(error)) << error;
  std::string job;
  after.Facade().GetOptionString("JobType", job);
  EXPECT_EQ(job, "SamplePrint");
}

// The tray combo lists each tray with the paper its row shows beside the
// name: the bypass tray's paper type, in text and in JSON.
TEST_F(PropertiesTest, TheTrayComboListsItsRowsWithTheirColumns) {
  std::string text;
  std::string json;
  ASSERT_NO_FATAL_FAILURE(UserSheet(W("Trays"), text, json));
  // The trays report no paper yet: only "Auto" (the paper of automatic
  // selection) and the bypass tray (its paper type) have columns.
  EXPECT_NE(text.find("    combo box 2022 = Auto select [tip: Paper source:]\n"
                            "      * Auto select | Plain | Auto\n"
                            "      - Tray 1\n"
                            "      - Tray 2\n"
                            "      - Bypass tray | Plain\n"),
            std::string::npos)
      << text;
  EXPECT_NE(json.find("{\"text\": \"Tray 1\", \"current\": false}, "
                            "{\"text\": \"Tray 2\", \"current\": false}, "
                            "{\"text\": \"Bypass tray\", \"current\": false, \"columns\": [\"Plain\"]}"),
            std::string::npos)
      << json;
  // Other combo boxes draw no columns.
  EXPECT_NE(text.find("      * Plain\n"), std::string::npos);
}

}  // namespace
