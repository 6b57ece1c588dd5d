/*
 * Exercises the Local, Global and Heap allocation calls and SecureZeroMemory, mostly by following
 * one block from allocation to release and then using it once more. Refusals are checked by both
 * the return value and the last error, so the error check has to follow its call directly. One
 * helper looks for bytes that are not zero, the other measures what the process holds from its
 * allocator, which shows whether destroying a heap gives its memory back.
 */
#include <gtest/gtest.h>

#include <cstring>

// Under the address or thread sanitizer, malloc is the runtime's own and the
// C library's counts stay at zero.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OT_HAVE_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// The check has an #if of its own because a compiler without __has_feature could not parse the
// call as part of a longer condition.
#define OT_HAVE_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef OT_HAVE_SANITIZER_ALLOCATOR
// The sanitizer runtime's own count (its header is not shipped with every
// compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <windows.h>

namespace {

bool AllZero(const void* p, size_t n) {
  const auto* bytes = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Bytes the process holds from its allocator right now.
size_t AllocatedBytes() {
#ifdef OT_HAVE_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  // uordblks counts the bytes in use inside the arenas, hblkhd those in blocks mapped on their
  // own. Large blocks usually land in the second, so both are needed.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

TEST(LocalMemory, FixedBlocksAreTheirOwnPointers) {
  HLOCAL block = LocalAlloc(LPTR, 100);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 100));
  EXPECT_EQ(LocalSize(block), 100u);
  std::memset(block, 0xAB, 100);  // writable through the handle itself
  // Local and global calls share one block table, so GlobalLock accepts a block from LocalAlloc.
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(LocalFree(block), nullptr);
}

TEST(LocalMemory, FreeingWhatWasNotAllocatedIsRefused) {
  int onTheStack = 0;
  SetLastError(0);
  // A refused free answers the handle it was given, a successful one null. The stack address is
  // merely looked up in the table, never freed.
  EXPECT_EQ(LocalFree(&onTheStack), &onTheStack);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HLOCAL block = LocalAlloc(LMEM_FIXED, 8);
  ASSERT_EQ(LocalFree(block), nullptr);
  // The pointer serves as a key here and is not read through, so using it after the free is
  // harmless to the test.
  EXPECT_EQ(LocalFree(block), block);  // a second free
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(LocalSize(block), 0u);
  EXPECT_EQ(LocalFree(nullptr), nullptr);
}

TEST(LocalMemory, ImpossibleRequestsFailWithNotEnoughMemory) {
  SetLastError(0);
  // Half of the SIZE_T range is above LargestBlock, so the request is refused before the host
  // allocator sees it.
  EXPECT_EQ(LocalAlloc(LMEM_FIXED, ~SIZE_T{0} / 2), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, ~SIZE_T{0} / 2), nullptr);
}

TEST(GlobalMemory, MoveableBlocksCountTheirLocks) {
  HGLOBAL block = GlobalAlloc(GHND, 64);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalSize(block), 64u);
  void* first = GlobalLock(block);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, block);  // a handle, not the memory
  EXPECT_TRUE(AllZero(first, 64));
  // The second lock brings the count to 2 and answers the same address.
  EXPECT_EQ(GlobalLock(block), first);

  EXPECT_TRUE(GlobalUnlock(block));  // still locked once
  // A code other than NO_ERROR is planted first, to prove that the call resets it. Unlocking from
  // 1 to 0 answers FALSE, and only the last error tells this from a failure.
  SetLastError(ERROR_INVALID_DATA);
  EXPECT_FALSE(GlobalUnlock(block));  // unlocked now
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(block));  // no lock left
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(block), nullptr);
  // Moveable handles are numbered upwards and not handed out again, so the freed one stays
  // unknown.
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GlobalMemory, ZeroByteMoveableBlockIsDiscarded) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
  // The size of a discarded block really is 0; the same answer for an unknown handle would come
  // with ERROR_INVALID_HANDLE.
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemory, FixedBlocksStayLocked) {
  HGLOBAL block = GlobalAlloc(GPTR, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 16));
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(Heap, AllocatesZeroesResizesAndFrees) {
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  auto* block = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 32));
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(AllZero(block, 32));
  EXPECT_EQ(HeapSize(heap, 0, block), 32u);
  // A pattern other than zero, so that the bytes kept by the reallocation differ from those it
  // clears.
  std::memset(block, 0x5A, 32);

  // The block may move when it grows, so from here on only the new pointer is used.
  auto* grown = static_cast<unsigned char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, block, 4096));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(HeapSize(heap, 0, grown), 4096u);
  EXPECT_EQ(grown[0], 0x5A);
  EXPECT_EQ(grown[31], 0x5A);
  EXPECT_TRUE(AllZero(grown + 32, 4096 - 32));  // the new part is zeroed

  // Shrinking stays in place; growing in place past the block is refused.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 100), grown);
  EXPECT_EQ(HeapSize(heap, 0, grown), 100u);
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, grown, 1 << 20), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

  EXPECT_TRUE(HeapFree(heap, 0, grown));
  EXPECT_FALSE(HeapFree(heap, 0, grown));  // twice
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A failed HeapSize answers the largest SIZE_T.
  EXPECT_EQ(HeapSize(heap, 0, grown), static_cast<SIZE_T>(-1));
  EXPECT_TRUE(HeapDestroy(heap));
}

TEST(Heap, RefusesBlocksOfAnotherHeap) {
  HANDLE a = HeapCreate(0, 0, 0);
  HANDLE b = HeapCreate(0, 0, 0);
  void* block = HeapAlloc(a, 0, 10);
  // The block belongs to a; the refusal must leave it intact, as the free through a then shows.
  EXPECT_FALSE(HeapFree(b, 0, block));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(HeapFree(a, 0, block));
  EXPECT_TRUE(HeapDestroy(a));
  EXPECT_TRUE(HeapDestroy(b));
}

TEST(Heap, DestroyFreesEverythingItHandedOut) {
  constexpr size_t kBlocks = 64;
  constexpr size_t kBlockSize = 256 * 1024;  // 16 MiB in all
  const size_t before = AllocatedBytes();
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  for (size_t i = 0; i < kBlocks; ++i) ASSERT_NE(HeapAlloc(heap, 0, kBlockSize), nullptr);
  const size_t held = AllocatedBytes();
  // A lower bound only, because the allocator and the heap may add bookkeeping of their own.
  EXPECT_GE(held - before, kBlocks * kBlockSize);
  ASSERT_TRUE(HeapDestroy(heap));
  // Less than one block may remain: enough room for bookkeeping, but a single leaked block would
  // fail the check.
  EXPECT_LT(AllocatedBytes() - before, kBlockSize);
  // The handle is dead for good.
  EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(HeapDestroy(heap));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Heap, MaximumSizeIsEnforced) {
  HANDLE heap = HeapCreate(0, 0, 64 * 1024);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 0x80000), nullptr);  // above the largest block of such a heap
  void* a = HeapAlloc(heap, 0, 40 * 1024);
  ASSERT_NE(a, nullptr);
  // 40 KiB are taken, and 40 + 40 = 80 KiB exceed the maximum of 64.
  EXPECT_EQ(HeapAlloc(heap, 0, 40 * 1024), nullptr);  // beyond the maximum
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(HeapFree(heap, 0, a));
  // This block is left for HeapDestroy to release.
  EXPECT_NE(HeapAlloc(heap, 0, 40 * 1024), nullptr);  // room again
  EXPECT_TRUE(HeapDestroy(heap));

  EXPECT_EQ(HeapCreate(0, 8192, 4096), nullptr);  // initial above maximum
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Heap, ProcessHeapIsSharedAndPermanent) {
  HANDLE heap = GetProcessHeap();
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(GetProcessHeap(), heap);
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, 8);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, block));
  EXPECT_FALSE(HeapDestroy(heap));
  // Allocating again proves that the refused destroy did not harm the heap.
  void* still = HeapAlloc(heap, 0, 1);
  EXPECT_NE(still, nullptr);
  EXPECT_TRUE(HeapFree(heap, 0, still));
}

TEST(Heap, BogusHandlesAreRefused) {
  int local = 0;
  EXPECT_EQ(HeapAlloc(&local, 0, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The heap is valid and the block is null, so the error names the parameter, not the handle.
  EXPECT_EQ(HeapReAlloc(GetProcessHeap(), 0, nullptr, 8), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace

TEST(SecureZeroMemory, ZeroesExactlyTheBlockAndAnswersIt) {
  unsigned char bytes[16];
  std::memset(bytes, 0xA5, sizeof(bytes));
  // Bytes 2 to 13 are cleared; two on either side keep the pattern and would reveal a write
  // outside the range.
  EXPECT_EQ(SecureZeroMemory(bytes + 2, 12), bytes + 2);
  EXPECT_EQ(bytes[0], 0xA5);
  EXPECT_EQ(bytes[1], 0xA5);
  EXPECT_TRUE(AllZero(bytes + 2, 12));
  EXPECT_EQ(bytes[14], 0xA5);
  EXPECT_EQ(bytes[15], 0xA5);
  EXPECT_EQ(SecureZeroMemory(bytes, 0), bytes);
  EXPECT_EQ(bytes[0], 0xA5);
}
