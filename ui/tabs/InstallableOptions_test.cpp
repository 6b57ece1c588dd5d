// The installable-options page: a double-click steps the row's equipment
// through its options with the constraint engine, for a user with
// permission and a selectable feature, and forgets the network address;
// the list scrolls only when its rows overflow; the rows show the
// equipment's name and current option; the settings choice and Defaults
// forget the address too, Defaults restoring the stored creep sizes that
// have a default and applying the description's opening settings.

#include "ui/tabs/InstallableOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pal/gdi32/recorder.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace installableoptionstest {

constexpr int kListId = 3100;
constexpr int kTitleId = 3101;
constexpr int kComboId = 3102;
constexpr char kList[] = "LST_D032_InstallableOptionList";

// Builds a page with a list, its title and a combo box over a fake device model. The layout
// entries tie control names to the window ids, so a control made with a name finds its window. A
// test fills the list with Rows, makes the control with Open, and then acts on it through window
// messages or direct calls.
class InstallableOptionsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    // Permission is granted here, so a test that needs a refusal has to take it away.
    m_info.permission = true;
    // The list starts with WS_VSCROLL, so finding the bar gone shows that the control removed it.
    m_page.Add(W("ListBox"), LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL, kListId);
    m_page.Add(W("Static"), 0, kTitleId, W("Options"));
    m_page.Add(W("ComboBox"), CBS_DROPDOWNLIST, kComboId);
    m_data.layout[kList] = {Otpf::LayoutType_ListBox, "InstallableOptionList", kListId, kTitleId, ""};
    m_data.layout["CMB_D032_SettingsToChange"] = {Otpf::LayoutType_ComboBox, "SettingsToChange", kComboId, 0, ""};
    // The first option given is the current one at the start; the tests count on this for HardDisk
    // being None and DuplexUnit being NotInstalled.
    m_manager.AddFeature("NetworkAddress", {"192.0.2.7"});
    m_manager.AddFeature("DuplexUnit", {"NotInstalled", "Installed"});
    m_manager.AddFeature("HardDisk", {"None", "Installed"});
    m_manager.AddFeature("SettingsToChange", {"Manual", "Query"});
    // The ampersand is there to show that the drawn name loses its mnemonic mark.
    m_data.displayNames["InstallableOptionList.DuplexUnit"] = W("D&uplex unit");
    m_data.displayNames["DuplexUnit.NotInstalled"] = W("Not installed");
    m_data.displayNames["DuplexUnit.Installed"] = W("Installed");
  }
  void TearDown() override {
    // The control belongs to the test body and is already destroyed here, so the page must not
    // keep its pointer.
    m_page.control = nullptr;
    ottest::ControlsTest::TearDown();
  }
  // Replaces the list's options. The old feature name is erased first, since a second call in the
  // same test would otherwise leave it in the feature list twice.
  void Rows(const std::vector<std::string>& rows) {
    m_manager.features.erase(std::remove(m_manager.features.begin(), m_manager.features.end(), "InstallableOptionList"),
                             m_manager.features.end());
    m_manager.AddFeature("InstallableOptionList", rows);
  }
  // The caller owns the control and the page keeps a bare pointer to it, which must be cleared or
  // replaced before messages arrive after the control is gone.
  std::unique_ptr<Otpf::CListBox_OptionList> Open() {
    auto list = std::make_unique<Otpf::CListBox_OptionList>(&m_info, &m_data, m_page.Get(), kList);
    EXPECT_TRUE(list->Create(nullptr));
    list->Init();
    m_page.control = list.get();
    return list;
  }
  // LB_SETCURSEL sends no notification, so the double-click command is sent by hand, in the form a
  // list box gives its parent.
  void DoubleClick(int row) {
    SendDlgItemMessageW(m_page.Get(), kListId, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(m_page.Get(), WM_COMMAND, MAKEWPARAM(kListId, LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(m_page.Item(kListId)));
  }
  bool ScrollBarShown() const {
    // ShowScrollBar sets and clears this style bit, so it tells the bar's state without any
    // drawing.
    return (GetWindowLongPtrW(m_page.Item(kListId), GWL_STYLE) & WS_VSCROLL) != 0;
  }

  // Declared before m_data, which is built with its address and is destroyed before it.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDevice};
  ottest::ControlPage m_page;
};

TEST_F(InstallableOptionsTest, ADoubleClickStepsTheRowsEquipmentAndForgetsTheAddress) {
  // DuplexUnit is put in the second row so that a click which ignored the selection and took the
  // first row would change HardDisk and fail.
  Rows({"HardDisk", "DuplexUnit"});
  auto list = Open();
  ASSERT_EQ(SendDlgItemMessageW(m_page.Get(), kListId, LB_GETCOUNT, 0, 0), 2);
  DoubleClick(1);
  EXPECT_EQ(m_manager.options["DuplexUnit"], "Installed");
  EXPECT_EQ(m_manager.options["NetworkAddress"], "");
  EXPECT_EQ(m_manager.options["HardDisk"], "None");
  // A new address is stored so that the second click has to forget it by itself.
  m_manager.options["NetworkAddress"] = "192.0.2.8";
  // With two options the step after the last one wraps: index 1 goes back to 0.
  DoubleClick(1);
  EXPECT_EQ(m_manager.options["DuplexUnit"], "NotInstalled");
  EXPECT_EQ(m_manager.options["NetworkAddress"], "");
  // Both choices went through the constraint engine, in the order of the clicks.
  EXPECT_EQ(m_data.resolved, (std::vector<std::string>{"DuplexUnit=Installed", "DuplexUnit=NotInstalled"}));
  // The update is posted, not sent, so the queue has to be emptied before it can be counted.
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_GE(m_page.updates, 1);
}

// Without permission, or on a dimmed or hidden feature, nothing changes.
TEST_F(InstallableOptionsTest, ADoubleClickLeavesAFeatureTheUserMayNotChange) {
  Rows({"DuplexUnit"});
  // The first case has a normal state and no permission, the other two have permission and a
  // blocking state, so each check is tested alone.
  const struct {
    bool permission;
    DWORD state;
  } cases[] = {{false, 0}, {true, Otpf::CST_DIMOUT}, {true, Otpf::CST_HIDE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.permission) + " " + std::to_string(c.state));
    m_info.permission = c.permission;
    m_data.handlerTable.featureCodes["DuplexUnit"] = c.state;
    auto list = Open();
    DoubleClick(0);
    EXPECT_EQ(m_manager.options["DuplexUnit"], "NotInstalled");
    EXPECT_EQ(m_manager.options["NetworkAddress"], "192.0.2.7");
    // The list dies at the end of this pass, so the page lets go of it first.
    m_page.control = nullptr;
  }
}

TEST_F(InstallableOptionsTest, TheScrollBarShowsOnlyWhenTheRowsOverflow) {
  Rows({"DuplexUnit"});
  auto one = Open();
  // The page's list is 20 pixels high: one row fits, three do not.
  ASSERT_GT(one->GetRowHeight(), 6);
  // These limits make both results certain in a height of 20. A row of at most 20 fits once, and a
  // row of at least 7 fits at most twice (20 / 7 = 2), which is fewer than three.
  ASSERT_LE(one->GetRowHeight(), 20);
  EXPECT_FALSE(ScrollBarShown());
  m_page.control = nullptr;
  Rows({"DuplexUnit", "HardDisk", "SettingsToChange"});
  auto three = Open();
  EXPECT_TRUE(ScrollBarShown());
}

TEST_F(InstallableOptionsTest, ARowShowsTheEquipmentAndItsCurrentOption) {
  Rows({"DuplexUnit"});
  // Not the first option, so the right cell has to come from the current value.
  m_manager.options["DuplexUnit"] = "Installed";
  auto list = Open();
  HDC dc = GetDC(m_page.Item(kListId));
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_LISTBOX;
  item.CtlID = kListId;
  item.itemID = 0;
  item.itemAction = ODA_DRAWENTIRE;
  item.hwndItem = m_page.Item(kListId);
  // The calls are read back from this same device context, so the item must draw on it.
  item.hDC = dc;
  item.rcItem = {0, 0, 200, 16};
  Otpf::CMsgInfo msg(WM_DRAWITEM, kListId, reinterpret_cast<LPARAM>(&item), m_page.Get());
  list->OnDrawItem(&msg);
  std::vector<WString> texts;
  std::vector<RECT> cells;
  // Only the text calls matter here; they come in drawing order, left cell first.
  for (const pal::GdiCall& call : pal::RecordedCalls(dc))
    if (call.name == "DrawTextW") {
      texts.push_back(call.text);
      cells.push_back(call.rect);
    }
  EXPECT_EQ(texts, (std::vector<WString>{W("Duplex unit"), W("Installed")}));
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].left, 1);
  EXPECT_EQ(cells[0].right, 100);
  EXPECT_EQ(cells[1].left, 101);
  EXPECT_EQ(cells[1].right, 200);
  ReleaseDC(m_page.Item(kListId), dc);
}

TEST_F(InstallableOptionsTest, ChoosingWhichSettingsToChangeForgetsTheAddress) {
  Otpf::CComboBox_SettingsToChange combo(&m_info, &m_data, m_page.Get(), "CMB_D032_SettingsToChange");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the test builds the notification itself.
  SendDlgItemMessageW(m_page.Get(), kComboId, CB_SETCURSEL, 1, 0);
  Otpf::CMsgInfo change(WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELCHANGE), 0, m_page.Get());
  combo.OnCommand(&change);
  EXPECT_EQ(m_manager.options["NetworkAddress"], "");
  // The address goes at the selection change, but the new option is looked for only after
  // CBN_SELENDOK, so both messages are needed.
  Otpf::CMsgInfo chosen(WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELENDOK), 0, m_page.Get());
  combo.OnCommand(&chosen);
  EXPECT_EQ(m_manager.options["SettingsToChange"], "Query");
}

// A creep size without a default stays; the one with a default takes it;
// the opening solution is applied in its order after the page's defaults.
TEST_F(InstallableOptionsTest, DefaultsRestoreTheCreepSizesWithADefaultAndApplyTheOpeningSolution) {
  m_manager.AddFeature("NormalPaperCreepSize", {"12"});
  m_manager.AddFeature("ThickPaperCreepSize", {"30"});
  // Only the thick size gets a default: it should go from 30 to 20 while the normal size stays at
  // 12.
  m_manager.attributes.features[{"ThickPaperCreepSize", "DefaultOption"}] = {"20"};
  // The key joins the two names that RunDefault searches the solutions with.
  m_data.solutions["AllProp.OPEN"] = {true, {{"HardDisk", "Installed"}, {"DuplexUnit", "Installed"}}};
  Otpf::CButton_DefaultOptions defaults(&m_info, &m_data, m_page.Get(), "BTN_D032_OptionsDefault", 0,
                                        "TAB_T024_InstallableOptions");
  // Called directly, so the button needs neither a window nor a layout entry on the page.
  defaults.RunDefault();
  EXPECT_EQ(m_manager.options["NetworkAddress"], "");
  EXPECT_EQ(m_manager.options["NormalPaperCreepSize"], "12");
  EXPECT_EQ(m_manager.options["ThickPaperCreepSize"], "20");
  EXPECT_EQ(m_manager.options["HardDisk"], "Installed");
  EXPECT_EQ(m_manager.options["DuplexUnit"], "Installed");
  // Only the last two writes are compared, which shows that the solution comes after the defaults
  // without fixing what those write.
  const std::vector<std::string> tail(m_data.writes.end() - 2, m_data.writes.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"HardDisk=Installed", "DuplexUnit=Installed"}));
}

}  // namespace installableoptionstest
