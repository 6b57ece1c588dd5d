// The engine's escapes over the engine context. Inputs and outputs come
// from applications: every read and write stays inside the sizes the caller
// gave, and a request that fails answers before it changes anything.

#include "render/engine/Escapes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>

#include "pf/common/LittleEndian.h"
#include "pf/ddm/DeviceModelMgrDdm.h"
#include "pf/ddm/PropertyIds.h"
#include "render/base/PropertyStore.h"
#include "render/base/TraceLog.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/bridge/PdevView.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobControl.h"
#include "render/engine/JobOptions.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/store/PageStore.h"
#include "render/output/vector/EmbeddedImage.h"

namespace Otrender {

// Answers GDI escape calls on a rendering surface: EscDispatch normalises the buffers, reads the
// code and passes it to Answer, which either reports support or runs the matching handler. The
// handlers share the context's EscapeState, and longer data sits in the output object's EscBlocks.
// The PESC_* handlers other than the gate itself depend on EscPrivateGate having opened the gate,
// at least to report support. Layout and page colour requests are only recorded there;
// JobApplyLayoutRecord later writes them into the job's properties, once. EscNameTable also
// decides which RZLESC_* codes are known, so a new one needs a row here.
const EscNameRow kEscNameTable[kEscNameRows] = {
    {20, u"GETTECHNOLOGY"},
    {4209, u"PESC_PRIVATEGATE"},
    {4210, u"PESC_DIRECT_BLT"},
    {4211, u"PESC_SET_PAGE_COLORMODE"},
    {4212, u"PESC_LAYOUT"},
    {4216, u"PESC_SWB_INTERACTION"},
    {4224, u"PESC_JOBOWNER"},
    {4225, u"PESC_ACCOUNTID"},
    {4226, u"PESC_JOBOWNERPASSWORD"},
    {4227, u"PESC_BILLINGID"},
    {4228, u"PESC_BILLINGIDPASSWORD"},
    {4229, u"PESC_LOGINNAME"},
    {4230, u"PESC_DOCNAME"},
    {17, u"SETCOPYCOUNT"},
    {0x5001, u"RZLESC_GETPAGEINFO"},
    {0x5003, u"RZLESC_GETSETSTAMPMODE"},
    {0x5004, u"RZLESC_SETPAPEROFFSET"},
    {0x5006, u"RZLESC_GETHEADERFOOTER"},
    {0x5007, u"RZLESC_SETHEADERFOOTER"},
    {0x5008, u"RZLESC_GETSETHEADERMODE"},
    {0x500D, u"RZLESC_GETHEADERFOOTERPAGENUM"},
    {0x5028, u"RZLESC_GETPESC_STATUS"},
    {0x5029, u"RZLESC_SETPESC_STATUS"},
    {0x502B, u"RZLESC_DISABLEFORMFILE"},
    {0x502E, u"RZLESC_GET_SWBDATA"},
    {0x5033, u"RZLESC_SET_JOBOWNERINFO"},
    {0x5034, u"RZLESC_GET_JOBOWNERINFO"},
    {0x5044, u"RZLESC_GETSETCALLSTARTPAGE"},
    {0x5043, u"RZLESC_GET_JOBID"},
    {19, u"PASSTHROUGH"},
};

// A linear search that returns a pointer into the static table, or null for an unknown code.
// EscDispatch uses it to trace the name, IsRzlEscape to tell whether an escape exists.
const EscNameRow* EscFindName(DWORD code) {
  for (const EscNameRow& row : kEscNameTable)
    if (row.code == code) return &row;
  return nullptr;
}

namespace {

constexpr DWORD kTechnologyAnswer = 4209;
// Returned when an application asks whether SETCOPYCOUNT is supported. The limit applied to a real
// request comes from the device's Copies option instead.
constexpr ULONG kCopyCountSupport = 999;
using Otpf::kPropColorMode;
using Otpf::kPropCopies;
using Otpf::kPropCopyCountLocked;
using Otpf::kPropDuplex;
using Otpf::kPropFields;
using Otpf::kPropImageOrder;
using Otpf::kPropLayoutKind;
using Otpf::kPropNupOrientation;
using Otpf::kPropPagesPerSheet;
using Otpf::kPropPassThrough;
using Otpf::kPropPosterLayout;
using Otpf::kPropResolutionX;
constexpr DWORD kPrivateGateSignature = 0x4F545045;
constexpr WORD kGateOpen = 1, kGateClose = 2, kGateToken = 3, kGateSignature = 25989;
constexpr uint16_t kTokenPageColor = 4355;
constexpr uint16_t kClipResetOperator = 0x4152;
constexpr size_t kPasswordMaxBytes = 12;
// With the four-byte length in front, the largest accepted input is 65536 bytes.
constexpr uint32_t kSwbDataMax = 65532;
// Transfer ids run from 1 to this value and then start again at 1. Zero is kept out of the cycle
// because a chunk with id 0 asks for a new transfer.
constexpr WORD kTransferIdLast = 16383;
// Counted from the start of the image record inside the block, not from the block itself.
constexpr uint32_t kDirectRopOffset = 28;

using Otpf::ReadLe16;
using Otpf::ReadLe32;
using Otpf::WriteLe16;
using Otpf::WriteLe32;

// Carries a signed result code through the unsigned return type with its bits unchanged, so a
// negative code becomes a large ULONG.
ULONG Answer(LONG value) { return static_cast<ULONG>(value); }

// Reads a numeric property and turns the all-ones answer into 0. Callers therefore cannot tell
// such a property from one that really holds 0, and they treat both alike.
uint64_t PropNumberOf(EnginePdev* context, WORD id) {
  const uint64_t value = PropGet(context, id, kPropNumber, 4);
  return value == 0xFFFFFFFFu ? 0 : value;
}

// The text fits its field with its terminator: a field of `size` bytes holds
// a NUL among them.
bool TerminatedIn(const BYTE* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

// A device whose type cannot be read counts as no printer, which gives the longer fallback sizes
// for the billing id and document name in EscAccountingText.
bool IsPrinterDevice(EnginePdev* context) {
  char kind[64] = {};
  return DmGetFeatureValue(context->pdev, "pfsst_DeviceType", sizeof kind, kind) != 0 &&
         std::strcmp(kind, "Printer") == 0;
}

// The field size of an accounting text from its PJL token's length, else
// the fallback.
size_t TokenFieldSize(EnginePdev* context, const char* token, INT32 limit, size_t fallback) {
  // A usable length lies between 1 and the limit, and one byte is added for the terminator: a
  // token length of 32 gives a field of 33. The limit matters because EscAccountingText clears and
  // fills this many bytes in the job owner block. The fallback already counts the terminator.
  INT32 length = 0;
  if (DmGetPjlTokenMaxLength(context->pdev, token, &length) != 0 && length >= 1 && length <= limit)
    return static_cast<size_t>(length) + 1;
  return fallback;
}

// With the gate closed nothing passes. PESC_SWB_INTERACTION then needs no token, while the other
// escapes need a token definition whose number is the escape code plus 144: 4211 + 144 = 4355, the
// same value as kTokenPageColor. Renumbering an escape would break this link.
bool GateAllows(EnginePdev* context, ULONG code) {
  if (context->escape.gateOpen == 0) return false;
  if (code == PESC_SWB_INTERACTION) return true;
  return JobOptFindTokenDef(context, static_cast<uint16_t>(code + 144), nullptr) == 0;
}

// Copies the text into a string of its own, so the caller holds no pointer into the property
// store. A missing output object and a missing text both give an empty string.
WString DeviceText(EnginePdev* context, WORD id) {
  EngineOutput* out = EngineOutput::Of(context);
  const WCHAR* text = out != nullptr ? out->PropGetString(id) : nullptr;
  return text != nullptr ? WString(text) : WString();
}

// Item 2 of the header and footer in accounting set-ups: the device's user
// text replaces the application's.
WString HeaderUserText(EnginePdev* context) {
  // An empty result means that no device text applies and the application's own text is stored.
  char capability[32] = {};
  const bool wkt = DmGetKeyword(context->pdev, "*CapSupport_WKT:", sizeof capability, capability) != 0 &&
                   std::strcmp(capability, "True") == 0;
  // Property 5163 selects between two pairs, 5127 with text 5121 and 5178 with text 5150. The
  // selection is reversed between the two branches: when it is 1, the WKT branch looks at 5127 and
  // the other at 5178. The branches cannot simply be merged.
  const bool second = PropNumberOf(context, 5163) == 1;
  if (wkt) {
    // This test comes first, so text 5174 wins over the pair below when both conditions hold.
    if (PropNumberOf(context, second ? 5164 : 5165) == 1) return DeviceText(context, 5174);
    if (PropNumberOf(context, second ? 5127 : 5178) == 7) return DeviceText(context, second ? 5121 : 5150);
    return WString();
  }
  if (PropNumberOf(context, second ? 5178 : 5127) == 7) return DeviceText(context, second ? 5150 : 5121);
  return WString();
}

bool AnyByteSet(const BYTE* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != 0) return true;
  return false;
}

// 18432 units make as many pixels as the resolution: 18432 at 600 gives 600, and 9216 gives 300.
// The product is formed in 64 bits because 4,000,000 units at 600 would already exceed a LONG. The
// division drops the fraction.
LONG PixelsOf(LONG units, DWORD resolution) {
  return static_cast<LONG>(static_cast<int64_t>(units) * resolution / 18432);
}

}  // namespace

WORD HeaderFooterPageNumber(const EnginePdev* context) {
  // The headers and footers are drawn before their page ends: its number
  // is one more than the pages already ended.
  const WORD ended = context->pageState.printedPages;
  // The count stays at 0xFFFF at the top, since adding one there would wrap the WORD to page 0.
  return ended == 0xFFFF ? ended : static_cast<WORD>(ended + 1);
}

// Replaces the block with a copy. Because Clear runs first, the source must not point into this
// same object. Resizing from an empty vector also means that growth never moves old contents and
// leaves an unwiped copy behind.
bool WipedBytes::Assign(const void* bytes, size_t size) {
  Clear();
  try {
    m_bytes.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // An empty vector's data pointer may be null, so a copy of zero bytes is skipped. The block
  // still counts as present, which lets callers tell empty data from none.
  if (size != 0) std::memcpy(m_bytes.data(), bytes, size);
  m_present = true;
  return true;
}

void WipedBytes::Clear() {
  // SecureZeroMemory is used because the compiler may drop a plain memset on memory that is about
  // to be released.
  if (!m_bytes.empty()) SecureZeroMemory(m_bytes.data(), m_bytes.size());
  // Swapping with a temporary gives the allocation back at once, whereas vector::clear would keep
  // the capacity.
  std::vector<BYTE>().swap(m_bytes);
  m_present = false;
}

// Limits the requested count, reports the count that will be used and stores it as the copies
// property. With a device maximum of 99, a request for 150 stores and reports 99; a request for 0
// stores 1.
ULONG EscSetCopyCount(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  if (context == nullptr || in == nullptr || cjIn < 4) return kEscFailed;
  // Read as signed, so 0xFFFFFFFF becomes -1 and ends as one copy instead of a huge count.
  LONG copies = static_cast<LONG>(ReadLe32(in));
  char maximum[32] = {};
  if (DmGetOptionKeyword(context->pdev, "Copies", "*MaxValue:", sizeof maximum, maximum) != 0) {
    const LONG limit = std::atoi(maximum);
    // atoi gives 0 for text without a number, and that is taken as no limit rather than as a
    // maximum of zero.
    if (limit != 0) copies = std::min(copies, limit);
  }
  if (copies <= 0) copies = 1;
  if (out != nullptr && cjOut >= 4) WriteLe32(out, static_cast<DWORD>(copies));
  const DWORD value = static_cast<DWORD>(copies);
  PropSetValue(kPropCopies, context, &value);
  return 1;
}

// Fills eleven four-byte values, hence the exact size of 44: three flags, the input paper's
// rectangle and the output paper's rectangle. Outside an open page it succeeds with all of them
// zero. Calls for side 0 advance the page counters, so asking twice for one page changes later
// answers; calls for another side only read them.
ULONG EscGetPageInfo(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  if (out == nullptr || cjOut != 44) return kEscFailed;
  const DWORD side = in != nullptr && cjIn >= 4 ? ReadLe32(in) : 0;
  LONG values[11] = {};
  const PageState& state = context->pageState;
  const JobSettings& settings = context->settings;
  // All three flags must be set together; a job that has begun but has no open page takes the zero
  // answer.
  constexpr uint32_t kInPage = kSeqOutputOpen | kSeqJobBegun | kSeqPageOpen;
  if ((state.flags & kInPage) == kInPage) {
    const uint32_t perSheet = settings.pagesPerSide;
    if (perSheet == 0) return kEscFailed;
    EscapeState& escape = context->escape;
    const bool started = (state.flags & kSeqPageStarted) != 0;
    // The counter stops at 0xFFFF instead of wrapping. With four pages per side, counts 4, 8 and
    // 12 are boundaries, and each side-0 call that reaches one also adds a sheet.
    if (side == 0 && escape.pageInfoPages < 0xFFFF) ++escape.pageInfoPages;
    const DWORD pages = escape.pageInfoPages;
    const bool boundary = pages % perSheet == 0;
    if (side == 0 && boundary) ++escape.pageInfoSheets;
    LONG first = boundary ? 1 : 0;
    // The other side gets the opposite answer for the same count: with four pages per side and a
    // count of 5, side 0 has 0 here and the other side 1.
    if (side != 0) first = first ? 0 : 1;
    LONG second = side == 0 ? 1 : 0;
    if (!settings.stampModeB || !started) second = 0;
    // Must come before the stamp value is taken, so that a page without content clears both the
    // first flag and the stamp flag.
    if ((state.flags & kSeqHasContent) == 0) first = 0;
    LONG stamp = first;
    // The two flags part here: without stampModeA the first becomes 0, while the stamp flag still
    // reports whether page items are on.
    if (first == 1) {
      if (!settings.stampModeA) first = 0;
      stamp = settings.pageItemsOn;
    }
    values[0] = first;
    values[1] = second;
    values[2] = stamp;
    const DWORD resolution = static_cast<DWORD>(std::max<uint64_t>(PropNumberOf(context, kPropResolutionX), 0));
    const PaperInfo& input = context->inputPaper;
    const LONG printable[4] = {input.left, input.top, input.right, input.bottom};
    const PaperInfo& output = context->outputPaper;
    LONG box[4] = {output.left, output.top, output.right, output.bottom};
    // The output box is swapped pairwise, left with top and right with bottom, so that it stays a
    // left, top, right, bottom rectangle after the turn. The input rectangle is passed on as it
    // is.
    if (output.rotated) {
      std::swap(box[0], box[1]);
      std::swap(box[2], box[3]);
    }
    for (int i = 0; i < 4; ++i) {
      values[3 + i] = PixelsOf(printable[i], resolution);
      values[7 + i] = PixelsOf(box[i], resolution);
    }
  }
  // The flags are integers; the two rectangles go as single-precision
  // floats (whole pixels), as the stamping side reads them.
  for (int i = 0; i < 11; ++i) {
    // The float's bit pattern is stored, not its rounded integer: 600 goes out as 0x44160000.
    // Whole numbers up to 16,777,216 survive the conversion exactly.
    const DWORD word = i < 3 ? static_cast<DWORD>(values[i]) : std::bit_cast<DWORD>(static_cast<float>(values[i]));
    WriteLe32(static_cast<BYTE*>(out) + 4 * i, word);
  }
  return 1;
}

// Reports the current stamp state first, then sets a new one if an input came, so the answer
// describes the state before this call. An input of 1 switches stamping on and other values switch
// it off. Without input it is a pure query.
ULONG EscGetSetStampMode(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  if (out != nullptr && cjOut >= 4) WriteLe32(out, static_cast<DWORD>(JobIsStampDrawing(context)));
  if (in == nullptr || cjIn < 4) return 1;
  if (ReadLe32(in) != 1) return JobSetStampMode(context, 0, 0) != 0 ? kEscFailed : 1;
  const JobSettings& settings = context->settings;
  // Only booklet page items, or stampModeB with a booklet or several pages per side, need the
  // matrix saved and the clip widened. In the remaining cases the mode is simply switched on.
  const bool geometry = (settings.bookletPageItems && settings.stampModeA) ||
                        (settings.stampModeB && (settings.bookletMode || settings.pagesPerSide >= 2));
  if (!geometry) return JobSetStampMode(context, 1, 0) != 0 ? kEscFailed : 1;
  // The stamp is drawn over the whole page, not the cell.
  const PageLayout& layout = context->layout;
  // Sizes are converted with 254 units to the inch of resolution: a width of 2100 at 600 gives
  // 2100 * 600 / 254 = 4960 pixels. Width and height use their own resolutions, so the swap for a
  // turned page must follow the conversion.
  LONG width = layout.logical.width * layout.resolutionX / 254;
  LONG height = layout.logical.height * layout.resolutionY / 254;
  if (layout.pageOrientation) std::swap(width, height);
  if (context->writer == nullptr || context->writer->state == nullptr || context->stream == nullptr)
    return kEscFailed;
  EscapeState& escape = context->escape;
  // Kept for EscGetSetHeaderMode, which puts this matrix back when the stamp ends. The flag set
  // afterwards tells it that the copy is valid.
  std::copy(std::begin(context->writer->state->pageMatrix), std::end(context->writer->state->pageMatrix),
            escape.stampMatrix);
  escape.stampMatrixSaved = 1;
  if (OutWriteWord(context->stream, kClipResetOperator) != 0) return kEscFailed;
  if (RzlSetClipRect(context->writer, 0, 0, width, height) != 0) return kEscFailed;
  return JobSetStampMode(context, 1, 0) != 0 ? kEscFailed : 1;
}

// The counterpart of EscGetSetStampMode: an input of 1 restores the saved page matrix where needed
// and leaves stamp mode with the header argument set. Other values leave stamp mode without
// touching the matrix.
ULONG EscGetSetHeaderMode(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  if (out != nullptr && cjOut >= 4) WriteLe32(out, static_cast<DWORD>(context->pageState.stampFlag));
  if (in == nullptr || cjIn < 4) return 1;
  if (ReadLe32(in) != 1) return JobSetStampMode(context, 0, 0) != 0 ? kEscFailed : 1;
  int rc = 0;
  EscapeState& escape = context->escape;
  // The page matrix the stamp mode saved goes back; without one nothing
  // was changed.
  if (context->settings.bookletPageItems && context->settings.stampModeA && escape.stampMatrixSaved) {
    EngineOutput* engine = EngineOutput::Of(context);
    // Results are gathered in rc rather than returned at once, so stamp mode is still switched off
    // when the matrix could not be restored.
    rc |= engine == nullptr ? -1 : engine->PageSetPageMatrix(escape.stampMatrix);
    // Cleared even after a failure, so one saved matrix is used at most once.
    escape.stampMatrixSaved = 0;
  }
  rc |= JobSetStampMode(context, 0, 1);
  return rc != 0 ? kEscFailed : 1;
}

ULONG EscSetPaperOffset(EnginePdev* context, ULONG cjIn, const void* in, ULONG, void*) {
  // A missing or short offset counts as nothing to do and reports success, unlike most handlers
  // here.
  if (in == nullptr || cjIn < 8) return 1;
  EngineOutput* engine = EngineOutput::Of(context);
  if (engine == nullptr) return kEscFailed;
  const LONG x = static_cast<LONG>(ReadLe32(in));
  const LONG y = static_cast<LONG>(ReadLe32(static_cast<const BYTE*>(in) + 4));
  if ((context->pageState.flags & kSeqPageStarted) == 0 && JobStartPage(context) != 0) return kEscFailed;
  // Images still waiting were collected under the current page matrix. They have to go out before
  // the new matrix is set, or they would move with the new offset.
  if (engine->RasFlushPendingImages(0) != 0) return kEscFailed;
  ImpMatrix matrix;
  if (ImpPlaceLogicalPage(*engine, matrix, x, y, ImpEffectiveOrientation(engine)) != 0) return kEscFailed;
  if (engine->PageSetPageMatrix(matrix.m) != 0) return kEscFailed;
  // The change is noted differently by destination: an open page store receives a record of type
  // 4, otherwise the operator goes straight into the stream.
  const int rc = PageStoreIsOpen(*engine) ? PageStoreAppendRecord(context->stream, 4, 0, nullptr)
                                          : OutWriteWord(context->stream, kClipResetOperator);
  return rc != 0 ? kEscFailed : 1;
}

// Builds the whole block from the stored items, the job settings and the current page number. The
// block has to have exactly the agreed size, since the fields are addressed by fixed offsets.
ULONG EscGetHeaderFooter(EnginePdev* context, ULONG, const void*, ULONG cjOut, void* out) {
  namespace H = HeaderFooterBlock;
  if (out == nullptr || cjOut != H::kSize) return kEscFailed;
  EngineOutput* engine = EngineOutput::Of(context);
  if (engine == nullptr) return kEscFailed;
  BYTE* block = static_cast<BYTE*>(out);
  const HeaderFooterStore& store = engine->EscBlocks().headerFooter;
  const JobSettings& settings = context->settings;
  std::memset(block + H::kItem1, 0, H::kPageNumber - H::kItem1);
  std::memset(block + H::kItem5, 0, H::kSize - H::kItem5);
  // Written before the check on the store, so the page number is in the caller's block even when
  // the call then fails because no header or footer was ever set.
  WriteLe16(block + H::kPageNumber, HeaderFooterPageNumber(context));
  if (!store.made) return kEscFailed;
  WriteLe32(block + H::kItemsOn, static_cast<DWORD>(settings.pageItemsOn));
  for (int i = 0; i < 6; ++i) WriteLe16(block + H::kItemPositions + 2 * i, static_cast<WORD>(settings.pageItems[i]));
  struct Slot {
    size_t offset, size;
    int item;  // the job settings' item whose position -1 empties it
  };
  // The rows follow the order of HeaderFooterStore::items, while the last column indexes the job's
  // six item positions. That is why the numbers jump from 2 to 4: position 3 has no stored text.
  static constexpr Slot kSlots[5] = {{H::kItem1, H::kItem1Size, 0},
                                     {H::kItem2, H::kItem2Size, 1},
                                     {H::kItem3, H::kItem3Size, 2},
                                     {H::kItem5, H::kItem5Size, 4},
                                     {H::kItem6, H::kItem6Size, 5}};
  for (size_t i = 0; i < 5; ++i) {
    // Row 2 is passed over because the document name is taken from the engine further down, not
    // from the stored copy. An item at position -1 stays zeroed from the memset above.
    if (i == 2 || settings.pageItems[kSlots[i].item] == -1) continue;
    const WipedBytes& item = store.items[i];
    if (item.Present()) std::memcpy(block + kSlots[i].offset, item.Data(), std::min(item.Size(), kSlots[i].size));
  }
  if (settings.pageItems[2] != -1) {
    // The document name, at most 260 characters and its terminator.
    LPCWSTR name = engine->DocumentName();
    size_t n = 0;
    while (name != nullptr && n < 260 && name[n] != 0) ++n;
    // Only the characters are copied; the terminating zero is already there from clearing the
    // block.
    if (n != 0) std::memcpy(block + H::kItem3, name, n * sizeof(WCHAR));
  }
  return 1;
}

// Stores each item whose field holds something. An empty field does not erase: the item stored by
// an earlier call remains. EscGetHeaderFooter succeeds only after this has run with a block of the
// right size.
ULONG EscSetHeaderFooter(EnginePdev* context, ULONG cjIn, const void* in, ULONG, void*) {
  namespace H = HeaderFooterBlock;
  if (context == nullptr || in == nullptr) return kEscFailed;
  if (cjIn != H::kSize) return kEscFailed;
  EngineOutput* engine = EngineOutput::Of(context);
  if (engine == nullptr) return kEscFailed;
  const BYTE* block = static_cast<const BYTE*>(in);
  HeaderFooterStore& store = engine->EscBlocks().headerFooter;
  store.made = true;
  bool failed = false;
  // A failed copy is remembered but the remaining items are still stored. The slot that failed is
  // left empty, because Assign drops the old bytes first.
  const auto keep = [&](size_t slot, const void* bytes, size_t size) {
    if (!store.items[slot].Assign(bytes, size)) failed = true;
  };
  if (ReadLe16(block + H::kItem1) != 0) keep(0, block + H::kItem1, H::kItem1Size);
  if (ReadLe16(block + H::kItem2) != 0) {
    const WString device = HeaderUserText(context);
    if (!device.empty()) {
      BYTE text[H::kItem2Size] = {};
      // Copies at most the field less one character, so a long device text is cut and the zeroed
      // last character still ends it.
      std::memcpy(text, device.data(), std::min(device.size() * sizeof(WCHAR), H::kItem2Size - sizeof(WCHAR)));
      keep(1, text, sizeof text);
    } else {
      keep(1, block + H::kItem2, H::kItem2Size);
    }
  }
  if (ReadLe16(block + H::kItem3) != 0) keep(2, block + H::kItem3, H::kItem3Size);
  // Items 5 and 6 are judged by their first eight bytes, not by a first character as the texts
  // are. If those are all zero, the item counts as not given.
  if (AnyByteSet(block + H::kItem5, 8)) keep(3, block + H::kItem5, H::kItem5Size);
  if (AnyByteSet(block + H::kItem6, 8)) keep(4, block + H::kItem6, H::kItem6Size);
  return failed ? kEscFailed : 1;
}

// Takes an eight-byte block: its own size as a DWORD, which must be 8, then a function word and an
// argument word. Opening and closing set the flag that GateAllows tests; the other two functions
// only answer and leave the gate alone.
ULONG EscPrivateGate(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  if (context == nullptr || in == nullptr) return kEscFailed;
  if (cjIn < 8 || ReadLe32(in) != 8) return kEscBadSize;
  const WORD function = ReadLe16(static_cast<const BYTE*>(in) + 4);
  const WORD argument = ReadLe16(static_cast<const BYTE*>(in) + 6);
  switch (function) {
    case kGateOpen:
      context->escape.gateOpen = 1;
      return 1;
    case kGateClose:
      context->escape.gateOpen = 0;
      return 1;
    case kGateToken: {
      if (out == nullptr) return kEscFailed;
      if (cjOut < 18) return kEscBadSize;
      PrivateGateRow row{};
      if (JobOptFindTokenDef(context, argument, &row) != 0) return kEscOutOfRange;
      BYTE* answer = static_cast<BYTE*>(out);
      // The fields begin at byte 4 and fill two, four, four and four bytes, which ends at the
      // required 18. The first four bytes stay as the caller left them.
      WriteLe16(answer + 4, row.escape);
      WriteLe32(answer + 6, row.minimumVersion);
      WriteLe32(answer + 10, row.data[0]);
      WriteLe32(answer + 14, row.data[1]);
      return 1;
    }
    case kGateSignature:
      if (out == nullptr || cjOut < 4) return kEscFailed;
      WriteLe32(out, kPrivateGateSignature);
      return 1;
    default:
      return kEscUnknownFunction;
  }
}

// Writes one chunk of an application's image directly into the output. A large image comes in
// several calls: the first carries id 0 and the return value is the transfer id to send with the
// following chunks. A return of 0 means that the request is declined, for instance because of its
// raster operation.
ULONG EscDirectBlt(EnginePdev* context, ULONG cjIn, const void* in, ULONG, void*, bool query) {
  if (!GateAllows(context, PESC_DIRECT_BLT)) return 0;
  if (query) return 1;
  EngineOutput* engine = EngineOutput::Of(context);
  if (engine == nullptr || in == nullptr || cjIn < kDirectBlockMinimum) return kEscBadSize;
  const BYTE* block = static_cast<const BYTE*>(in);
  const DWORD given = ReadLe32(block);
  // A stated size of 0 means that the whole input is the block. Otherwise it must reach the
  // minimum and stay within what the caller really passed.
  if (given != 0 && (given < kDirectBlockMinimum || given > cjIn)) return kEscBadSize;
  const DWORD size = given != 0 ? given : cjIn;
  const DWORD recordAt = ReadLe32(block + kDirectImageRecord);
  // Compared by subtraction after the first test, because recordAt + kImageRecordSize could wrap
  // for a large offset and pass.
  if (recordAt > size || size - recordAt < kImageRecordSize) return kEscBadSize;
  if (ReadLe32(block + recordAt + kDirectRopOffset) != SRCCOPY) return 0;
  EscapeState& escape = context->escape;
  // Under page colour control, images are taken only while the page colour is 1, the value request
  // 4611 sets.
  if (escape.pageColorControl && escape.pageColor != 1) return 0;
  if (JobEnsurePageStarted(context) != 0) return kEscFailed;
  // The chunk must continue the transfer in progress, or start a new one.
  const DWORD total = ReadLe32(block + kDirectTotalLength);
  const DWORD offset = ReadLe32(block + kDirectContinuation);
  const DWORD piece = ReadLe32(block + kDirectPieceLength);
  const WORD id = ReadLe16(block + 24);
  WORD transfer = 0;
  if (id == 0) {
    if (offset != 0) return kEscBadSize;
    if (piece > total) return kEscBadSize;
    // For example 7 is followed by 8, and 16383 by 1. The number is only a candidate here; it is
    // stored once the chunk has been written.
    transfer = static_cast<WORD>(escape.imageSequence >= kTransferIdLast ? 1 : escape.imageSequence + 1);
  } else {
    // A foreign id also ends the transfer in progress, so its later chunks are refused too. A
    // wrong offset with the right id, below, refuses the chunk but keeps the transfer open.
    if (id != escape.transferId) {
      escape.transferId = 0;
      return kEscBadSize;
    }
    // Chunks must arrive in order without gaps. After 60000 of 100000 bytes, the next must state
    // offset 60000 and at most 40000 bytes. Received never exceeds the total, so the subtraction
    // cannot wrap.
    if (offset != escape.transferReceived || piece > escape.transferTotal - escape.transferReceived)
      return kEscBadSize;
    transfer = id;
  }
  if (engine->RasFlushPendingImages(0) != 0) return kEscFailed;
  // The writer reads a block that states its own size.
  std::vector<BYTE> copy;
  const BYTE* written = block;
  // The size is filled in on a copy, because the caller's input is const and must not be changed.
  if (given == 0) {
    copy.assign(block, block + size);
    WriteLe32(copy.data(), size);
    written = copy.data();
  }
  const int rc = RasWriteEmbeddedImage(*engine, *engine, written, size);
  if (rc != 0) return Answer(rc);
  // The transfer state is touched only after the write succeeded, so a failed first chunk uses up
  // no id and a failed later chunk leaves the received count where it was.
  if (id == 0) {
    escape.imageSequence = transfer;
    escape.transferId = transfer;
    escape.transferTotal = total;
    escape.transferReceived = 0;
  }
  escape.transferReceived += piece;
  // A finished transfer gives up its id, so a further chunk carrying it is refused. An image that
  // fits in one chunk ends here straight away.
  if (escape.transferReceived >= escape.transferTotal) escape.transferId = 0;
  context->pageState.flags |= kSeqHasContent;
  return transfer;
}

// Handles codes 4609 to 4613. The first two turn page colour control on and off and work only
// before the document starts. The other three choose the colour and need control to be on, but may
// come at any time. The result steers EscDirectBlt and JobApplyLayoutRecord.
ULONG EscSetPageColorMode(EnginePdev* context, ULONG cjIn, const void* in, ULONG, void*, bool query) {
  if (!GateAllows(context, PESC_SET_PAGE_COLORMODE)) return 0;
  if (query) return 1;
  if (in == nullptr || cjIn < 2) return kEscBadSize;
  const WORD code = ReadLe16(in);
  if (code < 4609 || code > 4613) return kEscOutOfRange;
  EscapeState& escape = context->escape;
  const bool started = (context->stateFlags & kStateDocumentStarted) != 0;
  switch (code) {
    case 4609:
      if (started) return kEscWrongState;
      escape.pageColorControl = 1;
      escape.pageColor = JobGetPageColorCode(context);
      return 1;
    case 4610:
      if (started) return kEscWrongState;
      escape.pageColorControl = 0;
      return 1;
    default:
      if (!escape.pageColorControl) return kEscWrongState;
      // 4611 gives 1, 4612 gives 2, and 4613 goes back to the job's own colour code.
      escape.pageColor = code == 4611 ? 1 : code == 4612 ? 2 : JobGetPageColorCode(context);
      return 1;
  }
}

// Reads or requests duplex and N-up through an eight-byte block of size, request and value. The
// get requests answer from the job's properties; the set requests only fill layoutRequests, where
// -1 means no request. A get after a set therefore shows the old value until JobApplyLayoutRecord
// has run.
ULONG EscLayout(EnginePdev* context, ULONG cjIn, const void* in, ULONG cjOut, void* out, bool query) {
  if (!GateAllows(context, PESC_LAYOUT)) return 0;
  if (query) return 1;
  if (in == nullptr || cjIn < 8 || ReadLe32(in) != 8) return kEscBadSize;
  const WORD request = ReadLe16(static_cast<const BYTE*>(in) + 4);
  const WORD value = ReadLe16(static_cast<const BYTE*>(in) + 6);
  LONG* requests = context->escape.layoutRequests;
  switch (request) {
    case 4865: {  // get duplex
      if (out == nullptr || cjOut < 2) return kEscBadSize;
      const uint64_t duplex = PropNumberOf(context, kPropDuplex);
      if (duplex < 1 || duplex > 3) return kEscFailed;
      // The answer codes are 4880 plus the property: duplex 2 is reported as 4882. The set request
      // below uses the same codes.
      WriteLe16(out, static_cast<WORD>(4880 + duplex));
      return 1;
    }
    case 4866:  // set duplex
      if (value == 4881) {
        requests[5] = 1;
      } else if (value == 4882 || value == 4883) {
        // The two-sided values need the duplex bit in the job's fields; 4881, one-sided, is
        // accepted without it.
        if ((PropNumberOf(context, kPropFields) & DM_DUPLEX) == 0) return kEscWrongState;
        requests[5] = value - 4880;
      } else if (value == 4884) {
        // Withdraws an earlier duplex request, so the job's own setting stays.
        requests[5] = -1;
      } else {
        return kEscBadValue;
      }
      return 1;
    case 4867: {  // get N-up
      if (out == nullptr || cjOut < 2) return kEscBadSize;
      // Stays 0 when another layout kind is active, which tells the caller that no plain N-up is
      // in use.
      WORD nup = 0;
      if (PropNumberOf(context, kPropLayoutKind) == 0) {
        const uint64_t pages = PropNumberOf(context, kPropPagesPerSheet);
        static constexpr uint64_t kKnown[] = {1, 2, 4, 8, 9, 16, 32};
        if (std::find(std::begin(kKnown), std::end(kKnown), pages) == std::end(kKnown)) return kEscFailed;
        nup = static_cast<WORD>(pages);
      }
      WriteLe16(out, nup);
      return 1;
    }
    case 4868: {  // set N-up
      if (!JobIsLayoutChangeAllowed(context, kPropPagesPerSheet)) return kEscBadValue;
      if (value == 0) {
        // Withdraws the five N-up entries only; a duplex request in entry 5 is kept.
        std::fill(requests, requests + 5, -1);
        return 1;
      }
      static constexpr WORD kCounts[] = {1, 2, 4, 8, 9, 16, 32};
      static constexpr LONG kOrders[] = {0, 1, 3, 3, 3, 3, 3};
      for (size_t i = 0; i < std::size(kCounts); ++i) {
        if (kCounts[i] != value) continue;
        // The entries follow kRequested in JobApplyLayoutRecord: pages, image order, orientation,
        // layout kind, poster layout. A value of 4 records 4, 3, 1, -1 and 0, so the layout kind
        // is left as it is.
        requests[0] = value;
        requests[1] = kOrders[i];
        requests[2] = 1;
        requests[3] = -1;
        requests[4] = 0;
        return 1;
      }
      return kEscBadValue;
    }
    default:
      return kEscOutOfRange;
  }
}

ULONG EscSwbInteraction(EnginePdev* context, ULONG cjIn, const void* in, ULONG, void*, bool query) {
  if (query) return context->escape.gateOpen ? 1 : 0;
  EngineOutput* engine = EngineOutput::Of(context);
  if (engine == nullptr || in == nullptr || cjIn < 4) return kEscFailed;
  const DWORD size = ReadLe32(in);
  // The input has at least four bytes at this point, so cjIn - 4 cannot wrap.
  if (size > kSwbDataMax || size > cjIn - 4) return kEscBadSize;
  WipedBytes& data = engine->EscBlocks().swbData;
  // One to three bytes drop what was stored and report failure. A size of 0, by contrast, is
  // stored as an empty block that counts as present.
  if (size >= 1 && size <= 3) {
    data.Clear();
    return kEscFailed;
  }
  if (!data.Assign(static_cast<const BYTE*>(in) + 4, size)) return kEscFailed;
  return 1;
}

// Writes one accounting text into the job owner block and sets its flag. Each code selects an
// offset, a flag and, for plain texts, a field size the device may widen or narrow. Texts that are
// too long are cut, while passwords are encoded and refused when too long.
ULONG EscAccountingText(EnginePdev* context, ULONG code, ULONG cjIn, const void* in, bool query) {
  namespace J = JobOwnerInfo;
  if (!GateAllows(context, code)) return 0;
  if (query) return 1;
  if (in == nullptr || cjIn == 0) return kEscFailed;
  const char* text = static_cast<const char*>(in);
  // The terminator must lie within the given size before strlen runs, or strlen would read past
  // the caller's buffer.
  if (std::memchr(text, 0, cjIn) == nullptr) return kEscFailed;
  const size_t length = std::strlen(text);
  const bool printer = IsPrinterDevice(context);
  size_t offset = 0, size = 0;
  WORD flag = 0;
  bool password = false;
  switch (code) {
    case PESC_JOBOWNER:
      // Only the job owner must not be empty; the other texts and the passwords may be, which
      // clears their field but still sets the flag.
      if (length == 0) return kEscFailed;
      offset = J::kOwner, flag = 0x1, size = TokenFieldSize(context, "JOAU", 64, 33);
      break;
    case PESC_ACCOUNTID:
      offset = J::kAccountId, flag = 0x10, size = TokenFieldSize(context, "DAID", 64, 33);
      break;
    case PESC_JOBOWNERPASSWORD:
      offset = J::kOwnerPassword, flag = 0x2, password = true;
      break;
    case PESC_BILLINGID:
      offset = J::kBillingId, flag = 0x4, size = TokenFieldSize(context, "ACID", 64, printer ? 9 : 25);
      break;
    case PESC_BILLINGIDPASSWORD:
      offset = J::kBillingPassword, flag = 0x8, password = true;
      break;
    case PESC_LOGINNAME:
      offset = J::kLoginName, flag = 0x20, size = TokenFieldSize(context, "LUNA", 260, 256);
      break;
    case PESC_DOCNAME:
      offset = J::kDocumentName, flag = 0x40, size = TokenFieldSize(context, "ACNA", 260, printer ? 13 : 65);
      break;
    default:
      return 0;
  }
  BYTE* info = context->escape.jobOwner;
  if (password) {
    // A password is never cut: a longer one is refused.
    if (length > kPasswordMaxBytes) return kEscFailed;
    char encoded[J::kPasswordSize] = {};
    DmEncodePassword(text, encoded);
    // A password with characters whose encoding comes out empty counts as failed, before the
    // stored one is overwritten.
    if (length != 0 && encoded[0] == 0) return kEscFailed;
    std::memcpy(info + offset, encoded, J::kPasswordSize);
    SecureZeroMemory(encoded, sizeof encoded);
  } else {
    // The whole field is cleared first so that a shorter text leaves no tail of the earlier one. A
    // field of 33 takes 32 characters, and the last byte remains zero.
    std::memset(info + offset, 0, size);
    std::memcpy(info + offset, text, std::min(length, size - 1));
  }
  // Flags are added to those already set, so the texts can arrive in separate calls and in any
  // order.
  WriteLe16(info + J::kFlags, static_cast<WORD>(ReadLe16(info + J::kFlags) | flag));
  return 1;
}

// Moves the recorded requests into the job's properties. The layoutApplied flag makes a second
// call do nothing, which also protects savedLayout from being overwritten with values that were
// already changed.
int JobApplyLayoutRecord(EnginePdev* context) {
  if (context == nullptr) return -1;
  EscapeState& escape = context->escape;
  if (escape.layoutApplied) return 0;
  // dmDuplex and the layout properties in the order the requests name them.
  static constexpr WORD kSaved[kEscapeSavedLayoutValues] = {kPropDuplex,         kPropPagesPerSheet, kPropImageOrder,
                                                            kPropNupOrientation, kPropLayoutKind,    kPropPosterLayout,
                                                            kPropColorMode};
  // Has to run before the requests are written, while the properties still hold the job's own
  // values.
  for (size_t i = 0; i < kEscapeSavedLayoutValues; ++i)
    escape.savedLayout[i] = static_cast<LONG>(PropNumberOf(context, kSaved[i]));
  static constexpr WORD kRequested[6] = {kPropPagesPerSheet, kPropImageOrder,   kPropNupOrientation,
                                         kPropLayoutKind,    kPropPosterLayout, kPropDuplex};
  for (size_t i = 0; i < 6; ++i) {
    if (escape.layoutRequests[i] == -1) continue;
    // Entries 0 to 4 are checked again at this point and skipped quietly when the change is not
    // allowed. Duplex, entry 5, was checked against the device fields when it was requested.
    if (i < 5 && !JobIsLayoutChangeAllowed(context, kRequested[i])) continue;
    const DWORD value = static_cast<DWORD>(escape.layoutRequests[i]);
    PropSetValue(kRequested[i], context, &value);
  }
  // The colour is set only while control is on, the gate is still open and the device has the
  // token. An application that closes the gate beforehand gets no colour change.
  if (escape.pageColorControl && escape.gateOpen && JobOptFindTokenDef(context, kTokenPageColor, nullptr) == 0 &&
      context->pdev != nullptr) {
    if (Otpf::CDeviceModelMgrDdm* manager = context->pdev->GetDeviceModelMgr())
      manager->GetDeviceDataItems().SetDdmValue(nullptr, 0, kPropColorMode, escape.pageColor);
  }
  escape.layoutApplied = 1;
  return 0;
}

// Returns a pointer into the stored block, which stays owned by the output object and is valid
// only until the next PESC_SWB_INTERACTION call replaces or clears it. The size is set to 0 before
// the checks, so it is defined even when null is returned.
const BYTE* EscSwbData(EnginePdev* context, size_t* size) {
  EngineOutput* engine = EngineOutput::Of(context);
  if (size != nullptr) *size = 0;
  if (engine == nullptr || !engine->EscBlocks().swbData.Present()) return nullptr;
  const WipedBytes& data = engine->EscBlocks().swbData;
  if (size != nullptr) *size = data.Size();
  return data.Data();
}

namespace {

// The RZLESC_* escapes answered in place.
ULONG InlineEscape(EnginePdev* context, ULONG code, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  EscapeState& escape = context->escape;
  switch (code) {
    case RZLESC_GETHEADERFOOTERPAGENUM:
      if (out == nullptr || cjOut < 4) return kEscFailed;
      WriteLe32(out, HeaderFooterPageNumber(context));
      return 1;
    case RZLESC_GETPESC_STATUS:
      // The twelve bytes are the gate, the colour control, the page colour as a word and two bytes
      // left zero. RZLESC_SETPESC_STATUS reads the same layout, so a status can be saved and put
      // back.
      if (out == nullptr || cjOut != 12) return kEscFailed;
      std::memset(out, 0, 12);
      WriteLe32(out, escape.gateOpen);
      WriteLe32(static_cast<BYTE*>(out) + 4, escape.pageColorControl);
      WriteLe16(static_cast<BYTE*>(out) + 8, static_cast<WORD>(escape.pageColor));
      return 1;
    case RZLESC_SETPESC_STATUS:
      if (in == nullptr || cjIn != 12) return kEscFailed;
      escape.gateOpen = ReadLe32(in);
      escape.pageColorControl = ReadLe32(static_cast<const BYTE*>(in) + 4);
      // Goes through SHORT so that a negative page colour keeps its sign on the way back in.
      escape.pageColor = static_cast<SHORT>(ReadLe16(static_cast<const BYTE*>(in) + 8));
      return 1;
    case RZLESC_DISABLEFORMFILE:
      if (in == nullptr || cjIn != 4) return kEscFailed;
      escape.formFileSwitch = ReadLe32(in);
      return 1;
    case RZLESC_GET_SWBDATA: {
      if (in == nullptr || cjIn != 2 || out == nullptr) return kEscFailed;
      size_t size = 0;
      const BYTE* data = EscSwbData(context, &size);
      const WORD function = ReadLe16(in);
      // Works in two steps: function 0 gives the size in four bytes, and function 1 copies the
      // data into a buffer of exactly that size. New data of another size between the two calls
      // makes the second one fail.
      if (function == 0 && cjOut == 4) {
        WriteLe32(out, static_cast<DWORD>(size));
        return 1;
      }
      if (function == 1 && cjOut == size) {
        if (data != nullptr && size != 0) std::memcpy(out, data, size);
        return 1;
      }
      return kEscFailed;
    }
    case RZLESC_SET_JOBOWNERINFO: {
      namespace J = JobOwnerInfo;
      if (in == nullptr || cjIn != kJobOwnerInfoSize) return kEscFailed;
      const BYTE* info = static_cast<const BYTE*>(in);
      // Every text must end inside its field, as the token writers read them.
      static constexpr size_t kFields[][2] = {{J::kOwner, J::kOwnerSize},         {J::kOwnerPassword, J::kPasswordSize},
                                              {J::kBillingId, J::kBillingIdSize}, {J::kBillingPassword, J::kPasswordSize},
                                              {J::kAccountId, J::kAccountIdSize}, {J::kLoginName, J::kLoginNameSize},
                                              {J::kDocumentName, J::kDocumentNameSize}};
      for (const auto& field : kFields)
        if (!TerminatedIn(info + field[0], field[1])) return kEscFailed;
      // A block read back gives its passwords zeroed: a zero password with
      // its flag set, written back, keeps the one the job has.
      BYTE kept[2][J::kPasswordSize];
      // The old passwords must be set aside before the whole block is overwritten below.
      for (size_t i = 0; i < std::size(kJobOwnerPasswords); ++i)
        std::memcpy(kept[i], escape.jobOwner + kJobOwnerPasswords[i].offset, J::kPasswordSize);
      const WORD flags = ReadLe16(info + J::kFlags);
      std::memcpy(escape.jobOwner, info, kJobOwnerInfoSize);
      for (size_t i = 0; i < std::size(kJobOwnerPasswords); ++i) {
        BYTE* slot = escape.jobOwner + kJobOwnerPasswords[i].offset;
        // An all-zero password whose flag is not set is taken literally and clears the stored one.
        if ((flags & kJobOwnerPasswords[i].flag) && std::all_of(slot, slot + J::kPasswordSize, [](BYTE b) { return b == 0; }))
          std::memcpy(slot, kept[i], J::kPasswordSize);
      }
      SecureZeroMemory(kept, sizeof kept);
      return 1;
    }
    case RZLESC_GET_JOBOWNERINFO: {
      if (in == nullptr || cjIn != 2 || out == nullptr) return kEscFailed;
      const WORD function = ReadLe16(in);
      if (function == 0 && cjOut == 4) {
        WriteLe32(out, kJobOwnerInfoSize);
        return 1;
      }
      if (function == 1 && cjOut == kJobOwnerInfoSize) {
        // The passwords are the job's, for the header alone: any
        // application may ask, so it gets them zeroed (their flags stay).
        std::memcpy(out, escape.jobOwner, kJobOwnerInfoSize);
        for (const JobOwnerPassword& password : kJobOwnerPasswords)
          std::memset(static_cast<BYTE*>(out) + password.offset, 0, JobOwnerInfo::kPasswordSize);
        return 1;
      }
      return kEscFailed;
    }
    case RZLESC_GET_JOBID:
      if (out == nullptr || cjOut < 4) return kEscFailed;
      WriteLe32(out, context->jobId);
      return 1;
    case RZLESC_GETSETCALLSTARTPAGE:
      // The old value is reported before a new one is taken, so one call can exchange them. Each
      // direction is skipped when its buffer is missing or not four bytes long.
      if (out != nullptr && cjOut == 4) WriteLe32(out, escape.callStartPage);
      if (in != nullptr && cjIn == 4) escape.callStartPage = ReadLe32(in);
      return 1;
    default:
      return 0;
  }
}

// The range keeps out the table's other codes, such as 17 or 4210, and the table keeps out the
// unused numbers in between. The upper end is the highest code, 0x5044, so a new escape above it
// needs this bound raised as well.
bool IsRzlEscape(ULONG code) {
  return code >= RZLESC_GETPAGEINFO && code <= RZLESC_GETSETCALLSTARTPAGE && EscFindName(code) != nullptr;
}

// One escape (query false) or its QUERYESCSUPPORT answer (query true).
ULONG Answer(EnginePdev* context, ULONG code, ULONG cjIn, const void* in, ULONG cjOut, void* out, bool query) {
  const bool valid = PdevIsValid(context);
  switch (code) {
    case kEscSetCopyCount:
      // A missing context or a locked copy count reports no support to a query and failure to a
      // real call.
      if (!valid || PropNumberOf(context, kPropCopyCountLocked) != 0) return query ? 0 : kEscFailed;
      return query ? kCopyCountSupport : EscSetCopyCount(context, cjIn, in, cjOut, out);
    case kEscPassThrough:
      if (query) return valid && PropNumberOf(context, kPropPassThrough) != 0 ? 1 : 0;
      return 0;
    case kEscGetTechnology:
      if (query) return kTechnologyAnswer;
      // Four bytes are needed because the terminator is copied along with the three letters.
      if (in != nullptr && out != nullptr && cjOut > 3) {
        std::memcpy(out, "RZL", 4);
        return 1;
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    case PESC_PRIVATEGATE:
      return query ? 1 : EscPrivateGate(context, cjIn, in, cjOut, out);
    default:
      break;
  }
  if (code >= PESC_DIRECT_BLT && code <= PESC_DOCNAME) {
    if (!valid) return 0;
    switch (code) {
      case PESC_DIRECT_BLT: return EscDirectBlt(context, cjIn, in, cjOut, out, query);
      case PESC_SET_PAGE_COLORMODE: return EscSetPageColorMode(context, cjIn, in, cjOut, out, query);
      case PESC_LAYOUT: return EscLayout(context, cjIn, in, cjOut, out, query);
      case PESC_SWB_INTERACTION: return EscSwbInteraction(context, cjIn, in, cjOut, out, query);
      // The range has gaps, such as 4213 to 4215. Unlisted codes below PESC_JOBOWNER give 0 here,
      // and higher ones are sorted out by EscAccountingText.
      default: return code >= PESC_JOBOWNER ? EscAccountingText(context, code, cjIn, in, query) : 0;
    }
  }
  if (!IsRzlEscape(code)) return 0;
  // A query needs only the table row, so the RZLESC_* handlers take no query argument.
  if (query) return 1;
  switch (code) {
    case RZLESC_GETPAGEINFO: return EscGetPageInfo(context, cjIn, in, cjOut, out);
    case RZLESC_GETSETSTAMPMODE: return EscGetSetStampMode(context, cjIn, in, cjOut, out);
    case RZLESC_SETPAPEROFFSET: return EscSetPaperOffset(context, cjIn, in, cjOut, out);
    case RZLESC_GETHEADERFOOTER: return EscGetHeaderFooter(context, cjIn, in, cjOut, out);
    case RZLESC_SETHEADERFOOTER: return EscSetHeaderFooter(context, cjIn, in, cjOut, out);
    case RZLESC_GETSETHEADERMODE: return EscGetSetHeaderMode(context, cjIn, in, cjOut, out);
    default: return InlineEscape(context, code, cjIn, in, cjOut, out);
  }
}

}  // namespace

ULONG EscDispatch(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (pso == nullptr) return kEscFailed;
  // The result is not checked at once, because a support query is answered even without a valid
  // context; GETTECHNOLOGY, for one, does not need it.
  EnginePdev* context = EngineOfSurface(pso);
  // Sizes the caller gave with no buffer behind them describe nothing.
  if (pvIn == nullptr) cjIn = 0;
  if (pvOut == nullptr) cjOut = 0;
  if (iEsc == kEscQueryEscSupport) {
    TraceIn(W("Escape = QUERYESCSUPPORT"));
    if (pvIn == nullptr || cjIn < 2) return kEscFailed;
    const ULONG queried = ReadLe16(pvIn);
    // The queried code is a word in the input, but the input itself is not passed on. Handlers
    // must therefore return their query answer before they look at a buffer.
    return Answer(context, queried, 0, nullptr, 0, nullptr, true);
  }
  TraceIn(W("Escape != QUERYESCSUPPORT"));
  if (!PdevIsValid(context)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only the low word selects the escape, while the trace for an unknown code shows the full
  // value.
  const ULONG code = iEsc & 0xFFFF;
  if (const EscNameRow* row = EscFindName(code)) TraceIn(W("Escape = %s"), row->name);
  else TraceIn(W("DrvEscape 0x%x not supported."), iEsc);
  return Answer(context, code, cjIn, pvIn, cjOut, pvOut, false);
}

}  // namespace Otrender
