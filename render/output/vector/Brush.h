#pragma once
// GDI brushes as the RZL state that paints with them (a solid colour, a
// hatch, a one-bit pattern with its two colours, a bitmap brush), the
// mapping of GDI mixes and ternary raster operations onto the binary
// operation RZL takes, and constant-alpha blending as a dot pattern.

#include <winddi.h>
#include <windows.h>

#include <cstdint>

#include "render/output/rzl/DrawingRoles.h"

namespace Otrender {

class OutputEngine;
class EngineColorSteps;
class JobRecords;
struct RzlWriter;

// Targets of the colour and brush operators.
constexpr uint8_t kBrushPen = 1;
constexpr uint8_t kBrushFill = 2;
constexpr uint8_t kBrushPattern = 3;

// The realised brush DrvRealizeBrush makes: this head, then the pattern's
// rows (each padded to 32 bits), then the colour table at its position.
struct RealizedBrush {
  int32_t width;
  int32_t height;
  uint32_t format;  // kBrush1Bit .. kBrushDirect
  uint32_t flags;   // kBrushTopDown
  uint32_t colorCount;
  uint32_t colorTablePosition;  // from the start of the head
  uint32_t kind;                // 0..5 a hatch style, 6 solid, above 6 a pattern
};
static_assert(sizeof(RealizedBrush) == 28);
constexpr uint32_t kBrush1Bit = 1;
constexpr uint32_t kBrush4Bit = 2;
constexpr uint32_t kBrush8Bit = 3;
constexpr uint32_t kBrushDirect = 5;  // three bytes a pixel
constexpr uint32_t kBrushTopDown = 0x1;
constexpr uint32_t kBrushKindSolid = 6;

// The ternary code of each binary mix, by mix & 0xF (0 stands for R2_WHITE).
inline constexpr uint8_t kMixToTernary[16] = {0xFF, 0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A,
                                              0x5F, 0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA};

// 1 selected, 0 failed. `rop` null: no raster operation is written.
int BrushSelect(DrawingRoles roles, uint8_t target, const POINTL* origin, BRUSHOBJ* brush, const uint16_t* rop);
// (background binary << 8) | foreground binary.
uint16_t BrushMixToRop(uint16_t rop);
// 1 the output is RGB, 2 gray (one byte a pixel), 0 failed.
int BrushConvertColor(EngineColorSteps& engine, const BYTE* pixels, uint32_t width, uint32_t height, BYTE* out);
int BrushSetHatchColor(JobRecords& records, EngineColorSteps& colors, const BYTE color[3], uint8_t target,
                       const uint16_t* rop);
int BrushSetHatch(RzlWriter* writer, uint8_t target, uint8_t space, const BYTE* color, const POINTL* origin,
                  uint32_t hatch);
int BrushSetPattern(RzlWriter* writer, uint8_t target, uint8_t space, const BYTE* color, const POINTL* origin,
                    const RealizedBrush& brush);
int BrushSetBitmapPattern(JobRecords& records, EngineColorSteps& colors, const RealizedBrush& brush, uint8_t target,
                          const POINTL* origin);
// With no output: the size needed (0 for an unknown format); else 1 filled,
// 0 when the output is too small or the format unknown.
uint32_t BrushReadPatternBits(const RealizedBrush& brush, uint32_t& size, BYTE* out);

// Constant alpha: 1 prepared (the raster operation handed back), 0 not
// handled or failed.
int BltSetupAlphaRop(OutputEngine* engine, const BLENDOBJ* blend, uint16_t& rop);
int BltAlphaPatternBrush(RzlWriter* writer, uint8_t alpha);

}  // namespace Otrender
