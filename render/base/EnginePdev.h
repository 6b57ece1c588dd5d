#pragma once
// The engine context of one device context, as far as the engine's
// foundation uses it: its state flags, the colour kind of the device, the
// PDEV object it reads through, its property cache and the resource-string
// module it holds. The engine context's own stages add their fields here.

#include <windows.h>

#include "render/plugin/EngineEntry.h"

namespace Otrender {

class COemPDEVUni;

// One row of the property cache: an often-read property kept as a 32-bit
// value while the row is valid.
struct PropCacheRow {
  DWORD valid;
  WORD id;
  WORD type;
  DWORD value;
};
inline constexpr size_t kPropCacheRows = 13;  // the last row has id 0 and ends the list

// State flag: the property cache holds the current settings.
inline constexpr DWORD kStatePropCacheValid = 0x1000;

// Colour-device kinds of the description ("*RMColorDevice:").
inline constexpr BYTE kColorDeviceBW = 1;
inline constexpr BYTE kColorDeviceColor = 2;
inline constexpr BYTE kColorDeviceColorOnly = 18;

struct EnginePdev {
  DWORD signature = 0;
  DWORD signatureCopy = 0;
  DWORD stateFlags = 0;
  // Chooses the built-in default images: kColorDeviceBW takes the
  // monochrome ones, every other kind the colour ones.
  BYTE colorDeviceKind = kColorDeviceColor;
  COemPDEVUni* pdev = nullptr;
  PropCacheRow propCache[kPropCacheRows] = {};
  // The string module of this context's printer while the context holds it.
  HMODULE resourceModule = nullptr;
};

}  // namespace Otrender
