#include "mgmt/common/PmcMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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
// that using them costs no initialisation check; a separate guard empties
// them when the thread ends, after which blocks go straight back to the heap.
struct ThreadCache {
  FreeBlock* heads[kClasses];
  unsigned counts[kClasses];
  bool closed;
};
// Initial-exec: the library's few bytes of thread-local state sit in the
// static TLS block, so reaching them costs no call.
#if defined(__GNUC__)
#define PMC_FAST_TLS __attribute__((tls_model("initial-exec")))
#else
#define PMC_FAST_TLS
#endif
thread_local ThreadCache t_cache PMC_FAST_TLS{};

struct ThreadCacheGuard {
  bool armed = false;
  ~ThreadCacheGuard() {
    for (size_t c = 0; c < kClasses; ++c) {
      while (FreeBlock* block = t_cache.heads[c]) {
        t_cache.heads[c] = block->next;
        std::free(reinterpret_cast<BlockHeader*>(block) - 1);
      }
      t_cache.counts[c] = 0;
    }
    t_cache.closed = true;
  }
};
thread_local ThreadCacheGuard t_guard PMC_FAST_TLS;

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
  if (sizeClass < kClasses && !t_cache.closed && t_cache.counts[sizeClass] < kMaxCachedPerClass) {
    // The first block a list keeps makes sure the lists are emptied when the
    // thread ends (touching the guard registers its clean-up).
    if (t_cache.counts[sizeClass] == 0 && !t_guard.armed) t_guard.armed = true;
    auto* free = static_cast<FreeBlock*>(block);
    free->next = t_cache.heads[sizeClass];
    t_cache.heads[sizeClass] = free;
    ++t_cache.counts[sizeClass];
    return;
  }
  std::free(header);
}
