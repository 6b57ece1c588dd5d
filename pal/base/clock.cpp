/*
 * Keeps the shift in one process-wide atomic, so threads can set and read it without a lock.
 */
#include "pal/base/clock.h"

#include <atomic>

namespace pal {
namespace {

std::atomic<int64_t> g_shift{0};

}  // namespace

void SetClockShift(int64_t ticks) { g_shift.store(ticks); }
int64_t ClockShift() { return g_shift.load(); }

}  // namespace pal
