// The secure-print and sample-print dialogs on the sample printers, as the
// user works in them: the user ID and the passcode they refuse, the OK that
// needs a user ID under the device's own page language, and the Cancel
// that announces the fall-back to normal printing only when it happens.

#include "ui/tabs/SecurePrint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "pal/base/machine.h"

#include "pf/model/DataQueries.h"
#include "ui/tabs/TabsTestSupport.h"

namespace secureprinttest {

constexpr int kUserIdBox = 2047;
constexpr int kPasscodeTitle = 2048;
constexpr int kPasscodeBox = 2049;

class SecurePrintDialogTest : public ottest::SampleDialogTest {
 protected:
  // Presses OK at once; true when the dialog stayed open (it is cancelled
  // then).
  bool OkStaysOpenWithoutUserId() {
    EXPECT_EQ(Data().SetOptionString("JobType", "SecurePrint"), S_OK);
    bool stayedOpen = false;
    const INT64 result = OpenDialog("DLG_D002_SecurePrint", [&](pal::ScriptedUser& user, HWND root) {
      user.PressOk(root);
      stayedOpen = !user.HasEnded(root);
      if (stayedOpen) user.PressCancel(root);
    });
    EXPECT_EQ(result, stayedOpen ? IDCANCEL : IDOK);
    return stayedOpen;
  }
  bool Shown(const char* caption) {
    const std::vector<std::string> captions = Captions();
    return std::find(captions.begin(), captions.end(), caption) != captions.end();
  }
};

// OK with an empty user ID: refused under the device's own language (the
// dialog stays open until Cancel), taken under PostScript.
TEST_F(SecurePrintDialogTest, AnEmptyUserIdStopsOkUnderTheDevicesLanguage) {
  OpenSampleSheet(ottest::kSampleDriver);
  EXPECT_TRUE(OkStaysOpenWithoutUserId());
  EXPECT_TRUE(Shown("Setting not available"));
}

TEST_F(SecurePrintDialogTest, AnEmptyUserIdPassesOkUnderPostScript) {
  OpenSampleSheet(ottest::kSamplePsDriver);
  EXPECT_FALSE(OkStaysOpenWithoutUserId());
  EXPECT_FALSE(Shown("Setting not available"));
}

// Emptying the user ID empties the passcode and disables its box and
// title; a user ID gives them back. The passcode is kept by its mask.
TEST_F(SecurePrintDialogTest, DeletingTheUserIdClearsAndDisablesThePasscode) {
  OpenSampleSheet();
  ASSERT_EQ(Data().SetOptionString("JobType", "SecurePrint"), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D002_SecurePrint",
                       [&](pal::ScriptedUser& user, HWND root) {
                         HWND id = GetDlgItem(root, kUserIdBox);
                         HWND passcode = GetDlgItem(root, kPasscodeBox);
                         HWND title = GetDlgItem(root, kPasscodeTitle);
                         EXPECT_NE(GetWindowLongPtrW(passcode, GWL_STYLE) & ES_PASSWORD, 0);
                         ASSERT_TRUE(user.Type(id, W("alice")));
                         ASSERT_TRUE(user.Type(passcode, W("1234")));
                         ASSERT_TRUE(user.PressTab(passcode));
                         EXPECT_TRUE(IsWindowEnabled(passcode));
                         EXPECT_EQ(Wide("SecurePrintPasscode"), W("1234"));
                         ASSERT_TRUE(user.Type(id, W("\b")));
                         EXPECT_FALSE(IsWindowEnabled(passcode));
                         EXPECT_FALSE(IsWindowEnabled(title));
                         EXPECT_EQ(TextOf(passcode), WString());
                         EXPECT_EQ(Wide("SecurePrintPasscode"), WString());
                         ASSERT_TRUE(user.Type(id, W("bob")));
                         EXPECT_TRUE(IsWindowEnabled(passcode));
                         EXPECT_TRUE(IsWindowEnabled(title));
                         user.PressCancel(root);
                       }),
            IDCANCEL);
}

// The user ID box: blanks only are refused, and a text counted in the
// device's bytes may not pass its maximum; the passcode needs the
// "MinDigitPasscode" characters at OK.
TEST_F(SecurePrintDialogTest, TheBoxesRefuseWhatTheDeviceCannotTake) {
  OpenSampleSheet();
  ASSERT_EQ(Data().SetOptionString("JobType", "SecurePrint"), S_OK);
  ASSERT_EQ(Data().SetOptionString("MinDigitPasscode", "6"), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D002_SecurePrint",
                       [&](pal::ScriptedUser& user, HWND root) {
                         HWND id = GetDlgItem(root, kUserIdBox);
                         ASSERT_TRUE(user.Type(id, W("    ")));
                         ASSERT_TRUE(user.PressTab(id));
                         EXPECT_EQ(GetFocus(), id);  // refused: the box keeps the focus
                         EXPECT_EQ(TextOf(id), WString());
                         ASSERT_TRUE(user.Type(id, W("al ice")));
                         ASSERT_TRUE(user.PressTab(id));
                         EXPECT_NE(GetFocus(), id);
                         HWND passcode = GetDlgItem(root, kPasscodeBox);
                         // Five characters pass the box's own limits (four to twelve) ...
                         ASSERT_TRUE(user.Type(passcode, W("12345")));
                         ASSERT_TRUE(user.PressTab(passcode));
                         EXPECT_NE(GetFocus(), passcode);
                         pal::ClearMessageBoxLog();
                         // ... but not the six passcode digits OK asks for.
                         user.PressOk(root);
                         EXPECT_FALSE(user.HasEnded(root));
                         EXPECT_TRUE(Shown("Too few characters"));
                         ASSERT_TRUE(user.Type(passcode, W("123456")));
                         user.PressOk(root);
                       }),
            IDOK);
  EXPECT_EQ(Wide("SecurePrintUserID"), W("al ice"));
  EXPECT_EQ(Wide("SecurePrintPasscode"), W("123456"));
}

// Cancel of a dialog opened without a user ID announces the return to
// normal printing only when the command that opened it makes it: not from
// the plain dialog command, which keeps the job type.
TEST_F(SecurePrintDialogTest, CancelAnnouncesTheFallBackOnlyWhenItHappens) {
  OpenSampleSheet();
  const auto cancel = [](pal::ScriptedUser& user, HWND root) { user.PressCancel(root); };
  ASSERT_EQ(Data().SetOptionString("JobType", "SecurePrint"), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D002_SecurePrint", cancel), IDCANCEL);
  EXPECT_TRUE(Shown("Settings changed"));
  EXPECT_EQ(Option("JobType"), "NormalPrint");

  pal::ClearMessageBoxLog();
  ASSERT_EQ(Data().SetOptionString("JobType", "SecurePrint"), S_OK);
  std::unique_ptr<Otpf::CDspDlg> dialog =
      Otpf::CDspCreator().CreateDialog(SheetInfo(), &Data(), true, "DLG_D002_SecurePrint");
  ASSERT_NE(dialog, nullptr);
  m_user.OnDialog(WString(), cancel);
  EXPECT_EQ(Otpf::CUICmd_OpenDlg(dialog.get(), &Data()).Execute(), IDCANCEL);
  EXPECT_FALSE(Shown("Settings changed"));
  EXPECT_EQ(Option("JobType"), "SecurePrint");

  // With a user ID at opening the job type stays, without a message.
  pal::ClearMessageBoxLog();
  ASSERT_EQ(SetOptionWide(Data(), "SecurePrintUserID", W("carol")), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D002_SecurePrint", cancel), IDCANCEL);
  EXPECT_FALSE(Shown("Settings changed"));
  EXPECT_EQ(Option("JobType"), "SecurePrint");
}

// A site that locks the job type to secure print: Cancel without a user ID
// tells of no fall-back to normal printing.
TEST_F(SecurePrintDialogTest, CancelShowsNoMessageWhenTheCustomisationLocksTheJobType) {
  m_printer = Install(W("Office"), ottest::kSampleDriver);
  const std::string path = pal::MapPath((pal::DriverDirectory() + W("\\otmf4500.dxd")).c_str());
  std::ofstream(path, std::ios::app) << "\n*CustomizedDriver: True\n*Feature: JobType\n{\n    *CustomizeFlag: NotChange\n"
                                        "    *CustomizedDefault: SecurePrint\n}\n";
  OpenInstalledSheet();
  ASSERT_EQ(Option("JobType"), "SecurePrint");
  ASSERT_EQ(Wide("SecurePrintUserID"), WString());
  EXPECT_EQ(OpenDialog("DLG_D002_SecurePrint", [](pal::ScriptedUser& user, HWND root) { user.PressCancel(root); }),
            IDCANCEL);
  EXPECT_FALSE(Shown("Settings changed"));
}

// The sample-print dialog keeps no passcode either: emptying its user ID
// empties "SecurePrintPasscode".
TEST_F(SecurePrintDialogTest, TheSamplePrintDialogTakesItsUserIdAndEmptiesThePasscode) {
  OpenSampleSheet();
  ASSERT_EQ(Data().SetOptionString("JobType", "SamplePrint"), S_OK);
  ASSERT_EQ(SetOptionWide(Data(), "SecurePrintPasscode", W("9999")), S_OK);
  EXPECT_EQ(OpenDialog("DLG_D003_SamplePrint",
                       [&](pal::ScriptedUser& user, HWND root) {
                         HWND id = user.Find(root, W("User ID:"));
                         ASSERT_NE(id, nullptr);
                         id = GetWindow(id, GW_HWNDNEXT);
                         ASSERT_TRUE(user.Type(id, W("x")));
                         ASSERT_TRUE(user.Type(id, W("\b")));
                         EXPECT_EQ(Wide("SecurePrintPasscode"), WString());
                         ASSERT_TRUE(user.Type(id, W("dave")));
                         user.PressOk(root);
                       }),
            IDOK);
  EXPECT_EQ(Wide("SecurePrintUserID"), W("dave"));
}

}  // namespace secureprinttest
