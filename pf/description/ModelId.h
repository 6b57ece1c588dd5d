#pragma once
// The model id of a description: its top-level "*ModelID:" value as a
// number (hexadecimal after "0x" or "0X", else decimal) with its low four
// bits cleared, so the variants of one model share an id; 0 when the
// description gives none.

#include <windows.h>

namespace Otpf {

class CDeviceDescription_PlugIn;

WORD GetModelId(CDeviceDescription_PlugIn* description);

// The devmode item that carries the model id.
inline constexpr WORD kModelIdItem = 0x1411;

// The group of a model id: its low four bits cleared.
inline WORD ModelGroupOf(UINT32 modelId) { return static_cast<WORD>(modelId & 0xFFF0); }

// True for the ten ids of the model-id group: 0x7B0 to 0x7D0 and 0x800 to
// 0x860, in steps of 0x10 (0x7E0 and 0x7F0 are not in it).
bool IsModelIdInGroup(WORD modelId);

}  // namespace Otpf
