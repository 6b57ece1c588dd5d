// The factory's own set-up of the classes it names: the fax and
// special-pages tab overrides, the watermark editor and its sheet's list.

#include "ui/display/DspCreator.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/display/WaterMarkList.h"

namespace {

// Makes displays through the factory over a fake model, so the tests can read the options a
// display writes. One page window at most per test: `m_page` keeps the last one made and TearDown
// destroys that one.
class CreatorSetUpTest : public ottest::MachineRootTest {
 protected:
  void TearDown() override {
    // A test's services may capture locals of its body, which are gone by now.
    Otpf::SetDisplayServices({});
    if (m_page != nullptr) DestroyWindow(m_page);
    ottest::MachineRootTest::TearDown();
  }
  // A page window below a sheet window, as the tab gets it.
  HWND Page() {
    m_page = CreateWindowExW(0, W("Static"), W("page"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    return m_page;
  }
  INT_PTR Notify(Otpf::CDspBasic& display, UINT code) {
    // Page notifications are told apart by their code, so the sender stays null and the id 0.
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
  // Holds a pointer, not a copy, so the test can change the answer after the display has taken the
  // control.
  explicit CreatorCheckedCtrl(bool* valid) : Otpf::CCtrlBase(nullptr, nullptr, nullptr, "", 0), m_valid(valid) {}
  // Must succeed, or AddCtrl would delete the control and the tab would have nothing that refuses.
  bool Create(Otpf::CToolTip*) override { return true; }
  bool Validate() override { return *m_valid; }

 private:
  bool* m_valid;
};

TEST_F(CreatorSetUpTest, TheFaxTabStaysOpenWhileItsInputIsInvalid) {
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspBase> made = creator.CreateTab(&m_info, &m_dataMgr, true, "TAB_T012_Fax");
  // CreateTab returns the base type; the cast shows that the name chose the fax class and not the
  // plain tab.
  auto* fax = dynamic_cast<Otpf::CTabFax*>(made.get());
  ASSERT_NE(fax, nullptr);
  fax->AttachWnd(Page());
  bool valid = false;
  fax->AddCtrl(std::make_unique<CreatorCheckedCtrl>(&valid));
  Notify(*fax, PSN_SETACTIVE);
  EXPECT_EQ(m_manager.options["IsOpenFaxTab"], "True");
  EXPECT_EQ(m_manager.options["CurrentDisplay"], "TAB_T012_Fax");
  // 1 keeps the page open because a control refused, so the option must not yet turn to "False".
  EXPECT_EQ(Notify(*fax, PSN_KILLACTIVE), 1);
  EXPECT_EQ(m_manager.options["IsOpenFaxTab"], "True");
  valid = true;
  EXPECT_EQ(Notify(*fax, PSN_KILLACTIVE), 0);
  EXPECT_EQ(m_manager.options["IsOpenFaxTab"], "False");
}

TEST_F(CreatorSetUpTest, TheSpecialPagesTabRefreshesWhenShownAndChecksWhenLeft) {
  std::vector<std::string> calls;
  Otpf::DisplayServices services;
  services.refreshSpecialPages = [&](Otpf::IDataMgr&, Otui::CSystemUIInfo* info) {
    // Tells by address whether the tab passes on the sheet it was created with.
    calls.push_back(info == &m_info ? "refresh" : "refresh of another sheet");
  };
  services.evaluateSpecialPages = [&](Otpf::IDataMgr&) { calls.push_back("evaluate"); };
  Otpf::SetDisplayServices(services);
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspBase> made = creator.CreateTab(&m_info, &m_dataMgr, true, "TAB_T010_SpecialPages");
  auto* tab = dynamic_cast<Otpf::CTabSepcialPage*>(made.get());
  ASSERT_NE(tab, nullptr);
  tab->AttachWnd(Page());
  Notify(*tab, PSN_SETACTIVE);
  EXPECT_EQ(Notify(*tab, PSN_KILLACTIVE), 0);
  // Showing the page triggers the refresh alone and leaving it the evaluation alone, each once and
  // in this order.
  EXPECT_EQ(calls, (std::vector<std::string>{"refresh", "evaluate"}));
}

// Counts 2 names against the 3 stored by the user list below, so that the totals in the test can
// be told apart.
class CreatorPreDef : public Otpf::CWaterMarkPreDef {
 public:
  bool Contains(const WString& name) override { return name == W("Draft") || name == W("Copy"); }
  DWORD GetCount() override { return 2; }
};
class CreatorUserDef : public Otpf::CWaterMarkUserDef {
 public:
  bool Contains(const WString& name) override { return name == W("Mine"); }
  DWORD GetStoredCount() override { return 3; }
};

TEST_F(CreatorSetUpTest, TheWatermarkEditorWorksOnItsOwnSheetsList) {
  int made = 0;
  Otpf::DisplayServices services;
  services.createWaterMarkPreDef = [&made](Otpf::IDataMgr&, const std::string& feature) {
    EXPECT_EQ(feature, "WaterMarkDefaultList");
    ++made;
    return std::make_unique<CreatorPreDef>();
  };
  services.createWaterMarkUserDef = [](Otpf::IDataMgr&, const std::string& feature) {
    EXPECT_EQ(feature, "WaterMark");
    return std::make_unique<CreatorUserDef>();
  };
  Otpf::SetDisplayServices(services);
  m_manager.AddFeature("Watermark", {"None", "Mine", "Other"});
  // Must be set before the dialog is made, since creating it copies this name to "wmOldName".
  m_manager.wideOptions["wmName"] = W("Mine");
  Otpf::CDspCreator creator;
  std::unique_ptr<Otpf::CDspDlg> dialog = creator.CreateDialog(&m_info, &m_dataMgr, true, "DLG_D026_EditWatermark");
  auto* editor = dynamic_cast<Otpf::CDlgEditWatermark*>(dialog.get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(m_manager.wideOptions["wmOldName"], W("Mine"));
  EXPECT_EQ(m_manager.options["IsOpenWatermarkDialog"], "True");
  Otpf::CWaterMarkList* list = editor->GetWaterMarks();
  ASSERT_NE(list, nullptr);
  // "Mine" is known from the user list and "Draft" from the predefined one, so Exists has to
  // consult both.
  EXPECT_TRUE(list->Exists(W("Mine")));
  EXPECT_TRUE(list->Exists(W("Draft")));
  EXPECT_FALSE(list->IsUserDefined(W("Draft")));
  EXPECT_FALSE(list->Exists(W("Nothing")));
  EXPECT_EQ(list->GetUserDisplayCount(&m_dataMgr), 2u);
  // 2 predefined plus the 2 user marks on display make 4; the stored count below is 2 + 3 = 5.
  EXPECT_EQ(list->GetDisplayCount(&m_dataMgr), 4u);
  EXPECT_EQ(list->GetStoredCount(), 5u);
  // A second dialog of the sheet gets the same list; another sheet its own.
  std::unique_ptr<Otpf::CDspDlg> again = creator.CreateDialog(&m_info, &m_dataMgr, true, "DLG_D026_EditWatermark");
  EXPECT_EQ(static_cast<Otpf::CDlgEditWatermark*>(again.get())->GetWaterMarks(), list);
  Otui::CSystemUIInfo other(nullptr, nullptr, nullptr, Otui::kSheetKindDocument);
  EXPECT_NE(Otpf::CWaterMarkList::GetInstance(&other, &m_dataMgr), list);
  // Three requests but two lists: one for `m_info`, shared by both dialogs, and one for `other`.
  EXPECT_EQ(made, 2);
}

}  // namespace
