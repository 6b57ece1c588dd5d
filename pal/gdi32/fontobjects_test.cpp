// Logical fonts as GDI objects: made from a LOGFONTW, read back whole or in
// part, and gone after DeleteObject.

#include <gtest/gtest.h>

#include <windows.h>

namespace {

TEST(GdiObjectCountTest, MadeObjectsAreCountedUntilDeletedAndStockOnesNever) {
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

// A context starts with the system font: selecting a font gives it back,
// and selecting it back frees the font for DeleteObject.
TEST(FontObjectTest, AContextStartsWithTheSystemFont) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  LOGFONTW asked{};
  asked.lfHeight = -12;
  HFONT font = CreateFontIndirectW(&asked);
  HGDIOBJ system = GetStockObject(SYSTEM_FONT);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(SelectObject(dc, font), system);
  EXPECT_FALSE(DeleteObject(font));  // still selected
  EXPECT_EQ(SelectObject(dc, system), font);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(system));  // a stock object stays
  EXPECT_EQ(GetObjectW(system, 0, nullptr), static_cast<int>(sizeof(LOGFONTW)));
  DeleteDC(dc);
}

// A memory context starts with a bitmap of its own: selecting one gives it
// back, and selecting that back frees the bitmap for DeleteObject.
TEST(MemoryContextTest, StartsWithItsDefaultBitmap) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  ASSERT_NE(bitmap, nullptr);
  const HGDIOBJ initial = SelectObject(dc, bitmap);
  ASSERT_NE(initial, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(initial, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 1);
  EXPECT_EQ(info.bmHeight, 1);
  EXPECT_EQ(info.bmBitsPixel, 1);
  EXPECT_FALSE(DeleteObject(bitmap));  // still selected
  EXPECT_EQ(SelectObject(dc, initial), bitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(initial));
  DeleteDC(dc);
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
