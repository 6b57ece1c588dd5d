// Watermarks on printed pages, tried as a new user tries them: a fresh
// sample MultiOffice 4500, `otprint watermark select` or `otprint set`,
// `otprint print` of two blank pictures, and each page read back as the
// device reads it: the watermark's characters lie where it belongs.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <png.h>

#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tools/otrzl/RzlRead.h"

namespace {

namespace fs = std::filesystem;

// The characters each page places (the printer's own font: the job names
// each character and its place, which the device draws), in device pixels.
struct PlacedPage {
  std::vector<std::pair<double, double>> glyphs;
  double width = 0, height = 0;  // the printable area the placing counts in
};

std::vector<PlacedPage> ReadPlacedCharacters(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  std::vector<otrzl::Item> items;
  std::string error;
  EXPECT_TRUE(otrzl::ReadAll(data, items, error)) << error;
  std::vector<PlacedPage> pages;
  for (const otrzl::Item& item : items) {
    if (item.kind != otrzl::Item::Kind::Operator) continue;
    // Ec: a page of the paper's size in millimetres; at 600 dpi, less the
    // printable area's margins of 11.9 points a side.
    if (std::string(item.code) == "Ec" && item.values.size() >= 5) {
      PlacedPage page;
      page.width = item.values[3].number / 25.4 * 600 - 2 * 11.9055 / 72 * 600;
      page.height = item.values[4].number / 25.4 * 600 - 2 * 11.9055 / 72 * 600;
      pages.push_back(page);
    }
    if (std::string(item.code) == "DC" && item.values.size() >= 2 && !pages.empty())
      pages.back().glyphs.emplace_back(item.values[0].number, item.values[1].number);
  }
  return pages;
}

// A white picture of 64 x 64 pixels.
void WriteWhitePng(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, 64, 64, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(64 * 3, 255);
  for (int y = 0; y < 64; ++y) png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

class StampedPages : public ottest::MachineRootTest {
 protected:
  ottest::ProgramResult Run(const std::string& root, const std::string& args) {
    return ottest::RunOtprint(args, root, m_root.Path() + "/stderr.txt");
  }
  // The commands run on the test's printer (installed on first use), two
  // white pages printed; the characters each page places.
  std::vector<PlacedPage> PrintTwoWhitePages(const std::string& name, const std::vector<std::string>& commands) {
    const std::string root = m_root.Path() + "/printer";
    if (!fs::exists(root)) {
      fs::create_directories(root);
      EXPECT_EQ(Run(root, "install").status, 0);
    }
    for (const std::string& command : commands) {
      const ottest::ProgramResult done = Run(root, command);
      EXPECT_EQ(done.status, 0) << command << "\n" << done.out << done.err;
    }
    const std::string white = root + "/white.png";
    WriteWhitePng(white);
    const std::string job = root + "/" + name + ".prn";
    const ottest::ProgramResult printed =
        Run(root, "print " + ottest::ShellQuote(white) + " " + ottest::ShellQuote(white) + " -o " +
                      ottest::ShellQuote(job));
    EXPECT_EQ(printed.status, 0) << printed.err;
    return ReadPlacedCharacters(job);
  }
};

TEST_F(StampedPages, ChosenWatermarkPrintsOnEveryPage) {
  // Without a watermark the white pages place no character.
  const std::vector<PlacedPage> plain = PrintTwoWhitePages("plain", {});
  ASSERT_EQ(plain.size(), 2u);
  for (const PlacedPage& page : plain) EXPECT_TRUE(page.glyphs.empty());

  const std::vector<PlacedPage> pages = PrintTwoWhitePages("confidential", {"watermark select Confidential"});
  ASSERT_EQ(pages.size(), 2u);
  for (const PlacedPage& page : pages) {
    // "CONFIDENTIAL" once, up to the right at 45 degrees, centred on the
    // printable area.
    ASSERT_EQ(page.glyphs.size(), 12u);
    double cx = 0, cy = 0;
    for (const auto& [x, y] : page.glyphs) cx += x / 12, cy += y / 12;
    EXPECT_NEAR(cx, page.width / 2, page.width * 0.05);
    EXPECT_NEAR(cy, page.height / 2, page.height * 0.05);
    const double dx = page.glyphs.back().first - page.glyphs.front().first;
    const double dy = page.glyphs.back().second - page.glyphs.front().second;
    EXPECT_GT(dx, 0);
    EXPECT_NEAR(-dy / dx, 1.0, 0.02);
  }

  // Repeated over the whole page: copy after copy, each moved by the
  // renderer's paper offset to its place.
  const std::vector<PlacedPage> tiled = PrintTwoWhitePages("tiled", {"set wmRepeatOnWholePage=On"});
  ASSERT_EQ(tiled.size(), 2u);
  for (const PlacedPage& page : tiled) {
    EXPECT_GT(page.glyphs.size(), 24u);
    EXPECT_EQ(page.glyphs.size() % 12, 0u);
  }
}

}  // namespace
