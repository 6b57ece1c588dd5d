// Critical sections (re-entrant, owned by a thread, recursion counted) and the
// interlocked operations.

#include <atomic>
#include <memory>

#include <winbase.h>
#include "pal/kernel32/threadid.h"

// Entering a free section is one compare-and-swap of its owner; threads
// that find it taken sleep on the owner word until a leave wakes them.
struct PalCriticalSectionImpl {
  std::atomic<DWORD> owner{0};    // thread id; 0 when free
  std::atomic<DWORD> waiters{0};  // threads asleep (or about to sleep) on owner
  LONG recursion = 0;             // touched by the owner only
};

namespace {

// Flags that InitializeCriticalSectionEx knows (the RTL_CRITICAL_SECTION_FLAG_*
// values); anything else is refused as Windows refuses it.
constexpr DWORD kKnownSectionFlags = 0x01000000 | 0x02000000 | 0x04000000 | 0x08000000 | 0x10000000;

void Initialize(LPCRITICAL_SECTION section, DWORD spinCount) {
  // The section owns its state through a raw pointer: the structure's layout
  // is the interface, and DeleteCriticalSection releases it.
  section->impl = std::make_unique<PalCriticalSectionImpl>().release();
  section->SpinCount = spinCount;
}

// Takes a free section; false when another thread owns it.
bool TryTake(PalCriticalSectionImpl& impl, DWORD self) {
  DWORD expected = 0;
  if (!impl.owner.compare_exchange_strong(expected, self, std::memory_order_acquire, std::memory_order_relaxed))
    return false;
  impl.recursion = 1;
  return true;
}

void Wait(PalCriticalSectionImpl& impl, DWORD self, DWORD spinCount) {
  // Spin a little before sleeping, as the section's spin count asks.
  for (DWORD spin = 0; spin < spinCount; ++spin)
    if (TryTake(impl, self)) return;
  impl.waiters.fetch_add(1);
  for (;;) {
    DWORD seen = 0;
    if (impl.owner.compare_exchange_strong(seen, self)) break;
    impl.owner.wait(seen);  // returns at once when the owner has changed since
  }
  impl.waiters.fetch_sub(1);
  impl.recursion = 1;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { Initialize(lpCriticalSection, 0); }

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount) {
  Initialize(lpCriticalSection, dwSpinCount & 0x00FFFFFF);
  return TRUE;
}

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD flags) {
  if ((flags & ~kKnownSectionFlags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Initialize(lpCriticalSection, dwSpinCount & 0x00FFFFFF);
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  PalCriticalSectionImpl& impl = *lpCriticalSection->impl;
  const DWORD self = pal::detail::CurrentThreadId();
  // Only this thread makes itself the owner: a nested entry needs no
  // locked instruction.
  if (impl.owner.load(std::memory_order_relaxed) == self) {
    ++impl.recursion;
    return;
  }
  if (TryTake(impl, self)) return;
  Wait(impl, self, lpCriticalSection->SpinCount);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  PalCriticalSectionImpl& impl = *lpCriticalSection->impl;
  const DWORD self = pal::detail::CurrentThreadId();
  if (impl.owner.load(std::memory_order_relaxed) == self) {
    ++impl.recursion;
    return TRUE;
  }
  return TryTake(impl, self) ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  PalCriticalSectionImpl& impl = *lpCriticalSection->impl;
  // Leaving a section this thread does not own would release another
  // thread's lock; it is ignored.
  if (impl.owner.load(std::memory_order_relaxed) != pal::detail::CurrentThreadId()) return;
  if (--impl.recursion > 0) return;
  // Both in one total order with the waiter's count and its attempt: either
  // the waiter sees the section free, or this thread sees the waiter.
  impl.owner.store(0);
  if (impl.waiters.load() != 0) impl.owner.notify_one();
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  std::unique_ptr<PalCriticalSectionImpl> owned(lpCriticalSection->impl);
  lpCriticalSection->impl = nullptr;
}

LONG InterlockedIncrement(LONG volatile* addend) { return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedDecrement(LONG volatile* addend) { return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST); }

LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value) {
  return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;  // the value found, whether or not it was replaced
}

PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange, PVOID comparand) {
  __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
