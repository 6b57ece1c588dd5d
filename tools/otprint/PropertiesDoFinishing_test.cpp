// The finishing dialogs through `otprint properties`, as a new user meets
// them: the booklet dialog of the sample MultiOffice 6500 stores the subset
// count as `otprint set` stores it and the job header carries it, and the
// separator pages of the MultiOffice 4500 go sorted into their features.

#include <gtest/gtest.h>

#include <string>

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
