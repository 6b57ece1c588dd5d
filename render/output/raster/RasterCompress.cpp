/*
 * Shrinks an image band in place before it is sent, or leaves it in a form that can still go out
 * raw unless the result is fatal. A method is chosen from the wanted method, colour space, depth,
 * size and raster operation, and its runner then codes into a separate buffer or the work file.
 * The band is overwritten only once the coded size is known to fit, and the header's method and
 * byte count change with it. The work file is shared scratch space, rewritten from offset 0 for
 * each band. The outside module has to be bound for the job before a band can use it, and is
 * released through the same slots.
 */
#include "render/output/raster/RasterCompress.h"

// libjpeg's header wants the standard types declared first.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "render/output/raster/RasterCoder.h"
#include "render/output/rzl/DeviceRecords.h"
#include "render/output/rzl/JobRecords.h"
#include "render/output/sequence/SeqRecords.h"

namespace Otrender {
namespace {

constexpr uint32_t kPdlCompressGlyphs = 0x01010801;
constexpr uint32_t kPdlCompressImages = 0x01010901;
constexpr uint32_t kJpegBlock = 4096;
// On libjpeg's scale of 0 to 100. A higher value keeps more detail but makes more bands fail the
// size test in RcmpJpeg and go out raw.
constexpr int kJpegQuality = 83;

// Whether (colour space, depth) is one the band coder takes.
bool OwnCoderTakes(uint8_t colorSpace, uint8_t bits) {
  // The coder is lossless, so palette indices come back exactly and both 8-bit palette spaces
  // qualify. RcmpOwnCoder relies on this list when it passes depth 24 for RGB and 8 for the rest.
  return (colorSpace == kColorSpaceRgb && bits == 24) || (colorSpace == kColorSpaceGray && bits == 8) ||
         (colorSpace == kColorSpaceRgbPalette && bits == 8) || (colorSpace == kColorSpaceGrayPalette && bits == 8);
}

// Takes only 1-bit palette bands, which neither the own coder nor JPEG accepts, so the fallback in
// RcmpChooseMethod cannot take a band away from them.
bool OutsideModuleTakes(uint8_t colorSpace, uint8_t bits) {
  return bits == 1 && (colorSpace == kColorSpaceRgbPalette || colorSpace == kColorSpaceGrayPalette);
}

// JPEG changes pixel values slightly, so it is kept to bands that are plainly copied. 8-bit RGB
// palette bands are left out because their indices are not levels and RcmpRunMethod converts only
// gray palettes.
bool JpegTakes(const RasterBand& band, uint8_t colorSpace) {
  const bool kind = (colorSpace == kColorSpaceRgb && band.bitsPerPixel == 24) ||
                    (colorSpace == kColorSpaceGray && band.bitsPerPixel == 8) ||
                    (colorSpace == kColorSpaceGrayPalette && band.bitsPerPixel == 8);
  return kind && band.ropKind == kRopKindRop3 && band.ropValue == static_cast<int32_t>(kRopSourceCopy);
}

// The work file the band goes through, created when the job has none yet.
bool OpenWorkFile(WorkFile* work) {
  if (work == nullptr) return false;
  // A file that already exists is reused, so an earlier band's bytes may still be in it. Readers
  // must ask for exactly the count they wrote.
  if (work->file == INVALID_HANDLE_VALUE && WorkFileCreate(*work) != 0) return false;
  return work->open != 0;
}

// Pending writes are flushed before the seek, or the read could miss the last bytes written. A
// short read counts as failure, and by then part of `data` may already be overwritten.
bool ReadBackFromStart(WorkFile* work, uint8_t* data, uint32_t bytes) {
  return WorkFileFlushPending(*work) == 0 && WorkFileSeek(*work, 0) == 0 &&
         WorkFileRead(*work, data, bytes) == static_cast<int64_t>(bytes);
}

// The rows of a band: three bytes a pixel for RGB, one for the rest.
uint32_t RowBytesOf(uint8_t colorSpace, uint16_t width) {
  return colorSpace == kColorSpaceRgb ? uint32_t{width} * 3 : width;
}

// JPEG ----------------------------------------------------------------------------------------------

struct JpegFailure {
  // Must stay the first member: libjpeg knows only the address of the manager, and JpegErrorExit
  // casts that address back to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg expects error_exit never to return: back to the band, which then
// goes out uncompressed.
[[noreturn]] void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

struct RcmpJpegDest {
  // Must stay the first member, since DestOf casts info->dest back to this struct.
  jpeg_destination_mgr manager;
  uint32_t total = 0;
  WorkFile* work = nullptr;
  uint32_t position = 0;
  JOCTET* buffer = nullptr;
};

RcmpJpegDest* DestOf(j_compress_ptr info) { return reinterpret_cast<RcmpJpegDest*>(info->dest); }

void WriteBlock(j_compress_ptr info, uint32_t bytes) {
  RcmpJpegDest* dest = DestOf(info);
  if (bytes == 0) return;
  // Seeks to its own offset before each write, so the result does not depend on where the file was
  // left. ERREXIT ends in JpegErrorExit and does not return, so the counts below move only after a
  // full write.
  if (WorkFileSeek(*dest->work, dest->position) < 0 ||
      WorkFileWrite(*dest->work, dest->buffer, bytes) != static_cast<int64_t>(bytes))
    ERREXIT(info, JERR_FILE_WRITE);
  dest->position += bytes;
  dest->total += bytes;
}

// libjpeg's destination: 4,096-byte blocks written into the work file.
void RcmpJpegDestInit(j_compress_ptr info) {
  RcmpJpegDest* dest = DestOf(info);
  // The block comes from libjpeg's image pool, which is released with the image even after a jump
  // out, so nothing here frees it.
  dest->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                                 kJpegBlock));
  dest->total = 0;
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = kJpegBlock;
}

boolean RcmpJpegDestEmpty(j_compress_ptr info) {
  RcmpJpegDest* dest = DestOf(info);
  // libjpeg calls this when the block is full and its free count is not to be relied on, so the
  // whole 4,096 bytes are written. TRUE tells it to carry on without suspending.
  WriteBlock(info, kJpegBlock);
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = kJpegBlock;
  return TRUE;
}

void RcmpJpegDestTerm(j_compress_ptr info) {
  RcmpJpegDest* dest = DestOf(info);
  // Writes the used part of the last block: with 4,000 bytes still free, 96 go out. An untouched
  // block gives 0, which WriteBlock skips.
  WriteBlock(info, kJpegBlock - static_cast<uint32_t>(dest->manager.free_in_buffer));
}

// Compresses the band into the work file; false when libjpeg gave up. Only
// plain data lives here across the jump.
bool CompressJpegBand(jpeg_compress_struct* info, JpegFailure* failure, WorkFile* work, bool rgb, uint16_t width,
                      uint16_t height, uint8_t* data, uint32_t* total) {
  // An error inside any libjpeg call below lands here a second time with a nonzero value. `info`
  // and `failure` belong to the caller, so they are still valid for the cleanup after the jump.
  if (setjmp(failure->jump) != 0) return false;
  jpeg_create_compress(info);
  if (info->dest == nullptr) {
    info->dest = static_cast<jpeg_destination_mgr*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(RcmpJpegDest)));
    // Pool memory runs no constructor, so the member initialisers of RcmpJpegDest do not apply and
    // the fields have to be cleared by hand.
    std::memset(info->dest, 0, sizeof(RcmpJpegDest));
  }
  RcmpJpegDest* dest = DestOf(info);
  dest->manager.init_destination = RcmpJpegDestInit;
  dest->manager.empty_output_buffer = RcmpJpegDestEmpty;
  dest->manager.term_destination = RcmpJpegDestTerm;
  dest->work = work;
  dest->position = 0;
  info->image_width = width;
  info->image_height = height;
  info->input_components = rgb ? 3 : 1;
  // The band holds device colours blue first; JPEG data goes out red first,
  // as an application's own JPEG does.
  info->in_color_space = rgb ? JCS_EXT_BGR : JCS_GRAYSCALE;
  // Derives its settings from in_color_space, so the input fields must be set before it. It also
  // resets coding options, so the Huffman and quality choices must come after it.
  jpeg_set_defaults(info);
  // Builds Huffman tables from this image's own statistics, which takes an extra pass. Much of the
  // output therefore appears only in jpeg_finish_compress, and errors there must still find the
  // jump target valid.
  info->optimize_coding = TRUE;
  // The last argument limits the quantisation values to the range that baseline JPEG allows.
  jpeg_set_quality(info, kJpegQuality, TRUE);
  jpeg_start_compress(info, TRUE);
  const uint32_t rowBytes = uint32_t{width} * (rgb ? 3 : 1);
  for (uint32_t y = 0; y < height; ++y) {
    // Rows are packed without padding, so row y starts at y times rowBytes; the size_t product
    // keeps large bands from wrapping at 32 bits.
    JSAMPROW row = data + size_t{y} * rowBytes;
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  *total = dest->total;
  return true;
}

}  // namespace

// Choosing comes first because RcmpRunMethod uses band.header without testing it; RcmpChooseMethod
// is where a null header is turned away.
int RcmpCompressBand(RasterBand& band, uint8_t* data) {
  if (data == nullptr) return 1;
  uint8_t method = kRasterMethodNone;
  if (RcmpChooseMethod(band, data, method) != 0) return 1;
  return RcmpRunMethod(band, data, method);
}

// Changes nothing in the band. `method` is reset at the start, so it reads kRasterMethodNone
// whenever the answer is 1.
int RcmpChooseMethod(const RasterBand& band, const uint8_t* data, uint8_t& method) {
  method = kRasterMethodNone;
  if (band.header == nullptr || data == nullptr || band.sourcePresent != 1 ||
      band.header->dataBytes < kRcmpSmallestBand)
    return 1;
  const uint8_t colorSpace = band.header->colorSpace;
  const uint8_t bits = band.bitsPerPixel;
  switch (band.wantedMethod) {
    case kRasterMethodOwn:
      if (OwnCoderTakes(colorSpace, bits)) method = kRasterMethodOwn;
      break;
    case kRasterMethodJpeg:
      // A 24-bit RGB band with ROP3 0xCC gets JPEG; the same band with another raster operation
      // falls to the lossless own coder, and so does an 8-bit RGB palette band.
      if (JpegTakes(band, colorSpace))
        method = kRasterMethodJpeg;
      else if (OwnCoderTakes(colorSpace, bits))
        method = kRasterMethodOwn;
      break;
    case kRasterMethodOutside6:
      if (OutsideModuleTakes(colorSpace, bits)) method = kRasterMethodOutside6;
      // Returns here so that a wish for method 6 is never turned into method 7 by the fallback
      // below.
      return method == kRasterMethodNone ? 1 : 0;
    // Has no test of its own: the fallback after the switch decides, as it does for a 1-bit
    // palette band whose wanted method was 8 or 4.
    case kRasterMethodOutside7:
      break;
    default:
      return 1;
  }
  // What neither of the first two takes may still suit the outside module.
  if (method == kRasterMethodNone && OutsideModuleTakes(colorSpace, bits)) method = kRasterMethodOutside7;
  return method == kRasterMethodNone ? 1 : 0;
}

int RcmpRunMethod(RasterBand& band, uint8_t* data, uint8_t method) {
  RzlImageHeader& header = *band.header;
  switch (method) {
    case kRasterMethodOwn: {
      const int result = RcmpOwnCoder(band.workFile, header.colorSpace, band.width, band.height, header.compression,
                                      header.dataBytes, data, band.codes);
      if (result == kRcmpDone) return 0;
      // Fatal is a bit, not a single value: 0x1005 has it and means the band is lost, while
      // results such as 3 or 5 lack it and the band can still go out raw.
      return (result & kRcmpFatal) != 0 ? kRcmpFatal : 1;
    }
    case kRasterMethodJpeg: {
      bool inverted = false;
      if (band.bitsPerPixel == 8) {
        if (header.colorSpace == kColorSpaceGrayPalette) {
          // An index past the palette has no gray of its own: it goes out
          // as mid-gray, neither white nor black.
          for (uint32_t i = 0; i < header.dataBytes; ++i)
            data[i] = header.palette != nullptr && data[i] < header.paletteCount && data[i] < header.paletteBytes
                          ? header.palette[data[i]]
                          : 0x80;
          // The data now holds gray levels instead of indices, so the header has to say so at
          // once. This step is not undone if JPEG fails; the band then goes out as plain gray.
          header.colorSpace = kColorSpaceGray;
        }
        if (header.colorSpace == kColorSpaceGray) {
          // Gray goes into the JPEG inverted, so a level of 10 is coded as 245. A band that was
          // converted from a gray palette just above passes through here as well.
          for (uint32_t i = 0; i < header.dataBytes; ++i) data[i] = static_cast<uint8_t>(255 - data[i]);
          inverted = true;
        }
      }
      const int result =
          RcmpJpeg(band.workFile, header.colorSpace, band.width, band.height, header.compression, header.dataBytes, data);
      if (result == kRcmpDone) return 0;
      if ((result & kRcmpFatal) != 0) return kRcmpFatal;
      // Inverting twice restores the value, 245 back to 10, so the uncompressed band matches its
      // header again. The fatal case has already returned, as there is nothing left to restore.
      if (inverted)
        for (uint32_t i = 0; i < header.dataBytes; ++i) data[i] = static_cast<uint8_t>(255 - data[i]);
      return 1;
    }
    case kRasterMethodOutside6:
    case kRasterMethodOutside7: {
      const int result =
          RcmpExternal(method, band.binding, band.width, band.height, &header.compression, &header.dataBytes, data);
      if ((result & kRcmpFatal) != 0) return kRcmpFatal;
      return result == kRcmpDone ? 0 : 1;
    }
    default:
      return 1;
  }
}

// A request that fits returns the same memory: with a capacity of 5,000, asking for 3,000
// allocates nothing. Growing frees the old block first, so both are never held together and the
// earlier contents are gone. After a failed allocation the capacity is 0, matching the empty
// pointer.
uint8_t* CodeBuffer::Reserve(uint32_t size) {
  if (capacity < size || !bytes) {
    bytes.reset();
    capacity = 0;
    bytes.reset(new (std::nothrow) uint8_t[std::max<uint32_t>(size, 1)]);
    if (!bytes) return nullptr;
    capacity = size;
  }
  return bytes.get();
}

int RcmpOwnCoder(WorkFile* workFile, uint8_t colorSpace, uint16_t width, uint16_t height, uint8_t& method,
                 uint32_t& dataBytes, uint8_t* data, CodeBuffer* kept) {
  const uint32_t rowBytes = RowBytesOf(colorSpace, width);
  // The product is taken in 64 bits: 65,535 RGB pixels by 65,535 rows is 12,884,508,675 bytes,
  // which would wrap in 32 bits and pass the test.
  if (data == nullptr || width == 0 || height == 0 || uint64_t{rowBytes} * height > dataBytes) return kRcmpBadArguments;
  std::unique_ptr<RcmpCoder> coder = RcmpCoderCreate(width, height, colorSpace == kColorSpaceRgb ? 24 : 8);
  if (!coder) return kRcmpFailed;
  // The codes may fill the band's size; only what the coder writes is ever
  // read, so the buffer is not cleared first (a page-sized band's clearing
  // cost as much as coding it).
  CodeBuffer own;
  uint8_t* const codes = (kept != nullptr ? kept : &own)->Reserve(dataBytes);
  if (codes == nullptr) {
    // Memory has just run short, so this coder is freed before the other route creates its own.
    coder.reset();
    return RcmpOwnCoderThroughWorkFile(workFile, colorSpace, width, height, method, dataBytes, data);
  }
  int64_t used = 0;
  for (uint32_t y = 0; y < height; ++y) {
    // Each line gets only what is left of the band's size: with 30,000 bytes in all and 29,990
    // used, ten remain. An outgrown band therefore shows up as a negative result, and `data` is
    // still untouched.
    const int32_t n = RcmpCoderEncodeLine(*coder, data + size_t{y} * rowBytes, codes + used,
                                          static_cast<int32_t>(std::min<int64_t>(dataBytes - used, INT32_MAX)));
    if (n < 0) return kRcmpNotSmaller;
    used += n;
  }
  // Bits short of a whole byte and a run still open stay in the coder between lines, so the codes
  // are incomplete until this call adds them and the end code.
  const int32_t end = RcmpCoderFinish(std::move(coder), codes + used,
                                      static_cast<int32_t>(std::min<int64_t>(dataBytes - used, INT32_MAX)));
  if (end < 0) return kRcmpNotSmaller;
  used += end;
  std::memcpy(data, codes, static_cast<size_t>(used));
  dataBytes = static_cast<uint32_t>(used);
  method = kRasterMethodOwn;
  return kRcmpDone;
}

int RcmpOwnCoderThroughWorkFile(WorkFile* workFile, uint8_t colorSpace, uint16_t width, uint16_t height,
                                uint8_t& method, uint32_t& dataBytes, uint8_t* data) {
  const uint32_t rowBytes = RowBytesOf(colorSpace, width);
  if (data == nullptr || width == 0 || height == 0 || uint64_t{rowBytes} * height > dataBytes) return kRcmpBadArguments;
  std::unique_ptr<RcmpCoder> coder = RcmpCoderCreate(width, height, colorSpace == kColorSpaceRgb ? 24 : 8);
  if (!coder) return kRcmpFailed;
  std::vector<uint8_t> piece;
  try {
    // Room for the codes of one line at a time: a row of 1,000 RGB pixels gives 6,000 bytes. The
    // same piece is reused for each line, so it must reach the file before the next one is coded.
    piece.resize(size_t{rowBytes} * 2);
  } catch (const std::bad_alloc&) {
    return kRcmpNoBuffer;
  }
  if (!OpenWorkFile(workFile) || WorkFileFlushPending(*workFile) != 0 || WorkFileSeek(*workFile, 0) != 0)
    return kRcmpWorkFile;
  const auto capacity = static_cast<int32_t>(piece.size());
  uint64_t total = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const int32_t n = RcmpCoderEncodeLine(*coder, data + size_t{y} * rowBytes, piece.data(), capacity);
    if (n < 0) return kRcmpNotSmaller;
    if (WorkFileWrite(*workFile, piece.data(), static_cast<uint32_t>(n)) != n) return kRcmpWorkFile;
    total += static_cast<uint32_t>(n);
    // Stops as soon as the codes reach the raw size. Unlike the buffer route, this one also
    // refuses a result of equal size.
    if (total >= dataBytes) return kRcmpNotSmaller;
  }
  const int32_t end = RcmpCoderFinish(std::move(coder), piece.data(), capacity);
  if (end < 0 || total + static_cast<uint32_t>(end) >= dataBytes) return kRcmpNotSmaller;
  // Until here the band is intact. The read overwrites it, so a failure from this point is the
  // fatal kRcmpReadBack.
  if (!ReadBackFromStart(workFile, data, static_cast<uint32_t>(total))) return kRcmpReadBack;
  // The final bytes never went to the file; they are still in the piece and are appended here. The
  // size test above guarantees that they fit within the band.
  std::memcpy(data + total, piece.data(), static_cast<size_t>(end));
  dataBytes = static_cast<uint32_t>(total + static_cast<uint32_t>(end));
  method = kRasterMethodOwn;
  return kRcmpDone;
}

int RcmpJpeg(WorkFile* workFile, uint8_t& colorSpace, uint16_t width, uint16_t height, uint8_t& method,
             uint32_t& dataBytes, uint8_t* data) {
  const bool rgb = colorSpace == kColorSpaceRgb;
  if (data == nullptr || width == 0 || height == 0 || uint64_t{RowBytesOf(colorSpace, width)} * height > dataBytes)
    return kRcmpBadArguments;
  if (!OpenWorkFile(workFile)) return kRcmpWorkFile;
  // Cleared so that jpeg_destroy_compress can be called even if jpeg_create_compress itself
  // failed.
  jpeg_compress_struct info{};
  JpegFailure failure{};
  info.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = JpegErrorExit;
  uint32_t total = 0;
  const bool made = CompressJpegBand(&info, &failure, workFile, rgb, width, height, data, &total);
  // Runs on success and failure alike, as it frees the pools that hold the destination and its
  // block. `total` is a local and outlives it.
  jpeg_destroy_compress(&info);
  if (!made || total >= dataBytes) return kRcmpNotSmaller;
  if (WorkFileFlushPending(*workFile) != 0 || WorkFileSeek(*workFile, 0) != 0) return kRcmpWorkFile;
  // Reads exactly `total` bytes, so leftovers of a longer earlier band stay behind in the file.
  // The read goes straight over the band, which makes a failure fatal.
  if (WorkFileRead(*workFile, data, total) != static_cast<int64_t>(total)) return kRcmpReadBack;
  dataBytes = total;
  colorSpace = kColorSpaceJpeg;
  method = kRasterMethodJpeg;
  return kRcmpDone;
}

int RcmpExternal(uint8_t which, CompressorApi* binding, uint16_t width, uint16_t height, uint8_t* method,
                 uint32_t* dataBytes, uint8_t* data) {
  if (binding == nullptr || method == nullptr || dataBytes == nullptr || data == nullptr) return kRcmpBadArguments;
  if (which != kRasterMethodOutside6 && which != kRasterMethodOutside7) return kRcmpBadArguments;
  const int mode = which == kRasterMethodOutside7 ? 1 : 2;
  // Rows are one bit a pixel, rounded up to whole bytes: a width of 100 gives 13. Once this
  // succeeds, each way out below must call finishBitmap.
  if (binding->initBitmap(binding->handle, mode, width, height, (width + 7) / 8) != 0) return kRcmpFailed;
  uint32_t compressed = 0;
  if (binding->compressBitmap(binding->handle, data, height, &compressed) != 0) {
    binding->finishBitmap(binding->handle);
    return kRcmpFailed;
  }
  // Not smaller: the band goes out as it is, its method left as it was.
  if (compressed > *dataBytes) return binding->finishBitmap(binding->handle) == 0 ? kRcmpDone : kRcmpFailed;
  // The module's bytes come into a buffer of their own first, so that a
  // failing copy leaves the band as it was.
  std::vector<uint8_t> codes;
  try {
    codes.resize(compressed);
  } catch (const std::bad_alloc&) {
    binding->finishBitmap(binding->handle);
    return kRcmpNoBuffer;
  }
  const bool copied = compressed == 0 || binding->getBitmap(binding->handle, codes.data()) == 0;
  // finishBitmap stands first in the test so that it runs even when the copy failed.
  if (binding->finishBitmap(binding->handle) != 0 || !copied) return kRcmpFailed;
  std::memcpy(data, codes.data(), codes.size());
  *dataBytes = compressed;
  *method = which;
  return kRcmpDone;
}

// The returned struct has no destructor that unloads the module, so its owner must pass it through
// RcmpReleaseCompressor rather than just drop it.
std::unique_ptr<CompressorApi> RcmpLoadCompressor(LPCWSTR path) {
  if (path == nullptr || *path == 0) return nullptr;
  auto api = std::unique_ptr<CompressorApi>(new (std::nothrow) CompressorApi());
  if (!api) return nullptr;
  api->module = LoadLibraryW(path);
  if (api->module == nullptr) return nullptr;
  const auto entry = [&](const char* name) { return GetProcAddress(api->module, name); };
  api->loadCompress = reinterpret_cast<OtcmpLoadCompress>(entry("otcmp_LoadCompress"));
  api->initBitmap = reinterpret_cast<OtcmpInitBitmap>(entry("otcmp_InitBitmap"));
  api->compressBitmap = reinterpret_cast<OtcmpCompressBitmap>(entry("otcmp_CompressBitmap"));
  api->getBitmap = reinterpret_cast<OtcmpGetBitmap>(entry("otcmp_GetBitmap"));
  api->finishBitmap = reinterpret_cast<OtcmpFinishBitmap>(entry("otcmp_FinishBitmap"));
  api->freeCompress = reinterpret_cast<OtcmpFreeCompress>(entry("otcmp_FreeCompress"));
  if (api->loadCompress != nullptr && api->initBitmap != nullptr && api->compressBitmap != nullptr &&
      api->getBitmap != nullptr && api->finishBitmap != nullptr && api->freeCompress != nullptr)
    api->handle = api->loadCompress();
  // A null handle covers both a missing entry point, where loadCompress was not called, and a
  // loadCompress that failed. The module is unloaded in either case.
  if (api->handle == nullptr) {
    FreeLibrary(api->module);
    return nullptr;
  }
  return api;
}

void RcmpBindCompressor(JobRecords& records, DeviceRecords& device) {
  CompressorSlots& slots = records.Compressors();
  // The old binding goes before any test, so each early return below leaves all slots empty rather
  // than pointing at an earlier module.
  RcmpReleaseCompressor(slots);
  if (records.Settings().addinSwitch != 0) return;
  const uint32_t version = records.JobPdlVersion();
  if (version < kPdlCompressGlyphs) return;
  WString path;
  if (!device.CompressorModulePath(path) || path.empty()) return;
  slots.binding = RcmpLoadCompressor(path.c_str());
  if (!slots.binding) return;
  slots.glyphs = slots.binding.get();
  // Both slots borrow the one binding and own nothing. Version 0x01010850, for instance, fills the
  // glyph slot and leaves the image slot null.
  if (version >= kPdlCompressImages) slots.images = slots.binding.get();
}

void RcmpReleaseCompressor(CompressorSlots& slots) {
  if (slots.binding) {
    if (slots.binding->handle != nullptr && slots.binding->freeCompress != nullptr)
      slots.binding->freeCompress(slots.binding->handle);
    // Must follow freeCompress, whose code lives in the module being unloaded.
    FreeLibrary(slots.binding->module);
    slots.binding.reset();
  }
  // Cleared even without a binding, since these pointers would otherwise outlive the struct they
  // refer to.
  slots.glyphs = nullptr;
  slots.images = nullptr;
}

}  // namespace Otrender
