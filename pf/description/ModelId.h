#pragma once
// The model id of a description: its top-level "*ModelID:" value as a
// number (hexadecimal after "0x" or "0X", else decimal) with its low four
// bits cleared, so the variants of one model share an id; 0 when the
// description gives none.

#include <windows.h>

namespace Otpf {

class CDeviceDescription_PlugIn;

WORD GetModelId(CDeviceDescription_PlugIn* description);

}  // namespace Otpf
