// The engine context's life: enable, the GDIINFO and DEVINFO it answers,
// reset and free. Everything the context allocates comes from its private
// heap, so one HeapDestroy frees it; only the driver files, the paper
// records and the font-substitution table have free calls of their own.

#include "render/engine/EngineContext.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "pf/ddm/PropertyIds.h"
#include "render/base/EngineLocks.h"
#include "render/base/EngineUtil.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PropertyStore.h"
#include "render/base/TraceLog.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/bridge/PdevView.h"
#include "render/ddd/DddRecord.h"
#include "render/ddd/DrvFiles.h"
#include "render/engine/DeviceFonts.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobControl.h"
#include "render/engine/JobInfo.h"
#include "render/output/sequence/SeqTables.h"

namespace Otrender {
namespace {

using Otpf::kPropColor;
using Otpf::kPropColorMode;
using Otpf::kPropCopies;
using Otpf::kPropCopyCountLocked;
using Otpf::kPropPdlVersion;
using Otpf::kPropResolutionX;
using Otpf::kPropScale;

constexpr SIZE_T kHeapInitialSize = 8192;
constexpr DWORD kDmScale = 0x10;
constexpr ULONG kGdiInfoVersion = 0x400;
constexpr ULONG kTextCaps = 0x19F7;
constexpr DWORD kEscapeDefaultVersion = 0x01010101;
constexpr FLONG kGraphicsCaps = 0x211F;
constexpr FLONG kGraphicsCapsNoHalftoneText = 0x11F;

// Pixels of a length in tenths of a millimetre, or millimetres times 100
// over the scale, both with the engine's rounding.
ULONG DivideRounded(int64_t numerator, int64_t divisor) {
  // A zero or negative divisor answers 0 instead of dividing.
  if (divisor <= 0) return 0;
  const int64_t quotient = numerator / divisor;
  // The first decimal of the remainder decides, so a half or more rounds up: 209600 over 1000
  // leaves 600, which gives 6 and so 210, while 209400 gives 4 and stays at 209.
  return static_cast<ULONG>(quotient + ((numerator % divisor) * 10 / divisor > 4 ? 1 : 0));
}

// The halftone pattern size by resolution: the first row whose resolution
// the device reaches.
struct PatternRow {
  DWORD resolution;
  ULONG size;
};
// Rows must stay in falling order of resolution, since the first match wins. A 600 dpi device
// passes over the rows down to 900 and takes 7 from the 400 row. The closing 0 row matches
// whatever is left.
constexpr PatternRow kPatternSizes[] = {{2400, 15}, {1800, 13}, {1200, 11}, {900, 9}, {400, 7}, {180, 5}, {0, 3}};

ULONG PatternSizeFor(DWORD resolution) {
  for (const PatternRow& row : kPatternSizes)
    if (resolution >= row.resolution) return row.size;
  return 3;
}

// The device's colours as GDI's colour-matching expects a printer's.
constexpr COLORINFO kDeviceColors = {{6380, 3350, 0},  {2345, 6075, 0}, {1410, 932, 0},  {2000, 2450, 0},
                                     {5210, 2100, 0},  {4750, 5100, 0}, {3127, 3290, 0}, 12500,
                                     12500,            12500,           585,             120,
                                     0,                0,               0,               10000};

// Percent, and above zero in every case: without the scale bit in the devmode fields, or with a
// value of zero or less, it is 100. Callers can therefore divide by it.
DWORD Scale(EnginePdev* context) {
  if ((PropGetDmFields(context) & kDmScale) == 0) return 100;
  const SHORT scale = PropGetShort(context, kPropScale);
  return scale > 0 ? static_cast<DWORD>(scale) : 100;
}

// Clearing the pointer lets a record be freed early or handed to another context without a second
// free when the context itself goes.
void FreePaper(PaperInfo& paper) {
  if (paper.record != nullptr) DddFreeRecord(&paper.record, 10);
  paper.record = nullptr;
}

// A new context in a heap of its own, with the handles it is made for and
// its device-data files; null when any of it cannot be had.
EnginePdev* MakeContext(HANDLE engine, HANDLE printer, PdevView* pdev) {
  // A maximum size of 0 makes the heap growable; 8192 is only what is committed at the start.
  HANDLE heap = HeapCreate(0, kHeapInitialSize, 0);
  if (heap == nullptr) return nullptr;
  void* block = HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(EnginePdev));
  if (block == nullptr) {
    HeapDestroy(heap);
    return nullptr;
  }
  // The object is built in place inside its own heap, so it is never deleted: whoever ends it runs
  // the destructor by hand and then destroys the heap.
  auto* context = new (block) EnginePdev;
  context->heap = heap;
  context->engine = engine;
  context->printer = printer;
  context->pdev = pdev;
  if (!EngineOutput::Attach(context)) {
    context->~EnginePdev();
    HeapDestroy(heap);
    return nullptr;
  }
  return context;
}

// Both users of MakeContext call this next, because MakeContext itself leaves the files unopened.
// The lock covers only the open. On failure the context's file fields are not touched.
bool OpenDriverFiles(EnginePdev* context) {
  LockEnter(kLockDeviceData);
  DrvFiles* files = DrvFilesOpen(context->printer);
  LockLeave(kLockDeviceData);
  if (files == nullptr) return false;
  context->driverFiles = files;
  // These two are borrowed from the opened files and go with them; they are never freed on their
  // own.
  context->ddd = files->ddd;
  context->cdd = files->cdd;
  return true;
}

}  // namespace

// PdevInitDevmode writes both signatures and PdevFreeContext clears them, so a context counts as
// valid only between those two calls.
bool PdevIsValid(const EnginePdev* context) {
  return context != nullptr && context->signature == kEngineSignature && context->signatureCopy == kEngineSignature;
}

// An invalid context counts as closed too. After a reset that moved a started job, the old context
// answers true here, having lost its stream and gained the closed flag.
bool PdevOutputClosed(const EnginePdev* context) {
  return !PdevIsValid(context) || context->stream == nullptr || (context->stateFlags & kStateOutputClosed) != 0;
}

HPALETTE PdevPalette(const EnginePdev* context) { return PdevIsValid(context) ? context->palette : nullptr; }

void PdevResetPropertyCache(EnginePdev* context) {
  if (PdevIsValid(context)) PropLoadCache(context, FALSE);
}

// Needs the driver files already open. On failure it releases nothing; the caller cleans up with
// PdevFreeContext, which copes with a half-filled context.
int PdevInitDevmode(EnginePdev* context) {
  context->stateFlags = 0;
  context->signature = kEngineSignature;
  context->signatureCopy = kEngineSignature;
  BYTE kind = 0;
  // This reader answers 0 for success, unlike the functions here. A failure is tolerated at this
  // point, but PdevInitEscapeState repeats the read and then fails the enable.
  if (UtilGetColorDeviceKind(context, &kind) == 0) context->colorDeviceKind = kind;
  // The cache is loaded before the property reads below, which supply the copies, the resolution
  // and the scale.
  PropLoadCache(context, TRUE);
  // The buffer comes from the private heap, so no path frees it separately.
  context->workBuffer = static_cast<BYTE*>(HeapAlloc(context->heap, HEAP_ZERO_MEMORY, kEngineWorkBufferSize));
  if (context->workBuffer == nullptr || context->driverFiles == nullptr || !PdevInitPaper(context)) return 0;
  context->copies = static_cast<WORD>(PropGetShort(context, kPropCopies));
  // The font-substitution table comes with the device fonts; until then the
  // context has none.
  context->fontSubTable = nullptr;
  context->constant256 = 256;
  const SHORT quality = PropGetShort(context, kPropResolutionX);
  // The logical resolution shrinks with the scale: 600 dpi at 50 percent gives 300. A quality of
  // zero or less gives 0.
  context->resolution = quality > 0 ? static_cast<DWORD>(quality) * Scale(context) / 100 : 0;
  context->directFax = UtilGetDeviceKind(context) == 2 ? 1 : 0;
  return 1;
}

int PdevInitEscapeState(EnginePdev* context) {
  BYTE kind = 0;
  if (UtilGetColorDeviceKind(context, &kind) != 0) return 0;
  EscapeState& state = context->escape;
  // The reset has to come before the -1 values further down, which it would otherwise wipe out.
  state = EscapeState{};
  state.gateOpen = 0;
  if (PropNumber(context, 1332, kPropNumber) != 0) {
    const uint64_t version = PropGet(context, kPropPdlVersion, kPropDword, 4);
    // 0xFFFFFFFF is tested apart because the upper limit would otherwise turn it into the highest
    // version; it goes to the lowest instead. Other values are clamped between the two limits.
    state.pdlVersion = version == 0xFFFFFFFFu || version < kPdlLowest
                           ? kPdlLowest
                           : static_cast<DWORD>(std::min<uint64_t>(version, kPdlHighest));
  } else {
    state.pdlVersion = kEscapeDefaultVersion;
  }
  state.duplexOption = static_cast<DWORD>(PropNumber(context, 4103, kPropNumber));
  state.colorDevice = kind == kColorDeviceColor ? 1 : 0;
  std::fill(std::begin(state.layoutRequests), std::end(state.layoutRequests), -1);
  state.pageColor = -1;
  state.pageColorControl = 0;
  state.layoutApplied = 0;
  return 1;
}

// Needs PdevInitDevmode first, as it reads the context's resolution. It also sets up the escape
// state, and the caller's block is written only once everything has succeeded.
int PaperFillGdiInfo(EnginePdev* context, const PaperMargins* margins, ULONG size, GDIINFO* gdiInfo) {
  PageGeometryTenths g;
  if (!PaperComputeGeometry(context, margins, &g)) return 0;
  // A negative quality is cut to 0 here; converted to unsigned, it would otherwise select the
  // largest halftone pattern.
  const auto resolution = static_cast<int64_t>(std::max<SHORT>(PropGetShort(context, kPropResolutionX), 0));
  const bool color = PropGetShort(context, kPropColor) == DMCOLOR_COLOR;
  const int64_t scale = Scale(context);
  GDIINFO info{};
  info.ulVersion = kGdiInfoVersion;
  info.ulTechnology = DT_RASPRINTER;
  // The size in millimetres grows as the scale shrinks, while the pixel counts stay unscaled. A
  // printable width of 2100 tenths at 600 dpi and 50 percent gives 420 mm and 4961 pixels, which
  // agrees with the 300 dpi reported as the logical resolution.
  info.ulHorzSize = DivideRounded(int64_t{g.printableWidth} * 100, scale * 10);
  info.ulVertSize = DivideRounded(int64_t{g.printableLength} * 100, scale * 10);
  info.ulHorzRes = static_cast<ULONG>(PaperTenthsToPixels(g.printableWidth, resolution));
  info.ulVertRes = static_cast<ULONG>(PaperTenthsToPixels(g.printableLength, resolution));
  info.cBitsPixel = color ? 24 : 1;
  info.cPlanes = 1;
  info.ulNumColors = color ? (PropNumber(context, 464, kPropWord) == 1 ? 0xFFFFFF : 16) : 2;
  info.flRaster = 0;
  info.ulLogPixelsX = context->resolution;
  info.ulLogPixelsY = context->resolution;
  info.flTextCaps = kTextCaps;
  info.ulAspectX = static_cast<ULONG>(resolution);
  info.ulAspectY = static_cast<ULONG>(resolution);
  // The diagonal is the resolution times the square root of two, cut to a whole number: 600 gives
  // 848.
  info.ulAspectXY = static_cast<ULONG>(resolution * 1414 / 1000);
  info.xStyleStep = 1;
  info.yStyleStep = 1;
  info.denStyleStep = static_cast<LONG>(resolution / 25);
  info.ptlPhysOffset = {PaperTenthsToPixels(g.offsetX, resolution), PaperTenthsToPixels(g.offsetY, resolution)};
  info.szlPhysSize = {PaperTenthsToPixels(g.paperWidth, resolution), PaperTenthsToPixels(g.paperLength, resolution)};
  info.ulNumPalReg = 0;
  info.ciDevice = kDeviceColors;
  info.ulDevicePelsDPI = 0;
  info.ulPrimaryOrder = 0;
  info.ulHTPatternSize = PatternSizeFor(static_cast<DWORD>(resolution));
  // The condition groups as colour and mode together, so a monochrome job gets 0 without the
  // colour mode being read.
  info.ulHTOutputFormat = color && PropNumber(context, kPropColorMode, kPropWord) != 1 ? 2 : 0;
  info.flHTFlags = 2;
  // A colour kind that cannot be read leaves GDI without a device: the
  // enable fails rather than answer an unfilled block.
  if (!PdevInitEscapeState(context)) return 0;
  // A caller with a shorter structure gets only the leading part, and one with a longer structure
  // keeps its extra bytes unchanged.
  std::memcpy(gdiInfo, &info, std::min<ULONG>(size, sizeof info));
  return 1;
}

int PdevInitDevInfo(EnginePdev* context, ULONG size, DEVINFO* devInfo) {
  DEVINFO info{};
  info.flGraphicsCaps =
      PropNumber(context, kPropCopyCountLocked, kPropNumber) != 0 ? kGraphicsCapsNoHalftoneText : kGraphicsCaps;
  // The resident fonts; without any the default fonts stay empty and the
  // count is 0. The default font is property 384's, else the first.
  info.cFonts = FontLoadDeviceFonts(context) ? context->fonts->count : 0;
  // The default font is filled in only when the count is not 0, so the font list is known to exist
  // by then.
  if (info.cFonts != 0) FontFillDefaultLogFont(context, &info);
  info.iDitherFormat = BMF_24BPP;
  info.cxDither = 0;
  info.cyDither = 0;
  // Dropping an earlier palette first keeps a repeated call from leaking it.
  if (context->palette != nullptr) EngDeletePalette(context->palette);
  context->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
  if (context->palette == nullptr) return 0;
  // GDI gets the same handle the context keeps. PdevFreeContext does not delete it, so that is
  // left to the code that ends the context.
  info.hpalDefault = context->palette;
  std::memcpy(devInfo, &info, std::min<ULONG>(size, sizeof info));
  return 1;
}

// Accepts null and contexts whose setup stopped partway. The job is closed first, while its
// output, files and job information still exist.
void PdevFreeContext(EnginePdev* context) {
  if (context == nullptr) return;
  // A job the core never ended gives back its stream and writer here.
  if (PdevIsValid(context)) JobCloseOutput(context);
  EngineOutput::Detach(context);
  // This table is a global allocation outside the private heap, so destroying the heap would not
  // release it.
  if (context->fontSubTable != nullptr) GlobalFree(context->fontSubTable);
  context->fontSubTable = nullptr;
  if (context->driverFiles != nullptr) DrvFilesClose(context->driverFiles);
  context->driverFiles = nullptr;
  context->ddd = context->cdd = nullptr;
  FreePaper(context->outputPaper);
  FreePaper(context->inputPaper);
  JobInfoRelease(context);
  FontFreeDeviceFonts(context);
  context->signature = context->signatureCopy = 0;
  // The handle is copied out because the context lives inside this heap and cannot be read once
  // the destructor has run.
  HANDLE heap = context->heap;
  context->~EnginePdev();
  HeapDestroy(heap);
}

// The devmode, log address and printer name are accepted but not read; the print view and the
// property readers supply the settings.
EnginePdev* DrvEnablePDEV(DEVMODEW*, PWSTR, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                          GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HANDLE engine, PWSTR, HANDLE printer,
                          PdevView* pdev) {
  if (gdiInfo == nullptr || devInfo == nullptr || engine == nullptr || printer == nullptr) return nullptr;
  EnginePdev* context = MakeContext(engine, printer, pdev);
  if (context == nullptr) return nullptr;
  UtilLoadResourceModule(context);
  context->hasMargins = DmGetSpecifiedMargins(pdev, &context->margins) ? 1 : 0;
  context->outputColorOffered = DmHasOutputColor(printer) ? 1 : 0;
  if (!OpenDriverFiles(context)) {
    // The module is released through the context, so this must come before the context is freed.
    UtilFreeResourceModule(context);
    PdevFreeContext(context);
    return nullptr;
  }
  context->writer = nullptr;
  context->colorSetup = nullptr;
  // The order matters: the first step signs the context, loads the properties and sets the
  // resolution that the second reports. If the last step fails, the caller's GDIINFO has already
  // been written although the answer is null.
  if (!PdevInitDevmode(context) ||
      !PaperFillGdiInfo(context, context->hasMargins ? &context->margins : nullptr, gdiInfoSize, gdiInfo) ||
      !PdevInitDevInfo(context, devInfoSize, devInfo)) {
    // The palette handle is read from the context, so it is deleted before the context goes.
    if (context->palette != nullptr) EngDeletePalette(context->palette);
    UtilFreeResourceModule(context);
    PdevFreeContext(context);
    return nullptr;
  }
  // No pattern surfaces are made; the caller's slots are just set to null.
  if (patterns != nullptr) std::fill(patterns, patterns + patternCount, nullptr);
  TraceDumpDevmode(0x10000, W("<OUTPUT DEVMODE>"), context);
  return context;
}

// Builds a short-lived context only to measure the page, without fonts, palette or resource
// module. The three outputs are optional and stay unchanged on failure.
int GetSurfaceSize(HANDLE engine, HANDLE printer, PdevView* pdev, LONG* printableWidth, LONG* printableHeight,
                   SIZEL* paper) {
  if (engine == nullptr || printer == nullptr || pdev == nullptr) return 0;
  EnginePdev* context = MakeContext(engine, printer, pdev);
  if (context == nullptr) return 0;
  context->hasMargins = DmGetSpecifiedMargins(pdev, &context->margins) ? 1 : 0;
  context->outputColorOffered = DmHasOutputColor(printer) ? 1 : 0;
  PageGeometryTenths g;
  const bool made = OpenDriverFiles(context) && PdevInitDevmode(context) &&
                    PaperComputeGeometry(context, context->hasMargins ? &context->margins : nullptr, &g);
  if (made) {
    // Pixels use the unscaled resolution, as in PaperFillGdiInfo, so both report the same page.
    const int64_t resolution = std::max<SHORT>(PropGetShort(context, kPropResolutionX), 0);
    if (printableWidth != nullptr) *printableWidth = PaperTenthsToPixels(g.printableWidth, resolution);
    if (printableHeight != nullptr) *printableHeight = PaperTenthsToPixels(g.printableLength, resolution);
    if (paper != nullptr)
      *paper = {PaperTenthsToPixels(g.paperWidth, resolution), PaperTenthsToPixels(g.paperLength, resolution)};
  }
  // Runs on success and failure alike, since the context may be only partly set up.
  PdevFreeContext(context);
  return made ? 1 : 0;
}

// With no document started, only the snapshot is carried over. Otherwise the running job moves,
// and the refusals come before the first assignment so that neither context is left half changed.
BOOL DrvResetPDEV(EnginePdev* oldContext, EnginePdev* newContext) {
  if (!PdevIsValid(oldContext) || !PdevIsValid(newContext)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((oldContext->stateFlags & kStateDocumentStarted) != 0) {
    // A job that was aborted, or whose new page already started, cannot be
    // moved; it stays whole with the old context.
    if ((oldContext->pageState.flags & kSeqAborted) != 0 || (newContext->pageState.flags & kSeqAborted) != 0 ||
        (newContext->pageState.flags & kSeqPageStarted) != 0)
      return 0;
    newContext->jobId = oldContext->jobId;
    newContext->settings = oldContext->settings;
    newContext->layout = oldContext->layout;
    // This replaces the new context's own page state, so later tests and changes of its flags work
    // on the old job's values.
    newContext->pageState = oldContext->pageState;
    newContext->stream = oldContext->stream;
    // Stream, writer, colour setup and job information change owner: the old pointer is cleared
    // after each copy, so freeing the old context does not end the job that moved.
    oldContext->stream = nullptr;
    newContext->escape = oldContext->escape;
    newContext->writer = oldContext->writer;
    oldContext->writer = nullptr;
    newContext->colorSetup = oldContext->colorSetup;
    oldContext->colorSetup = nullptr;
    newContext->jobInfo = oldContext->jobInfo;
    oldContext->jobInfo = nullptr;
    newContext->summaryFacts = oldContext->summaryFacts;
    if (newContext->output != nullptr && oldContext->output != nullptr)
      newContext->output->TakeJobFrom(*oldContext->output);
    // The old output paper is kept only if the output is open, the job has begun and the old store
    // flags are 0; otherwise the new context keeps the paper it set up itself.
    if ((newContext->pageState.flags & (kSeqOutputOpen | kSeqJobBegun)) == (kSeqOutputOpen | kSeqJobBegun) &&
        oldContext->pageState.storeFlags == 0) {
      FreePaper(newContext->outputPaper);
      newContext->outputPaper = oldContext->outputPaper;
      // The record now belongs to the new context; clearing it here prevents a double free.
      oldContext->outputPaper.record = nullptr;
    }
    // The new context keeps its own flags and inherits just the two that say how far the job has
    // got.
    newContext->stateFlags |= kStateTakenOver | (oldContext->stateFlags & (kStateDocumentStarted | kStateJobBegun));
    oldContext->stateFlags |= kStateOutputClosed;
    newContext->colorDeviceKind = oldContext->colorDeviceKind;
    // Set after the page state was copied, which would have overwritten it.
    newContext->pageState.flags |= kSeqPaperChanged;
  }
  newContext->snapshot = oldContext->snapshot;
  TraceDumpDevmode(0x20000, W("<OLD DEVMODE>"), oldContext);
  TraceDumpDevmode(0x20000, W("<NEW DEVMODE>"), newContext);
  return 1;
}

}  // namespace Otrender
