/*
 * Runs page sequencing, page storage and raster code against a real printer handle and a stream,
 * with the engine's hooks answered from settable fields and noted in lists and counters. A test
 * installs the printer, sets properties, opens the output with JobOpenOutput, starts and sends
 * pages, then calls JobEndDoc; the Seq functions work on the same object they are given. Page
 * items go to the writer as operators or to the page store as records, and a replay turns the
 * records back into operators. The bits in state.flags tell these steps what is already open, so
 * their order matters. The writer does not exist before JobOpenOutput.
 */
#pragma once
// A stand-in for the engine context as page output sees it: properties from a
// map, the spooler helpers over the stand-in's spooler as the render engine
// foundation does them, a fixed registry base key, and a printer of its own
// with a RAW job running (the device context's job). The printer's device
// records are DeviceRecordsDouble's (`device`), its properties and the
// job's records are PropertiesDouble's and JobRecordsDouble's.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include "pf/ddm/JobInfoRecord.h"
#include "render/output/raster/RasterBlit.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PageSequence.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/StoredPages.h"
#include "render/output/vector/PathOutput.h"
#include "tests/support/DeviceRecordsDouble.h"
#include "tests/support/JobRecordsDouble.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/PageReplayDouble.h"
#include "tests/support/PropertiesDouble.h"
#include <windows.h>
#include <winspool.h>

namespace ottest {

// One object takes every role, so helpers that want two interfaces, such as SeqTrace and
// RzlCreateWriter, get *this twice. The fields named fail... make a single hook refuse, and the
// counters and lists show which hooks ran.
class OutputEngineDouble : public PropertiesDouble<JobRecordsDouble<Otrender::OutputEngine>> {
 public:
  // InstallPrinter, OpenPrinter and SpoolOpenRawJob all use this name, so every handle refers to
  // the one installed printer.
  static constexpr const WCHAR* kPrinterName = W("Output Printer");
  static constexpr const WCHAR* kBaseKey = W("Software\\Test\\Print Driver Data\\");

  // The body runs before the members are destroyed, so the stream can still name its work file. It
  // closes the handles OpenPrinter gave out, `printer` among them; a handle from SpoolOpenRawJob
  // is not in the list and belongs to its caller.
  ~OutputEngineDouble() override {
    if (stream) Otrender::WorkFileDelete(stream->workFile);
    for (HANDLE printer : m_open) ClosePrinter(printer);
  }

  // Installs the printer in the current machine root and opens it; with
  // `startJob`, starts the device context's RAW job on it.
  void InstallPrinter(const std::string& root, bool startJob = true) {
    const std::string package = root + "/package";
    std::filesystem::create_directories(package);
    // Each file holds its own name as content. The temporary ofstream closes at the end of its
    // statement, so the files are complete before the installation reads them.
    for (const char* name : {"drv.dll", "ui.dll", "data.dxd"}) std::ofstream(package + "/" + name) << name;
    pal::PrinterSetup setup;
    setup.name = kPrinterName;
    setup.driver.name = W("Output Driver");
    setup.driver.sourceFolder = package;
    setup.driver.driverFile = W("drv.dll");
    setup.driver.configFile = W("ui.dll");
    setup.driver.dataFile = W("data.dxd");
    // A failed ASSERT only returns from this method; the calling test goes on unless it looks for
    // a fatal failure itself.
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
    printer = OpenPrinter();
    if (!startJob) return;
    // The structure has pointers to non-const text, hence the casts. The null in the middle is the
    // output file: the job goes to the printer, not to a file.
    DOC_INFO_1W doc{const_cast<LPWSTR>(W("page output")), nullptr, const_cast<LPWSTR>(W("RAW"))};
    // StartDocPrinterW answers the job's id, which JobBytes takes to find the spool file; 0 means
    // the job did not start.
    jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u);
    ASSERT_TRUE(StartPagePrinter(printer));
  }

  // The properties a plain one-up simplex A4 job reads at its begin.
  void UsePlainJobProperties() {
    // The assignment replaces the whole map, so a test adds or changes its own properties after
    // this call.
    properties = {{16, 1},   {267, 0},  {295, 1},  {7, 1},   {294, 0}, {264, 0},  {8205, 0x01020018},
                  {1343, 0}, {20, 600}, {13, 1},   {457, 0}, {262, 9}, {386, 0},  {348, 100}};
  }

  // Each call opens a further handle and keeps it for the destructor, so callers must not close
  // it. The name is copied because OpenPrinterW wants a writable string. EXPECT is used since
  // ASSERT cannot stand in a function that returns a value.
  HANDLE OpenPrinter() {
    WString name = kPrinterName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle, &defaults));
    m_open.push_back(handle);
    return handle;
  }

  // The bytes of a job's spool file so far.
  static std::string JobBytes(DWORD id) {
    // Binary mode keeps line ends and control bytes as they were spooled. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(pal::JobFilePath(id), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Writes in pieces of at most 1,000,000 bytes: 2,500,000 bytes become two full pieces and one of
  // 500,000. On failure *written stays 0 even when earlier pieces went out. With n == 0 nothing is
  // written and the result is TRUE.
  BOOL SpoolWrite(HANDLE handle, const BYTE* bytes, DWORD n, DWORD* written) override {
    constexpr DWORD kPiece = 1000000;
    // Noted before the split, so a request of 2,500,000 bytes is one entry, and a request that
    // fails is listed too.
    spoolWrites.push_back(n);
    DWORD total = 0;
    *written = 0;
    while (total < n) {
      const DWORD piece = n - total < kPiece ? n - total : kPiece;
      DWORD done = 0;
      if (!WritePrinter(handle, const_cast<BYTE*>(bytes + total), piece, &done)) return FALSE;
      // A full piece must go out whole, also when it is the last one. Only a piece below the limit
      // may come up short and still answer TRUE, so callers have to compare *written with n.
      if (piece == kPiece && done != piece) return FALSE;
      total += done;
      if (done != piece) break;  // a short last piece shows only in the count
    }
    *written = total;
    return TRUE;
  }

  // Opens a second handle because a printer handle carries one document at a time and `printer`
  // may already have its job running. The handle passed in is ignored. The caller owns the result
  // and closes it.
  HANDLE SpoolOpenRawJob(HANDLE, LPCWSTR documentName) override {
    HANDLE job = nullptr;
    WString name = kPrinterName;
    if (!OpenPrinterW(name.data(), &job, nullptr)) return nullptr;
    DOC_INFO_1W doc{const_cast<LPWSTR>(documentName), nullptr, const_cast<LPWSTR>(W("RAW"))};
    // Stored before the check, so sideJobId is 0 after a StartDocPrinterW that failed.
    sideJobId = StartDocPrinterW(job, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!sideJobId || !StartPagePrinter(job)) {
      ClosePrinter(job);
      return nullptr;
    }
    return job;
  }

  // Leaves an empty file on disk: with 0 as its number GetTempFileNameW picks a free name and
  // creates the file, which reserves it. Removing the file is up to the caller.
  BOOL FileMakeTempName(WCHAR name[MAX_PATH]) override {
    WCHAR folder[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    // GetTempPathW answers 0 on failure and the needed size when the buffer is too small; in both
    // cases the folder text cannot be used.
    if (n == 0 || n >= MAX_PATH) return FALSE;
    // The result is not looked at because the folder normally exists already. If it is still
    // absent, GetTempFileNameW fails and reports that.
    CreateDirectoryW(folder, nullptr);
    return GetTempFileNameW(folder, W("OTP"), 0, name) != 0;
  }

  int UtilGetRegistryBaseKey(WString& key) override {
    key = kBaseKey;
    return 0;
  }
  HMODULE UtilGetResourceModule() override { return nullptr; }

  HANDLE OwnPrinter() override { return printer; }
  // The pointer is into `document` and holds only until a test assigns another text.
  LPCWSTR DocumentName() override { return document.c_str(); }

  // The job-control builder's bytes: fixed texts that name the sheet count.
  int BuildJobControl(bool header, int sheetCount, std::string& bytes) override {
    // A refusal leaves `bytes` as the caller passed it.
    if (failJobControl) return -1;
    // Without `header` the text is empty and the call still succeeds. With it, a count of 3 gives
    // the line "@PJL SET SHEETS=3". The hex escape ends at the percent sign, which is no hex
    // digit.
    bytes = header ? "\x1b%-12345X@PJL JOB\r\n@PJL SET SHEETS=" + std::to_string(sheetCount) +
                         "\r\n@PJL ENTER LANGUAGE=RZL\n"
                   : std::string();
    return 0;
  }
  // Lends the record; jobRecord keeps ownership, and a test that replaces it makes earlier
  // pointers invalid.
  Otpf::CJobInfoRecord* JobInfoRecord() override { return jobRecord.get(); }
  Otpf::IDeviceModelMgr* DeviceModelMgr() override { return nullptr; }
  void JobDataValues(uint32_t values[2]) override {
    values[0] = jobDataValues[0];
    values[1] = jobDataValues[1];
  }
  // The print modes as far as the job begin needs them: the version they
  // were read with and the security-marking modes property they saw.
  int JobOptReadPrintModes(uint32_t version) override {
    // Both values are noted before the failure is answered, so a test can check them for a refused
    // read as well.
    printModesVersion = version;
    printModesSecurity = PropNumber(1339, 4);
    return failPrintModes ? -1 : 0;
  }
  int JobApplyLayoutRecord() override {
    ++layoutRecordsApplied;
    return 0;
  }
  int ClrSetupJob() override {
    // Counts attempts, refused ones included.
    ++colorSetups;
    return failColorSetup ? -1 : 0;
  }
  int ClrRelease() override {
    ++colorReleases;
    // The freeing hooks append to this one list, so a test can check the order of release across
    // them as well as the fact.
    releases.push_back("colour");
    return 0;
  }
  void RasFreeWorkBlock(int block) override { releases.push_back("work block " + std::to_string(block)); }
  void RasFreeImageWorkFile() override { releases.push_back("image work file"); }
  void RasFreePendingImages() override { releases.push_back("pending images"); }
  int RasFreeTransposeBuffer() override {
    releases.push_back("transposition");
    // A size without a block is reported as -1. It is worked out before the reset, and the reset
    // happens either way, so a second call answers 0.
    const bool inconsistent = transposeSize != 0 && !transposeBlock;
    transposeSize = 0;
    transposeBlock = false;
    return inconsistent ? -1 : 0;
  }
  void FreeWriter() override {
    releases.push_back("writer");
    Otrender::RzlReleaseWriter(writer);
  }
  void CmpReleaseBinding() override { releases.push_back("compressor"); }
  void FreeHeaderFooterBlocks() override { releases.push_back("header and footer"); }
  void JobInfoFreeList() override { releases.push_back("job summary list"); }
  int JobSummaryComment(std::string& comment) override {
    comment = "@PJL COMMENT OTJOBINFO BEGIN\n@PJL COMMENT OTJOBINFO END\n";
    return 0;
  }
  // The job control as far as sequencing needs it: the output opened, the
  // job begun on the first page, each page started, sent and the job ended.
  int JobOpenOutput() {
    using namespace Otrender;
    // Must run before any page call, as the page hooks write through `writer`. When no writer
    // comes back, kSeqOutputOpen stays clear.
    FontSubSelectTable(this);
    writer = RzlCreateWriter(*this, *this, 0);
    if (!writer) return -1;
    state.flags |= kSeqOutputOpen;
    return SeqTrace(*this, *this, nullptr, kTraceRestartClock);
  }
  int JobBeginJob() {
    using namespace Otrender;
    // Set before the work, so a begin that fails is not tried again by the next
    // JobEnsurePageStarted; kSeqAborted marks the failure instead.
    state.flags |= kSeqJobBegun;
    int rc = SeqBeginJob(*this);
    if (rc == 0) rc = SeqResetWriterState(*this, true);
    // Saving implies storing the whole document. It is set even after an error, and it also rules
    // out the front cover below.
    if (settings.saveMode) settings.storeWholeDocument = 1;
    if (rc == 0 && !settings.saveMode) {
      // A deferred header is written by JobEndDoc, and only on its page-store branch.
      if (!settings.headerDeferred) rc = SeqWriteJobHeader(*this);
      if (rc == 0 && settings.frontCoverMode == 2 && !settings.storeWholeDocument) {
        // Results are joined with |=, here and in the methods below: the sum is 0 only if every
        // step gave 0, and later steps still run after a failed one.
        rc |= SeqWriteBlankPage(*this, settings.coverTray);
        rc |= SeqEndSheetSide(*this, settings.coverTray, kBackFaceCoverTray);
      }
    }
    if (rc != 0) state.flags |= kSeqAborted;
    return rc;
  }
  int DrvSendPage() { return Otrender::SeqEndLogicalPage(*this); }
  // Closes from the inside out: logical page, physical page, missing back face, document, store,
  // stream. A job with no printed pages gets no job end, but its store, stream and resources are
  // still dealt with.
  int JobEndDoc() {
    using namespace Otrender;
    int rc = 0;
    if (state.flags & kSeqPageStarted) {
      rc |= SeqTrace(*this, *this, "EndJob without EndPage", kTraceElapsed);
      rc |= SeqEndLogicalPage(*this);
    }
    // Tested after the logical page has ended, because a side that takes several pages can still
    // be open then.
    if (state.flags & kSeqPageOpen) {
      rc |= SeqTrace(*this, *this, "EndJob with left Nup", kTraceElapsed);
      rc |= SeqEndPhysicalPage(*this);
    }
    // The blank back face is added only when all pages closed without error.
    if (rc == 0 && SeqNeedsBlankBackFace(*this, *this, kBackFaceJobEnd)) rc |= SeqSkipDuplexBackFace(*this, true);
    if (state.printedPages > 0 && PageStoreIsOpen(*this)) {
      if (settings.saveMode) {
        rc |= SeqEndStoredDocument(*this);
      } else {
        // The header must precede the stored pages in the output, so it goes out before either
        // flush; the job end follows them.
        if (settings.headerDeferred) rc |= SeqWriteJobHeader(*this);
        if (settings.storeWholeDocument) rc |= SeqFlushSheets(*this);
        else if (settings.bookletMode) rc |= SeqFlushBooklet(*this);
        rc |= SeqWriteJobEnd(*this);
      }
    } else if (state.printedPages > 0) {
      if (settings.backCover) {
        // The writer's state is reset before the cover. When the cover shares the tray of the
        // pages, the sheet side is ended first, and then the blank page is written.
        rc |= SeqResetWriterState(*this, false);
        if (settings.backCoverTray == layout.tray) rc |= SeqEndSheetSide(*this, settings.backCoverTray, kBackFaceCoverTray);
        rc |= SeqWriteBlankPage(*this, settings.backCoverTray);
      }
      rc |= SeqWriteJobEnd(*this);
    }
    rc |= PageStoreEndJob(*this);
    rc |= Otrender::OutFlush(stream.get());
    // Plain assignment loses nothing here, since rc is 0 at this point. The monitor is skipped
    // after any error, while the resources on the next line are freed regardless.
    if (rc == 0) rc = SeqRunDocMonitor(*this);
    rc |= SeqFreeJobResources(*this);
    // The flags go last, so the steps above still see an open output and a begun job. kSeqAborted
    // is left as it is.
    state.flags &= ~(kSeqOutputOpen | kSeqJobBegun);
    return rc;
  }
  // The job control's page start: begins the job and the logical page when
  // needed, then the page's own set-up.
  int JobEnsurePageStarted() override {
    using namespace Otrender;
    int rc = 0;
    // The && keeps JobBeginJob from running twice. If the begin fails, no page is started.
    if (!(state.flags & kSeqJobBegun) && JobBeginJob() != 0) return -1;
    // A physical page still open from an earlier logical page is kept, so several pages can share
    // one side.
    if (!(state.flags & kSeqPageOpen)) rc |= SeqStartLogicalPage(*this);
    state.flags |= kSeqPageStarted;
    rc |= SeqTrace(*this, *this, "StartPage", kTraceElapsed);
    if (settings.recallMode) rc |= SeqWriteRecallName(*this);
    rc |= SeqWritePageMatrix(*this);
    rc |= SeqWriteRenderFlags(*this);
    return rc;
  }
  // The engine's page code as far as sequencing sees it: Ec and, from
  // version 2.0.6, AA at the page begin; Aa for the matrix; FB and ED; each
  // a record instead while the page store records that item.
  int PageBeginLogicalPage(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width, float height,
                           int32_t orientation) override {
    using namespace Otrender;
    // Lists begins for both routes, written or stored. A replayed begin goes through
    // PageBeginDirect and is not listed again.
    pageBegins.push_back({colorKind, media, paperCode});
    // Set before the append, which gets no tray argument although the decoded record carries one.
    state.pageTray = static_cast<int16_t>(layout.tray);
    if (PageStoreRecordsItem(*this, kStorePageBeginItem))
      return PageStoreAppendPageBegin(*this, colorKind, media, paperCode, width, height);
    return PageBeginDirect(colorKind, media, paperCode, width, height, orientation);
  }
  int PageBeginDirect(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width, float height,
                      int32_t orientation) {
    int rc = Otrender::RzlBeginPage(writer.get(), colorKind, media, paperCode, width, height);
    // A code outside 1 to 4 writes no orientation and is no error.
    if (settings.pdlVersion >= 0x01020006 && orientation >= 1 && orientation <= 4)
      rc |= Otrender::RzlSetOrientation(writer.get(), orientation);
    return rc;
  }
  int PageSetPageMatrix(const float matrix[6]) override {
    using namespace Otrender;
    if (PageStoreRecordsItem(*this, kStoreMatrixItem)) {
      // No operator is written on this route, so the writer's own copy of the matrix is updated by
      // hand to stay in step with the page.
      if (writer && writer->state) std::copy(matrix, matrix + 6, writer->state->pageMatrix);
      return PageStoreAppendMatrix(*this, matrix);
    }
    return RzlSetMatrix(writer.get(), matrix);
  }
  int PageEndLogicalPage() override {
    using namespace Otrender;
    if (PageStoreRecordsItem(*this, kStoreLogicalEndItem))
      return PageStoreAppendRecord(stream.get(), kRecordLogicalEnd, 0, nullptr);
    return RzlWriteOperator(writer.get(), RzlOp('F', 'B'));
  }
  int PageEndPhysicalPage() override {
    using namespace Otrender;
    // Comes first, so a forced failure leaves neither a record nor an operator.
    if (failPhysicalEnd) return -1;
    if (PageStoreRecordsItem(*this, kStorePhysicalEndItem))
      return PageStoreAppendRecord(stream.get(), kRecordPhysicalEnd, 0, nullptr);
    return RzlWriteOperator(writer.get(), RzlOp('E', 'D'));
  }
  // The side's colour: the job's fixed mode, or colour when the page or
  // the side's other page was found in colour.
  int PageSelectSheetSide(uint16_t page, int32_t colorMode) override {
    using namespace Otrender;
    storeCalls.push_back("side " + std::to_string(page) + " mode " + std::to_string(colorMode));
    // A fixed mode decides without looking into the store, so the pages need not be readable for
    // it.
    if (colorMode == 1 || colorMode == 2) {
      state.pageSheetKind = static_cast<int16_t>(colorMode);
      return 0;
    }
    PageStoreInfo info;
    if (PageStoreGetInfo(stream.get(), page, info) != 0) return -1;
    // Kept in a variable because the second lookup reuses `info`. With mode 1 on this page and 2
    // on the other, the side becomes 2. A negative other page means none, and one that cannot be
    // read is ignored.
    bool colour = info.pageColorMode == 2;
    if (m_otherPage >= 0 && PageStoreGetInfo(stream.get(), static_cast<uint16_t>(m_otherPage), info) == 0)
      colour = colour || info.pageColorMode == 2;
    state.pageSheetKind = colour ? 2 : 1;
    return 0;
  }
  // The replay as the engine control describes it; the writer's cached
  // state does not hold while recorded bytes go out.
  int PageReplayRecords(uint16_t page, uint32_t flags) override {
    using namespace Otrender;
    storeCalls.push_back("replay " + std::to_string(page) + " flags " + std::to_string(flags));
    RzlGraphicsState* cache = writer && writer->state ? writer->state.get() : nullptr;
    // Saved here, cleared for the replay and put back afterwards, also when the replay failed. The
    // copied bytes reach the stream without passing through the writer.
    const int32_t valid = cache ? cache->valid : 0;
    if (cache) cache->valid = 0;
    const int rc = ottest::ReplayStoredPage(
        stream.get(), page, flags,
        [&](const BYTE* bytes, uint32_t n) { return OutWrite(stream.get(), n, bytes) == n ? 0 : -1; },
        [&](const PageStoreRecordHeader& header, const BYTE* payload) { return ReplayRecord(header, payload); });
    if (cache) cache->valid = valid;
    return rc;
  }
  // Writes straight to the writer and never asks PageStoreRecordsItem; going through the page
  // hooks could store the item again instead of printing it.
  int ReplayRecord(const Otrender::PageStoreRecordHeader& header, const BYTE* payload) {
    using namespace Otrender;
    switch (header.kind) {
      case kRecordPageBegin: {
        const PageBeginRecord begin = PageStoreDecodePageBegin(payload);
        // Brings back the state of the moment of recording, which may differ from that of the page
        // being laid out now.
        state.pageTray = begin.pageTray;
        state.pageBeginKind = begin.pageBeginKind;
        state.orientationCode = begin.orientationCode;
        state.duplexState = begin.duplexState;
        // A kind of 1 or 2 chosen by PageSelectSheetSide beats the recorded one; with 0 the
        // recorded side is used.
        const uint8_t side = state.pageSheetKind == 1 || state.pageSheetKind == 2
                                 ? static_cast<uint8_t>(state.pageSheetKind)
                                 : begin.side;
        const uint8_t media = m_mediaCode >= 0 ? static_cast<uint8_t>(m_mediaCode) : begin.media;
        return PageBeginDirect(side, media, begin.paperCode, begin.width, begin.height, begin.orientationCode);
      }
      case kRecordLogicalEnd:
        return RzlWriteOperator(writer.get(), RzlOp('F', 'B'));
      case kRecordPhysicalEnd:
        return RzlWriteOperator(writer.get(), RzlOp('E', 'D'));
      case kRecordMatrix: {
        const PageMatrixRecord recorded = PageStoreDecodeMatrix(payload);
        const float* matrix = recorded.matrix;
        // A single matrix replaces the recorded one unconditionally. Of three, only flagged ones
        // count, and the downward loop lets the lowest index win: with flags 1 and 2 set, m[1] is
        // used. With no flag, or another count, the recorded matrix stays.
        if (m_matrices && m_matrices->count == 1) {
          matrix = m_matrices->m[0];
        } else if (m_matrices && m_matrices->count == 3) {
          for (int i = 2; i >= 0; --i)
            if (recorded.flags[i]) matrix = m_matrices->m[i];
        }
        return RzlSetMatrix(writer.get(), matrix);
      }
      default:
        return RzlWriteOperator(writer.get(), RzlOp('A', 'R'));
    }
  }
  int PageReplaySheet(uint16_t page, uint32_t flags, const Otrender::ReplayMatrices* matrices, int32_t otherPage,
                      int32_t colorMode, int32_t mediaCode) override {
    using namespace Otrender;
    // Needs a begun job, and a page cannot be its own other side. A store that is not open is no
    // error: there is nothing to replay.
    if (!(state.flags & kSeqJobBegun) || page == otherPage) return -1;
    if (!PageStoreIsOpen(*this)) return 0;
    // Passed through members because ReplayRecord receives only a header and a payload.
    m_otherPage = otherPage;
    m_matrices = matrices;
    m_mediaCode = mediaCode;
    // Must precede the replay, whose page begin reads the pageSheetKind set here.
    int rc = PageSelectSheetSide(page, colorMode);
    rc |= PageReplayRecords(page, flags);
    // Back to "none", so that m_matrices does not outlive the caller's object and the next replay
    // starts from the recorded values.
    m_otherPage = -100;
    m_matrices = nullptr;
    m_mediaCode = -1;
    state.pageSheetKind = 0;
    return rc;
  }
  int PageFlushStoredSheet() override {
    using namespace Otrender;
    // Works only while storedPages is 0. The open page is ended, replayed and then the store is
    // closed, in that order, because the replay reads from the store.
    if (state.storedPages != 0) return -1;
    const uint16_t page = state.firstStoredPage;
    int rc = PageStoreEndPage(*this, page);
    // Flags 0x01 hand on only records of kind 0; others are read and dropped. There are no
    // replacement matrices, no other page and no replacement media.
    rc |= PageReplaySheet(page, 0x01, nullptr, -100, settings.colorMode, -1);
    rc |= PageStoreEndJob(*this);
    return rc;
  }
  bool OutputFileByEscape() override { return outputFile.empty(); }
  // The stored document goes into the file alone: the double has no printer
  // to write beside it.
  int JobMakeOutputFileName() override {
    storeCalls.push_back("make file");
    // The sink is switched only once the file is open; otherwise the stream keeps its mode.
    if (Otrender::OutOpenFile(stream.get(), outputFile.c_str()) != 0) return -1;
    return Otrender::OutSetMode(stream.get(), Otrender::kSinkFile);
  }

  bool OsVersion(Otrender::SeqOsVersion& version) override {
    // `version` is not touched when the system is unknown.
    if (!osVersionKnown) return false;
    version = osVersion;
    return true;
  }
  LPCWSTR PortName() override { return port.c_str(); }
  // The device records come from their own double.
  bool DeviceDataFile(Otrender::SeqDeviceDataFile& file) override { return device.DeviceDataFile(file); }
  bool TrayRecord(uint16_t tray, Otrender::SeqTrayRecord& record) override { return device.TrayRecord(tray, record); }
  bool PaperRecord(Otrender::SeqPaperRecord& record) override { return device.PaperRecord(record); }
  bool CheckBypassPaperType(uint16_t tray) override { return device.CheckBypassPaperType(tray); }
  bool QueryCapSupport(uint32_t bit) override { return device.QueryCapSupport(bit); }
  bool FeatureRange(const char* feature, int32_t& minimum, int32_t& maximum) override {
    return device.FeatureRange(feature, minimum, maximum);
  }
  bool SpecifiedMargins(int16_t margins[4]) override { return device.SpecifiedMargins(margins); }
  bool LogicalForm(Otrender::SeqForm& form) override { return device.LogicalForm(form); }
  bool PhysicalPaper(Otrender::SeqForm& form) override { return device.PhysicalPaper(form); }
  uint16_t DefaultScreen() override { return device.DefaultScreen(); }
  bool CompressorModulePath(WString& path) override { return device.CompressorModulePath(path); }
  bool ColorModulePath(int kind, WString& path) override { return device.ColorModulePath(kind, path); }

  std::vector<DWORD> spoolWrites;  // the size of every SpoolWrite
  // The printer's trays, papers, forms, capabilities and modules.
  DeviceRecordsDouble device;
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  DWORD sideJobId = 0;

  // Sequencing.
  struct PageBegin {
    uint8_t colorKind, media, paperCode;
  };
  std::vector<PageBegin> pageBegins;
  bool failJobControl = false;
  std::vector<std::string> storeCalls;
  WString outputFile;  // the stored document's own file; empty when an escape named one
  std::unique_ptr<Otpf::CJobInfoRecord> jobRecord = std::make_unique<Otpf::CJobInfoRecord>();
  uint32_t jobDataValues[2] = {};
  uint32_t printModesVersion = 0;
  uint32_t printModesSecurity = 0;
  bool failPrintModes = false;
  bool failColorSetup = false;
  int layoutRecordsApplied = 0;
  int colorSetups = 0;
  int colorReleases = 0;
  // Filled in call order by the freeing hooks.
  std::vector<std::string> releases;  // the job's resources as they were released
  uint32_t transposeSize = 0;         // the raster path's transposition buffer record
  bool transposeBlock = false;
  bool failPhysicalEnd = false;
  bool osVersionKnown = true;
  Otrender::SeqOsVersion osVersion{6, 1, 7601, 2, "Service Pack 1"};
  WString port = W("LPT1:");
  WString document = W("page output");

  // Vector output: the stamp words as fields; the deferred images' flush
  // counted; colours kept as they are
  // (or as ink-counting gray, or refused); the rotation as the job options
  // make it over the page extents below.
  bool JobIsStampDrawing() override { return stampDrawing; }
  Otrender::StampWords Stamp() override { return stampWords; }
  int RasFlushPendingImages(int flag) override {
    // Counts refused flushes too. The real flush needs raster state, so without OpenRaster the
    // call simply succeeds.
    ++pendingFlushes;
    if (failFlush) return -1;
    return rasterJob ? Otrender::RasFlushPendingImages(*this, *this, flag) : 0;
  }
  int RasCheckColorContent(const BYTE*, uint32_t count) override {
    // Adds up over all calls, including refused ones.
    colorsChecked += count;
    return failColorCheck ? -1 : 0;
  }
  // The result tells the caller the layout of `out`: three bytes a pixel for 1, one byte for 2. A
  // refusal writes nothing.
  int ClrConvertPixels(int, const BYTE* pixels, uint32_t count, BYTE* out) override {
    if (colorConversion == -1) return -1;
    for (uint32_t i = 0; i < count; ++i) {
      const BYTE* p = pixels + size_t{i} * 3;
      // Ink is the reverse of light: white gives 0, black 255, and (200, 100, 0) gives 255 - 100 =
      // 155.
      if (colorConversion == 2) out[i] = static_cast<BYTE>(255 - (p[0] + p[1] + p[2]) / 3);
      else std::copy(p, p + 3, out + size_t{i} * 3);
    }
    return colorConversion;
  }
  int JobOptSetRotation(float matrix[6], int degrees, float width, float height) override {
    rotations.push_back({degrees, width, height});
    const float x = pageExtents[0], y = pageExtents[1];
    const float w = width, h = height;
    // Each row scales by the given width and height, and its last two numbers move the origin to a
    // page edge. With the default extents, 180 degrees moves it to (4960, 7015).
    const float turned[4][6] = {{w, 0, 0, h, 0, 0}, {0, -h, w, 0, 0, y}, {-w, 0, 0, -h, x, y}, {0, h, -w, 0, x, 0}};
    // Only exactly 90, 180 and 270 turn; other angles, 450 or -90 for instance, count as upright.
    const int which = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 3 : 0;
    std::copy(turned[which], turned[which] + 6, matrix);
    return 0;
  }

  bool stampDrawing = false;
  Otrender::StampWords stampWords;
  int pendingFlushes = 0;
  bool failFlush = false;
  bool failColorCheck = false;
  uint32_t colorsChecked = 0;
  int colorConversion = 1;  // 1 kept, 2 gray, -1 refused
  struct Rotation {
    int degrees;
    float width, height;
  };
  std::vector<Rotation> rotations;
  float pageExtents[2] = {4960, 7015};

  // The raster path: its job state once a test opens it (OpenRaster), the
  // images deferred while `deferImages` is set, their batch conversion
  // counted (and refused with `failBatchConversion`), bands converted as
  // `colorConversion` says (1 kept, 2 ink-counting gray, -1 refused).
  void OpenRaster(uint16_t methodCode, bool transpose = false) {
    // Replaces an earlier raster job. If its set-up fails, the ASSERT returns before the
    // transposition buffer is made.
    rasterJob = std::make_unique<Otrender::RasterJob>();
    ASSERT_EQ(Otrender::RasInitJob(rasterJob->imageWorkFile, *this, rasterJob->pending, methodCode, nullptr), 0);
    if (transpose) rasterJob->transpose = std::make_unique<Otrender::TransposeBuffer>();
  }
  int ClrImageBatch() override { return deferImages ? 1 : 0; }
  void ClrPrepareImage(const void*, uint32_t, uint32_t, uint32_t, int ropKind, uint32_t rop) override {
    // Only the raster operation is kept; the image data and sizes are ignored.
    preparedImages.push_back({ropKind, rop});
  }
  int ClrConvertBand(BYTE* band, uint32_t width, uint32_t height, BYTE* palette, uint32_t paletteCount,
                     uint8_t colorSpace, uint32_t, int) override {
    // For 1 and -1 the band and palette stay unchanged and the value itself is the answer.
    if (colorConversion != 2) return colorConversion;
    const bool indexed = colorSpace == 11;
    // An indexed image has its colours in the palette, so the palette is converted and the band's
    // indices stay valid.
    BYTE* bytes = indexed ? palette : band;
    const size_t count = indexed ? paletteCount : size_t{width} * height;
    // Works in place: entry i is written at i and read from 3 * i, so no unread byte is
    // overwritten. Two pixels in 6 bytes end up as gray in the first 2.
    for (size_t i = 0; i < count; ++i)
      bytes[i] = static_cast<BYTE>(255 - (bytes[i * 3] + bytes[i * 3 + 1] + bytes[i * 3 + 2]) / 3);
    return 2;
  }
  int ClrConvertPendingImages(Otrender::PendingImageList& list, int batch) override {
    // Notes the list's size and leaves the list itself alone, also when the conversion is refused.
    batchConversions.push_back({list.count, batch});
    return failBatchConversion ? -1 : 0;
  }
  struct PreparedImage {
    int ropKind;
    uint32_t rop;
  };
  struct BatchConversion {
    int32_t images;
    int batch;
  };
  bool deferImages = false;
  bool failBatchConversion = false;
  std::vector<PreparedImage> preparedImages;
  std::vector<BatchConversion> batchConversions;

 private:
  std::vector<HANDLE> m_open;
  // The sheet side being replayed.
  int32_t m_otherPage = -100;
  // Borrowed from the caller of PageReplaySheet and null outside that call.
  const Otrender::ReplayMatrices* m_matrices = nullptr;
  int32_t m_mediaCode = -1;
};

}  // namespace ottest
