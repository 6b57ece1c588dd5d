// What vector output writes, rendered as the printer would draw it: a
// dashed stroke under a clip path, a JPEG and a PNG handed over through the
// direct-image escape, and bit-block transfers (a coded indexed image, a
// masked one, a two-colour mask on a brush), probed pixel by pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/output/raster/RasterBlit.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/vector/EmbeddedImage.h"
#include "render/output/vector/PathOutput.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/DirectImageBlock.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/RasterDrawing.h"
#include "tests/support/VectorDrawing.h"
#include "tools/otrzl/RzlRender.h"

namespace {

using namespace Otrender;

constexpr const WCHAR* kRenderCapture = W("C:\\vector-page.bin");

// The page is started by the test: one drawing unit is one rendered pixel.
class RenderedPageEngine : public ottest::OutputEngineDouble {
 public:
  int JobEnsurePageStarted() override { return 0; }
};

class VectorRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.properties[20] = 600;
    engine.layout.logical.printableWidth = 2540;
    engine.layout.logical.printableHeight = 2540;
    ASSERT_EQ(RzlBeginPage(engine.writer.get(), 1, 0, 0x05, 210, 297), 0);  // A4
    const float unit[6] = {0.72f, 0, 0, 0.72f, 0, 0};                        // a pixel at 100 dpi
    ASSERT_EQ(RzlSetMatrix(engine.writer.get(), unit), 0);
  }
  otrzl::Page Render() {
    EXPECT_EQ(RzlWriteOperator(engine.writer.get(), RzlOp('E', 'D')), 0);
    const std::string written = output.Bytes();
    const std::vector<uint8_t> bytes(written.begin(), written.end());
    otrzl::RenderOptions options;
    options.dpi = 100;
    otrzl::Page page;
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = otrzl::Render(
        bytes, options,
        [&](const otrzl::Page& p, int, std::string&) {
          page = p;
          return true;
        },
        error, warnings);
    EXPECT_TRUE(ok) << error;
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    return page;
  }
  static bool Ink(const otrzl::Page& page, uint32_t x, uint32_t y) {
    return page.At(x, y, 0) < 128 && page.At(x, y, 1) < 128 && page.At(x, y, 2) < 128;
  }
  static std::vector<uint8_t> FixtureBytes(const char* name) {
    std::ifstream in(std::filesystem::path(ottest::SourceDir()) / "testdata" / "rzl" / "images" / name,
                     std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  ottest::ScopedMachineRoot root;
  RenderedPageEngine engine;
  ottest::CapturedOutput output{engine, kRenderCapture};
};

TEST_F(VectorRenderTest, ADashedStrokeUnderAClipPathShowsItsDashesInsideTheClipOnly) {
  engine.clipCache.state = kClipUnknown;
  ottest::ComplexClip clip(100, 100, 400, 400);
  ottest::PathBuilder line;
  line.Move(0, 200).Lines({600, 200});
  // A cosmetic pen 3 units wide, dashed 2 on, 1 off: 48 and 24 at 600 dpi.
  LINEATTRS pen{};
  pen.elWidth.l = 3;
  FLOAT_LONG style[2] = {};
  style[0].l = 2;
  style[1].l = 1;
  pen.cstyle = 2;
  pen.pstyle = style;
  BRUSHOBJ black{0, nullptr, 0};
  POINTL origin{0, 0};
  ASSERT_EQ(PathStrokeFill(&engine, line.get(), clip.get(), nullptr, &black, &pen, nullptr, &origin, 0x0D0D, 0,
                           kPaintStroke),
            1);
  const otrzl::Page page = Render();
  ASSERT_GT(page.width, 600u);
  const uint32_t row = 200;
  // Nothing outside the clip, though the line runs there.
  for (uint32_t x : {10u, 50u, 90u, 420u, 500u, 590u}) EXPECT_FALSE(Ink(page, x, row)) << x;
  EXPECT_FALSE(Ink(page, 300, 90)) << "above the clip";
  // Inside it, runs of 48 on and 24 off from the line's start at 0: whole
  // periods of 72 from 144 to 360.
  std::vector<int> runs;
  bool inked = Ink(page, 144, row);
  int length = 0;
  for (uint32_t x = 144; x < 360; ++x) {
    if (Ink(page, x, row) == inked) {
      ++length;
      continue;
    }
    runs.push_back(inked ? length : -length);
    inked = !inked;
    length = 1;
  }
  ASSERT_GE(runs.size(), 4u);
  for (int run : runs) EXPECT_NEAR(std::abs(run), run > 0 ? 48 : 24, 1) << (run > 0 ? "dash" : "gap");
}

TEST_F(VectorRenderTest, AJpegAndAPngSentDirectlyShowAtTheirPlace) {
  ottest::DirectImageRequest jpeg;
  jpeg.x = 500;
  jpeg.y = 100;
  jpeg.destWidth = 8;
  jpeg.destHeight = 4;
  const std::vector<uint8_t> jpegBytes = FixtureBytes("direct-8x4.jpg");
  ASSERT_FALSE(jpegBytes.empty());
  jpeg.totalLength = static_cast<uint32_t>(jpegBytes.size());
  ottest::DirectImageBlock jpegBlock(jpeg, jpegBytes);
  ASSERT_EQ(RasWriteEmbeddedImage(engine, engine, jpegBlock.bytes.data(), jpegBlock.Size()), 0);

  ottest::DirectImageRequest png;
  png.x = 500;
  png.y = 200;
  png.compression = BI_PNG;
  png.bitCount = 8;
  png.colorsUsed = 4;
  png.colors = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  const std::vector<uint8_t> pngBytes = FixtureBytes("direct-8x4.png");
  png.totalLength = static_cast<uint32_t>(pngBytes.size());
  // In three pieces.
  const size_t third = pngBytes.size() / 3;
  for (int i = 0; i < 3; ++i) {
    png.continuation = i;
    const auto from = pngBytes.begin() + i * third;
    const auto to = i == 2 ? pngBytes.end() : from + third;
    ottest::DirectImageBlock block(png, std::vector<uint8_t>(from, to));
    ASSERT_EQ(RasWriteEmbeddedImage(engine, engine, block.bytes.data(), block.Size()), 0) << "piece " << i;
  }
  const otrzl::Page page = Render();
  // The JPEG, coded as red (200, 30, 30), within its 8 x 4 pixels, red.
  for (uint32_t x : {500u, 503u, 507u}) {
    EXPECT_NEAR(page.At(x, 101, 0), 200, 12) << x;
    EXPECT_NEAR(page.At(x, 101, 1), 30, 12) << x;
    EXPECT_NEAR(page.At(x, 101, 2), 30, 12) << x;
  }
  EXPECT_EQ(page.At(509, 101, 1), 255) << "right of the JPEG";
  EXPECT_EQ(page.At(503, 99, 1), 255) << "above the JPEG";
  // The PNG: its palette by columns of two, blue, green, red, white.
  const uint8_t expected[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
  for (uint32_t column = 0; column < 4; ++column)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(page.At(500 + column * 2, 201, c), expected[column][c]) << column;
  EXPECT_EQ(page.At(500, 205, 0), 255) << "below the PNG";
  EXPECT_EQ(page.At(499, 201, 2), 255) << "left of the PNG";
}

// The raster path's JPEG bands and an application's JPEG read alike: red
// stays red and blue stays blue.
TEST_F(VectorRenderTest, ARasterBandCodedAsJpegShowsItsColoursAsTheyWere) {
  using ottest::BlitBitmap;
  engine.clipCache.state = kClipNone;
  engine.OpenRaster(2);  // JPEG
  SURFOBJ device{};
  POINTL from{0, 0};
  // A photograph's band: red on the left, blue on the right.
  BlitBitmap photo(64, 32, BMF_24BPP, true);
  photo.Fill([](LONG at, LONG) {
    // Blue first, as the surface holds it.
    const bool left = at / 3 < 32;
    const LONG channel = at % 3;
    return BYTE(channel == 1 ? 30 : (channel == 0) == left ? 30 : 200);
  });
  RECTL place{100, 100, 164, 132};
  ASSERT_TRUE(RasBitBlt(&engine, &device, photo.get(), nullptr, nullptr, nullptr, &place, &place, &from, nullptr, nullptr,
                        nullptr, 0xCCCC));
  const otrzl::Page page = Render();
  EXPECT_NEAR(page.At(110, 116, 0), 200, 16);
  EXPECT_NEAR(page.At(110, 116, 2), 30, 16);
  EXPECT_NEAR(page.At(154, 116, 0), 30, 16);
  EXPECT_NEAR(page.At(154, 116, 2), 200, 16);
}

TEST_F(VectorRenderTest, BitBlockTransfersShowTheirPaletteTheirMaskAndTheBrushOfATwoColourMask) {
  using ottest::BlitBitmap;
  using ottest::BlitXlate;
  engine.clipCache.state = kClipNone;
  engine.OpenRaster(1);  // the band coder
  SURFOBJ device{};
  POINTL from{0, 0};
  // Red on the left, blue on the right, through the band coder.
  BlitBitmap indexed(40, 40, BMF_8BPP);
  indexed.Fill([](LONG x, LONG) { return BYTE(x < 20 ? 0 : 1); });
  const ULONG redBlue[2] = {0xFF0000, 0x0000FF};
  BlitXlate palette(pal::CreateXlateObj(XO_TABLE, redBlue, 2));
  RECTL first{100, 100, 140, 140};
  ASSERT_TRUE(RasBitBlt(&engine, &device, indexed.get(), nullptr, nullptr, palette.xlate, &first, &first, &from,
                        nullptr, nullptr, nullptr, 0xCCCC));
  // Green kept only where the mask's top half lets it through.
  BlitBitmap green(20, 20, BMF_24BPP, true);
  green.Fill([](LONG x, LONG) { return BYTE(x % 3 == 1 ? 0xFF : 0x00); });
  BlitBitmap mask(20, 20, BMF_1BPP, true);
  mask.Fill([](LONG, LONG y) { return BYTE(y < 10 ? 0xFF : 0x00); });
  POINTL maskPoint{0, 0};
  RECTL second{200, 100, 220, 120};
  ASSERT_TRUE(RasBitBlt(&engine, &device, green.get(), mask.get(), nullptr, nullptr, &second, &second, &from,
                        &maskPoint, nullptr, nullptr, 0xAACC));
  // Black on the left, white on the right, under ROP 0xB8 with a magenta
  // brush: the brush lands on the black pixels only.
  BlitBitmap bits(16, 16, BMF_1BPP, true);
  bits.Fill([](LONG x, LONG) { return BYTE(x == 0 ? 0x00 : 0xFF); });
  const ULONG blackWhite[2] = {0x000000, 0xFFFFFF};
  BlitXlate mono(pal::CreateXlateObj(XO_TABLE, blackWhite, 2));
  BRUSHOBJ magenta{0xFF00FF, nullptr, 0};
  RECTL third{300, 100, 316, 116};
  ASSERT_TRUE(RasBitBlt(&engine, &device, bits.get(), nullptr, nullptr, mono.xlate, &third, &third, &from, nullptr,
                        &magenta, nullptr, 0xB8B8));

  const otrzl::Page page = Render();
  struct Probe {
    const char* name;
    uint32_t x, y;
    uint8_t r, g, b;
  } const probes[] = {
      {"red half", 110, 120, 255, 0, 0},      {"blue half", 130, 120, 0, 0, 255},
      {"masked in", 210, 105, 0, 255, 0},     {"masked out", 210, 115, 255, 255, 255},
      {"brush on black", 303, 108, 255, 0, 255}, {"white kept", 312, 108, 255, 255, 255},
      {"outside", 150, 150, 255, 255, 255},
  };
  for (const Probe& p : probes) {
    EXPECT_NEAR(page.At(p.x, p.y, 0), p.r, 8) << p.name;
    EXPECT_NEAR(page.At(p.x, p.y, 1), p.g, 8) << p.name;
    EXPECT_NEAR(page.At(p.x, p.y, 2), p.b, 8) << p.name;
  }
}

}  // namespace
