// The address dialogs' fields: a typed address enables OK at once (a
// single blank counts), while OK's own state waits for a stored address;
// an e-mail address with a quote or a control character, and a web
// address that is not http or https, are refused; focus on the e-mail
// dialog's Cancel takes no check. The sample's web address dialog, opened
// as the Advanced tab opens it: OK follows the text, Cancel restores a
// stored address and switches the browser launch off when none was stored.

#include "ui/tabs/AddressDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "pal/user32/scripteduser.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"
#include "ui/tabs/TabsTestSupport.h"

namespace addressdialogstest {

// Both dialogs' layout entries use these two ids, so one page with a single field and OK button
// stands in for either dialog.
constexpr int kFieldId = 3300;
constexpr int kOkId = 3301;

TEST(WebAddress, OnlyHttpAndHttpsAddressesOfAHostAreTaken) {
  const struct {
    const char16_t* address;
    bool taken;
  } cases[] = {
      {u"http://example.com/", true},
      {u"HTTPS://example.com/a?b=c&d=e", true},
      {u"https://[2001:db8::1]:8443/", true},
      {u"http://", false},
      {u"http:///etc/passwd", false},
      {u"ftp://example.com/", false},
      {u"file:///C:/Windows/notepad.exe", false},
      {u"example.com", false},
      {u"http://example.com/\" -x", false},
      {u"http://example.com/ calc", false},
      {u"http://example.com/\r\nX", false},
      {u"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pal::utf::ToUtf8(c.address));
    EXPECT_EQ(Otpf::IsWebAddress(c.address), c.taken);
  }
  EXPECT_TRUE(Otpf::IsPlainEmailAddress(u"user@example.com"));
  // The e-mail check looks for harmful characters, not for the form of an address, so a lone blank
  // passes while a quote, a line break or a tab does not.
  EXPECT_TRUE(Otpf::IsPlainEmailAddress(u" "));
  EXPECT_FALSE(Otpf::IsPlainEmailAddress(u"user@example.com\"\r\n@PJL"));
  EXPECT_FALSE(Otpf::IsPlainEmailAddress(u"a\tb"));
}

// Puts real edit and button windows on a page and backs them with a fake device model, so the
// controls can be tested without the sample printer's dialogs.
class AddressDialogsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    m_page.Add(W("Edit"), ES_AUTOHSCROLL, kFieldId);
    m_page.Add(W("Button"), BS_PUSHBUTTON, kOkId, W("OK"));
    m_page.Add(W("Button"), BS_PUSHBUTTON, Otpf::kEmailCancelCtrlId, W("Cancel"));
    m_manager.features = {"EMailAddress", "SpecifyURL", "OpenAddress"};
    // The limit is given as text, the way the model's attributes deliver it.
    m_manager.attributes.features[{"EMailAddress", "*MaxLength:"}] = {"64"};
    m_manager.attributes.features[{"SpecifyURL", "*MaxLength:"}] = {"255"};
    m_data.layout["EDT_D027_EMailAddress"] = {Otpf::LayoutType_EditBox, "EMailAddress", kFieldId, 0, ""};
    // OK is bound to "OpenAddress", not to the address feature; its handler names the feature
    // whose text it waits for.
    m_data.layout["BTN_D027_OK"] = {Otpf::LayoutType_PushButton, "OpenAddress", kOkId, 0, ""};
    m_data.layout["EDT_D075_SpecifyURL"] = {Otpf::LayoutType_EditBox, "SpecifyURL", kFieldId, 0, ""};
    m_data.layout["BTN_D075_OK"] = {Otpf::LayoutType_PushButton, "OpenAddress", kOkId, 0, ""};
    // The scripted user and the message box log are shared beyond this fixture, so the previous
    // user is kept for TearDown and the log starts empty.
    m_previousUser = pal::SetScriptedUser(&m_user);
    pal::ClearMessageBoxLog();
  }
  void TearDown() override {
    // The field is a local of the test body and is already destroyed here, so the page must drop
    // its pointer before the base class tears down.
    m_page.control = nullptr;
    pal::SetScriptedUser(m_previousUser);
    pal::ClearMessageBoxLog();
    ottest::ControlsTest::TearDown();
  }
  // Replaces the whole text, then sends EN_UPDATE to the page explicitly, which is the
  // notification that leads to the field's OnEditUpdate.
  void Type(const WCHAR* text) {
    SetDlgItemTextW(m_page.Get(), kFieldId, text);
    SendMessageW(m_page.Get(), WM_COMMAND, MAKEWPARAM(kFieldId, EN_UPDATE),
                 reinterpret_cast<LPARAM>(m_page.Item(kFieldId)));
  }
  bool OkEnabled() const { return IsWindowEnabled(m_page.Item(kOkId)) != FALSE; }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
  pal::ScriptedUser m_user;
  pal::ScriptedUser* m_previousUser = nullptr;
};

TEST_F(AddressDialogsTest, ABlankEnablesOkAtOnceWhileItsOwnStateWaitsForAStoredAddress) {
  Otpf::CEditBox_EmailAddress field(&m_info, &m_data, m_page.Get(), "EDT_D027_EMailAddress");
  ASSERT_TRUE(field.Create(nullptr));
  field.Init();
  Otpf::CButton_EmailAddressOk ok(&m_info, &m_data, m_page.Get(), "BTN_D027_OK", 0, "DLG_D027");
  ASSERT_TRUE(ok.Create(nullptr));
  ok.Init();
  m_page.control = &field;
  EXPECT_FALSE(OkEnabled());
  Type(W(" "));
  EXPECT_TRUE(OkEnabled());
  // The field enables the OK window directly, without going through the button object, so the
  // window and GetState differ until an address is stored.
  EXPECT_EQ(ok.GetState(), Otpf::kCtrlStateDisabled);  // nothing stored yet
  Type(W(""));
  EXPECT_FALSE(OkEnabled());
}

TEST_F(AddressDialogsTest, TypingAndDeletingAWebAddressFollowsWithOk) {
  Otpf::CEditBox_URL field(&m_info, &m_data, m_page.Get(), "EDT_D075_SpecifyURL");
  ASSERT_TRUE(field.Create(nullptr));
  field.Init();
  m_page.control = &field;
  // No button object is created in this test, so the window is disabled by hand to make the change
  // visible.
  EnableWindow(m_page.Item(kOkId), FALSE);
  // One letter is no web address, yet it enables OK: typing tests for text, and the form is judged
  // when the field is validated.
  Type(W("h"));
  EXPECT_TRUE(OkEnabled());
  Type(W(""));
  EXPECT_FALSE(OkEnabled());
}

// A refused address is not stored: the box says why and keeps the last
// address it took.
TEST_F(AddressDialogsTest, AnAddressThatCouldEscapeItsFieldIsRefused) {
  const struct {
    const char* name;
    const char* feature;
    const WCHAR* typed;
    bool taken;
  } cases[] = {{"EDT_D027_EMailAddress", "EMailAddress", W("user@example.com"), true},
               {"EDT_D027_EMailAddress", "EMailAddress", W("user\"@example.com"), false},
               {"EDT_D075_SpecifyURL", "SpecifyURL", W("https://example.com/"), true},
               {"EDT_D075_SpecifyURL", "SpecifyURL", W(""), true},
               {"EDT_D075_SpecifyURL", "SpecifyURL", W("file:///C:/x.exe"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(pal::utf::ToUtf8(c.typed));
    // A stored address is put in place before each field is created, so every case starts from the
    // same value.
    m_manager.options[c.feature] = "kept";
    std::unique_ptr<Otpf::CEditBoxSBCS> field;
    if (std::string(c.feature) == "EMailAddress")
      field = std::make_unique<Otpf::CEditBox_EmailAddress>(&m_info, &m_data, m_page.Get(), c.name);
    else
      field = std::make_unique<Otpf::CEditBox_URL>(&m_info, &m_data, m_page.Get(), c.name);
    ASSERT_TRUE(field->Create(nullptr));
    field->Init();
    // The page points to this turn's field and is cleared at the end of the turn, before the
    // unique_ptr destroys it.
    m_page.control = field.get();
    pal::ClearMessageBoxLog();
    Type(c.typed);
    EXPECT_EQ(field->Validate(), c.taken);
    // A taken address shows no message and a refused one exactly one, so a second message for the
    // same refusal would fail here too.
    EXPECT_EQ(pal::MessageBoxLog().size(), c.taken ? 0u : 1u);
    m_page.control = nullptr;
  }
}

TEST_F(AddressDialogsTest, TheEmailFieldTakesNoCheckWhenTheFocusGoesToCancel) {
  Otpf::CEditBox_EmailAddress field(&m_info, &m_data, m_page.Get(), "EDT_D027_EMailAddress");
  ASSERT_TRUE(field.Create(nullptr));
  field.Init();
  // With the focus in the field its checks apply. ValidateOnApply then moves the focus to Cancel,
  // and that move alone turns IsCancelPending to true.
  SetFocus(m_page.Item(kFieldId));
  EXPECT_FALSE(field.IsCancelPending());
  EXPECT_TRUE(field.ValidateOnApply());
  EXPECT_EQ(GetFocus(), m_page.Item(Otpf::kEmailCancelCtrlId));
  EXPECT_TRUE(field.IsCancelPending());
}

// Runs the web address dialog on the sample printer's data, where the stored options can be read
// back after it closes.
class WebAddressDialogTest : public ottest::SampleDialogTest {
 protected:
  static constexpr int kAddressId = 6632;

  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
  }
  // Opened as the Advanced tab's button opens it.
  INT64 OpenWebAddress(const std::function<void(pal::ScriptedUser&, HWND)>& scene) {
    std::unique_ptr<Otpf::CDspDlg> dialog =
        Otpf::CDspCreator().CreateDialog(SheetInfo(), &Data(), true, "DLG_D075_EnterURL");
    // ASSERT_NE cannot be used in a function that returns a value. The 0 returned instead is
    // neither IDOK nor IDCANCEL, so the caller's check fails as well.
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return 0;
    // The scene is registered before the dialog runs, because the call below returns only once the
    // dialog has been closed.
    m_user.OnDialog(WString(), scene);
    return Otpf::RunTreeTabDialogCommand(dialog.get(), &Data(), "DLG_D075_EnterURL");
  }
};

// The three openings share one set of data and depend on their order: the address that OK stores
// in the second is the one Cancel brings back in the third.
TEST_F(WebAddressDialogTest, CancelRestoresTheAddressOrSwitchesTheBrowserOffWithoutOne) {
  // The launch starts as "On" so that the switch to "Off" can be seen; it is set again before the
  // second opening because the first has switched it off.
  ASSERT_EQ(Data().SetOptionString("LaunchWebBrowser", "On"), S_OK);
  ASSERT_EQ(Wide("SpecifyURL"), WString());
  // Never stored: typed and cancelled, the browser launch goes off.
  EXPECT_EQ(OpenWebAddress([](pal::ScriptedUser& user, HWND root) {
              HWND ok = GetDlgItem(root, IDOK);
              EXPECT_FALSE(IsWindowEnabled(ok));
              ASSERT_TRUE(user.Type(GetDlgItem(root, kAddressId), W("https://example.com/")));
              // OK follows the typed text although nothing is stored yet, and Cancel must still
              // discard that text.
              EXPECT_TRUE(IsWindowEnabled(ok));
              user.PressCancel(root);
            }),
            IDCANCEL);
  EXPECT_EQ(Wide("SpecifyURL"), WString());
  EXPECT_EQ(Option("LaunchWebBrowser"), "Off");

  // OK keeps the address as typed.
  ASSERT_EQ(Data().SetOptionString("LaunchWebBrowser", "On"), S_OK);
  EXPECT_EQ(OpenWebAddress([](pal::ScriptedUser& user, HWND root) {
              ASSERT_TRUE(user.Type(GetDlgItem(root, kAddressId), W("https://example.com/a")));
              user.PressOk(root);
            }),
            IDOK);
  EXPECT_EQ(Wide("SpecifyURL"), WString(W("https://example.com/a")));
  EXPECT_EQ(Option("LaunchWebBrowser"), "On");

  // Stored, then cleared and cancelled: the address comes back and the
  // browser launch stays.
  EXPECT_EQ(OpenWebAddress([](pal::ScriptedUser& user, HWND root) {
              ASSERT_TRUE(user.Type(GetDlgItem(root, kAddressId), W("\b")));  // the whole text deleted
              // Clearing the field disables OK even though an address is stored, which leaves
              // Cancel as the way out in this scene.
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(root, IDOK)));
              user.PressCancel(root);
            }),
            IDCANCEL);
  EXPECT_EQ(Wide("SpecifyURL"), WString(W("https://example.com/a")));
  EXPECT_EQ(Option("LaunchWebBrowser"), "On");
}

}  // namespace addressdialogstest
