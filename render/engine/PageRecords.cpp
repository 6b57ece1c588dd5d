// Page-level operators written straight out or recorded between the bytes
// of a stored page, and their replay with the sheet's real colour mode,
// matrix and page begin; the output file of a stored document; the small
// job routines of the escapes.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <shlobj.h>

#include "render/base/EngineUtil.h"
#include "pf/ddm/PropertyIds.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/engine/EngineContext.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobControl.h"
#include "render/engine/JobInfo.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/StoredPages.h"
#include "render/output/vector/PathOutput.h"

namespace Otrender {

// The recorded payloads as they are framed in the page store.
static_assert(kPageBeginBytes == 60 && kMatrixRecordBytes == 72);

namespace {

constexpr uint32_t kHeaderWritten = kSeqOutputOpen | kSeqJobBegun;
constexpr uint32_t kPageWritable = kSeqOutputOpen | kSeqJobBegun | kSeqPageOpen;
constexpr uint32_t kPdlOrientationSplit = 0x01020006;
// A stored page's bytes between its records go out in pieces this large:
// each is larger than the stream's buffer and so goes straight to the
// spooler, and a photo's page of 85 MB is a few hundred reads of the work
// file and writes to the spooler instead of 80,000 of each.
constexpr uint32_t kReplayPieceBytes = uint32_t{256} << 10;
constexpr uint16_t kNoPageBit = 0x8000;
constexpr size_t kOutputPathMax = 260;
constexpr UINT kExtensionString = 26104;
constexpr uint32_t kSavedFileFailureMessage = 4116;
using Otpf::kPropImageOrder;
using Otpf::kPropNupOrientation;
using Otpf::kPropPagesPerSheet;
using Otpf::kPropSaveFolder;
using Otpf::kPropSaveName;

// The page colour kinds 1 to 6 as the EJ mode byte and as the escapes'
// colour code.
constexpr uint8_t kPageColorModeBytes[7] = {0, 1, 4, 2, 8, 16, 32};
constexpr int kPageColorCodes[7] = {0, 4, 6, 5, 7, 8, 9};

// The layout properties whose change a feature's "*CustomizeFlag:" can forbid.
struct LayoutFeature {
  WORD property;
  const char* feature;
};
constexpr LayoutFeature kLayoutFeatures[] = {
    {kPropImageOrder, "ImageOrder"}, {kPropNupOrientation, "NupOrientation"}, {kPropPagesPerSheet, "MultipleUp"}};

bool HeaderWritten(const EnginePdev& context) {
  return (context.pageState.flags & kHeaderWritten) == kHeaderWritten;
}

// What the job summary is told of a page that begins.
void FillPageFacts(EnginePdev& context, EngineOutput& out) {
  JobSummaryFacts& facts = context.summaryFacts;
  const PageState& state = context.pageState;
  facts.pagePrintState = 2;
  facts.pageColorFound = state.pageColorMode == 2 || out.sheetColorState == 2 ? 2 : 1;
  facts.pageColorCount = out.Census().count;
  facts.pagePaperSource = static_cast<uint16_t>(state.pageTray);
  facts.pageDuplexSide = state.duplexState;
}

// A save name is a plain file name: no folder, drive, climb or control
// character; the folder is an absolute local path.
bool IsPlainFileName(const WString& name) {
  if (name.empty() || name == W(".") || name == W("..")) return false;
  return std::none_of(name.begin(), name.end(), [](WCHAR c) { return c < 0x20 || c == u'\\' || c == u'/' || c == u':'; });
}

bool IsLocalAbsoluteFolder(const WString& folder) {
  if (folder.size() < 3 || folder[1] != u':' || folder[2] != u'\\') return false;
  const WCHAR drive = folder[0];
  if (!((drive >= u'A' && drive <= u'Z') || (drive >= u'a' && drive <= u'z'))) return false;
  if (std::any_of(folder.begin(), folder.end(), [](WCHAR c) { return c < 0x20 || c == u'/'; })) return false;
  // No ".." part anywhere.
  size_t start = 3;
  while (start <= folder.size()) {
    const size_t end = std::min(folder.find(u'\\', start), folder.size());
    if (folder.compare(start, end - start, W("..")) == 0) return false;
    start = end + 1;
  }
  return true;
}

bool IsSeparatorAt(const WString& text, size_t at) { return at < text.size() && text[at] == u'\\'; }

// Whether `folder` is `root` or lies below it (names compare without regard
// to case, as the file system does).
bool LiesUnder(const WString& folder, WString root) {
  while (!root.empty() && root.back() == u'\\') root.pop_back();
  if (root.size() < 3 || folder.size() < root.size()) return false;
  if (WcsNICmp(folder.c_str(), root.c_str(), root.size()) != 0) return false;
  return folder.size() == root.size() || IsSeparatorAt(folder, root.size());
}

// The folders a stored document may go to, the user's own and the
// spooler's: the user's profile and the rendering process's temporary
// folder. The folder of the devmode must lie inside one of them.
bool AllowedSaveRoot(const WString& folder, WString& root) {
  WCHAR profile[MAX_PATH] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE | CSIDL_FLAG_DONT_VERIFY, nullptr, SHGFP_TYPE_CURRENT, profile)) &&
      LiesUnder(folder, profile)) {
    root = profile;
    return true;
  }
  WCHAR temporary[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
  if (length != 0 && length <= MAX_PATH && LiesUnder(folder, temporary)) {
    root = temporary;
    return true;
  }
  return false;
}

// No folder below the root on the way to `folder` is a link (a link would
// take the file anywhere the link points); folders still missing are fine.
bool NoLinkBelow(const WString& root, const WString& folder) {
  size_t at = root.size();
  while (at < folder.size()) {
    const size_t end = std::min(folder.find(u'\\', at + 1), folder.size());
    const DWORD attributes = GetFileAttributesW(folder.substr(0, end).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    at = end;
  }
  return true;
}

// A colour joins the census once, while it has room.
void CensusAddColor(ColorCensus& census, uint32_t color) {
  const uint16_t count = std::min<uint16_t>(census.count, std::size(census.colors));
  if (std::find(census.colors, census.colors + count, color) != census.colors + count) return;
  if (count < std::size(census.colors)) census.colors[count] = color;
  census.count = static_cast<uint16_t>(count + (count < std::size(census.colors) ? 1 : 0));
}

// The duplex operands of a recorded duplex value: 1 simplex, 2 long edge,
// 3 short edge.
constexpr uint8_t kDuplexOperands[4][2] = {{0, 2}, {0, 2}, {1, 2}, {1, 1}};

// A replayed page that sets up another sheet than the one being written
// breaks the sheet first; a changed duplex value is sent again.
int ReplaySheetSetup(EnginePdev& context, EngineOutput& out, const PageBeginRecord& begin) {
  EngineOutput::ReplaySheet& sheet = out.Sheet();
  int rc = 0;
  if (!sheet.started || std::memcmp(&sheet.setup, &begin.physical, sizeof sheet.setup) != 0) {
    if (sheet.started) rc = RzlWriteOperator(context.writer, RzlOp('F', 'C'));
    sheet.setup = begin.physical;
    sheet.started = true;
  }
  if (rc == 0 && begin.duplexState != sheet.duplex && begin.duplexState >= 1 && begin.duplexState <= 3) {
    const uint8_t* operands = kDuplexOperands[begin.duplexState];
    rc = RzlSetDuplex(context.writer, operands[0], operands[1]);
    sheet.duplex = begin.duplexState;
  }
  return rc;
}

int ReplayBegin(EnginePdev& context, EngineOutput& out, const BYTE* payload, bool applied) {
  if (!applied) return 0;
  const PageBeginRecord begin = PageStoreDecodePageBegin(payload);
  if (context.settings.perPageDuplex && ReplaySheetSetup(context, out, begin) != 0) return -1;
  context.layout.physical = begin.physical;
  context.pageState.pageTray = begin.pageTray;
  context.pageState.pageBeginKind = begin.pageBeginKind;
  context.pageState.orientationCode = begin.orientationCode;
  context.pageState.duplexState = begin.duplexState;
  const EngineOutput::ReplaySide& side = out.Replay();
  const uint8_t second = side.overrideByte >= 0 ? static_cast<uint8_t>(side.overrideByte) : begin.media;
  return PageBeginDirect(&context, side.colorByte, second, begin.paperCode, begin.width, begin.height,
                         begin.orientationCode);
}

int ReplayMatrix(EnginePdev& context, EngineOutput& out, const BYTE* payload) {
  const PageMatrixRecord recorded = PageStoreDecodeMatrix(payload);
  const float* matrix = recorded.matrix;
  const ReplayMatrices* cells = out.Replay().matrices;
  if (cells != nullptr && cells->count == 1) {
    matrix = cells->m[0];
  } else if (cells != nullptr && cells->count == 3) {
    for (int i = 2; i >= 0; --i)
      if (recorded.flags[i]) matrix = cells->m[i];
  }
  return RzlSetMatrix(context.writer, matrix);
}

}  // namespace

int PageBeginDirect(EnginePdev* context, uint8_t colorKind, uint8_t second, uint8_t paperCode, float width,
                    float height, int32_t orientation) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || context->writer == nullptr) return -1;
  const JobSettings& settings = context->settings;
  int32_t type = orientation;
  int32_t turn = 0;
  if (settings.pdlVersion >= kPdlOrientationSplit) {
    if (orientation >= 1 && orientation <= 3) {
      type = 0;
      turn = orientation;
    } else if (orientation == 4) {
      type = 1;
      turn = 4;
    }
  }
  (void)type;
  int rc = RzlBeginPage(context->writer, colorKind, second, paperCode, width, height);
  if (rc == 0 && turn != 0) rc = RzlSetOrientation(context->writer, turn);
  if (rc == 0 && settings.pageColorOperator && settings.pageColorKind != 0) {
    const int32_t kind = settings.pageColorKind;
    uint8_t mode = kind >= 1 && kind <= 6 ? kPageColorModeBytes[kind] : 0;
    if (settings.pageColorFlag == 1) mode |= 0x40;
    rc = RzlWriteOperator(context->writer, RzlOp('E', 'J'));
    if (rc == 0) rc = OutWriteByte(context->stream, 2);
    if (rc == 0) rc = OutWriteByte(context->stream, mode);
  }
  if (rc != 0) return -1;
  FillPageFacts(*context, *out);
  return JobInfoAddPage(context, paperCode == 'Q' ? 1 : 0);
}

int EngineOutput::PageBeginLogicalPage(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width,
                                       float height, int32_t orientation) {
  if (PageStoreRecordsItem(*this, kStorePageBeginItem))
    return PageStoreAppendPageBegin(*this, colorKind, media, paperCode, width, height);
  return PageBeginDirect(&m_context, colorKind, media, paperCode, width, height, orientation);
}

int EngineOutput::PageSetPageMatrix(const float matrix[6]) {
  if ((m_context.pageState.flags & kPageWritable) != kPageWritable) return 0;
  if (PageStoreRecordsItem(*this, kStoreMatrixItem)) {
    // The cache takes the matrix unwritten: the replay writes it.
    if (m_context.writer != nullptr && m_context.writer->state) {
      float* cached = m_context.writer->state->pageMatrix;
      if (!std::equal(matrix, matrix + 6, cached)) std::copy(matrix, matrix + 6, cached);
    }
    return PageStoreAppendMatrix(*this, matrix);
  }
  return RzlSetMatrix(m_context.writer, matrix);
}

int EngineOutput::PageEndLogicalPage() {
  if (!HeaderWritten(m_context)) return -1;
  if (PageStoreRecordsItem(*this, kStoreLogicalEndItem))
    return PageStoreAppendRecord(m_context.stream, kRecordLogicalEnd, 0, nullptr);
  return RzlWriteOperator(m_context.writer, RzlOp('F', 'B'));
}

int EngineOutput::PageEndPhysicalPage() {
  if (!HeaderWritten(m_context)) return -1;
  if (PageStoreRecordsItem(*this, kStorePhysicalEndItem))
    return PageStoreAppendRecord(m_context.stream, kRecordPhysicalEnd, 0, nullptr);
  return RzlWriteOperator(m_context.writer, RzlOp('E', 'D'));
}

int PageSelectColorMode(EnginePdev* context, uint8_t& byte, uint16_t page, uint16_t secondPage, int32_t kind) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr) return -1;
  const uint8_t fallback = kind == 1 ? 1 : 3;
  const bool havePage = (page & kNoPageBit) == 0;
  const bool haveSecond = (secondPage & kNoPageBit) == 0;
  if (!havePage && !haveSecond) {
    byte = kind == 0 ? 1 : kind == 2 ? 2 : fallback;
    out->sheetColorState = 1;
    out->sheetCensusValue = 0;
    return 0;
  }
  PageStoreInfo info;
  if (PageStoreGetInfo(context->stream, havePage ? page : secondPage, info) != 0) return -1;
  uint32_t result = info.pageColorMode;
  if (havePage && haveSecond) {
    PageStoreInfo other;
    if (PageStoreGetInfo(context->stream, secondPage, other) != 0) return -1;
    for (uint16_t i = 0; i < other.census.count && i < std::size(other.census.colors); ++i)
      CensusAddColor(info.census, other.census.colors[i]);
    result = info.pageColorMode == 2 || other.pageColorMode == 2 ? 2 : 1;
  }
  if (kind == 2) byte = 2;
  else if (kind != 0) byte = fallback;
  else byte = result <= 1 ? 1 : result == 2 ? 2 : static_cast<uint8_t>(result);
  if (byte == 2 && info.census.count != 0) byte = static_cast<uint8_t>(info.census.colors[0] * 16 + 2);
  out->sheetCensusValue = info.census.count != 0 ? info.census.colors[0] : 0;
  out->sheetColorState = static_cast<int32_t>(result);
  return 0;
}

int EngineOutput::PageSelectSheetSide(uint16_t page, int32_t colorMode) {
  uint8_t byte = 1;
  if (PageSelectColorMode(&m_context, byte, page, kNoPageBit, colorMode) != 0) return -1;
  m_replay.colorByte = byte;
  return 0;
}

int EngineOutput::PageReplayRecords(uint16_t page, uint32_t flags) {
  OutStream* stream = m_context.stream;
  if (stream == nullptr || PageStoreStartReplay(stream, page) != 0) return -1;
  // Every state operator is written again while recorded bytes go out.
  RzlGraphicsState* cache = m_context.writer != nullptr ? m_context.writer->state.get() : nullptr;
  const int32_t valid = cache != nullptr ? cache->valid : 0;
  if (cache != nullptr) cache->valid = 0;
  std::vector<BYTE> piece;  // as large as the longest run needs, up to a piece
  BYTE payload[kMatrixRecordBytes];
  int rc = 0;
  for (;;) {
    bool failed = false;
    for (uint32_t left = PageStoreBytesToRecord(stream); left > 0 && !failed;) {
      const uint32_t n = std::min(left, kReplayPieceBytes);
      if (piece.size() < n) piece.resize(n);
      failed = PageStoreReadBytes(stream, n, piece.data()) != 0 || OutWrite(stream, n, piece.data()) != n;
      left -= n;
    }
    if (failed) {
      rc = -1;
      break;
    }
    PageStoreRecordHeader header;
    const int next = PageStoreNextRecord(stream, header);
    if (next == kPageEnd) break;
    if (next != kRecordRead || header.length > sizeof payload ||
        PageStoreReadBytes(stream, header.length, payload) != 0) {
      rc = -1;
      break;
    }
    int step = 0;
    switch (header.kind) {
      case kRecordPageBegin:
        step = ReplayBegin(m_context, *this, payload, (flags & kReplayPageBegin) != 0);
        break;
      case kRecordLogicalEnd:
        step = header.length != 0 ? -1
               : (flags & kReplayLogicalEnd) ? RzlWriteOperator(m_context.writer, RzlOp('F', 'B'))
                                                 : 0;
        break;
      case kRecordPhysicalEnd:
        step = header.length != 0 ? -1
               : (flags & kReplayPhysicalEnd) ? RzlWriteOperator(m_context.writer, RzlOp('E', 'D'))
                                                  : 0;
        break;
      case kRecordMatrix:
        step = header.length != kMatrixRecordBytes ? -1
               : (flags & kReplayMatrix)       ? ReplayMatrix(m_context, *this, payload)
                                                   : 0;
        break;
      case kRecordClipReset:
        step = header.length != 0 ? -1
               : (flags & kReplayClipReset) ? RzlWriteOperator(m_context.writer, RzlOp('A', 'R'))
                                                : 0;
        break;
      default:
        step = -1;
    }
    if (step != 0) {
      rc = -1;
      break;
    }
  }
  if (cache != nullptr) cache->valid = valid;
  return rc;
}

int EngineOutput::PageReplaySheet(uint16_t page, uint32_t flags, const ReplayMatrices* matrices, int32_t otherPage,
                                  int32_t colorMode, int32_t mediaCode) {
  if (!HeaderWritten(m_context)) return -1;
  if (!PageStoreIsOpen(*this)) return 0;
  if (page == otherPage) return -1;
  const uint16_t second = otherPage >= 0 ? static_cast<uint16_t>(otherPage) : kNoPageBit;
  uint8_t byte = 1;
  int rc = SeqStep(*this, "PageSelectColorMode", PageSelectColorMode(&m_context, byte, page, second, colorMode));
  m_replay.colorByte = byte;
  m_replay.overrideByte = mediaCode;
  m_replay.matrices = matrices;
  rc |= SeqStep(*this, "PageReplayRecords", PageReplayRecords(page, flags));
  m_replay = ReplaySide{};
  return rc != 0 ? -1 : 0;
}

int EngineOutput::PageFlushStoredSheet() {
  const PageState& state = m_context.pageState;
  if (state.storedPages != 0) return -1;
  const uint16_t page = state.firstStoredPage;
  int rc = SeqStep(*this, "PageStoreEndPage", PageStoreEndPage(*this, page));
  rc |= SeqStep(*this, "PageReplaySheet", PageReplaySheet(page, kReplayPageBegin, nullptr, -1, 0, -1));
  rc |= SeqStep(*this, "PageStoreEndJob", PageStoreEndJob(*this));
  return rc != 0 ? -1 : 0;
}

int JobMakeOutputFileName(EnginePdev* context) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr) return -1;
  const WCHAR* folder = out->PropGetString(kPropSaveFolder);
  const WCHAR* name = out->PropGetString(kPropSaveName);
  if (folder == nullptr || name == nullptr) return -1;
  return JobMakeOutputFile(context, folder, name);
}

int JobMakeOutputFile(EnginePdev* context, LPCWSTR folderText, LPCWSTR nameText) {
  EngineOutput* out = EngineOutput::Of(context);
  if (out == nullptr || context->stream == nullptr || folderText == nullptr || nameText == nullptr) return -1;
  WString folder(folderText);
  const WString name(nameText);
  // Devmode text names the file: it stays a plain name in a local folder
  // of the user's own or the spooler's, reached through no link.
  WString root;
  if (!IsPlainFileName(name) || !IsLocalAbsoluteFolder(folder) || !AllowedSaveRoot(folder, root) ||
      !NoLinkBelow(root, folder))
    return -1;
  const HMODULE module = out->UtilGetResourceModule();
  const int made = FileMakeDirectoryPath(module, folder.c_str());
  if (made == -2) return -1;
  if (made == -1) return 0;
  if (!NoLinkBelow(root, folder)) return -1;
  WCHAR extension[8] = {};
  if (module != nullptr) LoadStringW(module, kExtensionString, extension, 8);
  extension[3] = 0;
  if (folder.back() != u'\\') folder += u'\\';
  const WString path = folder + name + W(".") + extension;
  if (path.size() > kOutputPathMax) return -1;
  OutStream* stream = context->stream;
  stream->failureMessageId = kSavedFileFailureMessage;
  if (stream->sinkMode == kSinkPrinter) {
    if (OutOpenNewFile(stream, path.c_str()) != 0) return -1;
    if (OutSetMode(stream, kSinkPrinterAndFile) != 0) return -1;
  }
  return 0;
}

int JobIsLayoutChangeAllowed(EnginePdev* context, WORD propertyId) {
  if (context == nullptr || context->escape.gateOpen == 0) return 1;
  for (const LayoutFeature& row : kLayoutFeatures) {
    if (row.property != propertyId) continue;
    char flag[64] = {};
    if (!DmGetOptionKeyword(context->pdev, row.feature, "*CustomizeFlag:", sizeof flag, flag)) return 1;
    return CustomizeFlagForbidsChange(flag) ? 0 : 1;
  }
  return 1;
}

bool CustomizeFlagForbidsChange(const char* flag) { return flag != nullptr && std::strcmp(flag, "NotChange") == 0; }

int EscCopyString(int flag, const char* text, size_t size, char* field) {
  if (flag == 0 || text == nullptr || field == nullptr || size == 0) return 0;
  std::unique_ptr<char[]> work(new (std::nothrow) char[size]());
  if (!work) return 0;
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(work.get(), text, length);
  std::memcpy(field, work.get(), size);
  return 1;
}

int JobGetPageColorCode(EnginePdev* context) {
  if (context == nullptr) return 0;
  const int32_t kind = context->settings.pageColorKind;
  return kind >= 1 && kind <= 6 ? kPageColorCodes[kind] : 0;
}

}  // namespace Otrender
