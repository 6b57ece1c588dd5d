/*
 * Keeps finished page output in a work file and plays it back later, page by page. A job opens the
 * store, each page is opened, recorded and closed in turn, and the job's end deletes the file.
 * While a page records, its bytes reach the file through the stream's sink, and records are set
 * among them, chained by forward distances. An index entry per page holds where it starts, ends
 * and has its first record; a parallel entry holds its layout and colour data. Replay walks that
 * chain with the same stream fields recording uses, so a stream records or replays one page at a
 * time.
 */
#include "render/output/store/PageStore.h"

#include <cstring>

#include "pf/common/LittleEndian.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/WorkFile.h"

namespace Otrender {

// Growable arrays -----------------------------------------------------------------------------

int GrowArrayInit(GrowArray& array, uint16_t entrySize, uint16_t growthStep) {
  // Whatever the array held is dropped first, so a failed init leaves it empty with all sizes
  // zero, not with its old contents.
  GrowArrayFree(array);
  if (growthStep == 0 || entrySize == 0) return -1;
  // The trailing parentheses zero-fill the block; without them the entries would hold
  // indeterminate bytes.
  array.block.reset(new (std::nothrow) BYTE[size_t{growthStep} * entrySize]());
  if (!array.block) return -1;
  array.capacity = growthStep;
  array.entrySize = entrySize;
  array.growthStep = growthStep;
  return 0;
}

int GrowArrayGrow(GrowArray& array) {
  // Summed in 32 bits so that the limit test sees the true value: 65,000 entries plus a step of
  // 1,000 gives 66,000 and is refused, where a 16-bit sum would wrap to 464.
  const uint32_t capacity = uint32_t{array.capacity} + array.growthStep;
  if (array.growthStep == 0 || array.entrySize == 0 || capacity > 0xFFFF) return -1;
  std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[size_t{capacity} * array.entrySize]());
  if (!grown) return -1;
  if (array.block) std::memcpy(grown.get(), array.block.get(), size_t{array.capacity} * array.entrySize);
  // The old block is released here, so an entry pointer taken before a growth must not be used
  // after it.
  array.block = std::move(grown);
  array.capacity = static_cast<uint16_t>(capacity);
  return 0;
}

void GrowArrayFree(GrowArray& array) {
  array.block.reset();
  array.capacity = array.entrySize = array.growthStep = 0;
}

// The pointer reaches into the block and holds only until the array grows, is initialised again or
// is freed.
BYTE* GrowArrayEntry(GrowArray& array, uint32_t index) {
  if (!array.block || index >= array.capacity) return nullptr;
  return array.block.get() + size_t{index} * array.entrySize;
}

// Record layouts ------------------------------------------------------------------------------

namespace {

// Little-endian fields at fixed offsets.
class LeWriter {
 public:
  // Neither this class nor the reader checks bounds; the caller's buffer must cover every offset
  // used, which the fixed record sizes below provide.
  explicit LeWriter(BYTE* out) : m_out(out) {}
  void U8(size_t at, uint8_t v) { m_out[at] = v; }
  void U16(size_t at, uint16_t v) { Otpf::WriteLe16(m_out + at, v); }
  void U32(size_t at, uint32_t v) { Otpf::WriteLe32(m_out + at, v); }
  void F32(size_t at, float v) {
    // The float's bit pattern is copied, not converted, so every value comes back bit for bit.
    // 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(at, bits);
  }

 private:
  BYTE* m_out;
};

// The counterpart of the writer: the same offsets and widths give back what was written, whatever
// the alignment of the buffer.
class LeReader {
 public:
  explicit LeReader(const BYTE* in) : m_in(in) {}
  uint8_t U8(size_t at) const { return m_in[at]; }
  uint16_t U16(size_t at) const { return Otpf::ReadLe16(m_in + at); }
  uint32_t U32(size_t at) const { return Otpf::ReadLe32(m_in + at); }
  float F32(size_t at) const {
    const uint32_t bits = U32(at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
  }

 private:
  const BYTE* m_in;
};

// The paper geometry's 32 bytes.
constexpr size_t kGeometryBytes = 32;
// Thirteen 16-bit fields fill bytes 0 to 25, two single bytes follow at 26 and 27, and a 32-bit
// field at 28 completes the 32.
constexpr size_t kGeometryShorts = 13;  // paper id and the twelve sizes, offsets 0 to 24

// The order of this list is the stored layout. It must match the pointer list in GetGeometry entry
// for entry, or fields change places between recording and replay.
void PutGeometry(LeWriter& out, size_t at, const PaperGeometry& g) {
  const int16_t fields[kGeometryShorts] = {static_cast<int16_t>(g.paperId), g.width, g.height, g.printableWidth,
                                           g.printableHeight, g.leftOffset, g.topOffset, g.reserved1, g.reserved2,
                                           g.leftMargin, g.rightMargin, g.topMargin, g.bottomMargin};
  for (size_t i = 0; i < kGeometryShorts; ++i) out.U16(at + 2 * i, static_cast<uint16_t>(fields[i]));
  out.U8(at + 26, g.reserved3[0]);
  out.U8(at + 27, g.reserved3[1]);
  out.U32(at + 28, static_cast<uint32_t>(g.twoSided));
}

PaperGeometry GetGeometry(const LeReader& in, size_t at) {
  PaperGeometry g;
  // Pointers to the members in stored order let one loop fill them. The paper id is reached
  // through a signed pointer of the same width, so its bits arrive unchanged.
  int16_t* const fields[kGeometryShorts] = {reinterpret_cast<int16_t*>(&g.paperId), &g.width, &g.height,
                                            &g.printableWidth, &g.printableHeight, &g.leftOffset, &g.topOffset,
                                            &g.reserved1, &g.reserved2, &g.leftMargin, &g.rightMargin,
                                            &g.topMargin, &g.bottomMargin};
  for (size_t i = 0; i < kGeometryShorts; ++i) *fields[i] = static_cast<int16_t>(in.U16(at + 2 * i));
  g.reserved3[0] = in.U8(at + 26);
  g.reserved3[1] = in.U8(at + 27);
  g.twoSided = static_cast<int32_t>(in.U32(at + 28));
  return g;
}

// Page begin, kind 0.
constexpr size_t kBeginSide = 0, kBeginMedia = 1, kBeginPaperCode = 2, kBeginWidth = 4, kBeginHeight = 8,
                 kBeginPhysical = 12, kBeginTray = 44, kBeginKind = 48, kBeginOrientation = 52, kBeginDuplex = 56;
// These checks tie the offsets to the public record sizes: 12 + 32 = 44 for the tray and 56 + 4 =
// 60 for the whole payload. A moved field that breaks the sum stops the build.
static_assert(kBeginPhysical + kGeometryBytes == kBeginTray);
static_assert(kBeginDuplex + 4 == kPageBeginBytes);
// Page matrix, kind 3.
constexpr size_t kMatrixValues = 0, kMatrixFlags = 24, kMatrixLogical = 36, kMatrixOrientation = 68;
static_assert(kMatrixValues + 6 * 4 == kMatrixFlags && kMatrixFlags + 3 * 4 == kMatrixLogical);
static_assert(kMatrixLogical + kGeometryBytes == kMatrixOrientation);
static_assert(kMatrixOrientation + 4 == kMatrixRecordBytes);

// Indexed by record kind, so the order must follow the kRecord constants. Kinds 1, 2 and 4 consist
// of a header alone.
constexpr int kPayloadLengths[] = {kPageBeginBytes, 0, 0, kMatrixRecordBytes, 0};

}  // namespace

// The kind is unsigned, so one comparison is enough to keep a value read from the file inside the
// table; kind 5 or above gives -1.
int PageStorePayloadLength(uint32_t kind) {
  return kind < std::size(kPayloadLengths) ? kPayloadLengths[kind] : -1;
}

// Kind at 0, length at 2, link at 4. PageStoreWriteRecord later overwrites the link alone at
// offset 4, so the two must change together.
void PageStoreEncodeHeader(const PageStoreRecordHeader& header, BYTE out[kRecordHeaderBytes]) {
  LeWriter w(out);
  w.U16(0, header.kind);
  w.U16(2, header.length);
  w.U32(4, header.link);
}

PageStoreRecordHeader PageStoreDecodeHeader(const BYTE in[kRecordHeaderBytes]) {
  const LeReader r(in);
  return PageStoreRecordHeader{r.U16(0), r.U16(2), r.U32(4)};
}

void PageStoreEncodePageBegin(const PageBeginRecord& record, BYTE out[kPageBeginBytes]) {
  // The fields leave byte 3 and bytes 46 and 47 unused. Clearing the buffer first keeps stray
  // stack bytes out of the file.
  std::memset(out, 0, kPageBeginBytes);
  LeWriter w(out);
  w.U8(kBeginSide, record.side);
  w.U8(kBeginMedia, record.media);
  w.U8(kBeginPaperCode, record.paperCode);
  w.F32(kBeginWidth, record.width);
  w.F32(kBeginHeight, record.height);
  PutGeometry(w, kBeginPhysical, record.physical);
  w.U16(kBeginTray, static_cast<uint16_t>(record.pageTray));
  w.U32(kBeginKind, static_cast<uint32_t>(record.pageBeginKind));
  w.U32(kBeginOrientation, static_cast<uint32_t>(record.orientationCode));
  w.U32(kBeginDuplex, static_cast<uint32_t>(record.duplexState));
}

PageBeginRecord PageStoreDecodePageBegin(const BYTE in[kPageBeginBytes]) {
  const LeReader r(in);
  PageBeginRecord record;
  record.side = r.U8(kBeginSide);
  record.media = r.U8(kBeginMedia);
  record.paperCode = r.U8(kBeginPaperCode);
  record.width = r.F32(kBeginWidth);
  record.height = r.F32(kBeginHeight);
  record.physical = GetGeometry(r, kBeginPhysical);
  record.pageTray = static_cast<int16_t>(r.U16(kBeginTray));
  record.pageBeginKind = static_cast<int32_t>(r.U32(kBeginKind));
  record.orientationCode = static_cast<int32_t>(r.U32(kBeginOrientation));
  record.duplexState = static_cast<int32_t>(r.U32(kBeginDuplex));
  return record;
}

// No clearing is needed here: six floats, three flags, the geometry and the orientation cover all
// 72 bytes without a gap.
void PageStoreEncodeMatrix(const PageMatrixRecord& record, BYTE out[kMatrixRecordBytes]) {
  LeWriter w(out);
  for (size_t i = 0; i < 6; ++i) w.F32(kMatrixValues + 4 * i, record.matrix[i]);
  for (size_t i = 0; i < 3; ++i) w.U32(kMatrixFlags + 4 * i, record.flags[i]);
  PutGeometry(w, kMatrixLogical, record.logical);
  w.U32(kMatrixOrientation, static_cast<uint32_t>(record.pageOrientation));
}

PageMatrixRecord PageStoreDecodeMatrix(const BYTE in[kMatrixRecordBytes]) {
  const LeReader r(in);
  PageMatrixRecord record;
  for (size_t i = 0; i < 6; ++i) record.matrix[i] = r.F32(kMatrixValues + 4 * i);
  for (size_t i = 0; i < 3; ++i) record.flags[i] = r.U32(kMatrixFlags + 4 * i);
  record.logical = GetGeometry(r, kMatrixLogical);
  record.pageOrientation = static_cast<int32_t>(r.U32(kMatrixOrientation));
  return record;
}

// Stream level --------------------------------------------------------------------------------

namespace {

// A negative size is the work file's way of reporting that it can't be used.
bool WorkFileUsable(OutStream* stream) { return stream && WorkFileSize(stream->workFile) >= 0; }

// A short write counts as a failure, so callers never carry on behind a partly written record.
bool SeekAndWrite(WorkFile& work, uint32_t at, const void* bytes, uint32_t n) {
  return WorkFileSeek(work, at) >= 0 && WorkFileWrite(work, bytes, n) == static_cast<int64_t>(n);
}

// A short read fails too; the buffer may then be partly filled and must not be used.
bool SeekAndRead(WorkFile& work, uint32_t at, void* bytes, uint32_t n) {
  return WorkFileSeek(work, at) >= 0 && WorkFileRead(work, bytes, n) == static_cast<int64_t>(n);
}

// Grows the array until it holds entry `index`, and zeroes that entry.
BYTE* ReserveEntry(GrowArray& array, uint32_t index) {
  // Growth goes one step at a time. The loop ends because GrowArrayGrow fails for a zero step and
  // once the capacity would pass 65,535.
  while (index >= array.capacity)
    if (GrowArrayGrow(array) != 0) return nullptr;
  BYTE* entry = GrowArrayEntry(array, index);
  // The entry may still hold data from an earlier attempt to open the same page, so it is cleared
  // even when no growth was needed.
  std::memset(entry, 0, array.entrySize);
  return entry;
}

// Replay stops for good: nothing more is read from this page.
int StopReplay(OutStream* stream) {
  // Idle makes later reads fail and PageStoreBytesToRecord answer 0. A new PageStoreStartReplay is
  // needed before anything can be read again.
  stream->storeState = kRecorderIdle;
  stream->nextRecord = kNoRecord;
  return -1;
}

}  // namespace

// Sets up an empty store: both arrays, then the work file. If a step fails, both arrays are freed,
// so no half-open store keeps memory.
int PageStoreOpen(OutStream* stream, uint16_t firstPage, uint16_t growthStep) {
  if (!stream) return -1;
  stream->firstStoredPage = firstPage;
  stream->storedPageCount = 0;
  if (GrowArrayInit(stream->storeInfo, sizeof(PageStoreInfo), growthStep) != 0 ||
      GrowArrayInit(stream->storeIndex, sizeof(PageStoreIndexEntry), growthStep) != 0) {
    GrowArrayFree(stream->storeInfo);
    GrowArrayFree(stream->storeIndex);
    return -1;
  }
  stream->storeState = kRecorderIdle;
  stream->end = 0;
  stream->firstRecord = stream->nextRecord = stream->lastRecord = kNoRecord;
  stream->readPosition = 0;
  if (WorkFileCreate(stream->workFile) != 0) {
    GrowArrayFree(stream->storeInfo);
    GrowArrayFree(stream->storeIndex);
    return -1;
  }
  return 0;
}

// A page below first + capacity has an entry; first + capacity itself
// would be one past the array.
int PageStorePutInfo(OutStream* stream, uint16_t page, const PageStoreInfo& info) {
  if (!stream || page < stream->firstStoredPage) return -1;
  BYTE* entry = GrowArrayEntry(stream->storeInfo, uint32_t{page} - stream->firstStoredPage);
  if (!entry) return -1;
  std::memcpy(entry, &info, sizeof info);
  return 0;
}

// On failure the output is untouched. A page inside the capacity that has not been written yet
// reads as zeros.
int PageStoreGetInfo(OutStream* stream, uint16_t page, PageStoreInfo& info) {
  if (!stream || page < stream->firstStoredPage) return -1;
  const BYTE* entry = GrowArrayEntry(stream->storeInfo, uint32_t{page} - stream->firstStoredPage);
  if (!entry) return -1;
  std::memcpy(&info, entry, sizeof info);
  return 0;
}

PageStoreIndexEntry* PageStoreEntry(OutStream* stream, uint16_t page) {
  if (!stream || page < stream->firstStoredPage) return nullptr;
  const uint32_t index = uint32_t{page} - stream->firstStoredPage;
  // An index equal to the count is let through on purpose: it is the page being recorded, which is
  // counted only when it closes. With first page 5 and 3 stored pages, pages 5 to 8 pass this
  // test.
  if (index > stream->storedPageCount) return nullptr;
  return reinterpret_cast<PageStoreIndexEntry*>(GrowArrayEntry(stream->storeIndex, index));
}

int PageStoreOpenPage(OutStream* stream, uint16_t page) {
  // Pages must come in unbroken order. With first page 5 and 3 stored pages, only page 8 can be
  // opened.
  if (!stream || uint32_t{stream->firstStoredPage} + stream->storedPageCount != page) return -1;
  if (stream->storeState != kRecorderIdle || !WorkFileUsable(stream)) return -1;
  // Output still waiting belongs to the sink in use until now, so it leaves before the page's
  // start is measured and the sink is switched.
  if (OutFlush(stream) != 0) return -1;
  const uint32_t index = stream->storedPageCount;
  if (!ReserveEntry(stream->storeInfo, index)) return -1;
  BYTE* slot = ReserveEntry(stream->storeIndex, index);
  if (!slot) return -1;
  const int64_t size = WorkFileSeekEnd(stream->workFile);
  if (size < 0) return -1;
  // Start and end are both the current file size: the page is empty until PageStoreClosePage fills
  // in its real end and first record.
  const PageStoreIndexEntry entry{static_cast<uint32_t>(size), static_cast<uint32_t>(size), kNoRecord};
  std::memcpy(slot, &entry, sizeof entry);
  stream->firstRecord = stream->lastRecord = kNoRecord;
  stream->storeState = kRecorderRecording;
  stream->end = static_cast<uint32_t>(size);
  // Must be saved before the switch below replaces it; PageStoreClosePage returns to this sink.
  stream->sinkBeforeStore = stream->sinkMode;
  return OutSetMode(stream, kSinkPageStore);
}

// Writes header and payload at the end of the file without flushing first. Call it directly only
// when no page bytes are pending; otherwise PageStoreAppendRecord keeps the order right.
int PageStoreWriteRecord(OutStream* stream, uint16_t kind, uint16_t length, const void* payload) {
  if (!stream || stream->storeState != kRecorderRecording) return -1;
  WorkFile& work = stream->workFile;
  const int64_t size = WorkFileSize(work);
  // Index and links hold 32-bit positions, so a record that would push the file past 4 GiB is
  // refused before anything is written.
  if (size < 0 || size + kRecordHeaderBytes + length > 0xFFFFFFFFll) return -1;
  const uint32_t p = static_cast<uint32_t>(size);
  if (stream->firstRecord == kNoRecord) {
    stream->firstRecord = p;
  } else {
    BYTE link[4];
    // The previous record was written with link 0 and now learns its distance to this one. A page
    // begin at 100 takes 8 + 60 bytes; if 50 page bytes follow, the next record starts at 218 and
    // the link at 104 becomes 118.
    LeWriter(link).U32(0, p - stream->lastRecord);
    if (!SeekAndWrite(work, stream->lastRecord + 4, link, 4)) return -1;
  }
  stream->lastRecord = p;
  BYTE header[kRecordHeaderBytes];
  // Link 0 marks the page's last record, and stays so unless another record follows.
  PageStoreEncodeHeader({kind, length, 0}, header);
  // The seek is needed even though the record goes at the end, because patching the link moved the
  // file position back.
  if (!SeekAndWrite(work, p, header, kRecordHeaderBytes)) return -1;
  if (length && WorkFileWrite(work, payload, length) != length) return -1;
  stream->end = p + kRecordHeaderBytes + length;
  // The size must match the computed end exactly; anything else means that bytes were lost or
  // landed elsewhere.
  return WorkFileSize(work) == stream->end ? 0 : -1;
}

int PageStoreAppendRecord(OutStream* stream, uint16_t kind, uint16_t length, const void* payload) {
  if (!stream || (length != 0 && !payload) || !WorkFileUsable(stream)) return -1;
  // Flushed bytes go to the current file position, so it is put at the end before the flush.
  if (WorkFileSeekEnd(stream->workFile) < 0) return -1;
  // The page's bytes so far (an image's owed bytes among them) go before
  // the record.
  if (OutSettleImage(stream) != 0 || OutFlush(stream) != 0) return -1;
  return PageStoreWriteRecord(stream, kind, length, payload);
}

int PageStoreClosePage(OutStream* stream) {
  if (!stream) return -1;
  // An image that stopped early ends on its own page, not the next one's.
  int rc = OutSettleImage(stream);
  // Results are combined with OR: steps answer 0 or -1, so one failure leaves rc at -1 while the
  // remaining steps still run.
  rc |= OutFlush(stream);
  // If the stream is not writing to the store, no page was opened, and neither the count nor an
  // index entry may change.
  if (stream->sinkMode != kSinkPageStore) return -1;
  uint32_t firstRecord = kNoRecord;
  if (stream->storeState == kRecorderRecording) {
    // The first record is taken only from a page that was recording; otherwise the entry says the
    // page has none.
    firstRecord = stream->firstRecord;
    stream->storeState = kRecorderIdle;
  }
  const int64_t size = WorkFileSize(stream->workFile);
  if (size < 0) rc = -1;
  stream->end = size < 0 ? 0 : static_cast<uint32_t>(size);
  // This page's index equals the count, so the lookup has to come before the count goes up.
  PageStoreIndexEntry* entry = PageStoreEntry(stream, static_cast<uint16_t>(stream->firstStoredPage + stream->storedPageCount));
  if (entry) {
    entry->end = stream->end;
    entry->firstRecord = firstRecord;
  } else {
    rc = -1;
  }
  // Back to the sink the page was taken from: the printer, or the printer
  // and the saved file.
  const int16_t sink = stream->sinkBeforeStore == kSinkNone || stream->sinkBeforeStore == kSinkPageStore
                           ? static_cast<int16_t>(kSinkPrinter)
                           : stream->sinkBeforeStore;
  rc |= OutSetMode(stream, sink);
  // The page is counted even if a step failed, so the next page number still matches the check in
  // PageStoreOpenPage.
  ++stream->storedPageCount;
  return rc;
}

int PageStoreStartReplay(OutStream* stream, uint16_t page) {
  if (!stream || stream->storeState != kRecorderIdle) return -1;
  // Stricter than PageStoreEntry: a page not yet closed can't be replayed. With first page 5 and 3
  // stored pages, 5 to 7 are accepted.
  if (page < stream->firstStoredPage || page - stream->firstStoredPage >= stream->storedPageCount) return -1;
  const PageStoreIndexEntry* entry = PageStoreEntry(stream, page);
  const int64_t size = WorkFileSize(stream->workFile);
  // The entry must describe a range inside the file as it is now; a file cut short after recording
  // is caught here.
  if (!entry || size < 0 || entry->start > entry->end || entry->end > size) return -1;
  if (entry->firstRecord != kNoRecord && (entry->firstRecord < entry->start || entry->firstRecord >= entry->end))
    return -1;
  stream->storeState = kRecorderReplaying;
  stream->replayStart = entry->start;
  stream->readPosition = entry->start;
  stream->end = entry->end;
  stream->firstRecord = entry->firstRecord;
  // Without records the page's end stands in for the next record, so the caller copies the whole
  // page as plain bytes and then gets kPageEnd.
  stream->nextRecord = entry->firstRecord == kNoRecord ? entry->end : entry->firstRecord;
  return 0;
}

uint32_t PageStoreBytesToRecord(const OutStream* stream) {
  // A read position beyond the next record would make the unsigned difference wrap to a huge
  // count, so it answers 0.
  if (!stream || stream->storeState != kRecorderReplaying || stream->nextRecord < stream->readPosition) return 0;
  return stream->nextRecord - stream->readPosition;
}

int PageStoreNextRecord(OutStream* stream, PageStoreRecordHeader& header) {
  if (!stream) return -1;
  if (stream->storeState != kRecorderReplaying) return StopReplay(stream);
  const uint32_t at = stream->nextRecord;
  // The caller must have read everything up to the record, payload of the previous one included.
  // Skipping bytes or reading too many ends the replay.
  if (stream->readPosition != at || at > stream->end) return StopReplay(stream);
  if (at == stream->end) {
    stream->storeState = kRecorderIdle;
    return kPageEnd;
  }
  // Header and payload inside the page, the payload the kind's own, and the
  // next record (or the page's end) behind it: every step moves forward.
  const uint64_t end = stream->end;
  // Sums are made in 64 bits, since a damaged position or link near 0xFFFFFFFF would wrap in 32
  // bits and pass as small.
  if (uint64_t{at} + kRecordHeaderBytes > end) return StopReplay(stream);
  BYTE bytes[kRecordHeaderBytes];
  if (!SeekAndRead(stream->workFile, at, bytes, kRecordHeaderBytes)) return StopReplay(stream);
  const PageStoreRecordHeader read = PageStoreDecodeHeader(bytes);
  const int expected = PageStorePayloadLength(read.kind);
  if (expected < 0 || read.length != expected) return StopReplay(stream);
  const uint64_t payloadEnd = uint64_t{at} + kRecordHeaderBytes + read.length;
  if (payloadEnd > end) return StopReplay(stream);
  uint64_t next = end;
  if (read.link != 0) {
    next = uint64_t{at} + read.link;
    // The link may not point into this record's own bytes, and a whole header must fit at its
    // target. For a page begin at 100 the payload ends at 168, so any link below 68 is refused.
    if (next < payloadEnd || next + kRecordHeaderBytes > end) return StopReplay(stream);
  }
  // The position moves behind the header only; the caller still has to read the payload, with
  // PageStoreReadBytes, before the page bytes that follow.
  stream->readPosition = at + kRecordHeaderBytes;
  stream->nextRecord = static_cast<uint32_t>(next);
  header = read;
  return kRecordRead;
}

int PageStoreReadBytes(OutStream* stream, uint32_t n, void* buffer) {
  // Answered before any other check, so records without payload and empty gaps between records
  // need no special case in the caller.
  if (n == 0) return 0;
  if (!stream || !buffer || stream->storeState != kRecorderReplaying) return -1;
  const uint32_t at = stream->readPosition;
  // The limit is the page's end, not the next record. Reading past a record succeeds here and is
  // refused by the next PageStoreNextRecord.
  if (at < stream->replayStart || uint64_t{at} + n > stream->end) return StopReplay(stream);
  if (!SeekAndRead(stream->workFile, at, buffer, n)) return StopReplay(stream);
  stream->readPosition = at + n;
  return 0;
}

// Engine level --------------------------------------------------------------------------------

bool PageStoreIsOpen(JobRecords& engine) { return (engine.State().storeFlags & kStoreOpen) != 0; }

// The page code's test before it appends a record: the store is open, a page is recording, and
// that kind of item was asked for when the page began.
bool PageStoreRecordsItem(JobRecords& engine, uint32_t itemBit) {
  const uint32_t flags = engine.State().storeFlags;
  return (flags & kStoreOpen) && (flags & kStoreRecording) && (flags & itemBit);
}

int PageStoreBeginJob(JobRecords& engine, uint16_t firstPage, uint16_t growthStep) {
  PageState& state = engine.State();
  if (!(state.flags & kSeqJobBegun) || (state.storeFlags & kStoreOpen)) return -1;
  state.storedPages = 0;
  // Set before the stream is opened and taken back on failure, so the job can try again.
  state.storeFlags = kStoreOpen;
  state.firstStoredPage = firstPage;
  if (PageStoreOpen(engine.Stream(), firstPage, growthStep) != 0) {
    state.storeFlags = 0;
    return -1;
  }
  return 0;
}

int PageStoreBeginPage(JobRecords& engine, uint16_t page, int32_t pageColorMode, uint32_t kindBits,
                       int32_t censusActive, uint16_t censusLimit, int32_t censusMode) {
  PageState& state = engine.State();
  // The word must be exactly kStoreOpen, which also refuses a second page while one is recording.
  // At least one kind bit is required, and bits outside 0x003E are rejected.
  if (state.storeFlags != kStoreOpen || (kindBits & ~kStoreKindBits) != 0 || (kindBits & kStoreKindBits) == 0)
    return -1;
  // 0x0036 adds every kind bit except kStoreLogicalEndItem, whatever the caller chose.
  if (engine.Settings().addinSwitch != 0) kindBits |= kStoreAddinBits;
  state.pageColorMode = pageColorMode;
  state.storeFlags = kindBits | kStoreOpen | kStoreRecording;
  int rc = 0;
  ColorCensus& census = engine.Census();
  // A limit above 15 leaves the old census in place and makes the answer -1, but the page is still
  // opened below.
  if (censusLimit > 15) {
    rc = -1;
  } else {
    census.Reset();
    census.limit = censusLimit;
    census.active = censusActive != 0 ? 1 : 0;
    census.mode = censusMode;
  }
  rc |= SeqStep(engine, "PageStoreOpenPage", PageStoreOpenPage(engine.Stream(), page));
  return rc;
}

// Reads the entry, changes the layout and writes it back, so the page's census and colour mode
// survive. The page must be open already, because opening clears the entry.
int PageStoreUpdateLayout(JobRecords& engine, const PaperGeometry& logical, int32_t orientation, uint16_t page) {
  PageStoreInfo info;
  if (PageStoreGetInfo(engine.Stream(), page, info) != 0) return -1;
  info.logical = logical;
  info.pageOrientation = orientation;
  return PageStorePutInfo(engine.Stream(), page, info);
}

int PageStoreReadLayout(JobRecords& engine, PaperGeometry& logical, int32_t& orientation, uint16_t page) {
  PageStoreInfo info;
  if (PageStoreGetInfo(engine.Stream(), page, info) != 0) return -1;
  logical = info.logical;
  orientation = info.pageOrientation;
  return 0;
}

int PageStoreUpdateSettings(JobRecords& engine, int32_t pageColorMode, const ColorCensus& census, uint16_t page) {
  PageStoreInfo info;
  if (PageStoreGetInfo(engine.Stream(), page, info) != 0) return -1;
  // A page of an automatic-colour job on which no colour was found prints
  // in black and white.
  const bool perPage = engine.Settings().colorMode == 0;
  // With the job's colour mode at 0, a page mode of 1 is stored as 0 and a 2 stays 2. With any
  // other job mode the page's own value is stored as given.
  info.pageColorMode = perPage && pageColorMode != 2 ? 0 : static_cast<uint32_t>(pageColorMode);
  info.census = census;
  return PageStorePutInfo(engine.Stream(), page, info);
}

int PageStoreEndPage(JobRecords& engine, uint16_t page) {
  PageState& state = engine.State();
  // Ending a page that is not recording is no error, so callers need not test first.
  if (!(state.storeFlags & kStoreRecording)) return 0;
  // The upper bound is 0x803F: a matrix flag (0x0040 and up) still set here means a matrix request
  // is unfinished, and the page is not ended.
  if (state.storeFlags < kStoreOpen || state.storeFlags > (kStoreOpen | 0x3F)) return -1;
  // Colour mode and census are final only now that the page is drawn, so they are stored here and
  // not when the page began.
  int rc = SeqStep(engine, "PageStoreUpdateSettings",
                   PageStoreUpdateSettings(engine, state.pageColorMode, engine.Census(), page));
  rc |= SeqStep(engine, "PageStoreClosePage", PageStoreClosePage(engine.Stream()));
  // Drops the recording and kind bits and leaves kStoreOpen alone, the exact state
  // PageStoreBeginPage asks for.
  state.storeFlags &= ~0x3Fu;
  ++state.storedPages;
  return rc;
}

int PageStoreEndJob(JobRecords& engine) {
  PageState& state = engine.State();
  if (!(state.storeFlags & kStoreOpen)) return 0;
  // A page still recording must be ended first; the store stays as it is.
  if (state.storeFlags & kStoreRecording) return -1;
  int rc = 0;
  state.firstStoredPage = state.storedPages = 0;
  if (OutStream* stream = engine.Stream()) {
    stream->firstStoredPage = stream->storedPageCount = 0;
    GrowArrayFree(stream->storeInfo);
    GrowArrayFree(stream->storeIndex);
    stream->storeState = kRecorderIdle;
    rc = WorkFileDelete(stream->workFile);
  } else {
    rc = -1;
  }
  // The store counts as closed even when deleting the file failed, so a new job can begin; the
  // failure is still returned.
  state.storeFlags = 0;
  return rc;
}

int PageStoreAppendPageBegin(JobRecords& engine, uint8_t side, uint8_t media, uint8_t paperCode, float width,
                             float height) {
  const PageState& state = engine.State();
  PageBeginRecord record;
  record.side = side;
  record.media = media;
  record.paperCode = paperCode;
  record.width = width;
  record.height = height;
  // The paper, tray, orientation and duplex values are captured as they stand now, so replay does
  // not depend on what later pages do to the state.
  record.physical = engine.Layout().physical;
  record.pageTray = state.pageTray;
  record.pageBeginKind = state.pageBeginKind;
  record.orientationCode = state.orientationCode;
  record.duplexState = state.duplexState;
  BYTE payload[kPageBeginBytes];
  PageStoreEncodePageBegin(record, payload);
  return PageStoreAppendRecord(engine.Stream(), kRecordPageBegin, kPageBeginBytes, payload);
}

int PageStoreAppendMatrix(JobRecords& engine, const float matrix[6]) {
  const PageState& state = engine.State();
  PageMatrixRecord record;
  std::memcpy(record.matrix, matrix, sizeof record.matrix);
  // Each state bit becomes a plain 0 or 1. A store word of 0x80A1 has 0x0080 set but neither
  // 0x0040 nor 0x0100, so the flags are 0, 1, 0. The bits must therefore be set while this runs.
  for (size_t i = 0; i < 3; ++i) record.flags[i] = (state.storeFlags & kStoreMatrixFlags[i]) ? 1 : 0;
  record.logical = engine.Layout().logical;
  record.pageOrientation = engine.Layout().pageOrientation;
  BYTE payload[kMatrixRecordBytes];
  PageStoreEncodeMatrix(record, payload);
  return PageStoreAppendRecord(engine.Stream(), kRecordMatrix, kMatrixRecordBytes, payload);
}

}  // namespace Otrender
