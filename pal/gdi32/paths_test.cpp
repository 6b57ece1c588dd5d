// Paths read back, world transforms, and bitmap files with their rows, as
// the documented calls give them.

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include <windows.h>
#include "pal/base/machine.h"
#include "pal/gdi32/devicecontext.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/MachineRoot.h"

namespace {

class PathsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { m_dc = CreateCompatibleDC(nullptr); }
  void TearDown() override { DeleteDC(m_dc); }
  HDC m_dc = nullptr;
};

TEST_F(PathsTest, GetPathAnswersTheClosedPathsPoints) {
  EXPECT_EQ(GetPath(m_dc, nullptr, nullptr, 0), -1);  // no path
  EXPECT_EQ(GetLastError(), ERROR_CAN_NOT_COMPLETE);
  ASSERT_TRUE(BeginPath(m_dc));
  MoveToEx(m_dc, 1, 2, nullptr);
  LineTo(m_dc, 5, 2);
  const POINT curve[3] = {{6, 3}, {7, 4}, {8, 5}};
  ASSERT_TRUE(PolyBezierTo(m_dc, curve, 3));
  CloseFigure(m_dc);
  Rectangle(m_dc, 0, 0, 4, 3);
  ASSERT_TRUE(EndPath(m_dc));
  ASSERT_EQ(GetPath(m_dc, nullptr, nullptr, 0), 9);
  std::vector<POINT> points(9);
  std::vector<BYTE> types(9);
  EXPECT_EQ(GetPath(m_dc, points.data(), types.data(), 8), -1);  // too small
  ASSERT_EQ(GetPath(m_dc, points.data(), types.data(), 9), 9);
  const BYTE expected[] = {PT_MOVETO,   PT_LINETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO | PT_CLOSEFIGURE,
                           PT_MOVETO,   PT_LINETO, PT_LINETO,   PT_LINETO | PT_CLOSEFIGURE};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(types[i], expected[i]) << i;
  EXPECT_EQ(points[4].x, 8);
  EXPECT_EQ(points[7].x, 3);  // the right edge is outside the rectangle
}

TEST_F(PathsTest, DrawTextInAPathBreaksItsLinesAndClipsBelowItsRectangle) {
  // Boxes for characters, each its advance wide, lines the font's height
  // apart: the measures DrawTextW lays the text out by.
  pal::SetTextPathBoxes(true);
  LOGFONTW logFont{};
  logFont.lfHeight = -12;
  HFONT font = CreateFontIndirectW(&logFont);
  HGDIOBJ old = SelectObject(m_dc, font);
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextMetricsW(m_dc, &metrics));
  const LONG line = metrics.tmHeight;
  SIZE second{};
  ASSERT_TRUE(GetTextExtentPoint32W(m_dc, u"efgh ij", 7, &second));
  const auto boxTops = [&](UINT format, LONG bottom) {
    RECT box{10, 20, 10 + second.cx, bottom};  // as wide as the second line
    EXPECT_TRUE(BeginPath(m_dc));
    const int height = DrawTextW(m_dc, u"ab cd efgh ij", -1, &box, format);
    EXPECT_TRUE(EndPath(m_dc));
    std::vector<LONG> tops;
    const int count = GetPath(m_dc, nullptr, nullptr, 0);
    std::vector<POINT> points(static_cast<size_t>(std::max(count, 0)));
    std::vector<BYTE> types(points.size());
    if (count > 0) GetPath(m_dc, points.data(), types.data(), count);
    for (size_t i = 0; i < points.size(); i += 4) tops.push_back(points[i].y);
    return std::make_pair(height, tops);
  };
  // "ab cd" | "efgh ij": two lines, a box for every character of each.
  auto [height, tops] = boxTops(DT_WORDBREAK, 100);
  EXPECT_EQ(height, 2 * line);
  const LONG a = 20, b = 20 + line;
  EXPECT_EQ(tops, (std::vector<LONG>{a, a, a, a, a, b, b, b, b, b, b, b}));
  // A rectangle one line high keeps the first line; DT_NOCLIP keeps both.
  std::tie(height, tops) = boxTops(DT_WORDBREAK, 20 + line);
  EXPECT_EQ(height, 2 * line);
  EXPECT_EQ(tops.size(), 5u);
  std::tie(height, tops) = boxTops(DT_WORDBREAK | DT_NOCLIP, 20 + line);
  EXPECT_EQ(tops.size(), 12u);
  // Without DT_WORDBREAK the text is one line.
  std::tie(height, tops) = boxTops(0, 100);
  EXPECT_EQ(height, line);
  SelectObject(m_dc, old);
  DeleteObject(font);
  pal::SetTextPathBoxes(false);
}

TEST_F(PathsTest, WorldTransformsOnlyInTheAdvancedModeAndCombinedInOrder) {
  const XFORM shift{1, 0, 0, 1, 10, 20}, twice{2, 0, 0, 2, 0, 0};
  EXPECT_FALSE(SetWorldTransform(m_dc, &shift));
  EXPECT_EQ(SetGraphicsMode(m_dc, GM_ADVANCED), GM_COMPATIBLE);
  XFORM both{};
  ASSERT_TRUE(CombineTransform(&both, &shift, &twice));  // shift first, then double
  ASSERT_TRUE(SetWorldTransform(m_dc, &both));
  POINT p{1, 1};
  ASSERT_TRUE(LPtoDP(m_dc, &p, 1));
  EXPECT_EQ(p.x, 22);
  EXPECT_EQ(p.y, 42);
  const XFORM flat{1, 0, 0, 0, 0, 0};
  EXPECT_FALSE(SetWorldTransform(m_dc, &flat));  // no inverse
  EXPECT_EQ(SetGraphicsMode(m_dc, GM_COMPATIBLE), 0);  // not with a transform set
  const XFORM identity{1, 0, 0, 1, 0, 0};
  ASSERT_TRUE(SetWorldTransform(m_dc, &identity));
  EXPECT_EQ(SetGraphicsMode(m_dc, GM_COMPATIBLE), GM_ADVANCED);
}

uint32_t Pixels(int32_t x, int32_t y) { return static_cast<uint32_t>(y == 0 ? 0x102030 + x : 0x405060 + x); }

TEST_F(PathsTest, BitmapFilesLoadAndGiveTheirRowsBottomUp) {
  for (const int32_t height : {2, -2}) {
    ottest::BmpSpec spec;
    spec.width = 3;
    spec.height = height;
    spec.pixel = Pixels;
    ottest::WriteFileBytes(pal::MapPath("C:\\b.bmp"), ottest::MakeBmp(spec));
    auto* bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, W("C:\\b.bmp"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(bitmap, nullptr) << height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    ASSERT_EQ(GetDIBits(m_dc, bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 24u);
    std::vector<BYTE> rows(24);
    ASSERT_EQ(GetDIBits(m_dc, bitmap, 0, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
    // The first stored row is the bottom one: blue, green, red.
    EXPECT_EQ(rows[0], 0x60);
    EXPECT_EQ(rows[2], 0x40);
    EXPECT_EQ(rows[12 + 3], 0x31);
    DeleteObject(bitmap);
  }
  std::vector<uint8_t> notBmp(80, 0);
  ottest::WriteFileBytes(pal::MapPath("C:\\n.bmp"), notBmp);
  EXPECT_EQ(LoadImageW(nullptr, W("C:\\n.bmp"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, W("C:\\missing.bmp"), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

}  // namespace
