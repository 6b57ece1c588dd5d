/*
 * Pins down how CPmcString manages its buffer and text: which block size a length gets, when a
 * block is reused, replaced or freed, and how searching, erasing and comparing behave at their
 * limits. The checks read capacity() beside the text, since the block rules show only there.
 * Allocation failures are simulated with pmc_set_alloc_limit, where 0 makes the string's requests
 * fail and -1 lifts the limit again. That limit outlives a single string, so it must be lifted
 * before later code needs blocks.
 */
#include "mgmt/common/PmcString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "mgmt/common/PmcMemory.h"
#include "tests/support/MachineRoot.h"

namespace {

class PmcStringTest : public ottest::MachineRootTest {
 protected:
  // Runs even when a test stops early, so a limit of 0 cannot leak into the next test.
  void TearDown() override { pmc_set_alloc_limit(-1); }
};

}  // namespace

TEST_F(PmcStringTest, NewStringOwnsNothingAndIsNeverNull) {
  CPmcString text;
  EXPECT_EQ(text.length(), 0u);
  EXPECT_EQ(text.capacity(), 0u);
  EXPECT_TRUE(text.empty());
  ASSERT_NE(text.c_str(), nullptr);
  EXPECT_STREQ(text.c_str(), "");
}

TEST_F(PmcStringTest, BlocksFollowTheGrowthRule) {
  struct Case {
    size_t length;
    size_t capacity;
  };
  // A block must hold the text and its terminator. Up to 1024 bytes it is the smallest of 64, 128,
  // 256, 512 and 1024 that fits; above that it is exactly length + 1. So 63 needs 64 bytes and
  // gets 64, 64 needs 65 and gets 128, and 1024 needs 1025 and gets just that.
  const Case cases[] = {{1, 64},    {63, 64},    {64, 128},    {127, 128},   {128, 256},
                        {511, 512}, {512, 1024}, {1023, 1024}, {1024, 1025}, {5000, 5001}};
  for (const Case& c : cases) {
    CPmcString text;
    const std::string source(c.length, 'x');
    text.assign(source.data(), source.size());
    EXPECT_EQ(text.capacity(), c.capacity) << c.length;
    EXPECT_EQ(text.length(), c.length);
    EXPECT_EQ(std::string(text.c_str()), source);
  }
}

TEST_F(PmcStringTest, ShortTextsReuseTheBlock) {
  CPmcString text(std::string(100, 'a').c_str());
  ASSERT_EQ(text.capacity(), 128u);
  text.assign("0123456789");
  EXPECT_EQ(text.capacity(), 128u);
  EXPECT_STREQ(text.c_str(), "0123456789");
  text.assign("");
  EXPECT_EQ(text.capacity(), 0u);  // empty frees the block

  // 63 characters and the terminator fill the 64-byte block exactly, so one more character needs
  // 65 bytes and moves the text to a 128-byte block. The later "de" needs 67 and stays there.
  CPmcString full(std::string(63, 'b').c_str());
  ASSERT_EQ(full.capacity(), 64u);
  full.append('c');
  EXPECT_EQ(full.capacity(), 128u);
  EXPECT_EQ(full.length(), 64u);
  EXPECT_EQ(full.c_str()[63], 'c');
  full.append("de");
  EXPECT_EQ(full.capacity(), 128u);
  EXPECT_EQ(std::string(full.c_str()).substr(63), "cde");
}

TEST_F(PmcStringTest, AssigningItselfOrAPartOfItselfWorks) {
  CPmcString text("abcdef");
  // The source lies in the string's own block, so assign must not free or clear that block before
  // the text is copied.
  text.assign(text.c_str());
  EXPECT_STREQ(text.c_str(), "abcdef");
  text.assign(text);
  EXPECT_STREQ(text.c_str(), "abcdef");
  // Source and destination overlap here: "cde" moves from offset 2 to offset 0 of the same buffer.
  text.assign(text.c_str() + 2, 3);
  EXPECT_STREQ(text.c_str(), "cde");
  // The first appended byte lands on the old terminator, so the copy has to be bounded by the
  // length taken beforehand (3), not by looking for a NUL.
  text.append(text.c_str(), text.length());
  EXPECT_STREQ(text.c_str(), "cdecde");
  CPmcString copy(text);
  CPmcString moved(std::move(copy));
  EXPECT_STREQ(moved.c_str(), "cdecde");
  EXPECT_TRUE(moved.equals(text));
  EXPECT_STREQ(copy.c_str(), "");  // NOLINT: a moved-from string is empty
}

TEST_F(PmcStringTest, EraseRemovesRuns) {
  CPmcString text("abcdef");
  const size_t capacity = text.capacity();
  text.erase(1, 2);
  EXPECT_STREQ(text.c_str(), "adef");
  text.assign("abcdef");
  // With npos as the count, start + count would wrap around, so the count has to be limited to
  // what follows the start. A partial erase keeps the block.
  text.erase(2, CPmcString::npos);
  EXPECT_STREQ(text.c_str(), "ab");
  EXPECT_EQ(text.capacity(), capacity);
  text.erase(5, 1);  // beyond the end: nothing
  EXPECT_STREQ(text.c_str(), "ab");
  text.assign("abcdef");
  text.erase(3, 100);
  EXPECT_STREQ(text.c_str(), "abc");
  // Erasing the whole text frees the block, just as assigning an empty text does.
  text.erase(0, CPmcString::npos);
  EXPECT_EQ(text.capacity(), 0u);
  EXPECT_STREQ(text.c_str(), "");
  text.erase(0, 1);  // on an empty string: nothing
  EXPECT_TRUE(text.empty());
}

TEST_F(PmcStringTest, FindSearchesFromTheStart) {
  CPmcString text("a.b.c");
  EXPECT_EQ(text.find('.', 0), 1u);
  EXPECT_EQ(text.find('.', 2), 3u);
  EXPECT_EQ(text.find('.', 4), CPmcString::npos);
  EXPECT_EQ(text.find('c', 5), CPmcString::npos);  // start at the length
  // The terminator is not part of the searched text.
  EXPECT_EQ(text.find('\0', 0), CPmcString::npos);
  EXPECT_EQ(CPmcString().find('a', 0), CPmcString::npos);
}

TEST_F(PmcStringTest, FindSkipsTrailBytesOfDoubleByteCharacters) {
  {
    // The inner scope closes the stream, so the code page setting is on disk before find is
    // called.
    std::ofstream settings(m_root.Path() + "/nls.ini");
    settings << "ACP=932\n";
  }
  // 0x82 0x61 is one character in code page 932; its trail byte is no 'a'.
  CPmcString text(
      "\x82"
      "a"
      "xa");
  // The bytes are 82 61 78 61. From 0 the search steps over the pair 82 61, passes 'x' at 2 and
  // matches at 3.
  EXPECT_EQ(text.find('a', 0), 3u);
  EXPECT_EQ(text.find('a', 1), 1u);  // a start inside the character is the caller's choice
}

TEST_F(PmcStringTest, CompareAnswersMinusOneZeroOrOne) {
  CPmcString text("abc");
  EXPECT_EQ(text.compare("abc"), 0);
  EXPECT_EQ(text.compare("abd"), -1);
  // 'Z' (0x5A) sorts below 'c' (0x63); the answer is 1, not the byte difference.
  EXPECT_EQ(text.compare("abZ"), 1);
  EXPECT_EQ(text.compare("ab"), 1);
  EXPECT_EQ(text.compare("abcdef"), -1);
  EXPECT_EQ(text.compare("\x80"), -1);  // bytes compare unsigned
  // A null argument sorts below a non-empty text instead of being read.
  EXPECT_EQ(text.compare(nullptr), 1);
  EXPECT_EQ(CPmcString().compare(""), 0);
  EXPECT_TRUE(CPmcString("x").equals(CPmcString("x")));
  EXPECT_FALSE(CPmcString("x").equals(CPmcString("xy")));
}

// A string that cannot grow keeps what it had, so that a caller never loses
// a text to a failed append.
TEST_F(PmcStringTest, AppendThatCannotGrowKeepsTheOldText) {
  // The 64-byte block is full, so the append has to ask for a new one and meets the limit.
  CPmcString text(std::string(63, 'k').c_str());
  pmc_set_alloc_limit(0);
  text.append("more");
  pmc_set_alloc_limit(-1);
  EXPECT_EQ(text.length(), 63u);
  EXPECT_EQ(text.capacity(), 64u);
  EXPECT_EQ(std::string(text.c_str()), std::string(63, 'k'));

  // An empty string has no block, so even one character needs an allocation.
  CPmcString empty;
  pmc_set_alloc_limit(0);
  empty.append('x');
  pmc_set_alloc_limit(-1);
  EXPECT_STREQ(empty.c_str(), "");

  // An assign that cannot get its block leaves the string empty.
  pmc_set_alloc_limit(0);
  // 201 bytes do not fit the 64-byte block. Unlike a failed append, this loses the old text too.
  text.assign(std::string(200, 'z').c_str());
  pmc_set_alloc_limit(-1);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(text.capacity(), 0u);
}
