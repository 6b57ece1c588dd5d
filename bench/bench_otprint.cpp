// Whole `otprint describe` processes of the sample printer, as a user runs
// them: from a warm cache and from the text sources, each beside the
// process start-up floor (`otprint --help`, which loads the same libraries
// and reads nothing), with their ratios; the growth of describe's CPU
// time with the number of features, over generated descriptions; and
// `otprint properties --json` (the printing preferences opened, every tab
// visited, cancelled) beside `otprint describe --json`, which it should
// stay within three times of; and `otprint print` of a one-page picture,
// in pages per second, beside the same floor.

#include <benchmark/benchmark.h>

#include "bench/BenchProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using otbench::BuildDir;
using otbench::Run;

// A machine root with the sample printer installed by otprint itself; with
// extra features, from a copy of the sample family whose default model's
// description ends in that many generated features.
class Machine {
 public:
  explicit Machine(int extraFeatures = 0) {
    m_otprint = (BuildDir() / "bin" / "otprint").string();
    std::string pattern = (fs::temp_directory_path() / "otbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a machine root");
    m_root = pattern;
    std::vector<std::string> install = {m_otprint, "install", "--root", m_root + "/root"};
    if (extraFeatures > 0) {
      const fs::path driver = fs::path(m_root) / "driver";
      fs::copy(BuildDir() / "sample-package", driver);
      AppendFeatures(driver / kDefaultModelDescription, extraFeatures);
      install.insert(install.end(), {"--driver", driver.string()});
    }
    if (!Run(install)) throw std::runtime_error("otprint install failed");
  }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  bool Describe(double* cpuSeconds = nullptr) const {
    return Run({m_otprint, "describe", "--root", m_root + "/root"}, cpuSeconds);
  }
  bool Help() const { return Run({m_otprint, "--help"}); }
  bool Print(const std::string& file) const { return Run({m_otprint, "print", "--root", m_root + "/root", file}); }
  bool PrintText(const std::string& file, const std::string& face) const {
    return Run({m_otprint, "print", "--root", m_root + "/root", "--font", face, "--size", "10", file});
  }
  const std::string& Folder() const { return m_root; }
  bool Json(const char* command) const { return Run({m_otprint, command, "--json", "--root", m_root + "/root"}); }
  void RemoveCaches() const {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(m_root + "/root", ec))
      if (entry.path().extension() == ".dxdc") fs::remove(entry.path(), ec);
  }

 private:
  // The description of the family's default driver, which install takes.
  static constexpr const char* kDefaultModelDescription = "otmf4500.dxd";

  // Pick-one features in the description's own source format, as a model
  // with a long list of its own settings would have them.
  static void AppendFeatures(const fs::path& description, int count) {
    std::ofstream out(description, std::ios::app);
    for (int i = 0; i < count; ++i) {
      out << "\n*Feature: BenchFeature" << i << "\n{\n    *Name: \"Bench feature " << i
          << "\"\n    *DefaultOption: On\n    *Option: On\n    {\n        *Name: \"On\"\n    }\n"
          << "    *Option: Off\n    {\n        *Name: \"Off\"\n    }\n}\n";
    }
    if (!out) throw std::runtime_error("cannot write the generated features");
  }

  std::string m_otprint;
  std::string m_root;
};

Machine& Shared() {
  static Machine machine;
  return machine;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs one describe and one start-up floor; the counters give
// both times and their ratio.
void Describe(benchmark::State& state, bool fromText) {
  const Machine& machine = Shared();
  if (!machine.Describe()) state.SkipWithError("otprint describe failed");
  double describe = 0;
  double floor = 0;
  for (auto _ : state) {
    if (fromText) {
      state.PauseTiming();
      machine.RemoveCaches();
      state.ResumeTiming();
    }
    auto start = std::chrono::steady_clock::now();
    if (!machine.Describe()) state.SkipWithError("otprint describe failed");
    describe += Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!machine.Help()) state.SkipWithError("otprint --help failed");
    floor += Seconds(start);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["describe_ms"] = describe / n * 1e3;
  state.counters["startup_ms"] = floor / n * 1e3;
  state.counters["ratio"] = floor > 0 ? describe / floor : 0;
}

void BM_DescribeWarmCache(benchmark::State& state) { Describe(state, false); }
BENCHMARK(BM_DescribeWarmCache)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_DescribeFromText(benchmark::State& state) { Describe(state, true); }
BENCHMARK(BM_DescribeFromText)->Unit(benchmark::kMillisecond)->Iterations(10);

// The CPU time of describe (from a warm cache) with 1,000 and with 10,000
// generated features: "growth" is their ratio, 10 where describe grows
// with the feature count and 100 where it grows with its square.
void BM_DescribeFeatureGrowth(benchmark::State& state) {
  static const Machine thousand(1000);
  static const Machine tenThousand(10000);
  if (!thousand.Describe() || !tenThousand.Describe()) state.SkipWithError("otprint describe failed");
  double small = 0;
  double large = 0;
  for (auto _ : state) {
    double cpu = 0;
    if (!thousand.Describe(&cpu)) state.SkipWithError("otprint describe failed");
    small += cpu;
    if (!tenThousand.Describe(&cpu)) state.SkipWithError("otprint describe failed");
    large += cpu;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["cpu_ms_1000"] = small / n * 1e3;
  state.counters["cpu_ms_10000"] = large / n * 1e3;
  state.counters["growth"] = small > 0 ? large / small : 0;
}
BENCHMARK(BM_DescribeFeatureGrowth)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PropertiesBesideDescribe(benchmark::State& state) {
  const Machine& machine = Shared();
  if (!machine.Json("describe") || !machine.Json("properties")) state.SkipWithError("otprint failed");
  double properties = 0;
  double describe = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!machine.Json("properties")) state.SkipWithError("otprint properties failed");
    properties += Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!machine.Json("describe")) state.SkipWithError("otprint describe failed");
    describe += Seconds(start);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["properties_ms"] = properties / n * 1e3;
  state.counters["describe_ms"] = describe / n * 1e3;
  state.counters["ratio"] = describe > 0 ? properties / describe : 0;
}
BENCHMARK(BM_PropertiesBesideDescribe)->Unit(benchmark::kMillisecond)->Iterations(10);

// Each iteration prints one page (a JPEG picture stretched over the
// printable area, as a whole job) and runs the start-up floor once.
void BM_PrintOnePage(benchmark::State& state) {
  const Machine& machine = Shared();
  const std::string picture = std::string(OT_SOURCE_DIR) + "/testdata/rzl/images/direct-8x4.jpg";
  if (!machine.Print(picture)) state.SkipWithError("otprint print failed");
  double print = 0;
  double floor = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!machine.Print(picture)) state.SkipWithError("otprint print failed");
    print += Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!machine.Help()) state.SkipWithError("otprint --help failed");
    floor += Seconds(start);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["print_ms"] = print / n * 1e3;
  state.counters["pages_per_s"] = print > 0 ? n / print : 0;
  state.counters["startup_ms"] = floor / n * 1e3;
}
BENCHMARK(BM_PrintOnePage)->Unit(benchmark::kMillisecond)->Iterations(10);

// A ten-page text document (form feeds between the pages), printed in a
// TrueType face (its glyphs downloaded once) and in a resident font.
void PrintTenPagesOfText(benchmark::State& state, const std::string& face) {
  const Machine& machine = Shared();
  const std::string file = machine.Folder() + "/ten-pages.txt";
  {
    std::ofstream out(file);
    for (int page = 0; page < 10; ++page) {
      for (int line = 0; line < 50; ++line)
        out << "Page " << page + 1 << ", line " << line + 1
            << ": the quick brown fox jumps over the lazy dog, 0123456789.\n";
      if (page < 9) out << "\f";
    }
  }
  if (!machine.PrintText(file, face)) state.SkipWithError("otprint print of text failed");
  double print = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!machine.PrintText(file, face)) state.SkipWithError("otprint print of text failed");
    print += Seconds(start);
  }
  state.counters["pages_per_s"] = print > 0 ? 10.0 * static_cast<double>(state.iterations()) / print : 0;
}
void BM_PrintTextTrueType(benchmark::State& state) { PrintTenPagesOfText(state, "Liberation Sans"); }
void BM_PrintTextDeviceFont(benchmark::State& state) { PrintTenPagesOfText(state, "Courier"); }
BENCHMARK(BM_PrintTextTrueType)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintTextDeviceFont)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
