/*
 * Stores the option chosen for each feature in a list searched linearly, with exact,
 * case-sensitive name comparison.
 */
#include "pf/constraint/FinalSolutionsInfo.h"

#include <algorithm>

namespace Otpf {

CFinalSolutionsInfo::~CFinalSolutionsInfo() = default;

bool CFinalSolutionsInfo::Contains(const std::string& feature, const std::string& option) const {
  return std::any_of(m_pairs.begin(), m_pairs.end(),
                     [&](const FeatureOptionPair& pair) { return pair.feature == feature && pair.option == option; });
}

void CFinalSolutionsInfo::SetSolution(const std::string& feature, const std::string& option) {
  const auto listed = std::find_if(m_pairs.begin(), m_pairs.end(),
                                   [&feature](const FeatureOptionPair& pair) { return pair.feature == feature; });
  if (listed != m_pairs.end()) {
    // Only the option changes, so the feature keeps its position: setting Duplex, Staple, then
    // Duplex again leaves Duplex first.
    listed->option = option;
  } else {
    m_pairs.push_back({feature, option});
  }
}

}  // namespace Otpf
