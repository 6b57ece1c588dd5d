/*
 * Stores a feature's current option in the fake manager's narrow or wide table, once its feature
 * list is found to name it.
 */
#include "tests/support/ModelDoubles.h"

#include <algorithm>

namespace ottest {
namespace {

bool DescribesFeature(const FakeDeviceModelMgr& manager, const std::string& feature) {
  return std::find(manager.features.begin(), manager.features.end(), feature) != manager.features.end();
}

}  // namespace

HRESULT WriteDescribedOption(FakeDeviceModelMgr& manager, const std::string& feature, const std::string& option) {
  if (!DescribesFeature(manager, feature)) return E_FAIL;
  manager.options[feature] = option;
  manager.wideOptions.erase(feature);
  return S_OK;
}

HRESULT WriteDescribedOption(FakeDeviceModelMgr& manager, const std::string& feature, const WString& option) {
  if (!DescribesFeature(manager, feature)) return E_FAIL;
  // A narrow option stays stored underneath, and GetOptionString returns this text until a narrow
  // write erases it.
  manager.wideOptions[feature] = option;
  return S_OK;
}

}  // namespace ottest
