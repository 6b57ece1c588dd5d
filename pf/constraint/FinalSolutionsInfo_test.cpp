/*
 * Checks the solution list through its public methods: replacement of an option, exact matching of
 * names, and which state survives clearing.
 */
#include "pf/constraint/FinalSolutionsInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Otpf::CFinalSolutionsInfo;

std::vector<std::string> FinalPairs(const CFinalSolutionsInfo& solutions) {
  std::vector<std::string> pairs;
  for (const auto& pair : solutions.GetList()) pairs.push_back(pair.feature + "." + pair.option);
  return pairs;
}

TEST(FinalSolutionsInfoTest, SetSolutionReplacesAListedFeatureInPlace) {
  CFinalSolutionsInfo solutions;
  solutions.SetSolution("Duplex", "None");
  solutions.SetSolution("Staple", "Off");
  // Duplex is already listed, so this call overwrites "None" and adds no third entry; the old pair
  // is then no longer found.
  solutions.SetSolution("Duplex", "DuplexLongEdge");

  EXPECT_EQ(FinalPairs(solutions), (std::vector<std::string>{"Duplex.DuplexLongEdge", "Staple.Off"}));
  EXPECT_TRUE(solutions.Contains("Duplex", "DuplexLongEdge"));
  EXPECT_FALSE(solutions.Contains("Duplex", "None"));
  EXPECT_FALSE(solutions.Contains("duplex", "DuplexLongEdge"));  // names compare exactly
}

TEST(FinalSolutionsInfoTest, ClearKeepsTheFlags) {
  CFinalSolutionsInfo solutions;
  // Both flags start false, so the true values read after Clear can only come from the setter
  // calls below.
  EXPECT_FALSE(solutions.HasNoSolution());
  EXPECT_FALSE(solutions.UseAlternateWarning());
  solutions.SetSolution("Duplex", "None");
  solutions.SetNoSolution(true);
  solutions.SetAlternateWarning(true);

  solutions.Clear();
  EXPECT_TRUE(solutions.GetList().empty());
  EXPECT_TRUE(solutions.HasNoSolution());
  EXPECT_TRUE(solutions.UseAlternateWarning());
}

}  // namespace
