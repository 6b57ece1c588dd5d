// PDF documents as `otprint print` reads them: pages rendered at a
// resolution, a bound on the picture, and refusals that say why.

#include "tools/otprint/PrintPdf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/MachineRoot.h"

namespace {

std::string PdfFixture(const std::string& name) { return ottest::SourceDir() + "/testdata/otprint/" + name; }

TEST(PrintPdf, PagesRenderAtTheResolutionAsked) {
  otprint::PdfDocument document;
  std::string error;
  ASSERT_TRUE(otprint::IsPdfFile(PdfFixture("three-pages.pdf")));
  ASSERT_TRUE(document.Open(PdfFixture("three-pages.pdf"), error)) << error;
  ASSERT_EQ(document.Pages(), 3);
  otprint::PrintPicture picture;
  // 200 x 100 points at 144 dpi.
  ASSERT_TRUE(document.Render(1, 144, picture, error)) << error;
  EXPECT_EQ(picture.width, 400u);
  EXPECT_EQ(picture.height, 200u);
  EXPECT_FALSE(picture.transparent);
  const auto pixel = [&picture](uint32_t x, uint32_t y) {
    const BYTE* p = picture.pixels.data() + (size_t{y} * picture.width + x) * 4;
    return std::vector<int>{p[0], p[1], p[2], p[3]};
  };
  // Page 2's black bar lies from 50 to 80 points across, 20 to 80 up.
  EXPECT_EQ(pixel(130, 100), (std::vector<int>{0, 0, 0, 255}));
  EXPECT_EQ(pixel(20, 100), (std::vector<int>{255, 255, 255, 255}));
  // A resolution whose picture would pass 40 Mi pixels is lowered.
  ASSERT_TRUE(document.Render(0, 20000, picture, error)) << error;
  EXPECT_LE(uint64_t{picture.width} * picture.height, uint64_t{40} << 20);
  EXPECT_GT(picture.width, 400u);
  EXPECT_FALSE(document.Render(3, 144, picture, error));
}

// Drawn in bands, each page is the page drawn whole, pixel for pixel: the
// bands follow one another without gap or overlap, and an edge that meets a
// seam is drawn as it is without one (each band replays the page's one
// drawing).
TEST(PrintPdf, BandsCoverThePageAsTheWholePicture) {
  otprint::PdfDocument document;
  std::string error;
  ASSERT_TRUE(document.Open(PdfFixture("three-pages.pdf"), error)) << error;
  constexpr uint32_t kRows = 37;
  for (int page = 0; page < document.Pages(); ++page) {
    otprint::PrintPicture whole;
    ASSERT_TRUE(document.Render(page, 144, whole, error)) << error;
    std::vector<BYTE> banded;
    uint32_t next = 0, width = 0, height = 0;
    ASSERT_TRUE(document.RenderBands(
        page, 144, kRows,
        [&](const otprint::PdfDocument::Band& band) {
          EXPECT_EQ(band.top, next);
          EXPECT_LE(band.rows, kRows);
          width = band.pageWidth;
          height = band.pageHeight;
          banded.resize(size_t{width} * height * 4);
          for (uint32_t y = 0; y < band.rows && band.top + y < height; ++y)
            std::copy(band.pixels + y * band.stride, band.pixels + y * band.stride + size_t{width} * 4,
                      banded.begin() + static_cast<ptrdiff_t>((band.top + y) * size_t{width} * 4));
          next = band.top + band.rows;
          return true;
        },
        error))
        << error;
    ASSERT_EQ(width, whole.width) << page;
    ASSERT_EQ(height, whole.height) << page;
    EXPECT_EQ(next, height);
    size_t differing = 0;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          differing += banded[(size_t{y} * width + x) * 4 + c] != whole.pixels[(size_t{y} * width + x) * 4 + c];
    }
    EXPECT_EQ(differing, 0u) << page;
  }
  // A drawing step that fails ends the page.
  int calls = 0;
  EXPECT_FALSE(document.RenderBands(0, 144, kRows, [&](const otprint::PdfDocument::Band&) { return ++calls < 2; },
                                    error));
  EXPECT_EQ(calls, 2);
}

TEST(PrintPdf, EncryptedDamagedAndOtherFilesAreRefused) {
  ottest::ScopedMachineRoot root;
  std::ifstream in(PdfFixture("three-pages.pdf"), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string cut = root.Path() + "/cut.pdf";
  std::ofstream(cut, std::ios::binary) << whole.substr(0, 40);
  struct Case {
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {PdfFixture("encrypted.pdf"), "is an encrypted PDF document"},
      {cut, "damaged"},
      {root.Path() + "/missing.pdf", "cannot be read"},
  };
  for (const Case& c : cases) {
    otprint::PdfDocument document;
    std::string error;
    EXPECT_FALSE(document.Open(c.path, error)) << c.path;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.path << ": " << error;
    EXPECT_EQ(document.Pages(), 0);
  }
  EXPECT_FALSE(otprint::IsPdfFile(ottest::SourceDir() + "/testdata/otprint/transparent-16x16.png"));
}

}  // namespace
