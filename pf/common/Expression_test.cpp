/*
 * Runs the evaluator over whole texts, at the edge of its nesting limit and through its
 * lower-level functions. Every evaluation gets a fresh cursor, because position and the invalid
 * flag stay in the cursor afterwards and the evaluators never clear them.
 */
#include "pf/common/Expression.h"

#include <gtest/gtest.h>

#include <string>

namespace Otpf {
namespace {

// The flag is needed beside the value: an empty text and "6 / 0" both give 0, but only the second
// is invalid.
struct ExprCase {
  std::string text;
  double value;
  bool invalid;
};

// A leading minus is handled as a subtraction: in "-4 + 1" the first factor finds no digit and
// gives 0, then 0 - 4 + 1 makes -3. ".5" gives 0 because a factor must start with a digit or "(".
TEST(Expression, EvaluatesByTheGrammar) {
  const ExprCase cases[] = {
      {"1 + 2 * 3", 7, false},
      {"(1 + 2) * 3", 9, false},
      {"-4 + 1", -3, false},
      {"2 (3)", 2, false},  // no operator after a factor ends the expression
      {"", 0, false},
      {"(2 + 3", 5, false},  // a missing ")" is no error
      {"1.5.2", 1.5, false},
      {".5", 0, false},
      {"10 / 4", 2.5, false},
      {"2*3/4", 1.5, false},
      {"\t3 *\t2 ", 6, false},
      {"8 - 2 - 1", 5, false},
      {"((((1))))", 1, false},
      {"abc", 0, false},
      {"3 abc", 3, false},
      {"1e5", 1, false},
      {"0.25 * 4", 1, false},
      {"2 * (3 + 4) - 10 / (1 + 1)", 9, false},
      {"1 + ", 1, false},
      {"007", 7, false},
      // A division by zero leaves the expression without a value.
      {"6 / 0", 0, true},
      {"8 / (2 - 2)", 0, true},
      {"1 / 0 + 5", 0, true},
      {"5 + (1 / 0)", 0, true},
      {"4 / 0.0", 0, true},
      {"4 / abc", 0, true},  // a missing factor reads as 0
      // So does a number too large for a double.
      {std::string(400, '9'), 0, true},
      {"1" + std::string(200, '0') + " * 1" + std::string(200, '0'), 0, true},
  };
  for (const ExprCase& c : cases) {
    SCOPED_TRACE(c.text);
    ExprCursor cursor(c.text);
    EXPECT_DOUBLE_EQ(EvalExpression(cursor), c.value);
    EXPECT_EQ(cursor.m_invalid, c.invalid);
  }
}

TEST(Expression, NestingIsBounded) {
  auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '(') + "7" + std::string(static_cast<size_t>(depth), ')'); };
  // The depth is tested before it is raised: the 64th "(" sees 63 and passes, the 65th sees 64 and
  // makes the expression invalid.
  ExprCursor deepest(nested(kMaxExprNesting));
  EXPECT_EQ(EvalExpression(deepest), 7);
  EXPECT_FALSE(deepest.m_invalid);

  ExprCursor tooDeep(nested(kMaxExprNesting + 1));
  EXPECT_EQ(EvalExpression(tooDeep), 0);
  EXPECT_TRUE(tooDeep.m_invalid);

  // Evaluation gives up at the 65th "(", so the recursion does not grow with the length of the
  // text.
  ExprCursor hostile(std::string(1000000, '('));
  EXPECT_EQ(EvalExpression(hostile), 0);
  EXPECT_TRUE(hostile.m_invalid);
}

TEST(Expression, CursorAndCharacterClasses) {
  const std::pair<char, int> classes[] = {
      {'\0', EXPR_CLASS_END},  {' ', EXPR_CLASS_BLANK},  {'\t', EXPR_CLASS_BLANK}, {'(', EXPR_CLASS_OPEN},
      {')', EXPR_CLASS_CLOSE}, {'+', EXPR_CLASS_PLUS},   {'-', EXPR_CLASS_MINUS},  {'.', EXPR_CLASS_POINT},
      {'*', EXPR_CLASS_OTHER}, {'/', EXPR_CLASS_OTHER},  {'7', EXPR_CLASS_OTHER},  {'\n', EXPR_CLASS_OTHER},
  };
  for (const auto& [ch, cls] : classes) EXPECT_EQ(GetExprCharClass(ch), cls) << int(ch);

  ExprCursor cursor("ab");
  EXPECT_EQ(NextExprChar(cursor), 'a');
  EXPECT_EQ(NextExprChar(cursor), 'b');
  EXPECT_EQ(cursor.m_pos, 2u);
  EXPECT_EQ(NextExprChar(cursor), '\0');
  EXPECT_EQ(cursor.m_pos, 2u);

  // EvalNumber reads its own sign when called on a "-".
  ExprCursor negative("- 2.5 x");
  // EvalNumber starts from the current character, so the first one must be read beforehand;
  // EvalExpression needs no such step.
  NextExprChar(negative);
  EXPECT_DOUBLE_EQ(EvalNumber(negative), -2.5);
  EXPECT_EQ(negative.m_ch, 'x');
}

}  // namespace
}  // namespace Otpf
