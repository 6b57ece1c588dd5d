/*
 * Checks the code lookup and the bitmap table behind it: sampled codes must give the expected
 * resource and position, near misses must give null, and a walk over the table holds each row to
 * the limits on code length and bitmap id.
 */
#include "pf/layout/MixBitmapTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using Otpf::FindMixBitmapPart;
using Otpf::MixBitmapTable;

TEST(MixBitmapTableTest, CodesFindTheirBitmapAndPlace) {
  struct Case {
    const char* code;
    INT32 id;
    INT32 x;
    INT32 y;
  };
  const Case cases[] = {
      {"lA3lpr", 26114, 96, -1}, {"rl", 26180, 104, 41}, {"lbp", 26113, 23, 44},
      {"lpu", 24036, 80, 27},    {"rll", 24036, 75, 31}, {"rA4lp", 26170, 31, 85},
  };
  for (const Case& c : cases) {
    const auto* part = FindMixBitmapPart(c.code);
    ASSERT_NE(part, nullptr) << c.code;
    EXPECT_EQ(part->bitmapId, c.id) << c.code;
    EXPECT_EQ(part->x, c.x) << c.code;
    EXPECT_EQ(part->y, c.y) << c.code;
    EXPECT_EQ(part->layer, 3);
  }
  // Codes are compared exactly.
  EXPECT_EQ(FindMixBitmapPart("LA3lpr"), nullptr);
  // A trailing blank makes a different code, since the lookup does not trim.
  EXPECT_EQ(FindMixBitmapPart("lA3lp "), nullptr);
  EXPECT_EQ(FindMixBitmapPart(""), nullptr);
}

TEST(MixBitmapTableTest, EveryCodeIsUniqueAndEveryIdInRange) {
  std::set<std::string> codes;
  for (const auto& part : MixBitmapTable) {
    const std::string code = part.code;
    EXPECT_TRUE(codes.insert(code).second) << code;
    EXPECT_GE(code.size(), 2u);
    EXPECT_LE(code.size(), 7u);
    // The ids form separate groups: 24037 passes as low and 26112 as high, while 24100 lies
    // between the low groups and fails.
    const bool low = part.bitmapId == 24036 || part.bitmapId == 24037 ||
                     (part.bitmapId >= 24140 && part.bitmapId <= 24155);
    const bool high = part.bitmapId >= 26112 && part.bitmapId <= 26180;
    EXPECT_TRUE(low || high) << code << " " << part.bitmapId;
  }
  // Pins both ends of the table, so a reordering that moves either row is noticed.
  EXPECT_STREQ(MixBitmapTable.front().code, "lbp");
  EXPECT_STREQ(MixBitmapTable.back().code, "rl");
}

}  // namespace
