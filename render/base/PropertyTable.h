#pragma once
// The property ids of the engine and their built-in defaults: value types,
// the thirteen id ranges of the table with one entry per defined id, the
// rules that make some ids unavailable, the property cache's initial image,
// and the default value blocks (two devmodes, the device settings, two job
// settings blocks). Property ids are device-data item ids: the device model
// answers them first, these tables answer the rest.

#include <array>
#include <cstddef>

#include <windows.h>

#include "render/base/EnginePdev.h"

namespace Otrender {

// Value types a property is stored and reported as.
enum PropType : WORD {
  kPropNumber = 1,   // 32-bit; also the one-bit flag ids
  kPropShort = 2,    // signed 16-bit
  kPropWord = 3,     // unsigned 16-bit
  kPropLong = 4,     // 32-bit
  kPropDword = 5,    // unsigned 32-bit
  kPropText = 6,     // wide text; the value is a pointer to it
  kPropFloat = 7,    // no property id has it
  kPropByte = 8,     // unsigned 8-bit
  kPropRecord = 9,   // 92-byte record; never returned
  kPropField = 10,   // a number inside a record
};

// The width of a value of the type in bytes; 0 for no type.
constexpr DWORD PropTypeWidth(WORD type) {
  switch (type) {
    case 1: case 4: case 5: case 7: case 10: return 4;
    case 2: case 3: return 2;
    case 8: return 1;
    case 6: case 9: return 8;
    default: return 0;
  }
}

// Result codes of the store.
inline constexpr int kPropOk = 0;
inline constexpr int kPropNoValue = 0x10;

struct PropDef {
  WORD id;
  WORD type;          // storage type
  WORD reportedType;  // 0: the storage type
  WORD offset;        // inside the value block of the range's group
  WORD size;          // types 6 and 9: buffer bytes with the terminator, or the record size
};

// Value-block groups.
inline constexpr BYTE kGroupDevmode = 0;
inline constexpr BYTE kGroupDevice = 1;
inline constexpr BYTE kGroupJob = 2;

struct PropRange {
  BYTE group;
  WORD low;
  WORD high;
  const PropDef* defs;  // ended by an entry with id 0
};

inline constexpr size_t kPropRangeCount = 13;
// The ranges in search order.
extern const std::array<PropRange, kPropRangeCount> kPropIdTable;

// The ranges of one-bit flag ids: each 32 ids share a 32-bit word.
struct PropFlagRange {
  WORD low;
  WORD high;
};
inline constexpr PropFlagRange kPropFlagRanges[] = {{1281, 1376}, {2305, 2560}, {4097, 4160}, {4609, 4640}};
constexpr bool PropIsFlag(WORD id) {
  for (const PropFlagRange& range : kPropFlagRanges)
    if (id >= range.low && id <= range.high) return true;
  return false;
}
// The flag's mask inside its word.
constexpr DWORD PropFlagMask(WORD id) {
  for (const PropFlagRange& range : kPropFlagRanges)
    if (id >= range.low && id <= range.high) return DWORD{1} << ((id - range.low) % 32);
  return 0;
}

// Availability: the ids that read as zero unless a controlling id has a
// given value.
enum class PropRule : BYTE {
  kAlways,
  kIcmMode,             // id 293 is 2 or 4
  kIcmModeNotMono,      // id 270 is not 1, and id 293 is 2 or 4
  kNotMono,             // id 270 is not 1
  kMono,                // id 270 is 1
  kScreenEightBit,      // the low byte of id 271 is 8
};
PropRule PropRuleOf(WORD id);

// The property cache's initial image: every row invalid.
inline constexpr PropCacheRow kPropCacheImage[kPropCacheRows] = {
    {0, 455, 8, 3}, {0, 270, 8, 0},  {0, 454, 8, 0}, {0, 1335, 1, 0}, {0, 346, 8, 11}, {0, 20, 2, 600}, {0, 21, 2, 600},
    {0, 292, 8, 2}, {0, 17, 2, 3},   {0, 1307, 1, 0}, {0, 467, 8, 0}, {0, 291, 8, 0}, {0, 0, 0, 0},
};

// The built-in default devmode: the public part, then the private part.
inline constexpr size_t kDefaultDevmodeSize = 1604;
inline constexpr size_t kDefaultDevmodePrivateSize = 1384;
struct DefaultDevmode {
  DEVMODEW pub;
  BYTE priv[kDefaultDevmodePrivateSize];
};
static_assert(sizeof(DEVMODEW) == 220 && sizeof(DefaultDevmode) == kDefaultDevmodeSize);

// The value block of a group for a device of the colour kind.
const BYTE* PropValueBlock(BYTE group, bool monochrome);
const DefaultDevmode& PropDefaultDevmode(bool monochrome);

}  // namespace Otrender
