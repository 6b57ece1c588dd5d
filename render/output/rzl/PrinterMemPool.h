#pragma once
// The writer's model of the printer's glyph memory: blocks of 64-byte units
// that together cover the pool, kept in order of use. Free space is held in
// blocks with cleared keys; a block is reused from the least recently used end.

#include <cstdint>
#include <list>
#include <memory>

namespace Otrender {

// Pool results.
constexpr int kPmemOk = 0;
constexpr int kPmemNoMemory = 2;
constexpr int kPmemNoRoom = 4;

constexpr uint32_t kPmemUnit = 64;

// A glyph is kept under its whole character (a code point, however many
// UTF-16 units it takes) and its font's whole unique id: a narrower key
// would give a character outside the basic plane the glyph of another one.
struct PmemBlock {
  uint64_t address = 0;
  uint32_t size = 0;
  uint32_t fontKey = 0;
  uint32_t glyphKey = 0;
  uint8_t kindKey = 0;
};

struct PrinterMemPool {
  uint32_t size = 0;              // a multiple of 64
  std::list<PmemBlock> blocks;    // front: least recently used; back: most recent
};

int PmemCreate(std::unique_ptr<PrinterMemPool>& pool, uint32_t size);
int PmemDestroy(std::unique_ptr<PrinterMemPool>& pool);
// A glyph held by the pool: its address, and the block becomes the most recent.
int PmemLookup(PrinterMemPool* pool, uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey, uint64_t* address);
// With allocate 0 the address the next allocation of `size` bytes will get,
// the pool unchanged; with allocate 1 that allocation (PmemAlloc).
int PmemFind(uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey, uint64_t* address, uint32_t size, int allocate,
             PrinterMemPool* pool);
int PmemAlloc(PrinterMemPool* pool, uint64_t* address, uint32_t glyphKey, uint32_t fontKey, uint8_t kindKey,
              uint32_t size);

}  // namespace Otrender
