/*
 * Drives EngBitBlt through a copy, a clipped fill, a raster operation it does not draw and a call
 * without a target, then checks the list of recorded calls. The steps build on each other: the
 * fill is checked on a row the copy left at zero, and the final count covers the calls since the
 * first reset.
 */
#include <gtest/gtest.h>

#include <winddi.h>
#include <windows.h>

namespace {

struct EngBitBltBitmap {
  EngBitBltBitmap(LONG width, LONG height, ULONG format, FLONG flags) {
    // A scan length of 0 and null bits let the engine choose the stride and own zeroed memory.
    handle = EngCreateBitmap(SIZEL{width, height}, 0, format, flags, nullptr);
    surface = EngLockSurface(reinterpret_cast<HSURF>(handle));
  }
  ~EngBitBltBitmap() {
    EngUnlockSurface(surface);
    EngDeleteSurface(reinterpret_cast<HSURF>(handle));
  }
  BYTE* Row(LONG y) const { return static_cast<BYTE*>(surface->pvScan0) + int64_t{y} * surface->lDelta; }
  HBITMAP handle;
  SURFOBJ* surface;
};

TEST(EngBitBltTest, CopiesAndFillsOnEngineBitmapsAndRecordsEveryCall) {
  pal::ResetEngBitBlt(FALSE);
  EngBitBltBitmap source(4, 3, BMF_8BPP, 0);  // bottom-up: negative lDelta
  EngBitBltBitmap target(4, 3, BMF_8BPP, BMF_TOPDOWN);
  ASSERT_LT(source.surface->lDelta, 0);
  // Each pixel holds ten times its row plus its column, so a copied value shows where it came
  // from.
  for (LONG y = 0; y < 3; ++y)
    for (LONG x = 0; x < 4; ++x) source.Row(y)[x] = BYTE(10 * y + x);

  RECTL rect{1, 0, 4, 2};
  POINTL from{0, 1};
  EXPECT_TRUE(EngBitBlt(target.surface, source.surface, nullptr, nullptr, nullptr, &rect, &from, nullptr, nullptr,
                        nullptr, 0xCCCC));
  // Target (1, 0) takes source (0, 1), which is 10, and target (3, 1) takes source (2, 2), which
  // is 22.
  EXPECT_EQ(target.Row(0)[1], 10);
  EXPECT_EQ(target.Row(1)[3], 22);
  EXPECT_EQ(target.Row(0)[0], 0);

  // The bounds cover columns 0 and 1 of row 2, so the fill stops before column 2.
  CLIPOBJ clip{1, RECTL{0, 2, 2, 3}, DC_RECT, 0, 0, 0};
  RECTL all{0, 0, 4, 3};
  EXPECT_TRUE(EngBitBlt(target.surface, nullptr, nullptr, &clip, nullptr, &all, nullptr, nullptr, nullptr, nullptr,
                        0xFFFF));
  EXPECT_EQ(target.Row(2)[1], 0xFF);
  EXPECT_EQ(target.Row(2)[2], 0);
  // What the stand-in cannot draw answers the test's setting.
  EXPECT_FALSE(EngBitBlt(target.surface, source.surface, nullptr, nullptr, nullptr, &rect, &from, nullptr, nullptr,
                         nullptr, 0xAACC));
  SetLastError(0);
  EXPECT_FALSE(EngBitBlt(nullptr, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr, nullptr,
                         0xCCCC));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});

  const std::vector<pal::EngBitBltCall> calls = pal::EngBitBltCalls();
  // The call with the null target counts as well.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].source, source.surface);
  EXPECT_EQ(calls[0].sourcePoint.y, 1);
  EXPECT_EQ(calls[1].clip, &clip);
  EXPECT_EQ(calls[2].rop4, 0xAACCu);
  pal::ResetEngBitBlt(TRUE);
  EXPECT_TRUE(pal::EngBitBltCalls().empty());
}

}  // namespace
