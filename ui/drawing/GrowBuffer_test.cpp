/*
 * Checks the growth rule of the byte buffer, the zero bytes behind its contents and what happens
 * when a driver takes over a used sink. The first two tests work on a raw GrowBuffer pointer,
 * which they create and free themselves; the last goes through CXSpooler, which owns its buffer.
 */
#include "ui/drawing/GrowBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ui/drawing/XDriver.h"

namespace {

using Otpf::GrowBuffer;

TEST(GrowBufferTest, GrowsByWholeKilobytesOfTheCountPlusOne) {
  // A count equal to the free room already grows the block, since length must stay below capacity:
  // after 1000 bytes 24 are free, so 23 fit and 24 grow it. 3000 bytes on an empty buffer give
  // 1024 + 2 * 1024 + 1024 = 4096.
  struct Row {
    std::vector<size_t> appends;
    UINT32 capacity;
  } rows[] = {
      {{}, 1024},        {{1000}, 1024},         {{1000, 24}, 2048}, {{1000, 23}, 1024},
      {{3000}, 4096},    {{1023}, 1024},         {{1024}, 3072},     {{0}, 1024},
      {{2047, 1}, 3072},
  };
  for (const Row& row : rows) {
    GrowBuffer* buffer = nullptr;
    ASSERT_TRUE(Otpf::GrowBuffer_Create(buffer));
    size_t total = 0;
    for (size_t n : row.appends) {
      std::vector<BYTE> bytes(n, 'a');
      ASSERT_TRUE(Otpf::GrowBuffer_Append(buffer, bytes.data(), n));
      total += n;
    }
    EXPECT_EQ(buffer->capacity, row.capacity) << row.appends.size();
    EXPECT_EQ(buffer->length, total);
    EXPECT_LT(buffer->length, buffer->capacity);
    EXPECT_EQ(buffer->data[buffer->length], 0);
    // Behind the text the block is zero: nothing of the process travels with it.
    for (size_t i = buffer->length; i < buffer->capacity + 4; ++i) ASSERT_EQ(buffer->data[i], 0) << i;
    Otpf::GrowBuffer_Free(buffer);
    EXPECT_EQ(buffer, nullptr);
  }
}

TEST(GrowBufferTest, CreateKeepsAHeldBufferAndAppendKeepsTheBytes) {
  GrowBuffer* buffer = nullptr;
  ASSERT_TRUE(Otpf::GrowBuffer_Create(buffer));
  ASSERT_TRUE(Otpf::GrowBuffer_Append(buffer, "abc", 3));
  // Compared before the large append, which may move the block and leave this pointer dangling.
  GrowBuffer* same = buffer;
  ASSERT_TRUE(Otpf::GrowBuffer_Create(buffer));
  EXPECT_EQ(buffer, same);
  std::vector<BYTE> more(5000, 'x');
  ASSERT_TRUE(Otpf::GrowBuffer_Append(buffer, more.data(), more.size()));
  EXPECT_EQ(std::memcmp(buffer->data, "abcxx", 5), 0);
  EXPECT_EQ(Otpf::GrowBufferBlockSize(*buffer), buffer->capacity + 12u);
  Otpf::GrowBuffer_Free(buffer);
}

TEST(GrowBufferTest, AttachingASinkEmptiesIt) {
  Otpf::CXSpooler sink;
  ASSERT_TRUE(Otpf::GrowBuffer_Append(sink.Buffer(), "old text", 8));
  Otpf::CXDriverPS driver;
  driver.AttachSpooler(&sink);
  EXPECT_EQ(sink.GetBuffer()->length, 0u);
  EXPECT_EQ(sink.GetBuffer()->data[0], 0);
  ASSERT_TRUE(driver.AppendString("new"));
  EXPECT_STREQ(reinterpret_cast<const char*>(sink.GetBuffer()->data), "new");
  // Nothing of the old text is left behind the new.
  const GrowBuffer& buffer = *sink.GetBuffer();
  for (size_t i = buffer.length; i < buffer.capacity + 4; ++i) ASSERT_EQ(buffer.data[i], 0) << i;
}

}  // namespace
