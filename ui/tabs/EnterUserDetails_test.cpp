// The account pop-up on the sample printer: names and IDs masked by the
// account mode's settings, the defaults it may start from, and the OK that
// waits for the name or ID the account asks for.

#include "ui/tabs/EnterUserDetails.h"

#include <gtest/gtest.h>

#include "pf/model/DataQueries.h"
#include "ui/tabs/TabsTestSupport.h"

namespace enteruserdetailstest {

constexpr int kOwnerBox = 5412;
constexpr int kDomainBox = 5416;
constexpr int kAccountBox = 5418;
constexpr int kBillingBox = 5420;
constexpr int kBillingPasswordBox = 5422;

class EnterUserDetailsTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
  }
  static WCHAR Mask(HWND root, int id) {
    return static_cast<WCHAR>(SendMessageW(GetDlgItem(root, id), EM_GETPASSWORDCHAR, 0, 0));
  }
};

// The user mode's settings hide the name, the domain and the billing ID,
// and leave the account ID shown.
TEST_F(EnterUserDetailsTest, TheBoxesAreMaskedByTheAccountMode) {
  struct Row {
    const char* mode;
    WCHAR name;
    WCHAR account;
  };
  for (const Row& row : {Row{"User", u'*', 0}, Row{"Administrator", 0, u'*'}}) {
    SCOPED_TRACE(row.mode);
    ASSERT_EQ(Data().SetOptionString("AccountMode", row.mode), S_OK);
    ASSERT_EQ(Data().SetOptionString("HideJobOwnerName_User", "True"), S_OK);
    ASSERT_EQ(Data().SetOptionString("HideAccountID_User", "False"), S_OK);
    ASSERT_EQ(Data().SetOptionString("HideJobOwnerName_Admin", "False"), S_OK);
    ASSERT_EQ(Data().SetOptionString("HideAccountID_Admin", "True"), S_OK);
    OpenDialog("DLG_D030_EnterUserDetails", [&](pal::ScriptedUser& user, HWND root) {
      EXPECT_EQ(Mask(root, kOwnerBox), row.name);
      EXPECT_EQ(Mask(root, kDomainBox), row.name);
      EXPECT_EQ(Mask(root, kBillingBox), row.name);
      EXPECT_EQ(Mask(root, kAccountBox), row.account);
      user.PressCancel(root);
    });
  }
}

// Which name or ID the account needs decides when OK may be pressed.
TEST_F(EnterUserDetailsTest, OkWaitsForWhatTheAccountAsksFor) {
  // Department and billing ID with no account ID asked: the billing ID is
  // needed; typing and deleting it disables its password again.
  ASSERT_EQ(Data().SetOptionString("AccountIDSelection", "UseAll"), S_OK);
  ASSERT_EQ(Data().SetOptionString("SelectAccountingID", "None"), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D030_EnterUserDetails",
                       [&](pal::ScriptedUser& user, HWND root) {
                         EXPECT_EQ(Option("AccountSpecify"), "BillingID");
                         HWND ok = GetDlgItem(root, IDOK);
                         HWND billing = GetDlgItem(root, kBillingBox);
                         EXPECT_FALSE(IsWindowEnabled(ok));
                         ASSERT_TRUE(user.Type(billing, W("b")));
                         EXPECT_TRUE(IsWindowEnabled(ok));
                         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(root, kBillingPasswordBox)));
                         ASSERT_TRUE(user.Type(billing, W("\b")));
                         EXPECT_FALSE(IsWindowEnabled(ok));
                         EXPECT_FALSE(IsWindowEnabled(GetDlgItem(root, kBillingPasswordBox)));
                         ASSERT_TRUE(user.Type(billing, W("b7")));
                         // An enabled billing password needs its digits.
                         ASSERT_TRUE(user.Type(GetDlgItem(root, kBillingPasswordBox), W("1234")));
                         user.PressOk(root);
                       }),
            IDOK)
      << ::testing::PrintToString(Captions());
  EXPECT_EQ(Wide("BillingID_Popup"), W("b7"));

  // The job owner with the account ID asked for: no name is needed.
  ASSERT_EQ(Data().SetOptionString("AccountIDSelection", "AccountID"), S_OK);
  ASSERT_EQ(Data().SetOptionString("AccountSpecify", "JobOwner"), S_OK);
  ASSERT_EQ(Data().SetOptionString("SelectAccountingID", "AccountID"), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "JobOwnerName_Popup", WString()), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D030_EnterUserDetails",
                       [&](pal::ScriptedUser& user, HWND root) {
                         EXPECT_TRUE(IsWindowEnabled(GetDlgItem(root, IDOK)));
                         user.PressOk(root);
                       }),
            IDOK);
}

// Without the previous entries the pop-up starts from each feature's one
// default.
TEST_F(EnterUserDetailsTest, ThePopupMayStartFromTheDefaults) {
  ASSERT_EQ(Data().SetOptionString("AccountMode", "User"), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "AccountID_Popup", W("old")), S_OK);
  for (const char* previous : {"True", "False"}) {
    SCOPED_TRACE(previous);
    ASSERT_EQ(Data().SetOptionString("DisplayPreviousAccountSettings_User", previous), S_OK);
    WString shown;
    OpenDialog("DLG_D030_EnterUserDetails", [&](pal::ScriptedUser& user, HWND root) {
      shown = TextOf(GetDlgItem(root, kAccountBox));
      user.PressOk(root);
    });
    EXPECT_EQ(shown, std::string(previous) == "True" ? W("old") : WString());
  }
}

}  // namespace enteruserdetailstest
