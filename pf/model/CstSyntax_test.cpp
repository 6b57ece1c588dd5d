// The written form of constraints: action keywords, statements, triggers and
// the test that tells combined expressions from single terms.

#include "pf/model/CstSyntax.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pf/model/CstDMM.h"
#include "tests/support/ModelDoubles.h"

namespace {

// The expected codes are written as plain numbers, so a renumbering of the CST constants fails
// here instead of passing unseen.
TEST(CstSyntaxTest, ActionKeywordsGiveTheirCodes) {
  struct Case {
    const char* keyword;
    bool notAllowPolicy;
    DWORD code;
  };
  const Case cases[] = {
      {"NORMAL", false, 0},         {"SILENTCHANGE", false, 1},   {"CHANGE", false, 2},
      {"SELECTIONCHANGE", false, 3}, {"SELECTION", false, 4},     {"MARKED", false, 5},
      {"NOTALLOW", false, 6},       {"SHOW", false, 7},           {"CHECKED", false, 8},
      {"DIMOUT", false, 9},         {"HIDE", false, 10},          {"DIMOUTNOTALLOW", false, 9},
      {"DIMOUTNOTALLOW", true, 6},  {"hide", false, 0},           {"DIMOUT ", false, 0},
      {"", false, 0},
  };
  // "hide" and "DIMOUT " (with a trailing blank) both give 0, because keywords are compared
  // exactly and never trimmed.
  for (const Case& c : cases) {
    EXPECT_EQ(Otpf::GetActionCode(c.keyword, c.notAllowPolicy), c.code) << c.keyword;
  }
}

TEST(CstSyntaxTest, TheDimoutPolicyIsNotAllowOnlyWhenTheAttributeSaysSo) {
  ottest::FakeDeviceModelMgr model;
  Otpf::CCstDMM view(&model);
  EXPECT_FALSE(Otpf::IsDimoutNotAllowPolicy(view));  // missing
  // An attribute that is present with another value must give the same answer as a missing one.
  model.attributes.globals["*DimoutNotAllowPolicy:"] = "DIMOUT";
  EXPECT_FALSE(Otpf::IsDimoutNotAllowPolicy(view));
  model.attributes.globals["*DimoutNotAllowPolicy:"] = "NOTALLOW";
  EXPECT_TRUE(Otpf::IsDimoutNotAllowPolicy(view));
}

TEST(CstSyntaxTest, StatementsSplitAtTheCommasAtDepthZero) {
  std::vector<std::string> parts;
  // The commas inside "LIST(A,B)" and "LIST(X.Y,Z.W)" lie at depth one once the outer pair is cut
  // off, so they do not split. The blank after each splitting comma stays at the front of the next
  // part.
  ASSERT_TRUE(Otpf::SplitStatement("LIST(JobType.LIST(A,B), NOTALLOW, LIST(X.Y,Z.W), WARNING_105)", parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"JobType.LIST(A,B)", " NOTALLOW", " LIST(X.Y,Z.W)", " WARNING_105"}));
  // The word before the first "(" plays no part in the split, so it need not be "LIST".
  ASSERT_TRUE(Otpf::SplitStatement("ignored(Duplex.!None,HIDE,NONE)", parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"Duplex.!None", "HIDE", "NONE"}));
  // Of the four commas only the last stands at depth zero, which gives two parts.
  ASSERT_TRUE(Otpf::SplitStatement("LIST(PaperSize^RANGE(1,2,3,4),DIMOUT)", parts));
  EXPECT_EQ(parts, (std::vector<std::string>{"PaperSize^RANGE(1,2,3,4)", "DIMOUT"}));
  EXPECT_FALSE(Otpf::SplitStatement("LIST Duplex.None, HIDE", parts));
  // Both parentheses are there but in the wrong order; without the order check the length taken
  // between them would wrap around.
  EXPECT_FALSE(Otpf::SplitStatement(")(", parts));
}

// The mark stays at the head of the expression, so feature and expression joined give the trigger
// back. The table covers each of the six type marks, a trigger with a second mark further on, and
// one with no mark at all, whose expression is empty.
TEST(CstSyntaxTest, ATriggersFeatureEndsAtTheFirstTypeMark) {
  struct Case {
    const char* trigger;
    const char* feature;
    const char* expression;
  };
  const Case cases[] = {
      {"Duplex.!None", "Duplex", ".!None"},
      {"Copies#RANGE(2,9)", "Copies", "#RANGE(2,9)"},
      {"OutputPaperSize_NotSameAsPaperSize^>LENGTH?(LONGEDGE(PaperSize))", "OutputPaperSize_NotSameAsPaperSize",
       "^>LENGTH?(LONGEDGE(PaperSize))"},
      {"SecurePrintUserID$<1", "SecurePrintUserID", "$<1"},
      {"PageLayout&Booklet", "PageLayout", "&Booklet"},
      {"JobType:Fax", "JobType", ":Fax"},
      {"SecurePrintPasscode", "SecurePrintPasscode", ""},
  };
  for (const Case& c : cases) {
    std::string feature;
    std::string expression;
    // In "Copies#RANGE(2,9)" the first mark is at index 6, so the feature is characters 0 to 5. An
    // underscore is no mark, which keeps "OutputPaperSize_NotSameAsPaperSize" in one piece.
    Otpf::SplitTrigger(c.trigger, feature, expression);
    EXPECT_EQ(feature, c.feature) << c.trigger;
    EXPECT_EQ(expression, c.expression) << c.trigger;
  }
}

// Texts with and without "?" take different paths, and the table holds both. In
// "^>WIDTH?(SHORTEDGE(PaperSize)-100)" the "-" is at depth one and does not count; in
// "^>WIDTH?(100)+^<WIDTH?(300)" the "+" is at depth zero and does. In "#>-5", without a "?", the
// digit after the sign decides.
TEST(CstSyntaxTest, CombinedExpressions) {
  struct Case {
    const char* text;
    bool combined;
  };
  const Case cases[] = {
      {"A4", false},
      {"#>-5", false},  // a sign before a digit belongs to the number
      {"#RANGE(-5,-1)", false},
      {".Letter-Plus", true},  // an option keyword with "-" before a letter is two terms
      {".LIST(Letter-Plus,A4)", true},
      {"A4+A3", true},
      {"LIST(A4,A3)*LIST(A3)", true},
      {"-A4", false},  // the first character is never a separator
      {"  -A4", false},
      {"^>WIDTH?(SHORTEDGE(PaperSize)-100)", false},  // "?" form: only depth zero counts
      {"^>WIDTH?(100)+^<WIDTH?(300)", true},
      {"(^>WIDTH?(1)+A4)", true},  // the enclosing parentheses are looked through
      {"!(^>WIDTH?(1)*A4)", true},
      {"-^>RATIO?(2)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Otpf::IsCombinedExpression(c.text), c.combined) << c.text;
}

TEST(CstSyntaxTest, ReadDecimalTakesWholeNumbersOnly) {
  double value = -1;
  EXPECT_TRUE(Otpf::ReadDecimal(" 12.5 ", value));
  EXPECT_EQ(value, 12.5);
  EXPECT_TRUE(Otpf::ReadDecimal("-5", value));
  EXPECT_EQ(value, -5);
  EXPECT_TRUE(Otpf::ReadDecimal("+7", value));
  EXPECT_EQ(value, 7);
  // The texts fail at different checks: nothing left after trimming or after the "+", no number at
  // the start, characters left over, or a value that is not finite.
  for (const char* bad : {"", " ", "abc", "5x", "1e5", "--5", "+", "inf", "nan", "1,5"}) {
    // Set again for each text, so that a write during a failed read would show.
    value = 99;
    EXPECT_FALSE(Otpf::ReadDecimal(bad, value)) << bad;
    EXPECT_EQ(value, 99) << bad;
  }
}

}  // namespace
