/*
 * Finds the preservation scope that holds a feature's value by matching the feature's description
 * attributes against kPreservationScopes. An index is a scope; kScopeCount means none fits, and
 * SaveEventKeepsScope accepts that answer too and returns false for it.
 */
#include "pf/manager/FeatureStore.h"

#include <vector>

#include "pf/common/CoreKind.h"
#include "pf/devmode/PrinterDriverSettings.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {
namespace {

std::string FirstAttributeValue(IDeviceModelMgr& manager, const std::string& feature, const char* attribute) {
  std::vector<std::string> values;
  // A failed query and an empty list both become an empty string, so callers cannot tell a missing
  // attribute from an empty one.
  if (manager.GetFeatureAttributeValues(feature, attribute, values) != S_OK || values.empty()) return {};
  return values.front();
}

}  // namespace

DWORD StoreScopeOfFeature(IDeviceModelMgr& manager, const std::string& feature, HANDLE printer) {
  const bool uniCore = ResolveCoreKind(GetPrinterCoreKind(printer)) == kCoreKindUnidrv;
  if (!FirstAttributeValue(manager, feature, uniCore ? "*GPDKeywordMap:" : "*PPDKeywordMap:").empty())
    return kScopeCount;
  const std::string keyword = FirstAttributeValue(manager, feature, "*OEMDataType:");
  if (keyword.empty()) return kScopeCount;
  const std::string featureType = FirstAttributeValue(manager, feature, "*Featuretype:");
  const std::string featureProperty = FirstAttributeValue(manager, feature, "*FeatureProperty:");
  // The first matching row wins, so the table's order matters when two rows fit. A null filter in
  // a row accepts whatever the feature has, even no attribute.
  for (DWORD i = 0; i < kScopeCount; ++i) {
    const PreservationScopeInfo& scope = kPreservationScopes[i];
    if (keyword == scope.keyword && (scope.featureType == nullptr || featureType == scope.featureType) &&
        (scope.featureProperty == nullptr || featureProperty == scope.featureProperty))
      return i;
  }
  return kScopeCount;
}

bool SaveEventKeepsScope(DWORD eventKind, DWORD scope) {
  // The range check must stay first: it keeps kScopeCount from being used as an index.
  return scope < kScopeCount && SaveModesOf(eventKind)[scope] != kLoadModeNothing;
}

bool IsInternalFeature(IDeviceModelMgr& manager, const std::string& feature) {
  return !FirstAttributeValue(manager, feature, "*OEMDataType:").empty() &&
         FirstAttributeValue(manager, feature, "*Featuretype:").empty();
}

}  // namespace Otpf
