// LocalAlloc and GlobalAlloc: one block table for both, as on Win32 where
// the two families are the same allocator. Every block is registered, so a
// handle or pointer that names no block is refused instead of freeing
// foreign memory.

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

#include "pal/base/immortal.h"
#include "pal/kernel32/memlimit.h"
#include <winbase.h>

namespace {

// Moveable handles are numbers that are never valid pointers: they start in
// the first (unmapped) page range and step by 8, so they never collide with a
// fixed block's address.
constexpr ULONG_PTR kFirstMoveableHandle = 0x10000;

struct Block {
  std::unique_ptr<std::byte[]> data;
  SIZE_T size = 0;
  bool moveable = false;
  DWORD lockCount = 0;
};

struct BlockTable {
  std::mutex lock;
  std::unordered_map<ULONG_PTR, Block> blocks;  // by handle (the pointer itself for fixed blocks)
  ULONG_PTR nextMoveable = kFirstMoveableHandle;
};

BlockTable& Table() {
  static pal::detail::Immortal<BlockTable> table;
  return table.Get();
}

ULONG_PTR Key(HANDLE h) { return reinterpret_cast<ULONG_PTR>(h); }

HANDLE Allocate(UINT flags, SIZE_T bytes) {
  if (bytes > pal::detail::LargestBlock()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  Block block;
  block.size = bytes;
  block.moveable = (flags & LMEM_MOVEABLE) != 0;
  // A moveable block of zero bytes is a discarded block: it has no memory.
  if (!(block.moveable && bytes == 0)) {
    try {
      block.data = std::make_unique_for_overwrite<std::byte[]>(bytes == 0 ? 1 : bytes);
    } catch (const std::bad_alloc&) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (flags & LMEM_ZEROINIT) std::memset(block.data.get(), 0, bytes);
  }
  auto& table = Table();
  std::lock_guard guard(table.lock);
  ULONG_PTR key;
  if (block.moveable) {
    key = table.nextMoveable;
    table.nextMoveable += 8;
  } else {
    key = reinterpret_cast<ULONG_PTR>(block.data.get());
  }
  table.blocks.emplace(key, std::move(block));
  return reinterpret_cast<HANDLE>(key);
}

HANDLE Free(HANDLE h) {
  if (!h) return nullptr;
  auto& table = Table();
  std::lock_guard guard(table.lock);
  if (table.blocks.erase(Key(h)) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return h;
  }
  return nullptr;
}

SIZE_T Size(HANDLE h) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.blocks.find(Key(h));
  if (it == table.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return it->second.size;
}

}  // namespace

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Allocate(uFlags, uBytes); }
HLOCAL LocalFree(HLOCAL hMem) { return Free(hMem); }
SIZE_T LocalSize(HLOCAL hMem) { return Size(hMem); }

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Allocate(uFlags, dwBytes); }
HGLOBAL GlobalFree(HGLOBAL hMem) { return Free(hMem); }
SIZE_T GlobalSize(HGLOBAL hMem) { return Size(hMem); }

LPVOID GlobalLock(HGLOBAL hMem) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.blocks.find(Key(hMem));
  if (it == table.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Block& block = it->second;
  if (!block.moveable) return block.data.get();
  if (!block.data) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  ++block.lockCount;
  return block.data.get();
}

BOOL GlobalUnlock(HGLOBAL hMem) {
  auto& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.blocks.find(Key(hMem));
  if (it == table.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Block& block = it->second;
  // A fixed block counts as always locked.
  if (!block.moveable) return TRUE;
  if (block.lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block.lockCount > 0) return TRUE;
  SetLastError(NO_ERROR);
  return FALSE;
}
