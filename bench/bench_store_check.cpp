// The check of the machine database's pages that a process runs when it
// first opens a root's database: the sample root (the sample printer
// installed and one of the user's settings changed, as `make demo` leaves
// it) and a root with 50 printers, each with a setting of the user's. Each
// is measured as a process pays it, a new connection reading the pages
// through the operating system's cache: the store's open when the file
// changed since it was last found whole (the whole check), the store's open
// of a file found whole before (the stamp read), and beside them a bare open
// that reads one value and checks nothing.

#include <benchmark/benchmark.h>

#include "bench/BenchProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pal/base/sysdb.h"

namespace {

namespace fs = std::filesystem;

void RunOtprint(std::vector<std::string> args) {
  args.insert(args.begin(), (otbench::BuildDir() / "bin" / "otprint").string());
  if (!otbench::Run(args)) throw std::runtime_error("otprint " + args[1] + " failed");
}

// A machine root with `printers` printers of the sample family, made by
// otprint itself, removed at the end of the run.
class Root {
 public:
  explicit Root(int printers) {
    std::string pattern = (fs::temp_directory_path() / "otbench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a machine root");
    m_folder = pattern;
    const std::string root = m_folder + "/root";
    for (int i = 0; i < printers; ++i) {
      const std::string name = printers == 1 ? "OT MultiOffice 4500" : "Printer " + std::to_string(i + 1);
      RunOtprint({"install", "--root", root, "--name", name});
      RunOtprint({"set", "--root", root, "--printer", name, "TonerSave=On"});
    }
    m_root = root;
    m_database = root + "/.pal/system.db";
    // The store stamps only a file that has not been written for a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~Root() {
    std::error_code ec;
    fs::remove_all(m_folder, ec);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;

  const std::string& Path() const { return m_root; }
  const std::string& Database() const { return m_database; }
  std::string Stamp() const { return m_root + "/.pal/checked"; }

 private:
  std::string m_folder;
  std::string m_root;
  std::string m_database;
};

const Root& RootOf(int printers) {
  static std::map<int, Root> roots;
  auto it = roots.find(printers);
  if (it == roots.end()) it = roots.try_emplace(printers, printers).first;
  return it->second;
}

// Opens the database as the store does and runs `sql` to its end; a check
// must find the database whole.
void OpenAndRun(const std::string& path, const char* sql, bool check, benchmark::State& state) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    state.SkipWithError("cannot open the database");
    sqlite3_close(db);
    return;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      if (check && (text == nullptr || std::string(reinterpret_cast<const char*>(text)) != "ok"))
        state.SkipWithError("the database is damaged");
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

void Measure(benchmark::State& state, const char* sql, bool check) {
  const Root& root = RootOf(static_cast<int>(state.range(0)));
  for (auto _ : state) OpenAndRun(root.Database(), sql, check, state);
  struct stat st {};
  if (::stat(root.Database().c_str(), &st) == 0)
    state.counters["databaseKiB"] = static_cast<double>(st.st_size) / 1024.0;
}

void BM_OpenWithPageCheck(benchmark::State& state) { Measure(state, "PRAGMA quick_check(1)", true); }
void BM_OpenReadingOneValue(benchmark::State& state) { Measure(state, "SELECT name FROM reg_key WHERE id = 1", false); }

// The store's own open: with the stamp removed (a file changed since it was
// last found whole), or kept.
void OpenStore(benchmark::State& state, bool stamped) {
  const Root& root = RootOf(static_cast<int>(state.range(0)));
  try {
    { pal::SysDb first(root.Path()); }
    if (stamped && !fs::exists(root.Stamp())) state.SkipWithError("the store wrote no stamp");
    for (auto _ : state) {
      if (!stamped) {
        state.PauseTiming();
        fs::remove(root.Stamp());
        state.ResumeTiming();
      }
      pal::SysDb db(root.Path());
      benchmark::DoNotOptimize(&db);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_StoreOpenChanged(benchmark::State& state) { OpenStore(state, false); }
void BM_StoreOpenUnchanged(benchmark::State& state) { OpenStore(state, true); }

BENCHMARK(BM_OpenWithPageCheck)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenReadingOneValue)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOpenChanged)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreOpenUnchanged)->Arg(1)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
