#pragma once
// The paper conventions of a country: the family of paper sizes the region
// uses ("RegionalPaperSetting") and its variant of the switched sizes
// ("SwitchPaperSize"). Features default to them when neither the
// pre-configuration nor the stored settings name a value.

#include <windows.h>

namespace Otpf {

struct RegionalPaperDefaults {
  INT32 country;  // the telephone country code a locale reports
  const char* regionalPaperSetting;
  const char* switchPaperSize;
};

// What a country without a row gets.
constexpr const char* kDefaultRegionalPaperSetting = "Legal13";
constexpr const char* kDefaultSwitchPaperSize = "Taiwan";

// The row of a country code; null when the table has none.
const RegionalPaperDefaults* FindRegionalPaperDefaults(INT32 country);
// The row of the user's country; null when the country is not listed or
// cannot be read.
const RegionalPaperDefaults* GetRegionalPaperDefaults();

}  // namespace Otpf
