#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <windows.h>
#include <synchapi.h>
#include "tests/support/MachineRoot.h"

namespace {

class MutexTest : public ottest::MachineRootTest {};

TEST_F(MutexTest, AnOwnerMayWaitAgainAndOnlyItReleases) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, W("Local\\Counted"));
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  std::thread other([mutex] {
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));  // owned twice
  EXPECT_FALSE(ReleaseMutex(mutex));
  std::thread after([mutex] {
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex));
  });
  after.join();
  EXPECT_TRUE(CloseHandle(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(MutexTest, HandlesOfOneNameExcludeEachOther) {
  HANDLE first = CreateMutexW(nullptr, FALSE, W("Global\\Shared"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexW(nullptr, FALSE, W("Global\\Shared"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  HANDLE other = CreateMutexW(nullptr, FALSE, W("Global\\Other"));

  // Each thread holds its own handle, as two processes would.
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  auto work = [&](HANDLE mutex) {
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
      if (++inside != 1) ++overlaps;
      --inside;
      ASSERT_TRUE(ReleaseMutex(mutex));
    }
  };
  std::thread a(work, first);
  std::thread b(work, second);
  a.join();
  b.join();
  EXPECT_EQ(overlaps, 0);

  ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  std::thread waiter([&] {
    EXPECT_EQ(WaitForSingleObject(second, 30), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_OBJECT_0);  // another name is free
    EXPECT_TRUE(ReleaseMutex(other));
  });
  waiter.join();
  EXPECT_TRUE(ReleaseMutex(first));
  // Closing a handle while its thread owns the mutex frees it for the others.
  ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(first));
  std::thread next([&] {
    EXPECT_EQ(WaitForSingleObject(second, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(second));
  });
  next.join();
  CloseHandle(second);
  CloseHandle(other);
}

}  // namespace
