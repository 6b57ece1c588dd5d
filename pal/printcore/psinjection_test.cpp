// The injection texts the PostScript core takes from escape blocks: each
// block checked against its own size, texts joined by their continuation
// flag, and each point bounded per page.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/printcore/pscript_internal.h"
#include "tests/support/InjectionBlock.h"

namespace {

using pal::printcore::CPsInjections;
using Refusal = CPsInjections::Refusal;

struct PsBlockFields {
  int32_t continuation = 0;
  DWORD version = pal::printcore::kInjectionVersion;
  WORD point = pal::printcore::kInjectPageSetup;
  WORD counter = 0;
  std::string text;
  size_t size = pal::printcore::kInjectionBlockSize;

  std::vector<BYTE> Bytes() const { return ottest::InjectionBlock(point, text, continuation, counter, version, size); }
};

Refusal Send(CPsInjections& store, const PsBlockFields& block, bool setupWritten = false) {
  const std::vector<BYTE> bytes = block.Bytes();
  return store.Take(bytes.data(), block.size, setupWritten);
}

TEST(PsInjections, ABlockIsTakenOnlyWhenItHoldsWithinItself) {
  // The text fills the block's whole text area, so no zero ends it.
  const std::string unended(pal::printcore::kInjectionBlockSize - pal::printcore::kInjectionHeadSize, 'x');
  struct Case {
    const char* what;
    PsBlockFields block;
    bool setupWritten;
    Refusal expected;
  };
  const Case cases[] = {
      {"a page-setup text", {0, 0x10000, 102, 0, "1 0 0 setrgbcolor"}, false, Refusal::None},
      {"a text of the largest length", {0, 0x10000, 105, 0, std::string(65535, 'y')}, false, Refusal::None},
      {"a smaller block", {0, 0x10000, 102, 0, "a", 65547}, false, Refusal::Size},
      {"a larger block", {0, 0x10000, 102, 0, "a", 65549}, false, Refusal::Size},
      {"another version", {0, 0x20000, 102, 0, "a"}, false, Refusal::Version},
      {"an unknown point", {0, 0x10000, 103, 0, "a"}, false, Refusal::Point},
      {"a text that runs past the block", {0, 0x10000, 102, 0, unended}, false, Refusal::Unended},
      {"a continuation of nothing", {1, 0x10000, 102, 0, "a"}, false, Refusal::Continuation},
      {"a continuation flag of 2", {2, 0x10000, 102, 0, "a"}, false, Refusal::Continuation},
      {"a setup text after the setup", {0, 0x10000, 17, 0, "a"}, true, Refusal::Late},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPsInjections store;
    EXPECT_EQ(Send(store, c.block, c.setupWritten), c.expected);
    const std::vector<std::string> texts = store.Drain(c.block.point);
    if (c.expected == Refusal::None)
      EXPECT_EQ(texts, std::vector<std::string>{c.block.text});
    else
      EXPECT_TRUE(texts.empty());
  }
  CPsInjections store;
  EXPECT_EQ(store.Take(nullptr, pal::printcore::kInjectionBlockSize, false), Refusal::Size);
}

TEST(PsInjections, ContinuationsJoinTheirTextAndOtherTextsStandApart) {
  CPsInjections store;
  EXPECT_EQ(Send(store, {0, 0x10000, 105, 3, "first "}), Refusal::None);
  EXPECT_EQ(Send(store, {1, 0x10000, 105, 3, "part"}), Refusal::None);
  // A text of another point between them does not break the join.
  EXPECT_EQ(Send(store, {0, 0x10000, 102, 3, "setup"}), Refusal::None);
  EXPECT_EQ(Send(store, {1, 0x10000, 105, 3, "s"}), Refusal::None);
  EXPECT_EQ(Send(store, {0, 0x10000, 105, 3, "second"}), Refusal::None);
  // A continuation with another page counter goes with no text.
  EXPECT_EQ(Send(store, {1, 0x10000, 105, 4, "stray"}), Refusal::Continuation);
  EXPECT_EQ(store.Drain(105), (std::vector<std::string>{"first parts", "second"}));
  EXPECT_EQ(store.Drain(102), std::vector<std::string>{"setup"});
  EXPECT_TRUE(store.Drain(17).empty());
  // The page's end closes its texts: nothing goes on with them.
  store.EndPage();
  EXPECT_EQ(Send(store, {1, 0x10000, 105, 3, "late"}), Refusal::Continuation);
}

TEST(PsInjections, EachPointTakesAtMostSixteenMebibytesAPage) {
  CPsInjections store;
  const std::string text(65535, 'p');
  const size_t fit = pal::printcore::kMostInjectedBytes / text.size();
  for (size_t i = 0; i < fit; ++i) ASSERT_EQ(Send(store, {i == 0 ? 0 : 1, 0x10000, 102, 0, text}), Refusal::None);
  // The block that would pass the bound is refused whole; another point
  // still takes its own.
  const std::string rest(pal::printcore::kMostInjectedBytes - fit * text.size() + 1, 'q');
  EXPECT_EQ(Send(store, {1, 0x10000, 102, 0, rest}), Refusal::TooMuch);
  EXPECT_EQ(Send(store, {0, 0x10000, 105, 0, text}), Refusal::None);
  const std::vector<std::string> taken = store.Drain(102);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].size(), fit * text.size());
  // Drained texts still count for the page; the next page starts again.
  EXPECT_EQ(Send(store, {0, 0x10000, 102, 0, rest}), Refusal::TooMuch);
  store.EndPage();
  EXPECT_EQ(Send(store, {0, 0x10000, 102, 1, rest}), Refusal::None);
  // The document setup's bound lasts for the document.
  for (size_t i = 0; i < fit; ++i) ASSERT_EQ(Send(store, {i == 0 ? 0 : 1, 0x10000, 17, 0, text}), Refusal::None);
  store.EndPage();
  EXPECT_EQ(Send(store, {1, 0x10000, 17, 0, rest}), Refusal::TooMuch);
  store.EndDocument();
  EXPECT_TRUE(store.Drain(17).empty());
  EXPECT_EQ(Send(store, {0, 0x10000, 17, 0, rest}), Refusal::None);
}

}  // namespace
