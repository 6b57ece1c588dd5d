// A user's 2,000 x 2,000 pixel bitmap watermark tiled over an A3 page at
// 1,200 dpi through the PostScript back end, beside the floor: encoding the
// tile pixel budget's pixels once as ASCII85, which the back end must do
// for whatever it draws. The drawing is expected within three times of the
// floor, and its images within the budget (the counter "pixels").

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "pf/model/NullDeviceModelMgr.h"
#include "tests/support/BmpWriter.h"
#include "ui/drawing/WatermarkPainter.h"

namespace {

class PostScriptOnly : public Otpf::CNullDeviceModelMgr {
 public:
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    option = feature == "PDLKind" ? "PS" : "";
    return feature == "PDLKind" ? S_OK : E_FAIL;
  }
};

// A machine root of the benchmark's own with the bitmap file in it.
const WString& LogoFile() {
  static const WString file = [] {
    const auto root = std::filesystem::temp_directory_path() / "otbench-watermark";
    setenv("OT_SYSROOT", root.c_str(), 1);
    ottest::BmpSpec spec;
    spec.width = spec.height = 2000;
    spec.pixel = [](int32_t x, int32_t y) { return static_cast<uint32_t>((x * 7 + y * 13) & 0xFFFFFF); };
    ottest::WriteFileBytes(pal::MapPath("C:\\logo.bmp"), ottest::MakeBmp(spec));
    return WString(W("C:\\logo.bmp"));
  }();
  return file;
}

void BM_TiledBitmapOverA3(benchmark::State& state) {
  const WString& file = LogoFile();
  PostScriptOnly manager;
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 1200;
  HDC dc = CreateCompatibleDC(nullptr);
  size_t bytes = 0, pixels = 0;
  for (auto _ : state) {
    Otpf::CXSpooler sink;
    Otpf::CPrintDC printer(dc, &manager, &devmode);
    printer.m_sink = &sink;
    {
      Otpf::CGraphics graphics(printer);
      // A3 at the layout's 96 dpi.
      Otpf::CWatermarkPainter painter(graphics, dc, 1123, 1587, RECT{0, 0, 1123, 1587}, RECT{0, 0, 0, 0});
      painter.m_record.type = 1;
      std::copy(file.begin(), file.end(), painter.m_record.bitmapFile);
      painter.m_record.scale = 10;
      painter.m_record.density = 100;
      painter.m_record.repeatOnWholePage = true;
      if (!painter.DrawBitmapWatermark()) state.SkipWithError("the watermark was not drawn");
    }
    bytes = sink.GetBuffer()->length;
    const std::string text(reinterpret_cast<const char*>(sink.GetBuffer()->data), bytes);
    pixels = 0;
    for (size_t at = text.find("/imageHeight "); at != std::string::npos; at = text.find("/imageHeight ", at + 1))
      pixels += std::stoul(text.substr(at + 13)) * std::stoul(text.substr(text.find("/imageWidth ", at) + 12));
  }
  DeleteDC(dc);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["pixels"] = static_cast<double>(pixels);
  state.counters["budget"] = Otpf::CWatermarkPainter::kTilePixelBudget;
}
BENCHMARK(BM_TiledBitmapOverA3)->Unit(benchmark::kMillisecond);

void BM_Ascii85OfTheBudget(benchmark::State& state) {
  // The budget's pixels as one image, 3,714 pixels square.
  BITMAPINFOHEADER header{};
  header.biWidth = header.biHeight = 3713;
  header.biBitCount = 24;
  const size_t stride = (3 * static_cast<size_t>(header.biWidth) + 3) / 4 * 4;
  std::vector<BYTE> rows(stride * static_cast<size_t>(header.biHeight));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<BYTE>(i * 31);
  for (auto _ : state) {
    std::string text;
    Otpf::CXDriverPS::WriteImageRows(text, header, rows.data());
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Ascii85OfTheBudget)->Unit(benchmark::kMillisecond);

}  // namespace
