// Logical fonts as GDI objects: made from a LOGFONTW, read back whole or in
// part, and gone after DeleteObject.

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(FontObjectTest, MadeObjectsAreCountedUntilDeletedAndStockOnesNever) {
  const size_t before = pal::LiveGdiObjectCount();
  LOGFONTW asked{};
  asked.lfHeight = -13;
  HFONT font = CreateFontIndirectW(&asked);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  ASSERT_NE(font, nullptr);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(pal::LiveGdiObjectCount(), before + 2);
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  EXPECT_EQ(pal::LiveGdiObjectCount(), before + 2);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(pal::LiveGdiObjectCount(), before);
}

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
