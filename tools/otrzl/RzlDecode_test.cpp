#include "tools/otrzl/RzlDecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Code bits written out as text, most significant first; the rest of the
// last byte is filled with 1 bits as a band's end leaves it.
std::vector<uint8_t> DecodeBits(const std::string& bits) {
  std::vector<uint8_t> bytes;
  size_t n = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  for (; n % 8 != 0; ++n) bytes.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
  return bytes;
}

constexpr const char* kDecodeEnd = "11111 111";

struct DecodeCase {
  const char* name;
  std::string bits;
  uint32_t width, height;
  int bytesPerPixel;
  std::vector<uint8_t> pixels;
};

TEST(RzlDecode, RunLengthBands) {
  const DecodeCase cases[] = {
      // The coder's own example: a run of three by the pixel before, then +5.
      {"worked example", "0 011  10 100 0 01" + std::string(kDecodeEnd), 4, 1, 1, {0, 0, 0, 5}},
      // A literal +10, one pixel repeated, a literal +10; the second line is
      // the line above (reference 2 in the initial order), three long.
      {"line above", "10 101 0 010  0 00  10 101 0 010  110 011" + std::string(kDecodeEnd), 3, 2, 1,
       {10, 10, 20, 10, 10, 20}},
      // The escape switches to mode 1, where "0" is a literal and "10" the
      // first reference.
      {"mode switch", "11111 0  0 001  10 00" + std::string(kDecodeEnd), 2, 1, 1, {1, 1}},
      // After a run whose length is no multiple of 17057 the command names
      // the next reference: "0" is then reference 2, the line above.
      {"continuation", "10 100 0 01  0 00  0 010" + std::string(kDecodeEnd), 2, 2, 1, {5, 5, 5, 5}},
      // 24-bit: differences from the fill pixel FF FF FF, folded into
      // -128..128 (-255 is +1), then the line above.
      {"24-bit", "10 000 001 1111 1 101111  110 00" + std::string(kDecodeEnd), 1, 2, 3,
       {0xFF, 0x00, 0x80, 0xFF, 0x00, 0x80}},
      // A run longer than a line goes on in the next one, kind 0 reading
      // the fill before the new line's first pixel.
      {"across lines", "10 011 1 1  0 011" + std::string(kDecodeEnd), 2, 2, 1, {253, 253, 0, 0}},
      // The longest length code: 674 + 14 bits.
      {"long run", "0 111111 00000000000110" + std::string(kDecodeEnd), 680, 1, 1, std::vector<uint8_t>(680, 0)},
  };
  for (const DecodeCase& c : cases) {
    std::vector<uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(otrzl::DecodeRunLength(DecodeBits(c.bits), c.width, c.height, c.bytesPerPixel, pixels, error))
        << c.name << ": " << error;
    EXPECT_EQ(pixels, c.pixels) << c.name;
  }
  std::vector<uint8_t> pixels;
  std::string error;
  const std::vector<uint8_t> example{0x3A, 0x1F, 0xFF};
  ASSERT_TRUE(otrzl::DecodeRunLength(example, 4, 1, 1, pixels, error)) << error;
  EXPECT_EQ(pixels, (std::vector<uint8_t>{0, 0, 0, 5}));
}

TEST(RzlDecode, RunLengthDataThatDoesNotFitItsBand) {
  const struct {
    const char* name;
    std::string bits;
    const char* error;
  } cases[] = {
      {"short band", "0 011" + std::string(kDecodeEnd), "ends after 3 of its 4 pixels"},
      {"run beyond", "0 100 1" + std::string(kDecodeEnd), "runs beyond its band"},
      {"no end code", "0 011 10 100 0 01", "ends before its band's end code"},
      {"unknown escape", "0 011 10 100 0 01 11111 10", "unknown escape"},
      {"reference 6", "0 00 11110 00", "reference 6"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> pixels;
    std::string error;
    EXPECT_FALSE(otrzl::DecodeRunLength(DecodeBits(c.bits), 4, 1, 1, pixels, error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
  }
  std::vector<uint8_t> pixels;
  std::string error;
  EXPECT_FALSE(otrzl::DecodeRunLength({}, 1, 1, 2, pixels, error));
}

TEST(RzlDecode, PicturesRefuseBadData) {
  otrzl::DecodedPicture picture;
  std::string error;
  const std::vector<uint8_t> junk{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
  EXPECT_FALSE(otrzl::DecodeJpeg(junk, 1000, picture, error));
  EXPECT_NE(error.find("JPEG data"), std::string::npos) << error;
  EXPECT_FALSE(otrzl::DecodeJpeg({}, 1000, picture, error));
  EXPECT_FALSE(otrzl::IsPngData(junk));
  std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  EXPECT_TRUE(otrzl::IsPngData(png));
  EXPECT_FALSE(otrzl::DecodePng(png, 1000, picture, error));
}

}  // namespace
