#pragma once
// Devmode emulation: rules by which a site makes the public devmode look like
// that of another driver (which dmFields bits are reported, which numbers
// stand in dmCollate, dmDefaultSource and dmMediaType). The rules come from
// the section "DME,1" of the driver's pre-configuration (".cfg") file; lines
// read "<field>.<key or value name>=<number>".

#include <memory>
#include <utility>
#include <vector>

#include <windows.h>

namespace Otpf {

// The emulated fields in table order.
enum DmeFieldIndex : WORD {
  kDmeFields = 0,
  kDmeCollate = 1,
  kDmeResolution = 2,
  kDmeBin = 3,
  kDmeMedia = 4,
  kDmeColor = 5,
};
inline constexpr WORD kDmeFieldCount = 6;

// One device value and the Windows value that stands for it.
struct DmeItem {
  DWORD deviceValue;
  DWORD windowsValue;
  BYTE differs;  // 1 when the two values differ
};
static_assert(sizeof(DmeItem) == 12);

struct DmeFieldEntry {
  WORD fieldId = 0;
  bool configured = false;  // a key or value name of the field was read
  SHORT merge = -1;
  SHORT defaultValue = -1;
  SHORT mode = -1;
  SHORT windowsValue = -1;
  std::vector<DmeItem> items;  // at most 0xFFFF
};

struct DevmodeEmulationConfig {
  DWORD present = 0;  // 1 when the section exists
  BYTE formdbMode = 0;
  WORD fieldCount = kDmeFieldCount;
  DmeFieldEntry fields[kDmeFieldCount];
};

void FreeDevmodeEmulationConfig(DevmodeEmulationConfig* table);

struct DevmodeEmulationConfigDeleter {
  void operator()(DevmodeEmulationConfig* table) const { FreeDevmodeEmulationConfig(table); }
};
using DevmodeEmulationConfigPtr = std::unique_ptr<DevmodeEmulationConfig, DevmodeEmulationConfigDeleter>;

// The table of the ".cfg" file at `path`: the built-in rules, changed by the
// section "DME,1" when it exists. Null for a null path, a missing file or
// exhausted memory.
DevmodeEmulationConfigPtr LoadDevmodeEmulationConfig(LPCWSTR path);
// The built-in rules changed by a section's lines (each zero-terminated, the
// list ended by a second zero, `length` characters at most, as the profile
// reader hands them out); the present flag is left 0. Null when memory runs
// out.
DevmodeEmulationConfigPtr ParseDevmodeEmulationSection(const WCHAR* lines, size_t length);

// The device value for a Windows value: the first item with that Windows
// value that differs, else the first with it, else the entry's nonzero
// default, else the value itself.
DWORD MapDmeValue(const DmeFieldEntry& entry, DWORD windowsValue);
// The merge value of collate, resolution, bin or media (index 1 to 4);
// false for another index or a null table.
bool GetDmeMergeValue(const DevmodeEmulationConfig* table, WORD fieldIndex, SHORT* merge);
// dmCollate, dmDefaultSource and dmMediaType replaced by their device
// values; false for a null argument or a devmode whose dmSize does not
// reach dmMediaType.
bool MapDmeDevmodeValues(const DevmodeEmulationConfig* table, DEVMODEW* devmode);
// The dmFields that the rules make of `fields` and the (mapped) collate
// value; false for a null table.
bool ApplyDevmodeEmulation(const DevmodeEmulationConfig* table, DWORD fields, LONG collate, DWORD* result);
// The (device value, Windows value) pairs of the bin items that differ.
std::vector<std::pair<DWORD, DWORD>> GetDmeRemappedBins(const DevmodeEmulationConfig* table);

}  // namespace Otpf
