// The constraint engine against the CUPS library on a PPD that carries the
// same rules: every choice of the shared table is refused by both or by
// neither, and where a rule resolves, our solution is the library's, found
// through the PPD's resolvers. Our side is the device model manager of an
// installed LaserOffice 3200 PS, as a property sheet has it.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/constraints/CupsPeer.h"
#include "tests/support/SampleManager.h"

namespace {

std::string Describe(const cupspeer::Case& c) {
  std::string text = "{";
  for (const auto& [feature, option] : c.start) text += feature + "=" + option + " ";
  return text + "} choose " + c.choice.first + "=" + c.choice.second;
}

std::string Describe(const std::set<cupspeer::Setting>& pairs) {
  std::string text;
  for (const auto& [keyword, choice] : pairs) text += (text.empty() ? "" : " ") + keyword + "=" + choice;
  return "{" + text + "}";
}

// Our side over the real manager: each case starts from a fresh manager of
// the printer, every feature at its default, then the start settings.
class ManagerSide : public cupspeer::HandlerSide, protected ottest::SampleManager {
 public:
  void Install() { OpenManager(ottest::kSamplePsDriver, true); }

  void Start(const cupspeer::Settings& start) {
    m_handler.reset();
    ASSERT_NO_FATAL_FAILURE(ReopenManager(true));
    for (const auto& [feature, option] : start) ASSERT_NO_FATAL_FAILURE(Set(feature, option));
    m_handler = Otpf::CCstHandler::Create(m_description, &Mgr());
    ASSERT_NE(m_handler, nullptr);
  }
};

class CupsDifferentialTest : public ottest::MachineRootTest {};

TEST_F(CupsDifferentialTest, RefusalsAndResolutionsAgree) {
  ManagerSide ours;
  ASSERT_NO_FATAL_FAILURE(ours.Install());
  cupspeer::CupsSide cups;
  ASSERT_TRUE(cups.IsOpen());
  int refused = 0;
  int resolved = 0;
  int agreed = 0;
  int differed = 0;
  for (const cupspeer::Case& c : cupspeer::Cases()) {
    SCOPED_TRACE(Describe(c));
    std::string keyword;
    std::string choice;
    ASSERT_TRUE(cupspeer::ToPpd(c.choice, keyword, choice));
    ASSERT_NO_FATAL_FAILURE(ours.Start(c.start));
    ASSERT_TRUE(cups.Start(c.start));
    ASSERT_EQ(ppdConflicts(cups.Ppd()), 0) << "the start settings hold no conflict";

    const DWORD code = ours.Check(c.choice);
    const int conflicts = cups.Conflicts(keyword, choice);
    std::string outcome;
    bool agree = false;
    if (ours.Handler().IsChangeAction(code)) {
      // A resolving rule: the library sees the conflict and its resolvers
      // make our search's changes.
      ++resolved;
      std::set<cupspeer::Setting> ourPairs;
      std::set<cupspeer::Setting> cupsPairs;
      const bool found = ours.Solve(c.choice, ourPairs);
      ASSERT_TRUE(cups.Start(c.start));
      const bool cupsFound = cups.Resolve(keyword, choice, cupsPairs);
      agree = conflicts > 0 && found && cupsFound && ourPairs == cupsPairs;
      outcome = "resolved: ours " + Describe(ourPairs) + ", the library's " + Describe(cupsPairs);
    } else {
      const bool refusal = cupspeer::IsRefusal(code);
      refused += refusal ? 1 : 0;
      agree = refusal == (conflicts > 0);
      outcome = std::string(refusal ? "refused" : "allowed") + " (code " + std::to_string(code) + "), the library " +
                (conflicts > 0 ? "finds a conflict" : "finds none");
    }
    std::printf("[ %s ] %s: %s%s%s\n", agree ? "agree" : "DIFFER", Describe(c).c_str(), outcome.c_str(),
                c.differs != nullptr ? "; expected to differ: " : "", c.differs != nullptr ? c.differs : "");
    (agree ? agreed : differed) += 1;
    if (c.differs == nullptr) {
      EXPECT_TRUE(agree) << outcome;
    } else {
      EXPECT_FALSE(agree) << "the case says the two differ (" << c.differs << "), but they agree";
    }
  }
  std::printf("%d cases agree, %d differ as the table says\n", agreed, differed);
  // The table exercises both kinds of rule.
  EXPECT_GT(refused, 0);
  EXPECT_GT(resolved, 0);
}

}  // namespace
