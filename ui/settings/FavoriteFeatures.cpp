/*
 * Answers two yes-or-no questions about a feature name by an exact, case-sensitive look-up in two
 * fixed lists. A name in neither list is a favourite feature and is compared; PJLOutputBin stands
 * in both, so both tests exclude it.
 */
#include "ui/settings/FavoriteFeatures.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace Otpf {
namespace {

constexpr std::array<std::string_view, 5> kNoFavoriteFeatures = {
    "DocProp", "PrintPositionBitmap", "PJLOutputBin", "OpenAdvancedPaperSelection", "PageLayout_Poster"};

// The count must equal the number of names: a larger one would leave empty entries, which an empty
// feature name would match.
constexpr std::array<std::string_view, 18> kNotCompared = {
    "FavoriteCurrentSelName", "OutputBin",         "PJLOutputBin",           "DocPropFileName",
    "SelectedOutputFormCRC",  "SelectedFormName",  "SelectedFormType",       "ICMMethod",
    "PrinterPreference",      "MixPageSize_RM",    "ResConversionThreshold", "FontThreshold",
    "DefaultSource",          "SelectedLocalFormWidth", "SelectedLocalFormLength", "Resolution",
    "TTOption",               "ColorMode"};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

bool IsFavoriteFeature(const std::string& feature) { return !Contains(kNoFavoriteFeatures, feature); }

bool IsIgnoredByChangeTest(const std::string& feature) { return Contains(kNotCompared, feature); }

}  // namespace Otpf
