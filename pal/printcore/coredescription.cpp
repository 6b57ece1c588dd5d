/*
 * Answers lookups and conflict questions from feature and option tables that a derived class
 * fills, and converts lengths and resolution keywords. Names become indexes through FindFeature
 * and FindOption, and a selection lists one option index per feature in that same order.
 * HasConflicts passes the forbidden combinations to Holds one by one and stops at the first that
 * applies. The tables are not changed here.
 */
#include "pal/printcore/coredescription.h"

#include <cmath>

namespace pal::printcore {

long CCoreDescription::FindFeature(std::string_view keyword) const {
  for (size_t i = 0; i < m_features.size(); ++i)
    if (m_features[i].keyword == keyword) return static_cast<long>(i);
  return -1;
}

long CCoreDescription::FindOption(size_t feature, std::string_view keyword) const {
  if (feature >= m_features.size()) return -1;
  const std::vector<CoreOption>& options = m_features[feature].options;
  for (size_t i = 0; i < options.size(); ++i)
    if (options[i].keyword == keyword) return static_cast<long>(i);
  return -1;
}

DWORD CCoreDescription::Checksum() const {
  // FNV-1a over every feature and option keyword, each ended by a zero.
  uint32_t hash = 2166136261u;
  auto add = [&hash](const std::string& text) {
    for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
    hash = (hash ^ 0u) * 16777619u;
  };
  for (const CoreFeature& feature : m_features) {
    add(feature.keyword);
    for (const CoreOption& option : feature.options) add(option.keyword);
    // The extra zero ends the option list. Without it, feature A with options B and C would feed
    // the same bytes as A with B followed by a feature C.
    add({});
  }
  return hash;
}

bool CCoreDescription::Holds(const CoreCombination& combination, const std::vector<size_t>& selection) const {
  // With no members the loop would fall through to true and forbid every selection.
  if (combination.empty()) return false;
  for (const CoreMember& member : combination) {
    if (member.feature >= selection.size() || member.feature >= m_features.size()) return false;
    const size_t chosen = selection[member.feature];
    if (member.option == kAnyOn) {
      const std::vector<CoreOption>& options = m_features[member.feature].options;
      // The index is checked here because it is about to be used on the options; the plain
      // comparison below needs no such check.
      if (chosen >= options.size()) return false;
      const std::string& keyword = options[chosen].keyword;
      if (keyword == "None" || keyword == "False" || keyword == "Off") return false;
    } else if (chosen != member.option) {
      return false;
    }
  }
  return true;
}

bool CCoreDescription::HasConflicts(const std::vector<size_t>& selection) const {
  for (const CoreCombination& combination : m_forbidden)
    if (Holds(combination, selection)) return true;
  return false;
}

bool CCoreDescription::CustomPageGeometry(const CustomPageSize&, CoreOption&) const { return false; }

// For example, 595 points are 209902.8 and give 209903.
LONG PointsToMicrons(double points) { return static_cast<LONG>(std::lround(points * 25400.0 / 72.0)); }

bool ParseResolution(std::string_view keyword, LONG& dpiX, LONG& dpiY) {
  // A number, optionally "x" and a second one, then "dpi"; each from 1 to 9999.
  auto number = [&keyword](LONG& value) {
    size_t digits = 0;
    value = 0;
    // A fifth digit is taken so that "10000dpi" is refused below, and stopping there keeps the
    // value from overflowing.
    while (digits < keyword.size() && digits < 5 && keyword[digits] >= '0' && keyword[digits] <= '9')
      value = value * 10 + (keyword[digits++] - '0');
    keyword.remove_prefix(digits);
    return digits != 0 && digits < 5 && value > 0;
  };
  LONG x = 0, y = 0;
  if (!number(x)) return false;
  y = x;
  if (keyword.starts_with('x')) {
    keyword.remove_prefix(1);
    if (!number(y)) return false;
  }
  if (keyword != "dpi") return false;
  // Written after the last check, so a refused keyword leaves the caller's values alone.
  dpiX = x;
  dpiY = y;
  return true;
}

}  // namespace pal::printcore
