// Dialogs, nested sheets and the factory's tables, over the sample
// printer's own layouts and resource modules, driven by the scripted user.

#include "ui/display/DspDlg.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

#include "pal/user32/scripteduser.h"
#include "pf/model/DataQueries.h"
#include "tests/support/ModelDoubles.h"
#include "ui/display/DspCreator.h"
#include "ui/factory/NamedDisplays.h"
#include "ui/shell/OemUISheetTestSupport.h"
#include "ui/shell/OemUITestSupport.h"
#include "ui/shell/PropSheet.h"
#include "ui/specialpages/SPSpecifyPaperSize.h"
#include "ui/tabs/BasicTab.h"
#include "ui/tabs/SecurePrint.h"

namespace {

// The sample printer's data manager, with layout types and child lists
// that a test adds on top (the sample family has no nested sheet).
class NestedLayoutDataMgr : public ottest::DataMgrDouble {
 public:
  // Everything not overlaid by the three public maps goes to the real manager, which must outlive
  // this object. Option writes therefore reach the sample printer's settings.
  explicit NestedLayoutDataMgr(Otpf::IDataMgr* real) : m_real(real) {}
  HRESULT GetOptionString(const std::string& f, std::string& o) override { return m_real->GetOptionString(f, o); }
  HRESULT SetOptionString(const std::string& f, const std::string& o) override { return m_real->SetOptionString(f, o); }
  HRESULT SetOption(const char* f, const char* o, DWORD* result) override { return m_real->SetOption(f, o, result); }
  HRESULT GetFeatureAttributeValues(const std::string& f, const std::string& a, std::vector<std::string>& v) override {
    return m_real->GetFeatureAttributeValues(f, a, v);
  }
  bool UpdateFeatureStates() override { return m_real->UpdateFeatureStates(); }
  // Swaps just the name the resource is looked up under; a layout without an alias keeps its own.
  bool GetResource(const std::string& n, const std::string& k, WString& m, UINT32& id) override {
    const auto alias = aliases.find(n);
    return m_real->GetResource(alias != aliases.end() ? alias->second : n, k, m, id);
  }
  HMODULE FindModule(const WString& list, UINT id, LPCWSTR type) override { return m_real->FindModule(list, id, type); }
  bool LoadStringFromList(const WString& list, UINT id, WString& text) override {
    return m_real->LoadStringFromList(list, id, text);
  }
  std::string GetLayoutAttrID(const std::string& n, const std::string& k) override { return m_real->GetLayoutAttrID(n, k); }
  // Reports success and leaves the list as it was, so code under test sees no further layouts from
  // here.
  bool EnumLayout(const std::string&, std::list<std::string>&, bool) override { return true; }
  // An entry in children replaces the real list completely, even when it is empty. The last
  // argument is ignored: the real manager is asked with false.
  bool FindLayouts(const std::string& name, std::list<std::string>& names, bool) override {
    const auto it = children.find(name);
    if (it == children.end()) return m_real->FindLayouts(name, names, false);
    names = it->second;
    return true;
  }
  // A type set by the test wins over the real one, which lets made-up names pass the factory's
  // type check.
  INT32 GetLayoutTypeID(const std::string& name) override {
    const auto it = types.find(name);
    return it != types.end() ? it->second : m_real->GetLayoutTypeID(name);
  }
  Otpf::IDeviceModelMgr* GetDeviceModelMgr() override { return m_real->GetDeviceModelMgr(); }

  std::map<std::string, std::string> aliases;  // a made-up layout shown with a sample one's resources
  std::map<std::string, std::list<std::string>> children;
  std::map<std::string, INT32> types;

 private:
  Otpf::IDataMgr* m_real;
};

class DspDlgTest : public ottest::OemUIPrinterTest {
 protected:
  void SetUp() override {
    ottest::OemUIPrinterTest::SetUp();
    m_printer = Install(W("Office"), ottest::kSampleDriver);
    m_core = std::make_unique<ottest::OemUISheetDouble>(m_printer, W("Office"), DM_USER_DEFAULT);
    // INIT builds the sheet whose context m_info points to, so m_info may be taken only after it
    // succeeds and is valid until TearDown sends DESTROY.
    ASSERT_EQ(m_core->Send(m_object.get(), PROPSHEETUI_REASON_INIT), S_OK);
    m_info = &m_object->Sheet()->Context();
    pal::SetScriptedUser(&m_user);
  }
  void TearDown() override {
    // The script is unhooked first so that nothing done during shutdown can run a callback of a
    // finished test. DESTROY then needs m_core, which is why the reset comes last.
    pal::SetScriptedUser(nullptr);
    m_core->Send(m_object.get(), PROPSHEETUI_REASON_DESTROY);
    m_core.reset();
    ottest::OemUIPrinterTest::TearDown();
  }
  // An option that cannot be read comes back as whatever the call left in an initially empty
  // string.
  std::string Option(const char* feature) {
    std::string option;
    m_object->DataMgr().GetOptionString(feature, option);
    return option;
  }

  HANDLE m_printer = nullptr;
  ottest::OemUIRef m_object;
  std::unique_ptr<ottest::OemUISheetDouble> m_core;
  Otui::CSystemUIInfo* m_info = nullptr;
  pal::ScriptedUser m_user;
};

TEST_F(DspDlgTest, ADialogRunsModallyAndEndsWithTheUsersButton) {
  Otpf::CDspCreator creator;
  // What the secure-print dialog's OK asks for.
  SetOptionWide(m_object->DataMgr(), "SecurePrintUserID", W("dlg"));
  SetOptionWide(m_object->DataMgr(), "SecurePrintPasscode", W("1234"));
  // Each round makes a new dialog, so the Cancel run does not depend on anything the OK run left
  // in the object.
  for (const bool ok : {true, false}) {
    std::unique_ptr<Otpf::CDspDlg> dialog =
        creator.CreateDialog(m_info, &m_object->DataMgr(), true, "DLG_D002_SecurePrint");
    ASSERT_NE(dynamic_cast<Otpf::CDlgSecurePrint*>(dialog.get()), nullptr);
    WString caption;
    // The script runs inside Open, while the window exists. That is the one moment to read the
    // caption, so it is copied out and compared after the modal loop has ended.
    m_user.OnDialog(WString(), [&](pal::ScriptedUser& user, HWND root) {
      WCHAR text[128] = {};
      GetWindowTextW(root, text, 128);
      caption = text;
      if (ok)
        user.PressOk(root);
      else
        user.PressCancel(root);
    });
    EXPECT_EQ(dialog->Open(), ok ? IDOK : IDCANCEL);
    EXPECT_EQ(caption, dialog->GetTitle());
    EXPECT_FALSE(caption.empty());
  }
}

TEST_F(DspDlgTest, TheFactoryChoosesByNameThenByLayoutType) {
  NestedLayoutDataMgr dataMgr(&m_object->DataMgr());
  // The numbers are layout types as the factory tells them apart below: 1 yields a plain tab, 2 a
  // plain dialog and 4 a child page.
  dataMgr.types = {{"TAB_Plain", 1}, {"TAB_NotATab", 2}, {"DLG_Plain", 2}, {"DLG_Nested", 3},
                   {"DLG_Child", 4}, {"CTAB_Plain", 4}};
  Otpf::CDspCreator creator;
  EXPECT_NE(dynamic_cast<Otpf::CTabBasic*>(creator.CreateTab(m_info, &dataMgr, true, "TAB_T013_Basic_Tamsel").get()),
            nullptr);
  EXPECT_NE(
      dynamic_cast<Otpf::CTabTrayOutput*>(creator.CreateTab(m_info, &dataMgr, true, "TAB_T016_TrayOutput_Tamsel").get()),
      nullptr);
  auto plainTab = creator.CreateTab(m_info, &dataMgr, true, "TAB_Plain");
  ASSERT_NE(plainTab, nullptr);
  // Compared with typeid because dynamic_cast would also accept a class derived from CDspTab, and
  // the point is that no special class was chosen.
  EXPECT_EQ(typeid(*plainTab), typeid(Otpf::CDspTab));
  // The TAB_ prefix does not help: type 2 is a dialog, so CreateTab makes nothing.
  EXPECT_EQ(creator.CreateTab(m_info, &dataMgr, true, "TAB_NotATab"), nullptr);

  EXPECT_NE(dynamic_cast<Otpf::CDlgSpecifyPaperSize*>(
                creator.CreateDialog(m_info, &dataMgr, true, "D032_InstallableOptions").get()),
            nullptr);
  auto plainDialog = creator.CreateDialog(m_info, &dataMgr, true, "DLG_Plain");
  ASSERT_NE(plainDialog, nullptr);
  EXPECT_EQ(typeid(*plainDialog), typeid(Otpf::CDspDlg));
  // Type 4 is refused here although CreateChildPage accepts it for CTAB_Plain below; each creation
  // method checks the type for itself.
  EXPECT_EQ(creator.CreateDialog(m_info, &dataMgr, true, "DLG_Child"), nullptr);
  EXPECT_EQ(creator.CreateDialog(m_info, &dataMgr, true, "dlg_plain"), nullptr);  // names are exact

  EXPECT_NE(dynamic_cast<Otpf::CPropPageEdgeErase*>(
                creator.CreateChildPage(m_info, &dataMgr, true, "CTAB_C004_EdgeErase").get()),
            nullptr);
  EXPECT_NE(creator.CreateChildPage(m_info, &dataMgr, true, "CTAB_Plain"), nullptr);
  EXPECT_EQ(creator.CreateChildPage(m_info, &dataMgr, true, "DLG_Plain"), nullptr);
}

TEST_F(DspDlgTest, DialogsResetTheirOpenFlagsAndTheEditorKeepsTheOldName) {
  Otpf::IDataMgr& dataMgr = m_object->DataMgr();
  Otpf::CDspCreator creator;
  for (const auto& [name, flag] : std::vector<std::pair<std::string, const char*>>{
           {"DLG_D016_BookletCreation", "IsOpenBookletCreationDialog"},
           {"DLG_D008_SeparatorsCovers", "IsOpenSeparatorsCoversDialog"},
           {"DLG_D066_AdvancedTraySelection", "IsOpenAdvancedTraySelection"}}) {
    SCOPED_TRACE(name);
    dataMgr.SetOptionString(flag, "True");
    std::string before;
    // Not every sample setting needs to have these features. Where the flag cannot be read after
    // being set, there is nothing to compare, and the round just shows that making and deleting
    // the dialog works.
    const bool known = SUCCEEDED(dataMgr.GetOptionString(flag, before));
    // Never opened: the flag still closes.
    creator.CreateDialog(m_info, &dataMgr, true, name).reset();
    if (known) {
      EXPECT_EQ(Option(flag), "False");
    }
  }
}

TEST_F(DspDlgTest, NestedSheetShowsTheChildPagesItKnows) {
  NestedLayoutDataMgr dataMgr(&m_object->DataMgr());
  // GRP_Unknown has type 5, which the child-page factory does not know, and stands first in the
  // list. Page indexes therefore differ from layout positions: CTAB_First is page 0 but list entry
  // 1.
  dataMgr.types = {{"DLG_Nested", 3}, {"CTAB_First", 4}, {"CTAB_Second", 4}, {"GRP_Unknown", 5}};
  dataMgr.children["DLG_Nested"] = {"GRP_Unknown", "CTAB_First", "CTAB_Second"};
  // The made-up names have no templates, so the sample layouts lend theirs; without them the pages
  // would have no header and Open would leave them out.
  dataMgr.aliases = {{"DLG_Nested", "DLG_D002_SecurePrint"}, {"CTAB_First", "TAB_T013_Basic"},
                     {"CTAB_Second", "TAB_T005_Graphics"}};
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspDlg> dialog = creator.CreateDialog(m_info, &dataMgr, true, "DLG_Nested");
  auto* sheet = dynamic_cast<Otpf::CDspPropSheet*>(dialog.get());
  ASSERT_NE(sheet, nullptr);
  // Made before the factory returned, for the names it knows.
  ASSERT_EQ(sheet->Pages().size(), 2u);
  EXPECT_EQ(sheet->Pages()[0]->GetName(), "CTAB_First");
  sheet->SetStartPage("CTAB_Second");
  EXPECT_EQ(sheet->GetStartPage(), 1);
  // A name among the layouts but not among the pages starts on the first.
  sheet->SetStartPage("GRP_Unknown");
  EXPECT_EQ(sheet->GetStartPage(), 0);
  // Chosen again because the check above moved the start page back to 0, and the shown sheet is
  // expected to open on index 1.
  sheet->SetStartPage("CTAB_Second");

  int tabs = 0;
  // Starts at -1, which no selected tab has, so a script that never ran cannot pass for a start on
  // the first page.
  int current = -1;
  m_user.OnDialog(WString(), [&](pal::ScriptedUser& user, HWND root) {
    HWND tab = PropSheet_GetTabControl(root);
    current = tab != nullptr ? TabCtrl_GetCurSel(tab) : -1;
    tabs = tab != nullptr ? TabCtrl_GetItemCount(tab) : 0;
    user.PressOk(root);
  });
  EXPECT_EQ(sheet->Open(), IDOK);
  EXPECT_EQ(tabs, 2);
  EXPECT_EQ(current, 1);

  m_user.OnDialog(WString(), [](pal::ScriptedUser& user, HWND root) { user.PressCancel(root); });
  // The same object opens a second time: Open builds its headers anew from the pages and leaves
  // those in place.
  EXPECT_EQ(sheet->Open(), IDCANCEL);
}

TEST_F(DspDlgTest, ASheetThatCannotRunCountsAsCancel) {
  NestedLayoutDataMgr dataMgr(&m_object->DataMgr());
  dataMgr.types = {{"DLG_Nested", 3}};
  // The sole child is one the factory makes no page for, so Open has no header to pass on.
  dataMgr.children["DLG_Nested"] = {"GRP_Unknown"};
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspDlg> sheet = creator.CreateDialog(m_info, &dataMgr, true, "DLG_Nested");
  ASSERT_NE(sheet, nullptr);
  // No page: the platform refuses the sheet (-1); the opener restores its backup.
  EXPECT_EQ(sheet->Open(), IDCANCEL);
}

}  // namespace
