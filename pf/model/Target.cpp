/*
 * Turns an option expression of the device description into a target and answers whether an option
 * matches it or which options it stands for. Create picks the class from the text, and Parse then
 * strips operator, type mark, negation and enclosing parentheses before the target is used.
 * Matches tests one option; ApplyToList expands the target and merges the result into a list by
 * its operator. Macro and logic targets build nested targets that share the same access and view
 * pointers, which are not owned and must outlive the whole tree. A depth count and the view's
 * record of active macros stop endless nesting.
 */
#include "pf/model/Target.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pf/common/Expression.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"
#include "pf/model/CstDMM.h"
#include "pf/model/MacroSwitchMap.h"

namespace Otpf {

namespace {

constexpr char kSpecifySize[] = "SpecifySize";
constexpr char kPaperDimension[] = "PaperDimension";
constexpr char kFormPaperType[] = "FormPaperType";

// Option-list selections of the paper-size feature: the fixed and custom
// forms, and the user-defined size groups.
constexpr DWORD kPaperSizeFormsSelection = 10;
constexpr DWORD kPaperSizeUserSelection = 28;

// "*Switch:"/"*Case:" nesting followed inside one macro.
constexpr int kMaxSwitchNesting = 64;

bool Contains(const OptionList& list, const std::string& option) {
  return std::find(list.begin(), list.end(), option) != list.end();
}

// The first value of the feature's "*FactoryDefault:".
void AppendFactoryDefault(CCstDMM& view, const std::string& feature, OptionList& list) {
  // A feature without a readable default adds nothing.
  std::string option;
  if (GetFactoryDefault(view, feature, option)) list.push_back(option);
}

void AppendActualOption(CCstDMM& view, const std::string& feature, OptionList& list) {
  std::string option;
  if (SUCCEEDED(view.GetActualOption(feature, option))) list.push_back(option);
}

// The short and long edge of a paper option; false when its
// "PaperDimension" cannot be read as two numbers.
bool ReadPaperEdges(CCstDMM& view, const std::string& feature, const std::string& option, double& shortEdge,
                    double& longEdge) {
  // The two edges are written only on success, so callers must not use them after false.
  std::vector<std::string> values;
  double width = 0;
  double length = 0;
  if (FAILED(view.GetOptionAttributeValues(feature, option, kPaperDimension, values)) || values.size() < 2 ||
      !ReadDecimal(values[0], width) || !ReadDecimal(values[1], length)) {
    return false;
  }
  // Sorting makes the orientation irrelevant: 2970 x 2100 and 2100 x 2970 both give 2100 and 2970.
  shortEdge = std::min(width, length);
  longEdge = std::max(width, length);
  return true;
}

// Drops the last two digits towards zero: 2159 becomes 2100.
double CutToHundreds(double value) { return std::trunc(value / 100.0) * 100.0; }

// The codes 0 to 3 stand for >, >=, < and <=. Callers with grouped condition numbers subtract the
// start of the group first.
bool Compare(double value, double bound, int sign) {
  switch (sign) {
    case 0: return value > bound;
    case 1: return value >= bound;
    case 2: return value < bound;
    default: return value <= bound;
  }
}

}  // namespace

// CTarget ------------------------------------------------------------------------------------

CTarget::CTarget(DWORD kind, const std::string& feature, const std::string& text, CDXDAccess* access, CCstDMM* view,
                 int depth)
    : m_text(text), m_kind(kind), m_feature(feature), m_access(access), m_view(view), m_depth(depth) {}

CTarget::~CTarget() = default;

std::unique_ptr<CTarget> CTarget::Create(const std::string& feature, const std::string& text, CDXDAccess* access,
                                         CCstDMM* view) {
  return CreateAt(feature, text, access, view, 0, false);
}

std::unique_ptr<CTarget> CTarget::CreateNested(const std::string& feature, const std::string& text,
                                               bool single) const {
  // Returns null at the nesting limit, so callers must be ready for a missing target.
  if (m_depth >= kMaxTargetNesting) return nullptr;
  return CreateAt(feature, text, m_access, m_view, m_depth + 1, single);
}

std::unique_ptr<CTarget> CTarget::CreateAt(const std::string& feature, const std::string& text, CDXDAccess* access,
                                           CCstDMM* view, int depth, bool single) {
  std::unique_ptr<CTarget> target;
  // Combined texts are tested before "@", since a combination can hold macros among its terms.
  // `single` skips this test for a text that has already proved not to split.
  if (!single && IsCombinedExpression(text)) {
    target.reset(new CTarget_Logic(TARGET_OPTION, feature, text, access, view, depth));
  } else if (text.find('@') != std::string::npos) {
    target.reset(new CTarget_Macro(TARGET_OPTION, feature, text, access, view, depth));
  } else {
    // Looks past the operator and blanks for the type mark, so "-#>5" becomes a value target. The
    // text itself is not changed here; Parse does that.
    const size_t first = text.find_first_not_of("-+* \t");
    // A text of nothing but signs and blanks gives 0 and ends up as a plain option target.
    switch (first == std::string::npos ? 0 : text[first]) {
      case '#': target.reset(new CTarget_Value(TARGET_VALUE, feature, text, access, view, depth)); break;
      case '^': target.reset(new CTarget_PairValue(TARGET_PAIR_VALUE, feature, text, access, view, depth)); break;
      case '$': target.reset(new CTarget_String(TARGET_STRING, feature, text, access, view, depth)); break;
      case ':': target.reset(new CTarget_Option(TARGET_PASSIVE_OPTION, feature, text, access, view, depth)); break;
      case '&': target.reset(new CTarget_PreOption(TARGET_PRE_OPTION, feature, text, access, view, depth)); break;
      default: target.reset(new CTarget_Option(TARGET_OPTION, feature, text, access, view, depth)); break;
    }
  }
  // Parsing waits until the object is complete, since a call from the base constructor would not
  // reach CTarget_Logic's own ParseNegation.
  target->Parse();
  return target;
}

// The order is the grammar: operator, type mark, "!", then the body. "-:!A4" becomes remove, mark
// ":", negated, body "A4". Each step looks only at the front character, so swapping two steps
// would leave marks in the body.
void CTarget::Parse() {
  ParseOperator();
  ParseTypePrefix();
  ParseNegation();
  if (IsEnclosed(m_text)) m_text = m_text.substr(1, m_text.size() - 2);
}

// A text without a sign adds, just as "+" does.
void CTarget::ParseOperator() {
  m_operator = CST_OP_ADD;
  if (m_text.empty()) return;
  switch (m_text.front()) {
    case '+': m_operator = CST_OP_ADD; break;
    case '-': m_operator = CST_OP_REMOVE; break;
    case '*': m_operator = CST_OP_KEEP; break;
    default: return;
  }
  m_text.erase(0, 1);
}

void CTarget::ParseTypePrefix() {
  if (!m_text.empty() && IsTypeMark(m_text.front())) {
    m_typeMark = m_text.front();
    m_text.erase(0, 1);
  }
}

void CTarget::ParseNegation() {
  if (!m_text.empty() && m_text.front() == '!') {
    m_negated = true;
    m_text.erase(0, 1);
  }
}

// Expands first and merges afterwards, so the operator works on the finished set. With A4, A3 in
// the list and A3, A5 gathered, adding gives A4, A3, A5, removing gives A4 and keeping gives A3.
// The order of the entries that stay is unchanged, and adding makes no duplicates.
void CTarget::ApplyToList(OptionList& list) {
  OptionList gathered;
  GetOptions(gathered);
  switch (m_operator) {
    case CST_OP_REMOVE:
      for (const std::string& option : gathered) {
        const auto it = std::find(list.begin(), list.end(), option);
        if (it != list.end()) list.erase(it);
      }
      break;
    case CST_OP_KEEP:
      list.remove_if([&gathered](const std::string& option) { return !Contains(gathered, option); });
      break;
    default:
      for (const std::string& option : gathered) {
        if (!Contains(list, option)) list.push_back(option);
      }
      break;
  }
}

// The answer of targets that have no condition on text; CTarget_String has its own.
bool CTarget::MatchesText(const std::string&) { return false; }

// False tells CTarget_Logic to ask its next term; macro and logic targets have their own answer.
bool CTarget::GetSwitchValue(std::string&, std::string&) { return false; }

// Must run after the expansion, because it looks for the current paper size among the options
// already in the list. Only the output paper size feature is affected, and an entry already
// present is not repeated.
void CTarget::ResolveSameAsPaperSize(OptionList& list) {
  if (m_feature != kOutputPaperSize || Contains(list, kSameAsPaperSize)) return;
  std::string paperSize;
  if (SUCCEEDED(m_view->GetCurrentOption(kPaperSize, paperSize)) && Contains(list, paperSize)) {
    list.push_back(kSameAsPaperSize);
  }
}

// A negated target stands for the feature's full list without the expanded options: with A4, A3
// and A5 available, "!A4" gives A3 and A5. The expansion goes into a list of its own so that the
// caller's entries are not subtracted.
void CTarget::GetOptions(OptionList& list) {
  if (!m_negated) {
    ExpandOptions(list);
    return;
  }
  OptionList all;
  m_view->GetOptionNameList(m_feature, all, 0);
  OptionList expanded;
  ExpandOptions(expanded);
  for (const std::string& option : expanded) {
    const auto it = std::find(all.begin(), all.end(), option);
    if (it != all.end()) all.erase(it);
  }
  // Moves the remaining nodes to the end of the caller's list without copying the strings.
  list.splice(list.end(), all);
}

// CTarget_Option -----------------------------------------------------------------------------

bool CTarget_Option::Matches(const std::string& option) {
  // A feature the device model does not know constrains nothing, negated
  // or not.
  if (m_negated && !m_view->HasFeature(m_feature)) return false;
  // Expanded afresh at every test, since keywords such as CURRENT follow the present settings.
  OptionList expanded;
  ExpandOptions(expanded);
  // Comparing with the negation flag flips the answer: for "!A4", option A4 gives false and A3
  // gives true.
  return Contains(expanded, option) != m_negated;
}

// The body is either one keyword or "LIST(...)" with several. A LIST without an opening
// parenthesis adds no options.
bool CTarget_Option::ExpandOptions(OptionList& list) {
  const size_t keyword = m_text.find("LIST");
  if (keyword == std::string::npos) {
    ResolveKeyword(m_text, list);
  } else {
    const size_t open = m_text.find('(', keyword);
    if (open != std::string::npos) {
      size_t start = open + 1;
      // For "LIST(A4,A3)" the parts run from 5 to 7 and from 8 to 10. The closing parenthesis ends
      // an item like a comma, and the last pass at position 11 finds an empty part, which is
      // skipped. A missing closing parenthesis lets the last item run to the end of the text.
      while (start <= m_text.size()) {
        size_t end = m_text.find_first_of(",)", start);
        if (end == std::string::npos) end = m_text.size();
        if (end > start) ResolveKeyword(m_text.substr(start, end - start), list);
        start = end + 1;
      }
    }
  }
  ResolveSameAsPaperSize(list);
  return true;
}

// DEFAULT and CURRENT ask the target's own feature, while the keywords that name a paper size ask
// that fixed feature whatever the target belongs to. A word that is no keyword is taken as an
// option name and is not checked against the feature.
void CTarget_Option::ResolveKeyword(const std::string& keyword, OptionList& list) {
  if (keyword == "DEFAULT") {
    AppendFactoryDefault(*m_view, m_feature, list);
  } else if (keyword == "CURRENT") {
    AppendActualOption(*m_view, m_feature, list);
  } else if (keyword == "DEFAULT_PAPERSIZE") {
    AppendFactoryDefault(*m_view, kPaperSize, list);
  } else if (keyword == "CURRENT_PAPERSIZE") {
    AppendActualOption(*m_view, kPaperSize, list);
  } else if (keyword == "CURRENT_OUTPUTPAPERSIZE") {
    AppendActualOption(*m_view, kOutputPaperSize, list);
  } else if (keyword == "USER_PAPERSIZE") {
    m_view->GetOptionNameList(kPaperSize, list, kPaperSizeUserSelection);
  } else if (keyword == "ENDOPENING_PAPERSIZE") {
    ExpandPaperSizeOptions(1, list);
  } else if (keyword == "SIDEOPENING_PAPERSIZE") {
    ExpandPaperSizeOptions(2, list);
  } else {
    list.push_back(keyword);
  }
}

// Picks the forms whose "FormPaperType" equals formType: 1 for ENDOPENING_PAPERSIZE and 2 for
// SIDEOPENING_PAPERSIZE. A size whose attribute is absent, empty or not a number is passed over.
void CTarget_Option::ExpandPaperSizeOptions(UINT32 formType, OptionList& list) {
  OptionList sizes;
  m_view->GetOptionNameList(kPaperSize, sizes, kPaperSizeFormsSelection);
  for (const std::string& size : sizes) {
    std::vector<std::string> values;
    UINT32 type = 0;
    if (SUCCEEDED(m_view->GetOptionAttributeValues(kPaperSize, size, kFormPaperType, values)) && !values.empty() &&
        !values.front().empty() && ParseNumberUInt(values.front().c_str(), &type) && type == formType) {
      list.push_back(size);
    }
  }
  // The custom size stays only while it is the paper size.
  const auto custom = std::find(list.begin(), list.end(), kSpecifySize);
  std::string current;
  // When the current size cannot be read the custom entry stays. The search covers the whole list,
  // so an entry added by an earlier LIST item can be removed too.
  if (custom != list.end() && SUCCEEDED(m_view->GetCurrentOption(kPaperSize, current)) && current != kSpecifySize) {
    list.erase(custom);
  }
}

// The option passed in is ignored; the condition is tested against what the view reports as the
// feature's actual option. If that cannot be read, even a negated condition fails.
bool CTarget_PreOption::Matches(const std::string&) {
  std::string before;
  if (FAILED(m_view->GetActualOption(m_feature, before))) return false;
  return CTarget_Option::Matches(before);
}

// CTarget_String -----------------------------------------------------------------------------

bool CTarget_String::MatchesText(const std::string& text) {
  ParseComparison();
  // A body without a comparison accepts every text, while a comparison whose bound does not read
  // accepts none.
  if (m_comparison == NONE) return true;
  if (!m_boundValid) return false;
  // Counts wide characters and not UTF-8 bytes: "é" takes two bytes but has length 1.
  const auto length = static_cast<INT64>(Utf8ToWide(text).size());
  switch (m_comparison) {
    case GREATER: return length > m_bound;
    case GREATER_EQUAL: return length >= m_bound;
    case LESS: return length < m_bound;
    default: return length <= m_bound;
  }
}

// ">=10" gives GREATER_EQUAL with bound 10. The second character alone decides between the strict
// and the inclusive form.
void CTarget_String::ParseComparison() {
  m_comparison = NONE;
  if (!m_text.empty() && (m_text[0] == '>' || m_text[0] == '<')) {
    const bool orEqual = m_text.size() > 1 && m_text[1] == '=';
    m_comparison = m_text[0] == '>' ? (orEqual ? GREATER_EQUAL : GREATER) : (orEqual ? LESS_EQUAL : LESS);
  }
  m_boundValid = m_comparison != NONE && ParseBound();
}

bool CTarget_String::ParseBound() {
  // A text with no character after the signs would give npos, for which substr throws; the minimum
  // turns that into an empty string.
  const std::string digits = m_text.substr(std::min(m_text.find_first_not_of("<>="), m_text.size()));
  return !digits.empty() && ParseDecimalInt(digits.c_str(), &m_bound);
}

// CTarget_Value ------------------------------------------------------------------------------

bool CTarget_Value::Matches(const std::string& option) {
  // The text does not change after Parse, so its comparison is read once and kept.
  if (!m_parsed) ParseComparison();
  double x = 0;
  // An option that is not a number never matches, negated or not.
  if (!m_valid || !ReadDecimal(option, x)) return false;
  bool result = false;
  switch (m_comparison) {
    case RANGE: result = m_first <= x && x <= m_second; break;
    case NONE: return m_negated;  // a body of no known form: a negated one always holds
    // The cast requires GREATER, GREATER_EQUAL, LESS and LESS_EQUAL to keep the values 0 to 3 that
    // Compare expects.
    default: result = Compare(x, m_first, static_cast<int>(m_comparison)); break;
  }
  return result != m_negated;
}

void CTarget_Value::ParseComparison() {
  m_parsed = true;
  m_comparison = NONE;
  if (!m_text.empty() && (m_text[0] == '>' || m_text[0] == '<')) {
    const bool orEqual = m_text.size() > 1 && m_text[1] == '=';
    m_comparison = m_text[0] == '>' ? (orEqual ? GREATER_EQUAL : GREATER) : (orEqual ? LESS_EQUAL : LESS);
    m_valid = ParseBound();
  } else if (m_text.find("RANGE") != std::string::npos) {
    m_comparison = RANGE;
    m_valid = ParseRange(m_first, m_second);
  } else {
    // Marked valid so that Matches gets as far as its branch for a body of no known form.
    m_valid = true;
  }
}

bool CTarget_Value::ParseBound() {
  return ReadDecimal(std::string_view(m_text).substr(std::min(m_text.find_first_not_of("<>="), m_text.size())),
                     m_first);
}

bool CTarget_Value::ParseRange(double& minimum, double& maximum) {
  // A failed search passes npos on to the next, so testing the last position covers all three.
  // "RANGE(10,20)" gives 5, 8 and 11, and the bounds "10" and "20"; both ends count as inside.
  const size_t open = m_text.find('(');
  const size_t comma = open == std::string::npos ? open : m_text.find(',', open);
  const size_t close = comma == std::string::npos ? comma : m_text.find(')', comma);
  if (close == std::string::npos) return false;
  return ReadDecimal(std::string_view(m_text).substr(open + 1, comma - open - 1), minimum) &&
         ReadDecimal(std::string_view(m_text).substr(comma + 1, close - comma - 1), maximum);
}

// CTarget_PairValue --------------------------------------------------------------------------

std::string CTarget_PairValue::DimensionFeature() const {
  // These features carry paper dimensions of their own; any other feature is measured by the
  // dimensions of the paper size.
  for (const char* own : {kOutputPaperSize, "FinishingSize", "BodyPaperSize", "CoverPaperSize"}) {
    if (m_feature == own) return m_feature;
  }
  return kPaperSize;
}

bool CTarget_PairValue::Matches(const std::string& option) {
  double shortEdge = 0;
  double longEdge = 0;
  // A paper without readable dimensions matches nothing, not even a negated condition.
  if (!ReadPaperEdges(*m_view, DimensionFeature(), option, shortEdge, longEdge)) return false;
  ParseComparison();
  // No known condition: a negated one always holds. Bounds that do not
  // read never match.
  if (m_condition == kNotParsed) return m_negated;
  if (!m_valid) return false;
  if (m_expressionForm) {
    // Bounds taken from other papers are whole numbers, so the tested edges are brought to the
    // same precision.
    shortEdge = std::trunc(shortEdge);
    longEdge = std::trunc(longEdge);
    // Must cover the same conditions as toHundreds in ResolveEdges. If only one side were cut, a
    // paper of width 2159 would not equal a bound taken from itself, which reads 2100.
    if (m_condition >= 4 && m_condition <= 12) {
      shortEdge = CutToHundreds(shortEdge);
      longEdge = CutToHundreds(longEdge);
    }
  }
  bool result = false;
  const DWORD c = m_condition;
  if (c <= 3) {
    // Both edges must pass the same comparison: ">(2100,2970)" rejects a paper that is larger on
    // one edge only.
    result = Compare(shortEdge, m_width, static_cast<int>(c)) && Compare(longEdge, m_length, static_cast<int>(c));
  } else if (c <= 7) {
    // Subtracting the start of the group leaves Compare's code: condition 5 becomes 1, which is
    // >=.
    result = Compare(shortEdge, m_width, static_cast<int>(c - 4));
  } else if (c <= 11) {
    result = Compare(longEdge, m_length, static_cast<int>(c - 8));
  } else if (c == 12) {
    result = m_width <= shortEdge && shortEdge <= m_maxWidth && m_length <= longEdge && longEdge <= m_maxLength;
  } else {
    // A paper without extent has no ratio.
    if (shortEdge == 0) return false;
    // The long edge is divided by the short one, so for positive dimensions the ratio is at least
    // 1 in either orientation.
    result = Compare(longEdge / shortEdge, m_ratio, static_cast<int>(c - 13));
  }
  return result != m_negated;
}

bool CTarget_PairValue::ExpandOptions(OptionList& list) {
  ParseComparison();
  OptionList sizes;
  // The candidates are the paper-size options, whichever feature the target belongs to.
  m_view->GetOptionNameList(kPaperSize, sizes, 0);
  for (const std::string& size : sizes) {
    if (Matches(size)) list.push_back(size);
  }
  ResolveSameAsPaperSize(list);
  return true;
}

void CTarget_PairValue::ParseComparison() {
  // Bounds of the expression form follow the current paper sizes: they are
  // read again at every test.
  if (m_parsed && !m_expressionForm) return;
  m_parsed = true;
  // Set before any bound is read, because ResolveEdges consults m_condition to decide on cutting
  // to hundreds.
  m_condition = ParseCondition();
  const DWORD c = m_condition;
  if (c <= 3) {
    m_valid = ParseValuePair(m_width, m_length);
  } else if (c == 12) {
    m_valid = ParseRangeValues(m_width, m_length, m_maxWidth, m_maxLength);
  } else if (c < kNotParsed) {
    // Conditions on one edge or on the ratio take exactly one bound, stored in the member that
    // Matches compares for that group.
    std::vector<std::string> bounds;
    m_valid = SplitBounds(bounds) && bounds.size() == 1 &&
              ParseValue(bounds[0], c <= 7 ? m_width : (c <= 11 ? m_length : m_ratio));
  }
}

// Conditions 0 to 3 compare both edges, 4 to 7 the short edge, 8 to 11 the long edge, 12 is a
// range and 13 to 16 the ratio. Inside a group the order is >, >=, <, <=, so ">=LENGTH(2970)"
// gives 8 + 1 = 9. Matches and ParseComparison depend on these numbers.
DWORD CTarget_PairValue::ParseCondition() {
  for (const char* form : {"RANGE?", "WIDTH?", "LENGTH?", "RATIO?"}) {
    // The question mark makes the bounds expressions that may refer to the edges of a current
    // paper.
    if (m_text.find(form) != std::string::npos) m_expressionForm = true;
  }
  if (m_text.empty()) return kNotParsed;
  const char first = m_text[0];
  if (first == '>' || first == '<') {
    const DWORD orEqual = m_text.size() > 1 && m_text[1] == '=' ? 1 : 0;
    const bool greater = first == '>';
    if (m_text.find("WIDTH") != std::string::npos) return (greater ? 4 : 6) + orEqual;
    if (m_text.find("LENGTH") != std::string::npos) return (greater ? 8 : 10) + orEqual;
    if (m_text.find("RATIO") != std::string::npos) return (greater ? 13 : 15) + orEqual;
    return (greater ? 0 : 2) + orEqual;
  }
  return m_text.find("RANGE") != std::string::npos ? 12 : kNotParsed;
}

bool CTarget_PairValue::SplitBounds(std::vector<std::string>& bounds) const {
  // Takes the first opening and the last closing parenthesis, so bounds such as
  // "LONGEDGE(PaperSize)" keep their own pair; only commas outside inner parentheses separate
  // bounds.
  const size_t open = m_text.find('(');
  const size_t close = m_text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  bounds = SplitAtDepthZero(std::string_view(m_text).substr(open + 1, close - open - 1), ",", false,
                            [](size_t) { return true; });
  return true;
}

bool CTarget_PairValue::ParseValue(const std::string& text, double& bound) {
  // Plain bounds are bare decimals. Only the expression form replaces edges by numbers and then
  // calculates.
  if (!m_expressionForm) return ReadDecimal(text, bound);
  // Works on a copy, since the keywords must still be in the bound when it is read again for
  // another current paper.
  std::string resolved = text;
  if (!ResolveEdges(resolved)) return false;  // an unresolved edge leaves the bound without a value
  ExprCursor cursor(resolved);
  const double value = EvalExpression(cursor);
  // The whole text must be one expression.
  if (cursor.m_invalid || cursor.m_ch != 0) return false;
  bound = value;
  return true;
}

bool CTarget_PairValue::ParseValuePair(double& width, double& length) {
  std::vector<std::string> bounds;
  return SplitBounds(bounds) && bounds.size() == 2 && ParseValue(bounds[0], width) && ParseValue(bounds[1], length);
}

bool CTarget_PairValue::ParseRangeValues(double& width, double& length, double& maxWidth, double& maxLength) {
  // The order is short minimum, long minimum, short maximum, long maximum:
  // "RANGE(1000,1480,2100,2970)" accepts short edges from 1000 to 2100 with long edges from 1480
  // to 2970.
  std::vector<std::string> bounds;
  return SplitBounds(bounds) && bounds.size() == 4 && ParseValue(bounds[0], width) && ParseValue(bounds[1], length) &&
         ParseValue(bounds[2], maxWidth) && ParseValue(bounds[3], maxLength);
}

// Replaces each edge reference by a number. With a current paper of 2159 x 2794,
// "LONGEDGE(PaperSize)*2" becomes "2700*2" under a width, length or range condition and "2794*2"
// under a ratio. On failure the text may be partly replaced, so the caller must discard it.
bool CTarget_PairValue::ResolveEdges(std::string& text) const {
  const bool toHundreds = m_condition >= 4 && m_condition <= 12;
  for (const char* keyword : {"LONGEDGE", "SHORTEDGE"}) {
    const bool longEdge = keyword[0] == 'L';
    const size_t keywordLength = std::char_traits<char>::length(keyword);
    for (size_t at = text.find(keyword); at != std::string::npos; at = text.find(keyword, at)) {
      // The keyword, blanks or "(", a feature keyword and ")".
      size_t start = at + keywordLength;
      while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
      if (start >= text.size() || text[start] != '(') return false;
      const size_t close = text.find(')', start);
      if (close == std::string::npos) return false;
      const std::string feature = text.substr(start + 1, close - start - 1);
      std::string option;
      double shortEdge = 0;
      double longEdgeValue = 0;
      if (FAILED(m_view->GetCurrentOption(feature, option)) ||
          !ReadPaperEdges(*m_view, feature, option, shortEdge, longEdgeValue)) {
        return false;
      }
      double edge = std::trunc(longEdge ? longEdgeValue : shortEdge);
      if (toHundreds) edge = CutToHundreds(edge);
      // Converted through an integer, because to_string on a double would append decimals.
      const std::string number = std::to_string(static_cast<long long>(edge));
      text.replace(at, close + 1 - at, number);
      // The search goes on behind the inserted number, not at the replaced text.
      at += number.size();
    }
  }
  return true;
}

// CTarget_Macro ------------------------------------------------------------------------------

bool CTarget_Macro::FindDefinition(DxdNodeRef& node) {
  if (m_access == nullptr || m_text.empty()) return false;
  // Drops the leading "@". A "*ConstraintMacro:" of that name is taken before a "*Macro:".
  const std::string name = m_text.substr(1);
  return m_access->FindNodeByValue(nullptr, "*ConstraintMacro:", name, &node) ||
         m_access->FindNodeByValue(nullptr, "*Macro:", name, &node);
}

bool CTarget_Macro::EvaluateSwitch(const DxdNodeRef& node, DxdNodeRef& result) {
  return EvaluateSwitchAt(node, result, 0);
}

// Tries the node's switches in order and follows the first matching case that leads to a
// "*Return:". When none does, the node's own first "*Return:" is the result, which serves as the
// default. At the nesting limit the switches are skipped and only that default is looked up.
bool CTarget_Macro::EvaluateSwitchAt(const DxdNodeRef& node, DxdNodeRef& result, int nesting) {
  if (nesting < kMaxSwitchNesting) {
    DxdNodeRef switchNode;
    for (DWORD i = 0; m_access->FindNode(&node, "*Switch:", i, &switchNode); ++i) {
      if (CMacroSwitchMap* map = m_view->GetSwitchMap()) {
        std::string subject;
        std::string value;
        // The subject and its value are recorded before the cases are tried, so a switch without a
        // matching case is noted too.
        if (EvaluateSwitchSubject(switchNode, subject, value)) map->SetValue(subject, value);
      }
      DxdNodeRef caseNode;
      if (EvaluateCase(switchNode, caseNode) && EvaluateSwitchAt(caseNode, result, nesting + 1)) return true;
    }
  }
  return m_access->FindNode(&node, "*Return:", 0, &result);
}

// Each case text is parsed as a target on the subject feature and expanded into an empty list; the
// first case that contains the value wins. A case "LIST(A4,A3)" therefore matches the value "A3".
bool CTarget_Macro::EvaluateCase(const DxdNodeRef& switchNode, DxdNodeRef& caseNode) {
  std::string subject;
  std::string value;
  if (!EvaluateSwitchSubject(switchNode, subject, value)) return false;
  DxdNodeRef candidate;
  for (DWORD i = 0; m_access->FindNode(&switchNode, "*Case:", i, &candidate); ++i) {
    CTarget* target = NodeTarget(candidate, subject);
    // Null stands for a case whose text cannot be read or that is nested too deeply; the next case
    // is tried.
    if (target == nullptr) continue;
    OptionList options;
    target->ApplyToList(options);
    if (Contains(options, value)) {
      caseNode = candidate;
      return true;
    }
  }
  return false;
}

// The subject is tried as a feature first. If that fails, "$Name" is read as the global attribute
// "*Name:", and any other subject gets the literal value "E_FAIL", which a case can name to catch
// an unavailable feature.
bool CTarget_Macro::EvaluateSwitchSubject(const DxdNodeRef& switchNode, std::string& subject, std::string& value) {
  if (!m_access->GetValue(&switchNode, subject)) return false;
  if (SUCCEEDED(m_view->GetCurrentOption(subject, value))) return true;
  if (subject.empty() || subject.front() != '$') {
    value = "E_FAIL";
    return true;
  }
  return SUCCEEDED(m_view->GetGlobalAttributeString("*" + subject.substr(1) + ":", value));
}

// Builds the target of a node once and keeps it by node index, null results included. The feature
// counts only on the first call, so a node must be asked for with the same feature each time. The
// returned pointer belongs to the cache.
CTarget* CTarget_Macro::NodeTarget(const DxdNodeRef& node, const std::string& feature) {
  auto it = m_nodeTargets.find(node.index);
  if (it == m_nodeTargets.end()) {
    std::string text;
    std::unique_ptr<CTarget> target;
    if (m_access->GetValue(&node, text)) target = CreateNested(feature, text, false);
    it = m_nodeTargets.emplace(node.index, std::move(target)).first;
  }
  return it->second.get();
}

template <class Use>
bool CTarget_Macro::WithResult(Use use) {
  DxdNodeRef definition;
  if (m_access == nullptr || !FindDefinition(definition)) return false;
  const std::string name = m_text.substr(1);
  // Stops a macro that leads back to itself: if @A returns "@A", the inner evaluation is refused
  // and does not resolve.
  if (!m_view->EnterMacro(name)) return false;  // reached again while being evaluated
  bool resolved = false;
  DxdNodeRef result;
  if (EvaluateSwitch(definition, result)) {
    if (CTarget* target = NodeTarget(result, m_feature)) {
      // Runs before LeaveMacro, since evaluating the result may reach further macros and must
      // still find this one marked as active.
      use(*target);
      resolved = true;
    }
  }
  // Also reached when no result was found; otherwise later uses of the macro through this view
  // would be refused.
  m_view->LeaveMacro(name);
  return resolved;
}

bool CTarget_Macro::Matches(const std::string& option) {
  bool matches = false;
  // A macro that does not resolve matches nothing, so negating it does not make it hold.
  if (!WithResult([&](CTarget& result) { matches = result.Matches(option); })) return false;
  return matches != m_negated;
}

bool CTarget_Macro::ExpandOptions(OptionList& list) { return Evaluate(list); }

bool CTarget_Macro::Evaluate(OptionList& list) {
  // The returned text keeps its own operator: a result of "-A4" takes A4 out of the list instead
  // of adding it.
  if (!WithResult([&](CTarget& result) { result.ApplyToList(list); })) return false;
  ResolveSameAsPaperSize(list);
  return true;
}

// Reports the first switch of the definition without trying its cases.
bool CTarget_Macro::GetSwitchValue(std::string& subject, std::string& value) {
  DxdNodeRef definition;
  DxdNodeRef switchNode;
  return m_access != nullptr && FindDefinition(definition) &&
         m_access->FindNode(&definition, "*Switch:", 0, &switchNode) &&
         EvaluateSwitchSubject(switchNode, subject, value);
}

// CTarget_Logic ------------------------------------------------------------------------------

void CTarget_Logic::ParseNegation() {
  // Takes "!" for the whole text only when the parentheses close at its very end. "!(A+B)" is
  // negated as a whole, while in "!A+B" and "!(A)+B" the mark is left for the first term.
  if (m_text.empty() || m_text.front() != '!') return;
  const size_t open = m_text.find_first_not_of(" \t", 1);
  if (open != std::string::npos && m_text[open] == '(' && FindClosingParen(m_text, open) == m_text.size() - 1) {
    m_negated = true;
    m_text.erase(0, 1);
  }
}

void CTarget_Logic::SplitTerms(std::vector<std::unique_ptr<CTarget>>& terms) {
  // Outside the "?" form a sign before a digit belongs to a number.
  const bool questionForm = m_text.find('?') != std::string::npos;
  const auto separates = [&](size_t at) {
    // Keeps a negative number such as "-5" in one piece, while "A-B" still splits.
    return questionForm || at + 1 >= m_text.size() || !IsDecimalDigit(m_text[at + 1]);
  };
  std::vector<std::string> parts = SplitAtDepthZero(m_text, "+-", true, separates);
  // "*" is tried only when no plus or minus splits the text. "A+B*C" is therefore divided at the
  // plus first, and "B*C" is left to the nested target.
  if (parts.size() == 1) parts = SplitAtDepthZero(m_text, "*", true, separates);
  // Parsing took the type mark off the whole text; it belongs to the first
  // term.
  if (m_typeMark != 0 && !parts.front().empty() && !IsTypeMark(parts.front().front())) {
    parts.front().insert(parts.front().begin(), m_typeMark);
  }
  // A text that does not split is that single term (never again a
  // combined one, which would split forever).
  const bool single = parts.size() == 1;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    // A term beyond the nesting limit comes back null and is left out.
    if (std::unique_ptr<CTarget> term = CreateNested(m_feature, part, single)) terms.push_back(std::move(term));
  }
}

const std::vector<std::unique_ptr<CTarget>>& CTarget_Logic::Terms() {
  // Split on first use and kept, even when no term results.
  if (!m_split) {
    m_split = true;
    SplitTerms(m_terms);
  }
  return m_terms;
}

// Folds the terms from left to right, starting from no match. For option A, "A+B-A" goes true,
// true, false. A keep term can only narrow what came before it, so at the front it leaves the
// result false.
bool CTarget_Logic::Matches(const std::string& option) {
  bool result = false;
  for (const std::unique_ptr<CTarget>& term : Terms()) {
    const bool matches = term->Matches(option);
    switch (term->GetOperator()) {
      case CST_OP_REMOVE:
        if (matches) result = false;
        break;
      case CST_OP_KEEP: result = result && matches; break;
      default:
        if (matches) result = true;
        break;
    }
  }
  return result != m_negated;
}

bool CTarget_Logic::ExpandOptions(OptionList& list) {
  // The terms act in order on the same list, so a remove or keep term also affects entries left by
  // the terms before it: "LIST(A4,A3)-A4" leaves A3.
  for (const std::unique_ptr<CTarget>& term : Terms()) term->ApplyToList(list);
  ResolveSameAsPaperSize(list);
  return true;
}

bool CTarget_Logic::GetSwitchValue(std::string& subject, std::string& value) {
  // The first term that has a switch answers, and later terms are not asked.
  for (const std::unique_ptr<CTarget>& term : Terms()) {
    if (term->GetSwitchValue(subject, value)) return true;
  }
  return false;
}

// Stand-alone macro evaluation ---------------------------------------------------------------

bool EvaluateConstraintMacro(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                             const std::string& expression, const std::string& feature, OptionList& list) {
  if (description == nullptr || manager == nullptr) return false;
  // Access and view are declared before the target, so they are destroyed after it; the target
  // holds plain pointers to both.
  CDXDAccess access(description);
  CCstDMM view(manager);
  const std::unique_ptr<CTarget> target = CTarget::Create(feature, expression, &access, &view);
  // An expression that does not parse to a macro gives false and leaves the list untouched.
  auto* macro = dynamic_cast<CTarget_Macro*>(target.get());
  return macro != nullptr && macro->Evaluate(list);
}

}  // namespace Otpf
