#pragma once
// The hooked device-driver-interface calls: the two DRVFN tables that
// EnableDriver hands the core, and the hooks of this stage. Each hook is a
// traced frame that checks its arguments and hands the work to the engine
// or to page output.

#include <span>

#include <winddi.h>
#include <windows.h>

namespace Otrender {

// Which table a hook belongs to; the 25-entry table, handed over only in
// the configured process, adds the calls that give drawing back to GDI.
struct HookRow {
  ULONG index;
  bool configuredOnly;
};
inline constexpr HookRow kHookRows[] = {
    {INDEX_DrvAlphaBlend, false},        {INDEX_DrvBitBlt, false},
    {INDEX_DrvCopyBits, false},          {INDEX_DrvDitherColor, true},
    {INDEX_DrvFillPath, false},          {INDEX_DrvGetGlyphMode, false},
    {INDEX_DrvGradientFill, true},       {INDEX_DrvLineTo, true},
    {INDEX_DrvPlgBlt, true},             {INDEX_DrvQueryAdvanceWidths, false},
    {INDEX_DrvQueryFont, false},         {INDEX_DrvQueryFontData, false},
    {INDEX_DrvQueryFontTree, false},     {INDEX_DrvRealizeBrush, false},
    {INDEX_DrvStretchBlt, false},        {INDEX_DrvStretchBltROP, false},
    {INDEX_DrvStrokeAndFillPath, false}, {INDEX_DrvStrokePath, false},
    {INDEX_DrvTextOut, false},           {INDEX_DrvTransparentBlt, false},
    {INDEX_DrvStartDoc, false},          {INDEX_DrvEndDoc, false},
    {INDEX_DrvStartPage, false},         {INDEX_DrvSendPage, false},
    {INDEX_DrvEscape, false},
};
inline constexpr size_t kConfiguredTableSize = std::size(kHookRows);
inline constexpr size_t kDefaultTableSize = [] {
  size_t count = 0;
  for (const HookRow& row : kHookRows) count += row.configuredOnly ? 0 : 1;
  return count;
}();
static_assert(kConfiguredTableSize == 25 && kDefaultTableSize == 21);

// The table in its stored order: the 25-entry one for the configured
// process, else the 21-entry one. The rows live as long as the module.
std::span<const DRVFN> HookTable(bool configuredProcess);

// The DriverDMS answers.
inline constexpr DWORD kHooksDefault = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                                       HOOK_FILLPATH | HOOK_STROKEANDFILLPATH | HOOK_COPYBITS |
                                       HOOK_STRETCHBLTROP;
inline constexpr DWORD kHooksConfigured = kHooksDefault | HOOK_PLGBLT | HOOK_LINETO | HOOK_TRANSPARENTBLT |
                                          HOOK_ALPHABLEND | HOOK_GRADIENTFILL;
static_assert(kHooksDefault == 0x24EB && kHooksConfigured == 0x3A5EF);

BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
BOOL DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, DWORD rop4);
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions);
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask, XLATEOBJ* pxlo,
                     ULONG iHatch);
BOOL DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj);
BOOL DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                       RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
ULONG DrvDitherColor(DHPDEV dhpdev, ULONG iMode, ULONG rgb, ULONG* pul);
BOOL DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix);
BOOL DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);

}  // namespace Otrender
