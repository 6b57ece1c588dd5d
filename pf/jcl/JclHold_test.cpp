/*
 * Checks the fixed-buffer scrambler against the string version and its decoder, and the choice of
 * the next release date against a clock the tests control. The fixture installs FixedClock for
 * each test, and the calendar tests set g_now before they ask for a time. Dates are compared in
 * local time, under a time zone set for each row.
 */
#include "pf/jcl/JclHold.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pf/common/Scramble.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

namespace {

using ottest::FixedClock;
using ottest::g_now;

class JclHoldTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    MachineRootTest::SetUp();
    Otpf::SetJclClock(&FixedClock);
  }
  // Undoes SetUp in reverse: the clock goes back before the machine root is torn down.
  void TearDown() override {
    Otpf::SetJclClock(nullptr);
    MachineRootTest::TearDown();
  }
};

TEST_F(JclHoldTest, ScrambledTextAMatchesTheScramblerUpTo128Bytes) {
  char output[Otpf::kScrambledTextABytes];
  // Lengths 1, 2 and 3 cover the three Base64 padding cases; 127 and 128 sit at the limit.
  for (const size_t length : {1u, 2u, 3u, 64u, 127u, 128u}) {
    const std::string text(length, 'p');
    // Filled with a non-zero byte so that a missing terminator would show in the comparison.
    std::memset(output, 'x', sizeof(output));
    ASSERT_EQ(Otpf::EncodeScrambledTextA(text.c_str(), output), 1) << length;
    EXPECT_EQ(std::string(output), Otpf::EncodeScrambledText(text)) << length;
    EXPECT_EQ(Otpf::DecodeScrambledText(output), text) << length;
  }
  const std::string longer(129, 'p');
  EXPECT_EQ(Otpf::EncodeScrambledTextA(longer.c_str(), output), 0);
  EXPECT_EQ(Otpf::EncodeScrambledTextA("", output), 0);
  EXPECT_EQ(Otpf::EncodeScrambledTextA(nullptr, output), 0);
}

TEST_F(JclHoldTest, NextTimeAtFollowsTheLocalCalendar) {
  // A set time equal to the current minute still counts as today. The rows with clock changes rule
  // out simply adding 24 hours: from 23:30 on March 28 that lands on March 30, and from 0:30 on
  // October 25 it stays on the 25th.
  struct Case {
    const char* tz;
    int year, month, day, hour, minute;  // the local clock
    int setHour, setMinute;
    int wantYear, wantMonth, wantDay;
  } cases[] = {
      {"UTC0", 2026, 6, 15, 9, 0, 8, 30, 2026, 6, 16},
      {"UTC0", 2026, 6, 15, 8, 30, 8, 30, 2026, 6, 15},
      {"UTC0", 2026, 6, 15, 8, 29, 8, 30, 2026, 6, 15},
      {"UTC0", 2026, 12, 31, 23, 59, 0, 0, 2027, 1, 1},
      {"UTC0", 2028, 2, 28, 12, 0, 11, 0, 2028, 2, 29},
      {"UTC0", 2026, 2, 28, 12, 0, 11, 0, 2026, 3, 1},
      // The day of 23 hours and the day of 25 hours.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2026, 3, 28, 23, 30, 23, 0, 2026, 3, 29},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2026, 3, 29, 23, 30, 23, 0, 2026, 3, 30},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2026, 10, 25, 0, 30, 0, 15, 2026, 10, 26},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 2026, 10, 24, 23, 30, 23, 0, 2026, 10, 25},
  };
  ottest::ScopedEnv zone("TZ", cases[0].tz);
  for (const Case& c : cases) {
    zone.Set(c.tz);
    // Makes the C library take up the new TZ before mktime uses it.
    tzset();
    struct tm local {};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    // Lets mktime work out whether summer time applies on that date.
    local.tm_isdst = -1;
    g_now = mktime(&local);
    struct tm when {};
    ASSERT_TRUE(Otpf::GetNextLocalTimeAt(c.setHour, c.setMinute, when)) << c.tz << " " << c.day;
    EXPECT_EQ(when.tm_year + 1900, c.wantYear) << c.tz << " " << c.month << "/" << c.day;
    EXPECT_EQ(when.tm_mon + 1, c.wantMonth) << c.tz << " " << c.month << "/" << c.day;
    EXPECT_EQ(when.tm_mday, c.wantDay) << c.tz << " " << c.month << "/" << c.day;
    EXPECT_EQ(when.tm_hour, c.setHour);
    EXPECT_EQ(when.tm_min, c.setMinute);
  }
}

TEST_F(JclHoldTest, NextTimeAtRefusesTimesOfNoDay) {
  g_now = 1781514000;
  struct tm when {};
  // The first values outside the range on each side; 23:59 below is the last time that must pass.
  EXPECT_FALSE(Otpf::GetNextLocalTimeAt(24, 0, when));
  EXPECT_FALSE(Otpf::GetNextLocalTimeAt(8, 60, when));
  EXPECT_FALSE(Otpf::GetNextLocalTimeAt(-1, 0, when));
  EXPECT_TRUE(Otpf::GetNextLocalTimeAt(23, 59, when));
}

}  // namespace
