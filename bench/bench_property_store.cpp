// One property read through the engine's property store, from each of its
// sources, on a device context of the sample printer: the context's cache,
// the device model of its PDEV object, and the built-in default of the
// device's colour kind (after the model has no answer, and with no model at
// all). Nanoseconds per read.

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench/BenchSamplePrinter.h"
#include "pal/gdi32/printerdc.h"
#include "pal/printcore/printcore.h"
#include "render/base/KeywordReaders.h"
#include "render/base/PropertyStore.h"
#include "render/plugin/OemPDEV.h"
#include <windows.h>

namespace {

using namespace Otrender;

// Ids of the sample printer: 20 is cached and answered by the model (600,
// where the colour image says 300); 7 is answered by the model only; 15 is
// answered by the built-in image only.
constexpr WORD kCachedId = 20;
constexpr WORD kModelId = 7;
constexpr WORD kBuiltinId = 15;

class StoreFixture {
 public:
  StoreFixture() {
    m_hdc = CreateDCW(nullptr, W("Bench"), nullptr, nullptr);
    pal::printcore::CoreDeviceInfo info;
    if (m_hdc == nullptr || !pal::gdi::GetPrinterDcDevice(m_hdc, info) || info.device == nullptr)
      throw std::runtime_error("cannot open a device context on the sample printer");
    engine.pdev = static_cast<COemPDEVUni*>(info.device->pdevOEM);
    BYTE kind = kColorDeviceColor;
    UtilGetColorDeviceKind(&engine, &kind);
    engine.colorDeviceKind = kind;
    PropLoadCache(&engine, TRUE);
  }
  ~StoreFixture() { DeleteDC(m_hdc); }
  StoreFixture(const StoreFixture&) = delete;
  StoreFixture& operator=(const StoreFixture&) = delete;

  EnginePdev engine;

 private:
  HDC m_hdc = nullptr;
};

StoreFixture& Fixture() {
  static otbench::BenchSamplePrinter printer;
  static StoreFixture fixture;
  return fixture;
}

void BM_ReadFromCache(benchmark::State& state) {
  EnginePdev engine = Fixture().engine;
  // Without its PDEV object the context can reach no device model: the
  // model's value still comes back, from the cache alone.
  engine.pdev = nullptr;
  if (PropGet(&engine, kCachedId, 0, 0) != 600) state.SkipWithError("the cache did not answer");
  for (auto _ : state) benchmark::DoNotOptimize(PropGet(&engine, kCachedId, 0, 0));
}
BENCHMARK(BM_ReadFromCache);

void BM_ReadFromDeviceModel(benchmark::State& state) {
  EnginePdev& engine = Fixture().engine;
  for (auto _ : state) benchmark::DoNotOptimize(PropGet(&engine, kModelId, 0, 0));
}
BENCHMARK(BM_ReadFromDeviceModel);

void BM_ReadFromBuiltinAfterModel(benchmark::State& state) {
  EnginePdev& engine = Fixture().engine;
  for (auto _ : state) benchmark::DoNotOptimize(PropGet(&engine, kBuiltinId, 0, 0));
}
BENCHMARK(BM_ReadFromBuiltinAfterModel);

void BM_ReadFromBuiltinWithoutModel(benchmark::State& state) {
  EnginePdev engine;
  for (auto _ : state) benchmark::DoNotOptimize(PropGet(&engine, kBuiltinId, 0, 0));
}
BENCHMARK(BM_ReadFromBuiltinWithoutModel);

}  // namespace
