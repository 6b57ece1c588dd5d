// Transparent and alpha blits over a recording double of page output's
// blit, on tiny engine bitmaps of every source format, and the realised
// brush blocks byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <winspool.h>
#include "render/base/EnginePdev.h"
#include "render/engine/JobControl.h"
#include "render/plugin/EngineEntry.h"
#include "render/plugin/OemPDEV.h"
#include "render/plugin/PageOutput.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"

namespace Otrender {
namespace {

// Checks which blits the driver asks of page output, and the bytes of realised brushes, without
// drawing a real page. A recorder is installed as page output's call table; its blit entry copies
// the call kind, raster operation and mask row into g_blits, which the tests then compare. The
// fixture enables a sample printer and wraps its device object in a hand-made surface, so the
// functions under test reach a real engine context. g_blits is shared, so it is cleared in SetUp
// and again where a test judges a later blit on its own.
struct BlitCall {
  ULONG kind;
  ROP4 rop4;
  std::vector<BYTE> mask;  // the mask's first row
};
std::vector<BlitCall> g_blits;

BOOL RecordMaskedBlit(SURFOBJ*, SURFOBJ*, SURFOBJ* mask, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, RECTL*, POINTL*,
                      BRUSHOBJ*, POINTL*, ROP4 rop4, ULONG callKind, COLORADJUSTMENT*, ULONG) {
  BlitCall call{callKind, rop4, {}};
  if (mask != nullptr) {
    const auto* row = static_cast<const BYTE*>(mask->pvScan0);
    // Takes one stride of bytes from the first scan line, so it counts on a top-down mask with a
    // positive lDelta. A blit without a mask leaves the vector empty.
    call.mask.assign(row, row + mask->lDelta);
  }
  g_blits.push_back(call);
  // Success is reported so that the blit under test can answer TRUE; a failure here could send it
  // down another path.
  return TRUE;
}

BOOL UnusedStrokeFill(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, BRUSHOBJ*, MIX, FLONG,
                      ULONG) {
  return FALSE;
}

// The entries are positional: the blit first, the stroke and fill second. The table has static
// storage, so the pointer given to SetPageOutput outlives the fixture.
constexpr PageOutputCalls kBlitRecorder{RecordMaskedBlit, UnusedStrokeFill};

// An engine bitmap of one row with the given raw pixel bytes.
class BlitBitmap {
 public:
  BlitBitmap(ULONG format, LONG width, const std::vector<BYTE>& row) {
    m_bitmap = EngCreateBitmap(SIZEL{width, 1}, 0, format, BMF_TOPDOWN, nullptr);
    m_surface = EngLockSurface(reinterpret_cast<HSURF>(m_bitmap));
    // The row must fit the stride the engine chose for this format and width. Three 24-bit pixels,
    // for example, fill 9 bytes of a 12-byte row. If the bitmap could not be locked, Get() answers
    // null and nothing is copied.
    if (m_surface != nullptr) std::memcpy(m_surface->pvScan0, row.data(), row.size());
  }
  ~BlitBitmap() { EngDeleteSurface(reinterpret_cast<HSURF>(m_bitmap)); }
  SURFOBJ* Get() const { return m_surface; }

 private:
  HBITMAP m_bitmap = nullptr;
  SURFOBJ* m_surface = nullptr;
};

class BlitsOverRecorder : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    g_blits.clear();
    // The table that was in force is kept, because the setting outlives this fixture and TearDown
    // must put it back for later tests.
    m_previous = SetPageOutput(&kBlitRecorder);
    ASSERT_EQ(ottest::InstallSamplePrinter(W("B1"), ottest::kSampleDriver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("B1"), PRINTER_ACCESS_USE);
    m_pdev = m_enabler.EnableWithEngine(m_printer->Get());
    ASSERT_NE(m_pdev, nullptr);
    m_devobj.pdevOEM = m_pdev.get();
    m_device.iType = STYPE_DEVICE;
    // The engine is found from a surface through dhpdev, the DEVOBJ and its pdevOEM, so m_devobj
    // must be filled in and live as long as m_device.
    m_device.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
    Engine()->settings.transparencyMethod = 3;  // "Type2": both blits
  }
  void TearDown() override {
    SetPageOutput(m_previous);
    // The engine context is released while the PDEV object that leads to it still exists; the
    // printer handle, on which the device was enabled, goes last.
    ottest::SamplePdev::ReleaseEngine(m_pdev.get());
    m_pdev.reset();
    m_printer.reset();
  }
  EnginePdev* Engine() { return m_pdev->Engine(); }

  const PageOutputCalls* m_previous = nullptr;
  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  ottest::SamplePdev m_enabler;
  std::unique_ptr<COemPDEVUni> m_pdev;
  DEVOBJ m_devobj{};
  SURFOBJ m_device{};
  // Source and target have the same size, so no scaling enters the masks or the choice of call.
  RECTL m_target{0, 0, 3, 1};
  RECTL m_source{0, 0, 3, 1};
};

// Three pixels: transparent, drawn, transparent; the mask's first byte
// keeps only the middle one of the three (and every unused bit).
struct TransparentCase {
  const char* name;
  ULONG format;
  std::vector<BYTE> row;
  // A raw pixel value in the source's own format, not a colour: the 16-bit bytes 34 12 are
  // compared as 0x1234, and a 4-bit pixel as its nibble.
  ULONG transparent;
};

TEST_F(BlitsOverRecorder, TransparentPixelsLeaveTheMaskInEveryFormat) {
  const TransparentCase cases[] = {
      {"1 bit", BMF_1BPP, {0b01000000}, 0},
      {"4 bits", BMF_4BPP, {0x59, 0x50}, 5},
      {"8 bits", BMF_8BPP, {7, 8, 7}, 7},
      {"16 bits", BMF_16BPP, {0x34, 0x12, 0x35, 0x12, 0x34, 0x12}, 0x1234},
      {"24 bits, white out, FF FF FE drawn", BMF_24BPP, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF},
       0xFFFFFF},
      {"32 bits", BMF_32BPP, {1, 2, 3, 4, 1, 2, 3, 5, 1, 2, 3, 4}, 0x04030201},
  };
  for (const TransparentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the count of one blit below would hold for the first case only.
    g_blits.clear();
    BlitBitmap source(c.format, 3, c.row);
    ASSERT_NE(source.Get(), nullptr);
    EXPECT_TRUE(BltTransparent(&m_device, source.Get(), nullptr, nullptr, &m_target, &m_source, c.transparent, 0));
    ASSERT_EQ(g_blits.size(), 1u);
    EXPECT_EQ(g_blits[0].kind, kBltMasked);
    // In a ROP4 the low byte applies where the mask bit is 1 and the high byte where it is 0. 0xCC
    // copies the source and 0xAA keeps the destination, so cleared mask bits leave the page as it
    // was.
    EXPECT_EQ(g_blits[0].rop4, 0xAACCu);
    ASSERT_EQ(g_blits[0].mask.size(), 1u);
    // 0x5F is 0101 1111: pixel 0 cleared, pixel 1 set, pixel 2 cleared, and the five bits past the
    // width left set.
    EXPECT_EQ(g_blits[0].mask[0], 0x5F);
  }
}

TEST_F(BlitsOverRecorder, PerPixelAlphaDrawsFromHalfOpacityAndHandsOtherFormatsToGdi) {
  // A constant alpha of 255 adds nothing of its own, so the pixels' alpha bytes alone decide the
  // mask.
  BLENDOBJ blend{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
  BlitBitmap bgra(BMF_32BPP, 3, {10, 20, 30, 0x7F, 10, 20, 30, 0x80, 10, 20, 30, 0xFF});
  EXPECT_TRUE(BltAlphaBlend(&m_device, bgra.Get(), nullptr, nullptr, &m_target, &m_source, &blend));
  ASSERT_EQ(g_blits.size(), 1u);
  EXPECT_EQ(g_blits[0].kind, kBltMasked);
  // The expected 0x7F is the mask byte 0111 1111, whose first bit is the pixel left out. That it
  // equals the first pixel's alpha is a coincidence.
  EXPECT_EQ(g_blits[0].mask, std::vector<BYTE>{0x7F}) << "alpha 0x7F left out, 0x80 and 0xFF drawn";

  // An 8-bit source has no alpha of its own: GDI blends it.
  g_blits.clear();
  BlitBitmap indexed(BMF_8BPP, 3, {1, 2, 3});
  BltAlphaBlend(&m_device, indexed.Get(), nullptr, nullptr, &m_target, &m_source, &blend);
  // The answer and the number of calls are left open, since they depend on GDI's path; the check
  // is that no recorded call is a masked one.
  for (const BlitCall& call : g_blits) EXPECT_NE(call.kind, kBltMasked);

  // The last error is cleared first so that a value left by an earlier call cannot satisfy the
  // check.
  SetLastError(0);
  EXPECT_FALSE(BltAlphaBlend(&m_device, bgra.Get(), nullptr, nullptr, &m_target, nullptr, &blend));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(BlitsOverRecorder, WithoutTheirBitBlitsGoToGdiInsteadOfBeingDropped) {
  BlitBitmap source(BMF_8BPP, 3, {7, 8, 7});
  BLENDOBJ blend{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
  Engine()->settings.transparencyMethod = 0;  // "Type4"
  BltTransparent(&m_device, source.Get(), nullptr, nullptr, &m_target, &m_source, 7, 0);
  BltAlphaBlend(&m_device, source.Get(), nullptr, nullptr, &m_target, &m_source, &blend);
  for (const BlitCall& call : g_blits) EXPECT_NE(call.kind, kBltMasked);
  // An unreadable format goes the same way.
  Engine()->settings.transparencyMethod = 2;
  g_blits.clear();
  // A copy of the surface header is changed, not the bitmap's own, so source still describes its
  // pixels correctly when it is deleted.
  SURFOBJ odd = *source.Get();
  odd.iBitmapFormat = 7;
  BltTransparent(&m_device, &odd, nullptr, nullptr, &m_target, &m_source, 7, 0);
  for (const BlitCall& call : g_blits) EXPECT_NE(call.kind, kBltMasked);
}

TEST_F(BlitsOverRecorder, ConstantAlphaChoosesItsRasterOperationOnAStartedPage) {
  DOC_INFO_1W doc{const_cast<LPWSTR>(W("alpha")), nullptr, const_cast<LPWSTR>(W("RAW"))};
  // The spooler job is opened first because its number is what the document start takes.
  const DWORD job = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job, 0u);
  ASSERT_TRUE(UNI::OEMStartDoc(&m_device, const_cast<LPWSTR>(W("alpha")), job));
  ASSERT_TRUE(UNI::OEMStartPage(&m_device));
  // The job's begin reads the settings afresh: the page starts first.
  ASSERT_EQ(JobEnsurePageStarted(Engine()), 0);
  Engine()->settings.transparencyMethod = 1;
  BlitBitmap source(BMF_24BPP, 3, std::vector<BYTE>(9, 0x40));
  const struct {
    BYTE alpha;
    // Both bytes are equal, so no mask matters: alpha 255 is a plain source copy (0xCCCC), and
    // alpha 0 leaves the destination unchanged (0xAAAA).
    ROP4 rop;
  } cases[] = {{255, 0xCCCC}, {0, 0xAAAA}};
  for (const auto& c : cases) {
    g_blits.clear();
    BLENDOBJ blend{{AC_SRC_OVER, 0, c.alpha, 0}};
    EXPECT_TRUE(BltAlphaBlend(&m_device, source.Get(), nullptr, nullptr, &m_target, &m_source, &blend));
    ASSERT_EQ(g_blits.size(), 1u);
    EXPECT_EQ(g_blits[0].kind, kBltStretchRop);
    EXPECT_EQ(g_blits[0].rop4, c.rop);
  }
  EXPECT_TRUE(DrvEndDoc(&m_device, ED_ABORTDOC));
  EndDocPrinter(m_printer->Get());
}

// Adds one to each of the three colour bytes, so a translated pixel differs from the raw one in
// all of them. The pattern's bytes stay far below 0xFF, so nothing carries.
ULONG PlusOne(ULONG color, void*) { return color + 0x010101; }

TEST_F(BlitsOverRecorder, BrushBlocksByteForByte) {
  // A hatch: the 40-byte block and the translation's table behind it.
  BlitBitmap hatchBits(BMF_1BPP, 8, {0xAA});
  const ULONG table[2] = {0x00FFFFFF, 0x00102030};
  XLATEOBJ* tableXlate = pal::CreateXlateObj(XO_TABLE, table, 2);
  BRUSHOBJ* hatch = pal::CreatePatternBrushObj(&m_device, hatchBits.Get(), tableXlate, 3);
  ASSERT_TRUE(BrushRealize(hatch, &m_device, hatchBits.Get(), nullptr, tableXlate, 3));
  // The 2 at offset 16 matches the table's entries, the 40 at offset 20 the place where they
  // start, and the 3 at offset 24 the hatch number passed in. The entries are little-endian:
  // 0x00102030 becomes 30 20 10 00.
  const BYTE hatchBlock[48] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2,    0,    0,    0,    40,   0,   0, 0,
                               3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,    0x30, 0x20, 0x10, 0};
  EXPECT_EQ(std::memcmp(hatch->pvRbrush, hatchBlock, sizeof hatchBlock), 0);

  // A 32-bit pattern three pixels wide and two high: rows of 9 translated
  // bytes and 3 of padding, 24 bytes in all; no table.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{3, 2}, 0, BMF_32BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* pattern = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  ASSERT_NE(pattern, nullptr);
  for (LONG y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<ULONG*>(static_cast<BYTE*>(pattern->pvScan0) + y * pattern->lDelta);
    for (LONG x = 0; x < 3; ++x) row[x] = static_cast<ULONG>(0x100000 * y + 0x10 * x);
  }
  XLATEOBJ* fnXlate = pal::CreateXlateObjFn(0, PlusOne, nullptr);
  BRUSHOBJ* brush = pal::CreatePatternBrushObj(&m_device, pattern, fnXlate, HS_DDI_MAX);
  ASSERT_TRUE(BrushRealize(brush, &m_device, pattern, nullptr, fnXlate, HS_DDI_MAX));
  // Width 3 and height 2 lead, and the pixel rows start at offset 28. The last pixel of row 1 is
  // 0x100020, translated to 0x110121 and stored as 21 01 11. The 64 at offset 20 is 40 plus the 24
  // bytes of rows.
  const BYTE patternBlock[64] = {
      3, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0, 6, 0, 0, 0,
      1, 1, 1, 0x11, 1, 1, 0x21, 1, 1, 0, 0, 0,           // row 0
      1, 1, 0x11, 0x11, 1, 0x11, 0x21, 1, 0x11, 0, 0, 0,  // row 1
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(brush->pvRbrush, patternBlock, sizeof patternBlock), 0);

  SetLastError(0);
  // This pattern needs a translation, so a null one is refused with an error.
  EXPECT_FALSE(BrushRealize(brush, &m_device, pattern, nullptr, nullptr, HS_DDI_MAX));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  pal::DeleteBrushObj(brush);
  pal::DeleteBrushObj(hatch);
  pal::DeleteXlateObj(fnXlate);
  pal::DeleteXlateObj(tableXlate);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
}

}  // namespace
}  // namespace Otrender
