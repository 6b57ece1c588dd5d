#include "tools/otrzl/RzlRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"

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
  // A 2 x 1 RGB image, each pixel 18 points wide, over the bottom left.
  s.Op("Cq").F(0).F(36).F(18).F(0).F(0).F(36).F(0).F(0).W(2).W(1).B({1, 2, 4, 1, 8, 1}).D(6);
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
  image.Page(10, 10).Op("Cq").F(0).F(0).F(1).F(0).F(0).F(1).F(0).F(0).W(8000).W(8000).B({1, 2, 3, 1, 8, 1}).D(0);
  job = RenderJobBytes(image.bytes);
  EXPECT_FALSE(job.ok);
  // An unknown paper code is A4 with a warning; a sample-family code has its size.
  RenderStream papers;
  papers.Op("Ec").B({1, 0, 0x77}).Op("ED").Op("Ec").B({1, 0, 0x01}).Op("ED");
  job = RenderJobBytes(papers.bytes, 10);
  ASSERT_TRUE(job.ok) << job.error;
  ASSERT_EQ(job.pages.size(), 2u);
  EXPECT_EQ(job.pages[0].width, 83u);  // A4
  EXPECT_EQ(job.pages[1].height, 110u);  // Letter
  ASSERT_EQ(job.warnings.size(), 1u);
  EXPECT_NE(job.warnings[0].find("A4"), std::string::npos);
}

TEST(RzlRender, PageFileNames) {
  EXPECT_EQ(otrzl::PageFileName("page-%d.png", 3), "page-3.png");
  EXPECT_EQ(otrzl::PageFileName("%s-%d-%d%%.png", 12), "%s-12-%d%%.png");
  EXPECT_EQ(otrzl::PageFileName("one.png", 2), "one.png");
}

}  // namespace
