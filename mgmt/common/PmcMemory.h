#pragma once
// The management library's object allocator. Every block that the library's
// strings, byte strings, message buffers and value buffers own, and every
// heap object its factories make, comes from here: small blocks are kept on
// per-thread free lists, so that decoding an answer, which makes and drops a
// few objects per binding, costs no trip through the heap's slow paths. A
// block is freed with pmc_free on any thread.
//
// A test can make allocation fail at a chosen moment (pmc_set_alloc_limit)
// and watch each operation report -3 and keep its old state.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

void* pmc_alloc(size_t size);
// Grows (or keeps) a block; the old block stays valid when this fails.
void* pmc_realloc(void* block, size_t size);
void pmc_free(void* block);

// True when one more allocation may succeed (counts it against the limit).
bool pmc_alloc_permitted();

// Empties every thread's free lists and keeps none from then on. It runs by
// itself as the library's first shutdown step, so that no free made while
// the library's static objects are destroyed leaves anything for the C
// run-time to call into once the library is unmapped.
void pmc_memory_shutdown();
bool pmc_memory_closing();

// Testing aid: after `count` further allocations every allocation fails, until
// a negative count lifts the limit again. The limit is process-wide.
void pmc_set_alloc_limit(long count);

// Base of the library's heap objects: they live in blocks of pmc_alloc.
class CPmcHeapObject {
 public:
  static void* operator new(size_t size) {
    void* block = pmc_alloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  static void* operator new(size_t size, const std::nothrow_t&) noexcept { return pmc_alloc(size); }
  static void operator delete(void* block) noexcept { pmc_free(block); }
  static void operator delete(void* block, const std::nothrow_t&) noexcept { pmc_free(block); }
};

// Makes a library object; null when memory is short (or the limit is hit).
template <class T, class... Args>
T* pmc_new(Args&&... args) {
  static_assert(std::is_base_of_v<CPmcHeapObject, T>, "library objects live in the library's blocks");
  // Default-initialised: the classes initialise their members themselves, and
  // clearing whole objects first would be wasted work.
  if constexpr (sizeof...(Args) == 0)
    return new (std::nothrow) T;
  else
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

// Makes a library object and has `fill` give it its contents (a clone's copy,
// a parse): the object, or null with the object released when memory is short
// (-3) or `fill` answers a non-zero code. `*err`, when given, gets the code.
template <class T, class Fill, class... Args>
T* pmc_new_filled(int* err, Fill&& fill, Args&&... args) {
  T* object = pmc_new<T>(std::forward<Args>(args)...);
  int rc = object == nullptr ? -3 : fill(object);
  if (rc != 0 && object != nullptr) {
    object->release();
    object = nullptr;
  }
  if (err != nullptr) *err = rc;
  return object;
}
