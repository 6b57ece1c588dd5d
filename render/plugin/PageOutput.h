#pragma once
// The two page-output calls the drawing hooks hand their work to: the
// bit-block transfer and the path stroke and fill. By default they are page
// output's own, over the engine context of the surface's device (without
// one: ERROR_INVALID_PARAMETER, FALSE); tests put a recording double in
// their place.

#include <winddi.h>
#include <windows.h>

namespace Otrender {

// RasBitBlt's call kinds.
inline constexpr ULONG kBltCopy = 0;
inline constexpr ULONG kBltStretch = 1;
inline constexpr ULONG kBltBlit = 2;
inline constexpr ULONG kBltStretchRop = 3;
// A source copied through a one-bit mask (raster operation 0xAACC).
inline constexpr ULONG kBltMasked = 4;

// PathStrokeFill's modes.
inline constexpr ULONG kPathStroke = 1;
inline constexpr ULONG kPathFill = 2;
inline constexpr ULONG kPathStrokeAndFill = 3;

struct PageOutputCalls {
  // The source is a point for kBltCopy and kBltBlit, a rectangle for the
  // stretching kinds.
  BOOL (*RasBitBlt)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                    RECTL* targetRect, POINTL* sourcePoint, RECTL* sourceRect, POINTL* maskPoint, BRUSHOBJ* brush,
                    POINTL* brushOrigin, ROP4 rop4, ULONG callKind, COLORADJUSTMENT* adjustment,
                    ULONG stretchMode);
  BOOL (*PathStrokeFill)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                         POINTL* brushOrigin, LINEATTRS* line, BRUSHOBJ* fill, MIX mix, FLONG fillOptions,
                         ULONG mode);
};

// The calls in force.
const PageOutputCalls& PageOutput();
// Puts `calls` in force (null: the defaults) and answers the ones replaced.
// Process-wide, as the linked stage will be: set it before any device
// context draws.
const PageOutputCalls* SetPageOutput(const PageOutputCalls* calls);

}  // namespace Otrender
