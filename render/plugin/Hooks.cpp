/*
 * Gives GDI the driver's function rows and carries out the drawing hooks named in them. A blit or
 * path call is checked for the pointers its hook insists on, then goes to page output with a kind
 * code, so that one shared routine can tell the entry points apart. Text, brushes, blends and
 * escapes go to engine routines of their own, while parallelogram blits, lines and gradients
 * return to GDI through its Eng functions. A refused call sets the last error and returns FALSE
 * from inside the traced body, so the trace shows the refusal too. The code itself holds no state
 * beyond its constant tables.
 */
#include "render/plugin/Hooks.h"

#include <iterator>

#include "render/plugin/EngineEntry.h"
#include "render/plugin/PageOutput.h"
#include "render/plugin/PrivateEscapes.h"

namespace Otrender {
namespace {

// The low byte of a ROP4 is the raster operation where the mask is set and the high byte the one
// where it is clear. With 0xCC in both, the source is copied whatever the mask says. The copy and
// plain stretch hooks use it because their signatures carry no raster operation.
constexpr ROP4 kRop4SourceCopy = 0xCCCC;
// Every bit is set, so on a 24-bit surface each of the three colour bytes becomes 0xFF.
constexpr ULONG kEraseToWhite = 0xFFFFFFFF;

// The tables are constant data in the module's image: a cast between
// function types is no constant expression, so they cannot be constexpr,
// but each row is an address constant, which the compiler initialises
// statically (the loader relocates them with the rest of the image). No
// table is built on first use, so threads enabling drivers at once only
// ever read finished rows. Their order is kHookRows'.
const DRVFN kConfiguredHooks[] = {
    {INDEX_DrvAlphaBlend, reinterpret_cast<PFN>(&DrvAlphaBlend)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&DrvBitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&DrvCopyBits)},
    {INDEX_DrvDitherColor, reinterpret_cast<PFN>(&DrvDitherColor)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(&DrvFillPath)},
    {INDEX_DrvGetGlyphMode, reinterpret_cast<PFN>(&DrvGetGlyphMode)},
    {INDEX_DrvGradientFill, reinterpret_cast<PFN>(&DrvGradientFill)},
    {INDEX_DrvLineTo, reinterpret_cast<PFN>(&DrvLineTo)},
    {INDEX_DrvPlgBlt, reinterpret_cast<PFN>(&DrvPlgBlt)},
    {INDEX_DrvQueryAdvanceWidths, reinterpret_cast<PFN>(&DrvQueryAdvanceWidths)},
    {INDEX_DrvQueryFont, reinterpret_cast<PFN>(&DrvQueryFont)},
    {INDEX_DrvQueryFontData, reinterpret_cast<PFN>(&DrvQueryFontData)},
    {INDEX_DrvQueryFontTree, reinterpret_cast<PFN>(&DrvQueryFontTree)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&DrvRealizeBrush)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&DrvStretchBlt)},
    {INDEX_DrvStretchBltROP, reinterpret_cast<PFN>(&DrvStretchBltROP)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(&DrvStrokeAndFillPath)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&DrvStrokePath)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&DrvTextOut)},
    {INDEX_DrvTransparentBlt, reinterpret_cast<PFN>(&DrvTransparentBlt)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&UNI::OEMStartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&DrvEndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&UNI::OEMStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&UNI::OEMSendPage)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&DrvEscape)},
};

// The rows for a process that is not the configured one: the table above less DitherColor,
// GradientFill, LineTo and PlgBlt, so 25 - 4 = 21. GDI handles a call itself when the driver gives
// no row for it. A row added here must also be added above and to kHookRows.
const DRVFN kDefaultHooks[] = {
    {INDEX_DrvAlphaBlend, reinterpret_cast<PFN>(&DrvAlphaBlend)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&DrvBitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&DrvCopyBits)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(&DrvFillPath)},
    {INDEX_DrvGetGlyphMode, reinterpret_cast<PFN>(&DrvGetGlyphMode)},
    {INDEX_DrvQueryAdvanceWidths, reinterpret_cast<PFN>(&DrvQueryAdvanceWidths)},
    {INDEX_DrvQueryFont, reinterpret_cast<PFN>(&DrvQueryFont)},
    {INDEX_DrvQueryFontData, reinterpret_cast<PFN>(&DrvQueryFontData)},
    {INDEX_DrvQueryFontTree, reinterpret_cast<PFN>(&DrvQueryFontTree)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&DrvRealizeBrush)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&DrvStretchBlt)},
    {INDEX_DrvStretchBltROP, reinterpret_cast<PFN>(&DrvStretchBltROP)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(&DrvStrokeAndFillPath)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&DrvStrokePath)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&DrvTextOut)},
    {INDEX_DrvTransparentBlt, reinterpret_cast<PFN>(&DrvTransparentBlt)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&UNI::OEMStartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&DrvEndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&UNI::OEMStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&UNI::OEMSendPage)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&DrvEscape)},
};
// Compares counts alone: a row missing from one table stops the build, but two rows in the wrong
// order or an index paired with another function still compile. Check those by eye when editing.
static_assert(std::size(kConfiguredHooks) == kConfiguredTableSize && std::size(kDefaultHooks) == kDefaultTableSize);

// Returns FALSE itself so that a hook can refuse in one expression, with the error code already in
// place for the caller to read.
BOOL Fail() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The frame of a traced hook: IN line, the body, OUT line with the result,
// time line.
template <class Body>
auto Traced(const char* name, const char* outFormat, Body body) {
  // Written before the body runs, so a call that never comes back still leaves its name in the
  // trace.
  TraceIn(name);
  // The body runs exactly once and its result type is deduced, which lets BOOL hooks and the ULONG
  // escape share this frame.
  const auto result = body();
  // The trace calls from here on run after a body may have called Fail, so they must leave the
  // last error alone: callers read it once the hook has returned.
  TraceOut(outFormat, static_cast<LONG_PTR>(result));
  TraceTime(name);
  return result;
}

// Shared by the stroke hook and the stroke-and-fill hook. The null test on the line attributes has
// to come first, because the return line reads their flags. A cosmetic line passes with no
// transform; a geometric one with pxo null does not.
bool StrokeArgumentsPresent(SURFOBJ* pso, PATHOBJ* ppo, XFORMOBJ* pxo, LINEATTRS* line) {
  if (pso == nullptr || ppo == nullptr || line == nullptr) return false;
  // A geometric line is widened in world space: it needs the transform.
  return (line->fl & LA_GEOMETRIC) == 0 || pxo != nullptr;
}

}  // namespace

// The span takes its length from the array it is made from, 25 or 21, so a caller needs no
// separate count. It points into static storage: nothing is allocated and nothing has to be freed.
std::span<const DRVFN> HookTable(bool configuredProcess) {
  if (configuredProcess) return kConfiguredHooks;
  return kDefaultHooks;
}

// The source, mask and brush may be null, since a raster operation such as 0xF0F0 paints a pattern
// and reads no source. Just the target surface and its rectangle are required here.
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  return Traced("DrvBitBlt", "DrvBitBlt RetValue = %d", [&]() -> BOOL {
    if (psoTrg == nullptr || prclTrg == nullptr) return Fail();
    // The null between the source point and the mask point is the source rectangle: a plain blit
    // is not scaled, so a starting point is enough. For the same reason the last two arguments,
    // colour adjustment and stretch mode, are empty.
    return PageOutput().RasBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, nullptr, pptlMask, pbo,
                                  pptlBrush, rop4, kBltBlit, nullptr, 0);
  });
}

// Has three outcomes after the null checks: a source that is no bitmap erases the target, a bitmap
// onto a device surface goes to page output, and a bitmap onto another kind of surface is refused.
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  return Traced("DrvCopyBits", "DrvCopyBits RetValue = %d", [&]() -> BOOL {
    if (psoDest == nullptr || psoSrc == nullptr || prclDest == nullptr) return Fail();
    // A printer surface holds nothing to read back: copying from one paints
    // the target white.
    if (psoSrc->iType != STYPE_BITMAP) return EngEraseSurface(psoDest, prclDest, kEraseToWhite);
    // Must stay below the source test. A copy from the device into an engine bitmap has a target
    // that is no device either, and would be refused here instead of being painted white.
    if (psoDest->iType != STYPE_DEVICE) return Fail();
    // Mask, brush and both of their origins are null, as a source copy needs none of them.
    return PageOutput().RasBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                                  nullptr, kRop4SourceCopy, kBltCopy, nullptr, 0);
  });
}

BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  return Traced("DrvStretchBlt", "DrvStretchBlt RetValue = %d", [&]() -> BOOL {
    // The source rectangle is required because it takes the place of the source point, which is
    // passed as null below: without it the scale would have nothing to start from.
    if (psoDest == nullptr || prclSrc == nullptr) return Fail();
    // The halftone origin travels in the parameter that carries the brush origin for a plain blit.
    // The raster operation is fixed to source copy, and the mode and colour adjustment are handed
    // on unchanged.
    return PageOutput().RasBitBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, nullptr, prclSrc, pptlMask, nullptr,
                                  pptlHTOrg, kRop4SourceCopy, kBltStretch, pca, iMode);
  });
}

BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  return Traced("DrvStretchBltROP", "DrvStretchBltROP RetValue = %d", [&]() -> BOOL {
    if (psoDest == nullptr || prclSrc == nullptr) return Fail();
    // Differs from the plain stretch in three arguments: the caller's brush, the caller's raster
    // operation and the kind code. With 0x8888, for instance, page output receives 0x8888 and not
    // 0xCCCC.
    return PageOutput().RasBitBlt(psoDest, psoSrc, psoMask, pco, pxlo, prclDest, nullptr, prclSrc, pptlMask, pbo,
                                  pptlHTOrg, rop4, kBltStretchRop, pca, iMode);
  });
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix) {
  return Traced("DrvStrokePath", "DrvStrokePath RetValue = %d", [&]() -> BOOL {
    // Runs before page output is touched, so a refused stroke leaves no mark on the page.
    if (!StrokeArgumentsPresent(pso, ppo, pxo, plineattrs)) return Fail();
    // The fill brush is null and the fill options are 0, as nothing is filled; the mode argument
    // tells page output to ignore that half.
    return PageOutput().PathStrokeFill(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, nullptr, mix, 0,
                                       kPathStroke);
  });
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  return Traced("DrvFillPath", "DrvFillPath RetValue = %d", [&]() -> BOOL {
    if (pso == nullptr || ppo == nullptr) return Fail();
    // The mirror of the stroke call: transform, stroke brush and line attributes are null. A fill
    // therefore does not go through StrokeArgumentsPresent, which would refuse it for its missing
    // line.
    return PageOutput().PathStrokeFill(pso, ppo, pco, nullptr, nullptr, pptlBrushOrg, nullptr, pbo, mix, flOptions,
                                       kPathFill);
  });
}

// The stroke half decides what is required, so the same check serves as for a stroke alone. One
// mix, the fill's, is passed on for both halves.
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  return Traced("DrvStrokeAndFillPath", "DrvStrokeAndFillPath RetValue = %d", [&]() -> BOOL {
    if (!StrokeArgumentsPresent(pso, ppo, pxo, plineattrs)) return Fail();
    return PageOutput().PathStrokeFill(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, pboFill, mixFill,
                                       flOptions, kPathStrokeAndFill);
  });
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  // No pointer is checked in this frame; the text routine receives the arguments as GDI gave them
  // and its answer is the hook's. The brush, alpha blend and transparent blit hooks work the same
  // way.
  return Traced("DrvTextOut", "DrvTextOut RetValue = %d", [&] {
    return TxtDrawText(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  });
}

BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch) {
  return Traced("DrvRealizeBrush", "DrvRealizeBrush RetValue = %d",
                [&] { return BrushRealize(pbo, psoTarget, psoPattern, psoMask, pxlo, iHatch); });
}

BOOL DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  return Traced("DrvAlphaBlend", "DrvAlphaBlend RetValue = %d",
                [&] { return BltAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj); });
}

BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                       RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  return Traced("DrvTransparentBlt", "DrvTransparentBlt RetValue = %d", [&] {
    return BltTransparent(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
  });
}

// Two dispatchers are tried in turn. The private escapes see the request first, and 0 from them
// means it goes on to the engine's escape routine with the same arguments.
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  CEscapeBase privateEscapes;
  const ULONG answer = privateEscapes.Dispatch(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
  // Returns before the traced frame is entered, so a privately answered escape leaves no DrvEscape
  // lines in the trace. A private escape that answers 0 is offered to the engine as well.
  if (answer != 0) return answer;
  return Traced("DrvEscape", "DrvEscape RetValue = %ld",
                [&] { return EscDispatch(pso, iEsc, cjIn, pvIn, cjOut, pvOut); });
}

// Tells GDI to use a solid colour in place of a dithered brush. The output array is left
// untouched, so it may be null.
ULONG DrvDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_SOLID; }

// Goes straight to GDI's own version, without a trace or an argument check. Result and last error
// are therefore the engine's, and the same holds for the line and gradient hooks below.
BOOL DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
}

BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

}  // namespace Otrender
