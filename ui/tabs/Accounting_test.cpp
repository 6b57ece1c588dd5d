// The accounting dialog on the sample printer: the accounting tool offered
// only with its server, the names and passwords its boxes and its OK take,
// the user-mode Defaults, and the login name cut at a whole character.

#include "ui/tabs/Accounting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pf/common/UserName.h"
#include "pf/model/DataQueries.h"
#include "tests/support/PrintTimeDoubles.h"
#include "ui/tabs/TabsTestSupport.h"

namespace accountingtest {

constexpr int kSystemBox = 5424;
constexpr int kOwnerChoiceBox = 5426;
constexpr int kOwnerBox = 5428;
constexpr int kBillingBox = 5436;
constexpr int kBillingPasswordTitle = 5437;
constexpr int kBillingPasswordBox = 5438;
constexpr int kDefaultsButton = 3033;

class AccountingDialogTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
  }
  bool Shown(const char* caption) {
    const std::vector<std::string> captions = Captions();
    return std::find(captions.begin(), captions.end(), caption) != captions.end();
  }
  static std::vector<WString> Items(HWND combo) {
    std::vector<WString> items;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[100] = {};
      SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
};

// "Accounting tool" is offered only with the feature set "OT" and the
// tool's server registered; without the server a stored "UseTool" reads
// "None" once the dialog opens.
TEST_F(AccountingDialogTest, TheToolIsOfferedOnlyWithItsServer) {
  struct Row {
    const char* name;
    bool server;
    bool listed;
  };
  for (const Row& row : {Row{"without the server", false, false}, Row{"with the server", true, true}}) {
    SCOPED_TRACE(row.name);
    ottest::CredentialComponentFake server;
    if (row.server) {
      ASSERT_TRUE(server.Register());
    }
    ASSERT_EQ(Data().SetOptionString("pfsst_FeatureSet", "OT"), S_OK);
    ASSERT_EQ(Data().SetOptionString("AccountingSystem", "UseTool"), S_OK);
    bool listed = false;
    OpenDialog("DLG_D001_Accounting", [&](pal::ScriptedUser& user, HWND root) {
      const std::vector<WString> items = Items(GetDlgItem(root, kSystemBox));
      listed = std::find(items.begin(), items.end(), W("Accounting tool")) != items.end();
      EXPECT_EQ(Option("AccountingSystem"), row.server ? "UseTool" : "None");
      user.PressCancel(root);
    });
    EXPECT_EQ(listed, row.listed);
  }
}

// A billing password shorter than "MinDigitPasscode" passes the box when
// it is left, and is refused by OK; names of blanks only are refused, a
// blank between letters is not.
TEST_F(AccountingDialogTest, TheBoxesAndOkCheckNamesAndPasswords) {
  ASSERT_EQ(Data().SetOptionString("AccountMode", "User"), S_OK);
  ASSERT_EQ(Data().SetOptionString("SpecifyJobOwnerName_User", "EnterName"), S_OK);
  ASSERT_EQ(Data().SetOptionString("MinDigitPasscode", "12"), S_OK);
  const INT64 result = OpenDialog("DLG_D001_Accounting", [&](pal::ScriptedUser& user, HWND root) {
    HWND owner = GetDlgItem(root, kOwnerBox);
    ASSERT_TRUE(user.Type(owner, W("   ")));
    ASSERT_TRUE(user.PressTab(owner));
    EXPECT_EQ(GetFocus(), owner);
    ASSERT_TRUE(user.Type(owner, W("ann lee")));
    ASSERT_TRUE(user.PressTab(owner));
    EXPECT_NE(GetFocus(), owner);

    HWND billing = GetDlgItem(root, kBillingBox);
    HWND password = GetDlgItem(root, kBillingPasswordBox);
    ASSERT_TRUE(user.Type(billing, W("b1")));
    EXPECT_TRUE(IsWindowEnabled(password));
    ASSERT_TRUE(user.Type(billing, W("\b")));
    EXPECT_FALSE(IsWindowEnabled(password));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(root, kBillingPasswordTitle)));
    ASSERT_TRUE(user.Type(billing, W("b1")));
    ASSERT_TRUE(user.Type(password, W("12345678901")));
    pal::ClearMessageBoxLog();
    ASSERT_TRUE(user.PressTab(password));
    EXPECT_NE(GetFocus(), password);
    EXPECT_TRUE(Captions().empty());
    user.PressOk(root);
    EXPECT_FALSE(user.HasEnded(root));
    EXPECT_TRUE(Shown("Too few characters"));
    ASSERT_TRUE(user.Type(password, W("123456789012")));
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Wide("JobOwnerName_User"), W("ann lee"));
  EXPECT_EQ(Wide("BillingIDPassword_User"), W("123456789012"));
}

// While the job owner is the login name, the owner box shows that name and
// cannot be typed in; choosing to enter a name makes it the box of the
// account mode's own name.
TEST_F(AccountingDialogTest, TheOwnerBoxShowsTheLoginNameUntilANameIsEntered) {
  ASSERT_EQ(Data().SetOptionString("AccountMode", "User"), S_OK);
  ASSERT_EQ(Option("SpecifyJobOwnerName_User"), "LoginName");
  WString login;
  ASSERT_TRUE(Otpf::GetCurrentUserName(login));
  const INT64 result = OpenDialog("DLG_D001_Accounting", [&](pal::ScriptedUser& user, HWND root) {
    HWND owner = GetDlgItem(root, kOwnerBox);
    EXPECT_EQ(TextOf(owner), login);
    EXPECT_NE(GetWindowLongPtrW(owner, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_FALSE(user.Type(owner, W("x")));
    ASSERT_TRUE(user.Select(GetDlgItem(root, kOwnerChoiceBox), W("Enter a name")));
    EXPECT_EQ(GetWindowLongPtrW(owner, GWL_STYLE) & ES_READONLY, 0);
    EXPECT_EQ(TextOf(owner), WString());
    ASSERT_TRUE(user.Type(owner, W("ann")));
    user.PressOk(root);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Option("SpecifyJobOwnerName_User"), "EnterName");
  EXPECT_EQ(Wide("JobOwnerName_User"), W("ann"));
}

// In user mode without the administrator's right, Defaults stays usable
// and resets the user's own settings only.
TEST_F(AccountingDialogTest, UserModeDefaultsLeaveTheAdministratorsSettings) {
  SheetInfo()->permission = false;
  ASSERT_EQ(Data().SetOptionString("AccountMode", "User"), S_OK);
  ASSERT_EQ(Data().SetOptionString("AccountingSystem", "None"), S_OK);
  ASSERT_EQ(Data().SetOptionString("HideJobOwnerName_Admin", "True"), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "JobOwnerName_Admin", W("root")), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "BillingIDPassword_Admin", W("secret")), S_OK);
  ASSERT_EQ(Data().SetOptionString("HideJobOwnerName_User", "True"), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "JobOwnerName_User", W("ann")), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "DomainID_User", W("office")), S_OK);
  const INT64 result = OpenDialog(
      "DLG_D001_Accounting",
      [&](pal::ScriptedUser& user, HWND root) {
        HWND defaults = GetDlgItem(root, kDefaultsButton);
        ASSERT_TRUE(IsWindowEnabled(defaults));
        ASSERT_TRUE(user.Click(defaults));
        user.PressOk(root);
      },
      false);
  EXPECT_EQ(result, IDOK) << ::testing::PrintToString(Captions());
  EXPECT_EQ(Option("HideJobOwnerName_User"), "False");
  EXPECT_EQ(Wide("JobOwnerName_User"), WString());
  EXPECT_EQ(Wide("DomainID_User"), WString());
  EXPECT_EQ(Option("AccountingSystem"), "None");
  EXPECT_EQ(Option("HideJobOwnerName_Admin"), "True");
  EXPECT_EQ(Wide("JobOwnerName_Admin"), W("root"));
  EXPECT_EQ(Wide("BillingIDPassword_Admin"), W("secret"));
}

// The login name is cut to the box's limit: whole UTF-16 characters, or
// whole characters of the ANSI code page, never a lead byte without its
// trail byte.
TEST(CutLoginNameTest, CutsAtAWholeCharacter) {
  ASSERT_TRUE(pal::SetAnsiCodePage(932));
  struct Row {
    const WCHAR* name;
    int limit;
    bool utf8;
    const WCHAR* cut;
  };
  const Row rows[] = {
      {W("\u5c71\u7530\u592a\u90ce"), 5, false, W("\u5c71\u7530")},  // 2 + 2 bytes; the third would need 6
      {W("\u5c71\u7530\u592a\u90ce"), 6, false, W("\u5c71\u7530\u592a")},
      {W("ab\u5c71"), 3, false, W("ab")},
      {W("ab\u5c71"), 4, false, W("ab\u5c71")},
      {W("\u5c71\u7530\u592a\u90ce"), 3, true, W("\u5c71\u7530\u592a")},
      {W("a\U0001F600b"), 2, true, W("a")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(pal::utf::ToUtf8(row.name) + " " + std::to_string(row.limit));
    EXPECT_EQ(Otpf::CutLoginName(row.name, row.limit, row.utf8), WString(row.cut));
  }
  pal::SetAnsiCodePage(1252);
}

}  // namespace accountingtest
