/*
 * Stores the process-wide core kind atomically; relaxed order gives readers a whole value but
 * orders no other memory.
 */
#include "pf/common/CoreKind.h"

#include <atomic>

namespace Otpf {

namespace {
std::atomic<DWORD> g_coreKind{kCoreKindUnknown};
}  // namespace

DWORD GetCoreKind() { return g_coreKind.load(std::memory_order_relaxed); }

void SetCoreKind(DWORD kind) { g_coreKind.store(kind, std::memory_order_relaxed); }

}  // namespace Otpf
