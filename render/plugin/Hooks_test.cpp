// The hooked calls over a recording double of page output: the checks each
// hook makes before it hands its work on, and what the hooks answer while
// no engine context exists.

#include "render/plugin/Hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include <prcomoem.h>
#include "render/plugin/PageOutput.h"

namespace Otrender {
namespace {

// One entry for each call that reached page output. Comparing the number of entries with what was
// expected shows whether a hook refused before handing its work on.
struct Recorded {
  const char* call;
  ULONG kind;  // call kind or path mode
  // Stays 0 for path calls, which have no raster operation.
  ROP4 rop4;
};
// Global because page output is a table of plain function pointers: the recording functions cannot
// capture the fixture.
std::vector<Recorded> g_recorded;

// Keeps the two values that tell the blit hooks apart and answers TRUE, so a FALSE seen by a test
// comes from the hook's own checks.
BOOL RecordBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, RECTL*, POINTL*, BRUSHOBJ*,
                  POINTL*, ROP4 rop4, ULONG callKind, COLORADJUSTMENT*, ULONG) {
  g_recorded.push_back({"RasBitBlt", callKind, rop4});
  return TRUE;
}

BOOL RecordPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, BRUSHOBJ*, MIX, FLONG,
                ULONG mode) {
  g_recorded.push_back({"PathStrokeFill", mode, 0});
  return TRUE;
}

// Has static storage, so its address stays good for as long as page output points at it.
constexpr PageOutputCalls kRecording{RecordBitBlt, RecordPath};

// Swaps the recorder in for the real page output during one test and puts the earlier table back
// afterwards. The device surface is wired just far enough for a hook to accept it as a printer.
class HooksOverRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The vector outlives each test, so entries left by the one before would spoil the counts.
    g_recorded.clear();
    // The setter returns the table it replaces; keeping it is what lets TearDown undo the swap.
    m_previous = SetPageOutput(&kRecording);
    m_device.iType = STYPE_DEVICE;
    m_device.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
  }
  void TearDown() override { SetPageOutput(m_previous); }

  // The last error and result of a call that must fail.
  static void ExpectRefused(BOOL result) {
    // The last error is read but not cleared here, so each test sets it to 0 before its first
    // refused call.
    EXPECT_FALSE(result);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }

  const PageOutputCalls* m_previous = nullptr;
  DEVOBJ m_devobj{};
  SURFOBJ m_device{};
  PATHOBJ m_path{};
  XFORMOBJ m_transform{};
  BRUSHOBJ m_brush{};
  RECTL m_rect{0, 0, 10, 10};
};

TEST_F(HooksOverRecorder, StrokeNeedsATransformOnlyForGeometricLines) {
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  LINEATTRS cosmetic{};
  SetLastError(0);
  // The pointers for surface, path and line are all present: the missing transform alone makes
  // this geometric stroke fail.
  ExpectRefused(DrvStrokePath(&m_device, &m_path, nullptr, nullptr, &m_brush, nullptr, &geometric, 0));
  ExpectRefused(DrvStrokeAndFillPath(&m_device, &m_path, nullptr, nullptr, &m_brush, &geometric, &m_brush, nullptr,
                                     0, 0));
  ExpectRefused(DrvStrokePath(&m_device, &m_path, nullptr, nullptr, &m_brush, nullptr, nullptr, 0));
  ExpectRefused(DrvFillPath(&m_device, nullptr, nullptr, &m_brush, nullptr, 0, 0));
  // Shows that the refusals happened before page output and not inside it.
  EXPECT_TRUE(g_recorded.empty());

  // The same call without a transform goes through once the line is cosmetic, since its zeroed
  // flags lack LA_GEOMETRIC.
  EXPECT_TRUE(DrvStrokePath(&m_device, &m_path, nullptr, nullptr, &m_brush, nullptr, &cosmetic, 0));
  EXPECT_TRUE(DrvStrokePath(&m_device, &m_path, nullptr, &m_transform, &m_brush, nullptr, &geometric, 0));
  EXPECT_TRUE(DrvFillPath(&m_device, &m_path, nullptr, &m_brush, nullptr, 0, 0));
  EXPECT_TRUE(DrvStrokeAndFillPath(&m_device, &m_path, nullptr, nullptr, &m_brush, &cosmetic, &m_brush, nullptr, 0,
                                   0));
  // A fatal check, because the loop below indexes four entries.
  ASSERT_EQ(g_recorded.size(), 4u);
  const ULONG modes[] = {kPathStroke, kPathStroke, kPathFill, kPathStrokeAndFill};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(g_recorded[i].kind, modes[i]) << i;
}

TEST_F(HooksOverRecorder, BlitsCheckTheirArgumentsAndPassTheirKindAndRop) {
  RECTL source{0, 0, 5, 5};
  SetLastError(0);
  // The target rectangle is missing. The next two calls lack the source rectangle and the target
  // surface, so each of the three hooks is refused once.
  ExpectRefused(DrvBitBlt(&m_device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          0xF0F0));
  ExpectRefused(DrvStretchBlt(&m_device, &m_device, nullptr, nullptr, nullptr, nullptr, nullptr, &m_rect, nullptr,
                              nullptr, 0));
  ExpectRefused(DrvStretchBltROP(nullptr, &m_device, nullptr, nullptr, nullptr, nullptr, nullptr, &m_rect, &source,
                                 nullptr, 0, nullptr, 0xCCCC));
  EXPECT_TRUE(g_recorded.empty());
  // Succeeds with no source surface: a pattern operation needs the brush alone.
  EXPECT_TRUE(DrvBitBlt(&m_device, nullptr, nullptr, nullptr, nullptr, &m_rect, nullptr, nullptr, &m_brush, nullptr,
                        0xF0F0));
  EXPECT_TRUE(DrvStretchBlt(&m_device, &m_device, nullptr, nullptr, nullptr, nullptr, nullptr, &m_rect, &source,
                            nullptr, 3));
  // Uses an operation other than source copy, so the check below can tell the caller's value from
  // the fixed one of a plain stretch.
  EXPECT_TRUE(DrvStretchBltROP(&m_device, &m_device, nullptr, nullptr, nullptr, nullptr, nullptr, &m_rect, &source,
                               nullptr, 3, &m_brush, 0x8888));
  ASSERT_EQ(g_recorded.size(), 3u);
  EXPECT_EQ(g_recorded[0].kind, kBltBlit);
  EXPECT_EQ(g_recorded[0].rop4, 0xF0F0u);
  EXPECT_EQ(g_recorded[1].kind, kBltStretch);
  EXPECT_EQ(g_recorded[1].rop4, 0xCCCCu);
  EXPECT_EQ(g_recorded[2].kind, kBltStretchRop);
  EXPECT_EQ(g_recorded[2].rop4, 0x8888u);
}

TEST_F(HooksOverRecorder, CopyBitsCopiesOnlyEngineBitmapsOntoTheDevice) {
  // Four pixels of three bytes make a row of 12 bytes, which needs no padding. The positions
  // checked below rest on that.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{4, 4}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  ASSERT_NE(bitmap, nullptr);
  SURFOBJ* engineBitmap = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(engineBitmap, nullptr);
  POINTL origin{0, 0};
  EXPECT_TRUE(DrvCopyBits(&m_device, engineBitmap, nullptr, nullptr, &m_rect, &origin));
  ASSERT_EQ(g_recorded.size(), 1u);
  EXPECT_EQ(g_recorded[0].kind, kBltCopy);
  EXPECT_EQ(g_recorded[0].rop4, 0xCCCCu);

  // Onto an engine bitmap: refused.
  SetLastError(0);
  ExpectRefused(DrvCopyBits(engineBitmap, engineBitmap, nullptr, nullptr, &m_rect, &origin));
  ExpectRefused(DrvCopyBits(&m_device, nullptr, nullptr, nullptr, &m_rect, &origin));
  EXPECT_EQ(g_recorded.size(), 1u);

  // From the device: nothing to read back, the target turns white.
  RECTL corner{1, 1, 3, 3};
  // The same bitmap was refused as a target above; with the device as source it is accepted,
  // because the source is looked at first.
  EXPECT_TRUE(DrvCopyBits(engineBitmap, &m_device, nullptr, nullptr, &corner, &origin));
  EXPECT_EQ(g_recorded.size(), 1u);
  // One stride past the start is row 1, the first row inside the corner rectangle.
  const auto* row = static_cast<const BYTE*>(engineBitmap->pvScan0) + engineBitmap->lDelta;
  // The rectangle covers pixels 1 and 2, which are bytes 3 to 8. Bytes 0 and 9 belong to pixels 0
  // and 3 and must keep their zero.
  EXPECT_EQ(row[0], 0);
  EXPECT_EQ(row[3], 0xFF);
  EXPECT_EQ(row[8], 0xFF);
  EXPECT_EQ(row[9], 0);
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
}

TEST_F(HooksOverRecorder, GivenBackCallsAnswerWhatGdiAnswers) {
  EXPECT_EQ(DrvDitherColor(nullptr, 0, 0x123456, nullptr), DCR_SOLID);
  HBITMAP bitmap = EngCreateBitmap(SIZEL{8, 8}, 0, BMF_8BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* engineBitmap = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  m_brush.iSolidColor = 7;
  EXPECT_TRUE(DrvLineTo(engineBitmap, nullptr, &m_brush, 0, 0, 3, 0, nullptr, 0));
  // At 8 bits a pixel is one byte, so index 2 is the last pixel of a line from 0 to 3, whose end
  // point is left out.
  EXPECT_EQ(static_cast<const BYTE*>(engineBitmap->pvScan0)[2], 7);
  // Makes the engine call fail, to show that the hook hands back both the FALSE and the engine's
  // own error code.
  pal::SetEngineFault("EngLineTo", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(DrvLineTo(engineBitmap, nullptr, &m_brush, 0, 0, 3, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);

  TRIVERTEX vertices[2] = {{0, 0, 0, 0, 0, 0}, {4, 4, 0xFF00, 0xFF00, 0xFF00, 0}};
  GRADIENT_RECT mesh{0, 1};
  RECTL extents{0, 0, 4, 4};
  EXPECT_TRUE(DrvGradientFill(engineBitmap, nullptr, nullptr, vertices, 2, &mesh, 1, &extents, nullptr,
                              GRADIENT_FILL_RECT_H));
  pal::SetEngineFault("EngGradientFill", ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(DrvGradientFill(engineBitmap, nullptr, nullptr, vertices, 2, &mesh, 1, &extents, nullptr,
                               GRADIENT_FILL_RECT_H));
  // Names vertex 5 of an array of two, so the engine must refuse the mesh.
  GRADIENT_RECT outside{0, 5};
  EXPECT_FALSE(DrvGradientFill(engineBitmap, nullptr, nullptr, vertices, 2, &outside, 1, &extents, nullptr,
                               GRADIENT_FILL_RECT_H));
  EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
  // None of these calls may pass through page output; they go to GDI's functions directly.
  EXPECT_TRUE(g_recorded.empty());
}

// A plain test without the fixture, so no recorder is installed. The zeroed DEVOBJ leads to no
// engine context, and the refusals come from the routines behind the hooks.
TEST(Hooks, WithoutEngineContextEveryBodyRefuses) {
  DEVOBJ devobj{};
  SURFOBJ device{};
  device.iType = STYPE_DEVICE;
  device.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
  RECTL rect{0, 0, 1, 1};
  LINEATTRS cosmetic{};
  PATHOBJ path{};
  BRUSHOBJ brush{};
  // The lambdas capture nothing and so convert to one function pointer type. Each takes the shared
  // arguments and uses the ones its hook needs.
  struct Case {
    const char* name;
    BOOL (*call)(SURFOBJ*, RECTL*, LINEATTRS*, PATHOBJ*, BRUSHOBJ*);
  };
  const Case cases[] = {
      {"DrvBitBlt",
       [](SURFOBJ* s, RECTL* r, LINEATTRS*, PATHOBJ*, BRUSHOBJ* b) {
         // Passes the hook's own null checks on purpose, so the answer has to come from page
         // output.
         return DrvBitBlt(s, nullptr, nullptr, nullptr, nullptr, r, nullptr, nullptr, b, nullptr, 0xF0F0);
       }},
      {"DrvStrokePath",
       [](SURFOBJ* s, RECTL*, LINEATTRS* l, PATHOBJ* p, BRUSHOBJ* b) {
         return DrvStrokePath(s, p, nullptr, nullptr, b, nullptr, l, 0);
       }},
      {"DrvFillPath",
       [](SURFOBJ* s, RECTL*, LINEATTRS*, PATHOBJ* p, BRUSHOBJ* b) {
         return DrvFillPath(s, p, nullptr, b, nullptr, 0, 0);
       }},
      {"DrvTextOut",
       [](SURFOBJ* s, RECTL*, LINEATTRS*, PATHOBJ*, BRUSHOBJ* b) {
         return DrvTextOut(s, nullptr, nullptr, nullptr, nullptr, nullptr, b, nullptr, nullptr, 0);
       }},
      {"DrvRealizeBrush",
       [](SURFOBJ* s, RECTL*, LINEATTRS*, PATHOBJ*, BRUSHOBJ* b) {
         return DrvRealizeBrush(b, s, s, nullptr, nullptr, 0);
       }},
      {"DrvAlphaBlend",
       [](SURFOBJ* s, RECTL* r, LINEATTRS*, PATHOBJ*, BRUSHOBJ*) {
         return DrvAlphaBlend(s, s, nullptr, nullptr, r, r, nullptr);
       }},
      {"DrvTransparentBlt",
       [](SURFOBJ* s, RECTL* r, LINEATTRS*, PATHOBJ*, BRUSHOBJ*) {
         return DrvTransparentBlt(s, s, nullptr, nullptr, r, r, 0, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that an error left by the one before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(c.call(&device, &rect, &cosmetic, &path, &brush));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  SetLastError(0);
  // An escape answers with a number, so its refusal is 0 and not FALSE.
  EXPECT_EQ(DrvEscape(&device, 20, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
}  // namespace Otrender
