// The pictures of the colour, density and image-settings pages over the
// controls' data-manager double: the image-type picture for each page
// language and setting, the density cells and the recoloured preview,
// checked by their pixels.

#include "ui/tabs/GraphicsPreviews.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pal/gdi32/raster.h"
#include "ui/controls/ControlsTestSupport.h"

namespace graphicspreviewtest {

// Gives the tests a page window and two linked doubles: option strings live in m_manager, while
// numbers and the control layout live in m_data. Tests change these maps directly and then build
// the control they examine.
class GraphicsPreviewTest : public ottest::ControlsTest {
 protected:
  void SetUp() override {
    ottest::ControlsTest::SetUp();
    m_page = CreateWindowExW(0, W("Static"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  }
  // The page goes before the base fixture is torn down, the reverse of SetUp; destroying it also
  // destroys the children made by Child.
  void TearDown() override {
    DestroyWindow(m_page);
    ottest::ControlsTest::TearDown();
  }
  // Positions are relative to the page's client area. The id travels in the menu parameter, as
  // Windows expects for child windows, and is what a layout entry refers to.
  HWND Child(const WCHAR* kind, int id, int x, int y, int width, int height) {
    return CreateWindowExW(0, kind, W(""), WS_CHILD | WS_VISIBLE, x, y, width, height, m_page,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  void Set(const char* feature, const char* option) { m_manager.options[feature] = option; }

  ottest::FakeDeviceModelMgr m_manager;
  // Takes the address of m_manager, so it has to be declared after it.
  ottest::ControlsDataMgr m_data{&m_manager};
  HWND m_page = nullptr;
};

// The picture follows the page language's table: grey pictures by quality
// alone, colour by image type or, in the expert mode of PostScript, by the
// colour correction; the adjustment modes of the other languages have one
// picture whatever the quality; a language without pictures shows none.
TEST_F(GraphicsPreviewTest, TheImageTypePictureFollowsTheSettings) {
  struct Row {
    const char* language;
    const char* color;
    const char* mode;        // GraphicsMode
    const char* correction;  // RGBColorCorrection
    const char* adjustment;  // ImageAdjustmentMode
    const char* type;        // ImageType
    const char* quality;
    UINT picture;
  };
  // Many rows set options that must not matter. The first PCL colour row has Expert and
  // Saturation, yet its key is 8 | 128 | 1 = 137 and its picture 59066, because only PostScript
  // reads those two. The PostScript row with Saturation at HalfSpeed has key 204 and picture
  // 59049.
  const Row rows[] = {
      {"PS", "Gray", "Expert", "Saturation", "CMSAdjustment", "Photo", "HighResolution", 59030},
      {"RZL", "Gray", "Expert", "Saturation", "CMSAdjustment", "Photo", "HighResolution", 59030},
      {"PCL", "Gray", "General", "Perceptual", "Recommended", "Photo", "HighResolution", 59030},
      {"PS", "Auto", "Expert", "Saturation", "Recommended", "Photo", "HalfSpeed", 59049},
      {"PS", "Auto", "General", "Saturation", "Recommended", "Photo", "HighSpeed", 59032},
      {"PS", "Auto", "General", "Perceptual", "Recommended", "Standard", "HighQuality", 59028},
      {"RZL", "Auto", "General", "Perceptual", "CMSAdjustment", "Photo", "HighSpeed", 59053},
      {"RZL", "Auto", "General", "Perceptual", "CMSAdjustment", "Photo", "HalfSpeed", 59053},
      {"RZL", "Auto", "General", "Perceptual", "ICMAdjustment", "Web", "HighSpeed", 59054},
      {"PCL", "Auto", "Expert", "Saturation", "Recommended", "Photo", "HighSpeed", 59066},
      {"PCL", "Auto", "General", "Perceptual", "Recommended", "Standard", "HighResolution", 59065},
      {"PDF", "Auto", "General", "Perceptual", "Recommended", "Photo", "HighSpeed", 0},
  };
  // Each row sets all seven features, so nothing carries over from the row before. The preview is
  // built after them because its constructor reads PDLKind to choose the picture column.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.language) + " " + row.color + " " + row.mode + " " + row.adjustment + " " +
                 row.type + " " + row.quality);
    Set("PDLKind", row.language);
    Set("OutputColor", row.color);
    Set("GraphicsMode", row.mode);
    Set("RGBColorCorrection", row.correction);
    Set("ImageAdjustmentMode", row.adjustment);
    Set("ImageType", row.type);
    Set("ImageQuality", row.quality);
    Otpf::CBitmapCtrl_ImageTypePreview preview(nullptr, &m_data, m_page, "BMP_T009_ImageTypePreview");
    EXPECT_EQ(preview.GetBitmapId(), row.picture);
  }
}

// Calls the key functions directly, so both can be checked on one object whatever PDLKind says.
// Options are read again on each call, which lets the test change them between the checks.
TEST_F(GraphicsPreviewTest, ImageTypeKeysCountUnreadableFeaturesAsZero) {
  Set("PDLKind", "PS");
  Set("OutputColor", "Auto");
  Set("GraphicsMode", "Expert");
  Set("RGBColorCorrection", "Saturation");
  Set("ImageQuality", "HalfSpeed");
  Otpf::CBitmapCtrl_ImageTypePreview preview(nullptr, &m_data, m_page, "BMP_T009_ImageTypePreview");
  EXPECT_EQ(preview.ComputeKeyPS(), 8 | 192 | 4);
  // With the option gone, the correction adds 0 and the key falls from 204 to 196.
  m_manager.options.erase("RGBColorCorrection");
  EXPECT_EQ(preview.ComputeKeyPS(), 192 | 4);
  Set("ImageAdjustmentMode", "CMSAdjustment");
  // 512 | 128: the HalfSpeed set above would add 4, but an adjustment mode drops the quality.
  // OutputColor has to be Auto, since grey output would return the quality alone.
  EXPECT_EQ(preview.ComputeKeyRZL(), 640);
}

// The density indicator: a row at -3 fills only its M3 cell, at 0 the
// cells M3 to Standard, at +3 all seven, in the target colour's shade of
// the row; the rest stay white, every cell outlined in black.
class DensityIndicatorTest : public GraphicsPreviewTest {
 protected:
  static constexpr int kIndicatorId = 3000;
  // Builds the indicator and its 21 placeholders as sibling children of the page, each with a
  // layout entry that ties the name the control looks up to a window id.
  void SetUp() override {
    GraphicsPreviewTest::SetUp();
    m_manager.AddFeature("TargetColor", {"Magenta", "Cyan", "Yellow", "Black"});
    m_data.layout["BMP_D023_INDICATOR"] = {0, "TargetColor", kIndicatorId, 0, "", 0};
    m_indicator = Child(W("Static"), kIndicatorId, 20, 20, 200, 60);
    const char* rows[] = {"Low", "Mid", "High"};
    const char* columns[] = {"M3", "M2", "M1", "Standard", "P1", "P2", "P3"};
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 7; ++column) {
        // Ten ids per row leave room for seven columns, so the ids 3100 to 3126 never collide with
        // each other or with the indicator's 3000.
        const int id = 3100 + row * 10 + column;
        m_data.layout[std::string("BMP_D023_") + rows[row] + "_" + columns[column]] = {0, "", static_cast<UINT32>(id),
                                                                                        0, "", 0};
        // Cells are 16 by 14 pixels in steps of 20 and 18, which leaves gaps of 4 pixels. The last
        // one ends at 166, 75 on the page, inside the indicator's area of 20, 20 to 220, 80.
        Child(W("Static"), id, 30 + column * 20, 25 + row * 18, 16, 14);
      }
  }
  HWND m_indicator = nullptr;
};

// Reads the memory bitmap itself, so the result does not depend on a paint message. The three
// densities cover both ends of the range and its middle.
TEST_F(DensityIndicatorTest, EachRowIsFilledUpToItsDensity) {
  Set("TargetColor", "Magenta");
  m_data.numbers["LowDensity_Magenta"] = -3;
  m_data.numbers["MiddleDensity_Magenta"] = 0;
  m_data.numbers["HighDensity_Magenta"] = 3;
  m_data.numbers["LowDensity_Cyan"] = 3;  // another colour's settings are not shown
  Otpf::CBitmapCtrl_Indicator indicator(nullptr, &m_data, m_page, "BMP_D023_INDICATOR");
  indicator.Create(nullptr);
  indicator.Init();
  pal::Raster pixels;
  ASSERT_TRUE(pal::BitmapRaster(indicator.GetMemoryBitmap(), pixels));
  // The last filled column is the density plus 3.
  const int filledTo[] = {0, 3, 6};
  const COLORREF shades[] = {0xF9A4F9, 0xFF00FF, 0xCD1ECD};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 7; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
      const RECT& cell = indicator.GetCell(row * 7 + column);
      // The placeholder's rectangle in the indicator's own coordinates.
      EXPECT_EQ(cell.left, 10 + column * 20);
      // The indicator stands at 20, 20 and the first placeholder at 30, 25 on the page, which
      // gives 10, 5 once mapped.
      EXPECT_EQ(cell.top, 5 + row * 18);
      // The centre is clear of the one-pixel outline, which the check of the corner covers
      // separately.
      const COLORREF inside = pixels.At((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
      EXPECT_EQ(inside, column <= filledTo[row] ? shades[row] : RGB(255, 255, 255));
      EXPECT_EQ(pixels.At(cell.left, cell.top), RGB(0, 0, 0));
    }
  // Between the cells the indicator is white.
  EXPECT_EQ(pixels.At(2, 2), RGB(255, 255, 255));
}

// Orange matches no table row, so the LowDensity_Yellow setting is the one read: density 1 fills
// columns 0 to 4, making P1 the last filled cell and P2 the first white one.
TEST_F(DensityIndicatorTest, ATargetColourOutsideTheTableShowsYellowAndAPaintShowsTheCells) {
  Set("TargetColor", "Orange");
  m_data.numbers["LowDensity_Yellow"] = 1;
  Otpf::CBitmapCtrl_Indicator indicator(nullptr, &m_data, m_page, "BMP_D023_INDICATOR");
  indicator.Create(nullptr);
  indicator.Init();
  // UpdateWindow delivers a pending WM_PAINT at once instead of leaving it to a message loop, so
  // the pixels below have passed through OnPaint.
  UpdateWindow(m_indicator);
  pal::Raster painted;
  ASSERT_TRUE(pal::LastPaintRaster(m_indicator, painted));
  const RECT& p1 = indicator.GetCell(4);
  const RECT& p2 = indicator.GetCell(5);
  EXPECT_EQ(painted.At((p1.left + p1.right) / 2, (p1.top + p1.bottom) / 2), COLORREF{0xA4F9F9});
  EXPECT_EQ(painted.At((p2.left + p2.right) / 2, (p2.top + p2.bottom) / 2), RGB(255, 255, 255));
}

// The image-settings preview recolours the entries of each element's range
// of its picture's colour table.
class ImageSettingsPreviewTest : public GraphicsPreviewTest {
 protected:
  // The three options are the neutral start for these tests: colour output, with one set of values
  // for the whole range. Tests override them as needed.
  void SetUp() override {
    GraphicsPreviewTest::SetUp();
    // Loaded as a data file, the library only serves its resources and none of its code runs.
    m_module = LoadLibraryExW(W("otdlgtest.dll"), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(m_module, nullptr);
    Set("ColorSwitch", "Color");
    Set("OutputColor", "Auto");
    Set("ElementSettingsMode", "All");
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there is no module to free.
    if (m_module != nullptr) FreeLibrary(m_module);
    GraphicsPreviewTest::TearDown();
  }
  // The top row of the 4 x 2 picture: entries 2, 3, 98 and 130.
  std::vector<COLORREF> TopRow(UINT id) {
    Otpf::CBitmapCtrl_ImageSettingsPreview preview(nullptr, &m_data, m_page, "BMP_D049_ImageSettingsPreview");
    HBITMAP picture = preview.LoadBitmapResource(m_module, id);
    // No picture and a picture of the wrong size both give fewer than four colours, so a
    // comparison with an expected row fails instead of reading outside the raster.
    if (picture == nullptr) return {};
    pal::Raster pixels;
    std::vector<COLORREF> row;
    if (pal::BitmapRaster(picture, pixels) && pixels.width == 4 && pixels.height == 2)
      for (LONG x = 0; x < 4; ++x) row.push_back(pixels.At(x, 0));
    // LoadBitmapResource hands the bitmap over, so each call has to delete its own.
    DeleteObject(picture);
    return row;
  }
  HMODULE m_module = nullptr;
};

// The four pixels probe the ranges: entries 2 and 3 belong to the image, 98 to the text, and 130
// lies beyond 127, so the last pixel stays red in every row. Lightness 100 adds 50 to each channel
// and -100 takes 50 away, so blue 50, 50, 200 becomes 0, 0, 150.
TEST_F(ImageSettingsPreviewTest, ThePictureIsRecolouredByTheElementsSettings) {
  const COLORREF red = RGB(200, 50, 50);
  const COLORREF grey = RGB(100, 100, 100);
  const COLORREF blue = RGB(50, 50, 200);
  struct Row {
    const char* title;
    const char* mode;
    const char* colorSwitch;
    const char* feature;
    LONG value;
    std::vector<COLORREF> top;
  };
  const Row rows[] = {
      {"all settings 0 leave the table", "All", "Color", "LightnessAll", 0, {red, grey, blue, red}},
      {"lighter by half of 100", "All", "Color", "LightnessAll", 100,
       {RGB(250, 100, 100), RGB(150, 150, 150), RGB(100, 100, 250), red}},
      {"the text element alone", "Separate", "Color", "LightnessText", -100, {red, grey, RGB(0, 0, 150), red}},
      {"the all element's setting is not used per element", "Separate", "Color", "LightnessAll", 100,
       {red, grey, blue, red}},
      {"mono greys the range even unchanged", "All", "Mono", "LightnessAll", 0,
       {RGB(99, 99, 99), grey, RGB(99, 99, 99), red}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.title);
    // Drops the number of the previous row; a feature without one has to count as 0 here.
    m_data.numbers.clear();
    Set("ElementSettingsMode", row.mode);
    Set("ColorSwitch", row.colorSwitch);
    m_data.numbers[row.feature] = row.value;
    EXPECT_EQ(TopRow(3103), row.top);
  }
}

// Covers the two ways out of the recolouring path: a null result for a resource that fails the
// size check, and the base class's loader for one without 256 colours.
TEST_F(ImageSettingsPreviewTest, AResourceCutShortShowsNoPicture) {
  EXPECT_TRUE(TopRow(3104).empty());
  // A picture without a 256-entry table comes as it is.
  Otpf::CBitmapCtrl_ImageSettingsPreview preview(nullptr, &m_data, m_page, "BMP_D049_ImageSettingsPreview");
  HBITMAP picture = preview.LoadBitmapResource(m_module, 3101);
  ASSERT_NE(picture, nullptr);
  BITMAP info{};
  ASSERT_EQ(GetObjectW(picture, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 100);
  DeleteObject(picture);
}

// Also checks that each element reads its own features and range. The numbers stay stored
// throughout; only what LoadElementSettings reports changes.
TEST_F(ImageSettingsPreviewTest, MonochromeSettingsDropTheSaturation) {
  m_data.numbers["SaturationAll"] = 100;
  m_data.numbers["LightnessImage"] = 20;
  m_data.numbers["ContrastText"] = -30;
  Otpf::CBitmapCtrl_ImageSettingsPreview preview(nullptr, &m_data, m_page, "BMP_D049_ImageSettingsPreview");
  EXPECT_EQ(preview.LoadElementSettings(Otpf::CBitmapCtrl_ImageSettingsPreview::kElementAll).saturation, 100);
  const auto image = preview.LoadElementSettings(Otpf::CBitmapCtrl_ImageSettingsPreview::kElementImage);
  EXPECT_EQ(image.first, 2);
  EXPECT_EQ(image.last, 97);
  EXPECT_EQ(image.lightness, 20);
  const auto text = preview.LoadElementSettings(Otpf::CBitmapCtrl_ImageSettingsPreview::kElementText);
  EXPECT_EQ(text.first, 98);
  EXPECT_EQ(text.last, 113);
  EXPECT_EQ(text.contrast, -30);
  // ColorSwitch is still Color, so this shows that OutputColor alone is enough to make the output
  // monochrome.
  Set("OutputColor", "Gray");
  EXPECT_EQ(preview.LoadElementSettings(Otpf::CBitmapCtrl_ImageSettingsPreview::kElementAll).saturation, 0);
}

// The colour matrix in 16.16: saturation -100 halves the colour's part
// (0.7 x 0.5 + 0.3), +100 doubles it (0.7 x 2 + 0.3); contrast -100 makes
// the luminance's weight 0.7 (0.7 + 0.3 x 0.7) and the offset 76.5 plus
// half the lightness.
TEST(ImageSettingsMatrixTest, TheMatrixFollowsLightnessSaturationAndContrast) {
  using Preview = Otpf::CBitmapCtrl_ImageSettingsPreview;
  struct Row {
    int lightness;
    int saturation;
    int contrast;
    double redFromRed;
    double offset;
  };
  // The values 500 and -300 lie outside -100 to 100 and have to act like the nearest limit: 500
  // adds 50 to the 76.5 of the contrast, giving 126.5, and -300 gives the same 0.65 as -100.
  const Row rows[] = {{0, -100, 0, 0.65, 0.0},    {0, 100, 0, 1.7, 0.0},      {0, 0, -100, 0.91, 76.5},
                      {50, 0, -100, 0.91, 101.5}, {500, 0, -100, 0.91, 126.5}, {0, -300, 0, 0.65, 0.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.lightness << " " << row.saturation << " " << row.contrast);
    const Preview::ColorMatrix matrix = Preview::BuildColorMatrix(row.lightness, row.saturation, row.contrast);
    // The tolerance of one unit in 65536 allows for the fraction that the conversion to fixed
    // point cuts off.
    EXPECT_NEAR(matrix.c[0][0], row.redFromRed * 65536, 1.0);
    for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(matrix.offset[channel], row.offset * 65536, 1.0);
  }
  // The weights of the luminance: contrast +100 and saturation 0 give
  // green from red 0.3 (1.3 - 1).
  EXPECT_NEAR(Preview::BuildColorMatrix(0, 0, 100).c[1][0], 0.3 * 0.3 * 65536, 1.0);
}

TEST(ImageSettingsMatrixTest, TheTransformClampsEachChannel) {
  using Preview = Otpf::CBitmapCtrl_ImageSettingsPreview;
  // The initialisers run blue, green, red, reserved, so the first entry has a red of 250.
  RGBQUAD entries[] = {{10, 20, 250, 0}, {0, 0, 0, 0}};
  Preview::TransformPalette(Preview::BuildColorMatrix(100, 0, 0), entries, 2);
  // Blue, green and red of the first entry: 60, 70, and 300 clamped.
  EXPECT_EQ(entries[0].rgbBlue, 60);
  EXPECT_EQ(entries[0].rgbGreen, 70);
  EXPECT_EQ(entries[0].rgbRed, 255);
  RGBQUAD dark[] = {{10, 20, 30, 0}};
  // An offset of -50 takes 10 to -40 and 30 to -20; both have to stop at 0 and not wrap round to a
  // bright value.
  Preview::TransformPalette(Preview::BuildColorMatrix(-100, 0, 0), dark, 1);
  EXPECT_EQ(dark[0].rgbBlue, 0);
  EXPECT_EQ(dark[0].rgbRed, 0);
}

// The gauges take the control's width whatever the picture's.
TEST_F(GraphicsPreviewTest, AGaugeIsAsWideAsItsControl) {
  // The layout entry ties the gauge's name to the child with id 3200, whose width of 173 is the
  // expected answer.
  m_data.layout["BMP_D049_Lightness"] = {0, "", 3200, 0, "", 0};
  Child(W("Static"), 3200, 0, 0, 173, 20);
  Otpf::CBitmapCtrl_Lightness gauge(nullptr, &m_data, m_page, "BMP_D049_Lightness");
  // The argument 40 must have no influence on the width, while the height still goes through the
  // inherited scaling, which leaves 40 as it is here.
  EXPECT_EQ(gauge.ScaleX(40), 173);
  EXPECT_EQ(gauge.ScaleY(40), 40);
}

}  // namespace graphicspreviewtest
