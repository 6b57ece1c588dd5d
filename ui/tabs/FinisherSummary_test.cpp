// The Paper/Output tab's two finisher pictures: which bitmap each picks
// for the finishing settings.

#include "ui/tabs/FinisherSummary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ui/controls/ControlsTestSupport.h"

namespace finishersummarytest {

using Settings = std::vector<std::pair<const char*, const char*>>;

// Nothing finished, copies collated.
const Settings kBase = {
    {"FoldingType", "Off"},          {"ZFoldHalfSheet", "Off"},           {"BookletFinishing", "Off"},
    {"StapleInMenu", "Off"},         {"PunchHoleInMenu", "None"},         {"Collate", "On"},
    {"EnableMixSizePrint", "False"}, {"HolePunchingSettings", "2_Holes"}, {"1Staple", "P_TL_L_TL"},
    {"2Staple", "P_L_L_T"},          {"pfsst_FeatureSet", "WZ"},          {"ZFoldHalfSheetOrientation", "RightBind"},
};

// Fixture that answers option queries from a fake device model, so a test only sets options and
// asks a picture for its bitmap number.
class FinisherSummaryTest : public ottest::ControlsTest {
 protected:
  // Lays the given settings over kBase: the later assignment to the same key wins, so a case lists
  // only what differs. For example, {"Collate", "Off"} replaces the base's "On" and leaves the
  // other base options as they are.
  void Use(const Settings& settings) {
    // Without this, keys that kBase lacks, such as CoilPunch or FitToOrientation, would stay set
    // from one case to the next.
    m_manager.options.clear();
    for (const Settings* list : {&kBase, &settings})
      for (const auto& [feature, option] : *list) m_manager.options[feature] = option;
  }
  // The picture is made anew for each call, so its answer rests on the options of the moment and
  // not on an earlier lookup by the same object.
  UINT PictureA() {
    Otpf::CBitmapCtrl_FinisherSummaryA picture(nullptr, &m_data, nullptr, "BMP_T003_SelectFinishingA");
    return picture.GetBitmapId();
  }
  UINT PictureB() {
    Otpf::CBitmapCtrl_FinisherSummaryB picture(nullptr, &m_data, nullptr, "BMP_T003_SelectFinishingB");
    return picture.GetBitmapId();
  }

  // Must be declared before m_data, which takes its address; members are also destroyed in reverse
  // order, so the manager outlives its user.
  ottest::FakeDeviceModelMgr m_manager;
  ottest::ControlsDataMgr m_data{&m_manager};
};

// Both pictures are checked in every case, because a setting can fill one, both or neither. With a
// two-hole punch alone A gives 0 and B gives 55190, while a punched Z-fold gives 55239 and 55249.
TEST_F(FinisherSummaryTest, EachPictureFollowsItsTables) {
  struct Case {
    const char* name;
    Settings settings;
    UINT a;
    UINT b;
  };
  // Cases lean on the base values they do not name. The four-hole case takes its place from the
  // base's "2Staple", and the first coil punch case gets 55189 under the base's "WZ" feature set,
  // where "OT" gives 0.
  const Case cases[] = {
      {"collated, nothing finished", {}, 10022, 0},
      {"not collated", {{"Collate", "Off"}}, 10023, 0},
      {"folding wins over stapling", {{"FoldingType", "BiFoldSingleInside"}, {"StapleInMenu", "Staple1"}}, 55678, 0},
      {"booklet fold", {{"BookletFinishing", "Fold"}}, 55680, 0},
      {"bi-fold of several sheets", {{"FoldingType", "BiFoldMutiple"}}, 55680, 0},
      {"booklet fold and staple", {{"BookletFinishing", "FoldAndStaple"}}, 55681, 0},
      {"bi-fold and staple", {{"FoldingType", "BiFoldAndStapleMultiple"}}, 55681, 0},
      {"another booklet finishing", {{"BookletFinishing", "Trim"}}, 0, 0},
      {"one staple", {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}}, 55123, 0},
      {"two staples", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_B_L_L"}}, 55153, 0},
      {"four staples follow the two-staple place", {{"StapleInMenu", "Staple4"}, {"2Staple", "P_R_L_B"}}, 58006, 0},
      {"a place the table lacks", {{"StapleInMenu", "Staple2"}, {"2Staple", "P_TL_L_TL"}}, 0, 0},
      {"punching moves to picture B", {{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_T_L_R"}}, 0, 55190},
      {"four-hole punch", {{"PunchHoleInMenu", "4Hole"}, {"HolePunchingSettings", "2_4_Holes"}}, 0, 55193},
      {"Z-fold right-bound with staples", {{"ZFoldHalfSheet", "On"}, {"StapleInMenu", "Staple2"}}, 55245, 0},
      {"Z-fold punched, right", {{"ZFoldHalfSheet", "On"}, {"PunchHoleInMenu", "2Hole"}}, 55239, 55249},
      {"the rotated mixed-size Z-fold is bound on the left",
       {{"ZFoldHalfSheet", "On"},
        {"PunchHoleInMenu", "2Hole"},
        {"pfsst_MixSizeSettingPattern", "Second"},
        {"FitToOrientation", "On"},
        {"EnableMixSizePrint", "True"}},
       55252,
       55248},
      {"Z-fold with one staple, left, bottom right",
       {{"ZFoldHalfSheet", "On"},
        {"StapleInMenu", "Staple1"},
        {"ZFoldHalfSheetOrientation", "LeftBind"},
        {"1Staple", "P_BR_L_BL"}},
       55243,
       0},
      {"Z-fold bound on neither side",
       {{"ZFoldHalfSheet", "On"}, {"StapleInMenu", "Staple2"}, {"ZFoldHalfSheetOrientation", "None"}},
       0,
       0},
      {"coil punch with no hole setting",
       {{"PunchHoleInMenu", "2Hole"}, {"HolePunchingSettings", "None"}, {"CoilPunch", "True"}},
       0,
       55189},
      {"... not in the OT feature set",
       {{"PunchHoleInMenu", "2Hole"},
        {"HolePunchingSettings", "None"},
        {"CoilPunch", "True"},
        {"pfsst_FeatureSet", "OT"}},
       0,
       0},
  };
  for (const Case& c : cases) {
    // All cases share the same two checks, so the name is what tells which row failed.
    SCOPED_TRACE(c.name);
    Use(c.settings);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(PictureA(), c.a);
    EXPECT_EQ(PictureB(), c.b);
  }
}

// Keeps one picture alive while the options change, unlike the table test. GetBitmapId has to be
// called before each look at IsRotatedMixedSize, since that call brings the flag up to date; the
// second half checks that the flag is also cleared again.
TEST_F(FinisherSummaryTest, ThePicturesAreDrawnAgainAtEveryUpdate) {
  Otpf::CBitmapCtrl_FinisherSummaryA picture(nullptr, &m_data, nullptr, "BMP_T003_SelectFinishingA");
  EXPECT_TRUE(picture.NeedsRedraw(0, false));
  Use({{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}, {"EnableMixSizePrint", "True"}});
  picture.GetBitmapId();
  EXPECT_TRUE(picture.IsRotatedMixedSize());
  Use({});
  picture.GetBitmapId();
  EXPECT_FALSE(picture.IsRotatedMixedSize());
}

}  // namespace finishersummarytest
