// The input a job type needs before the sheet applies, checked on the
// sample printer: which message shows, which dialog opens and where the
// focus waits; and the store-in-mailbox dialog's own boxes.

#include "ui/tabs/JobTypeInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "pal/base/machine.h"

#include "pf/model/DataQueries.h"
#include "ui/tabs/TabsTestSupport.h"

namespace jobtypeinputtest {

constexpr int kSecureUserIdBox = 2047;
constexpr int kPasscodeBox = 2049;
constexpr int kSampleUserIdBox = 5402;
constexpr int kMailboxNumberBox = 5406;
constexpr int kMailboxPasswordBox = 5408;
constexpr int kDocNameBox = 5410;

class JobTypeInputTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
    ASSERT_EQ(Data().SetOptionString("HardDisk", "True"), S_OK);
  }
  // Runs the check; the dialog it opens is cancelled after its caption and
  // the id of the box with the focus are noted.
  bool Check(std::string& dialog, int& focus) {
    dialog.clear();
    focus = 0;
    m_user.OnDialog(WString(), [&](pal::ScriptedUser& user, HWND root) {
      dialog = pal::utf::ToUtf8(TextOf(root));
      focus = GetFocus() != nullptr ? GetDlgCtrlID(GetFocus()) : 0;
      user.PressCancel(root);
    });
    const bool passed = Otpf::CheckJobTypeInput(Data(), SheetInfo(), nullptr);
    m_user.DropDialogScenes();
    return passed;
  }
};

TEST_F(JobTypeInputTest, AMissingInputShowsItsMessageAndOpensItsDialogAtTheEmptyBox) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> set;
    bool passes;
    const char* message;  // the caption of the one message shown; null: none
    const char* dialog;
    int focus;
  };
  const Row rows[] = {
      {"normal print needs nothing", {{"JobType", "NormalPrint"}}, true, nullptr, "", 0},
      {"secure print without a user ID",
       {{"JobType", "SecurePrint"}},
       false, "Setting not available", "Secure Print", kSecureUserIdBox},
      {"a passcode of the minimum", {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"},
       {"SecurePrintPasscode", "1234"}}, true, nullptr, "", 0},
      {"a passcode one short",
       {{"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"}, {"SecurePrintPasscode", "123"}},
       false, "Too few characters", "Secure Print", kPasscodeBox},
      {"no minimum takes an empty passcode",
       {{"MinDigitPasscode", "0"}, {"JobType", "SecurePrint"}, {"SecurePrintUserID", "ann"}},
       true, nullptr, "", 0},
      {"sample print without a user ID",
       {{"Copies", "2"}, {"JobType", "SamplePrint"}},
       false, "Setting not available", "Sample Print", kSampleUserIdBox},
      {"mailbox 0 asks for the number only",
       {{"JobType", "SaveToMailBox"}, {"RetrieveDocType", "Manual"}},
       false, "Value needed", "Store in Mailbox", kMailboxNumberBox},
      {"mailbox 5 with a typed document name missing",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}, {"RetrieveDocType", "Manual"}},
       false, "Value needed", "Store in Mailbox", kDocNameBox},
      {"mailbox 5 with the document name from the application",
       {{"JobType", "SaveToMailBox"}, {"MailboxNumber", "5"}, {"RetrieveDocType", "Auto"}},
       true, nullptr, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* feature : {"SecurePrintUserID", "SecurePrintPasscode", "MailboxNumber", "RetrieveDocName"})
      ASSERT_EQ(Data().SetOptionString(feature, ""), S_OK) << feature;
    ASSERT_EQ(Data().SetOptionString("MinDigitPasscode", "4"), S_OK);
    for (const auto& [feature, option] : row.set) {
      ASSERT_EQ(Data().SetOptionString(feature, option), S_OK) << feature;
    }
    pal::ClearMessageBoxLog();
    std::string dialog;
    int focus = 0;
    EXPECT_EQ(Check(dialog, focus), row.passes);
    const std::vector<std::string> captions = Captions();
    if (row.message == nullptr) {
      EXPECT_TRUE(captions.empty()) << captions.front();
    } else {
      EXPECT_EQ(captions, std::vector<std::string>{row.message});
    }
    EXPECT_EQ(dialog, row.dialog);
    EXPECT_EQ(focus, row.focus);
  }
}

// The mailbox boxes: a stored 0 shows no number, digits with leading
// zeros store their number, anything else is refused with the stored
// number back; a password shorter than its minimum is refused and the old
// one comes back.
TEST_F(JobTypeInputTest, TheMailboxBoxesTakeDigitsAndALongEnoughPassword) {
  ASSERT_EQ(Data().SetOptionString("JobType", "SaveToMailBox"), S_OK);
  ASSERT_EQ(Data().SetOptionString("MailboxNumber", "0"), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "MailboxPassword", W("5678")), S_OK);
  const INT64 result = OpenDialog("DLG_D005_SaveToMailbox", [&](pal::ScriptedUser& user, HWND root) {
    HWND number = GetDlgItem(root, kMailboxNumberBox);
    EXPECT_EQ(TextOf(number), WString());
    ASSERT_TRUE(user.Type(number, W("007")));
    ASSERT_TRUE(user.PressTab(number));
    EXPECT_EQ(Option("MailboxNumber"), "7");
    for (const WCHAR* refused : {W("-1"), W("a"), W(" 1")}) {
      SCOPED_TRACE(pal::utf::ToUtf8(refused));
      pal::ClearMessageBoxLog();
      ASSERT_TRUE(user.Type(number, refused));
      ASSERT_TRUE(user.PressTab(number));
      EXPECT_FALSE(Captions().empty());
      EXPECT_EQ(GetFocus(), number);
      EXPECT_EQ(Option("MailboxNumber"), "7");
    }
    HWND password = GetDlgItem(root, kMailboxPasswordBox);
    EXPECT_NE(GetWindowLongPtrW(password, GWL_STYLE) & ES_PASSWORD, 0);
    pal::ClearMessageBoxLog();
    ASSERT_TRUE(user.Type(password, W("12")));
    ASSERT_TRUE(user.PressTab(password));
    EXPECT_EQ(Captions(), std::vector<std::string>{"Too few characters"});
    EXPECT_EQ(TextOf(password), W("5678"));
    EXPECT_EQ(Wide("MailboxPassword"), W("5678"));
    ASSERT_TRUE(user.Type(number, W("\b")));
    EXPECT_EQ(TextOf(number), WString());
    ASSERT_TRUE(user.PressTab(number));
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Option("MailboxNumber"), "0");
}

// Secure print as the site's customised default: under the device's own
// language, cancelling the dialog that the check opens without a user ID
// falls back to normal printing; under PostScript the dialog's Cancel only
// gives back what it changed.
class CustomisedSecurePrintTest : public ottest::SampleDialogTest {
 protected:
  // The job type after the check's dialog is cancelled without a user ID,
  // on a printer of the driver whose description makes secure print its
  // customised default.
  std::string JobTypeAfterCancel(const WCHAR* driver, const WCHAR* description) {
    m_printer = Install(W("Office"), driver);
    const std::string path = pal::MapPath((pal::DriverDirectory() + W("\\") + description).c_str());
    std::ofstream(path, std::ios::app) << "\n*CustomizedDriver: True\n*Feature: JobType\n{\n    *CustomizeFlag: DefaultOption\n"
                                          "    *CustomizedDefault: SecurePrint\n}\n";
    OpenInstalledSheet();
    EXPECT_EQ(Data().SetOptionString("HardDisk", "True"), S_OK);
    EXPECT_EQ(Data().SetOptionString("JobType", "SecurePrint"), S_OK);
    m_user.OnDialog(WString(), [](pal::ScriptedUser& user, HWND root) { user.PressCancel(root); });
    EXPECT_FALSE(Otpf::CheckJobTypeInput(Data(), SheetInfo(), nullptr));
    return Option("JobType");
  }
};

TEST_F(CustomisedSecurePrintTest, CancelFallsBackToNormalPrintUnderTheDevicesLanguage) {
  EXPECT_EQ(JobTypeAfterCancel(ottest::kSampleDriver, W("otmf4500.dxd")), "NormalPrint");
}

TEST_F(CustomisedSecurePrintTest, CancelKeepsSecurePrintUnderPostScript) {
  EXPECT_EQ(JobTypeAfterCancel(ottest::kSamplePsDriver, W("otlp3200ps.dxd")), "SecurePrint");
}

}  // namespace jobtypeinputtest
