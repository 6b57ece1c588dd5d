#pragma once
// Whether what a page draws is coloured, and the census of a recorded
// page's distinct colours. A page in automatic colour mode turns into a
// colour page at its first coloured band, brush or text colour; the colour
// conversion asks the same question to send gray bands as gray.

#include <windows.h>

#include <cstdint>

#include "render/output/rzl/JobRecords.h"

namespace Otrender {

// Answers of a colour test, kept as the context's colour-content state.
constexpr int32_t kContentColor = 1;
constexpr int32_t kContentGray = 2;
constexpr int32_t kContentNearGray = 3;
constexpr int32_t kContentUntested = 4;

// Test modes: exact (three equal bytes) or tolerant (near gray).
constexpr int kGrayTestExact = 1;
constexpr int kGrayTestNear = 2;

// RZL colour-space codes the tests understand.
constexpr uint8_t kContentSpaceRgb = 4;
constexpr uint8_t kContentSpacePalette = 11;

// 1 when the three bytes are gray within the tolerance of their mean.
int RasIsNearGray(BYTE a, BYTE b, BYTE c);
// Three bytes a pixel, rows back to back: 1 colour, 2 gray (mode 1), 3 near
// gray (mode 2), 4 for another mode.
int RasIsGray24(const BYTE* data, uint32_t width, uint32_t height, int mode);
// Indexed rows of 1, 4 or 8 bits over three-byte palette entries. An index
// beyond the palette is colour: the page cannot be shown to be gray.
int RasIsGrayPalette(const BYTE* data, uint32_t width, uint32_t height, const BYTE* palette, uint32_t paletteCount,
                     uint32_t bitsPerPixel, int mode);

// The test of a band, a brush or a colour (a one-pixel 24-bit image) drawn
// on the page: marks the page colour when automatic colour finds colour
// and counts the data into an active census. 0, or -1 when the data cannot
// be tested while the page is tested, or the census fails.
int RasCheckColorContent(int32_t* contentState, ColorCensus* census, JobRecords* engine, const BYTE* data,
                         uint32_t width, uint32_t height, const BYTE* palette, uint32_t paletteCount,
                         uint8_t colorSpace, uint32_t bitsPerPixel);
// The colour conversion's question: 1 colour (or already settled), 2 gray,
// 3 near gray, -1 not testable.
int RasCheckColorContentEx(int32_t* contentState, JobRecords& engine, const BYTE* data, uint32_t width,
                           uint32_t height, const BYTE* palette, uint32_t paletteCount, uint8_t colorSpace,
                           uint32_t bitsPerPixel);

// The census: a colour keyed (byte 0 << 16) | (byte 1 << 8) | byte 2.
int RasCensusAddColor(ColorCensus& census, uint32_t key);
int RasCensus1Bit(ColorCensus& census, uint32_t width, const BYTE* row, const BYTE* palette, uint32_t paletteCount);
int RasCensus4Bit(ColorCensus& census, uint32_t width, const BYTE* row, const BYTE* palette, uint32_t paletteCount);
int RasCensusBand(ColorCensus* census, const BYTE* data, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                  const BYTE* palette, uint32_t paletteCount);

}  // namespace Otrender
