// The layout tab's value holders over the sample family's description: the
// page-layout buttons never make a booklet themselves and keep it while the
// booklet switch is on; the image orders read as two-up orders only with
// two pages on a sheet.

#include "ui/settings/LayoutWatermarkTabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/manager/DataMgrImpl.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"

namespace {

class LayoutHoldersTest : public ottest::MachineRootTest, protected ottest::SampleManager {
 protected:
  void SetUp() override {
    ottest::MachineRootTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenManager(ottest::kSampleDriver, false));
    m_data.SetDeviceModelMgr(&Mgr());
    m_data.SetPrinter(Printer());
  }
  void TearDown() override {
    CloseManager();
    ottest::MachineRootTest::TearDown();
  }

  Otpf::CDataMgr m_data;
};

// Every button over every booklet switch and starting layout: with the
// switch on the value is "Booklet" whatever is chosen, and the buttons are
// greyed; with it off the chosen option; "Booklet" itself is no button.
TEST_F(LayoutHoldersTest, APageLayoutButtonNeverUndoesABooklet) {
  Otpf::CDspInfo_PageLayout holder(&m_data, nullptr);
  ASSERT_TRUE(holder.SetFeature("PageLayout"));
  ASSERT_EQ(holder.GetOptionCount(), 2u);
  EXPECT_EQ(holder.GetOptionKey(0), "None");
  EXPECT_EQ(holder.GetOptionKey(1), "Poster");
  EXPECT_FALSE(holder.SetFeature("PageLayout"));
  for (const char* booklet : {"Off", "On"}) {
    for (const char* start : {"None", "Booklet", "Poster"}) {
      for (int button = 0; button < 2; ++button) {
        SCOPED_TRACE(std::string("BookletLayout ") + booklet + ", from " + start + ", button " +
                     std::to_string(button));
        Set("BookletLayout", booklet);
        Set("PageLayout", start);
        holder.ReadValue();
        holder.UpdateState();
        EXPECT_EQ(holder.GetState(),
                  std::string(booklet) == "On" ? Otpf::kCtrlStateDisabled : Otpf::kCtrlStateNormal);
        // A booklet shows as the first button.
        EXPECT_EQ(holder.GetSelIndex(), std::string(start) == "Poster" ? 1u : 0u);
        holder.SelectByCtrlIndex(nullptr, button);
        const std::string chosen = button == 0 ? "None" : "Poster";
        EXPECT_EQ(Current("PageLayout"), std::string(booklet) == "On" ? "Booklet" : chosen);
      }
    }
  }
}

// The two-up texts stand for the horizontal orders with two pages on a
// sheet only; a description without them keeps the usual texts.
TEST_F(LayoutHoldersTest, TheTwoUpOrdersHaveTheirOwnTexts) {
  Otpf::CDspInfo_ImageOrder holder(&m_data, nullptr, W("Left to right"), W("Right to left"));
  Otpf::CDspInfo_ImageOrder without(&m_data, nullptr, WString(), WString());
  ASSERT_TRUE(holder.SetFeature("ImageOrder"));
  ASSERT_TRUE(without.SetFeature("ImageOrder"));
  ASSERT_EQ(holder.GetOptionCount(), 4u);
  const std::vector<WString> usual = {W("Left to right, then down"), W("Top to bottom, then right"),
                                      W("Right to left, then down"), W("Top to bottom, then left")};
  for (const char* pages : {"None", "2Up", "4Up", "6Up", "9Up", "16Up"}) {
    for (const char* booklet : {"Off", "On"}) {
      SCOPED_TRACE(std::string(pages) + ", booklet " + booklet);
      Set("MultipleUp", pages);
      Set("BookletLayout", booklet);
      std::vector<WString> expected = usual;
      if (std::string(pages) == "2Up") {
        expected[0] = W("Left to right");
        expected[2] = W("Right to left");
      }
      for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(holder.GetOptionText(i), expected[i]) << holder.GetOptionKey(i);
        EXPECT_EQ(without.GetOptionText(i), usual[i]) << without.GetOptionKey(i);
      }
    }
  }
}

}  // namespace
