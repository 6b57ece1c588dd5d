// Checking a choice against the constraints: our handler over the LaserOffice
// 3200 PS description beside the CUPS library's ppdMarkOption + ppdConflicts
// on its PPD, every choice of the shared table in one run (the marks are put
// back after each). The last benchmark reports our time per check divided by
// the library's as "ours/cups".
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/constraints/CupsPeer.h"

namespace {

// One machine root, both sides and the cases, for the whole run.
struct Fixture {
  Fixture() {
    if (!cups.IsOpen()) std::abort();
    for (const cupspeer::Case& c : cupspeer::Cases()) {
      Prepared prepared{c, {}, {}};
      if (!cupspeer::ToPpd(c.choice, prepared.keyword, prepared.choice)) std::abort();
      cases.push_back(prepared);
    }
  }

  struct Prepared {
    cupspeer::Case c;
    std::string keyword;
    std::string choice;
  };

  ottest::ScopedMachineRoot root;
  cupspeer::OurSide ours;
  cupspeer::CupsSide cups;
  std::vector<Prepared> cases;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// Seconds per pass over the table, as each side last measured it.
double g_oursPerPass = 0;
double g_cupsPerPass = 0;

// One pass: every case's start settings, then its choice checked.
template <class Start, class Check>
double Pass(Fixture& f, Start start, Check check, int64_t& checks) {
  double seconds = 0;
  for (const Fixture::Prepared& p : f.cases) {
    start(p);
    const auto begin = std::chrono::steady_clock::now();
    check(p);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    ++checks;
  }
  return seconds;
}

// Runs passes for the state's iterations and records the time per pass.
template <class Start, class Check>
void Measure(benchmark::State& state, double& perPass, Start start, Check check) {
  Fixture& f = Shared();
  int64_t checks = 0;
  double seconds = 0;
  for (auto _ : state) seconds += Pass(f, start, check, checks);
  perPass = seconds / static_cast<double>(state.iterations());
  state.SetItemsProcessed(checks);
  state.counters["us/check"] = 1e6 * seconds / static_cast<double>(checks);
}

void BM_OurCheck(benchmark::State& state) {
  Fixture& f = Shared();
  Measure(
      state, g_oursPerPass, [&](const Fixture::Prepared& p) { f.ours.Start(p.c.start); },
      [&](const Fixture::Prepared& p) { benchmark::DoNotOptimize(f.ours.Check(p.c.choice)); });
}
BENCHMARK(BM_OurCheck)->UseRealTime();

void BM_CupsMarkAndConflicts(benchmark::State& state) {
  Fixture& f = Shared();
  Measure(
      state, g_cupsPerPass, [&](const Fixture::Prepared& p) { f.cups.Start(p.c.start); },
      [&](const Fixture::Prepared& p) { benchmark::DoNotOptimize(f.cups.Conflicts(p.keyword, p.choice)); });
}
BENCHMARK(BM_CupsMarkAndConflicts)->UseRealTime();

// Reports the ratio of the two benchmarks above (run in this order).
void BM_Ratio(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(g_oursPerPass);
  state.counters["ours/cups"] = g_cupsPerPass > 0 ? g_oursPerPass / g_cupsPerPass : 0;
}
BENCHMARK(BM_Ratio)->Iterations(1);

}  // namespace
