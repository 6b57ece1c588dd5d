// The job summary: page records as pages begin, the job-wide values at the
// end, and the comment block written in buffer-sized pieces.

#include "render/engine/JobInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pf/ddm/JobInfoRecord.h"
#include "render/base/KeywordReaders.h"
#include "render/bridge/PdevView.h"
#include "render/engine/JobOptions.h"

namespace Otrender {
namespace {

// The page list starts with room for 100 records and grows by 100 whenever it is full. A chunk is
// enlarged until it holds 1600 records, after which a further chunk of 100 is added, so record
// 1601 is the first one in the second chunk.
constexpr uint32_t kChunkGrowth = 100;
constexpr uint32_t kLargestChunk = 1600;
constexpr char kLinePrefix[] = "@PJL COMMENT OTJOBINFO ";
// The terminating null is not counted, because the prefix is copied with memcpy into the middle of
// a buffer.
constexpr size_t kLinePrefixLength = sizeof kLinePrefix - 1;
static_assert(kLinePrefixLength == 23);

// A name table: rows {value, name}; a value names only the row at its index
// whose value it is.
struct NameRow {
  int32_t value;
  const char* name;
};
// The table's length comes from its type, so a row added to a table extends the range by itself.
// Null means "no such name", which most callers turn into a line left out of the block.
template <size_t N>
const char* NameOf(const NameRow (&table)[N], int32_t value) {
  if (value < 0 || static_cast<size_t>(value) >= N || table[value].value != value) return nullptr;
  return table[value].name;
}
// Fills a gap so that the rows after it keep their index equal to their value. Its -1 can never
// equal an index, so colour mode 2, for example, gives null and not an empty name.
constexpr NameRow kNoRow = {-1, ""};
constexpr NameRow kPdlNames[] = {{0, "UNKNOWN"}, {1, "QUILX"}, {2, "POSTSCRIPT"}, {3, "PCLXL"}};
constexpr NameRow kJobTypeNames[] = {{0, "PRINT"}, {1, "DIRECTFAX"}, kNoRow, {3, "FORMREGISTRATION"}};
constexpr NameRow kStoredJobTypeNames[] = {{0, "IMMEDIATE"}, {1, "SECURITY"}, {2, "PROOF"},
                                           {3, "DELAY"},     kNoRow,          {5, "PERSONALBOX"}};
constexpr NameRow kDuplexNames[] = {{0, "SIMPLEX"}, {1, "DUPLEX"}, {2, "TUMBLE"}};
constexpr NameRow kColorModeNames[] = {{0, "GRAYSCALE"}, {1, "COLOR"}, kNoRow, {3, "BICOLOR"}};
constexpr NameRow kNupOrderNames[] = {kNoRow,
                                      {1, "RIGHTTODOWN"},
                                      {2, "LEFTTOUP"},
                                      {3, "RIGHTTHENDOWN"},
                                      {4, "DOWNTHENRIGHT"},
                                      {5, "LEFTTHENDOWN"},
                                      {6, "DOWNTHENLEFT"}};
constexpr NameRow kBookletNames[] = {{0, "NOBOOKLET"}, {1, "NONEDIVIDE"}, {2, "AUTODIVIDE"}, {3, "MANUALDIVIDE"}};
constexpr NameRow kPageOrderNames[] = {{0, "1TON"}, {1, "NTO1"}};
// The reverse of kOffOnNames: here 0 is ON and 1 is OFF. The staple and punch switches use this
// table, so JobInfoFillSummary stores 0 for them when the feature is on.
constexpr NameRow kSwitchNames[] = {{0, "ON"}, {1, "OFF"}};
constexpr NameRow kOffOnNames[] = {{0, "OFF"}, {1, "ON"}};
constexpr NameRow kStapleNames[] = {{0, "UNKNOWN"},    {1, "TOPLEFT"},     {2, "TOPDUAL"},     {3, "TOPRIGHT"},
                                    {4, "RIGHTDUAL"},  {5, "BOTTOMRIGHT"}, {6, "BOTTOMDUAL"},  {7, "BOTTOMLEFT"},
                                    {8, "LEFTDUAL"},   {9, "TOPQUAD"},     {10, "RIGHTQUAD"},  {11, "BOTTOMQUAD"},
                                    {12, "LEFTQUAD"}};
constexpr NameRow kPunchHoleNames[] = {kNoRow, {1, "TWO"}, {2, "THREE"}, {3, "FOUR"}, {4, "COIL"}};
constexpr NameRow kPunchLocationNames[] = {{0, "UNKNOWN"}, {1, "TOP"}, {2, "RIGHT"}, {3, "BOTTOM"}, {4, "LEFT"}};
constexpr NameRow kSlipSheetNames[] = {{0, "NOSLIPSHEET"}, {1, "EMPTY"}, {2, "COPY"}};
constexpr NameRow kOrientationNames[] = {
    {0, "UNKNOWN"}, {1, "PORTRAIT"}, {2, "ROTATEDPORTRAIT"}, {3, "LANDSCAPE"}, {4, "ROTATEDLANDSCAPE"}};
constexpr NameRow kMixedSizeNames[] = {kNoRow, {1, "NONE"}, {2, "TYPE1"}, {3, "TYPE2"}};
constexpr NameRow kBindMarginNames[] = {kNoRow, {1, "OFF"}, {2, "TOP"}, {3, "RIGHT"}, {4, "BOTTOM"}, {5, "LEFT"}};
constexpr NameRow kPageModeNames[] = {{0, "UNKNOWN"}, {1, "COLOR"}, {2, "MONOCHROME"}, {3, "EMPTY"}};

constexpr int32_t kModeColor = 1;
constexpr int32_t kModeMonochrome = 2;
constexpr int32_t kModeEmpty = 3;
constexpr int32_t kJobTypePrint = 0;
constexpr int32_t kJobTypeDirectFax = 1;
constexpr int32_t kJobTypeForm = 3;

// Paper-source codes and their tray numbers.
struct TrayRow {
  uint16_t source;
  int32_t tray;
};
// Several sources may share a tray, as 4, 260 and 277 all give tray 5, but a source stands in one
// row only, because the search stops at the first match.
constexpr TrayRow kTrays[] = {{7, 0},   {1, 1},   {272, 1}, {3, 2},   {271, 2}, {2, 3},   {261, 3},
                              {257, 4}, {262, 4}, {4, 5},   {260, 5}, {277, 5}, {273, 6}, {274, 6},
                              {275, 6}, {283, 6}, {268, 7}, {276, 7}, {264, 8}, {265, 201}, {266, 202},
                              {267, 203}};

// Staple position codes and their STAPLEEX rows.
struct CodeRow {
  uint16_t code;
  int32_t value;
};
// The values are row indexes of kStapleNames, so the two tables must change together: code 0x0103
// gives 1, which is written as TOPLEFT.
constexpr CodeRow kStaplePositions[] = {{0x0103, 1}, {0x0101, 2},  {0x0104, 3},  {0x0404, 4},
                                        {0x0204, 5}, {0x0202, 6},  {0x0203, 7},  {0x0303, 8},
                                        {0x0909, 9}, {0x0C0C, 10}, {0x0A0A, 11}, {0x0B0B, 12}};
// The values are row indexes of kPunchLocationNames and do not follow the order of the codes:
// 0x0202 gives 3, BOTTOM, and 0x0404 gives 2, RIGHT.
constexpr CodeRow kPunchLocations[] = {{0x0101, 1}, {0x0202, 3}, {0x0303, 4}, {0x0404, 2}};
constexpr int32_t kPunchHolesByKind[] = {1, 3, 2, 4};  // kinds 0 to 3: TWO, FOUR, THREE, COIL
constexpr int32_t kBindMarginByEdge[] = {1, 5, 3, 2, 4};  // edges 0 to 4: OFF, LEFT, RIGHT, TOP, BOTTOM

// The lines a form-registration job writes.
constexpr int kFormLines[] = {kJiBegin,         kJiPdlType,         kJiJobType,      kJiColorMode,
                              kJiPhysicalPages, kJiLogicalPages,    kJiEstimatedSheets, kJiPageInfoBegin,
                              kJiPageInfo,      kJiPageInfoEnd,     kJiEnd};

// Also answers false while there is no document record or the record has no job type. An early
// false is therefore not final, and the first page and the summary ask again.
bool IsFormJob(EnginePdev* context) {
  const JobDocument* info = context->pdev != nullptr ? context->pdev->GetDocumentInfo() : nullptr;
  if (info == nullptr) return false;
  const char* type = info->m_jobRecord.GetItemString(Otpf::kJobItemJobType);
  return type != nullptr && std::strcmp(type, "Form") == 0;
}

// The page list ---------------------------------------------------------------

JobInfoPage* NewRecords(uint32_t count) {
  // The memory is zeroed and comes from calloc, so it must be released with free. Records are
  // moved by memcpy when a chunk grows, so JobInfoPage must stay a plain structure without owning
  // members.
  return static_cast<JobInfoPage*>(std::calloc(count, sizeof(JobInfoPage)));
}

// Builds the list header, a chunk table of one slot and the first 100 records. It is all or
// nothing: if one allocation fails, the others are released and the caller gets null.
JobInfoPageList* NewPageList() {
  auto* list = static_cast<JobInfoPageList*>(std::calloc(1, sizeof(JobInfoPageList)));
  if (list == nullptr) return nullptr;
  list->chunks = static_cast<JobInfoChunk*>(std::calloc(1, sizeof(JobInfoChunk)));
  JobInfoPage* first = NewRecords(kChunkGrowth);
  if (list->chunks == nullptr || first == nullptr) {
    std::free(first);
    std::free(list->chunks);
    std::free(list);
    return nullptr;
  }
  list->chunks[0] = {first, 0, kChunkGrowth};
  list->chunkSlots = list->chunksAllocated = list->chunksInUse = 1;
  list->capacity = kChunkGrowth;
  list->recordSize = sizeof(JobInfoPage);
  list->growth = kChunkGrowth;
  list->largestChunk = kLargestChunk;
  return list;
}

// A new zeroed record at the end, the list's cursor on it; null without memory.
JobInfoPage* AppendRecord(JobInfoPageList* list) {
  // Records are added to the last chunk only; the earlier chunks are full by then and stay as they
  // are.
  JobInfoChunk* last = &list->chunks[list->chunksInUse - 1];
  if (list->count >= list->capacity) {
    // While the last chunk is below its limit it is replaced by a larger copy. This moves its
    // records, so a record pointer from an earlier call must not be kept across an append.
    if (last->allocated < list->largestChunk) {
      const uint32_t grown = last->allocated + list->growth;
      JobInfoPage* data = NewRecords(grown);
      if (data == nullptr) return nullptr;
      std::memcpy(data, last->data, sizeof(JobInfoPage) * last->used);
      std::free(last->data);
      last->data = data;
      last->allocated = grown;
    } else {
      // The last chunk is at its limit, so the table gets one more slot and a fresh chunk goes
      // into it. The full chunks keep their record arrays; only the table entries that point to
      // them are copied.
      const uint32_t slots = list->chunkSlots + 1;
      auto* table = static_cast<JobInfoChunk*>(std::calloc(slots, sizeof(JobInfoChunk)));
      JobInfoPage* data = NewRecords(list->growth);
      // Both allocations are checked before the list is touched, so on failure the old table and
      // its records remain valid and the count is unchanged.
      if (table == nullptr || data == nullptr) {
        std::free(table);
        std::free(data);
        return nullptr;
      }
      std::memcpy(table, list->chunks, sizeof(JobInfoChunk) * list->chunkSlots);
      std::free(list->chunks);
      list->chunks = table;
      list->chunkSlots = slots;
      list->chunks[list->chunksInUse] = {data, 0, list->growth};
      ++list->chunksInUse;
      ++list->chunksAllocated;
      // The old table has been freed, so the pointer taken at the top must be aimed at the new one
      // before a record is taken from it.
      last = &list->chunks[list->chunksInUse - 1];
    }
    // Both ways of growing add the same number of records, so the capacity stays the sum of what
    // the chunks have allocated.
    list->capacity += list->growth;
  }
  JobInfoPage* record = &last->data[last->used++];
  ++list->count;
  // The cursor counts from 1, so 0 means that no page has been recorded yet. JobInfoAddPage relies
  // on this to recognise the first page of a job.
  list->cursor = list->count;
  list->cursorChunk = last->data;
  list->cursorIndex = last->used;
  return record;
}

// The record of 0-based number `index`.
const JobInfoPage* RecordAt(const JobInfoPageList* list, uint32_t index) {
  for (uint32_t k = 0; k < list->chunksInUse; ++k) {
    if (index < list->chunks[k].used) return &list->chunks[k].data[index];
    index -= list->chunks[k].used;
  }
  return nullptr;
}

// The lines --------------------------------------------------------------------

void Flag(JobInfoList* list, int line) { list->present[line] = 1; }

// Formats with one or two texts; a format with a single %s simply ignores the second argument. The
// result is cut at 159 characters, and a null must not be passed for a text that the format uses.
std::string Format(const char* format, const char* a, const char* b = nullptr) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// The PAGEINFO line of one record.
std::string PageInfoLine(const JobInfoList* list, const JobInfoPage& page) {
  std::string line = "PAGEINFO=";
  bool any = false;
  auto item = [&](const std::string& text) {
    if (any) line += ':';
    line += text;
    any = true;
  };
  char text[64];
  if (list->pageItemPresent[kJiSize] && page.size[0] != 0) {
    std::snprintf(text, sizeof text, "SIZE[%.15s]", page.size);
    item(text);
  }
  if (list->pageItemPresent[kJiMode]) {
    const char* mode = NameOf(kPageModeNames, page.mode);
    std::snprintf(text, sizeof text, "MODE[%s]", mode != nullptr ? mode : "");
    item(text);
  }
  // The number of colours is written for colour pages only; monochrome and empty pages go straight
  // from MODE to the tray.
  if (page.mode == kModeColor && list->pageItemPresent[kJiColors]) {
    std::snprintf(text, sizeof text, "COLORS[%d]", page.colors);
    item(text);
  }
  if (list->pageItemPresent[kJiInTray]) {
    std::snprintf(text, sizeof text, "INTRAY[%u]", static_cast<unsigned>(page.inputTray));
    item(text);
  }
  if (list->pageItemPresent[kJiDuplex]) {
    const char* duplex = NameOf(kDuplexNames, page.duplex);
    std::snprintf(text, sizeof text, "DUPLEX[%s]", duplex != nullptr ? duplex : "");
    item(text);
  }
  return line;
}

// The text of one line, false when it is left out.
bool LineText(const JobInfoList* list, int line, std::string& text) {
  auto named = [&](const char* format, const char* name) {
    if (name == nullptr) return false;
    text = Format(format, name);
    return true;
  };
  auto number = [&](const char* format, long value) {
    if (value <= 0) return false;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    text = buffer;
    return true;
  };
  const bool print = list->jobType == kJobTypePrint;
  switch (line) {
    case kJiVersion: text = "VERSION=1.5.0"; return true;
    case kJiBegin: text = "BEGIN"; return true;
    case kJiPdlType: {
      const char* pdl = NameOf(kPdlNames, list->pdlKind);
      // Both halves of the line are needed, so without a version text the language name is not
      // written either.
      if (pdl == nullptr || list->pdlVersion[0] == 0) return false;
      text = Format("PDLTYPE=PDL[%s]:VERSION[%s]", pdl, list->pdlVersion);
      return true;
    }
    case kJiJobType: return named("JOBTYPE=%s", NameOf(kJobTypeNames, list->jobType));
    case kJiStoredJobType: return named("STOREDJOBTYPE=%s", NameOf(kStoredJobTypeNames, list->storedJobType));
    case kJiJobCopies: return number("JOBCOPIES=%ld", list->jobCopies);
    case kJiPageCopies: return number("PAGECOPIES=%ld", list->pageCopies);
    case kJiDuplexType: return named("DUPLEXTYPE=%s", NameOf(kDuplexNames, list->duplexType));
    case kJiColorMode: return named("COLORMODE=%s", NameOf(kColorModeNames, list->colorMode));
    case kJiNup: return number("NUP=%ld", list->nup);
    case kJiNupEx: return named("NUPEX=%s", NameOf(kNupOrderNames, list->nupOrder));
    case kJiPoster: return number("POSTER=%ld", list->poster);
    case kJiBookletType: {
      const char* type = NameOf(kBookletNames, list->bookletType);
      if (type == nullptr) return false;
      // The two dividing kinds carry a threshold and are left out altogether when it is not
      // positive. The other kinds are written without one, whatever the threshold field holds.
      if (list->bookletType == 2 || list->bookletType == 3) {
        if (list->bookletThreshold <= 0) return false;
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "BOOKLETTYPE=TYPE[%s]:THRESHOLD[%d]", type, list->bookletThreshold);
        text = buffer;
        return true;
      }
      return named("BOOKLETTYPE=TYPE[%s]", type);
    }
    case kJiPageOrder: return named("PAGEORDER=%s", NameOf(kPageOrderNames, list->pageOrder));
    // The staple and punch switches are written for print jobs only. A direct fax or form job
    // drops them here even though JobInfoFillSummary has flagged them.
    case kJiStaple: return print && named("STAPLE=%s", NameOf(kSwitchNames, list->stapleSwitch));
    case kJiStapleEx: return named("STAPLEEX=%s", NameOf(kStapleNames, list->staplePosition));
    case kJiSaddleStaple: return named("SADDLESTAPLE=%s", NameOf(kOffOnNames, list->saddleStaple));
    case kJiPunch: return print && named("PUNCH=%s", NameOf(kSwitchNames, list->punchSwitch));
    case kJiPunchEx: {
      const char* holes = NameOf(kPunchHoleNames, list->punchHoles);
      const char* location = NameOf(kPunchLocationNames, list->punchLocation);
      if (holes == nullptr || location == nullptr) return false;
      // Location 0 means the punch code was not recognised, so the holes are written alone rather
      // than with LOCATION[UNKNOWN].
      text = list->punchLocation == 0 ? Format("PUNCHEX=HOLES[%s]", holes)
                                      : Format("PUNCHEX=HOLES[%s]:LOCATION[%s]", holes, location);
      return true;
    }
    case kJiSlipSheet: return named("SLIPSHEET=%s", NameOf(kSlipSheetNames, list->slipSheet));
    case kJiTonerSave: return named("TONERSAVE=%s", NameOf(kOffOnNames, list->tonerSave));
    case kJiOrientation: return named("ORIENTATION=%s", NameOf(kOrientationNames, list->orientation));
    case kJiMixedSizeType: return named("MIXEDSIZETYPE=%s", NameOf(kMixedSizeNames, list->mixedSizeType));
    case kJiBindMargin: return named("BINDMARGIN=%s", NameOf(kBindMarginNames, list->bindMargin));
    case kJiCud: return named("CUD=%s", NameOf(kOffOnNames, list->cud));
    // Unlike the copy counts, the page and sheet totals are written even when they are 0, as for a
    // job with nothing but empty pages.
    case kJiPhysicalPages: {
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "PHYSICALPAGES=%lu", static_cast<unsigned long>(list->physicalPages));
      text = buffer;
      return true;
    }
    case kJiLogicalPages: {
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "LOGICALPAGES=%lu", static_cast<unsigned long>(list->logicalPages));
      text = buffer;
      return true;
    }
    case kJiEstimatedSheets: {
      char buffer[48];
      std::snprintf(buffer, sizeof buffer, "ESTIMATEDSHEETS=%lu", static_cast<unsigned long>(list->estimatedSheets));
      text = buffer;
      return true;
    }
    case kJiPageInfoBegin: text = "PAGEINFOBEGIN"; return true;
    case kJiPageInfoEnd: text = "PAGEINFOEND"; return true;
    case kJiWm: text = list->watermark ? "WM=ON" : "WM=OFF"; return true;
    case kJiEnd: text = "END"; return true;
    default: return false;
  }
}

bool FormJobWrites(int line) {
  return std::find(std::begin(kFormLines), std::end(kFormLines), line) != std::end(kFormLines);
}

}  // namespace

int32_t JobInfoTrayOfSource(uint16_t source) {
  for (const TrayRow& row : kTrays)
    if (row.source == source) return row.tray;
  return kJobInfoUnknownTray;
}

// May be called again for the same context: an existing list keeps its pages and flags, and only
// the line terminator is set back to a single newline. On failure the context is left without a
// list.
int JobInfoCreate(EnginePdev* context) {
  if (context == nullptr) return -1;
  JobInfoList* list = context->jobInfo;
  if (list == nullptr) {
    list = static_cast<JobInfoList*>(std::calloc(1, sizeof(JobInfoList)));
    if (list == nullptr) return -1;
    list->pages = NewPageList();
    if (list->pages == nullptr) {
      std::free(list);
      return -1;
    }
    // These three lines need no value from the job, so they are flagged at once; the others are
    // flagged as their values are filled in.
    list->present[kJiVersion] = list->present[kJiBegin] = list->present[kJiEnd] = 1;
    list->formRegistration = IsFormJob(context) ? 1 : 0;
    context->jobInfo = list;
  }
  std::memset(list->terminator, 0, sizeof list->terminator);
  list->terminator[0] = '\n';
  list->terminatorLength = 1;
  return 0;
}

int JobInfoAddPage(EnginePdev* context, int customSize) {
  if (context == nullptr || context->jobInfo == nullptr) return -1;
  JobInfoList* list = context->jobInfo;
  // The job's record (and with it its job type) is built when the job
  // begins, after the list was made with the output: its first page asks.
  if (list->pages->cursor == 0 && IsFormJob(context)) list->formRegistration = 1;
  // A form-registration job records its first page only.
  if (list->formRegistration && list->pages->cursor != 0) return 0;
  // The record is zeroed and already counted at this point. Nothing below can fail, so a counted
  // page is always filled in completely.
  JobInfoPage* page = AppendRecord(list->pages);
  if (page == nullptr) return -1;
  const JobSettings& settings = context->settings;
  const JobSummaryFacts& facts = context->summaryFacts;

  // The paper, shorter side first, in millimetres and tenths.
  const PaperGeometry& paper = context->layout.physical.width != 0 ? context->layout.physical : context->layout.logical;
  // Sorting the sides makes the text independent of orientation: 2970 by 2100 and 2100 by 2970
  // both give 210.0X297.0. A custom size has a star in front.
  const int shorter = std::min<int>(paper.width, paper.height);
  const int longer = std::max<int>(paper.width, paper.height);
  std::snprintf(page->size, sizeof page->size, customSize ? "*%d.%dX%d.%d" : "%d.%dX%d.%d", shorter / 10,
                shorter % 10, longer / 10, longer % 10);
  list->pageItemPresent[kJiSize] = 1;

  // The order of the tests matters. A page with nothing printed is EMPTY even in a job forced to
  // colour, then the job's own colour mode decides, and only in the remaining modes do the
  // findings for the page count.
  if (facts.pagePrintState == 0) {
    page->mode = kModeEmpty;
  } else if (settings.colorMode == 1) {
    page->mode = kModeMonochrome;
  } else if (settings.colorMode == 2) {
    page->mode = kModeColor;
  } else {
    page->mode = facts.pagePrintState == 1 ? kModeMonochrome : facts.pageColorFound == 2 ? kModeColor : kModeMonochrome;
  }
  // The count is kept only when colour detection is on; otherwise a colour page reports COLORS[0].
  page->colors = settings.colorDetect && page->mode == kModeColor ? facts.pageColorCount : 0;
  list->pageItemPresent[kJiMode] = list->pageItemPresent[kJiColors] = 1;

  page->inputTray = JobInfoTrayOfSource(facts.pagePaperSource);
  list->pageItemPresent[kJiInTray] = 1;

  // A booklet is TUMBLE on every page, whatever the page or the layout asks for. Next comes the
  // page's own side when duplex varies by page, and the layout's duplex kind is used last.
  if (settings.bookletMode) {
    page->duplex = 2;
  } else if (settings.perPageDuplex) {
    page->duplex = facts.pageDuplexSide == 2 ? 1 : facts.pageDuplexSide == 3 ? 2 : 0;
  } else {
    // The layout numbers its kinds the other way round from kDuplexNames: kind 1 becomes 2,
    // TUMBLE, and kind 2 becomes 1, DUPLEX.
    page->duplex = context->layout.duplexKind == 1 ? 2 : context->layout.duplexKind == 2 ? 1 : 0;
  }
  list->pageItemPresent[kJiDuplex] = 1;
  Flag(list, kJiPageInfo);
  return 0;
}

// Copies the job-wide values from the settings, layout and page facts into the list and flags
// their lines. JobInfoWriteComment reads the list alone, so this has to run before the block is
// written.
void JobInfoFillSummary(EnginePdev* context) {
  if (context == nullptr || context->jobInfo == nullptr) return;
  JobInfoList* list = context->jobInfo;
  const JobSettings& s = context->settings;
  const JobSummaryFacts& facts = context->summaryFacts;
  const PageLayout& layout = context->layout;

  list->pdlKind = 1;
  // The version is packed one number to a byte below the top byte: 0x00010203 is written as 1.2.3.
  std::snprintf(list->pdlVersion, sizeof list->pdlVersion, "%d.%d.%d", (s.pdlVersion >> 16) & 0xFF,
                (s.pdlVersion >> 8) & 0xFF, s.pdlVersion & 0xFF);
  Flag(list, kJiPdlType);
  if (IsFormJob(context)) list->formRegistration = 1;
  // A form registration takes precedence over a direct fax, and PRINT is what remains.
  list->jobType = list->formRegistration ? kJobTypeForm : context->directFax ? kJobTypeDirectFax : kJobTypePrint;
  Flag(list, kJiJobType);
  switch (s.printMode) {
    case kPrintModeSecure: list->storedJobType = 1; break;
    case kPrintModeSample: list->storedJobType = 2; break;
    case kPrintModeMailbox: list->storedJobType = 5; break;
    case kPrintModeDelayed: list->storedJobType = 3; break;
    default: list->storedJobType = 0; break;
  }
  Flag(list, kJiStoredJobType);
  const int32_t copies = s.copies;
  // With three copies, a collated or sample job gives 3 job copies of 1 page copy, and an
  // uncollated one gives 1 job copy of 3 page copies. When the driver collates, both are 1,
  // whatever the number of copies.
  if (s.driverCollation) {
    list->jobCopies = list->pageCopies = 1;
  } else if (s.collate || s.printMode == kPrintModeSample) {
    list->jobCopies = copies;
    list->pageCopies = 1;
  } else {
    list->jobCopies = 1;
    list->pageCopies = copies;
  }
  Flag(list, kJiJobCopies);
  Flag(list, kJiPageCopies);
  list->duplexType = s.bookletMode || layout.duplexKind == 1 ? 2 : layout.duplexKind == 2 ? 1 : 0;
  Flag(list, kJiDuplexType);
  // The settings and the name table number the modes differently. Setting 0 becomes COLOR, or
  // BICOLOR with two-colour printing, setting 1 becomes GRAYSCALE and the others become COLOR.
  list->colorMode = s.colorMode == 0 ? (s.dualColor != 0 ? 3 : 1) : s.colorMode == 1 ? 0 : 1;
  Flag(list, kJiColorMode);
  list->nup = layout.pagesPerSide;
  Flag(list, kJiNup);
  list->poster = s.posterMode ? s.posterColumns * s.posterRows : 1;
  Flag(list, kJiPoster);
  // The threshold is the number of sheets per signature and matters for the dividing kinds only;
  // the 1 stored for the others is never written.
  if (!s.bookletMode) {
    list->bookletType = 0;
    list->bookletThreshold = 1;
  } else if (s.bookletKind == 0) {
    list->bookletType = 1;
    list->bookletThreshold = 1;
  } else {
    list->bookletType = s.bookletKind == 1 ? 2 : 3;
    list->bookletThreshold = s.sheetsPerSignature;
  }
  Flag(list, kJiBookletType);
  list->pageOrder = s.reverseOrder ? 1 : 0;
  Flag(list, kJiPageOrder);
  list->stapleSwitch = s.stapleInMenu ? 0 : 1;
  list->punchSwitch = s.punchInMenu ? 0 : 1;
  Flag(list, kJiStaple);
  Flag(list, kJiPunch);
  list->slipSheet = s.slipSheetMode == 1 ? 1 : s.slipSheetMode == 2 ? 2 : 0;
  Flag(list, kJiSlipSheet);
  list->tonerSave = s.tonerSave ? 1 : 0;
  Flag(list, kJiTonerSave);
  // Without a valid count the line is not flagged, so that LOGICALPAGES=0 is not written for a
  // number nobody knows.
  if (facts.logicalPagesValid) {
    list->logicalPages = facts.logicalPages;
    Flag(list, kJiLogicalPages);
  }
  const uint64_t copyCount = copies > 0 ? static_cast<uint64_t>(copies) : 0;
  // A booklet puts four pages on a sheet, rounded up: 10 pages in 2 copies are 3 sheets each, 6 in
  // all. A poster multiplies the sheets by its columns and rows. A form job counts 0. The sum is
  // kept in 64 bits and capped to the 32-bit field at the end.
  uint64_t sheets = copyCount * facts.sheetsPerCopy;
  if (s.bookletMode)
    sheets = (facts.bookletPages + 3) / 4 * copyCount;
  else if (s.posterMode)
    sheets = copyCount * s.posterColumns * s.posterRows * facts.sheetsPerCopy;
  if (list->formRegistration) sheets = 0;
  list->estimatedSheets = static_cast<uint32_t>(std::min<uint64_t>(sheets, UINT32_MAX));
  Flag(list, kJiEstimatedSheets);
  list->watermark = s.watermarkOption ? 1 : 0;
  Flag(list, kJiWm);

  // The lines from here on are extras that appear only with the comment extension; without it
  // their flags stay clear.
  if (!s.commentExtension) return;
  list->orientation = context->pageState.jobOrientationCode >= 1 && context->pageState.jobOrientationCode <= 4
                          ? context->pageState.jobOrientationCode
                          : 0;
  Flag(list, kJiOrientation);
  // The order must suit the number of pages per side: orders 1 and 2 go with two pages, orders 3
  // to 6 with four or more. With another pairing the line is left out.
  if ((layout.pagesPerSide == 2 && (layout.nupOrder == 1 || layout.nupOrder == 2)) ||
      (layout.pagesPerSide >= 4 && layout.nupOrder >= 3 && layout.nupOrder <= 6)) {
    list->nupOrder = layout.nupOrder;
    Flag(list, kJiNupEx);
  }
  list->saddleStaple = s.biFoldAndStaple ? 1 : 0;
  Flag(list, kJiSaddleStaple);
  // A code that is not in the table flags nothing, so the position line is left out rather than
  // written as UNKNOWN.
  for (const CodeRow& row : kStaplePositions) {
    if (row.code != s.stapleCode) continue;
    list->staplePosition = row.value;
    Flag(list, kJiStapleEx);
  }
  // Here 0 means punching is on. The bound on the kind protects the table lookup, and a kind
  // outside it leaves the line out.
  if (list->punchSwitch == 0 && s.punchKind < std::size(kPunchHolesByKind)) {
    list->punchHoles = kPunchHolesByKind[s.punchKind];
    list->punchLocation = 0;
    for (const CodeRow& row : kPunchLocations)
      if (row.code == s.punchCode) list->punchLocation = row.value;
    Flag(list, kJiPunchEx);
  }
  if (s.mixedSizeType >= 1 && s.mixedSizeType <= 3) {
    list->mixedSizeType = s.mixedSizeType;
    Flag(list, kJiMixedSizeType);
  }
  if (layout.bindingEdge >= 0 && layout.bindingEdge < static_cast<int32_t>(std::size(kBindMarginByEdge))) {
    list->bindMargin = kBindMarginByEdge[layout.bindingEdge];
    Flag(list, kJiBindMargin);
  }
  list->cud = s.emphasisPrint >= 1 && s.emphasisPrint <= 3 ? 1 : 0;
  Flag(list, kJiCud);
}

// Fills the buffer with as many whole lines as fit and returns the bytes placed, without a
// terminating null. When `more` comes back as 1, the caller sends those bytes and calls again;
// nextLine and nextPage in the list remember where to go on.
int JobInfoWriteComment(JobInfoList* list, char* buffer, int capacity, int* more) {
  if (more != nullptr) *more = 0;
  if (list == nullptr || buffer == nullptr || capacity < 0) return -1;
  const JobInfoPageList* pages = list->pages;
  // A new list has 0 here, which marks the first call. The pages are counted only then, so a page
  // added after writing has begun does not reach the totals or the PAGEINFO lines.
  if (list->nextLine == 0) {
    uint32_t empty = 0;
    const uint32_t count = pages != nullptr ? pages->count : 0;
    for (uint32_t k = 0; k < count; ++k)
      if (RecordAt(pages, k)->mode == kModeEmpty) ++empty;
    list->pageCount = static_cast<int32_t>(count);
    // Empty pages are left out of the physical count but keep their PAGEINFO lines: five records
    // with two empty give PHYSICALPAGES=3 and five lines.
    list->physicalPages = count - empty;
    if (count > 0) list->present[kJiPhysicalPages] = list->present[kJiPageInfoBegin] = list->present[kJiPageInfoEnd] = 1;
    list->nextLine = 1;
    list->nextPage = 1;
  }
  int placed = 0;
  for (int line = list->nextLine - 1; line < kJobInfoLines; ++line) {
    // A form-registration job is held to the lines of kFormLines, whatever else the summary has
    // flagged.
    const bool written = list->present[line] && (!list->formRegistration || FormJobWrites(line));
    const int lastPage = line == kJiPageInfo ? list->pageCount : 1;
    // Only PAGEINFO runs more than once, and it resumes at the saved page when the previous buffer
    // ended in the middle of the list.
    for (int page = line == kJiPageInfo ? list->nextPage : 1; written && page <= lastPage; ++page) {
      std::string text;
      if (line == kJiPageInfo) {
        const JobInfoPage* record = RecordAt(pages, static_cast<uint32_t>(page - 1));
        if (record == nullptr) break;
        text = PageInfoLine(list, *record);
      } else if (!LineText(list, line, text)) {
        break;
      }
      const size_t length = kLinePrefixLength + text.size() + static_cast<size_t>(list->terminatorLength);
      // With 50 bytes, the VERSION line takes 23 + 13 + 1 = 37. A BEGIN line after it needs 29
      // more, so the call returns 37 and BEGIN opens the next buffer.
      if (static_cast<size_t>(placed) + length > static_cast<size_t>(capacity)) {
        // A line never splits; one longer than a whole buffer cannot go.
        if (placed == 0) return -1;
        list->nextLine = line + 1;
        list->nextPage = page;
        if (more != nullptr) *more = 1;
        return placed;
      }
      std::memcpy(buffer + placed, kLinePrefix, kLinePrefixLength);
      std::memcpy(buffer + placed + kLinePrefixLength, text.data(), text.size());
      std::memcpy(buffer + placed + kLinePrefixLength + text.size(), list->terminator,
                  static_cast<size_t>(list->terminatorLength));
      placed += static_cast<int>(length);
    }
    // The saved page belongs to the line that was interrupted; once that line is done, the
    // following ones start from their first page again.
    list->nextPage = 1;
  }
  // The block is complete, so the position goes back to the start and a further call would write
  // it all again from the same counts.
  list->nextLine = 1;
  list->nextPage = 1;
  return placed;
}

// Writes the converted text with its terminating null at the start of `buffer`, so the caller must
// pass the place to append at. Returns the length without the null, or one of the negative codes,
// in which case nothing has been copied.
int JobInfoAppendWide(LPCWSTR text, char* buffer, size_t capacity) {
  if (buffer == nullptr) return kJobInfoNoBuffer;
  char* converted = UtilWideToAnsiCopy(text);
  if (converted == nullptr) return kJobInfoNoMemory;
  const size_t length = std::strlen(converted);
  int result = 0;
  if (length > static_cast<size_t>(INT32_MAX)) {
    result = kJobInfoNegativeLength;
  } else if (length + 1 > capacity) {
    result = kJobInfoCopyFailed;
  } else {
    std::memcpy(buffer, converted, length + 1);
    result = static_cast<int>(length);
  }
  // The converted copy belongs to this function and is released on the failure paths too, which is
  // why they set a result instead of returning.
  GlobalFree(converted);
  return result;
}

// Writes the escape byte and the eight characters after it, and returns 9. The terminating null
// needs room as well, so a buffer below 10 bytes fails, with the escape byte already stored.
int JobInfoWriteUel(char* buffer, size_t capacity) {
  if (buffer == nullptr || capacity < 1) return kJobInfoNoBuffer;
  buffer[0] = 0x1B;
  const int written = JobInfoAppendWide(W("%-12345X"), buffer + 1, capacity - 1);
  if (written < 0) return written;
  return written + 1;
}

// The record arrays must go before the table that points to them. The list also owns the table and
// itself, so the caller's pointer is dead afterwards.
void JobInfoFreeList(JobInfoPageList* pages) {
  if (pages == nullptr) return;
  for (uint32_t k = 0; k < pages->chunksInUse; ++k) std::free(pages->chunks[k].data);
  std::free(pages->chunks);
  std::free(pages);
}

void JobInfoRelease(EnginePdev* context) {
  if (context == nullptr || context->jobInfo == nullptr) return;
  JobInfoFreeList(context->jobInfo->pages);
  std::free(context->jobInfo);
  // Clearing the pointer makes a second release do nothing and lets JobInfoCreate build a new list
  // for the next job.
  context->jobInfo = nullptr;
}

}  // namespace Otrender
