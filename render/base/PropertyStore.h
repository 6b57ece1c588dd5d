#pragma once
// The property store: the engine reads its settings by property id for one
// engine context, from the context's cache of often-read ids, then the
// device model of its PDEV object, then the built-in defaults of the
// device's colour kind, then the zero rule of the value type; two ids are
// derived from others and some read as zero while a controlling id has a
// given value. Writes go to the device model only. Numbers come back in
// little-endian order at the width of their type; a text comes back as a
// pointer the caller does not free. Results are kPropOk or kPropNoValue.

#include <cstdint>

#include <windows.h>

#include "render/base/EnginePdev.h"
#include "render/base/PropertyTable.h"

namespace Otrender {

// The full read. `type` and `length` are in and out: a non-zero length on
// entry replaces the table's type and width for every step after the cache.
// On success they receive the type and width used (0 for a number taken
// from the built-in table, the byte length with terminator for a text).
// `out` must hold 8 bytes or the width in force, whichever is larger.
int PropGetValue(WORD id, EnginePdev* context, WORD* type, DWORD* length, void* out);
// The general reader: the value, or 0xFFFFFFFF when the read failed. Size
// 0 takes the table's type and width.
uint64_t PropGet(EnginePdev* context, WORD id, WORD type, DWORD size);
// Reads at the width of the type; 0 when the read fails or for types 7, 9,
// 10 and above, which are refused without a read.
uint64_t PropGetTyped(EnginePdev* context, WORD id, WORD type);
// The general reader at the type's width; 0 when the read fails.
uint64_t PropNumber(EnginePdev* context, WORD id, WORD type = kPropNumber);
// Writes the number through the device model; the cache is not updated.
int PropSetValue(WORD id, EnginePdev* context, const DWORD* value);
// Resets the cache to its initial image; with `load`, fills every row.
void PropLoadCache(EnginePdev* context, BOOL load);

// The steps, named for the readers that need one of them alone.
struct PropBuiltin {
  const PropDef* def = nullptr;
  WORD type = 0;     // the type a reader sees
  DWORD width = 0;
  const BYTE* value = nullptr;
};
bool PropFindBuiltin(const EnginePdev* context, WORD id, PropBuiltin* found);
int PropGetBuiltinDefault(const PropBuiltin& entry, WORD type, DWORD* length, void* out);
int PropZeroValue(WORD id, WORD type, DWORD width, void* out);
int PropAdjustValue(WORD id, EnginePdev* context, DWORD width, void* out);
int PropCheckDependency(EnginePdev* context, WORD id);
// 1 available, 2 unavailable, 3 a controlling read failed.
int PropCheckAvailable(EnginePdev* context, WORD id);

}  // namespace Otrender
