#pragma once
// One source bitmap of a bit-block transfer turned into the bytes behind an
// image operator: read row by row out of the surface, translated into the
// device's formats (indexed with their palette, or three bytes a pixel blue
// first), converted by the colour steps, reduced and turned when the page
// asks for it, compressed and written behind Cq, or as a two-colour mask
// behind Cp. An image goes out as one band.

#include <windows.h>
#include <winddi.h>

#include <cstdint>

#include "render/output/raster/RasterReduce.h"
#include "render/output/rzl/EngineColorSteps.h"
#include "render/output/rzl/JobRecords.h"

namespace Otrender {

struct RzlImageHeader;

// How a row of a source format reaches three bytes a pixel: flags.
constexpr uint32_t kXlateShift = 0x1;  // the row starts inside a byte and is shifted first
constexpr uint32_t kXlateEach = 0x2;   // every pixel through XLATEOBJ_iXlate
constexpr uint32_t kXlateSwap = 0x4;   // first and third byte swapped, no translation call
constexpr uint32_t kXlateStrip = 0x8;  // the fourth byte of a 32-bit pixel dropped, no call

// RasTranslateBand's modes.
constexpr int kBandDevice = 0;  // the device's formats
constexpr int kBandBits = 1;    // one bit a pixel, set for white

// RasWriteBands' answer when the reduced band came out short of its rows:
// the image is to be drawn again without reduction.
constexpr int kBandsRedoUnreduced = 2;

// The largest width or height a band's header can carry.
constexpr uint64_t kBandMostExtent = 0xFFFF;

uint32_t RasBitsPerPixel(ULONG format);
uint32_t RasGetXlateKind(XLATEOBJ* xlate, uint32_t bitsPerPixel);
// Moves the `bitCount` bits starting `shift` (1-7) bits into `row` to the
// start of `out`; reads no byte past the bits.
void RasShiftBits(const BYTE* row, BYTE* out, uint32_t bitCount, uint32_t shift);
// One row of 16, 24 or 32-bit pixels as three bytes a pixel.
void RasTranslateRow(const BYTE* row, BYTE* out, XLATEOBJ* xlate, uint32_t kind, uint32_t bitsPerPixel,
                     uint32_t width);
// One row as bits, most significant first, set where the pixel is white.
// An index past the translation's table is not white.
void RasTranslateRowToBits(const BYTE* row, BYTE* out, XLATEOBJ* xlate, uint32_t kind, uint32_t bitsPerPixel,
                           uint32_t width);
// Whether a pixel's palette entry is pure black or white; an index past the
// table is neither.
bool RasPaletteEntry(const XLATEOBJ* xlate, uint32_t index, ULONG& entry);

// The job's spare band block. A band written at once hands its block back
// here, and the next band it can hold takes it instead of fresh memory: a
// page of images would otherwise pay for first touches of memory band after
// band. Only the largest block is kept, until the job ends.
struct BandBlocks {
  HGLOBAL spare = nullptr;
  BandBlocks() = default;
  BandBlocks(const BandBlocks&) = delete;
  BandBlocks& operator=(const BandBlocks&) = delete;
  ~BandBlocks();
  // The spare block, locked, when it holds `size` bytes; else null.
  BYTE* Take(uint64_t size, HGLOBAL* handle);
  // Unlocks the band's block and keeps it when it is the larger; frees the
  // other. `*handle` is null after.
  void Keep(HGLOBAL* handle);
};

// The translated band in a movable global block, locked (the caller unlocks
// and frees `*handle`, or hands it to `blocks`), or null. With reduction
// active the band holds the reduced rows; `*reductionLost` tells a band
// whose reduction gave fewer rows than it announced (the band is then null).
// With `blocks` the band takes the job's spare block when it fits.
BYTE* RasTranslateBand(const SURFOBJ* source, SIZEL size, POINTL sourcePoint, XLATEOBJ* xlate, int mode,
                       HGLOBAL* handle, ReductionRecord* reduction, uint8_t rasterMethod,
                       bool* reductionLost = nullptr, BandBlocks* blocks = nullptr);
// The mask's rows of (width + 7) / 8 bytes from the mask point, or null.
BYTE* RasTranslateMask(const SURFOBJ* mask, SIZEL size, POINTL maskPoint, HGLOBAL* handle);

struct BandConversion {
  int converted = 0;
  int deferred = 0;
  bool reductionLost = false;
};
// Translates the band (mode 0) and, with the test, runs the colour-content
// test over it; a deferrable band that finds no memory flushes the page's
// deferred images and tries once more.
BandConversion RasConvertBand(BYTE** band, const SURFOBJ* source, SIZEL size, POINTL sourcePoint, XLATEOBJ* xlate,
                              HGLOBAL* handle, ReductionRecord* reduction, uint8_t rasterMethod, JobRecords& engine,
                              EngineColorSteps& colors, int batch, const BYTE* palette, uint32_t paletteCount,
                              uint8_t colorSpace, uint32_t bitsPerPixel, ColorCensus& census, int test, int reducedSize,
                              const RzlImageHeader& header);

// 1 written or queued, 0 failed, kBandsRedoUnreduced.
int RasWriteBands(JobRecords& engine, EngineColorSteps& colors, const SURFOBJ* source, const SURFOBJ* mask, SIZEL size,
                  POINTL sourcePoint, POINTL maskPoint, const RECTL& target, XLATEOBJ* xlate, const float matrix[6],
                  CLIPOBJ* clip, ReductionRecord* reduction);
// The two-colour mask blit behind Cp; 1 or 0.
int RasWriteMaskBands(JobRecords& engine, const SURFOBJ* source, SIZEL size, POINTL sourcePoint,
                      const RECTL& target, XLATEOBJ* xlate, const float matrix[6], uint32_t rop3);

// Whether an image waits for the page's batch conversion: only copies
// (ROP3 0xCC) of 16, 24 and 32-bit sources without a mask do, while the
// colour set-up converts in batches.
bool RasDefersImage(EngineColorSteps& engine, uint32_t sourceBits, bool masked, int ropKind, uint32_t rop);

// The header's position and matrix for a band turned a quarter: the band's
// top left moves to the target's bottom left.
void RasTurnPlacement(RzlImageHeader& header, float targetBottom);

}  // namespace Otrender
