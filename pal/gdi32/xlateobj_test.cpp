/*
 * Checks translation objects through the calls a driver makes: a table object, a callback object
 * and a trivial one are each created, asked for colours and deleted. Palette queries and the call
 * count are checked along the way.
 */
#include <gtest/gtest.h>

#include <winddi.h>

namespace {

ULONG SwapRedBlueForXlateTest(ULONG color, void* context) {
  // The context is the test's own counter, which shows that the pointer given at creation reaches
  // the callback.
  ++*static_cast<int*>(context);
  return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
}

TEST(XlateObjTest, TableTranslatesIndexesAndRefusesThosePastIt) {
  const ULONG table[] = {7, 3, 0xFFFFFF};
  XLATEOBJ* xlate = pal::CreateXlateObj(XO_TABLE, table, 3);
  ASSERT_NE(xlate, nullptr);
  EXPECT_EQ(xlate->cEntries, 3u);
  EXPECT_EQ(XLATEOBJ_piVector(xlate), xlate->pulXlate);
  EXPECT_EQ(XLATEOBJ_iXlate(xlate, 0), 7u);
  EXPECT_EQ(XLATEOBJ_iXlate(xlate, 2), 0xFFFFFFu);
  EXPECT_EQ(XLATEOBJ_iXlate(xlate, 3), 0xFFFFFFFFu);
  // The refused index 3 counts as well, since the counter moves before the lookup.
  EXPECT_EQ(pal::XlateCallCount(xlate), 3u);
  pal::DeleteXlateObj(xlate);

  // This object was never registered, so both calls refuse it.
  XLATEOBJ stranger{};
  EXPECT_EQ(XLATEOBJ_iXlate(&stranger, 1), 0xFFFFFFFFu);
  EXPECT_EQ(XLATEOBJ_piVector(&stranger), nullptr);
}

TEST(XlateObjTest, CallbackAndTrivialObjectsAndTheirPalettes) {
  int asked = 0;
  XLATEOBJ* fn = pal::CreateXlateObjFn(XO_TABLE, SwapRedBlueForXlateTest, &asked);
  EXPECT_EQ(fn->flXlate & XO_TABLE, 0u);
  EXPECT_EQ(XLATEOBJ_piVector(fn), nullptr);
  // The low byte 0x33 moves to the top, 0x22 stays and 0x11 moves down.
  EXPECT_EQ(XLATEOBJ_iXlate(fn, 0x112233), 0x332211u);
  EXPECT_EQ(asked, 1);
  const ULONG source[] = {0x000000, 0xFFFFFF};
  pal::SetXlatePalettes(fn, PAL_INDEXED, source, 2, PAL_RGB, nullptr, 0);
  ULONG out[4] = {};
  EXPECT_EQ(XLATEOBJ_cGetPalette(fn, XO_SRCPALETTE, 0, nullptr), 2u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(fn, XO_SRCPALETTE, 1, out), 1u);
  EXPECT_EQ(XLATEOBJ_cGetPalette(fn, XO_DESTPALETTE, 4, out), 0u);
  EXPECT_EQ(fn->iSrcType, PAL_INDEXED);
  pal::DeleteXlateObj(fn);

  XLATEOBJ* trivial = pal::CreateXlateObj(XO_TRIVIAL, nullptr, 0);
  EXPECT_EQ(XLATEOBJ_iXlate(trivial, 0x123456), 0x123456u);
  EXPECT_EQ(trivial->pulXlate, nullptr);
  pal::DeleteXlateObj(trivial);
}

}  // namespace
