#pragma once
// The engine context as a fuzz target's page output sees it, one double per
// role the targets use: fixed properties, a host with no spooler and page
// code that only scales an image; the job's records, holding the stream and
// writer the target sets up, are JobRecordsDouble's. Each double answers
// its role over a base that has it, the role itself (`FuzzHost<>`); the
// raster benchmark takes them too. Nothing here may depend on the test
// framework: fuzz targets link without it.

#include <algorithm>
#include <memory>
#include <string>

#include "render/output/rzl/EngineHost.h"
#include "render/output/rzl/EnginePageControl.h"
#include "render/output/rzl/EngineProperties.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "tests/support/JobRecordsDouble.h"

namespace ottest {

// The PDL version the writer's thresholds follow; every other property 0.
template <class Role = Otrender::EngineProperties>
class FuzzProperties : public Role {
 public:
  uint32_t PropGet(uint16_t id, uint32_t, uint32_t) override { return id == 8205 ? 0x01020018 : 0; }
  const WCHAR* PropGetString(uint16_t) override { return nullptr; }
  int PropSet(uint16_t, uint32_t) override { return -1; }
};

// No spooler, no temporary files, no registry, no names.
template <class Role = Otrender::EngineHost>
class FuzzHost : public Role {
 public:
  BOOL SpoolWrite(HANDLE, const BYTE*, DWORD, DWORD*) override { return FALSE; }
  HANDLE SpoolOpenRawJob(HANDLE, LPCWSTR) override { return nullptr; }
  BOOL FileMakeTempName(WCHAR[MAX_PATH]) override { return FALSE; }
  int UtilGetRegistryBaseKey(WString&) override { return -1; }
  HMODULE UtilGetResourceModule() override { return nullptr; }
  HANDLE OwnPrinter() override { return nullptr; }
  LPCWSTR DocumentName() override { return W(""); }
  LPCWSTR PortName() override { return nullptr; }
  bool OsVersion(Otrender::SeqOsVersion&) override { return false; }
};

// Page code that turns nothing: an image is only scaled; every page step fails.
template <class Role = Otrender::EnginePageControl>
class FuzzPageControl : public Role {
 public:
  int JobEnsurePageStarted() override { return -1; }
  int PageBeginLogicalPage(uint8_t, uint8_t, uint8_t, float, float, int32_t) override { return -1; }
  int PageSetPageMatrix(const float[6]) override { return -1; }
  int PageEndLogicalPage() override { return -1; }
  int PageEndPhysicalPage() override { return -1; }
  int PageSelectSheetSide(uint16_t, int32_t) override { return -1; }
  int PageReplayRecords(uint16_t, uint32_t) override { return -1; }
  int PageReplaySheet(uint16_t, uint32_t, const Otrender::ReplayMatrices*, int32_t, int32_t, int32_t) override {
    return -1;
  }
  int PageFlushStoredSheet() override { return -1; }
  bool JobIsStampDrawing() override { return false; }
  Otrender::StampWords Stamp() override { return {}; }
  int JobOptSetRotation(float matrix[6], int, float width, float height) override {
    const float scaled[6] = {width, 0, 0, height, 0, 0};
    std::copy(scaled, scaled + 6, matrix);
    return 0;
  }
};

// Opens the records' stream as a file sink without a file, so that only its
// buffer takes bytes, and the writer on it; false when the writer cannot be
// made.
template <class Records, class Host, class Properties>
bool FuzzOpenBufferedOutput(Records& records, Host& host, Properties& properties) {
  records.stream = std::make_unique<Otrender::OutStream>();
  records.stream->sinkMode = Otrender::kSinkFile;
  records.stream->host = &host;
  records.stream->records = &records;
  records.writer = Otrender::RzlCreateWriter(records, properties, 0);
  return records.writer != nullptr;
}

}  // namespace ottest
