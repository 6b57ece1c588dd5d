/*
 * Decides whether drawn pixels are gray or coloured, and counts a page's distinct colours. Both
 * content checks go through TestData, which picks the 24-bit or the palette test and answers
 * kContentUntested for other data. The two checks share the page state: a coloured answer during
 * an open page is written there as mode 2, and later calls read it back to skip the test. The
 * census is separate state kept by the caller; RasCensusBand walks the rows and feeds colour keys
 * to RasCensusAddColor until the census turns inactive.
 */
#include "render/output/color/ColorDetect.h"

#include <algorithm>

#include "render/output/sequence/SeqRecords.h"

namespace Otrender {
namespace {

constexpr uint32_t kWhiteKey = 0xFFFFFF;
constexpr uint32_t kBlackKey = 0x000000;
// The three bits are compared as a set, so a page counts as open for testing when all of them are
// up; one missing bit turns the test off.
constexpr uint32_t kPageTested = kSeqOutputOpen | kSeqJobBegun | kSeqPageOpen;
// The tolerance of the near-gray test by the quarter of the range its mean lies in.
constexpr float kNearGrayTolerance[4] = {5, 5, 5, 2};

bool IsGray(const BYTE* p) { return p[0] == p[1] && p[1] == p[2]; }

bool GrayByMode(const BYTE* p, int mode) { return mode == kGrayTestExact ? IsGray(p) : RasIsNearGray(p[0], p[1], p[2]); }

// Rows end on a whole byte with no further padding: 9 pixels of 1 bit take (9 + 7) / 8 = 2 bytes.
uint64_t RowBytes(uint32_t width, uint32_t bitsPerPixel) { return (uint64_t{width} * bitsPerPixel + 7) / 8; }

// The palette index of pixel x of an indexed row.
uint32_t IndexAt(const BYTE* row, uint32_t x, uint32_t bitsPerPixel) {
  // The leftmost pixel sits in the highest bits. Pixel 9 of a 1-bit row is bit 6 of byte 1; pixel
  // 3 of a 4-bit row is the low nibble of byte 1.
  switch (bitsPerPixel) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    default: return row[x];
  }
}

uint32_t KeyOf(const BYTE* p) { return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]; }

// A pixel whose index lies beyond the palette has no colour to list: the
// census cannot be complete, so it stops as if its limit were passed.
int CensusGiveUp(ColorCensus& census) {
  census.active = 0;
  // One past the limit is the same mark an overfull census carries: a limit of 5 leaves count at
  // 6.
  census.count = static_cast<uint16_t>(census.limit + 1);
  return 0;
}

int CensusIndex(ColorCensus& census, uint32_t index, const BYTE* palette, uint32_t paletteCount) {
  // The index is checked before the palette is read, since pixel data can hold a number the
  // palette has no entry for.
  if (index >= paletteCount) return CensusGiveUp(census);
  return RasCensusAddColor(census, KeyOf(palette + size_t{index} * 3));
}

// The dispatch of both content tests: 4 for data no test covers.
int TestData(const BYTE* data, uint32_t width, uint32_t height, const BYTE* palette, uint32_t paletteCount,
             uint8_t colorSpace, uint32_t bitsPerPixel, int mode) {
  if (colorSpace == kContentSpaceRgb && bitsPerPixel == 24) return RasIsGray24(data, width, height, mode);
  if (colorSpace == kContentSpacePalette && palette &&
      (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8))
    return RasIsGrayPalette(data, width, height, palette, paletteCount, bitsPerPixel, mode);
  return kContentUntested;
}

}  // namespace

int RasIsNearGray(BYTE a, BYTE b, BYTE c) {
  if (a == b && b == c) return 1;
  // The mean picks the tolerance. 60, 64, 68 has mean 64, so quarter 1 allows 5 and the range 59
  // to 69 holds them all; 245, 250, 255 has mean 250, where 2 is allowed and 245 fails.
  const float mean = static_cast<float>((static_cast<double>(a) + b + c) / 3.0);
  const float tolerance = kNearGrayTolerance[std::min(3, static_cast<int>(mean) / 64)];
  const BYTE low = std::min({a, b, c});
  const BYTE high = std::max({a, b, c});
  return low >= mean - tolerance && high <= mean + tolerance ? 1 : 0;
}

int RasIsGray24(const BYTE* data, uint32_t width, uint32_t height, int mode) {
  if (mode != kGrayTestExact && mode != kGrayTestNear) return kContentUntested;
  // The product is taken in 64 bits so that large sides do not wrap. With no pixels the loop is
  // skipped and the answer is the gray one of the mode.
  const uint64_t pixels = uint64_t{width} * height;
  for (uint64_t i = 0; i < pixels; ++i) {
    const BYTE* p = data + i * 3;
    if (mode == kGrayTestExact ? (p[1] != p[0] || p[1] != p[2]) : !RasIsNearGray(p[0], p[1], p[2]))
      return kContentColor;
  }
  return mode == kGrayTestExact ? kContentGray : kContentNearGray;
}

int RasIsGrayPalette(const BYTE* data, uint32_t width, uint32_t height, const BYTE* palette, uint32_t paletteCount,
                     uint32_t bitsPerPixel, int mode) {
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8) return kContentUntested;
  if (mode != kGrayTestExact && mode != kGrayTestNear) return kContentUntested;
  const int grayAnswer = mode == kGrayTestExact ? kContentGray : kContentNearGray;
  bool allGray = true;
  // This loop stops at the first entry that is not gray. Such an entry does not settle the answer,
  // because the pixels may not use it.
  for (uint32_t i = 0; i < paletteCount && allGray; ++i) allGray = GrayByMode(palette + size_t{i} * 3, mode);
  // Every index the depth can hold names a gray entry: the pixels need no look.
  if (allGray && paletteCount >= (1u << bitsPerPixel)) return grayAnswer;
  if (height == 0) return grayAnswer;
  const uint64_t rowBytes = RowBytes(width, bitsPerPixel);
  for (uint32_t y = 0; y < height; ++y) {
    const BYTE* row = data + rowBytes * y;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t index = IndexAt(row, x, bitsPerPixel);
      // The range check stands first and guards the palette read behind it. An empty palette
      // therefore makes the first pixel colour.
      if (index >= paletteCount || !GrayByMode(palette + size_t{index} * 3, mode)) return kContentColor;
    }
  }
  return grayAnswer;
}

int RasCheckColorContent(int32_t* contentState, ColorCensus* census, JobRecords* engine, const BYTE* data,
                         uint32_t width, uint32_t height, const BYTE* palette, uint32_t paletteCount,
                         uint8_t colorSpace, uint32_t bitsPerPixel) {
  // The state is reset to untested before the other arguments are checked, so a caller that gets
  // -1 for one of them does not keep an older answer.
  if (!contentState) return -1;
  *contentState = kContentUntested;
  if (!engine || !census || !data) return -1;
  PageState& state = engine->State();
  // A page already at mode 1 or 2 skips the test, which leaves contentState untested and the
  // result open to the census alone.
  if ((state.flags & kPageTested) == kPageTested && state.pageColorMode == 0) {
    const int mode = engine->Settings().nearGray ? kGrayTestNear : kGrayTestExact;
    const int answer = TestData(data, width, height, palette, paletteCount, colorSpace, bitsPerPixel, mode);
    *contentState = answer;
    // Untestable data returns before the census sees it.
    if (answer == kContentUntested) return -1;
    if (answer == kContentColor) state.pageColorMode = 2;
  }
  if (census->active && RasCensusBand(census, data, width, height, bitsPerPixel, palette, paletteCount) != 0)
    return -1;
  return 0;
}

int RasCheckColorContentEx(int32_t* contentState, JobRecords& engine, const BYTE* data, uint32_t width,
                           uint32_t height, const BYTE* palette, uint32_t paletteCount, uint8_t colorSpace,
                           uint32_t bitsPerPixel) {
  if (!contentState || !data) return -1;
  PageState& state = engine.State();
  // A settled page answers colour without reading the pixels. The answer travels in the return
  // value.
  if (state.colorModeValue == 2) return kContentColor;
  const bool pageTested = (state.flags & kPageTested) == kPageTested;
  // The tolerant test needs an open page; outside one the exact test is used whatever the setting
  // says.
  const int mode = pageTested && engine.Settings().nearGray ? kGrayTestNear : kGrayTestExact;
  const int answer = TestData(data, width, height, palette, paletteCount, colorSpace, bitsPerPixel, mode);
  if (answer == kContentUntested) return -1;
  // Colour found outside an open page is reported but not recorded, so it cannot settle a page.
  if (answer == kContentColor && pageTested) {
    state.colorModeValue = 2;
    state.pageColorMode = 2;
  }
  return answer;
}

int RasCensusAddColor(ColorCensus& census, uint32_t key) {
  // An inactive census accepts any key and does not look at its mode; an unknown mode fails while
  // the census is active.
  if (!census.active) return 0;
  switch (census.mode) {
    case 0:
      if (key == kWhiteKey) return 0;
      break;
    case 1:
      if (key == kWhiteKey || key == kBlackKey) return 0;
      break;
    case 2:
      if (key == kWhiteKey) return 0;
      // A gray key has three equal bytes. Mode 2 folds it into black, so 0x0A0A0A and 0xC8C8C8
      // share one entry, while white has already left above.
      if ((key >> 16) == ((key >> 8) & 0xFF) && (key & 0xFF) == ((key >> 8) & 0xFF)) key = kBlackKey;
      break;
    default:
      return -1;
  }
  if (census.count > census.limit) return 0;
  // The list holds at most 16 keys, so the search is capped there even when the limit is larger.
  const uint32_t listed = std::min<uint32_t>(census.count, 16);
  for (uint32_t i = 0; i < listed; ++i)
    if (census.colors[i] == key) return 0;
  ++census.count;
  // The colour that passes the limit is counted but not stored. With a limit of 3 the fourth
  // colour sets count to 4 and ends the census.
  if (census.count > census.limit || census.count > 16) census.active = 0;
  else census.colors[census.count - 1] = key;
  return 0;
}

int RasCensus1Bit(ColorCensus& census, uint32_t width, const BYTE* row, const BYTE* palette, uint32_t paletteCount) {
  // One bit can name two entries, so each is offered once per row and the scan ends when both have
  // been seen.
  bool seen[2] = {false, false};
  for (uint32_t x = 0; x < width && census.active; ++x) {
    const uint32_t index = IndexAt(row, x, 1);
    if (seen[index]) continue;
    seen[index] = true;
    if (CensusIndex(census, index, palette, paletteCount) != 0) return -1;
    if (seen[0] && seen[1]) break;
  }
  return 0;
}

int RasCensus4Bit(ColorCensus& census, uint32_t width, const BYTE* row, const BYTE* palette, uint32_t paletteCount) {
  for (uint32_t x = 0; x < width && census.active; ++x)
    if (CensusIndex(census, IndexAt(row, x, 4), palette, paletteCount) != 0) return -1;
  return 0;
}

int RasCensusBand(ColorCensus* census, const BYTE* data, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  const BYTE* palette, uint32_t paletteCount) {
  if (!census || !data) return -1;
  // An inactive census succeeds before the depth and palette are checked, so data it could not
  // read is no error then.
  if (!census->active) return 0;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24) return -1;
  if (bitsPerPixel != 24 && !palette) return -1;
  const uint64_t rowBytes = RowBytes(width, bitsPerPixel);
  // The census can turn inactive in the middle of a row; the loops test it to stop reading pixels
  // that no longer matter.
  for (uint32_t y = 0; y < height && census->active; ++y) {
    const BYTE* row = data + rowBytes * y;
    switch (bitsPerPixel) {
      case 1:
        if (RasCensus1Bit(*census, width, row, palette, paletteCount) != 0) return -1;
        break;
      case 4:
        if (RasCensus4Bit(*census, width, row, palette, paletteCount) != 0) return -1;
        break;
      case 8:
        for (uint32_t x = 0; x < width && census->active; ++x)
          if (CensusIndex(*census, row[x], palette, paletteCount) != 0) return -1;
        break;
      default:
        for (uint32_t x = 0; x < width && census->active; ++x)
          if (RasCensusAddColor(*census, KeyOf(row + size_t{x} * 3)) != 0) return -1;
        break;
    }
  }
  return 0;
}

}  // namespace Otrender
