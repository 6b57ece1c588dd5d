// A user's 2,000 x 2,000 pixel bitmap watermark tiled over an A3 page at
// 1,200 dpi through the PostScript back end, beside the floor: encoding the
// tile pixel budget's pixels once as ASCII85, which the back end must do
// for whatever it draws. The drawing is expected within three times of the
// floor, and its images within the budget.
//
// Each iteration draws the page and then encodes the floor, one after the
// other, in the same process; the counters are the medians of the pairs:
// `ours_ms` and `floor_ms` CPU milliseconds, `ratio` ours over the floor,
// `pixels` the image pixels the page's PostScript carries beside `budget`,
// and `MiB` the page's PostScript.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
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

double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The page's PostScript, drawn by the painter; empty when it was not drawn.
std::string DrawTiledPage(const WString& file, HDC dc) {
  PostScriptOnly manager;
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 1200;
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
    if (!painter.DrawBitmapWatermark()) return {};
  }
  return std::string(reinterpret_cast<const char*>(sink.GetBuffer()->data), sink.GetBuffer()->length);
}

// The image pixels the PostScript draws: the sum of its images' sizes.
double ImagePixels(const std::string& text) {
  double pixels = 0;
  for (size_t at = text.find("/imageHeight "); at != std::string::npos; at = text.find("/imageHeight ", at + 1)) {
    const size_t width = text.find("/imageWidth ", at);
    if (width == std::string::npos) break;
    pixels += std::strtod(text.c_str() + at + 13, nullptr) * std::strtod(text.c_str() + width + 12, nullptr);
  }
  return pixels;
}

void BM_TiledBitmapOverA3BesideTheFloor(benchmark::State& state) {
  const WString& file = LogoFile();
  // The floor: the budget's pixels as one image, 3,713 pixels square.
  BITMAPINFOHEADER header{};
  header.biWidth = header.biHeight = 3713;
  header.biBitCount = 24;
  const size_t stride = (3 * static_cast<size_t>(header.biWidth) + 3) / 4 * 4;
  std::vector<BYTE> rows(stride * static_cast<size_t>(header.biHeight));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<BYTE>(i * 31);

  HDC dc = CreateCompatibleDC(nullptr);
  std::vector<double> ours, floor, ratios;
  double pixels = 0, bytes = 0;
  for (auto _ : state) {
    double start = CpuMilliseconds();
    const std::string page = DrawTiledPage(file, dc);
    const double drawn = CpuMilliseconds() - start;
    if (page.empty()) state.SkipWithError("the watermark was not drawn");
    start = CpuMilliseconds();
    std::string text;
    Otpf::CXDriverPS::WriteImageRows(text, header, rows.data());
    benchmark::DoNotOptimize(text.data());
    const double encoded = CpuMilliseconds() - start;
    ours.push_back(drawn);
    floor.push_back(encoded);
    ratios.push_back(encoded > 0 ? drawn / encoded : 0);
    pixels = ImagePixels(page);
    bytes = static_cast<double>(page.size());
  }
  DeleteDC(dc);
  state.counters["ours_ms"] = Median(ours);
  state.counters["floor_ms"] = Median(floor);
  state.counters["ratio"] = Median(ratios);
  state.counters["pixels"] = pixels;
  state.counters["budget"] = Otpf::CWatermarkPainter::kTilePixelBudget;
  state.counters["MiB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_TiledBitmapOverA3BesideTheFloor)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
