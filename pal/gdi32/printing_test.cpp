// An application printing on a printer context whose device is a
// recording driver: the job calls and the spooler job, the drawing calls
// reaching only the hooks the device asked for, and what GDI draws itself
// (alpha and transparent blits over white paper).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pal/gdi32/printerdc.h"
#include "pal/winspool/spoolerinstall.h"
#include <windows.h>
#include <winddi.h>
#include <winspool.h>
#include "tests/support/MachineRoot.h"
#include "tests/support/PlainPrinter.h"

namespace {

namespace fs = std::filesystem;

constexpr WCHAR kPrintingPrinter[] = W("Printing Printer");

// What the recording device saw.
struct PrintingCall {
  std::string name;
  // ROP4 carries a foreground and a background ROP3, so an ordinary SRCCOPY (0xCC) shows up here
  // as 0xCCCC and PATCOPY (0xF0) as 0xF0F0. DrvStrokeAndFillPath borrows this field for the pen's
  // colour, because solid already holds the fill brush.
  ROP4 rop = 0;
  // The meaning depends on the call: DrvEndDoc's flags, the LINEATTRS flags of a stroke, the fill
  // mode of DrvFillPath, or the AlphaFormat of a blend.
  FLONG flags = 0;
  ULONG sourceFormat = 0;
  // For stroked and filled paths this is the path's bounding box in whole pixels, not a rectangle
  // the caller passed.
  RECTL dest{};
  RECTL src{};
  std::vector<ULONG> pixels;  // a copied source's pixels through the translation, row by row
  // A brush's iSolidColor, so 0xFFFFFFFF means the brush is no solid colour; for DrvTransparentBlt
  // it is the transparent colour instead.
  ULONG solid = 0;
  std::vector<BYTE> realized;  // a pattern brush's realisation
  // Only DrvBitBlt fills this in. Elsewhere it stays 0, which is also the value of DC_TRIVIAL, so
  // it tells nothing about the clip of another call.
  BYTE clipKind = 0;
};

// The tests clear the recording by assigning a fresh PrintingDevice, which also puts both answers
// back to TRUE. The object keeps its address, so g_printing stays valid across that.
struct PrintingDevice {
  std::vector<PrintingCall> calls;
  BOOL answer = TRUE;         // what the document calls answer
  // Kept apart from answer so that a document can start and send its pages normally and fail only
  // when it ends.
  BOOL endDocAnswer = TRUE;
  std::string written;        // what DrvStartDoc and DrvSendPage write to the job
  // Stored before DrvStartDoc gives its answer, so a test can still look up a job whose start the
  // driver refused.
  DWORD jobId = 0;
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const PrintingCall& call : calls) names.push_back(call.name);
    return names;
  }
};

// Driver entry points are plain functions with no argument for test state, so they find the
// recording through this pointer. It must be set before a context can call the driver and stay set
// until that context is gone.
PrintingDevice* g_printing = nullptr;

// The surface's dhpdev leads to the DEVOBJ, whose printer handle is the one the job was opened on.
// StartDocW opens the spooler job before it calls DrvStartDoc, so a write from that hook already
// has a job file to land in.
void WriteToJob(SURFOBJ* surface, const std::string& text) {
  auto* device = reinterpret_cast<DEVOBJ*>(surface->dhpdev);
  DWORD written = 0;
  WritePrinter(device->hPrinter, const_cast<char*>(text.data()), static_cast<DWORD>(text.size()), &written);
}

// Reads the area row by row from its top and passes each raw value through the translation, or
// keeps it as it is when there is none. A missing source or one without readable bits gives an
// empty list. The area must lie inside the source, since it is not clipped here.
std::vector<ULONG> CopiedPixels(SURFOBJ* source, XLATEOBJ* xlate, const RECTL& area) {
  std::vector<ULONG> pixels;
  if (source == nullptr || source->pvScan0 == nullptr) return pixels;
  for (LONG y = area.top; y < area.bottom; ++y)
    for (LONG x = area.left; x < area.right; ++x) {
      // lDelta is signed: a bottom-up surface has a negative stride and pvScan0 at its top row, so
      // y counts down from the top of the picture in either orientation.
      const BYTE* row = static_cast<const BYTE*>(source->pvScan0) + y * source->lDelta;
      ULONG value = 0;
      switch (source->iBitmapFormat) {
        case BMF_8BPP: value = row[x]; break;
        // Three bytes go into the low end of a zeroed ULONG. Blue stored as FF 00 00 reads as
        // 0x0000FF, and the translation then turns it into the device's 0xFF0000.
        case BMF_24BPP: std::memcpy(&value, row + 3 * x, 3); break;
        // The fourth byte is masked off so that 24-bit and 32-bit sources give the same values and
        // can share their expectations.
        case BMF_32BPP: std::memcpy(&value, row + 4 * x, 4); value &= 0xFFFFFF; break;
        default: break;
      }
      pixels.push_back(xlate != nullptr ? XLATEOBJ_iXlate(xlate, value) : value);
    }
  return pixels;
}

// The reference points into the vector and is good only until the next Record, whose push_back may
// move the elements. A hook that fills in its entry afterwards must therefore not trigger another
// recorded call; DrvRealizeBrush, which runs in the middle of a stroke or fill, records nothing
// for this reason to hold.
PrintingCall& Record(const char* name) {
  PrintingCall call;
  call.name = name;
  g_printing->calls.push_back(call);
  return g_printing->calls.back();
}

// The id is kept and the text written before the answer is given, so a refused start has already
// put bytes into the job that GDI must then drop.
BOOL PrintingStartDoc(SURFOBJ* surface, LPWSTR, DWORD jobId) {
  Record("DrvStartDoc");
  g_printing->jobId = jobId;
  WriteToJob(surface, "start;");
  return g_printing->answer;
}
BOOL PrintingStartPage(SURFOBJ*) {
  Record("DrvStartPage");
  return g_printing->answer;
}
BOOL PrintingSendPage(SURFOBJ* surface) {
  Record("DrvSendPage");
  WriteToJob(surface, "page;");
  return g_printing->answer;
}
// The flags tell a normal end (0) from an abandoned document (ED_ABORTDOC).
BOOL PrintingEndDoc(SURFOBJ*, FLONG flags) {
  Record("DrvEndDoc").flags = flags;
  return g_printing->endDocAnswer;
}
// A pattern fill arrives without a source, so the source point is read only when there is one.
BOOL PrintingBitBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dest, POINTL* at,
                    POINTL*, BRUSHOBJ* brush, POINTL*, ROP4 rop) {
  PrintingCall& call = Record("DrvBitBlt");
  call.rop = rop;
  call.dest = *dest;
  // 0xFF stands for no clip object at all, which keeps that case apart from DC_TRIVIAL.
  call.clipKind = clip != nullptr ? clip->iDComplexity : 0xFF;
  if (source != nullptr) {
    call.sourceFormat = source->iBitmapFormat;
    // This call never scales, so the source rectangle is the source point plus the destination's
    // size: a destination of (10, 20, 12, 22) with point (0, 0) reads (0, 0, 2, 2).
    call.src = RECTL{at->x, at->y, at->x + dest->right - dest->left, at->y + dest->bottom - dest->top};
    call.pixels = CopiedPixels(source, xlate, call.src);
  }
  if (brush != nullptr) call.solid = brush->iSolidColor;
  return TRUE;
}
BOOL PrintingCopyBits(SURFOBJ*, SURFOBJ* source, CLIPOBJ*, XLATEOBJ* xlate, RECTL* dest, POINTL* at) {
  PrintingCall& call = Record("DrvCopyBits");
  call.dest = *dest;
  call.src = RECTL{at->x, at->y, at->x + dest->right - dest->left, at->y + dest->bottom - dest->top};
  call.pixels = CopiedPixels(source, xlate, call.src);
  return TRUE;
}
// The pixels are taken from the source rectangle before any scaling, so a 2x2 source gives four
// values however large the destination is.
BOOL PrintingStretchBlt(SURFOBJ*, SURFOBJ* source, SURFOBJ*, CLIPOBJ*, XLATEOBJ* xlate, COLORADJUSTMENT*, POINTL*,
                        RECTL* dest, RECTL* src, POINTL*, ULONG) {
  PrintingCall& call = Record("DrvStretchBlt");
  call.dest = *dest;
  call.src = *src;
  call.sourceFormat = source->iBitmapFormat;
  call.pixels = CopiedPixels(source, xlate, *src);
  return TRUE;
}
// The brush as the device sees it: a solid colour, or its realisation
// (which asks DrvRealizeBrush).
void RecordBrush(PrintingCall& call, BRUSHOBJ* brush) {
  call.solid = brush->iSolidColor;
  // A solid brush has no realisation to fetch; 0xFFFFFFFF is the engine's mark for a brush that
  // needs one.
  if (brush->iSolidColor != 0xFFFFFFFF) return;
  // The first request for a realisation makes the engine call back into PrintingRealizeBrush. The
  // 64 bytes copied below must match the size allocated there.
  const BYTE* realized = static_cast<const BYTE*>(BRUSHOBJ_pvGetRbrush(brush));
  if (realized != nullptr) call.realized.assign(realized, realized + 64);
}
BOOL PrintingStrokePath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, XFORMOBJ* xform, BRUSHOBJ* brush, POINTL*,
                        LINEATTRS* line, MIX) {
  PrintingCall& call = Record("DrvStrokePath");
  call.flags = line->fl;
  RecordBrush(call, brush);
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  // Path bounds are in 28.4 fixed point, so dividing by 16 gives pixels: an xRight of 128 becomes
  // 8. The division drops any fraction.
  call.dest = RECTL{bounds.xLeft / 16, bounds.yTop / 16, bounds.xRight / 16, bounds.yBottom / 16};
  // A geometric line needs the transform to shape its pen, while a cosmetic one gets none. The
  // check runs inside the hook, so it covers the strokes of whichever test reaches it.
  EXPECT_EQ((line->fl & LA_GEOMETRIC) != 0, xform != nullptr);
  return TRUE;
}
BOOL PrintingFillPath(SURFOBJ*, PATHOBJ* path, CLIPOBJ*, BRUSHOBJ* brush, POINTL*, MIX, FLONG options) {
  PrintingCall& call = Record("DrvFillPath");
  call.flags = options;
  RecordBrush(call, brush);
  RECTFX bounds;
  PATHOBJ_vGetBounds(path, &bounds);
  call.dest = RECTL{bounds.xLeft / 16, bounds.yTop / 16, bounds.xRight / 16, bounds.yBottom / 16};
  return TRUE;
}
// Two brushes arrive in one call but an entry has room for one, so the pen's colour goes into rop
// and the fill brush gets the full record.
BOOL PrintingStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* pen, LINEATTRS*, BRUSHOBJ* fill,
                               POINTL*, MIX, FLONG) {
  PrintingCall& call = Record("DrvStrokeAndFillPath");
  call.rop = pen->iSolidColor;
  RecordBrush(call, fill);
  return TRUE;
}
// Lays out the 64 bytes that the hatch test reads back by offset: hatch index at 0, pattern size
// at 4, format at 12, up to four palette entries at 16, and the first pattern row at 32. Moving a
// field here means changing the offsets in that test too.
BOOL PrintingRealizeBrush(BRUSHOBJ* brush, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
  // A small record: hatch, size, format, then the palette and the first row.
  BYTE* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(brush, 64));
  if (block == nullptr) return FALSE;
  std::memcpy(block, &hatch, 4);
  std::memcpy(block + 4, &pattern->sizlBitmap, 8);
  std::memcpy(block + 12, &pattern->iBitmapFormat, 4);
  // Four entries of four bytes fill exactly the 16 bytes between the palette's offset and the
  // row's.
  const ULONG entries = std::min<ULONG>(xlate->cEntries, 4);
  if (xlate->pulXlate != nullptr) std::memcpy(block + 16, xlate->pulXlate, entries * 4);
  // The stride may be negative, hence the absolute value, and 32 is what remains of the block
  // after offset 32.
  std::memcpy(block + 32, pattern->pvScan0, std::min<LONG>(std::abs(pattern->lDelta), 32));
  return TRUE;
}
// Records the geometry but no pixels, so a test expects an empty pixel list whenever this hook is
// reached.
BOOL PrintingAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* dest, RECTL* src, BLENDOBJ* blend) {
  PrintingCall& call = Record("DrvAlphaBlend");
  call.dest = *dest;
  call.src = *src;
  call.flags = blend->BlendFunction.AlphaFormat;
  return TRUE;
}
BOOL PrintingTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL* dest, RECTL*, ULONG color, ULONG) {
  PrintingCall& call = Record("DrvTransparentBlt");
  call.dest = *dest;
  call.solid = color;
  return TRUE;
}

// An entry is identified by its index, so the order is free. The casts hide the signatures from
// the compiler: a hook whose parameters do not match the driver interface would still build and
// then read wrong arguments.
DRVFN g_printingFunctions[] = {
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&PrintingStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&PrintingStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&PrintingSendPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&PrintingEndDoc)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&PrintingBitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&PrintingCopyBits)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&PrintingStretchBlt)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&PrintingStrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(&PrintingFillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(&PrintingStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&PrintingRealizeBrush)},
    {INDEX_DrvAlphaBlend, reinterpret_cast<PFN>(&PrintingAlphaBlend)},
    {INDEX_DrvTransparentBlt, reinterpret_cast<PFN>(&PrintingTransparentBlt)},
};
DRVENABLEDATA g_printingTable{DDI_DRIVER_VERSION_NT5, static_cast<ULONG>(std::size(g_printingFunctions)),
                              g_printingFunctions};

// Being in the function table is not enough for a drawing call; the surface must also be
// associated with the matching bit. Document calls and DrvRealizeBrush have no bit here.
constexpr FLONG kPrintingAllHooks = HOOK_BITBLT | HOOK_COPYBITS | HOOK_STRETCHBLT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                    HOOK_STROKEANDFILLPATH | HOOK_ALPHABLEND | HOOK_TRANSPARENTBLT;

// A file that cannot be opened reads as an empty string. Binary mode keeps the driver's bytes
// unchanged.
std::string ReadPrintingFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Installs a plain printer for a test and connects contexts on it to the recording device. A test
// may call Open several times, but Open overwrites the context and surface members, so the
// previous pair must be deleted first.
class PrintingTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    g_printing = &m_device;
    ASSERT_EQ(ottest::InstallPlainPrinter(m_root.Path() + "/package", kPrintingPrinter, W("Printing Driver")),
              ERROR_SUCCESS);
  }

  // The order matters. The context goes before the surface it draws on, and deleting it with a job
  // still open makes GDI call DrvEndDoc, which records through g_printing, so that pointer is
  // cleared last. Tests that clean up themselves null the members to avoid a second deletion here.
  void TearDown() override {
    if (m_hdc != nullptr) DeleteDC(m_hdc);
    if (m_surface != nullptr) EngDeleteSurface(m_surface);
    g_printing = nullptr;
  }

  // A printer context drawing on the recording device, which hooks `hooks`.
  HDC Open(FLONG hooks) {
    m_hdc = CreateDCW(nullptr, kPrintingPrinter, nullptr, nullptr);
    EXPECT_NE(m_hdc, nullptr);
    m_surface = EngCreateDeviceSurface(nullptr, SIZEL{200, 100}, BMF_24BPP);
    // The driver's function table takes the place of the device handle, and the hook bits decide
    // which drawing calls reach it. This has to be done before the surface is attached to the
    // context.
    EXPECT_TRUE(EngAssociateSurface(m_surface, reinterpret_cast<HDEV>(&g_printingTable), hooks));
    EXPECT_TRUE(pal::gdi::AttachTestDevice(m_hdc, m_surface));
    return m_hdc;
  }

  // StartDocW refuses a cbSize smaller than DOCINFOW. A failure comes back as SP_ERROR converted
  // to DWORD, which is the form the refused-start test compares with.
  static DWORD StartJob(HDC hdc) {
    DOCINFOW info{sizeof(DOCINFOW), W("Report"), nullptr, nullptr, 0};
    return static_cast<DWORD>(StartDocW(hdc, &info));
  }

  PrintingDevice m_device;
  HDC m_hdc = nullptr;
  HSURF m_surface = nullptr;
};

// A 2x2 DIB of 24 or 32 bits, bottom-up: its bottom row first in memory.
struct PrintingDib {
  BITMAPINFO info{};
  std::vector<BYTE> bits;
};

// A positive height makes the DIB bottom-up, so the picture's top row is the second one in memory:
// red, then white.
PrintingDib MakePrintingDib(LONG height, WORD bitCount) {
  PrintingDib dib;
  dib.info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, height, 1, bitCount, BI_RGB, 0, 0, 0, 0, 0};
  // Rows are padded to four bytes: at 24 bits (48 + 31) / 32 = 2 words, so 8 bytes of which 6 are
  // used; at 32 bits 8 bytes as well, fully used.
  const size_t stride = ((2 * bitCount + 31) / 32) * 4;
  dib.bits.assign(stride * 2, 0);
  // Memory row 0: blue, green; row 1: red, white (B, G, R order).
  const BYTE pixels[2][2][3] = {{{0xFF, 0, 0}, {0, 0xFF, 0}}, {{0, 0, 0xFF}, {0xFF, 0xFF, 0xFF}}};
  const size_t bytes = bitCount / 8;
  for (size_t row = 0; row < 2; ++row)
    for (size_t x = 0; x < 2; ++x) std::memcpy(dib.bits.data() + row * stride + x * bytes, pixels[row][x], 3);
  return dib;
}

TEST_F(PrintingTest, AJobGoesToTheSpoolerAndTheDriverInOrder) {
  HDC hdc = Open(kPrintingAllHooks);
  ATTRIBUTE_INFO_4 layout{};
  // The layout is worked out only as StartDocW opens the job, so before that there is none to
  // return.
  EXPECT_FALSE(pal::gdi::GetPrinterDcJobAttributes(hdc, layout));
  const DWORD job = StartJob(hdc);
  ASSERT_GT(job, 0u);
  EXPECT_EQ(m_device.jobId, job);
  // Without a user-interface plug-in the core's own layout stands.
  ASSERT_TRUE(pal::gdi::GetPrinterDcJobAttributes(hdc, layout));
  EXPECT_EQ(layout.dwJobNumberOfCopies, 1u);
  EXPECT_EQ(layout.dwDrvNumberOfCopies, 1u);
  EXPECT_EQ(layout.dwDrvNumberOfPagesPerSide, 1u);
  EXPECT_EQ(layout.dwDuplexFlags, 0u);
  EXPECT_EQ(layout.dwScalingPercentX, 100u);
  for (int page = 0; page < 2; ++page) {
    EXPECT_GT(StartPage(hdc), 0);
    // The refusal comes before the driver is called, which is why the list of calls below has just
    // one DrvStartPage for a page.
    EXPECT_EQ(StartPage(hdc), SP_ERROR);  // a page is open already
    EXPECT_GT(EndPage(hdc), 0);
  }
  // Fetched while the job is still open, so that the file can be read after EndDoc.
  const std::string file = pal::JobFilePath(job);
  EXPECT_GT(EndDoc(hdc), 0);
  EXPECT_EQ(EndDoc(hdc), SP_ERROR);  // no document any more
  EXPECT_EQ(m_device.Names(), (std::vector<std::string>{"DrvStartDoc", "DrvStartPage", "DrvSendPage", "DrvStartPage",
                                                        "DrvSendPage", "DrvEndDoc"}));
  EXPECT_EQ(m_device.calls.back().flags, 0u);
  // The driver's writes are the job; the job stays printed.
  EXPECT_EQ(ReadPrintingFile(file), "start;page;page;");
  std::vector<BYTE> buffer(4096);
  DWORD needed = 0;
  HANDLE printer = nullptr;
  // OpenPrinterW takes a writable string, so the constant is copied first.
  WString name = kPrintingPrinter;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  ASSERT_TRUE(GetJobW(printer, job, 1, buffer.data(), static_cast<DWORD>(buffer.size()), &needed));
  EXPECT_NE(reinterpret_cast<JOB_INFO_1W*>(buffer.data())->Status & JOB_STATUS_PRINTED, 0u);
  EXPECT_EQ(reinterpret_cast<JOB_INFO_1W*>(buffer.data())->TotalPages, 2u);
  ClosePrinter(printer);
}

// Runs three ways for a document to go wrong after a complete page. In each the spooler must
// forget the job and its file must be gone; what differs is who ends the document and with which
// flags.
TEST_F(PrintingTest, AFailedOrAbortedDocumentLeavesNoJob) {
  struct Case {
    const char* what;
    BOOL endDocAnswer;
    bool abort;
    bool deleteContext;
    FLONG endFlags;
  };
  const Case cases[] = {
      {"the driver's end of document fails", FALSE, false, false, 0},
      {"the application aborts", TRUE, true, false, ED_ABORTDOC},
      {"the context is deleted with the job open", TRUE, false, true, ED_ABORTDOC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_device = PrintingDevice{};
    m_device.endDocAnswer = c.endDocAnswer;
    HDC hdc = Open(kPrintingAllHooks);
    const DWORD job = StartJob(hdc);
    ASSERT_GT(job, 0u);
    EXPECT_GT(StartPage(hdc), 0);
    EXPECT_GT(EndPage(hdc), 0);
    // Must be taken now, because once the job is dropped the lookup answers with an empty string.
    const std::string file = pal::JobFilePath(job);
    if (c.abort) {
      EXPECT_GT(AbortDoc(hdc), 0);
    } else if (c.deleteContext) {
      EXPECT_TRUE(DeleteDC(hdc));
      // DeleteDC has already freed the context, so the shared clean-up at the end of the loop must
      // skip it.
      m_hdc = nullptr;
    } else {
      EXPECT_EQ(EndDoc(hdc), SP_ERROR);
    }
    ASSERT_EQ(m_device.calls.back().name, "DrvEndDoc");
    // Checking the last call also shows that a failed normal end is not followed by a second
    // DrvEndDoc with the abort flag: the flags are still 0.
    EXPECT_EQ(m_device.calls.back().flags, c.endFlags);
    EXPECT_EQ(pal::JobFilePath(job), "");
    EXPECT_FALSE(fs::exists(file));
    if (m_hdc != nullptr) DeleteDC(m_hdc);
    m_hdc = nullptr;
    EngDeleteSurface(m_surface);
    m_surface = nullptr;
  }
}

// The driver was told a job id before it refused, so that id can be used to show the job is gone.
// With no document running, StartPage fails too.
TEST_F(PrintingTest, ARefusedStartOfDocumentDropsTheJob) {
  m_device.answer = FALSE;
  HDC hdc = Open(kPrintingAllHooks);
  EXPECT_EQ(StartJob(hdc), static_cast<DWORD>(SP_ERROR));
  EXPECT_EQ(pal::JobFilePath(m_device.jobId), "");
  EXPECT_EQ(StartPage(hdc), SP_ERROR);
}

TEST_F(PrintingTest, DibsReachTheHookedBlitWithTheirColoursTranslated) {
  // Device colours carry red in the low byte.
  struct Case {
    const char* what;
    FLONG hooks;
    int destWidth;
    const char* expected;
  };
  // The choice depends on the size and the hooks: a copy of equal size goes to DrvBitBlt or
  // DrvCopyBits, a scaled one to DrvStretchBlt if hooked. Otherwise GDI scales the picture itself
  // and hands over an enlarged copy.
  const Case cases[] = {
      {"the same size, with BitBlt hooked", kPrintingAllHooks, 2, "DrvBitBlt"},
      {"the same size, with CopyBits only", HOOK_COPYBITS, 2, "DrvCopyBits"},
      {"stretched, with StretchBlt hooked", kPrintingAllHooks, 4, "DrvStretchBlt"},
      {"stretched here, with BitBlt only", HOOK_BITBLT, 4, "DrvBitBlt"},
  };
  for (WORD bits : {WORD{24}, WORD{32}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(bits) + " bits");
      m_device = PrintingDevice{};
      HDC hdc = Open(c.hooks);
      // Bottom-up: memory row 0 is the picture's bottom row.
      const PrintingDib dib = MakePrintingDib(2, bits);
      // The result is the number of scan lines taken from the source, 2 even when the width is
      // doubled.
      EXPECT_EQ(StretchDIBits(hdc, 10, 20, c.destWidth, 2, 0, 0, 2, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS,
                              SRCCOPY),
                2);
      ASSERT_EQ(m_device.Names(), std::vector<std::string>{c.expected});
      const PrintingCall& call = m_device.calls[0];
      EXPECT_EQ(call.dest.left, 10);
      EXPECT_EQ(call.dest.top, 20);
      EXPECT_EQ(call.dest.right, 10 + c.destWidth);
      if (std::string(c.expected) == "DrvBitBlt") {
        EXPECT_EQ(call.rop, 0xCCCCu);
      }
      // Both of these cases show the unscaled 2x2 source. Red is 0xFF0000 as a DIB value and
      // 0x0000FF after translation.
      if (c.destWidth == 2 || std::string(c.expected) == "DrvStretchBlt") {
        // The source's top row (red, white) first, as the device reads it.
        EXPECT_EQ(call.pixels, (std::vector<ULONG>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
      } else {
        // GDI has already doubled the width from 2 to 4, so each source pixel appears twice in its
        // row while the number of rows stays at two.
        EXPECT_EQ(call.pixels, (std::vector<ULONG>{0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000,
                                                   0x00FF00, 0x00FF00}));
      }
      DeleteDC(m_hdc);
      m_hdc = nullptr;
      EngDeleteSurface(m_surface);
      m_surface = nullptr;
    }
  }
}

TEST_F(PrintingTest, ACallTheDeviceDoesNotHookIsRefusedAndClipsAreHandedOn) {
  HDC hdc = Open(HOOK_FILLPATH);
  const PrintingDib dib = MakePrintingDib(2, 24);
  EXPECT_EQ(StretchDIBits(hdc, 0, 0, 2, 2, 0, 0, 2, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(m_device.calls.empty());
  // A rectangle is filled, not stroked: the device strokes no paths.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(hdc, red);
  // The fill is delivered first; the outline of the default pen then finds no stroke hook, and
  // that makes the whole call fail although the device has painted the interior.
  EXPECT_FALSE(Rectangle(hdc, 1, 1, 5, 5));
  ASSERT_EQ(m_device.Names(), std::vector<std::string>{"DrvFillPath"});
  EXPECT_EQ(m_device.calls[0].solid, 0x0000FFu);
  EXPECT_EQ(m_device.calls[0].dest.right, 4);  // the right edge is outside
  EXPECT_EQ(m_device.calls[0].flags, FP_ALTERNATEMODE);
  EXPECT_FALSE(DeleteObject(red));  // still selected
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(red));

  DeleteDC(m_hdc);
  EngDeleteSurface(m_surface);
  // Clears the earlier DrvFillPath entry so that the indexes below count only the clipped fills.
  m_device = PrintingDevice{};
  hdc = Open(kPrintingAllHooks);
  HRGN region = CreateRectRgn(0, 0, 10, 10);
  SelectClipRgn(hdc, region);
  EXPECT_TRUE(PatBlt(hdc, 5, 5, 10, 10, PATCOPY));   // partly inside: a rectangle clip
  EXPECT_TRUE(PatBlt(hdc, 2, 2, 3, 3, PATCOPY));     // inside: trivial
  EXPECT_TRUE(PatBlt(hdc, 50, 50, 3, 3, PATCOPY));   // outside: nothing drawn
  // The fill spans 5 to 15 and the region ends at 10, so the first call needs a clip. The third
  // lies wholly outside and never gets to the driver.
  ASSERT_EQ(m_device.Names(), (std::vector<std::string>{"DrvBitBlt", "DrvBitBlt"}));
  EXPECT_EQ(m_device.calls[0].clipKind, DC_RECT);
  EXPECT_EQ(m_device.calls[1].clipKind, DC_TRIVIAL);
  EXPECT_EQ(m_device.calls[0].rop, 0xF0F0u);
  DeleteObject(region);
}

// The ellipse has both a pen and a hatched brush and arrives as one combined call, the line as a
// stroke, and the bracketed triangle as a fill once FillPath is called.
TEST_F(PrintingTest, PensBrushesAndPathsReachTheStrokeAndFillHooks) {
  HDC hdc = Open(kPrintingAllHooks);
  HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 255));
  HPEN thin = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(hdc, wide);
  EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
  SelectObject(hdc, hatch);
  EXPECT_TRUE(Ellipse(hdc, 0, 0, 20, 10));
  SelectObject(hdc, thin);
  EXPECT_TRUE(MoveToEx(hdc, 1, 1, nullptr));
  EXPECT_TRUE(LineTo(hdc, 8, 9));
  // A path bracket draws nothing until it is filled.
  SelectObject(hdc, GetStockObject(NULL_PEN));
  EXPECT_TRUE(BeginPath(hdc));
  const POINT triangle[] = {{0, 0}, {10, 0}, {5, 7}};
  EXPECT_TRUE(Polygon(hdc, triangle, 3));
  EXPECT_FALSE(FillPath(hdc));  // still open
  EXPECT_TRUE(EndPath(hdc));
  // Set after the path is complete and still honoured: the fill mode is read when the path is
  // filled, not when it is built.
  SetPolyFillMode(hdc, WINDING);
  EXPECT_TRUE(FillPath(hdc));
  EXPECT_FALSE(FillPath(hdc));  // the path is used up

  ASSERT_EQ(m_device.Names(), (std::vector<std::string>{"DrvStrokeAndFillPath", "DrvStrokePath", "DrvFillPath"}));
  const PrintingCall& ellipse = m_device.calls[0];
  EXPECT_EQ(ellipse.rop, 0xFF0000u);  // the pen's colour, red in the low byte
  EXPECT_EQ(ellipse.solid, 0xFFFFFFFFu);
  ASSERT_EQ(ellipse.realized.size(), 64u);
  ULONG hatchIndex = 0, format = 0, colors[2] = {};
  std::memcpy(&hatchIndex, ellipse.realized.data(), 4);
  // The offsets 12 and 16 follow the layout written by PrintingRealizeBrush.
  std::memcpy(&format, ellipse.realized.data() + 12, 4);
  std::memcpy(colors, ellipse.realized.data() + 16, 8);
  EXPECT_EQ(hatchIndex, static_cast<ULONG>(HS_CROSS));
  EXPECT_EQ(format, BMF_1BPP);
  EXPECT_EQ(colors[0], 0xFFFFFFu);  // background
  EXPECT_EQ(colors[1], 0x0000FFu);  // the hatch
  EXPECT_EQ(ellipse.realized[32], 0x08);  // the cross's top row
  EXPECT_EQ(m_device.calls[1].flags, 0u);  // a thin pen: a cosmetic line
  EXPECT_EQ(m_device.calls[1].dest.right, 8);
  EXPECT_EQ(m_device.calls[2].flags, FP_WINDINGMODE);
  EXPECT_EQ(m_device.calls[2].dest.bottom, 7);
  SelectObject(hdc, oldPen);
  SelectObject(hdc, GetStockObject(WHITE_BRUSH));
  // These can be deleted only because the old pen and a stock brush were selected back in just
  // before.
  for (HGDIOBJ object : {HGDIOBJ(wide), HGDIOBJ(thin), HGDIOBJ(hatch)}) EXPECT_TRUE(DeleteObject(object));
  EXPECT_FALSE(DeleteObject(GetStockObject(BLACK_PEN)));
}

// A 32-bit DIB section of two pixels: transparent black, and opaque red
// (premultiplied, B G R A).
HBITMAP MakePrintingSection(HDC memory, BYTE alpha) {
  // The height of -1 makes the section top-down. In premultiplied form red equals its alpha, so an
  // alpha of 0x80 stores the second pixel as 00 00 80 80.
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  VOID* bits = nullptr;
  HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const BYTE pixels[8] = {0, 0, 0, 0, 0, 0, alpha, alpha};
  std::memcpy(bits, pixels, sizeof pixels);
  return section;
}

TEST_F(PrintingTest, AlphaAndTransparentBlitsGoToTheirHooksOrAreDrawnOverWhitePaper) {
  struct Case {
    const char* what;
    FLONG hooks;
    bool transparent;
    BYTE alpha;
    const char* expected;
    std::vector<ULONG> pixels;  // what reaches the copy, in device colours
    int destWidth = 2;          // the place of the two source pixels
  };
  // Over white paper each pixel depends on its source pixel alone: a place
  // larger than the source is worked at the source's size and stretched by
  // the device; a smaller one at its own.
  const Case cases[] = {
      {"alpha, hooked", kPrintingAllHooks, false, 0xFF, "DrvAlphaBlend", {}},
      {"alpha enlarged, drawn by GDI", HOOK_BITBLT | HOOK_STRETCHBLT, false, 0xFF, "DrvStretchBlt",
       {0xFFFFFF, 0x0000FF}, 6},
      {"transparent enlarged, drawn by GDI", HOOK_BITBLT | HOOK_STRETCHBLT, true, 0xFF, "DrvStretchBlt",
       {0xFFFFFF, 0x0000FF}, 6},
      {"alpha reduced, drawn by GDI", HOOK_BITBLT | HOOK_STRETCHBLT, false, 0xFF, "DrvBitBlt", {0xFFFFFF}, 1},
      {"alpha, drawn by GDI", HOOK_BITBLT, false, 0xFF, "DrvBitBlt", {0xFFFFFF, 0x0000FF}},
      {"half alpha, drawn by GDI", HOOK_COPYBITS, false, 0x80, "DrvCopyBits", {0xFFFFFF, 0x7F7FFF}},
      {"transparent, hooked", kPrintingAllHooks, true, 0xFF, "DrvTransparentBlt", {}},
      {"transparent, drawn by GDI", HOOK_BITBLT, true, 0xFF, "DrvBitBlt", {0xFFFFFF, 0x0000FF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_device = PrintingDevice{};
    HDC hdc = Open(c.hooks);
    HDC memory = CreateCompatibleDC(hdc);
    HBITMAP section = MakePrintingSection(memory, c.alpha);
    ASSERT_NE(section, nullptr);
    SelectObject(memory, section);
    BOOL drawn = FALSE;
    // The key colour is black, which matches the first source pixel, so the transparent cases
    // leave that place as paper just as the alpha ones do.
    if (c.transparent)
      drawn = GdiTransparentBlt(hdc, 3, 4, c.destWidth, 1, memory, 0, 0, 2, 1, RGB(0, 0, 0));
    else
      drawn = GdiAlphaBlend(hdc, 3, 4, c.destWidth, 1, memory, 0, 0, 2, 1,
                            BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
    EXPECT_TRUE(drawn);
    ASSERT_EQ(m_device.Names(), std::vector<std::string>{c.expected});
    EXPECT_EQ(m_device.calls[0].dest.left, 3);
    EXPECT_EQ(m_device.calls[0].dest.right, 3 + c.destWidth);
    // The source is still two pixels wide: GDI combined it with white at its own size and left the
    // enlargement to the device.
    if (std::string(c.expected) == "DrvStretchBlt") {
      EXPECT_EQ(m_device.calls[0].src.right - m_device.calls[0].src.left, 2);
    }
    // For half alpha, white contributes 0xFF * 127 / 255 = 0x7F to each channel and the source
    // adds 0x80 to red, giving 0x7F7FFF with red in the low byte.
    EXPECT_EQ(m_device.calls[0].pixels, c.pixels);
    if (std::string(c.expected) == "DrvTransparentBlt") {
      EXPECT_EQ(m_device.calls[0].solid, 0u);
    }
    // The memory context goes first, since a bitmap still selected into a context cannot be
    // deleted.
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(section));
    DeleteDC(m_hdc);
    m_hdc = nullptr;
    EngDeleteSurface(m_surface);
    m_surface = nullptr;
  }
}

TEST(PrintingEngineBlend, BlendsAndTransparentCopiesOnAnEngineBitmap) {
  // One row of four 32-bit source pixels (0xAARRGGBB), over a grey 24-bit
  // destination; no translation, so values pass as they are.
  const ULONG source[4] = {0x00000000, 0x7F7F0000, 0x80800000, 0xFFFFFFFF};
  // The bitmap uses the array itself as its pixels, with a stride of 16 bytes for four 32-bit
  // values, so the array must outlive it. The destination passes no bits and lets the engine
  // allocate them.
  HBITMAP srcBitmap = EngCreateBitmap(SIZEL{4, 1}, 16, BMF_32BPP, BMF_TOPDOWN, const_cast<ULONG*>(source));
  HBITMAP dstBitmap = EngCreateBitmap(SIZEL{4, 1}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(srcBitmap));
  SURFOBJ* dst = EngLockSurface(reinterpret_cast<HSURF>(dstBitmap));
  RECTL whole{0, 0, 4, 1};
  auto pixel = [dst](int x) {
    ULONG value = 0;
    std::memcpy(&value, static_cast<BYTE*>(dst->pvScan0) + 3 * x, 3);
    return value;
  };
  EngEraseSurface(dst, &whole, 0x404040);
  BLENDOBJ perPixel{{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}};
  ASSERT_TRUE(EngAlphaBlend(dst, src, nullptr, nullptr, &whole, &whole, &perPixel));
  EXPECT_EQ(pixel(0), 0x404040u);  // transparent
  EXPECT_EQ(pixel(1), 0x9F2020u);  // 0x7F + 0x40 * (1 - 0x7F/255)
  // Red is 0x80 + 0x40 * 127 / 255, about 128 + 32 = 160, or 0xA0; the other channels keep just
  // the 0x20 from the grey.
  EXPECT_EQ(pixel(2), 0xA02020u);
  EXPECT_EQ(pixel(3), 0xFFFFFFu);  // opaque

  // Repainting the grey is needed because blending reads the destination, and the first result
  // would otherwise carry into the second.
  EngEraseSurface(dst, &whole, 0x404040);
  // With AlphaFormat 0 the source's alpha byte is ignored and the constant 128 applies throughout:
  // black leaves 0x40 * 127 / 255, about 0x20, and white gives 0x80 + 0x20 = 0xA0.
  BLENDOBJ half{{AC_SRC_OVER, 0, 128, 0}};
  ASSERT_TRUE(EngAlphaBlend(dst, src, nullptr, nullptr, &whole, &whole, &half));
  EXPECT_EQ(pixel(0), 0x202020u);
  EXPECT_EQ(pixel(3), 0xA0A0A0u);

  EngEraseSurface(dst, &whole, 0x404040);
  ASSERT_TRUE(EngTransparentBlt(dst, src, nullptr, nullptr, &whole, &whole, 0x7F0000, 0));
  EXPECT_EQ(pixel(1), 0x404040u);  // the transparent colour, alpha aside
  EXPECT_EQ(pixel(2), 0x800000u);
  // A source rectangle five pixels wide reaches past the four-pixel bitmap, and the call is
  // refused rather than cut to fit.
  RECTL outside{0, 0, 5, 1};
  EXPECT_FALSE(EngTransparentBlt(dst, src, nullptr, nullptr, &whole, &outside, 0, 0));
  EngDeleteSurface(reinterpret_cast<HSURF>(srcBitmap));
  EngDeleteSurface(reinterpret_cast<HSURF>(dstBitmap));
}

}  // namespace
