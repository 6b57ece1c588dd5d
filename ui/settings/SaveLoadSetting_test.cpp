// The save and load dialogs of the PostScript core on the sample LaserOffice
// 3200 PS, run modally by the scripted user: a setting saved under a name
// and loaded back, one that no longer fits asked for, an existing name
// asked for, the limit, the name checks over code pages, and the Delete
// button.

#include "ui/settings/SaveLoadSetting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pal/user32/scripteduser.h"
#include "pf/description/PrinterUserKey.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DisplayTestSupport.h"
#include "ui/display/DspCreator.h"

namespace saveloadtest {

constexpr int kSaveCombo = 7501;
constexpr int kLoadCombo = 7511;
constexpr int kSaveDelete = 7502;

WString Wide(const std::string& text) { return pal::utf::ToUtf16(text); }
std::string Narrow(const WString& text) { return pal::utf::ToUtf8(WStringView(text)); }

class SaveLoadSettingTest : public ottest::SampleSheetTest {
 protected:
  void SetUp() override {
    ottest::SampleSheetTest::SetUp();
    OpenSampleSheet(ottest::kSamplePsDriver);
    pal::SetScriptedUser(&m_user);
    pal::ClearMessageBoxLog();
  }
  void TearDown() override {
    pal::SetScriptedUser(nullptr);
    pal::ClearMessageBoxScript();
    pal::ClearMessageBoxLog();
    pal::SetAnsiCodePage(1252);
    CloseSampleSheet();
    ottest::SampleSheetTest::TearDown();
  }

  Otpf::IDataMgr* Data() { return &m_object->DataMgr(); }
  std::string Option(const char* feature) {
    std::string option;
    Data()->GetOptionString(feature, option);
    return option;
  }
  std::vector<WString> Stored() {
    Otpf::CFavoriteRegInfo names(Data()->GetPrinter());
    std::vector<WString> all;
    for (size_t i = 0; i < names.GetCount(); ++i) all.push_back(names.GetName(i));
    return all;
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (const pal::MessageBoxRecord& box : pal::MessageBoxLog()) captions.push_back(Narrow(box.caption));
    return captions;
  }

  // Runs a dialog with one scene; its result.
  INT_PTR Run(const char* name, pal::ScriptedUser::Scene scene) {
    std::unique_ptr<Otpf::CDspDlg> dialog = Otpf::CDspCreator().CreateDialog(SheetInfo(), Data(), true, name);
    EXPECT_NE(dialog, nullptr) << name;
    if (!dialog) return -1;
    m_user.OnDialog(WString(), std::move(scene));
    return dialog->Open();
  }
  // Saves under `name` through the save dialog.
  INT_PTR Save(const std::string& name) {
    return Run("DLG_D018_SaveSetting", [name](pal::ScriptedUser& user, HWND root) {
      const pal::UserOutcome typed = user.Type(user.Find(root, kSaveCombo), Wide(name));
      EXPECT_TRUE(typed) << typed.reason;
      const pal::UserOutcome pressed = user.PressOk(root);
      EXPECT_TRUE(pressed) << pressed.reason;
      // A refused OK leaves the dialog open: the scripted user then
      // cancels.
    });
  }

  pal::ScriptedUser m_user;
};

TEST_F(SaveLoadSettingTest, ASavedSettingIsLoadedBack) {
  Data()->SetOptionString("TonerSave", "On");
  ASSERT_EQ(Save("Office"), IDOK);
  EXPECT_EQ(Stored(), std::vector<WString>{W("Office")});
  Data()->SetOptionString("TonerSave", "Off");
  const INT_PTR loaded = Run("DLG_D019_LoadSetting", [](pal::ScriptedUser& user, HWND root) {
    EXPECT_TRUE(user.Select(user.Find(root, kLoadCombo), W("Office")));
    EXPECT_TRUE(user.PressOk(root));
  });
  EXPECT_EQ(loaded, IDOK);
  EXPECT_EQ(Option("TonerSave"), "On");
  EXPECT_TRUE(pal::MessageBoxLog().empty()) << Captions().front();
}

// A setting saved while tray 2 was installed, loaded once it is gone: the
// open actions take automatic selection and message 59 lists that. OK
// stores the adjusted values under the same name, Cancel keeps the stored
// ones; the sheet takes the adjusted values either way.
TEST_F(SaveLoadSettingTest, ASettingThatNoLongerFitsAsksBeforeItIsStoredAgain) {
  for (const int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    Data()->SetOptionString("TrayComposition", "2Tray");
    Data()->SetOptionString("InputBin", "Tray2");
    pal::ScriptMessageBoxAnswer(IDOK);  // over the first round's setting
    ASSERT_EQ(Save("Office"), IDOK);
    pal::ClearMessageBoxScript();
    Data()->SetOptionString("TrayComposition", "1Tray");
    Data()->SetOptionString("InputBin", "Auto");
    pal::ClearMessageBoxLog();
    pal::ScriptMessageBoxAnswer(answer);
    const INT_PTR loaded = Run("DLG_D019_LoadSetting", [](pal::ScriptedUser& user, HWND root) {
      EXPECT_TRUE(user.Select(user.Find(root, kLoadCombo), W("Office")));
      EXPECT_TRUE(user.PressOk(root));
    });
    pal::ClearMessageBoxScript();
    EXPECT_EQ(loaded, IDOK);
    EXPECT_EQ(Option("InputBin"), "Auto");
    const std::vector<pal::MessageBoxRecord> boxes = pal::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(Narrow(boxes.front().caption), "Confirm changes");
    EXPECT_NE(Narrow(boxes.front().text).find("Paper source: Auto select"), std::string::npos)
        << Narrow(boxes.front().text);
    WString stored;
    Otpf::ReadPrinterUserString(Data()->GetPrinter(), Otpf::GetFavoriteKeyPath(W("Office")), W("InputBin"), stored);
    EXPECT_EQ(stored, answer == IDOK ? W("Auto") : W("Tray2"));
  }
}

// An existing name asks (message 30): Cancel keeps the dialog open and the
// stored values, OK overwrites.
TEST_F(SaveLoadSettingTest, AnExistingNameIsOverwrittenOnlyAfterTheQuestion) {
  Data()->SetOptionString("TonerSave", "On");
  ASSERT_EQ(Save("Office"), IDOK);
  Data()->SetOptionString("TonerSave", "Off");
  pal::ScriptMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(Save("Office"), IDCANCEL);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Confirm replace"});
  SetOptionWide(*Data(), "SettingName", W("Office"));
  WString stored;
  EXPECT_TRUE(Otpf::ReadPrinterUserString(Data()->GetPrinter(), Otpf::GetFavoriteKeyPath(W("Office")), W("TonerSave"),
                                          stored) &&
              stored == W("On"));
  pal::ClearMessageBoxLog();
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(Save("Office"), IDOK);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Confirm replace"});
  stored.clear();
  Otpf::ReadPrinterUserString(Data()->GetPrinter(), Otpf::GetFavoriteKeyPath(W("Office")), W("TonerSave"), stored);
  EXPECT_NE(stored, W("On"));
}

// A name of blanks only and an empty name are refused with message 24; at
// the limit a new name is refused with message 29, an existing one saved.
TEST_F(SaveLoadSettingTest, BlankNamesAndNamesPastTheLimitAreRefused) {
  EXPECT_EQ(Save("   "), IDCANCEL);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Text too long"});
  EXPECT_TRUE(Stored().empty());

  Otpf::CDspFavoriteInfo limits(Data(), kSaveCombo, Data()->GetPrinter());
  ASSERT_EQ(limits.GetUIInfo()->GetMaxCount(), 20);
  for (int i = 1; i <= 20; ++i) {
    SetOptionWide(*Data(), "SettingName", Wide("S" + std::to_string(i)));
    ASSERT_TRUE(SUCCEEDED(Data()->SavePreservedValues(Data()->GetPrinter(), 5)));
  }
  ASSERT_EQ(Stored().size(), 20u);
  pal::ClearMessageBoxLog();
  EXPECT_EQ(Save("One more"), IDCANCEL);
  ASSERT_EQ(pal::MessageBoxLog().size(), 1u);
  EXPECT_NE(pal::MessageBoxLog()[0].text.find(W("20")), WString::npos);
  EXPECT_EQ(Stored().size(), 20u);
  pal::ScriptMessageBoxAnswer(IDOK);
  EXPECT_EQ(Save("S3"), IDOK);
}

// The name check by code page: bytes of the device's code page, or UTF-16
// units in UTF-8 mode; blanks only never.
TEST_F(SaveLoadSettingTest, TheNameCheckCountsTheDevicesUnits) {
  struct Case {
    UINT codePage;
    bool utf8;
    std::string name;
    bool accepted;
  };
  const std::string sixtyThree(63, 'a');
  // 32 characters of two bytes each in code page 932: 64 bytes, one past
  // the limit; UTF-8 mode counts 32.
  std::string doubleBytes;
  for (int i = 0; i < 32; ++i) doubleBytes += "\xE3\x81\x82";
  const Case cases[] = {
      {1252, false, sixtyThree, true}, {1252, false, sixtyThree + "b", false},
      {1252, false, "  ", false},      {1252, false, "a  ", true},
      {1252, false, "", false},        {932, false, doubleBytes, false},
      {932, false, sixtyThree, true},  {932, true, doubleBytes, true},
      {1252, true, sixtyThree, true},
  };
  HWND parent =
      CreateWindowExW(0, W("Static"), W(""), WS_OVERLAPPED, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  Otpf::CDspFavoriteInfo favorites(Data(), kSaveCombo, Data()->GetPrinter());
  for (const Case& c : cases) {
    ASSERT_TRUE(pal::SetAnsiCodePage(c.codePage));
    Data()->SetOptionString("pfsst_PJLUTF8", c.utf8 ? "On" : "Off");
    Otpf::CEditComboBox_Favorite_PS combo(SheetInfo(), Data(), parent, "CMB_D018_SaveSettingName", &favorites);
    combo.SetupNameCheck("SettingName");
    EXPECT_EQ(Otpf::IsSettingNameAcceptable(combo, Wide(c.name), true), c.accepted)
        << c.codePage << " " << c.utf8 << " " << c.name.size();
  }
  DestroyWindow(parent);
}

// Delete is dimmed until the name is a saved one; it removes the setting
// after message 36, and the list is rebuilt without it.
TEST_F(SaveLoadSettingTest, DeleteRemovesTheNamedSettingAfterTheQuestion) {
  SetOptionWide(*Data(), "SettingName", W("Gone"));
  ASSERT_TRUE(SUCCEEDED(Data()->SavePreservedValues(Data()->GetPrinter(), 5)));
  SetOptionWide(*Data(), "SettingName", W("Kept"));
  ASSERT_TRUE(SUCCEEDED(Data()->SavePreservedValues(Data()->GetPrinter(), 5)));
  int entries = -1;
  const INT_PTR result = Run("DLG_D018_SaveSetting", [&](pal::ScriptedUser& user, HWND root) {
    HWND remove = user.Find(root, kSaveDelete);
    EXPECT_FALSE(IsWindowEnabled(remove));
    EXPECT_TRUE(user.Select(user.Find(root, kSaveCombo), W("Gone")));
    pal::ScriptMessageBoxAnswer(IDCANCEL);
    EXPECT_TRUE(user.Click(remove));
    pal::ScriptMessageBoxAnswer(IDOK);
    EXPECT_TRUE(user.Click(remove));
    entries = static_cast<int>(SendMessageW(user.Find(root, kSaveCombo), CB_GETCOUNT, 0, 0));
    user.PressCancel(root);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Confirm delete", "Confirm delete"}));
  EXPECT_EQ(Stored(), std::vector<WString>{W("Kept")});
  EXPECT_EQ(entries, 2);  // "Kept" and the entry for none
}

}  // namespace saveloadtest
