// The pictures `otprint print` reads are any file a user names: whatever
// the bytes, the PNG and JPEG readers refuse them or read their rows inside
// the rows asked for, and a picture decoded whole has the size it says.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tools/otrzl/RzlDecode.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Small enough that a run reads many pictures, large enough for real ones.
constexpr uint64_t kMostPixels = 1u << 20;
constexpr uint32_t kRowsAtOnce = 7;

// Reads every row through `read`, `bytesPerPixel` bytes a pixel into rows
// exactly as wide as asked, so that a write past them is caught.
template <class Reader>
void ReadAllRows(Reader& reader, size_t stride) {
  const uint32_t height = reader.Height();
  Check(uint64_t{reader.Width()} * height <= kMostPixels);
  auto rows = std::make_unique<uint8_t[]>(stride * kRowsAtOnce + 1);
  std::string error;
  for (uint32_t done = 0; done < height;) {
    uint32_t read = 0;
    if (!reader.Read(rows.get(), stride, kRowsAtOnce, read, error)) return;
    Check(read <= kRowsAtOnce && read <= height - done);
    if (read == 0) return;
    done += read;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::string error;
  if (otrzl::IsPngData(bytes)) {
    otrzl::PngRows rows;
    const int started = rows.Start(bytes, kMostPixels, error);
    if (started == 1) ReadAllRows(rows, size_t{rows.Width()} * 4);
    otrzl::DecodedPicture picture;
    if (otrzl::DecodePng(bytes, kMostPixels, picture, error, true))
      Check(picture.pixels.size() == size_t{picture.width} * picture.height * 4);
    return 0;
  }
  otrzl::JpegRows rows;
  if (rows.Start(bytes, kMostPixels, error)) ReadAllRows(rows, (size_t{rows.Width()} * 3 + 3) & ~size_t{3});
  otrzl::DecodedPicture picture;
  if (otrzl::DecodeJpeg(bytes, kMostPixels, picture, error, true))
    Check(picture.pixels.size() == size_t{picture.width} * picture.height * picture.components);
  return 0;
}
