/*
 * Checks that the section lets its holder in again and keeps other threads out.
 */
#include "pf/common/CriticalSection2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Otpf::CCriticalSection2;

TEST(CriticalSection2Test, TheOwningThreadMayEnterAgain) {
  CCriticalSection2 section;
  CCriticalSection2::CScope outer(section);
  // Without re-entry this would block forever, so reaching the end is the pass.
  CCriticalSection2::CScope inner(section);
  SUCCEED();
}

TEST(CriticalSection2Test, OneThreadAtATimeRunsTheGuardedWork) {
  CCriticalSection2 section;
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        CCriticalSection2::CScope lock(section);
        // A lone holder finds 0 here; any other number means a second thread is inside.
        if (inside.fetch_add(1) != 0) overlapped = true;
        ++counter;
        inside.fetch_sub(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overlapped.load());
  // Four threads times 2000 rounds; the plain int would lose increments without the lock.
  EXPECT_EQ(counter, 8000);
}

}  // namespace
