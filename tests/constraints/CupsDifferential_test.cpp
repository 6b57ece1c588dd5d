// The constraint engine against the CUPS library on a PPD that carries the
// same rules: every choice of the shared table is refused by both or by
// neither, and where a rule resolves, our solution is the library's.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/constraints/CupsPeer.h"

namespace {

std::string Describe(const cupspeer::Case& c) {
  std::string text = "{";
  for (const auto& [feature, option] : c.start) text += feature + "=" + option + " ";
  return text + "} choose " + c.choice.first + "=" + c.choice.second;
}

class CupsDifferentialTest : public ottest::MachineRootTest {};

TEST_F(CupsDifferentialTest, RefusalsAndResolutionsAgree) {
  cupspeer::OurSide ours;
  cupspeer::CupsSide cups;
  ASSERT_TRUE(cups.IsOpen());
  int refused = 0;
  int resolved = 0;
  for (const cupspeer::Case& c : cupspeer::Cases()) {
    SCOPED_TRACE(Describe(c));
    std::string keyword;
    std::string choice;
    ASSERT_TRUE(cupspeer::ToPpd(c.choice, keyword, choice));
    ours.Start(c.start);
    ASSERT_TRUE(cups.Start(c.start));
    ASSERT_EQ(ppdConflicts(cups.Ppd()), 0) << "the start settings hold no conflict";

    const DWORD code = ours.Check(c.choice);
    const int conflicts = cups.Conflicts(keyword, choice);
    if (ours.Handler().IsChangeAction(code)) {
      // A resolving rule: the library sees the conflict and resolves it as
      // our search does.
      ++resolved;
      EXPECT_GT(conflicts, 0) << "code " << code;
      std::set<cupspeer::Setting> ourPairs;
      std::set<cupspeer::Setting> cupsPairs;
      ASSERT_TRUE(ours.Solve(c.choice, ourPairs));
      ASSERT_TRUE(cups.Start(c.start));
      ASSERT_TRUE(cups.Resolve(keyword, choice, cupsPairs));
      EXPECT_EQ(ourPairs, cupsPairs);
    } else {
      refused += cupspeer::IsRefusal(code) ? 1 : 0;
      EXPECT_EQ(cupspeer::IsRefusal(code), conflicts > 0) << "code " << code << ", conflicts " << conflicts;
    }
  }
  // The table exercises both kinds of rule.
  EXPECT_GT(refused, 0);
  EXPECT_GT(resolved, 0);
}

}  // namespace
