/*
 * Reads numbers from option texts, from an option's "*DdmMap:" values and from the description's
 * "*ModelID:". The two functions with an output parameter write it on success alone, so a caller's
 * default survives a failure.
 */
#include "pf/ddm/DdmCodeTable.h"

#include <cctype>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/description/ModelId.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

bool ParseScaledDecimal(const std::string& text, long long scale, LONG* value) {
  if (value == nullptr) return false;
  const char* p = text.c_str();
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  constexpr long long kLimit = 1LL << 31;  // both factors below it: the product fits 64 bits
  long long number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)) != 0; ++p) {
    number = number * 10 + (*p - '0');
    // Checked after each digit, so the number cannot overflow however long the text is. 2147483648
    // itself still passes, since with a minus sign and scale 1 it is the lowest LONG; ToItemValue
    // refuses it without the sign.
    if (number > kLimit) return false;
  }
  if (scale < -kLimit || scale > kLimit) return false;
  return ToItemValue((negative ? -number : number) * scale, value);
}

HRESULT GetOptionDdmMap(IDeviceModelMgr* manager, const char* feature, const std::string& option, LONG* number) {
  std::vector<std::string> values;
  UINT32 parsed = 0;
  if (manager == nullptr || number == nullptr ||
      FAILED(manager->GetOptionAttributeValues(feature, option, "*DdmMap:", values)) || values.empty() ||
      !ParseNumberUInt(values.front().c_str(), &parsed)) {
    return E_FAIL;
  }
  *number = static_cast<LONG>(parsed);
  return S_OK;
}

WORD GetDescriptionModelGroup(IDeviceModelMgr* manager) {
  std::string text;
  if (manager == nullptr || FAILED(Otpf::GetGlobalAttributeString(*manager, "*ModelID:", text))) return 0;
  return ModelGroupOf(ParseNumberString(text));
}

}  // namespace Otpf
