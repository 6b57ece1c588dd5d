/*
 * Writes the constraint marks of the current settings onto features and options collected earlier.
 * AddConstraintStates has a handler evaluate the description's constraints over the manager, reads
 * the resulting action codes and words them through ConstraintMark. The features must be in `info`
 * before it runs, as it adds marks but no entries.
 */
#include "tools/otprint/DescribeConstraints.h"

#include <algorithm>
#include <memory>

#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/CstActionCode.h"

namespace otprint {

std::string ConstraintMark(DWORD code) {
  switch (code) {
    case Otpf::CST_NOTALLOW: return "not allowed";
    case Otpf::CST_DIMOUT: return "DIMOUT";
    case Otpf::CST_HIDE: return "HIDE";
    default: return {};
  }
}

bool AddConstraintStates(Otpf::CDeviceDescription_PlugIn* description, Otpf::IDeviceModelMgr& manager,
                         DescriptionInfo& info) {
  const std::unique_ptr<Otpf::CCstHandler> handler = Otpf::CCstHandler::Create(description, &manager);
  if (!handler) return false;
  handler->UpdateFeatureStates();
  Otpf::CCstFeaturesInfo* hidden = nullptr;
  handler->GetHiddenFeatures(hidden);
  for (std::vector<FeatureInfo>* list : {&info.features, &info.internalFeatures}) {
    for (FeatureInfo& feature : *list) {
      DWORD code = handler->GetFeatureState(feature.name);
      for (const Otpf::CstFeatureEntry& entry : hidden->GetList()) {
        // The higher code wins, so the hidden list can raise a feature's state but not lower it.
        if (entry.feature == feature.name) code = std::max(code, entry.code);
      }
      feature.constraint = ConstraintMark(code);
      if (feature.options.empty()) continue;  // no option to mark
      Otpf::CCstOptionsInfo states;
      handler->CollectOptionStates(0, 0, feature.name, states);
      for (OptionInfo& option : feature.options) {
        // An option for which no state comes back must end unmarked, even where an earlier run had
        // marked it.
        option.constraint.clear();
        // The first entry of an option decides, as the controls read it.
        for (const Otpf::CstOptionEntry& entry : states.GetList()) {
          if (entry.option != option.name) continue;
          option.constraint = ConstraintMark(entry.code);
          break;
        }
      }
    }
  }
  info.constraintsShown = true;
  return true;
}

}  // namespace otprint
