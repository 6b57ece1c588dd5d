// Device description: parsing a large generated description and flattening
// it into an image, importing an image as a source, and reading an image
// file. Throughput in source (or image) bytes per second.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include <windows.h>
#include "pf/common/TextHelpers.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTree.h"

namespace {

namespace fs = std::filesystem;

// A description shaped like a real one: some hundred features with tens of
// options each, every option with a handful of attributes (names through
// a macro, quoted commands, parenthesised lists, comments), plus tabs.
std::string GenerateDescription(int features, int options) {
  std::string text;
  text += "*% Generated description for the benchmark.\n#define RES RESDLL.Strings\n\n";
  text += "*ModelName: \"Benchmark Model\"\n*RegSubKey: \"Bench\\Model\"\n\n";
  for (int f = 0; f < features; ++f) {
    const std::string feature = "Feature" + std::to_string(f);
    text += "*Feature: " + feature + "\n{\n";
    text += "    *Name: RES." + std::to_string(10000 + f) + "\n";
    text += "    *DefaultOption: Option0\n";
    text += "    *UIType: PickOne  *% shown as a list\n";
    for (int o = 0; o < options; ++o) {
      const std::string option = "Option" + std::to_string(o);
      text += "    *Option: " + option + "\n    {\n";
      text += "        *Name: RES." + std::to_string(20000 + f * options + o) + "\n";
      text += "        *Command: \"@PJL SET " + feature + "=" + option + "%%\"\n";
      text += "        *Size: (" + std::to_string(2100 + o) + ", " + std::to_string(2970 + f) + ")\n";
      text += "        *Order: " + std::to_string(o) + " // order in the list\n";
      text += "        *Description: \"" + feature + " set to " + option + ", a longer text\"\n";
      text += "    }\n";
    }
    text += "}\n\n";
  }
  for (int t = 0; t < 8; ++t) {
    text += "*Tab: Tab" + std::to_string(t) + "\n{\n";
    for (int f = t; f < features; f += 8) text += "    *Control: Feature" + std::to_string(f) + "\n";
    text += "}\n";
  }
  return text;
}

// One machine root and the generated files for the whole run.
struct Fixture {
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "otbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    setenv("OT_SYSROOT", root.c_str(), 1);
    text = GenerateDescription(300, 40);
    Write(W("C:\\bench\\large.dxd"), text);
    Otpf::CDxdTree tree(source);
    const std::vector<BYTE> bytes = Otpf::DxdImage(tree).GetBytes();
    imageSize = bytes.size();
    Write(image, std::string(bytes.begin(), bytes.end()));
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static void Write(const WString& path, const std::string& bytes) {
    const std::string host = pal::MapPath(path.c_str());
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string root;
  std::string text;
  size_t imageSize = 0;
  const WString source = W("C:\\bench\\large.dxd");
  const WString image = W("C:\\bench\\large.dxdb");
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_ParseAndFlatten(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    Otpf::CDxdTree tree(f.source);
    Otpf::DxdImage image(tree);
    benchmark::DoNotOptimize(image.m_header->totalSize);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.text.size()));
  state.counters["source_bytes"] = static_cast<double>(f.text.size());
}
BENCHMARK(BM_ParseAndFlatten)->Unit(benchmark::kMillisecond);

void BM_ImportImage(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    Otpf::CDxdTree tree(f.image);
    benchmark::DoNotOptimize(tree.GetRoot()->GetNextSibling());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.imageSize));
}
BENCHMARK(BM_ImportImage)->Unit(benchmark::kMillisecond);

void BM_ReadImage(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    Otpf::DxdImage image(f.image);
    if (image.IsEmpty()) state.SkipWithError("the image did not validate");
    benchmark::DoNotOptimize(image.m_nodes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.imageSize));
  state.counters["image_bytes"] = static_cast<double>(f.imageSize);
}
BENCHMARK(BM_ReadImage)->Unit(benchmark::kMillisecond);

// Many small features in one list: merging each into the list must not walk
// it, so the time grows with the feature count, not its square. 100,000
// features hold more distinct strings than an image numbers, so that load
// ends in the image builder's refusal, after the whole parse.
void BM_ManyFeatures(benchmark::State& state) {
  Fixture& f = Shared();
  const int count = static_cast<int>(state.range(0));
  std::string text = "*ModelName: Many\n";
  for (int i = 0; i < count; ++i) {
    text += "*Feature: F" + std::to_string(i) + "\n{\n*DefaultOption: On\n*Option: On\n*Option: Off\n}\n";
  }
  const WString path = W("C:\\bench\\many") + Otpf::Utf8ToWide(std::to_string(count)) + W(".dxd");
  f.Write(path, text);
  int64_t refused = 0;
  for (auto _ : state) {
    Otpf::CDxdTree tree(path);
    try {
      Otpf::DxdImage image(tree);
      benchmark::DoNotOptimize(image.m_header->totalSize);
    } catch (const std::invalid_argument&) {
      ++refused;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["features"] = count;
  state.counters["refused"] = static_cast<double>(refused);
}
BENCHMARK(BM_ManyFeatures)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
