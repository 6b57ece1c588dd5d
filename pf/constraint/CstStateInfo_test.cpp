// Feature and option state records: adding keeps the strongest code, merging
// lets the later list win except that a change code never displaces a state
// code.

#include "pf/constraint/CstStateInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Otpf::CCstFeaturesInfo;
using Otpf::CCstOptionsInfo;

std::vector<std::pair<std::string, DWORD>> StateEntries(const CCstFeaturesInfo& info) {
  std::vector<std::pair<std::string, DWORD>> entries;
  for (const auto& entry : info.GetList()) entries.emplace_back(entry.feature, entry.code);
  return entries;
}

TEST(CstStateInfoTest, MergingFeatureStates) {
  struct Case {
    DWORD listed;
    DWORD incoming;
    DWORD merged;
  };
  const Case cases[] = {
      {9, 2, 9},    // a change code never displaces a state code
      {9, 5, 9},    // MARKED is a change code
      {9, 10, 10},  // a state code replaces another, stronger or not
      {10, 6, 6},
      {2, 1, 1},  // so does a change code over a change code
      {5, 9, 9},
  };
  for (const Case& c : cases) {
    CCstFeaturesInfo mine;
    mine.AddFeature("Staple", c.listed);
    CCstFeaturesInfo forced;
    forced.AddFeature("Staple", c.incoming);
    mine.Merge(forced);
    EXPECT_EQ(StateEntries(mine), (std::vector<std::pair<std::string, DWORD>>{{"Staple", c.merged}}))
        << c.listed << " merged with " << c.incoming;
  }
}

TEST(CstStateInfoTest, MergeAppendsNewFeaturesInTheOtherListsOrderAfterTheListedOnes) {
  CCstFeaturesInfo mine;
  mine.AddFeature("Duplex", 9);
  mine.AddFeature("Staple", 6);
  CCstFeaturesInfo other;
  other.AddFeature("Punch", 10);
  other.AddFeature("Staple", 2);
  other.AddFeature("Fold", 7);
  mine.Merge(other);
  EXPECT_EQ(StateEntries(mine), (std::vector<std::pair<std::string, DWORD>>{
                               {"Duplex", 9}, {"Staple", 6}, {"Punch", 10}, {"Fold", 7}}));
  mine.Clear();
  EXPECT_TRUE(mine.GetList().empty());
}

TEST(CstStateInfoTest, AddingAFeatureKeepsTheLargerCode) {
  CCstFeaturesInfo info;
  info.AddFeature("Duplex", 9);
  info.AddFeature("Staple", 2);
  info.AddFeature("Duplex", 6);
  info.AddFeature("Staple", 10);
  EXPECT_EQ(StateEntries(info), (std::vector<std::pair<std::string, DWORD>>{{"Duplex", 9}, {"Staple", 10}}));
}

TEST(CstStateInfoTest, AddingAnOptionKeepsTheStrongestCodeWithItsText) {
  CCstOptionsInfo info;
  info.AddOption("A4", 6, "WARNING_101");
  info.AddOption("A4", 2, "WARNING_102");  // weaker: nothing changes
  info.AddOption("A4", 6, "WARNING_103");  // equal: nothing changes
  info.AddOption("A3", 2, "first");
  info.AddOption("A3", 9, "second");  // stronger: code and text replaced
  ASSERT_EQ(info.GetList().size(), 2u);
  EXPECT_EQ(info.GetList().front().option, "A4");
  EXPECT_EQ(info.GetList().front().code, 6u);
  EXPECT_EQ(info.GetList().front().text, "WARNING_101");
  EXPECT_EQ(info.GetList().back().code, 9u);
  EXPECT_EQ(info.GetList().back().text, "second");
}

TEST(CstStateInfoTest, MergingOptionStatesTakesTheOthersCodeAndText) {
  CCstOptionsInfo mine;
  mine.AddOption("A4", 9, "dim");
  mine.AddOption("A3", 2, "change");
  CCstOptionsInfo forced;
  forced.AddOption("A4", 1, "silent");  // a change code over a state code: kept
  forced.AddOption("A3", 6, "refuse");  // replaced
  forced.AddOption("B5", 10, "hide");
  mine.Merge(forced);
  std::vector<std::tuple<std::string, DWORD, std::string>> entries;
  for (const auto& entry : mine.GetList()) entries.emplace_back(entry.option, entry.code, entry.text);
  EXPECT_EQ(entries, (std::vector<std::tuple<std::string, DWORD, std::string>>{
                         {"A4", 9, "dim"}, {"A3", 6, "refuse"}, {"B5", 10, "hide"}}));
}

}  // namespace
