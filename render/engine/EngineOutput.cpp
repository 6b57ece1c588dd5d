// Page output's view of the engine context, answered from the context, the
// foundation, the device model bridge and the device data. The page code
// (page begins, matrices, replay) is in PageRecords.cpp, the job steps in
// JobControl.cpp.

#include "render/engine/EngineOutput.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>

#include "pf/common/Log.h"
#include "render/base/DriverFiles.h"
#include "render/base/EngineUtil.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PrinterReaders.h"
#include "render/base/PropertyStore.h"
#include "render/bridge/DeviceModelBridge.h"
#include "render/bridge/PdevView.h"
#include "render/ddd/DddRecord.h"
#include "render/ddd/DrvFiles.h"
#include "render/engine/EngineContext.h"
#include "render/engine/Escapes.h"
#include "render/engine/JobControl.h"
#include "render/engine/JobInfo.h"
#include "render/engine/JobOptions.h"
#include "render/output/color/ColorDetect.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/PaperTray.h"

namespace Otrender {
namespace {

constexpr size_t kDocumentNameMax = 260;
constexpr int kSummaryPiece = 513;

// The tray table's item and the fields of its records (type 5): name, size
// pair, media code, paper ids, their feed codes, the two-sided flag.
constexpr WORD kItemTray = 0x8002;
constexpr int kTrayMedia = 2;
constexpr int kTrayPapers = 3;
constexpr int kTrayFeedCodes = 4;
// The fields of a paper entry (type 10): name, paper code, the size pairs
// A, C and B, two words, then (from format level 512) the two-sided byte
// and the pair D of the two-sided sizes.
constexpr int kPaperCode = 1;
constexpr int kPaperDuplex = 7;
constexpr int kPaperPairDuplex = 3;  // pairs[] holds A, C, B, D

SeqForm FormOf(const PaperInfo& paper) {
  SeqForm form;
  form.paperId = paper.record != nullptr ? paper.record->id : 256;
  // A turned record is swapped back by the reader: it describes the sheet.
  form.width = paper.width;
  form.height = paper.length;
  form.imageLeft = paper.left;
  form.imageTop = paper.top;
  form.imageRight = paper.right;
  form.imageBottom = paper.bottom;
  form.turned = paper.rotated != 0;
  form.customMarker = paper.record == nullptr;
  return form;
}

}  // namespace

EngineOutput* EngineOutput::Of(EnginePdev* context) { return PdevIsValid(context) ? context->output : nullptr; }

bool EngineOutput::Attach(EnginePdev* context) {
  if (context == nullptr) return false;
  context->output = new (std::nothrow) EngineOutput(*context);
  return context->output != nullptr;
}

void EngineOutput::Detach(EnginePdev* context) {
  if (context == nullptr) return;
  // A job that never reached its end still holds its colour set-up.
  ColorSetup* setup = static_cast<ColorSetup*>(context->colorSetup);
  Otrender::ClrRelease(&setup);
  context->colorSetup = nullptr;
  delete context->output;
  context->output = nullptr;
}

void EngineOutput::TakeJobFrom(EngineOutput& old) {
  std::swap(m_census, old.m_census);
  std::swap(m_job, old.m_job);
  std::swap(m_clip, old.m_clip);
  std::swap(m_compressors, old.m_compressors);
  std::swap(m_documentName, old.m_documentName);
  std::swap(m_baseKey, old.m_baseKey);
  std::swap(m_sheet, old.m_sheet);
  std::swap(m_escapeBlocks, old.m_escapeBlocks);
  std::swap(m_colorContent, old.m_colorContent);
  // The raster job too: its image work file, the images still pending and
  // the transposition buffer belong to the job, not to the context.
  std::swap(m_raster, old.m_raster);
  std::swap(m_batchOutsideRaster, old.m_batchOutsideRaster);
  // The stream and the work files name their temporary files through the
  // context that owns them.
  if (OutStream* stream = m_context.stream) {
    stream->host = this;
    stream->records = this;
    stream->workFile.engine = this;
  }
  if (m_raster && m_raster->imageWorkFile) m_raster->imageWorkFile->engine = this;
}

void EngineOutput::ClearJob() {
  m_census.Reset();
  ClipCacheReset(m_clip);
  m_sheet = ReplaySheet{};
  m_replay = ReplaySide{};
  sheetColorState = 0;
  sheetCensusValue = 0;
}

void EngineOutput::SetDocumentName(LPCWSTR name) {
  m_documentName.clear();
  if (name == nullptr) return;
  size_t length = 0;
  while (length < kDocumentNameMax && name[length] != 0) ++length;
  m_documentName.assign(name, length);
}

int EngineOutput::UtilGetRegistryBaseKey(WString& key) {
  // The job's own copy: two jobs of one process never read each other's.
  if (!m_baseKey.empty()) {
    key = m_baseKey;
    return 0;
  }
  return OutputFoundation::UtilGetRegistryBaseKey(key);
}

BOOL EngineOutput::SpoolWrite(HANDLE printer, const BYTE* bytes, DWORD n, DWORD* written) {
  return Otrender::SpoolWrite(printer, bytes, n, written);
}

HANDLE EngineOutput::SpoolOpenRawJob(HANDLE printer, LPCWSTR documentName) {
  return Otrender::SpoolOpenRawJob(printer, 0, documentName, 0);
}

BOOL EngineOutput::FileMakeTempName(WCHAR name[MAX_PATH]) { return Otrender::FileMakeTempName(name); }

OutStream* EngineOutput::Stream() { return m_context.stream; }
HANDLE EngineOutput::OwnPrinter() { return m_context.printer; }
bool EngineOutput::JobBegun() { return (m_context.pageState.flags & kSeqJobBegun) != 0; }

void EngineOutput::ClearPageStoreState() {
  m_context.pageState.storeFlags = 0;
  m_context.pageState.firstStoredPage = 0;
  m_context.pageState.storedPages = 0;
}

uint32_t EngineOutput::JobPdlVersion() { return m_context.settings.pdlVersion; }
uint16_t EngineOutput::DefaultScreen() { return SeqGetDefaultScreen(this); }
JobSettings& EngineOutput::Settings() { return m_context.settings; }
PageLayout& EngineOutput::Layout() { return m_context.layout; }
PageState& EngineOutput::State() { return m_context.pageState; }
RzlWriter* EngineOutput::Writer() { return m_context.writer; }

int EngineOutput::BuildJobControl(bool header, int sheetCount, std::string& bytes) {
  BYTE* buffer = nullptr;
  DWORD length = 0;
  int subsets = sheetCount;
  const int built = DmBuildJobControl(m_context.pdev, &buffer, &length, header ? 1 : 0, &subsets);
  int result = 0;
  try {
    bytes.assign(reinterpret_cast<const char*>(buffer), buffer != nullptr ? length : 0);
  } catch (const std::bad_alloc&) {
    result = -1;
  }
  std::free(buffer);
  // Nothing produced is a header without job-control lines, not a failure.
  (void)built;
  return result;
}

Otpf::CJobInfoRecord* EngineOutput::JobInfoRecord() {
  if (m_context.pdev == nullptr || m_context.pdev->GetDocumentInfo() == nullptr) return nullptr;
  return &m_context.pdev->GetDocumentInfo()->m_jobRecord;
}

Otpf::IDeviceModelMgr* EngineOutput::DeviceModelMgr() {
  return m_context.pdev != nullptr ? m_context.pdev->GetDeviceModelMgr() : nullptr;
}

// The two values of the job data's record 0x2007; none without them.
void EngineOutput::JobDataValues(uint32_t values[2]) {
  values[0] = values[1] = 0;
  if (m_context.pdev == nullptr || m_context.pdev->GetDocumentInfo() == nullptr) return;
  const JobDocument& info = *m_context.pdev->GetDocumentInfo();
  values[0] = info.m_jobValues[0];
  values[1] = info.m_jobValues[1];
}

bool EngineOutput::JobRecordLoaded() {
  return m_context.pdev != nullptr && m_context.pdev->GetDocumentInfo() != nullptr &&
         m_context.pdev->GetDocumentInfo()->JobRecordLoaded();
}

int EngineOutput::PropSet(uint16_t id, uint32_t value) {
  const DWORD number = value;
  return Otrender::PropSetValue(id, &m_context, &number) == kPropOk ? 0 : -1;
}

void JobOptClearAddinSwitch(JobSettings& settings) {
  if (settings.addinSwitch == 0) return;
  // No add-in renderer exists to take the stored pages: the job is
  // rendered as with the switch clear, rather than lost at its end.
  Otpf::CLog log;
  log << "JobOptReadPrintModes: add-in switch " << settings.addinSwitch << " read as clear (no add-in renderer)\n";
  settings.addinSwitch = 0;
  settings.transposeImages = 1;
  settings.storeWholeDocument = settings.driverCollation || settings.reverseOrder || settings.watermarkOption ? 1 : 0;
}

int EngineOutput::JobOptReadPrintModes(uint32_t pdlVersion) {
  JobSettings& settings = m_context.settings;
  settings = JobSettings{};
  const int rc = Otrender::JobOptReadPrintModes(&settings, &m_context, pdlVersion, &m_context.layout,
                                                &m_context.pageState, nullptr);
  JobOptClearAddinSwitch(settings);
  return rc;
}

int EngineOutput::JobApplyLayoutRecord() { return Otrender::JobApplyLayoutRecord(&m_context); }

int EngineOutput::ClrSetupJob() {
  ColorSetup* setup = Color();
  Otrender::ClrRelease(&setup);
  m_context.colorSetup = nullptr;
  m_colorContent = kContentUntested;
  const int rc = Otrender::ClrSetupJob(&setup, *this, UtilGetResourceModule());
  m_context.colorSetup = setup;
  return rc;
}

int EngineOutput::ClrRelease() {
  ColorSetup* setup = Color();
  const int rc = Otrender::ClrRelease(&setup);
  m_context.colorSetup = setup;
  return rc;
}

// The raster path keeps no job blocks in the context yet.
void EngineOutput::RasFreeWorkBlock(int) {}
void EngineOutput::RasFreeImageWorkFile() {
  if (m_raster) m_raster->imageWorkFile.reset();
}
void EngineOutput::RasFreePendingImages() {
  if (m_raster && m_raster->pending) RasDropAllPendingImages(*m_raster->pending);
}
int EngineOutput::RasFreeTransposeBuffer() {
  if (m_raster) m_raster->transpose.reset();
  return 0;
}

int EngineOutput::OpenRasterJob(uint16_t methodCode, HMODULE module) {
  auto job = std::make_unique<RasterJob>();
  const int rc = RasInitJob(job->imageWorkFile, *this, job->pending, methodCode, module);
  if (rc != 0) {
    m_raster.reset();
    return rc;
  }
  job->transpose = std::make_unique<TransposeBuffer>();
  m_raster = std::move(job);
  return 0;
}

void EngineOutput::FreeWriter() {
  std::unique_ptr<RzlWriter> writer(m_context.writer);
  m_context.writer = nullptr;
  RzlReleaseWriter(writer);
}

void EngineOutput::CmpReleaseBinding() { m_compressors = CompressorSlots{}; }

void EngineOutput::FreeHeaderFooterBlocks() {
  HeaderFooterStore& store = m_escapeBlocks.headerFooter;
  for (WipedBytes& item : store.items) item.Clear();
  store.made = false;
}

void EngineOutput::JobInfoFreeList() { JobInfoRelease(&m_context); }

int EngineOutput::JobSummaryComment(std::string& comment) {
  if (m_context.jobInfo == nullptr) return -1;
  // The job's counts as page sequencing leaves them at the job's end.
  const PageState& state = m_context.pageState;
  JobSummaryFacts& facts = m_context.summaryFacts;
  // The sheets of the pages, and the blank sheets of covers and inserts.
  facts.sheetsPerCopy = (state.sideCounter != 0 ? static_cast<uint32_t>(state.sheetNumber) + 1 : 0) + m_job.blankSheets;
  facts.logicalPages = state.printedPages;
  facts.logicalPagesValid = state.printedPages != 0xFFFF ? 1 : 0;
  facts.bookletPages = state.printedPages;
  JobInfoFillSummary(&m_context);
  comment.clear();
  char piece[kSummaryPiece];
  int more = 1;
  while (more) {
    const int n = JobInfoWriteComment(m_context.jobInfo, piece, kSummaryPiece, &more);
    if (n < 0) return -1;
    comment.append(piece, static_cast<size_t>(n));
  }
  return 0;
}

int EngineOutput::JobEnsurePageStarted() { return Otrender::JobEnsurePageStarted(&m_context); }

int EngineOutput::JobMakeOutputFileName() { return Otrender::JobMakeOutputFileName(&m_context); }

// The operating system's version is not known to the stand-in: the
// environment trace leaves it out.
bool EngineOutput::OsVersion(SeqOsVersion&) { return false; }

bool EngineOutput::DeviceDataFile(SeqDeviceDataFile& file) {
  WCHAR* path = DrvFilesFindDeviceData(m_context.printer);
  if (path == nullptr) return false;
  char* narrow = UtilWideToAnsiCopy(path);
  GlobalFree(path);
  if (narrow == nullptr) return false;
  file.path = narrow;
  GlobalFree(narrow);
  file.version = m_context.ddd != nullptr ? m_context.ddd->version : 0;
  file.overlayVersion = m_context.cdd != nullptr ? m_context.cdd->version : 0;
  return true;
}

LPCWSTR EngineOutput::PortName() {
  PRINTER_INFO_5W* info = PrnGetPrinterInfo5(m_context.printer);
  if (info == nullptr) return nullptr;
  m_port = info->pPortName != nullptr ? info->pPortName : W("");
  GlobalFree(info);
  return m_port.c_str();
}

// The tray table of the device data: the record of the tray number (item
// 0x8002) with its media code and the papers it takes with their feed
// codes. A paper-type record answering in its place is no tray record.
bool EngineOutput::TrayRecord(uint16_t tray, SeqTrayRecord& record) {
  record = SeqTrayRecord{};
  if (m_context.ddd == nullptr) return false;
  DWORD number = tray;
  WORD type = 0;
  void* found = nullptr;
  if (DddGetValue(TRUE, m_context.ddd, m_context.cdd, kItemTray, &number, &type, &found) != kDddOk || found == nullptr)
    return false;
  auto* read = static_cast<DddRecord*>(found);
  const bool ok = (read->type == 5 || read->type == 6) && read->fieldCount > kTrayFeedCodes;
  if (ok) {
    record.isTray = read->type == 5;
    record.kind = static_cast<uint8_t>(read->type);
    record.media = static_cast<uint8_t>(read->fields[kTrayMedia].number);
    const DddField& papers = read->fields[kTrayPapers];
    const DddField& feeds = read->fields[kTrayFeedCodes];
    const WORD entries = std::min<WORD>(papers.count, std::size(record.paperIds));
    for (WORD i = 0; i < entries; ++i) {
      record.paperIds[i] = static_cast<uint16_t>(papers.elements[i].numbers[0]);
      // A paper listed without its feed code has none (0).
      record.feedCodes[i] = i < feeds.count ? static_cast<uint8_t>(feeds.elements[i].numbers[0]) : 0;
    }
    record.entries = static_cast<uint8_t>(entries);
  }
  DddFreeRecord(&read, -1);
  return ok;
}

// The device's paper record of the sheet: the paper entry the output paper
// keeps, with its paper code, its sizes (a fixed paper's printable size
// twice, a size range's smallest and largest size) and whether both sides
// of it can be printed: always, never, or within its two-sided sizes.
bool EngineOutput::PaperRecord(SeqPaperRecord& record) {
  record = SeqPaperRecord{};
  const DddRecord* paper = m_context.outputPaper.record;
  PaperRecordLimits limits{};
  if (paper == nullptr || paper->type != 10 || paper->fieldCount <= kPaperCode ||
      !PaperGetMargins(&m_context, paper, &limits))
    return false;
  record.code = static_cast<uint8_t>(paper->fields[kPaperCode].number);
  record.size1[0] = limits.minimum[0];
  record.size1[1] = limits.minimum[1];
  record.size2[0] = limits.maximum[0];
  record.size2[1] = limits.maximum[1];
  if (paper->fieldCount > kPaperDuplex) record.duplex = static_cast<uint8_t>(paper->fields[kPaperDuplex].number);
  // The two-sided sizes are the pair the entry names last (D): its
  // smallest, then its largest size. Without them no size lies within.
  if (paper->pairCount > kPaperPairDuplex) {
    const DddPair& sizes = paper->pairs[kPaperPairDuplex];
    record.minWidth = sizes.first[0];
    record.minHeight = sizes.first[1];
    record.maxWidth = sizes.second[0];
    record.maxHeight = sizes.second[1];
  }
  return true;
}

bool EngineOutput::CheckBypassPaperType(uint16_t tray) {
  return JobOptCheckBypassPaperType(&m_context, &m_context.layout.physical, tray) != 0;
}

bool EngineOutput::QueryCapSupport(uint32_t bit) { return UtilQueryCapSupport(&m_context, bit) != 0; }

bool EngineOutput::FeatureRange(const char* feature, int32_t& minimum, int32_t& maximum) {
  LONG low = 0, high = 0;
  if (UtilGetFeatureRange(m_context.pdev, feature, &low, &high) == 0) return false;
  minimum = low;
  maximum = high;
  return true;
}

bool EngineOutput::SpecifiedMargins(int16_t margins[4]) {
  if (!m_context.hasMargins) return false;
  margins[0] = static_cast<int16_t>(m_context.margins.left);
  margins[1] = static_cast<int16_t>(m_context.margins.right);
  margins[2] = static_cast<int16_t>(m_context.margins.top);
  margins[3] = static_cast<int16_t>(m_context.margins.bottom);
  return true;
}

bool EngineOutput::LogicalForm(SeqForm& form) {
  form = FormOf(m_context.inputPaper);
  return m_context.inputPaper.width > 0 && m_context.inputPaper.length > 0;
}

bool EngineOutput::PhysicalPaper(SeqForm& form) {
  form = FormOf(m_context.outputPaper);
  return m_context.outputPaper.width > 0 && m_context.outputPaper.length > 0;
}

bool EngineOutput::CompressorModulePath(WString& path) {
  WCHAR* name = UtilGetRmModulePath(&m_context, m_context.printer, kRmModuleMmr);
  if (name == nullptr) return false;
  path = name;
  GlobalFree(name);
  return !path.empty();
}

bool EngineOutput::EngineFailed() { return (m_context.stateFlags & kStateStartFailed) != 0; }

bool EngineOutput::JobIsStampDrawing() { return Otrender::JobIsStampDrawing(&m_context) != 0; }

StampWords EngineOutput::Stamp() {
  StampWords words;
  words.headerDrawing = m_context.pageState.stampModeFlag != 0;
  words.drawing = m_context.pageState.stampFlag != 0;
  return words;
}

int EngineOutput::RasFlushPendingImages(int flag) {
  return m_raster ? Otrender::RasFlushPendingImages(*this, *this, flag) : 0;
}

// A brush or text colour: a one-pixel-high image of `count` pixels.
int EngineOutput::RasCheckColorContent(const BYTE* pixels, uint32_t count) {
  return Otrender::RasCheckColorContent(&m_colorContent, &m_census, this, pixels, count, 1, nullptr, 0,
                                        kContentSpaceRgb, 24);
}

// Without a set-up (no job begun) a colour goes out as it is. Every drawing
// colour is object kind 2, tested just before: its answer is trusted.
int EngineOutput::ClrConvertPixels(int objectKind, const BYTE* pixels, uint32_t count, BYTE* out) {
  if (pixels == nullptr || out == nullptr) return -1;
  ColorSetup* setup = Color();
  if (setup == nullptr) {
    std::copy(pixels, pixels + size_t{count} * 3, out);
    return 1;
  }
  return Otrender::ClrConvertPixels(setup, &m_colorContent, *this, pixels, out, count, 1, objectKind == 1 ? 0 : 1, 1);
}

int EngineOutput::ClrImageBatch() {
  const ColorSetup* setup = Color();
  return setup != nullptr && (setup->imageMask & kImageEngineBatch) != 0 ? 1 : 0;
}

void EngineOutput::ClrPrepareImage(const void*, uint32_t width, uint32_t height, uint32_t bitsPerPixel, int ropKind,
                                   uint32_t rop) {
  ImageBatchState& batch = m_raster && m_raster->pending ? m_raster->pending->batch : m_batchOutsideRaster;
  // A failed flush has dropped the deferred images already; the image itself still goes out.
  if (ColorSetup* setup = Color()) Otrender::ClrPrepareImage(setup, &batch, *this, width, height, bitsPerPixel, ropKind, rop);
}

int EngineOutput::ClrConvertBand(BYTE* band, uint32_t width, uint32_t height, BYTE* palette, uint32_t paletteCount,
                                 uint8_t colorSpace, uint32_t bitsPerPixel, int blackWhitePalette) {
  ColorSetup* setup = Color();
  if (setup == nullptr) return 1;
  return Otrender::ClrConvertBand(*this, setup, &m_colorContent, band, band, width, height, palette, palette,
                                  paletteCount, colorSpace, bitsPerPixel, blackWhitePalette);
}

int EngineOutput::ClrConvertPendingImages(PendingImageList& list, int batch) {
  return Otrender::ClrConvertPendingImages(Color(), &list, *this, &m_colorContent, batch);
}

int EngineOutput::RasCheckBandColors(const BYTE* band, uint32_t width, uint32_t height, const BYTE* palette,
                                     uint32_t paletteCount, uint8_t colorSpace, uint32_t bitsPerPixel,
                                     ColorCensus& census) {
  return Otrender::RasCheckColorContent(&m_colorContent, &census, this, band, width, height, palette, paletteCount,
                                        colorSpace, bitsPerPixel);
}

bool EngineOutput::ColorModulePath(int kind, WString& path) {
  WCHAR* name = UtilGetRmModulePath(&m_context, m_context.printer, kind);
  if (name == nullptr) return false;
  path = name;
  GlobalFree(name);
  return !path.empty();
}

int EngineOutput::JobOptSetRotation(float matrix[6], int degrees, float width, float height) {
  JobTransform transform{};
  transform.extentX = static_cast<int16_t>(std::clamp<float>(width, -32768.0f, 32767.0f));
  transform.extentY = static_cast<int16_t>(std::clamp<float>(height, -32768.0f, 32767.0f));
  if (Otrender::JobOptSetRotation(&transform, degrees, width, height) != 0) return -1;
  std::copy(transform.matrix, transform.matrix + 4, matrix);
  matrix[4] = transform.translation[0];
  matrix[5] = transform.translation[1];
  return 0;
}

}  // namespace Otrender
