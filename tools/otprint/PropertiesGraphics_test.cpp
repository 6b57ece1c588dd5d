// The graphics tab's dialogs of the sample MultiOffice 4500 through
// `otprint properties --html`, as a person looks at them: the density
// indicator is drawn in the chosen toner's shades up to each row's
// density, the image-type preview shows the picture of the settings, and
// the image-settings preview is recoloured by the lightness typed into the
// dialog.

#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pf/common/Scramble.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesGraphicsTest : public ottest::OtprintProgramTest {
 protected:
  // The first dialog's page after the actions, as `--html` writes it.
  std::string DialogPage(const std::string& root, const std::string& actions) {
    const std::filesystem::path pages = m_host / (root + "-pages");
    const auto done = Run(root, "properties " + actions + " --html " + pages.string());
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    return Page(root, "dialog-1.html");
  }
  std::string Page(const std::string& root, const std::string& name) {
    std::ifstream in(m_host / (root + "-pages") / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The tab page that shows the control, among the pages `--html` wrote.
  std::string TabPageWith(const std::string& root, const std::string& needle) {
    for (int tab = 1; tab <= 20; ++tab) {
      const std::string page = Page(root, "tab-" + std::to_string(tab) + ".html");
      if (page.find(needle) != std::string::npos) return page;
    }
    return std::string();
  }
  // The colours of the picture whose image names these bitmaps ("" for a
  // picture drawn from none).
  static std::set<COLORREF> PictureColours(const std::string& page, const std::string& bitmaps) {
    const std::string key = "data-bitmaps=\"" + bitmaps + "\" src=\"data:image/png;base64,";
    const size_t at = page.find(key);
    if (at == std::string::npos) return {};
    const size_t from = at + key.size();
    const std::string text = page.substr(from, page.find('"', from) - from);
    std::vector<BYTE> png(text.size());
    int written = 0;
    if (Otpf::Base64Decode(text.c_str(), static_cast<int>(text.size()), png.data(), &written,
                           static_cast<int>(png.size())) != 0)
      return {};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), static_cast<size_t>(written))) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<BYTE> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    std::set<COLORREF> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert(RGB(rgb[i], rgb[i + 1], rgb[i + 2]));
    return colours;
  }
};

// At the densities' default 0 every row is filled from M3 to Standard, in
// the three shades of magenta; the low density typed into its box is
// saved.
TEST_F(PropertiesGraphicsTest, TheDensityIndicatorIsDrawnInTheTonersShades) {
  const std::string root = CopyOfInstalled("density");
  const std::string page = DialogPage(root,
                                      "--do \"Graphics/Density...=click\" --do \"Toner colour=Magenta\" "
                                      "--do \"Low=3\" --do ok");
  const std::set<COLORREF> colours = PictureColours(page, "");
  ASSERT_FALSE(colours.empty()) << page;
  for (const COLORREF shade : {COLORREF{0xF9A4F9}, COLORREF{0xFF00FF}, COLORREF{0xCD1ECD}, RGB(255, 255, 255)})
    EXPECT_EQ(colours.count(shade), 1u) << std::hex << shade;
  // No cyan shade: the indicator follows the toner colour chosen.
  EXPECT_EQ(colours.count(COLORREF{0xFFFF00}), 0u);
  EXPECT_EQ(UserValues(root, {"LowDensity_Magenta", "LowDensity_Cyan"}), (std::vector<std::string>{"3", "0"}));
}

// The graphics tab shows the image-type preview of the settings: at first
// that of a colour print of the standard image type and quality; a setting
// whose option names no picture (image type "Off") still shows the grey
// preview of a grey print, from the layout's modules.
TEST_F(PropertiesGraphicsTest, TheImageTypePreviewIsDrawn) {
  const std::string colour = CopyOfInstalled("colour");
  const std::string grey = CopyOfInstalled("grey");
  ASSERT_EQ(Run(grey, "set ImageType=Off OutputColor=Gray").status, 0);
  for (const auto& [root, picture] : {std::pair{colour, "59063"}, std::pair{grey, "59029"}}) {
    SCOPED_TRACE(root);
    const auto done = Run(root, "properties --html " + (m_host / (root + "-pages")).string());
    ASSERT_EQ(done.status, 0) << done.out << done.err;
    const std::string bitmaps = std::string("data-bitmaps=\"") + picture + "\"";
    EXPECT_GT(PictureColours(TabPageWith(root, bitmaps), picture).size(), 2u) << "the preview is drawn";
  }
}

// The preview's text lines (its palette entry 98, dark blue) come out
// lighter by half the lightness. The preview recolours its picture itself,
// so its image names no module bitmap.
TEST_F(PropertiesGraphicsTest, TheImageSettingsPreviewFollowsTheLightness) {
  const std::set<COLORREF> before = PictureColours(
      DialogPage(CopyOfInstalled("plain"), "--do \"Graphics/Image settings...=click\" --do ok"), "");
  const std::set<COLORREF> after = PictureColours(
      DialogPage(CopyOfInstalled("light"), "--do \"Graphics/Image settings...=click\" --do \"Lightness=100\" --do ok"),
      "");
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(before.count(RGB(0, 0, 40)), 1u);
  EXPECT_EQ(after.count(RGB(0, 0, 40)), 0u);
  EXPECT_EQ(after.count(RGB(50, 50, 90)), 1u);
}

}  // namespace
