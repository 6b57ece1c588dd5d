#include "pf/model/ModelQueries.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/common/TimeOfDay.h"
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

HRESULT GetOptionInt(IDeviceModelMgr* manager, const std::string& feature, INT32& value) {
  value = 0;
  std::string option;
  if (!manager || FAILED(manager->GetOptionString(feature, option))) return E_FAIL;
  INT64 number = 0;
  for (const char c : option) {
    if (c < '0' || c > '9') break;
    number = number * 10 + (c - '0');
    if (number > 0x7FFFFFFF) return E_FAIL;
  }
  value = static_cast<INT32>(number);
  return S_OK;
}

bool IsTimeOfDayText(const std::string& text) {
  // Five digits are more than the latest time, 23:59, needs.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int value = std::stoi(text);
  return value <= TimeValue(23, 59) && TimeMinute(value) <= 59;
}

bool IsDescriptionKeyTrue(IDeviceModelMgr* manager, const std::string& name) {
  if (!manager) return false;
  std::string value;
  return manager->GetGlobalAttributeString("*" + name + ":", value) == S_OK && value == "True";
}

}  // namespace Otpf
