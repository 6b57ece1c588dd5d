#include "pf/common/ProcessState.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace Otpf {
namespace {

// Static storage without a destructor: registration must not itself be
// state that outlives the module. Each distinct function is one entry, so
// the number of kinds of state bounds the table.
std::mutex g_releasesLock;
std::array<void (*)(), 32> g_releases{};
size_t g_releaseCount = 0;

}  // namespace

void RegisterProcessStateRelease(void (*release)()) {
  if (release == nullptr) return;
  std::lock_guard guard(g_releasesLock);
  const auto end = g_releases.begin() + static_cast<std::ptrdiff_t>(g_releaseCount);
  if (std::find(g_releases.begin(), end, release) != end) return;
  // More kinds of state than the table holds is a fault of this code, not
  // of any input: the extra one is kept for the process, as before.
  if (g_releaseCount == g_releases.size()) return;
  g_releases[g_releaseCount++] = release;
}

void ReleaseProcessState() {
  std::array<void (*)(), 32> releases{};
  size_t count = 0;
  {
    std::lock_guard guard(g_releasesLock);
    releases = g_releases;
    count = g_releaseCount;
    g_releaseCount = 0;
  }
  // Outside the lock: a release may use state that registers again.
  while (count > 0) releases[--count]();
}

}  // namespace Otpf
