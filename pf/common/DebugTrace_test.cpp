/*
 * Checks that each trace call yields one debug line and that an overlong line is cut and reported.
 */
#include "pf/common/DebugTrace.h"

#include <gtest/gtest.h>

#include <string>

#include <debugapi.h>

namespace {

TEST(DebugTraceTest, OneLineGoesToTheDebugOutputCutToItsLimit) {
  // Earlier output would upset the count of two lines.
  pal::ClearDebugOutput();
  EXPECT_TRUE(Otpf::DebugTracePrintf("UICommand:%s %d.\n", "entry", 7));
  const std::string longLine(300, 'x');
  EXPECT_FALSE(Otpf::DebugTracePrintf("%s", longLine.c_str()));
  const std::vector<WString> lines = pal::DebugOutput();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], W("UICommand:entry 7.\n"));
  EXPECT_EQ(lines[1], WString(259, u'x'));
}

}  // namespace
