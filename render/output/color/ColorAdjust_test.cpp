/*
 * Checks the colour adjustments from two sides: the fixed-point numbers the builders produce, and
 * the bytes that come out when pixels or grays run through them. The two-colour tests first check
 * the formula at single grid points, then build whole tables from it and send pixels through
 * those.
 */
#include "render/output/color/ColorAdjust.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace Otrender {
namespace {

// Pixels are stored blue, green, red, so the order is swapped on the way in and back on the way
// out; callers think in red, green, blue.
std::array<int, 3> AdjustThroughTable(const DualColorTable& table, BYTE r, BYTE g, BYTE b) {
  const BYTE in[3] = {b, g, r};
  BYTE out[3];
  ClrApplyCurves(table.entries, in, out, 1);
  return {out[2], out[1], out[0]};
}

TEST(ColorAdjustMatrixTest, NeutralSettingsAndSaturationBounds) {
  ColorAdjustMatrix m;
  ASSERT_EQ(ClrBuildToneCurve(&m, 0, 0, 0), 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m.entry[i], i % 4 == 0 ? 65536 : 0) << i;
  for (int32_t o : m.offset) EXPECT_EQ(o, 0);
  // Saturation alone: the diagonal's share of S tells S (red: 0.7 S + 0.3).
  struct Case {
    int saturation;
    // Below zero a saturation step counts 0.005, above zero 0.01, so -100 gives 0.5 and 100 gives
    // 2.0. The last two cases are limited to the same ends.
    double s;
  } cases[] = {{-100, 0.5}, {100, 2.0}, {-150, 0.5}, {250, 2.0}};
  for (const Case& c : cases) {
    ASSERT_EQ(ClrBuildToneCurve(&m, 0, c.saturation, 0), 0);
    EXPECT_EQ(m.entry[0], int32_t((0.7 * c.s + 0.3) * 65536)) << c.saturation;
    EXPECT_EQ(m.entry[1], int32_t(0.59 * (1 - c.s) * 65536)) << c.saturation;
  }
  EXPECT_EQ(ClrBuildToneCurve(nullptr, 0, 0, 0), -1);

  // The neutral matrix keeps every colour.
  ASSERT_EQ(ClrBuildToneCurve(&m, 0, 0, 0), 0);
  const BYTE pixels[] = {0, 0, 0, 255, 255, 255, 12, 128, 250};
  BYTE out[9];
  ClrApplyLinearTone(&m, pixels, out, 3);
  EXPECT_EQ(0, memcmp(out, pixels, 9));
  // Brightness lifts every channel; the result is limited to a byte.
  ASSERT_EQ(ClrBuildToneCurve(&m, 100, 0, 0), 0);
  // Brightness 100 adds 100 * 0.5 = 50, so black becomes 50 and white, at 305, stops at 255.
  ClrApplyLinearTone(&m, pixels, out, 3);
  EXPECT_EQ(out[0], 50);
  EXPECT_EQ(out[3], 255);
}

TEST(ColorAdjustMatrixTest, GrayToneSlopeAndOffset) {
  GrayTone tone;
  ASSERT_EQ(ClrBuildLinearTone(&tone, 0, 0), 0);
  EXPECT_EQ(tone.slope, 65536);
  EXPECT_EQ(tone.offset, 0);
  for (int g : {0, 1, 127, 254, 255}) EXPECT_EQ(ClrApplyGrayTone(tone, BYTE(g)), g);
  ASSERT_EQ(ClrBuildLinearTone(&tone, -100, 0), 0);
  EXPECT_EQ(ClrApplyGrayTone(tone, 20), 0);
  EXPECT_EQ(ClrApplyGrayTone(tone, 255), 205);
  // The slope 1.3 comes with an offset of -76.5, which the shift floors to -77. White gives 332 -
  // 77 = 255, while 10 gives 13 - 77 and is held at 0.
  ASSERT_EQ(ClrBuildLinearTone(&tone, 0, 100), 0);
  EXPECT_EQ(tone.slope, int32_t(1.3 * 65536));
  EXPECT_EQ(ClrApplyGrayTone(tone, 255), 255);
  EXPECT_EQ(ClrApplyGrayTone(tone, 10), 0);
}

TEST(DualColorTables, AnchorsOfEveryTable) {
  for (int variant = 0; variant < 6; ++variant) {
    for (int set = 0; set < 2; ++set) {
      for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(ClrDualColorByte(variant, set, 0, 0, 0, ch), 0);
        EXPECT_EQ(ClrDualColorByte(variant, set, 16, 16, 16, ch), 255);
        // Half of 255 is 127.5, which rounds up to 128.
        EXPECT_EQ(ClrDualColorByte(variant, set, 8, 8, 8, ch), 128);
      }
    }
  }
  auto corner = [](int set, int r, int g, int b) {
    return std::array<int, 3>{ClrDualColorByte(0, set, r, g, b, 0), ClrDualColorByte(0, set, r, g, b, 1),
                              ClrDualColorByte(0, set, r, g, b, 2)};
  };
  EXPECT_EQ(corner(0, 16, 0, 0), (std::array<int, 3>{255, 32, 77}));
  // Green (lightness 944) is lighter than the red accent (480), so the tone moves towards white:
  // 32 + 223 * 464 / 1120 rounds to 124.
  EXPECT_EQ(corner(0, 0, 16, 0), (std::array<int, 3>{255, 124, 151}));
  EXPECT_EQ(corner(0, 0, 0, 16), (std::array<int, 3>{94, 12, 28}));
  for (auto c : {corner(1, 16, 0, 0), corner(1, 0, 16, 0), corner(1, 0, 0, 16)})
    EXPECT_EQ(c, (std::array<int, 3>{255, 1, 11}));
}

TEST(DualColorTables, SelectorChoosesTheVariantAndPixelsInterpolate) {
  DualColorTable table;
  ASSERT_EQ(ClrBuildGrayTable(&table, 1, 1), 0);
  EXPECT_EQ(table.variant, 0);
  EXPECT_EQ(table.set, 1);
  EXPECT_EQ(AdjustThroughTable(table, 0, 255, 0), (std::array<int, 3>{255, 1, 11}));
  EXPECT_EQ(AdjustThroughTable(table, 255, 255, 255), (std::array<int, 3>{255, 255, 255}));
  EXPECT_EQ(AdjustThroughTable(table, 0, 0, 0), (std::array<int, 3>{0, 0, 0}));
  const auto gray = AdjustThroughTable(table, 128, 128, 128);
  EXPECT_EQ(gray[0], gray[1]);
  EXPECT_EQ(gray[1], gray[2]);
  struct Case {
    int32_t selector;
    int variant;
  } cases[] = {{2, 2}, {3, 1}, {4, 3}, {5, 4}, {6, 5}, {0, 0}, {9, 0}};
  // Rebuilding without a free in between is fine because the builder releases the previous table
  // first. Selectors 0 and 9 fall back to red.
  for (const Case& c : cases) {
    ASSERT_EQ(ClrBuildGrayTable(&table, c.selector, 0), 0);
    EXPECT_EQ(table.variant, c.variant) << c.selector;
    EXPECT_EQ(table.set, 0);
    EXPECT_EQ(table.entries[(16 * 17 * 17 + 16 * 17 + 16) * 3], 255 * 257);
  }
  ClrFreeGrayTable(&table);
  EXPECT_EQ(table.entries, nullptr);
  EXPECT_EQ(ClrBuildGrayTable(nullptr, 1, 0), -1);
  // Without entries the pixels are copied.
  const BYTE in[3] = {1, 2, 3};
  BYTE out[3];
  ClrApplyCurves(nullptr, in, out, 1);
  EXPECT_EQ(0, memcmp(in, out, 3));
}

}  // namespace
}  // namespace Otrender
