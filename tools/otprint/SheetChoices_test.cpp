// The radio groups and check boxes of a page as `otprint properties` lists
// them: read from the windows, and on the sample sheets, where a person's
// clicks on them end in the saved settings.

#include "tools/otprint/SheetChoices.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <compstui.h>
#include <winspool.h>
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/Settings.h"

namespace {

// Gives each test a bare page window to fill with controls. The page is itself a Static but never
// shows up as a label, because ReadChoices looks only at the children.
class SheetChoicesTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    // WS_VISIBLE matters here: IsWindowVisible also looks at the parents, so on a hidden page
    // every control would read as hidden.
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    // The page goes before the base class tears down, the reverse of SetUp; destroying it destroys
    // its child controls too.
    DestroyWindow(m_page);
    ottest::MachineRootTest::TearDown();
  }
  // Adds a visible control below the earlier ones. The order of the calls is the order in which
  // ReadChoices meets the controls, so it decides the grouping and naming. For a child window the
  // menu argument carries the control id.
  HWND Add(const WCHAR* windowClass, DWORD style, int id, const WCHAR* text) {
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 10, 10 + 20 * m_count++, 200, 18,
                           m_page, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  std::string Text(const std::vector<otprint::ChoiceView>& choices) {
    std::ostringstream out;
    otprint::WriteChoicesText(out, choices, "");
    return out.str();
  }

  HWND m_page = nullptr;
  int m_count = 0;
};

// Builds one page that covers the grouping rules, then compares the whole text output, so a
// control that is wrongly listed, left out or put in another group changes the result.
TEST_F(SheetChoicesTest, RadioGroupsAreNamedByTheTextInFrontAndSplitByDialogGroups) {
  Add(W("Static"), 0, -1, W("Page &layout:"));
  Add(W("Static"), 0, 100, W(""));  // the group's frame
  Add(W("Button"), BS_AUTORADIOBUTTON | WS_GROUP, 101, W("Normal"));
  SendMessageW(Add(W("Button"), BS_AUTORADIOBUTTON, 102, W("Booklet")), BM_SETCHECK, BST_CHECKED, 0);
  // A hidden button stays in its group and is marked. The group itself still prints without a
  // state, because 101 and 102 are shown.
  ShowWindow(Add(W("Button"), BS_AUTORADIOBUTTON, 103, W("Poster")), SW_HIDE);
  // A new dialog group starts a new radio group under the same text.
  Add(W("Button"), BS_AUTORADIOBUTTON | WS_GROUP, 111, W("Left"));
  EnableWindow(Add(W("Button"), BS_AUTORADIOBUTTON, 112, W("Right")), FALSE);
  // From here on the label is "Finishing". The check boxes ignore it and use their own captions,
  // so it first appears on the group of button 131.
  Add(W("Button"), BS_GROUPBOX, 120, W("Finishing"));
  SendMessageW(Add(W("Button"), BS_AUTOCHECKBOX, 121, W("&Collate")), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(Add(W("Button"), BS_AUTO3STATE, 122, W("Staple")), BM_SETCHECK, BST_INDETERMINATE, 0);
  EnableWindow(Add(W("Button"), BS_AUTOCHECKBOX, 123, W("Punch")), FALSE);
  // Another control ends a group, even without a dialog group.
  Add(W("Button"), BS_AUTORADIOBUTTON, 131, W("Up"));
  // The edit field closes the group of 131 but does not touch the label, so 133 opens a second
  // group that is also called "Finishing".
  Add(W("Edit"), 0, 132, W(""));
  Add(W("Button"), BS_AUTORADIOBUTTON, 133, W("Down"));
  // A push button is neither a choice nor a label, so it must leave no line in the output.
  Add(W("Button"), BS_PUSHBUTTON, 140, W("Go"));

  const std::vector<otprint::ChoiceView> choices = otprint::ReadChoices(m_page);
  EXPECT_EQ(Text(choices),
            "radio group \"Page layout\"\n"
            "  ( ) 101 \"Normal\"\n"
            "  (*) 102 \"Booklet\"\n"
            "  ( ) 103 \"Poster\" (hidden)\n"
            "radio group \"Page layout\"\n"
            "  ( ) 111 \"Left\"\n"
            "  ( ) 112 \"Right\" (disabled)\n"
            "check box 121 \"&Collate\" [x]\n"
            "check box 122 \"Staple\" [-]\n"
            "check box 123 \"Punch\" [ ] (disabled)\n"
            "radio group \"Finishing\"\n"
            "  ( ) 131 \"Up\"\n"
            "radio group \"Finishing\"\n"
            "  ( ) 133 \"Down\"\n");
  std::ostringstream json;
  // Entry 0 is the group of 101 to 103 and entry 3 is "Staple", after the second group and
  // "Collate". Together they cover both JSON shapes and the separator between entries.
  otprint::WriteChoicesJson(json, {choices[0], choices[3]});
  EXPECT_EQ(json.str(),
            "[{\"choice\": \"radio group\", \"id\": 101, \"label\": \"Page layout\", \"state\": \"normal\", \"buttons\": "
            "[{\"id\": 101, \"caption\": \"Normal\", \"checked\": false, \"state\": \"normal\"}, "
            "{\"id\": 102, \"caption\": \"Booklet\", \"checked\": true, \"state\": \"normal\"}, "
            "{\"id\": 103, \"caption\": \"Poster\", \"checked\": false, \"state\": \"hidden\"}]}, "
            "{\"choice\": \"check box\", \"id\": 122, \"label\": \"Staple\", \"state\": \"normal\", \"value\": "
            "\"indeterminate\"}]");
  // A group whose buttons are all hidden is hidden.
  for (int id : {111, 112}) ShowWindow(GetDlgItem(m_page, id), SW_HIDE);
  // The search text runs on to button 111 so that it can match only the second group; the first
  // has the same label but still has shown buttons.
  EXPECT_NE(Text(otprint::ReadChoices(m_page)).find("radio group \"Page layout\" (hidden)\n  ( ) 111"),
            std::string::npos);
  EXPECT_TRUE(otprint::ReadChoices(nullptr).empty());
}

// The sample sheets ----------------------------------------------------------------------------------

const otprint::TabView* TabTitled(const otprint::SheetView& view, const std::string& title) {
  for (const otprint::TabView& tab : view.tabs)
    if (tab.title == title) return &tab;
  return nullptr;
}

// Returns the first match, as labels can repeat, or null. The pointer leads into the tab's own
// list, so the view must outlive it.
const otprint::ChoiceView* ChoiceLabelled(const otprint::TabView& tab, const std::string& label) {
  for (const otprint::ChoiceView& choice : tab.choices)
    if (choice.label == label) return &choice;
  return nullptr;
}

// Joins all checked captions with commas, so a group with two buttons checked shows up as a
// mismatch instead of passing on the first; with none checked the result is empty.
std::string CheckedCaption(const otprint::ChoiceView& group) {
  std::string checked;
  for (const otprint::ChoiceButtonView& button : group.buttons)
    if (button.checked) checked += (checked.empty() ? "" : ",") + button.caption;
  return checked;
}

// Reads the sample driver's real sheets through ShowProperties, first with the user scope and then
// with the printer scope. Each lookup is asserted non-null before use, which ends the test instead
// of following a null pointer.
TEST_F(SheetChoicesTest, TheSampleSheetsListTheirRadioGroupsAndCheckBoxes) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ALL_ACCESS);
  std::string error;
  otprint::SheetView document;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, document, error)) << error;
  const otprint::TabView* paper = TabTitled(document, "Tray/Output");
  ASSERT_NE(paper, nullptr);
  const otprint::ChoiceView* layout = ChoiceLabelled(*paper, "Page layout");
  ASSERT_NE(layout, nullptr);
  std::vector<std::string> captions;
  for (const otprint::ChoiceButtonView& button : layout->buttons) captions.push_back(button.caption);
  // Button captions keep their & marks, while the group label "Page layout" was looked up without
  // them.
  EXPECT_EQ(captions, (std::vector<std::string>{"N&ormal", "&Booklet", "&Poster"})) << "the options' texts";
  EXPECT_EQ(CheckedCaption(*layout), "N&ormal");
  const otprint::TabView* basic = TabTitled(document, "Basic");
  ASSERT_NE(basic, nullptr);
  const otprint::ChoiceView* collate = ChoiceLabelled(*basic, "Co&llate");
  ASSERT_NE(collate, nullptr);
  EXPECT_EQ(collate->state, "checked") << "\"On\" is the default";
  std::ostringstream text;
  otprint::WriteSheetText(text, document);
  EXPECT_NE(text.str().find("    choices:\n"), std::string::npos);
  // Buttons stand two spaces deeper than their group, so the eight spaces here mean the group line
  // was written with an indent of six.
  EXPECT_NE(text.str().find("radio group \"Page layout\"\n        (*) 2071 \"N&ormal\"\n"), std::string::npos);
  std::ostringstream json;
  otprint::WriteSheetJson(json, document);
  EXPECT_NE(json.str().find("\"choices\": [{\"choice\": \"check box\", \"id\": 2010, \"label\": \"Co&llate\""),
            std::string::npos);

  otprint::SheetView device;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::Printer, device, error)) << error;
  const otprint::TabView* administration = TabTitled(device, "Administration");
  ASSERT_NE(administration, nullptr);
  const otprint::ChoiceView* mode = ChoiceLabelled(*administration, "Account mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(CheckedCaption(*mode), "&User");
  EXPECT_EQ(mode->buttons.size(), 2u);
}

// Plays a whole visit to the sheet: the script picks a radio button, clears a check box and
// presses OK, then a separate settings session reads back what was stored.
TEST_F(SheetChoicesTest, APersonsClicksOnTheSampleSheetAreSavedWithOk) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ALL_ACCESS);
  pal::ScriptedUser user;
  // Installs the script for the dialogs to come and keeps the earlier one for putting back. The
  // script lives on this stack frame, so it must be replaced before the test returns; no ASSERT
  // stands in between.
  pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
  std::vector<std::string> refusals;
  std::string shownAfterClick;
  user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND root) {
    const auto act = [&](pal::UserOutcome outcome) {
      // Refused actions are collected rather than asserted on the spot, so the script still
      // reaches PressOk and the sheet can close.
      if (!outcome) refusals.push_back(outcome.reason);
    };
    act(person.SelectTab(root, W("Tray/Output")));
    act(person.Click(person.Find(root, W("Booklet"))));
    // Must run before the next SelectTab, because it reads whichever page is current at that
    // moment.
    for (const otprint::ChoiceView& choice : otprint::ReadChoices(PropSheet_GetCurrentPageHwnd(root)))
      if (choice.label == "Page layout") shownAfterClick = CheckedCaption(choice);
    act(person.SelectTab(root, W("Basic")));
    // Collate waits for a second copy; the zoom switch is free.
    act(person.Check(person.Find(root, 2018), false));
    person.PressOk(root);
  });
  // The script runs inside this call, so refusals and shownAfterClick are filled in only once it
  // has returned.
  const LONG answer = pal::printcore::ShowDocumentSheet(nullptr, printer.Get(),
                                                        pal::printcore::DocumentSheetCaller::UserPreferences, nullptr,
                                                        nullptr);
  pal::SetScriptedUser(previous);
  EXPECT_EQ(answer, CPSUI_OK);
  // The message is evaluated only if the expectation fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(refusals.empty()) << refusals.front();
  EXPECT_EQ(shownAfterClick, "&Booklet");
  std::string error;
  // A fresh session shows that the values were saved and not just held by the closed sheet.
  otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
  ASSERT_TRUE(session.Open(error)) << error;
  std::string layout;
  std::string zoom;
  EXPECT_EQ(session.Facade().GetOptionString("PageLayout", layout), S_OK);
  EXPECT_EQ(session.Facade().GetOptionString("ApplicationZoom", zoom), S_OK);
  // The stored option value has no & mark, unlike the caption "&Booklet" read from the window.
  EXPECT_EQ(layout, "Booklet");
  EXPECT_EQ(zoom, "Off");
}

}  // namespace
