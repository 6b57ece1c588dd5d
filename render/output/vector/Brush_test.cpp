/*
 * Exercises brush selection and alpha blending against an engine double and compares the bytes
 * that reach a captured output. The fixture ties engine, capture and brush device together, so a
 * test makes its call, checks the return value and reads the operators back through Written().
 * Several failure cases also check that nothing was written. The mix mapping and the pattern
 * expansion are checked by value alone.
 */
#include "render/output/vector/Brush.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/output/rzl/RzlWriter.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/VectorDrawing.h"

namespace {

using namespace Otrender;

constexpr const WCHAR* kBrushCapture = W("C:\\brush.bin");

class BrushTest : public ::testing::Test {
 protected:
  std::string Written() { return output.Bytes(); }

  ottest::ScopedMachineRoot root;
  ottest::OutputEngineDouble engine;
  // Must stay declared after engine, which its initialiser uses.
  ottest::CapturedOutput output{engine, kBrushCapture};
  ottest::BrushDevice device;
};

TEST(BrushMixToRopTest, BothBytesMapAndUnknownCodesCopy) {
  struct Case {
    uint16_t rop;
    uint16_t expected;
  } const cases[] = {
      {0xF0F0, 0x0D0D},  // R2_COPYPEN
      {0xFFFF, 0x1010},  // R2_WHITE
      {0xB8B8, 0x0D0D},  // not a mix
      {0xAAF0, 0x0B0D},  // transparent background
      {0x5555, 0x0606},
      {0x0000, 0x0101},
  };
  for (const Case& c : cases) EXPECT_EQ(BrushMixToRop(c.rop), c.expected) << std::hex << c.rop;
}

TEST_F(BrushTest, WithoutABrushOnlyTheDestinationCanBeInverted) {
  const uint16_t invert = 0x5555, copy = 0xF0F0;
  EXPECT_EQ(BrushSelect(engine, kBrushFill, nullptr, nullptr, &copy), 0);
  EXPECT_EQ(BrushSelect(engine, kBrushFill, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(BrushSelect(engine, kBrushFill, nullptr, nullptr, &invert), 1);
  // The explicit length is needed because the expected bytes contain zeros, which would end a C
  // string.
  EXPECT_EQ(Written(), std::string("AL\x01\x00\x00\x00\x06", 7));
}

TEST_F(BrushTest, ABrushWithoutRealisationOrColourFailsTheSelection) {
  // Neither a solid colour nor a realisation to fetch, so BrushSelect returns before its first
  // write.
  BRUSHOBJ stranger{0xFFFFFFFF, nullptr, 0};
  EXPECT_EQ(BrushSelect(engine, kBrushFill, nullptr, &stranger, nullptr), 0);
  engine.colorConversion = -1;
  BRUSHOBJ solid{0x102030, nullptr, 0};
  EXPECT_EQ(BrushSelect(engine, kBrushFill, nullptr, &solid, nullptr), 0);
  // A hatch whose background cannot be converted fails, as does one whose
  // colour test fails.
  EXPECT_EQ(BrushSelect(engine, kBrushFill, nullptr, device.Hatch(HS_CROSS, 0xFFFFFF, 0), nullptr), 0);
  // Conversion works again, so the next failure has to come from the colour check.
  engine.colorConversion = 1;
  engine.failColorCheck = true;
  EXPECT_EQ(BrushSelect(engine, kBrushFill, nullptr, device.Hatch(HS_CROSS, 0xFFFFFF, 0), nullptr), 0);
  EXPECT_TRUE(Written().empty());
}

// While the stamp layer draws with its colour word set, a solid colour goes
// out as the dot-pattern colour on the pattern target, whatever target was
// asked for.
TEST_F(BrushTest, StampDrawingSendsSolidColoursAsTheDotPattern) {
  engine.stampDrawing = true;
  engine.stampWords.drawing = true;
  engine.stampWords.area = 1;
  // SelectSolid takes the stamp path only with all three set: drawing, a nonzero area and a
  // nonzero colour.
  engine.stampWords.color = 1;
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  ASSERT_EQ(BrushSelect(engine, kBrushFill, nullptr, &red, nullptr), 1);
  const std::string bytes = Written();
  ASSERT_GE(bytes.size(), 9u);
  EXPECT_EQ(bytes.substr(0, 2), "AQ");
  EXPECT_EQ(bytes[2], 3) << "the pattern target";
  EXPECT_NE(bytes.find("AO"), std::string::npos);
  EXPECT_EQ(bytes.find("AM"), std::string::npos);
  // A single check shows that the stamp path converts the colour itself and does not run the
  // ordinary conversion as well.
  EXPECT_EQ(engine.colorsChecked, 1u);
}

TEST_F(BrushTest, PatternBitsExpandThroughTheColourTableFromTheTopRow) {
  // 3 x 2 pixels of 4 bits, stored bottom-up.
  struct {
    RealizedBrush head;
    BYTE rows[8];
    uint32_t colors[3];
  } brush{{3, 2, kBrush4Bit, 0, 3, offsetof(decltype(brush), colors) - offsetof(decltype(brush), head), 7},
          {0x20, 0x10, 0, 0, 0x01, 0x20, 0, 0},
          {0x000000, 0x0000FF, 0x00FF00}};
  // The rows must follow the head without a gap, since BrushReadPatternBits looks for them there.
  static_assert(sizeof(RealizedBrush) == offsetof(decltype(brush), rows));
  uint32_t size = 0;
  ASSERT_EQ(BrushReadPatternBits(brush.head, size, nullptr), 48u);  // 6 x 4 x 2
  // Filled with 0xEE so that a byte the call neither writes nor clears shows up.
  std::vector<BYTE> out(size, 0xEE);
  uint32_t small = size - 1;
  EXPECT_EQ(BrushReadPatternBits(brush.head, small, out.data()), 0u);
  ASSERT_EQ(BrushReadPatternBits(brush.head, size, out.data()), 1u);
  // Top row first: pixels 0, 1, 2 -> black, blue-low 0xFF, green.
  const std::vector<BYTE> top = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0};
  // The row stored first: 0x20, 0x10 hold the indices 2, 0 and 1, so green, black and 0x0000FF
  // with its low byte first.
  const std::vector<BYTE> bottom = {0, 0xFF, 0, 0, 0, 0, 0xFF, 0, 0};
  EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 9), top);
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 9, out.begin() + 18), bottom);
  EXPECT_EQ(out[18], 0) << "the rest stays zero";
  // 4 lies between the named formats 3 and 5 and belongs to neither.
  brush.head.format = 4;
  EXPECT_EQ(BrushReadPatternBits(brush.head, size, nullptr), 0u) << "an unknown format";
}

TEST_F(BrushTest, AOneBitPatternBeyondSixteenBitsFails) {
  // 40000 would fit an unsigned 16-bit value, so this pins the signed limit. No rows follow the
  // head: the call has to refuse before it reads them.
  RealizedBrush wide{40000, 1, kBrush1Bit, kBrushTopDown, 0, 0, 7};
  const BYTE color[3] = {};
  EXPECT_EQ(BrushSetPattern(engine.writer.get(), kBrushFill, kRzlRgb, color, nullptr, wide), 0);
  EXPECT_TRUE(Written().empty());
}

TEST_F(BrushTest, AlphaBlendingOnlyForConstantSourceOver) {
  uint16_t rop = 0xCACA;
  // AlphaFormat 2 is one above AC_SRC_ALPHA, which the opaque case below shows to be accepted.
  const BLENDOBJ perPixel{{AC_SRC_OVER, 0, 128, 2}};
  const BLENDOBJ flagged{{AC_SRC_OVER, 1, 128, 0}};
  EXPECT_EQ(BltSetupAlphaRop(&engine, &perPixel, rop), 0);
  EXPECT_EQ(BltSetupAlphaRop(&engine, &flagged, rop), 0);
  const BLENDOBJ opaque{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
  // Cleared so that the error read below must come from the next call.
  SetLastError(0);
  EXPECT_EQ(BltSetupAlphaRop(nullptr, &opaque, rop), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(Written().empty());
  EXPECT_EQ(BltSetupAlphaRop(&engine, &opaque, rop), 1);
  EXPECT_EQ(rop, 0xCCCC);
}

// A blend after the writer's cache was reset (a page start of a recorded
// job) holds no screen: the job's default screen comes back after the
// blend's own, never 0.
TEST_F(BrushTest, AConstantAlphaRestoresTheJobsScreenWhereTheWriterHeldNone) {
  engine.device.defaultScreen = 175;
  // The premise of the test: with a screen already held, the default would not be needed.
  ASSERT_EQ(engine.writer->state->screen, 0);
  uint16_t rop = 0xCACA;
  // Alpha 128 sets screen 300 for its dots, so the 175 expected at the end has to be written anew.
  const BLENDOBJ half{{AC_SRC_OVER, 0, 128, 0}};
  ASSERT_EQ(BltSetupAlphaRop(&engine, &half, rop), 1);
  const std::string written = Written();
  // 175 goes out high byte first, as 0x00 0xAF.
  const std::string restore = std::string("FA\x01", 3) + static_cast<char>(175 >> 8) + static_cast<char>(175 & 0xFF);
  ASSERT_GE(written.size(), restore.size());
  EXPECT_EQ(written.substr(written.size() - restore.size()), restore);
  EXPECT_EQ(engine.writer->state->screen, 175);
}

}  // namespace
