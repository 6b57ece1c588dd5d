/*
 * Shrinks images to the resolution they need on the page and turns bands by a quarter.
 * RasPrepareReduction decides whether an image is worth shrinking and to what size, and
 * RasReducePrepare then computes the source ranges behind the output columns and rows. After that
 * RasReduceAddRow takes source rows from top to bottom, buffers them, and averages them across and
 * then down once the current output row has all it needs. The ImageReduction carries this state
 * between calls, so rows must arrive in order and without gaps. RasTransposeBand stands apart and
 * shares none of it.
 */
#include "render/output/raster/RasterReduce.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "pf/ddm/PropertyIds.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/OutputEngine.h"

namespace Otrender {
namespace {

using Otpf::kPropImageResolution;
using Otpf::kPropReduceImages;
using Otpf::kPropResolutionX;
using Otpf::kPropResolutionY;

// A property read as a number; one the store cannot give counts as 0.
uint32_t Number(EngineProperties& engine, uint16_t id, uint32_t width) {
  // The callers here take 0 as a reason not to reduce, so a failed read leaves the image at full
  // size.
  const uint32_t value = engine.PropNumber(id, width);
  return value == 0xFFFFFFFFu ? 0 : value;
}

// Converts an extent in device dots to pixels at the image resolution: 2,400 dots at 600 per inch,
// with images at 150, give 600 pixels. The product is formed in 64 bits because it can pass 32.
// The caller must rule out a zero source or device resolution.
uint32_t GridExtent(uint32_t source, uint32_t target, uint32_t imageResolution, uint32_t deviceResolution) {
  uint32_t output = static_cast<uint32_t>(static_cast<uint64_t>(target) * imageResolution / deviceResolution);
  output = std::max(output, 1u);
  // Limits the shrinking. The + 1 makes up for the division rounding down, so source / output
  // stays within kReduceMaxFactor and RasReducePrepare accepts the size. The final min means an
  // image is never enlarged.
  if (source / output > kReduceMaxFactor) output = source / kReduceMaxFactor + 1;
  return std::min(output, source);
}

// One output value from the weighted source values `at(i)` of a range.
template <typename At>
uint8_t Average(const ReductionRange& range, At at) {
  uint32_t sum = uint32_t{range.firstWeight} * at(range.first);
  uint32_t total = range.firstWeight;
  for (uint32_t i = range.first + 1u; i < range.last; ++i) {
    sum += 256u * at(i);
    total += 256u;
  }
  // A range of one value has already counted it as its first, so it must not be added again.
  if (range.last != range.first) {
    sum += uint32_t{range.lastWeight} * at(range.last);
    total += range.lastWeight;
  }
  return total == 0 ? 0 : static_cast<uint8_t>((sum + total / 2) / total);
}

// Only ever grows the buffer, so rows reuse their memory from call to call; a failed allocation
// becomes false instead of an exception.
bool EnsureSize(std::vector<uint8_t>& buffer, size_t size) {
  try {
    if (buffer.size() < size) buffer.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

// Returns 1 with the output size and a new reduction in the record, or 0 when the image should go
// out as it is. The record is emptied first, so a refusal leaves no reduction from an earlier
// image. On success the ranges are not built yet; that takes RasReducePrepare.
int RasPrepareReduction(EngineProperties& engine, ReductionRecord& record, const SURFOBJ* source, const RECTL& target,
                        uint32_t rop3, int32_t sourceWidth, int32_t sourceHeight) {
  record.active = 0;
  record.reduction.reset();
  // Averaging needs real colour values. In formats below 16 bits the pixels are palette indices,
  // and the mean of two indices is no colour between them.
  if (source == nullptr || rop3 != kRopSourceCopy || source->iBitmapFormat < BMF_16BPP ||
      source->iBitmapFormat > BMF_32BPP)
    return 0;
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourceWidth > 0xFFFF || sourceHeight > 0xFFFF) return 0;
  if (Number(engine, kPropReduceImages, 1) == 0) return 0;
  const uint32_t imageResolution = Number(engine, kPropImageResolution, 2) & 0xFFFF;
  if (imageResolution == 0) return 0;
  auto reduction = std::unique_ptr<ImageReduction>(new (std::nothrow) ImageReduction());
  if (!reduction) return 0;
  reduction->imageResolution = static_cast<uint16_t>(imageResolution);
  // Tested for zero only after the cast to 16 bits, so a value whose low half is zero, such as
  // 0x10000, is turned down as well and cannot become a divisor.
  reduction->deviceResolutionX = static_cast<uint16_t>(Number(engine, kPropResolutionX, 2));
  reduction->deviceResolutionY = static_cast<uint16_t>(Number(engine, kPropResolutionY, 2));
  if (reduction->deviceResolutionX == 0 || reduction->deviceResolutionY == 0) return 0;
  // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
  // bits. Empty and mirrored targets come out as zero or negative and are refused below.
  const int64_t targetWidth = static_cast<int64_t>(target.right) - target.left;
  const int64_t targetHeight = static_cast<int64_t>(target.bottom) - target.top;
  if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > std::numeric_limits<uint32_t>::max() ||
      targetHeight > std::numeric_limits<uint32_t>::max())
    return 0;
  uint32_t outputWidth = 0;
  uint32_t outputHeight = 0;
  if (!RasReduceGrid(static_cast<uint32_t>(sourceWidth), static_cast<uint32_t>(sourceHeight),
                     static_cast<uint32_t>(targetWidth), static_cast<uint32_t>(targetHeight), outputWidth,
                     outputHeight, *reduction))
    return 0;
  // The grid never exceeds the source, so this is true only when neither axis shrinks. One shorter
  // axis is enough to go on.
  if (outputWidth >= static_cast<uint32_t>(sourceWidth) && outputHeight >= static_cast<uint32_t>(sourceHeight))
    return 0;
  record.outputWidth = static_cast<int32_t>(outputWidth);
  record.outputHeight = static_cast<int32_t>(outputHeight);
  record.reduction = std::move(reduction);
  return 1;
}

int RasReduceGrid(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t targetWidth, uint32_t targetHeight,
                  uint32_t& outputWidth, uint32_t& outputHeight, const ImageReduction& reduction) {
  if (reduction.deviceResolutionX == 0 || reduction.deviceResolutionY == 0 || sourceWidth == 0 || sourceHeight == 0)
    return 0;
  outputWidth = GridExtent(sourceWidth, targetWidth, reduction.imageResolution, reduction.deviceResolutionX);
  outputHeight = GridExtent(sourceHeight, targetHeight, reduction.imageResolution, reduction.deviceResolutionY);
  return 1;
}

// Works on local ranges and commits them only when everything is allocated, so a refusal leaves
// the previous ranges and counters in place. Success restarts the row count at the top of the
// image.
int RasReducePrepare(ImageReduction& reduction, uint32_t sourceWidth, uint32_t sourceHeight, uint32_t outputWidth,
                     uint32_t outputHeight) {
  if (outputWidth == 0 || outputHeight == 0 || sourceWidth < outputWidth || sourceHeight < outputHeight ||
      sourceWidth > 0xFFFF || sourceHeight > 0xFFFF)
    return 0;
  if (sourceWidth / outputWidth > kReduceMaxFactor || sourceHeight / outputHeight > kReduceMaxFactor) return 0;
  std::vector<ReductionRange> horizontal = RasReduceRanges(sourceWidth, outputWidth);
  std::vector<ReductionRange> vertical = RasReduceRanges(sourceHeight, outputHeight);
  if (horizontal.empty() || vertical.empty() || !EnsureSize(reduction.outputRow, size_t{outputWidth} * 3))
    return 0;
  reduction.sourceWidth = static_cast<uint16_t>(sourceWidth);
  reduction.sourceHeight = static_cast<uint16_t>(sourceHeight);
  reduction.outputWidth = static_cast<uint16_t>(outputWidth);
  reduction.outputHeight = static_cast<uint16_t>(outputHeight);
  reduction.horizontal = std::move(horizontal);
  reduction.vertical = std::move(vertical);
  reduction.bufferedRows = 0;
  reduction.sourceRowsReceived = 0;
  reduction.currentOutputRow = 0;
  reduction.enabled = 1;
  return 1;
}

// Splits the source into outputCount equal stretches, in units of 1/256 of a pixel. For 5 to 2,
// the ranges are 0 to 2 with weights 256 and 128 at the ends, and 2 to 4 with 128 and 256: pixel 2
// is shared in halves and both totals are 640. An empty result means bad counts or no memory.
std::vector<ReductionRange> RasReduceRanges(uint32_t sourceCount, uint32_t outputCount) {
  std::vector<ReductionRange> ranges;
  if (outputCount == 0 || outputCount > sourceCount || sourceCount > 0xFFFF) return ranges;
  try {
    ranges.resize(outputCount);
  } catch (const std::bad_alloc&) {
    return {};
  }
  uint64_t accumulator = 0;
  uint32_t source = 0;
  for (uint32_t k = 0; k < outputCount; ++k) {
    ranges[k].first = static_cast<uint16_t>(source);
    // The accumulator is the fraction of the source pixel already used, in units of 1/outputCount.
    // It stays below outputCount, so the weight lies between 1 and 256.
    ranges[k].firstWeight = static_cast<uint16_t>(256 - accumulator * 256 / outputCount);
    accumulator += sourceCount;
    while (accumulator >= outputCount) {
      accumulator -= outputCount;
      ++source;
    }
  }
  // A range's end follows from where the next one starts, which is why this needs a second pass.
  // If the next starts on a whole pixel, this range ends one pixel earlier; otherwise they share
  // the pixel and their two weights add up to 256.
  for (uint32_t k = 0; k + 1 < outputCount; ++k) {
    const ReductionRange& next = ranges[k + 1];
    if (next.firstWeight == 256) {
      ranges[k].last = static_cast<uint16_t>(next.first - 1);
      ranges[k].lastWeight = 256;
    } else {
      ranges[k].last = next.first;
      ranges[k].lastWeight = static_cast<uint16_t>(256 - next.firstWeight);
    }
  }
  ranges.back().last = static_cast<uint16_t>(sourceCount - 1);
  ranges.back().lastWeight = 256;
  return ranges;
}

// Takes one row of 3-byte pixels. The result is -1 when refused, 0 when the row was only buffered,
// and the byte count when outputRow holds a finished row, which the caller must use before the
// next one replaces it.
int RasReduceAddRow(ImageReduction& reduction, const uint8_t* row, uint32_t rowBytes) {
  if (reduction.enabled == 0 || row == nullptr || reduction.bufferedRows >= kReduceMaxRows) return -1;
  if (reduction.currentOutputRow >= reduction.outputHeight) return -1;
  const size_t sourceBytes = size_t{reduction.sourceWidth} * 3;
  if (rowBytes < sourceBytes) return -1;
  std::vector<uint8_t>& buffer = reduction.sourceRows[reduction.bufferedRows];
  if (!EnsureSize(buffer, sourceBytes)) return -1;
  std::memcpy(buffer.data(), row, sourceBytes);
  ++reduction.sourceRowsReceived;
  ++reduction.bufferedRows;
  // The index of the row just added is compared with the last row of the current range; until they
  // match, the output row is incomplete.
  if (reduction.sourceRowsReceived - 1u != reduction.vertical[reduction.currentOutputRow].last) return 0;

  const size_t outputBytes = size_t{reduction.outputWidth} * 3;
  for (int i = 0; i < reduction.bufferedRows; ++i)
    if (!EnsureSize(reduction.reducedRows[i], outputBytes)) return -1;
  if (reduction.sourceWidth > reduction.outputWidth) {
    RasReduceHorizontal(reduction);
  } else {
    for (int i = 0; i < reduction.bufferedRows; ++i)
      std::memcpy(reduction.reducedRows[i].data(), reduction.sourceRows[i].data(), outputBytes);
  }
  if (reduction.sourceHeight > reduction.outputHeight) {
    if (RasReduceVertical(reduction) == 1) {
      // The next range also begins with this source row, so it moves to the front of the buffer,
      // where the next round expects its first row. For 5 rows to 2, rows 0, 1 and 2 give the
      // first output row, then row 2 stays and is joined by 3 and 4.
      std::swap(reduction.sourceRows[0], reduction.sourceRows[reduction.bufferedRows - 1]);
      reduction.bufferedRows = 1;
    } else {
      reduction.bufferedRows = 0;
    }
  } else {
    // With equal heights a range is a single row, so the first reduced row is already the result.
    std::memcpy(reduction.outputRow.data(), reduction.reducedRows[0].data(), outputBytes);
    reduction.bufferedRows = 0;
  }
  // Advanced last, because RasReduceVertical looks up its range by this index.
  ++reduction.currentOutputRow;
  return static_cast<int>(outputBytes);
}

void RasReduceHorizontal(ImageReduction& reduction) {
  // Works through all the buffered rows, including one kept from the previous round.
  // RasReduceAddRow has already sized the reduced rows.
  for (int i = 0; i < reduction.bufferedRows; ++i) {
    const uint8_t* source = reduction.sourceRows[i].data();
    uint8_t* reduced = reduction.reducedRows[i].data();
    for (uint32_t k = 0; k < reduction.outputWidth; ++k)
      for (uint32_t byte = 0; byte < 3; ++byte)
        reduced[k * 3 + byte] =
            Average(reduction.horizontal[k], [&](uint32_t x) -> uint32_t { return source[x * 3 + byte]; });
  }
}

int RasReduceVertical(ImageReduction& reduction) {
  const ReductionRange& range = reduction.vertical[reduction.currentOutputRow];
  // The first buffered row is the range's first row.
  const auto rowOf = [&](uint32_t sourceRow) -> const uint8_t* {
    return reduction.reducedRows[sourceRow - range.first].data();
  };
  for (uint32_t k = 0; k < size_t{reduction.outputWidth} * 3; ++k)
    reduction.outputRow[k] = Average(range, [&](uint32_t y) -> uint32_t { return rowOf(y)[k]; });
  // Tells the caller whether the last row is still needed. After the final output row there is no
  // next range, so the answer is 0.
  const uint32_t next = reduction.currentOutputRow + 1u;
  return next < reduction.outputHeight && reduction.vertical[next].first == range.last ? 1 : 0;
}

void RasReduceFree(ImageReduction& reduction) {
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  // Afterwards RasReduceAddRow refuses rows until RasReducePrepare runs again.
  for (auto& row : reduction.sourceRows) std::vector<uint8_t>().swap(row);
  for (auto& row : reduction.reducedRows) std::vector<uint8_t>().swap(row);
  std::vector<uint8_t>().swap(reduction.outputRow);
  std::vector<ReductionRange>().swap(reduction.horizontal);
  std::vector<ReductionRange>().swap(reduction.vertical);
  reduction.bufferedRows = 0;
  reduction.enabled = 0;
}

// Turns the band a quarter clockwise and returns 0, or 1 if it is refused. The result is packed
// without row padding and lies in the caller's buffer, so it lasts only until that buffer is used
// again.
int RasTransposeBand(uint32_t width, uint32_t height, uint32_t rowBytes, uint32_t bitsPerPixel, const uint8_t* band,
                     const uint8_t** rotated, TransposeBuffer& buffer) {
  if (band == nullptr || rotated == nullptr || width == 0 || height == 0) return 1;
  uint32_t bytes = 0;
  switch (bitsPerPixel) {
    case 8: bytes = 1; break;
    case 16: bytes = 2; break;
    case 24: bytes = 3; break;
    case 32: bytes = 4; break;
    default: return 1;  // 1- and 4-bit bands are not turned
  }
  if (uint64_t{rowBytes} < uint64_t{width} * bytes) return 1;
  const uint64_t size = uint64_t{width} * height * bytes;
  if (size > std::numeric_limits<uint32_t>::max()) return 1;
  if (buffer.capacity < size) {
    // Allocated on the side, so that a failure leaves the old buffer and its capacity in
    // agreement.
    std::vector<uint8_t> fresh;
    try {
      fresh.assign(static_cast<size_t>(size), 0);
    } catch (const std::bad_alloc&) {
      return 1;
    }
    buffer.buffer.swap(fresh);
    buffer.capacity = static_cast<uint32_t>(size);
  } else {
    std::fill(buffer.buffer.begin(), buffer.buffer.end(), 0);
  }
  // Source (x, y) goes to row x, column height - 1 - y.
  uint8_t* out = buffer.buffer.data();
  const size_t outRow = size_t{height} * bytes;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* in = band + size_t{y} * rowBytes;
    // For a band 3 wide and 2 high at 8 bits, the output has 3 rows of 2 bytes: source (0, 0) goes
    // to offset 1, (0, 1) to offset 0 and (2, 0) to offset 5.
    const size_t column = size_t{height - 1 - y} * bytes;
    for (uint32_t x = 0; x < width; ++x) std::memcpy(out + x * outRow + column, in + size_t{x} * bytes, bytes);
  }
  *rotated = out;
  return 0;
}

}  // namespace Otrender
