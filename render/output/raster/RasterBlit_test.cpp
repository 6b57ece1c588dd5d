/*
 * Drives blits through an engine double and reads the captured stream back as operators and
 * images, so the checks look at what was written and not at internal calls. The fixture opens a
 * fresh raster job for each test, and its Blit helper calls the engine form of RasBitBlt. Some
 * tests call RasIsBlackWhiteMask, RasDrawImage or the pending list directly, for inputs a blit
 * would not bring in isolation. The last one feeds random blits and checks that the result is
 * still readable.
 */
#include "render/output/raster/RasterBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/OutStream.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/RasterDrawing.h"
#include "tests/support/StressRounds.h"
#include "tests/support/VectorDrawing.h"
#include "tools/otrzl/RzlRead.h"

namespace {

using namespace Otrender;

constexpr const WCHAR* kBlitCapture = W("C:\\blit.bin");
using ottest::BlitBitmap;
using ottest::BlitEngine;
using ottest::BlitImage;
using ottest::BlitXlate;
using ottest::ReadBlitImage;

class RasterBlitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.properties[20] = 600;
    engine.clipCache.state = kClipNone;
    engine.OpenRaster(0);
    pal::ResetEngBitBlt(TRUE);
  }

  std::vector<otrzl::Item> Items() { return ottest::ReadRzlItems(output.Bytes()); }
  std::vector<std::string> Codes() {
    std::vector<std::string> codes;
    for (const otrzl::Item& item : Items()) codes.push_back(item.code);
    return codes;
  }
  std::vector<BlitImage> Images() { return ottest::ReadBlitImages(output.Bytes()); }
  static const otrzl::Item* Find(const std::vector<otrzl::Item>& items, const char* code) {
    return ottest::FindRzlItem(items, code);
  }

  // The target doubles as the source rectangle, so every blit made here is one to one unless the
  // bitmap or the point trims it. Tests that need another source size call RasBitBlt themselves.
  BOOL Blit(SURFOBJ* source, RECTL target, POINTL from, ROP4 rop4, XLATEOBJ* xlate = nullptr,
            CLIPOBJ* clip = nullptr, BRUSHOBJ* brush = nullptr, SURFOBJ* mask = nullptr, POINTL* maskPoint = nullptr) {
    return RasBitBlt(&engine, &device, source, mask, clip, xlate, &target, &target, &from, maskPoint, brush, nullptr,
                     rop4);
  }

  // The order matters: the output is built from the engine, so the engine must be declared before
  // it and is destroyed after it.
  ottest::ScopedMachineRoot root;
  BlitEngine engine;
  ottest::CapturedOutput output{engine, kBlitCapture};
  SURFOBJ device{};
};

// 0xF0AA is made of two halves that are each source-free, but the pair is not in the table and so
// counts as an image. The last two cases carry a bit above the low 16, which must not change the
// answer.
TEST(RasterBlitActionTest, TheRopDecidesBetweenRectanglesFlushesAndImages) {
  struct Case {
    ROP4 rop4;
    BlitAction action;
  } const cases[] = {
      {0x0000, BlitAction::Black}, {0xFFFF, BlitAction::White},  {0xF0F0, BlitAction::Brush},
      {0x5A5A, BlitAction::Brush}, {0xAAF0, BlitAction::Brush},  {0xAAAA, BlitAction::FlushOnly},
      {0xCCCC, BlitAction::Image}, {0xAACC, BlitAction::Image},  {0xB8B8, BlitAction::Image},
      {0xF0AA, BlitAction::Image}, {0x1CCCC, BlitAction::Image}, {0x10000, BlitAction::Black},
  };
  for (const Case& c : cases) EXPECT_EQ(RasBlitAction(c.rop4), c.action) << std::hex << c.rop4;
}

TEST_F(RasterBlitTest, ACopyNeedsATranslationUnlessItsSourceHasTwentyFourBits) {
  BlitBitmap colour(20, 3, BMF_24BPP);
  colour.Fill([](LONG x, LONG y) { return BYTE(x + y * 7); });
  BlitBitmap indexed(20, 3, BMF_8BPP);
  // The refusal comes from RasDrawImage, after the colour steps have been told of the image; that
  // is why two prepared images are counted at the end.
  EXPECT_FALSE(Blit(indexed.get(), RECTL{0, 0, 20, 3}, POINTL{0, 0}, 0xCCCC));
  EXPECT_TRUE(Images().empty());
  ASSERT_TRUE(Blit(colour.get(), RECTL{100, 200, 120, 203}, POINTL{0, 0}, 0xCCCC));
  const std::vector<BlitImage> images = Images();
  ASSERT_EQ(images.size(), 1u);
  const BlitImage& image = images[0];
  EXPECT_EQ(image.x, 100);
  EXPECT_EQ(image.y, 200);
  EXPECT_EQ(image.width, 20u);
  EXPECT_EQ(image.height, 3u);
  EXPECT_EQ(image.space, kColorSpaceRgb);
  EXPECT_EQ(image.compression, kRasterMethodNone);
  EXPECT_FLOAT_EQ(image.matrix[0], 1.0f);
  EXPECT_FLOAT_EQ(image.matrix[3], 1.0f);
  std::vector<uint8_t> expected;
  // A row is 20 pixels of 3 bytes, so 60 bytes, and the three rows must follow one another without
  // padding.
  for (LONG y = 0; y < 3; ++y) expected.insert(expected.end(), colour.Row(y), colour.Row(y) + 60);
  EXPECT_EQ(image.data, expected);
  ASSERT_EQ(engine.preparedImages.size(), 2u);  // the colour steps hear of both
  EXPECT_EQ(engine.preparedImages[1].rop, 0xCCu);
  EXPECT_EQ(engine.preparedImages[1].ropKind, kRopKindRop3);
}

TEST_F(RasterBlitTest, ADestinationNoOpOnlySettlesTheDeferredImages) {
  // A null source does no harm, because the flush returns before the source is looked at. With
  // nothing deferred, not one byte is written.
  EXPECT_TRUE(Blit(nullptr, RECTL{0, 0, 10, 10}, POINTL{0, 0}, 0xAAAA));
  EXPECT_TRUE(output.Bytes().empty());
  engine.failFlush = true;
  EXPECT_FALSE(Blit(nullptr, RECTL{0, 0, 10, 10}, POINTL{0, 0}, 0xAAAA));
}

TEST_F(RasterBlitTest, RectanglesAreCutToARectangularClipAndPaintedByTheirRop) {
  struct Case {
    const char* name;
    ROP4 rop4;
    RECTL target;
    RECTL bounds;
    // A right edge of 0 marks the case without output; no written rectangle in the table ends
    // there.
    RECTL written;  // left empty when nothing is written
    bool clipRectSent;
  } const cases[] = {
      {"brush partly outside", 0xF0F0, {10, 10, 60, 40}, {20, 0, 100, 30}, {20, 10, 60, 30}, false},
      {"brush inside", 0xF0F0, {30, 5, 40, 20}, {20, 0, 100, 30}, {30, 5, 40, 20}, false},
      {"white partly outside", 0xFFFF, {0, 0, 50, 50}, {10, 10, 40, 40}, {10, 10, 40, 40}, false},
      {"black wholly outside", 0x0000, {0, 0, 5, 5}, {10, 10, 40, 40}, {}, false},
  };
  BRUSHOBJ red{0x0000FF, nullptr, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a remembered clip, so that a clip left by the one before cannot
    // hide or cause an operator. The items are then compared from the count taken before the blit.
    engine.clipCache.state = kClipNone;
    const size_t before = Items().size();
    CLIPOBJ clip{1, c.bounds, DC_RECT, 0, 0, 0};
    // In the last case the cut runs from max(0, 10) to min(5, 40), so left 10 lies beyond right 5:
    // the blit succeeds and writes no rectangle.
    ASSERT_TRUE(Blit(nullptr, c.target, POINTL{0, 0}, c.rop4, nullptr, &clip, &red));
    const std::vector<otrzl::Item> all = Items();
    const std::vector<otrzl::Item> items(all.begin() + long(before), all.end());
    const otrzl::Item* rect = Find(items, "CG");
    if (c.written.right == 0) {
      EXPECT_EQ(rect, nullptr);
      continue;
    }
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->values.at(0).number, c.written.left);
    EXPECT_EQ(rect->values.at(1).number, c.written.top);
    EXPECT_EQ(rect->values.at(2).number, c.written.right);
    EXPECT_EQ(rect->values.at(3).number, c.written.bottom);
    EXPECT_EQ(Find(items, "AB") != nullptr, c.clipRectSent);
  }
}

TEST_F(RasterBlitTest, ANegativeSourcePointDropsTheColumnsBeforeTheBitmap) {
  BlitBitmap colour(100, 2, BMF_24BPP, true);
  colour.Fill([](LONG x, LONG y) { return BYTE(x / 3 + y); });
  // Starting at -5, the first five columns do not exist: 100 - 5 leaves 95 columns, which begin at
  // the bitmap's column 0. Each row is 285 bytes, 570 for both.
  ASSERT_TRUE(Blit(colour.get(), RECTL{0, 0, 100, 2}, POINTL{-5, 0}, 0xCCCC));
  const std::vector<BlitImage> images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].width, 95u);
  ASSERT_EQ(images[0].data.size(), 95u * 3 * 2);
  EXPECT_TRUE(std::equal(colour.Row(0), colour.Row(0) + 95 * 3, images[0].data.begin()));
}

TEST_F(RasterBlitTest, ATwoColourSourceOnASolidBrushGoesOutAsAMaskInTheBrushColour) {
  BlitBitmap bits(16, 2, BMF_1BPP, true);
  // Fill's x counts bytes, not pixels: 16 one-bit pixels are two bytes a row, 0xF0 and then 0x0F.
  bits.Fill([](LONG x, LONG) { return BYTE(x == 0 ? 0xF0 : 0x0F); });
  const ULONG blackWhite[] = {0x000000, 0xFFFFFF};
  BlitXlate xlate(pal::CreateXlateObj(XO_TABLE, blackWhite, 2));
  BRUSHOBJ brush{0x112233, nullptr, 0};
  ASSERT_TRUE(Blit(bits.get(), RECTL{40, 50, 56, 52}, POINTL{0, 0}, 0xB8B8, xlate.xlate, nullptr, &brush));
  const std::vector<otrzl::Item> items = Items();
  // No image operator may appear, as the source goes out as a mask instead.
  EXPECT_EQ(Find(items, "Cq"), nullptr);
  const otrzl::Item* mask = Find(items, "Cp");
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->values.at(2).number, 16);
  EXPECT_EQ(mask->values.at(4).number, 1);  // polarity: ROP 0xB8 over a palette starting with black
  EXPECT_EQ(mask->data, (std::vector<uint8_t>{0xF0, 0x0F, 0xF0, 0x0F}));
  const otrzl::Item* colour = Find(items, "AM");
  ASSERT_NE(colour, nullptr);
  // The colour components are the last three values of the operator, so they are counted from its
  // end. Brush 0x112233 is split lowest byte first.
  const size_t n = colour->values.size();
  EXPECT_EQ(colour->values.at(n - 3).number, 0x33);  // blue first
  EXPECT_EQ(colour->values.at(n - 1).number, 0x11);
  const otrzl::Item* rop = Find(items, "AL");
  ASSERT_NE(rop, nullptr);
  // 13 is the plain copy that a mask blit sets in place of 0xB8.
  EXPECT_EQ(rop->values.back().number, 13);
}

TEST_F(RasterBlitTest, OnlyPureBlackAndWhiteMakeATwoColourMask) {
  BlitBitmap gray(4, 2, BMF_8BPP);
  gray.Fill([](LONG x, LONG) { return BYTE(x % 2); });
  BlitBitmap wide(4, 2, BMF_8BPP);
  wide.Fill([](LONG x, LONG) { return BYTE(x == 3 ? 7 : 0); });  // index 7 lies past the table
  BlitBitmap colour(4, 2, BMF_24BPP);
  // Bytes 0 to 5 are two black pixels, bytes 6 to 11 two white ones. A 24-bit source needs no
  // translation, hence the null in its case.
  colour.Fill([](LONG x, LONG) { return BYTE(x < 6 ? 0 : 0xFF); });
  const ULONG blackWhite[] = {0x000000, 0xFFFFFF};
  const ULONG blackGray[] = {0x000000, 0x808080};
  BlitXlate bw(pal::CreateXlateObj(XO_TABLE, blackWhite, 2));
  BlitXlate bg(pal::CreateXlateObj(XO_TABLE, blackGray, 2));
  // The pattern brush is recognised by its colour 0xFFFFFFFF alone; its other fields equal those
  // of the solid one.
  BRUSHOBJ solid{0x10, nullptr, 0}, pattern{0xFFFFFFFF, nullptr, 0};
  struct Case {
    const char* name;
    SURFOBJ* source;
    XLATEOBJ* xlate;
    const BRUSHOBJ* brush;
    uint32_t rop3;
    int expected;
  } const cases[] = {
      {"black and white indices", gray.get(), bw.xlate, &solid, 0xB8, 1},
      {"0xE2 too", gray.get(), bw.xlate, &solid, 0xE2, 1},
      {"a gray entry", gray.get(), bg.xlate, &solid, 0xB8, 0},
      {"an index past the table", wide.get(), bw.xlate, &solid, 0xB8, 0},
      {"other raster operation", gray.get(), bw.xlate, &solid, 0xCC, 0},
      {"pattern brush", gray.get(), bw.xlate, &pattern, 0xB8, 0},
      {"no brush", gray.get(), bw.xlate, nullptr, 0xB8, 0},
      {"black then white pixels", colour.get(), nullptr, &solid, 0xB8, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RasIsBlackWhiteMask(c.source, POINTL{0, 0}, c.xlate, c.brush, c.rop3, 4, 2), c.expected) << c.name;
}

TEST_F(RasterBlitTest, ImagesTurnOnTransposedPagesUnlessMaskedOrSmall) {
  // Opened again with the second argument set, since the job from SetUp was opened without it.
  engine.OpenRaster(0, true);
  engine.state.imageTransposition = 1;
  // 65 is the smallest side that turns and 64 the largest that does not; the narrow image shows
  // that a long second side does not help.
  BlitBitmap big(65, 65, BMF_24BPP);
  BlitBitmap narrow(64, 200, BMF_24BPP);
  BlitBitmap mask(65, 65, BMF_1BPP);
  POINTL maskPoint{0, 0};
  ASSERT_TRUE(Blit(big.get(), RECTL{10, 20, 75, 85}, POINTL{0, 0}, 0xCCCC));
  ASSERT_TRUE(Blit(narrow.get(), RECTL{0, 0, 64, 200}, POINTL{0, 0}, 0xCCCC));
  ASSERT_TRUE(Blit(big.get(), RECTL{10, 20, 75, 85}, POINTL{0, 0}, 0xAACC, nullptr, nullptr, nullptr, mask.get(),
                   &maskPoint));
  const std::vector<BlitImage> images = Images();
  ASSERT_EQ(images.size(), 3u);
  // The target starts at 20 and is 65 high, so its bottom is 85.
  EXPECT_EQ(images[0].y, 85);  // from the target's bottom
  EXPECT_FLOAT_EQ(images[0].matrix[1], 1.0f);
  EXPECT_FLOAT_EQ(images[0].matrix[2], -1.0f);
  EXPECT_EQ(images[1].width, 64u);
  EXPECT_EQ(images[1].height, 200u);
  EXPECT_EQ(images[1].y, 0);
  EXPECT_EQ(images[2].maskFlag, 2u);
  EXPECT_EQ(images[2].y, 20);
  EXPECT_FLOAT_EQ(images[2].matrix[0], 1.0f);
  // A mask row of 65 bits takes (65 + 7) / 8 = 9 bytes.
  EXPECT_EQ(images[2].mask.size(), 9u * 65);
  // The masked blit switches the transposition off for its own duration and must put it back.
  EXPECT_EQ(engine.state.imageTransposition, 1);
}

TEST_F(RasterBlitTest, DeferredImagesWaitForTheFlushWithTheirClips) {
  engine.deferImages = true;
  BlitBitmap colour(8, 2, BMF_24BPP);
  colour.Fill([](LONG x, LONG y) { return BYTE(x + y); });
  // One clip is a path and the other a rectangle, so both ways of copying a clip are used. Only
  // the first fills the path record.
  ottest::ComplexClip region(0, 0, 30, 30);
  CLIPOBJ rect{2, RECTL{1, 1, 9, 9}, DC_RECT, 0, 0, 0};
  ASSERT_TRUE(Blit(colour.get(), RECTL{0, 0, 8, 2}, POINTL{0, 0}, 0xCCCC, nullptr, region.get()));
  ASSERT_TRUE(Blit(colour.get(), RECTL{20, 0, 28, 2}, POINTL{0, 0}, 0xCCCC, nullptr, &rect));
  EXPECT_TRUE(Images().empty());
  PendingImageList& list = *engine.rasterJob->pending;
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.first->next, list.last);
  EXPECT_EQ(list.last->previous, list.first);
  EXPECT_GT(list.first->clip.path.count, 0);
  // Queueing unlocks the block; a node is locked again only while it is written.
  EXPECT_EQ(list.first->locked, nullptr);
  // Indexed images and other raster operations never wait.
  BlitBitmap indexed(8, 2, BMF_8BPP);
  const ULONG grays[2] = {0x000000, 0x808080};
  BlitXlate xlate(pal::CreateXlateObj(XO_TABLE, grays, 2));
  ASSERT_TRUE(Blit(indexed.get(), RECTL{0, 10, 8, 12}, POINTL{0, 0}, 0xCCCC, xlate.xlate, &rect));
  ASSERT_TRUE(Blit(colour.get(), RECTL{0, 10, 8, 12}, POINTL{0, 0}, 0x8888, nullptr, &rect));
  // Both blits were written at once and the queue is unchanged, so these two images reach the
  // stream ahead of the older, deferred ones.
  EXPECT_EQ(list.count, 2);
  EXPECT_EQ(Images().size(), 2u);

  // A rectangle lands above them: the images go first, in order.
  ASSERT_TRUE(Blit(nullptr, RECTL{0, 0, 5, 5}, POINTL{0, 0}, 0x0000));
  EXPECT_EQ(list.count, 0);
  // One conversion for both images: they are handled as a batch and not one by one.
  ASSERT_EQ(engine.batchConversions.size(), 1u);
  EXPECT_EQ(engine.batchConversions[0].images, 2);
  const std::vector<std::string> codes = Codes();
  std::vector<std::string> drawing;
  for (const std::string& code : codes)
    if (code == "Cq" || code == "CG" || code == "AB" || code == "AC" || code == "AR") drawing.push_back(code);
  // The first three codes are the two direct images under a single rectangular clip. Then come the
  // first deferred image under its path clip and the second under its rectangle, and last the
  // black rectangle. An AR stands wherever one clip gives way to the next or to none.
  EXPECT_EQ(drawing, (std::vector<std::string>{"AB", "Cq", "Cq", "AR", "AC", "Cq", "AR", "AB", "Cq", "AR", "CG"}));
  const std::vector<BlitImage> images = Images();
  ASSERT_EQ(images.size(), 4u);
  EXPECT_EQ(images[3].x, 20);
}

TEST_F(RasterBlitTest, AFailedFlushEmptiesTheList) {
  engine.deferImages = true;
  engine.failBatchConversion = true;
  BlitBitmap colour(8, 2, BMF_24BPP);
  // A trivial clip clips nothing but is still a clip object, and deferring needs one to copy.
  CLIPOBJ trivial{0, RECTL{}, DC_TRIVIAL, 0, 0, 0};
  ASSERT_TRUE(Blit(colour.get(), RECTL{0, 0, 8, 2}, POINTL{0, 0}, 0xCCCC, nullptr, &trivial));
  ASSERT_TRUE(Blit(colour.get(), RECTL{0, 0, 8, 2}, POINTL{0, 0}, 0xCCCC, nullptr, &trivial));
  ASSERT_EQ(engine.rasterJob->pending->count, 2);
  // The conversion fails, so nothing is written, and the flush drops both images instead of
  // leaving them for a later try.
  EXPECT_EQ(RasFlushPendingImages(engine, engine, 1), -1);
  EXPECT_EQ(engine.rasterJob->pending->count, 0);
  EXPECT_EQ(engine.rasterJob->pending->first, nullptr);
  EXPECT_EQ(engine.rasterJob->pending->last, nullptr);
  EXPECT_TRUE(Images().empty());
  // Without a clip an image cannot wait: the call fails.
  EXPECT_FALSE(Blit(colour.get(), RECTL{0, 0, 8, 2}, POINTL{0, 0}, 0xCCCC));
}

TEST(RasterPendingListTest, OnlyTheEndsCanBeDropped) {
  PendingImageList list;
  EXPECT_EQ(RasDropPendingImage(list, nullptr, 1), 0);  // empty: nothing to do
  CLIPOBJ trivial{0, RECTL{}, DC_TRIVIAL, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    HGLOBAL data = GlobalAlloc(GHND, 16);
    BYTE* locked = static_cast<BYTE*>(GlobalLock(data));
    // Success hands the memory to the list, shown by the cleared handle and address; from then on
    // the test must not free it.
    ASSERT_EQ(RasQueueImage(list, &trivial, RECTL{i, 0, i + 1, 1}, RzlImageHeader(), &data, &locked), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(locked, nullptr);
  }
  PendingImage* middle = list.first->next;
  // The refused drop leaves the middle node linked, so it can become the last one after the next
  // drop.
  EXPECT_EQ(RasDropPendingImage(list, middle, 1), -1);
  EXPECT_EQ(RasDropPendingImage(list, list.last, 1), 0);
  EXPECT_EQ(list.last, middle);
  EXPECT_EQ(middle->next, nullptr);
  EXPECT_EQ(list.count, 2);
  RasDropAllPendingImages(list);
  EXPECT_EQ(list.count, 0);
  HGLOBAL data = GlobalAlloc(GHND, 16);
  BYTE* locked = static_cast<BYTE*>(GlobalLock(data));
  // A null clip is refused before a node exists. The handle stays with the caller, who has to
  // unlock and free it.
  EXPECT_EQ(RasQueueImage(list, nullptr, RECTL{}, RzlImageHeader(), &data, &locked), -1);
  EXPECT_NE(data, nullptr);
  GlobalUnlock(data);
  GlobalFree(data);
}

TEST_F(RasterBlitTest, SizesBeyondTheDeviceAreRefusedAndEmptyOnesDrawNothing) {
  BlitBitmap colour(40, 4, BMF_24BPP);
  struct Case {
    const char* name;
    RECTL target;
    RECTL source;
    POINTL from;
    bool cropToClip;
    BOOL expected;
    bool drawn;
  } const cases[] = {
      {"source point past the bitmap", {0, 0, 40, 4}, {0, 0, 40, 4}, {40, 0}, false, TRUE, false},
      {"cropped to nothing", {0, 0, 40, 4}, {0, 0, 40, 4}, {0, 0}, true, TRUE, false},
      {"empty target", {5, 5, 5, 9}, {0, 0, 40, 4}, {0, 0}, false, TRUE, false},
      {"kept", {0, 0, 40, 4}, {0, 0, 40, 4}, {0, 0}, false, TRUE, true},
  };
  // Passed only in the cropping case; the other cases run without any clip.
  CLIPOBJ away{1, RECTL{100, 100, 200, 200}, DC_RECT, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.settings.cropToClip = c.cropToClip;
    const size_t before = Images().size();
    RECTL target = c.target, source = c.source;
    POINTL from = c.from;
    EXPECT_EQ(RasBitBlt(&engine, &device, colour.get(), nullptr, c.cropToClip ? &away : nullptr, nullptr, &target,
                        &source, &from, nullptr, nullptr, nullptr, 0xCCCC),
              c.expected);
    EXPECT_EQ(Images().size() - before, c.drawn ? 1u : 0u);
  }
  // A source beyond 65,535 pixels in a direction cannot be described.
  EXPECT_EQ(RasDrawImage(engine, engine, nullptr, colour.get(), nullptr, 70000, 4, POINTL{0, 0}, POINTL{0, 0},
                         RECTL{0, 0, 70000, 4}, RECTL{0, 0, 70000, 4}, nullptr, nullptr, nullptr, kRopKindRop3, 0xCC),
            1);  // limited to the bitmap first: 40 columns
  BlitBitmap tall(1, 4, BMF_24BPP);
  // Only the stated size is changed, the pixels remain those of a bitmap one column wide. The call
  // must therefore fail on the size, before it reads any pixel.
  SURFOBJ huge = *tall.get();
  huge.sizlBitmap = SIZEL{70000, 4};
  EXPECT_EQ(RasDrawImage(engine, engine, nullptr, &huge, nullptr, 70000, 4, POINTL{0, 0}, POINTL{0, 0},
                         RECTL{0, 0, 70000, 4}, RECTL{0, 0, 70000, 4}, nullptr, nullptr, nullptr, kRopKindRop3, 0xCC),
            0);
}

TEST_F(RasterBlitTest, WithTheAddinSwitchSplitRopsGoBackToTheEngine) {
  engine.settings.addinSwitch = 1;
  BlitBitmap colour(8, 2, BMF_24BPP);
  // No mask is given, yet the blit goes back to the engine: the halves 0xAA and 0xCC differ, and
  // that is tested before the mask is looked at. 0xCCCC has equal halves and is drawn here.
  EXPECT_TRUE(Blit(colour.get(), RECTL{0, 0, 8, 2}, POINTL{0, 0}, 0xAACC));
  EXPECT_TRUE(Blit(colour.get(), RECTL{0, 0, 8, 2}, POINTL{0, 0}, 0xCCCC));
  const std::vector<pal::EngBitBltCall> calls = pal::EngBitBltCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rop4, 0xAACCu);
  EXPECT_EQ(calls[0].source, colour.get());
  EXPECT_EQ(Images().size(), 1u);
}

TEST_F(RasterBlitTest, AFailedJobOrMissingContextDrawsNothing) {
  BlitBitmap colour(8, 2, BMF_24BPP);
  RECTL target{0, 0, 8, 2};
  POINTL from{0, 0};
  // Cleared first, so that the error read afterwards must come from this call. The null pointer
  // selects the engine form of RasBitBlt.
  SetLastError(0);
  EXPECT_FALSE(RasBitBlt(nullptr, &device, colour.get(), nullptr, nullptr, nullptr, &target, &target, &from, nullptr,
                         nullptr, nullptr, 0xCCCC));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  engine.engineFailed = true;
  EXPECT_FALSE(Blit(colour.get(), target, from, 0xCCCC));
  EXPECT_TRUE(output.Bytes().empty());
}

// Whatever rectangles, points, formats and raster operations a blit brings,
// it answers without reading outside its bitmaps, and what it wrote reads
// back as whole operators.
TEST_F(RasterBlitTest, ArbitraryBlitsStayInsideTheirBitmapsAndWriteWholeOperators) {
  // A fixed seed, so that a failing round comes up again on the next run of the same build.
  std::mt19937 random(65);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // The mix reaches images, brush and black rectangles and the mere flush, with equal and with
  // split halves. 0xB8B8 and 0xE2E2 may also go out as masks.
  const ROP4 rops[] = {0xCCCC, 0xAACC, 0xB8B8, 0xE2E2, 0x8888, 0x6666, 0xF0F0, 0x0000, 0xAAAA, 0xCCAA};
  // Entries not listed are 0. Black and white appear more than once, so small palettes often
  // qualify for a mask.
  const ULONG table[16] = {0, 0xFFFFFF, 0x123456, 0xFFFFFF, 0, 0x808080, 0xFF, 0xFF00, 0xFF0000};
  BRUSHOBJ solid{0x00FF00, nullptr, 0};
  engine.OpenRaster(1, true);
  const int rounds = ottest::StressRounds(200);
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    const ULONG format = ULONG(pick(BMF_1BPP, BMF_32BPP));
    const LONG width = pick(1, 70), height = pick(1, 70);
    BlitBitmap source(width, height, format, pick(0, 1) == 1);
    // At least three bytes in four are expected to be 0xFF, which leaves runs of equal bytes
    // between the random ones.
    source.Fill([&](LONG, LONG) { return BYTE(pick(0, 3) == 0 ? pick(0, 255) : 0xFF); });
    BlitBitmap mask(width, height, BMF_1BPP);
    mask.Fill([&](LONG, LONG) { return BYTE(pick(0, 255)); });
    BlitXlate xlate(pick(0, 3) == 0 ? nullptr : pal::CreateXlateObj(XO_TABLE, table, ULONG(pick(1, 16))));
    engine.state.imageTransposition = pick(0, 1);
    engine.settings.cropToClip = pick(0, 1);
    engine.deferImages = pick(0, 1) == 1;
    // The edges are drawn independently, so clips and targets may be empty or have swapped sides.
    // Source sizes may be negative, and points may lie outside the bitmap.
    CLIPOBJ clip{1, RECTL{pick(-10, 40), pick(-10, 40), pick(0, 120), pick(0, 120)}, DC_RECT, 0, 0, 0};
    RECTL target{pick(-20, 100), pick(-20, 100), pick(-20, 100), pick(-20, 100)};
    RECTL sourceRect{0, 0, pick(-5, 90), pick(-5, 90)};
    POINTL from{pick(-80, 80), pick(-80, 80)}, maskPoint{pick(-10, 80), pick(-10, 80)};
    const ROP4 rop4 = rops[pick(0, int(std::size(rops)) - 1)];
    engine.clipCache.state = kClipNone;
    // The result is ignored on purpose, since many of these combinations are rightly refused, such
    // as a deferred image without a clip.
    RasBitBlt(&engine, &device, source.get(), pick(0, 1) ? mask.get() : nullptr, pick(0, 1) ? &clip : nullptr,
              xlate.xlate, &target, &sourceRect, &from, &maskPoint, pick(0, 1) ? &solid : nullptr, nullptr, rop4);
  }
  // Images from the last rounds may still wait. Flushing with 0 also ends the colour batch, and it
  // must succeed before the stream is read.
  EXPECT_EQ(RasFlushPendingImages(engine, engine, 0), 0);
  // Enough of them drew something for the rounds to mean anything.
  size_t drawn = 0;
  for (const otrzl::Item& item : Items()) drawn += std::string(item.code) == "Cq" || std::string(item.code) == "Cp";
  // With 200 rounds at least 10 images or masks must have been written; rectangles do not count.
  EXPECT_GE(drawn, size_t(rounds) / 20);
}

}  // namespace
