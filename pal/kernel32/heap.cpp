// Private heaps: each heap owns its blocks, so HeapDestroy releases everything
// it handed out. Heap handles and block pointers are looked up, never
// trusted: a stale heap handle or a foreign pointer is refused.

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "pal/base/immortal.h"
#include "pal/kernel32/memlimit.h"
#include <winbase.h>

namespace {

// The largest block that a heap with a maximum size can hand out.
constexpr SIZE_T kLargestFixedHeapBlock = 0x7FFF8;
constexpr SIZE_T kPageSize = 4096;

constexpr DWORD kCreateOptions = HEAP_NO_SERIALIZE | HEAP_GENERATE_EXCEPTIONS | HEAP_CREATE_ENABLE_EXECUTE;

struct HeapBlock {
  std::unique_ptr<std::byte[]> data;
  SIZE_T size = 0;
  SIZE_T capacity = 0;
};

class Heap {
 public:
  explicit Heap(SIZE_T maximum) : m_maximum(maximum) {}

  void* Allocate(SIZE_T bytes, bool zero) {
    std::lock_guard guard(m_lock);
    if (!Fits(bytes, 0)) return nullptr;
    HeapBlock block;
    if (!Make(block, bytes)) return nullptr;
    if (zero) std::memset(block.data.get(), 0, bytes);
    void* pointer = block.data.get();
    m_used += block.capacity;
    m_blocks.emplace(pointer, std::move(block));
    return pointer;
  }

  // ERROR_SUCCESS, or the reason: ERROR_INVALID_PARAMETER for a pointer of
  // another heap, ERROR_NOT_ENOUGH_MEMORY.
  DWORD Reallocate(void* pointer, SIZE_T bytes, DWORD flags, void*& result) {
    std::lock_guard guard(m_lock);
    const auto it = m_blocks.find(pointer);
    if (it == m_blocks.end()) return ERROR_INVALID_PARAMETER;
    HeapBlock& block = it->second;
    const bool zero = (flags & HEAP_ZERO_MEMORY) != 0;
    if (bytes <= block.capacity) {
      if (zero && bytes > block.size) std::memset(block.data.get() + block.size, 0, bytes - block.size);
      block.size = bytes;
      result = pointer;
      return ERROR_SUCCESS;
    }
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) return ERROR_NOT_ENOUGH_MEMORY;
    if (!Fits(bytes, block.capacity)) return ERROR_NOT_ENOUGH_MEMORY;
    HeapBlock grown;
    if (!Make(grown, bytes)) return ERROR_NOT_ENOUGH_MEMORY;
    std::memcpy(grown.data.get(), block.data.get(), block.size);
    if (zero) std::memset(grown.data.get() + block.size, 0, bytes - block.size);
    m_used = m_used - block.capacity + grown.capacity;
    m_blocks.erase(it);
    result = grown.data.get();
    m_blocks.emplace(result, std::move(grown));
    return ERROR_SUCCESS;
  }

  bool Free(void* pointer) {
    std::lock_guard guard(m_lock);
    const auto it = m_blocks.find(pointer);
    if (it == m_blocks.end()) return false;
    m_used -= it->second.capacity;
    m_blocks.erase(it);
    return true;
  }

  bool Size(const void* pointer, SIZE_T& size) {
    std::lock_guard guard(m_lock);
    const auto it = m_blocks.find(const_cast<void*>(pointer));
    if (it == m_blocks.end()) return false;
    size = it->second.size;
    return true;
  }

 private:
  // Whether `bytes` more (replacing a block of `replacing` bytes) stay within
  // the heap's maximum.
  bool Fits(SIZE_T bytes, SIZE_T replacing) const {
    if (bytes > pal::detail::LargestBlock()) return false;
    if (m_maximum == 0) return true;
    return bytes <= kLargestFixedHeapBlock && m_used - replacing + bytes <= m_maximum;
  }

  static bool Make(HeapBlock& block, SIZE_T bytes) {
    try {
      block.data = std::make_unique_for_overwrite<std::byte[]>(bytes == 0 ? 1 : bytes);
    } catch (const std::bad_alloc&) {
      return false;
    }
    block.size = bytes;
    block.capacity = bytes;
    return true;
  }

  std::mutex m_lock;
  SIZE_T m_maximum;
  SIZE_T m_used = 0;
  std::unordered_map<void*, HeapBlock> m_blocks;
};

// Heap handles are numbers handed out once, never addresses: a destroyed
// heap's handle stays invalid even when a new heap reuses its memory.
constexpr ULONG_PTR kFirstHeapHandle = 0x30000;
constexpr ULONG_PTR kHeapHandleStep = 0x10;

struct HeapRegistry {
  std::mutex lock;
  std::unordered_map<HANDLE, std::shared_ptr<Heap>> heaps;
  HANDLE processHeap = nullptr;
  ULONG_PTR nextHandle = kFirstHeapHandle;

  HANDLE Add(std::shared_ptr<Heap> heap) {
    HANDLE handle = reinterpret_cast<HANDLE>(nextHandle);
    nextHandle += kHeapHandleStep;
    heaps.emplace(handle, std::move(heap));
    return handle;
  }
};

HeapRegistry& Registry() {
  static pal::detail::Immortal<HeapRegistry> registry;
  return registry.Get();
}

HANDLE Register(std::shared_ptr<Heap> heap) {
  auto& registry = Registry();
  std::lock_guard guard(registry.lock);
  return registry.Add(std::move(heap));
}

// The heap behind a handle, kept alive for the call even if another thread
// destroys it meanwhile.
std::shared_ptr<Heap> Find(HANDLE hHeap) {
  auto& registry = Registry();
  std::lock_guard guard(registry.lock);
  const auto it = registry.heaps.find(hHeap);
  return it == registry.heaps.end() ? nullptr : it->second;
}

SIZE_T RoundUpToPage(SIZE_T bytes) { return (bytes + kPageSize - 1) / kPageSize * kPageSize; }

}  // namespace

HANDLE HeapCreate(DWORD flOptions, SIZE_T dwInitialSize, SIZE_T dwMaximumSize) {
  if ((flOptions & ~kCreateOptions) != 0 || (dwMaximumSize != 0 && dwInitialSize > dwMaximumSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Register(std::make_shared<Heap>(dwMaximumSize ? RoundUpToPage(dwMaximumSize) : 0));
}

HANDLE GetProcessHeap() {
  auto& registry = Registry();
  std::lock_guard guard(registry.lock);
  if (!registry.processHeap) registry.processHeap = registry.Add(std::make_shared<Heap>(0));
  return registry.processHeap;
}

BOOL HeapDestroy(HANDLE hHeap) {
  std::shared_ptr<Heap> heap;
  {
    auto& registry = Registry();
    std::lock_guard guard(registry.lock);
    const auto it = registry.heaps.find(hHeap);
    // The process heap lives as long as the process.
    if (it == registry.heaps.end() || hHeap == registry.processHeap) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    heap = std::move(it->second);
    registry.heaps.erase(it);
  }
  // The blocks go with the last reference, outside the registry lock.
  return TRUE;
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  const auto heap = Find(hHeap);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* pointer = heap->Allocate(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
  if (!pointer) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return pointer;
}

LPVOID HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  const auto heap = Find(hHeap);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (!lpMem) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* result = nullptr;
  if (const DWORD error = heap->Reallocate(lpMem, dwBytes, dwFlags, result); error != ERROR_SUCCESS) {
    SetLastError(error);
    return nullptr;
  }
  return result;
}

BOOL HeapFree(HANDLE hHeap, DWORD /*dwFlags*/, LPVOID lpMem) {
  const auto heap = Find(hHeap);
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpMem) return TRUE;
  if (!heap->Free(lpMem)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

SIZE_T HeapSize(HANDLE hHeap, DWORD /*dwFlags*/, LPCVOID lpMem) {
  const auto heap = Find(hHeap);
  SIZE_T size = 0;
  if (!heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<SIZE_T>(-1);
  }
  if (!lpMem || !heap->Size(lpMem, size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<SIZE_T>(-1);
  }
  return size;
}
