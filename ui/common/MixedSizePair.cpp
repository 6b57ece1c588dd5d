/*
 * Maps a paper to its fixed counterpart, such as A3 to A4, and tests whether a paper is among the
 * PaperSize values that a macro yields. IsPaperInMacroList does that test for the current setting,
 * which it reads through MixSetting.
 */
#include "ui/common/MixedSizePair.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "pf/model/DataMgr.h"

namespace Otpf {
namespace {

// Each pair in both directions; the first row of a paper is its pair.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kMixedSizePairs = {{
    {"A3", "A4"},
    {"A4", "A3"},
    {"B4", "B5"},
    {"B5", "B4"},
    {"Tabloid", "Letter"},
    {"Letter", "Tabloid"},
    {"8KAI", "16KAI"},
    {"16KAI", "8KAI"},
    {"8KAI_GCO", "16KAI_GCO"},
    {"16KAI_GCO", "8KAI_GCO"},
}};

}  // namespace

// Names must match exactly, case included. An unknown paper clears pair, so no earlier result
// stays in it.
bool GetMixedSizePairPaper(const std::string& paper, std::string& pair) {
  for (const auto& [first, second] : kMixedSizePairs) {
    if (paper != first) continue;
    pair = second;
    return true;
  }
  pair.clear();
  return false;
}

bool IsPaperInMacro(IDataMgr* dataMgr, const std::string& macro, const std::string& paper) {
  if (dataMgr == nullptr) return false;
  std::vector<std::string> papers;
  if (!dataMgr->EvaluateMacro(macro, "PaperSize", papers)) return false;
  return std::find(papers.begin(), papers.end(), paper) != papers.end();
}

bool IsPaperInMacroList(IDataMgr* dataMgr, const std::string& macro) {
  if (dataMgr == nullptr) return false;
  return IsPaperInMacro(dataMgr, macro, MixSetting(dataMgr, "PaperSize"));
}

std::string MixSetting(IDataMgr* dataMgr, const char* feature) {
  std::string value;
  // Cleared on failure, so callers see a setting that cannot be read as an empty one.
  if (dataMgr == nullptr || FAILED(dataMgr->GetOptionString(feature, value))) value.clear();
  return value;
}

}  // namespace Otpf
