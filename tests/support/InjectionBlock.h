#pragma once
// An escape block of injection text as a user-interface plug-in sends it
// to the PostScript core; `size` other than the block's own cuts it short
// or pads it with zeros.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pal/printcore/pscript_internal.h"

namespace ottest {

inline std::vector<BYTE> InjectionBlock(WORD point, const std::string& text, int32_t continuation = 0,
                                        WORD counter = 0, DWORD version = pal::printcore::kInjectionVersion,
                                        size_t size = pal::printcore::kInjectionBlockSize) {
  std::vector<BYTE> block(std::max(size, pal::printcore::kInjectionHeadSize), 0);
  std::memcpy(block.data(), &continuation, 4);
  std::memcpy(block.data() + 4, &version, 4);
  std::memcpy(block.data() + 8, &point, 2);
  std::memcpy(block.data() + 10, &counter, 2);
  std::memcpy(block.data() + 12, text.data(), std::min(text.size(), block.size() - 12));
  return block;
}

}  // namespace ottest
