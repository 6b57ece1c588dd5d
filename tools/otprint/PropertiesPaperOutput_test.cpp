// The Paper/Output tab of the sample MultiOffice 4500 through `otprint
// properties`, as a new user meets it: the saved settings listed with
// "Previous" and the built-in one, a built-in one chosen saves what `otprint
// set` of its values saves, and a wait on the tab plays its timers; the
// finishing summary says what each of its lines is.

#include <gtest/gtest.h>

#include <string>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesPaperOutputTest : public ottest::OtprintProgramTest {};

TEST_F(PropertiesPaperOutputTest, ASavedSettingChosenOnTheTabSavesItsValues) {
  const std::string chosen = CopyOfInstalled("chosen");
  const std::string set = CopyOfInstalled("set");
  const auto listed = Run(chosen, "properties");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Previous"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("2-sided booklet"), std::string::npos) << listed.out;

  const auto done =
      Run(chosen, "properties --do \"Paper/Output/Saved settings=2-sided booklet\" --do \"wait:6\" --do ok");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("waited 6 s"), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
  ASSERT_EQ(Run(set, "set Duplex=DuplexLongEdge BookletLayout=On TonerSave=On").status, 0);
  EXPECT_EQ(Settings(chosen), Settings(set));
}

// Each line names what it tells: the staples and holes with their edge, and
// the collation, never a bare "On".
TEST_F(PropertiesPaperOutputTest, TheFinishingSummaryNamesEachFinishing) {
  const std::string root = CopyOfInstalled("finishing");
  const auto plain = Run(root, "properties");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("edit 5604 = Collated ["), std::string::npos) << plain.out;

  ASSERT_EQ(Run(root, "set --scope printer Finisher=AFinisher").status, 0);
  ASSERT_EQ(Run(root, "set StapleInMenu=Staple2 PunchHoleInMenu=2Hole Collate=Off").status, 0);
  const auto finished = Run(root, "properties");
  ASSERT_EQ(finished.status, 0) << finished.err;
  EXPECT_NE(finished.out.find("edit 5604 = Staple (2 staples): [tip: Finishing:]\n"
                              "      | Left\n"
                              "      | Punch (2 holes):\n"
                              "      | Left\n"
                              "      | Uncollated\n"),
            std::string::npos)
      << finished.out;
}

}  // namespace
