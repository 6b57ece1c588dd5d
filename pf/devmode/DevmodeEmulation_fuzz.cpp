// The "DME,1" section of a pre-configuration file is a site's text: whatever
// its lines, the reader builds a table whose items stay within their bound,
// and the table's rules apply to any devmode values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pf/devmode/DevmodeEmulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Lines as the profile reader hands them out: each ends with a zero; the
  // input's line feeds end lines too.
  std::vector<WCHAR> lines;
  for (size_t i = 0; i < size; ++i) lines.push_back(data[i] == '\n' ? 0 : static_cast<WCHAR>(data[i]));
  lines.push_back(0);
  lines.push_back(0);
  const Otpf::DevmodeEmulationConfigPtr table = Otpf::ParseDevmodeEmulationSection(lines.data(), lines.size());
  if (table == nullptr) return 0;
  for (const Otpf::DmeFieldEntry& entry : table->fields) {
    if (entry.items.size() > 0xFFFF) std::abort();
    for (const Otpf::DmeItem& item : entry.items) {
      if (item.differs != (item.deviceValue != item.windowsValue ? 1 : 0)) std::abort();
      (void)Otpf::MapDmeValue(entry, item.windowsValue);
    }
  }
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmCollate = size > 0 ? static_cast<SHORT>(data[0]) : 0;
  devmode.dmDefaultSource = size > 1 ? static_cast<SHORT>(data[1]) : 0;
  devmode.dmMediaType = size > 2 ? data[2] : 0;
  if (!Otpf::MapDmeDevmodeValues(table.get(), &devmode)) std::abort();
  DWORD fields = 0;
  if (!Otpf::ApplyDevmodeEmulation(table.get(), 0xFFFFFFFF, devmode.dmCollate, &fields)) std::abort();
  for (const auto& [device, windows] : Otpf::GetDmeRemappedBins(table.get()))
    if (device == windows) std::abort();
  return 0;
}
