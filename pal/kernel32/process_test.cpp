/*
 * Compares process and thread ids with those of the host, and checks which handles CloseHandle
 * accepts and which it refuses.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include <windows.h>

namespace {

TEST(ProcessIdentity, IdsComeFromTheHost) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  const DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(mine, static_cast<DWORD>(gettid()));
  DWORD other = 0;
  std::thread thread([&] { other = GetCurrentThreadId(); });
  // The join must come before other is read, since the new thread writes it without a lock.
  thread.join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

TEST(ProcessIdentity, PseudoHandlesAreConstantAndCloseHarmlessly) {
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)));
  // Closing succeeds but ends nothing: the values are constants, not opened handles.
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
}

TEST(Handles, BadHandlesAreRefused) {
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(0x12345678)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
