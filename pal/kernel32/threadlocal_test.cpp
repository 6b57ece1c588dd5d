/*
 * Exercises the slot functions from the outside: values are kept per thread, a freed index is
 * refused until it is allocated again, and allocation fails once the slots run out. Each test
 * frees what it allocated, since the slots are shared by the whole process.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <windows.h>

namespace {

TEST(ThreadLocalTest, EachThreadHasItsOwnValue) {
  const DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  // Plants an error first, so that ERROR_SUCCESS afterwards shows that TlsGetValue cleared it.
  SetLastError(ERROR_INVALID_HANDLE);
  EXPECT_EQ(TlsGetValue(index), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a null value is no failure";
  int mine = 1;
  ASSERT_TRUE(TlsSetValue(index, &mine));
  // Starts non-null, so the null checked below must come from the other thread's read.
  void* seenByOther = &mine;
  std::thread other([&] {
    seenByOther = TlsGetValue(index);
    int theirs = 2;
    TlsSetValue(index, &theirs);
  });
  other.join();
  EXPECT_EQ(seenByOther, nullptr) << "a new thread starts with null";
  EXPECT_EQ(TlsGetValue(index), &mine);
  EXPECT_TRUE(TlsFree(index));
}

TEST(ThreadLocalTest, FreedIndexesFailAndComeBackEmpty) {
  const DWORD index = TlsAlloc();
  ASSERT_NE(index, TLS_OUT_OF_INDEXES);
  int value = 7;
  ASSERT_TRUE(TlsSetValue(index, &value));
  ASSERT_TRUE(TlsFree(index));
  EXPECT_EQ(TlsGetValue(index), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsSetValue(index, &value));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(TlsFree(index));
  EXPECT_FALSE(TlsFree(TLS_OUT_OF_INDEXES));

  // The lowest free index is handed out again, and reads as null.
  const DWORD again = TlsAlloc();
  ASSERT_EQ(again, index);
  EXPECT_EQ(TlsGetValue(again), nullptr);
  EXPECT_TRUE(TlsFree(again));
}

TEST(ThreadLocalTest, RunsOutOfIndexes) {
  std::vector<DWORD> taken;
  // The bound exceeds the number of slots, so the loop ends by the break; it only stops a TlsAlloc
  // that never fails.
  for (int i = 0; i < 5000; ++i) {
    const DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) break;
    taken.push_back(index);
  }
  EXPECT_GE(taken.size(), TLS_MINIMUM_AVAILABLE);
  EXPECT_LT(taken.size(), 5000u);
  EXPECT_EQ(TlsAlloc(), TLS_OUT_OF_INDEXES);
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  for (DWORD index : taken) EXPECT_TRUE(TlsFree(index));
}

}  // namespace
