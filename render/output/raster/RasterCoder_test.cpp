#include "render/output/raster/RasterCoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Otrender {
namespace {

// The bits of a code as '0' and '1', most significant first.
std::string CoderBits(const std::vector<uint8_t>& bytes) {
  std::string bits;
  for (uint8_t byte : bytes)
    for (int bit = 7; bit >= 0; --bit) bits += (byte >> bit) & 1 ? '1' : '0';
  return bits;
}

// A whole band through one coder; empty when the coder declines or fails.
std::vector<uint8_t> CodeBand(const std::vector<uint8_t>& band, int32_t width, int32_t height, int bitsPerPixel) {
  auto coder = RcmpCoderCreate(width, height, bitsPerPixel);
  if (!coder) return {};
  const size_t rowBytes = static_cast<size_t>(width) * (bitsPerPixel / 8);
  std::vector<uint8_t> out(band.size() * 2 + 64);
  size_t used = 0;
  for (int32_t y = 0; y < height; ++y) {
    const int32_t n = RcmpCoderEncodeLine(*coder, band.data() + y * rowBytes, out.data() + used,
                                          static_cast<int32_t>(out.size() - used));
    if (n < 0) return {};
    used += static_cast<size_t>(n);
  }
  const int32_t end = RcmpCoderFinish(std::move(coder), out.data() + used, static_cast<int32_t>(out.size() - used));
  if (end < 0) return {};
  out.resize(used + static_cast<size_t>(end));
  return out;
}

TEST(RasterCoderTest, TheWorkedExampleAndTheCodesOfSingleItems) {
  // One line 0, 0, 0, 5: a run of three by reference 1, a literal +5, the end.
  EXPECT_EQ(CodeBand({0, 0, 0, 5}, 4, 1, 8), (std::vector<uint8_t>{0x3A, 0x1F, 0xFF}));

  struct Case {
    int difference;
    const char* bits;
  };
  // +200 wraps to -56; magnitudes past 128 go the shorter way round.
  const Case deltas[] = {{0, "000"},          {1, "001"},         {-1, "010"},         {3, "0110" "1"},
                         {-2, "0111" "0"},    {7, "1000" "11"},   {-8, "1011" "000"},  {47, "1100" "11111"},
                         {-48, "11101" "00000"}, {80, "11110" "000000"}, {128, "11110" "110000"},
                         {200, "11101" "01000"}, {-255, "001"},    {129, "11111" "101111"}};
  for (const Case& c : deltas) {
    RcmpBitStream stream;
    uint8_t bytes[4] = {};
    stream.output = bytes;
    stream.capacity = 4;
    RcmpPutDelta(stream, c.difference);
    std::string bits = CoderBits({bytes, bytes + stream.written});
    for (int i = stream.pendingBits - 1; i >= 0; --i) bits += (stream.accumulator >> i) & 1 ? '1' : '0';
    EXPECT_EQ(bits, c.bits) << c.difference;
  }

  struct Length {
    uint32_t length;
    const char* bits;  // command 2 (110) first
  };
  const Length lengths[] = {{1, "110" "00"},
                            {5, "110" "100" "1"},
                            {25, "110" "110" "1111"},
                            {26, "110" "111000" "000"},
                            {673, "110" "111110" "111111111"},
                            {17057, "110" "111111" "11111111111111"},
                            // Cut: the rest goes on by command 1 (mode 0: "0").
                            {17058, "110" "111111" "11111111111111" "0" "00"}};
  for (const Length& c : lengths) {
    RcmpBitStream stream;
    uint8_t bytes[16] = {};
    stream.output = bytes;
    stream.capacity = 16;
    RcmpPutRunLength(stream, 2, c.length);
    std::string bits = CoderBits({bytes, bytes + stream.written});
    for (int i = stream.pendingBits - 1; i >= 0; --i) bits += (stream.accumulator >> i) & 1 ? '1' : '0';
    EXPECT_EQ(bits, c.bits) << c.length;
  }
}

TEST(RasterCoderTest, RepeatedLinesJoinOneRunAcrossLineEndsCutAt17057) {
  // A band one pixel wide of 34,120 lines of 5: a literal, then the line
  // above (reference 2) runs to the end of every line, 34,119 pixels in one
  // run, written at the end in pieces of 17,057, 17,057 and 5.
  const std::vector<uint8_t> band(34120, 5);
  const std::string ones14(14, '1');
  std::string expected = std::string("10") + "100001"        // literal +5
                         + "110" + "111111" + ones14          // reference 2, 17,057
                         + "0" + "111111" + ones14            // command 1, 17,057
                         + "0" + "100" + "1"                  // command 1, 5
                         + "11111" + "111";                   // the end
  expected.append((8 - expected.size() % 8) % 8, '1');
  EXPECT_EQ(CoderBits(CodeBand(band, 1, 34120, 8)), expected);

  // Wider lines: only the first line costs more than a few bytes.
  constexpr int32_t kWidth = 40, kHeight = 1000;
  std::vector<uint8_t> line(kWidth);
  for (int32_t x = 0; x < kWidth; ++x) line[x] = static_cast<uint8_t>(x * 37 + 1);
  std::vector<uint8_t> lines;
  for (int32_t y = 0; y < kHeight; ++y) lines.insert(lines.end(), line.begin(), line.end());
  EXPECT_LT(CodeBand(lines, kWidth, kHeight, 8).size(), CodeBand(line, kWidth, 1, 8).size() + 12);
}

TEST(RasterCoderTest, ManyLiteralsSwitchTheTableAtTheLineEnd) {
  // A line of eight literals: the balance reaches -8 in mode 0, so the line
  // ends with the escape and 0. The next line's literal then costs "0".
  std::vector<uint8_t> band = {10, 30, 50, 70, 90, 110, 130, 150, 12, 3, 200, 15, 7, 99, 1, 60};
  auto coder = RcmpCoderCreate(8, 2, 8);
  ASSERT_TRUE(coder);
  uint8_t out[64] = {};
  const int32_t n = RcmpCoderEncodeLine(*coder, band.data(), out, sizeof out);
  ASSERT_GE(n, 0);
  EXPECT_EQ(coder->stream.mode, 1);
  std::string bits = CoderBits({out, out + n});
  for (int i = coder->stream.pendingBits - 1; i >= 0; --i) bits += (coder->stream.accumulator >> i) & 1 ? '1' : '0';
  EXPECT_EQ(bits.substr(bits.size() - 6), "111110");
  // Seven literals leave the table as it was.
  auto seven = RcmpCoderCreate(7, 1, 8);
  ASSERT_GE(RcmpCoderEncodeLine(*seven, band.data(), out, sizeof out), 0);
  EXPECT_EQ(seven->stream.mode, 0);
}

TEST(RasterCoderTest, ReferencesMoveToTheFrontAndTheFlagShiftsTheirNumbers) {
  RcmpCoder coder;
  coder.continuation = 0;
  // A run by reference 3 (kind 1) puts kind 1 first.
  const uint8_t before[5] = {0, 2, 1, 3, 4};
  std::copy(before, before + 5, coder.order);
  coder.width = 4;
  coder.previous.assign(16, 0);
  coder.current.assign(16, 0);
  uint8_t out[8] = {};
  coder.stream.output = out;
  coder.stream.capacity = 8;
  RcmpPutRunLength(coder.stream, 3, 2);
  EXPECT_EQ(CoderBits({out, out + coder.stream.written}) + std::to_string(coder.stream.pendingBits), "11100" "010" "0");
  // The order itself, through a line: 1,2 above; 1,2 then 9 below: the run
  // by kind 2 (number 2) moves it first, the flag makes the literal's
  // neighbours count from it.
  auto real = RcmpCoderCreate(3, 2, 8);
  ASSERT_TRUE(real);
  const uint8_t lines[6] = {1, 2, 3, 1, 2, 9};
  uint8_t code[32] = {};
  ASSERT_GE(RcmpCoderEncodeLine(*real, lines, code, sizeof code), 0);
  ASSERT_GE(RcmpCoderEncodeLine(*real, lines + 3, code, sizeof code), 0);
  EXPECT_EQ(real->order[0], 2);
  EXPECT_EQ(real->order[1], 0);
  EXPECT_EQ(real->continuation, 0);  // the line ended with a literal
}

TEST(RasterCoderTest, LimitsAndFailures) {
  // A 24-bit line's slots with the device's margins must fit 65,535 bytes.
  EXPECT_TRUE(RcmpCoderCreate(16378, 1, 24));
  EXPECT_FALSE(RcmpCoderCreate(16379, 1, 24));
  EXPECT_TRUE(RcmpCoderCreate(65515, 1, 8));
  EXPECT_FALSE(RcmpCoderCreate(65516, 1, 8));
  for (int depth : {1, 4, 16, 32}) EXPECT_FALSE(RcmpCoderCreate(10, 1, depth)) << depth;

  // More lines than the limit: status 0.
  auto limited = RcmpCoderCreate(4, 1, 8);
  const uint8_t line[4] = {1, 2, 3, 4};
  uint8_t out[32] = {};
  ASSERT_GE(RcmpCoderEncodeLine(*limited, line, out, sizeof out), 0);
  EXPECT_LT(RcmpCoderEncodeLine(*limited, line, out, sizeof out), 0);
  EXPECT_EQ(limited->status, 0);

  // An output too small for the line: status -4, for good.
  auto small = RcmpCoderCreate(4, 0, 8);
  EXPECT_LT(RcmpCoderEncodeLine(*small, line, out, 1), 0);
  EXPECT_EQ(small->status, -4);
  EXPECT_LT(RcmpCoderEncodeLine(*small, line, out, sizeof out), 0);
  EXPECT_EQ(RcmpCoderFinish(std::move(small), out, sizeof out), -1);
  // No buffer for the end code: -1, and the coder is freed all the same.
  EXPECT_EQ(RcmpCoderFinish(RcmpCoderCreate(4, 0, 8), nullptr, 0), -1);
}

}  // namespace
}  // namespace Otrender
