// `otprint watermark show` as a new user tries it on the LaserOffice 3200
// PS: the PostScript page renders in the PostScript interpreter with the
// watermark where its record puts it, the preview's picture shows it at the
// same place, and the PCL XL bytes read back to the same paths.

#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tests/support/PclXlReader.h"
#include "tests/support/PostScriptRender.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  void Add(int x, int y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
  }
};

// Pixels darker than light grey; rgb rows top to bottom.
InkBox InkOf(const std::vector<uint8_t>& rgb, int width, int height) {
  InkBox box;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      if (p[0] + p[1] + p[2] < 3 * 200) box.Add(x, y);
    }
  return box;
}

bool ReadPng(const std::string& path, std::vector<uint8_t>& rgb, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The points of the PostScript paths, in the reader's kinds.
std::vector<std::vector<ottest::PclXlPoint>> PostScriptPaths(const std::string& text) {
  std::vector<std::vector<ottest::PclXlPoint>> paths;
  std::istringstream in(text);
  std::vector<int> numbers;
  std::string word;
  while (in >> word) {
    if (word == "newpath") {
      paths.emplace_back();
    } else if (word == "moveto" || word == "lineto") {
      paths.back().push_back({word == "moveto" ? 'm' : 'l', numbers.at(numbers.size() - 2), numbers.back()});
    } else if (word == "curveto") {
      for (size_t i = numbers.size() - 6; i < numbers.size(); i += 2)
        paths.back().push_back({'c', numbers[i], numbers[i + 1]});
    } else if (!word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-')) {
      numbers.push_back(std::atoi(word.c_str()));
      continue;
    }
    numbers.clear();
  }
  return paths;
}

class WatermarkShowTest : public ottest::OtprintProgramTest {
 protected:
  void SetUp() override {
    ottest::OtprintProgramTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 PS\"").status, 0);
  }
  std::string File(const char* name) const { return (std::filesystem::path(m_root.Path()) / name).string(); }
};

TEST_F(WatermarkShowTest, APredefinedWatermarkDrawnAsPostScriptAPictureAndPclXl) {
  ASSERT_EQ(Run("watermark show Confidential --format ps -o " + File("c.ps")).status, 0);
  ASSERT_EQ(Run("watermark show Confidential --format png -o " + File("c.png")).status, 0);
  const auto pclxl = Run("watermark show Confidential --format pclxl");
  ASSERT_EQ(pclxl.status, 0) << pclxl.err;

  // The interpreter renders the page without an error, at the screen's scale.
  std::vector<ottest::RenderedPage> pages;
  std::string error;
  const std::string folder = File("render");
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(ottest::RenderPostScript(File("c.ps"), 96, folder, pages, error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  const ottest::RenderedPage& page = pages[0];
  EXPECT_EQ(page.width, 816);  // Letter at 96 dpi
  EXPECT_EQ(page.height, 1056);
  const InkBox printed = InkOf(page.rgb, page.width, page.height);
  ASSERT_GT(printed.right, printed.left);
  // Turned 45 degrees about the printable area's centre (the page's: Letter
  // with even margins): the middle of the ink's extent along the text and
  // across it lies within a millimetre of it.
  double uMin = 1e9, uMax = -1e9, vMin = 1e9, vMax = -1e9;
  const double half = std::sqrt(0.5);
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[0] + p[1] + p[2] >= 3 * 200) continue;
      const double X = x + 0.5, Y = -(y + 0.5);
      const double u = (X + Y) * half, v = (Y - X) * half;
      uMin = std::min(uMin, u), uMax = std::max(uMax, u), vMin = std::min(vMin, v), vMax = std::max(vMax, v);
    }
  const double u = (uMin + uMax) / 2, v = (vMin + vMax) / 2;
  const double millimetre = 96 / 25.4;
  EXPECT_NEAR((u - v) * half, page.width / 2.0, millimetre);
  EXPECT_NEAR(-(u + v) * half, page.height / 2.0, millimetre);
  const auto inkIn = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += page.At(x, y)[0] + page.At(x, y)[1] + page.At(x, y)[2] < 3 * 200;
    return n;
  };
  const int midX = (printed.left + printed.right) / 2, midY = (printed.top + printed.bottom) / 2;
  EXPECT_GT(inkIn(midX, printed.top, printed.right, midY), 4 * inkIn(printed.left, printed.top, midX, midY));
  EXPECT_GT(inkIn(printed.left, midY, midX, printed.bottom), 4 * inkIn(midX, midY, printed.right, printed.bottom));
  const double w = printed.right - printed.left, h = printed.bottom - printed.top;
  EXPECT_NEAR(w / h, 1.0, 0.15);
  EXPECT_GT(w, 40);

  // The preview's picture: the same ink box within a pixel.
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  ASSERT_TRUE(ReadPng(File("c.png"), rgb, width, height));
  EXPECT_EQ(width, page.width);
  EXPECT_EQ(height, page.height);
  const InkBox shown = InkOf(rgb, width, height);
  EXPECT_NEAR(shown.left, printed.left, 1);
  EXPECT_NEAR(shown.top, printed.top, 1);
  EXPECT_NEAR(shown.right, printed.right, 1);
  EXPECT_NEAR(shown.bottom, printed.bottom, 1);

  // PCL XL: the same paths, point for point, each filled in the colour and
  // outlined 2 units wide.
  std::vector<ottest::PclXlPath> paths;
  ASSERT_TRUE(ottest::ReadPclXlPaths(std::vector<uint8_t>(pclxl.out.begin(), pclxl.out.end()), paths, error)) << error;
  const std::vector<uint8_t> ps = ReadBytes(File("c.ps"));
  const auto expected = PostScriptPaths(std::string(ps.begin(), ps.end()));
  ASSERT_EQ(paths.size(), expected.size());
  ASSERT_FALSE(paths.empty());
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i].penWidth, 2);
    EXPECT_FALSE(paths[i].nullBrush);
    ASSERT_EQ(paths[i].points.size(), expected[i].size()) << i;
    for (size_t k = 0; k < expected[i].size(); ++k) {
      EXPECT_EQ(paths[i].points[k].kind, expected[i][k].kind) << i << "/" << k;
      EXPECT_EQ(paths[i].points[k].x, expected[i][k].x) << i << "/" << k;
      EXPECT_EQ(paths[i].points[k].y, expected[i][k].y) << i << "/" << k;
    }
  }

  // Nothing was changed: no watermark is selected.
  EXPECT_NE(Run("watermark list").out.find("No watermark is selected."), std::string::npos);
  const auto current = Run("watermark show");
  EXPECT_NE(current.status, 0);
  EXPECT_NE(current.err.find("no watermark is selected"), std::string::npos);
  const auto unknown = Run("watermark show Nope --format ps");
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.err.find("there is no watermark \"Nope\""), std::string::npos);
  const auto format = Run("watermark show Confidential --format jpeg");
  EXPECT_EQ(format.status, 2);
  EXPECT_NE(format.err.find("--format is png, ps or pclxl"), std::string::npos);

  // The user's own logo, tiled at half size and density 40: within the
  // pixel budget, and lighter by the density.
  const std::string logo = pal::MapPath("C:\\Logos\\wmlogo.bmp");
  std::filesystem::create_directories(std::filesystem::path(logo).parent_path());
  std::filesystem::copy_file(ottest::SourceDir() + "/samples/wmlogo.bmp", logo);
  ASSERT_EQ(Run("set wmType=Bitmap " + ottest::ShellQuote("wmBitmap=C:\\Logos\\wmlogo.bmp") +
                " wmScale=50 wmDensity=40 wmRepeatOnWholePage=On")
                .status,
            0);
  ASSERT_EQ(Run("watermark save Logo").status, 0);
  const auto tiled = Run("watermark show --format ps -o " + File("logo.ps"));
  ASSERT_EQ(tiled.status, 0) << tiled.err;
  const std::vector<uint8_t> logoPs = ReadBytes(File("logo.ps"));
  const std::string text(logoPs.begin(), logoPs.end());
  size_t images = 0, pixels = 0;
  for (size_t at = text.find("/imageHeight "); at != std::string::npos; at = text.find("/imageHeight ", at + 1)) {
    const size_t high = std::strtoul(text.c_str() + at + 13, nullptr, 10);
    const size_t wide = std::strtoul(text.c_str() + text.find("/imageWidth ", at) + 12, nullptr, 10);
    ++images;
    pixels += high * wide;
  }
  EXPECT_GT(images, 20u);  // a 64-pixel logo at 72 dpi, half size, over a Letter page
  EXPECT_LE(pixels, 13791008u);
  pages.clear();
  ASSERT_TRUE(ottest::RenderPostScript(File("logo.ps"), 96, folder, pages, error)) << error;
  ASSERT_EQ(pages.size(), 1u);
  // The logo's blue (40, 60, 160) moved 60 % towards white.
  int darkest = 255 * 3, blue = 0;
  for (size_t i = 0; i + 2 < pages[0].rgb.size(); i += 3) {
    const uint8_t* p = pages[0].rgb.data() + i;
    darkest = std::min(darkest, p[0] + p[1] + p[2]);
    blue += std::abs(p[0] - 169) <= 2 && std::abs(p[1] - 177) <= 2 && std::abs(p[2] - 217) <= 2;
  }
  EXPECT_GE(darkest, 169 + 177 + 217 - 6);
  EXPECT_GT(blue, 1000);
}

}  // namespace

namespace {

// A bitmap named by a FIFO (or a device) is no picture: showing the
// watermark and printing with it end at once, the picture left out,
// instead of waiting for ever for a writer.
TEST_F(WatermarkShowTest, ABitmapNamedByAFifoHoldsNothingUp) {
  const std::string pipe = pal::MapPath("C:\\Logos\\pipe.bmp");
  std::filesystem::create_directories(std::filesystem::path(pipe).parent_path());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  ASSERT_EQ(Run("set wmType=Bitmap " + ottest::ShellQuote("wmBitmap=C:\\Logos\\pipe.bmp")).status, 0);
  ASSERT_EQ(Run("watermark save Pipe").status, 0);
  ASSERT_EQ(Run("watermark select Pipe").status, 0);
  const auto shown = Run("watermark show --format ps -o " + File("pipe.ps"));
  EXPECT_NE(shown.status, -1) << shown.err;
  const auto printed = Run("print -o " + File("pipe.rzl") + " " +
                           ottest::ShellQuote(ottest::SourceDir() + "/testdata/rzl/images/direct-8x4.png"));
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(File("pipe.rzl")));
}

}  // namespace
