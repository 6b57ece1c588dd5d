/*
 * Checks that wide and ANSI debug strings land in one list in call order and that a null string
 * adds nothing.
 */
#include <gtest/gtest.h>

#include <windows.h>

TEST(DebugOutput, IsCapturedInOrder) {
  pal::ClearDebugOutput();
  OutputDebugStringW(W("UI Process attach.\n"));
  OutputDebugStringA("caf\xE9\n");
  OutputDebugStringW(nullptr);
  auto lines = pal::DebugOutput();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], W("UI Process attach.\n"));
  EXPECT_EQ(lines[1], W("café\n"));
  pal::ClearDebugOutput();
  EXPECT_TRUE(pal::DebugOutput().empty());
}
