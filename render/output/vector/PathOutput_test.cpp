/*
 * Drives the path writer, the stroke and fill entry point, shape classification and clip-path
 * caching through an engine double, and checks return codes, counters and captured bytes. The
 * fixture joins the double's writer to a capture file, so a test calls into the path code and then
 * reads back what was emitted. Drawing calls answer 1 when drawn, 0 on failure and -1 when the
 * context, page or deferred-image flush stops them first. The engine's clip cache carries over
 * between calls within a test, which the repeated-clip checks depend on.
 */
#include "render/output/vector/PathOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/OutputEngineDouble.h"
#include "tests/support/VectorDrawing.h"

namespace {

using namespace Otrender;

constexpr const WCHAR* kPathCapture = W("C:\\path.bin");

// The page start counted, its answer chosen; the writer over a file.
class PathTestEngine : public ottest::OutputEngineDouble {
 public:
  int JobEnsurePageStarted() override {
    ++pageStarts;
    return pageStartResult;
  }
  int pageStarts = 0;
  int pageStartResult = 0;
};

class PathOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.properties[20] = 600;
    engine.clipCache.state = kClipNone;
  }

  std::string Written() { return output.Bytes(); }
  // Joins two bytes with the high one first. The casts to uint8_t stop bytes of 0x80 and above
  // from sign-extending into the result, and at() throws on output that is too short instead of
  // reading past it.
  static uint16_t WordAt(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes.at(at)) << 8) | static_cast<uint8_t>(bytes.at(at + 1)));
  }
  // Strokes with a cosmetic pen one unit wide, a solid brush and no transform, so a test varies
  // only the path, the clip and the engine's state.
  int Stroke(PATHOBJ* path, CLIPOBJ* clip = nullptr) {
    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    BRUSHOBJ black{0, nullptr, 0};
    POINTL origin{0, 0};
    return PathStrokeFill(&engine, path, clip, nullptr, &black, &cosmetic, nullptr, &origin, 0x0D0D, 0, kPaintStroke);
  }

  // Declaration order matters: the capture is built from the engine, so it must come after it, and
  // the machine root is set up first and torn down last.
  ottest::ScopedMachineRoot root;
  PathTestEngine engine;
  ottest::CapturedOutput output{engine, kPathCapture};
};

// 69,999 Bezier points after the start point: a move, 21,845 segments and
// 1,488 segments.
TEST_F(PathOutputTest, LongBezierRunsAreSplitAtTheOperatorsCount) {
  ottest::PathBuilder path;
  std::vector<double> points;
  // Three points make a segment, so 69,999 points are 23,333 segments. One operator holds 21,845
  // of them, which is 65,535 points, and 1,488 remain.
  for (int i = 1; i <= 69999; ++i) points.insert(points.end(), {static_cast<double>(i % 1000), 1.0});
  path.Move(0, 0).Beziers(points);
  ASSERT_EQ(PathWrite(engine.writer.get(), path.get(), nullptr, 0), 1);
  const std::string bytes = Written();
  ASSERT_EQ(WordAt(bytes, 0), RzlOp('B', 'A'));
  ASSERT_EQ(WordAt(bytes, 2), RzlOp('B', 'B'));
  ASSERT_EQ(WordAt(bytes, 8), RzlOp('B', 'U'));
  EXPECT_EQ(WordAt(bytes, 10), 21845);
  // Twelve bytes come before the first run's points: BA takes 2, BB with its x and y 6, and BU
  // with its count 4. At four bytes a point, the second BU starts at 12 + 262,140 = 262,152.
  const size_t second = 12 + 65535 * 4;
  ASSERT_EQ(WordAt(bytes, second), RzlOp('B', 'U'));
  EXPECT_EQ(WordAt(bytes, second + 2), 1488);
  // The exact size shows that nothing follows the second run: 262,152 + 4 + 17,856 = 280,012
  // bytes.
  EXPECT_EQ(bytes.size(), second + 4 + 1488 * 3 * 4);
}

// A polyline beyond the operator's count goes out in runs, each continuing
// from the last point of the one before.
TEST_F(PathOutputTest, LongPolylinesGoOutInRuns) {
  ottest::PathBuilder path;
  std::vector<double> points;
  // Coordinates cycle through 0 to 1 and 0 to 2, so neighbouring points differ by at most 2 on
  // either axis and the steps stay short when encoded.
  for (int i = 1; i <= 70000; ++i) points.insert(points.end(), {static_cast<double>(i % 2), static_cast<double>(i % 3)});
  path.Move(0, 0).Lines(points);
  ASSERT_EQ(PathWrite(engine.writer.get(), path.get(), nullptr, 0), 1);
  const std::string bytes = Written();
  // BA, BB x y, then the relative form: B0 count and one byte a step here.
  ASSERT_EQ(WordAt(bytes, 8), RzlOp('B', '0'));
  EXPECT_EQ(WordAt(bytes, 10), 65535);
  size_t second = 12;
  int32_t x = 0, y = 0;
  // Encoded steps can vary in length, so the start of the second run is found by encoding the same
  // differences again and adding up their sizes, beginning at the move point 0,0.
  for (int i = 1; i <= 65535; ++i) {
    BYTE scratch[5];
    second += static_cast<size_t>(RzlEncodeVarInt(i % 2 - x, scratch) + RzlEncodeVarInt(i % 3 - y, scratch));
    x = i % 2;
    y = i % 3;
  }
  ASSERT_EQ(WordAt(bytes, second), RzlOp('B', '0'));
  // 4,465 points are left for the second run.
  EXPECT_EQ(WordAt(bytes, second + 2), 70000 - 65535);
}

TEST_F(PathOutputTest, ABezierRecordOutOfThreesFailsWithInvalidParameter) {
  // The first point opens the subpath, which leaves two for the curves, and a Bezier segment needs
  // three.
  POINTFIX points[3] = {{0, 0}, {16, 16}, {32, 32}};
  const PATHDATA records[] = {{PD_BEGINSUBPATH | PD_BEZIERS, 3, points}};
  // Cleared first, so the code read afterwards can only come from the PathWrite call.
  SetLastError(0);
  EXPECT_EQ(PathWrite(engine.writer.get(), nullptr, records, 1), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(PathWrite(engine.writer.get(), nullptr, records, 0), 0) << "an empty record array";
}

// Nothing is drawn without a usable engine context or page.
TEST_F(PathOutputTest, NoContextFailureFlagOrPageGivesMinusOneBeforeAnyOutput) {
  ottest::PathBuilder path;
  path.Rect(0, 0, 10, 10);
  LINEATTRS line{};
  EXPECT_EQ(PathStrokeFill(nullptr, path.get(), nullptr, nullptr, nullptr, &line, nullptr, nullptr, 0x0D0D, 0,
                           kPaintStroke),
            -1);
  // Each obstacle is raised alone and lowered before the next, so every -1 has a single cause.
  engine.engineFailed = true;
  EXPECT_EQ(Stroke(path.get()), -1);
  engine.engineFailed = false;
  engine.pageStartResult = -1;
  EXPECT_EQ(Stroke(path.get()), -1);
  engine.pageStartResult = 0;
  engine.failFlush = true;
  EXPECT_EQ(Stroke(path.get()), -1);
  // Only the last failing stroke got as far as the flush. The null context, the failure flag and
  // the page start are therefore all tested ahead of it.
  EXPECT_EQ(engine.pendingFlushes, 1);
  EXPECT_TRUE(Written().empty());
  engine.failFlush = false;
  EXPECT_EQ(Stroke(path.get()), 1);
  EXPECT_EQ(engine.pendingFlushes, 2) << "the deferred images are flushed before the path";
}

TEST_F(PathOutputTest, AFillOtherThanAlternateOrWindingFails) {
  ottest::PathBuilder path;
  path.Move(0, 0).Lines({10, 0, 10, 10});
  BRUSHOBJ black{0, nullptr, 0};
  // Mode 3 is neither FP_ALTERNATEMODE (1) nor FP_WINDINGMODE (2). The second call differs only in
  // its mode, so the 0 comes from the mode and not from the path or brush.
  EXPECT_EQ(PathStrokeFill(&engine, path.get(), nullptr, nullptr, nullptr, nullptr, &black, nullptr, 0x0D0D, 3,
                           kPaintFill),
            0);
  EXPECT_EQ(PathStrokeFill(&engine, path.get(), nullptr, nullptr, nullptr, nullptr, &black, nullptr, 0x0D0D,
                           FP_WINDINGMODE, kPaintFill),
            1);
}

TEST_F(PathOutputTest, ClassificationFollowsShapePenAndTransform) {
  ottest::PathBuilder rect, vertical, ellipse, open;
  rect.Rect(0, 0, 10, 10);
  vertical.Move(0, 0).Lines({0, 10, 10, 10, 10, 0}).Close();  // first edge vertical: not recognised
  ellipse.Ellipse(0, 0, 20, 10);
  // The same four corners as a rectangle but never closed, which is enough to make it general even
  // for a fill.
  open.Move(0, 0).Lines({10, 0, 10, 10, 0, 10});
  LINEATTRS cosmetic{}, geometric{}, dashed{};
  geometric.fl = LA_GEOMETRIC;
  FLOAT_LONG style[2] = {};
  // The style count marks this pen as dashed; the zeroed entries only give the pointer something
  // valid to refer to.
  dashed.cstyle = 2;
  dashed.pstyle = style;
  XFORMOBJ* scale = pal::CreateXformObj(XFORML{2, 0, 0, 2, 0, 0});
  // Neighbouring rows mostly change one column. The scaled geometric pen turns a stroked rectangle
  // general, yet the same pen leaves a filled one a rectangle, because a fill does not use the
  // pen.
  struct Case {
    PATHOBJ* path;
    const LINEATTRS* line;
    XFORMOBJ* xform;
    uint8_t mode;
    int expected;
  } const cases[] = {
      {rect.get(), &cosmetic, nullptr, kPaintStroke, kPathRectangle},
      {rect.get(), &geometric, scale, kPaintStroke, kPathGeneral},
      {rect.get(), &geometric, scale, kPaintFill, kPathRectangle},
      {rect.get(), &dashed, nullptr, kPaintStroke, kPathGeneral},
      {vertical.get(), &cosmetic, nullptr, kPaintFill, kPathGeneral},
      {open.get(), &cosmetic, nullptr, kPaintFill, kPathGeneral},
      {ellipse.get(), &cosmetic, nullptr, kPaintStroke, kPathEllipse},
      {ellipse.get(), &geometric, nullptr, kPaintStroke, kPathGeneral},
      {ellipse.get(), &dashed, nullptr, kPaintStroke, kPathGeneral},
      {ellipse.get(), &geometric, nullptr, kPaintFill, kPathEllipse},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(PathClassify(c.path, c.line, c.xform, c.mode), c.expected) << "case " << i;
  }
  pal::DeleteXformObj(scale);
}

// A clip path kept from a stored clip is compared with the next one byte by
// byte: the same one is not sent again, another one replaces it.
TEST_F(PathOutputTest, StoredClipPathsAreComparedWithTheKeptCopy) {
  ottest::PathBuilder first, second;
  first.Rect(0, 0, 100, 50);
  second.Rect(0, 0, 100, 60);
  int32_t count = 0;
  // Measures before collecting: the return value is the byte size of the block and count receives
  // the number of records, here one header and four points.
  const int32_t size = PathCountPoints(first.get(), count);
  ASSERT_EQ(size, int32_t(sizeof(PATHDATA) + 4 * sizeof(POINTFIX)));
  ASSERT_EQ(count, 1);
  std::vector<BYTE> block(size), other(size);
  ASSERT_EQ(PathCollect(block.data(), first.get(), size, count), 1);
  ASSERT_EQ(PathCollect(other.data(), second.get(), size, count), 1);
  const auto* records = reinterpret_cast<const PATHDATA*>(block.data());
  // The points follow the record array in the same block and the record points at them, so a plain
  // copy of the bytes would still refer to the old block.
  EXPECT_EQ(records[0].pptfx, reinterpret_cast<const POINTFIX*>(block.data() + sizeof(PATHDATA)));
  EXPECT_EQ(PathCollect(block.data(), first.get(), 0, count), 0);

  CLIPOBJ complex{};
  complex.iDComplexity = DC_COMPLEX;
  const StoredClipPath stored{records, size, count};
  ASSERT_EQ(PathApplyClip(engine, &complex, nullptr, &stored), 1);
  EXPECT_EQ(engine.clipCache.state, kClipPath);
  // The kept copy points into itself.
  const PATHDATA* kept = engine.clipCache.path.Records();
  // The cache has to redirect its record to its own points, or it would dangle once the caller's
  // block is freed.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(kept[0].pptfx), engine.clipCache.path.bytes.get() + sizeof(PATHDATA));
  const size_t afterFirst = Written().size();
  EXPECT_EQ(PathApplyClip(engine, &complex, nullptr, &stored), 1);
  EXPECT_EQ(Written().size(), afterFirst) << "the same clip path is not sent again";
  // Same size and record count as the kept path, with only the lower edge moved from 50 to 60, so
  // the difference shows only in the point values.
  const StoredClipPath changed{reinterpret_cast<const PATHDATA*>(other.data()), size, count};
  EXPECT_EQ(PathSetClipPath(engine, nullptr, &changed), 2);
  EXPECT_NE(PathSameClip(engine.clipCache.path.Records(), records, count, size), 0);
}

TEST_F(PathOutputTest, AnUnknownClipKindFailsAndTheComplexClipsPathIsAlwaysDeleted) {
  CLIPOBJ odd{};
  // The clip kinds are DC_TRIVIAL (0), DC_RECT (1) and DC_COMPLEX (3), so 2 matches none of them.
  odd.iDComplexity = 2;
  EXPECT_EQ(PathApplyClip(engine, &odd, nullptr, nullptr), 0);
  // Taken before the test builds its own path, which accounts for the one extra path expected
  // below.
  const size_t before = pal::LivePathCount();
  ottest::ComplexClip clip(0, 0, 50, 50);
  ottest::PathBuilder path;
  path.Move(0, 0).Lines({100, 100});
  EXPECT_EQ(Stroke(path.get(), clip.get()), 1);
  // The second stroke meets a clip the engine has already handled; the path obtained from the clip
  // must be deleted on that route too.
  EXPECT_EQ(Stroke(path.get(), clip.get()), 1);
  EXPECT_EQ(pal::LivePathCount(), before + 1) << "only the test's own path is left";
  // An empty clip region cannot be kept or sent.
  CLIPOBJ* empty = EngCreateClip();
  empty->iDComplexity = DC_COMPLEX;
  EXPECT_EQ(Stroke(path.get(), empty), 0);
  EngDeleteClip(empty);
  // The failed stroke must not leave a path behind either.
  EXPECT_EQ(pal::LivePathCount(), before + 1);
}

}  // namespace
