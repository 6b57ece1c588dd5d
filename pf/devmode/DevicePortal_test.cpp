/*
 * Checks the accounting values against an installed sample printer, in both directions. The first
 * test writes through one portal, inspects the raw printer data and reads it back through a second
 * portal, whose map starts empty, so what it returns must come from the printer. The second test
 * stores raw data by hand and checks how reading treats items it cannot use.
 */
#include "pf/devmode/DevicePortal.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pf/common/PrinterData.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/MachineRoot.h"

namespace Otpf {
namespace {

class DevicePortalTest : public ottest::MachineRootTest {
 protected:
  // The printer must be installed before it can be opened by name.
  void SetUp() override {
    ASSERT_EQ(ottest::InstallSamplePrinter(W("MF")), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("MF"));
  }
  HANDLE Printer() const { return m_printer->Get(); }
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
};

TEST_F(DevicePortalTest, AccountingValuesAreWrittenAsAModeAndAFlaggedList) {
  CDevicePortal portal;
  EXPECT_FALSE(portal.SetValue(W("Duplex"), W("None")));
  ASSERT_TRUE(portal.SetValue(W("AccountMode"), W("Administrator")));
  ASSERT_TRUE(portal.SetValue(W("SpecifyJobOwnerName_Admin"), W("EnterName")));
  ASSERT_TRUE(portal.SetValue(W("HideAccountID_Admin"), W("True")));
  ASSERT_TRUE(portal.SetValue(W("AccountPopup_Admin"), W("Off")));
  ASSERT_TRUE(portal.SetValue(W("BillingID_Admin"), W("B7")));
  ASSERT_TRUE(portal.SetValue(W("JobOwnerName_Admin"), W("ann")));
  portal.WriteAccountInfo(Printer());

  // Starts at a number the portal does not write, so a read that left it alone would show.
  DWORD mode = 99;
  ASSERT_TRUE(ReadPrinterDataDword(Printer(), nullptr, W("OEMJobAccountMode"), mode));
  EXPECT_EQ(mode, 0u);
  std::vector<WString> list;
  ASSERT_TRUE(ReadPrinterDataMultiSz(Printer(), nullptr, W("OEMJobAccountInfo"), list));
  // Entries follow the table's order, not the order of the SetValue calls: "UserId" comes first
  // although the billing ID was set earlier.
  EXPECT_EQ(list, (std::vector<WString>{W("Flags=17"), W("UserId=ann"), W("ChargeUserId=B7")}));

  CDevicePortal back;
  back.ReadAccountInfo(Printer());
  WString value;
  ASSERT_TRUE(back.GetValue(W("AccountMode"), value));
  EXPECT_EQ(value, W("Administrator"));
  ASSERT_TRUE(back.GetValue(W("SpecifyJobOwnerName_Admin"), value));
  EXPECT_EQ(value, W("EnterName"));
  // Never set before writing, yet it has a value now, because the flags number covers the unset
  // features too.
  ASSERT_TRUE(back.GetValue(W("DisplayPreviousAccountSettings_Admin"), value));
  EXPECT_EQ(value, W("False"));
  ASSERT_TRUE(back.GetValue(W("BillingID_Admin"), value));
  EXPECT_EQ(value, W("B7"));
  EXPECT_FALSE(back.GetValue(W("AccountID_Admin"), value));
}

TEST_F(DevicePortalTest, AListWithoutFlagsLeavesTheFlagFeaturesUnset) {
  ASSERT_TRUE(WritePrinterDataDword(Printer(), nullptr, W("OEMJobAccountMode"), 1));
  // One usable entry, one item without an equals sign and one unknown key; the last two must be
  // skipped without ending the read.
  ASSERT_TRUE(WritePrinterDataMultiSz(Printer(), nullptr, W("OEMJobAccountInfo"),
                                      {W("AccountId=42"), W("NoEquals"), W("Unknown=x")}));
  CDevicePortal portal;
  portal.ReadAccountInfo(Printer());
  WString value;
  ASSERT_TRUE(portal.GetValue(W("AccountMode"), value));
  EXPECT_EQ(value, W("User"));
  ASSERT_TRUE(portal.GetValue(W("AccountID_Admin"), value));
  EXPECT_EQ(value, W("42"));
  EXPECT_FALSE(portal.GetValue(W("AccountPopup_Admin"), value));
  EXPECT_FALSE(portal.GetValue(W("HideAccountID_Admin"), value));
}

}  // namespace
}  // namespace Otpf
