#include "ui/specialpages/PageRanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Otpf::kOpenFirstPage;
using Otpf::kOpenLastPage;
using Otpf::PageRange;

struct PageListCase {
  const char* text;
  std::vector<PageRange> ranges;
  bool hyphenAfterRange;
};

TEST(PageRangesTest, ReadsThePageListsUsersType) {
  const PageListCase cases[] = {
      {"3", {{3, 3}}, false},
      {"3-7", {{3, 7}}, false},
      {"3 - 7", {{3, 7}}, false},
      {"5 - 9", {{5, 9}}, false},
      {"5 -9", {{5, 9}}, false},
      {"5-  9", {{5, 9}}, false},
      {"-7", {{kOpenFirstPage, 7}}, false},
      {"12-", {{12, kOpenLastPage}}, false},
      {"2, 5 9-11", {{2, 2}, {5, 5}, {9, 11}}, false},
      {"1-3-5", {{1, 3}, {kOpenFirstPage, 5}}, true},
      {"3--5", {{3, kOpenLastPage}, {kOpenFirstPage, 5}}, false},
      {"-", {{kOpenFirstPage, kOpenLastPage}}, false},
      {"1--", {{1, kOpenLastPage}, {kOpenFirstPage, kOpenLastPage}}, false},
      {" ,, 4 ,\t6 ,", {{4, 4}, {6, 6}}, false},
      {"007", {{7, 7}}, false},
      {"2147483647", {{2147483647, 2147483647}}, false},
      {"", {}, false},
      {" , ", {}, false},
  };
  for (const PageListCase& c : cases) {
    std::vector<PageRange> ranges;
    bool invalid = false;
    EXPECT_EQ(Otpf::ParsePageRanges(c.text, ranges, &invalid), c.hyphenAfterRange) << c.text;
    EXPECT_EQ(ranges, c.ranges) << c.text;
    EXPECT_FALSE(invalid) << c.text;
  }
}

TEST(PageRangesTest, AppendsToWhatTheListHolds) {
  std::vector<PageRange> ranges{{1, 1}};
  Otpf::ParsePageRanges("4-5", ranges);
  EXPECT_EQ(ranges, (std::vector<PageRange>{{1, 1}, {4, 5}}));
}

// Text that is no page list is read to its end and refused: nothing of it
// can keep the reading in one place, and no number wraps back into range.
TEST(PageRangesTest, RefusesWhatIsNoPageListAndStillEnds) {
  const char* refused[] = {
      "a", "3a", "3-x", "-x", "1;2", "4.5", "(3)", "3-7a", "5 /9", "1+2",
      "99999999999", "999999999999", "3-999999999999", "2147483648", "\x01", "\xC3\xA9",
  };
  for (const char* text : refused) {
    std::vector<PageRange> ranges;
    bool invalid = false;
    Otpf::ParsePageRanges(text, ranges, &invalid);
    EXPECT_TRUE(invalid) << text;
    EXPECT_LE(ranges.size(), std::string(text).size()) << text;
    for (const PageRange& range : ranges) {
      if (range.first != kOpenFirstPage) {
        EXPECT_GE(range.first, 0) << text;
      }
    }
  }
  // Past 32 bits a number holds at the largest value, which no page limit
  // admits, rather than wrapping round to a small page.
  std::vector<PageRange> ranges;
  Otpf::ParsePageRanges("99999999999", ranges);
  EXPECT_EQ(ranges, (std::vector<PageRange>{{kOpenLastPage, kOpenLastPage}}));
}

TEST(PageRangesTest, ALongTextOfOtherCharactersEnds) {
  const std::string text(100000, 'x');
  std::vector<PageRange> ranges;
  bool invalid = false;
  Otpf::ParsePageRanges(text, ranges, &invalid);
  EXPECT_TRUE(invalid);
  EXPECT_TRUE(ranges.empty());
}

}  // namespace
