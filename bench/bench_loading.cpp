// Loading the sample printer's device description: from its text sources
// (parse, pre-configuration text, image, cache written) and from the cache
// file, side by side, each what a new process does on its first request;
// and a repeated request of a process that holds the description, which
// reads no file.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include <windows.h>
#include <winspool.h>
#include "pf/description/DXDSingleton.h"
#include "pf/description/DxdFileInfo.h"
#include "pf/description/DxdImage.h"
#include "bench/BenchSamplePrinter.h"

namespace {

namespace fs = std::filesystem;

// One machine root with the sample printer installed, for the whole run.
class SamplePrinter {
 public:
  SamplePrinter() {
    const Otpf::CDxdFileInfo files(m_printer.Get());
    for (DWORD location = 0; location < files.GetCacheLocationCount(); ++location) {
      m_caches.push_back(pal::MapPath(files.GetCachePath(location).c_str()));
    }
  }

  HANDLE Get() const { return m_printer.Get(); }
  // The host path of the cache in the driver folder.
  const std::string& CachePath() const { return m_caches.front(); }
  void RemoveCaches() const {
    std::error_code ec;
    for (const std::string& cache : m_caches) fs::remove(cache, ec);
  }

 private:
  otbench::BenchSamplePrinter m_printer;
  std::vector<std::string> m_caches;
};

SamplePrinter& Printer() {
  static SamplePrinter printer;
  return printer;
}

void BM_LoadFromSources(benchmark::State& state) {
  const SamplePrinter& printer = Printer();
  for (auto _ : state) {
    state.PauseTiming();
    printer.RemoveCaches();
    state.ResumeTiming();
    Otpf::CDXDSingleton process;
    benchmark::DoNotOptimize(process.GetDescription(printer.Get()));
  }
}
BENCHMARK(BM_LoadFromSources)->Unit(benchmark::kMicrosecond);

void BM_LoadFromCache(benchmark::State& state) {
  const SamplePrinter& printer = Printer();
  {
    Otpf::CDXDSingleton process;  // writes a current cache
    process.GetDescription(printer.Get());
  }
  for (auto _ : state) {
    Otpf::CDXDSingleton process;
    benchmark::DoNotOptimize(process.GetDescription(printer.Get()));
  }
}
BENCHMARK(BM_LoadFromCache)->Unit(benchmark::kMicrosecond);

// The floor of a cache load: the cache file opened, read and validated in
// place, nothing else (no driver record, no stamp, no description object).
void BM_CacheFloor(benchmark::State& state) {
  const SamplePrinter& printer = Printer();
  {
    Otpf::CDXDSingleton process;  // writes a current cache
    process.GetDescription(printer.Get());
  }
  const std::string cache = printer.CachePath();
  for (auto _ : state) {
    const int fd = ::open(cache.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      state.SkipWithError("no cache file");
      break;
    }
    auto block = std::make_unique_for_overwrite<BYTE[]>(static_cast<size_t>(st.st_size));
    const ssize_t got = ::read(fd, block.get(), static_cast<size_t>(st.st_size));
    ::close(fd);
    Otpf::DxdImage image(std::move(block), static_cast<size_t>(got));
    if (image.IsEmpty()) state.SkipWithError("the cache did not validate");
    benchmark::DoNotOptimize(image.m_nodes);
  }
}
BENCHMARK(BM_CacheFloor)->Unit(benchmark::kMicrosecond);

void BM_RepeatedRequest(benchmark::State& state) {
  const SamplePrinter& printer = Printer();
  Otpf::CDXDSingleton process;
  process.GetDescription(printer.Get());
  for (auto _ : state) benchmark::DoNotOptimize(process.GetDescription(printer.Get()));
}
BENCHMARK(BM_RepeatedRequest)->Unit(benchmark::kNanosecond);

}  // namespace
