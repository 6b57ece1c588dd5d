// The drawing layer on the stand-in's GDI: paths read back from a device
// context, the layer's transform, bitmap files, and the back end each
// context chooses.

#include "ui/drawing/Graphics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pal/gdi32/devicecontext.h"
#include "pal/gdi32/raster.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace {

using Otpf::PathPoint;

// A memory context with a white 32-bit page selected.
class GraphicsMemoryPage {
 public:
  GraphicsMemoryPage(int width, int height) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
    PatBlt(m_dc, 0, 0, width, height, WHITENESS);
  }
  // The old object goes back first, because GDI does not delete a bitmap that is still selected
  // into a context.
  ~GraphicsMemoryPage() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  HDC Dc() const { return m_dc; }
  pal::Raster Pixels() const {
    pal::Raster raster;
    pal::BitmapRaster(m_bitmap, raster);
    return raster;
  }

 private:
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

class GraphicsTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { pal::SetTextPathBoxes(true); }
  void TearDown() override { pal::SetTextPathBoxes(false); }

  // Writes a bitmap file into the machine root; its Windows path.
  WString PutBmp(const std::vector<uint8_t>& bytes, const char* name = "wm.bmp") {
    // Calls with the default name share one path, so a test that loops must load each bitmap
    // before it writes the next.
    const std::string windows = std::string("C:\\Images\\") + name;
    ottest::WriteFileBytes(pal::MapPath(windows.c_str()), bytes);
    return Otpf::Utf8ToWide(windows);
  }

  // Declared before m_paint, which is built from this page's context and must be destroyed before
  // it.
  GraphicsMemoryPage m_page{64, 48};
  Otpf::CPaintDC m_paint{m_page.Dc(), nullptr};
};

TEST_F(GraphicsTest, ShapesAndTextAreReadBackAsPathPoints) {
  Otpf::CGraphics graphics(m_paint);
  Otpf::CPath rect(graphics);
  ASSERT_TRUE(rect.AddRectangle(RECT{2, 3, 12, 9}));
  // The right and bottom edges of the RECT are exclusive: 12 and 9 give corners at 11 and 8. The
  // close flag sits on the last point.
  const std::vector<PathPoint> expected = {
      {2, 3, PT_MOVETO}, {11, 3, PT_LINETO}, {11, 8, PT_LINETO}, {2, 8, PT_LINETO | PT_CLOSEFIGURE}};
  ASSERT_EQ(rect.Points().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rect.Points()[i].x, expected[i].x) << i;
    EXPECT_EQ(rect.Points()[i].y, expected[i].y) << i;
    EXPECT_EQ(rect.Points()[i].type, expected[i].type) << i;
  }
  // Reversed: starts with a move, ends with a line.
  rect.Reverse();
  // The last corner (2, 8) comes first and the old start (2, 3) last. The types do not travel with
  // the points, so the close flag is gone.
  EXPECT_EQ(rect.Points().front().type, PT_MOVETO);
  EXPECT_EQ(rect.Points().front().x, 2);
  EXPECT_EQ(rect.Points().front().y, 8);
  EXPECT_EQ(rect.Points().back().type, PT_LINETO);
  EXPECT_EQ(rect.Points().back().x, 2);
  EXPECT_EQ(rect.Points().back().y, 3);

  Otpf::CPath ellipse(graphics);
  ASSERT_TRUE(ellipse.AddEllipse(RECT{0, 0, 21, 11}));
  // One move and four Bezier curves of three points each make 13.
  ASSERT_EQ(ellipse.Points().size(), 13u);
  EXPECT_EQ(ellipse.Points()[0].type, PT_MOVETO);
  EXPECT_EQ(ellipse.Points()[1].type, PT_BEZIERTO);
  EXPECT_EQ(ellipse.Points()[12].type, PT_BEZIERTO | PT_CLOSEFIGURE);

  // With the test switch each character is a box of its advance and the
  // font's cell, as a context measures the text.
  LOGFONTW font{};
  font.lfHeight = -20;
  HDC measuring = CreateCompatibleDC(nullptr);
  HFONT made = CreateFontIndirectW(&font);
  HGDIOBJ old = SelectObject(measuring, made);
  SIZE a{};
  TEXTMETRICW metrics{};
  ASSERT_TRUE(GetTextExtentPoint32W(measuring, W("a"), 1, &a));
  ASSERT_TRUE(GetTextMetricsW(measuring, &metrics));
  SelectObject(measuring, old);
  DeleteObject(made);
  DeleteDC(measuring);
  Otpf::CPath text(graphics);
  ASSERT_TRUE(text.AddText(W("ab"), Otpf::CFont(font), POINT{5, 7}));
  // Two characters of four corners each. Point 4 is the first corner of the b, one advance of the
  // a to the right, and point 6 is its far corner, on the last row of the cell: 7 + tmHeight - 1.
  ASSERT_EQ(text.Points().size(), 8u);
  EXPECT_EQ(text.Points()[0].x, 5);
  EXPECT_EQ(text.Points()[4].x, 5 + a.cx);
  EXPECT_EQ(text.Points()[6].y, 7 + metrics.tmHeight - 1);
  EXPECT_FALSE(text.AddText(W(""), Otpf::CFont(font), POINT{0, 0}));  // no points: nothing read
  EXPECT_EQ(text.Points().size(), 8u);

  Otpf::CPath one;
  // A single point has nothing to swap with and must survive the reversal.
  one.m_points = {{1, 1, PT_MOVETO}};
  one.Reverse();
  EXPECT_EQ(one.m_points.size(), 1u);
}

TEST_F(GraphicsTest, ObjectsWithoutAContextAnswerFalse) {
  Otpf::CPath path;
  EXPECT_FALSE(path.AddRectangle(RECT{0, 0, 2, 2}));
  EXPECT_FALSE(path.AddText(W("x"), Otpf::CFont(LOGFONTW{}), POINT{0, 0}));
  EXPECT_FALSE(path.ReadGdiPath());
  Otpf::CPaintDC none(nullptr, nullptr);
  Otpf::CGraphics graphics(none);
  Otpf::CBitmap bitmap(W("C:\\Images\\none.bmp"));
  EXPECT_FALSE(bitmap.Load(graphics));
  EXPECT_FALSE(graphics.DrawBitmap(bitmap, RECT{0, 0, 4, 4}));
}

TEST_F(GraphicsTest, TheTransformCombinesStepsInOrder) {
  Otpf::CGraphics graphics(m_paint);
  // A zero factor would flatten the page onto a line and leave a matrix without an inverse. The
  // refused calls leave the transform alone, as the results below show.
  EXPECT_FALSE(graphics.Scale(0, 1));
  EXPECT_FALSE(graphics.Scale(1, 0));
  ASSERT_TRUE(graphics.Translate(10, 5));
  ASSERT_TRUE(graphics.Scale(2, 3));
  POINT p[2] = {{1, 1}, {-1, 0}};
  // (1 + 10) * 2 = 22 and (1 + 5) * 3 = 18; for the second point (-1 + 10) * 2 = 18 and (0 + 5) *
  // 3 = 15. Scaling first would give 12 and 8 for the first point.
  ASSERT_TRUE(graphics.WorldToDevice(p, 2));
  EXPECT_EQ(p[0].x, 22);  // translated first, then scaled
  EXPECT_EQ(p[0].y, 18);
  EXPECT_EQ(p[1].x, 18);
  EXPECT_EQ(p[1].y, 15);
  // The device context keeps its own transform and mode.
  EXPECT_EQ(GetGraphicsMode(m_page.Dc()), GM_COMPATIBLE);
  XFORM own{};
  ASSERT_TRUE(GetWorldTransform(m_page.Dc(), &own));
  EXPECT_EQ(own.eM11, 1.0f);
  EXPECT_EQ(own.eDx, 0.0f);
}

TEST_F(GraphicsTest, TheScreenBackEndFillsAndStrokesOnThePage) {
  Otpf::CGraphics graphics(m_paint);
  EXPECT_EQ(graphics.m_resX, 96);
  Otpf::CPath square(graphics);
  ASSERT_TRUE(square.AddRectangle(RECT{0, 0, 10, 10}));
  ASSERT_TRUE(graphics.Translate(20, 10));
  // The translation moves the square to columns 20 to 29 and rows 10 to 19, so (24, 14) lies
  // inside it and (19, 14) just to its left.
  ASSERT_TRUE(graphics.FillPath(Otpf::CSolidBrush(RGB(255, 0, 0)), square));
  Otpf::CPen pen;
  pen.m_width = 1;
  pen.m_color = RGB(0, 0, 255);
  // Assigned, not combined: the earlier translation is dropped and the square's corner lands at
  // (40, 10), clear of the filled one.
  graphics.m_transform = XFORM{1, 0, 0, 1, 40, 10};
  ASSERT_TRUE(graphics.StrokePath(pen, square));
  pen.m_kind = 5;
  EXPECT_FALSE(graphics.StrokePath(pen, square));  // a pen of no kind
  EXPECT_FALSE(graphics.FillPath(Otpf::CBrush(), square));
  const pal::Raster page = m_page.Pixels();
  EXPECT_EQ(page.At(24, 14), RGB(255, 0, 0));
  EXPECT_EQ(page.At(19, 14), RGB(255, 255, 255));
  EXPECT_EQ(page.At(40, 14), RGB(0, 0, 255));  // the stroked edge
  EXPECT_EQ(page.At(44, 14), RGB(255, 255, 255));  // inside the stroked square
}

TEST_F(GraphicsTest, APrinterContextChoosesItsBackEndByTheDescriptionsLanguage) {
  ottest::FakeDeviceModelMgr manager;
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 600;
  struct Row {
    const char* pdl;
    bool driver;
    const char* start;
  } rows[] = {{"PS", true, "newpath\r\n"}, {"PCL", true, "\xC0\x02\xF8\x03\x6A"}, {"RZL", false, ""}};
  for (const Row& row : rows) {
    manager.options["PDLKind"] = row.pdl;
    Otpf::CXSpooler sink;
    // Bytes put into the sink beforehand show whether a driver took it over: with a driver the
    // output starts at the front of the sink, without one they stay as they are.
    ASSERT_TRUE(Otpf::GrowBuffer_Append(sink.Buffer(), "left over", 9));
    Otpf::CPrintDC printer(m_page.Dc(), &manager, &devmode);
    printer.m_sink = &sink;
    {
      Otpf::CGraphics graphics(printer);
      EXPECT_EQ(graphics.HasDriver(), row.driver) << row.pdl;
      // With a driver the resolution is the 600 of dmPrintQuality; without one it stays 0.
      EXPECT_EQ(graphics.m_resX, row.driver ? 600 : 0) << row.pdl;
      Otpf::CPath square(graphics);
      square.AddRectangle(RECT{0, 0, 4, 4});
      EXPECT_EQ(graphics.FillPath(Otpf::CSolidBrush(0), square), row.driver) << row.pdl;
    }
    const std::string text(reinterpret_cast<const char*>(sink.GetBuffer()->data), sink.GetBuffer()->length);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    if (row.driver) EXPECT_EQ(text.rfind(row.start, 0), 0u) << row.pdl;
    else EXPECT_EQ(text, "left over");
  }
}

uint32_t CheckerPixel(int32_t x, int32_t y) { return static_cast<uint32_t>((x + y) % 2); }
// Colours here are 0xRRGGBB, the reverse of a COLORREF. Row 0 is the top of the picture: red, then
// green, with blue in the rows below.
uint32_t RedGreenPixel(int32_t x, int32_t y) { return y == 0 ? (x == 0 ? 0xFF0000u : 0x00FF00u) : 0x0000FFu; }
uint32_t IndexPixel(int32_t x, int32_t) { return static_cast<uint32_t>(x); }

TEST_F(GraphicsTest, BitmapFilesOfEachKindLoadAsTopRowsLast) {
  const std::vector<RGBQUAD> twoColours = {{0, 0, 255, 0}, {255, 0, 0, 0}};  // red, blue
  std::vector<RGBQUAD> sixteen(16, RGBQUAD{0, 0, 0, 0});
  sixteen[1] = RGBQUAD{0, 255, 0, 0};
  sixteen[2] = RGBQUAD{255, 255, 255, 0};
  struct Row {
    const char* name;
    ottest::BmpSpec spec;
    bool loads;
    COLORREF topLeft;   // when it loads
    INT32 xPerMetre;
  } rows[] = {
      {"1 bit", {2, 2, 1, 40, 3780, 3780, 0, twoColours, CheckerPixel}, true, RGB(255, 0, 0), 3780},
      {"4 bits, used colours 3",
       {3, 1, 4, 40, 0, 0, 3, {sixteen.begin(), sixteen.begin() + 3}, IndexPixel},
       true,
       0,
       3780},
      {"8 bits, a 124-byte header",
       {2, 1, 8, 124, 11811, 11811, 2, twoColours, IndexPixel},
       true,
       RGB(255, 0, 0),
       11811},
      {"24 bits bottom-up", {2, 2, 24, 40, 3780, 3780, 0, {}, RedGreenPixel}, true, RGB(255, 0, 0), 3780},
      {"24 bits top-down", {2, -2, 24, 40, 3780, 3780, 0, {}, RedGreenPixel}, true, RGB(255, 0, 0), 3780},
      {"32 bits, a 108-byte header", {2, 2, 32, 108, 2000, 2000, 0, {}, RedGreenPixel}, true, RGB(255, 0, 0), 2000},
      {"a 12-byte header", {2, 2, 24, 12, 3780, 3780, 0, {}, RedGreenPixel}, false, 0, 0},
      {"bit count 0", {2, 2, 0, 40, 3780, 3780, 0, {}, nullptr}, false, 0, 0},
  };
  Otpf::CGraphics graphics(m_paint);
  for (const Row& row : rows) {
    std::vector<uint8_t> bytes = ottest::MakeBmp(row.spec);
    Otpf::CBitmap bitmap(PutBmp(bytes));
    ASSERT_EQ(bitmap.Load(graphics), row.loads) << row.name;
    if (!row.loads) {
      EXPECT_FALSE(graphics.DrawBitmap(bitmap, RECT{0, 0, 2, 2})) << row.name;
      continue;
    }
    // The 4-bit row stores a density of 0 and expects 3780 pixels per metre, about 96 per inch, so
    // later size calculations have a divisor.
    EXPECT_EQ(bitmap.m_xPixelsPerMetre, row.xPerMetre) << row.name;
    const BITMAPINFOHEADER* header = bitmap.Header();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_GT(header->biHeight, 0);
    // The top row is the block's last.
    const size_t stride = (3 * static_cast<size_t>(bitmap.m_width) + 3) / 4 * 4;
    // Rows are padded to four bytes: two pixels take 6 bytes and a stride of 8, three take 9 and
    // 12. Within a pixel the order is blue, green, red.
    const BYTE* top = bitmap.Pixels() + stride * static_cast<size_t>(bitmap.m_height - 1);
    EXPECT_EQ(RGB(top[2], top[1], top[0]), row.topLeft) << row.name;
  }
}

TEST_F(GraphicsTest, DamagedBitmapFilesStayUnloaded) {
  std::vector<uint8_t> good = ottest::MakeBmp(ottest::BmpSpec{4, 4, 24, 40, 3780, 3780, 0, {}, RedGreenPixel});
  // Overwrites four little-endian bytes. The file header takes 14 bytes, so biWidth lies at 18 and
  // biHeight at 22.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
  };
  std::vector<uint8_t> notBm = good;
  notBm[0] = 'X';
  // Thirty bytes end inside the 54 bytes of headers. 0x80000000 has no positive counterpart in 32
  // bits, so it cannot simply be negated like another top-down height.
  const std::vector<std::vector<uint8_t>> cases = {
      notBm,
      std::vector<uint8_t>(good.begin(), good.begin() + 30),  // a short header
      std::vector<uint8_t>(good.begin(), good.end() - 10),    // short rows
      patched(18, 0x40000),                                   // width past the bits
      patched(18, 0x7FFFFFFF),                                // a huge width
      patched(22, 0x80000000),                                // the most negative height
      patched(22, static_cast<uint32_t>(-0x7FFFFFFF)),        // a huge top-down height
  };
  Otpf::CGraphics graphics(m_paint);
  for (size_t i = 0; i < cases.size(); ++i) {
    Otpf::CBitmap bitmap(PutBmp(cases[i]));
    EXPECT_FALSE(bitmap.Load(graphics)) << i;
    EXPECT_FALSE(bitmap.IsLoaded()) << i;
  }
  Otpf::CBitmap missing(W("C:\\Images\\missing.bmp"));
  EXPECT_FALSE(missing.Load(graphics));
}

TEST_F(GraphicsTest, DensityGreyAndScaleOfTheImage) {
  Otpf::CGraphics graphics(m_paint);
  Otpf::CBitmap bitmap(PutBmp(ottest::MakeBmp(ottest::BmpSpec{3, 3, 24, 40, 3780, 3780, 0, {}, RedGreenPixel})));
  ASSERT_TRUE(bitmap.Load(graphics));
  // Works out the stride and the last row anew at each call, because Scale changes the image's
  // size.
  auto topLeft = [&] {
    const BYTE* p = bitmap.Pixels() + (3 * static_cast<size_t>(bitmap.m_width) + 3) / 4 * 4 * (bitmap.m_height - 1);
    return RGB(p[2], p[1], p[0]);
  };
  // Each step works on the pixels left by the one before, so the order of the calls decides the
  // expected values.
  ASSERT_TRUE(bitmap.ApplyDensity(100));
  EXPECT_EQ(topLeft(), RGB(255, 0, 0));
  ASSERT_TRUE(bitmap.ApplyDensity(40));  // 0 + 255 * 60 / 100
  EXPECT_EQ(topLeft(), RGB(255, 153, 153));
  // 0.3 * 255 + 0.6 * 153 + 0.1 * 153 = 183.6, cut to 183.
  ASSERT_TRUE(bitmap.ConvertToGray());  // 0.3 red + 0.6 green + 0.1 blue
  EXPECT_EQ(topLeft(), RGB(183, 183, 183));
  // Half of 3 is 1.5, rounded up to 2. Two rows of 6 bytes padded to 8 make the 16 bytes of
  // biSizeImage.
  ASSERT_TRUE(bitmap.Scale(0.5));
  EXPECT_EQ(bitmap.m_width, 2);
  EXPECT_EQ(bitmap.m_height, 2);
  EXPECT_EQ(bitmap.Header()->biWidth, 2);
  EXPECT_EQ(bitmap.Header()->biSizeImage, 16u);
  // A factor above 1 succeeds without enlarging the image.
  ASSERT_TRUE(bitmap.Scale(2.0));
  EXPECT_EQ(bitmap.m_width, 2);
  // 0.02 of a pixel rounds to 0, but a side is kept at 1 or more.
  ASSERT_TRUE(bitmap.Scale(0.01));
  EXPECT_EQ(bitmap.m_width, 1);
  EXPECT_EQ(bitmap.m_height, 1);
  ASSERT_TRUE(bitmap.ApplyDensity(0));
  EXPECT_EQ(topLeft(), RGB(255, 255, 255));

  Otpf::CBitmap unloaded(W("C:\\Images\\none.bmp"));
  EXPECT_FALSE(unloaded.ApplyDensity(50));
  EXPECT_FALSE(unloaded.ConvertToGray());
}

TEST_F(GraphicsTest, TheScreenDrawsABitmapStretched) {
  Otpf::CGraphics graphics(m_paint);
  Otpf::CBitmap bitmap(PutBmp(ottest::MakeBmp(ottest::BmpSpec{2, 2, 24, 40, 3780, 3780, 0, {}, RedGreenPixel})));
  ASSERT_TRUE(bitmap.Load(graphics));
  graphics.m_transform = XFORM{1, 0, 0, 1, 10, 10};
  // Each source pixel covers 4 by 4 on the page: red fills columns 10 to 13 of the upper half,
  // green 14 to 17, and blue starts at row 14. (9, 9) lies outside.
  ASSERT_TRUE(graphics.DrawBitmap(bitmap, RECT{0, 0, 8, 8}));
  const pal::Raster page = m_page.Pixels();
  EXPECT_EQ(page.At(11, 11), RGB(255, 0, 0));
  EXPECT_EQ(page.At(16, 11), RGB(0, 255, 0));
  EXPECT_EQ(page.At(12, 16), RGB(0, 0, 255));
  EXPECT_EQ(page.At(9, 9), RGB(255, 255, 255));
}

}  // namespace
