// A picture's pixels as the PNG data URL the HTML pages embed, and the
// image element that shows it with the bitmap ids it drew.

#include "tools/otprint/SheetPictures.h"

#include <gtest/gtest.h>

#include <png.h>

#include <sstream>
#include <vector>

#include <winspool.h>
#include "pf/common/Scramble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Properties.h"
#include "tools/otprint/PropertiesHtml.h"

namespace {

// 22 characters; `sizeof` counts the terminator too, hence the "- 1" where the prefix is cut off.
constexpr char kPrefix[] = "data:image/png;base64,";

// Base64 text is longer than the bytes it stands for, so a buffer of the text's size is large
// enough; `written` then cuts it to the real length.
std::vector<BYTE> DecodeBase64(const std::string& text) {
  std::vector<BYTE> bytes(text.size());
  int written = 0;
  EXPECT_EQ(Otpf::Base64Decode(text.c_str(), static_cast<int>(text.size()), bytes.data(), &written,
                               static_cast<int>(bytes.size())),
            0);
  bytes.resize(static_cast<size_t>(written));
  return bytes;
}

// Encodes a small raster, decodes it again with libpng and compares each pixel, which covers the
// PNG and the Base64 step together.
TEST(SheetPicturesTest, ThePixelsComeBackFromTheDataUrl) {
  pal::Raster raster;
  raster.width = 3;
  raster.height = 2;
  // Width and height differ so that swapping them shows, and RGB(1, 2, 3) has three unequal
  // channels so that a wrong channel order shows.
  raster.pixels = {RGB(255, 0, 255), RGB(0, 0, 255), RGB(0, 160, 0), RGB(1, 2, 3), RGB(255, 255, 255), 0};
  const std::string url = otprint::PngDataUrl(raster);
  ASSERT_EQ(url.rfind(kPrefix, 0), 0u);
  const std::vector<BYTE> png = DecodeBase64(url.substr(sizeof kPrefix - 1));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  // Set after the read has begun, because beginning it fills in the file's own format; from here
  // on libpng converts to three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  ASSERT_EQ(image.width, 3u);
  ASSERT_EQ(image.height, 2u);
  std::vector<BYTE> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  // Three bytes a pixel, rows from the top: pixel 3, the first of the second row, is in bytes 9 to
  // 11.
  for (size_t i = 0; i < raster.pixels.size(); ++i)
    EXPECT_EQ(RGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]), raster.pixels[i]) << i;
}

// Both rasters lack pixels for a picture: the first has none at all, the second has one where its
// size asks for four.
TEST(SheetPicturesTest, NoPixelsGiveNoUrl) {
  pal::Raster raster;
  EXPECT_TRUE(otprint::PngDataUrl(raster).empty());
  raster.width = 2;
  raster.height = 2;
  raster.pixels = {0};  // fewer than the size says
  EXPECT_TRUE(otprint::PngDataUrl(raster).empty());
}

// The view is built by hand, so neither a printer nor a window takes part and just the HTML writer
// is tested.
TEST(SheetPicturesTest, APageShowsAPictureAsAnImageWithItsBitmaps) {
  otprint::SheetView view;
  view.caption = "Sheet";
  otprint::TabView tab;
  tab.title = "Layout";
  otprint::ControlView picture;
  picture.type = "static";
  picture.id = 2514;
  picture.rect = RECT{10, 10, 60, 40};
  picture.bitmaps = {40300, 24010};
  // The payload need not be a real image: the test looks for it unchanged in the `src` attribute.
  picture.picture = std::string(kPrefix) + "AAAA";
  tab.controls.push_back(picture);
  view.tabs.push_back(tab);
  const std::string html = otprint::TabPageHtml(view, 0);
  // The ids appear twice in drawing order, for a reader in `alt` and for scripts in
  // `data-bitmaps`.
  EXPECT_NE(html.find("<img class=\"picture\" alt=\"bitmaps 40300 24010\" data-bitmaps=\"40300 24010\" src=\"" +
                      std::string(kPrefix) + "AAAA\">"),
            std::string::npos)
      << html;
}

class SheetPictureLayersTest : public ottest::MachineRootTest {};

// Looks for the id on the named tab, so the same id on another tab cannot be taken for it. The
// pointer leads into `view` and is good as long as that is.
const otprint::ControlView* ControlOf(const otprint::SheetView& view, const std::string& tab, int id) {
  for (const otprint::TabView& page : view.tabs)
    if (page.title == tab)
      for (const otprint::ControlView& control : page.controls)
        if (control.id == id) return &control;
  return nullptr;
}

// The sample's finishing preview (2-sided on long edges, one portrait page
// a sheet, colour) lists its layers where its paint put them; a plain
// picture lists its one bitmap at the corner.
TEST_F(SheetPictureLayersTest, AComposedPictureListsItsLayersInDrawingOrder) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("Office"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("Office"), PRINTER_ALL_ACCESS);
  std::string error;
  otprint::SheetView view;
  ASSERT_TRUE(otprint::ShowProperties(printer.Get(), otprint::PropertiesScope::User, view, error)) << error;
  const otprint::ControlView* preview = ControlOf(view, "Tray/Output", 5801);
  ASSERT_NE(preview, nullptr);
  // Each entry is a bitmap id with its x and y. The order counts, since a later bitmap is drawn
  // over an earlier one: 23303 and 23427 share the position 104, 24.
  const std::vector<pal::PlacedBitmap> expected = {{23301, 95, 15},  {23303, 104, 24}, {23427, 104, 24},
                                                   {23503, 140, 7},  {23679, 145, 16}, {23796, 156, 7},
                                                   {24157, 2, 0},    {24166, 2, 32}};
  EXPECT_EQ(preview->layers, expected);
  // The list of layers and the composed pixels come from separate calls after the paint, so each
  // is checked.
  EXPECT_FALSE(preview->picture.empty());
  const otprint::ControlView* summary = ControlOf(view, "Paper/Output", 5803);
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->layers, (std::vector<pal::PlacedBitmap>{{10022, 0, 0}}));  // copies collated
  std::ostringstream json;
  otprint::WriteSheetJson(json, view);
  // The first two layers are enough to show that the JSON keeps the order and the names of the
  // fields.
  EXPECT_NE(json.str().find("\"layers\": [{\"id\": 23301, \"x\": 95, \"y\": 15}, {\"id\": 23303, \"x\": 104, "
                            "\"y\": 24}"),
            std::string::npos);
}

}  // namespace
