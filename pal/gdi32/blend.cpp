// Alpha and transparent blits and gradients: on a printer context GDI
// hands them to the device when it hooks them (DrvAlphaBlend,
// DrvTransparentBlt, DrvGradientFill), else draws them itself. GDI's own
// drawing on a device surface, which keeps no bits, renders the blit over
// white paper into a work bitmap of the device's colours and hands that on
// as a copy; on an engine bitmap it draws into the bits.

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "pal/gdi32/devicecontext_internal.h"
#include "pal/gdi32/drawing_internal.h"
#include "pal/gdi32/raster.h"
#include "pal/gdi32/recorder.h"

namespace {

using pal::gdi::DcState;
using pal::gdi::DeviceTarget;

constexpr ULONG kWhite = 0x00FFFFFF;

LONG Width(const RECTL& r) { return r.right - r.left; }
LONG Height(const RECTL& r) { return r.bottom - r.top; }

bool ValidRects(const SURFOBJ* dest, const SURFOBJ* src, const RECTL* destRect, const RECTL* srcRect) {
  return dest != nullptr && src != nullptr && src->pvScan0 != nullptr && destRect != nullptr && srcRect != nullptr &&
         Width(*destRect) > 0 && Height(*destRect) > 0 && Width(*srcRect) > 0 && Height(*srcRect) > 0 &&
         srcRect->left >= 0 && srcRect->top >= 0 && srcRect->right <= src->sizlBitmap.cx &&
         srcRect->bottom <= src->sizlBitmap.cy;
}

// The source's colour of a raw pixel in the destination's colours.
ULONG ColorOf(const SURFOBJ* source, XLATEOBJ* xlate, ULONG raw) {
  const ULONG value = source->iBitmapFormat == BMF_32BPP ? raw & 0x00FFFFFF : raw;
  return xlate != nullptr ? XLATEOBJ_iXlate(xlate, value) : value;
}

// What a blit does with one source pixel: `Apply` gives the colour written
// into the destination, or answers false to leave it as it is. The rules
// are called by the pixel through templates, never through a table of
// virtual functions.
struct AlphaRule {
  const SURFOBJ* source;
  XLATEOBJ* xlate;
  BLENDFUNCTION blend;
  bool Apply(ULONG raw, ULONG destination, ULONG& result) const {
    const ULONG constant = blend.SourceConstantAlpha;
    // A premultiplied source covers the destination by its own alpha.
    const ULONG alpha =
        blend.AlphaFormat == AC_SRC_ALPHA && source->iBitmapFormat == BMF_32BPP ? raw >> 24 : 255;
    const ULONG color = ColorOf(source, xlate, raw);
    result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const ULONG s = (color >> shift) & 0xFF;
      const ULONG d = (destination >> shift) & 0xFF;
      const ULONG mixed = (s * constant * 255 + d * (65025 - alpha * constant) + 32512) / 65025;
      result |= std::min<ULONG>(mixed, 255) << shift;
    }
    return true;
  }
};

struct TransparentRule {
  const SURFOBJ* source;
  XLATEOBJ* xlate;
  ULONG transparent;
  bool Apply(ULONG raw, ULONG, ULONG& result) const {
    const ULONG value = source->iBitmapFormat == BMF_32BPP ? raw & 0x00FFFFFF : raw;
    if (value == transparent) return false;
    result = ColorOf(source, xlate, raw);
    return true;
  }
};

// Runs the rule over the destination rectangle of an engine bitmap of 24 or
// 32 bits, the source stretched to it (nearest pixel), within the clip.
template <typename Rule>
BOOL DrawIntoBitmap(SURFOBJ* dest, const SURFOBJ* src, CLIPOBJ* clip, const RECTL& destRect, const RECTL& srcRect,
                    const Rule& rule) {
  if (dest->iBitmapFormat != BMF_24BPP && dest->iBitmapFormat != BMF_32BPP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  RECTL area{std::max<LONG>(destRect.left, 0), std::max<LONG>(destRect.top, 0),
             std::min<LONG>(destRect.right, dest->sizlBitmap.cx), std::min<LONG>(destRect.bottom, dest->sizlBitmap.cy)};
  if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL)
    area = RECTL{std::max(area.left, clip->rclBounds.left), std::max(area.top, clip->rclBounds.top),
                 std::min(area.right, clip->rclBounds.right), std::min(area.bottom, clip->rclBounds.bottom)};
  for (LONG y = area.top; y < area.bottom; ++y) {
    const LONG sy = srcRect.top + static_cast<LONG>(static_cast<int64_t>(y - destRect.top) * Height(srcRect) /
                                                    Height(destRect));
    for (LONG x = area.left; x < area.right; ++x) {
      const LONG sx = srcRect.left + static_cast<LONG>(static_cast<int64_t>(x - destRect.left) * Width(srcRect) /
                                                       Width(destRect));
      const ULONG before = pal::gdi::ReadPixel(dest, x, y);
      ULONG after = 0;
      if (rule.Apply(pal::gdi::ReadPixel(src, sx, sy), before & 0x00FFFFFF, after))
        pal::gdi::WritePixel(dest, x, y, (before & 0xFF000000) | after);
    }
  }
  return TRUE;
}

// The raw source pixels of row `sy` that the `count` columns of a row
// `count` wide show (nearest pixel, as DrawIntoBitmap takes them): a 32-bit
// row is read in place, any other through the format's reader.
void SourceRow(const SURFOBJ* src, const RECTL& srcRect, LONG sy, LONG count, ULONG* raw) {
  const LONG width = Width(srcRect);
  const BYTE* row = static_cast<const BYTE*>(src->pvScan0) + static_cast<ptrdiff_t>(sy) * src->lDelta;
  for (LONG x = 0; x < count; ++x) {
    const LONG sx = srcRect.left + static_cast<LONG>(static_cast<int64_t>(x) * width / count);
    if (src->iBitmapFormat == BMF_32BPP)
      std::memcpy(&raw[x], row + static_cast<ptrdiff_t>(sx) * 4, 4);
    else
      raw[x] = pal::gdi::ReadPixel(src, sx, sy);
  }
}

// GDI's rendering of a blit on a device surface: over white paper, handed
// to the device's blits as a copy in its own colours. Over white, each
// pixel of the result depends on its source pixel alone, so where the
// source is smaller than its place the work is at the source's resolution
// and the device stretches it as it stretches any copy (the same nearest
// source pixel for each device pixel); where larger, at the place's. It is
// filled a row at a time, each pixel written once.
template <typename Rule>
BOOL DrawOverPaper(SURFOBJ* dest, const SURFOBJ* src, CLIPOBJ* clip, const RECTL& destRect, const RECTL& srcRect,
                   const Rule& rule) {
  DeviceTarget target;
  if (!pal::gdi::SurfaceFunctions(dest, target.hooks, target.functions)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  target.surface = dest;
  const LONG w = std::min(Width(destRect), Width(srcRect)), h = std::min(Height(destRect), Height(srcRect));
  HBITMAP work = EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (work == nullptr) return FALSE;
  SURFOBJ* paper = EngLockSurface(reinterpret_cast<HSURF>(work));
  std::vector<ULONG> raw(static_cast<size_t>(w));
  for (LONG y = 0; y < h; ++y) {
    const LONG sy = srcRect.top + static_cast<LONG>(static_cast<int64_t>(y) * Height(srcRect) / h);
    SourceRow(src, srcRect, sy, w, raw.data());
    BYTE* out = static_cast<BYTE*>(paper->pvScan0) + static_cast<ptrdiff_t>(y) * paper->lDelta;
    // A run of equal source pixels (a stretched or flat source) is worked
    // out once.
    ULONG last = ~raw[0], color = kWhite;
    for (LONG x = 0; x < w; ++x, out += 3) {
      if (raw[static_cast<size_t>(x)] != last) {
        last = raw[static_cast<size_t>(x)];
        color = kWhite;
        rule.Apply(last, kWhite, color);
      }
      out[0] = static_cast<BYTE>(color);
      out[1] = static_cast<BYTE>(color >> 8);
      out[2] = static_cast<BYTE>(color >> 16);
    }
  }
  XLATEOBJ* trivial = pal::CreateXlateObj(XO_TRIVIAL, nullptr, 0);
  const BOOL drawn = pal::gdi::BlitToDevice(target, paper, clip, trivial, destRect, RECTL{0, 0, w, h}, nullptr, 0xCCCC);
  pal::DeleteXlateObj(trivial);
  EngDeleteSurface(reinterpret_cast<HSURF>(work));
  return drawn;
}

template <typename Rule>
BOOL DrawBlit(SURFOBJ* dest, const SURFOBJ* src, CLIPOBJ* clip, const RECTL& destRect, const RECTL& srcRect,
              const Rule& rule) {
  if (dest->iType == STYPE_BITMAP && dest->pvScan0 != nullptr)
    return DrawIntoBitmap(dest, src, clip, destRect, srcRect, rule);
  return DrawOverPaper(dest, src, clip, destRect, srcRect, rule);
}

}  // namespace

BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  if (!ValidRects(psoDest, psoSrc, prclDest, prclSrc) || pBlendObj == nullptr ||
      pBlendObj->BlendFunction.BlendOp != AC_SRC_OVER) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const AlphaRule rule{psoSrc, pxlo, pBlendObj->BlendFunction};
  return DrawBlit(psoDest, psoSrc, pco, *prclDest, *prclSrc, rule);
}

BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG bCalledFromBitBlt) {
  (void)bCalledFromBitBlt;
  if (!ValidRects(psoDst, psoSrc, prclDst, prclSrc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const TransparentRule rule{psoSrc, pxlo, iTransColor};
  return DrawBlit(psoDst, psoSrc, pco, *prclDst, *prclSrc, rule);
}

namespace {

// The source context's DIB section, the target device and the clip of a
// blit between two contexts; false with the error set.
struct ContextBlit {
  std::shared_ptr<DcState> state;
  DeviceTarget target;
  pal::gdi::BitmapSource bitmap;
  pal::gdi::DibSource source;
  RECTL dest{};
  RECTL src{};

  bool Open(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs) {
    state = pal::gdi::StateOf(hdcDest);
    const std::shared_ptr<DcState> sourceState = pal::gdi::StateOf(hdcSrc);
    if (!state || !sourceState || !pal::gdi::ReadBitmap(sourceState->bitmap, bitmap)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    if (!pal::gdi::PrinterDcTarget(hdcDest, target)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return false;
    }
    dest = RECTL{xd, yd, xd + wd, yd + hd};
    src = RECTL{xs, ys, xs + ws, ys + hs};
    if (wd <= 0 || hd <= 0 || !ValidRects(target.surface, bitmap.surface, &dest, &src)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    pal::gdi::MakeBitmapSource(bitmap, source, pal::DeviceIsBgr(target.surface));
    return true;
  }
  ~ContextBlit() { source.surface = nullptr; }  // the section's own
};

// A COLORREF as the raw value of a pixel of the source's format: the
// palette index that holds it, or the colour packed under the masks.
ULONG SourceValueOf(const pal::gdi::BitmapSource& bitmap, COLORREF color) {
  if (bitmap.bitCount <= 8) {
    for (size_t i = 0; i < bitmap.colors.size(); ++i)
      if (pal::gdi::DeviceColor(bitmap.colors[i]) == pal::gdi::DeviceColor(color)) return static_cast<ULONG>(i);
    return 0xFFFFFFFF;  // no pixel can hold it
  }
  auto pack = [](BYTE value, DWORD mask) -> ULONG {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const ULONG scaled = width >= 8 ? static_cast<ULONG>(value) << (width - 8) : value >> (8 - width);
    return (scaled << shift) & mask;
  };
  return pack(GetRValue(color), bitmap.redMask) | pack(GetGValue(color), bitmap.greenMask) |
         pack(GetBValue(color), bitmap.blueMask);
}

}  // namespace

BOOL GdiAlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc, int xoriginSrc,
                   int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
  if (ftn.BlendOp != AC_SRC_OVER || ftn.BlendFlags != 0 || (ftn.AlphaFormat & ~AC_SRC_ALPHA) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ContextBlit blit;
  if (!blit.Open(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc))
    return FALSE;
  pal::gdi::ClipFor clip(*blit.state, blit.dest);
  if (clip.empty) return TRUE;
  BLENDOBJ blend{ftn};
  if (PFN fn = blit.target.Hooked(HOOK_ALPHABLEND, INDEX_DrvAlphaBlend))
    return reinterpret_cast<PFN_DrvAlphaBlend>(fn)(blit.target.surface, blit.source.surface, clip.clip,
                                                   blit.source.xlate, &blit.dest, &blit.src, &blend);
  return EngAlphaBlend(blit.target.surface, blit.source.surface, clip.clip, blit.source.xlate, &blit.dest, &blit.src,
                       &blend);
}

BOOL GdiTransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                       int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
  // On the screen or a memory picture the pixels are the stand-in's own.
  if (pal::gdi::RecordsDrawing(hdcDest)) {
    pal::gdi::Record(hdcDest, pal::GdiCall{"GdiTransparentBlt",
                                           {xoriginDest, yoriginDest, wDest, hDest, reinterpret_cast<LONG_PTR>(hdcSrc),
                                            xoriginSrc, yoriginSrc, wSrc, hSrc, static_cast<LONG_PTR>(crTransparent)},
                                           {},
                                           {}});
    return pal::gdi::RasterBlit(hdcDest, RECT{xoriginDest, yoriginDest, xoriginDest + wDest, yoriginDest + hDest},
                                hdcSrc, RECT{xoriginSrc, yoriginSrc, xoriginSrc + wSrc, yoriginSrc + hSrc}, SRCCOPY,
                                crTransparent);
  }
  ContextBlit blit;
  if (!blit.Open(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc))
    return FALSE;
  pal::gdi::ClipFor clip(*blit.state, blit.dest);
  if (clip.empty) return TRUE;
  const ULONG transparent = SourceValueOf(blit.bitmap, crTransparent);
  if (PFN fn = blit.target.Hooked(HOOK_TRANSPARENTBLT, INDEX_DrvTransparentBlt))
    return reinterpret_cast<PFN_DrvTransparentBlt>(fn)(blit.target.surface, blit.source.surface, clip.clip,
                                                       blit.source.xlate, &blit.dest, &blit.src, transparent, 0);
  return EngTransparentBlt(blit.target.surface, blit.source.surface, clip.clip, blit.source.xlate, &blit.dest,
                           &blit.src, transparent, 0);
}

BOOL GdiGradientFill(HDC hdc, PTRIVERTEX pVertex, ULONG nVertex, PVOID pMesh, ULONG nCount, ULONG ulMode) {
  if (pVertex == nullptr || nVertex == 0 || pMesh == nullptr || nCount == 0 || ulMode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  DeviceTarget target;
  if (!state || !pal::gdi::PrinterDcTarget(hdc, target)) {
    SetLastError(state ? ERROR_NOT_SUPPORTED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RECTL extents{pVertex[0].x, pVertex[0].y, pVertex[0].x, pVertex[0].y};
  for (ULONG i = 1; i < nVertex; ++i)
    extents = RECTL{std::min(extents.left, pVertex[i].x), std::min(extents.top, pVertex[i].y),
                    std::max(extents.right, pVertex[i].x), std::max(extents.bottom, pVertex[i].y)};
  pal::gdi::ClipFor clip(*state, extents);
  if (clip.empty) return TRUE;
  POINTL dither{0, 0};
  if (PFN fn = target.Hooked(HOOK_GRADIENTFILL, INDEX_DrvGradientFill)) {
    XLATEOBJ* trivial = pal::CreateXlateObj(XO_TRIVIAL, nullptr, 0);
    const BOOL drawn = reinterpret_cast<PFN_DrvGradientFill>(fn)(target.surface, clip.clip, trivial, pVertex, nVertex,
                                                                 pMesh, nCount, &extents, &dither, ulMode);
    pal::DeleteXlateObj(trivial);
    return drawn;
  }
  // The engine draws the gradient with red in the high byte.
  constexpr DWORD kHighRed[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  XLATEOBJ* xlate = pal::gdi::CreateMaskXlate(kHighRed, pal::DeviceIsBgr(target.surface));
  const BOOL drawn =
      EngGradientFill(target.surface, clip.clip, xlate, pVertex, nVertex, pMesh, nCount, &extents, &dither, ulMode);
  pal::DeleteXlateObj(xlate);
  return drawn;
}
