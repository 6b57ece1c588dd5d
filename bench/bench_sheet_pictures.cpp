// The pictures of a property sheet: the stand-in's blits and fills on the
// screen's and memory bitmaps' pixels, each drawn by rows (as the product
// draws) beside the same drawing pixel by pixel through the generic ternary
// operation (the floor the rows are measured against, and how every pixel
// was drawn before they were); and whole `otprint properties` processes of
// the sample printer (the sheet built, every tab visited, and with
// `--dialogs` every dialog opened), beside `otprint describe --json` of the
// same printer.

#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchProcess.h"
#include "pal/gdi32/raster.h"
#include <windows.h>

namespace {

namespace fs = std::filesystem;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A picture's size on a sheet (a preview of the paper and its finishing).
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A memory context with a bitmap of the display's format (or monochrome),
// filled with a colour and a band of another.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Surface(int width, int height, bool mono, COLORREF fill, COLORREF band) {
    HDC screen = GetDC(nullptr);
    dc = CreateCompatibleDC(screen);
    bitmap = mono ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    brush = CreateSolidBrush(band);
    const RECT part{width / 4, height / 3, width * 3 / 4, height * 2 / 3};
    FillRect(dc, &part, brush);
    DeleteObject(brush);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// What one benchmark draws: one call of the stand-in over whole pictures.
struct Pictures {
  Surface colour{kWidth, kHeight, false, RGB(240, 240, 240), RGB(20, 90, 200)};
  Surface picture{kWidth, kHeight, false, kMagenta, RGB(0, 160, 0)};
  Surface mask{kWidth, kHeight, true, RGB(0, 0, 0), RGB(255, 255, 255)};
  Surface target{kWidth, kHeight, false, RGB(255, 255, 255), RGB(0, 0, 0)};
};

using Draw = std::function<void(Pictures&)>;

// Each iteration draws by rows, then pixel by pixel; counters are CPU
// microseconds of one drawing each way and their ratio.
void RowsBesidePixels(benchmark::State& state, const Draw& draw) {
  Pictures pictures;
  double rows = 0, pixels = 0;
  for (auto _ : state) {
    double start = ThreadSeconds();
    draw(pictures);
    rows += ThreadSeconds() - start;
    pal::gdi::DrawPixelByPixel(true);
    start = ThreadSeconds();
    draw(pictures);
    pixels += ThreadSeconds() - start;
    pal::gdi::DrawPixelByPixel(false);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["rows_us"] = rows / n * 1e6;
  state.counters["pixels_us"] = pixels / n * 1e6;
  state.counters["ratio"] = rows > 0 ? pixels / rows : 0;
}

void BM_CopyColour(benchmark::State& state) {
  RowsBesidePixels(state, [](Pictures& p) { BitBlt(p.target.dc, 0, 0, kWidth, kHeight, p.colour.dc, 0, 0, SRCCOPY); });
}
BENCHMARK(BM_CopyColour)->Unit(benchmark::kMillisecond);

// A picture's magenta made into a monochrome mask, and the mask back into
// colour, as a picture with a transparent colour is layered.
void BM_MaskFromColour(benchmark::State& state) {
  RowsBesidePixels(state, [](Pictures& p) {
    SetBkColor(p.picture.dc, kMagenta);
    BitBlt(p.mask.dc, 0, 0, kWidth, kHeight, p.picture.dc, 0, 0, SRCCOPY);
  });
}
BENCHMARK(BM_MaskFromColour)->Unit(benchmark::kMillisecond);

void BM_MaskIntoColour(benchmark::State& state) {
  RowsBesidePixels(state, [](Pictures& p) { BitBlt(p.target.dc, 0, 0, kWidth, kHeight, p.mask.dc, 0, 0, NOTSRCCOPY); });
}
BENCHMARK(BM_MaskIntoColour)->Unit(benchmark::kMillisecond);

// The two blits that lay a masked picture over a canvas.
void BM_LayerThroughMask(benchmark::State& state) {
  RowsBesidePixels(state, [](Pictures& p) {
    BitBlt(p.target.dc, 0, 0, kWidth, kHeight, p.colour.dc, 0, 0, SRCPAINT);
    BitBlt(p.target.dc, 0, 0, kWidth, kHeight, p.picture.dc, 0, 0, SRCAND);
  });
}
BENCHMARK(BM_LayerThroughMask)->Unit(benchmark::kMillisecond);

void BM_TransparentBlit(benchmark::State& state) {
  RowsBesidePixels(state, [](Pictures& p) {
    GdiTransparentBlt(p.target.dc, 0, 0, kWidth, kHeight, p.picture.dc, 0, 0, kWidth, kHeight, kMagenta);
  });
}
BENCHMARK(BM_TransparentBlit)->Unit(benchmark::kMillisecond);

void BM_StretchColour(benchmark::State& state) {
  RowsBesidePixels(state, [](Pictures& p) {
    StretchBlt(p.target.dc, 0, 0, kWidth, kHeight, p.colour.dc, 0, 0, kWidth * 4 / 5, kHeight * 4 / 5, SRCCOPY);
  });
}
BENCHMARK(BM_StretchColour)->Unit(benchmark::kMillisecond);

void BM_FillRect(benchmark::State& state) {
  HBRUSH brush = CreateSolidBrush(RGB(240, 240, 240));
  RowsBesidePixels(state, [brush](Pictures& p) {
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(p.target.dc, &all, brush);
  });
  DeleteObject(brush);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

void BM_InvertRect(benchmark::State& state) {
  RowsBesidePixels(state, [](Pictures& p) { PatBlt(p.target.dc, 0, 0, kWidth, kHeight, DSTINVERT); });
}
BENCHMARK(BM_InvertRect)->Unit(benchmark::kMillisecond);

// Whole processes ----------------------------------------------------------------------------

// A machine root with the sample printer installed by otprint itself.
class Machine {
 public:
  Machine() {
    m_otprint = (otbench::BuildDir() / "bin" / "otprint").string();
    std::string pattern = (fs::temp_directory_path() / "otbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a machine root");
    m_root = pattern;
    if (!otbench::Run({m_otprint, "install", "--root", m_root + "/root"}))
      throw std::runtime_error("otprint install failed");
  }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  bool Run(std::vector<std::string> args, double* cpuSeconds) const {
    args.insert(args.begin(), m_otprint);
    args.insert(args.end(), {"--root", m_root + "/root"});
    return otbench::Run(args, cpuSeconds);
  }

 private:
  std::string m_otprint;
  std::string m_root;
};

// Each iteration runs the sheet's command and describe once; counters are
// CPU milliseconds of each and their ratio.
void SheetBesideDescribe(benchmark::State& state, const std::vector<std::string>& sheet) {
  const Machine machine;
  double sheetSeconds = 0, describeSeconds = 0;
  for (auto _ : state) {
    double cpu = 0;
    if (!machine.Run(sheet, &cpu)) state.SkipWithError("otprint properties failed");
    sheetSeconds += cpu;
    if (!machine.Run({"describe", "--json"}, &cpu)) state.SkipWithError("otprint describe failed");
    describeSeconds += cpu;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["sheet_ms"] = sheetSeconds / n * 1e3;
  state.counters["describe_ms"] = describeSeconds / n * 1e3;
  state.counters["ratio"] = describeSeconds > 0 ? sheetSeconds / describeSeconds : 0;
}

void BM_PropertiesJson(benchmark::State& state) { SheetBesideDescribe(state, {"properties", "--json"}); }
BENCHMARK(BM_PropertiesJson)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PropertiesDialogsJson(benchmark::State& state) {
  SheetBesideDescribe(state, {"properties", "--dialogs", "--json"});
}
BENCHMARK(BM_PropertiesDialogsJson)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
