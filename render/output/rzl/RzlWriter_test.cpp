/*
 * Checks the range tests for 16-bit operands, the settings a writer reads at creation, and the
 * behaviour of its graphics-state cache. The range tests call plain functions with values on both
 * sides of each limit. The writer tests share a fixture whose engine double supplies the settings
 * and the output stream; a request passes through the writer to that stream and, in page-store
 * mode, into the stream's work file. Cache fields are compared directly, because a value cached
 * wrongly would make the next identical request disappear without an error.
 */
#include "render/output/rzl/RzlWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "render/output/rzl/OutStream.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"

namespace {

using namespace Otrender;

TEST(RzlWholeNumberTests, AtTheirBounds) {
  struct FloatCase {
    float value;
    bool fits;
  };
  // A value fits when it is whole and within -32768 to 32767. Negative zero counts as whole, while
  // NaN and infinity must be refused before any conversion to an integer.
  const FloatCase floats[] = {{0.0f, true},      {32767.0f, true},  {-32768.0f, true}, {32768.0f, false},
                              {-32769.0f, false}, {1.5f, false},     {-0.5f, false},    {-0.0f, true},
                              {std::numeric_limits<float>::quiet_NaN(), false},
                              {std::numeric_limits<float>::infinity(), false}};
  for (const FloatCase& c : floats) EXPECT_EQ(RzlFloatsFitInt16(&c.value, 1), c.fits) << c.value;
  const float pair[2] = {1.0f, 1.25f};
  EXPECT_FALSE(RzlFloatsFitInt16(pair, 2));

  struct FixCase {
    int32_t raw;
    bool whole;
  };
  // Raw 28.4 values hold sixteenths: 0x7FFF0 is 32767 and -0x80000 is -32768, both accepted.
  // 0x80000 is 32768 and out of range, 0x11 is 1 1/16, and 0x7FFFF is 32767 15/16.
  const FixCase fixes[] = {{0, true},          {0x7FFF0, true},  {-0x80000, true}, {0x80000, false},
                           {-0x80010, false},  {0x11, false},    {-0x8, false},    {0x7FFFF, false}};
  for (const FixCase& c : fixes) {
    const RzlFixPoint x{c.raw, 0};
    const RzlFixPoint y{0, c.raw};
    EXPECT_EQ(RzlFixPointsAreWhole(&x, 1), c.whole) << c.raw;
    EXPECT_EQ(RzlFixPointsAreWhole(&y, 1), c.whole) << c.raw;
  }

  struct DeltaCase {
    POINT previous;
    POINT point;
    bool fits;
  };
  // The difference must fit, not the coordinates: -20000 to 20000 is a step of 40000. The last
  // case differs by 4294967295, which would wrap to -1 in 32-bit arithmetic and wrongly pass.
  const DeltaCase deltas[] = {{{0, 0}, {32767, 0}, true},        {{0, 0}, {32768, 0}, false},
                              {{0, 0}, {0, -32768}, true},       {{0, 0}, {0, -32769}, false},
                              {{-20000, 0}, {20000, 0}, false},  {{INT32_MIN, 0}, {INT32_MAX, 0}, false}};
  for (const DeltaCase& c : deltas)
    EXPECT_EQ(RzlDeltasFitInt16(&c.point, 1, c.previous), c.fits) << c.point.x << "," << c.point.y;
  const POINT none{0, 0};
  EXPECT_FALSE(RzlDeltasFitInt16(&none, 0, none));
  const POINT steps[2] = {{30000, 0}, {60000, 0}};  // each step against the one before
  EXPECT_TRUE(RzlDeltasFitInt16(steps, 2, POINT{0, 0}));
}

// SetUp selects page-store mode but creates no work file, so a test whose bytes must go out calls
// WorkFileCreate first and WorkFileDelete at its end.
class RzlWriterTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    m_engine.properties[1343] = 0;
    m_engine.properties[8205] = 0x01020006;
    m_engine.stream = OutCreateStream(m_engine, m_engine);
    m_engine.stream->sinkMode = kSinkPageStore;
  }
  // Serves as both the job records and the engine properties. It also owns the stream, which
  // writers hold by raw pointer, so it has to outlive them.
  ottest::OutputEngineDouble m_engine;
};

TEST_F(RzlWriterTest, CreationReadsItsSettings) {
  // This is the last job version with long glyph addresses; 0x01010801 below is the first that
  // turns on the short ones. The writer's own pdlVersion comes from property 8205 instead.
  m_engine.pdlVersion = 0x01010800;
  auto older = RzlCreateWriter(m_engine, m_engine, 1000);
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->shortGlyphAddresses, 0);
  EXPECT_EQ(older->pdlVersion, 0x01020006u);
  EXPECT_EQ(older->poolPresent, 1);
  EXPECT_EQ(older->pool->size, 960u);
  EXPECT_EQ(older->pageReset, 1);
  EXPECT_EQ(older->stream, m_engine.stream.get());
  m_engine.pdlVersion = 0x01010801;
  auto newer = RzlCreateWriter(m_engine, m_engine, 0);
  ASSERT_NE(newer, nullptr);
  EXPECT_EQ(newer->shortGlyphAddresses, 1);
  EXPECT_EQ(newer->poolPresent, 0);
  RzlReleaseWriter(newer);
  EXPECT_EQ(newer, nullptr);
  // The PDL version is limited as the job header limits it.
  for (const auto& [property, version] : {std::pair<uint32_t, uint32_t>{0x01030000, 0x01020018},
                                          {0x01000000, 0x01010501}, {0xFFFFFFFF, 0x01020018}}) {
    // The first two values lie above and below the accepted range and are moved to its nearer end.
    // 0xFFFFFFFF must land on the upper end, so the comparison has to be unsigned.
    m_engine.properties[8205] = property;
    auto writer = RzlCreateWriter(m_engine, m_engine, 0);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->pdlVersion, version) << std::hex << property;
  }
}

// A request whose bytes did not all go out is written again next time.
TEST_F(RzlWriterTest, AFailedWriteLeavesTheCacheAsItWas) {
  auto writer = RzlCreateWriter(m_engine, m_engine, 0);
  ASSERT_NE(writer, nullptr);
  m_engine.stream->sinkMode = kSinkNone;  // every write fails
  const BYTE color[3] = {1, 2, 3};
  EXPECT_EQ(RzlSetDash(writer.get(), 2, 0, 0, nullptr), -1);
  EXPECT_EQ(writer->state->dashStyle, 255);
  EXPECT_EQ(RzlSetLineWidth(writer.get(), 2.0f), -1);
  EXPECT_EQ(writer->state->lineWidth, 0.0f);
  EXPECT_EQ(RzlSetColor(writer.get(), 2, kRzlRgb, color), -1);
  EXPECT_EQ(writer->state->colorValue, kUnset32);
  EXPECT_EQ(RzlSetRop(writer.get(), 2, 0xCC), -1);
  EXPECT_EQ(writer->state->ropKind, 0);
  // With a working sink the same requests go out and are cached.
  m_engine.stream->sinkMode = kSinkPageStore;
  ASSERT_EQ(WorkFileCreate(m_engine.stream->workFile), 0);
  EXPECT_EQ(RzlSetDash(writer.get(), 2, 0, 0, nullptr), 0);
  EXPECT_EQ(writer->state->dashStyle, 2);
  EXPECT_EQ(RzlSetLineWidth(writer.get(), 2.0f), 0);
  EXPECT_EQ(writer->state->lineWidth, 2.0f);
  EXPECT_EQ(OutFlush(m_engine.stream.get()), 0);
  // Three bytes are the dash word and its style, four the line-width word and a 16-bit width. The
  // exact total also shows that the failed attempts left nothing behind in the file.
  EXPECT_EQ(WorkFileSize(m_engine.stream->workFile), 3 + 4);
  WorkFileDelete(m_engine.stream->workFile);
}

TEST_F(RzlWriterTest, APageStartResetsTheCacheAndTheTextPartOnlyWithThePageResetFlag) {
  ASSERT_EQ(WorkFileCreate(m_engine.stream->workFile), 0);
  auto writer = RzlCreateWriter(m_engine, m_engine, 0);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(RzlSetScreen(writer.get(), 5), 0);
  ASSERT_EQ(RzlSetLineJoin(writer.get(), 2), 0);
  ASSERT_EQ(RzlSetRop(writer.get(), 2, 0xCC), 0);
  // A new writer starts with this flag set, so it is cleared first to show that the screen
  // survives a reset while line join and raster operation do not.
  writer->pageReset = 0;
  ASSERT_EQ(RzlResetState(writer.get()), 0);
  EXPECT_EQ(writer->state->screen, 5);
  EXPECT_EQ(writer->state->lineJoin, kUnset32);
  EXPECT_EQ(writer->state->ropKind, 0);
  EXPECT_EQ(writer->state->ropValue, 0xCCu);  // meaningless while the kind is 0
  writer->pageReset = 1;
  ASSERT_EQ(RzlResetState(writer.get()), 0);
  EXPECT_EQ(writer->state->screen, 0);
  EXPECT_EQ(writer->state->duplexFirst, 0xFFFF);
  WorkFileDelete(m_engine.stream->workFile);
}

}  // namespace
