#pragma once
// The engine context as a fuzz target's page output sees it: fixed answers,
// no spooler, and the stream and writer the target sets up. Nothing here
// may depend on the test framework: fuzz targets link without it.

#include <algorithm>
#include <memory>
#include <string>

#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/vector/PathOutput.h"

namespace ottest {

class FuzzOutputEngine : public Otrender::OutputEngine {
 public:
  uint32_t PropGet(uint16_t id, uint32_t, uint32_t) override { return id == 8205 ? 0x01020018 : 0; }
  const WCHAR* PropGetString(uint16_t) override { return nullptr; }
  BOOL SpoolWrite(HANDLE, const BYTE*, DWORD, DWORD*) override { return FALSE; }
  HANDLE SpoolOpenRawJob(HANDLE, LPCWSTR) override { return nullptr; }
  BOOL FileMakeTempName(WCHAR[MAX_PATH]) override { return FALSE; }
  int UtilGetRegistryBaseKey(WString&) override { return -1; }
  HMODULE UtilGetResourceModule() override { return nullptr; }
  Otrender::OutStream* Stream() override { return stream.get(); }
  HANDLE OwnPrinter() override { return nullptr; }
  LPCWSTR DocumentName() override { return W(""); }
  bool JobBegun() override { return true; }
  void ClearPageStoreState() override {}
  Otrender::ColorCensus& Census() override { return census; }
  uint32_t JobPdlVersion() override { return 0x01020018; }
  uint16_t DefaultScreen() override { return 200; }
  Otrender::JobSettings& Settings() override { return settings; }
  Otrender::PageLayout& Layout() override { return layout; }
  Otrender::PageState& State() override { return state; }
  Otrender::SeqJobFields& Job() override { return job; }
  Otrender::RzlWriter* Writer() override { return writer; }
  int BuildJobControl(bool, int, std::string&) override { return -1; }
  int JobSummaryComment(std::string&) override { return -1; }
  Otpf::CJobInfoRecord* JobInfoRecord() override { return nullptr; }
  Otpf::IDeviceModelMgr* DeviceModelMgr() override { return nullptr; }
  void JobDataValues(uint32_t values[2]) override { values[0] = values[1] = 0; }
  int PropSet(uint16_t, uint32_t) override { return -1; }
  int JobOptReadPrintModes(uint32_t) override { return -1; }
  int JobApplyLayoutRecord() override { return -1; }
  int ClrSetupJob() override { return -1; }
  int ClrRelease() override { return -1; }
  void RasFreeWorkBlock(int) override {}
  void RasFreeImageWorkFile() override {}
  void RasFreePendingImages() override {}
  int RasFreeTransposeBuffer() override { return 0; }
  void FreeWriter() override {}
  void CmpReleaseBinding() override {}
  void FreeHeaderFooterBlocks() override {}
  void JobInfoFreeList() override {}
  int JobEnsurePageStarted() override { return -1; }
  int PageBeginLogicalPage(uint8_t, uint8_t, uint8_t, float, float, int32_t) override { return -1; }
  int PageSetPageMatrix(const float[6]) override { return -1; }
  int PageEndLogicalPage() override { return -1; }
  int PageEndPhysicalPage() override { return -1; }
  int PageSelectSheetSide(uint16_t, int32_t) override { return -1; }
  int PageReplayRecords(uint16_t, uint32_t) override { return -1; }
  bool OutputFileByEscape() override { return false; }
  int JobMakeOutputFileName() override { return -1; }
  bool SpecifiedMargins(int16_t[4]) override { return false; }
  bool OsVersion(Otrender::SeqOsVersion&) override { return false; }
  bool DeviceDataFile(Otrender::SeqDeviceDataFile&) override { return false; }
  LPCWSTR PortName() override { return nullptr; }
  bool TrayRecord(uint16_t, Otrender::SeqTrayRecord&) override { return false; }
  bool PaperRecord(Otrender::SeqPaperRecord&) override { return false; }
  bool CheckBypassPaperType(uint16_t) override { return false; }
  bool QueryCapSupport(uint32_t) override { return false; }
  bool FeatureRange(const char*, int32_t&, int32_t&) override { return false; }
  bool LogicalForm(Otrender::SeqForm&) override { return false; }
  bool PhysicalPaper(Otrender::SeqForm&) override { return false; }
  int PageReplaySheet(uint16_t, uint32_t, const Otrender::ReplayMatrices*, int32_t, int32_t, int32_t) override {
    return -1;
  }
  int PageFlushStoredSheet() override { return -1; }
  Otrender::CompressorSlots& Compressors() override { return compressors; }
  bool CompressorModulePath(WString&) override { return false; }
  Otrender::ClipCache& Clip() override { return clip; }
  bool EngineFailed() override { return false; }
  bool JobIsStampDrawing() override { return false; }
  Otrender::StampWords Stamp() override { return {}; }
  int RasFlushPendingImages(int) override { return 0; }
  int RasCheckColorContent(const BYTE*, uint32_t) override { return 0; }
  int ClrConvertPixels(int, const BYTE*, uint32_t, BYTE*) override { return -1; }
  int JobOptSetRotation(float matrix[6], int, float width, float height) override {
    const float scaled[6] = {width, 0, 0, height, 0, 0};
    std::copy(scaled, scaled + 6, matrix);
    return 0;
  }

  std::unique_ptr<Otrender::OutStream> stream;
  Otrender::RzlWriter* writer = nullptr;
  Otrender::ColorCensus census;
  Otrender::JobSettings settings;
  Otrender::PageLayout layout;
  Otrender::PageState state;
  Otrender::SeqJobFields job;
  Otrender::ClipCache clip;
  Otrender::CompressorSlots compressors;
};

}  // namespace ottest
