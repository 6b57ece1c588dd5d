#include "pf/model/FeatureClasses.h"

#include <string_view>
#include <unordered_map>
#include <vector>

#include "pf/model/DeviceModelContainer.h"
#include "pf/model/Feature_ComputedDefaults.h"
#include "pf/model/Feature_ComputedValues.h"
#include "pf/model/Feature_InputBin.h"
#include "pf/model/Feature_PaperSizeBorrowers.h"
#include "pf/model/Feature_PaperSizeCores.h"
#include "pf/model/Feature_PerfectBinding.h"
#include "pf/model/Feature_PlugIn.h"

namespace Otpf {
namespace {

// A row's maker: null when the row does not take the feature after all (a
// class that serves one core only), so the next rows are tried.
using FeatureMaker = std::unique_ptr<CFeature> (*)(const FeatureMakeArgs&);

struct FeatureClassRow {
  const char* name;
  FeatureMaker make;
};

// A description-feature class with the need-option-update value the row gives.
template <class Feature, BYTE NeedOptionUpdate = 0>
std::unique_ptr<CFeature> Make(const FeatureMakeArgs& a) {
  return std::make_unique<Feature>(a.manager, a.container, a.name, a.node, NeedOptionUpdate);
}

// A class whose constructor decides need-option-update itself.
template <class Feature>
std::unique_ptr<CFeature> MakeOwn(const FeatureMakeArgs& a) {
  return std::make_unique<Feature>(a.manager, a.container, a.name, a.node);
}

// One class under Unidrv, another under the PostScript core.
template <class UniFeature, class PsFeature, BYTE NeedOptionUpdate = 0>
std::unique_ptr<CFeature> MakeByCore(const FeatureMakeArgs& a) {
  return a.uniCore ? Make<UniFeature, NeedOptionUpdate>(a) : Make<PsFeature, NeedOptionUpdate>(a);
}

// A class that only Unidrv's features get.
template <class Feature, BYTE NeedOptionUpdate = 0>
std::unique_ptr<CFeature> MakeOnUni(const FeatureMakeArgs& a) {
  return a.uniCore ? Make<Feature, NeedOptionUpdate>(a) : nullptr;
}

// The tray learns every tray's keyword-map alias, not only a bound one's.
std::unique_ptr<CFeature> MakeInputBin(const FeatureMakeArgs& a) {
  auto feature = std::make_unique<CFeature_InputBin>(a.manager, a.container, a.name, a.node, 0);
  feature->LoadOptionKeywordMap(a.container);
  return feature;
}

// One row per name; the first row that takes a name wins.
constexpr FeatureClassRow kFeatureClasses[] = {
    // The paper sizes: every one needs its options updated.
    {"PaperSize", &MakeByCore<CFeature_PaperSize_Uni, CFeature_PaperSize_PS, 1>},
    {"OutputPaperSize", &Make<CFeature_OutputPaperSize, 1>},
    {"CustomPageWidth", &Make<CFeature_CustomSize>},
    {"CustomPageLength", &Make<CFeature_CustomSize>},
    {"BookletOutputPaperSize", &Make<CFeature_PaperSize_Common, 1>},
    {"SPPaperSize", &Make<CFeature_PaperSize_Common, 1>},
    {"SPPaperSize2nd", &Make<CFeature_PaperSize_Common, 1>},
    {"wmPreviewPaperSize", &Make<CFeature_wmPreviewPaperSize, 1>},
    {"MarginsEntry1_PaperSize", &Make<CFeature_MarginsPaperSize, 1>},
    {"MarginsEntry2_PaperSize", &Make<CFeature_MarginsPaperSize, 1>},
    {"MarginsEntry3_PaperSize", &Make<CFeature_MarginsPaperSize, 1>},
    {"MarginsEntry4_PaperSize", &Make<CFeature_MarginsPaperSize, 1>},
    {"MarginsEntry5_PaperSize", &Make<CFeature_MarginsPaperSize, 1>},
    {"MarginsEntry6_PaperSize", &Make<CFeature_MarginsPaperSize, 1>},
    {"BodyPaperSize", &Make<CFeature_PaperSize_PerfectBinding, 1>},
    {"CoverPaperSize", &Make<CFeature_PaperSize_PerfectBinding_CoverPaperSize, 1>},
    {"FinishingSize", &Make<CFeature_PaperSize_PerfectBinding_FinishingSize, 1>},
    {"InputBin", &MakeInputBin},
    {"DefaultSource", &Make<CFeature_DefaultSource>},
    // Defaults computed from the running system.
    {"AccountingSystem", &Make<CFeature_AccountingSystem>},
    {"FormFolder", &Make<CFeature_FormFolder>},
    {"SpecialPagesSummary", &Make<CFeature_SpecialPageSummary>},
    {"TrueTypeFont", &MakeOnUni<CFeature_TrueTypeFont>},
    {"TTOption", &Make<CFeature_TrueTypeFont>},
    {"wmPreviewInColor", &Make<CFeature_PreviewInColor>},
    {"Units", &Make<CFeature_Units>},
    {"PerfectBindingUnits", &Make<CFeature_Units>},
    {"RegionalPaperSetting", &Make<CFeature_RegionalPaperSetting>},
    {"SwitchPaperSize", &Make<CFeature_SwitchPaperSize>},
    // Values computed from other settings or kept elsewhere.
    {"wmLogfont", &Make<CFeature_LogFont>},
    {"WarningDisplaying", &Make<CFeature_WarningDisplaying>},
    {"FunctionSettings", &Make<CFeature_FunctionSettings>},
    {"SpecifyZoomValue", &Make<CFeature_SpecifyZoomValue>},
    {"IndependentScaling", &Make<CFeature_IndependentScaling>},
    {"MarginShiftPosition", &Make<CFeature_MarginShiftPosition>},
};

// The rows by name, in table order.
const std::unordered_map<std::string_view, std::vector<FeatureMaker>>& RowsByName() {
  static const std::unordered_map<std::string_view, std::vector<FeatureMaker>> kByName = [] {
    std::unordered_map<std::string_view, std::vector<FeatureMaker>> rows;
    for (const FeatureClassRow& row : kFeatureClasses) rows[row.name].push_back(row.make);
    return rows;
  }();
  return kByName;
}

}  // namespace

bool HasFeatureClass(const char* name) { return name != nullptr && RowsByName().count(name) != 0; }

std::unique_ptr<CFeature> MakeDescriptionFeature(const FeatureMakeArgs& args) {
  // Every feature of every model asks.
  const auto& kByName = RowsByName();
  if (args.name != nullptr) {
    if (const auto it = kByName.find(args.name); it != kByName.end()) {
      for (const FeatureMaker make : it->second)
        if (std::unique_ptr<CFeature> feature = make(args)) return feature;
    }
  }
  return Make<CFeature_PlugIn>(args);
}

}  // namespace Otpf
