#pragma once
// The written form of constraints in the device description, as data and
// small functions shared by targets, macros and constraint statements:
// action keywords, type marks, operators and the splitting of texts at
// parenthesis depth zero. Keywords compare exactly (case included).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>
#include "pf/common/FeatureNames.h"
#include "pf/model/CstActionCode.h"

namespace Otpf {

class CCstDMM;

struct CstActionKeyword {
  const char* keyword;
  DWORD code;
};

inline constexpr std::array<CstActionKeyword, 11> kCstActionKeywords = {{
    {"NORMAL", CST_NORMAL},
    {"SILENTCHANGE", CST_SILENTCHANGE},
    {"CHANGE", CST_CHANGE},
    {"SELECTIONCHANGE", CST_SELECTIONCHANGE},
    {"SELECTION", CST_SELECTION},
    {"MARKED", CST_MARKED},
    {"NOTALLOW", CST_NOTALLOW},
    {"SHOW", CST_SHOW},
    {"CHECKED", CST_CHECKED},
    {"DIMOUT", CST_DIMOUT},
    {"HIDE", CST_HIDE},
}};
static_assert(kCstActionKeywords.back().code == CST_HIDE);

// NOTALLOW or DIMOUT, as the global attribute of this name says.
inline constexpr char kDimoutNotAllowKeyword[] = "DIMOUTNOTALLOW";
inline constexpr char kDimoutNotAllowPolicy[] = "*DimoutNotAllowPolicy:";

// The code of an action keyword; "DIMOUTNOTALLOW" is NOTALLOW when
// `notAllowPolicy` is set, else DIMOUT; any other keyword is NORMAL.
DWORD GetActionCode(std::string_view keyword, bool notAllowPolicy);
// Whether the description's "*DimoutNotAllowPolicy:" is "NOTALLOW".
bool IsDimoutNotAllowPolicy(CCstDMM& view);

// Features, options and attributes that the constraint language names.
inline constexpr char kFactoryDefault[] = "*FactoryDefault:";

// The first value of the feature's "*FactoryDefault:"; false when it cannot
// be read.
bool GetFactoryDefault(CCstDMM& view, const std::string& feature, std::string& option);

// Type marks of an expression term, and the kind each gives a target.
inline constexpr char kTypeMarks[] = ".#^$:&";
constexpr bool IsTypeMark(char ch) { return std::string_view(kTypeMarks).find(ch) != std::string_view::npos && ch != 0; }

// Term operators: "+" add, "-" remove, "*" keep only.
enum CstOperator : DWORD { CST_OP_ADD = 0, CST_OP_REMOVE = 1, CST_OP_KEEP = 2 };
constexpr bool IsOperatorChar(char ch) { return ch == '+' || ch == '-' || ch == '*'; }
constexpr bool IsDecimalDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The position of the ")" that closes the "(" at `open`; npos when it is
// not closed.
size_t FindClosingParen(std::string_view text, size_t open);
// Whether the text begins with "(" whose closing ")" is its last character.
bool IsEnclosed(std::string_view text);

// Splits the text at the separators that stand at parenthesis depth zero.
// With `keepSeparator` every part after the first begins with the separator
// that preceded it. `accept` may refuse a separator position.
template <class Accept>
std::vector<std::string> SplitAtDepthZero(std::string_view text, std::string_view separators, bool keepSeparator,
                                          Accept accept) {
  std::vector<std::string> parts;
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0 && separators.find(ch) != std::string_view::npos && accept(i)) {
      parts.emplace_back(text.substr(start, i - start));
      start = keepSeparator ? i : i + 1;
    }
  }
  parts.emplace_back(text.substr(start));
  return parts;
}

// The parts of a constraint statement: the text between the first "(" and
// the last ")", split at the commas at depth zero. False when the statement
// has no such parentheses.
bool SplitStatement(std::string_view statement, std::vector<std::string>& parts);

// A trigger: the feature keyword up to the first type mark, and the trigger
// expression from there on (empty when there is none).
void SplitTrigger(std::string_view trigger, std::string& feature, std::string& expression);

// The pseudo-feature of a trigger that stands for "OutputPaperSize" without
// its option "SameAsPaperSize".
inline constexpr char kOutputPaperSizeNotSame[] = "OutputPaperSize_NotSameAsPaperSize";

// Whether an expression text combines several terms (see CTarget::Create).
bool IsCombinedExpression(std::string_view text);

// Reads a whole text (blanks around it allowed) as a decimal number; false
// for anything else, so that a malformed number can be told from 0.
bool ReadDecimal(std::string_view text, double& value);

}  // namespace Otpf
