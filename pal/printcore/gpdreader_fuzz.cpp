// GPD text comes with a driver package, from anyone: any bytes must read as
// a description or be refused with a message, and what reads must hold
// option indices inside its features.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pal/printcore/coredescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  const auto description = pal::printcore::ReadGpdText(
      std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.gpd", error);
  if (!description) {
    if (error.rfind("fuzz.gpd:", 0) != 0) std::abort();  // every refusal names the file and line
    return 0;
  }
  const auto& features = description->Features();
  for (const auto& feature : features)
    if (feature.options.empty() || feature.defaultOption >= feature.options.size()) std::abort();
  for (const auto& combination : description->Forbidden())
    for (const auto& member : combination)
      if (member.feature >= features.size() || member.option >= features[member.feature].options.size()) std::abort();
  return 0;
}
