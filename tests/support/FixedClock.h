#pragma once
// A clock for the job header's time values that answers what the test set.

#include <ctime>

namespace ottest {

inline time_t g_now = 0;
inline time_t FixedClock() { return g_now; }

}  // namespace ottest
