// Logical fonts as GDI objects: made from a LOGFONTW, read back whole or in
// part, and gone after DeleteObject.

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(FontObjectTest, AFontKeepsItsLogicalFontUntilDeleted) {
  LOGFONTW asked{};
  asked.lfHeight = -13;
  asked.lfWeight = FW_BOLD;
  asked.lfItalic = 1;
  asked.lfFaceName[0] = u'A';
  HFONT font = CreateFontIndirectW(&asked);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(GetObjectW(font, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
  LOGFONTW read{};
  ASSERT_EQ(GetObjectW(font, sizeof(read), &read), static_cast<int>(sizeof(read)));
  EXPECT_EQ(read.lfHeight, -13);
  EXPECT_EQ(read.lfWeight, FW_BOLD);
  EXPECT_EQ(read.lfFaceName[0], u'A');
  LONG height = 0;
  EXPECT_EQ(GetObjectW(font, sizeof(height), &height), static_cast<int>(sizeof(height)));
  EXPECT_EQ(height, -13);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(GetObjectW(font, sizeof(read), &read), 0);
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

}  // namespace
