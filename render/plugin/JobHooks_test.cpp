// Job and page control as the core drives it: scripted runs of the job
// hooks over a sample printer's device context, read back from the
// spooler's job file; the page records and their replay; the job routines
// of the escapes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <debugapi.h>
#include <shlobj.h>
#include <winspool.h>
#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/common/LocaleHelpers.h"
#include "pf/ddm/PropertyIds.h"
#include "render/engine/EngineContext.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobControl.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/store/PageStore.h"
#include "render/plugin/EngineEntry.h"
#include "render/plugin/OemPDEV.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePdev.h"
#include "tests/support/SamplePrinter.h"

namespace Otrender {
namespace {

using Otpf::kPropPagesPerSheet;

// Moves on by one character after a match, so overlapping matches count: "aa" is found twice in
// "aaa". The part must not be empty, or it would match at every position.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// One device context of a sample printer with the core's spool job open,
// driven through the job hooks.
class JobHooksRun : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    // The order matters from here on: the printer must exist before it is opened, its spool job
    // before the hooks write to it, and the PDEV before a surface can be bound to it.
    ASSERT_EQ(ottest::InstallSamplePrinter(W("J1"), ottest::kSampleDriver), ERROR_SUCCESS);
    m_printer = std::make_unique<ottest::ScopedPrinter>(W("J1"), PRINTER_ACCESS_USE);
    DOC_INFO_1W doc{const_cast<LPWSTR>(W("job hooks")), nullptr, const_cast<LPWSTR>(W("RAW"))};
    // The spooler answers with the job's id, or 0 when it fails. The id later names the job file
    // that the tests read back.
    m_jobId = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(m_jobId, 0u);
    m_pdev = EnableWithEngine(m_enabler);
    ASSERT_NE(m_pdev, nullptr);
    ASSERT_TRUE(PdevIsValid(m_pdev->Engine()));
    Bind(m_pdev.get());
    // One page a sheet, whatever the printer's defaults say.
    EngineOutput* out = EngineOutput::Of(Context());
    ASSERT_EQ(out->PropSet(kPropPagesPerSheet, 1), 0);
    ASSERT_EQ(out->PropNumber(kPropPagesPerSheet, 1), 1u);
  }
  void TearDown() override {
    // Engines are released before the objects that hold them, and the printer handle goes last
    // because the device contexts were opened on it. In tests without a second context m_other is
    // null here.
    ottest::SamplePdev::ReleaseEngine(m_other.get());
    ottest::SamplePdev::ReleaseEngine(m_pdev.get());
    m_other.reset();
    m_pdev.reset();
    m_printer.reset();
  }
  // A PDEV object with its engine context; one core helper each.
  std::unique_ptr<COemPDEVUni> EnableWithEngine(ottest::SamplePdev& enabler) {
    return enabler.EnableWithEngine(m_printer->Get());
  }
  // Links surface, DEVOBJ and PDEV the way the hooks follow them. Calling it again with another
  // PDEV moves every later hook call to that one, which is how a reset is played out.
  void Bind(COemPDEVUni* pdev) {
    m_devobj.pdevOEM = pdev;
    m_devobj.hPrinter = m_printer->Get();
    m_surface.iType = STYPE_DEVICE;
    m_surface.dhpdev = reinterpret_cast<DHPDEV>(&m_devobj);
  }
  // Looked up anew on each call, so it follows a rebinding. A pointer taken before a Bind keeps
  // naming the old context.
  EnginePdev* Context() { return EngineOfSurface(&m_surface); }
  // A drawing call's page start.
  int Draw() { return JobEnsurePageStarted(Context()); }
  // The job file once the core ended its job.
  std::string EndSpoolJob() {
    // The job has to be ended before its file is read. Afterwards the printer has no open job, so
    // a test that wants to print again must start one.
    EXPECT_TRUE(EndDocPrinter(m_printer->Get()));
    // Opened as binary so that the printer data comes back byte for byte.
    std::ifstream in(pal::JobFilePath(m_jobId), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool StartDoc() { return UNI::OEMStartDoc(&m_surface, const_cast<LPWSTR>(W("job hooks")), m_jobId); }
  // A page drawn and sent.
  void PrintPage() {
    // A fatal check leaves this helper alone and not the test that called it; the failure is still
    // reported.
    ASSERT_TRUE(UNI::OEMStartPage(&m_surface));
    ASSERT_EQ(Draw(), 0);
    ASSERT_TRUE(UNI::OEMSendPage(&m_surface));
  }

  std::unique_ptr<ottest::ScopedPrinter> m_printer;
  // Replaced when a test starts a second spool job, so that EndSpoolJob reads the newer file.
  DWORD m_jobId = 0;
  ottest::SamplePdev m_enabler;
  ottest::SamplePdev m_otherEnabler;
  std::unique_ptr<COemPDEVUni> m_pdev;
  std::unique_ptr<COemPDEVUni> m_other;
  // The surface points at this object by address, so both live in the fixture for the whole test.
  DEVOBJ m_devobj{};
  SURFOBJ m_surface{};
};

TEST_F(JobHooksRun, PagesStartLazilyAndTheHeaderComesOnce) {
  ASSERT_TRUE(StartDoc());
  EnginePdev* context = Context();
  ASSERT_TRUE(UNI::OEMStartPage(&m_surface));
  // Pending only: nothing is begun until the page draws.
  EXPECT_NE(context->stateFlags & kStatePagePending, 0u);
  EXPECT_EQ(context->pageState.flags & kSeqJobBegun, 0u);
  // A copy, not a reference: it has to hold the flags as they were before the repeated start.
  const PageState before = context->pageState;
  // A second start of the same page changes nothing.
  EXPECT_TRUE(UNI::OEMStartPage(&m_surface));
  EXPECT_EQ(context->pageState.flags, before.flags);
  // The first drawing call turns the pending page into a started one and begins the job on the
  // way, as the next two checks show.
  ASSERT_EQ(Draw(), 0);
  EXPECT_NE(context->pageState.flags & kSeqJobBegun, 0u);
  EXPECT_NE(context->pageState.flags & kSeqPageStarted, 0u);
  ASSERT_TRUE(UNI::OEMSendPage(&m_surface));
  EXPECT_EQ(context->stateFlags & kStatePagePending, 0u);
  PrintPage();
  EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
  const std::string job = EndSpoolJob();

  // Searching backwards from position 0 can match at position 0 alone, which makes this a test for
  // how the file begins.
  EXPECT_EQ(job.rfind("\x1b%-12345X", 0), 0u) << "the job opens with its PJL header";
  EXPECT_EQ(CountOf(job, "@PJL ENTER LANGUAGE"), 1u);
  // Two pages were sent but the language was entered once: the header belongs to the job, not to
  // the page.
  EXPECT_EQ(CountOf(job, "PAGEINFO="), 2u);
  const size_t summary = job.find("@PJL COMMENT OTJOBINFO");
  ASSERT_NE(summary, std::string::npos);
  // Starting at 1 skips the sequence that opens the job, so the next one found is the exit from
  // the page data.
  EXPECT_LT(job.find("\x1b%-12345X", 1), summary) << "the exit sequence precedes the summary";
  ASSERT_GE(job.size(), 9u);
  // The trailer is nine characters long, counting its line feed, and nothing may follow it.
  EXPECT_EQ(job.substr(job.size() - 9), "@PJL EOJ\n");
}

TEST_F(JobHooksRun, ADocumentWithoutPagesWritesNothingAndAnUndrawnPageIsABlankPage) {
  ASSERT_TRUE(StartDoc());
  EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
  // The header waits for the first page, so a document that has none leaves an empty job file.
  EXPECT_EQ(EndSpoolJob(), "");

  // Ending the first spool job closed it, so the same device context is given a new one.
  DOC_INFO_1W doc{const_cast<LPWSTR>(W("blank")), nullptr, const_cast<LPWSTR>(W("RAW"))};
  m_jobId = StartDocPrinterW(m_printer->Get(), 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(m_jobId, 0u);
  ASSERT_TRUE(StartDoc());
  ASSERT_TRUE(UNI::OEMStartPage(&m_surface));
  // Sent with no drawing call in between. The page must still come out, blank, for otherwise the
  // sheet count would be wrong.
  ASSERT_TRUE(UNI::OEMSendPage(&m_surface));
  EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
  const std::string job = EndSpoolJob();
  EXPECT_EQ(CountOf(job, "PAGEINFO="), 1u);
  EXPECT_EQ(job.substr(job.size() - 9), "@PJL EOJ\n");
}

TEST_F(JobHooksRun, ANoOutputJobAnswersAtOnceAndEndsAborted) {
  ASSERT_TRUE(StartDoc());
  // Set after the document has started, so it is the page and end hooks that must notice it.
  m_pdev->SetNoOutputJob(1);
  EnginePdev* context = Context();
  EXPECT_TRUE(UNI::OEMStartPage(&m_surface));
  EXPECT_EQ(context->stateFlags & kStatePagePending, 0u) << "the page is not even marked";
  EXPECT_TRUE(UNI::OEMSendPage(&m_surface));
  EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
  EXPECT_EQ(EndSpoolJob(), "");
  // The end of the document gives up the stream even though nothing was written.
  EXPECT_EQ(context->stream, nullptr);
}

TEST_F(JobHooksRun, AnAbortAfterPagesEndsWithoutTrailer) {
  ASSERT_TRUE(StartDoc());
  PrintPage();
  EnginePdev* context = Context();
  // The same hook as for a normal end; the abort flag makes it drop the stream without summary or
  // trailer.
  EXPECT_TRUE(DrvEndDoc(&m_surface, ED_ABORTDOC));
  EXPECT_EQ(context->stream, nullptr);
  const std::string job = EndSpoolJob();
  EXPECT_NE(job.find("@PJL"), std::string::npos) << "what was written stays written";
  EXPECT_EQ(job.find("OTJOBINFO"), std::string::npos);
  EXPECT_EQ(job.find("@PJL EOJ"), std::string::npos);
}

TEST_F(JobHooksRun, StampModeNeedsAStartedPage) {
  ASSERT_TRUE(StartDoc());
  EnginePdev* context = Context();
  // No page has been started yet, so switching the stamp on is refused.
  EXPECT_EQ(JobSetStampMode(context, 1, 0), -1);
  ASSERT_TRUE(UNI::OEMStartPage(&m_surface));
  ASSERT_EQ(Draw(), 0);
  // On a started page, a job without stamp content still refuses to stamp.
  EXPECT_EQ(JobSetStampMode(context, 1, 1), -1);
  // Switching off succeeds even though switching on was refused just before.
  EXPECT_EQ(JobSetStampMode(context, 0, 0), 0);
  EXPECT_EQ(JobIsStampDrawing(context), 0);
  EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
}

TEST_F(JobHooksRun, AResetBetweenPagesCarriesTheJobOn) {
  ASSERT_TRUE(StartDoc());
  PrintPage();
  m_other = EnableWithEngine(m_otherEnabler);
  ASSERT_NE(m_other, nullptr);
  EnginePdev* old = Context();
  // The old context comes first and the new one second. The job's stream moves across, which
  // leaves the old context without one.
  ASSERT_TRUE(DrvResetPDEV(old, m_other->Engine()));
  EXPECT_EQ(old->stream, nullptr);
  // The core calls the hooks with the new PDEV from here on, and so must the test.
  Bind(m_other.get());
  // The mark lasts until the new context has printed its first page, as the check after PrintPage
  // shows.
  EXPECT_NE(Context()->stateFlags & kStateTakenOver, 0u);
  PrintPage();
  EXPECT_EQ(Context()->stateFlags & kStateTakenOver, 0u);
  EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
  const std::string job = EndSpoolJob();
  // Two contexts wrote to this job, yet it has one header and one trailer around both pages.
  EXPECT_EQ(CountOf(job, "@PJL ENTER LANGUAGE"), 1u);
  EXPECT_EQ(CountOf(job, "PAGEINFO="), 2u);
  EXPECT_EQ(job.substr(job.size() - 9), "@PJL EOJ\n");
}

TEST_F(JobHooksRun, AFailedEndOfJobIsReportedAndDrawingAfterAFailedStartFails) {
  ASSERT_TRUE(StartDoc());
  PrintPage();
  // The spool job ends under the engine: its trailer cannot be written.
  ASSERT_TRUE(EndDocPrinter(m_printer->Get()));
  SetLastError(0);
  // Lines from the set-up would otherwise be counted below, where exactly one is expected.
  pal::ClearDebugOutput();
  EXPECT_FALSE(DrvEndDoc(&m_surface, 0));
  EXPECT_NE(GetLastError(), 0u);
  // The debugger is told the first step that failed; the later ones that
  // the end still ran are not named.
  const std::vector<WString> lines = pal::DebugOutput();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], W("otrender: the job's end failed at its step OutClose\n"));

  // Without output a page start fails, and so does every later drawing call.
  EnginePdev* context = Context();
  // Set by hand to stand for a start that failed. The page start and the drawing call must both
  // fail on it, each in its own form: FALSE and -1.
  context->stateFlags |= kStateStartFailed;
  EXPECT_FALSE(UNI::OEMStartPage(&m_surface));
  EXPECT_EQ(Draw(), -1);
}

TEST_F(JobHooksRun, PageEndsNeedTheJobHeader) {
  ASSERT_TRUE(StartDoc());
  EngineOutput* out = EngineOutput::Of(Context());
  ASSERT_NE(out, nullptr);
  // The document is started but no page has drawn, so there is no header yet and a page end has
  // nothing to close. Both ends refuse, and the job file stays empty.
  EXPECT_EQ(out->PageEndLogicalPage(), -1);
  EXPECT_EQ(out->PageEndPhysicalPage(), -1);
  EXPECT_TRUE(DrvEndDoc(&m_surface, 0));
  EXPECT_EQ(EndSpoolJob(), "");
}

// Pages recorded in the page store and replayed as a sheet.
class JobPageRecords : public JobHooksRun {
 protected:
  void SetUp() override {
    JobHooksRun::SetUp();
    // A colour job: an automatic one keeps the store for its own pages.
    ASSERT_EQ(EngineOutput::Of(Context())->PropSet(270, 2), 0);
    // A page is started and drawn first, because the page store records through the job's stream
    // and the stream exists only once output has begun.
    ASSERT_TRUE(StartDoc());
    ASSERT_TRUE(UNI::OEMStartPage(&m_surface));
    ASSERT_EQ(Draw(), 0);
    m_out = EngineOutput::Of(Context());
    ASSERT_NE(m_out, nullptr);
    ASSERT_EQ(PageStoreBeginJob(*m_out, 0, 4), 0);
  }
  void TearDown() override {
    // The store is closed while its stream is still there; aborting the document drops the stream,
    // and the base class then releases the engine.
    PageStoreEndJob(*m_out);
    DrvEndDoc(&m_surface, ED_ABORTDOC);
    JobHooksRun::TearDown();
  }
  // Records one page: its begin, matrix, `content` and ends, with its
  // colour result.
  void RecordPage(uint16_t page, uint8_t paperCode, uint32_t colorMode, const std::string& content = {}) {
    // The calls follow the order of a real page: store page, logical page, matrix, content, both
    // ends, store page end. The replay puts out the records in that order.
    ASSERT_EQ(PageStoreBeginPage(*m_out, page, 0, 0x3E, 0, 0, 0), 0);
    ASSERT_EQ(m_out->PageBeginLogicalPage(3, 7, paperCode, 100.5f, 200.25f, 1), 0);
    const float matrix[6] = {1, 0, 0, 1, 5, 6};
    ASSERT_EQ(m_out->PageSetPageMatrix(matrix), 0);
    if (!content.empty()) {
      // Written straight to the stream, so the content lands between the page's begin and end
      // records.
      ASSERT_EQ(OutWrite(Context()->stream, static_cast<uint32_t>(content.size()), content.data()),
                static_cast<int64_t>(content.size()));
    }
    ASSERT_EQ(m_out->PageEndLogicalPage(), 0);
    ASSERT_EQ(m_out->PageEndPhysicalPage(), 0);
    // Stands in for the colour detection of a real page. It must be set before the store page
    // ends, since that is when the result is kept with the page.
    Context()->pageState.pageColorMode = static_cast<int32_t>(colorMode);
    ASSERT_EQ(PageStoreEndPage(*m_out, page), 0);
  }
  // What a replay wrote to the stream.
  std::string Replayed(uint16_t page, uint32_t flags, int32_t otherPage, int rc = 0) {
    OutStream* stream = Context()->stream;
    // Data still in the stream's buffer would be missing from the size taken next and would then
    // be counted as part of the replay.
    EXPECT_EQ(OutFlush(stream), 0);
    const std::string before = pal::JobFilePath(m_jobId);
    const auto size = std::filesystem::file_size(before);
    EXPECT_EQ(m_out->PageReplaySheet(page, flags, nullptr, otherPage, 0, -1), rc);
    EXPECT_EQ(OutFlush(stream), 0);
    std::ifstream in(before, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cuts away what the file held before, so the tests see the replayed bytes alone.
    return all.substr(static_cast<size_t>(size));
  }
  // Borrowed from the engine context, which must outlive it; nothing here deletes it.
  EngineOutput* m_out = nullptr;
};

TEST_F(JobPageRecords, ACustomPageBeginReplaysItsSizeAndTheSheetTakesTheColourOfEitherPage) {
  // The two pages differ in paper code and colour result, so the checks can tell which page each
  // value came from.
  RecordPage(0, 'Q', 1);
  RecordPage(1, 'A', 2);
  // Replays page 0 and names page 1 as the other page of its sheet.
  const std::string bytes = Replayed(0, 0x1F, 1);
  const size_t begin = bytes.find("Ec");
  ASSERT_NE(begin, std::string::npos);
  // The paper code sits four bytes after the start of the tag, so at least five bytes must be
  // there to read it.
  ASSERT_GE(bytes.size(), begin + 5);
  // Page 1 was found in colour: the shared sheet side is colour.
  EXPECT_EQ(static_cast<uint8_t>(bytes[begin + 2]), 2);
  // The paper stays that of page 0, although the colour came from page 1.
  EXPECT_EQ(bytes[begin + 4], 'Q');
  EXPECT_NE(bytes.find("FB"), std::string::npos);
  EXPECT_NE(bytes.find("ED"), std::string::npos);

  uint8_t alone = 0;
  // With 0x8000 in place of the other page, page 0 decides by itself and gives its own result, 1.
  ASSERT_EQ(PageSelectColorMode(Context(), alone, 0, 0x8000, 0), 0);
  EXPECT_EQ(alone, 1) << "page 0 alone is black and white";
  uint8_t none = 0;
  // With 0x8000 for both there is no page to ask, and the answer is the last argument, 2.
  ASSERT_EQ(PageSelectColorMode(Context(), none, 0x8000, 0x8000, 2), 0);
  EXPECT_EQ(none, 2);
  EXPECT_EQ(m_out->PageReplaySheet(1, 0x1F, nullptr, 1, 0, -1), -1) << "a page is not its own other page";
}

// A page's bytes are copied out in pieces: a page of a photo's size (here
// more than two pieces and a part) comes
// out whole and in order between its records.
TEST_F(JobPageRecords, APageOfManyPiecesReplaysWholeAndInOrder) {
  std::string content(600'001, '\0');
  // Neighbouring bytes differ by 30 or 31 (the first ones are 0, 30 and 61), so a lost or doubled
  // byte shifts the rest and the search below fails.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 8);
  RecordPage(0, 'A', 1, content);
  RecordPage(1, 'A', 1);
  const std::string bytes = Replayed(0, 0x1F, 1);
  // Finds the content only if it is in one unbroken run, so nothing may be written between two
  // pieces.
  const size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(bytes.find("Ec"), at);
  EXPECT_GT(bytes.find("FB", at + content.size()), at);
}

TEST_F(JobPageRecords, WithPerSheetSetUpAReplayedPageOfAnotherSheetBreaksTheSheet) {
  Context()->settings.perPageDuplex = 1;
  RecordPage(0, 'A', 1);
  // Changed between the two recordings, so page 1 is stored with a set-up that differs from page
  // 0's. The cast is needed because the sum is an int.
  Context()->layout.physical.width = static_cast<int16_t>(Context()->layout.physical.width + 100);
  RecordPage(1, 'A', 1);
  // The three replays depend on each other: each is compared with the set-up the one before it
  // left. Page 0, page 0 again, then page 1 gives 0, 0 and 1 breaks.
  EXPECT_EQ(CountOf(Replayed(0, 0x1F, -1), "FC"), 0u) << "the first sheet has nothing to break";
  EXPECT_EQ(CountOf(Replayed(0, 0x1F, -1), "FC"), 0u) << "the same set-up stays on its sheet";
  EXPECT_EQ(CountOf(Replayed(1, 0x1F, -1), "FC"), 1u);
}

TEST_F(JobPageRecords, ARecordOfAnUnknownKindStopsTheReplay) {
  ASSERT_EQ(PageStoreBeginPage(*m_out, 0, 0, 0x3E, 0, 0, 0), 0);
  ASSERT_EQ(m_out->PageEndLogicalPage(), 0);
  // The result is kept and judged later, because the store page has to be ended whether or not the
  // record was taken.
  const int appended = PageStoreAppendRecord(Context()->stream, 5, 0, nullptr);
  ASSERT_EQ(PageStoreEndPage(*m_out, 0), 0);
  if (appended != 0) GTEST_SKIP() << "the page store refuses to write a kind-5 record";
  // The replay must answer -1 when it meets the record, not pass over it.
  Replayed(0, 0x1F, -1, -1);
}

TEST(JobRoutines, EscapesCopyStringsAndMapColourCodes) {
  struct CopyCase {
    int flag;
    const char* text;
    size_t size;
    int result;
    const char* field;
  };
  // "exactly8" needs nine bytes with its terminator, so a size of 8 leaves room for seven
  // characters. A zero flag or a null text answers 0 and leaves the field alone, while an empty
  // text counts as copied.
  const CopyCase copies[] = {
      {1, "short", 8, 1, "short"}, {1, "exactly8", 8, 1, "exactly"}, {0, "any", 8, 0, "xxxxxxx"},
      {1, nullptr, 8, 0, "xxxxxxx"}, {1, "", 4, 1, ""},
  };
  for (const CopyCase& c : copies) {
    char field[8];
    // Seven x and a terminator: an untouched field reads as "xxxxxxx", which a copied empty string
    // does not.
    std::memset(field, 'x', sizeof field);
    field[7] = 0;
    EXPECT_EQ(EscCopyString(c.flag, c.text, c.size, field), c.result) << c.field;
    EXPECT_STREQ(field, c.field);
  }

  // The whole word must match, case included: longer, shorter and space-led forms in the loop
  // below are all turned down.
  EXPECT_TRUE(CustomizeFlagForbidsChange("NotChange"));
  for (const char* flag : {"NotChangeable", "NotChang", "notchange", "", " NotChange"})
    EXPECT_FALSE(CustomizeFlagForbidsChange(flag)) << flag;
}

TEST_F(JobHooksRun, PageColourCodesAndTheClosedGate) {
  EnginePdev* context = Context();
  // Indexed by the page colour kind. The codes do not rise in step, since kind 2 gives 6 and kind
  // 3 gives 5; the kinds at both ends give 0.
  const int codes[] = {0, 4, 6, 5, 7, 8, 9, 0};
  for (int kind = 0; kind < 8; ++kind) {
    context->settings.pageColorKind = kind;
    EXPECT_EQ(JobGetPageColorCode(context), codes[kind]) << kind;
  }
  // With the gate closed the change is allowed at once; with it open the answer depends on whether
  // a feature guards the property.
  context->escape.gateOpen = 0;
  EXPECT_EQ(JobIsLayoutChangeAllowed(context, 295), 1);
  context->escape.gateOpen = 1;
  EXPECT_EQ(JobIsLayoutChangeAllowed(context, 7), 1) << "no feature guards other properties";
}

TEST_F(JobHooksRun, TheStoredDocumentFileIsAPlainNameInALocalFolder) {
  ASSERT_TRUE(StartDoc());
  EnginePdev* context = Context();
  WCHAR profile[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile), S_OK);
  const WString folder = WString(profile) + W("\\Saved\\Jobs");
  // The extension is empty without the resource string: "\" + name + "."
  // fills the rest of 260 characters.
  const size_t room = 260 - folder.size() - 2;
  struct FileCase {
    const char* why;
    WString folder;
    WString name;
    int result;
  };
  const FileCase cases[] = {
      {"a name with a folder", folder, W("..\\evil"), -1},
      {"a name with a drive", folder, W("D:evil"), -1},
      {"a control character", folder, WString(W("a")) + WCHAR(1), -1},
      {"a relative folder", W("Saved"), W("job"), -1},
      {"a climbing folder", folder + W("\\..\\..\\..\\Windows"), W("job"), -1},
      {"261 characters", folder, WString(room + 1, u'n'), -1},
      {"260 characters", folder, WString(room, u'n'), 0},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.why);
    // Put back before each case, because a successful one leaves the stream writing to the file as
    // well.
    context->stream->sinkMode = kSinkPrinter;
    EXPECT_EQ(JobMakeOutputFile(context, c.folder.c_str(), c.name.c_str()), c.result);
    // A refusal must leave the output going to the printer alone, so the job still prints.
    EXPECT_EQ(context->stream->sinkMode, c.result == 0 ? kSinkPrinterAndFile : kSinkPrinter);
    // Closed on success only, which frees the stream to open the next case's file.
    if (c.result == 0) OutCloseFile(context->stream);
  }
  EXPECT_TRUE(DrvEndDoc(&m_surface, ED_ABORTDOC));
}

// The devmode names the folder: the file goes only below the user's own
// folders or the spooler's temporary one, made new (never over a file, nor
// through a link) and for its owner alone.
TEST_F(JobHooksRun, TheStoredDocumentFileGoesOnlyWhereItsUserMayWrite) {
  ASSERT_TRUE(StartDoc());
  EnginePdev* context = Context();
  WCHAR profile[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, profile), S_OK);
  WCHAR temporary[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temporary), 0u);
  const WString documents = WString(profile) + W("\\Documents\\Saved");
  // The folder may already be there from the profile's set-up; any other failure ends the test.
  ASSERT_TRUE(CreateDirectoryW((WString(profile) + W("\\Documents")).c_str(), nullptr) ||
              GetLastError() == ERROR_ALREADY_EXISTS);
  // A folder of the user's that is a link to a folder of the system's.
  const WString linked = WString(profile) + W("\\Documents\\Linked");
  // The host's own path for the system folder. The link below is made with it, and the last checks
  // look there for stray files.
  const std::filesystem::path windows = pal::MapPath(W("C:\\Windows"));
  std::filesystem::create_directories(windows);
  std::filesystem::create_directory_symlink(windows, pal::MapPath(linked.c_str()));
  // A file of the user's that is already there.
  const WString there = documents + W("\\there.");
  struct Case {
    const char* why;
    WString folder;
    WString name;
    int result;
  };
  // The rows run in order and share their files: the last one is refused because the first has
  // already made that name. The folder named like the profile shows that a matching beginning of
  // the path is not enough.
  const Case cases[] = {
      {"the user's documents", documents, W("kept"), 0},
      {"the spooler's temporary folder", WString(temporary) + W("Jobs"), W("kept"), 0},
      {"a folder of the system's", W("C:\\Windows\\System32"), W("kept"), -1},
      {"the root of the drive", W("C:\\"), W("kept"), -1},
      {"a folder named like the profile", WString(profile) + W("Else"), W("kept"), -1},
      {"through a link below the profile", linked, W("kept"), -1},
      {"through a link, a folder still to make", linked + W("\\New"), W("kept"), -1},
      {"over a file already there", documents, W("there"), -1},
      {"the same name a second time", documents, W("kept"), -1},
  };
  // Made before the loop, so that the row which tries the same name meets an existing file.
  ASSERT_EQ(JobMakeOutputFile(context, documents.c_str(), W("there")), 0);
  OutCloseFile(context->stream);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    context->stream->sinkMode = kSinkPrinter;
    EXPECT_EQ(JobMakeOutputFile(context, c.folder.c_str(), c.name.c_str()), c.result);
    EXPECT_EQ(context->stream->sinkMode, c.result == 0 ? kSinkPrinterAndFile : kSinkPrinter);
    if (c.result == 0) OutCloseFile(context->stream);
  }
  // Nothing reached the system's folders; the files made are their owner's.
  EXPECT_FALSE(std::filesystem::exists(windows / "kept."));
  EXPECT_FALSE(std::filesystem::exists(windows / "New"));
  const std::filesystem::perms kept = std::filesystem::status(pal::MapPath((documents + W("\\kept.")).c_str())).permissions();
  // Masks out the owner's bits: whatever the owner may do, group and others must have no right at
  // all.
  EXPECT_EQ(kept & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  EXPECT_TRUE(std::filesystem::exists(pal::MapPath(there.c_str())));
  EXPECT_TRUE(DrvEndDoc(&m_surface, ED_ABORTDOC));
}

TEST_F(JobHooksRun, EachJobKeepsItsOwnRegistryBaseKey) {
  m_other = EnableWithEngine(m_otherEnabler);
  ASSERT_NE(m_other, nullptr);
  EngineOutput* first = EngineOutput::Of(Context());
  EngineOutput* second = EngineOutput::Of(m_other->Engine());
  ASSERT_TRUE(StartDoc());
  WString printerKey;
  ASSERT_EQ(first->UtilGetRegistryBaseKey(printerKey), 0);
  EXPECT_FALSE(printerKey.empty());
  // Given to the second context after the first job has started. A key kept in one shared place
  // would now change for the first job too.
  second->KeepRegistryBaseKey(W("Software\\Other\\"));
  WString key;
  ASSERT_EQ(first->UtilGetRegistryBaseKey(key), 0);
  // The first context still answers with its printer's key, and the second with the one it was
  // given.
  EXPECT_EQ(key, printerKey);
  ASSERT_EQ(second->UtilGetRegistryBaseKey(key), 0);
  EXPECT_EQ(key, W("Software\\Other\\"));
  EXPECT_TRUE(DrvEndDoc(&m_surface, ED_ABORTDOC));
}

TEST(JobRoutines, TheAddinSwitchIsReadAsClear) {
  struct AddinCase {
    int32_t reverseOrder;
    int32_t storeWholeDocument;
  };
  // The stored-document setting starts at 1 in both cases. Without reverse order it is cleared to
  // 0; with reverse order it stays 1.
  for (const AddinCase c : {AddinCase{0, 0}, AddinCase{1, 1}}) {
    JobSettings settings;
    settings.addinSwitch = 2;
    settings.transposeImages = 0;
    settings.storeWholeDocument = 1;
    settings.reverseOrder = c.reverseOrder;
    JobOptClearAddinSwitch(settings);
    EXPECT_EQ(settings.addinSwitch, 0);
    // Image transposing was set to 0 above, so this 1 comes from clearing the switch.
    EXPECT_EQ(settings.transposeImages, 1);
    EXPECT_EQ(settings.storeWholeDocument, c.storeWholeDocument);
  }
}

TEST_F(JobHooksRun, OnlyARegularFileInTheOwnersTemporaryFolderIsDeleted) {
  WString temp;
  ASSERT_TRUE(Otpf::HasUserEnvironment(temp));
  // The result is ignored because the folder may exist already; if it is really missing, creating
  // the file below fails.
  CreateDirectoryW(temp.c_str(), nullptr);
  const WString inside = temp + W("OTFAX1.tmp");
  const WString outside = W("C:\\Users\\kept.tmp");
  // Both files are made the same way, so the different answers further down can only come from
  // where they lie.
  for (const WString& path : {inside, outside}) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  EXPECT_EQ(JobDeleteTemporaryFile(outside.c_str()), -1);
  EXPECT_NE(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES);
  // A subfolder of the temporary folder is refused as well: the file must lie directly in it. The
  // next path starts inside the folder but climbs out of it.
  EXPECT_EQ(JobDeleteTemporaryFile((temp + W("sub\\x.tmp")).c_str()), -1);
  EXPECT_EQ(JobDeleteTemporaryFile((temp + W("..\\kept.tmp")).c_str()), -1);
  // A link in the folder is not followed, nor deleted.
  const WString link = temp + W("OTFAX2.tmp");
  // The link lies in the permitted folder and points at the file outside, so its own path would
  // pass a check of the folder alone.
  std::filesystem::create_symlink(pal::MapPath(outside.c_str()), pal::MapPath(link.c_str()));
  EXPECT_EQ(JobDeleteTemporaryFile(link.c_str()), -1);
  EXPECT_NE(GetFileAttributesW(outside.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(JobDeleteTemporaryFile(inside.c_str()), 0);
  EXPECT_EQ(GetFileAttributesW(inside.c_str()), INVALID_FILE_ATTRIBUTES);
  // A file that is already gone counts as deleted, so calling this twice does no harm.
  EXPECT_EQ(JobDeleteTemporaryFile(inside.c_str()), 0) << "nothing left to delete";
}

}  // namespace
}  // namespace Otrender
