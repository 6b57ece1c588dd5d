// The status icons' tips: which icons show a tip, the lines each holds and
// where the tools lie; and the output-bin text that follows the finisher.

#include "ui/tabs/FinishingBitmapTT.h"

#include <gtest/gtest.h>

#include <string>

#include "pal/base/utf.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/tabs/FinishingBitmap.h"
#include "ui/tabs/OutputBinText.h"

namespace finishingtipstest {

class FinishingTipsTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_data.descriptionStrings[26300] = W(": ");
    m_data.descriptionStrings[26301] = W("\n");
    m_data.descriptionStrings[26302] = W("On");
    m_data.descriptionStrings[20510] = W("Header/footer");
    for (const char* feature :
         {"Orientation", "ImageRotation", "Collate", "OHPInsertEnabled", "AddFrontCover", "AddBackCover",
          "InsertSeparators", "BannerSheet", "Watermark", "FormOverlay", "StapleInMenu", "PunchHoleInMenu",
          "EnableMixSizePrint", "FoldingType", "ZFoldHalfSheet"})
      m_data.displayNames[feature] = pal::utf::ToUtf16(feature);
    for (const char* option :
         {"Orientation.Portrait", "Collate.On", "AddFrontCover.On", "AddBackCover.On", "StapleInMenu.Staple1",
          "ZFoldHalfSheet.On", "FormOverlay.On", "PunchHoleInMenu.2Hole"}) {
      const std::string name(option);
      m_data.displayNames[name] = pal::utf::ToUtf16(name.substr(name.find('.') + 1));
    }
    Set("Orientation", "Portrait");
    Set("ImageRotation", "Off");
    Set("Collate", "On");
    Set("StapleInMenu", "Off");
    Set("PunchHoleInMenu", "None");
    Set("EnableMixSizePrint", "False");
    Set("FoldingType", "Off");
    Set("ZFoldHalfSheet", "Off");
    Set("BannerSheet", "None");
    m_manager.AddFeature("HFPrintedItems", {"UserName", "UserID", "Date"});
  }
  void Set(const char* feature, const char* option) { m_manager.options[feature] = option; }
  const Otpf::CFinishingBitmapTT::Entry& Built(int entry) {
    m_tips.Init();
    m_tips.BuildTipTexts();
    return m_tips.GetEntries()[entry];
  }
  static std::string Text(const Otpf::CFinishingBitmapTT::Entry& entry) { return pal::utf::ToUtf8(entry.text); }

  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
  Otpf::CFinishingBitmapTT m_tips{nullptr, &m_data, nullptr};
};

TEST_F(FinishingTipsTest, EachIconsTipHoldsTheLinesOfItsSettings) {
  EXPECT_EQ(Text(Built(0)), "Orientation: Portrait");
  EXPECT_EQ(Text(Built(1)), "Collate: On");
  // Nothing inserted: no tip over the empty covers cell.
  EXPECT_EQ(Built(2).shown, 0u);
  EXPECT_EQ(Text(Built(2)), "");
  Set("AddFrontCover", "On");
  Set("AddBackCover", "On");
  EXPECT_EQ(Built(2).shown, 1u);
  EXPECT_EQ(Text(Built(2)), "AddFrontCover: On\nAddBackCover: On");
  // Separators switched on as a truth value.
  Set("InsertSeparators", "True");
  m_data.displayNames["InsertSeparators.True"] = W("Yes");
  EXPECT_EQ(Text(Built(2)), "AddFrontCover: On\nAddBackCover: On\nInsertSeparators: Yes");
  // Two header/footer items give one line.
  Set("HFUserNameToPrint", "On");
  Set("HFDateToPrint", "On");
  Set("FormOverlay", "On");
  EXPECT_EQ(Text(Built(3)), "Header/footer: On\nFormOverlay: On");
  // Staples without mixed sizes: no mixed-size tip.
  Set("StapleInMenu", "Staple1");
  EXPECT_EQ(Built(4).shown, 0u);
  Set("EnableMixSizePrint", "True");
  EXPECT_EQ(Text(Built(4)), "StapleInMenu: Staple1\nEnableMixSizePrint: On");
  // A Z-folded half sheet alone.
  EXPECT_EQ(Built(5).shown, 0u);
  Set("ZFoldHalfSheet", "On");
  EXPECT_EQ(Text(Built(5)), "ZFoldHalfSheet: On");
}

TEST_F(FinishingTipsTest, AFailingBuilderHidesItsTipAndKeepsTheLaterOnes) {
  Set("ZFoldHalfSheet", "On");
  EXPECT_EQ(Built(5).shown, 1u);
  // An option without a display name fails the collate line.
  Set("Collate", "Off");
  EXPECT_EQ(Built(1).shown, 0u);
  Set("ZFoldHalfSheet", "Off");
  m_tips.BuildTipTexts();
  EXPECT_EQ(m_tips.GetEntries()[5].shown, 1u);  // not rebuilt after the failure
}

TEST_F(FinishingTipsTest, ALongTipIsCutAtAWholeCharacter) {
  WString name(300, u'x');
  name[254] = 0xD83D;  // a surrogate pair across the limit
  name[255] = 0xDE00;
  m_data.displayNames["Orientation"] = name;
  // The pair does not fit whole: the name ends before it, and what
  // follows fills the tip up to its last character.
  const Otpf::CFinishingBitmapTT::Entry& entry = Built(0);
  EXPECT_EQ(entry.text, WString(254, u'x') + u":");
}

TEST(FinishingTipRegionsTest, TheSixToolsCoverTheIconCells) {
  EXPECT_EQ(Otpf::CFinishingBitmapTT::EntryRegion(0).top, 0);
  EXPECT_EQ(Otpf::CFinishingBitmapTT::EntryRegion(3).left, 2);
  EXPECT_EQ(Otpf::CFinishingBitmapTT::EntryRegion(3).top, 96);
  EXPECT_EQ(Otpf::CFinishingBitmapTT::EntryRegion(4).left, 36);
  EXPECT_EQ(Otpf::CFinishingBitmapTT::EntryRegion(5).top, 32);
  EXPECT_EQ(Otpf::CFinishingBitmapTT::EntryRegion(5).right, 68);
}

// The output-bin text sets the bin the finisher needs at its next update.
TEST_F(FinishingTipsTest, TheOutputBinTextMovesTheBinTheFinisherNeeds) {
  for (const auto& [feature, option] :
       std::initializer_list<std::pair<const char*, const char*>>{{"Finisher", "None"},
                                                                  {"OutputMethod", "FaceUp"},
                                                                  {"OutputBin", "Auto"},
                                                                  {"JobType", "Normal"},
                                                                  {"PageLayout", "None"},
                                                                  {"BookletFinishing", "None"},
                                                                  {"EnablePerfectBinding", "False"}})
    Set(feature, option);
  m_manager.AddFeature("OutputBin", {"Auto", "SideTray"});
  m_data.layout["TXT_T016_OutputBin"] = ottest::LayoutItem{Otpf::LayoutType_StaticText, "OutputBin", 0, 0, {}};
  Otpf::CStaticText_OutputBin text(nullptr, &m_data, nullptr, "TXT_T016_OutputBin", "TAB_T016_TrayOutput");
  EXPECT_TRUE(text.Create(nullptr));
  ASSERT_NE(text.GetOutputBinHandler(), nullptr);
  text.Update();
  EXPECT_EQ(m_manager.options["OutputBin"], "SideTray");
}

}  // namespace finishingtipstest
