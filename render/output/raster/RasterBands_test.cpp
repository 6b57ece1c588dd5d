/*
 * Feeds small bitmaps with known bytes through the band code and checks what comes out. The
 * translation tests call the row and mask translation directly and compare the bytes of the global
 * block. The fixture's tests send whole blits through RasBitBlt, with one direct call of
 * RasWriteBands, then parse the captured output back into images and, for the own coder, decode
 * them to pixels. Each of them calls OpenRaster before its first copy, because its argument
 * selects the compression. The capture grows from copy to copy, so a test that draws several
 * images counts them or takes the last.
 */
#include "render/output/raster/RasterBands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/output/raster/RasterBlit.h"
#include "render/output/raster/RasterCompress.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/RasterDrawing.h"
#include "tools/otrzl/RzlDecode.h"

namespace {

using namespace Otrender;
using ottest::BlitBitmap;
using ottest::BlitImage;
using ottest::BlitXlate;

constexpr const WCHAR* kBandsCapture = W("C:\\bands.bin");

// Exchanges the first and third byte and drops the fourth, so 0x102030 becomes 0x302010.
ULONG SwapRedBlueForBands(ULONG color, void*) { return (color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF); }
// Leaves the three colour bytes alone and loses the fourth. For 32-bit pixels the translation can
// then merely strip a byte, while 24-bit pixels still take a call each.
ULONG DropTopByteForBands(ULONG color, void*) { return color & 0xFFFFFF; }
// Neither an exchange of bytes nor an identity, so no shortcut fits and each pixel has to go
// through the translation.
ULONG ScrambleForBands(ULONG color, void*) { return color ^ 0x0F0F0F; }

// A band translated into its global block, freed with it.
struct TranslatedBand {
  HGLOBAL handle = nullptr;
  BYTE* bytes = nullptr;
  // A failed translation leaves the handle null and there is nothing to release. Otherwise the
  // block arrives locked, so it is unlocked before it is freed.
  ~TranslatedBand() {
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
  }
  // Takes the length from the block and not from the image, so a comparison also covers padding or
  // spare bytes. It needs a translation that succeeded, since `bytes` is dereferenced unchecked.
  std::vector<BYTE> Bytes() const { return std::vector<BYTE>(bytes, bytes + GlobalSize(handle)); }
  // Passes neither a reduction nor the job's spare block, so the band has its full size and a
  // block of its own. Call it once per object: a second call would overwrite the handle of the
  // first block.
  BYTE* Translate(const SURFOBJ* source, SIZEL size, POINTL at, XLATEOBJ* xlate, int mode, uint8_t method) {
    bytes = RasTranslateBand(source, size, at, xlate, mode, &handle, nullptr, method);
    return bytes;
  }
};

TEST(RasterBandsTranslationTest, KindsFollowTheProbesAndOnlyPerPixelKindsCallPerPixel) {
  using Fn = ULONG (*)(ULONG, void*);
  struct Case {
    const char* name;
    ULONG format;
    Fn fn;  // null: no translation object
    uint32_t kind;
    // The band has 3 x 2 = 6 pixels. A 24 or 32-bit source costs 4 probing calls, plus 6 when no
    // shortcut is found; a 16-bit source is not probed and costs just the 6.
    ULONG callsForTheBand;  // the probes included
  } const cases[] = {
      {"24-bit swap", BMF_24BPP, SwapRedBlueForBands, kXlateEach | kXlateSwap, 4},
      {"32-bit swap", BMF_32BPP, SwapRedBlueForBands, kXlateEach | kXlateSwap, 4},
      {"24-bit identity losing the top byte", BMF_24BPP, DropTopByteForBands, kXlateEach, 4 + 6},
      {"32-bit identity losing the top byte", BMF_32BPP, DropTopByteForBands, kXlateEach | kXlateStrip, 4},
      {"24-bit any other", BMF_24BPP, ScrambleForBands, kXlateEach, 4 + 6},
      {"16-bit", BMF_16BPP, DropTopByteForBands, kXlateEach, 6},
      {"8-bit keeps its indices", BMF_8BPP, DropTopByteForBands, 0, 0},
      {"24-bit without translation", BMF_24BPP, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlitBitmap source(3, 2, c.format);
    source.Fill([](LONG x, LONG y) { return BYTE(0x10 * y + x); });
    BlitXlate xlate(c.fn ? pal::CreateXlateObjFn(0, c.fn, nullptr) : nullptr);
    const uint32_t bits = RasBitsPerPixel(c.format);
    EXPECT_EQ(RasGetXlateKind(xlate.xlate, bits), c.kind);
    // The direct query above has already made its own probing calls. They are taken off here, so
    // that the difference counts just those of the translation, which probes again for itself.
    const ULONG probes = pal::XlateCallCount(xlate.xlate);
    TranslatedBand band;
    ASSERT_NE(band.Translate(source.get(), SIZEL{3, 2}, POINTL{0, 0}, xlate.xlate, kBandDevice, kRasterMethodNone),
              nullptr);
    EXPECT_EQ(pal::XlateCallCount(xlate.xlate) - probes, c.callsForTheBand);
    // The comparison below builds a colour from three or four whole bytes, which does not suit
    // 8-bit indices or 16-bit pixels.
    if (bits < 24) continue;
    // Every route gives the same colours: the translation's, low byte first.
    const uint32_t step = bits / 8;
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 3; ++x) {
        const BYTE* p = source.Row(y) + x * step;
        // Puts the pixel together low byte first, as the translation receives it. In the 24-bit
        // swap case pixel (1, 0) holds the bytes 3, 4, 5, thus 0x050403; the swap gives 0x030405,
        // and the band must hold 5, 4, 3.
        ULONG value = p[0] | ULONG{p[1]} << 8 | ULONG{p[2]} << 16 | (step == 4 ? ULONG{p[3]} << 24 : 0);
        if (c.fn) value = c.fn(value, nullptr);
        // Rows of the band follow each other without padding, 9 bytes for 3 pixels, whereas the
        // source is addressed through Row.
        const BYTE* out = band.bytes + (y * 3 + x) * 3;
        EXPECT_EQ(out[0] | ULONG{out[1]} << 8 | ULONG{out[2]} << 16, value & 0xFFFFFF) << x << "," << y;
      }
  }
}

TEST(RasterBandsTranslationTest, IndexedRowsAreShiftedOrExpanded) {
  // 4-bit pixels 0..F repeated; 7 pixels wide, from x = 1 (half a byte in).
  BlitBitmap nibbles(8, 2, BMF_4BPP, true);
  // Fill sets whole bytes, each holding two pixels with the left one in the high half. Row 0
  // begins 01 23 45 67 and row 1 begins 12 34 56 78.
  nibbles.Fill([](LONG x, LONG y) { return BYTE(((x * 2 + y) % 16) << 4 | ((x * 2 + 1 + y) % 16)); });
  const auto nibble = [](LONG x, LONG y) { return BYTE((x + y) % 16); };
  // All entries are black, so a band that held translated colours in place of the indices would
  // fail the comparisons.
  const ULONG palette[16] = {};
  BlitXlate xlate(pal::CreateXlateObj(XO_TABLE, palette, 16));
  {
    TranslatedBand band;
    ASSERT_NE(band.Translate(nibbles.get(), SIZEL{7, 2}, POINTL{1, 0}, xlate.xlate, kBandDevice, kRasterMethodOwn),
              nullptr);
    ASSERT_EQ(GlobalSize(band.handle), 7u * 2 + 1);  // the spare byte of the odd width
    for (LONG y = 0; y < 2; ++y)
      for (LONG x = 0; x < 7; ++x) EXPECT_EQ(band.bytes[y * 7 + x], nibble(x + 1, y)) << x << "," << y;
  }
  {
    // Without the own coder the pixels stay packed and move left by half a byte. Seven pixels take
    // 4 bytes a row, so row 1 starts at byte 4; the two bytes checked are 0x12 and 0x23. The low
    // half of a row's last byte belongs to no pixel and is not checked.
    TranslatedBand band;
    ASSERT_NE(band.Translate(nibbles.get(), SIZEL{7, 2}, POINTL{1, 0}, xlate.xlate, kBandDevice, kRasterMethodNone),
              nullptr);
    ASSERT_EQ(GlobalSize(band.handle), 4u * 2);  // packed, two pixels a byte
    EXPECT_EQ(band.bytes[0], nibble(1, 0) << 4 | nibble(2, 0));
    EXPECT_EQ(band.bytes[4], nibble(1, 1) << 4 | nibble(2, 1));
  }
  // A 1-bit row from x = 3 moves left by three bits.
  BlitBitmap bits(24, 1, BMF_1BPP);
  // Sixteen pixels from bit 3 end at bit 18, so the third byte is needed as well. The first output
  // byte joins 10110 with 111, the second 00001 with 100.
  bits.Row(0)[0] = 0b00010110;
  bits.Row(0)[1] = 0b11100001;
  bits.Row(0)[2] = 0b10000000;
  const ULONG twoColours[2] = {0, 0xFFFFFF};
  BlitXlate mono(pal::CreateXlateObj(XO_TABLE, twoColours, 2));
  TranslatedBand band;
  ASSERT_NE(band.Translate(bits.get(), SIZEL{16, 1}, POINTL{3, 0}, mono.xlate, kBandDevice, kRasterMethodOwn), nullptr);
  EXPECT_EQ(band.Bytes(), (std::vector<BYTE>{0b10110111, 0b00001100}));
}

TEST(RasterBandsTranslationTest, BitsAreSetForWhiteAndIndicesPastTheTableAreNot) {
  BlitBitmap indexed(9, 1, BMF_8BPP);
  // Index 1 is the one white entry. Index 2 is a near white that must not count, and 9 and 200 lie
  // past the three entries. The ninth pixel forces a second byte, whose unused bits stay clear.
  const BYTE indices[9] = {0, 1, 2, 1, 9, 1, 0, 1, 200};
  std::memcpy(indexed.Row(0), indices, 9);
  const ULONG palette[3] = {0, 0xFFFFFF, 0xFEFFFF};
  BlitXlate xlate(pal::CreateXlateObj(XO_TABLE, palette, 3));
  TranslatedBand band;
  ASSERT_NE(band.Translate(indexed.get(), SIZEL{9, 1}, POINTL{0, 0}, xlate.xlate, kBandBits, kRasterMethodNone),
            nullptr);
  EXPECT_EQ(band.Bytes(), (std::vector<BYTE>{0b01010101, 0b00000000}));

  BlitBitmap mask(16, 2, BMF_1BPP);
  // From bit 4 on, row 0 joins the low half of 0x0F with the high half of 0xF0 to 0xFF. Row 1
  // joins the low half of 0xFF with a zero half to 0xF0.
  mask.Row(0)[0] = 0x0F;
  mask.Row(0)[1] = 0xF0;
  mask.Row(1)[0] = 0xFF;
  TranslatedBand maskBand;
  maskBand.bytes = RasTranslateMask(mask.get(), SIZEL{8, 2}, POINTL{4, 0}, &maskBand.handle);
  ASSERT_NE(maskBand.bytes, nullptr);
  EXPECT_EQ(maskBand.Bytes(), (std::vector<BYTE>{0xFF, 0xF0}));
  // A rectangle outside the bitmap gives no band.
  TranslatedBand outside;
  // Eight pixels from x = 12 would end at 20, past the width of 16. The handle has to stay null
  // too, or the caller would release a block it never got.
  EXPECT_EQ(RasTranslateMask(mask.get(), SIZEL{8, 2}, POINTL{12, 0}, &outside.handle), nullptr);
  EXPECT_EQ(outside.handle, nullptr);
}

// Blits through a test engine whose output is captured, so that a test sees what would reach the
// device.
class RasterBandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.properties[20] = 600;
    engine.clipCache.state = kClipNone;
  }
  // Draws the whole source from its top left corner, without mask, brush or clip. A ROP4 holds two
  // ROP3 codes, and 0xCCCC names the plain copy in both.
  BOOL Copy(SURFOBJ* source, RECTL target, XLATEOBJ* xlate = nullptr, ROP4 rop4 = 0xCCCC) {
    POINTL from{0, 0};
    RECTL size{0, 0, source->sizlBitmap.cx, source->sizlBitmap.cy};
    return RasBitBlt(&engine, &device, source, nullptr, nullptr, xlate, &target, &size, &from, nullptr, nullptr,
                     nullptr, rop4);
  }
  // Parses everything captured so far, so images of earlier copies in the same test are included.
  std::vector<BlitImage> Images() { return ottest::ReadBlitImages(output.Bytes()); }

  ottest::ScopedMachineRoot root;
  ottest::BlitEngine engine;
  // Bound to the engine, so it must be declared after it: members are built in this order and
  // destroyed in reverse.
  ottest::CapturedOutput output{engine, kBandsCapture};
  SURFOBJ device{};
};

TEST_F(RasterBandsTest, IndexedBandsCarryTheirPaletteAndGoGrayWhenConverted) {
  engine.OpenRaster(0);
  BlitBitmap indexed(4, 2, BMF_8BPP);
  indexed.Fill([](LONG x, LONG) { return BYTE(x % 3); });
  const ULONG palette[3] = {0x102030, 0xFFFFFF, 0x000000};
  BlitXlate xlate(pal::CreateXlateObj(XO_TABLE, palette, 3));
  ASSERT_TRUE(Copy(indexed.get(), RECTL{0, 0, 4, 2}, xlate.xlate));
  // Switched on after the first copy, so the same bitmap goes out once with its colours and once
  // in gray.
  engine.colorConversion = 2;
  ASSERT_TRUE(Copy(indexed.get(), RECTL{0, 0, 4, 2}, xlate.xlate));
  std::vector<const otrzl::Item*> palettes;
  const std::vector<otrzl::Item> items = ottest::ReadRzlItems(output.Bytes());
  // The collected pointers refer into `items`, which therefore has to outlive them and stay
  // unchanged.
  for (const otrzl::Item& item : items)
    if (std::string(item.code) == "AV") palettes.push_back(&item);
  ASSERT_EQ(palettes.size(), 2u);
  EXPECT_EQ(palettes[0]->values.at(0).number, kColorSpaceRgbPalette);
  // Entries are written low byte first, so 0x102030 becomes 30 20 10.
  EXPECT_EQ(palettes[0]->palette, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF, 0xFF, 0xFF, 0, 0, 0}));
  EXPECT_EQ(palettes[1]->values.at(0).number, kColorSpaceGrayPalette);
  // One byte an entry, inverted: white becomes 0 and black 255. The first entry gives 255 - 32,
  // where 32 is both the mean and the middle one of its three bytes.
  EXPECT_EQ(palettes[1]->palette, (std::vector<uint8_t>{255 - 0x20, 0, 255}));
  const std::vector<BlitImage> images = Images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[1].bits, 8u);
  // Conversion touches the palette alone; the pixels keep their indices.
  EXPECT_EQ(images[1].data, (std::vector<uint8_t>{0, 1, 2, 0, 0, 1, 2, 0}));
}

TEST_F(RasterBandsTest, ColourBandsGoGrayAtAThirdOfTheirBytes) {
  engine.OpenRaster(0);
  engine.colorConversion = 2;
  BlitBitmap colour(2, 1, BMF_24BPP);
  const BYTE pixels[6] = {0, 0, 0, 30, 60, 90};
  std::memcpy(colour.Row(0), pixels, 6);
  ASSERT_TRUE(Copy(colour.get(), RECTL{0, 0, 2, 1}));
  const std::vector<BlitImage> images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].space, kColorSpaceGray);
  EXPECT_EQ(images[0].dataBytes, 2u);
  // Inverted gray again, one byte a pixel: black gives 255, and 30, 60, 90 gives 255 - 60.
  EXPECT_EQ(images[0].data, (std::vector<uint8_t>{255, 255 - 60}));
}

TEST_F(RasterBandsTest, TheJobsMethodAndTheRopChooseTheCompression) {
  BlitBitmap photo(40, 40, BMF_24BPP);
  // Here x counts bytes, so 24 of them are 8 pixels and the picture consists of flat squares of 8
  // by 8.
  photo.Fill([](LONG x, LONG y) { return BYTE((x / 24 + y / 8) * 40); });  // flat areas
  BlitBitmap nibbles(33, 33, BMF_4BPP);
  nibbles.Fill([](LONG x, LONG y) { return BYTE(x < 4 ? 0x12 : (y % 2 ? 0x34 : 0x56)); });
  const ULONG palette[16] = {0, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666};
  BlitXlate xlate(pal::CreateXlateObj(XO_TABLE, palette, 16));
  struct Case {
    const char* name;
    uint16_t methodCode;
    SURFOBJ* source;
    XLATEOBJ* xlate;
    ROP4 rop4;
    uint32_t compression;
    uint32_t space;
  } const cases[] = {
      {"own coder", 1, photo.get(), nullptr, 0xCCCC, kRasterMethodOwn, kColorSpaceRgb},
      {"JPEG for a copy", 2, photo.get(), nullptr, 0xCCCC, kRasterMethodJpeg, kColorSpaceJpeg},
      {"the own coder for another operation", 2, photo.get(), nullptr, 0x8888, kRasterMethodOwn, kColorSpaceRgb},
      {"none", 0, photo.get(), nullptr, 0xCCCC, kRasterMethodNone, kColorSpaceRgb},
      {"an expanded 4-bit band codes even for JPEG", 2, nibbles.get(), xlate.xlate, 0xCCCC, kRasterMethodOwn, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.OpenRaster(c.methodCode);
    // The output still holds the images of the earlier cases, so this case is judged by the
    // increase and by the last image.
    const size_t before = Images().size();
    ASSERT_TRUE(Copy(c.source, RECTL{0, 0, c.source->sizlBitmap.cx, c.source->sizlBitmap.cy}, c.xlate, c.rop4));
    const std::vector<BlitImage> images = Images();
    ASSERT_EQ(images.size(), before + 1);
    const BlitImage& image = images.back();
    EXPECT_EQ(image.compression, c.compression);
    EXPECT_EQ(image.space, c.space);
    EXPECT_EQ(image.data.size(), image.dataBytes);
    // JPEG is lossy and need not return the same bytes, and an uncompressed band has nothing to
    // decode.
    if (c.compression != kRasterMethodOwn) continue;
    // The device decodes the band back to the translated pixels.
    const int bytesPerPixel = c.space == kColorSpaceRgb ? 3 : 1;
    std::vector<uint8_t> decoded;
    std::string error;
    ASSERT_TRUE(otrzl::DecodeRunLength(image.data, image.width, image.height, bytesPerPixel, decoded, error)) << error;
    BlitBitmap& bitmap = c.source == photo.get() ? photo : nibbles;
    for (LONG y : {0L, 17L, image.height - 1L})
      for (LONG x : {0L, 5L, image.width - 1L}) {
        // For colour the middle byte is compared, which stays in place even if the outer two are
        // exchanged. For 4-bit sources an odd x is the low half of its byte: pixel 5 of any row
        // lies in byte 2, which is 0x12, and must decode to 2.
        const BYTE expected = bytesPerPixel == 3
                                  ? bitmap.Row(y)[x * 3 + 1]
                                  : BYTE((x % 2) ? bitmap.Row(y)[x / 2] & 0x0F : bitmap.Row(y)[x / 2] >> 4);
        EXPECT_EQ(decoded.at(size_t(y * image.width + x) * bytesPerPixel + (bytesPerPixel == 3 ? 1 : 0)), expected)
            << x << "," << y;
      }
  }
}

TEST_F(RasterBandsTest, ImagesOfAJobReuseOneBlockAndEachDecodesToItsOwnPixels) {
  engine.OpenRaster(1);
  // Large, smaller (takes the kept block), larger again (a fresh one), each
  // with pixels of its own, so that a stale byte of an earlier band would show.
  struct Case {
    // The bands need 7200, 2400 and 12000 bytes, so the second fits the block left by the first
    // and the third does not.
    LONG width, height;
    int seed;
  } const cases[] = {{60, 40, 1}, {40, 20, 2}, {80, 50, 3}};
  HGLOBAL keptAfterFirst = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    BlitBitmap photo(c.width, c.height, BMF_24BPP);
    photo.Fill([&](LONG x, LONG y) { return BYTE((x / 6) * 40 + (y / 4) * 30 * c.seed); });
    ASSERT_TRUE(Copy(photo.get(), RECTL{0, 0, c.width, c.height}));
    // Copied by value, because the vector returned by Images is gone after this statement.
    const BlitImage image = Images().back();
    ASSERT_EQ(image.compression, kRasterMethodOwn);
    std::vector<uint8_t> decoded;
    std::string error;
    ASSERT_TRUE(otrzl::DecodeRunLength(image.data, image.width, image.height, 3, decoded, error)) << error;
    std::vector<uint8_t> expected;
    for (LONG y = 0; y < c.height; ++y) expected.insert(expected.end(), photo.Row(y), photo.Row(y) + c.width * 3);
    EXPECT_EQ(decoded, expected);
    const HGLOBAL spare = engine.Raster()->bands.spare;
    ASSERT_NE(spare, nullptr);
    if (c.seed == 1) keptAfterFirst = spare;
    if (c.seed == 2) {
      // The same handle shows that the 2400-byte band borrowed the 7200-byte block and gave it
      // back.
      EXPECT_EQ(spare, keptAfterFirst);
    }
    if (c.seed == 3) {
      // The larger block is kept, the smaller freed.
      EXPECT_NE(spare, keptAfterFirst);
      EXPECT_EQ(GlobalSize(keptAfterFirst), 0u);
      EXPECT_EQ(GlobalSize(spare), 80u * 50 * 3);
    }
  }
}

TEST(RasterBandBlocksTest, TheSpareServesBandsItCanHold) {
  BandBlocks blocks;
  HGLOBAL handle = nullptr;
  EXPECT_EQ(blocks.Take(10, &handle), nullptr);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 100);
  // Keep unlocks the block it is handed, so the block must be locked beforehand, as a band's would
  // be.
  ASSERT_NE(GlobalLock(block), nullptr);
  // Keep nulls the handle passed to it, so a copy goes in and `block` remains for the comparisons.
  HGLOBAL given = block;
  blocks.Keep(&given);
  EXPECT_EQ(given, nullptr);
  // One byte too many is refused, and the refusal must leave the spare in place for the next call,
  // which fits exactly.
  EXPECT_EQ(blocks.Take(101, &handle), nullptr);
  ASSERT_NE(blocks.Take(100, &handle), nullptr);
  EXPECT_EQ(handle, block);
  // A block in use is no longer the spare, so two bands cannot be given the same memory.
  EXPECT_EQ(blocks.spare, nullptr);
  blocks.Keep(&handle);
  // A smaller block handed back is freed; the spare stays.
  HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 10);
  ASSERT_NE(GlobalLock(small), nullptr);
  HGLOBAL smallGiven = small;
  blocks.Keep(&smallGiven);
  EXPECT_EQ(blocks.spare, block);
  EXPECT_EQ(GlobalSize(small), 0u);
}

TEST_F(RasterBandsTest, ReducedImagesGoOutSmallerAndALostRowRedoesThemWhole) {
  engine.OpenRaster(0);
  engine.properties[21] = 600;
  // With these settings the 100 by 10 image goes out at half its size in both directions.
  engine.properties[350] = 300;
  engine.properties[1302] = 1;
  BlitBitmap photo(100, 10, BMF_24BPP);
  photo.Fill([](LONG x, LONG y) { return BYTE(x + y); });
  ASSERT_TRUE(Copy(photo.get(), RECTL{0, 0, 100, 10}));
  std::vector<BlitImage> images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 50u);
  EXPECT_EQ(images[0].height, 5u);
  EXPECT_FLOAT_EQ(images[0].matrix[0], 0.5f);
  // Method 0 leaves the band uncompressed, so the data is exactly 50 x 5 x 3 = 750 bytes.
  EXPECT_EQ(images[0].data.size(), 50u * 5 * 3);

  // A reduction that loses its rows leaves nothing written and asks for the
  // image at its own size.
  ReductionRecord broken;
  ASSERT_EQ(RasPrepareReduction(engine, broken, photo.get(), RECTL{0, 0, 100, 10}, 0xCC, 100, 10), 1);
  broken.active = 1;  // RasReducePrepare never ran: the reduction takes no row
  const float matrix[6] = {0.5f, 0, 0, 0.5f, 0, 0};
  const size_t bytesBefore = output.Bytes().size();
  // The test engine stands in for both the job's records and the colour steps, hence it is passed
  // twice.
  EXPECT_EQ(RasWriteBands(engine, engine, photo.get(), nullptr, SIZEL{100, 10}, POINTL{0, 0}, POINTL{0, 0},
                          RECTL{0, 0, 100, 10}, nullptr, matrix, nullptr, &broken),
            kBandsRedoUnreduced);
  // Nothing may be written before the loss is noticed, since the caller draws the image again and
  // the output would otherwise keep a partial one.
  EXPECT_EQ(output.Bytes().size(), bytesBefore);
}

}  // namespace
