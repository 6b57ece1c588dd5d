/*
 * Sends a JPEG or PNG image to the device piece by piece, its bytes unchanged.
 * RasWriteEmbeddedImage checks the block's offsets, sizes and format; a first piece sends clip,
 * raster operation and image header before its bytes, later pieces send bytes alone. The stream
 * carries the state between calls: owedImageBytes starts at the whole length and falls with each
 * successful write. If an image stays short, RasSettleEmbeddedImage pays the rest in zeros, so
 * that the device gets the number of bytes the header announced.
 */
#include "render/output/vector/EmbeddedImage.h"

#include <winddi.h>

#include <cstdio>
#include <cstring>

#include "pf/common/LittleEndian.h"
#include "render/output/rzl/EnginePageControl.h"
#include "render/output/rzl/JobRecords.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/vector/PathOutput.h"

namespace Otrender {

namespace {

constexpr uint32_t kBitmapHeaderSize = 40;
constexpr uint32_t kPngPaletteEntries = 256;

uint16_t U16At(const BYTE* p) { return Otpf::ReadLe16(p); }
uint32_t U32At(const BYTE* p) { return Otpf::ReadLe32(p); }
int32_t I32At(const BYTE* p) { return static_cast<int32_t>(U32At(p)); }

// A part of `length` bytes at `offset`: present (not 0) and wholly inside.
bool Inside(uint32_t offset, uint64_t length, uint32_t blockSize) {
  // Summed in 64 bits: offset 0xFFFFFFF0 plus 32 would wrap to 16 in 32 bits and seem to fit.
  return offset != 0 && uint64_t{offset} + length <= blockSize;
}

bool KnownRotation(uint16_t degrees) { return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270; }

// The entries of an 8-bit PNG's palette: the colours used when 1..255.
uint32_t PaletteEntries(DWORD used) { return used >= 1 && used <= 255 ? used : kPngPaletteEntries; }

// The caller must keep n within owedImageBytes, as the unsigned subtraction would wrap. A short or
// failed write returns -1 and leaves the count as it was.
int WriteOwnData(OutStream& stream, const BYTE* bytes, uint32_t n) {
  stream.settlingImage = true;  // the image's own bytes settle nothing
  const int64_t written = OutWrite(&stream, n, bytes);
  stream.settlingImage = false;
  if (written != static_cast<int64_t>(n)) return -1;
  stream.owedImageBytes -= n;
  return 0;
}

int ApplyImageClip(JobRecords& engine, const BYTE* block, uint32_t clipOffset) {
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  if (clipOffset != 0) {
    const BYTE* r = block + clipOffset;
    // The coordinates are signed: 0xFFFF is -1, not 65535.
    clip.rclBounds = RECTL{static_cast<int16_t>(U16At(r)), static_cast<int16_t>(U16At(r + 2)),
                           static_cast<int16_t>(U16At(r + 4)), static_cast<int16_t>(U16At(r + 6))};
    return PathApplyClip(engine, &clip, nullptr, nullptr) == 1 ? 0 : -1;
  }
  // No clip of its own: the page, after a reset. The page's height counts
  // downwards in device pixels.
  if (PathApplyClip(engine, nullptr, nullptr, nullptr) != 1) return -1;
  const ImpLayoutParams page = ImpReadLayoutParams(engine.Layout());
  const auto left = static_cast<int32_t>(page.left), top = static_cast<int32_t>(page.top);
  const auto right = static_cast<int32_t>(page.right), bottom = static_cast<int32_t>(page.bottom);
  // The page's edges are inclusive, hence the + 1: left 100 and right 2099 give a width of 2000.
  clip.rclBounds = RECTL{0, 0, right - left + 1, bottom - top + 1};
  return PathApplyClip(engine, &clip, nullptr, nullptr) == 1 ? 0 : -1;
}

}  // namespace

int RasEmbeddedImageHeader(JobRecords& records, EnginePageControl& page, const EmbeddedImageParts& parts) {
  RzlImageHeader h;
  // A destination without width or height would mean dividing by zero, so both factors then stay
  // 1.
  const bool scaled = parts.destWidth != 0 && parts.destHeight != 0;
  // Source over destination: 600 pixels shown on 300 give 2.0.
  const float sx = scaled ? static_cast<float>(parts.sourceWidth) / static_cast<float>(parts.destWidth) : 1.0f;
  const float sy = scaled ? static_cast<float>(parts.sourceHeight) / static_cast<float>(parts.destHeight) : 1.0f;
  h.x = static_cast<float>(parts.x);
  h.y = static_cast<float>(parts.y);
  h.width = parts.sourceWidth;
  h.height = parts.sourceHeight;
  h.maskFlag = 1;
  h.imageFlag = 2;
  h.bitsPerComponent = 8;
  // h.palette may point into this array, so it has to live until the header is written at the end.
  BYTE palette[kPngPaletteEntries * 3] = {};
  if (parts.compression == BI_JPEG) {
    h.colorSpace = 5;
    h.compression = 4;
  } else if (parts.compression == BI_PNG && parts.bitCount == 24) {
    h.colorSpace = 4;
    h.compression = 8;
  } else if (parts.compression == BI_PNG && parts.bitCount == 8 && parts.colorTable &&
             parts.paletteEntries <= kPngPaletteEntries) {
    h.colorSpace = 11;
    h.compression = 8;
    h.paletteEntrySize = 8;  // bits an index
    // Entries take four bytes in the bitmap and three on the way out; the fourth is dropped.
    for (uint32_t i = 0; i < parts.paletteEntries; ++i) std::memcpy(palette + i * 3, parts.colorTable + i * 4, 3);
    h.paletteCount = static_cast<uint16_t>(parts.paletteEntries);
    h.paletteBytes = static_cast<uint16_t>(parts.paletteEntries * 3);
    h.palette = palette;
  } else {
    return -1;
  }
  if (page.JobOptSetRotation(h.matrix, parts.rotation, sx, sy) != 0) return -1;
  // The length of the whole image, not of this piece, since later pieces come without a header.
  h.dataBytes = parts.totalLength;
  return RzlWriteImage(records.Writer(), h) == 0 ? 0 : -1;
}

int RasSettleEmbeddedImage(OutStream& stream) {
  static constexpr BYTE kZeros[1024] = {};
  const uint32_t missing = stream.owedImageBytes;
  while (stream.owedImageBytes != 0) {
    // Example: 2500 owed bytes go out as 1024, 1024 and 452.
    const uint32_t n = stream.owedImageBytes < sizeof kZeros ? stream.owedImageBytes : uint32_t{sizeof kZeros};
    if (WriteOwnData(stream, kZeros, n) != 0) {
      stream.owedImageBytes = 0;  // the image is lost either way; later output must not wait on it
      return -1;
    }
  }
  // With no records or host there is nowhere to trace to, and the settled image still counts as a
  // success.
  if (!stream.records || !stream.host) return 0;
  char line[96];
  std::snprintf(line, sizeof line, "DirectImage: %u bytes missing, sent as zeros", static_cast<unsigned>(missing));
  return SeqTrace(*stream.records, *stream.host, line, kTraceElapsed);
}

int RasWriteEmbeddedImage(JobRecords& records, EnginePageControl& page, const BYTE* block, uint32_t blockSize) {
  RzlWriter* writer = records.Writer();
  // The minimum of 40 bytes covers the fixed fields, the last being the four-byte clip offset at
  // 36, so they can be read before any other check.
  if (!block || !writer || !writer->stream || blockSize < kDirectBlockMinimum) return -1;
  if (U32At(block + kDirectBlockSize) != blockSize) return -1;
  const uint32_t recordAt = U32At(block + kDirectImageRecord);
  const uint32_t total = U32At(block + kDirectTotalLength);
  const bool first = U32At(block + kDirectContinuation) == 0;
  const uint32_t piece = U32At(block + kDirectPieceLength);
  const uint16_t rotation = U16At(block + kDirectRotation);
  const uint32_t clipAt = U32At(block + kDirectClipRect);
  if (!Inside(recordAt, kImageRecordSize, blockSize)) return -1;
  const BYTE* record = block + recordAt;
  const uint32_t dataAt = U32At(record + kImageData);
  const uint32_t headerAt = U32At(record + kImageBitmapHeader);
  // Offset 0 fails even for an empty piece, because Inside takes it as absent.
  if (!Inside(headerAt, kBitmapHeaderSize, blockSize) || !Inside(dataAt, piece, blockSize)) return -1;
  if (clipAt != 0 && !Inside(clipAt, kClipRectSize, blockSize)) return -1;

  const BYTE* header = block + headerAt;
  EmbeddedImageParts parts;
  parts.x = static_cast<int16_t>(U16At(record + kImageX));
  parts.y = static_cast<int16_t>(U16At(record + kImageY));
  parts.destWidth = U16At(record + kImageDestWidth);
  parts.destHeight = U16At(record + kImageDestHeight);
  parts.sourceWidth = U16At(record + kImageSourceWidth);
  parts.sourceHeight = U16At(record + kImageSourceHeight);
  parts.bitCount = U16At(header + offsetof(BITMAPINFOHEADER, biBitCount));
  parts.compression = U32At(header + offsetof(BITMAPINFOHEADER, biCompression));
  parts.totalLength = total;
  parts.rotation = rotation;
  // A negative biHeight, the mark of a top-down bitmap, cannot equal the unsigned source height
  // and is refused here.
  if (U16At(record + kImageReserved1) != 0 || U16At(record + kImageReserved2) != 0 ||
      I32At(header + offsetof(BITMAPINFOHEADER, biWidth)) != parts.sourceWidth ||
      I32At(header + offsetof(BITMAPINFOHEADER, biHeight)) != parts.sourceHeight || !KnownRotation(rotation))
    return -5;
  if (parts.compression != BI_JPEG && parts.compression != BI_PNG) return -1;
  if (parts.compression == BI_PNG) {
    if (parts.bitCount != 8 && parts.bitCount != 24) return -1;
    if (parts.bitCount == 8) {
      parts.paletteEntries = PaletteEntries(U32At(header + offsetof(BITMAPINFOHEADER, biClrUsed)));
      // The earlier check covered just the 40 header bytes; with 256 palette entries the part
      // grows to 1064.
      if (!Inside(headerAt, kBitmapHeaderSize + uint64_t{parts.paletteEntries} * 4, blockSize)) return -1;
      parts.colorTable = header + kBitmapHeaderSize;
    }
  }
  // A piece never brings more than its image still owes: the device would
  // read the rest as operators.
  OutStream& stream = *writer->stream;
  // Example: with 5000 bytes in total and 3000 sent, a continuation may bring up to 2000.
  if (piece > (first ? total : stream.owedImageBytes)) return -5;

  if (first) {
    if (ApplyImageClip(records, block, clipAt) != 0) return -1;
    // The operation sits in the high word: SRCCOPY, 0x00CC0020, gives 0xCC.
    if (RzlSetRop(writer, 2, U32At(record + kImageRop) >> 16) != 0) return -1;
    if (RasEmbeddedImageHeader(records, page, parts) != 0) return -1;
    // Set only after the header is out: if a step above fails, the device expects no image bytes
    // and none may be recorded as owed.
    stream.settleImage = &RasSettleEmbeddedImage;
    stream.owedImageBytes = total;
  }
  return WriteOwnData(stream, block + dataAt, piece);
}

}  // namespace Otrender
