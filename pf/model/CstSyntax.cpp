/*
 * Takes apart the text of constraints and answers small questions about it. A statement is cut
 * into parts by SplitStatement, a trigger into feature and expression by SplitTrigger, and
 * IsCombinedExpression then tells whether an expression text holds several terms. Two readers
 * fetch the dim-out policy and a factory default through the view passed in. Nothing is kept
 * between calls, and the functions that return bool and fill an output leave it untouched when
 * they return false.
 */
#include "pf/model/CstSyntax.h"

#include <charconv>
#include <cmath>

#include "pf/model/CstDMM.h"

namespace Otpf {

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }

// The result is a view into the caller's text, valid only as long as that text; a text of blanks
// gives an empty view.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The "?" form: on a copy without one leading operator or "!" and one pair
// of enclosing parentheses, a "+" or "-" at depth zero, or failing that a
// "*", after the first character.
bool IsCombinedQuestionForm(std::string_view text) {
  if (!text.empty() && (IsOperatorChar(text.front()) || text.front() == '!')) text.remove_prefix(1);
  // For "!(^>WIDTH?(1)*A4)" the "!" is gone by now and this leaves "^>WIDTH?(1)*A4", whose "*"
  // stands at depth zero.
  if (IsEnclosed(text)) text = text.substr(1, text.size() - 2);
  for (std::string_view signs : {std::string_view("+-"), std::string_view("*")}) {
    int depth = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] == '(') {
        ++depth;
      } else if (text[i] == ')') {
        --depth;
      } else if (depth == 0 && signs.find(text[i]) != std::string_view::npos) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

DWORD GetActionCode(std::string_view keyword, bool notAllowPolicy) {
  // This keyword is not in the table, so without this test it would fall through to NORMAL.
  if (keyword == kDimoutNotAllowKeyword) return notAllowPolicy ? CST_NOTALLOW : CST_DIMOUT;
  for (const CstActionKeyword& entry : kCstActionKeywords) {
    if (keyword == entry.keyword) return entry.code;
  }
  // An unknown or misspelt keyword gives the same code as "NORMAL"; the caller cannot tell them
  // apart.
  return CST_NORMAL;
}

bool IsDimoutNotAllowPolicy(CCstDMM& view) {
  std::string policy;
  // A failed read counts as policy not set, so DIMOUTNOTALLOW then means DIMOUT.
  return SUCCEEDED(view.GetGlobalAttributeString(kDimoutNotAllowPolicy, policy)) && policy == "NOTALLOW";
}

bool GetFactoryDefault(CCstDMM& view, const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (FAILED(view.GetFeatureAttributeValues(feature, kFactoryDefault, values)) || values.empty()) return false;
  option = values.front();
  return true;
}

// `open` must be the index of a "(", which brings the depth to 1; the match is where it returns to
// 0. In "(A(B))" from 0 the depth runs 1, 2, 1, 0 and the result is 5.
size_t FindClosingParen(std::string_view text, size_t open) {
  int depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool IsEnclosed(std::string_view text) {
  // Looking at both ends is not enough: "(A)(B)" starts and ends with parentheses, but the first
  // one closes at 2, not 5.
  return text.size() >= 2 && text.front() == '(' && FindClosingParen(text, 0) == text.size() - 1;
}

bool SplitStatement(std::string_view statement, std::vector<std::string>& parts) {
  const size_t open = statement.find('(');
  const size_t close = statement.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  // Blanks around the commas stay in the parts, so " NOTALLOW" would not match an action keyword
  // as it stands. "LIST()" gives one empty part, not none.
  parts = SplitAtDepthZero(statement.substr(open + 1, close - open - 1), ",", false, [](size_t) { return true; });
  return true;
}

void SplitTrigger(std::string_view trigger, std::string& feature, std::string& expression) {
  // Without a mark the position is npos, and substr then takes the whole trigger as the feature.
  const size_t mark = trigger.find_first_of(kTypeMarks);
  feature = std::string(trigger.substr(0, mark));
  expression = mark == std::string_view::npos ? std::string() : std::string(trigger.substr(mark));
}

bool IsCombinedExpression(std::string_view text) {
  // Only texts with a "?" are judged by depth; in the others an operator inside parentheses counts
  // too, so ".LIST(Letter-Plus,A4)" is combined.
  if (text.find('?') != std::string_view::npos) return IsCombinedQuestionForm(text);
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  // Starting after the first non-blank keeps a leading sign from counting: in "  -A4" the scan
  // begins at the "A". An operator that ends the text does count.
  for (size_t i = first + 1; i < text.size(); ++i) {
    // A sign before a digit belongs to a number.
    if (IsOperatorChar(text[i]) && (i + 1 == text.size() || !IsDecimalDigit(text[i + 1]))) return true;
  }
  return false;
}

bool ReadDecimal(std::string_view text, double& value) {
  text = Trim(text);
  // std::from_chars accepts a leading "-" but no "+", so the plus is dropped by hand.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  double parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::fixed);
  // The end check refuses leftovers: "1e5" stops at the "e" in fixed format, "1,5" at the comma.
  // "inf" and "nan" do parse, which is why isfinite is needed.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

}  // namespace Otpf
