#include "render/output/sequence/JobSequence.h"

#include <cstdio>
#include <ctime>

#include "pf/common/DocMon.h"
#include "pf/ddm/JobInfoRecord.h"
#include "pf/ddm/PropertyIds.h"
#include "pf/jcl/JclEmitter.h"
#include "pf/jcl/JclText.h"
#include "pf/model/ModelQueries.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/rzl/WorkFile.h"
#include "render/output/sequence/Imposition.h"
#include "render/output/sequence/PaperTray.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/sequence/SeqTables.h"
#include "render/output/store/PageStore.h"
#include "render/output/store/StoredPages.h"

namespace Otrender {

namespace {

constexpr uint32_t kCapRyobiFont = 2048;
constexpr uint32_t kCapHeiseiFont = 4096;
constexpr int32_t kFontSubRows[2] = {15, 7};
constexpr size_t kTraceTextMax = 260;
constexpr size_t kTraceNameMax = 64;

int WriteBytes(OutputEngine& engine, const std::string& bytes) {
  OutStream* out = engine.Stream();
  if (bytes.empty()) return 0;
  return OutWrite(out, static_cast<uint32_t>(bytes.size()), bytes.data()) == static_cast<int64_t>(bytes.size()) ? 0
                                                                                                               : -1;
}

// Wide text in the system code page.
std::string Narrow(LPCWSTR text, size_t maxChars) {
  std::string out;
  if (text == nullptr) return out;
  size_t n = 0;
  while (text[n] != 0 && n < maxChars) ++n;
  if (n == 0) return out;
  const int size = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (size <= 0) return out;
  out.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(n), out.data(), size, nullptr, nullptr);
  return out;
}

// A name (the document's, the port's, a file's) as the trace record may
// carry it: the record's text stands between quotes in the job body, so it
// passes the rule of the job header's values (no quote, no control byte: no
// universal exit, no line of PJL). A name that fails is left out.
std::string TraceName(std::string name) { return Otpf::IsPjlSafeValue(name, 0) ? name : std::string(); }

// The record's third and fourth data buffers carry the security-marking
// blocks.
constexpr size_t kSecurityAttachment[2] = {2, 3};
using Otpf::kPropPdlVersion;
using Otpf::kPropResolutionX;
using Otpf::kPropSecurityModes;

// The bridge's job-information record, built for this job.
int BuildJobInfoRecord(OutputEngine& engine) {
  Otpf::CJobInfoRecord* record = engine.JobInfoRecord();
  if (record == nullptr) return -1;
  Otpf::IDeviceModelMgr* manager = engine.DeviceModelMgr();
  record->SetDeviceModelMgr(manager);
  record->SetUtf8(Otpf::IsPjlUtf8OfModel(manager));
  if (engine.JobRecordLoaded()) return 0;
  return record->Build(engine.OwnPrinter()) ? 0 : -1;
}

void WipeBlock(std::vector<BYTE>& block) {
  if (!block.empty()) SecureZeroMemory(block.data(), block.size());
  std::vector<BYTE>().swap(block);
}

// Copies the record's security-marking blocks into the job; a block counts
// only with a size and bytes.
void CopySecurityBlocks(OutputEngine& engine) {
  SeqJobFields& job = engine.Job();
  const Otpf::CJobInfoRecord* record = engine.JobInfoRecord();
  if (record == nullptr) return;
  for (size_t i = 0; i < 2; ++i) {
    DWORD size = 0;
    const BYTE* bytes = record->GetAttachment(kSecurityAttachment[i], &size);
    WipeBlock(job.securityBlocks[i]);
    if (bytes != nullptr && size > 0) job.securityBlocks[i].assign(bytes, bytes + size);
  }
  engine.JobDataValues(job.securityValues);
}

}  // namespace

uint32_t SeqGetPdlVersion(EngineProperties* engine) {
  if (engine == nullptr) return kPdlLowest;
  const uint32_t v = engine->PropNumber(kPropPdlVersion, 4);
  if (v == 0xFFFFFFFFu || v < kPdlLowest) return kPdlLowest;
  return v > kPdlHighest ? kPdlHighest : v;
}

int FontSubSelectTable(OutputEngine* engine) {
  if (engine == nullptr) return -1;
  bool ryobi = false, heisei = false;
  int rc = SeqHasCapability(*engine, kCapRyobiFont, ryobi);
  int table = 0;
  if (!ryobi) {
    rc |= SeqHasCapability(*engine, kCapHeiseiFont, heisei);
    table = heisei ? 1 : 0;
  }
  SeqJobFields& job = engine->Job();
  job.fontSubTable = table;
  job.fontSubRows = kFontSubRows[table];
  return rc;
}

int SeqBeginJob(OutputEngine& engine) {
  int rc = 0;
  JobSettings& settings = engine.Settings();
  PageLayout& layout = engine.Layout();
  PageState& state = engine.State();
  SeqJobFields& job = engine.Job();
  rc |= SeqStep(engine, "JobApplyLayoutRecord", engine.JobApplyLayoutRecord());
  rc |= SeqStep(engine, "BuildJobInfoRecord", BuildJobInfoRecord(engine));
  const uint32_t pdlVersion = SeqGetPdlVersion(&engine);
  CopySecurityBlocks(engine);
  // The print modes are read with the security-marking modes on when the
  // job carries the second block; the property keeps its own value after.
  // A device model that does not keep the property reads them as they are:
  // the job is not lost for a switch it cannot hold.
  const uint32_t saved = engine.PropNumber(kPropSecurityModes, 4);
  if (!job.securityBlocks[1].empty() && engine.PropSet(kPropSecurityModes, 1) == 0) {
    rc |= SeqStep(engine, "JobOptReadPrintModes", engine.JobOptReadPrintModes(pdlVersion));
    rc |= SeqStep(engine, "PropSet", engine.PropSet(kPropSecurityModes, saved));
  } else {
    rc |= SeqStep(engine, "JobOptReadPrintModes", engine.JobOptReadPrintModes(pdlVersion));
  }
  settings.pdlVersion = pdlVersion;
  const int32_t resolution = static_cast<int16_t>(engine.PropNumber(kPropResolutionX, 2));
  layout.resolutionX = layout.resolutionY = static_cast<uint16_t>(resolution <= 0 ? 600 : resolution);
  rc |= SeqStep(engine, "SeqGetLogicalPaper",
                SeqGetLogicalPaper(engine, layout.logical, layout.pageOrientation, state.customPaper));
  rc |= SeqStep(engine, "SeqGetPhysicalPaper", SeqGetPhysicalPaper(engine, layout.physical));
  // The tray read here looks ahead to the first page, which reads it again
  // as it starts: a printed front cover is that page's to take, so the
  // look-ahead does not use it up (a one-sided job's cover is switched off
  // once its side is given the cover tray).
  const int32_t frontCoverMode = settings.frontCoverMode;
  rc |= SeqStep(engine, "SeqGetInputTray", SeqGetInputTray(engine, layout.tray));
  settings.frontCoverMode = frontCoverMode;
  rc |= SeqStep(engine, "SeqReadLayoutSettings", SeqReadLayoutSettings(layout, engine, engine, settings));
  settings.pagesPerSide = layout.pagesPerSide;
  job.blankSheets = 0;
  state.sheetNumber = 0;
  state.sideCounter = 0;
  state.printedPages = 0;
  state.cellsUsed = 0;
  state.sideOfSheet = 0;
  state.firstStoredPage = 0;
  state.storedPages = 0;
  state.physicalPage = 1;
  state.stampFlag = state.stampModeFlag = state.paperOffsetFlag = state.imageTransposition = 0;
  state.duplexState = 0;
  state.counterValid = 1;
  int32_t code = 0;
  SeqOrientationCode(settings, layout, code, true);
  state.orientationCode = code;
  // The job summary reports the code as the sheet comes out, turned for a
  // 180-degree rotation.
  const int32_t o = layout.pagesPerSide > 1 ? layout.layoutOrientation : layout.pageOrientation;
  const bool turned = (o == 0 && (layout.rotate180 == 2 || layout.rotate180 == 3)) ||
                      (o == 1 && (layout.rotate180 == 1 || layout.rotate180 == 3));
  constexpr int32_t kTurnedCode[5] = {0, 2, 1, 4, 3};
  state.jobOrientationCode = turned && code >= 1 && code <= 4 ? kTurnedCode[code] : code;
  rc |= SeqStep(engine, "ClrSetupJob", engine.ClrSetupJob());
  return rc;
}

int32_t SeqHeaderSheetCount(uint16_t storedPages, bool separateFirstSheet) {
  const int16_t n = static_cast<int16_t>(storedPages - 1);
  return separateFirstSheet ? ((n + 6) / 4) * 2 - 1 : ((n + 4) / 4) * 2;
}

int SeqWritePjl(OutputEngine& engine, int mode) {
  if (mode == 1) {
    const JobSettings& settings = engine.Settings();
    SeqJobFields& job = engine.Job();
    job.headerSheetCount =
        settings.bookletFoldStaple ? SeqHeaderSheetCount(engine.State().storedPages, settings.separateFirstSheet != 0)
                                   : 0;
    std::string header;
    if (engine.BuildJobControl(true, job.headerSheetCount, header) != 0) return -1;
    return WriteBytes(engine, header);
  }
  std::string trailer = "\x1b%-12345X";
  std::string summary;
  if (engine.JobSummaryComment(summary) != 0) {
    WriteBytes(engine, trailer);
    return -1;
  }
  trailer += summary;
  trailer += "@PJL EOJ\n";
  return WriteBytes(engine, trailer);
}

int SeqWriteVersionBanner(OutputEngine& engine) {
  const uint32_t v = SeqGetPdlVersion(&engine);
  char line[64];
  std::snprintf(line, sizeof line, "%sOTRZL-%d.%d.%d%s%c", "%", static_cast<int>(v >> 16 & 0xFF),
                static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF), "%", 10);
  if (WriteBytes(engine, line) != 0) return -1;
  SeqOsVersion os;
  if (!engine.OsVersion(os)) {
    os.major = 5;
    os.minor = 0;
  }
  std::snprintf(line, sizeof line, "%s%s%x.%x,%s%d%d%02d.%d%s%c", "%", "WINNT-", static_cast<unsigned>(os.major),
                static_cast<unsigned>(os.minor), "RZLDRV-", 6, 9, 4, 1, "%", 10);
  return WriteBytes(engine, line);
}

int SeqTrace(JobRecords& records, EngineHost& host, const char* text, uint32_t flags) {
  PageState& state = records.State();
  if (flags & kTraceRestartClock) state.traceClock = Otpf::GetJclTickCount();
  if (text == nullptr && (flags & ~kTraceRestartClock) == 0) return 0;
  RzlWriter* writer = records.Writer();
  if (writer == nullptr) return -1;
  std::string comment = "\"";
  char piece[64];
  if (flags & kTraceEnvironment) {
    struct tm local {};
    Otpf::GetJclLocalTime(local);
    std::snprintf(piece, sizeof piece, "[%04d,%02d/%02d,%02d:%02d:%02d]", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    comment += piece;
    comment += "[" + TraceName(Narrow(host.DocumentName(), kTraceNameMax)) + "]";
    comment += "[" + TraceName(Narrow(host.PortName(), 260)) + "]";
  }
  if (flags & kTraceElapsed) {
    std::snprintf(piece, sizeof piece, "[%ldms]", static_cast<long>(Otpf::GetJclTickCount() - state.traceClock));
    comment += piece;
  }
  if (text != nullptr) {
    std::string body = text;
    if (body.size() > kTraceTextMax) body.resize(kTraceTextMax);
    comment += TraceName(std::move(body));
  }
  comment += "\"";
  return RzlWriteComment(writer, comment.data(), comment.size());
}

int SeqTraceEnvironment(OutputEngine& engine) {
  int rc = SeqStep(engine, "SeqTrace", SeqTrace(engine, engine, "", kTraceEnvironment));
  SeqDeviceDataFile file;
  SeqOsVersion os;
  if (engine.DeviceDataFile(file) && engine.OsVersion(os)) {
    const size_t slash = file.path.find_last_of('\\');
    const std::string name = TraceName(slash == std::string::npos ? file.path : file.path.substr(slash + 1));
    // Each value is traced as the 32-bit number it is.
    char line[512];
    std::snprintf(line, sizeof line, "[%s:%x:%x][%x:%x:%x:%x:%s][%x]", name.c_str(), static_cast<unsigned>(file.version),
                  static_cast<unsigned>(file.overlayVersion), static_cast<unsigned>(os.major),
                  static_cast<unsigned>(os.minor), static_cast<unsigned>(os.build),
                  static_cast<unsigned>(os.platformId), os.servicePack.c_str(), engine.PropNumber(kPropPdlVersion, 4));
    rc |= SeqStep(engine, "SeqTrace", SeqTrace(engine, engine, line, kTraceElapsed));
    std::snprintf(line, sizeof line, "[PF%s][DRV-x64]", "06090401");
    rc |= SeqStep(engine, "SeqTrace", SeqTrace(engine, engine, line, kTraceElapsed));
  }
  return rc;
}

int SeqWriteJobHeader(OutputEngine& engine) {
  const JobSettings& settings = engine.Settings();
  RzlWriter* writer = engine.Writer();
  if (writer == nullptr) return -1;
  if (int rc = SeqWritePjl(engine, 1); rc != 0) return rc;
  if (int rc = SeqWriteVersionBanner(engine); rc != 0) return rc;
  if (int rc = RzlWriteJobFlags(writer, engine.Job().jobFlags); rc != 0) return rc;
  if (settings.saveMode) {
    if (int rc = RzlWriteSaveName(engine, writer); rc != 0) return rc;
  }
  if (settings.recallMode && settings.pdlVersion > kPdlRecallName) {
    if (int rc = RzlWriteRecallName(engine, writer); rc != 0) return rc;
  }
  if (!settings.saveMode) {
    if (int rc = SeqWriteDefaultScreen(&engine, writer); rc != 0) return rc;
  }
  return SeqTraceEnvironment(engine);
}

int SeqWriteJobEnd(OutputEngine& engine) {
  SeqTrace(engine, engine, "EndJob", kTraceElapsed);
  RzlWriter* writer = engine.Writer();
  if (writer == nullptr || RzlWriteOperator(writer, RzlOp('E', 'B')) != 0) return -1;
  return SeqWritePjl(engine, 0);
}

int SeqEndStoredDocument(OutputEngine& engine) {
  PageState& state = engine.State();
  int rc = SeqStep(engine, "PageStoreEndPage",
                   PageStoreEndPage(engine, static_cast<uint16_t>(state.firstStoredPage + state.storedPages)));
  // The file is the user's own copy of what the device keeps: a folder
  // or name it may not use, or cannot make, leaves the job to the device
  // alone.
  if (!engine.OutputFileByEscape()) engine.JobMakeOutputFileName();
  OutStream* stream = engine.Stream();
  const bool ownFile = !engine.OutputFileByEscape() && stream != nullptr && stream->file != INVALID_HANDLE_VALUE;
  // The header is written once per output; a failed one shows in the job's
  // end, which still closes the file.
  SeqWriteJobHeader(engine);
  // Every page of a save-mode job is a stored page of its own: all of them
  // go out, in order, each with its page begin.
  if (engine.JobBegun() && PageStoreIsOpen(engine)) {
    const uint32_t first = state.firstStoredPage;
    const uint32_t end = first + state.storedPages;
    for (uint32_t page = first; page < end; ++page) {
      rc |= SeqStep(engine, "PageSelectSheetSide",
                    engine.PageSelectSheetSide(static_cast<uint16_t>(page), engine.Settings().colorMode));
      rc |=
          SeqStep(engine, "PageReplayRecords", engine.PageReplayRecords(static_cast<uint16_t>(page), kReplayPageBegin));
    }
  }
  RzlWriter* writer = engine.Writer();
  rc |= writer == nullptr ? -1 : RzlWriteOperator(writer, RzlOp('E', 'F'));
  rc |= SeqStep(engine, "SeqWriteJobEnd", SeqWriteJobEnd(engine));
  if (ownFile) {
    rc |= SeqStep(engine, "OutFlush", OutFlush(stream));
    rc |= SeqStep(engine, "OutSetMode", OutSetMode(stream, kSinkPrinter));
    rc |= SeqStep(engine, "OutCloseFile", OutCloseFile(stream));
  }
  return rc;
}

int SeqRunDocMonitor(JobRecords& engine) {
  SeqJobFields& job = engine.Job();
  if (job.docMonClient == nullptr) return 0;
  void* client = job.docMonClient;
  job.docMonClient = nullptr;
  // The client's own run answers nothing; its release answers non-zero when
  // it let the client go.
  Otpf::DocMonExec(client);
  return Otpf::DocMonUninitialize(client) != 0 ? 0 : -1;
}

int SeqReleaseSecurityFile(WString& path) {
  if (path.empty()) return 0;
  int rc = 0;
  if (!DeleteFileW(path.c_str())) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) rc = -1;
    else CloseHandle(file);
    TempRegAddFile(path.c_str());
  }
  path.clear();
  return rc;
}

int SeqFreeJobResources(OutputEngine& engine) {
  SeqJobFields& job = engine.Job();
  int rc = engine.ClrRelease() != 0 ? -1 : 0;
  engine.RasFreeWorkBlock(0);
  engine.RasFreeImageWorkFile();
  engine.RasFreePendingImages();
  if (job.docMonClient != nullptr) {
    void* client = job.docMonClient;
    job.docMonClient = nullptr;
    if (Otpf::DocMonUninitialize(client) == 0) rc = -1;
  }
  if (engine.RasFreeTransposeBuffer() != 0) rc = -1;
  engine.FreeWriter();
  engine.CmpReleaseBinding();
  engine.FreeHeaderFooterBlocks();
  engine.RasFreeWorkBlock(1);
  engine.JobInfoFreeList();
  for (std::vector<BYTE>& block : job.securityBlocks) WipeBlock(block);
  job.securityValues[0] = job.securityValues[1] = 0;
  SeqReleaseSecurityFile(job.securityFile);
  return rc;
}

int SeqResetWriterState(JobRecords& engine, bool force) {
  RzlWriter* writer = engine.Writer();
  if (writer == nullptr) return -1;
  const JobSettings& settings = engine.Settings();
  if (force || settings.recallMode) {
    if (writer->state) {
      writer->state->screen = 0;
      writer->state->textMode = 0;
      for (float& v : writer->state->textMatrix) v = 0.0f;
      writer->state->duplexFirst = writer->state->duplexSecond = 0xFFFF;
    }
    writer->pageReset = settings.posterMode || settings.bookletMode || settings.reverseOrder ? 1 : 0;
  }
  return RzlResetState(writer);
}

}  // namespace Otrender
