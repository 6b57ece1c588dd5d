/*
 * Reads a paper-size option's two sides from its attribute and compares a sheet with a finished
 * size. GetPaperDimension goes from the current option to the attribute texts, parses them, scales
 * them and orders them. GetTrimMode relies on that order, since it compares short with short and
 * long with long.
 */
#include "pf/model/PaperGeometry.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

// A whole decimal text, blanks around it allowed.
bool ParseDimension(std::string_view text, long long& value) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // from_chars takes a leading minus but no plus and stops at the first other character. The end
  // check is what rejects "29x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// `first` may already be overwritten when the second value fails, so neither is meaningful on
// false.
bool ParsePaperDimensionValues(const std::vector<std::string>& values, long long& first, long long& second) {
  return values.size() >= 2 && ParseDimension(values[0], first) && ParseDimension(values[1], second);
}

bool GetPaperDimension(IDeviceModelMgr* manager, const std::string& feature, PaperSides& sides) {
  sides = {};
  std::string option;
  if (!manager || FAILED(manager->GetOptionString(feature, option))) return false;
  std::vector<std::string> values;
  long long first = 0;
  long long second = 0;
  if (FAILED(manager->GetOptionAttributeValues(feature, option, "PaperDimension", values)) ||
      !ParsePaperDimensionValues(values, first, second))
    return false;
  // Division drops the remainder, so 210050 becomes 2100. The range check below applies to the
  // scaled numbers.
  first /= 100;
  second /= 100;
  // Sides are 32-bit numbers downstream; a larger one is no paper.
  constexpr long long kMax = 0x7FFFFFFF;
  if (first > kMax || second > kMax || first < -kMax || second < -kMax) return false;
  sides.shortSide = static_cast<INT32>(first < second ? first : second);
  sides.longSide = static_cast<INT32>(first < second ? second : first);
  return true;
}

bool GetTrimMode(const PaperSides& sheet, const PaperSides& finished, std::string& mode) {
  mode.clear();
  if (sheet.shortSide == finished.shortSide && sheet.longSide == finished.longSide)
    mode = "OFF";
  else if (sheet.shortSide > finished.shortSide && sheet.longSide == finished.longSide)
    mode = "FACE";
  else if (sheet.shortSide > finished.shortSide && sheet.longSide > finished.longSide)
    mode = "FULLBLEED";
  return !mode.empty();
}

}  // namespace Otpf
