#include "pf/common/Expression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace Otpf {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

void SkipBlanks(ExprCursor& cursor) {
  while (GetExprCharClass(cursor.m_ch) == EXPR_CLASS_BLANK) NextExprChar(cursor);
}

// Keeps a value only while it is a finite number.
double Checked(ExprCursor& cursor, double value) {
  if (!std::isfinite(value)) cursor.m_invalid = true;
  return cursor.m_invalid ? 0.0 : value;
}

// Reads digits with an optional "." and more digits as a decimal number,
// independent of the C library's locale.
double ToDouble(const std::string& digits) {
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // Without an exponent only a long whole part overflows; a long run of
    // zeros after the point underflows towards 0.
    std::string_view whole(digits.data(), std::min(digits.find('.'), digits.size()));
    return whole.find_first_not_of('0') != std::string_view::npos ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return ec == std::errc() ? value : 0.0;
}

}  // namespace

int GetExprCharClass(char ch) {
  switch (ch) {
    case 0: return EXPR_CLASS_END;
    case '\t':
    case ' ': return EXPR_CLASS_BLANK;
    case '(': return EXPR_CLASS_OPEN;
    case ')': return EXPR_CLASS_CLOSE;
    case '+': return EXPR_CLASS_PLUS;
    case '-': return EXPR_CLASS_MINUS;
    case '.': return EXPR_CLASS_POINT;
    default: return EXPR_CLASS_OTHER;
  }
}

char NextExprChar(ExprCursor& cursor) {
  if (cursor.m_pos < cursor.m_text.size()) {
    cursor.m_ch = cursor.m_text[static_cast<size_t>(cursor.m_pos)];
    ++cursor.m_pos;
  } else {
    cursor.m_ch = 0;
  }
  return cursor.m_ch;
}

double EvalNumber(ExprCursor& cursor) {
  double sign = 1.0;
  if (cursor.m_ch == '-') {
    NextExprChar(cursor);
    SkipBlanks(cursor);
    sign = -1.0;
  }
  std::string digits;
  while (IsDigit(cursor.m_ch)) {
    digits.push_back(cursor.m_ch);
    NextExprChar(cursor);
  }
  if (cursor.m_ch == '.') {
    digits.push_back('.');
    NextExprChar(cursor);
    while (IsDigit(cursor.m_ch)) {
      digits.push_back(cursor.m_ch);
      NextExprChar(cursor);
    }
  }
  double value = ToDouble(digits);
  SkipBlanks(cursor);
  return Checked(cursor, sign * value);
}

double EvalFactor(ExprCursor& cursor) {
  NextExprChar(cursor);
  SkipBlanks(cursor);
  if (IsDigit(cursor.m_ch)) return EvalNumber(cursor);
  if (cursor.m_ch != '(') return 0.0;
  // Each "(" costs stack: a limit keeps hostile text from exhausting it.
  if (cursor.m_nesting >= kMaxExprNesting) {
    cursor.m_invalid = true;
    return 0.0;
  }
  ++cursor.m_nesting;
  double value = EvalExpression(cursor);
  --cursor.m_nesting;
  if (cursor.m_invalid) return 0.0;
  if (cursor.m_ch == ')') {
    NextExprChar(cursor);
    SkipBlanks(cursor);
  }
  return value;
}

double EvalTerm(ExprCursor& cursor) {
  double value = EvalFactor(cursor);
  while (!cursor.m_invalid && (cursor.m_ch == '*' || cursor.m_ch == '/')) {
    char op = cursor.m_ch;
    double factor = EvalFactor(cursor);
    if (op == '*') {
      value = Checked(cursor, value * factor);
    } else if (factor == 0.0) {
      cursor.m_invalid = true;  // a division by zero leaves the expression without a value
    } else {
      value = Checked(cursor, value / factor);
    }
  }
  return cursor.m_invalid ? 0.0 : value;
}

double EvalExpression(ExprCursor& cursor) {
  double value = EvalTerm(cursor);
  while (!cursor.m_invalid && (cursor.m_ch == '+' || cursor.m_ch == '-')) {
    char op = cursor.m_ch;
    double term = EvalTerm(cursor);
    value = Checked(cursor, op == '+' ? value + term : value - term);
  }
  return cursor.m_invalid ? 0.0 : value;
}

}  // namespace Otpf
