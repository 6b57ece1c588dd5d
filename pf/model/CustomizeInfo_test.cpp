/*
 * Checks the customisation marks, first the state word alone and then the questions asked through
 * a manager, a light access, both or neither. The fixture fills a fake manager with one feature
 * for each kind of mark; tests of the light access fill their own fake. Where both sources are
 * given, they hold different defaults for the same feature, so the answer shows which one was
 * read.
 */
#include "pf/model/CustomizeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ModelDoubles.h"

namespace {

using Otpf::CCustomizeInfo;
using Otpf::CCustomizeState;

TEST(CustomizeStateTest, FlagsAddOrReplaceTheStateWord) {
  struct Case {
    std::vector<const char*> flags;  // parsed in this order
    WORD expected;
  };
  // Order matters because "None" replaces the word and the others add to it: "NotChange" then
  // "None" goes 0, 6, 1, while "None" then "DefaultOption" goes 0, 1, 3.
  const Case cases[] = {
      {{}, 0},
      {{"DefaultOption"}, 2},
      {{"NotChange"}, 6},
      {{"DefaultOption", "NotChange"}, 6},
      {{"NotChange", "None"}, 1},  // "None" clears both marks
      {{"None", "DefaultOption"}, 3},
      {{"notchange"}, 0},  // compared exactly
      {{"NotChange", "Other"}, 6},
  };
  for (const Case& c : cases) {
    CCustomizeState state;
    // Collects the flags parsed so far, so a failure message names the whole sequence.
    std::string trace;
    for (const char* flag : c.flags) {
      state.ParseCustomizeFlag(flag);
      trace += std::string(flag) + " ";
    }
    EXPECT_EQ(state.GetState(), c.expected) << trace;
  }
}

class CustomizeInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Duplex is locked to its customised default, Staple only has one,
    // Collate is explicitly not customised and Punch carries no mark.
    m_manager.attributes.features = {
        {{"Duplex", "*CustomizeFlag:"}, {"NotChange"}},
        {{"Duplex", "DefaultOption"}, {"DuplexLongEdge"}},
        {{"Staple", "*CustomizeFlag:"}, {"DefaultOption"}},
        {{"Staple", "DefaultOption"}, {"Staple1"}},
        {{"Collate", "*CustomizeFlag:"}, {"None"}},
        {{"Collate", "DefaultOption"}, {"On"}},
        {{"Punch", "DefaultOption"}, {"Off"}},
        // Only the first value of the flag counts.
        {{"Sort", "*CustomizeFlag:"}, {"DefaultOption", "NotChange"}},
        {{"Sort", "DefaultOption"}, {"On"}},
        {{"Empty", "*CustomizeFlag:"}, {}},
    };
    // Staple's current option differs from its customised default, and Collate has no current
    // option; the test of the current default needs both cases.
    m_manager.options = {{"Duplex", "DuplexLongEdge"}, {"Staple", "Off"}};
  }

  ottest::FakeDeviceModelMgr m_manager;
};

TEST_F(CustomizeInfoTest, LocksAndCustomisedDefaultsThroughTheManager) {
  CCustomizeInfo info(&m_manager);
  struct Case {
    const char* feature;
    bool locked;
    bool customizedDefault;
  };
  // Collate and Punch have a default option yet count as not customised, since only the flag
  // decides. For Sort the first value gives 2; the "NotChange" after it is not parsed, so there is
  // no lock.
  const Case cases[] = {
      {"Duplex", true, true}, {"Staple", false, true}, {"Collate", false, false}, {"Punch", false, false},
      {"Sort", false, true},  {"Empty", false, false}, {"Unknown", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(info.IsLocked(c.feature), c.locked) << c.feature;
    EXPECT_EQ(info.HasCustomizedDefault(c.feature), c.customizedDefault) << c.feature;
  }

  Otpf::CCustomizeState state;
  // Punch has no flag at all and Empty has one without values; both are reported as unreadable.
  EXPECT_FALSE(info.GetCustomizeState("Punch", state));
  EXPECT_FALSE(info.GetCustomizeState("Empty", state));
  ASSERT_TRUE(info.GetCustomizeState("Duplex", state));
  // 6 is kCustomizedDefault (2) with kFixedToDefault (4).
  EXPECT_EQ(state.GetState(), 6);

  // A marker value, to show that a failed read leaves the caller's string alone.
  std::string option = "unchanged";
  EXPECT_FALSE(info.GetCustomizedDefault("Unknown", option));
  EXPECT_EQ(option, "unchanged");
  ASSERT_TRUE(info.GetCustomizedDefault("Staple", option));
  EXPECT_EQ(option, "Staple1");

  EXPECT_TRUE(info.IsLockedTo("Duplex", "DuplexLongEdge"));
  EXPECT_FALSE(info.IsLockedTo("Duplex", "None"));
  EXPECT_FALSE(info.IsLockedTo("Staple", "Staple1"));  // a default without a lock
}

TEST_F(CustomizeInfoTest, TheCurrentCustomisedDefaultNeedsBothMatchesAndAManager) {
  CCustomizeInfo info(&m_manager);
  EXPECT_TRUE(info.IsCurrentCustomizedDefault("Duplex", "DuplexLongEdge"));
  EXPECT_FALSE(info.IsCurrentCustomizedDefault("Duplex", "None"));
  EXPECT_FALSE(info.IsCurrentCustomizedDefault("Staple", "Staple1"));  // currently "Off"
  EXPECT_FALSE(info.IsCurrentCustomizedDefault("Staple", "Off"));      // not the customised default
  EXPECT_FALSE(info.IsCurrentCustomizedDefault("Collate", "On"));      // no current option

  ottest::FakeLiteAccess lite;
  // The light access holds the matching default, so the false below comes from the absence of a
  // manager and not from the data.
  lite.attributes.features = {{{"Duplex", "*DefaultOption:"}, {"DuplexLongEdge"}}};
  EXPECT_FALSE(CCustomizeInfo(nullptr, &lite).IsCurrentCustomizedDefault("Duplex", "DuplexLongEdge"));
}

TEST_F(CustomizeInfoTest, TheLightAccessIsAskedForDescriptionKeywords) {
  ottest::FakeLiteAccess lite;
  // The "WrongKey" entry sits under the untranslated name: if "DefaultOption" were passed on as it
  // is, the test would read that value instead of "DuplexShortEdge".
  lite.attributes.features = {
      {{"Duplex", "*CustomizeFlag:"}, {"NotChange"}},
      {{"Duplex", "*DefaultOption:"}, {"DuplexShortEdge"}},
      {{"Duplex", "DefaultOption"}, {"WrongKey"}},
  };
  CCustomizeInfo info(nullptr, &lite);
  std::string option;
  ASSERT_TRUE(info.GetCustomizedDefault("Duplex", option));
  EXPECT_EQ(option, "DuplexShortEdge");
  EXPECT_TRUE(info.IsLockedTo("Duplex", "DuplexShortEdge"));

  // With a manager as well, the manager answers.
  CCustomizeInfo both(&m_manager, &lite);
  // The light access would say "DuplexShortEdge", so this holds only if the manager was read.
  EXPECT_TRUE(both.IsLockedTo("Duplex", "DuplexLongEdge"));
}

TEST_F(CustomizeInfoTest, WithoutASourceNothingIsCustomised) {
  // The light access defaults to null, so this object has no source at all.
  CCustomizeInfo info(nullptr);
  std::vector<std::string> values;
  EXPECT_EQ(info.GetAttribute("Duplex", "*CustomizeFlag:", values), E_FAIL);
  EXPECT_FALSE(info.IsLocked("Duplex"));
  EXPECT_FALSE(info.HasCustomizedDefault("Duplex"));
  std::string option;
  EXPECT_FALSE(info.GetCustomizedDefault("Duplex", option));
}

// Duplex has state 6 and passes both questions; Staple has 2, without the lock bit, and passes
// only on first use. Punch has no flag in this light access, so even first use gives false.
TEST_F(CustomizeInfoTest, OnFirstUseADefaultIsEnoughLaterOnlyALockCounts) {
  ottest::FakeLiteAccess lite;
  // No default options are listed: first use looks at the flag's bit, not at whether a default can
  // be read.
  lite.attributes.features = {
      {{"Duplex", "*CustomizeFlag:"}, {"NotChange"}},
      {{"Staple", "*CustomizeFlag:"}, {"DefaultOption"}},
  };
  EXPECT_TRUE(CCustomizeInfo::IsFeatureCustomized("Duplex", &lite, true));
  EXPECT_TRUE(CCustomizeInfo::IsFeatureCustomized("Duplex", &lite, false));
  EXPECT_TRUE(CCustomizeInfo::IsFeatureCustomized("Staple", &lite, true));
  EXPECT_FALSE(CCustomizeInfo::IsFeatureCustomized("Staple", &lite, false));
  EXPECT_FALSE(CCustomizeInfo::IsFeatureCustomized("Punch", &lite, true));
}

}  // namespace
