/*
 * Exercises the critical sections and interlocked operations through the Windows calls alone, with
 * real threads supplying the contention. The section tests share a fixture that initialises one
 * section before the test body and deletes it afterwards, so a test must join its threads before
 * it returns. Whether the section is held is judged from a second thread, because the owner's own
 * attempt succeeds either way. The interlocked tests check return values on one thread first, then
 * atomicity across several.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include <windows.h>

namespace {

class CriticalSectionTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeCriticalSection(&m_section); }
  void TearDown() override { DeleteCriticalSection(&m_section); }
  CRITICAL_SECTION m_section{};
};

// Probes from a fresh thread and undoes a successful entry there, since only the entering thread
// can release it. The join makes the plain bool safe to read afterwards.
bool OtherThreadCanEnter(CRITICAL_SECTION& section) {
  bool entered = false;
  std::thread other([&] {
    entered = TryEnterCriticalSection(&section) != FALSE;
    if (entered) LeaveCriticalSection(&section);
  });
  other.join();
  return entered;
}

TEST_F(CriticalSectionTest, IsReentrantAndCountsRecursion) {
  EnterCriticalSection(&m_section);
  EnterCriticalSection(&m_section);
  EXPECT_TRUE(TryEnterCriticalSection(&m_section));  // the owner always gets in
  EXPECT_FALSE(OtherThreadCanEnter(m_section));
  LeaveCriticalSection(&m_section);
  LeaveCriticalSection(&m_section);
  EXPECT_FALSE(OtherThreadCanEnter(m_section));  // one entry left
  LeaveCriticalSection(&m_section);
  EXPECT_TRUE(OtherThreadCanEnter(m_section));
}

TEST_F(CriticalSectionTest, BlocksOtherThreadsUntilTheLastLeave) {
  std::atomic<bool> otherInside{false};
  EnterCriticalSection(&m_section);
  EnterCriticalSection(&m_section);
  std::thread other([&] {
    EnterCriticalSection(&m_section);
    otherInside = true;
    LeaveCriticalSection(&m_section);
  });
  // Recursion drops from 2 to 1 here, so the owner word stays set and the other thread cannot get
  // in.
  LeaveCriticalSection(&m_section);
  Sleep(20);  // the other thread must still be waiting: one entry remains
  EXPECT_FALSE(otherInside);
  LeaveCriticalSection(&m_section);
  other.join();
  EXPECT_TRUE(otherInside);
}

TEST_F(CriticalSectionTest, LeaveByANonOwnerDoesNotRelease) {
  EnterCriticalSection(&m_section);
  // The leave compares the owner with the calling thread and returns before touching the recursion
  // count, so this thread's single entry survives.
  std::thread intruder([&] { LeaveCriticalSection(&m_section); });
  intruder.join();
  EXPECT_FALSE(OtherThreadCanEnter(m_section));
  LeaveCriticalSection(&m_section);
}

TEST_F(CriticalSectionTest, GivesMutualExclusionUnderContention) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  // A lost update would leave the total below 4 * 20000 = 80000, so the plain increment exposes
  // any overlap between threads.
  long counter = 0;  // deliberately not atomic
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        EnterCriticalSection(&m_section);
        EnterCriticalSection(&m_section);  // nested, as framework code does
        ++counter;
        LeaveCriticalSection(&m_section);
        LeaveCriticalSection(&m_section);
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST(CriticalSection, InitialisationVariants) {
  CRITICAL_SECTION spinning{};
  EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&spinning, 4000));
  EXPECT_EQ(spinning.SpinCount, 4000u);
  EnterCriticalSection(&spinning);
  LeaveCriticalSection(&spinning);
  DeleteCriticalSection(&spinning);

  CRITICAL_SECTION ex{};
  EXPECT_TRUE(InitializeCriticalSectionEx(&ex, 0, CRITICAL_SECTION_NO_DEBUG_INFO));
  DeleteCriticalSection(&ex);
  CRITICAL_SECTION bad{};
  // 0x1 is outside the accepted flags, and the refusal comes before any state is allocated, so
  // this section needs no delete.
  EXPECT_FALSE(InitializeCriticalSectionEx(&bad, 0, 0x1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Interlocked, ReturnTheDocumentedValues) {
  LONG volatile value = 5;
  EXPECT_EQ(InterlockedIncrement(&value), 6);      // the new value
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);    // the old value
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9); // the old value
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);

  LONG volatile edge = 0x7FFFFFFF;
  // The atomic built-ins wrap in two's complement, where a plain signed increment would be
  // undefined.
  EXPECT_EQ(InterlockedIncrement(&edge), static_cast<LONG>(0x80000000u));  // wraps as 32-bit

  int a = 0;
  int b = 0;
  PVOID volatile pointer = &a;
  EXPECT_EQ(InterlockedExchangePointer(&pointer, &b), &a);
  // The pointer holds &b after the exchange, so comparand &a fails and &b comes back.
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &a, &a), &b);  // no match
  EXPECT_EQ(pointer, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &a, &b), &b);
  EXPECT_EQ(pointer, &a);
}

TEST(Interlocked, AreAtomicAcrossThreads) {
  LONG volatile counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) InterlockedIncrement(&counter);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 200000);
}

}  // namespace
