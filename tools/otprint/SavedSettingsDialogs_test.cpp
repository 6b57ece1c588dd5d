// `otprint settings save` and `load` as a new user runs them, through the
// Paper/Output tab's dialogs of the sample MultiOffice 4500 (Unidrv core) and
// LaserOffice 3200 PS (PostScript core), and the edit-settings dialog played
// through `otprint properties --do`.

#include "tools/otprint/SavedSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Program.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

TEST(SavedSettingsDialogWordsTest, SaveAndLoadTakeOneName) {
  struct Row {
    std::vector<std::string> words;
    bool ok;
    otprint::SavedSettingsVerb verb;
  };
  const Row rows[] = {
      {{"save", "Office"}, true, otprint::SavedSettingsVerb::Save},
      {{"load", "Office"}, true, otprint::SavedSettingsVerb::Load},
      {{"save"}, false, otprint::SavedSettingsVerb::List},
      {{"load", "a", "b"}, false, otprint::SavedSettingsVerb::List},
      {{"save", ""}, false, otprint::SavedSettingsVerb::List},
      {{"load", "\xff"}, false, otprint::SavedSettingsVerb::List},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.words.front() + (row.words.size() > 1 ? " " + row.words[1] : std::string()));
    otprint::SavedSettingsRequest request;
    std::string error;
    EXPECT_EQ(otprint::ParseSavedSettingsWords(row.words, request, error), row.ok) << error;
    if (row.ok) {
      EXPECT_EQ(request.verb, row.verb);
    }
  }
}

// The name is typed on both cores; only the Unidrv core's dialog takes a
// comment, and it loads through the tab's own list.
TEST(SavedSettingsDialogWordsTest, EachCorePlaysItsOwnDialogs) {
  const std::string comment = "Front; office = 2";
  struct Row {
    otprint::SavedSettingsVerb verb;
    bool postScript;
    const std::string* comment;
    std::vector<std::string> actions;
    otprint::SavedSettingsDoor door = otprint::SavedSettingsDoor::Tab;
  };
  const Row rows[] = {
      {otprint::SavedSettingsVerb::Save, true, nullptr,
       {"tab:Paper/Output", "Save...=click", "Saved setting=type:A b", "ok", "ok"}},
      {otprint::SavedSettingsVerb::Save, false, nullptr,
       {"tab:Paper/Output", "Save...=click", "Name=type:A b", "ok", "ok"}},
      {otprint::SavedSettingsVerb::Save, false, &comment,
       {"tab:Paper/Output", "Save...=click", "Name=type:A b", "Comment=Front; office = 2", "ok", "ok"}},
      {otprint::SavedSettingsVerb::Load, true, nullptr,
       {"tab:Paper/Output", "Load...=click", "Saved setting=A b", "ok", "ok"}},
      {otprint::SavedSettingsVerb::Load, false, nullptr, {"tab:Paper/Output", "Saved settings=A b", "ok"}},
      // Where no tab has the button, the Advanced tree's row opens the dialog.
      {otprint::SavedSettingsVerb::Save, false, &comment,
       {"Advanced/Advanced Document Settings/Details/Saved settings: Save...", "Name=type:A b",
        "Comment=Front; office = 2", "ok", "ok"},
       otprint::SavedSettingsDoor::Tree},
  };
  for (const Row& row : rows) {
    otprint::SavedSettingsRequest request;
    request.verb = row.verb;
    request.name = W("A b");
    EXPECT_EQ(otprint::SavedSettingsDialogActions(request, row.postScript, row.comment, row.door), row.actions);
  }
}

TEST(SavedSettingsDialogWordsTest, ACommentFileHoldsOneLineOfText) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "otprint-comment-test";
  std::filesystem::create_directories(folder);
  struct Row {
    const char* name;
    std::string bytes;
    bool ok;
    const char* comment;
  };
  const Row rows[] = {
      {"plain", "Front office\n", true, "Front office"},
      {"crlf", "Front office\r\n", true, "Front office"},
      {"no end", "Fr\xc3\xbcher", true, "Fr\xc3\xbcher"},
      {"empty", "", true, ""},
      {"two lines", "one\ntwo\n", false, ""},
      {"latin-1", "Fr\xfcher\n", false, ""},
      {"nul", std::string("a\0b", 3), false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = (folder / "c.txt").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << row.bytes;
    std::string comment = "unchanged";
    std::string error;
    EXPECT_EQ(otprint::ReadCommentFile(path, comment, error), row.ok) << error;
    EXPECT_EQ(comment, row.ok ? row.comment : "unchanged");
    if (!row.ok) {
      EXPECT_NE(error.find("c.txt"), std::string::npos) << error;
    }
  }
  std::string comment;
  std::string error;
  EXPECT_FALSE(otprint::ReadCommentFile((folder / "missing.txt").string(), comment, error));
  std::filesystem::remove_all(folder);
}

class SavedSettingsDialogProgramTest : public ottest::OtprintProgramTest {
 protected:
  std::string File(const std::string& name) const { return (m_host / name).string(); }
  static std::string Q(const std::string& text) { return ottest::ShellQuote(text); }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

// On the Unidrv core: saved with a comment, loaded back through the tab's
// list, listed with its comment; saved again without asking, which replaces
// its values and comment; a name of blanks only is refused.
TEST_F(SavedSettingsDialogProgramTest, TheUnidrvCoreSavesWithACommentAndReplacesWithoutAsking) {
  ASSERT_EQ(Run("install").status, 0);
  ASSERT_EQ(Run("set TonerSave=On").status, 0);
  const std::string comment = File("c.txt");
  std::ofstream(comment) << "Front office\n";
  ottest::ProgramResult run = Run("settings save Office --comment-file " + Q(comment));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "  Dialog \"Save Setting\":\n    Name = Office\n    Comment = Front office\n    OK\n"))
      << run.out;
  EXPECT_TRUE(Has(run.out, "The settings were saved.")) << run.out;
  ASSERT_EQ(Run("set TonerSave=Off").status, 0);
  run = Run("settings load Office");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "  Saved settings = Office\n")) << run.out;
  EXPECT_EQ(UserValues(".", {"TonerSave"}), std::vector<std::string>{"On"});
  EXPECT_TRUE(Has(Run("settings list").out, "\"Office\"  yours  Front office\n"));

  ASSERT_EQ(Run("set Copies=3").status, 0);
  run = Run("settings save Office");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(Has(run.out, "[")) << "no question: " << run.out;
  EXPECT_TRUE(Has(Run("settings list").out, "\"Office\"  yours\n"));
  EXPECT_TRUE(Has(Run("settings show Office").out, "*Copies : 3"));

  run = Run("settings save \"   \"");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.out, "    [Text too long]\n      Name takes 1 to 63 characters.\n")) << run.out;
  EXPECT_TRUE(Has(run.err, "nothing was changed")) << run.err;
}

// On the PostScript core: saved and loaded through its own dialogs; saving
// over a name asks, and only yes saves; its dialog has no comment.
TEST_F(SavedSettingsDialogProgramTest, ThePostScriptCoreAsksBeforeItSavesOverAName) {
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 PS\"").status, 0);
  ASSERT_EQ(Run("set TonerSave=On").status, 0);
  ottest::ProgramResult run = Run("settings save Office");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "  Dialog \"Save Setting\":\n    Saved setting = Office\n    OK\n")) << run.out;
  ASSERT_EQ(Run("set TonerSave=Off").status, 0);
  run = Run("settings load Office");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "  Dialog \"Load Setting\":\n    Saved setting = Office\n    OK\n")) << run.out;
  EXPECT_EQ(UserValues(".", {"TonerSave"}), std::vector<std::string>{"On"});
  EXPECT_TRUE(Has(Run("settings list").out, "\"Office\"  yours\n"));

  ASSERT_EQ(Run("set TonerSave=Off").status, 0);
  run = Run("settings save Office");
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.out, "    [Confirm replace]\n      Saved settings: \"Office\" exists already. Replace it?\n"
                           "      answered: Cancel\n"))
      << run.out;
  EXPECT_TRUE(Has(Run("settings show Office").out, "*Toner saving : On")) << "kept";
  run = Run("settings save Office --answer yes");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "      answered: OK\n    OK\n")) << run.out;
  EXPECT_TRUE(Has(Run("settings show Office").out, "*Toner saving : Off")) << "replaced";

  const std::string comment = File("c.txt");
  std::ofstream(comment) << "Front office\n";
  run = Run("settings save Other --comment-file " + Q(comment));
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(Has(run.err, "keeps no comment: --comment-file is refused")) << run.err;
  EXPECT_FALSE(Has(Run("settings list").out, "Other"));
}

// A saved setting made with an installable option that has been removed
// since: loading it asks (message 59) with what the removal changes; no
// keeps the stored values, yes stores the adjusted ones. The sheet takes
// the adjusted values either way.
TEST_F(SavedSettingsDialogProgramTest, TheUnidrvCoreAsksBeforeItAdjustsASettingToARemovedFinisher) {
  ASSERT_EQ(Run("install").status, 0);
  ASSERT_EQ(Run("set --scope printer Finisher=AFinisher").status, 0);
  ASSERT_EQ(Run("set StapleInMenu=Staple1").status, 0);
  ASSERT_EQ(Run("settings save Office").status, 0);
  ASSERT_EQ(Run("set --scope printer Finisher=None").status, 0);
  const std::string asked =
      "    [Confirm changes]\n      Saved settings: Office changes the following settings:\n"
      "          Output tray: Auto\n          Output bin word: Main tray\n          Staple: Off\n"
      "      Apply Office anyway?\n";
  ottest::ProgramResult run = Run("settings load Office --answer no");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, asked + "      answered: Cancel\n")) << run.out;
  EXPECT_EQ(UserValues(".", {"StapleInMenu", "OutputBin"}), (std::vector<std::string>{"Off", "Auto"}));
  EXPECT_TRUE(Has(Run("settings show Office").out, "*Staple : 1 staple")) << "kept";
  run = Run("settings load Office --answer yes");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, asked + "      answered: OK\n")) << run.out;
  const std::string shown = Run("settings show Office").out;
  EXPECT_FALSE(Has(shown, "*Staple :")) << shown;
  EXPECT_FALSE(Has(shown, "*Output tray :")) << shown;
}

// The same on the PostScript core, with tray 2 removed.
TEST_F(SavedSettingsDialogProgramTest, ThePostScriptCoreAsksBeforeItAdjustsASettingToARemovedTray) {
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 PS\"").status, 0);
  ASSERT_EQ(Run("set --scope printer TrayComposition=2Tray").status, 0);
  ASSERT_EQ(Run("set InputBin=Tray2").status, 0);
  ASSERT_EQ(Run("settings save Office").status, 0);
  ASSERT_EQ(Run("set --scope printer TrayComposition=1Tray").status, 0);
  const std::string asked =
      "    [Confirm changes]\n      Saved settings: Office changes the following settings:\n"
      "          Paper source: Auto select\n      Apply Office anyway?\n";
  ottest::ProgramResult run = Run("settings load Office --answer no");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, asked + "      answered: Cancel\n")) << run.out;
  EXPECT_EQ(UserValues(".", {"InputBin"}), std::vector<std::string>{"Auto"});
  EXPECT_TRUE(Has(Run("settings show Office").out, "*Paper source : Tray 2")) << "kept";
  run = Run("settings load Office --answer yes");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, asked + "      answered: OK\n")) << run.out;
  EXPECT_TRUE(Has(Run("settings show Office").out, "Paper source : Auto select"));
}

}  // namespace

namespace {

class EditSettingsDialogProgramTest : public SavedSettingsDialogProgramTest {
 protected:
  static std::string Properties(const std::vector<std::string>& actions) {
    std::string args = "properties";
    for (const std::string& action : actions) args += " --do " + Q(action);
    return args;
  }
  // The lines of `settings list` that name the user's own settings.
  std::vector<std::string> Yours() const {
    std::vector<std::string> lines;
    std::istringstream list(Run("settings list").out);
    for (std::string line; std::getline(list, line);)
      if (line.find("  yours") != std::string::npos) lines.push_back(line);
    return lines;
  }
};

// The edit dialog on the Unidrv core: its changes reach the store on OK
// only, but a deletion at once; a file exported from "Office" comes back as
// a second "Office", which OK refuses until it is renamed; a file of another
// driver is refused. A predefined setting cannot be renamed, commented,
// deleted or exported; Up is dimmed on the first entry, Down on the last.
TEST_F(EditSettingsDialogProgramTest, ChangesReachTheStoreOnOkAndADeletionAtOnce) {
  ASSERT_EQ(Run("install").status, 0);
  ottest::ProgramResult run =
      Run(Properties({"tab:Paper/Output", "Save...=click", "Name=type:Office", "Comment=Front office", "ok",
                      "Save...=click", "Name=type:Home", "Comment=Desk", "ok", "ok"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::vector<std::string> saved = {"\"Office\"  yours  Front office", "\"Home\"  yours  Desk"};
  ASSERT_EQ(Yours(), saved);

  run = Run(Properties({"tab:Paper/Output", "Edit...=click", "Saved settings=Office", "Name=Office A",
                        "Comment=changed", "Up=click", "Saved settings=Home", "Delete=click",
                        "Saved settings=Previous", "cancel", "cancel"}) +
            " --answer yes");
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "[Confirm delete]\n        Delete Home?\n        answered: OK\n")) << run.out;
  // The predefined first entry: everything but Down and Import dimmed.
  for (const char* line : {"push button 7526 \"&Up\" (disabled)", "push button 7528 \"&Delete\" (disabled)",
                           "edit 7523 = Previous (disabled)", "edit 7525 (disabled)",
                           "push button 7530 \"E&xport...\" (disabled)", "push button 7527 \"Do&wn\" [tip",
                           "push button 7529 \"&Import...\" [tip"})
    EXPECT_TRUE(Has(run.out, line)) << line << "\n" << run.out;
  EXPECT_EQ(Yours(), std::vector<std::string>{saved.front()}) << "the deletion stays, the rest is dropped";

  // A file of another driver.
  ASSERT_EQ(Run("install --model \"OT MultiOffice 6500\" --name A3").status, 0);
  const std::string foreign = File("a3.qvm");
  ASSERT_EQ(Run("settings --printer A3 export Previous " + Q(foreign)).status, 0);
  // "Office" exported from the dialog and imported back.
  const std::string exported = File("office.qvm");
  run = Run(Properties({"tab:Paper/Output", "Edit...=click", "Saved settings=Office", "file:" + exported,
                        "Export...=click", "file:" + foreign, "Import...=click", "file:" + exported,
                        "Import...=click", "ok", "Name=Office 2", "Comment=copy", "Up=click", "ok", "ok"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "\n  file \"" + exported + "\" written\n")) << run.out;
  EXPECT_GT(std::filesystem::file_size(exported), 0u);
  // Refused: the file of the 6500 (the file dialog comes back, cancelled),
  // then OK while two entries share a name.
  EXPECT_TRUE(Has(run.out, "[File not usable]\n        a3.qvm cannot be used here")) << run.out;
  const size_t shared = run.out.find("Saved settings cannot take the value Office.");
  ASSERT_NE(shared, std::string::npos) << run.out;
  EXPECT_LT(shared, run.out.find("OK: the dialog stays open")) << run.out;
  EXPECT_LT(run.out.find("OK: the dialog stays open"), run.out.find("Name = Office 2")) << run.out;
  // The imported entry, last: Down dimmed.
  EXPECT_TRUE(Has(run.out, "push button 7527 \"Do&wn\" (disabled)")) << run.out;
  EXPECT_EQ(Yours(), (std::vector<std::string>{"\"Office 2\"  yours  copy", saved.front()}));
}

}  // namespace
