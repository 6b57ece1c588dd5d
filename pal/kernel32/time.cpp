// Clocks and the conversions between FILETIME (100 ns ticks since 1601-01-01
// UTC) and SYSTEMTIME.

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "pal/base/clock.h"
#include "pal/kernel32/filetime.h"
#include <winbase.h>

namespace {

using pal::detail::kTicksPerSecond;

// A tick is 100 ns, so 10000 of them make 1 ms.
constexpr ULONGLONG kTicksPerMillisecond = 10000;
constexpr ULONGLONG kTicksPerDay = 86400ULL * kTicksPerSecond;
// Days from 1601-01-01 to 1970-01-01.
constexpr long long kDaysFrom1601To1970 = 134774;
constexpr long long kQpcFrequency = 10000000;  // 100 ns, as Windows 10 reports
// The largest FILETIME that converts; above it SYSTEMTIME cannot hold the year.
constexpr ULONGLONG kLargestFileTime = 0x7FFFFFFFFFFFFFFFULL;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Counts years from March: January and February belong to the year before, which puts the leap
  // day last, where it shifts no later month.
  y -= m <= 2;
  // 400 Gregorian years have 146097 days. Subtracting 399 for a negative year makes the truncating
  // division round down.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 0, 31,
  // 61 and so on, up to 306 for January.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1601-01-01 the year is 1600,
  // era 4 and doe 306, so 584388 + 306 - 719468 = -134774.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

struct CivilDate {
  long long year;
  unsigned month;
  unsigned day;
};

// Inverts DaysFromCivil. Day 0 becomes 719468: era 4, doe 135080, yoe 369, doy 306, mp 10, which
// is January 1, and the year moves from 1969 to 1970.
constexpr CivilDate CivilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term is 1 only on the era's final
  // day, which would otherwise come out as year 400 instead of 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

// Ties the constant to the date arithmetic at compile time; changing one without the other breaks
// the build.
static_assert(DaysFromCivil(1601, 1, 1) == -kDaysFrom1601To1970);

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, since it indexes the table. SystemTimeToFileTime tests that earlier
// in its && chain.
unsigned DaysInMonth(unsigned year, unsigned month) {
  constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Peels off the larger units first and keeps the remainder. Ticks below a millisecond are dropped,
// so converting back can give a slightly smaller FILETIME.
SYSTEMTIME ToSystemTime(ULONGLONG ticks) {
  const long long days = static_cast<long long>(ticks / kTicksPerDay);
  ULONGLONG rest = ticks % kTicksPerDay;
  const CivilDate date = CivilFromDays(days - kDaysFrom1601To1970);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(date.year);
  st.wMonth = static_cast<WORD>(date.month);
  st.wDay = static_cast<WORD>(date.day);
  // Sunday is 0, so day 0 gives 1. Day 134774, 1970-01-01, gives 134775 % 7 = 4, a Thursday.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond));
  rest %= 60 * kTicksPerSecond;
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  rest %= kTicksPerSecond;
  st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
  return st;
}

timespec Now(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return ts;
}

// The machine's time: the host's, moved by the clock's shift.
ULONGLONG SystemTicks() {
  return static_cast<ULONGLONG>(static_cast<long long>(pal::detail::TicksFromTimespec(Now(CLOCK_REALTIME))) +
                                pal::ClockShift());
}

// The host's offset from UTC now, in seconds (east positive).
long CurrentUtcOffset() {
  tzset();  // the time zone in force now, even if it changed since the last call
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace

// Keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

ULONGLONG GetTickCount64() {
  // Boot time, like Windows' tick count, keeps counting while suspended.
  const timespec ts = Now(CLOCK_BOOTTIME);
  return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const timespec ts = Now(CLOCK_MONOTONIC);
  // Counts in the unit that QueryPerformanceFrequency reports: 1.5 s gives 15000000. Changing the
  // frequency means changing the divisor of 100 too.
  lpPerformanceCount->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * kQpcFrequency + ts.tv_nsec / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  lpFrequency->QuadPart = kQpcFrequency;
  return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    // pause returns after a signal handler has run, so an endless sleep needs the loop.
    for (;;) pause();
  }
  // Splits the time because tv_nsec must stay below one second: 1500 ms gives 1 s and 500000000
  // ns.
  timespec left{static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000};
  // On EINTR nanosleep stores the time still to wait in left, so a signal neither shortens the
  // sleep nor starts it over.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime) {
  *lpSystemTimeAsFileTime = pal::detail::ToFileTime(SystemTicks());
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) { *lpSystemTime = ToSystemTime(SystemTicks()); }

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  // One clock reading serves both the offset lookup and the result. The offset is looked up for
  // the host's time, before the shift is added.
  const timespec ts = Now(CLOCK_REALTIME);
  tzset();
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // The sum is signed because the shift and the offset can be negative; a result before 1601 is
  // held at 0 instead of wrapping to a huge unsigned value.
  const long long ticks = static_cast<long long>(pal::detail::TicksFromTimespec(ts)) + pal::ClockShift() +
                          static_cast<long long>(local.tm_gmtoff) * static_cast<long long>(kTicksPerSecond);
  *lpSystemTime = ToSystemTime(static_cast<ULONGLONG>(ticks < 0 ? 0 : ticks));
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
  if (!lpFileTime || !lpSystemTime || pal::detail::ToU64(*lpFileTime) > kLargestFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpSystemTime = ToSystemTime(pal::detail::ToU64(*lpFileTime));
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime) {
  if (!lpSystemTime || !lpFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const SYSTEMTIME& st = *lpSystemTime;
  // wDayOfWeek is ignored, as Windows ignores it.
  const bool valid = st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
                     st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 &&
                     st.wSecond < 60 && st.wMilliseconds < 1000;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The year is at least 1601 here, so the day count is not negative, and the limit of 30827 keeps
  // the ticks below kLargestFileTime.
  const long long days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
  const ULONGLONG ticks = static_cast<ULONGLONG>(days) * kTicksPerDay +
                          (static_cast<ULONGLONG>(st.wHour) * 3600 + st.wMinute * 60ULL + st.wSecond) * kTicksPerSecond +
                          st.wMilliseconds * kTicksPerMillisecond;
  *lpFileTime = pal::detail::ToFileTime(ticks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Windows applies the bias in force now, not the one of the given date.
  const long long bias = static_cast<long long>(CurrentUtcOffset()) * static_cast<long long>(kTicksPerSecond);
  const ULONGLONG utc = pal::detail::ToU64(*lpFileTime);
  // Tests before adding, so neither side can wrap: at two hours west, a time of 0 is refused. A
  // negative bias cast to unsigned still subtracts correctly, modulo 2^64.
  if ((bias < 0 && utc < static_cast<ULONGLONG>(-bias)) ||
      (bias > 0 && utc > kLargestFileTime - static_cast<ULONGLONG>(bias))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpLocalFileTime = pal::detail::ToFileTime(utc + static_cast<ULONGLONG>(bias));
  return TRUE;
}

// Compares the joined 64-bit values, as a difference might not fit a LONG. Both pointers must be
// valid.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2) {
  const ULONGLONG a = pal::detail::ToU64(*lpFileTime1);
  const ULONGLONG b = pal::detail::ToU64(*lpFileTime2);
  return a < b ? -1 : a > b ? 1 : 0;
}
