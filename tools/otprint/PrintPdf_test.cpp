// PDF documents as `otprint print` reads them: pages rendered at a
// resolution, a bound on the picture, and refusals that say why.

#include "tools/otprint/PrintPdf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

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
