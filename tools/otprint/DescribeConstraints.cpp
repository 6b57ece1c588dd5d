#include "tools/otprint/DescribeConstraints.h"

#include <algorithm>
#include <memory>

#include "pal/printcore/printcore.h"
#include "pf/constraint/CstActionCode.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/DeviceModelMgrImpl.h"

namespace otprint {

namespace {

// The event kind of the printing defaults, whose values the sheets load.
constexpr DWORD kEventPrintingDefaults = 1;

struct ReleaseUnknown {
  void operator()(IUnknown* unknown) const { unknown->Release(); }
};
using UnknownPtr = std::unique_ptr<IUnknown, ReleaseUnknown>;

}  // namespace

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
        if (entry.feature == feature.name) code = std::max(code, entry.code);
      }
      feature.constraint = ConstraintMark(code);
      Otpf::CCstOptionsInfo states;
      handler->CollectOptionStates(0, 0, feature.name, states);
      for (OptionInfo& option : feature.options) {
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

bool AddPrinterConstraintStates(HANDLE printer, Otpf::CDeviceDescription_PlugIn* description, DescriptionInfo& info,
                                std::string& error) {
  // The core's helper is the one that answers the printer's core
  // description: Unidrv's for a GPD, the PostScript core's for a PPD.
  void* uni = nullptr;
  void* ps = nullptr;
  if (FAILED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelperUni, &uni, &error)) &&
      FAILED(pal::printcore::CreateCoreHelper(printer, nullptr, IID_IPrintCoreHelperPS, &ps, &error))) {
    if (error.empty()) error = "the printer's core driver does not answer";
    return false;
  }
  // Declared before the manager, which borrows it.
  const UnknownPtr helper(uni != nullptr ? static_cast<IUnknown*>(static_cast<IPrintCoreHelperUni*>(uni))
                                         : static_cast<IUnknown*>(static_cast<IPrintCoreHelperPS*>(ps)));
  Otpf::CDeviceModelMgr manager;
  manager.SetPrinter(printer);
  manager.SetDescriptionAccess(description);
  if (uni != nullptr) {
    manager.SetUniCoreHelper(static_cast<IPrintCoreHelperUni*>(uni));
  } else {
    manager.SetPsCoreHelper(static_cast<IPrintCoreHelperPS*>(ps));
  }
  if (FAILED(manager.Open(0))) {
    error = "the device model does not open";
    return false;
  }
  manager.LoadPreservedValues(printer, kEventPrintingDefaults, false, 0);
  if (!AddConstraintStates(description, manager, info)) {
    error = "no constraint handler can be made";
    return false;
  }
  return true;
}

}  // namespace otprint
