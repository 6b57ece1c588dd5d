#include "mgmt/common/PmcMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

namespace {

// Number of allocations still allowed; negative means no limit.
std::atomic<long> g_allocLimit{-1};

// Every block starts with a header that says how big it is, so that it can
// go back to its free list (or to the heap) from any thread. 16 bytes keep
// the caller's part aligned as malloc's is.
struct alignas(16) BlockHeader {
  size_t capacity;   // bytes usable behind the header
  size_t sizeClass;  // index of the free list, or kLarge
};
static_assert(sizeof(BlockHeader) == 16);

constexpr size_t kGranule = 32;
constexpr size_t kClasses = 16;  // usable sizes up to 16 * 32 - 16 = 496 bytes
constexpr size_t kLarge = ~size_t{0};
constexpr unsigned kMaxCachedPerClass = 256;

constexpr size_t ClassOf(size_t size) { return (size + sizeof(BlockHeader) + kGranule - 1) / kGranule - 1; }
constexpr size_t CapacityOf(size_t sizeClass) { return (sizeClass + 1) * kGranule - sizeof(BlockHeader); }

struct FreeBlock {
  FreeBlock* next;
};

// Per-thread free lists. Constant-initialized and trivially destructible, so
// that using them costs no initialisation check and registers nothing with
// the C++ run-time: a thread_local with a destructor would make the run-time
// call into this library at thread exit, after it may have been unloaded.
// Instead a list that keeps blocks is enrolled in a process-wide roll; a
// thread key empties it when its thread ends, and the library's shutdown
// empties every enrolled list and deletes the key.
struct ThreadCache {
  FreeBlock* heads[kClasses];
  unsigned counts[kClasses];
  ThreadCache* next;  // in the roll
  ThreadCache* prev;
  bool enrolled;
  bool closed;  // its thread is ending: blocks go straight back to the heap
};
// Initial-exec: the library's few bytes of thread-local state sit in the
// static TLS block, so reaching them costs no call.
#if defined(__GNUC__)
#define PMC_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define PMC_FAST_TLS
#endif
thread_local ThreadCache t_cache PMC_FAST_TLS{};

// Set by the library's first shutdown step; from then on pmc_free keeps
// nothing and no list is enrolled.
std::atomic<bool> g_closing{false};

// The roll of lists that keep blocks, and the key that empties a list when
// its thread ends. Plain POSIX objects: nothing here runs a destructor.
pthread_mutex_t g_rollLock = PTHREAD_MUTEX_INITIALIZER;
ThreadCache* g_roll = nullptr;
pthread_key_t g_exitKey;
bool g_exitKeyMade = false;  // under g_rollLock

void Drain(ThreadCache* cache) {
  for (size_t c = 0; c < kClasses; ++c) {
    while (FreeBlock* block = cache->heads[c]) {
      cache->heads[c] = block->next;
      std::free(reinterpret_cast<BlockHeader*>(block) - 1);
    }
    cache->counts[c] = 0;
  }
}

void Unlink(ThreadCache* cache) {
  if (!cache->enrolled) return;
  if (cache->prev != nullptr)
    cache->prev->next = cache->next;
  else
    g_roll = cache->next;
  if (cache->next != nullptr) cache->next->prev = cache->prev;
  cache->next = cache->prev = nullptr;
  cache->enrolled = false;
}

void ThreadEnds(void* value) {
  auto* cache = static_cast<ThreadCache*>(value);
  pthread_mutex_lock(&g_rollLock);
  Unlink(cache);
  cache->closed = true;
  Drain(cache);
  pthread_mutex_unlock(&g_rollLock);
}

// Enrols the calling thread's lists; false when it may keep nothing.
bool Enrol() {
  if (t_cache.closed || g_closing.load(std::memory_order_acquire)) return false;
  bool enrolled = false;
  pthread_mutex_lock(&g_rollLock);
  if (!g_closing.load(std::memory_order_relaxed)) {
    if (!g_exitKeyMade) g_exitKeyMade = pthread_key_create(&g_exitKey, &ThreadEnds) == 0;
    if (g_exitKeyMade && pthread_setspecific(g_exitKey, &t_cache) == 0) {
      t_cache.prev = nullptr;
      t_cache.next = g_roll;
      if (g_roll != nullptr) g_roll->prev = &t_cache;
      g_roll = &t_cache;
      t_cache.enrolled = true;
      enrolled = true;
    }
  }
  pthread_mutex_unlock(&g_rollLock);
  return enrolled;
}

void* Payload(BlockHeader* header) { return header + 1; }
BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooling = false;
#else
constexpr bool kPooling = true;
#endif
#else
constexpr bool kPooling = true;
#endif

void* AllocateBlock(size_t size) {
  // Under the address sanitizer every block is its own exact heap block, so
  // that overruns and late uses of library objects are still caught.
  const size_t sizeClass = kPooling ? ClassOf(size) : kLarge;
  if (sizeClass < kClasses) {
    if (FreeBlock* cached = t_cache.heads[sizeClass]) {
      t_cache.heads[sizeClass] = cached->next;
      --t_cache.counts[sizeClass];
      return cached;
    }
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + CapacityOf(sizeClass)));
    if (header == nullptr) return nullptr;
    header->capacity = CapacityOf(sizeClass);
    header->sizeClass = sizeClass;
    return Payload(header);
  }
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (header == nullptr) return nullptr;
  header->capacity = size;
  header->sizeClass = kLarge;
  return Payload(header);
}

}  // namespace

bool pmc_alloc_permitted() {
  long left = g_allocLimit.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) return false;
    if (g_allocLimit.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  return true;
}

void pmc_set_alloc_limit(long count) { g_allocLimit.store(count < 0 ? -1 : count, std::memory_order_relaxed); }

void* pmc_alloc(size_t size) {
  if (!pmc_alloc_permitted()) return nullptr;
  return AllocateBlock(size == 0 ? 1 : size);
}

void* pmc_realloc(void* block, size_t size) {
  if (block == nullptr) return pmc_alloc(size);
  if (!pmc_alloc_permitted()) return nullptr;
  BlockHeader* header = HeaderOf(block);
  if (size <= header->capacity) return block;
  void* grown = AllocateBlock(size);
  if (grown == nullptr) return nullptr;
  std::memcpy(grown, block, header->capacity);
  pmc_free(block);
  return grown;
}

void pmc_free(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = HeaderOf(block);
  const size_t sizeClass = header->sizeClass;
  if (sizeClass < kClasses && t_cache.counts[sizeClass] < kMaxCachedPerClass &&
      !g_closing.load(std::memory_order_relaxed) && (t_cache.enrolled || Enrol())) {
    auto* free = static_cast<FreeBlock*>(block);
    free->next = t_cache.heads[sizeClass];
    t_cache.heads[sizeClass] = free;
    ++t_cache.counts[sizeClass];
    return;
  }
  std::free(header);
}

void pmc_memory_shutdown() {
  pthread_mutex_lock(&g_rollLock);
  if (!g_closing.exchange(true, std::memory_order_acq_rel)) {
    // No other thread is inside the library now: every list can be emptied
    // from here, and the key must go before the code it would call does.
    while (ThreadCache* cache = g_roll) {
      Unlink(cache);
      Drain(cache);
    }
    if (g_exitKeyMade) pthread_key_delete(g_exitKey);
    g_exitKeyMade = false;
  }
  pthread_mutex_unlock(&g_rollLock);
}

bool pmc_memory_closing() { return g_closing.load(std::memory_order_acquire); }

// The first of the library's shutdown steps: it runs before the destructors
// of the library's static objects, whose frees must not enrol a list again.
__attribute__((destructor)) static void pmc_memory_unload() { pmc_memory_shutdown(); }
