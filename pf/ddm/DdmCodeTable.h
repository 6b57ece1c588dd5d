#pragma once
// Fixed translations between an option name and a small number, kept as
// constant tables beside the adapters that use them. Lookups take the
// first matching entry, so a table may list two options for one number
// (the one written first) or two numbers for one option.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <windows.h>

namespace Otpf {

class IDeviceModelMgr;

struct DdmOptionValue {
  const char* option;
  LONG value;
};

// Null when no entry names the option.
inline const DdmOptionValue* FindDdmOption(std::span<const DdmOptionValue> table, std::string_view option) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const DdmOptionValue& e) { return option == e.option; });
  return it != table.end() ? &*it : nullptr;
}

inline const DdmOptionValue* FindDdmValue(std::span<const DdmOptionValue> table, LONG value) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const DdmOptionValue& e) { return e.value == value; });
  return it != table.end() ? &*it : nullptr;
}

// A whole number of an option text, stored as an item value: true with the
// value when it fits the signed 32-bit range. Options come from devmodes
// and stored settings, so an oversized number is refused rather than cut.
inline bool ToItemValue(long long number, LONG* value) {
  if (number < INT32_MIN || number > INT32_MAX) return false;
  *value = static_cast<LONG>(number);
  return true;
}

// The decimal number at the start of a text (blanks and a sign first, up to
// the first other character; none reads 0), times `scale`. False when the
// result leaves the signed 32-bit range.
bool ParseScaledDecimal(const std::string& text, long long scale, LONG* value);

// The number an option stands for: the first value of its "*DdmMap:"
// ("0x" hexadecimal, else decimal). E_FAIL when it has none or it is no
// number.
HRESULT GetOptionDdmMap(IDeviceModelMgr* manager, const char* feature, const std::string& option, LONG* number);

// The model group of the description's "*ModelID:" ("0x" hexadecimal, else
// decimal); 0 when it has none.
WORD GetDescriptionModelGroup(IDeviceModelMgr* manager);

}  // namespace Otpf
