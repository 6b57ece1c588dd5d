#pragma once
// A core double for the odd calls a test makes on a device's hooked drawing
// functions: each hook of a DRVFN table called on a device surface with the
// least arguments it takes, as the Unidrv core would hand a drawing call on.

#include <winddi.h>
#include <windows.h>

namespace ottest {

// The hook flag of each drawing function a device may hook.
struct HookedDrawing {
  FLONG hook;
  ULONG index;
  const char* name;
};
inline constexpr HookedDrawing kHookedDrawings[] = {
    {HOOK_BITBLT, INDEX_DrvBitBlt, "DrvBitBlt"},
    {HOOK_STRETCHBLT, INDEX_DrvStretchBlt, "DrvStretchBlt"},
    {HOOK_TEXTOUT, INDEX_DrvTextOut, "DrvTextOut"},
    {HOOK_STROKEPATH, INDEX_DrvStrokePath, "DrvStrokePath"},
    {HOOK_FILLPATH, INDEX_DrvFillPath, "DrvFillPath"},
    {HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath"},
    {HOOK_COPYBITS, INDEX_DrvCopyBits, "DrvCopyBits"},
    {HOOK_STRETCHBLTROP, INDEX_DrvStretchBltROP, "DrvStretchBltROP"},
    {HOOK_TRANSPARENTBLT, INDEX_DrvTransparentBlt, "DrvTransparentBlt"},
    {HOOK_ALPHABLEND, INDEX_DrvAlphaBlend, "DrvAlphaBlend"},
};

// The table's function for an index; null when it has none.
inline PFN FindFunction(const DRVENABLEDATA& table, ULONG index) {
  for (ULONG i = 0; i < table.c; ++i)
    if (table.pdrvfn[i].iFunc == index) return table.pdrvfn[i].pfn;
  return nullptr;
}

// Calls the hook on the surface: an engine bitmap as source where one is
// read, a solid black brush, a cosmetic line, the whole surface as target.
// Answers what the hook answered; FALSE when the table lacks it.
inline BOOL CallHookedDrawing(const DRVENABLEDATA& table, ULONG index, SURFOBJ* surface, SURFOBJ* bitmap) {
  const PFN fn = FindFunction(table, index);
  if (fn == nullptr) return FALSE;
  RECTL rect{0, 0, 8, 8};
  POINTL origin{0, 0};
  BRUSHOBJ brush{};
  PATHOBJ path{};
  LINEATTRS cosmetic{};
  STROBJ text{};
  FONTOBJ font{};
  BLENDOBJ blend{{0, 0, 255, 0}};
  switch (index) {
    case INDEX_DrvBitBlt:
      return reinterpret_cast<PFN_DrvBitBlt>(fn)(surface, bitmap, nullptr, nullptr, nullptr, &rect, &origin, nullptr,
                                                 &brush, &origin, 0xCCCC);
    case INDEX_DrvStretchBlt:
      return reinterpret_cast<PFN_DrvStretchBlt>(fn)(surface, bitmap, nullptr, nullptr, nullptr, nullptr, &origin,
                                                     &rect, &rect, nullptr, 3);
    case INDEX_DrvStretchBltROP:
      return reinterpret_cast<PFN_DrvStretchBltROP>(fn)(surface, bitmap, nullptr, nullptr, nullptr, nullptr, &origin,
                                                        &rect, &rect, nullptr, 3, &brush, 0xCCCC);
    case INDEX_DrvCopyBits:
      return reinterpret_cast<PFN_DrvCopyBits>(fn)(surface, bitmap, nullptr, nullptr, &rect, &origin);
    case INDEX_DrvTextOut:
      return reinterpret_cast<PFN_DrvTextOut>(fn)(surface, &text, &font, nullptr, nullptr, nullptr, &brush, nullptr,
                                                  &origin, 0x0D0D);
    case INDEX_DrvStrokePath:
      return reinterpret_cast<PFN_DrvStrokePath>(fn)(surface, &path, nullptr, nullptr, &brush, &origin, &cosmetic,
                                                     0x0D0D);
    case INDEX_DrvFillPath:
      return reinterpret_cast<PFN_DrvFillPath>(fn)(surface, &path, nullptr, &brush, &origin, 0x0D0D, 0);
    case INDEX_DrvStrokeAndFillPath:
      return reinterpret_cast<PFN_DrvStrokeAndFillPath>(fn)(surface, &path, nullptr, nullptr, &brush, &cosmetic,
                                                            &brush, &origin, 0x0D0D, 0);
    case INDEX_DrvTransparentBlt:
      return reinterpret_cast<PFN_DrvTransparentBlt>(fn)(surface, bitmap, nullptr, nullptr, &rect, &rect, 0, 0);
    case INDEX_DrvAlphaBlend:
      return reinterpret_cast<PFN_DrvAlphaBlend>(fn)(surface, bitmap, nullptr, nullptr, &rect, &rect, &blend);
    default:
      return FALSE;
  }
}

}  // namespace ottest
