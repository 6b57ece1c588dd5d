// The Basic tab through `otprint properties --do`, as a person uses it: the
// job types that need input keep the sheet open until they have it, sample
// print keeps two copies at least, and the mailbox dialog stores its
// number. What the sheet saves is what `otprint set` saves.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesDoBasicTabTest : public ottest::OtprintProgramTest {
 protected:
  // The sample MultiOffice 4500 with its hard disk, which the held job
  // types need: made once, copied for each root.
  void Prepare(const std::string& root) {
    ASSERT_TRUE(Prepared(root, {"install", "set --scope printer HardDisk=True"}));
  }
  static std::string Actions(const std::vector<std::string>& actions) {
    std::string args = "properties";
    for (const std::string& action : actions) args += " --do \"" + action + "\"";
    return args;
  }
};

// What the sheet saves after the job types' rules, compared with `otprint
// set` of the same values; a refused choice saves what was there.
TEST_F(PropertiesDoBasicTabTest, TheJobTypesKeepTheirRules) {
  struct Row {
    const char* name;
    std::vector<std::string> on;
    int status;
    std::vector<std::string> says;  // in the output or the errors, in order
    std::vector<std::string> set;   // what the saved settings equal; empty: nothing saved
    // Where `set` changes nothing (it then saves nothing), the features
    // compared; empty: every setting.
    std::vector<std::string> compared = {};
  };
  const Row rows[] = {
      {"secure print without a user ID",
       {"Job type=Secure print"},
       1,
       {"Dialog \"Secure Print\"", "[Setting not available]", "nothing was saved"},
       {}},
      // The sheet's OK opens the dialog; after it the sheet is applied again.
      {"secure print with its input in the dialog the OK opens",
       {"Job type=Secure print", "ok", "User ID=alice", "Passcode=1234", "ok", "ok"},
       0,
       {"Dialog \"Secure Print\"", "[Setting not available]", "Passcode = ****", "The settings were saved."},
       {"JobType=SecurePrint", "SecurePrintUserID=alice", "SecurePrintPasscode=1234"}},
      // The refused choice leaves normal printing, which the sheet saves.
      {"sample print with one copy",
       {"Job type=Sample print"},
       1,
       {"Job type = Sample print: not taken, it reads Normal print", "[Sample print]"},
       {"JobType=NormalPrint"},
       {"JobType", "Copies"}},
      {"sample print with two copies",
       {"Copies=2", "Job type=Sample print", "Details...=click", "User ID=bob", "ok"},
       0,
       {"Job type = Sample print\n", "The settings were saved."},
       {"Copies=2", "JobType=SamplePrint", "SecurePrintUserID=bob"}},
      {"one copy under sample print",
       {"Copies=2", "Job type=Sample print", "Copies=1"},
       1,
       {"[Setting not available]", "Copies: 1 cannot be used with the current settings", "the box refused \"1\"",
        "nothing was saved"},
       {}},
      {"ticking the zoom starts it again at 100",
       {"Zoom (%)=70", "Zoom the document=off", "Zoom the document=on", "ok"},
       0,
       {"Zoom the document = on", "The settings were saved."},
       {"SpecifyZoomValue=100"},
       {"SpecifyZoomValue", "ApplicationZoom"}},
      {"the mailbox number as typed",
       {"Job type=Store in mailbox", "Details...=click", "Mailbox number=007", "ok"},
       0,
       {"Dialog \"Store in Mailbox\"", "The settings were saved."},
       {"JobType=SaveToMailBox", "MailboxNumber=7"},
       // The sheet's choice of the job type also moves the output tray.
       {"JobType", "MailboxNumber"}},
  };
  // Every row starts from a copy of the same prepared root, whose settings
  // are read once.
  std::string before;
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string doRoot = "do" + std::to_string(round);
    const std::string setRoot = "set" + std::to_string(round++);
    ASSERT_NO_FATAL_FAILURE(Prepare(doRoot));
    ASSERT_NO_FATAL_FAILURE(Prepare(setRoot));
    if (before.empty()) before = Settings(doRoot);
    const auto done = Run(doRoot, Actions(row.on));
    EXPECT_EQ(done.status, row.status) << done.out << done.err;
    const std::string said = done.out + done.err;
    size_t at = 0;
    for (const std::string& text : row.says) {
      const size_t found = said.find(text, at);
      EXPECT_NE(found, std::string::npos) << text << "\n" << said;
      if (found != std::string::npos) at = found + text.size();
    }
    if (row.set.empty()) {
      EXPECT_EQ(Settings(doRoot), before);
      continue;
    }
    std::string setArgs = "set";
    for (const std::string& pair : row.set) setArgs += " \"" + pair + "\"";
    ASSERT_EQ(Run(setRoot, setArgs).status, 0);
    if (row.compared.empty()) {
      EXPECT_EQ(Settings(doRoot), Settings(setRoot));
      continue;
    }
    const std::string doJson = Settings(doRoot);
    const std::string setJson = Settings(setRoot);
    for (const std::string& feature : row.compared) {
      EXPECT_FALSE(FeatureLine(doJson, feature).empty()) << feature;
      EXPECT_EQ(FeatureLine(doJson, feature), FeatureLine(setJson, feature)) << feature;
    }
  }
}

// A mailbox job names its box in the job header.
TEST_F(PropertiesDoBasicTabTest, TheStoredMailboxGoesIntoTheJobHeader) {
  ASSERT_NO_FATAL_FAILURE(Prepare("root"));
  const auto done =
      Run("root", Actions({"Job type=Store in mailbox", "Details...=click", "Mailbox number=007", "ok"}));
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  const std::string header = Run("root", "header").out;
  EXPECT_NE(header.find("@PJL SET HOLD=BOXSTORE"), std::string::npos) << header;
  EXPECT_NE(header.find("@PJL SET BOXNUMBER=7"), std::string::npos) << header;
}

}  // namespace
