// Thread-local storage slots. Each slot carries a generation that TlsAlloc
// advances; a thread's value counts only while it was stored under the
// slot's current generation, so a slot handed out again reads as null in
// every thread without visiting the threads.

#include "pal/kernel32/threadlocal.h"

#include <array>
#include <atomic>
#include <mutex>

#include "pal/base/immortal.h"
#include <winbase.h>

namespace {

// As many slots as Windows offers a process.
constexpr DWORD kSlotCount = 1088;

struct Slots {
  std::mutex lock;
  std::array<bool, kSlotCount> used{};
  std::array<std::atomic<uint64_t>, kSlotCount> generation{};
};

Slots& TheSlots() {
  static pal::detail::Immortal<Slots> slots;
  return slots.Get();
}

struct ThreadValue {
  uint64_t generation = 0;
  LPVOID value = nullptr;
};

thread_local std::array<ThreadValue, kSlotCount> t_values{};

// The slot's generation when the index is allocated; 0 otherwise.
uint64_t LiveGeneration(DWORD index) {
  if (index >= kSlotCount) return 0;
  Slots& slots = TheSlots();
  std::lock_guard guard(slots.lock);
  return slots.used[index] ? slots.generation[index].load() : 0;
}

}  // namespace

DWORD TlsAlloc() {
  Slots& slots = TheSlots();
  std::lock_guard guard(slots.lock);
  for (DWORD index = 0; index < kSlotCount; ++index) {
    if (slots.used[index]) continue;
    slots.used[index] = true;
    ++slots.generation[index];
    return index;
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

LPVOID TlsGetValue(DWORD dwTlsIndex) {
  const uint64_t generation = LiveGeneration(dwTlsIndex);
  if (generation == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  const ThreadValue& slot = t_values[dwTlsIndex];
  return slot.generation == generation ? slot.value : nullptr;
}

BOOL TlsSetValue(DWORD dwTlsIndex, LPVOID lpTlsValue) {
  const uint64_t generation = LiveGeneration(dwTlsIndex);
  if (generation == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  t_values[dwTlsIndex] = ThreadValue{generation, lpTlsValue};
  return TRUE;
}

BOOL TlsFree(DWORD dwTlsIndex) {
  if (dwTlsIndex >= kSlotCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Slots& slots = TheSlots();
  std::lock_guard guard(slots.lock);
  if (!slots.used[dwTlsIndex]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  slots.used[dwTlsIndex] = false;
  return TRUE;
}
