// The watermark value holder and the preview reset over the sample family's
// description: the options follow the list, the value follows "wmName".

#include "ui/settings/WatermarkSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/manager/DataMgrImpl.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SampleManager.h"

namespace {

class WatermarkSelectionTest : public ottest::MachineRootTest, protected ottest::SampleManager {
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
  static std::vector<WString> Texts(const Otpf::CDspInfo& holder) {
    std::vector<WString> texts;
    for (UINT i = 0; i < holder.GetOptionCount(); ++i) texts.push_back(holder.GetOptionText(i));
    return texts;
  }
  WString Name() {
    WString name;
    EXPECT_EQ(Otpf::GetOptionWide(Mgr(), "wmName", name), S_OK);
    return name;
  }

  Otpf::CDataMgr m_data;
};

TEST_F(WatermarkSelectionTest, ThePreviewFollowsTheJob) {
  Set("PaperSize", "A5");
  Set("Orientation", "Landscape");
  Set("wmPreviewInColor", "Off");
  Otpf::ResetWatermarkPreviewSettings(m_data);
  EXPECT_EQ(Current("wmPreviewInColor"), "On");
  EXPECT_EQ(Current("wmPreviewPaperSize"), "A5");
  EXPECT_EQ(Current("wmPreviewOrientation"), "Landscape");
}

TEST_F(WatermarkSelectionTest, TheOptionsFollowTheListAndTheValueFollowsTheName) {
  Otpf::CWaterMarkList list(m_data);
  Otpf::CDspInfo_WaterMarkList holder(&m_data, nullptr, list);
  ASSERT_TRUE(holder.SetFeature("Watermark"));
  EXPECT_EQ(Texts(holder),
            (std::vector<WString>{W("None"), W("Confidential"), W("Draft"), W("Copy"), W("Received")}));
  EXPECT_FALSE(holder.UpdateOptionStates());

  ASSERT_EQ(list.Select(m_data, W("Draft")), S_OK);
  EXPECT_TRUE(holder.ReadValue());
  EXPECT_EQ(holder.GetSelIndex(), 2u);
  EXPECT_FALSE(holder.ReadValue());

  // A watermark saved elsewhere (the editor, another process) shows at the
  // next refresh.
  ASSERT_EQ(list.Save(m_data, W("Mine")), S_OK);
  EXPECT_TRUE(holder.UpdateOptionStates());
  EXPECT_EQ(Texts(holder).back(), W("Mine"));
  EXPECT_FALSE(holder.UpdateOptionStates());

  // Choosing makes the watermark current; the no-watermark entry clears it.
  EXPECT_TRUE(holder.SelectByCtrlIndex(nullptr, 3));
  EXPECT_EQ(Name(), W("Copy"));
  EXPECT_EQ(Current("wmAngle"), "0");
  EXPECT_FALSE(holder.SelectByCtrlIndex(nullptr, 3));
  EXPECT_TRUE(holder.SelectByCtrlIndex(nullptr, 0));
  EXPECT_EQ(Name(), WString());
  EXPECT_EQ(Current("wmAngle"), "45");

  // A name neither list holds is no watermark: cleared at the next read,
  // with the preview following the job again.
  ASSERT_EQ(list.Select(m_data, W("Mine")), S_OK);
  EXPECT_TRUE(holder.ReadValue());
  ASSERT_EQ(list.UserDefined().Delete(W("Mine")), S_OK);
  Set("Orientation", "Landscape");
  EXPECT_TRUE(holder.UpdateOptionStates());
  holder.ReadValue();
  EXPECT_EQ(holder.GetSelIndex(), 0u);
  EXPECT_EQ(Name(), WString());
  EXPECT_EQ(Current("wmPreviewOrientation"), "Landscape");
}

}  // namespace
