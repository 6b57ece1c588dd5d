// The raster path's compressors beside what they are measured against:
// the band coder on a flat band beside memcpy of it, on a photographic band
// beside zlib's deflate at level 1, and the JPEG route (through the image
// work file) beside libjpeg-turbo compressing the same band into memory with
// the same settings. One band is 600 dpi A4 wide (4,960 pixels), 64 rows,
// RGB. Last, a whole 600 dpi A4 colour page drawn as one bit-block transfer
// through page output with each of the two compressing methods, in pages per
// second.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchSamplePrinter.h"
#include "render/output/color/IccModel.h"
#include "render/output/raster/RasterBlit.h"
#include "render/output/raster/RasterCoder.h"
#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/DrawingRoles.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/RzlWriter.h"
#include "render/output/rzl/WorkFile.h"
#include "tests/support/FuzzOutputEngine.h"
#include "tests/support/IccProfileWriter.h"
#include <winddi.h>
#include <windows.h>

// libjpeg's header wants the standard types, and Windows' INT32, first.
#include <cstdio>

#include <jpeglib.h>
#include <lcms2.h>

namespace {

constexpr uint16_t kWidth = 4960;
constexpr uint16_t kRows = 64;
constexpr size_t kBandBytes = size_t{kWidth} * 3 * kRows;

// White with solid areas, as a page of text and boxes scans.
std::vector<uint8_t> FlatBand() {
  std::vector<uint8_t> band(kBandBytes, 0xFF);
  for (uint16_t y = 0; y < kRows; ++y)
    for (uint16_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &band[(size_t{y} * kWidth + x) * 3];
      if ((x / 400) % 3 == 1 && y % 32 < 20) p[0] = p[1] = p[2] = 0x00;
      if ((x / 700) % 4 == 2) {
        p[0] = 0x20;
        p[1] = 0x60;
        p[2] = 0xC0;
      }
    }
  return band;
}

// Smooth colour with sensor noise, as a photograph.
std::vector<uint8_t> PhotoBand() {
  std::vector<uint8_t> band(kBandBytes);
  std::mt19937 random(17);
  for (uint16_t y = 0; y < kRows; ++y)
    for (uint16_t x = 0; x < kWidth; ++x) {
      uint8_t* p = &band[(size_t{y} * kWidth + x) * 3];
      const int noise = static_cast<int>(random() % 9) - 4;
      p[0] = static_cast<uint8_t>(std::clamp(128 + 100 * std::sin(x / 300.0) + noise, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(x / 20 + y + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(200 - y * 2 + noise, 0, 255));
    }
  return band;
}

size_t CodeBand(const std::vector<uint8_t>& band, std::vector<uint8_t>& out) {
  auto coder = Otrender::RcmpCoderCreate(kWidth, kRows, 24);
  int64_t used = 0;
  for (uint16_t y = 0; y < kRows; ++y) {
    const int32_t n = Otrender::RcmpCoderEncodeLine(*coder, band.data() + size_t{y} * kWidth * 3, out.data() + used,
                                                    static_cast<int32_t>(out.size() - used));
    if (n < 0) throw std::runtime_error("the band does not code");
    used += n;
  }
  used += Otrender::RcmpCoderFinish(std::move(coder), out.data() + used, static_cast<int32_t>(out.size() - used));
  return static_cast<size_t>(used);
}

// The band coder over one band, with the ratio it reached.
void CoderBench(benchmark::State& state, const std::vector<uint8_t>& band) {
  std::vector<uint8_t> out(kBandBytes * 2);
  size_t size = 0;
  for (auto _ : state) benchmark::DoNotOptimize(size = CodeBand(band, out));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandBytes));
  state.counters["ratio"] = static_cast<double>(kBandBytes) / static_cast<double>(size);
}

void BM_CoderFlatBand(benchmark::State& state) { CoderBench(state, FlatBand()); }
BENCHMARK(BM_CoderFlatBand);

void BM_MemcpyFlatBand(benchmark::State& state) {
  const std::vector<uint8_t> band = FlatBand();
  std::vector<uint8_t> out(kBandBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), band.data(), kBandBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandBytes));
}
BENCHMARK(BM_MemcpyFlatBand);

void BM_CoderPhotoBand(benchmark::State& state) { CoderBench(state, PhotoBand()); }
BENCHMARK(BM_CoderPhotoBand);

void BM_DeflateLevel1PhotoBand(benchmark::State& state) {
  const std::vector<uint8_t> band = PhotoBand();
  std::vector<uint8_t> out(compressBound(kBandBytes));
  uLongf size = 0;
  for (auto _ : state) {
    size = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &size, band.data(), kBandBytes, 1) != Z_OK) state.SkipWithError("deflate failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandBytes));
  state.counters["ratio"] = static_cast<double>(kBandBytes) / static_cast<double>(size);
}
BENCHMARK(BM_DeflateLevel1PhotoBand);

void BM_JpegBandThroughWorkFile(benchmark::State& state) {
  otbench::BenchMachineRoot root;
  const std::vector<uint8_t> photo = PhotoBand();
  Otrender::WorkFile work;
  WCHAR folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  CreateDirectoryW(folder, nullptr);
  GetTempFileNameW(folder, W("OTP"), 0, work.fileName);
  work.file = CreateFileW(work.fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  work.open = 1;
  std::vector<uint8_t> band;
  uint32_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    band = photo;
    state.ResumeTiming();
    uint8_t colorSpace = Otrender::kColorSpaceRgb;
    uint8_t method = 1;
    size = kBandBytes;
    if (Otrender::RcmpJpeg(&work, colorSpace, kWidth, kRows, method, size, band.data()) != 0)
      state.SkipWithError("the band was not compressed");
  }
  CloseHandle(work.file);
  DeleteFileW(work.fileName);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandBytes));
  state.counters["ratio"] = static_cast<double>(kBandBytes) / size;
}
BENCHMARK(BM_JpegBandThroughWorkFile);

void BM_LibjpegToMemory(benchmark::State& state) {
  const std::vector<uint8_t> band = PhotoBand();
  unsigned long size = 0;
  for (auto _ : state) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kRows;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    info.optimize_coding = TRUE;
    jpeg_set_quality(&info, 83, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (uint16_t y = 0; y < kRows; ++y) {
      JSAMPROW row = const_cast<uint8_t*>(band.data()) + size_t{y} * kWidth * 3;
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    free(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandBytes));
  state.counters["ratio"] = static_cast<double>(kBandBytes) / static_cast<double>(size);
}
BENCHMARK(BM_LibjpegToMemory);

// A scanner profile with a 17-point lut over Lab, as a table model.
bool LoadTableProfile(Otrender::IccProfileModel& model) {
  CreateDirectoryW(W("C:\\profiles"), nullptr);
  return ottest::IccProfileWriter::LutProfile(true, 17).WriteTo(W("C:\\profiles\\bench.icc")) &&
         Otrender::IccLoadProfile(&model, "C:\\profiles\\bench.icc") == 0;
}

// The colour steps of one page's drawing: colours kept as they are, no
// colour content found, nothing deferred; the page's bands through an ICC
// model when one is given.
class PageBenchColors : public Otrender::EngineColorSteps {
 public:
  int RasCheckColorContent(const BYTE*, uint32_t) override { return 0; }
  int ClrConvertPixels(int, const BYTE* pixels, uint32_t count, BYTE* out) override {
    std::memcpy(out, pixels, size_t{count} * 3);
    return 1;
  }
  int RasFlushPendingImages(int) override { return 0; }
  int ClrConvertBand(BYTE* band, uint32_t width, uint32_t height, BYTE*, uint32_t, uint8_t colorSpace, uint32_t,
                     int) override {
    if (model && colorSpace == 4) Otrender::IccConvertPixels(model, band, band, size_t{width} * height);
    return 1;
  }
  const Otrender::IccProfileModel* model = nullptr;
};

// The page code of one page's drawing: the page is started.
class PageBenchPages : public ottest::FuzzPageControl<> {
 public:
  int JobEnsurePageStarted() override { return 0; }
};

// What one page's drawing reads of the engine context, one double per
// role: the stream into a file of the run's root, no reduction.
struct PageBenchEngine {
  ottest::FuzzProperties<> properties;
  ottest::FuzzHost<> host;
  ottest::JobRecordsDouble<> records;
  PageBenchPages pages;
  PageBenchColors colors;
  Otrender::DrawingRoles Drawing() { return {records, pages, colors}; }
};

// The work file of the image path, opened as the job's would be.
bool OpenImageWorkFile(Otrender::WorkFile& work) {
  WCHAR folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  CreateDirectoryW(folder, nullptr);
  if (!GetTempFileNameW(folder, W("OTP"), 0, work.fileName)) return false;
  work.file = CreateFileW(work.fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  work.open = work.file != INVALID_HANDLE_VALUE ? 1 : 0;
  return work.open != 0;
}

void PageBench(benchmark::State& state, uint16_t methodCode, bool iccTable = false) {
  otbench::BenchMachineRoot root;
  constexpr LONG kPageWidth = 4960, kPageHeight = 7016;
  HBITMAP bitmap = EngCreateBitmap(SIZEL{kPageWidth, kPageHeight}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  SURFOBJ* page = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  if (!page) {
    state.SkipWithError("no page bitmap");
    return;
  }
  // A photograph with a white margin and a block of text-like bars.
  std::mt19937 random(23);
  for (LONG y = 0; y < kPageHeight; ++y) {
    uint8_t* row = static_cast<uint8_t*>(page->pvScan0) + int64_t{y} * page->lDelta;
    for (LONG x = 0; x < kPageWidth; ++x) {
      uint8_t* p = row + x * 3;
      const bool margin = x < 300 || x >= kPageWidth - 300 || y < 300 || y >= kPageHeight - 300;
      const bool text = y > 5000 && (y / 40) % 2 == 0 && (x / 25) % 7 != 0;
      if (margin || text) {
        p[0] = p[1] = p[2] = text && !margin ? 0x10 : 0xFF;
        continue;
      }
      const int noise = static_cast<int>(random() % 7) - 3;
      p[0] = static_cast<uint8_t>(std::clamp(128 + 100 * std::sin(x / 300.0) + noise, 0.0, 255.0));
      p[1] = static_cast<uint8_t>(std::clamp(x / 20 + y / 28 + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(200 - y / 36 + noise, 0, 255));
    }
  }
  PageBenchEngine engine;
  Otrender::IccProfileModel model;
  if (iccTable) {
    if (!LoadTableProfile(model)) {
      state.SkipWithError("no ICC table model");
      return;
    }
    engine.colors.model = &model;
  }
  engine.records.rasterJob = std::make_unique<Otrender::RasterJob>();
  Otrender::RasterJob& raster = *engine.records.rasterJob;
  if (Otrender::RasInitJob(raster.imageWorkFile, engine.host, raster.pending, methodCode, nullptr) != 0 ||
      !OpenImageWorkFile(*raster.imageWorkFile)) {
    state.SkipWithError("no image work file");
    return;
  }
  Otrender::JobRecords& records = engine.records;
  engine.records.clipCache.state = Otrender::kClipNone;
  engine.records.stream = Otrender::OutCreateStream(engine.host, records);
  engine.records.writer = Otrender::RzlCreateWriter(records, engine.properties, 0);
  CreateDirectoryW(W("C:\\"), nullptr);
  const WString path = W("C:\\page.rzl");
  SURFOBJ device{};
  RECTL target{0, 0, kPageWidth, kPageHeight};
  POINTL from{0, 0};
  for (auto _ : state) {
    state.PauseTiming();
    Otrender::OutClose(records.Stream());
    if (Otrender::OutOpenFile(records.Stream(), path.c_str()) != 0) state.SkipWithError("no output file");
    state.ResumeTiming();
    if (!Otrender::RasBitBlt(engine.properties, engine.Drawing(), &device, page, nullptr, nullptr, nullptr, &target,
                             &target, &from, nullptr, nullptr, nullptr, 0xCCCC))
      state.SkipWithError("the page was not drawn");
    Otrender::OutFlush(records.Stream());
  }
  Otrender::OutClose(records.Stream());
  CloseHandle(raster.imageWorkFile->file);
  DeleteFileW(raster.imageWorkFile->fileName);
  raster.imageWorkFile.reset();
  EngUnlockSurface(page);
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  Otrender::IccFreeModel(&model);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_A4PageOwnCoder(benchmark::State& state) { PageBench(state, 1); }
BENCHMARK(BM_A4PageOwnCoder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_A4PageJpeg(benchmark::State& state) { PageBench(state, 2); }
BENCHMARK(BM_A4PageJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// Beside them, the page sent uncompressed: what reading, translating and
// writing it cost without a coder.
void BM_A4PageUncompressed(benchmark::State& state) { PageBench(state, 0); }
BENCHMARK(BM_A4PageUncompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

// The page through an ICC table model before the band coder.
void BM_A4PageOwnCoderIccTable(benchmark::State& state) { PageBench(state, 1, true); }
BENCHMARK(BM_A4PageOwnCoderIccTable)->Unit(benchmark::kMillisecond)->UseRealTime();

// One A4-wide photographic band through our table model, beside lcms2's
// transform of the same pixels from the same profile bytes to its sRGB
// (relative colorimetric). The goal: ours within 1.5 times lcms2's time.
void BM_IccConvertBand(benchmark::State& state) {
  otbench::BenchMachineRoot root;
  Otrender::IccProfileModel model;
  if (!LoadTableProfile(model)) {
    state.SkipWithError("no ICC table model");
    return;
  }
  const std::vector<uint8_t> band = PhotoBand();
  std::vector<uint8_t> out(band.size());
  for (auto _ : state) {
    Otrender::IccConvertPixels(&model, band.data(), out.data(), size_t{kWidth} * kRows);
    benchmark::DoNotOptimize(out.data());
  }
  Otrender::IccFreeModel(&model);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandBytes));
}
BENCHMARK(BM_IccConvertBand);

void BM_Lcms2TransformBand(benchmark::State& state) {
  const ottest::IccProfileWriter::Bytes bytes = ottest::IccProfileWriter::LutProfile(true, 17).Build();
  cmsHPROFILE source = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      source ? cmsCreateTransform(source, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0) : nullptr;
  if (!transform) {
    state.SkipWithError("lcms2 refused the profile");
  } else {
    const std::vector<uint8_t> band = PhotoBand();
    std::vector<uint8_t> out(band.size());
    for (auto _ : state) {
      cmsDoTransform(transform, band.data(), out.data(), static_cast<cmsUInt32Number>(size_t{kWidth} * kRows));
      benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandBytes));
    cmsDeleteTransform(transform);
  }
  if (source) cmsCloseProfile(source);
  cmsCloseProfile(srgb);
}
BENCHMARK(BM_Lcms2TransformBand);

}  // namespace
