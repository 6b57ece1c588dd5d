/*
 * Checks the byte string's contents, its NUL and its treatment of null and empty input, and then
 * how the byte buffer frees its block. The shortage cases use pmc_set_alloc_limit, where a limit
 * of n lets n more allocations succeed and -1 lifts it.
 */
#include "mgmt/common/PmcByteString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/common/PmcMemory.h"
#include "tests/support/MachineRoot.h"

namespace {

class PmcByteStringTest : public ottest::MachineRootTest {
 protected:
  // Lifts the limit even when a failed assertion ends a test early, so that later tests can
  // allocate.
  void TearDown() override { pmc_set_alloc_limit(-1); }
};

// Built from the length, so that NULs inside the contents are kept.
std::string Contents(const CPmcByteString& bytes) { return std::string(bytes.c_str(), bytes.length()); }

}  // namespace

TEST_F(PmcByteStringTest, EmptyHoldsNoBlock) {
  CPmcByteString bytes;
  EXPECT_EQ(bytes.length(), 0u);
  EXPECT_EQ(bytes.data(), nullptr);
  // With length 0 the pointer is not read; the answer is just whether the string is empty.
  EXPECT_TRUE(bytes.equals("x", 0));
  ASSERT_EQ(bytes.set("abc", 3), 0);
  EXPECT_FALSE(bytes.equals("x", 0));
  ASSERT_EQ(bytes.set("abc", 0), 0);
  EXPECT_EQ(bytes.data(), nullptr);
  EXPECT_EQ(bytes.length(), 0u);
}

TEST_F(PmcByteStringTest, BytesAreFollowedByANul) {
  CPmcByteString bytes;
  // The NUL in second place shows that the length, not a terminator, decides where the contents
  // end.
  const char raw[] = {'a', '\0', 'b', 'c'};
  ASSERT_EQ(bytes.set(raw, 4), 0);
  EXPECT_EQ(bytes.length(), 4u);
  EXPECT_EQ(bytes.data()[4], 0);
  EXPECT_TRUE(bytes.equals(raw, 4));
  EXPECT_FALSE(bytes.equals(raw, 3));
  ASSERT_EQ(bytes.append("de", 2), 0);
  EXPECT_EQ(bytes.length(), 6u);
  EXPECT_EQ(bytes.data()[6], 0);
  EXPECT_EQ(std::memcmp(bytes.data(), "a\0bcde", 6), 0);
}

TEST_F(PmcByteStringTest, TextFormsTakeNullAsNothing) {
  CPmcByteString bytes;
  ASSERT_EQ(bytes.set_text("public"), 0);
  EXPECT_TRUE(bytes.equals_text("public"));
  EXPECT_FALSE(bytes.equals_text(nullptr));
  EXPECT_EQ(bytes.append_text(nullptr), 0);
  EXPECT_EQ(Contents(bytes), "public");
  EXPECT_EQ(bytes.append_text("-x"), 0);
  EXPECT_EQ(Contents(bytes), "public-x");
  EXPECT_EQ(bytes.append_string(nullptr), 0);
  CPmcByteString other;
  other.set_text("!");
  EXPECT_EQ(bytes.append_string(&other), 0);
  EXPECT_EQ(Contents(bytes), "public-x!");
  EXPECT_FALSE(bytes.equals_string(nullptr));
  // Contents "public-x!" against "!": a shared ending is not equality.
  EXPECT_FALSE(bytes.equals_string(&other));
  EXPECT_EQ(bytes.set_text(nullptr), 0);
  EXPECT_EQ(bytes.length(), 0u);
  CPmcByteString empty;
  // Two empty strings are equal although data() is null for both.
  EXPECT_TRUE(bytes.equals_string(&empty));
}

TEST_F(PmcByteStringTest, CloneCopiesTheBytes) {
  CPmcByteString bytes;
  bytes.set("\x01\x02\x03", 3);
  CPmcByteString* copy = nullptr;
  ASSERT_EQ(bytes.clone(&copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->equals_string(&bytes));
  EXPECT_NE(copy->data(), bytes.data());
  copy->release();
  EXPECT_EQ(bytes.clone(nullptr), -2);
}

TEST_F(PmcByteStringTest, ShortageLeavesTheOldContents) {
  CPmcByteString bytes;
  bytes.set_text("keep");
  pmc_set_alloc_limit(0);
  EXPECT_EQ(bytes.set_text("other"), -3);
  EXPECT_EQ(bytes.append_text("more"), -3);
  // Starts as a non-null marker, never followed, so that the null below proves clone cleared it.
  CPmcByteString* copy = reinterpret_cast<CPmcByteString*>(1);
  EXPECT_EQ(bytes.clone(&copy), -3);
  EXPECT_EQ(copy, nullptr);
  // The object can be had but not its copy of the bytes: nothing half-made stays.
  pmc_set_alloc_limit(1);
  EXPECT_EQ(bytes.clone(&copy), -3);
  EXPECT_EQ(copy, nullptr);
  pmc_set_alloc_limit(-1);
  EXPECT_EQ(Contents(bytes), "keep");
}

TEST_F(PmcByteStringTest, BufferFreesItsBlockByMode) {
  // Starts non-zero, so the 0 below must have been written by the call.
  int rc = 1;
  CPmcByteBuffer* buffer = pmc_create_byte_buffer(&rc);
  ASSERT_EQ(rc, 0);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->get_data(), nullptr);
  EXPECT_EQ(buffer->get_length(), 0u);
  ASSERT_TRUE(buffer->allocate(64));
  EXPECT_EQ(buffer->get_size(), 64u);
  EXPECT_EQ(buffer->get_cursor(), buffer->get_data());
  buffer->set_cursor(40);
  // Cursor at 40 of 64 leaves 24 bytes to the end of the block.
  EXPECT_EQ(buffer->get_length(), 24u);
  EXPECT_EQ(buffer->get_cursor(), buffer->get_data() + 40);

  // A malloc'd block is freed with free; a borrowed one is not freed at all.
  auto* heap = static_cast<uint8_t*>(std::malloc(16));
  // Attaching also frees the 64 bytes from allocate, still under the library mode, before the heap
  // mode takes effect.
  buffer->attach(heap, 16, CPmcByteBuffer::kModeHeap);
  EXPECT_EQ(buffer->get_data(), heap);
  EXPECT_EQ(buffer->get_length(), 16u);
  uint8_t borrowed[8] = {};
  // The malloc'd block is freed here; clear then forgets the stack array without freeing it.
  buffer->attach(borrowed, sizeof borrowed, CPmcByteBuffer::kModeBorrowed);
  buffer->clear();
  EXPECT_EQ(buffer->get_data(), nullptr);
  EXPECT_EQ(buffer->get_size(), 0u);

  ASSERT_TRUE(buffer->allocate(10));
  size_t size = 0;
  uint8_t* block = buffer->detach(&size);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(buffer->get_data(), nullptr);
  pmc_free(block);  // detached: ours to free
  buffer->release();

  pmc_set_alloc_limit(0);
  EXPECT_EQ(pmc_create_byte_buffer(&rc), nullptr);
  EXPECT_EQ(rc, -3);
  CPmcByteBuffer local;
  // The limit of 0 still holds, so allocate must report the shortage.
  EXPECT_FALSE(local.allocate(10));
}
