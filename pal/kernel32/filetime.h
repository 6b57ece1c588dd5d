#pragma once
// FILETIME arithmetic shared by the time and file functions: a FILETIME counts
// 100-nanosecond intervals since 1601-01-01 00:00 UTC.

#include <ctime>

#include <wintypes.h>

namespace pal::detail {

// 1970-01-01 as a FILETIME.
constexpr ULONGLONG kUnixEpochFileTime = 116444736000000000ULL;
constexpr ULONGLONG kTicksPerSecond = 10000000ULL;

constexpr ULONGLONG ToU64(const FILETIME& ft) {
  return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

constexpr FILETIME ToFileTime(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Host time to FILETIME ticks; times before 1601 become 0.
constexpr ULONGLONG TicksFromTimespec(const timespec& ts) {
  const long long ticks = static_cast<long long>(ts.tv_sec) * static_cast<long long>(kTicksPerSecond) +
                          ts.tv_nsec / 100 + static_cast<long long>(kUnixEpochFileTime);
  return ticks < 0 ? 0 : static_cast<ULONGLONG>(ticks);
}

constexpr timespec TimespecFromTicks(ULONGLONG ticks) {
  const long long sinceUnix = static_cast<long long>(ticks) - static_cast<long long>(kUnixEpochFileTime);
  long long seconds = sinceUnix / static_cast<long long>(kTicksPerSecond);
  long long rest = sinceUnix % static_cast<long long>(kTicksPerSecond);
  if (rest < 0) {
    rest += static_cast<long long>(kTicksPerSecond);
    --seconds;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * 100);
  return ts;
}

}  // namespace pal::detail
