#include "tests/support/ModelDoubles.h"

#include <algorithm>

namespace ottest {

bool DescribesFeature(const FakeDeviceModelMgr& manager, const std::string& feature) {
  return std::find(manager.features.begin(), manager.features.end(), feature) != manager.features.end();
}

}  // namespace ottest
