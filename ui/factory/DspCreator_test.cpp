// The factory's own set-up of the classes it names: the fax and
// special-pages tab overrides, the watermark editor and its sheet's list.

#include "ui/display/DspCreator.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/display/WaterMarkList.h"
#include "ui/factory/NamedDisplays.h"
#include "ui/settings/EditSetting.h"
#include "ui/settings/FavoriteDataCache.h"
#include "ui/tabs/TabsTestSupport.h"

namespace {

// Every test here goes the same way: the creator makes a display by name, Notify plays the
// property sheet's part, and the outcome is read from the options of m_manager. m_dataMgr takes
// the address of m_manager when it is built, so it must stay declared after it.
class CreatorSetUpTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    // The flags the displays keep while they are open, as the description
    // has them.
    m_manager.features = {"CurrentDisplay", "IsOpenFaxTab", "IsOpenWatermarkDialog", "wmOldName"};
  }
  // The services set by a test hold lambdas that refer to its local variables. Putting an empty
  // set in their place keeps them from being called after those locals are gone.
  void TearDown() override {
    Otpf::SetDisplayServices({});
    if (m_page != nullptr) DestroyWindow(m_page);
    ottest::MachineRootTest::TearDown();
  }
  // A page window below a sheet window, as the tab gets it.
  HWND Page() {
    // "Static" is a window class of the system, so nothing has to be registered. m_page holds a
    // single handle, the one TearDown destroys, so a test calls this once.
    m_page = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    return m_page;
  }
  // A property sheet sends its codes inside an NMHDR that LPARAM points to. The header may live on
  // the stack because OnMessage returns before it goes out of scope.
  INT_PTR Notify(Otpf::CDspBasic& display, UINT code) {
    NMHDR header{nullptr, 0, code};
    Otpf::CMsgInfo msg(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header), display.GetWnd());
    return display.OnMessage(&msg);
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::WritableDataMgr m_dataMgr{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  HWND m_page = nullptr;
};

// A control that refuses its input while `valid` is false.
class CreatorCheckedCtrl : public Otpf::CCtrlBase {
 public:
  // The control keeps a pointer and not a copy, so a test can still change the answer after
  // ownership of the control has moved to the tab.
  explicit CreatorCheckedCtrl(bool* valid) : Otpf::CCtrlBase(nullptr, nullptr, nullptr, "", 0), m_valid(valid) {}
  bool Create(Otpf::CToolTip*) override { return true; }
  bool Validate() override { return *m_valid; }

 private:
  bool* m_valid;
};

TEST_F(CreatorSetUpTest, TheFaxTabStaysOpenWhileItsInputIsInvalid) {
  Otpf::CDspCreator creator;
  // The result comes back as the base class; the cast below proves that the name leads to the fax
  // class and not to a plain tab. `made` stays the owner and `fax` only borrows.
  std::unique_ptr<Otpf::CDspBase> made = creator.CreateTab(&m_info, &m_dataMgr, true, "TAB_T012_Fax");
  auto* fax = dynamic_cast<Otpf::CTabFax*>(made.get());
  ASSERT_NE(fax, nullptr);
  fax->AttachWnd(Page());
  bool valid = false;
  fax->AddCtrl(std::make_unique<CreatorCheckedCtrl>(&valid));
  Notify(*fax, PSN_SETACTIVE);
  EXPECT_EQ(m_manager.options["IsOpenFaxTab"], "True");
  EXPECT_EQ(m_manager.options["CurrentDisplay"], "TAB_T012_Fax");
  // To the property sheet a non-zero answer to PSN_KILLACTIVE means that the page refuses to be
  // left. The page is then still the one shown, so its flag has to stay "True" until the second
  // attempt answers 0.
  EXPECT_EQ(Notify(*fax, PSN_KILLACTIVE), 1);
  EXPECT_EQ(m_manager.options["IsOpenFaxTab"], "True");
  valid = true;
  EXPECT_EQ(Notify(*fax, PSN_KILLACTIVE), 0);
  EXPECT_EQ(m_manager.options["IsOpenFaxTab"], "False");
}

TEST_F(CreatorSetUpTest, TheSpecialPagesTabRefreshesWhenShownAndChecksWhenLeft) {
  std::vector<std::string> calls;
  Otpf::DisplayServices services;
  // Comparing the pointer with the fixture's sheet puts a wrong sheet into the recorded text, so
  // the comparison of `calls` below fails with a readable entry.
  services.refreshSpecialPages = [&](Otpf::IDataMgr&, Otui::CSystemUIInfo* info) {
    calls.push_back(info == &m_info ? "refresh" : "refresh of another sheet");
  };
  services.evaluateSpecialPages = [&](Otpf::IDataMgr&, Otui::CSystemUIInfo* info) {
    calls.push_back(info == &m_info ? "evaluate" : "evaluate of another sheet");
  };
  bool conflict = false;
  services.checkSpecialPagesConflicts = [&](Otpf::IDataMgr&, HWND) {
    calls.push_back("check");
    // True lets the page go. `conflict` is captured by reference, so the change further down
    // reaches the services already handed over.
    return !conflict;
  };
  Otpf::SetDisplayServices(services);
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspBase> made = creator.CreateTab(&m_info, &m_dataMgr, true, "TAB_T010_SpecialPages");
  auto* tab = dynamic_cast<Otpf::CTabSpecialPage*>(made.get());
  ASSERT_NE(tab, nullptr);
  tab->AttachWnd(Page());
  Notify(*tab, PSN_SETACTIVE);
  EXPECT_EQ(Notify(*tab, PSN_KILLACTIVE), 0);
  // One list covers both notifications, so a missing, repeated or swapped call fails: the
  // evaluation has to come before the conflict check.
  EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "evaluate", "check"}));
  // A setting the new flags refuse keeps the page.
  conflict = true;
  EXPECT_NE(Notify(*tab, PSN_KILLACTIVE), 0);
}

// The sheet's data manager with the slot feature's options.
using WatermarkSheetData = ottest::WritableDataMgr;

TEST_F(CreatorSetUpTest, TheWatermarkEditorWorksOnItsOwnSheetsList) {
  // Three options give room for two user watermarks, as the count of 2 below shows: "None" is not
  // a slot.
  m_manager.AddFeature("Watermark", {"None", "Slot1", "Slot2"});
  m_manager.wideOptions["wmName"] = W("Mine");
  WatermarkSheetData data(&m_manager);
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspDlg> dialog = creator.CreateDialog(&m_info, &data, true, "DLG_D026_EditWatermark");
  auto* editor = dynamic_cast<Otpf::CDlgEditWatermark*>(dialog.get());
  ASSERT_NE(editor, nullptr);
  // Nothing has been shown or initialised yet, so both values must already be in place when
  // CreateDialog returns. The name set in "wmName" beforehand is the one kept as the old name.
  EXPECT_EQ(m_manager.wideOptions["wmOldName"], W("Mine"));
  EXPECT_EQ(m_manager.options["IsOpenWatermarkDialog"], "True");
  Otpf::CWaterMarkList* list = editor->GetWaterMarks();
  ASSERT_NE(list, nullptr);
  // The list works on the user's store of the sheet's description.
  EXPECT_FALSE(list->Exists(W("Mine")));
  // Being the sheet's current watermark name does not put "Mine" in the list; saving it does. It
  // then takes one of the two places, hence a count of 1.
  ASSERT_EQ(list->Save(data, W("Mine")), S_OK);
  EXPECT_TRUE(list->IsUserDefined(W("Mine")));
  EXPECT_FALSE(list->IsPredefined(W("Mine")));
  EXPECT_EQ(list->GetMaxUserCount(data), 2u);
  EXPECT_EQ(list->GetCount(), 1u);
  // A second dialog of the sheet gets the same list; another sheet its own.
  std::unique_ptr<Otpf::CDspDlg> again = creator.CreateDialog(&m_info, &data, true, "DLG_D026_EditWatermark");
  EXPECT_EQ(static_cast<Otpf::CDlgEditWatermark*>(again.get())->GetWaterMarks(), list);
  // This sheet is built with the same arguments as m_info, so a different list can only come from
  // its being another object.
  Otui::CSystemUIInfo other(nullptr, nullptr, nullptr, Otui::kSheetKindDocument);
  EXPECT_NE(Otpf::CWaterMarkList::GetInstance(&other, &data), list);
}

// Unlike the watermark list, the cache belongs to the dialog and not to the sheet. Both dialogs
// are alive when the pointers are compared, so equal addresses could not come from reused memory.
TEST_F(CreatorSetUpTest, TheEditSettingsDialogHasItsOwnListOfSavedSettings) {
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspDlg> first = creator.CreateDialog(&m_info, &m_dataMgr, true, "DLG_D048_EditSetting");
  std::unique_ptr<Otpf::CDspDlg> second = creator.CreateDialog(&m_info, &m_dataMgr, true, "DLG_D048_EditSetting");
  auto* dialog = dynamic_cast<Otpf::CDlgEditSetting*>(first.get());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->GetDataCache(), nullptr);
  EXPECT_NE(static_cast<Otpf::CDlgEditSetting*>(second.get())->GetDataCache(), dialog->GetDataCache());
}

// The configuration tab on the sample printer: a changed choice of showing
// the previous account entries puts the pop-up's features back to their
// defaults; an apply without a change leaves them.
class ConfigurationTabTest : public ottest::SampleDialogTest {};

// The tab compares the choice with the one it last noted: "False" at the start, "True" at the
// second apply. The third apply sees "True" again and leaves the newly entered value alone.
TEST_F(ConfigurationTabTest, AChangedChoiceResetsThePopUpOnce) {
  OpenSampleSheet();
  std::unique_ptr<Otpf::CDspBase> made = Otpf::CDspCreator().CreateTab(SheetInfo(), &Data(), true,
                                                                      "TAB_T001_Configuration");
  auto* tab = dynamic_cast<Otpf::CTabConfiguration*>(made.get());
  ASSERT_NE(tab, nullptr);
  HWND page = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  tab->AttachWnd(page);
  ASSERT_EQ(Data().SetOptionString("DisplayPreviousAccountSettings_User", "False"), S_OK);
  Otpf::CMsgInfo init(WM_INITDIALOG, 0, 0, page);
  tab->OnInitDialog(&init);
  // This is set after OnInitDialog, so what the first apply leaves in place is not affected by the
  // initialisation.
  ASSERT_EQ(Data().SetOptionString("DomainID_Popup", "corp"), S_OK);
  tab->OnApply(nullptr);
  EXPECT_EQ(Option("DomainID_Popup"), "corp");  // nothing changed
  ASSERT_EQ(Data().SetOptionString("DisplayPreviousAccountSettings_User", "True"), S_OK);
  tab->OnApply(nullptr);
  EXPECT_EQ(Option("DomainID_Popup"), "");
  ASSERT_EQ(Data().SetOptionString("DomainID_Popup", "corp"), S_OK);
  tab->OnApply(nullptr);
  EXPECT_EQ(Option("DomainID_Popup"), "corp");
  // The tab is attached to the window, so it goes first. This fixture has no m_page, which is why
  // the test destroys the window itself.
  made.reset();
  DestroyWindow(page);
}

}  // namespace
