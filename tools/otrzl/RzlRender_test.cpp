#include "tools/otrzl/RzlRender.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"

#include <jpeglib.h>

namespace {

using otrzl::Page;

struct RenderedJob {
  bool ok = false;
  std::string error;
  std::vector<std::string> warnings;
  std::vector<Page> pages;
};

RenderedJob RenderJobBytes(const std::vector<uint8_t>& bytes, int dpi = 50) {
  RenderedJob job;
  otrzl::RenderOptions options;
  options.dpi = dpi;
  job.ok = otrzl::Render(
      bytes, options,
      [&](const Page& page, int number, std::string&) {
        EXPECT_EQ(number, static_cast<int>(job.pages.size()) + 1);
        job.pages.push_back(page);
        return true;
      },
      job.error, job.warnings);
  return job;
}

std::vector<uint8_t> RenderGolden(const char* name) {
  std::ifstream in(std::filesystem::path(ottest::SourceDir()) / "testdata" / "rzl" / "jobs" / name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string RenderProbe(const Page& page, double fx, double fy) {
  const auto x = static_cast<uint32_t>(fx * page.width), y = static_cast<uint32_t>(fy * page.height);
  return std::to_string(page.At(x, y, 0)) + "," + std::to_string(page.At(x, y, 1)) + "," + std::to_string(page.At(x, y, 2));
}

// Bytes of an RZL stream, written out by hand.
struct RenderStream {
  std::vector<uint8_t> bytes;
  RenderStream& Op(const char* code) {
    bytes.push_back(static_cast<uint8_t>(code[0]));
    bytes.push_back(static_cast<uint8_t>(code[1]));
    return *this;
  }
  RenderStream& B(std::initializer_list<int> values) {
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  RenderStream& W(int v) { return B({(v >> 8) & 0xFF, v & 0xFF}); }
  RenderStream& D(uint32_t v) { return B({int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}); }
  RenderStream& F(float f) {
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    return D(bits);
  }
  // A custom page of w x h millimetres with the identity matrix.
  RenderStream& Page(float w, float h) { return Op("Ec").B({1, 0, 'Q'}).F(w).F(h); }
};

// The 4-up golden: cells in the order of N-up order 0 on a portrait sheet,
// top left, top right, bottom left, bottom right; the second sheet has its
// two pages on the top row and the rest blank.
TEST(RzlRender, FourUpPagesInTheirCells) {
  const RenderedJob job = RenderJobBytes(RenderGolden("nup-4-six-pages.bin"));
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 2u);
  const Page& first = job.pages[0];
  EXPECT_EQ(first.width, 414u);  // A4 at 50 dpi
  EXPECT_EQ(first.height, 585u);
  EXPECT_EQ(RenderProbe(first, 0.25, 0.25), "255,0,0");
  EXPECT_EQ(RenderProbe(first, 0.75, 0.25), "0,160,0");
  EXPECT_EQ(RenderProbe(first, 0.25, 0.75), "0,0,255");
  EXPECT_EQ(RenderProbe(first, 0.75, 0.75), "128,128,128");
  EXPECT_EQ(RenderProbe(first, 0.5, 0.5), "255,255,255");  // between the cells
  const Page& second = job.pages[1];
  EXPECT_EQ(RenderProbe(second, 0.25, 0.25), "255,160,0");
  EXPECT_EQ(RenderProbe(second, 0.75, 0.25), "160,0,160");
  EXPECT_EQ(RenderProbe(second, 0.25, 0.75), "255,255,255");
  EXPECT_EQ(RenderProbe(second, 0.75, 0.75), "255,255,255");
}

// Solid colours, gray as ink, an uncompressed image and a bitmap glyph.
TEST(RzlRender, ColoursImagesAndGlyphs) {
  RenderStream s;
  s.Page(72 * 25.4f / 72, 72 * 25.4f / 72);  // one inch square: 50 x 50 pixels
  s.Op("AM").B({2, 3, 255}).Op("CG").W(0).W(0).W(36).W(36);       // black, top left quarter
  s.Op("AM").B({2, 4, 0, 0, 255}).Op("CG").W(36).W(0).W(72).W(36);  // red (blue first)
  // A 2 x 1 RGB image, each pixel 18 points wide (1/18 of a pixel a
  // point), over the bottom left.
  s.Op("Cq").F(0).F(36).F(1.0f / 18).F(0).F(0).F(1.0f / 36).F(0).F(0).W(2).W(1).B({1, 2, 4, 1, 8, 1}).D(6);
  s.B({255, 0, 0, 0, 255, 0});  // blue, then green
  // A bitmap glyph 8 x 1, all set, placed in the bottom right.
  s.Op("AM").B({2, 4, 0, 0, 0});
  s.Op("DH").D(0x40).D(0x00400000 | 20).F(0).F(0).W(1).W(8).B({1, 1, 0xFF, 0x11});
  s.Op("AD").W(1);
  s.Op("Aa").F(4).F(0).F(0).F(4).F(0).F(0);  // the glyph's pixels four points each
  s.Op("DI").W(10).W(12).D(0x40);
  s.Op("ED");
  const RenderedJob job = RenderJobBytes(s.bytes);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 1u);
  const Page& p = job.pages[0];
  EXPECT_EQ(p.width, 50u);
  EXPECT_EQ(RenderProbe(p, 0.2, 0.2), "0,0,0");
  EXPECT_EQ(RenderProbe(p, 0.7, 0.2), "255,0,0");
  EXPECT_EQ(RenderProbe(p, 0.1, 0.7), "0,0,255");
  EXPECT_EQ(RenderProbe(p, 0.35, 0.7), "0,255,0");
  EXPECT_EQ(RenderProbe(p, 0.6, 0.7), "0,0,0");
  EXPECT_EQ(RenderProbe(p, 0.6, 0.9), "255,255,255");
}

// A glyph written inline after its position is drawn there, as a placed
// download would be, and takes no glyph memory.
TEST(RzlRender, AnInlineGlyphIsDrawnAtItsPosition) {
  RenderStream s;
  s.Page(72 * 25.4f / 72, 72 * 25.4f / 72);
  s.Op("AM").B({2, 4, 0, 0, 0});
  s.Op("Aa").F(4).F(0).F(0).F(4).F(0).F(0);  // the glyph's pixels four points each
  s.Op("DE").W(10).W(12).B({0}).W(1).D(0x00400000 | 20).F(0).F(0).W(1).W(8).B({1, 1, 0xFF, 0x11});
  s.Op("DI").W(0).W(0).D(0x40);  // nothing downloaded: a warning, no glyph
  s.Op("ED");
  const RenderedJob job = RenderJobBytes(s.bytes);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 1u);
  const Page& p = job.pages[0];
  EXPECT_EQ(RenderProbe(p, 0.6, 0.7), "0,0,0");
  EXPECT_EQ(RenderProbe(p, 0.6, 0.9), "255,255,255");
  EXPECT_EQ(RenderProbe(p, 0.3, 0.7), "255,255,255");
  EXPECT_EQ(RenderProbe(p, 0.02, 0.02), "255,255,255");
}

// An unknown operator stops the reader at its offset; the pages before it
// are already out.
TEST(RzlRender, AnErrorKeepsTheEarlierPages) {
  RenderStream s;
  s.Page(10, 10).Op("ED").Page(10, 10).Op("ZZ");
  const RenderedJob job = RenderJobBytes(s.bytes);
  EXPECT_FALSE(job.ok);
  EXPECT_EQ(job.pages.size(), 1u);
  EXPECT_EQ(job.error, "at offset 0x1c: unknown operator 5A 5A");
}

TEST(RzlRender, BoundsAndPaperChoices) {
  RenderStream huge;
  huge.Page(100000, 100000).Op("CG").W(0).W(0).W(1).W(1).Op("ED");
  RenderedJob job = RenderJobBytes(huge.bytes, 600);
  EXPECT_FALSE(job.ok);
  EXPECT_NE(job.error.find("beyond the reader's limit"), std::string::npos) << job.error;
  RenderStream image;
  image.Page(10, 10).Op("Cq").F(0).F(0).F(1).F(0).F(0).F(1).F(0).F(0).W(9000).W(9000).B({1, 2, 3, 1, 8, 1}).D(0);
  job = RenderJobBytes(image.bytes);
  EXPECT_FALSE(job.ok);
  // An unknown paper code is A4 with a warning; a sample-family code has its size.
  RenderStream papers;
  papers.Op("Ec").B({1, 0, 0x77}).Op("ED").Op("Ec").B({1, 0, 0x01}).Op("ED").Op("Ec").B({1, 3, 0x05}).Op("ED");
  job = RenderJobBytes(papers.bytes, 10);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 3u);
  EXPECT_EQ(job.pages[0].width, 83u);  // A4
  EXPECT_EQ(job.pages[1].height, 110u);  // Letter
  EXPECT_EQ(job.pages[2].width, 83u);  // A4 by its code, from any tray
  EXPECT_EQ(job.pages[2].height, 117u);
  ASSERT_EQ(job.warnings.size(), 1u);
  EXPECT_NE(job.warnings[0].find("A4"), std::string::npos);
}

// A JPEG of one colour, as the page output's coder writes it: three
// components red first, as any decoder gives them, or one gray component.
std::vector<uint8_t> RenderJpegOf(int width, int height, std::vector<uint8_t> pixel) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = static_cast<int>(pixel.size());
  info.in_color_space = pixel.size() == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 83, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&info);
  std::free(out);
  return bytes;
}

// Images in the run-length band code and in JPEG come out as their pixels;
// the outside module's codes show their frame with a warning.
TEST(RzlRender, CompressedImages) {
  RenderStream s;
  s.Page(72 * 25.4f / 72, 72 * 25.4f / 72);  // one inch square: 50 x 50 pixels
  // A 2 x 1 gray band: ink 255 (black) then 0 (white), across the top half.
  const std::vector<uint8_t> gray{0b10010100, 0b01111111, 0b11111111};  // 10 010 10 001 11111 111 (1s)
  s.Op("Cq").F(0).F(0).F(1.0f / 36).F(0).F(0).F(1.0f / 36).F(0).F(0).W(2).W(1).B({1, 2, 3, 1, 8, 8}).D(3);
  s.B({gray[0], gray[1], gray[2]});
  // A 1 x 1 RGB band, red (blue first), at the bottom left.
  const std::vector<uint8_t> red{0b10001001, 0b00011111, 0b11111111};  // 10 001 001 000 11111 111
  s.Op("Cq").F(0).F(36).F(1.0f / 36).F(0).F(0).F(1.0f / 36).F(0).F(0).W(1).W(1).B({1, 2, 4, 1, 8, 8}).D(3);
  s.B({red[0], red[1], red[2]});
  // JPEG: a 16 x 16 orange block (red first) at the bottom right, and a
  // gray one of ink 200 below the black pixel.
  const std::vector<uint8_t> orange = RenderJpegOf(16, 16, {255, 128, 0});
  s.Op("Cq").F(36).F(36).F(16 / 36.0f).F(0).F(0).F(16 / 36.0f).F(0).F(0).W(16).W(16).B({1, 2, 5, 1, 8, 4});
  s.D(static_cast<uint32_t>(orange.size())).bytes.insert(s.bytes.end(), orange.begin(), orange.end());
  const std::vector<uint8_t> ink = RenderJpegOf(16, 16, {55});  // the coder inverts gray
  s.Op("Cq").F(0).F(18).F(16 / 18.0f).F(0).F(0).F(16 / 18.0f).F(0).F(0).W(16).W(16).B({1, 2, 5, 1, 8, 4});
  s.D(static_cast<uint32_t>(ink.size())).bytes.insert(s.bytes.end(), ink.begin(), ink.end());
  s.Op("ED");
  const RenderedJob job = RenderJobBytes(s.bytes);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 1u);
  const Page& p = job.pages[0];
  EXPECT_EQ(RenderProbe(p, 0.2, 0.1), "0,0,0");
  EXPECT_EQ(RenderProbe(p, 0.7, 0.1), "255,255,255");
  EXPECT_EQ(RenderProbe(p, 0.2, 0.8), "255,0,0");
  const std::string jpegOrange = RenderProbe(p, 0.75, 0.75);
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(std::sscanf(jpegOrange.c_str(), "%d,%d,%d", &r, &g, &b), 3);
  EXPECT_TRUE(r > 240 && g > 110 && g < 146 && b < 16) << jpegOrange;
  const std::string jpegGray = RenderProbe(p, 0.1, 0.4);
  ASSERT_EQ(std::sscanf(jpegGray.c_str(), "%d,%d,%d", &r, &g, &b), 3);
  EXPECT_NEAR(r, 55, 3) << jpegGray;
  EXPECT_TRUE(job.warnings.empty());

  // A band whose code ends early stops the reader at its offset.
  RenderStream broken;
  broken.Page(10, 10).Op("Cq").F(0).F(0).F(1).F(0).F(0).F(1).F(0).F(0).W(4).W(1).B({1, 2, 3, 1, 8, 8}).D(1).B({0x3A});
  RenderedJob failed = RenderJobBytes(broken.bytes);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error.rfind("at offset 0xd: run-length code", 0), 0u) << failed.error;

  // Method 7: the frame of the image with a warning.
  RenderStream outside;
  outside.Page(72 * 25.4f / 72, 72 * 25.4f / 72).Op("AM").B({2, 3, 255});
  outside.Op("Cq").F(18).F(18).F(1.0f / 36).F(0).F(0).F(1.0f / 36).F(0).F(0).W(1).W(1).B({1, 2, 3, 1, 1, 7}).D(1).B({0});
  outside.Op("ED");
  failed = RenderJobBytes(outside.bytes);
  ASSERT_TRUE(failed.ok) << failed.error;
  EXPECT_EQ(RenderProbe(failed.pages[0], 0.5, 0.25), "0,0,0");
  EXPECT_EQ(RenderProbe(failed.pages[0], 0.5, 0.5), "255,255,255");
  ASSERT_EQ(failed.warnings.size(), 1u);
}

// One inch square pages (50 x 50 pixels at 50 dpi), drawing units in points.
RenderStream& RenderInchPage(RenderStream& s) { return s.Page(25.4f, 25.4f); }

// Pixel probes at a point of the drawing (points from the top left).
std::string RenderProbeAt(const Page& page, double x, double y) { return RenderProbe(page, x / 72, y / 72); }

// Dashes cut a line; caps and joins shape its ends and corners.
TEST(RzlRender, DashesCapsAndJoins) {
  struct Case {
    int cap, join;
    const char* squareCap;  // just beyond the line's left end
    const char* miterCorner;
  };
  const Case cases[] = {{3, 1, "0,0,0", "0,0,0"}, {1, 3, "255,255,255", "255,255,255"}, {2, 2, "0,0,0", "255,255,255"}};
  for (const Case& c : cases) {
    RenderStream s;
    RenderInchPage(s).Op("AM").B({1, 3, 255}).Op("AK").B({1});
    s.Op("AE").B({c.cap}).Op("AF").B({c.join});
    // A dashed line: 10 points on, 10 off.
    s.Op("AD").W(4).Op("AH").B({6}).W(0).B({2}).W(10).W(10);
    s.Op("BA").Op("BB").W(0).W(10).Op("BP").W(1).W(72).W(10).Op("BD");
    // A solid wide line with its ends and a corner.
    s.Op("AH").B({1}).Op("AD").W(10);
    s.Op("BA").Op("BB").W(20).W(40).Op("BP").W(1).W(50).W(40).Op("BD");
    s.Op("AD").W(8).Op("BA").Op("BB").W(10).W(60).Op("BP").W(2).W(30).W(60).W(30).W(70).Op("BD");
    s.Op("ED");
    const RenderedJob job = RenderJobBytes(s.bytes);
    ASSERT_TRUE(job.ok) << job.error;
    const Page& p = job.pages[0];
    EXPECT_EQ(RenderProbeAt(p, 5, 10), "0,0,0") << c.cap;
    EXPECT_EQ(RenderProbeAt(p, 15, 10), "255,255,255") << "a gap of the dash";
    EXPECT_EQ(RenderProbeAt(p, 25, 10), "0,0,0") << c.cap;
    EXPECT_EQ(RenderProbeAt(p, 35, 40), "0,0,0");
    EXPECT_EQ(RenderProbeAt(p, 17, 40), c.squareCap) << "cap " << c.cap;
    EXPECT_EQ(RenderProbeAt(p, 33.5, 56.5), c.miterCorner) << "join " << c.join;
  }
}

// A hatch draws its lines over its background; a one-bit pattern paints
// its clear bits in its colour and leaves the set ones to a transparent
// background.
TEST(RzlRender, HatchesAndPatterns) {
  RenderStream s;
  RenderInchPage(s);
  s.Op("AQ").B({2, 1, 4, 0, 0, 255});  // opaque red background (blue first)
  s.Op("AN").W(0).W(0).B({2, 3, 255, 2});  // black horizontal hatch
  s.Op("CG").W(0).W(0).W(72).W(36);
  s.Op("AQ").B({2, 2, 4, 0, 0, 0});  // transparent background
  s.Op("AO").W(0).W(0).B({2, 4, 255, 0, 0, 1}).W(8).W(8).B({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  s.Op("Aa").F(4).F(0).F(0).F(4).F(0).F(0);  // a pattern bit four points square
  s.Op("CG").W(0).W(9).W(18).W(18);
  s.Op("ED");
  const RenderedJob job = RenderJobBytes(s.bytes);
  ASSERT_TRUE(job.ok) << job.error;
  const Page& p = job.pages[0];
  auto pixel = [&](uint32_t x, uint32_t y) {
    return std::to_string(p.At(x, y, 0)) + "," + std::to_string(p.At(x, y, 1)) + "," + std::to_string(p.At(x, y, 2));
  };
  EXPECT_EQ(pixel(10, 8), "0,0,0");
  EXPECT_EQ(pixel(10, 16), "0,0,0");
  EXPECT_EQ(pixel(10, 11), "255,0,0");
  // Pattern rows of 4 points repeat from the pattern's origin: row 0 of the
  // repeat at drawing y 16 (pixels 45 and 46) is blue, the rest stays white.
  EXPECT_EQ(pixel(10, 26), "255,255,255");
  EXPECT_EQ(pixel(10, 45), "0,0,255");
  EXPECT_EQ(pixel(10, 48), "255,255,255");
}

TEST(RzlRender, PageFileNames) {
  EXPECT_EQ(otrzl::PageFileName("page-%d.png", 3), "page-3.png");
  EXPECT_EQ(otrzl::PageFileName("%s-%d-%d%%.png", 12), "%s-12-%d%%.png");
  EXPECT_EQ(otrzl::PageFileName("one.png", 2), "one.png");
}

}  // namespace

namespace {

// The eight-page booklet golden: four sides, each with the page of the
// unfolded left half on the sheet's top and the other below it: 7,0 / 1,6
// / 5,2 / 3,4.
TEST(RzlRender, BookletSidesCarryTheirTwoPages) {
  const RenderedJob job = RenderJobBytes(RenderGolden("booklet-eight-pages.bin"), 30);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 4u);
  const char* const halves[4][2] = {{"64,64,64", "255,0,0"},
                                    {"0,160,0", "0,160,160"},
                                    {"160,0,160", "0,0,255"},
                                    {"128,128,128", "255,160,0"}};
  for (size_t side = 0; side < 4; ++side) {
    SCOPED_TRACE(side);
    EXPECT_EQ(RenderProbe(job.pages[side], 0.3, 0.3), halves[side][0]);
    EXPECT_EQ(RenderProbe(job.pages[side], 0.3, 0.85), halves[side][1]);
  }
}

// The 2 x 2 poster golden: the page twice its size over four sheet sides;
// the first tile's part runs on over its right edge, the last tile's ends
// before it.
TEST(RzlRender, PosterTilesShowTheirPartOfThePage) {
  const RenderedJob job = RenderJobBytes(RenderGolden("poster-two-by-two.bin"), 30);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 4u);
  for (const Page& tile : job.pages) EXPECT_EQ(RenderProbe(tile, 0.5, 0.5), "255,0,0");
  EXPECT_EQ(RenderProbe(job.pages[0], 0.95, 0.5), "255,0,0");
  EXPECT_EQ(RenderProbe(job.pages[3], 0.95, 0.5), "255,255,255");
}

// A bitmap brush tiles its pixels; a binary raster operation combines the
// pen with the page; a ternary one shows the source where the pattern of
// target 3 is clear and keeps the page where it is inked; compressed data
// that does not decode leaves its box with a warning.
TEST(RzlRender, BitmapBrushesRasterOperationsAndUndecodableImages) {
  RenderStream s;
  s.Page(72 * 25.4f / 72, 72 * 25.4f / 72);  // 50 x 50 pixels
  s.Op("Aa").F(18).F(0).F(0).F(18).F(0).F(0);  // a unit is 12.5 pixels
  // A 2 x 1 brush, red then green (blue first), over the top half.
  s.Op("AP").W(0).W(0).B({2, 4, 8}).W(2).W(1).B({1}).D(6).B({0, 0, 255, 0, 255, 0});
  s.Op("CG").W(0).W(0).W(4).W(2);
  // R2_NOT over the top right quarter: the destination inverted.
  s.Op("AL").B({1}).D(6).Op("CG").W(2).W(0).W(4).W(2);
  // 0xCA: the source where the pattern is clear (odd columns), the page
  // (white) where it is inked, over the bottom half.
  s.Op("AL").B({2}).D(0xCA);
  s.Op("AQ").B({3, 1, 4, 255, 255, 255});
  s.Op("AO").W(0).W(0).B({3, 4, 0, 0, 0, 1}).W(8).W(8).B({0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55});
  s.Op("Cq").F(0).F(2).F(0.25f).F(0).F(0).F(0.5f).F(0).F(0).W(1).W(1).B({1, 2, 4, 1, 8, 1}).D(3).B({255, 0, 0});
  s.Op("AL").B({1}).D(13);
  // JPEG data that is no JPEG: its frame, and a warning.
  s.Op("AM").B({2, 3, 255});
  s.Op("Cq").F(0).F(0).F(0.25f).F(0).F(0).F(0.25f).F(0).F(0).W(1).W(1).B({1, 2, 5, 1, 8, 4}).D(4).B({1, 2, 3, 4});
  s.Op("ED");
  const RenderedJob job = RenderJobBytes(s.bytes);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 1u);
  const Page& p = job.pages[0];
  EXPECT_EQ(RenderProbe(p, 0.1, 0.2), "255,0,0");    // brush pixel 0
  EXPECT_EQ(RenderProbe(p, 0.35, 0.2), "0,255,0");   // brush pixel 1
  EXPECT_EQ(RenderProbe(p, 0.6, 0.2), "0,255,255");  // red inverted
  EXPECT_EQ(RenderProbe(p, 0.85, 0.2), "255,0,255"); // green inverted
  EXPECT_EQ(RenderProbe(p, 0.1, 0.75), "255,255,255");  // inked column: the page
  EXPECT_EQ(RenderProbe(p, 0.35, 0.75), "0,0,255");     // clear column: the blue source
  ASSERT_EQ(job.warnings.size(), 1u);
  EXPECT_EQ(job.warnings[0].rfind("at offset", 0), 0u) << job.warnings[0];
}

}  // namespace
