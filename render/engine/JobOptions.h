#pragma once
// The job's condensed settings, filled at every start of document from the
// device context's settings, and the small job-option helpers around them:
// the private-gate table the escape handlers consult, a page transform's
// rotation and the two-sided rule of a tray and paper type.

#include <windows.h>

#include <cstdint>

#include "render/base/EnginePdev.h"

namespace Otrender {

class PdevView;

// One row of the private-gate table.
struct PrivateGateRow {
  uint16_t function;
  uint16_t escape;
  uint32_t minimumVersion;
  uint32_t data[3];
};
static_assert(sizeof(PrivateGateRow) == 20);
inline constexpr size_t kPrivateGateRows = 17;
extern const PrivateGateRow kPrivateGateTable[kPrivateGateRows];

// The PDL versions the private gate knows.
inline constexpr uint32_t kGateLowestVersion = 0x01010501;
inline constexpr uint32_t kGateHighestVersion = 0x01020018;

// Fills the settings; the two blocks are those of the engine context that
// the callers pass (collation by the driver is formed only with both). A
// duplex setting other than 1, 2 or 3 counts as simplex. 0, or -1 without
// settings or context.
int JobOptReadPrintModes(JobSettings* settings, EnginePdev* context, uint32_t pdlVersion, const void* blockA,
                         const void* blockB, const void* ignored);
// 0 when the private-gate function is available (its row copied to `out`
// when given), -1 otherwise.
int JobOptFindTokenDef(EnginePdev* context, uint16_t function, PrivateGateRow* out);
// 1 for an "OT" feature set whose page language is not PostScript.
int JobOptHasOwnerTokens(PdevView* bridge);

// A page transform: the matrix numbers and translation, over the page's
// 16-bit extents.
struct JobTransform {
  float matrix[4];
  float translation[2];
  int16_t extentX;
  int16_t extentY;
};
// 0, or -1 without a transform or sizes.
int JobOptSetRotation(JobTransform* transform, int degrees, float width, float height);

// 1 when the tray kind and the paper type of the page may be printed on
// both sides; `page` (may be null) carries whether its size lies within the
// device's two-sided range.
int JobOptCheckBypassPaperType(EnginePdev* context, const PaperGeometry* page, uint16_t trayKind);
// The answer of one device-data item (0x8002 trays, 0x8003 paper types) for
// a value: 1 allows, 0 refuses.
int JobOptItemAllowsDuplex(EnginePdev* context, uint32_t value, uint16_t item);

}  // namespace Otrender
