#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
  // Two handles of a name in one process are one mutex: its owner holds it
  // through either, waits on neither, and releases through either; closing
  // a handle releases nothing.
  ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(first));
  std::thread blocked([&] { EXPECT_EQ(WaitForSingleObject(second, 30), WAIT_TIMEOUT); });
  blocked.join();
  EXPECT_TRUE(ReleaseMutex(second));
  EXPECT_TRUE(ReleaseMutex(second));
  EXPECT_FALSE(ReleaseMutex(second));
  std::thread next([&] {
    EXPECT_EQ(WaitForSingleObject(second, 1000), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(second));
  });
  next.join();
  CloseHandle(second);
  CloseHandle(other);
}

TEST_F(MutexTest, ANameLivesWhileAHandleOfItIsOpen) {
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, W("Local\\Probe")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  HANDLE made = CreateMutexA(nullptr, FALSE, "Local\\Probe");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE opened = OpenMutexW(SYNCHRONIZE, FALSE, W("Local\\Probe"));
  ASSERT_NE(opened, nullptr);
  // The narrow and wide spellings name one mutex.
  HANDLE again = CreateMutexW(nullptr, FALSE, W("Local\\Probe"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(again));
  EXPECT_TRUE(CloseHandle(made));
  // The handle that OpenMutexW gave keeps the name alive.
  HANDLE still = CreateMutexW(nullptr, FALSE, W("Local\\Probe"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(still));
  EXPECT_TRUE(CloseHandle(opened));

  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, W("Local\\Probe")), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  HANDLE fresh = CreateMutexW(nullptr, FALSE, W("Local\\Probe"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(fresh);

  // The narrow open finds the name the wide create made, and only while
  // it lives.
  HANDLE wide = CreateMutexW(nullptr, FALSE, W("Local\\Narrow"));
  HANDLE narrow = OpenMutexA(SYNCHRONIZE, FALSE, "Local\\Narrow");
  ASSERT_NE(narrow, nullptr);
  EXPECT_TRUE(CloseHandle(narrow));
  EXPECT_TRUE(CloseHandle(wide));
  EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, "Local\\Narrow"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(MutexTest, CreatingAnExistingMutexNeitherTakesNorWaitsForIt) {
  HANDLE owner = CreateMutexW(nullptr, TRUE, W("Local\\Owned"));
  ASSERT_NE(owner, nullptr);
  std::thread tester([] {
    // As a probe for the name does: asks for ownership, which an existing
    // mutex ignores, so the call returns at once.
    HANDLE probe = CreateMutexA(nullptr, TRUE, "Local\\Owned");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(ReleaseMutex(probe));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_EQ(WaitForSingleObject(probe, 0), WAIT_TIMEOUT);
    CloseHandle(probe);
  });
  tester.join();
  EXPECT_TRUE(ReleaseMutex(owner));
  CloseHandle(owner);
}

TEST_F(MutexTest, AnotherProcessSeesTheNameOnlyWhileAHandleIsOpen) {
  HANDLE made = CreateMutexW(nullptr, FALSE, W("Local\\Across"));
  ASSERT_NE(made, nullptr);
  // The child answers by its exit status: 0 when the name exists, 1 when not.
  auto childSees = [] {
    const pid_t child = fork();
    if (child == 0) {
      HANDLE seen = OpenMutexW(SYNCHRONIZE, FALSE, W("Local\\Across"));
      _exit(seen != nullptr ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  EXPECT_TRUE(childSees());
  CloseHandle(made);
  EXPECT_FALSE(childSees());
}

}  // namespace
