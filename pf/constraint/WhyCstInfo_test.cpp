/*
 * Checks the why record through its public calls: repeated adds and their order first, then a full
 * reset followed by reuse. The lists are flattened to strings, so one comparison covers content,
 * order and count.
 */
#include "pf/constraint/WhyCstInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Otpf::CWhyCstInfo;

// Joins the three fields of an entry, so the cause Duplex, None, 6 reads "Duplex=None/6".
std::vector<std::string> Names(const CWhyCstInfo::EntryList& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name + "=" + entry.value + "/" + std::to_string(entry.code));
  return names;
}

TEST(WhyCstInfoTest, AFeatureIsACauseOnceWhileTargetsAndSwitchValuesAlwaysAppend) {
  CWhyCstInfo why;
  why.AddCause("Duplex", "None", 6);
  why.AddCause("Staple", "Off", 9);
  why.AddCause("Duplex", "DuplexLongEdge", 10);  // the first cause of a feature stays
  // Two identical targets must both stay, since AddTarget does no lookup.
  why.AddTarget("Duplex", "None", 1);
  why.AddTarget("Duplex", "None", 1);
  why.AddSwitchValue("PaperSize", "A4", 2);
  why.AddSwitchValue("PaperSize", "A3", 2);

  EXPECT_EQ(Names(why.GetCauses()), (std::vector<std::string>{"Duplex=None/6", "Staple=Off/9"}));
  EXPECT_EQ(Names(why.GetTargets()), (std::vector<std::string>{"Duplex=None/1", "Duplex=None/1"}));
  EXPECT_EQ(Names(why.GetSwitchValues()), (std::vector<std::string>{"PaperSize=A4/2", "PaperSize=A3/2"}));
}

TEST(WhyCstInfoTest, ResetEmptiesTheListsAndClearsCodeAndText) {
  CWhyCstInfo why;
  EXPECT_EQ(why.GetActionCode(), 0u);
  why.SetActionCode(9);
  why.SetText("MSG_DUPLEX");
  why.AddCause("Duplex", "None", 9);
  why.AddTarget("Duplex", "None", 9);
  why.AddSwitchValue("A", "B", 9);

  why.Reset();
  EXPECT_EQ(why.GetActionCode(), 0u);
  EXPECT_EQ(why.GetText(), "");
  EXPECT_TRUE(why.GetCauses().empty());
  EXPECT_TRUE(why.GetTargets().empty());
  EXPECT_TRUE(why.GetSwitchValues().empty());

  // After a reset the feature may be a cause again.
  why.AddCause("Duplex", "DuplexLongEdge", 6);
  // Option and code come from the new call, so nothing of the earlier Duplex entry is left.
  EXPECT_EQ(Names(why.GetCauses()), (std::vector<std::string>{"Duplex=DuplexLongEdge/6"}));
}

}  // namespace
