// The GDIINFO and DEVINFO the engine answers, over a device model from
// maps: each compared byte for byte with an image built here field by field.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/engine/EngineContext.h"
#include "tests/support/EngineModelDouble.h"

namespace {

using namespace Otrender;

// Conversions stay exact beyond 32 bits: A4's length in tenths times 100
// times 18432 is 5.5 * 10^9, beyond 32 bits.
static_assert(PaperTenthsToUnits(2970) == 215523);
// The way to units cuts the fraction off (215523.78 becomes 215523), so the way back has to round:
// 215523 units are 2969.99 tenths, which would come out as 2969 if cut off.
static_assert(PaperUnitsToTenths(215523) == 2970);
static_assert(PaperTenthsToUnits(29700) == 2155237);
static_assert(PaperTenthsToPixels(2970, 600) == 7016);  // 7015.7
static_assert(PaperTenthsToPixels(42, 600) == 99);      // 99.2

// A context over the double with an A4 paper of 4.2 mm margins, 600 dpi.
struct GdiContext : ottest::EngineOverDouble {
  // The model answers by property number: 7 is the orientation, 15 the colour mode and 20 the
  // resolution. A test changes these entries after construction and before it calls the engine.
  GdiContext() {
    model->keywords["*RMColorDevice:"] = "COLOR";
    model->numbers[6] = 0;
    model->numbers[7] = DMORIENT_PORTRAIT;
    model->numbers[15] = DMCOLOR_COLOR;
    model->numbers[20] = 600;
    context.resolution = 600;
    PaperInfo& paper = context.inputPaper;
    paper.width = PaperTenthsToUnits(2100);
    paper.length = PaperTenthsToUnits(2970);
    // The four values are the edges of the printable area, not margin widths. In units the width
    // is 152390 and the margin 3047, so right is 149343 and 146296 units, or 2016 tenths, stay
    // printable.
    paper.left = paper.top = PaperTenthsToUnits(42);
    paper.right = paper.width - PaperTenthsToUnits(42);
    paper.bottom = paper.length - PaperTenthsToUnits(42);
  }
  // The block as the engine fills it, after `fill` bytes of 0xEE.
  std::vector<BYTE> Fill(ULONG size, int* result) {
    // The buffer is larger than the structure, so a write past its end shows up as a changed 0xEE
    // byte. A size above 400 would overrun the buffer itself.
    std::vector<BYTE> block(400, 0xEE);
    *result = PaperFillGdiInfo(&context, nullptr, size, reinterpret_cast<GDIINFO*>(block.data()));
    return block;
  }
};

// The expected image for the fixture's defaults; the tests copy it and change only the fields
// their setting affects.
GDIINFO ExpectedA4Colour() {
  GDIINFO g;
  // The comparison is by memcmp, so padding between the fields counts too and must be zero here.
  std::memset(&g, 0, sizeof g);
  g.ulVersion = 0x400;
  g.ulTechnology = 2;
  // Tenths are rounded to whole millimetres: 201.6 gives 202 and 288.6 gives 289.
  g.ulHorzSize = 202;  // 2016 tenths
  g.ulVertSize = 289;  // 2886 tenths
  // The printable 2016 by 2886 tenths at 600 dpi: 2016 * 600 / 254 is 4762.2, and 2886 gives
  // 6817.3.
  g.ulHorzRes = 4762;
  g.ulVertRes = 6817;
  g.cBitsPixel = 24;
  g.cPlanes = 1;
  g.ulNumColors = 16;
  g.ulLogPixelsX = g.ulLogPixelsY = 600;
  g.flTextCaps = 0x19F7;
  g.ulAspectX = g.ulAspectY = 600;
  // The diagonal of the two aspects, cut off: the root of 600² + 600² is 848.5.
  g.ulAspectXY = 848;
  g.xStyleStep = g.yStyleStep = 1;
  g.denStyleStep = 24;
  g.ptlPhysOffset = {99, 99};
  g.szlPhysSize = {4961, 7016};
  g.ciDevice = {{6380, 3350, 0}, {2345, 6075, 0}, {1410, 932, 0}, {2000, 2450, 0}, {5210, 2100, 0},
                {4750, 5100, 0}, {3127, 3290, 0}, 12500, 12500, 12500, 585, 120, 0, 0, 0, 10000};
  g.ulHTPatternSize = 7;
  g.ulHTOutputFormat = 2;
  g.flHTFlags = 2;
  return g;
}

TEST(EngineGdiInfoTest, TheBlockIsTheImageOfItsFieldsAndNoMoreThan320BytesAreCopied) {
  GdiContext c;
  int result = 0;
  const std::vector<BYTE> block = c.Fill(400, &result);
  ASSERT_EQ(result, 1);
  const GDIINFO expected = ExpectedA4Colour();
  EXPECT_EQ(std::memcmp(block.data(), &expected, sizeof expected), 0);
  for (size_t k = 320; k < block.size(); ++k) ASSERT_EQ(block[k], 0xEE) << k;

  // A shorter block gets its first bytes only.
  const std::vector<BYTE> shortBlock = c.Fill(40, &result);
  // Byte 39 is the last one written; byte 40 must still hold the fill value.
  EXPECT_EQ(std::memcmp(shortBlock.data(), &expected, 40), 0);
  EXPECT_EQ(shortBlock[40], 0xEE);

  // Monochrome, and colour with the full palette.
  c.model->numbers[15] = DMCOLOR_MONOCHROME;
  // Monochrome changes three fields only. The geometry and the rest of the block stay as in
  // colour.
  GDIINFO mono = expected;
  mono.cBitsPixel = 1;
  mono.ulNumColors = 2;
  mono.ulHTOutputFormat = 0;
  EXPECT_EQ(std::memcmp(c.Fill(400, &result).data(), &mono, sizeof mono), 0);
  c.model->numbers[15] = DMCOLOR_COLOR;
  // Property 464 raises the colour count from 16 to 0xFFFFFF and leaves the other fields alone.
  c.model->numbers[464] = 1;
  GDIINFO full = expected;
  full.ulNumColors = 0xFFFFFF;
  EXPECT_EQ(std::memcmp(c.Fill(400, &result).data(), &full, sizeof full), 0);
  // Property 464 is still set, so this image keeps the full colour count and differs from the last
  // one in the halftone format only.
  c.model->numbers[270] = 1;
  full.ulHTOutputFormat = 0;
  EXPECT_EQ(std::memcmp(c.Fill(400, &result).data(), &full, sizeof full), 0);
}

TEST(EngineGdiInfoTest, HalftonePatternSizeFollowsTheResolution) {
  struct Case {
    LONG resolution;
    ULONG size;
  };
  // Each step includes its lower bound: 1800 gives 13 but 1799 gives 11, 900 gives 9 but 899 gives
  // 7, and 180 gives 5 but 179 gives 3.
  for (const Case c : {Case{2400, 15}, Case{1800, 13}, Case{1799, 11}, Case{1200, 11}, Case{900, 9}, Case{899, 7},
                       Case{400, 7}, Case{180, 5}, Case{179, 3}}) {
    GdiContext g;
    // Only the model's number changes; the fixture's context.resolution of 600 is left as set. The
    // pattern size and the aspect must therefore follow property 20.
    g.model->numbers[20] = c.resolution;
    int result = 0;
    const std::vector<BYTE> block = g.Fill(sizeof(GDIINFO), &result);
    ASSERT_EQ(result, 1);
    const auto* info = reinterpret_cast<const GDIINFO*>(block.data());
    EXPECT_EQ(info->ulHTPatternSize, c.size) << c.resolution;
    EXPECT_EQ(info->ulAspectX, static_cast<ULONG>(c.resolution));
  }
}

// Covers where the printable area comes from: the paper record's edges, no margins at all, or
// margins given by the caller. It then covers given margins that are larger than the paper.
TEST(EngineGdiInfoTest, NoMarginsAndSpecifiedMarginsSetThePrintableArea) {
  struct Case {
    const char* name;
    WORD id;
    LONG value;
    bool margins;
    LONG orientation;
    PageGeometryTenths expected;
  };
  // The paper stays 2100 by 2970 in landscape too; the margins turn instead. Top and bottom then
  // reduce the width (2100 - 300 - 400 = 1400), left and right the length, and the offsets are the
  // bottom margin (400) and the left one (100).
  const Case cases[] = {
      {"device margins", 0, 0, false, 1, {2100, 2970, 2016, 2886, 42, 42}},
      {"property 383", 383, 1, false, 1, {2100, 2970, 2100, 2970, 0, 0}},
      {"property 383 other value", 383, 2, false, 1, {2100, 2970, 2016, 2886, 42, 42}},
      {"property 473", 473, 1, false, 1, {2100, 2970, 2100, 2970, 0, 0}},
      {"specified, portrait", 387, 1, true, 1, {2100, 2970, 2100 - 100 - 200, 2970 - 300 - 400, 100, 300}},
      {"specified, landscape", 387, 1, true, 2, {2100, 2970, 2100 - 300 - 400, 2970 - 100 - 200, 400, 100}},
      {"specified without margins read", 387, 1, false, 1, {2100, 2970, 2016, 2886, 42, 42}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GdiContext g;
    // An id of 0 leaves the model as the fixture made it, with none of the margin properties set.
    if (c.id != 0) g.model->numbers[c.id] = c.value;
    g.model->numbers[7] = c.orientation;
    // The last four values are left, right, top and bottom; the leading 9s appear in no expected
    // result.
    const PaperMargins margins{9, 9, 100, 200, 300, 400};
    PageGeometryTenths geometry;
    // Property 387 alone is not enough: with a null margins pointer the device margins still
    // apply.
    ASSERT_EQ(PaperComputeGeometry(&g.context, c.margins ? &margins : nullptr, &geometry), 1);
    EXPECT_EQ(geometry.paperWidth, c.expected.paperWidth);
    EXPECT_EQ(geometry.paperLength, c.expected.paperLength);
    EXPECT_EQ(geometry.printableWidth, c.expected.printableWidth);
    EXPECT_EQ(geometry.printableLength, c.expected.printableLength);
    EXPECT_EQ(geometry.offsetX, c.expected.offsetX);
    EXPECT_EQ(geometry.offsetY, c.expected.offsetY);
  }
  // Margins beyond the paper (the settings allow 9999 tenths each) leave one
  // pixel printable at the paper's far side, never a negative area.
  struct BeyondCase {
    const char* name;
    PaperMargins margins;
    LONG orientation;
    PageGeometryTenths expected;
  };
  // The offset is held to the paper size less 1, then the area to at least 1, both in tenths. A
  // left margin of 3000 gives offset 2099 and width 1. A left of 1000 with a right of 9999 keeps
  // offset 1000 and still leaves width 1.
  const BeyondCase beyond[] = {
      {"all 9999, portrait", {9, 9, 9999, 9999, 9999, 9999}, 1, {2100, 2970, 1, 1, 2099, 2969}},
      {"left alone too wide", {9, 9, 3000, 100, 0, 0}, 1, {2100, 2970, 1, 2970, 2099, 0}},
      {"right eats the rest", {9, 9, 1000, 9999, 200, 300}, 1, {2100, 2970, 1, 2470, 1000, 200}},
      {"all 9999, landscape", {9, 9, 9999, 9999, 9999, 9999}, 2, {2100, 2970, 1, 1, 2099, 2969}},
  };
  for (const BeyondCase& c : beyond) {
    SCOPED_TRACE(c.name);
    GdiContext g;
    g.model->numbers[387] = 1;
    g.model->numbers[7] = c.orientation;
    PageGeometryTenths geometry;
    ASSERT_EQ(PaperComputeGeometry(&g.context, &c.margins, &geometry), 1);
    EXPECT_EQ(geometry.printableWidth, c.expected.printableWidth);
    EXPECT_EQ(geometry.printableLength, c.expected.printableLength);
    EXPECT_EQ(geometry.offsetX, c.expected.offsetX);
    EXPECT_EQ(geometry.offsetY, c.expected.offsetY);
    std::vector<BYTE> block(sizeof(GDIINFO), 0);
    ASSERT_EQ(PaperFillGdiInfo(&g.context, &c.margins, sizeof(GDIINFO), reinterpret_cast<GDIINFO*>(block.data())), 1);
    const auto* info = reinterpret_cast<const GDIINFO*>(block.data());
    EXPECT_GE(info->ulHorzRes, 1u);
    EXPECT_GE(info->ulVertRes, 1u);
    // Offset and size become pixels with rounding, and their sum must still fit the sheet: 2099
    // tenths are 4958 pixels and 1 tenth is 2, together 4960 of 4961.
    EXPECT_LE(info->ptlPhysOffset.x + static_cast<LONG>(info->ulHorzRes), info->szlPhysSize.cx);
    EXPECT_LE(info->ptlPhysOffset.y + static_cast<LONG>(info->ulVertRes), info->szlPhysSize.cy);
  }

  // With 383 the physical offsets GDI gets are 0 and the area is the page.
  GdiContext g;
  g.model->numbers[383] = 1;
  int result = 0;
  const std::vector<BYTE> block = g.Fill(sizeof(GDIINFO), &result);
  const auto* info = reinterpret_cast<const GDIINFO*>(block.data());
  EXPECT_EQ(info->ptlPhysOffset.x, 0);
  EXPECT_EQ(info->ptlPhysOffset.y, 0);
  EXPECT_EQ(info->ulHorzRes, static_cast<ULONG>(info->szlPhysSize.cx));
  EXPECT_EQ(info->ulVertRes, static_cast<ULONG>(info->szlPhysSize.cy));
}

// The fill has to fail before it copies anything out: the caller gets 0 and not one byte of its
// block changes.
TEST(EngineGdiInfoTest, AColourKindThatCannotBeReadFailsAndLeavesTheBlock) {
  GdiContext g;
  g.model->keywords.erase("*RMColorDevice:");
  int result = -1;
  const std::vector<BYTE> block = g.Fill(400, &result);
  EXPECT_EQ(result, 0);
  for (BYTE b : block) ASSERT_EQ(b, 0xEE);
}

TEST(EngineGdiInfoTest, EscapeStateStartsClosedWithEveryRequestUnset) {
  GdiContext g;
  g.model->numbers[4103] = 1;
  ASSERT_EQ(PdevInitEscapeState(&g.context), 1);
  const EscapeState& state = g.context.escape;
  EXPECT_EQ(state.gateOpen, 0u);
  // Without property 1332 this fixed version stands. It lies below the range applied further down,
  // so that range belongs to the 1332 path only.
  EXPECT_EQ(state.pdlVersion, 0x01010101u);
  EXPECT_EQ(state.duplexOption, 1u);
  EXPECT_EQ(state.colorDevice, 1u);
  for (LONG request : state.layoutRequests) EXPECT_EQ(request, -1);
  EXPECT_EQ(state.pageColor, -1);
  // With property 1332 the version is 8205's, held within the known range.
  g.model->numbers[1332] = 1;
  // The first version lies within the range and passes unchanged; the second is raised to the
  // lower bound 0x01010501 and the third lowered to the upper bound 0x01020018.
  for (const auto& [version, held] : {std::pair<LONG, DWORD>{0x01010601, 0x01010601},
                                      {0x01000000, 0x01010501}, {0x01030000, 0x01020018}}) {
    // The state is set up again on the same context, so each call must read the version afresh and
    // not keep the earlier one.
    g.model->numbers[8205] = version;
    ASSERT_EQ(PdevInitEscapeState(&g.context), 1);
    EXPECT_EQ(g.context.escape.pdlVersion, held);
  }
}

TEST(EngineGdiInfoTest, DevInfoIsTheImageOfItsFieldsWithAFreshPalette) {
  // Property 1333 set to 1 takes the bit 0x2000 out of the graphics capabilities; everything else
  // in the image is the same for both values.
  for (const LONG noHalftoneText : {0, 1}) {
    GdiContext g;
    g.model->numbers[1333] = noHalftoneText;
    std::vector<BYTE> block(400, 0xEE);
    ASSERT_EQ(PdevInitDevInfo(&g.context, 400, reinterpret_cast<DEVINFO*>(block.data())), 1);
    ASSERT_NE(g.context.palette, nullptr);
    DEVINFO expected;
    std::memset(&expected, 0, sizeof expected);
    expected.flGraphicsCaps = noHalftoneText ? 0x11F : 0x211F;
    expected.iDitherFormat = 5;
    // The handle differs from run to run, so the expected image takes it from the context after
    // the call.
    expected.hpalDefault = g.context.palette;
    EXPECT_EQ(std::memcmp(block.data(), &expected, sizeof expected), 0);
    for (size_t k = 312; k < block.size(); ++k) ASSERT_EQ(block[k], 0xEE) << k;
    // A second call replaces the palette: the first one is gone.
    const HPALETTE first = g.context.palette;
    // A size of 8 limits only what is copied out; the palette is made anew all the same. The block
    // therefore still holds the old handle, and the context has the current one.
    ASSERT_EQ(PdevInitDevInfo(&g.context, 8, reinterpret_cast<DEVINFO*>(block.data())), 1);
    EXPECT_NE(g.context.palette, first);
    EXPECT_FALSE(EngDeletePalette(first));
    // The test deletes the last palette itself in each round, and the success also shows that the
    // handle was live.
    EXPECT_TRUE(EngDeletePalette(g.context.palette));
  }
}

}  // namespace
