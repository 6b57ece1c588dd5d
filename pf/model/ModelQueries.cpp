#include "pf/model/ModelQueries.h"

#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

UINT GetDeviceCodePage(IDeviceModelMgr* manager) {
  if (manager) {
    std::string option;
    std::vector<std::string> values;
    UINT32 codePage = 0;
    if (SUCCEEDED(manager->GetOptionString("pfsst_FeatureSet", option)) &&
        SUCCEEDED(manager->GetOptionAttributeValues("pfsst_FeatureSet", option, "*CodePage:", values)) &&
        !values.empty() && !values.front().empty() && ParseDecimalUInt(values.front().c_str(), &codePage))
      return codePage;
  }
  return GetACP();
}

bool IsPjlUtf8OfModel(IDeviceModelMgr* manager) {
  if (!manager) return false;
  std::string option;
  return SUCCEEDED(manager->GetOptionString("pfsst_PJLUTF8", option)) && option == "On";
}

}  // namespace Otpf
