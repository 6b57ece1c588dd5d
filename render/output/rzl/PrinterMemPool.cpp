/*
 * Divides a range of addresses among glyph blocks, keeping only the bookkeeping and touching no
 * memory behind the addresses. The blocks cover the pool from 0 to its size without gaps or
 * overlaps, and their list order is their age: least recently used at the front, most recently
 * used at the back. PmemLookup moves a hit to the back; PmemAlloc takes space from the front, even
 * from blocks that hold glyphs, whose keys are then lost. A caller must therefore look a glyph up
 * again before relying on an address it got earlier.
 */
#include "render/output/rzl/PrinterMemPool.h"

#include <new>

namespace Otrender {
namespace {

using Iter = std::list<PmemBlock>::iterator;

// Rounds up to whole units, with one unit as the least, so size 0 still takes one and a unit plus
// one byte takes two. The sum is 64-bit so that sizes near the 32-bit limit do not wrap.
uint64_t Need(uint32_t size) {
  const uint64_t units = (uint64_t{size} + kPmemUnit - 1) / kPmemUnit;
  return (units ? units : 1) * kPmemUnit;
}

void ClearKeys(PmemBlock& block) {
  block.fontKey = 0;
  block.glyphKey = 0;
  block.kindKey = 0;
}

// The first block from the least recently used end that holds `need` bytes.
Iter FirstFit(PrinterMemPool& pool, uint64_t need) {
  for (Iter it = pool.blocks.begin(); it != pool.blocks.end(); ++it)
    if (it->size >= need) return it;
  return pool.blocks.end();
}

// The first block, from the least recently used end, that lies right before
// or right after the range [start, start + size) and is not `except`.
Iter Neighbour(PrinterMemPool& pool, uint64_t start, uint64_t size, Iter except) {
  for (Iter it = pool.blocks.begin(); it != pool.blocks.end(); ++it)
    if (it != except && (it->address == start + size || it->address + it->size == start)) return it;
  return pool.blocks.end();
}

}  // namespace

int PmemCreate(std::unique_ptr<PrinterMemPool>& pool, uint32_t size) {
  auto made = std::unique_ptr<PrinterMemPool>(new (std::nothrow) PrinterMemPool);
  if (!made) return kPmemNoMemory;
  // Rounded down to whole units. A size below one unit leaves a pool of 0, from which every
  // allocation is refused.
  made->size = size / kPmemUnit * kPmemUnit;
  made->blocks.push_back(PmemBlock{0, made->size, 0, 0, 0});
  pool = std::move(made);
  return kPmemOk;
}

int PmemDestroy(std::unique_ptr<PrinterMemPool>& pool) {
  if (!pool) return kPmemNoRoom;
  pool.reset();
  return kPmemOk;
}

int PmemLookup(PrinterMemPool* pool, uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey, uint64_t* address) {
  // Free blocks carry cleared keys: no glyph is found by them.
  if (!pool || !address || (!glyphKey && !fontKey && !kindKey)) return kPmemNoRoom;
  for (auto it = pool->blocks.rbegin(); it != pool->blocks.rend(); ++it) {
    if (it->glyphKey != glyphKey || it->fontKey != fontKey || it->kindKey != kindKey) continue;
    *address = it->address;
    // A reverse iterator's base points one element further on, hence the step back. The splice
    // relinks the node without copying it.
    pool->blocks.splice(pool->blocks.end(), pool->blocks, std::prev(it.base()));
    return kPmemOk;
  }
  return kPmemNoRoom;
}

int PmemFind(uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey, uint64_t* address, uint32_t size, int allocate,
             PrinterMemPool* pool) {
  // Without `allocate` the rest is a trial run: it works out the address PmemAlloc would give and
  // changes nothing, so it must follow the same choices.
  if (allocate) return PmemAlloc(pool, address, glyphKey, fontKey, kindKey, size);
  if (!pool || !address || pool->blocks.empty()) return kPmemNoRoom;
  const uint64_t need = Need(size);
  // Even a request for exactly the whole pool is refused.
  if (need >= pool->size) return kPmemNoRoom;
  if (const Iter fit = FirstFit(*pool, need); fit != pool->blocks.end()) {
    *address = fit->address + fit->size - need;
    return kPmemOk;
  }
  // Grow a range from the least recently used block by its neighbours.
  const Iter first = pool->blocks.begin();
  uint64_t start = first->address;
  uint64_t length = first->size;
  std::list<Iter> used{first};
  // Counted in units: a first block at 4 of length 2 with a need of 5 takes a neighbour at 6 of
  // length 3, giving length 5 and start 4. A neighbour below would lower the start instead. `used`
  // stops a block from being counted twice, as nothing is merged here.
  while (length < need) {
    Iter next = pool->blocks.end();
    for (Iter it = pool->blocks.begin(); it != pool->blocks.end(); ++it) {
      bool taken = false;
      for (const Iter& u : used) taken = taken || u == it;
      if (!taken && (it->address == start + length || it->address + it->size == start)) {
        next = it;
        break;
      }
    }
    if (next == pool->blocks.end()) return kPmemNoRoom;
    start = next->address < start ? next->address : start;
    length += next->size;
    used.push_back(next);
  }
  *address = start;
  return kPmemOk;
}

int PmemAlloc(PrinterMemPool* pool, uint64_t* address, uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey,
              uint32_t size) {
  if (!pool || !address || pool->blocks.empty()) return kPmemNoRoom;
  const uint64_t need = Need(size);
  if (need >= pool->size) return kPmemNoRoom;
  auto& blocks = pool->blocks;
  if (const Iter fit = FirstFit(*pool, need); fit != blocks.end()) {
    if (fit->size == need) {
      blocks.splice(blocks.end(), blocks, fit);
    } else {
      // The lower part stays free; the block is the top end.
      PmemBlock top{fit->address + fit->size - need, static_cast<uint32_t>(need), 0, 0, 0};
      fit->size -= static_cast<uint32_t>(need);
      ClearKeys(*fit);
      blocks.splice(blocks.begin(), blocks, fit);
      try {
        blocks.push_back(top);
      } catch (const std::bad_alloc&) {
        // Gives the cut-off part back, so the blocks still cover the whole pool.
        fit->size += static_cast<uint32_t>(need);
        return kPmemNoMemory;
      }
    }
  } else {
    for (;;) {
      const Iter first = blocks.begin();
      // The oldest block grows by one adjoining block per pass. Each pass removes a block from the
      // list, so the loop ends.
      const Iter other = Neighbour(*pool, first->address, first->size, first);
      if (other == blocks.end()) return kPmemNoRoom;
      first->address = other->address < first->address ? other->address : first->address;
      first->size += other->size;
      ClearKeys(*first);
      blocks.erase(other);
      if (first->size < need) continue;
      if (first->size > need) {
        // The surplus is cut from the top and the block keeps the low end, unlike the split above.
        // It is listed before the block shrinks, so a failed insertion leaves no gap in the
        // coverage.
        PmemBlock rest{first->address + need, static_cast<uint32_t>(first->size - need), 0, 0, 0};
        try {
          blocks.push_front(rest);
        } catch (const std::bad_alloc&) {
          return kPmemNoMemory;
        }
        first->size = static_cast<uint32_t>(need);
      }
      blocks.splice(blocks.end(), blocks, first);
      break;
    }
  }
  // Each path above has left the chosen block at the back, the most recently used place.
  PmemBlock& block = blocks.back();
  block.glyphKey = glyphKey;
  block.fontKey = fontKey;
  block.kindKey = kindKey;
  *address = block.address;
  return kPmemOk;
}

}  // namespace Otrender
