#pragma once
// Two turns an image band may take before it is compressed and written:
// a colour image carrying more pixels than the device uses at its image
// resolution is averaged down row by row while it is read (the device scales
// it back through the image matrix), and on pages whose images go out
// transposed a band is turned a quarter clockwise.

#include <windows.h>
#include <winddi.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Otrender {

class EngineProperties;

// Source pixels (or rows) first to last add up into one output pixel (or
// row); those strictly between weigh 256, the two ends their weights in
// 1/256.
struct ReductionRange {
  uint16_t first = 0;
  uint16_t firstWeight = 0;
  uint16_t last = 0;
  uint16_t lastWeight = 0;
};
static_assert(sizeof(ReductionRange) == 8);

// The most source rows one output row can need: 14 whole rows and two shared.
constexpr int kReduceMaxRows = 16;
// The largest source-to-output factor in either direction.
constexpr uint32_t kReduceMaxFactor = 14;

struct ImageReduction {
  uint16_t enabled = 0;
  uint16_t sourceWidth = 0, sourceHeight = 0;
  uint16_t outputWidth = 0, outputHeight = 0;
  uint16_t deviceResolutionX = 0, deviceResolutionY = 0, imageResolution = 0;
  std::array<std::vector<uint8_t>, kReduceMaxRows> sourceRows;
  uint16_t bufferedRows = 0;
  std::vector<uint8_t> outputRow;  // output width x 3 bytes
  uint16_t currentOutputRow = 0;
  uint16_t sourceRowsReceived = 0;
  std::array<std::vector<uint8_t>, kReduceMaxRows> reducedRows;
  std::vector<ReductionRange> horizontal, vertical;
};

// What the image drawing hands through the band path.
struct ReductionRecord {
  int32_t active = 0;
  std::unique_ptr<ImageReduction> reduction;
  int32_t outputWidth = 0, outputHeight = 0;
};

// The job's buffer for turned bands; it only grows.
struct TransposeBuffer {
  uint32_t capacity = 0;
  std::vector<uint8_t> buffer;
};

// 1 when the image is to be reduced (the record then holds the reduction
// and its output size), 0 when not.
int RasPrepareReduction(EngineProperties& engine, ReductionRecord& record, const SURFOBJ* source, const RECTL& target,
                        uint32_t rop3, int32_t sourceWidth, int32_t sourceHeight);
int RasReduceGrid(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth, uint32_t targetHeight,
                  uint32_t& outputWidth, uint32_t& outputHeight, const ImageReduction& reduction);
int RasReducePrepare(ImageReduction& reduction, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t outputWidth,
                     uint32_t outputHeight);
// Output-count ranges over source-count items; empty when the output count
// is 0 or exceeds the source count.
std::vector<ReductionRange> RasReduceRanges(uint32_t sourceCount, uint32_t outputCount);
// Takes the next translated source row (three bytes a pixel): the bytes of
// the output row it completes (in `reduction.outputRow`), 0 while more rows
// are needed, -1 on error.
int RasReduceAddRow(ImageReduction& reduction, const uint8_t* row, uint32_t rowBytes);
void RasReduceHorizontal(ImageReduction& reduction);
// 1 when the last source row is shared with the next output row.
int RasReduceVertical(ImageReduction& reduction);
void RasReduceFree(ImageReduction& reduction);

// 0 with `rotated` pointing at the band turned a quarter clockwise (width
// rows of height pixels, back to back), 1 when it is not turned.
int RasTransposeBand(uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t bitsPerPixel, const uint8_t* band,
                     const uint8_t** rotated, TransposeBuffer& buffer);

}  // namespace Otrender
