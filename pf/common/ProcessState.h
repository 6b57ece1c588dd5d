#pragma once
// The framework's process-wide caches and tables live in the module that
// links the framework in (each plug-in module has its own copy). They are
// kept past static destruction, since objects torn down at exit may still
// use them, so a module that is freed before the process ends hands them
// back at its detach: otherwise its image goes and their memory stays,
// unreachable, for every load of the module.

#include <atomic>
#include <mutex>
#include <type_traits>

namespace Otpf {

// Called by a piece of process-wide state when it is made: `release(owner)`
// frees it, after which it is made afresh on next use. The same pair is
// registered once until the next release.
void RegisterProcessStateRelease(void (*release)(void* owner), void* owner);

// Frees every piece registered, last made first. Only when nothing of the
// framework runs any more: the module's detach after its last object went.
void ReleaseProcessState();

// One piece of such state, in static storage: made on first use, never
// destroyed by static destruction (nothing of it has a destructor), freed
// by ReleaseProcessState.
template <class T>
class CProcessWide {
 public:
  constexpr CProcessWide() = default;

  T& Get() {
    if (T* object = m_object.load(std::memory_order_acquire)) return *object;
    std::lock_guard guard(m_lock);
    T* object = m_object.load(std::memory_order_relaxed);
    if (object == nullptr) {
      object = new T();
      m_object.store(object, std::memory_order_release);
      RegisterProcessStateRelease(&CProcessWide::Release, this);
    }
    return *object;
  }
  // The object when it is made; null otherwise (nothing is made).
  T* Find() const { return m_object.load(std::memory_order_acquire); }

 private:
  static void Release(void* owner) {
    auto* self = static_cast<CProcessWide*>(owner);
    T* object = nullptr;
    {
      std::lock_guard guard(self->m_lock);
      object = self->m_object.exchange(nullptr);
    }
    delete object;
  }

  std::mutex m_lock;
  std::atomic<T*> m_object{nullptr};
};
static_assert(std::is_trivially_destructible_v<CProcessWide<int>>);

}  // namespace Otpf
