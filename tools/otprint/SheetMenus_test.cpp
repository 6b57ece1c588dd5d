// The menus of the sample sheets' buttons: listed by `otprint properties`,
// and a choice from them changes the settings as `otprint set` does.

#include "tools/otprint/SheetMenus.h"

#include <gtest/gtest.h>

#include <sstream>

#include <compstui.h>
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/Settings.h"
#include "tools/otprint/SheetView.h"

namespace {

// The "Paper &menu..." button on the Tray/Output tab, looked up in the listing by one test and
// clicked on the live sheet by the other.
constexpr int kPaperMenuButton = 2600;

// Each test starts with the printer "Office" installed from the sample driver; a test that
// compares two printers installs the second itself.
class SheetMenusTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  }
  // Opens a session of its own for each read, so the answer comes from the printer's user settings
  // and not from anything a closed sheet held.
  std::string Option(HANDLE printer, const char* feature) {
    otprint::CSettingsSession session(printer, otprint::SettingsScope::User);
    std::string error;
    EXPECT_TRUE(session.Open(error)) << error;
    std::string option;
    session.Facade().GetOptionString(feature, option);
    return option;
  }
};

// The first control with the id wins, in tab order. The pointer leads into `view`, so it holds as
// long as the view is alive and its lists are unchanged.
const otprint::ControlView* FindControl(const otprint::SheetView& view, int id) {
  for (const otprint::TabView& tab : view.tabs)
    for (const otprint::ControlView& control : tab.controls)
      if (control.id == id) return &control;
  return nullptr;
}

TEST_F(SheetMenusTest, TheMenuButtonListsItsItems) {
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  otprint::SheetView view;
  std::string error;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, view, error)) << error;
  const otprint::ControlView* button = FindControl(view, kPaperMenuButton);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->caption, "Paper &menu...");
  ASSERT_TRUE(button->opensMenu);
  // Separators get the same "----" that WriteMenuText writes, so that they can be counted and
  // placed like other entries.
  std::vector<std::string> texts;
  for (const otprint::MenuItemView& item : button->menu) texts.push_back(item.separator ? "----" : item.text);
  // Orientation and 2-sided printing, then (the device's paper shows only
  // with the device link on) the custom forms' dialog between two
  // separators, and the job type's dialog.
  ASSERT_GE(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Portrait");
  EXPECT_TRUE(button->menu[0].checked);
  EXPECT_EQ(texts[1], "Landscape");
  EXPECT_FALSE(button->menu[1].checked);
  // The tail is checked from the end because the number of entries before it can vary; five
  // entries at least keep these positions clear of the first two.
  EXPECT_EQ(texts[texts.size() - 2], "----");
  EXPECT_EQ(texts.back(), "De&tails...");  // the menu marks its key as the button does
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "----"), 2);
  EXPECT_EQ(texts[texts.size() - 3], "&Custom forms...");
  // Separators take a number too: entry 0 has id 2, entry 1 has id 3, and so on without a gap.
  for (size_t i = 0; i < button->menu.size(); ++i) EXPECT_EQ(button->menu[i].id, i + 2) << i;  // the title is 1
  // The buttons that open a dialog open no menu.
  const otprint::ControlView* details = FindControl(view, 2016);
  // `opensMenu` tells whether a menu scene ran, so a button that opens a dialog keeps false.
  ASSERT_NE(details, nullptr);
  EXPECT_FALSE(details->opensMenu);

  std::ostringstream text;
  std::ostringstream json;
  otprint::WriteSheetText(text, view);
  otprint::WriteSheetJson(json, view);
  // The menu's lines stand six spaces in: four for a control on a tab, and two more for what
  // belongs to it.
  EXPECT_NE(text.str().find("push button 2600 \"Paper &menu...\" [tip: Paper menu...]\n      [x] Portrait\n      [ ] Landscape\n"),
            std::string::npos)
      << text.str();
  EXPECT_NE(json.str().find("\"menu\": [{\"depth\": 0, \"id\": 2, \"text\": \"Portrait\", \"separator\": false, "
                            "\"submenu\": false, \"checked\": true, \"enabled\": true}"),
            std::string::npos);
}

// The person's choice from the menu, then OK; the messages shown meanwhile.
void ChooseFromPaperMenu(HANDLE printer, const WString& item, std::vector<std::string>& messages) {
  // The scripted user has to be in place before the sheet opens, because the sheet's call returns
  // only after the scene below has closed it.
  pal::ScriptedUser user;
  pal::ScriptedUser* previous = pal::SetScriptedUser(&user);
  // Answers each message box at once and keeps its text, in the order shown, for the comparison
  // with the other way of setting.
  pal::MessageBoxPresenter presenter = pal::SetMessageBoxPresenter([&messages](const pal::MessageBoxRecord& box, bool&) {
    messages.push_back(pal::utf::ToUtf8(WStringView(box.text)));
    return 0;
  });
  bool chosen = false;
  user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND root) {
    ASSERT_TRUE(person.SelectTab(root, W("Tray/Output")).done);
    // The choice is registered before the click, since the menu asks for it while the click is
    // still running.
    person.OnMenu([&](pal::ScriptedUser& inMenu, HMENU menu) { chosen = inMenu.ChooseMenuItem(menu, item).done; });
    ASSERT_TRUE(person.Click(person.Find(root, kPaperMenuButton)).done);
    person.PressOk(root);
  });
  HWND owner = CreateWindowExW(0, W("Static"), W("Printers"), WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  const LONG answer = pal::printcore::ShowDocumentSheet(owner, printer,
                                                        pal::printcore::DocumentSheetCaller::UserPreferences, nullptr,
                                                        nullptr);
  DestroyWindow(owner);
  // The presenter and the user go back before the checks: both refer to objects that end with this
  // call.
  pal::SetMessageBoxPresenter(std::move(presenter));
  pal::SetScriptedUser(previous);
  // Two separate facts: the sheet closed with OK, and the item was really found in the menu. OK
  // alone would also come after a choice that failed.
  EXPECT_EQ(answer, CPSUI_OK);
  EXPECT_TRUE(chosen);
}

// Makes one choice along two paths, by the menu on "Office" and by a settings session on "Office
// 2", and compares the messages that a person would see on the way.
TEST_F(SheetMenusTest, AChoiceFromTheMenuChangesTheSettingAsSetDoes) {
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  std::vector<std::string> menuMessages;
  ChooseFromPaperMenu(printer.Get(), W("Landscape"), menuMessages);
  EXPECT_EQ(Option(printer.Get(), "Orientation"), "Landscape");

  // The same choice made by `otprint set` on a second printer.
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office 2"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter other(W("Office 2"), PRINTER_ACCESS_USE);
  std::vector<std::string> setMessages;
  // The session may show message boxes as the sheet does, so they are collected in the same form.
  pal::MessageBoxPresenter presenter = pal::SetMessageBoxPresenter([&setMessages](const pal::MessageBoxRecord& box, bool&) {
    setMessages.push_back(pal::utf::ToUtf8(WStringView(box.text)));
    return 0;
  });
  {
    // The session ends with this block, before the presenter is put back, so a message shown while
    // it closes is counted as well.
    otprint::CSettingsSession session(other.Get(), otprint::SettingsScope::User);
    std::string error;
    // The steps build on each other: lock, then open, then the constraints, which have to be there
    // before a choice is made. An assert at each one names the step that failed.
    ASSERT_TRUE(session.Lock(error)) << error;
    ASSERT_TRUE(session.Open(error)) << error;
    ASSERT_TRUE(session.OpenConstraints(error)) << error;
    std::vector<otprint::SettingChange> changes;
    ASSERT_TRUE(session.Choose({"Orientation", "Landscape"}, changes));
  }
  pal::SetMessageBoxPresenter(std::move(presenter));
  // The texts must agree in number and order; two empty lists agree as well.
  EXPECT_EQ(menuMessages, setMessages);
}

}  // namespace
