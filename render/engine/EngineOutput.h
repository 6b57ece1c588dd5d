#pragma once
// Page output's view of one engine context, answered for real: the job's
// records live in the context, the services come from the engine's
// foundation, the device model bridge and the device data, and the page
// code is the engine's own (job and page control, page records). One
// object per context, made with it and freed with it; a reset hands the
// running job's part of it to the new context's object.

#include <memory>
#include <string>

#include "render/base/OutputFoundation.h"
#include "render/engine/EscapeBlocks.h"
#include "render/output/color/ColorSetup.h"
#include "render/output/raster/RasterBlit.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/vector/PathOutput.h"

namespace Otrender {

// The add-in switch of the job settings read as clear, with a debug line:
// no add-in renderer exists to take a job's stored pages.
void JobOptClearAddinSwitch(JobSettings& settings);

class EngineOutput : public OutputFoundation {
 public:
  explicit EngineOutput(EnginePdev& context) : OutputFoundation(context) {}

  // The output object of a context; null for an invalid one.
  static EngineOutput* Of(EnginePdev* context);
  // Makes and binds the object of a new context; false without memory.
  static bool Attach(EnginePdev* context);
  static void Detach(EnginePdev* context);

  // Takes the running job's fields of `old` (a reset of the device context).
  void TakeJobFrom(EngineOutput& old);
  // Forgets the job's fields at the job's close.
  void ClearJob();
  // The document name of the job (at most 260 characters).
  void SetDocumentName(LPCWSTR name);
  // The printer's registry base key, copied when the job's output opens.
  void KeepRegistryBaseKey(const WString& key) { m_baseKey = key; }

  int UtilGetRegistryBaseKey(WString& key) override;
  BOOL SpoolWrite(HANDLE printer, const BYTE* bytes, DWORD n, DWORD* written) override;
  HANDLE SpoolOpenRawJob(HANDLE printer, LPCWSTR documentName) override;
  BOOL FileMakeTempName(WCHAR name[MAX_PATH]) override;

  OutStream* Stream() override;
  HANDLE OwnPrinter() override;
  LPCWSTR DocumentName() override { return m_documentName.c_str(); }
  bool JobBegun() override;
  void ClearPageStoreState() override;
  ColorCensus& Census() override { return m_census; }
  uint32_t JobPdlVersion() override;
  uint16_t DefaultScreen() override;

  JobSettings& Settings() override;
  PageLayout& Layout() override;
  PageState& State() override;
  SeqJobFields& Job() override { return m_job; }
  RzlWriter* Writer() override;

  int BuildJobControl(bool header, int sheetCount, std::string& bytes) override;
  Otpf::CJobInfoRecord* JobInfoRecord() override;
  Otpf::IDeviceModelMgr* DeviceModelMgr() override;
  void JobDataValues(uint32_t values[2]) override;
  int PropSet(uint16_t id, uint32_t value) override;
  int JobOptReadPrintModes(uint32_t pdlVersion) override;
  int JobApplyLayoutRecord() override;
  int ClrSetupJob() override;
  int ClrRelease() override;
  void RasFreeWorkBlock(int block) override;
  void RasFreeImageWorkFile() override;
  void RasFreePendingImages() override;
  int RasFreeTransposeBuffer() override;
  void FreeWriter() override;
  void CmpReleaseBinding() override;
  void FreeHeaderFooterBlocks() override;
  void JobInfoFreeList() override;
  int JobSummaryComment(std::string& comment) override;
  int JobEnsurePageStarted() override;
  int PageBeginLogicalPage(uint8_t colorKind, uint8_t media, uint8_t paperCode, float width, float height,
                           int32_t orientation) override;
  int PageSetPageMatrix(const float matrix[6]) override;
  int PageEndLogicalPage() override;
  int PageEndPhysicalPage() override;
  int PageSelectSheetSide(uint16_t page, int32_t colorMode) override;
  int PageReplayRecords(uint16_t page, uint32_t flags) override;
  bool OutputFileByEscape() override { return false; }
  int JobMakeOutputFileName() override;

  bool OsVersion(SeqOsVersion& version) override;
  bool DeviceDataFile(SeqDeviceDataFile& file) override;
  LPCWSTR PortName() override;
  bool TrayRecord(uint16_t tray, SeqTrayRecord& record) override;
  bool PaperRecord(SeqPaperRecord& record) override;
  bool CheckBypassPaperType(uint16_t tray) override;
  bool QueryCapSupport(uint32_t bit) override;
  bool FeatureRange(const char* feature, int32_t& minimum, int32_t& maximum) override;
  bool SpecifiedMargins(int16_t margins[4]) override;
  bool LogicalForm(SeqForm& form) override;
  bool PhysicalPaper(SeqForm& form) override;

  int PageReplaySheet(uint16_t page, uint32_t flags, const ReplayMatrices* matrices, int32_t otherPage,
                      int32_t colorMode, int32_t mediaCode) override;
  int PageFlushStoredSheet() override;

  CompressorSlots& Compressors() override { return m_compressors; }
  bool CompressorModulePath(WString& path) override;

  ClipCache& Clip() override { return m_clip; }
  bool EngineFailed() override;
  bool JobIsStampDrawing() override;
  StampWords Stamp() override;
  int RasFlushPendingImages(int flag) override;
  RasterJob* Raster() override { return m_raster.get(); }
  // The raster path's job state: the image work file by the job's method
  // (property 330), the page's deferred images, the buffer for turned
  // bands. 0, or the code RasInitJob answered; nothing is kept on failure.
  int OpenRasterJob(uint16_t methodCode, HMODULE module);
  int RasCheckColorContent(const BYTE* pixels, uint32_t count) override;
  int ClrConvertPixels(int objectKind, const BYTE* pixels, uint32_t count, BYTE* out) override;
  int JobOptSetRotation(float matrix[6], int degrees, float width, float height) override;

  // The job's colour conversion (its set-up kept in the context, carried
  // by a reset) and the colour-content test of what the page draws.
  int ClrImageBatch() override;
  void ClrPrepareImage(const void* bits, uint32_t width, uint32_t height, uint32_t bitsPerPixel, int ropKind,
                       uint32_t rop) override;
  int ClrConvertBand(BYTE* band, uint32_t width, uint32_t height, BYTE* palette, uint32_t paletteCount,
                     uint8_t colorSpace, uint32_t bitsPerPixel, int blackWhitePalette) override;
  int ClrConvertPendingImages(PendingImageList& list, int batch) override;
  int RasCheckBandColors(const BYTE* band, uint32_t width, uint32_t height, const BYTE* palette,
                         uint32_t paletteCount, uint8_t colorSpace, uint32_t bitsPerPixel,
                         ColorCensus& census) override;
  bool ColorModulePath(int kind, WString& path) override;
  ColorSetup* Color() { return static_cast<ColorSetup*>(m_context.colorSetup); }
  int32_t ColorContentState() const { return m_colorContent; }

  EnginePdev& Context() { return m_context; }

  // The replay in progress: what PageReplayRecords re-emits with the page
  // begin (the colour-mode byte and the override of the second byte) and
  // the cell matrices a recorded matrix is placed with.
  struct ReplaySide {
    uint8_t colorByte = 1;
    int32_t overrideByte = -1;
    const ReplayMatrices* matrices = nullptr;
  };
  ReplaySide& Replay() { return m_replay; }
  // The sheet a replay writes into: its set-up block and duplex value, to
  // tell a new sheet.
  struct ReplaySheet {
    bool started = false;
    PaperGeometry setup{};
    int32_t duplex = 0;
  };
  ReplaySheet& Sheet() { return m_sheet; }
  // The sheet colour state and census value the colour choice leaves.
  int32_t sheetColorState = 0;
  uint32_t sheetCensusValue = 0;

 private:
  ColorCensus m_census;
  SeqJobFields m_job;
  ClipCache m_clip;
  CompressorSlots m_compressors;
  WString m_documentName;
  WString m_baseKey;
  WString m_port;
  ReplaySide m_replay;
  ReplaySheet m_sheet;
  std::unique_ptr<RasterJob> m_raster;
  int32_t m_colorContent = 4;  // the answer of the last colour test, 4 untested
  ImageBatchState m_batchOutsideRaster;  // while the job has no raster state

  // The engine escapes' blocks (header and footer texts, security-marking
  // data) and whether the job's record came from the job data.
 public:
  EscapeBlocks& EscBlocks() { return m_escapeBlocks; }
  bool JobRecordLoaded() override;

 private:
  EscapeBlocks m_escapeBlocks;
};

}  // namespace Otrender
