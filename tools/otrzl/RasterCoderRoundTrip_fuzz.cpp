// Arbitrary bands through the band coder, read back by otrzl's own decoder:
// the same band comes back, or the coder declined the band.
//
// Input: width (2 bytes), height (1 byte), depth (1 byte: even 8, odd 24),
// then the pixels, repeated as far as the band needs.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/output/raster/RasterCoder.h"
#include "tools/otrzl/RzlDecode.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const int32_t width = 1 + ((data[0] | data[1] << 8) % 2048);
  const int32_t height = 1 + data[2] % 64;
  const int bitsPerPixel = data[3] % 2 == 0 ? 8 : 24;
  const size_t rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
  std::vector<uint8_t> band(rowBytes * static_cast<size_t>(height));
  for (size_t i = 0; i < band.size(); ++i) band[i] = data[4 + i % (size - 4)];

  auto coder = Otrender::RcmpCoderCreate(width, height, bitsPerPixel);
  Require(coder != nullptr);  // every size here fits the device's buffers
  std::vector<uint8_t> code(band.size() * 2 + 64);
  size_t used = 0;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t n = Otrender::RcmpCoderEncodeLine(*coder, band.data() + y * rowBytes, code.data() + used,
                                                    static_cast<int32_t>(code.size() - used));
    Require(n >= 0);
    used += static_cast<size_t>(n);
  }
  const int32_t end = Otrender::RcmpCoderFinish(std::move(coder), code.data() + used,
                                                static_cast<int32_t>(code.size() - used));
  Require(end >= 0);
  code.resize(used + static_cast<size_t>(end));

  std::vector<uint8_t> pixels;
  std::string error;
  Require(otrzl::DecodeRunLength(code, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 bitsPerPixel / 8, pixels, error));
  Require(pixels == band);
  return 0;
}
