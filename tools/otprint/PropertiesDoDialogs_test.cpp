// `otprint properties --do` in the dialogs that a click opens: the actions
// after the click play in the dialog until "ok" or "cancel" closes it, the
// dialog is listed where it opened, and a password box is shown by its mask
// only, in the listing, in --json and in --html. What the dialog saves is
// what `otprint set` of the same values saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesDoDialogTest : public ottest::OtprintProgramTest {
 protected:
  // A root with the sample MultiOffice 4500 and its hard disk, which the
  // held job types need, and the steps `more` after those.
  void Prepare(const std::string& root, const std::vector<std::string>& more = {}) {
    std::vector<std::string> steps = {"install", "set --scope printer HardDisk=True"};
    steps.insert(steps.end(), more.begin(), more.end());
    ASSERT_TRUE(Prepared(root, steps));
  }
  // What a root prepared as Prepare prepares it, with the steps `more`,
  // stores after the command `then` (none when empty) and the job header
  // it then makes. Every root of the same steps stores the same, so each
  // steps' root is made and read once per test program.
  struct Stored {
    std::string settings;
    std::string header;
  };
  Stored PreparedStore(const std::vector<std::string>& more, const std::string& then = {}) {
    static std::map<std::vector<std::string>, Stored> read;
    static int made = 0;
    std::vector<std::string> key = more;
    key.push_back(then);
    const auto kept = read.find(key);
    if (kept != read.end()) return kept->second;
    const std::string root = "stored" + std::to_string(made++);
    Prepare(root, more);
    if (HasFatalFailure()) return {};
    if (!then.empty()) {
      const auto ran = Run(root, then);
      EXPECT_EQ(ran.status, 0) << then << "\n" << ran.out << ran.err;
      if (ran.status != 0) return {};
    }
    Stored stored{Settings(root), Run(root, "header").out};
    return read.emplace(key, std::move(stored)).first->second;
  }
  // The job header's lines that hold a job and name its user.
  static std::vector<std::string> HoldLines(const std::string& header) {
    std::istringstream lines(header);
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find("HOLD") != std::string::npos || line.find("USERNAME") != std::string::npos ||
          line.find("QTY") != std::string::npos)
        kept.push_back(line);
    return kept;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
};

// The values typed in a job type's dialog end where `otprint set` of the
// same values ends: every stored setting, and the job header.
TEST_F(PropertiesDoDialogTest, ValuesTypedInADialogAreSavedAsSetSavesThem) {
  struct Row {
    const char* name;
    std::vector<std::string> on;   // CONTROL=VALUE, clicks and ok
    std::vector<std::string> set;  // FEATURE=OPTION
    std::vector<std::string> header;
  };
  const Row rows[] = {
      {"secure print",
       {"Job type=Secure print", "Details...=click", "User ID=alice", "Passcode=1234", "ok"},
       {"JobType=SecurePrint", "SecurePrintUserID=alice", "SecurePrintPasscode=1234"},
       {"@PJL SET HOLD=STORE<LF>", "@PJL SET HOLDTYPE=PRIVATE<LF>", "@PJL SET HOLDENCRYPTKEY=\"********\"<LF>",
        "@PJL SET USERNAME=\"alice\"<LF>"}},
      {"sample print with copies",
       {"Copies=2", "Job type=Sample print", "Details...=click", "User ID=bob", "ok"},
       {"Copies=2", "JobType=SamplePrint", "SecurePrintUserID=bob"},
       {"@PJL SET HOLD=PROOF<LF>", "@PJL SET USERNAME=\"bob\"<LF>", "@PJL SET QTY=2<LF>"}},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string doRoot = "do" + std::to_string(round++);
    Prepare(doRoot);
    std::string doArgs = "properties";
    for (const std::string& action : row.on) doArgs += " --do \"" + action + "\"";
    const auto done = Run(doRoot, doArgs);
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
    std::string setArgs = "set";
    for (const std::string& pair : row.set) setArgs += " \"" + pair + "\"";
    const Stored set = PreparedStore({}, setArgs);
    ASSERT_FALSE(set.settings.empty());
    EXPECT_EQ(Settings(doRoot), set.settings);
    const std::vector<std::string> held = HoldLines(Run(doRoot, "header").out);
    EXPECT_EQ(held, HoldLines(set.header));
    for (const std::string& line : row.header)
      EXPECT_NE(std::find(held.begin(), held.end(), line), held.end()) << line;
  }
}

// Details of a delayed print open its own dialog: the time on its picker
// and the document name end where set of the same values ends, and the job
// header releases the job at that time. Set refuses a time no picker shows.
// Details is greyed for a normal print and a fax, which give none.
TEST_F(PropertiesDoDialogTest, ADelayedPrintsTimeIsSetInItsOwnDialog) {
  Prepare("do");
  Prepare("set");
  const auto done = Run("do", "properties --do \"Job type=Delayed print\" --do \"Details...=click\" "
                              "--do \"Print at=09:30\" --do \"Document name=Q3\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
  ASSERT_EQ(Run("set", "set JobType=DelayedPrint DelayedPrintTime=2334 RetrieveDocName=Q3").status, 0);
  EXPECT_EQ(Settings("do"), Settings("set"));
  // (Each header is made at its own time, the same minute but for a run
  // that passes 09:30.)
  const auto release = [&](const std::string& root) {
    std::istringstream lines(Run(root, "header").out);
    for (std::string line; std::getline(lines, line);)
      if (line.find("@PRTM=") != std::string::npos) return line;
    return std::string();
  };
  const std::string released = release("do");
  EXPECT_NE(released.find(":09:30\""), std::string::npos) << released;
  EXPECT_EQ(released, release("set"));

  for (const char* time : {"6000", "316", "9:30", "-1"}) {
    SCOPED_TRACE(time);
    const auto refused = Run("set", std::string("set DelayedPrintTime=") + time);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("takes a time of day"), std::string::npos) << refused.err;
  }

  ASSERT_EQ(Run("grey", "install").status, 0);
  ASSERT_EQ(Run("grey", "set --scope printer FaxKit2=True").status, 0);
  for (const char* jobType : {"", "--do \"Job type=Fax\" "}) {
    SCOPED_TRACE(jobType);
    const auto greyed = Run("grey", std::string("properties ") + jobType + "--do \"Details...=click\"");
    EXPECT_NE(greyed.status, 0);
    EXPECT_NE(greyed.err.find("\"Details...\" is disabled"), std::string::npos) << greyed.out << greyed.err;
  }
}

// Each door to the job type's details opens the dialog of the job type
// chosen, not one dialog for every type: the Tray/Output tab's paper menu
// item as the Basic tab's Details button. The value changed there is
// stored as set stores it. Both doors are greyed for a normal print.
TEST_F(PropertiesDoDialogTest, EveryDoorToTheDetailsOpensTheJobTypesOwnDialog) {
  struct Row {
    const char* jobType;
    std::vector<std::string> fill;  // played in the dialog the choice opens
    const char* caption;
    std::string typed;            // CONTROL=VALUE in the dialog the door opens
    std::vector<std::string> set;  // FEATURE=OPTION
  };
  const Row rows[] = {
      {"Secure print", {"User ID=alice", "Passcode=1234", "ok"}, "Secure Print", "User ID=carol",
       {"JobType=SecurePrint", "SecurePrintUserID=carol", "SecurePrintPasscode=1234"}},
      {"Delayed print", {}, "Delayed Print", "Print at=09:30", {"JobType=DelayedPrint", "DelayedPrintTime=2334"}},
      {"Store in mailbox", {"Mailbox number=3", "ok"}, "Store in Mailbox", "Mailbox number=7",
       {"JobType=SaveToMailBox", "MailboxNumber=7"}},
      {"Form registration", {"Form name=ABC", "ok"}, "Background Form", "Form name=XYZ",
       {"JobType=Form", "FormName=XYZ"}},
  };
  const std::vector<std::string> doors[] = {{"tab:Tray/Output", "Paper menu=Details..."},
                                            {"tab:Basic", "Details...=click"}};
  int round = 0;
  for (const Row& row : rows) {
    for (const std::vector<std::string>& door : doors) {
      SCOPED_TRACE(std::string(row.jobType) + " through " + door.back());
      const std::string doRoot = "door" + std::to_string(round++);
      Prepare(doRoot);
      std::vector<std::string> actions = {std::string("Job type=") + row.jobType};
      actions.insert(actions.end(), row.fill.begin(), row.fill.end());
      actions.insert(actions.end(), door.begin(), door.end());
      actions.insert(actions.end(), {row.typed, "ok"});
      std::string args = "properties --answer yes";
      for (const std::string& action : actions) args += " --do \"" + action + "\"";
      const auto done = Run(doRoot, args);
      EXPECT_EQ(done.status, 0) << done.out << done.err;
      // The dialog the door opened is the last one listed.
      const std::string caption = std::string("  Dialog \"") + row.caption + "\":\n";
      const size_t opened = done.out.rfind("  Dialog \"");
      ASSERT_NE(opened, std::string::npos) << done.out;
      EXPECT_EQ(done.out.compare(opened, caption.size(), caption), 0) << done.out;
      EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
      // (Both doors of a row end as the same set, made and read once.)
      std::string setArgs = "set --answer yes";
      for (const std::string& pair : row.set) setArgs += " \"" + pair + "\"";
      const Stored set = PreparedStore({}, setArgs);
      ASSERT_FALSE(set.settings.empty());
      EXPECT_EQ(Settings(doRoot), set.settings);
      EXPECT_EQ(HoldLines(Run(doRoot, "header").out), HoldLines(set.header));
    }
  }

  Prepare("normal");
  const auto greyed = Run("normal", "properties --do \"tab:Tray/Output\" --do \"Paper menu=Details...\"");
  EXPECT_NE(greyed.status, 0);
  EXPECT_NE(greyed.err.find("the item \"Details...\" is disabled"), std::string::npos) << greyed.out << greyed.err;
}

// The Administration tab's accounting dialog saves for the printer what
// `otprint set --scope printer` saves.
TEST_F(PropertiesDoDialogTest, TheAccountingDialogSavesAsSetSavesForThePrinter) {
  ASSERT_EQ(Run("do", "install").status, 0);
  ASSERT_EQ(Run("set", "install").status, 0);
  const auto done = Run("do",
                        "properties --scope printer --do \"Accounting...=click\" --do \"Billing ID=b7\" "
                        "--do \"Billing password=1234\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("    Billing password = ****\n"), std::string::npos) << done.out;
  EXPECT_EQ(done.out.find("1234"), std::string::npos) << done.out;
  ASSERT_EQ(Run("set", "set --scope printer BillingID_User=b7 BillingIDPassword_User=1234").status, 0);
  // The dialog's settings; how the device sheet and set store the rest of
  // the printer's settings is theirs.
  const std::string doJson = Run("do", "describe --json").out;
  const std::string setJson = Run("set", "describe --json").out;
  for (const char* feature : {"BillingID_User", "BillingIDPassword_User", "AccountingSystem", "JobOwnerName_User",
                              "SpecifyJobOwnerName_User"}) {
    SCOPED_TRACE(feature);
    EXPECT_FALSE(FeatureLine(doJson, feature).empty());
    EXPECT_EQ(FeatureLine(doJson, feature), FeatureLine(setJson, feature));
  }
}

// The dialog is listed below the click that opened it, with the choices
// made in it and its controls as it closed; the passcode only by its mask,
// here, in --json and in the --html page of the dialog.
TEST_F(PropertiesDoDialogTest, TheDialogIsListedWhereItOpenedWithThePasscodeMasked) {
  Prepare("root");
  const std::string actions =
      " --do \"Job type=Secure print\" --do \"Details...=click\" --do \"User ID=alice\" --do \"Passcode=1234\" --do ok";
  const std::filesystem::path pages = m_host / "pages";
  const auto done = Run("root", "properties" + actions + " --html " + pages.string());
  ASSERT_EQ(done.status, 0) << done.err;
  const size_t click = done.out.find("  Details...: clicked\n  Dialog \"Secure Print\":\n    User ID = alice\n"
                                     "    Passcode = ****\n    controls:\n");
  EXPECT_NE(click, std::string::npos) << done.out;
  EXPECT_NE(done.out.find("      edit 2049 = ****"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("    OK\nThe settings were saved.\n"), std::string::npos) << done.out;
  EXPECT_EQ(done.out.find("1234"), std::string::npos) << done.out;

  const std::string index = ReadFile(pages / "index.html");
  EXPECT_NE(index.find("<a href=\"dialog-1.html\">Secure Print</a>"), std::string::npos) << index;
  const std::string page = ReadFile(pages / "dialog-1.html");
  EXPECT_NE(page.find("<input type=\"password\" value=\"****\""), std::string::npos) << page;
  EXPECT_NE(page.find("value=\"alice\""), std::string::npos) << page;
  EXPECT_EQ(page.find("1234"), std::string::npos) << page;

  Prepare("json");
  const auto json = Run("json", "properties --json" + actions);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"saved\": true"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"caption\": \"Secure Print\", \"opener\": \"Details...=click\", \"kind\": \"dialog\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"value\": \"****\", \"enabled\": true, \"shown\": true, \"state\": \"normal\", \"tip\": "
                          "\"Passcode:\", \"secret\": true"),
            std::string::npos)
      << json.out;
  EXPECT_EQ(json.out.find("1234"), std::string::npos) << json.out;
}

// What goes wrong in a dialog cancels it and the sheet, names the reason
// and saves nothing; Cancel in the dialog gives back what it changed.
TEST_F(PropertiesDoDialogTest, ADialogEndsWithItsOwnOkOrCancelOrNothingIsSaved) {
  struct Row {
    const char* name;
    std::vector<std::string> on;
    int status;
    const char* says;  // in the output or the errors
    bool saved;
    std::vector<std::string> set;  // what the saved settings equal, when saved
    std::vector<std::string> setup = {"set JobType=SecurePrint SecurePrintUserID=bob SecurePrintPasscode=9876"};
    const char* neverSays = nullptr;  // not in the output
  };
  const Row rows[] = {
      {"cancel in the dialog restores what it changed",
       {"Details...=click", "User ID=alice", "cancel", "Copies=3"},
       0,
       "    Cancel\n  Copies = 3\nThe settings were saved.",
       true,
       {"Copies=3"}},
      {"Cancel pressed over a box being typed in takes the box's check: a short passcode is not refused",
       {"Details...=click", "Passcode=12", "cancel", "Copies=3"},
       0,
       "    Cancel\n  Copies = 3\nThe settings were saved.",
       true,
       {"Copies=3"},
       {"set JobType=SecurePrint SecurePrintUserID=bob SecurePrintPasscode=9876"},
       "Too few characters"},
      {"a control the dialog lacks names the dialog",
       {"Details...=click", "Tray=Tray 1", "ok"},
       1,
       "no control \"Tray\" in the dialog \"Secure Print\"",
       false,
       {}},
      {"actions that leave the dialog open",
       {"Details...=click", "User ID=alice"},
       1,
       "the actions left the dialog \"Secure Print\" open",
       false,
       {}},
      {"an OK the dialog refuses, then no more actions",
       {"Details...=click", "Passcode=12", "ok"},
       1,
       "    [Too few characters]\n      Passcode needs at least 4 characters.\n",
       false,
       {},
       {"set JobType=SecurePrint SecurePrintUserID=bob SecurePrintPasscode=9876"}},
      {"actions left when the sheet closed",
       {"Copies=3", "ok", "Copies=4"},
       1,
       "the actions \"Copies=4\" were not played",
       true,
       {"Copies=3"},
       {}},
  };
  const auto play = [&](const Row& row, const std::string& root) {
    std::string doArgs = "properties";
    for (const std::string& action : row.on) doArgs += " --do \"" + action + "\"";
    const auto done = Run(root, doArgs);
    EXPECT_EQ(done.status, row.status) << done.out << done.err;
    EXPECT_NE((done.out + done.err).find(row.says), std::string::npos) << done.out << done.err;
    if (row.neverSays != nullptr) {
      EXPECT_EQ((done.out + done.err).find(row.neverSays), std::string::npos) << done.out << done.err;
    }
    if (!row.saved) {
      EXPECT_NE(done.err.find("nothing was saved"), std::string::npos) << done.err;
    }
  };
  // The rows that save nothing play one after another on one root of their
  // start (as a rule a secure job of bob's already: the dialog opens on his
  // user ID), whose settings are compared once after the last.
  std::map<std::vector<std::string>, std::string> refusedOn;
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.saved) {
      if (refusedOn.count(row.setup) == 0) {
        refusedOn[row.setup] = "refused" + std::to_string(refusedOn.size());
        Prepare(refusedOn[row.setup], row.setup);
      }
      play(row, refusedOn[row.setup]);
      continue;
    }
    const std::string doRoot = "do" + std::to_string(round++);
    Prepare(doRoot, row.setup);
    play(row, doRoot);
    std::string setArgs = "set";
    for (const std::string& pair : row.set) setArgs += " \"" + pair + "\"";
    const Stored set = PreparedStore(row.setup, setArgs);
    ASSERT_FALSE(set.settings.empty());
    EXPECT_EQ(Settings(doRoot), set.settings);
  }
  // The settings after every refused row are those its roots start with.
  // When they are not, each row runs again alone, so that the failure names
  // the row.
  for (const auto& [setup, root] : refusedOn) {
    const std::string before = PreparedStore(setup).settings;
    const bool unchanged = Settings(root) == before;
    EXPECT_TRUE(unchanged) << "after every refused row that starts from " << ::testing::PrintToString(setup);
    if (unchanged) continue;
    for (const Row& row : rows) {
      if (row.saved || row.setup != setup) continue;
      SCOPED_TRACE(std::string(row.name) + ", alone");
      const std::string alone = "alone" + std::to_string(round++);
      Prepare(alone, row.setup);
      play(row, alone);
      EXPECT_EQ(Settings(alone), before);
    }
  }
}


// The secure-print dialog's user ID is written in the characters the
// device's job header can carry: the site build writes its header in its
// own code page (1252), so a user ID with a character that code page lacks
// is refused where it is typed, with the message that names the box and
// its limits, and nothing is saved; a character the code page holds is
// taken, and a device that takes UTF-8 takes every character.
TEST_F(PropertiesDoDialogTest, TheUserIdBoxRefusesACharacterTheDevicesCodePageLacks) {
  struct Row {
    const char* name;
    const char* installed;  // the root installed with the model
    const char* userId;
    bool taken;
  };
  const Row rows[] = {
      {"a character of the code page", "site", "Zo\u00eb", true},
      {"a character the code page lacks", "site", "\u0416enya", false},
      {"a device that takes UTF-8", "utf8", "\u0416enya", true},
  };
  const std::map<std::string, std::vector<std::string>> installs = {
      {"site", {"install --model \"OT LaserOffice 3200 Site\"", "set --scope printer HardDisk=True"}},
      {"utf8", {"install", "set --scope printer HardDisk=True"}}};
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string root = "user-id" + std::to_string(round++);
    ASSERT_TRUE(Prepared(root, installs.at(row.installed)));
    // (Only a refusal compares with the settings before.)
    const std::string before = row.taken ? std::string() : Settings(root);
    const auto done = Run(root, std::string("properties --do \"Job type=Secure print\" --do \"Details...=click\"") +
                                    " --do \"User ID=" + row.userId + "\" --do \"Passcode=1234\" --do ok");
    // The message names the code page, not a length the text keeps.
    const std::string refusal = "[Character not allowed]\n      User ID takes only characters the device's code page holds.\n";
    if (!row.taken) {
      EXPECT_EQ(done.status, 1) << done.out << done.err;
      EXPECT_NE(done.out.find(refusal), std::string::npos) << done.out;
      EXPECT_NE(done.err.find("the box refused"), std::string::npos) << done.err;
      EXPECT_EQ(Settings(root), before);
      continue;
    }
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_EQ(done.out.find("[Character not allowed]"), std::string::npos) << done.out;
    EXPECT_NE(FeatureLine(Settings(root), "SecurePrintUserID").find("\"user\": \"" + std::string(row.userId) + "\""),
              std::string::npos)
        << FeatureLine(Settings(root), "SecurePrintUserID");
  }
}

// The address dialogs refuse an address for what it is, with a message of
// its own, not the length message: a web address that is no http or https
// address of a host, an e-mail address with a quote. Nothing is saved; an
// address of their kind is taken. `otprint set` of the address refuses and
// takes the same, with the same message.
TEST_F(PropertiesDoDialogTest, TheAddressBoxesSayWhyTheyRefuseAnAddress) {
  const std::string details = "Advanced/Advanced Document Settings/Details/";
  struct Row {
    const char* item;     // the tree's item whose button opens the dialog
    const char* box;
    std::string address;
    const char* refusal;  // empty: taken
    const char* feature;
  };
  const Row rows[] = {
      {"Open a web page after printing", "Web address", "file:///x",
       "[Not a web address]\n      Web address takes a web address that starts with http:// or https://", "SpecifyURL"},
      {"Open a web page after printing", "Web address", "https://example.com/done", "", "SpecifyURL"},
      {"Mail notification", "E-mail address", "ann\\\"@example.com", "[Not an e-mail address]\n      E-mail address takes an address without quotes", "EMailAddress"},
      {"Mail notification", "E-mail address", "ann@example.com", "", "EMailAddress"},
  };
  // Every row's roots start as this one.
  const std::string before = PreparedStore({}).settings;
  const auto edit = [&](const Row& row, const std::string& root) {
    return Run(root, "properties --do \"" + details + row.item + "=On\" --do \"" + details + row.item + "+\" --do \"" +
                         row.box + "=" + row.address + "\" --do ok");
  };
  const auto set = [&](const Row& row, const std::string& root) {
    return Run(root, std::string("set \"") + row.feature + "=" + row.address + "\"");
  };
  const auto refuse = [&](const Row& row, const std::string& doRoot, const std::string& setRoot) {
    const auto done = edit(row, doRoot);
    EXPECT_EQ(done.status, 1) << done.out << done.err;
    EXPECT_NE(done.out.find(row.refusal), std::string::npos) << done.out;
    EXPECT_EQ(done.out.find("[Text too long]"), std::string::npos) << done.out;
    const auto refused = set(row, setRoot);
    EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
    EXPECT_NE(refused.out.find(row.refusal), std::string::npos) << refused.out;
  };
  // The refusals, of the dialog and of set, all go to one root, whose
  // settings are compared once after the last.
  Prepare("refused");
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    if (*row.refusal != 0) {
      refuse(row, "refused", "refused");
      continue;
    }
    const std::string root = "address" + std::to_string(round++);
    const std::string setRoot = root + "set";
    Prepare(root);
    Prepare(setRoot);
    const auto done = edit(row, root);
    const auto taken = set(row, setRoot);
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_EQ(taken.status, 0) << taken.out << taken.err;
    for (const std::string& where : {root, setRoot})
      EXPECT_NE(FeatureLine(Settings(where), row.feature).find("\"user\": \"" + row.address + "\""),
                std::string::npos)
          << where << ": " << FeatureLine(Settings(where), row.feature);
  }
  // When a refusal changed the settings, each refusal runs again alone, in
  // the dialog and by set, so that the failure names the row and the way.
  const bool unchanged = Settings("refused") == before;
  EXPECT_TRUE(unchanged) << "after every refused address";
  for (const Row& row : rows) {
    if (unchanged || *row.refusal == 0) continue;
    SCOPED_TRACE(row.address + ", alone");
    const std::string root = "alone" + std::to_string(round++);
    Prepare(root);
    Prepare(root + "set");
    refuse(row, root, root + "set");
    EXPECT_EQ(Settings(root), before) << "in the dialog";
    EXPECT_EQ(Settings(root + "set"), before) << "by set";
  }
}

// Alt+D in the accounting dialog presses its Defaults button while the box
// typed in just before holds a value it refuses (a billing ID of blanks):
// the box leaves its check to the button, whose defaults empty it, and
// nothing is refused. A mouse click on the button does the same: its press
// takes the focus from the box. Left by Tab, the same value is refused.
TEST_F(PropertiesDoDialogTest, AltDOrAClickTakesTheDefaultsButtonPastATypedValuesCheck) {
  struct Row {
    const char* name;
    const char* after;  // the action after the typed value
    int status;
    const char* says;
    const char* billingId;  // the printer's billing ID afterwards
  };
  const Row rows[] = {
      {"left by Tab, the value is refused", "ok", 1,
       "    [Text too long]\n      Billing ID takes 0 to 31 characters.\n", "b7"},
      {"Alt+D presses Defaults and the box is not checked", "alt+d", 0,
       "    Billing ID =   \n    Alt+D: the focus is on push button 3033 \"&Defaults\"\n", ""},
      {"a click on Defaults presses it and the box is not checked", "\"Defaults=click\"", 0,
       "    Billing ID =   \n    Defaults: clicked\n", ""},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string root = "defaults" + std::to_string(round++);
    ASSERT_TRUE(Prepared(root, {"install", "set --scope printer BillingID_User=b7"}));
    std::string actions = "properties --scope printer --do \"Accounting...=click\" --do \"Billing ID=  \" --do ";
    actions += row.after;
    if (std::string(row.after) != "ok") actions += " --do ok";
    const auto done = Run(root, actions);
    EXPECT_EQ(done.status, row.status) << done.out << done.err;
    EXPECT_NE(done.out.find(row.says), std::string::npos) << done.out;
    if (row.status == 0) {
      EXPECT_EQ(done.out.find("[Text too long]"), std::string::npos) << done.out;
    }
    EXPECT_NE(FeatureLine(Settings(root), "BillingID_User").find("\"printerDefault\": \"" + std::string(row.billingId) + "\""),
              std::string::npos)
        << FeatureLine(Settings(root), "BillingID_User");
  }
}

// A job type whose input is missing keeps its page: looking on the other
// tabs for the control that takes the input, the person meets the dialog
// that asks for it, once, and goes on there with that control; the sheet
// then saves what set of the same values saves. The Details button of
// either tab opens the job type's own dialog.
TEST_F(PropertiesDoDialogTest, AJobTypesMissingInputIsTypedInTheDialogItsPageOpens) {
  struct Row {
    const char* name;
    std::vector<std::string> on;   // --do actions
    const char* dialog;            // the one dialog that opens
    const char* message;           // shown once, before the dialog's controls
    std::vector<std::string> set;  // FEATURE=OPTION
  };
  const Row rows[] = {
      {"form registration, its name looked for",
       {"Job type=Form registration", "Form name=ABC", "ok"},
       "Background Form",
       "[Text needed]\n      Form name needs a text of up to 8 characters.\n",
       {"JobType=Form", "FormName=ABC"}},
      {"store in mailbox, its number looked for",
       {"Job type=Store in mailbox", "Mailbox number=5", "ok"},
       "Store in Mailbox",
       "[Value needed]\n      Job type: Store in mailbox needs the following setting:\n",
       {"JobType=SaveToMailBox", "MailboxNumber=5"}},
      {"form registration through the Basic tab's Details",
       {"Job type=Form registration", "Basic/Details...=click", "Form name=ABC", "ok"},
       "Background Form",
       nullptr,
       {"JobType=Form", "FormName=ABC"}},
      {"form registration through the Paper/Output tab's Details",
       {"Job type=Form registration", "Basic/Details...=click", "Form name=XY", "ok",
        "Paper/Output/Details...=click", "Form name=ABC", "ok"},
       "Background Form",
       nullptr,
       {"JobType=Form", "FormName=ABC"}},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string doRoot = "input-do" + std::to_string(round++);
    Prepare(doRoot);
    std::string actions = "properties --answer yes";
    for (const std::string& action : row.on) actions += " --do \"" + action + "\"";
    const auto done = Run(doRoot, actions);
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
    // Every dialog that opened is the job type's own, and the message that
    // asks for the input shows once, in it, before its controls.
    size_t dialogs = 0;
    for (size_t at = done.out.find("Dialog \""); at != std::string::npos; at = done.out.find("Dialog \"", at + 1)) {
      ++dialogs;
      EXPECT_EQ(done.out.compare(at, 8 + std::string(row.dialog).size() + 2, "Dialog \"" + std::string(row.dialog) + "\":"), 0)
          << done.out;
    }
    EXPECT_EQ(dialogs, static_cast<size_t>(std::count(row.on.begin(), row.on.end(), "ok"))) << done.out;
    if (row.message != nullptr) {
      const size_t message = done.out.find(row.message);
      ASSERT_NE(message, std::string::npos) << done.out;
      EXPECT_EQ(done.out.find(row.message, message + 1), std::string::npos) << done.out;
      EXPECT_LT(done.out.find("Dialog \""), message) << done.out;
      EXPECT_LT(message, done.out.find("controls:")) << done.out;
    }
    // (The rows that end as the same set compare with one root of it.)
    std::string setArgs = "set";
    for (const std::string& pair : row.set) setArgs += " " + pair;
    const Stored set = PreparedStore({}, setArgs);
    ASSERT_FALSE(set.settings.empty());
    EXPECT_EQ(Settings(doRoot), set.settings);
    EXPECT_EQ(Run(doRoot, "header").out, set.header);
  }
}

// The page a job type without its input keeps ends the look for a control
// elsewhere: the dialog it opens is where the person looks, the control is
// named as missing there, and nothing is saved.
TEST_F(PropertiesDoDialogTest, ThePageOfAJobTypeWithoutItsInputEndsTheLookForAControl) {
  const std::string before = PreparedStore({}).settings;
  Prepare("installed");
  const auto done = Run("installed", "properties --do \"Job type=Form registration\" --do \"Toner saving=on\"");
  EXPECT_EQ(done.status, 1) << done.out << done.err;
  EXPECT_NE(done.err.find("no control \"Toner saving\" in the dialog \"Background Form\""), std::string::npos)
      << done.err;
  EXPECT_EQ(done.out.find("Toner saving ="), std::string::npos) << done.out;
  EXPECT_EQ(Settings("installed"), before);
}

// A long name or value of an action is cut in the error line, with its
// length, as set cuts it: a control's name, an item of a list, a tree's
// item and a tab's title.
TEST_F(PropertiesDoDialogTest, ALongNameOrValueIsCutInTheErrorLine) {
  const std::string name(100000, 'N');
  const std::string cut = "\"" + std::string(40, 'N') + "...\" (100000 bytes)";
  ASSERT_EQ(Run("installed", "install").status, 0);
  for (const std::string& action :
       {name + "=1", "Basic/Paper size=" + name, "Advanced/" + name + "=1", "tab:" + name}) {
    SCOPED_TRACE(action.substr(0, 20));
    const auto done = Run("installed", "properties --do \"" + action + "\"");
    EXPECT_EQ(done.status, 1) << done.err.substr(0, 300);
    EXPECT_NE(done.err.find(cut), std::string::npos) << done.err.substr(0, 300);
    EXPECT_LT(done.err.size(), 1000u) << done.err.substr(0, 300);
  }
}

}  // namespace
