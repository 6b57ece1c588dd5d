#pragma once
// The Win32 constants that resource scripts take from the platform's
// headers: window, dialog and control styles, the predefined control ids,
// language ids and the class names of the common controls. The values are
// the documented Win32 values.

#include <cstdint>
#include <span>

namespace otrc {

struct NumericConstant {
  const char* name;
  uint32_t value;
  bool negative;  // the value is -value (IDC_STATIC)
};

struct TextConstant {
  const char* name;
  const char* value;
};

std::span<const NumericConstant> NumericConstants();
std::span<const TextConstant> TextConstants();

}  // namespace otrc
