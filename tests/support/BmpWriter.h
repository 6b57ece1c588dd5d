/*
 * Builds the bytes of an uncompressed bitmap in memory and puts byte vectors on disk. A test fills
 * in a BmpSpec, MakeBmp lays out headers, colour table and rows from it, with PutLe writing the
 * header numbers, and WriteFileBytes stores the result. The spec is not checked for consistency:
 * usedColors, for one, is written as given, whatever the size of colors.
 */
#pragma once
// Bitmap files made for tests: a file header, an info header of 40, 108 or
// 124 bytes, a colour table for 1, 4 and 8 bits, and rows padded to four
// bytes, bottom-up unless the height is negative.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

namespace ottest {

struct BmpSpec {
  int32_t width = 2;
  int32_t height = 2;  // negative: top-down
  uint16_t bits = 24;
  uint32_t headerSize = 40;
  int32_t xPixelsPerMetre = 3780;
  int32_t yPixelsPerMetre = 3780;
  uint32_t usedColors = 0;
  std::vector<RGBQUAD> colors;  // the colour table written (1, 4, 8 bits)
  // Pixel (x, y) counted from the top: a palette index, or 0x00RRGGBB.
  uint32_t (*pixel)(int32_t x, int32_t y) = nullptr;
};

// Appends the low bytes of value, lowest first: 54 in 4 bytes becomes 36 00 00 00 in hex.
inline void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> MakeBmp(const BmpSpec& spec) {
  const int32_t rows = spec.height < 0 ? -spec.height : spec.height;
  // Rounds the row's bits up to whole 32-bit words: 2 pixels of 24 bits are 48 bits, (48 + 31) /
  // 32 = 2 words, so 8 bytes.
  const size_t stride = ((static_cast<size_t>(spec.width) * spec.bits + 31) / 32) * 4;
  const size_t tableBytes = spec.colors.size() * 4;
  const uint32_t bitsAt = static_cast<uint32_t>(14 + spec.headerSize + tableBytes);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLe(out, static_cast<uint32_t>(bitsAt + stride * rows), 4);
  PutLe(out, 0, 4);
  PutLe(out, bitsAt, 4);
  PutLe(out, spec.headerSize, 4);
  PutLe(out, static_cast<uint32_t>(spec.width), 4);
  PutLe(out, static_cast<uint32_t>(spec.height), 4);
  PutLe(out, 1, 2);
  PutLe(out, spec.bits, 2);
  PutLe(out, 0, 4);  // BI_RGB
  PutLe(out, static_cast<uint32_t>(stride * rows), 4);
  PutLe(out, static_cast<uint32_t>(spec.xPixelsPerMetre), 4);
  PutLe(out, static_cast<uint32_t>(spec.yPixelsPerMetre), 4);
  PutLe(out, spec.usedColors, 4);
  PutLe(out, 0, 4);
  // The fields above fill 14 + 40 bytes; a longer header gets zeros for the rest, so that the
  // table starts where bitsAt counts from.
  out.resize(14 + spec.headerSize, 0);
  for (const RGBQUAD& q : spec.colors) out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  for (int32_t stored = 0; stored < rows; ++stored) {
    // Bottom-up files store the last row first: with 2 rows, stored 0 takes y = 1.
    const int32_t y = spec.height < 0 ? stored : rows - 1 - stored;
    std::vector<uint8_t> row(stride, 0);
    // With bits at 0 the stride is 0 too, and the row has no byte to write to.
    for (int32_t x = 0; x < spec.width && stride != 0 && spec.bits != 0; ++x) {
      const uint32_t v = spec.pixel != nullptr ? spec.pixel(x, y) : 0;
      if (spec.bits >= 24) {
        // Blue goes first, then green and red; at 32 bits the fourth byte stays 0.
        uint8_t* p = row.data() + static_cast<size_t>(x) * (spec.bits / 8);
        p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16);
      } else {
        const size_t bit = static_cast<size_t>(x) * spec.bits;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        // An index too large for the depth would spill into its neighbour.
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - spec.bits - bit % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // Binary mode keeps 0x0A bytes from being expanded to line ends on Windows.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ottest
