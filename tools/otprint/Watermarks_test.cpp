// `otprint watermark` run as a user runs it: the driver's watermarks first,
// then yours, kept for you across printers of the driver and processes.

#include "tools/otprint/Watermarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <compstui.h>
#include <windows.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include <winspool.h>
#include "pal/base/utf.h"
#include "pal/printcore/printcore.h"
#include "pal/user32/scripteduser.h"
#include "pf/model/DataQueries.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/OtprintProgramTestSupport.h"
#include "tools/otprint/Settings.h"
#include "tools/otprint/SheetMenus.h"
#include "ui/display/WaterMarkList.h"

namespace {

// Tests the watermark settings along two paths: as command runs of the program, and as a scripted
// person working the watermark menu of the layout tab. The command tests write through one run and
// read back through others, or straight from the registry, so a value passes when it was really
// stored. The menu tests play a whole visit to the sheet, from opening to OK, then reopen the
// settings in a new session to see what was saved. A last test checks the parsing of the command's
// words by itself, without a printer.
class WatermarkCommandTest : public ottest::OtprintProgramTest {
 protected:
  void SetUp() override {
    ottest::OtprintProgramTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be looked for here
    // before the install is run.
    if (IsSkipped()) return;
    ASSERT_EQ(Run("install").status, 0);
  }
  // The user's value of a feature as describe --json shows it.
  std::string UserValue(const std::string& feature, const std::string& printer = {}) {
    const std::string json = Run("describe --json" + (printer.empty() ? "" : " --printer " + ottest::ShellQuote(printer))).out;
    const std::string line = FeatureLine(json, feature);
    const std::string key = "\"user\": \"";
    const size_t at = line.find(key);
    // "(none)" keeps a feature without a user value apart from one whose value is empty, which
    // several tests below expect.
    if (at == std::string::npos) return "(none)";
    // The key is 9 characters long, so the value starts at at + 9 and runs to the next quote:
    // "user": "45" gives 45. A value holding an escaped quote would be cut off there.
    return line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size());
  }
  // The "Order" values of the user's watermarks, by name.
  std::map<std::string, DWORD> Orders() {
    std::map<std::string, DWORD> orders;
    // Below the per-user key that the sample description names, in the
    // test's machine root.
    const WString base = W("Software\\OT Office\\MultiOffice 4500");
    Otpf::CCurrentUserRegAccess store(base + W("\\WaterMark"));
    std::vector<WString> keys;
    store.EnumSubKeys(keys);
    for (const WString& key : keys) {
      // A subkey is named by the watermark's name in hexadecimal, four digits a character: "0044"
      // becomes 0x44, which is "D". The cast to char keeps one byte, so this helper suits ASCII
      // names. A key that does not start with a number makes std::stoi throw, so Orders() cannot
      // be used once a test has planted such a key.
      std::string name;
      for (size_t i = 0; i + 4 <= key.size(); i += 4)
        name.push_back(static_cast<char>(std::stoi(Otpf::WideToUtf8(key.substr(i, 4)), nullptr, 16)));
      // Starts at 99, a place no list of ten uses, so that it does not begin as a believable 0.
      DWORD order = 99;
      Otpf::CCurrentUserRegAccess(base + W("\\WaterMark\\") + key).GetDword(W("Order"), order);
      orders[name] = order;
    }
    return orders;
  }
};

// The steps build on each other: each works with the watermarks and the selection that the ones
// before it left behind.
TEST_F(WatermarkCommandTest, ANewUserSavesSelectsAndDeletesWatermarks) {
  auto listed = Run("watermark list");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "Printer \"OT MultiOffice 4500\", your settings' watermarks (yours: 0 of 10):\n"
            "  \"Confidential\" (predefined)\n"
            "  \"Draft\" (predefined)\n"
            "  \"Copy\" (predefined)\n"
            "  \"Received\" (predefined)\n"
            "No watermark is selected.\n");

  // Saving takes no text or angle of its own. It keeps the current settings under the name, so
  // these are set first.
  ASSERT_EQ(Run("set 'wmText=Draft copy' wmAngle=30").status, 0);
  const auto saved = Run("watermark save 'Draft copy'");
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, "Printer \"OT MultiOffice 4500\": Saved your watermark \"Draft copy\"\n");
  // Listed after the driver's, in a new process and for a second printer of
  // the driver too.
  ASSERT_EQ(Run("install --name Second").status, 0);
  for (const char* printer : {"", " --printer Second"}) {
    listed = Run(std::string("watermark list") + printer);
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("  \"Received\" (predefined)\n"), std::string::npos) << printer;
    EXPECT_NE(listed.out.find("\"Draft copy\" (yours)\n"), std::string::npos) << printer;
    EXPECT_NE(listed.out.find("(yours: 1 of 10)"), std::string::npos) << printer;
  }
  // The star marks the current watermark: saving one also selects it, with no separate select.
  EXPECT_NE(Run("watermark list").out.find("* \"Draft copy\" (yours)\n"), std::string::npos);

  const auto json = Run("watermark list --json");
  ASSERT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"current\": \"Draft copy\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"name\": \"Received\", \"kind\": \"predefined\", \"current\": false}"), std::string::npos);
  EXPECT_NE(json.out.find("{\"name\": \"Draft copy\", \"kind\": \"yours\", \"current\": true}"), std::string::npos);

  // Selecting loads the watermark's whole content, not just its name. The driver's Draft brings
  // the text DRAFT and 45 degrees, and the user's own brings back the 30 degrees it was saved
  // with.
  ASSERT_EQ(Run("watermark select Draft").status, 0);
  EXPECT_EQ(UserValue("wmName"), "Draft");
  EXPECT_EQ(UserValue("wmText"), "DRAFT");
  EXPECT_EQ(UserValue("wmAngle"), "45");
  ASSERT_EQ(Run("watermark select 'Draft copy'").status, 0);
  EXPECT_EQ(UserValue("wmText"), "Draft copy");
  EXPECT_EQ(UserValue("wmAngle"), "30");
  // The empty name means no watermark: name and text are cleared and the angle returns to 45.
  ASSERT_EQ(Run("watermark select ''").status, 0);
  EXPECT_EQ(UserValue("wmName"), "");
  EXPECT_EQ(UserValue("wmText"), "");
  EXPECT_EQ(UserValue("wmAngle"), "45");

  // Refused by name, nothing changed.
  for (const char* words : {"delete Confidential", "delete Nothing", "save Draft", "select Nothing"}) {
    const auto refused = Run(std::string("watermark ") + words);
    EXPECT_EQ(refused.status, 1) << words;
    // The name looked for in the message is what follows the first blank: in "delete Confidential"
    // the blank is at 6, so the name starts at 7.
    EXPECT_NE(refused.err.find(std::string(words).substr(std::string(words).find(' ') + 1)), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("nothing was changed"), std::string::npos) << words;
  }
  EXPECT_NE(Run("watermark delete Confidential").err.find("\"Confidential\" is a predefined watermark"),
            std::string::npos);

  ASSERT_EQ(Run("watermark save Second").status, 0);
  ASSERT_EQ(Run("watermark save Third").status, 0);
  // Orders count from 0 in the order of saving.
  EXPECT_EQ(Orders(), (std::map<std::string, DWORD>{{"Draft copy", 0}, {"Second", 1}, {"Third", 2}}));
  const auto deleted = Run("watermark delete 'Draft copy'");
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  // Deleting closes the gap, so the orders stay consecutive: Second moves from 1 to 0 and Third
  // from 2 to 1.
  EXPECT_EQ(Orders(), (std::map<std::string, DWORD>{{"Second", 0}, {"Third", 1}}));
  // The current watermark, Third, stays.
  EXPECT_EQ(UserValue("wmName"), "Third");
  // Third was current until now, so removing every watermark of the user must clear the selection
  // as well as the keys.
  ASSERT_EQ(Run("watermark delete --all").status, 0);
  EXPECT_TRUE(Orders().empty());
  EXPECT_EQ(UserValue("wmName"), "");
}

TEST_F(WatermarkCommandTest, TheUsersListHoldsAsManyAsTheDriverAllows) {
  for (int i = 1; i <= 10; ++i) ASSERT_EQ(Run("watermark save w" + std::to_string(i)).status, 0) << i;
  // The ten places are taken, so a new name is refused, and the message has to give both the limit
  // and the name.
  const auto full = Run("watermark save eleventh");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("you may keep 10 of your own"), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("\"eleventh\""), std::string::npos) << full.err;
  ASSERT_EQ(Run("set wmAngle=12").status, 0);
  // Saving under a name already in the list needs no new place, so it works on a full list. It
  // stores the angle 12 just set.
  const auto over = Run("watermark save w4");
  ASSERT_EQ(over.status, 0) << over.err;
  EXPECT_EQ(over.out, "Printer \"OT MultiOffice 4500\": Saved over your watermark \"w4\"\n");
  // Going to w5 first loads another watermark's settings, so the 12 read after selecting w4 comes
  // from what w4 stored and is not left over from the set above.
  ASSERT_EQ(Run("watermark select w5").status, 0);
  ASSERT_EQ(Run("watermark select w4").status, 0);
  EXPECT_EQ(UserValue("wmAngle"), "12");
  EXPECT_EQ(Orders().size(), 10u);
}

// A key the list cannot take as a watermark (a name past the registry's
// limit that an older registry kept, a key that is no name's hexadecimal
// form) is told about, and the watermarks after it are still listed and
// saved.
TEST_F(WatermarkCommandTest, AKeyTheListCannotReadHidesNoWatermark) {
  ASSERT_EQ(Run("watermark save First").status, 0);
  const WString store = W("Software\\OT Office\\MultiOffice 4500\\WaterMark\\");
  // Four hexadecimal digits a character make this key name 320 characters long, past the 255 that
  // the registry allows for one.
  ASSERT_TRUE(ottest::PlantUserKey(store + Otpf::WideToHex(WString(80, u'q'))));
  ASSERT_TRUE(Otpf::CCurrentUserRegAccess(store + W("not a name")).SetDword(W("Order"), 1));
  const auto saved = Run("watermark save Last");
  ASSERT_EQ(saved.status, 0) << saved.err;
  const auto listed = Run("watermark list");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("  \"First\" (yours)\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("* \"Last\" (yours)\n"), std::string::npos) << listed.out;
  // The count covers both planted keys. It goes to the error stream, so the listing itself holds
  // nothing but watermarks.
  EXPECT_NE(listed.err.find("otprint: 2 watermarks of yours cannot be read"), std::string::npos) << listed.err;
  // The JSON listing gives the same warning, also on the error stream, which leaves its output
  // valid JSON.
  EXPECT_EQ(Run("watermark list --json").err, listed.err);
}

// The offsets are in tenths of a millimetre. Half an A3 page is 148.5 by 210 mm, which -1480 and
// 2100 reach to within a millimetre. 4310 is 431.0 mm and still inside the longest paper, while
// 4330 is 433.0 mm and outside it.
TEST_F(WatermarkCommandTest, OffsetsReachTheFarEdgeOfTheLongestPaper) {
  // A watermark dragged from the centre of an A3 page to its far corner,
  // or from a corner position across the family's longest paper (431.8 mm).
  ASSERT_EQ(Run("set PaperSize=A3 wmHorizontal=-1480 wmVertical=2100").status, 0);
  EXPECT_EQ(UserValue("wmHorizontal"), "-1480");
  EXPECT_EQ(UserValue("wmVertical"), "2100");
  ASSERT_EQ(Run("set wmHorizontal=4310 wmVertical=-4310").status, 0);
  EXPECT_EQ(UserValue("wmVertical"), "-4310");
  // Beyond any paper: refused, and nothing changes.
  EXPECT_NE(Run("set wmHorizontal=4330").status, 0);
  EXPECT_EQ(UserValue("wmHorizontal"), "4310");
}

TEST_F(WatermarkCommandTest, TwoSavesAtOnceAreBothKept) {
  const std::string folder = m_root.Path() + "/runs";
  std::filesystem::create_directories(folder);
  const std::string program = ottest::BinaryDir() + "/bin/otprint";
  // The first round races on an empty list, the second on one that already holds two watermarks.
  for (int round = 0; round < 2; ++round) {
    const std::string a = "a" + std::to_string(round);
    const std::string b = "b" + std::to_string(round);
    ottest::BackgroundProgram first(program, {"watermark", "save", a, "--root", m_root.Path()}, folder + "/" + a);
    // Started before the first is waited for, so the two runs can overlap. Waiting in between
    // would put them one after the other and test nothing.
    ottest::BackgroundProgram second(program, {"watermark", "save", b, "--root", m_root.Path()}, folder + "/" + b);
    ASSERT_EQ(first.Wait(), 0) << first.Err();
    ASSERT_EQ(second.Wait(), 0) << second.Err();
  }
  const auto listed = Run("watermark list");
  for (const char* name : {"a0", "b0", "a1", "b1"}) EXPECT_NE(listed.out.find(name), std::string::npos) << name;
  // A key without a readable name would be listed with empty quotes.
  EXPECT_EQ(listed.out.find("\"\" (yours)"), std::string::npos);
  ASSERT_EQ(Run("watermark save last").status, 0);
  // Two saves that took the same place would show here as a repeated order. Either run of a round
  // may come first, so the orders are sorted and compared without their names: four raced saves
  // and "last" give 0 to 4.
  std::vector<DWORD> orders;
  for (const auto& [name, order] : Orders()) orders.push_back(order);
  std::sort(orders.begin(), orders.end());
  EXPECT_EQ(orders, (std::vector<DWORD>{0, 1, 2, 3, 4}));
}

// The watermark menu of the layout tab on the real printing-preferences
// sheet, as a person uses it.
class WatermarkMenuTest : public ottest::MachineRootTest {
 protected:
  // Control ids on the layout tab, by which the scripted person finds the summary box and the
  // button that drops the menu.
  static constexpr int kSummaryBox = 7009;
  static constexpr int kMenuButton = 7010;

  void SetUp() override {
    // The skip leaves before the scripted user is set. TearDown still runs and then puts back the
    // null user and the empty presenter that the members start with.
    if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
    ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
    m_previousUser = pal::SetScriptedUser(&m_user);
    // Each message box is noted as "caption: text" and answered with the next entry of m_answers,
    // first in, first out. With no entry left the answer is OK.
    m_previousPresenter = pal::SetMessageBoxPresenter([this](const pal::MessageBoxRecord& box, bool&) {
      m_boxes.push_back(pal::utf::ToUtf8(WStringView(box.caption)) + ": " + pal::utf::ToUtf8(WStringView(box.text)));
      const int answer = m_answers.empty() ? IDOK : m_answers.front();
      if (!m_answers.empty()) m_answers.erase(m_answers.begin());
      return answer;
    });
  }
  void TearDown() override {
    // The scripted user is a member and the presenter captures this, so both must be taken out
    // before the fixture is destroyed.
    pal::SetScriptedUser(m_previousUser);
    pal::SetMessageBoxPresenter(std::move(m_previousPresenter));
  }

  struct Visit {
    std::vector<otprint::MenuItemView> menu;  // as it dropped down
    std::string summaryBefore;
    std::string summaryAfter;
  };
  // Opens the sheet, drops the watermark menu of the layout tab down,
  // chooses the item (none: closes the menu) and ends with OK.
  Visit Choose(const std::string& item) {
    Visit visit;
    // This sets the scene, which plays when ShowDocumentSheet opens the sheet further down. It
    // fills visit by reference, so visit has to outlive that call.
    m_user.OnDialog(WString(), [&](pal::ScriptedUser& person, HWND root) {
      EXPECT_TRUE(person.SelectTab(root, W("Layout")).done);
      visit.summaryBefore = Text(person.Find(root, kSummaryBox));
      // Set before the click, because the menu drops down and is answered while the click is still
      // being handled.
      person.OnMenu([&](pal::ScriptedUser& inMenu, HMENU menu) {
        visit.menu = otprint::ReadMenuItems(menu);
        if (item.empty()) return;
        // By its id: the menu pads its first item to the button's width.
        const auto found = std::find_if(visit.menu.begin(), visit.menu.end(),
                                        [&item](const otprint::MenuItemView& shown) { return shown.text == item; });
        // A fatal assertion in a lambda returns from the lambda alone, so the rest of the visit
        // still goes on to OK.
        ASSERT_NE(found, visit.menu.end()) << item;
        const pal::UserOutcome chosen = inMenu.ChooseMenuItem(menu, found->id);
        EXPECT_TRUE(chosen.done) << item << ": " << chosen.reason;
      });
      EXPECT_TRUE(person.Click(person.Find(root, kMenuButton)).done);
      // Read before OK is pressed: this is what the open sheet shows, while Option() tells what
      // was saved.
      visit.summaryAfter = Text(person.Find(root, kSummaryBox));
      person.PressOk(root);
    });
    // A dialog that a command opened gets Cancel.
    m_user.OnDialog(WString(), [](pal::ScriptedUser& person, HWND root) { person.PressCancel(root); });
    ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
    const LONG answer = pal::printcore::ShowDocumentSheet(
        nullptr, printer.Get(), pal::printcore::DocumentSheetCaller::UserPreferences, nullptr, nullptr);
    EXPECT_EQ(answer, CPSUI_OK);
    // The Cancel scene is left over when the command opened no dialog. Without this the next
    // Choose() would still find it waiting.
    m_user.DropDialogScenes();
    return visit;
  }
  static std::string Text(HWND window) {
    WCHAR text[128] = {};
    GetWindowTextW(window, text, 128);
    return pal::utf::ToUtf8(WStringView(text));
  }
  // One string an item, so that a whole menu compares in one go: a ticked Draft reads "Draft *", a
  // disabled command "De&lete (off)".
  static std::vector<std::string> Texts(const std::vector<otprint::MenuItemView>& menu) {
    std::vector<std::string> texts;
    for (const otprint::MenuItemView& item : menu)
      texts.push_back(item.separator ? "----" : item.text + (item.checked ? " *" : "") + (item.enabled ? "" : " (off)"));
    return texts;
  }
  // The user's saved settings, read afresh.
  std::string Option(const char* feature) {
    ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    std::string error;
    EXPECT_TRUE(session.Open(error)) << error;
    WString wide;
    // These two hold whatever the user typed, so they are read as wide text and converted to
    // UTF-8.
    if (std::string(feature) == "wmName" || std::string(feature) == "wmText") {
      GetOptionWide(session.Facade(), feature, wide);
      return pal::utf::ToUtf8(WStringView(wide));
    }
    std::string option;
    session.Facade().GetOptionString(feature, option);
    return option;
  }
  // The user's own watermarks, stored as the editor stores them.
  void Store(const std::vector<std::string>& names) {
    ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    Otpf::CWaterMarkList list(session.Facade());
    // Storing leaves the saved selection alone: a sheet opened afterwards still has its tick at
    // None.
    for (const std::string& name : names) ASSERT_EQ(list.Save(session.Facade(), pal::utf::ToUtf16(name)), S_OK);
  }

  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
  pal::MessageBoxPresenter m_previousPresenter;
  std::vector<std::string> m_boxes;
  std::vector<int> m_answers;
};

TEST_F(WatermarkMenuTest, ChoosingAWatermarkSavesItAndNoneClearsIt) {
  // A fatal failure inside Store() returns from Store() alone. This wrapper makes it end the test
  // too.
  ASSERT_NO_FATAL_FAILURE(Store({"Mine"}));
  Visit visit = Choose("Draft");
  // The menu is read before the item is chosen, so the tick is still at None. The user's watermark
  // follows the driver's four.
  EXPECT_EQ(Texts(visit.menu), (std::vector<std::string>{"None *", "Confidential", "Draft", "Copy", "Received", "Mine",
                                                         "----", "&New...", "&Edit...", "De&lete"}));
  EXPECT_EQ(visit.summaryBefore, "None");
  EXPECT_EQ(visit.summaryAfter, "Draft");
  EXPECT_EQ(Option("wmName"), "Draft");
  EXPECT_EQ(Option("wmText"), "DRAFT");

  // A predefined watermark cannot be deleted.
  visit = Choose("None");
  EXPECT_EQ(Texts(visit.menu).front(), "None");
  EXPECT_EQ(Texts(visit.menu)[2], "Draft *");
  EXPECT_EQ(Texts(visit.menu).back(), "De&lete (off)");
  EXPECT_EQ(visit.summaryBefore, "Draft");
  EXPECT_EQ(visit.summaryAfter, "None");
  EXPECT_EQ(Option("wmName"), "");
  EXPECT_EQ(Option("wmText"), "");
  EXPECT_EQ(Option("wmAngle"), "45");
  EXPECT_TRUE(m_boxes.empty());
}

// The emphasis print is a document setting: a watermark chosen over it
// turns it off when the summary box shows the watermark, and the sheet's
// OK saves both.
TEST_F(WatermarkMenuTest, AWatermarkTurnsTheEmphasisPrintOff) {
  {
    // The block closes this session and printer handle before the sheet is opened on the same
    // settings.
    ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    ASSERT_TRUE(session.Apply({{"UniversalEmphasisPrint", "UnderlineRedText"}}, error)) << error;
  }
  ASSERT_EQ(Option("UniversalEmphasisPrint"), "UnderlineRedText");
  // A visit that chooses nothing and ends with OK must leave the emphasis print as it was, so the
  // change seen later comes from the watermark.
  Choose("");
  EXPECT_EQ(Option("UniversalEmphasisPrint"), "UnderlineRedText");
  EXPECT_EQ(Choose("Copy").summaryAfter, "Copy");
  EXPECT_EQ(Option("wmName"), "Copy");
  EXPECT_EQ(Option("UniversalEmphasisPrint"), "None");
}

TEST_F(WatermarkMenuTest, AFullListRefusesANewWatermark) {
  std::vector<std::string> names;
  for (int i = 1; i <= 10; ++i) names.push_back("w" + std::to_string(i));
  ASSERT_NO_FATAL_FAILURE(Store(names));
  const Visit visit = Choose("&New...");
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_NE(m_boxes.front().find("10"), std::string::npos) << m_boxes.front();
  // Message 29: the slot feature's name and the user's limit.
  EXPECT_EQ(m_boxes.front(), "List full: Watermark slots: all 10 are in use. Delete one before adding another.\n");
  // The refusal comes before a new watermark is begun, so neither this mark nor the summary
  // changes.
  EXPECT_EQ(Option("IsNewWatermark"), "False");
  EXPECT_EQ(visit.summaryAfter, "None");
}

TEST_F(WatermarkMenuTest, DeletingTheUsersCurrentWatermarkAsksFirst) {
  // The second watermark is there to show that deleting the current one leaves the others.
  ASSERT_NO_FATAL_FAILURE(Store({"Mine", "Other"}));
  ASSERT_EQ(Choose("Mine").summaryAfter, "Mine");
  // With Cancel as the answer the box is shown, but the watermark stays both in the list and
  // selected.
  m_answers = {IDCANCEL};
  Visit visit = Choose("De&lete");
  EXPECT_EQ(Texts(visit.menu).back(), "De&lete");
  ASSERT_EQ(m_boxes.size(), 1u);
  // Message 36 with the current watermark's name.
  EXPECT_EQ(m_boxes.front(), "Confirm delete: Delete Mine?\n");
  EXPECT_EQ(visit.summaryAfter, "Mine");
  EXPECT_EQ(Option("wmName"), "Mine");

  m_answers = {IDOK};
  visit = Choose("De&lete");
  // The deleted watermark was the current one, so the selection falls back to None along with it.
  EXPECT_EQ(visit.summaryAfter, "None");
  EXPECT_EQ(Option("wmName"), "");
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ACCESS_USE);
  otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
  std::string error;
  ASSERT_TRUE(session.Open(error)) << error;
  Otpf::CWaterMarkList list(session.Facade());
  EXPECT_FALSE(list.IsUserDefined(W("Mine")));
  EXPECT_TRUE(list.IsUserDefined(W("Other")));
}

TEST(WatermarkWords, VerbsAndNames) {
  struct Case {
    std::vector<std::string> words;
    bool all;
    bool valid;
    otprint::WatermarkVerb verb;
  };
  // A name is required for save, select and delete, though select takes an empty one. --all goes
  // with a bare delete and nothing else. "\xff" is refused because it is not valid UTF-8. In the
  // refused rows the verb is a filler that is not compared.
  const Case cases[] = {
      {{"list"}, false, true, otprint::WatermarkVerb::List},
      {{"save", "x"}, false, true, otprint::WatermarkVerb::Save},
      {{"select", ""}, false, true, otprint::WatermarkVerb::Select},
      {{"delete", "x"}, false, true, otprint::WatermarkVerb::Delete},
      {{"delete"}, true, true, otprint::WatermarkVerb::DeleteAll},
      {{}, false, false, otprint::WatermarkVerb::List},
      {{"save"}, false, false, otprint::WatermarkVerb::List},
      {{"list", "x"}, false, false, otprint::WatermarkVerb::List},
      {{"delete", "x"}, true, false, otprint::WatermarkVerb::List},
      {{"save", "x"}, true, false, otprint::WatermarkVerb::List},
      {{"rename", "x"}, false, false, otprint::WatermarkVerb::List},
      {{"save", "\xff"}, false, false, otprint::WatermarkVerb::List},
  };
  for (const Case& c : cases) {
    otprint::WatermarkRequest request;
    std::string error;
    EXPECT_EQ(otprint::ParseWatermarkWords(c.words, c.all, request, error), c.valid) << c.words.size();
    if (c.valid) {
      EXPECT_EQ(request.verb, c.verb);
    }
    // A message is set exactly when the words are refused.
    EXPECT_EQ(error.empty(), c.valid) << error;
  }
}

}  // namespace
