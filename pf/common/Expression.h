#pragma once
// The evaluator of the small arithmetic expressions that a device
// description may hold: numbers, "+", "-", "*", "/" and parentheses, blanks
// between them; products and quotients bind tighter. Reading stops at the
// first character that cannot continue the expression.

#include <cstdint>
#include <string>

namespace Otpf {

// The state that the evaluator functions share. The caller sets the text
// (position 0) and calls EvalExpression, which reads the first character.
struct ExprCursor {
  ExprCursor() = default;
  explicit ExprCursor(std::string text) : m_text(std::move(text)) {}

  uint64_t m_pos = 0;   // index of the next character to read
  char m_ch = 0;        // current character; 0 once the text is exhausted
  std::string m_text;
  // Set when the expression has no value: a division by zero, a result that
  // is not a finite number, or parentheses nested deeper than
  // kMaxExprNesting. The evaluators then answer 0.
  bool m_invalid = false;
  int m_nesting = 0;  // parentheses open at the current position
};

constexpr int kMaxExprNesting = 64;

// Character classes of GetExprCharClass.
constexpr int EXPR_CLASS_OTHER = 0;
constexpr int EXPR_CLASS_OPEN = 1;
constexpr int EXPR_CLASS_CLOSE = 2;
constexpr int EXPR_CLASS_BLANK = 3;
constexpr int EXPR_CLASS_POINT = 4;
constexpr int EXPR_CLASS_PLUS = 5;
constexpr int EXPR_CLASS_MINUS = 6;
constexpr int EXPR_CLASS_END = 7;

// expression: term, then any number of "+" or "-" and a term.
double EvalExpression(ExprCursor& cursor);
// term: factor, then any number of "*" or "/" and a factor.
double EvalTerm(ExprCursor& cursor);
// factor: a number or a parenthesised expression; 0 (and the current
// character kept) when neither starts here. A missing ")" is no error.
double EvalFactor(ExprCursor& cursor);
// number: optional "-", digits, optional "." and digits.
double EvalNumber(ExprCursor& cursor);
int GetExprCharClass(char ch);
// Moves on one character and returns the new current character.
char NextExprChar(ExprCursor& cursor);

}  // namespace Otpf
