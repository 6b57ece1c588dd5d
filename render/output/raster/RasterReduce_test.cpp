#include "render/output/raster/RasterReduce.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/OutputEngineDouble.h"

namespace Otrender {
namespace {

bool SameRange(const ReductionRange& range, uint16_t first, uint16_t firstWeight, uint16_t last, uint16_t lastWeight) {
  return range.first == first && range.firstWeight == firstWeight && range.last == last &&
         range.lastWeight == lastWeight;
}

TEST(RasterReduceTest, RangesAndTheGrid) {
  const std::vector<ReductionRange> five = RasReduceRanges(5, 2);
  ASSERT_EQ(five.size(), 2u);
  EXPECT_TRUE(SameRange(five[0], 0, 256, 2, 128));
  EXPECT_TRUE(SameRange(five[1], 2, 128, 4, 256));
  // Equal counts map one to one; more outputs than sources, or none, give no table.
  const std::vector<ReductionRange> same = RasReduceRanges(3, 3);
  ASSERT_EQ(same.size(), 3u);
  for (uint16_t k = 0; k < 3; ++k) EXPECT_TRUE(SameRange(same[k], k, 256, k, 256)) << k;
  EXPECT_TRUE(RasReduceRanges(2, 3).empty());
  EXPECT_TRUE(RasReduceRanges(2, 0).empty());
  // The weights of every table add up to 256 per source item.
  for (uint32_t n : {7u, 100u, 1000u})
    for (uint32_t m : {1u, 3u, 7u, 72u}) {
      if (m > n) continue;
      uint32_t total = 0;
      for (const ReductionRange& r : RasReduceRanges(n, m))
        total += r.firstWeight + (r.last != r.first ? r.lastWeight : 0) + 256u * (r.last - r.first - (r.last > r.first));
      EXPECT_EQ(total, 256u * n) << n << " to " << m;
    }

  ImageReduction reduction;
  reduction.deviceResolutionX = reduction.deviceResolutionY = 600;
  reduction.imageResolution = 200;
  uint32_t width = 0, height = 0;
  ASSERT_EQ(RasReduceGrid(3000, 3000, 1200, 1200, width, height, reduction), 1);
  EXPECT_EQ(width, 400u);
  // A factor past 14 is held at 14: 1,000 pixels for a 50-pixel output give 72.
  ASSERT_EQ(RasReduceGrid(1000, 10, 150, 2400, width, height, reduction), 1);
  EXPECT_EQ(width, 72u);
  EXPECT_EQ(height, 10u);  // never more than the source
  ASSERT_EQ(RasReduceGrid(10, 10, 0, 0, width, height, reduction), 1);
  EXPECT_EQ(width, 1u);
}

TEST(RasterReduceTest, RowsAverageDownInBothDirections) {
  // 5 x 5 to 2 x 2: row 2 and column 2 are shared between the outputs.
  ImageReduction reduction;
  ASSERT_EQ(RasReducePrepare(reduction, 5, 5, 2, 2), 1);
  const auto rowOf = [](int y) {
    std::vector<uint8_t> row;
    for (int x = 0; x < 5; ++x)
      for (int b = 0; b < 3; ++b) row.push_back(static_cast<uint8_t>(10 * (x + 1) + 50 * y + b));
    return row;
  };
  std::vector<std::vector<uint8_t>> out;
  const int expected[5] = {0, 0, 6, 0, 6};
  for (int y = 0; y < 5; ++y) {
    const std::vector<uint8_t> row = rowOf(y);
    ASSERT_EQ(RasReduceAddRow(reduction, row.data(), static_cast<uint32_t>(row.size())), expected[y]) << y;
    if (expected[y] != 0) out.push_back(reduction.outputRow);
  }
  // Columns: (256 x 10 + 256 x 20 + 128 x 30) / 640 = 18, (128 x 30 + 256 x 40 + 256 x 50) / 640 = 42;
  // rows weigh the same way: 0, 50, 100 x 128 / 640 -> +40; 100 x 128, 150, 200 -> +160.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0][0], 18 + 40);
  EXPECT_EQ(out[0][3], 42 + 40);
  EXPECT_EQ(out[1][0], 18 + 160);
  EXPECT_EQ(out[1][5], 42 + 160 + 2);
  // Every output row is given; more rows are an error.
  const std::vector<uint8_t> extra = rowOf(0);
  EXPECT_EQ(RasReduceAddRow(reduction, extra.data(), 15), -1);

  // Only the height is reduced: columns pass as they are.
  ImageReduction tall;
  ASSERT_EQ(RasReducePrepare(tall, 2, 4, 2, 2), 1);
  const uint8_t rows[4][6] = {{0, 0, 0, 255, 255, 255}, {100, 100, 100, 255, 255, 255},
                              {10, 20, 30, 0, 0, 0},    {30, 20, 10, 0, 0, 0}};
  EXPECT_EQ(RasReduceAddRow(tall, rows[0], 6), 0);
  EXPECT_EQ(RasReduceAddRow(tall, rows[1], 6), 6);
  EXPECT_EQ(tall.outputRow, (std::vector<uint8_t>{50, 50, 50, 255, 255, 255}));
  EXPECT_EQ(RasReduceAddRow(tall, rows[2], 6), 0);
  EXPECT_EQ(RasReduceAddRow(tall, rows[3], 6), 6);
  EXPECT_EQ(tall.outputRow, (std::vector<uint8_t>{20, 20, 20, 0, 0, 0}));
  // A short row is refused.
  ImageReduction shortRow;
  ASSERT_EQ(RasReducePrepare(shortRow, 2, 4, 2, 2), 1);
  EXPECT_EQ(RasReduceAddRow(shortRow, rows[0], 5), -1);

  RasReduceFree(reduction);
  EXPECT_TRUE(reduction.outputRow.empty());
  // Factors past 14, or outputs larger than the source, are refused.
  ImageReduction refused;
  EXPECT_EQ(RasReducePrepare(refused, 150, 10, 10, 10), 0);
  EXPECT_EQ(RasReducePrepare(refused, 10, 10, 11, 10), 0);
  EXPECT_EQ(RasReducePrepare(refused, 10, 10, 0, 10), 0);
}

TEST(RasterReduceTest, OnlyCopiedColourImagesWithTheSettingsOnAreReduced) {
  ottest::OutputEngineDouble engine;
  engine.properties = {{1302, 1}, {350, 200}, {20, 600}, {21, 600}};
  SURFOBJ source{};
  source.iBitmapFormat = BMF_24BPP;
  const RECTL target{0, 0, 1200, 1200};
  ReductionRecord record;
  ASSERT_EQ(RasPrepareReduction(engine, record, &source, target, 0xCC, 3000, 3000), 1);
  EXPECT_EQ(record.outputWidth, 400);
  EXPECT_EQ(record.outputHeight, 400);
  ASSERT_TRUE(record.reduction);

  struct Case {
    const char* name;
    ULONG format;
    uint32_t rop;
    uint16_t property;
    uint32_t value;
    int32_t sourceSize;
  };
  const Case declined[] = {
      {"8 bits", BMF_8BPP, 0xCC, 0, 0, 3000},     {"a raster operation", BMF_24BPP, 0x88, 0, 0, 3000},
      {"switch off", BMF_24BPP, 0xCC, 1302, 0, 3000}, {"no image resolution", BMF_32BPP, 0xCC, 350, 0, 3000},
      {"no device resolution", BMF_16BPP, 0xCC, 21, 0, 3000},
      {"no gain", BMF_24BPP, 0xCC, 0, 0, 400},  // the grid is not smaller than the source
  };
  for (const Case& c : declined) {
    ottest::OutputEngineDouble other;
    other.properties = engine.properties;
    if (c.property != 0) other.properties[c.property] = c.value;
    SURFOBJ surface{};
    surface.iBitmapFormat = c.format;
    ReductionRecord none;
    EXPECT_EQ(RasPrepareReduction(other, none, &surface, target, c.rop, c.sourceSize, c.sourceSize), 0) << c.name;
    EXPECT_FALSE(none.reduction) << c.name;
  }
}

TEST(RasterReduceTest, BandsTurnAQuarterClockwiseIntoTheJobsBuffer) {
  // 3 x 2 of 3 bytes a pixel: the bottom row becomes the left column.
  const uint8_t band[2][9] = {{1, 1, 1, 2, 2, 2, 3, 3, 3}, {4, 4, 4, 5, 5, 5, 6, 6, 6}};
  TransposeBuffer buffer;
  const uint8_t* rotated = nullptr;
  ASSERT_EQ(RasTransposeBand(3, 2, 9, 24, &band[0][0], &rotated, buffer), 0);
  const std::vector<uint8_t> turned(rotated, rotated + 18);
  EXPECT_EQ(turned, (std::vector<uint8_t>{4, 4, 4, 1, 1, 1, 5, 5, 5, 2, 2, 2, 6, 6, 6, 3, 3, 3}));
  EXPECT_EQ(buffer.capacity, 18u);
  // A smaller band reuses the buffer; padded rows are read by their stride.
  const uint8_t padded[2][4] = {{7, 8, 0xEE, 0xEE}, {9, 10, 0xEE, 0xEE}};
  ASSERT_EQ(RasTransposeBand(2, 2, 4, 8, &padded[0][0], &rotated, buffer), 0);
  EXPECT_EQ(buffer.capacity, 18u);
  EXPECT_EQ(std::vector<uint8_t>(rotated, rotated + 4), (std::vector<uint8_t>{9, 7, 10, 8}));
  for (uint32_t depth : {1u, 4u, 12u}) EXPECT_EQ(RasTransposeBand(2, 2, 4, depth, &padded[0][0], &rotated, buffer), 1);
  EXPECT_EQ(RasTransposeBand(4, 2, 4, 16, &padded[0][0], &rotated, buffer), 1);  // rows shorter than the width
}

}  // namespace
}  // namespace Otrender
