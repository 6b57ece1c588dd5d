#include "pf/common/Wipe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace {

// Counts the blocks given back with a byte other than zero in them.
struct FreedBlocks {
  int total = 0;
  int unwiped = 0;
};

template <class T>
struct CheckingAllocator {
  using value_type = T;
  FreedBlocks* freed;

  explicit CheckingAllocator(FreedBlocks* blocks) : freed(blocks) {}
  template <class U>
  CheckingAllocator(const CheckingAllocator<U>& other) : freed(other.freed) {}

  // Zero-filled, so that a byte found later was written by the text.
  T* allocate(std::size_t count) {
    T* block = std::allocator<T>().allocate(count);
    std::fill(block, block + count, T{});
    return block;
  }
  void deallocate(T* block, std::size_t count) {
    ++freed->total;
    if (std::any_of(block, block + count, [](T value) { return value != T{}; })) ++freed->unwiped;
    std::allocator<T>().deallocate(block, count);
  }
  template <class U>
  bool operator==(const CheckingAllocator<U>& other) const {
    return freed == other.freed;
  }
};

using CheckedText = std::basic_string<char, std::char_traits<char>, CheckingAllocator<char>>;

TEST(WipeTest, AGrowingTextLeavesNoFreedBlockWithItsBytes) {
  const std::string line = "@PJL SET HOLDENCRYPTKEY=\"XOEInQ==\"\n";
  std::string expected;
  for (int i = 0; i < 20; ++i) expected += line;

  // A plain append frees the smaller blocks as they are: the check sees it.
  FreedBlocks plain;
  {
    CheckedText text{CheckingAllocator<char>(&plain)};
    for (int i = 0; i < 20; ++i) text.append(line);
    Otpf::WipeText(text);
  }
  EXPECT_GT(plain.unwiped, 0);

  FreedBlocks wiped;
  {
    CheckedText text{CheckingAllocator<char>(&wiped)};
    for (int i = 0; i < 20; ++i) Otpf::AppendWipingOld(text, std::string_view(line));
    EXPECT_EQ(std::string(text.begin(), text.end()), expected);
    const Otpf::CWipeOnExit wipe(text);
  }
  EXPECT_GT(wiped.total, 2);
  EXPECT_EQ(wiped.unwiped, 0);
}

}  // namespace
