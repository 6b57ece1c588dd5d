#pragma once
// Stand-in only: an engine bitmap's pixels as a driver reads its bits, for
// the print core's own device, which draws what GDI hands it.

#include <winddi.h>

namespace pal {

// The raw value of one pixel of an engine bitmap in any of its formats (0
// outside the bitmap or for a device surface).
ULONG ReadSurfacePixel(const SURFOBJ* pso, LONG x, LONG y);

}  // namespace pal
