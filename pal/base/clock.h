#pragma once
// The stand-in's wall clock: the host's time plus a shift that a test sets
// to move the machine's time (GetSystemTime, GetSystemTimeAsFileTime,
// GetLocalTime and the registry's last-write times all follow it).
// Process-wide, as the machine's clock is.

#include <cstdint>

namespace pal {

// The shift in 100-nanosecond units (0: the host's time).
void SetClockShift(int64_t ticks);
int64_t ClockShift();

}  // namespace pal
