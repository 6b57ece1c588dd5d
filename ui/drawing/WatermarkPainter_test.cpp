// The watermark painter's placement and drawing, on a screen page with the
// stand-in's text boxes (each character's cell as the context measures it:
// its advance wide, the font's ascent and descent tall).

#include "ui/drawing/WatermarkPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "pal/base/machine.h"
#include "pal/gdi32/devicecontext.h"
#include "pal/gdi32/raster.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/TextMeasure.h"

namespace {

using Otpf::CWatermarkPainter;

constexpr int kPainterPageWidth = 400;
constexpr int kPainterPageHeight = 300;

// The whole array is zeroed first, so a shorter text leaves no tail of a longer one. The text must
// be shorter than the array to keep a zero after it.
void SetRecordText(Otpf::WatermarkRecord& record, const char16_t* text) {
  std::fill(std::begin(record.text), std::end(record.text), 0);
  std::copy(text, text + std::char_traits<char16_t>::length(text), record.text);
}

// Each test draws on a fresh white memory bitmap and checks the result in two ways: Placed asks
// the graphics where the last placement put a point, InkBox reads back the pixels. Painters made
// in one test share the graphics, so the last one to draw decides what Placed reports.
class WatermarkPainterTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // This switch lives outside the fixture, so TearDown has to turn it off again or later tests
    // would run with it.
    pal::SetTextPathBoxes(true);
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateBitmap(kPainterPageWidth, kPainterPageHeight, 1, 32, nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    // InkBox counts every pixel that is not white as ink, and a bitmap made without bits has
    // undefined content.
    PatBlt(m_dc, 0, 0, kPainterPageWidth, kPainterPageHeight, WHITENESS);
    m_paint = std::make_unique<Otpf::CPaintDC>(m_dc, nullptr);
    m_graphics = std::make_unique<Otpf::CGraphics>(*m_paint);
  }
  void TearDown() override {
    m_graphics.reset();
    // A bitmap cannot be deleted while it is selected into a context, so the old object goes back
    // first.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
    pal::SetTextPathBoxes(false);
  }

  std::unique_ptr<CWatermarkPainter> Painter(RECT insets = RECT{0, 0, 0, 0}) {
    auto painter = std::make_unique<CWatermarkPainter>(*m_graphics, m_dc, kPainterPageWidth, kPainterPageHeight,
                                                       RECT{0, 0, kPainterPageWidth, kPainterPageHeight}, insets);
    Otpf::WatermarkRecord& r = painter->m_record;
    r.type = 0;
    SetRecordText(r, u"ABCD");
    r.font.lfHeight = 18;  // points: 24 layout units at 96 dpi
    r.font.lfWeight = 400;
    r.color = RGB(255, 0, 0);
    r.density = 100;
    r.scale = 100;
    r.position = 4;
    return painter;
  }

  // Where a box point lands on the page under the painter's last placement.
  POINT Placed(float u, float v) {
    // The box point is cut to whole units. A draw has to come first, because the placement it
    // leaves in the graphics is what maps the point.
    POINT p{static_cast<LONG>(u), static_cast<LONG>(v)};
    m_graphics->WorldToDevice(&p, 1);
    return p;
  }

  // The smallest rectangle of pixels that are not white; empty when none.
  RECT InkBox() {
    pal::Raster raster;
    pal::BitmapRaster(m_bitmap, raster);
    // Starts inside out, so the first ink pixel replaces all four sides: one at (5, 7) gives {5,
    // 7, 6, 8}, right and bottom being exclusive. A blank page keeps right at -1, which the tests
    // use as the sign of no ink.
    RECT box{raster.width, raster.height, -1, -1};
    for (LONG y = 0; y < raster.height; ++y)
      for (LONG x = 0; x < raster.width; ++x)
        if (raster.At(x, y) != RGB(255, 255, 255))
          box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                     std::max(box.bottom, y + 1)};
    return box;
  }

  WString PutLogo(int32_t side, int32_t perMetre) {
    ottest::BmpSpec spec;
    spec.width = spec.height = side;
    spec.xPixelsPerMetre = spec.yPixelsPerMetre = perMetre;
    spec.pixel = [](int32_t, int32_t) { return 0x000000u; };
    ottest::WriteFileBytes(pal::MapPath("C:\\Images\\logo.bmp"), ottest::MakeBmp(spec));
    return W("C:\\Images\\logo.bmp");
  }

  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  std::unique_ptr<Otpf::CPaintDC> m_paint;
  std::unique_ptr<Otpf::CGraphics> m_graphics;
};

TEST_F(WatermarkPainterTest, MeasuresTextBoxesFramesAndRotations) {
  auto painter = Painter();
  // 24 units tall: the text as the context measures it in that font (a
  // bold weight in the bold face).
  const auto measure = [](INT32 weight) {
    LOGFONTW logFont{};
    logFont.lfHeight = -24;
    logFont.lfWeight = weight;
    return ottest::MeasureText(logFont, u"ABCD");
  };
  const LONG w = measure(400).cx, h = measure(400).cy, wb = measure(700).cx, hb = measure(700).cy;
  ASSERT_GT(w, 4 * 12);  // capitals are wider than half the height
  EXPECT_EQ(painter->MeasureText().cx, w);
  EXPECT_EQ(painter->MeasureText().cy, h);
  // A square frame takes 1.2 times the text on each axis plus e, cut to whole units only at the
  // end: 50 wide with e = 1.44 gives 61.44, so 61.
  const auto square = [](LONG x, LONG y, float e) { return SIZE{LONG(x * 1.2f + e), LONG(y * 1.2f + e)}; };
  const LONG side = LONG(1.44f + std::sqrt(double(w * w + h * h)));
  // Weight 800 is measured in the bold face yet keeps the 0.06 frame, since only the 700 row takes
  // 0.07. An italic value of 1 widens the box while 255 does not.
  struct Row {
    const char* name;
    BYTE italic;
    INT32 weight;
    INT32 border;
    SIZE box;
  } rows[] = {
      {"plain", 0, 400, 0, {w, h}},
      {"italic widens by tan 15 degrees of the height", 1, 400, 0, {w + LONG(h * 0.2679492), h}},
      {"italic 255 is not italic", 255, 400, 0, {w, h}},
      // frame e = 24 * 0.06 = 1.44
      {"square frame", 0, 400, 2, square(w, h, 1.44f)},
      // frame e = 24 * 0.07 = 1.68
      {"square frame, bold", 0, 700, 2, square(wb, hb, 1.68f)},
      {"square frame, weight 800", 0, 800, 2, square(wb, hb, 1.44f)},
      // circle: e + the text's diagonal
      {"circle frame", 0, 400, 1, {side, side}},
  };
  for (const Row& row : rows) {
    painter->m_record.font.lfItalic = row.italic;
    painter->m_record.font.lfWeight = row.weight;
    painter->m_record.border = row.border;
    const SIZE box = painter->MeasureBox();
    EXPECT_EQ(box.cx, row.box.cx) << row.name;
    EXPECT_EQ(box.cy, row.box.cy) << row.name;
  }
  painter->m_record.font.lfWeight = 700;
  EXPECT_FLOAT_EQ(painter->GetBorderWidth(), 24 * 0.07f);
  painter->m_record.font.lfWeight = 800;
  EXPECT_FLOAT_EQ(painter->GetBorderWidth(), 24 * 0.06f);
  // The last row left a circle border in the record, so the zero comes from the type: a bitmap has
  // no frame.
  painter->m_record.type = 1;
  EXPECT_EQ(painter->GetBorderWidth(), 0);

  // The bounds of a turned rectangle depend only on its acute angle to the axes: 135 acts as 180 -
  // 135 = 45, 200 as 200 - 180 = 20 and 300 as 360 - 300 = 60.
  struct Turn {
    INT16 angle, same;
  } turns[] = {{135, 45}, {200, 20}, {300, 60}, {90, 90}};
  for (const Turn& turn : turns) {
    painter->m_record.angle = turn.angle;
    const SIZE a = painter->GetRotatedBounds(48, 32);
    painter->m_record.angle = turn.same;
    const SIZE b = painter->GetRotatedBounds(48, 32);
    EXPECT_EQ(a.cx, b.cx) << turn.angle;
    EXPECT_EQ(a.cy, b.cy) << turn.angle;
  }
  painter->m_record.angle = 90;
  const SIZE swapped = painter->GetRotatedBounds(48, 32);
  EXPECT_EQ(swapped.cx, 32);
  EXPECT_EQ(swapped.cy, 48);
}

TEST_F(WatermarkPainterTest, PlacesTheBoxByPositionOffsetAndInsets) {
  auto painter = Painter();
  const SIZE box = painter->MeasureBox();
  // Centre: the box's centre on the page's.
  ASSERT_TRUE(painter->DrawTextWatermark());
  POINT centre = Placed(box.cx / 2, box.cy / 2);
  EXPECT_EQ(centre.x, kPainterPageWidth / 2);
  EXPECT_EQ(centre.y, kPainterPageHeight / 2);
  EXPECT_EQ(InkBox().left, kPainterPageWidth / 2 - box.cx / 2);
  EXPECT_EQ(InkBox().top, kPainterPageHeight / 2 - box.cy / 2);

  // Offsets in tenths of a millimetre: up and to the right are positive.
  painter->m_record.horizontal = 100;  // 10 mm = 37.8 units
  painter->m_record.vertical = 100;
  const auto at = painter->ComputeAnchor(box.cx, box.cy);
  EXPECT_NEAR(at.x, 37.795f, 0.01f);
  EXPECT_NEAR(at.y, 37.795f, 0.01f);
  ASSERT_TRUE(painter->DrawTextWatermark());
  centre = Placed(box.cx / 2, box.cy / 2);
  // The offset of 37.795 lands as 38 whole pixels. Device y grows downwards, so the upward offset
  // that ComputeAnchor reports as positive is subtracted here.
  EXPECT_EQ(centre.x, kPainterPageWidth / 2 + 38);
  EXPECT_EQ(centre.y, kPainterPageHeight / 2 - 38);
  // The growth applies though this record has no border: 24 * 0.06 = 1.44, half is 0.72, rounded
  // to 1, so the width gains 2. The offset counts as 37 here, not the 38 of the drawn centre.
  RECT placed{};
  ASSERT_TRUE(painter->GetPlacedRect(&placed));
  // Grown by half the frame width (rounded) on each side.
  EXPECT_EQ(placed.left, kPainterPageWidth / 2 + 37 - box.cx / 2 - 1);
  EXPECT_EQ(placed.right - placed.left, box.cx + 2);

  // Position 0 with insets: the box's top-left corner at the insets plus
  // half the frame.
  auto framed = Painter(RECT{10, 20, 0, 0});
  framed->m_record.position = 0;
  framed->m_record.border = 2;
  ASSERT_TRUE(framed->DrawTextWatermark());
  const POINT corner = Placed(0, 0);
  const float half = framed->GetBorderWidth() / 2;
  EXPECT_NEAR(corner.x, 10 + half, 1);
  EXPECT_NEAR(corner.y, 20 + half, 1);
  RECT none{};
  EXPECT_FALSE(framed->GetPlacedRect(&none));  // no offsets
}

// Density mixes the colour with white, 100 keeping it and 0 giving white. At 50 a green of 100
// becomes 255 - 155 * 0.5 = 177.5, cut to 177. Without colour the channels weigh unequally: full
// red gives grey 76, full blue 25.
TEST_F(WatermarkPainterTest, ColoursByDensityAndGrey) {
  auto painter = Painter();
  struct Row {
    COLORREF color;
    INT16 density;
    bool inColor;
    COLORREF effective;
  } rows[] = {
      {RGB(255, 0, 0), 100, true, RGB(255, 0, 0)},    {RGB(255, 0, 0), 0, true, RGB(255, 255, 255)},
      {RGB(255, 0, 0), 100, false, RGB(76, 76, 76)},  {RGB(0, 100, 200), 50, true, RGB(127, 177, 227)},
      {RGB(0, 0, 255), 100, false, RGB(25, 25, 25)},
  };
  for (const Row& row : rows) {
    painter->m_record.color = row.color;
    painter->m_record.density = row.density;
    painter->m_color = row.inColor;
    EXPECT_EQ(painter->GetEffectiveColor(), row.effective) << row.color << " " << row.density;
  }
}

TEST_F(WatermarkPainterTest, RotatedTextTurnsCounterClockwise) {
  auto painter = Painter();
  painter->m_record.angle = 90;
  ASSERT_TRUE(painter->DrawTextWatermark());
  const RECT ink = InkBox();
  // Turned a quarter: taller than wide, still around the centre.
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
  // The characters' cells fill the line's box: centred both ways.
  EXPECT_NEAR((ink.left + ink.right) / 2, kPainterPageWidth / 2, 2);
  EXPECT_NEAR((ink.top + ink.bottom) / 2, kPainterPageHeight / 2, 2);
  // The box's left end (the text's start) lands at the bottom.
  const POINT start = Placed(0, painter->MeasureText().cy / 2);
  // Device y grows downwards, so a larger y is lower on the page. A clockwise turn would pass the
  // ink checks above too; this one tells the directions apart.
  EXPECT_GT(start.y, kPainterPageHeight / 2);
}

TEST_F(WatermarkPainterTest, TilesStartAtThePagesTopLeftCorner) {
  auto painter = Painter();
  painter->m_record.repeatOnWholePage = true;
  painter->m_record.position = 8;
  painter->m_record.horizontal = 500;
  // Steps of 150 across 400 start at 0, 150 and 300, steps of 100 down 300 at 0, 100 and 200, so
  // there are nine tiles. None starts at 300 down, already past the page. Index 3 is the top of
  // the second column.
  const std::vector<POINT> grid = painter->BuildTileGrid(150, 100);
  ASSERT_EQ(grid.size(), 9u);
  EXPECT_EQ(grid[0].x, 0);
  EXPECT_EQ(grid[1].y, 100);  // columns first
  EXPECT_EQ(grid[3].x, 150);
  EXPECT_EQ(painter->BuildTileGrid(0, 100).size(), 1u);  // a step of nothing: one copy
  ASSERT_TRUE(painter->DrawTextWatermark());
  const RECT ink = InkBox();
  // Inset by half the frame's width, rounded, as every tile is.
  EXPECT_EQ(ink.left, 1);
  EXPECT_EQ(ink.top, 1);
  EXPECT_GE(ink.right, kPainterPageWidth - 48);
}

TEST_F(WatermarkPainterTest, BitmapsAtTheirPhysicalSize) {
  auto painter = Painter();
  painter->m_record.type = 1;
  // 11811 pixels per metre times 0.0254 is 300 dpi, the resolution the expected size rests on.
  const WString logo = PutLogo(300, 11811);
  std::copy(logo.begin(), logo.end(), painter->m_record.bitmapFile);
  RECT extent{};
  ASSERT_TRUE(painter->GetWatermarkExtent(&extent));
  EXPECT_EQ(extent.right, 96);  // 300 pixels at 300 dpi: an inch
  EXPECT_EQ(extent.bottom, 96);
  ASSERT_TRUE(painter->DrawBitmapWatermark());
  const RECT ink = InkBox();
  EXPECT_EQ(ink.left, kPainterPageWidth / 2 - 48);
  EXPECT_EQ(ink.right - ink.left, 96);
  painter->m_record.scale = 0;
  EXPECT_FALSE(painter->DrawBitmapWatermark());
  painter->m_record.repeatOnWholePage = true;
  EXPECT_FALSE(painter->DrawBitmapWatermark());  // scale 0 is not tiled either
  // An empty file name means nothing to draw and counts as success, even with the scale still 0.
  painter->m_record.bitmapFile[0] = 0;
  EXPECT_TRUE(painter->DrawBitmapWatermark());
  std::copy(logo.begin(), logo.end(), painter->m_record.bitmapFile);
  painter->m_record.bitmapFile[3] = u'X';  // no such file
  EXPECT_FALSE(painter->DrawBitmapWatermark());
}

TEST_F(WatermarkPainterTest, TiledBitmapsStayWithinThePixelBudget) {
  auto painter = Painter();
  // Each copy's side is rounded, which can overshoot a plain square-root factor: 2000 square four
  // times gives 0.9284 and a side of 1857, together 13793796 pixels, over the budget. A side of
  // 1856 gives 13778944 and fits, so TileScale has to go lower. The row of 100 square fits without
  // any reduction.
  struct Row {
    INT32 side;
    size_t tiles;
    INT16 scale;
  } rows[] = {{2000, 48, 100}, {2000, 4, 100}, {100, 4, 100}, {3000, 200, 10}, {500, 15, 300}};
  for (const Row& row : rows) {
    painter->m_record.scale = row.scale;
    const double f = painter->TileScale(row.side, row.side, row.tiles);
    const double used = f > 0 && f <= 1 ? f : 1;
    const double side = std::max(1.0, std::floor(row.side * used + 0.5));
    EXPECT_LE(side * side * static_cast<double>(row.tiles), CWatermarkPainter::kTilePixelBudget)
        << row.side << " x " << row.tiles;
  }
}

TEST_F(WatermarkPainterTest, EmptyTextDrawsNothingAndNoBackEndDrawsNothing) {
  auto painter = Painter();
  SetRecordText(painter->m_record, u"");
  EXPECT_TRUE(painter->DrawTextWatermark());
  EXPECT_EQ(InkBox().right, -1);
  ottest::FakeDeviceModelMgr manager;
  // This kind leaves the graphics without a back end, so both draws must report failure rather
  // than succeed with nothing drawn.
  manager.options["PDLKind"] = "RZL";
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 600;
  Otpf::CPrintDC printer(m_dc, &manager, &devmode);
  Otpf::CGraphics graphics(printer);
  CWatermarkPainter none(graphics, m_dc, kPainterPageWidth, kPainterPageHeight,
                         RECT{0, 0, kPainterPageWidth, kPainterPageHeight}, RECT{});
  none.m_record = painter->m_record;
  SetRecordText(none.m_record, u"X");
  EXPECT_FALSE(none.DrawTextWatermark());
  EXPECT_FALSE(none.DrawBitmapWatermark());
}

TEST_F(WatermarkPainterTest, TheDragImageIsAGreyShadowUnderABlueCopy) {
  auto painter = Painter();
  painter->m_record.border = 2;
  EXPECT_FALSE(painter->DrawDragImage());  // zoom 1.0
  EXPECT_EQ(InkBox().right, -1);
  painter->m_zoom = 1.0f / 3;
  ASSERT_TRUE(painter->DrawDragImage());
  // COLORREF holds blue in its high byte, so this is RGB(0, 0, 255). The record began red: the
  // call leaves its drag colour behind, so a caller that needs the old colour keeps a copy.
  EXPECT_EQ(painter->m_record.color, 0xFF0000u);
  pal::Raster raster;
  pal::BitmapRaster(m_bitmap, raster);
  bool grey = false, blue = false;
  for (COLORREF c : raster.pixels) grey = grey || c == RGB(0xC8, 0xC8, 0xC8), blue = blue || c == RGB(0, 0, 255);
  EXPECT_TRUE(grey);
  EXPECT_TRUE(blue);
}

}  // namespace
