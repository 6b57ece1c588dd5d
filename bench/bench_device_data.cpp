// Opening the sample printer's device data beside its floor: DrvFilesOpen
// (the driver's dependent files, the ".ddd" file and its ".cdd" overlay
// mapped and copied, both headers read) and DrvFilesClose, against reading
// the same two files into memory and walking the type directory's record
// tables with no checks at all. The open should stay within twice the floor.

#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/BenchSamplePrinter.h"
#include "render/ddd/DddStore.h"
#include "render/ddd/DrvFiles.h"
#include <windows.h>

namespace {

using namespace Otrender;

otbench::BenchSamplePrinter& Printer() {
  static otbench::BenchSamplePrinter printer;
  return printer;
}

std::vector<BYTE> ReadWhole(const WCHAR* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open the device data");
  std::vector<BYTE> bytes(GetFileSize(file, nullptr));
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  return bytes;
}

DWORD Word32(const BYTE* at) {
  DWORD value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void BM_OpenDeviceData(benchmark::State& state) {
  HANDLE printer = Printer().Get();
  for (auto _ : state) {
    DrvFiles* files = DrvFilesOpen(printer);
    if (files == nullptr) throw std::runtime_error("the sample printer's device data does not open");
    benchmark::DoNotOptimize(files->ddd->level);
    DrvFilesClose(files);
  }
}
BENCHMARK(BM_OpenDeviceData);

void BM_FloorReadAndWalk(benchmark::State& state) {
  HANDLE printer = Printer().Get();
  for (auto _ : state) {
    WCHAR* path = DrvFilesFindDeviceData(printer);
    if (path == nullptr) throw std::runtime_error("the sample printer has no device data");
    WString overlay = path;
    overlay.replace(overlay.size() - 3, 3, W("cdd"));
    const std::vector<BYTE> ddd = ReadWhole(path);
    const std::vector<BYTE> cdd = ReadWhole(overlay.c_str());
    GlobalFree(path);
    const DWORD directory = kDddItemsOffset + 4 + Word32(ddd.data() + kDddItemsOffset) + kDddDirectoryGap;
    DWORD rows = 0;
    for (DWORD row = 0; row < kDddDirectoryRows; ++row) {
      const DWORD table = Word32(ddd.data() + directory + row * kDddDirectoryRowSize + 3);
      rows += ddd[table + 4] | (ddd[table + 5] << 8);
    }
    benchmark::DoNotOptimize(rows);
    benchmark::DoNotOptimize(cdd.size());
  }
}
BENCHMARK(BM_FloorReadAndWalk);

}  // namespace
