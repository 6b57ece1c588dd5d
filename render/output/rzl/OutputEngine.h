#pragma once
// The engine context as page output sees it: the fields of the job it reads
// and writes, and the services of the render engine foundation it calls.
// The engine implements it; tests use a small double.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Otpf {
class CJobInfoRecord;
class IDeviceModelMgr;
}  // namespace Otpf

namespace Otrender {

struct OutStream;
struct RzlWriter;
struct JobSettings;
struct PageLayout;
struct PageState;
struct CompressorSlots;
struct ClipCache;
struct StampWords;
struct RasterJob;
struct PendingImageList;

// The job-level fields of the engine context that job sequencing keeps.
struct SeqJobFields {
  uint8_t jobFlags = 0;  // ORed with 0x90 into EA
  int32_t headerSheetCount = 0;
  // The blank pages of one copy that are sheets of their own (a blank front
  // cover, an inserted sheet, the back cover): the job summary's estimate
  // counts them with the sheets of the pages. Cleared when a job begins.
  uint32_t blankSheets = 0;
  // The built-in font-substitution rules the job's text output reads: the
  // table chosen by the device's font capabilities and its row count.
  int32_t fontSubTable = 0;  // 0 the 15-row table, 1 the 7-row table
  int32_t fontSubRows = 0;
  // The document-monitor client of the job, set when the document starts;
  // released once, by the monitor's run or the job's release.
  void* docMonClient = nullptr;
  // Copies of the job-information record's two security-marking data
  // blocks (empty when the record has none) and the two values of the job
  // data kept with them; wiped when the job is released.
  std::vector<BYTE> securityBlocks[2];
  uint32_t securityValues[2] = {};
  // The security-marking route's temporary file, empty when none.
  WString securityFile;
  // The first of the job's steps that failed (a name of static storage),
  // kept for the message that a failed job leaves; null while none has.
  const char* failedStep = nullptr;
};

// The operating system's version as the environment trace shows it.
struct SeqOsVersion {
  DWORD major = 0, minor = 0, build = 0, platformId = 0;
  std::string servicePack;
};

// The device-data file of the printer.
struct SeqDeviceDataFile {
  std::string path;  // Windows path; the trace shows the part behind the last backslash
  DWORD version = 0;
  DWORD overlayVersion = 0;
};

// A tray record of the device data (item 0x8002).
struct SeqTrayRecord {
  bool isTray = false;
  uint8_t media = 0;
  uint8_t kind = 0;  // 5 and 6 list paper ids with their feed codes
  uint16_t paperIds[16] = {};
  uint8_t feedCodes[16] = {};
  uint8_t entries = 0;
};

// A paper record of the device data (item 0x8003).
struct SeqPaperRecord {
  uint8_t code = 0;
  int32_t size1[2] = {};  // the two size sub-records, 1/10 mm
  int32_t size2[2] = {};
  uint8_t duplex = 1;
  int32_t minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
};

// A form or paper as the device context describes it, in 1/18432 inch.
struct SeqForm {
  uint16_t paperId = 0;
  int32_t width = 0, height = 0;
  int32_t imageLeft = 0, imageTop = 0, imageRight = 0, imageBottom = 0;
  bool turned = false;       // the sheet lies crosswise
  bool customMarker = false;  // a paper record whose custom marker is 0xFFFF
};

// The page's distinct colours (the colour-content check fills it).
struct ColorCensus {
  int32_t active = 0;
  uint16_t count = 0;
  uint16_t limit = 0;
  int32_t mode = 0;
  uint32_t colors[16] = {};

  // Not counting, nothing found: every slot 0xFFFFFF.
  void Reset();
};

// The placement matrices a replayed page may take (2 x 3 each). One matrix
// replaces every recorded one. Three (a booklet imposed while drawn) are
// picked by the recorded matrix's flags, the first flag set choosing m[0],
// m[1] or m[2]; a matrix recorded without a flag keeps its own placement.
struct ReplayMatrices {
  float m[3][6] = {};
  int count = 0;
};

class OutputEngine {
 public:
  virtual ~OutputEngine() = default;

  // Properties: the value as a 32-bit number, 0xFFFFFFFF when unavailable.
  virtual uint32_t PropGet(uint16_t id, uint32_t type, uint32_t size) = 0;
  // A number read at a width of 4, 2 or 1 bytes with the type of that width:
  // the store falls back to a property's built-in default only for a read
  // that names its type.
  uint32_t PropNumber(uint16_t id, uint32_t size) { return PropGet(id, PropTypeOfWidth(size), size); }
  static constexpr uint32_t PropTypeOfWidth(uint32_t size) {
    return size == 1 ? kPropTypeByte : size == 2 ? kPropTypeWord : kPropTypeLong;
  }
  static constexpr uint32_t kPropTypeLong = 4;
  static constexpr uint32_t kPropTypeWord = 3;
  static constexpr uint32_t kPropTypeByte = 8;
  // A string property (type 6), or null when it cannot be read.
  virtual const WCHAR* PropGetString(uint16_t id) = 0;

  // WritePrinter in pieces of at most 1,000,000 bytes: non-zero with the total
  // written; a failed piece, or a full piece written short, gives 0 with 0.
  virtual BOOL SpoolWrite(HANDLE printer, const BYTE* bytes, DWORD n, DWORD* written) = 0;
  // A new RAW job with one page on the printer, or null.
  virtual HANDLE SpoolOpenRawJob(HANDLE printer, LPCWSTR documentName) = 0;
  // A new empty temporary file named "OTP....tmp"; non-zero on success.
  virtual BOOL FileMakeTempName(WCHAR name[MAX_PATH]) = 0;
  // The printer's registry base key ("Software\...\", ending in a backslash); 0 on success.
  virtual int UtilGetRegistryBaseKey(WString& key) = 0;
  // The resource-string module, or null.
  virtual HMODULE UtilGetResourceModule() = 0;

  // The job's fields.
  virtual OutStream* Stream() = 0;
  virtual HANDLE OwnPrinter() = 0;  // the device context's printer handle
  virtual LPCWSTR DocumentName() = 0;
  virtual bool JobBegun() = 0;  // the page state's job-begun flag
  virtual void ClearPageStoreState() = 0;
  virtual ColorCensus& Census() = 0;
  virtual uint32_t JobPdlVersion() = 0;  // the job settings' PDL version
  virtual uint16_t DefaultScreen() = 0;  // the device's default screen value, 0 when none

  // Sequencing: the job's records.
  virtual JobSettings& Settings() = 0;
  virtual PageLayout& Layout() = 0;
  virtual PageState& State() = 0;
  virtual SeqJobFields& Job() = 0;
  virtual RzlWriter* Writer() = 0;

  // The engine's job and page code.
  // The job header (header true) or trailer bytes of the job-control
  // builder with the header's sheet count; 0 on success.
  virtual int BuildJobControl(bool header, int sheetCount, std::string& bytes) = 0;
  // The job-information record the device-model bridge keeps, where the
  // job header builder reads it; null without a bridge.
  virtual Otpf::CJobInfoRecord* JobInfoRecord() = 0;
  // True when the record came whole with the job's data: the job begin
  // then keeps it as it is instead of building it again.
  virtual bool JobRecordLoaded() { return false; }
  virtual Otpf::IDeviceModelMgr* DeviceModelMgr() = 0;
  // The two values the job data hands over with the security-marking blocks.
  virtual void JobDataValues(uint32_t values[2]) = 0;
  virtual int PropSet(uint16_t id, uint32_t value) = 0;
  // Fills the job settings from the PDL version, the device context's
  // settings and the driver data; 0 on success.
  virtual int JobOptReadPrintModes(uint32_t pdlVersion) = 0;
  // Applies the layout record the escapes stored (N-up, order, orientation)
  // to the properties; 0 on success.
  virtual int JobApplyLayoutRecord() = 0;
  // The job's colour set-up with the resource module and the printer, and
  // its release; 0 on success.
  virtual int ClrSetupJob() = 0;
  virtual int ClrRelease() = 0;
  // What the engine keeps for the job outside sequencing, released at the
  // job's end; each frees only what exists. The raster path's work blocks
  // (0 the first one released, 1 the last), its image work file (deleted
  // when open and marked for deletion), the page's pending images and the
  // transposition buffer (-1 when its record holds a size without a
  // block); the writer with its glyph memory pool; the compressor binding;
  // the header and footer blocks; the job summary's list.
  virtual void RasFreeWorkBlock(int block) = 0;
  virtual void RasFreeImageWorkFile() = 0;
  virtual void RasFreePendingImages() = 0;
  virtual int RasFreeTransposeBuffer() = 0;
  virtual void FreeWriter() = 0;
  virtual void CmpReleaseBinding() = 0;
  virtual void FreeHeaderFooterBlocks() = 0;
  virtual void JobInfoFreeList() = 0;
  // The job summary comment, filled for this job; 0 on success.
  virtual int JobSummaryComment(std::string& comment) = 0;
  virtual int JobEnsurePageStarted() = 0;
  virtual int PageBeginLogicalPage(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width, float height,
                                   int32_t orientation) = 0;
  virtual int PageSetPageMatrix(const float matrix[6]) = 0;
  virtual int PageEndLogicalPage() = 0;
  virtual int PageEndPhysicalPage() = 0;
  // The engine's replay of a stored page: the sheet side of a stored page
  // by the job's colour mode, and a stored page replayed under the record
  // flags (0x01 re-emits its page begin).
  virtual int PageSelectSheetSide(uint16_t page, int32_t colorMode) = 0;
  virtual int PageReplayRecords(uint16_t page, uint32_t flags) = 0;
  // Whether an escape named the output file of a stored document, and the
  // save-to-file set-up that names and opens it otherwise.
  virtual bool OutputFileByEscape() = 0;
  virtual int JobMakeOutputFileName() = 0;

  // The environment and the device.
  virtual bool OsVersion(SeqOsVersion& version) = 0;
  virtual bool DeviceDataFile(SeqDeviceDataFile& file) = 0;
  virtual LPCWSTR PortName() = 0;  // printer information level 5; null when it cannot be read
  virtual bool TrayRecord(uint16_t tray, SeqTrayRecord& record) = 0;
  virtual bool PaperRecord(SeqPaperRecord& record) = 0;  // the physical paper's
  virtual bool CheckBypassPaperType(uint16_t tray) = 0;  // tray and paper can be printed on both sides
  virtual bool QueryCapSupport(uint32_t bit) = 0;
  // The "*MinValue:" and "*MaxValue:" of a feature of the device
  // description; false when either is missing.
  virtual bool FeatureRange(const char* feature, int32_t& minimum, int32_t& maximum) = 0;
  // The job's specified margins (left, right, top, bottom in 1/254 inch),
  // read when the device context was enabled; false when it has none.
  virtual bool SpecifiedMargins(int16_t margins[4]) = 0;
  virtual bool LogicalForm(SeqForm& form) = 0;   // the device context's form
  virtual bool PhysicalPaper(SeqForm& form) = 0;  // the device's paper

  // Pages kept aside. One stored page replayed as (part of) a sheet side:
  // the records its flags name are re-emitted (0x01 page begin, 0x02 FB,
  // 0x04 ED, 0x08 page matrix, 0x10 AR); a re-emitted matrix is one of
  // `matrices` (null keeps the recorded one), chosen by the recorded
  // matrix's flags; the side's colour comes from the page and the side's
  // other page (-100 or -1 for none) with the job's colour mode; the page
  // begin takes `mediaCode` (-1 keeps the recorded one). 0 without an open
  // store; -1 before the job begins or when the page is the other page.
  virtual int PageReplaySheet(uint16_t page, uint32_t flags, const ReplayMatrices* matrices, int32_t otherPage,
                              int32_t colorMode, int32_t mediaCode) = 0;
  // The page recorded for its colour decision: ended, replayed at once with
  // its page begin in the colour found, and the store released; -1 when
  // pages are already counted as stored.
  virtual int PageFlushStoredSheet() = 0;

  // The raster path: the job's binding of the outside compression module,
  // and the module the device description names ("*RMMMRDLL:" in the
  // driver's folder); false when it names none.
  virtual CompressorSlots& Compressors() = 0;
  virtual bool CompressorModulePath(WString& path) = 0;

  // Vector output: the page's clip cache (vector/PathOutput.h), the
  // engine's failure flag, the stamp layer's words, the deferred images'
  // flush, the colour steps of a brush colour (the content test; the
  // conversion of `count` three-byte pixels: 1 RGB out, 2 gray, -1 failed),
  // and the placement of a turned and scaled image (0, or -1).
  virtual ClipCache& Clip() = 0;
  virtual bool EngineFailed() = 0;
  virtual bool JobIsStampDrawing() = 0;
  virtual StampWords Stamp() = 0;
  virtual int RasFlushPendingImages(int flag) = 0;
  virtual int RasCheckColorContent(const BYTE* pixels, uint32_t count) = 0;
  virtual int ClrConvertPixels(int objectKind, const BYTE* pixels, uint32_t count, BYTE* out) = 0;
  virtual int JobOptSetRotation(float matrix[6], int degrees, float width, float height) = 0;

  // The raster path's job state (raster/RasterBlit.h: the image work file,
  // the page's deferred images, the transposition buffer); null until the
  // job's output opens it. Then the colour steps of an image; until the
  // colour set-up performs them, they convert nothing and defer nothing.
  virtual RasterJob* Raster() { return nullptr; }
  // 1 while the page's images are converted as one batch, and so deferred.
  virtual int ClrImageBatch() { return 0; }
  // Told of each image before it is drawn (ROP kind 2 a ROP3, 3 a ROP4).
  virtual void ClrPrepareImage(const void* /*bits*/, uint32_t /*width*/, uint32_t /*height*/,
                               uint32_t /*bitsPerPixel*/, int /*ropKind*/, uint32_t /*rop*/) {}
  // Converts a band in place: 1 the band (or the palette of an indexed one)
  // holds the converted colours, 2 gray: the first width x height bytes
  // (or the first palette-count bytes of the palette) hold gray counting
  // ink; any other answer fails.
  virtual int ClrConvertBand(BYTE* /*band*/, uint32_t /*width*/, uint32_t /*height*/, BYTE* /*palette*/,
                             uint32_t /*paletteCount*/, uint8_t /*colorSpace*/, uint32_t /*bitsPerPixel*/,
                             int /*blackWhitePalette*/) {
    return 1;
  }
  // Converts every deferred image of the page in one batch; 0 on success.
  // With batch 1 the colour engine's batch goes on, with 0 it ends.
  virtual int ClrConvertPendingImages(PendingImageList& /*list*/, int /*batch*/) { return 0; }
  // The colour-content test of a translated band against the census; non-zero fails the band.
  virtual int RasCheckBandColors(const BYTE* /*band*/, uint32_t /*width*/, uint32_t /*height*/,
                                 const BYTE* /*palette*/, uint32_t /*paletteCount*/, uint8_t /*colorSpace*/,
                                 uint32_t /*bitsPerPixel*/, ColorCensus& /*census*/) {
    return 0;
  }

  // The colour engine's modules as the device description names them in
  // the driver's folder: 1 the engine ("*RMZieDLL:"), 4 its interface
  // module ("*RMZieIFDLL:"); false when it names none.
  virtual bool ColorModulePath(int /*kind*/, WString& /*path*/) { return false; }
};

// A job's steps run whatever the steps before them gave (a job whose page
// failed still ends and closes its output) and their results are joined,
// so the result alone cannot say which step failed: the first one that
// does is kept in the job's fields for the job's message. Answers `rc`.
inline int SeqStep(OutputEngine& engine, const char* step, int rc) {
  SeqJobFields& job = engine.Job();
  if (rc != 0 && job.failedStep == nullptr) job.failedStep = step;
  return rc;
}

}  // namespace Otrender
