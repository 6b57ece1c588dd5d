// The band coder's output read back by otrzl's decoder, written apart from
// it: every kind of band comes back pixel for pixel.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "render/output/raster/RasterCoder.h"
#include "tools/otrzl/RzlDecode.h"

namespace {

// Codes whole bands of pixels line by line, decodes the result with a separate decoder and expects
// the original bytes back. The helper creates a coder, appends each line's code behind the last in
// one buffer, and then lets the finishing call, which takes ownership of the coder, add its tail.
// Rows are tightly packed, so the test's pixel bytes must run by row, column and channel. A
// refused coder or a negative count comes back as an empty vector, which the test treats as
// failure.
std::vector<uint8_t> CodeWholeBand(const std::vector<uint8_t>& band, int32_t width, int32_t height, int bits) {
  auto coder = Otrender::RcmpCoderCreate(width, height, bits);
  if (!coder) return {};
  const size_t rowBytes = static_cast<size_t>(width) * (bits / 8);
  std::vector<uint8_t> code(band.size() * 2 + 64);
  size_t used = 0;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t n = Otrender::RcmpCoderEncodeLine(*coder, band.data() + y * rowBytes, code.data() + used,
                                                    static_cast<int32_t>(code.size() - used));
    if (n < 0) return {};
    used += static_cast<size_t>(n);
  }
  const int32_t end =
      Otrender::RcmpCoderFinish(std::move(coder), code.data() + used, static_cast<int32_t>(code.size() - used));
  if (end < 0) return {};
  code.resize(used + static_cast<size_t>(end));
  return code;
}

TEST(RasterRoundTripTest, EveryKindOfBandDecodesToItself) {
  // The fixed seed repeats the same noise on each run; the random bands share this generator, so
  // reordering them changes their pixels.
  std::mt19937 random(11);
  struct Band {
    const char* name;
    int32_t width, height;
    int bits;
    std::vector<uint8_t> pixels;
  };
  std::vector<Band> bands;
  const auto add = [&](const char* name, int32_t width, int32_t height, int bits, auto pixel) {
    Band band{name, width, height, bits, {}};
    const int bytes = bits / 8;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int b = 0; b < bytes; ++b) band.pixels.push_back(static_cast<uint8_t>(pixel(x, y, b)));
    bands.push_back(std::move(band));
  };
  add("white", 300, 20, 24, [](int, int, int) { return 255; });
  // Dark runs three pixels wide recur every 21 pixels and shift three to the left with each row.
  add("text-like", 257, 30, 8, [](int x, int y, int) { return (x / 3 + y) % 7 == 0 ? 0 : 255; });
  add("gradient", 200, 16, 24, [](int x, int y, int b) { return x + y * 3 + b * 40; });
  add("noise", 123, 9, 24, [&](int, int, int) { return random() & 0xFF; });
  add("noise-gray", 64, 64, 8, [&](int, int, int) { return random() & 0xFF; });
  add("few-values", 99, 40, 8, [&](int, int, int) { return (random() % 3) * 100; });
  add("repeated-lines", 37, 600, 8, [](int x, int, int) { return x * 7; });
  add("one-column", 1, 40000, 24, [](int, int y, int) { return y < 20000 ? 5 : 9; });
  add("every-8th", 80, 8, 8, [](int x, int, int) { return x % 8 * 30; });
  for (const Band& band : bands) {
    SCOPED_TRACE(band.name);
    const std::vector<uint8_t> code = CodeWholeBand(band.pixels, band.width, band.height, band.bits);
    // A fatal assertion here also skips the bands still to come.
    ASSERT_FALSE(code.empty());
    std::vector<uint8_t> decoded;
    std::string error;
    ASSERT_TRUE(otrzl::DecodeRunLength(code, static_cast<uint32_t>(band.width), static_cast<uint32_t>(band.height),
                                       band.bits / 8, decoded, error))
        << error;
    EXPECT_EQ(decoded, band.pixels);
  }
}

}  // namespace
