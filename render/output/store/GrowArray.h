#pragma once
// A block of fixed-size entries that grows by a fixed step: the page store's
// index and page-information arrays.

#include <windows.h>

#include <cstdint>
#include <memory>

namespace Otrender {

struct GrowArray {
  uint16_t capacity = 0;    // entries the block holds
  uint16_t entrySize = 0;   // bytes per entry
  uint16_t growthStep = 0;  // entries added by each growth, also the first capacity
  std::unique_ptr<BYTE[]> block;  // zero-filled, capacity x entry size bytes
};

// A zeroed block of `growthStep` entries; -1 for a zero step or entry size.
int GrowArrayInit(GrowArray& array, uint16_t entrySize, uint16_t growthStep);
// Adds one step of zeroed entries behind the old ones; -1 beyond 65,535
// entries or without memory, the array unchanged.
int GrowArrayGrow(GrowArray& array);
void GrowArrayFree(GrowArray& array);
// Entry `index`, or null beyond the capacity.
BYTE* GrowArrayEntry(GrowArray& array, uint32_t index);

}  // namespace Otrender
