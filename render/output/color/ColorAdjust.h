#pragma once
// The colour adjustments of the job's conversion (brightness, saturation
// and contrast as a matrix, gray tones) and the two-colour table that maps
// every colour onto tones of black and one accent colour.

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace Otrender {

// Nine 16.16 entries (rows output red, green, blue; columns input red,
// green, blue) and three 16.16 offsets.
struct ColorAdjustMatrix {
  int32_t entry[9] = {};
  int32_t offset[3] = {};
};

struct GrayTone {
  int32_t slope = 0;  // 16.16
  int32_t offset = 0;
};

constexpr size_t kDualColorEntries = 17 * 17 * 17 * 3;

struct DualColorTable {
  int32_t variant = 0;  // 0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow
  int32_t set = 0;      // 1 saturates onto the accent
  uint16_t* entries = nullptr;  // red slowest, then green, then blue; locked
  HGLOBAL handle = nullptr;
};

// Brightness, saturation and contrast (each -100..100). 0, -1 without a matrix.
int ClrBuildToneCurve(ColorAdjustMatrix* matrix, int brightness, int saturation, int contrast);
int ClrBuildLinearTone(GrayTone* tone, int brightness, int contrast);
// Three-byte pixels blue, green, red; copied without a matrix.
void ClrApplyLinearTone(const ColorAdjustMatrix* matrix, const BYTE* source, BYTE* output, size_t pixelCount);
// One gray byte through a tone.
BYTE ClrApplyGrayTone(const GrayTone& tone, BYTE gray);

// The table of the job's two-colour selector (1 red .. 6 yellow) and mode
// (1 saturation). 0; -1 without a table; -8 without memory.
int ClrBuildGrayTable(DualColorTable* table, int32_t selector, int32_t saturation);
void ClrFreeGrayTable(DualColorTable* table);
// Three-byte pixels through the table; copied without entries.
void ClrApplyCurves(const uint16_t* entries, const BYTE* source, BYTE* output, size_t pixelCount);

// The built-in byte of variant, set, grid point (red, green, blue 0..16)
// and output channel (0 red, 1 green, 2 blue).
BYTE ClrDualColorByte(int variant, int set, int red, int green, int blue, int channel);

}  // namespace Otrender
