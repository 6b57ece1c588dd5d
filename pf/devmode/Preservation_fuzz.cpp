// Feature data caches and older layout records are read back from printer
// data that anyone with rights on the printer may have changed: whatever the
// bytes, a layout is either refused or trusted only with every slot inside
// its data size and none overlapping.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "pf/devmode/Preservation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<BYTE> bytes(data, data + size);
  std::vector<Otpf::FeatureSlotDescriptor> descriptors;
  DWORD dataSize = 0;
  if (!Otpf::ParseCacheValue(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, descriptors, &dataSize)) {
    if (!descriptors.empty()) std::abort();
    return 0;
  }
  std::vector<std::pair<DWORD, DWORD>> spans;
  for (const Otpf::FeatureSlotDescriptor& d : descriptors) {
    if (d.DataType() > Otpf::kDataStr || d.End() > dataSize) std::abort();
    if (d.SlotSize() > 0) spans.emplace_back(d.offset, d.End());
  }
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) std::abort();
  return 0;
}
