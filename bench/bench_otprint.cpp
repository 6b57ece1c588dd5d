// Whole `otprint describe` processes of the sample printer, as a user runs
// them: from a warm cache and from the text sources, each beside the
// process start-up floor (`otprint --help`, which loads the same libraries
// and reads nothing), with their ratios.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs the program with the arguments, its output thrown away; true when it
// exits with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A machine root with the sample printer installed by otprint itself.
class Machine {
 public:
  Machine() {
    m_otprint = (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" / "otprint").string();
    std::string pattern = (fs::temp_directory_path() / "otbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a machine root");
    m_root = pattern;
    if (!Run({m_otprint, "install", "--root", m_root})) throw std::runtime_error("otprint install failed");
  }
  ~Machine() {
    std::error_code ec;
    fs::remove_all(m_root, ec);
  }
  bool Describe() const { return Run({m_otprint, "describe", "--root", m_root}); }
  bool Help() const { return Run({m_otprint, "--help"}); }
  void RemoveCaches() const {
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(m_root, ec))
      if (entry.path().extension() == ".dxdc") fs::remove(entry.path(), ec);
  }

 private:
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

}  // namespace
