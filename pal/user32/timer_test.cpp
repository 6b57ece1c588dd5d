// Window timers: WM_TIMER when due on the thread's timer clock, once however
// many periods passed, after the posted messages; timers die with their
// window; a scripted user's wait moves the clock through each due time.

#include <gtest/gtest.h>

#include <vector>

#include <windows.h>
#include "pal/user32/scripteduser.h"

namespace {

// What the tests check of one message; a thread timer's entry has a null window, since its
// callback is recorded without a handle.
struct Heard {
  HWND window;
  UINT msg;
  WPARAM wParam;
};

// Lives as long as its thread, so SetUp has to clear what an earlier test left.
std::vector<Heard>& TimerLog() {
  thread_local std::vector<Heard> log;
  return log;
}

// Keeps just the two messages the tests count. All messages still go on to DefWindowProcW, as
// window creation fails if WM_NCCREATE gets a zero answer.
LRESULT CALLBACK TimerRecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER || msg == WM_USER) TimerLog().push_back({hwnd, msg, wParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR id, DWORD) { TimerLog().push_back({nullptr, WM_TIMER, id}); }

// Handles what is due at the present clock and does not move the clock itself.
void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

class TimerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpszClassName = W("TimerTestWindow");
    wc.lpfnWndProc = TimerRecordingProc;
    RegisterClassW(&wc);
  }
  static void TearDownTestSuite() { UnregisterClassW(W("TimerTestWindow"), nullptr); }
  void SetUp() override {
    TimerLog().clear();
    m_window = CreateWindowExW(0, W("TimerTestWindow"), W("t"), WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(m_window, nullptr);
  }
  void TearDown() override {
    // A test may have destroyed the window already. It must be gone before the count, which then
    // shows up a timer left behind.
    if (IsWindow(m_window)) DestroyWindow(m_window);
    EXPECT_EQ(pal::LiveTimerCount(), 0u);
  }
  HWND m_window = nullptr;
};

TEST_F(TimerTest, FiresWhenDueOnceHoweverManyPeriodsPassedAndAfterPostedMessages) {
  ASSERT_EQ(SetTimer(m_window, 1, 5000, nullptr), 1u);
  pal::AdvanceTimerClock(4999);
  Drain();
  EXPECT_TRUE(TimerLog().empty());
  // The clock is now at 17000, past the due times 5000, 10000 and 15000, yet one WM_TIMER is
  // expected.
  pal::AdvanceTimerClock(1 + 12000);  // two more periods pass unseen
  PostMessageW(m_window, WM_USER, 7, 0);
  Drain();
  ASSERT_EQ(TimerLog().size(), 2u);
  EXPECT_EQ(TimerLog()[0].msg, static_cast<UINT>(WM_USER));
  EXPECT_EQ(TimerLog()[1].msg, static_cast<UINT>(WM_TIMER));
  EXPECT_EQ(TimerLog()[1].wParam, 1u);
  // The next period starts at the message.
  TimerLog().clear();
  // A schedule kept from the first due time would fire at 20000, 3000 into this step, so silence
  // through 4999 rules that out.
  pal::AdvanceTimerClock(4999);
  Drain();
  EXPECT_TRUE(TimerLog().empty());
  EXPECT_TRUE(KillTimer(m_window, 1));
  pal::AdvanceTimerClock(10000);
  Drain();
  EXPECT_TRUE(TimerLog().empty());
}

TEST_F(TimerTest, RefusesOtherWindowsAndUnsetTimers) {
  SetLastError(0);
  EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 100, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(KillTimer(m_window, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(TimerTest, DieWithTheirWindow) {
  HWND child = CreateWindowExW(0, W("TimerTestWindow"), W("c"), WS_CHILD, 0, 0, 5, 5, m_window, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(SetTimer(child, 2, 100, nullptr), 0u);
  ASSERT_NE(SetTimer(m_window, 1, 100, nullptr), 0u);
  EXPECT_EQ(pal::LiveTimerCount(), 2u);
  // Just the parent is destroyed by name; the child's timer has to go with the tree.
  DestroyWindow(m_window);
  EXPECT_EQ(pal::LiveTimerCount(), 0u);
}

TEST_F(TimerTest, AThreadTimerCallsItsProcedure) {
  const UINT_PTR id = SetTimer(nullptr, 0, 50, CountingTimerProc);
  ASSERT_NE(id, 0u);
  pal::AdvanceTimerClock(50);
  Drain();
  ASSERT_EQ(TimerLog().size(), 1u);
  EXPECT_EQ(TimerLog()[0].wParam, id);
  // No window's end takes a thread timer along, so without this the count in TearDown would not be
  // zero.
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(TimerTest, AWaitFiresEachDueTimeInOrder) {
  ASSERT_NE(SetTimer(m_window, 1, 5000, nullptr), 0u);
  ASSERT_NE(SetTimer(m_window, 2, 2000, nullptr), 0u);
  pal::ScriptedUser person;
  // Read rather than taken as zero, as earlier tests may have moved the clock.
  const ULONGLONG start = pal::TimerClock();
  // No Drain follows: the wait itself must dispatch the timers, including the one due exactly at
  // its end.
  ASSERT_TRUE(person.Wait(m_window, 6000));
  EXPECT_EQ(pal::TimerClock(), start + 6000);
  std::vector<WPARAM> ids;
  for (const Heard& heard : TimerLog()) ids.push_back(heard.wParam);
  EXPECT_EQ(ids, (std::vector<WPARAM>{2, 2, 1, 2}));  // at 2, 4, 5 and 6 seconds
}

}  // namespace
