/*
 * Checks the conversions against known instants and the clocks against the host's own. Conversion
 * tests go through fixed tick values and back, while clock tests bracket the call under test
 * between two other readings, because time moves on during the test. Tests that change the time
 * zone do so through a scoped helper, and the one that shifts the clock sets the shift back to 0
 * itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <windows.h>
#include "pal/base/clock.h"
#include "tests/support/ScopedEnv.h"

namespace {

// Splits the value into its halves; the cast to DWORD keeps the low 32 bits. U64 joins them again.
FILETIME Ft(ULONGLONG value) { return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)}; }
ULONGLONG U64(const FILETIME& ft) { return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

// Leaves wDayOfWeek at 0, which is why the conversion cases carry the weekday in a field of their
// own.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME st{};
  st.wYear = y;
  st.wMonth = mo;
  st.wDay = d;
  st.wHour = h;
  st.wMinute = mi;
  st.wSecond = s;
  st.wMilliseconds = ms;
  return st;
}

TEST(FileTime, ConvertsKnownInstants) {
  struct Case {
    ULONGLONG fileTime;
    SYSTEMTIME expected;
    WORD dayOfWeek;
  };
  // The Unix epoch is 134774 days of 864000000000 ticks each, which gives 116444736000000000.
  const Case cases[] = {
      {0, St(1601, 1, 1), 1},                                    // a Monday
      {116444736000000000ULL, St(1970, 1, 1), 4},                // the Unix epoch, a Thursday
      {133536836967890000ULL, St(2024, 2, 29, 12, 34, 56, 789), 4},  // a leap day
      {125911584000000000ULL, St(2000, 1, 1), 6},
  };
  for (const auto& c : cases) {
    SYSTEMTIME st{};
    const FILETIME ft = Ft(c.fileTime);
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, c.expected.wYear);
    EXPECT_EQ(st.wMonth, c.expected.wMonth);
    EXPECT_EQ(st.wDay, c.expected.wDay);
    EXPECT_EQ(st.wHour, c.expected.wHour);
    EXPECT_EQ(st.wMinute, c.expected.wMinute);
    EXPECT_EQ(st.wSecond, c.expected.wSecond);
    EXPECT_EQ(st.wMilliseconds, c.expected.wMilliseconds);
    EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek);
    FILETIME back{};
    // The way back is exact because these instants are whole milliseconds; finer ticks would be
    // lost in SYSTEMTIME.
    ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
    EXPECT_EQ(U64(back), c.fileTime);
  }
}

TEST(FileTime, RefusesInvalidSystemTimes) {
  // Each entry breaks one rule, mostly by the first value out of range: hour 24, minute 60, second
  // 60, millisecond 1000, and the day before 1601-01-01. February 29 fails because 2023 is not a
  // leap year.
  const SYSTEMTIME bad[] = {
      St(2023, 2, 29),  St(2024, 13, 1), St(2024, 0, 1),           St(1600, 12, 31),
      St(2024, 4, 31),  St(2024, 1, 1, 24), St(2024, 1, 1, 0, 60), St(2024, 1, 1, 0, 0, 60),
      St(2024, 1, 1, 0, 0, 0, 1000),
  };
  for (const auto& st : bad) {
    FILETIME ft{};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SYSTEMTIME ignoresDayOfWeek = St(2000, 1, 1);
  ignoresDayOfWeek.wDayOfWeek = 3;
  FILETIME ft{};
  EXPECT_TRUE(SystemTimeToFileTime(&ignoresDayOfWeek, &ft));
}

TEST(FileTime, RefusesFileTimesWithTheTopBitSet) {
  // One more than the largest value that converts.
  const FILETIME ft = Ft(0x8000000000000000ULL);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FileTime, Compares) {
  const FILETIME early = Ft(100);
  // Its low half is 0, less than 100, so a comparison that looked at the low halves first would
  // get the order wrong.
  const FILETIME late = Ft(0x100000000ULL);  // differs in the high part only
  EXPECT_EQ(CompareFileTime(&early, &late), -1);
  EXPECT_EQ(CompareFileTime(&late, &early), 1);
  EXPECT_EQ(CompareFileTime(&late, &late), 0);
}

TEST(FileTime, LocalTimeAppliesTheCurrentBias) {
  // Two hours east of UTC, no daylight saving.
  ottest::ScopedTimeZone zone("XYZ-2");
  // POSIX zone strings count west as positive, so "XYZ-2" lies east of UTC and local time is 2 *
  // 3600 s ahead.
  const FILETIME utc = Ft(116444736000000000ULL);
  FILETIME local{};
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(U64(local) - U64(utc), 2ULL * 3600 * 10000000);
  const FILETIME tooEarly = Ft(0);
  zone.Set("XYZ+2");  // west: the bias would go below 1601
  EXPECT_FALSE(FileTimeToLocalFileTime(&tooEarly, &local));
}

// The host's precise clock, in file-time ticks. time() reads the coarse clock,
// which may lag the precise one by a scheduler tick across a second's edge.
ULONGLONG HostTicks() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return 116444736000000000ULL + static_cast<ULONGLONG>(ts.tv_sec) * 10000000 +
         static_cast<ULONGLONG>(ts.tv_nsec) / 100;
}

TEST(SystemClock, AgreesWithTheHost) {
  // The tested clock is read between two host readings, so it must lie between them and no
  // tolerance is needed.
  const ULONGLONG before = HostTicks();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG afterTicks = HostTicks();
  EXPECT_GE(U64(now), before);
  EXPECT_LE(U64(now), afterTicks);
  const time_t after = static_cast<time_t>((afterTicks - 116444736000000000ULL) / 10000000);

  SYSTEMTIME st{};
  GetSystemTime(&st);
  tm utc{};
  // tm_year counts from 1900, hence the addition in the year check.
  gmtime_r(&after, &utc);
  EXPECT_EQ(st.wYear, utc.tm_year + 1900);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
}

TEST(SystemClock, LocalTimeFollowsTheTimeZone) {
  const ottest::ScopedTimeZone zone("XYZ-5");  // UTC+5
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  GetSystemTime(&utc);
  GetLocalTime(&local);
  FILETIME a{};
  FILETIME b{};
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &a));
  ASSERT_TRUE(SystemTimeToFileTime(&local, &b));
  // The two clocks are read one after the other, so the difference can stray a little from 18000
  // s; the check allows 2 s.
  const long long difference = static_cast<long long>(U64(b) - U64(a)) / 10000000;
  EXPECT_NEAR(difference, 5 * 3600, 2);
}

TEST(Clocks, SleepAdvancesTheCounters) {
  LARGE_INTEGER frequency{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  LARGE_INTEGER start{};
  LARGE_INTEGER end{};
  const ULONGLONG ticksBefore = GetTickCount64();
  ASSERT_TRUE(QueryPerformanceCounter(&start));
  // At 10000000 counts a second, 30 ms must advance the counter by at least 300000.
  Sleep(30);
  ASSERT_TRUE(QueryPerformanceCounter(&end));
  // Sleep waits at least as long as asked.
  EXPECT_GE(end.QuadPart - start.QuadPart, 30 * frequency.QuadPart / 1000);
  // Allows one millisecond less than the time slept.
  EXPECT_GE(GetTickCount64() - ticksBefore, 29u);
  // The 32-bit count is the low half of the 64-bit one: read between two
  // 64-bit reads, it lies between them even when a millisecond passes.
  const ULONGLONG low = GetTickCount64();
  const DWORD ticks = GetTickCount();
  const ULONGLONG high = GetTickCount64();
  // Subtracts modulo 2^32, so both checks hold even if the 32-bit count wraps between the
  // readings.
  EXPECT_LE(static_cast<DWORD>(ticks - static_cast<DWORD>(low)), high - low);
  EXPECT_LE(static_cast<DWORD>(static_cast<DWORD>(high) - ticks), high - low);
  Sleep(0);  // yields and returns
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

}  // namespace

namespace {

// Signed, unlike U64, so that a difference between two times may be negative.
int64_t Ticks(const FILETIME& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
}

TEST(FileTime, TheClockShiftMovesTheSystemTime) {
  // 3600 s of 10000000 ticks each.
  constexpr int64_t kHour = 36000000000LL;
  FILETIME before{};
  GetSystemTimeAsFileTime(&before);
  pal::SetClockShift(kHour);
  FILETIME moved{};
  GetSystemTimeAsFileTime(&moved);
  SYSTEMTIME system{};
  GetSystemTime(&system);
  // Resets the shift before any check runs, so a failing ASSERT cannot leave the clock moved for
  // later tests.
  pal::SetClockShift(0);
  FILETIME after{};
  GetSystemTimeAsFileTime(&after);
  // The shifted reading was taken between the two plain ones, so it is at least an hour past the
  // first and at most an hour past the second.
  EXPECT_GE(Ticks(moved) - Ticks(before), kHour);
  EXPECT_LE(Ticks(moved) - Ticks(after), kHour);
  FILETIME fromSystem{};
  ASSERT_TRUE(SystemTimeToFileTime(&system, &fromSystem));
  // Leaves one second of slack, which covers the ticks below a millisecond that SYSTEMTIME drops.
  EXPECT_GE(Ticks(fromSystem), Ticks(before) + kHour - 10000000);
}

}  // namespace
