#pragma once
// A stand-in for the engine context as page output sees it: properties from a
// map, the spooler helpers over the stand-in's spooler as the render engine
// foundation does them, a fixed registry base key, and a printer of its own
// with a RAW job running (the device context's job).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include "pf/ddm/JobInfoRecord.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/JobSequence.h"
#include "render/output/sequence/PageSequence.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/vector/PathOutput.h"
#include "tests/support/MachineRoot.h"
#include <windows.h>
#include <winspool.h>

namespace ottest {

class OutputEngineDouble : public Otrender::OutputEngine {
 public:
  static constexpr const WCHAR* kPrinterName = W("Output Printer");
  static constexpr const WCHAR* kBaseKey = W("Software\\Test\\Print Driver Data\\");

  ~OutputEngineDouble() override {
    if (stream) Otrender::WorkFileDelete(stream->workFile);
    for (HANDLE printer : m_open) ClosePrinter(printer);
  }

  // Installs the printer in the current machine root and opens it; with
  // `startJob`, starts the device context's RAW job on it.
  void InstallPrinter(const std::string& root, bool startJob = true) {
    const std::string package = root + "/package";
    std::filesystem::create_directories(package);
    for (const char* name : {"drv.dll", "ui.dll", "data.dxd"}) std::ofstream(package + "/" + name) << name;
    pal::PrinterSetup setup;
    setup.name = kPrinterName;
    setup.driver.name = W("Output Driver");
    setup.driver.sourceFolder = package;
    setup.driver.driverFile = W("drv.dll");
    setup.driver.configFile = W("ui.dll");
    setup.driver.dataFile = W("data.dxd");
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
    printer = OpenPrinter();
    if (!startJob) return;
    DOC_INFO_1W doc{const_cast<LPWSTR>(W("page output")), nullptr, const_cast<LPWSTR>(W("RAW"))};
    jobId = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u);
    ASSERT_TRUE(StartPagePrinter(printer));
  }

  // The properties a plain one-up simplex A4 job reads at its begin.
  void UsePlainJobProperties() {
    properties = {{16, 1},   {267, 0},  {295, 1},  {7, 1},   {294, 0}, {264, 0},  {8205, 0x01020018},
                  {1343, 0}, {20, 600}, {13, 1},   {457, 0}, {262, 9}, {386, 0},  {348, 100}};
  }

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
    std::ifstream in(pal::JobFilePath(id), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size) override {
    // A number read names the type of its width, or the store would refuse
    // the property's built-in default.
    if (size != 0) {
      EXPECT_EQ(type, PropTypeOfWidth(size)) << "property " << id << " read at width " << size;
    }
    const auto found = properties.find(id);
    return found == properties.end() ? 0xFFFFFFFFu : found->second;
  }
  const WCHAR* PropGetString(uint16_t id) override {
    const auto found = strings.find(id);
    return found == strings.end() ? nullptr : found->second.c_str();
  }

  BOOL SpoolWrite(HANDLE handle, const BYTE* bytes, DWORD n, DWORD* written) override {
    constexpr DWORD kPiece = 1000000;
    spoolWrites.push_back(n);
    DWORD total = 0;
    *written = 0;
    while (total < n) {
      const DWORD piece = n - total < kPiece ? n - total : kPiece;
      DWORD done = 0;
      if (!WritePrinter(handle, const_cast<BYTE*>(bytes + total), piece, &done)) return FALSE;
      if (piece == kPiece && done != piece) return FALSE;
      total += done;
      if (done != piece) break;  // a short last piece shows only in the count
    }
    *written = total;
    return TRUE;
  }

  HANDLE SpoolOpenRawJob(HANDLE, LPCWSTR documentName) override {
    HANDLE job = nullptr;
    WString name = kPrinterName;
    if (!OpenPrinterW(name.data(), &job, nullptr)) return nullptr;
    DOC_INFO_1W doc{const_cast<LPWSTR>(documentName), nullptr, const_cast<LPWSTR>(W("RAW"))};
    sideJobId = StartDocPrinterW(job, 1, reinterpret_cast<LPBYTE>(&doc));
    if (!sideJobId || !StartPagePrinter(job)) {
      ClosePrinter(job);
      return nullptr;
    }
    return job;
  }

  BOOL FileMakeTempName(WCHAR name[MAX_PATH]) override {
    WCHAR folder[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH) return FALSE;
    CreateDirectoryW(folder, nullptr);
    return GetTempFileNameW(folder, W("OTP"), 0, name) != 0;
  }

  int UtilGetRegistryBaseKey(WString& key) override {
    key = kBaseKey;
    return 0;
  }
  HMODULE UtilGetResourceModule() override { return nullptr; }

  Otrender::OutStream* Stream() override { return stream.get(); }
  HANDLE OwnPrinter() override { return printer; }
  LPCWSTR DocumentName() override { return document.c_str(); }
  bool JobBegun() override { return jobBegun; }
  void ClearPageStoreState() override { ++pageStoreClears; }
  Otrender::ColorCensus& Census() override { return census; }
  uint32_t JobPdlVersion() override { return pdlVersion; }
  uint16_t DefaultScreen() override { return defaultScreen; }

  Otrender::JobSettings& Settings() override { return settings; }
  Otrender::PageLayout& Layout() override { return layout; }
  Otrender::PageState& State() override { return state; }
  Otrender::SeqJobFields& Job() override { return job; }
  Otrender::RzlWriter* Writer() override { return writer.get(); }

  // The job-control builder's bytes: fixed texts that name the sheet count.
  int BuildJobControl(bool header, int sheetCount, std::string& bytes) override {
    if (failJobControl) return -1;
    bytes = header ? "\x1b%-12345X@PJL JOB\r\n@PJL SET SHEETS=" + std::to_string(sheetCount) +
                         "\r\n@PJL ENTER LANGUAGE=RZL\n"
                   : std::string();
    return 0;
  }
  Otpf::CJobInfoRecord* JobInfoRecord() override { return jobRecord.get(); }
  Otpf::IDeviceModelMgr* DeviceModelMgr() override { return nullptr; }
  void JobDataValues(uint32_t values[2]) override {
    values[0] = jobDataValues[0];
    values[1] = jobDataValues[1];
  }
  int PropSet(uint16_t id, uint32_t value) override {
    if (value == 0xFFFFFFFFu) properties.erase(id);
    else properties[id] = value;
    return 0;
  }
  // The print modes as far as the job begin needs them: the version they
  // were read with and the security-marking modes property they saw.
  int JobOptReadPrintModes(uint32_t version) override {
    printModesVersion = version;
    printModesSecurity = PropNumber(1339, 4);
    return failPrintModes ? -1 : 0;
  }
  int JobApplyLayoutRecord() override {
    ++layoutRecordsApplied;
    return 0;
  }
  int ClrSetupJob() override {
    ++colorSetups;
    return failColorSetup ? -1 : 0;
  }
  int ClrRelease() override {
    ++colorReleases;
    releases.push_back("colour");
    return 0;
  }
  void RasFreeWorkBlock(int block) override { releases.push_back("work block " + std::to_string(block)); }
  void RasFreeImageWorkFile() override { releases.push_back("image work file"); }
  void RasFreePendingImages() override { releases.push_back("pending images"); }
  int RasFreeTransposeBuffer() override {
    releases.push_back("transposition");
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
    FontSubSelectTable(this);
    writer = RzlCreateWriter(*this, 0);
    if (!writer) return -1;
    state.flags |= kSeqOutputOpen;
    return SeqTrace(*this, nullptr, kTraceRestartClock);
  }
  int JobBeginJob() {
    using namespace Otrender;
    state.flags |= kSeqJobBegun;
    int rc = SeqBeginJob(*this);
    if (rc == 0) rc = SeqResetWriterState(*this, true);
    if (rc == 0 && !settings.saveMode) {
      if (!settings.headerDeferred) rc = SeqWriteJobHeader(*this);
      if (rc == 0 && settings.frontCoverMode == 2 && !settings.storeWholeDocument) {
        rc |= SeqWriteBlankPage(*this, settings.coverTray);
        rc |= SeqEndSheetSide(*this, settings.coverTray, kBackFaceCoverTray);
      }
    }
    if (rc != 0) state.flags |= kSeqAborted;
    return rc;
  }
  int DrvSendPage() { return Otrender::SeqEndLogicalPage(*this); }
  int JobEndDoc() {
    using namespace Otrender;
    int rc = 0;
    if (state.flags & kSeqPageStarted) {
      rc |= SeqTrace(*this, "EndJob without EndPage", kTraceElapsed);
      rc |= SeqEndLogicalPage(*this);
    }
    if (state.flags & kSeqPageOpen) {
      rc |= SeqTrace(*this, "EndJob with left Nup", kTraceElapsed);
      rc |= SeqEndPhysicalPage(*this);
    }
    if (SeqNeedsBlankBackFace(*this, kBackFaceJobEnd)) rc |= SeqWriteBlankPage(*this, layout.tray);
    if (state.printedPages > 0 && PageStoreActive()) {
      // Of the stored document's ends only the one of a job stored on the
      // device is built.
      rc |= settings.saveMode ? SeqEndStoredDocument(*this) : SeqWriteJobEnd(*this);
    } else if (state.printedPages > 0) {
      if (settings.backCover) {
        rc |= SeqResetWriterState(*this, false);
        if (settings.backCoverTray == layout.tray) rc |= SeqEndSheetSide(*this, settings.backCoverTray, kBackFaceCoverTray);
        rc |= SeqWriteBlankPage(*this, settings.backCoverTray);
      }
      rc |= SeqWriteJobEnd(*this);
    }
    rc |= Otrender::OutFlush(stream.get());
    if (rc == 0) rc = SeqRunDocMonitor(*this);
    rc |= SeqFreeJobResources(*this);
    state.flags &= ~(kSeqOutputOpen | kSeqJobBegun);
    return rc;
  }
  // The job control's page start: begins the job and the logical page when
  // needed, then the page's own set-up.
  int JobEnsurePageStarted() override {
    using namespace Otrender;
    int rc = 0;
    if (!(state.flags & kSeqJobBegun) && JobBeginJob() != 0) return -1;
    rc |= StartPageRecording();
    if (!(state.flags & kSeqPageOpen)) rc |= SeqStartLogicalPage(*this);
    state.flags |= kSeqPageStarted;
    rc |= SeqTrace(*this, "StartPage", kTraceElapsed);
    if (settings.recallMode) rc |= SeqWriteRecallName(*this);
    rc |= SeqWritePageMatrix(*this);
    rc |= SeqWriteRenderFlags(*this);
    return rc;
  }
  // The engine's page code as far as sequencing sees it: Ec and, from
  // version 2.0.6, AA at the page begin; Aa for the matrix; FB and ED.
  int PageBeginLogicalPage(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width, float height,
                           int32_t orientation) override {
    pageBegins.push_back({colorKind, media, paperCode});
    int rc = Otrender::RzlBeginPage(writer.get(), colorKind, media, paperCode, width, height);
    if (settings.pdlVersion >= 0x01020006 && orientation >= 1 && orientation <= 4)
      rc |= Otrender::RzlSetOrientation(writer.get(), orientation);
    return rc;
  }
  int PageSetPageMatrix(const float matrix[6]) override { return Otrender::RzlSetMatrix(writer.get(), matrix); }
  int PageEndLogicalPage() override { return Otrender::RzlWriteOperator(writer.get(), Otrender::RzlOp('F', 'B')); }
  // A page store as far as the stored document's end sees it: its calls in
  // order and each stored page's bytes.
  bool PageStoreActive() override { return pageStoreActive; }
  // With a stream, the store records the job's pages from the first page
  // start into the stream's work file, as the stream's page-store mode
  // does, and the end of the page being recorded keeps them as the first
  // stored page.
  int PageStoreEndPage() override {
    storeCalls.push_back("end page");
    if (!m_recording) return 0;
    m_recording = false;
    using namespace Otrender;
    int rc = OutSetMode(stream.get(), m_sinkBeforeStore);
    std::string bytes(static_cast<size_t>(std::max<int64_t>(WorkFileSize(stream->workFile), 0)), '\0');
    if (WorkFileSeek(stream->workFile, 0) < 0 ||
        WorkFileRead(stream->workFile, bytes.data(), static_cast<uint32_t>(bytes.size())) !=
            static_cast<int64_t>(bytes.size()))
      rc = -1;
    storedPageBytes[state.firstStoredPage] = bytes;
    rc |= WorkFileDelete(stream->workFile);
    return rc;
  }
  int StartPageRecording() {
    using namespace Otrender;
    if (!pageStoreActive || !stream || m_recording) return 0;
    if (WorkFileInit(stream->workFile, 0, nullptr, this) != 0 || WorkFileCreate(stream->workFile) != 0) return -1;
    m_sinkBeforeStore = stream->sinkMode;
    m_recording = true;
    state.firstStoredPage = state.printedPages;
    return OutSetMode(stream.get(), kSinkPageStore);
  }
  int PageSelectSheetSide(uint16_t page, int32_t colorMode) override {
    storeCalls.push_back("side " + std::to_string(page) + " mode " + std::to_string(colorMode));
    return 0;
  }
  int PageReplayRecords(uint16_t page, uint32_t flags) override {
    storeCalls.push_back("replay " + std::to_string(page) + " flags " + std::to_string(flags));
    const std::string& bytes = storedPageBytes[page];
    return Otrender::OutWrite(stream.get(), static_cast<uint32_t>(bytes.size()), bytes.data()) ==
                   static_cast<int64_t>(bytes.size())
               ? 0
               : -1;
  }
  bool OutputFileByEscape() override { return outputFile.empty(); }
  // The stored document goes into the file alone: the double has no printer
  // to write beside it.
  int JobMakeOutputFileName() override {
    storeCalls.push_back("make file");
    if (Otrender::OutOpenFile(stream.get(), outputFile.c_str()) != 0) return -1;
    return Otrender::OutSetMode(stream.get(), Otrender::kSinkFile);
  }
  int PageEndPhysicalPage() override {
    return failPhysicalEnd ? -1 : Otrender::RzlWriteOperator(writer.get(), Otrender::RzlOp('E', 'D'));
  }

  bool OsVersion(Otrender::SeqOsVersion& version) override {
    if (!osVersionKnown) return false;
    version = osVersion;
    return true;
  }
  bool DeviceDataFile(Otrender::SeqDeviceDataFile& file) override {
    if (deviceData.path.empty()) return false;
    file = deviceData;
    return true;
  }
  LPCWSTR PortName() override { return port.c_str(); }
  bool TrayRecord(uint16_t tray, Otrender::SeqTrayRecord& record) override {
    const auto found = trays.find(tray);
    if (found == trays.end()) return false;
    record = found->second;
    return true;
  }
  bool PaperRecord(Otrender::SeqPaperRecord& record) override {
    if (!havePaperRecord) return false;
    record = paperRecord;
    return true;
  }
  bool CheckBypassPaperType(uint16_t tray) override { return oneSidedTrays.count(tray) == 0; }
  bool QueryCapSupport(uint32_t bit) override { return capabilities.count(bit) != 0; }
  bool FeatureRange(const char* feature, int32_t& minimum, int32_t& maximum) override {
    const auto found = featureRanges.find(feature);
    if (found == featureRanges.end()) return false;
    minimum = found->second.first;
    maximum = found->second.second;
    return true;
  }
  bool SpecifiedMargins(int16_t margins[4]) override {
    if (!haveSpecifiedMargins) return false;
    std::copy(std::begin(specifiedMargins), std::end(specifiedMargins), margins);
    return true;
  }
  bool LogicalForm(Otrender::SeqForm& form) override {
    form = logicalForm;
    return true;
  }
  bool PhysicalPaper(Otrender::SeqForm& form) override {
    form = physicalPaper;
    return true;
  }

  std::map<uint16_t, uint32_t> properties;
  std::vector<DWORD> spoolWrites;  // the size of every SpoolWrite
  std::map<uint16_t, WString> strings;
  std::unique_ptr<Otrender::OutStream> stream;
  HANDLE printer = nullptr;
  DWORD jobId = 0;
  DWORD sideJobId = 0;
  bool jobBegun = true;
  int pageStoreClears = 0;
  Otrender::ColorCensus census;
  uint32_t pdlVersion = 0x01020018;
  uint16_t defaultScreen = 0;

  // Sequencing.
  struct PageBegin {
    uint8_t colorKind, media, paperCode;
  };
  Otrender::JobSettings settings;
  Otrender::PageLayout layout;
  Otrender::PageState state;
  Otrender::SeqJobFields job;
  std::unique_ptr<Otrender::RzlWriter> writer;
  std::vector<PageBegin> pageBegins;
  bool failJobControl = false;
  bool pageStoreActive = false;
  std::vector<std::string> storeCalls;
  std::map<uint16_t, std::string> storedPageBytes;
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
  std::vector<std::string> releases;  // the job's resources as they were released
  uint32_t transposeSize = 0;         // the raster path's transposition buffer record
  bool transposeBlock = false;
  bool failPhysicalEnd = false;
  bool osVersionKnown = true;
  Otrender::SeqOsVersion osVersion{6, 1, 7601, 2, "Service Pack 1"};
  Otrender::SeqDeviceDataFile deviceData;
  WString port = W("LPT1:");
  WString document = W("page output");
  std::map<uint16_t, Otrender::SeqTrayRecord> trays;
  bool havePaperRecord = false;
  bool haveSpecifiedMargins = false;
  int16_t specifiedMargins[4] = {};  // left, right, top, bottom
  Otrender::SeqPaperRecord paperRecord;
  std::set<uint16_t> oneSidedTrays;  // trays whose paper cannot be printed on both sides
  std::set<uint32_t> capabilities;
  std::map<std::string, std::pair<int32_t, int32_t>> featureRanges;  // the description's ranges by feature
  // A4 portrait, 1/6 inch margins, in 1/18432 inch.
  Otrender::SeqForm logicalForm{9, 152409, 215550, 3072, 3072, 149337, 212478, false, false};
  Otrender::SeqForm physicalPaper{9, 152409, 215550, 3072, 3072, 149337, 212478, false, false};

  // Vector output: the clip cache, the failure flag and the stamp words as
  // fields; the deferred images' flush counted; colours kept as they are
  // (or as ink-counting gray, or refused); the rotation as the job options
  // make it over the page extents below.
  Otrender::ClipCache& Clip() override { return clipCache; }
  bool EngineFailed() override { return engineFailed; }
  bool JobIsStampDrawing() override { return stampDrawing; }
  Otrender::StampWords Stamp() override { return stampWords; }
  int RasFlushPendingImages(int) override {
    ++pendingFlushes;
    return failFlush ? -1 : 0;
  }
  int RasCheckColorContent(const BYTE*, uint32_t count) override {
    colorsChecked += count;
    return failColorCheck ? -1 : 0;
  }
  int ClrConvertPixels(int, const BYTE* pixels, uint32_t count, BYTE* out) override {
    if (colorConversion == -1) return -1;
    for (uint32_t i = 0; i < count; ++i) {
      const BYTE* p = pixels + size_t{i} * 3;
      if (colorConversion == 2) out[i] = static_cast<BYTE>(255 - (p[0] + p[1] + p[2]) / 3);
      else std::copy(p, p + 3, out + size_t{i} * 3);
    }
    return colorConversion;
  }
  int JobOptSetRotation(float matrix[6], int degrees, float width, float height) override {
    rotations.push_back({degrees, width, height});
    const float x = pageExtents[0], y = pageExtents[1];
    const float w = width, h = height;
    const float turned[4][6] = {{w, 0, 0, h, 0, 0}, {0, -h, w, 0, 0, y}, {-w, 0, 0, -h, x, y}, {0, h, -w, 0, x, 0}};
    const int which = degrees == 90 ? 1 : degrees == 180 ? 2 : degrees == 270 ? 3 : 0;
    std::copy(turned[which], turned[which] + 6, matrix);
    return 0;
  }

  Otrender::ClipCache clipCache;
  bool engineFailed = false;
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

 private:
  std::vector<HANDLE> m_open;
  bool m_recording = false;
  int16_t m_sinkBeforeStore = 0;
};

}  // namespace ottest
