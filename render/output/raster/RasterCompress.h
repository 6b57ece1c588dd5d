#pragma once
// The compression of an image band just before its Cq: the method chosen by
// the job's wanted method, the band's colour space and depth, its size and
// the raster operation; the own band coder (8), baseline JPEG through
// libjpeg (4), or the maker's outside compression module (6 and 7), bound
// once per job and shared with the glyph download.

#include <windows.h>

#include <cstdint>
#include <memory>

#include "render/output/rzl/RzlWriter.h"
#include "render/output/rzl/WorkFile.h"

namespace Otrender {

class DeviceRecords;
class JobRecords;

// The outside compression module's entry points; each answers 0 for success.
using OtcmpLoadCompress = void* (*)();
using OtcmpInitBitmap = int (*)(void* handle, int mode, uint16_t width, uint16_t height, int rowBytes);
using OtcmpCompressBitmap = int (*)(void* handle, const BYTE* rows, uint16_t height, uint32_t* compressedBytes);
using OtcmpGetBitmap = int (*)(void* handle, BYTE* destination);
using OtcmpFinishBitmap = int (*)(void* handle);
using OtcmpFreeCompress = int (*)(void* handle);

struct CompressorApi {
  HMODULE module = nullptr;
  void* handle = nullptr;
  OtcmpLoadCompress loadCompress = nullptr;
  OtcmpInitBitmap initBitmap = nullptr;
  OtcmpCompressBitmap compressBitmap = nullptr;
  OtcmpGetBitmap getBitmap = nullptr;
  OtcmpFinishBitmap finishBitmap = nullptr;
  OtcmpFreeCompress freeCompress = nullptr;
};

// The engine context's binding: the module bound for the job, seen through
// the glyph slot, the image slot or both.
struct CompressorSlots {
  std::unique_ptr<CompressorApi> binding;
  CompressorApi* glyphs = nullptr;
  CompressorApi* images = nullptr;
};

// The raster methods of the image work file and of a band's header.
constexpr uint8_t kRasterMethodNone = 1;
constexpr uint8_t kRasterMethodJpeg = 4;
constexpr uint8_t kRasterMethodOutside6 = 6;
constexpr uint8_t kRasterMethodOutside7 = 7;
constexpr uint8_t kRasterMethodOwn = 8;

// Colour-space codes of an image header.
constexpr uint8_t kColorSpaceGray = 3;
constexpr uint8_t kColorSpaceRgb = 4;
constexpr uint8_t kColorSpaceJpeg = 5;
constexpr uint8_t kColorSpaceGrayPalette = 10;
constexpr uint8_t kColorSpaceRgbPalette = 11;

// Results of the method runners.
constexpr int kRcmpDone = 0;
constexpr int kRcmpFailed = 2;
constexpr int kRcmpNotSmaller = 3;
constexpr int kRcmpNoBuffer = 4;
constexpr int kRcmpWorkFile = 5;
constexpr int kRcmpBadArguments = 0x10;
constexpr int kRcmpReadBack = 0x1005;  // the band was overwritten and is lost
constexpr int kRcmpFatal = 0x1000;

// Bands smaller than this are sent as they are.
constexpr uint32_t kRcmpSmallestBand = 1024;

// ROP kinds of an image, and the ROP3 that copies the source.
inline constexpr int kRopKindRop2 = 1;
inline constexpr int kRopKindRop3 = 2;
inline constexpr int kRopKindRop4 = 3;
inline constexpr uint32_t kRopSourceCopy = 0xCC;

// One band offered for compression. The header is the band's image header:
// its method, colour space, byte count and palette change with the band.
// The job's buffer for the own coder's output; it only grows. A page-sized
// image would otherwise take fresh memory for every band, and the first
// touch of fresh memory costs about as much as coding into it.
struct CodeBuffer {
  uint32_t capacity = 0;
  std::unique_ptr<uint8_t[]> bytes;
  // At least `size` bytes (not cleared), or null without memory.
  uint8_t* Reserve(uint32_t size);
};

struct RasterBand {
  int32_t sourcePresent = 0;
  uint8_t bitsPerPixel = 0;  // 1, 4, 8 or 24
  uint16_t width = 0, height = 0;
  RzlImageHeader* header = nullptr;
  uint8_t wantedMethod = kRasterMethodNone;
  WorkFile* workFile = nullptr;
  uint8_t ropKind = 0;  // 2 a ROP3
  int32_t ropValue = 0;
  CompressorApi* binding = nullptr;  // the engine context's image slot
  CodeBuffer* codes = nullptr;       // the job's; without it the coder takes memory of its own
};

// 1 not compressed, 0 compressed (in place), 0x1000 fatal: the band is lost.
int RcmpCompressBand(RasterBand& band, uint8_t* data);
// 1 when no method applies, else 0 with the method.
int RcmpChooseMethod(const RasterBand& band, const uint8_t* data, uint8_t& method);
int RcmpRunMethod(RasterBand& band, uint8_t* data, uint8_t method);

// The runners; each answers one of the results above.
int RcmpOwnCoder(WorkFile* workFile, uint8_t colorSpace, uint16_t width, uint16_t height, uint8_t& method,
                 uint32_t& dataBytes, uint8_t* data, CodeBuffer* codes = nullptr);
// The route through the work file, in pieces of two rows, that the coder
// takes when no band-sized buffer can be had.
int RcmpOwnCoderThroughWorkFile(WorkFile* workFile, uint8_t colorSpace, uint16_t width, uint16_t height,
                                uint8_t& method, uint32_t& dataBytes, uint8_t* data);
int RcmpJpeg(WorkFile* workFile, uint8_t& colorSpace, uint16_t width, uint16_t height, uint8_t& method,
             uint32_t& dataBytes, uint8_t* data);
int RcmpExternal(uint8_t which, CompressorApi* binding, uint16_t width, uint16_t height, uint8_t* method,
                 uint32_t* dataBytes, uint8_t* data);

// The module at `path` with all six entry points and a compressor, or null.
std::unique_ptr<CompressorApi> RcmpLoadCompressor(LPCWSTR path);
// Binds the description's module for the job (once, as the job's output
// opens): glyphs from PDL version 0x01010801, images from 0x01010901.
// The job's records hold the binding; the device records name the module.
void RcmpBindCompressor(JobRecords& records, DeviceRecords& device);
// Lets the job's module go (at the job's end).
void RcmpReleaseCompressor(CompressorSlots& slots);

}  // namespace Otrender
