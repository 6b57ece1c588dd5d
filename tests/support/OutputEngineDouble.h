#pragma once
// A stand-in for the engine context as page output sees it: properties from a
// map, the spooler helpers over the stand-in's spooler as the render engine
// foundation does them, a fixed registry base key, and a printer of its own
// with a RAW job running (the device context's job).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pal/winspool/spoolerinstall.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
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

  uint32_t PropGet(uint16_t id, uint32_t, uint32_t) override {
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
  LPCWSTR DocumentName() override { return W("page output"); }
  bool JobBegun() override { return jobBegun; }
  void ClearPageStoreState() override { ++pageStoreClears; }
  Otrender::ColorCensus& Census() override { return census; }
  uint32_t JobPdlVersion() override { return pdlVersion; }
  uint16_t DefaultScreen() override { return defaultScreen; }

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

 private:
  std::vector<HANDLE> m_open;
};

}  // namespace ottest
