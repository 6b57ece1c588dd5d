// The job summary: goldens of whole jobs (testdata/jobinfo), the pieces a
// 513-byte buffer takes, the chunked page list, the trailer helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "render/engine/JobInfo.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/GoldenFiles.h"
#include "tests/support/MachineRoot.h"

namespace {

using namespace Otrender;

// An engine context with document information, outside any heap.
struct JobInfoContext {
  // Declared before the context, which keeps a plain pointer to it, so it is destroyed after the
  // context.
  COemPDEVUni pdev{nullptr};
  EnginePdev context;
  JobInfoContext() {
    pdev.SetDocumentInfo(std::make_unique<DocumentInfoUni>());
    context.pdev = &pdev;
  }
  // Runs before either member is destroyed, so the list is released while the context that owns it
  // is still whole.
  ~JobInfoContext() { JobInfoRelease(&context); }
};

// Reads what is left on the line after the caller has taken its first word. Words without an
// equals sign are skipped, and a repeated key keeps its last value. Base 0 lets a case write
// numbers in either form: "pdl=0x10" gives 16 and "copies=16" gives 16 too, but a leading zero
// means octal, so "010" is 8.
std::map<std::string, long> JobInfoWords(std::istringstream& words) {
  std::map<std::string, long> values;
  std::string word;
  while (words >> word) {
    const size_t equals = word.find('=');
    if (equals == std::string::npos) continue;
    values[word.substr(0, equals)] = std::strtol(word.c_str() + equals + 1, nullptr, 0);
  }
  return values;
}

// Applies the job line of a case to the context's records.
void JobInfoApplyJob(JobInfoContext& c, std::map<std::string, long> v) {
  JobSettings& s = c.context.settings;
  s.pdlVersion = static_cast<uint32_t>(v.count("pdl") ? v["pdl"] : 0x01010501);
  s.copies = static_cast<uint16_t>(v["copies"]);
  s.collate = v["collate"];
  s.colorMode = v.count("colorMode") ? v["colorMode"] : 1;
  s.colorDetect = v["colorLock"];
  s.printMode = v["printMode"];
  s.bookletMode = v["booklet"];
  s.bookletKind = v["bookletFinishing"];
  s.sheetsPerSignature = static_cast<uint16_t>(v["bookletValue"]);
  s.posterMode = v["poster"];
  s.posterColumns = static_cast<uint16_t>(v["tilesA"]);
  s.posterRows = static_cast<uint16_t>(v["tilesB"]);
  s.reverseOrder = v["reverse"];
  s.stapleInMenu = v["staple"];
  s.punchInMenu = v["punch"];
  s.slipSheetMode = v["slip"];
  s.tonerSave = v["toner"];
  s.watermarkOption = v["watermark"];
  s.commentExtension = v["extension"];
  s.stapleCode = static_cast<uint16_t>(v["stapleCode"]);
  s.punchKind = static_cast<uint8_t>(v["punchKind"]);
  s.punchCode = static_cast<uint16_t>(v["punchCode"]);
  s.mixedSizeType = v["mixed"];
  s.emphasisPrint = v["emphasis"];
  s.dualColor = v["dualColor"];
  s.perPageDuplex = v["option1350"];
  s.biFoldAndStaple = v["saddle"];
  s.driverCollation = v["driverCollation"];
  PageLayout& layout = c.context.layout;
  layout.duplexKind = v["duplexKind"];
  layout.pagesPerSide = static_cast<uint16_t>(v.count("nup") ? v["nup"] : 1);
  layout.nupOrder = v["nupOrder"];
  layout.bindingEdge = v["binding"];
  c.context.pageState.jobOrientationCode = v["orientation"];
  JobSummaryFacts& facts = c.context.summaryFacts;
  facts.sheetsPerCopy = static_cast<uint32_t>(v["sheets"]);
  facts.bookletPages = static_cast<uint32_t>(v["bookletPages"]);
  facts.logicalPages = static_cast<uint32_t>(v["logical"]);
  facts.logicalPagesValid = v["logicalValid"];
  c.context.directFax = v["directFax"];
  // Needs the document information that the constructor of JobInfoContext installs.
  if (v["form"]) c.pdev.GetDocumentInfo()->m_jobRecord.SetItemString(Otpf::kJobItemJobType, "Form");
}

// Sets every page field it uses on each call, with 0 for a missing key, so nothing carries over
// from the page before. The fields must be in place before JobInfoAddPage, which takes its facts
// from the context.
int JobInfoAddCasePage(JobInfoContext& c, std::map<std::string, long> v) {
  c.context.layout.physical.width = static_cast<int16_t>(v["w"]);
  c.context.layout.physical.height = static_cast<int16_t>(v["h"]);
  JobSummaryFacts& facts = c.context.summaryFacts;
  facts.pagePrintState = v["state"];
  facts.pageColorFound = v["color"];
  facts.pageColorCount = v["colors"];
  facts.pagePaperSource = static_cast<uint16_t>(v["source"]);
  facts.pageDuplexSide = v["side"];
  return JobInfoAddPage(&c.context, v["custom"] ? 1 : 0);
}

// The whole block in pieces of at most `capacity` bytes; each piece must end
// on a whole line.
std::string JobInfoBlockInPieces(JobInfoList* list, int capacity, int* pieces) {
  std::string block;
  std::string buffer(static_cast<size_t>(capacity), '\0');
  // Starts at 1 so that the writer is called at least once; from then on the writer's own answer
  // drives the loop.
  int more = 1;
  *pieces = 0;
  // The limit of 1000 calls ends the loop if the writer never reports the end; the check of `more`
  // after the loop then fails instead of the test hanging.
  for (int guard = 0; more && guard < 1000; ++guard) {
    const int placed = JobInfoWriteComment(list, buffer.data(), capacity, &more);
    EXPECT_GE(placed, 0);
    if (placed < 0) break;
    EXPECT_LE(placed, capacity);
    // An empty piece has no last byte, and the index would wrap below zero.
    if (placed > 0) {
      EXPECT_EQ(buffer[static_cast<size_t>(placed) - 1], '\n');
    }
    // The length is passed because a piece carries no terminating zero and the buffer still holds
    // bytes of earlier pieces.
    block.append(buffer.data(), static_cast<size_t>(placed));
    ++*pieces;
  }
  EXPECT_EQ(more, 0);
  return block;
}

bool JobInfoRunCase(const std::filesystem::path& path, std::string& block) {
  std::ifstream in(path);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return false;
  }
  JobInfoContext c;
  std::string line;
  std::vector<std::map<std::string, long>> pages;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "job") JobInfoApplyJob(c, JobInfoWords(words));
    // Pages are only collected here and added after the whole file is read, so the job settings
    // apply to them wherever the job line stands.
    if (kind == "page") pages.push_back(JobInfoWords(words));
  }
  // The list must exist before the first page, since JobInfoAddPage returns -1 without one, and
  // the summary is filled only after the last page.
  if (JobInfoCreate(&c.context) != 0) return false;
  for (const auto& page : pages) EXPECT_EQ(JobInfoAddCasePage(c, page), 0);
  JobInfoFillSummary(&c.context);
  int pieces = 0;
  block = JobInfoBlockInPieces(c.context.jobInfo, 513, &pieces);
  // A second pass gives the same block, written at once.
  int once = 0;
  EXPECT_EQ(JobInfoBlockInPieces(c.context.jobInfo, 1 << 16, &once), block);
  EXPECT_EQ(once, 1);
  return true;
}

TEST(JobInfoTest, SummaryBlocksOfWholeJobs) {
  ottest::CheckGoldenFiles(
      std::filesystem::path(ottest::SourceDir()) / "testdata" / "jobinfo", ".block", JobInfoRunCase,
      [](const std::string& text) { return text; });
}

TEST(JobInfoTest, ManyPagesGoInSeveralWholeLinePieces) {
  JobInfoContext c;
  ASSERT_EQ(JobInfoCreate(&c.context), 0);
  c.context.settings.colorMode = 1;
  c.context.layout.physical.width = 2100;
  c.context.layout.physical.height = 2970;
  c.context.summaryFacts.pagePrintState = 2;
  for (int k = 0; k < 60; ++k) ASSERT_EQ(JobInfoAddPage(&c.context, 0), 0);
  JobInfoFillSummary(&c.context);
  int pieces = 0;
  const std::string block = JobInfoBlockInPieces(c.context.jobInfo, 513, &pieces);
  // Five pieces hold at most 5 * 513 = 2565 bytes, so the 60 page records must carry the block
  // past that.
  EXPECT_GT(pieces, 5);
  int once = 0;
  EXPECT_EQ(JobInfoBlockInPieces(c.context.jobInfo, 100000, &once), block);
  EXPECT_NE(block.find("PHYSICALPAGES=60\n"), std::string::npos);
  // A buffer smaller than one line cannot take the block.
  char small[16];
  int more = 0;
  // The prefix "@PJL COMMENT OTJOBINFO " alone takes 23 bytes, more than the 16 offered.
  EXPECT_EQ(JobInfoWriteComment(c.context.jobInfo, small, sizeof small, &more), -1);
}

TEST(JobInfoTest, PageListGrowsItsChunkThenAddsChunks) {
  JobInfoContext c;
  ASSERT_EQ(JobInfoCreate(&c.context), 0);
  // Held across all the additions below: chunks may be added or grow, but the list record itself
  // has to stay where it is.
  const JobInfoPageList* pages = c.context.jobInfo->pages;
  EXPECT_EQ(pages->capacity, 100u);
  EXPECT_EQ(pages->chunksInUse, 1u);
  for (int k = 0; k < 1601; ++k) {
    // Odd k gives source 1 and even k source 3, so neighbouring records differ. Record 1601 has k
    // = 1600 and thus source 3, which is tray 2.
    c.context.summaryFacts.pagePaperSource = static_cast<uint16_t>(k % 2 ? 1 : 3);
    ASSERT_EQ(JobInfoAddPage(&c.context, 0), 0);
  }
  EXPECT_EQ(pages->count, 1601u);
  EXPECT_EQ(pages->chunksInUse, 2u);
  EXPECT_EQ(pages->chunks[0].allocated, 1600u);
  EXPECT_EQ(pages->chunks[0].used, 1600u);
  EXPECT_EQ(pages->chunks[1].used, 1u);
  EXPECT_EQ(pages->chunks[1].allocated, 100u);
  // Both cursor values count from 1: record 1601 of the list is record 1 of the second chunk.
  EXPECT_EQ(pages->cursor, 1601u);
  EXPECT_EQ(pages->cursorIndex, 1u);
  EXPECT_EQ(pages->chunks[0].data[1].inputTray, 1);
  EXPECT_EQ(pages->chunks[1].data[0].inputTray, 2);
  // A job that has a list keeps it.
  JobInfoList* list = c.context.jobInfo;
  ASSERT_EQ(JobInfoCreate(&c.context), 0);
  EXPECT_EQ(c.context.jobInfo, list);
  EXPECT_EQ(JobInfoAddPage(nullptr, 0), -1);
  EnginePdev without;
  EXPECT_EQ(JobInfoAddPage(&without, 0), -1);
  // Has no result to check; it only has to return when the context has no list.
  JobInfoFillSummary(&without);
}

TEST(JobInfoTest, TrayTableAndTrailerHelpers) {
  EXPECT_EQ(JobInfoTrayOfSource(7), 0);
  EXPECT_EQ(JobInfoTrayOfSource(272), 1);
  EXPECT_EQ(JobInfoTrayOfSource(267), 203);
  // Code 0 is not in the table, so the answer is kJobInfoUnknownTray.
  EXPECT_EQ(JobInfoTrayOfSource(0), 32768);
  char buffer[16];
  // Filled with a visible letter so that the zero byte compared below can only come from the call.
  std::memset(buffer, 'x', sizeof buffer);
  ASSERT_EQ(JobInfoWriteUel(buffer, sizeof buffer), 9);
  // The explicit length of 10 covers the nine bytes of the sequence and the zero, which a plain
  // string comparison would stop at.
  EXPECT_EQ(std::string(buffer, 10), std::string("\x1b%-12345X\0", 10));
  EXPECT_EQ(JobInfoWriteUel(nullptr, 16), -310);
  EXPECT_EQ(JobInfoWriteUel(buffer, 5), -310);
  // The length leaves out the terminator: nine characters are reported and ten bytes written.
  EXPECT_EQ(JobInfoAppendWide(W("@PJL EOJ\n"), buffer, sizeof buffer), 9);
  EXPECT_STREQ(buffer, "@PJL EOJ\n");
  EXPECT_EQ(JobInfoAppendWide(W("@PJL EOJ\n"), nullptr, 16), -310);
  JobInfoFreeList(nullptr);
}

}  // namespace
