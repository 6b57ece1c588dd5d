// The About dialog's texts and logo: the version line with and without a
// product id, the version format's values put in by the dialog itself, the
// comment with its ampersands kept, the legal text by page language, the
// texts' fonts and colours, and the dialog grown to hold its logo.

#include "ui/tabs/About.h"

#include <gtest/gtest.h>

#include "pal/base/utf.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace abouttest {

class AboutTextsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_manager.AddFeature("PDLKind", {"RZL", "PS"});
    m_manager.attributes.globals["*ModelName:"] = "OT MultiOffice 4500";
    m_data.descriptionStrings = {{8303, W("Version %d.%d.%d.%d %s (%d)")},
                                 {8305, W("Release")},
                                 {8307, W("Printer driver")},
                                 {8308, W("1033")},
                                 {8309, W("Driver: ")},
                                 {26305, W("(custom)")},
                                 {26306, W("Built for: ")}};
  }
  WString Version() {
    WString text;
    EXPECT_TRUE(Otpf::GetAboutVersionText(m_data, &m_info, text, nullptr));
    return text;
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
};

TEST_F(AboutTextsTest, TheVersionLineEndsWithTheReleaseTextOrTheProductIdsNote) {
  m_info.uiMode = 3;
  EXPECT_EQ(Version(), W("Printer driver\nVersion 0.0.0.0 1033 (3) Release"));
  WString comment;
  EXPECT_TRUE(Otpf::GetAboutCommentText(m_data, comment));
  EXPECT_EQ(comment, WString()) << "no product id, no comment";

  m_manager.attributes.globals["*PDCTID:"] = "";
  EXPECT_EQ(Version(), W("Printer driver\nVersion 0.0.0.0 1033 (3) Release")) << "an empty id is none";
  m_manager.attributes.globals["*PDCTID:"] = "P-17";
  EXPECT_EQ(Version(), W("Printer driver\nVersion 0.0.0.0 1033 (3) Release (custom)"));
}

// The format is the resource's text, not the program's: its conversions
// take the dialog's values whatever they say, and a conversion too many
// shows nothing rather than reading past them.
TEST_F(AboutTextsTest, TheVersionFormatsValuesArePutInByTheDialog) {
  const DWORD numbers[4] = {6, 9, 4, 1};
  const struct {
    const char16_t* format;
    const char16_t* shown;
  } cases[] = {
      {u"V%d.%d.%d.%d %s/%d", u"V6.9.4.1 en/2"},
      {u"V%u.%02d.%x.%ld [%ls] %i%%", u"V6.9.4.1 [en] 2%"},
      {u"%s%s%s%s%s%n%n%n", u"6941en2"},
      {u"%d.%d", u"6.9"},
      {u"100%% sure %", u"100% sure %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(pal::utf::ToUtf8(c.format));
    EXPECT_EQ(Otpf::SubstituteVersionFormat(c.format, numbers, W("en"), 2), WString(c.shown));
  }
  // The line is cut to its buffer.
  m_data.descriptionStrings[8303] = WString(200, u'x');
  EXPECT_EQ(Version().size(), WString(W("Printer driver\n")).size() + 127 + WString(W(" Release")).size());
}

TEST_F(AboutTextsTest, TheCommentKeepsItsAmpersands) {
  m_manager.attributes.globals["*PDCTID:"] = "P-17";
  WString comment;
  Otpf::GetAboutCommentText(m_data, comment);
  EXPECT_EQ(comment, W("Built for: "));
  m_manager.attributes.globals["*AdditionalVersionComment:"] = "Sales & Service";
  comment.clear();
  Otpf::GetAboutCommentText(m_data, comment);
  EXPECT_EQ(comment, W("Built for: Sales && Service"));
  EXPECT_EQ(Otpf::DoubleAmpersands(W("&&a&")), W("&&&&a&&"));
}

// Without a readable driver file the PostScript text stops after its line
// break; any other language starts with two.
TEST_F(AboutTextsTest, TheLegalTextFollowsThePageLanguage) {
  WString legal;
  Otpf::GetAboutLegalText(m_data, legal);
  EXPECT_EQ(legal, W("\n\n"));
  m_manager.options["PDLKind"] = "PS";
  legal.clear();
  Otpf::GetAboutLegalText(m_data, legal);
  EXPECT_EQ(legal, W("\n"));
  WString driver = W("kept");
  EXPECT_FALSE(Otpf::GetDriverVersionText(m_data, driver));
  EXPECT_EQ(driver, W("kept"));
}

TEST_F(AboutTextsTest, TheTextsAreBlackOnlyWhenTheLogoSaysSo) {
  EXPECT_EQ(Otpf::GetLogoTextColor(m_data), RGB(255, 255, 255));
  m_manager.attributes.features[{"CorporateLogo", "*FontColor:"}] = {"Red"};
  EXPECT_EQ(Otpf::GetLogoTextColor(m_data), RGB(255, 255, 255));
  m_manager.attributes.features[{"CorporateLogo", "*FontColor:"}] = {"Black", "White"};
  EXPECT_EQ(Otpf::GetLogoTextColor(m_data), RGB(0, 0, 0));
}

TEST_F(AboutTextsTest, EachTextHasItsFontAndIsShownAtTheFirstRefresh) {
  ottest::ControlPage page;
  HWND name = page.Add(W("Static"), 0, 3801);
  m_manager.AddFeature("OpenVersions", {"On"});
  m_data.layout["TXT_D029_AboutModelName"] = {Otpf::LayoutType_StaticText, "OpenVersions", 3801, 0, ""};
  const struct {
    const char* name;
    LONG height;
    LONG weight;
    const char16_t* face;
  } cases[] = {{"TXT_D029_AboutModelName", 18, 700, u"Arial"},
               {"TXT_D029_VersionInfo", 10, 700, u"Arial"},
               {"TXT_D029_CommentInfo", 10, 700, u"MS Shell Dlg"},
               {"TXT_D029_CopyRightInfo", 10, 400, u"Arial"},
               {"TXT_D029_Other", 10, 400, u"Arial"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Otpf::CStaticText_VersionInfo text(&m_info, &m_data, page.Get(), c.name, "DLG_D029_About");
    EXPECT_EQ(text.GetFontDescription().lfHeight, c.height);
    EXPECT_EQ(text.GetFontDescription().lfWeight, c.weight);
    EXPECT_EQ(WString(text.GetFontDescription().lfFaceName), WString(c.face));
  }
  Otpf::CStaticText_VersionInfo text(&m_info, &m_data, page.Get(), "TXT_D029_AboutModelName", "DLG_D029_About");
  ASSERT_TRUE(text.Create(nullptr));
  text.Init();
  EXPECT_EQ(page.Text(3801), "OT MultiOffice 4500");
  EXPECT_NE(SendMessageW(name, WM_GETFONT, 0, 0), 0);
  m_info.permission = false;
  EXPECT_EQ(text.GetEffectiveState(), Otpf::kCtrlStateNormal);
}

// The dialog grows by the logo's overhang: 40 pixels to the right and
// the logo's depth below the item above it; OK moves by as much.
TEST_F(AboutTextsTest, ALogoBeyondTheClientAreaGrowsTheDialogAndMovesOk) {
  HWND dialog = CreateWindowExW(0, W("Static"), W("About"), WS_POPUP, 50, 50, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
  RECT client{};
  GetClientRect(dialog, &client);
  const auto child = [dialog](int id, int x, int y, int cx, int cy) {
    return CreateWindowExW(0, W("Static"), W(""), WS_CHILD | WS_VISIBLE, x, y, cx, cy, dialog,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  };
  HWND logo = child(3804, client.right - 100, 10, 140, 60);  // 40 beyond the right edge
  child(Otpf::kAboutLogoBaseItem, 10, 10, 50, 50);            // ends at 60: the logo 10 deeper
  HWND ok = child(IDOK, 200, 150, 60, 20);
  m_manager.AddFeature("CorporateLogo", {"Logo"});
  m_data.layout["BMP_D029_CORPORATELOGO"] = {Otpf::LayoutType_Bitmap, "CorporateLogo", 3804, 0, ""};
  Otpf::CBitmapCtrl_CorporationLogo control(&m_info, &m_data, dialog, "BMP_D029_CORPORATELOGO");
  ASSERT_TRUE(control.Create(nullptr));
  RECT before{};
  GetWindowRect(dialog, &before);
  control.Init();
  RECT after{};
  GetWindowRect(dialog, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left + 40);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + 10);
  RECT okRect{};
  ASSERT_TRUE(control.GetChildRect(ok, okRect));
  EXPECT_EQ(okRect.left, 240);
  EXPECT_EQ(okRect.top, 160);
  (void)logo;
  DestroyWindow(dialog);
}

}  // namespace abouttest
