#pragma once
// JPEG and PNG images an application hands straight to the device through
// the direct-image escape: the compressed bytes go out unchanged behind an
// RZL image header, in as many pieces as the application sends. The block
// comes from any application, so every part of it is checked against the
// block's size before anything is read or written.

#include <windows.h>

#include <cstdint>

namespace Otrender {

class EnginePageControl;
class JobRecords;
struct OutStream;

// The escape's input block (little-endian; offsets count from the block's
// start, 0 meaning absent).
constexpr uint32_t kDirectBlockSize = 0;          // u32, must equal the escape's input size
constexpr uint32_t kDirectRequest = 4;            // the request record
constexpr uint32_t kDirectImageRecord = 8;        // u32 offset of the image record
constexpr uint32_t kDirectTotalLength = 12;       // u32 bytes of the whole image
constexpr uint32_t kDirectContinuation = 16;      // u32, 0 for the first piece
constexpr uint32_t kDirectPieceLength = 20;       // u32 bytes of this piece
constexpr uint32_t kDirectRotation = 26;          // u16 degrees
constexpr uint32_t kDirectClipRect = 36;          // u32 offset of the clip rectangle, or 0
constexpr uint32_t kDirectBlockMinimum = 40;

// The image record, at its offset.
constexpr uint32_t kImageX = 4;              // i16 device pixels
constexpr uint32_t kImageY = 6;              // i16
constexpr uint32_t kImageDestWidth = 8;      // u16
constexpr uint32_t kImageDestHeight = 10;    // u16
constexpr uint32_t kImageReserved1 = 12;     // u16, 0
constexpr uint32_t kImageReserved2 = 14;     // u16, 0
constexpr uint32_t kImageSourceWidth = 16;   // u16
constexpr uint32_t kImageSourceHeight = 18;  // u16
constexpr uint32_t kImageData = 20;          // u32 offset of this piece's bytes
constexpr uint32_t kImageBitmapHeader = 24;  // u32 offset of a BITMAPINFOHEADER and its colour table
constexpr uint32_t kImageRop = 28;           // u32 GDI raster operation
constexpr uint32_t kImageRecordSize = 32;
constexpr uint32_t kClipRectSize = 8;        // four i16: left, top, right, bottom

// 0 written; -5 a request that does not match its header, has an unknown
// rotation, or brings more bytes than its image still owes; -1 any other
// failure (a part outside the block, another compression, a write). A
// refused request writes nothing. The image goes out through the job's
// writer; the page code turns and scales it.
int RasWriteEmbeddedImage(JobRecords& records, EnginePageControl& page, const BYTE* block, uint32_t blockSize);

// The image header of a first piece from its checked parts; 0, or -1.
struct EmbeddedImageParts {
  int16_t x = 0, y = 0;
  uint16_t destWidth = 0, destHeight = 0;
  uint16_t sourceWidth = 0, sourceHeight = 0;
  DWORD compression = 0;
  WORD bitCount = 0;
  uint32_t paletteEntries = 0;
  const BYTE* colorTable = nullptr;  // four bytes an entry
  uint32_t totalLength = 0;
  uint16_t rotation = 0;
};
int RasEmbeddedImageHeader(JobRecords& records, EnginePageControl& page, const EmbeddedImageParts& parts);

// Sends the bytes a direct image still owes as zeros, with a trace line;
// the stream calls it before anything else is written.
int RasSettleEmbeddedImage(OutStream& stream);

}  // namespace Otrender
