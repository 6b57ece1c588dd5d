// Any value decodes to a list that ends in one end entry, or to nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pf/ddm/SpecialPages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Otpf::SpecialPageEntryList list;
  const size_t count = Otpf::DecodeSpecialPagesRecords(list, data, size);
  if (list.entries.empty()) {
    if (count != 0) std::abort();
    return 0;
  }
  if (list.entries.size() != count + 1 || list.entries.back().type != Otpf::kSpecialPageEnd) std::abort();
  for (size_t i = 0; i < count; ++i)
    if (list.entries[i].type < 1 || list.entries[i].type > 4) std::abort();
  return 0;
}
