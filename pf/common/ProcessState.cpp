#include "pf/common/ProcessState.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace Otpf {
namespace {

struct Release {
  void (*release)(void*) = nullptr;
  void* owner = nullptr;
  bool operator==(const Release&) const = default;
};

// Static storage without a destructor: registration must not itself be
// state that outlives the module. Each piece of state is one entry, so the
// number of pieces the framework has bounds the table.
std::mutex g_releasesLock;
std::array<Release, 32> g_releases{};
size_t g_releaseCount = 0;

}  // namespace

void RegisterProcessStateRelease(void (*release)(void*), void* owner) {
  if (release == nullptr) return;
  const Release entry{release, owner};
  std::lock_guard guard(g_releasesLock);
  const auto end = g_releases.begin() + static_cast<std::ptrdiff_t>(g_releaseCount);
  if (std::find(g_releases.begin(), end, entry) != end) return;
  // More pieces than the table holds is a fault of this code, not of any
  // input: the extra one is kept for the process, as it was before.
  if (g_releaseCount == g_releases.size()) return;
  g_releases[g_releaseCount++] = entry;
}

void ReleaseProcessState() {
  std::array<Release, 32> releases{};
  size_t count = 0;
  {
    std::lock_guard guard(g_releasesLock);
    releases = g_releases;
    count = g_releaseCount;
    g_releaseCount = 0;
  }
  // Outside the lock: a release may use state that registers again.
  while (count > 0) {
    const Release& entry = releases[--count];
    entry.release(entry.owner);
  }
}

}  // namespace Otpf
