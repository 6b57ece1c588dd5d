// The creep controls: the paper type puts the creep size stored for its
// paper when the dialog opened into the creep size, at a choice and at
// every refresh, and leaves it for other papers or a size that could not
// be read; the creep margin's range is shown half a step wider than the
// limits when the box shows fewer places than its scale.

#include "ui/tabs/CreepControls.h"

#include <gtest/gtest.h>

#include "ui/controls/ControlPageTestSupport.h"
#include "ui/display/MenuTestSupport.h"

namespace creepcontrolstest {

constexpr int kComboId = 3400;
constexpr int kMarginId = 3401;
constexpr int kSpinId = 3402;

class CreepControlsTest : public ottest::ControlsTest {
 protected:
  // Builds the windows, the features and the layout that ties them together by control id. Each
  // test makes its controls itself, so it can change the stored numbers before Create reads them.
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_info.permission = true;
    m_page.Add(W("ComboBox"), CBS_DROPDOWNLIST, kComboId);
    m_page.Add(W("Edit"), 0, kMarginId);
    m_page.Add(W("msctls_updown32"), 0, kSpinId);
    m_manager.AddFeature("CreepPaperType", {"Normal", "Thick", "Coated"});
    m_manager.AddFeature("Units", {"Millimeter", "Inches", "Point"});
    m_manager.features.insert(m_manager.features.end(), {"CreepSize", "CreepMarginSize"});
    m_data.layout["CMB_D078_CreepPaperType"] = {Otpf::LayoutType_ComboBox, "CreepPaperType", kComboId, 0, ""};
    // A spin edit box needs two windows: the edit field's id comes first and the up-down control's
    // id last.
    m_data.layout["SPN_D078_CreepMarginSize"] = {Otpf::LayoutType_SpinEditBox, "CreepMarginSize", kMarginId, 0, "",
                                                 kSpinId};
    // The three sizes differ, so the value found in "CreepSize" tells which one was applied: 12
    // for normal, 30 for thick, 5 when nothing was written.
    m_data.numbers = {{"NormalPaperCreepSize", 12}, {"ThickPaperCreepSize", 30}, {"CreepSize", 5}};
  }
  // CB_SETCURSEL moves the selection without sending CBN_SELCHANGE, so the notification is built
  // by hand and given straight to the combo box.
  void Choose(Otpf::CComboBox_CreepPaperType& combo, int position) {
    SendDlgItemMessageW(m_page.Get(), kComboId, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
    Otpf::CMsgInfo msg(WM_COMMAND, MAKEWPARAM(kComboId, CBN_SELCHANGE), 0, m_page.Get());
    combo.OnSelChange(&msg);
  }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::MenuDataMgr m_data{&m_manager};
  Otui::CSystemUIInfo m_info{nullptr, nullptr, nullptr, Otui::kSheetKindDocument};
  ottest::ControlPage m_page;
};

TEST_F(CreepControlsTest, ThePaperTypeTakesTheSizeStoredWhenTheDialogOpened) {
  Otpf::CComboBox_CreepPaperType combo(&m_info, &m_data, m_page.Get(), "CMB_D078_CreepPaperType");
  ASSERT_TRUE(combo.Create(nullptr));
  m_data.numbers["ThickPaperCreepSize"] = 44;  // changed after the dialog opened
  combo.Init();
  EXPECT_EQ(m_data.numbers["CreepSize"], 12) << "the refresh applies the normal paper's size";
  Choose(combo, 1);
  EXPECT_EQ(m_manager.options["CreepPaperType"], "Thick");
  // Still 30 and not 44: the choice uses the size that Create kept and does not read the model
  // again.
  EXPECT_EQ(m_data.numbers["CreepSize"], 30);
  // 7 is none of the stored sizes, so any write for "Coated" would show.
  m_data.numbers["CreepSize"] = 7;
  Choose(combo, 2);
  EXPECT_EQ(m_data.numbers["CreepSize"], 7) << "another paper type leaves the size alone";
}

TEST_F(CreepControlsTest, ASizeThatCouldNotBeReadIsNeverApplied) {
  // Erased before Create, so the read fails there and the thick size stays marked as unknown.
  m_data.numbers.erase("ThickPaperCreepSize");
  Otpf::CComboBox_CreepPaperType combo(&m_info, &m_data, m_page.Get(), "CMB_D078_CreepPaperType");
  ASSERT_TRUE(combo.Create(nullptr));
  combo.Init();
  // Set after Init, whose refresh has already written the normal paper's 12 and would have
  // overwritten the 9.
  m_data.numbers["CreepSize"] = 9;
  Choose(combo, 1);
  EXPECT_EQ(m_data.numbers["CreepSize"], 9);
}

TEST_F(CreepControlsTest, TheMarginsRangeIsWidenedByHalfAShownStep) {
  // One bound lies on each side of zero, which shows that both move away from it: the maximum up,
  // the minimum down.
  m_manager.attributes.features[{"CreepMarginSize", "*MaxValue:"}] = {"100"};
  m_manager.attributes.features[{"CreepMarginSize", "*MinValue:"}] = {"-50"};
  const struct {
    // Only the widening is listed. It is 5 where the box shows one place fewer than its scale has,
    // and 0 where the places reach the scale and GetRange returns early.
    const char* units;
    int widenedBy;  // beyond the plain conversion
  } cases[] = {{"Millimeter", 5}, {"Inches", 5}, {"Point", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    m_manager.options["Units"] = c.units;
    Otpf::CSpinEditBox_CreepMarginSize margin(&m_info, &m_data, m_page.Get(), "SPN_D078_CreepMarginSize", 0, 10,
                                              true);
    // The base box, made with the same arguments, gives the converted bounds without widening, so
    // the test need not repeat the unit conversion.
    Otpf::CSpinEditBox_Decimal plain(&m_info, &m_data, m_page.Get(), "SPN_D078_CreepMarginSize", 0, 10, true);
    ASSERT_TRUE(margin.Create(nullptr));
    ASSERT_TRUE(plain.Create(nullptr));
    margin.Init();
    plain.Init();
    int maximum = 0;
    int minimum = 0;
    int plainMaximum = 0;
    int plainMinimum = 0;
    margin.GetRange(maximum, minimum);
    plain.GetRange(plainMaximum, plainMinimum);
    EXPECT_EQ(maximum, plainMaximum + c.widenedBy);
    EXPECT_EQ(minimum, plainMinimum - c.widenedBy);
  }
  // A bound of 0 stays.
  m_manager.options["Units"] = "Millimeter";
  // Zero is neither above nor below zero, so neither branch of the widening touches it, while the
  // maximum of 100 still becomes 105.
  m_manager.attributes.features[{"CreepMarginSize", "*MinValue:"}] = {"0"};
  Otpf::CSpinEditBox_CreepMarginSize margin(&m_info, &m_data, m_page.Get(), "SPN_D078_CreepMarginSize", 0, 10, true);
  ASSERT_TRUE(margin.Create(nullptr));
  margin.Init();
  int maximum = 0;
  int minimum = 0;
  margin.GetRange(maximum, minimum);
  EXPECT_EQ(minimum, 0);
  EXPECT_EQ(maximum, 105);
}

}  // namespace creepcontrolstest
