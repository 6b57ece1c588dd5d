#include "render/plugin/PageOutput.h"

#include <atomic>

#include "render/engine/EngineOutput.h"
#include "render/output/raster/RasterBlit.h"
#include "render/output/vector/PathOutput.h"
#include "render/plugin/EngineEntry.h"

namespace Otrender {
namespace {

// The raster path over the engine context of the target's device. A
// stretching call names its source by a rectangle, whose corner is then
// where the source starts.
BOOL RasterBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect,
                  POINTL* sourcePoint, RECTL* sourceRect, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                  ROP4 rop4, ULONG, COLORADJUSTMENT*, ULONG) {
  EngineOutput* out = EngineOutput::Of(EngineOfSurface(target));
  if (out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINTL corner{};
  if (sourcePoint == nullptr && sourceRect != nullptr) {
    corner = {sourceRect->left, sourceRect->top};
    sourcePoint = &corner;
  }
  return RasBitBlt(out, target, source, mask, clip, xlate, targetRect, sourceRect, sourcePoint, maskPoint, brush,
                   brushOrigin, rop4);
}

// Vector output over the engine context of the surface's device.
BOOL VectorStrokeFill(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                      POINTL* brushOrigin, LINEATTRS* line, BRUSHOBJ* fill, MIX mix, FLONG fillOptions, ULONG mode) {
  EngineOutput* out = EngineOutput::Of(EngineOfSurface(surface));
  if (out == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int drawn = PathStrokeFill(out, path, clip, transform, stroke, line, fill, brushOrigin, mix, fillOptions,
                                   static_cast<uint8_t>(mode));
  // -1: no page to draw on (outside a document, or after a failure).
  if (drawn < 0) SetLastError(ERROR_INVALID_PARAMETER);
  return drawn == 1;
}

constexpr PageOutputCalls kDefaults{RasterBitBlt, VectorStrokeFill};
std::atomic<const PageOutputCalls*> g_calls{&kDefaults};

}  // namespace

const PageOutputCalls& PageOutput() { return *g_calls.load(); }

const PageOutputCalls* SetPageOutput(const PageOutputCalls* calls) {
  return g_calls.exchange(calls != nullptr ? calls : &kDefaults);
}

}  // namespace Otrender
