/*
 * Checks the gray tests, the page's turn to colour and the colour census on small hand-made pixel
 * arrays. The free tests call the pixel functions directly. The ColorDetectPage fixture puts an
 * engine double into an open page with automatic colour and drives the two content checks,
 * watching the page state they change. The census tests build their own census, since an entry
 * added by one call affects the next.
 */
#include "render/output/color/ColorDetect.h"

#include <gtest/gtest.h>

#include "render/output/sequence/SeqRecords.h"
#include "tests/support/JobRecordsDouble.h"

namespace Otrender {
namespace {

// The same three bits the content checks demand; taking one away closes the page for them.
constexpr uint32_t kDetectPageOpen = kSeqOutputOpen | kSeqJobBegun | kSeqPageOpen;

TEST(ColorDetect, NearGrayByTheToleranceOfTheMean) {
  struct Case {
    BYTE r, g, b;
    // The cases sit on both sides of the tolerance. 100, 100, 112 has mean 104 and may reach 109,
    // so 112 fails, while three equal bytes pass before a mean is taken.
    int nearGray;
  } cases[] = {{128, 130, 126, 1}, {60, 64, 68, 1}, {250, 255, 245, 0}, {7, 7, 7, 1}, {100, 100, 112, 0}};
  for (const Case& c : cases) EXPECT_EQ(RasIsNearGray(c.r, c.g, c.b), c.nearGray) << int(c.r) << "," << int(c.g);
}

TEST(ColorDetect, Gray24AnswersByMode) {
  const BYTE gray[] = {10, 10, 10, 200, 200, 200};
  const BYTE near[] = {10, 10, 10, 128, 130, 126};
  EXPECT_EQ(RasIsGray24(gray, 2, 1, kGrayTestExact), kContentGray);
  EXPECT_EQ(RasIsGray24(near, 2, 1, kGrayTestExact), kContentColor);
  EXPECT_EQ(RasIsGray24(near, 2, 1, kGrayTestNear), kContentNearGray);
  // An image without pixels holds nothing coloured and answers gray.
  EXPECT_EQ(RasIsGray24(near, 0, 0, kGrayTestExact), kContentGray);
  // Mode 7 is neither test, so even gray pixels go unjudged.
  EXPECT_EQ(RasIsGray24(gray, 2, 1, 7), kContentUntested);
}

TEST(ColorDetect, GrayPaletteNeedsNoPixelsAndAnIndexBeyondItIsColour) {
  BYTE palette[256 * 3];
  for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = BYTE(i);
  // Every index names a gray entry: the pixels are not read at all.
  EXPECT_EQ(RasIsGrayPalette(nullptr, 100, 100, palette, 256, 8, kGrayTestExact), kContentGray);
  // Four entries for an 8-bit band: the pixels decide, and index 9 is unknown.
  const BYTE inRange[] = {0, 1, 2, 3};
  // Index 9 would be gray in the full ramp, but with a count of four it lies outside the palette
  // and must answer colour.
  const BYTE beyond[] = {0, 1, 9, 3};
  EXPECT_EQ(RasIsGrayPalette(inRange, 4, 1, palette, 4, 8, kGrayTestExact), kContentGray);
  EXPECT_EQ(RasIsGrayPalette(beyond, 4, 1, palette, 4, 8, kGrayTestExact), kContentColor);
  // 1 and 4-bit pixels, most significant first.
  const BYTE two[] = {0, 0, 0, 255, 0, 0};
  const BYTE bitsWhiteOnly[] = {0x00};
  // 0x01 sets the last of eight pixels, so a width of 8 meets the coloured entry and a width of 7
  // stops just before it.
  const BYTE bitsWithRed[] = {0x01};
  EXPECT_EQ(RasIsGrayPalette(bitsWhiteOnly, 8, 1, two, 2, 1, kGrayTestExact), kContentGray);
  EXPECT_EQ(RasIsGrayPalette(bitsWithRed, 8, 1, two, 2, 1, kGrayTestExact), kContentColor);
  EXPECT_EQ(RasIsGrayPalette(bitsWithRed, 7, 1, two, 2, 1, kGrayTestExact), kContentGray);
  // The fourth pixel is the low nibble of the second byte. A width of 3 leaves it as padding, a
  // width of 4 reads it.
  const BYTE nibbles[] = {0x00, 0x01};
  EXPECT_EQ(RasIsGrayPalette(nibbles, 3, 1, two, 2, 4, kGrayTestExact), kContentGray);
  EXPECT_EQ(RasIsGrayPalette(nibbles, 4, 1, two, 2, 4, kGrayTestExact), kContentColor);
  // A depth of 2 bits is refused before the data is looked at.
  EXPECT_EQ(RasIsGrayPalette(nibbles, 4, 1, two, 2, 2, kGrayTestExact), kContentUntested);
}

class ColorDetectPage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open page and mode 0 together switch the test on; a test below changes one of them to switch
    // it off.
    engine.state.flags = kDetectPageOpen;
    engine.state.pageColorMode = 0;
  }
  int Check(const BYTE* pixel, uint32_t count = 1) {
    // The pixels form a single 24-bit row, so no palette is passed.
    return RasCheckColorContent(&content, &engine.census, &engine, pixel, count, 1, nullptr, 0, kContentSpaceRgb, 24);
  }
  ottest::JobRecordsDouble<> engine;
  // Zero is none of the four answers, so an expected value proves that the call wrote it.
  int32_t content = 0;
};

TEST_F(ColorDetectPage, AutomaticPageTurnsColourAtItsFirstColour) {
  const BYTE gray[] = {80, 80, 80};
  const BYTE red[] = {0, 0, 255};
  EXPECT_EQ(Check(gray), 0);
  EXPECT_EQ(content, kContentGray);
  EXPECT_EQ(engine.state.pageColorMode, 0);
  // The gray pixel left the page undecided, so this second call is still tested and can turn it.
  EXPECT_EQ(Check(red), 0);
  EXPECT_EQ(content, kContentColor);
  EXPECT_EQ(engine.state.pageColorMode, 2);
}

TEST_F(ColorDetectPage, NearGraySwitchMakesTheTestTolerant) {
  const BYTE almost[] = {126, 130, 128};
  // The tolerant pass has to come first: once the exact pass has turned the page to colour, no
  // further test would be made.
  engine.settings.nearGray = 1;
  EXPECT_EQ(Check(almost), 0);
  EXPECT_EQ(content, kContentNearGray);
  EXPECT_EQ(engine.state.pageColorMode, 0);
  engine.settings.nearGray = 0;
  EXPECT_EQ(Check(almost), 0);
  EXPECT_EQ(engine.state.pageColorMode, 2);
}

TEST_F(ColorDetectPage, FixedModePageKeepsItsMode) {
  const BYTE red[] = {0, 0, 255};
  // Mode 1 is not automatic, so red is not tested; the call still succeeds and reports the
  // untested state.
  engine.state.pageColorMode = 1;
  EXPECT_EQ(Check(red), 0);
  EXPECT_EQ(engine.state.pageColorMode, 1);
  EXPECT_EQ(content, kContentUntested);
  // Outside a page nothing is tested either.
  engine.state.pageColorMode = 0;
  engine.state.flags = kSeqOutputOpen | kSeqJobBegun;
  EXPECT_EQ(Check(red), 0);
  EXPECT_EQ(engine.state.pageColorMode, 0);
}

TEST_F(ColorDetectPage, DataNoTestCoversFailsOnlyWhileThePageIsTested) {
  const BYTE bits[] = {0xFF};
  // Colour space 3 belongs to neither test. On an automatic page that is an error, and with mode 2
  // the same data passes because the question is no longer asked.
  EXPECT_EQ(RasCheckColorContent(&content, &engine.census, &engine, bits, 8, 1, nullptr, 0, 3, 8), -1);
  engine.state.pageColorMode = 2;
  EXPECT_EQ(RasCheckColorContent(&content, &engine.census, &engine, bits, 8, 1, nullptr, 0, 3, 8), 0);
  EXPECT_EQ(RasCheckColorContent(nullptr, &engine.census, &engine, bits, 8, 1, nullptr, 0, 4, 24), -1);
}

TEST_F(ColorDetectPage, ExTestSettlesThePageOnce) {
  const BYTE red[] = {0, 0, 255};
  const BYTE gray[] = {9, 9, 9};
  EXPECT_EQ(RasCheckColorContentEx(&content, engine, gray, 1, 1, nullptr, 0, kContentSpaceRgb, 24), kContentGray);
  // This call writes both mode fields, and the last one below depends on it.
  EXPECT_EQ(RasCheckColorContentEx(&content, engine, red, 1, 1, nullptr, 0, kContentSpaceRgb, 24), kContentColor);
  EXPECT_EQ(engine.state.colorModeValue, 2);
  EXPECT_EQ(engine.state.pageColorMode, 2);
  // Settled: even gray answers colour without a look.
  EXPECT_EQ(RasCheckColorContentEx(&content, engine, gray, 1, 1, nullptr, 0, kContentSpaceRgb, 24), kContentColor);
}

TEST(ColorCensusTest, LimitAndModes) {
  auto key = [](uint32_t b, uint32_t g, uint32_t r) { return b << 16 | g << 8 | r; };
  ColorCensus census;
  census.Reset();
  census.active = 1;
  // A low limit lets four colours overflow the census. Mode 1 passes over black and white, so the
  // five keys below fill exactly three places.
  census.limit = 3;
  census.mode = 1;
  const uint32_t red = key(0, 0, 255), black = 0, green = key(0, 255, 0), blue = key(255, 0, 0),
                 white = 0xFFFFFF, yellow = key(0, 255, 255);
  for (uint32_t c : {red, black, green, blue, white}) EXPECT_EQ(RasCensusAddColor(census, c), 0);
  EXPECT_EQ(census.active, 1);
  EXPECT_EQ(RasCensusAddColor(census, yellow), 0);
  // Yellow is the fourth colour: it raises count to 4 and ends the census without being stored, so
  // the fourth slot keeps its old value.
  EXPECT_EQ(census.active, 0);
  EXPECT_EQ(census.count, 4);
  EXPECT_EQ(census.colors[0], red);
  EXPECT_EQ(census.colors[1], green);
  EXPECT_EQ(census.colors[2], blue);
  EXPECT_EQ(census.colors[3], 0xFFFFFFu);

  ColorCensus grays;
  grays.Reset();
  grays.active = 1;
  grays.limit = 15;
  grays.mode = 2;
  // Two grays and white under mode 2: the grays fold into one black entry and white is skipped,
  // which leaves a count of 1.
  const BYTE band[] = {10, 10, 10, 200, 200, 200, 255, 255, 255};
  EXPECT_EQ(RasCensusBand(&grays, band, 3, 1, 24, nullptr, 0), 0);
  EXPECT_EQ(grays.count, 1);
  EXPECT_EQ(grays.colors[0], 0u);

  // The census is still active here, which is what lets the unknown mode be noticed.
  grays.mode = 5;
  EXPECT_EQ(RasCensusAddColor(grays, red), -1);
}

TEST(ColorCensusTest, IndexedRowsAndAnIndexBeyondThePalette) {
  const BYTE palette[] = {255, 255, 255, 0, 0, 255, 0, 255, 0};
  ColorCensus census;
  census.Reset();
  census.active = 1;
  census.limit = 5;
  const BYTE oneBit[] = {0x40};  // white, then red at pixel 1
  EXPECT_EQ(RasCensusBand(&census, oneBit, 8, 1, 1, palette, 3), 0);
  EXPECT_EQ(census.count, 1);
  const BYTE nibbles[] = {0x21, 0x10};  // green, red, red (the low nibble past the width is not read)
  EXPECT_EQ(RasCensusBand(&census, nibbles, 3, 1, 4, palette, 3), 0);
  EXPECT_EQ(census.count, 2);
  // An indexed depth without a palette is an error, unlike an index beyond the palette, which ends
  // the census quietly.
  EXPECT_EQ(RasCensusBand(&census, nibbles, 3, 1, 8, nullptr, 0), -1);
  const BYTE beyond[] = {7};
  EXPECT_EQ(RasCensusBand(&census, beyond, 1, 1, 8, palette, 3), 0);
  EXPECT_EQ(census.active, 0);
  // Giving up sets count to 6 against a limit of 5, the same sign as an overflow.
  EXPECT_GT(census.count, census.limit);
}

}  // namespace
}  // namespace Otrender
