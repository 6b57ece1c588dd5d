#include "render/plugin/PageOutput.h"

#include <atomic>

namespace Otrender {
namespace {

BOOL NoContextBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, RECTL*, POINTL*, BRUSHOBJ*,
                     POINTL*, ROP4, ULONG, COLORADJUSTMENT*, ULONG) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL NoContextPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, BRUSHOBJ*, MIX, FLONG,
                   ULONG) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

constexpr PageOutputCalls kDefaults{NoContextBitBlt, NoContextPath};
std::atomic<const PageOutputCalls*> g_calls{&kDefaults};

}  // namespace

const PageOutputCalls& PageOutput() { return *g_calls.load(); }

const PageOutputCalls* SetPageOutput(const PageOutputCalls* calls) {
  return g_calls.exchange(calls != nullptr ? calls : &kDefaults);
}

}  // namespace Otrender
