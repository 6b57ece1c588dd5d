#pragma once
// The UTF-16 form of an ANSI devmode, for the A functions that take one
// (internal to otpal).

#include <vector>

#include <wingdi.h>
#include <wintypes.h>

namespace pal::ansi {

// The names converted, the other public fields and the driver's extra bytes
// as they are. Empty when the devmode's size is not valid.
std::vector<BYTE> DevmodeToWide(const DEVMODEA& a);

}  // namespace pal::ansi
