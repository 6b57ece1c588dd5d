// The finishing dialogs through `otprint properties`, as a new user meets
// them: the booklet dialog of the sample MultiOffice 6500 stores the subset
// count as `otprint set` stores it and the job header carries it, its creep
// dialog takes the printer's creep size for the chosen paper, and the
// separator pages of the MultiOffice 4500 go sorted into their features.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTest.h"

namespace {

class PropertiesDoFinishingTest : public ottest::OtprintProgramTest {};

TEST_F(PropertiesDoFinishingTest, TheBookletDialogStoresTheSubsetCountAndTheHeaderCarriesIt) {
  for (const char* root : {"do", "set"}) {
    ASSERT_EQ(Run(root, "install --model \"OT MultiOffice 6500\"").status, 0);
    ASSERT_EQ(Run(root, "set PageLayout=Booklet BookletFinishing=Fold").status, 0);
  }
  const auto done = Run("do",
                        "properties --do \"Finishing/Booklet...=click\" --do \"Custom subsets=on\" "
                        "--do \"Sheets per subset=12\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  ASSERT_EQ(Run("set", "set Divide=CustomSubsets SheetsPerSubsets=12").status, 0);
  EXPECT_EQ(FeatureLine(Settings("do"), "SheetsPerSubsets"), FeatureLine(Settings("set"), "SheetsPerSubsets"));
  EXPECT_EQ(Settings("do"), Settings("set"));
  const std::string header = Run("do", "header").out;
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@BKDN=12\""), std::string::npos) << header;
}

// The creep units mean nothing while creep is off; on, "Thick" takes the
// creep size the printer keeps for thick paper, and the units chosen in the
// dialog are the user's.
TEST_F(PropertiesDoFinishingTest, TheCreepDialogTakesThePrintersSizeForThickPaper) {
  ASSERT_EQ(Run("do", "install --model \"OT MultiOffice 6500\"").status, 0);
  ASSERT_EQ(Run("do", "set --scope printer ThickPaperCreepSize=40").status, 0);
  const auto dimmed = Run("do", "properties --do \"Finishing/Creep...=click\" --do \"Inches=on\"");
  EXPECT_NE(dimmed.status, 0);
  EXPECT_NE(dimmed.err.find("\"Inches\" is disabled"), std::string::npos) << dimmed.out << dimmed.err;
  const auto done = Run("do",
                        "properties --do \"Finishing/Creep...=click\" --do \"Creep adjustment=on\" "
                        "--do \"Paper type=Thick\" --do \"Inches=on\" --do ok");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_EQ(UserValues("do", {"Creep", "CreepPaperType", "CreepSize", "Units"}),
            (std::vector<std::string>{"On", "Thick", "40", "Inches"}));
}

TEST_F(PropertiesDoFinishingTest, SeparatorPagesAreStoredSorted) {
  for (const char* root : {"do", "set"}) ASSERT_EQ(Run(root, "install").status, 0);
  const auto done = Run("do",
                        "properties --do \"Finishing/Covers and separators...=click\" "
                        "--do \"Separator pages=12,5,5\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  ASSERT_EQ(Run("set", "set SeparatorLocation01=5 SeparatorLocation02=5 SeparatorLocation03=12").status, 0);
  for (const char* feature : {"SeparatorLocation01", "SeparatorLocation02", "SeparatorLocation03"})
    EXPECT_EQ(FeatureLine(Settings("do"), feature), FeatureLine(Settings("set"), feature)) << feature;
  EXPECT_EQ(Settings("do"), Settings("set"));
}

}  // namespace
