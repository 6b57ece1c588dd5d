#pragma once
// The job summary: the block of "@PJL COMMENT OTJOBINFO " lines that closes
// every job, gathered in a JobInfoList owned by the job's engine context,
// one page record for every page that begins and the job-wide values at
// the end. The list's memory is its own (not the context's heap): it moves
// with the job on a reset.

#include <windows.h>

#include <cstdint>

#include "render/base/EnginePdev.h"

namespace Otrender {

struct JobInfoPage {
  int32_t mode;  // 0 UNKNOWN, 1 COLOR, 2 MONOCHROME, 3 EMPTY
  int32_t colors;
  int32_t inputTray;
  int32_t duplex;  // 0 SIMPLEX, 1 DUPLEX, 2 TUMBLE
  char size[16];
};

struct JobInfoChunk {
  JobInfoPage* data;
  uint32_t used;
  uint32_t allocated;
};

// Page records in chunks: a chunk grows by 100 records up to 1600, later
// records go to new chunks, so no addition copies more than 1600 records.
struct JobInfoPageList {
  JobInfoChunk* chunks;
  uint32_t chunkSlots;
  uint32_t chunksAllocated;
  uint32_t chunksInUse;
  uint32_t capacity;
  uint32_t count;
  uint32_t recordSize;
  uint32_t growth;
  uint32_t largestChunk;
  uint32_t cursor;  // 1-based record number, 0 none
  JobInfoPage* cursorChunk;
  uint32_t cursorIndex;  // 1-based within the chunk
};

// The lines of the block in their fixed order.
enum JobInfoLine : int {
  kJiVersion, kJiBegin, kJiPdlType, kJiJobType, kJiStoredJobType, kJiJobCopies, kJiPageCopies, kJiDuplexType,
  kJiColorMode, kJiNup, kJiNupEx, kJiPoster, kJiBookletType, kJiPageOrder, kJiStaple, kJiStapleEx, kJiSaddleStaple,
  kJiPunch, kJiPunchEx, kJiSlipSheet, kJiTonerSave, kJiOrientation, kJiMixedSizeType, kJiBindMargin, kJiCud,
  kJiPhysicalPages, kJiLogicalPages, kJiEstimatedSheets, kJiPageInfoBegin, kJiPageInfo, kJiPageInfoEnd, kJiWm,
  kJiEnd, kJobInfoLines
};
// The items of a PAGEINFO line.
enum JobInfoPageItem : int { kJiSize, kJiMode, kJiColors, kJiInTray, kJiDuplex, kJobInfoPageItems };

struct JobInfoList {
  JobInfoPageList* pages;
  int32_t pdlKind;
  char pdlVersion[64];
  int32_t jobType;
  int32_t storedJobType;
  int32_t jobCopies;
  int32_t pageCopies;
  int32_t duplexType;
  int32_t colorMode;
  int32_t nup;
  int32_t nupOrder;
  int32_t poster;
  int32_t bookletType;
  int32_t bookletThreshold;
  int32_t pageOrder;
  int32_t stapleSwitch;
  int32_t staplePosition;
  int32_t saddleStaple;
  int32_t punchSwitch;
  int32_t punchHoles;
  int32_t punchLocation;
  int32_t slipSheet;
  int32_t tonerSave;
  int32_t orientation;
  int32_t mixedSizeType;
  int32_t bindMargin;
  int32_t cud;
  uint32_t logicalPages;
  uint32_t physicalPages;
  uint32_t estimatedSheets;
  char terminator[4];
  int32_t terminatorLength;
  int32_t present[kJobInfoLines];
  int32_t pageItemPresent[kJobInfoPageItems];
  int32_t nextLine;  // 0 before the first call of the job
  int32_t nextPage;
  int32_t pageCount;
  int32_t watermark;
  int32_t formRegistration;  // the job registers a form: one page record, fewer lines
};

inline constexpr int kJobInfoNoBuffer = -310;
inline constexpr int kJobInfoCopyFailed = -310;
inline constexpr int kJobInfoNegativeLength = -320;
inline constexpr int kJobInfoNoMemory = -340;
// The tray number of a paper-source code that the tray table lacks.
inline constexpr int32_t kJobInfoUnknownTray = 32768;

// 0, or -1 without a context or memory. A job that has a list keeps it.
int JobInfoCreate(EnginePdev* context);
// 0, or -1 without a context or list or when the record cannot be added.
int JobInfoAddPage(EnginePdev* context, int customSize);
void JobInfoFillSummary(EnginePdev* context);
// The next piece of the block, at most `capacity` bytes, without a
// terminating zero; `more` says whether lines remain. -1 when a single line
// does not fit an empty buffer.
int JobInfoWriteComment(JobInfoList* list, char* buffer, int capacity, int* more);
// The universal exit language sequence and a zero byte; 9, or an error.
int JobInfoWriteUel(char* buffer, size_t capacity);
// The text in the ANSI code page with its terminator; its length, or an error.
int JobInfoAppendWide(LPCWSTR text, char* buffer, size_t capacity);
void JobInfoFreeList(JobInfoPageList* pages);
// The list and its pages; the context forgets it.
void JobInfoRelease(EnginePdev* context);

// The tray number of a 16-bit paper-source code.
int32_t JobInfoTrayOfSource(uint16_t source);

}  // namespace Otrender
