#pragma once
// The page store: pages kept aside in the stream's work file while they are
// drawn, with records where page structure (page begin, placement matrix,
// ends of the logical and physical page, clip reset) must be decided again
// when the page is replayed. Each stored page also keeps its layout, colour
// census and colour mode in an information array.
//
// What is read back is not trusted: a crash, a full disk or a damaged file
// must never send garbage to the device, so every record header is checked
// against its kind and the page's bounds before anything behind it is read.
//
// All operations answer 0 or -1 unless stated otherwise.

#include <cstdint>

#include "render/output/rzl/OutputEngine.h"
#include "render/output/sequence/SeqRecords.h"

namespace Otrender {

struct OutStream;

// The store state word of the page state.
constexpr uint32_t kStoreOpen = 0x8000;
constexpr uint32_t kStoreRecording = 0x0001;
constexpr uint32_t kStoreKept = 0x0002;          // kept until its planned replay
constexpr uint32_t kStorePageBeginItem = 0x0004;
constexpr uint32_t kStoreLogicalEndItem = 0x0008;
constexpr uint32_t kStorePhysicalEndItem = 0x0010;
constexpr uint32_t kStoreMatrixItem = 0x0020;
constexpr uint32_t kStoreKindBits = 0x003E;
constexpr uint32_t kStoreAddinBits = 0x0036;
// Set for a moment around a page-matrix request; stored as the matrix
// record's three flags.
constexpr uint32_t kStoreMatrixFlags[3] = {0x0040, 0x0080, 0x0100};

// Record kinds.
constexpr uint16_t kRecordPageBegin = 0;
constexpr uint16_t kRecordLogicalEnd = 1;
constexpr uint16_t kRecordPhysicalEnd = 2;
constexpr uint16_t kRecordMatrix = 3;
constexpr uint16_t kRecordClipReset = 4;
constexpr uint32_t kRecordHeaderBytes = 8;
constexpr uint32_t kPageBeginBytes = 60;
constexpr uint32_t kMatrixRecordBytes = 72;
constexpr uint32_t kNoRecord = 0xFFFFFFFFu;

// The recorder's state (the stream's store state).
constexpr int16_t kRecorderIdle = 0;
constexpr int16_t kRecorderReplaying = 1;
constexpr int16_t kRecorderRecording = 2;

// The replay answers of PageStoreNextRecord.
constexpr int kRecordRead = 0;
constexpr int kPageEnd = 3;

struct PageStoreIndexEntry {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t firstRecord = kNoRecord;
};

struct PageStoreInfo {
  PaperGeometry logical;
  int32_t pageOrientation = 0;  // 1 rotated
  ColorCensus census;
  uint32_t pageColorMode = 0;
};

struct PageStoreRecordHeader {
  uint16_t kind = 0;
  uint16_t length = 0;
  uint32_t link = 0;  // to the next record's first byte; 0 for the page's last
};

// Kind 0.
struct PageBeginRecord {
  uint8_t side = 0;  // the page-begin colour kind
  uint8_t media = 0;
  uint8_t paperCode = 0;
  float width = 0, height = 0;  // custom size
  PaperGeometry physical;
  int16_t pageTray = 0;
  int32_t pageBeginKind = 0;
  int32_t orientationCode = 0;
  int32_t duplexState = 0;
};

// Kind 3.
struct PageMatrixRecord {
  float matrix[6] = {};
  uint32_t flags[3] = {};
  PaperGeometry logical;
  int32_t pageOrientation = 0;
};

// The payload length of a record kind; -1 for a kind that does not exist.
int PageStorePayloadLength(uint32_t kind);
// The machine's little-endian layouts, field by field.
void PageStoreEncodeHeader(const PageStoreRecordHeader& header, BYTE out[kRecordHeaderBytes]);
PageStoreRecordHeader PageStoreDecodeHeader(const BYTE in[kRecordHeaderBytes]);
void PageStoreEncodePageBegin(const PageBeginRecord& record, BYTE out[kPageBeginBytes]);
PageBeginRecord PageStoreDecodePageBegin(const BYTE in[kPageBeginBytes]);
void PageStoreEncodeMatrix(const PageMatrixRecord& record, BYTE out[kMatrixRecordBytes]);
PageMatrixRecord PageStoreDecodeMatrix(const BYTE in[kMatrixRecordBytes]);

// Engine level.
int PageStoreBeginJob(JobRecords& engine, uint16_t firstPage, uint16_t growthStep);
int PageStoreBeginPage(JobRecords& engine, uint16_t page, int32_t pageColorMode, uint32_t kindBits,
                       int32_t censusActive, uint16_t censusLimit, int32_t censusMode);
int PageStoreEndPage(JobRecords& engine, uint16_t page);
int PageStoreEndJob(JobRecords& engine);
int PageStoreUpdateLayout(JobRecords& engine, const PaperGeometry& logical, int32_t orientation, uint16_t page);
int PageStoreReadLayout(JobRecords& engine, PaperGeometry& logical, int32_t& orientation, uint16_t page);
int PageStoreUpdateSettings(JobRecords& engine, int32_t pageColorMode, const ColorCensus& census, uint16_t page);
// Whether the job's store is open, and whether a page is being recorded
// with the given item bit.
bool PageStoreIsOpen(JobRecords& engine);
bool PageStoreRecordsItem(JobRecords& engine, uint32_t itemBit);

// The engine's page code while a page is recorded: the page begin from the
// page state and layout, the matrix with the store state's flags and the
// layout's logical paper, and the records without payload.
int PageStoreAppendPageBegin(JobRecords& engine, uint8_t side, uint8_t media, uint8_t paperCode, float width,
                             float height);
int PageStoreAppendMatrix(JobRecords& engine, const float matrix[6]);

// Stream level.
int PageStoreOpen(OutStream* stream, uint16_t firstPage, uint16_t growthStep);
int PageStorePutInfo(OutStream* stream, uint16_t page, const PageStoreInfo& info);
int PageStoreGetInfo(OutStream* stream, uint16_t page, PageStoreInfo& info);
int PageStoreOpenPage(OutStream* stream, uint16_t page);
int PageStoreClosePage(OutStream* stream);
int PageStoreAppendRecord(OutStream* stream, uint16_t kind, uint16_t length, const void* payload);
int PageStoreWriteRecord(OutStream* stream, uint16_t kind, uint16_t length, const void* payload);
// The index entry of a stored page, or null.
PageStoreIndexEntry* PageStoreEntry(OutStream* stream, uint16_t page);

// Replay: start at a stored page; then copy the bytes up to the next record
// (PageStoreBytesToRecord), read its header (0), its payload, and so on
// until the page's end (3). -1 for anything that does not fit the page,
// after which nothing more is read.
int PageStoreStartReplay(OutStream* stream, uint16_t page);
int PageStoreNextRecord(OutStream* stream, PageStoreRecordHeader& header);
int PageStoreReadBytes(OutStream* stream, uint32_t n, void* buffer);
// The page bytes between the read position and the next record.
uint32_t PageStoreBytesToRecord(const OutStream* stream);

}  // namespace Otrender
