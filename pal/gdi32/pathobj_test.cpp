/*
 * Exercises the engine objects a display driver works with (paths, clips, transforms, brushes)
 * and, at the end, rectangle intersection. Path tests build figures through the PATHOBJ calls and
 * read them back through one enumeration helper, which the clip test shares. Objects made by the
 * engine are set against zeroed ones on the stack, which the calls must refuse. The brush test
 * stands in for a driver: its callback is reached through a function table tied to a device
 * surface, and a global counter records how often it ran.
 */
#include <gtest/gtest.h>

#include <vector>

#include <winddi.h>
#include <windows.h>

namespace {

struct EnumeratedRecord {
  FLONG flags;
  std::vector<POINTFIX> points;
};

// PATHOBJ_bEnum returns FALSE together with the last record, so the record is stored before the
// result ends the loop. An empty path shows as a count of 0. The limit of 100 stops an enumeration
// that never ends.
std::vector<EnumeratedRecord> EnumeratePathRecords(PATHOBJ* path) {
  std::vector<EnumeratedRecord> records;
  PATHOBJ_vEnumStart(path);
  PATHDATA data{};
  BOOL more = TRUE;
  while (more && records.size() < 100) {
    more = PATHOBJ_bEnum(path, &data);
    if (data.count == 0) break;
    records.push_back({data.flags, std::vector<POINTFIX>(data.pptfx, data.pptfx + data.count)});
  }
  return records;
}

TEST(EnginePathObj, FiguresEnumerateAsRecordsWithTheirStartPoints) {
  PATHOBJ* path = EngCreatePath();
  ASSERT_NE(path, nullptr);
  // Coordinates are in sixteenths of a pixel, so 160 is 10 pixels.
  POINTFIX lines[] = {{160, 0}, {160, 160}};
  POINTFIX curve[] = {{0, 16}, {16, 32}, {32, 48}};
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, {0, 0}));
  ASSERT_TRUE(PATHOBJ_bPolyLineTo(path, lines, 2));
  // The open record already holds lines, so the curve gets a record of its own, without repeating
  // the current point.
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curve, 3));
  ASSERT_TRUE(PATHOBJ_bCloseFigure(path));
  ASSERT_TRUE(PATHOBJ_bMoveTo(path, {-32, 320}));
  // Here the record holds just its start point, so it turns into a Bezier record: 1 + 3 = 4
  // points.
  ASSERT_TRUE(PATHOBJ_bPolyBezierTo(path, curve, 3));
  EXPECT_FALSE(PATHOBJ_bPolyBezierTo(path, curve, 2)) << "Beziers come in threes";
  EXPECT_EQ(path->fl & PO_BEZIERS, PO_BEZIERS);

  const auto records = EnumeratePathRecords(path);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].flags, PD_BEGINSUBPATH | PD_RESETSTYLE);
  EXPECT_EQ(records[0].points.size(), 3u);
  EXPECT_EQ(records[1].flags, PD_BEZIERS | PD_CLOSEFIGURE | PD_ENDSUBPATH);
  EXPECT_EQ(records[1].points.size(), 3u);
  // This figure was never closed; the enumeration adds PD_ENDSUBPATH because no record follows.
  EXPECT_EQ(records[2].flags, PD_BEGINSUBPATH | PD_RESETSTYLE | PD_BEZIERS | PD_ENDSUBPATH);
  EXPECT_EQ(records[2].points.size(), 4u);
  EXPECT_EQ(records[2].points[0].x, -32);
  // Enumeration starts again.
  EXPECT_EQ(EnumeratePathRecords(path).size(), 3u);

  RECTFX bounds{};
  PATHOBJ_vGetBounds(path, &bounds);
  EXPECT_EQ(bounds.xLeft, -32);
  EXPECT_EQ(bounds.yTop, 0);
  EXPECT_EQ(bounds.xRight, 160);
  EXPECT_EQ(bounds.yBottom, 320);
  EngDeletePath(path);
}

TEST(EnginePathObj, AStrangersPathIsNeitherReadNorBuilt) {
  PATHOBJ stranger{};
  // Filled with junk so that the check of count proves a failing call clears the output.
  PATHDATA data{PD_BEZIERS, 7, nullptr};
  EXPECT_FALSE(PATHOBJ_bEnum(&stranger, &data));
  EXPECT_EQ(data.count, 0u);
  EXPECT_FALSE(PATHOBJ_bMoveTo(&stranger, {0, 0}));
  PATHOBJ* path = EngCreatePath();
  POINTFIX point{16, 16};
  EXPECT_FALSE(PATHOBJ_bPolyLineTo(path, &point, 1)) << "a figure starts with a move";
  EngDeletePath(path);
  EngDeletePath(&stranger);  // ignored
}

TEST(EngineClipObj, AComplexClipHandsOutANewPathEachTime) {
  // The table of live paths is shared by the whole process, so counts are compared with this
  // starting value.
  const size_t before = pal::LivePathCount();
  PATHOBJ* region = EngCreatePath();
  POINTFIX corners[] = {{320, 0}, {320, 160}, {0, 160}};
  PATHOBJ_bMoveTo(region, {0, 0});
  PATHOBJ_bPolyLineTo(region, corners, 3);
  PATHOBJ_bCloseFigure(region);
  CLIPOBJ* clip = EngCreateClip();
  EXPECT_EQ(clip->iDComplexity, DC_TRIVIAL);
  ASSERT_TRUE(pal::SetClipPath(clip, region));
  // The clip holds its own copy of the records, so it outlives the path it was set from.
  EngDeletePath(region);
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  // The far edges round up to whole pixels: (320 + 15) >> 4 = 20 and (160 + 15) >> 4 = 10.
  EXPECT_EQ(clip->rclBounds.right, 20);
  EXPECT_EQ(clip->rclBounds.bottom, 10);

  PATHOBJ* first = CLIPOBJ_ppoGetPath(clip);
  PATHOBJ* second = CLIPOBJ_ppoGetPath(clip);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(pal::LivePathCount(), before + 2);
  const auto records = EnumeratePathRecords(first);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].points.size(), 4u);
  EngDeletePath(first);
  EngDeletePath(second);
  EXPECT_EQ(pal::LivePathCount(), before);
  EngDeleteClip(clip);
  CLIPOBJ stranger{};
  EXPECT_EQ(CLIPOBJ_ppoGetPath(&stranger), nullptr);
}

TEST(EngineXformObj, TheKindFollowsTheMatrix) {
  // The most general kind wins: the third matrix also moves by 5 but counts as a scale, and the
  // last has off-diagonal terms.
  struct Case {
    XFORML xform;
    ULONG kind;
  } const cases[] = {
      {{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
      {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
      {{2, 0, 0, 3, 5, 0}, GX_SCALE},
      {{0, 1, -1, 0, 0, 0}, GX_GENERAL},
  };
  for (const Case& c : cases) {
    XFORMOBJ* object = pal::CreateXformObj(c.xform);
    XFORML out{};
    EXPECT_EQ(XFORMOBJ_iGetXform(object, &out), c.kind);
    EXPECT_EQ(out.eM22, c.xform.eM22);
    EXPECT_EQ(XFORMOBJ_iGetXform(object, nullptr), DDI_ERROR);
    pal::DeleteXformObj(object);
  }
  XFORML out{};
  EXPECT_EQ(XFORMOBJ_iGetXform(nullptr, &out), DDI_ERROR);
}

int g_realizations = 0;
BOOL RealizeForPathObjTest(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ*, ULONG hatch) {
  ++g_realizations;
  // A hatch of 9 is this test's signal for a driver that refuses.
  if (hatch == 9) return FALSE;
  auto* memory = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 8));
  if (memory == nullptr) return FALSE;
  memory[0] = hatch;
  memory[1] = static_cast<ULONG>(pattern->sizlBitmap.cx);
  return TRUE;
}

TEST(EngineBrushObj, ABrushIsRealisedOnceByTheDevice) {
  DRVFN functions[] = {{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&RealizeForPathObjTest)}};
  DRVENABLEDATA table{DDI_DRIVER_VERSION_NT5, 1, functions};
  HSURF device = EngCreateDeviceSurface(nullptr, SIZEL{100, 100}, BMF_24BPP);
  ASSERT_TRUE(EngAssociateSurface(device, reinterpret_cast<HDEV>(&table), 0));
  SURFOBJ* target = EngLockSurface(device);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* pattern = EngLockSurface(reinterpret_cast<HSURF>(bitmap));

  g_realizations = 0;
  BRUSHOBJ* hatch = pal::CreatePatternBrushObj(target, pattern, nullptr, HS_CROSS);
  EXPECT_EQ(hatch->iSolidColor, 0xFFFFFFFFu);
  auto* realized = static_cast<ULONG*>(BRUSHOBJ_pvGetRbrush(hatch));
  ASSERT_NE(realized, nullptr);
  EXPECT_EQ(realized[0], static_cast<ULONG>(HS_CROSS));
  EXPECT_EQ(realized[1], 8u);
  // A second request returns the same memory without another callback, so the counter stays at 1.
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch), realized);
  EXPECT_EQ(g_realizations, 1);

  BRUSHOBJ* refused = pal::CreatePatternBrushObj(target, pattern, nullptr, 9);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(refused), nullptr);
  BRUSHOBJ solid{0x123456, nullptr, 0};
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(&solid), nullptr);
  EXPECT_EQ(BRUSHOBJ_pvAllocRbrush(&solid, 4), nullptr);

  pal::DeleteBrushObj(hatch);
  pal::DeleteBrushObj(refused);
  EngUnlockSurface(pattern);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  EngUnlockSurface(target);
  EngDeleteSurface(device);
}

TEST(IntersectRectTest, OverlapOrEmpty) {
  RECT out{1, 1, 1, 1};
  // Right and bottom edges are exclusive: a ends at x = 10 where c begins, so they share nothing
  // and the result is zeroed.
  const RECT a{0, 0, 10, 10}, b{5, -5, 20, 5}, c{10, 0, 20, 10};
  EXPECT_TRUE(IntersectRect(&out, &a, &b));
  EXPECT_EQ(out.left, 5);
  EXPECT_EQ(out.top, 0);
  EXPECT_EQ(out.right, 10);
  EXPECT_EQ(out.bottom, 5);
  EXPECT_FALSE(IntersectRect(&out, &a, &c)) << "touching edges do not overlap";
  EXPECT_EQ(out.right, 0);
}

}  // namespace
