/*
 * Turns a GDI bitmap, with an optional one-bit mask, into an image of the job's output stream.
 * RasWriteBands fills a header, reads the mask, copies the source rows into one block in the
 * device's layout and either queues the result with the pending images or runs it through the
 * colour steps, an optional quarter turn and compression before header, mask and data are written
 * in that order. RasWriteMaskBands takes a shorter way for images drawn as a one-bit stencil.
 * Blocks have one owner at a time, and the job keeps a spare one between images.
 */
#include "render/output/raster/RasterBands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "render/output/raster/RasterBlit.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/SeqRecords.h"

namespace Otrender {
namespace {

constexpr ULONG kWhite = 0xFFFFFF;
constexpr uint8_t kPaletteEntrySize = 8;  // the entry-size byte the device expects
constexpr uint32_t kRopMaskOnBrush = 0xB8;

// The translation kinds of 24 and 32-bit sources, by what the four probes
// 0xFF, 0xFF00, 0xFF0000 and 0xFF000000 translate to; anything else takes a
// call per pixel.
struct XlateProbeRule {
  ULONG probe[4];
  uint32_t kind24, kind32;
};
// A row matches only if all four probes do. Keeping the low three bytes and dropping the fourth
// lets a 32-bit row be copied without calls; exchanging the first and third byte is done by
// swapping; a full identity gives a 24-bit row kind 0, so that it needs no row of its own.
constexpr XlateProbeRule kXlateProbeRules[] = {
    {{0xFF, 0xFF00, 0xFF0000, 0}, kXlateEach, kXlateEach | kXlateStrip},
    {{0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 0, kXlateEach},
    {{0xFF0000, 0xFF00, 0xFF, 0}, kXlateEach | kXlateSwap, kXlateEach | kXlateSwap},
};
constexpr ULONG kXlateProbes[4] = {0xFF, 0xFF00, 0xFF0000, 0xFF000000};

uint32_t Pixel24(const BYTE* p) { return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; }
void Put24(BYTE* out, ULONG value) {
  out[0] = static_cast<BYTE>(value);
  out[1] = static_cast<BYTE>(value >> 8);
  out[2] = static_cast<BYTE>(value >> 16);
}

// A row's index of pixel x of a 4 or 8-bit row.
uint32_t IndexAt(const BYTE* row, uint32_t bitsPerPixel, uint32_t x) {
  if (bitsPerPixel == 8) return row[x];
  const BYTE byte = row[x / 2];
  return (x & 1) ? byte & 0x0F : byte >> 4;
}

// A locked global block under construction. It has no destructor: on success the handle goes to
// the caller with the lock still held, so a failing path has to call Free itself.
struct GlobalBlock {
  HGLOBAL handle = nullptr;
  BYTE* bytes = nullptr;
  bool Allocate(uint64_t size, BandBlocks* blocks = nullptr) {
    if (size == 0 || size > UINT32_MAX) return false;
    // Take sets the handle as well and may give a block larger than asked. When it gives none, the
    // handle is still null and a new block is allocated. The contents are undefined either way, so
    // the caller must fill them.
    if (blocks && (bytes = blocks->Take(size, &handle)) != nullptr) return true;
    handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
    if (!handle) return false;
    bytes = static_cast<BYTE*>(GlobalLock(handle));
    if (!bytes) Free();
    return bytes != nullptr;
  }
  void Free() {
    if (!handle) return;
    if (bytes) GlobalUnlock(handle);
    GlobalFree(handle);
    handle = nullptr;
    bytes = nullptr;
  }
};

void FreeBand(HGLOBAL& handle) {
  if (!handle) return;
  GlobalUnlock(handle);
  GlobalFree(handle);
  handle = nullptr;
}

}  // namespace

BandBlocks::~BandBlocks() {
  if (spare) GlobalFree(spare);
}

BYTE* BandBlocks::Take(uint64_t size, HGLOBAL* handle) {
  if (!spare || GlobalSize(spare) < size) return nullptr;
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(spare));
  if (!bytes) return nullptr;
  *handle = spare;
  spare = nullptr;
  return bytes;
}

void BandBlocks::Keep(HGLOBAL* handle) {
  if (!*handle) return;
  GlobalUnlock(*handle);
  // The larger of the two blocks survives: with a spare of 4000 bytes and 6000 coming back, the
  // 4000 are freed and the 6000 kept. The spare is held unlocked, which is why the destructor
  // frees it without an unlock.
  if (spare && GlobalSize(spare) >= GlobalSize(*handle)) {
    GlobalFree(*handle);
  } else {
    if (spare) GlobalFree(spare);
    spare = *handle;
  }
  *handle = nullptr;
}

namespace {

// Whether the source rectangle lies inside the bitmap.
bool InsideBitmap(const SURFOBJ* surface, SIZEL size, POINTL point) {
  // Sums are taken in 64 bits, because a large x plus a width could pass the range of a LONG and
  // turn negative, which would look like a rectangle inside.
  return surface && surface->pvScan0 && size.cx > 0 && size.cy > 0 && point.x >= 0 && point.y >= 0 &&
         int64_t{point.x} + size.cx <= surface->sizlBitmap.cx && int64_t{point.y} + size.cy <= surface->sizlBitmap.cy;
}

const BYTE* RowStart(const SURFOBJ* surface, int64_t y, int64_t x, uint32_t bitsPerPixel) {
  // lDelta is negative for a bitmap stored bottom-up, so the row offset is signed. The division
  // rounds down to the byte that holds pixel x: x 5 at 4 bits is bit 20, byte 2, and the 4 bits
  // left over are the shift RasTranslateBand works out.
  return static_cast<const BYTE*>(surface->pvScan0) + y * surface->lDelta + x * bitsPerPixel / 8;
}

uint8_t CurrentRopKind(const RzlWriter* writer) {
  return writer && writer->state ? static_cast<uint8_t>(writer->state->ropKind) : 0;
}
uint32_t CurrentRopValue(const RzlWriter* writer) { return writer && writer->state ? writer->state->ropValue : 0; }

}  // namespace

uint32_t RasBitsPerPixel(ULONG format) {
  // Indexed by the BMF constants from BMF_1BPP to BMF_32BPP. Compressed formats lie above them and
  // get 0, which the band functions take as a refusal.
  constexpr uint32_t kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return format < std::size(kBits) ? kBits[format] : 0;
}

uint32_t RasGetXlateKind(XLATEOBJ* xlate, uint32_t bitsPerPixel) {
  if (!xlate || bitsPerPixel < 16) return 0;
  if (bitsPerPixel == 16) return kXlateEach;
  ULONG probed[4];
  for (int i = 0; i < 4; ++i) probed[i] = XLATEOBJ_iXlate(xlate, kXlateProbes[i]);
  for (const XlateProbeRule& rule : kXlateProbeRules)
    if (std::equal(std::begin(probed), std::end(probed), std::begin(rule.probe)))
      return bitsPerPixel == 24 ? rule.kind24 : rule.kind32;
  return kXlateEach;
}

void RasShiftBits(const BYTE* row, BYTE* out, uint32_t bitCount, uint32_t shift) {
  const uint32_t outBytes = (bitCount + 7) / 8;
  // The bytes that the wanted bits really touch. 10 bits at shift 3 end in byte 1, so its
  // right-hand neighbour is taken as 0 and byte 2, which may lie past the bitmap, is not read.
  const uint32_t inBytes = (bitCount + shift + 7) / 8;
  for (uint32_t i = 0; i < outBytes; ++i) {
    const BYTE next = i + 1 < inBytes ? row[i + 1] : 0;
    out[i] = static_cast<BYTE>(row[i] << shift | next >> (8 - shift));
  }
}

void RasTranslateRow(const BYTE* row, BYTE* out, XLATEOBJ* xlate, uint32_t kind, uint32_t bitsPerPixel,
                     uint32_t width) {
  if (bitsPerPixel == 16) {
    for (uint32_t x = 0; x < width; ++x)
      Put24(out + x * 3, XLATEOBJ_iXlate(xlate, row[x * 2] | uint32_t{row[x * 2 + 1]} << 8));
    return;
  }
  const uint32_t step = bitsPerPixel / 8;
  if (kind & kXlateSwap) {
    for (uint32_t x = 0; x < width; ++x, row += step, out += 3) {
      out[0] = row[2];
      out[1] = row[1];
      out[2] = row[0];
    }
  } else if ((kind & kXlateStrip) || !xlate) {
    for (uint32_t x = 0; x < width; ++x) std::memcpy(out + x * 3, row + x * step, 3);
  } else if (step == 4) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t value;
      std::memcpy(&value, row + x * 4, 4);
      Put24(out + x * 3, XLATEOBJ_iXlate(xlate, value));
    }
  } else {
    for (uint32_t x = 0; x < width; ++x) Put24(out + x * 3, XLATEOBJ_iXlate(xlate, Pixel24(row + x * 3)));
  }
}

bool RasPaletteEntry(const XLATEOBJ* xlate, uint32_t index, ULONG& entry) {
  // The index comes from the pixels and may be larger than the palette, as when an 8-bit row holds
  // 200 and there are 16 entries; such a pixel counts as not white in RasTranslateRowToBits.
  if (!xlate || !xlate->pulXlate || index >= xlate->cEntries) return false;
  entry = xlate->pulXlate[index];
  return true;
}

void RasTranslateRowToBits(const BYTE* row, BYTE* out, XLATEOBJ* xlate, uint32_t kind, uint32_t bitsPerPixel,
                           uint32_t width) {
  std::memset(out, 0, (width + 7) / 8);
  const uint32_t step = bitsPerPixel / 8;
  for (uint32_t x = 0; x < width; ++x) {
    bool white = false;
    if (bitsPerPixel <= 8) {
      ULONG entry = 0;
      white = RasPaletteEntry(xlate, IndexAt(row, bitsPerPixel, x), entry) && entry == kWhite;
    } else if ((kind & kXlateEach) && !(kind & (kXlateSwap | kXlateStrip))) {
      const BYTE* p = row + x * step;
      ULONG value = 0;
      if (bitsPerPixel == 16) value = p[0] | uint32_t{p[1]} << 8;
      else if (bitsPerPixel == 24) value = Pixel24(p);
      else std::memcpy(&value, p, 4);
      const ULONG translated = XLATEOBJ_iXlate(xlate, value);
      white = bitsPerPixel == 24 ? translated == kWhite : (translated & kWhite) == kWhite;
    } else if (bitsPerPixel >= 24) {
      // Swapped, stripped and untranslated pixels are compared as they are: white is 0xFFFFFF in
      // either byte order, so no swap is needed to find it.
      white = Pixel24(row + x * step) == kWhite;
    }
    if (white) out[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
  }
}

BYTE* RasTranslateBand(const SURFOBJ* source, SIZEL size, POINTL sourcePoint, XLATEOBJ* xlate, int mode,
                       HGLOBAL* handle, ReductionRecord* reduction, uint8_t rasterMethod, bool* reductionLost,
                       BandBlocks* blocks) {
  if (reductionLost) *reductionLost = false;
  if (!handle) return nullptr;
  *handle = nullptr;
  const uint32_t bits = source ? RasBitsPerPixel(source->iBitmapFormat) : 0;
  if (bits == 0 || !InsideBitmap(source, size, sourcePoint)) return nullptr;
  if (mode == kBandDevice && bits == 16 && !xlate) return nullptr;  // no colour without a translation
  const uint32_t width = static_cast<uint32_t>(size.cx), height = static_cast<uint32_t>(size.cy);
  // Bits before the first pixel in its byte: x 3 gives 3 at 1 bit and x 5 gives 4 at 4 bits. From
  // 8 bits up it is 0, so only 1 and 4-bit rows are shifted.
  const uint32_t shift = static_cast<uint32_t>(uint64_t{static_cast<uint32_t>(sourcePoint.x)} * bits % 8);
  uint32_t kind = RasGetXlateKind(xlate, bits) | (shift ? kXlateShift : 0);
  if (bits == 32 && !xlate) kind |= kXlateStrip;
  const bool reduce = mode == kBandDevice && bits > 8 && reduction && reduction->active && reduction->reduction;
  const uint32_t outBits = mode == kBandBits ? 1 : bits > 8 ? 24 : bits;
  const uint64_t sourceRowBytes = (uint64_t{width} * bits + 7) / 8;
  const uint64_t rowBytes = (uint64_t{width} * outBits + 7) / 8;
  const bool expand = mode == kBandDevice && bits == 4 && rasterMethod != kRasterMethodNone;
  // The extra byte is for an odd width. A row of 5 pixels is written as three pairs, 6 bytes,
  // while out moves on by 5; the next row overwrites the sixth, and for the last row it falls into
  // this byte.
  uint64_t bandBytes = expand ? uint64_t{width} * height + 1 : rowBytes * height;
  if (reduce) bandBytes = uint64_t(reduction->outputWidth) * 3 * uint32_t(reduction->outputHeight);

  // A 24-bit source the device takes as it is needs no row of its own.
  const bool untranslated = bits == 24 && (kind & ~kXlateShift) == 0;
  GlobalBlock band;
  if (!band.Allocate(bandBytes, blocks)) return nullptr;
  std::unique_ptr<BYTE[]> shifted, translated;
  if (kind & kXlateShift) shifted.reset(new (std::nothrow) BYTE[sourceRowBytes]);
  if (mode == kBandDevice && bits > 8 && !untranslated) translated.reset(new (std::nothrow) BYTE[size_t(width) * 3]);
  // The buffers are allocated without exceptions, so a shortage ends in a null band, which
  // RasConvertBand can answer by flushing the deferred images and trying again.
  if (((kind & kXlateShift) && !shifted) || (mode == kBandDevice && bits > 8 && !untranslated && !translated)) {
    band.Free();
    return nullptr;
  }
  if (expand) band.bytes[bandBytes - 1] = 0;

  BYTE* out = band.bytes;
  uint32_t reducedRows = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const BYTE* row = RowStart(source, int64_t{sourcePoint.y} + y, sourcePoint.x, bits);
    if (shifted) {
      RasShiftBits(row, shifted.get(), width * bits, shift);
      row = shifted.get();
    }
    if (mode == kBandBits) {
      // One-bit rows are copied without a look at the palette; RasWriteMaskBands makes up for a
      // reversed palette through the polarity.
      if (bits == 1) std::memcpy(out, row, rowBytes);
      else RasTranslateRowToBits(row, out, xlate, kind, bits, width);
      out += rowBytes;
      continue;
    }
    if (bits > 8 && !untranslated) {
      RasTranslateRow(row, translated.get(), xlate, kind, bits, width);
      row = translated.get();
    }
    if (reduce) {
      // The reducer takes one row at a time: 0 means that no output row is ready yet, a positive
      // number is the length of a finished row in outputRow, and a negative one ends the loop and
      // leaves the row count below to decide.
      const int produced = RasReduceAddRow(*reduction->reduction, row, width * 3);
      if (produced < 0) break;
      if (produced > 0) {
        const size_t n = std::min<size_t>(size_t(produced), size_t(reduction->outputWidth) * 3);
        std::memcpy(out, reduction->reduction->outputRow.data(), n);
        out += n;
        ++reducedRows;
      }
    } else if (expand) {
      for (uint32_t i = 0; i < (width + 1) / 2; ++i) {
        out[i * 2] = row[i] >> 4;
        out[i * 2 + 1] = row[i] & 0x0F;
      }
      out += width;
    } else {
      std::memcpy(out, row, rowBytes);
      out += rowBytes;
    }
  }
  if (reduce && reducedRows != uint32_t(reduction->outputHeight)) {
    // A row lost to the reduction would leave the band short of what its
    // header announces.
    if (reductionLost) *reductionLost = true;
    band.Free();
    return nullptr;
  }
  *handle = band.handle;
  return band.bytes;
}

// Makes a tightly packed one-bit copy in which each row starts at the top bit of a byte. The block
// does not come from the job's spare, which leaves the spare for the image's own band. A null
// return leaves the caller nothing to free; on success the caller owns the locked block.
BYTE* RasTranslateMask(const SURFOBJ* mask, SIZEL size, POINTL maskPoint, HGLOBAL* handle) {
  if (!handle) return nullptr;
  *handle = nullptr;
  if (!mask || RasBitsPerPixel(mask->iBitmapFormat) != 1 || !InsideBitmap(mask, size, maskPoint)) return nullptr;
  const uint32_t width = uint32_t(size.cx);
  const uint64_t rowBytes = (uint64_t{width} + 7) / 8;
  GlobalBlock band;
  if (!band.Allocate(rowBytes * uint32_t(size.cy))) return nullptr;
  const uint32_t shift = uint32_t(maskPoint.x) % 8;
  for (int32_t y = 0; y < size.cy; ++y) {
    const BYTE* row = RowStart(mask, int64_t{maskPoint.y} + y, maskPoint.x, 1);
    BYTE* out = band.bytes + rowBytes * uint32_t(y);
    if (shift) RasShiftBits(row, out, width, shift);
    else std::memcpy(out, row, rowBytes);
  }
  *handle = band.handle;
  return band.bytes;
}

BandConversion RasConvertBand(BYTE** band, const SURFOBJ* source, SIZEL size, POINTL sourcePoint, XLATEOBJ* xlate,
                              HGLOBAL* handle, ReductionRecord* reduction, uint8_t rasterMethod, JobRecords& engine,
                              EngineColorSteps& colors, int batch, const BYTE* palette, uint32_t paletteCount,
                              uint8_t colorSpace, uint32_t bitsPerPixel, ColorCensus& census, int test, int reducedSize,
                              const RzlImageHeader& header) {
  BandConversion result;
  BandBlocks* blocks = engine.Raster() ? &engine.Raster()->bands : nullptr;
  *band = RasTranslateBand(source, size, sourcePoint, xlate, kBandDevice, handle, reduction, rasterMethod,
                           &result.reductionLost, blocks);
  if (*band) {
    result.converted = 1;
    result.deferred = batch == 1 ? 1 : 0;
  } else if (batch == 1 && !result.reductionLost && RasFlushPendingImages(engine, colors, 0) == 0) {
    // Short of memory: the deferred images go out first, this one at once.
    *band = RasTranslateBand(source, size, sourcePoint, xlate, kBandDevice, handle, reduction, rasterMethod,
                             &result.reductionLost, blocks);
    result.converted = *band ? 1 : 0;
  }
  // The colour test sees the band with the size it really has: the header's when reduced,
  // otherwise the source's. A non-zero answer drops the band, and the caller sees converted at 0
  // with *band and *handle null.
  if (result.converted && test == 1) {
    const uint32_t width = reducedSize ? header.width : uint32_t(size.cx);
    const uint32_t height = reducedSize ? header.height : uint32_t(size.cy);
    if (colors.RasCheckBandColors(*band, width, height, palette, paletteCount, colorSpace, bitsPerPixel, census) != 0) {
      result.converted = 0;
      result.deferred = 0;
      FreeBand(*handle);
      *band = nullptr;
    }
  }
  return result;
}

bool RasDefersImage(EngineColorSteps& engine, uint32_t sourceBits, bool masked, int ropKind, uint32_t rop) {
  // Deferral is for plain copies of direct colour: indexed or masked images and other raster
  // operations are written at once, and so are all images while the batch is off.
  return sourceBits > 8 && !masked && ropKind == kRopKindRop3 && rop == kRopSourceCopy && engine.ClrImageBatch() == 1;
}

void RasTurnPlacement(RzlImageHeader& header, float targetBottom) {
  std::swap(header.width, header.height);
  header.y = targetBottom;
  const float* m = header.matrix;
  // Built in full before it is copied back, as the entries read the old matrix. The identity 1, 0,
  // 0, 1 becomes 0, 1, -1, 0, a quarter turn.
  const float turned[6] = {-m[1], m[0], -m[3], m[2], 0, 0};
  std::copy(std::begin(turned), std::end(turned), header.matrix);
}

namespace {

// The band's header before conversion and compression, with its palette.
struct BandSetup {
  RzlImageHeader header;
  std::unique_ptr<BYTE[]> palette;
  uint32_t bitsPerPixel = 0;  // of the band as it is built
  bool expanded = false;
  int blackWhitePalette = 0;
};

bool FillBandHeader(JobRecords& engine, const SURFOBJ* source, const SURFOBJ* mask, SIZEL size, const RECTL& target,
                    XLATEOBJ* xlate, const float matrix[6], uint32_t outWidth, uint32_t outHeight,
                    uint8_t rasterMethod, BandSetup& setup) {
  RzlImageHeader& h = setup.header;
  h.x = static_cast<float>(target.left);
  h.y = static_cast<float>(target.top);
  std::copy(matrix, matrix + 6, h.matrix);
  h.width = static_cast<uint16_t>(outWidth);
  h.height = static_cast<uint16_t>(outHeight);
  h.maskFlag = mask ? 2 : 1;
  h.maskBytes = mask ? static_cast<uint32_t>((uint64_t{uint32_t(size.cx)} + 7) / 8 * uint32_t(size.cy)) : 0;
  h.imageFlag = source ? 2 : 1;
  h.compression = kRasterMethodNone;
  if (!source) return true;
  uint32_t bits = RasBitsPerPixel(source->iBitmapFormat);
  // Must stay the same test as expand in RasTranslateBand: both then count one byte a pixel. For 5
  // by 2 pixels dataBytes is 10 and the block has 11, the extra byte not being announced.
  if (bits == 4 && rasterMethod != kRasterMethodNone) {
    bits = 8;
    setup.expanded = true;
  } else if (bits > 8) {
    bits = 24;
  }
  setup.bitsPerPixel = bits;
  h.colorSpace = bits <= 8 ? kColorSpaceRgbPalette : kColorSpaceRgb;
  h.bitsPerComponent = static_cast<uint8_t>(std::min(bits, 8u));
  const uint64_t dataBytes = (uint64_t{outWidth} * bits + 7) / 8 * outHeight;
  if (dataBytes > UINT32_MAX) return false;
  h.dataBytes = static_cast<uint32_t>(dataBytes);
  if (h.colorSpace != kColorSpaceRgbPalette) return true;
  if (!xlate || !xlate->pulXlate || xlate->cEntries == 0 || xlate->cEntries > 256) return false;
  const uint32_t count = xlate->cEntries;
  setup.palette.reset(new (std::nothrow) BYTE[count * 3]);
  if (!setup.palette) return false;
  const RzlWriter* writer = engine.Writer();
  // Starts false for a plain source copy, so the flag is raised only under another raster
  // operation and only if the palette is nothing but black and white.
  bool blackWhite = !(CurrentRopKind(writer) == kRopKindRop3 && CurrentRopValue(writer) == kRopSourceCopy);
  for (uint32_t i = 0; i < count; ++i) {
    const ULONG entry = xlate->pulXlate[i];
    Put24(setup.palette.get() + i * 3, entry);
    blackWhite = blackWhite && ((entry & kWhite) == 0 || (entry & kWhite) == kWhite);
  }
  setup.blackWhitePalette = blackWhite ? 1 : 0;
  h.paletteEntrySize = kPaletteEntrySize;
  h.paletteCount = static_cast<uint16_t>(count);
  h.paletteBytes = static_cast<uint16_t>(count * 3);
  h.palette = setup.palette.get();
  return true;
}

// A translated band with its block, freed with it or handed back to the
// job's spare.
struct OwnedBand {
  HGLOBAL handle = nullptr;
  BYTE* bytes = nullptr;
  BandBlocks* blocks = nullptr;
  ~OwnedBand() {
    if (blocks) blocks->Keep(&handle);
    FreeBand(handle);
  }
  void Take(HGLOBAL h, BYTE* b) {
    FreeBand(handle);
    handle = h;
    bytes = b;
  }
};

}  // namespace

// Answers 1 when the image is written or queued, kBandsRedoUnreduced when the reduction lost rows
// and nothing was written, and 0 when the image was refused or a step failed.
int RasWriteBands(JobRecords& engine, EngineColorSteps& colors, const SURFOBJ* source, const SURFOBJ* mask, SIZEL size,
                  POINTL sourcePoint, POINTL maskPoint, const RECTL& target, XLATEOBJ* xlate, const float matrix[6],
                  CLIPOBJ* clip, ReductionRecord* reduction) {
  RasterJob* job = engine.Raster();
  RzlWriter* writer = engine.Writer();
  if (!job || !job->imageWorkFile || !writer || size.cx <= 0 || size.cy <= 0) return 0;
  const bool reduced = reduction && reduction->active && reduction->reduction;
  const uint32_t outWidth = reduced ? uint32_t(reduction->outputWidth) : uint32_t(size.cx);
  const uint32_t outHeight = reduced ? uint32_t(reduction->outputHeight) : uint32_t(size.cy);
  if (outWidth > kBandMostExtent || outHeight > kBandMostExtent) return 0;
  const uint8_t method = job->imageWorkFile->rasterMethod;
  BandSetup setup;
  if (!FillBandHeader(engine, source, mask, size, target, xlate, matrix, outWidth, outHeight, method, setup)) return 0;
  RzlImageHeader& h = setup.header;
  OwnedBand band;
  band.blocks = &job->bands;
  // The mask is read first: a header written without the bytes it announces
  // would leave the device reading image data as operators.
  OwnedBand maskBand;
  if (mask) {
    HGLOBAL maskHandle = nullptr;
    BYTE* maskBytes = RasTranslateMask(mask, size, maskPoint, &maskHandle);
    maskBand.Take(maskHandle, maskBytes);
    if (!maskBytes) return 0;
  }

  if (source) {
    // Conversion, with the colour-content test on the page's census.
    const int batch = RasDefersImage(colors, RasBitsPerPixel(source->iBitmapFormat), mask != nullptr,
                                     CurrentRopKind(writer), CurrentRopValue(writer))
                          ? 1
                          : 0;
    ColorCensus& census = engine.Census();
    BandConversion converted;
    HGLOBAL handle = nullptr;
    BYTE* bytes = nullptr;
    if (reduced && census.active) {
      // Tested at full size and reduced, so that reduction cannot hide a colour.
      ColorCensus first = census, second = census;
      const int32_t active = reduction->active;
      // Switched off, the reduction is skipped by RasTranslateBand and the band comes out at full
      // size; the old value is put back before the second pass.
      reduction->active = 0;
      converted =
          RasConvertBand(&bytes, source, size, sourcePoint, xlate, &handle, reduction, method, engine, colors, batch,
                         setup.palette.get(), h.paletteCount, h.colorSpace, setup.bitsPerPixel, first, 1, 0, h);
      reduction->active = active;
      FreeBand(handle);
      if (!converted.converted) first.count = static_cast<uint16_t>(first.limit + 1);
      converted =
          RasConvertBand(&bytes, source, size, sourcePoint, xlate, &handle, reduction, method, engine, colors, batch,
                         setup.palette.get(), h.paletteCount, h.colorSpace, setup.bitsPerPixel, second, 1, 1, h);
      census = first.count >= second.count ? second : first;
    } else {
      converted = RasConvertBand(&bytes, source, size, sourcePoint, xlate, &handle, reduction, method, engine, colors,
                                 batch, setup.palette.get(), h.paletteCount, h.colorSpace, setup.bitsPerPixel, census,
                                 1, reduced ? 1 : 0, h);
    }
    band.Take(handle, bytes);
    if (converted.reductionLost) return kBandsRedoUnreduced;
    if (!converted.converted) return 0;

    if (converted.deferred) {
      RasterJob* raster = engine.Raster();
      const int queued = raster && raster->pending
                             ? RasQueueImage(*raster->pending, clip, target, h, &band.handle, &band.bytes)
                             : -1;
      // 0 is queued and done. On -2 the pending images are flushed first, which keeps the drawing
      // order, and this one is then written directly below. Other answers, and a job without a
      // queue, give up.
      if (queued == 0) return 1;
      if (queued != -2 || RasFlushPendingImages(engine, colors, 0) != 0) return 0;
    }

    const int answer = colors.ClrConvertBand(band.bytes, outWidth, outHeight, setup.palette.get(), h.paletteCount,
                                             h.colorSpace, setup.bitsPerPixel, setup.blackWhitePalette);
    // 2 means that the band is now grey. An indexed band keeps its data and its palette shrinks to
    // one byte an entry; a direct one shrinks to one byte a pixel, so 100 by 50 goes from 15000
    // bytes to 5000.
    if (answer == 2) {
      if (h.colorSpace == kColorSpaceRgbPalette) {
        h.colorSpace = kColorSpaceGrayPalette;
        h.paletteBytes = h.paletteCount;
      } else {
        h.colorSpace = kColorSpaceGray;
        h.dataBytes /= 3;
      }
    } else if (answer != 1) {
      return 0;
    }

    // Turned a quarter on pages whose images go out transposed.
    const uint32_t bandBits = h.colorSpace == kColorSpaceRgb ? uint32_t{h.bitsPerComponent} * 3 : h.bitsPerComponent;
    if (engine.State().imageTransposition && h.width > 64 && h.height > 64 && job->transpose) {
      const uint32_t rowBytes = (bandBits * h.width + 7) / 8;
      const uint8_t* rotated = nullptr;
      if (RasTransposeBand(h.width, h.height, rowBytes, bandBits, band.bytes, &rotated, *job->transpose) == 0) {
        // The turned band is copied back over the old one, because compression and writing below
        // read band.bytes. The placement is changed after the copy, whose size uses the old
        // height. A failed turn is no error; the image goes out unturned.
        std::memcpy(band.bytes, rotated, size_t{rowBytes} * h.height);
        RasTurnPlacement(h, static_cast<float>(target.bottom));
      }
    }

    RasterBand compress;
    compress.sourcePresent = h.imageFlag == 2 ? 1 : 0;
    compress.bitsPerPixel = static_cast<uint8_t>(bandBits);
    compress.width = h.width;
    compress.height = h.height;
    compress.header = &h;
    compress.wantedMethod = setup.expanded ? kRasterMethodOwn : method;
    compress.workFile = job->imageWorkFile.get();
    compress.ropKind = CurrentRopKind(writer);
    compress.ropValue = static_cast<int32_t>(CurrentRopValue(writer));
    compress.binding = engine.Compressors().images;
    compress.codes = &job->codes;
    // Only the fatal answer ends the image; after any other one the header and band are written as
    // they then stand.
    if (RcmpCompressBand(compress, band.bytes) == kRcmpFatal) return 0;
  }

  // Written after the steps above, since they change colour space, sizes and placement. The device
  // reads mask and data by the counts in the header, so the order must be header, mask, data.
  if (RzlWriteImage(writer, h) != 0) return 0;
  if (mask && OutWrite(engine.Stream(), h.maskBytes, maskBand.bytes) < 0) return 0;
  if (source && OutWrite(engine.Stream(), h.dataBytes, band.bytes) < 0) return 0;
  return 1;
}

int RasWriteMaskBands(JobRecords& engine, const SURFOBJ* source, SIZEL size, POINTL sourcePoint,
                      const RECTL& target, XLATEOBJ* xlate, const float matrix[6], uint32_t rop3) {
  RzlWriter* writer = engine.Writer();
  if (!writer || !source || size.cx <= 0 || size.cy <= 0 || uint64_t(size.cx) > kBandMostExtent ||
      uint64_t(size.cy) > kBandMostExtent)
    return 0;
  RzlMaskHeader h;
  h.x = static_cast<float>(target.left);
  h.y = static_cast<float>(target.top);
  h.width = static_cast<uint16_t>(size.cx);
  h.height = static_cast<uint16_t>(size.cy);
  ULONG first = 0;
  // One-bit rows are copied raw, so a palette whose entry 0 is not black reverses their meaning
  // and the polarity is flipped: with kRopMaskOnBrush it is true normally and false for such a
  // palette.
  const bool invertedOneBit =
      RasBitsPerPixel(source->iBitmapFormat) == 1 && RasPaletteEntry(xlate, 0, first) && first != 0;
  h.polarity = invertedOneBit ? (rop3 != kRopMaskOnBrush) : (rop3 == kRopMaskOnBrush);
  std::copy(matrix, matrix + 6, h.matrix);
  h.dataBytes = static_cast<uint32_t>((uint64_t(size.cx) + 7) / 8 * uint32_t(size.cy));
  OwnedBand band;
  HGLOBAL handle = nullptr;
  // Takes no spare block and no reduction, so the band is freed on return and its size is the
  // dataBytes above: 10 by 4 pixels are 2 bytes a row, 8 in all.
  BYTE* bytes = RasTranslateBand(source, size, sourcePoint, xlate, kBandBits, &handle, nullptr, kRasterMethodNone);
  band.Take(handle, bytes);
  if (!bytes) return 0;
  return RzlWriteMaskHeader(writer, h) == 0 && OutWrite(engine.Stream(), h.dataBytes, bytes) >= 0 ? 1 : 0;
}

}  // namespace Otrender
