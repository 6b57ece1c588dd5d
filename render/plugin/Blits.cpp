// Transparent and alpha blits as masked bit-block transfers of page output,
// and the realised brush block that page output's brush selection reads.
// A blit the engine cannot take goes back to GDI's own (EngTransparentBlt,
// EngAlphaBlend), so nothing drawn is lost.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/base/EnginePdev.h"
#include "render/engine/EngineOutput.h"
#include "render/engine/JobControl.h"
#include "render/output/vector/Brush.h"
#include "render/plugin/EngineEntry.h"
#include "render/plugin/PageOutput.h"

namespace Otrender {
namespace {

// Bits of the transparencyMethod setting, tested separately: with its bit clear, that kind of blit
// goes straight to GDI.
constexpr uint16_t kTransparentAlphaBit = 0x1;
constexpr uint16_t kTransparentBlitBit = 0x2;
constexpr ROP4 kRopMaskedCopy = 0xAACC;  // mask 1: the source; mask 0: the destination stays
// The value BltSetupAlphaRop is given to work on; the blit then uses whatever the variable holds
// after that call.
constexpr uint16_t kAlphaRopStart = 0xCACA;
// Offset of the pattern bits from the start of a realised brush block.
constexpr uint32_t kBrushHeadBytes = 28;
constexpr uint32_t kBrushTailBytes = 12;  // between the pattern bits and the palette

// Gives null both for a surface without an engine and for an engine that fails validation, so
// callers need a single test.
EnginePdev* ValidEngine(SURFOBJ* surface) {
  EnginePdev* context = EngineOfSurface(surface);
  return PdevIsValid(context) ? context : nullptr;
}

BOOL NoContext() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// The raw value of a source pixel of formats 1 to 6.
uint32_t RawPixel(const SURFOBJ& source, LONG x, LONG y) {
  // lDelta is negative for a bottom-up bitmap, so the row offset must be computed signed. pvScan0
  // is the top row in either case.
  const BYTE* row = static_cast<const BYTE*>(source.pvScan0) + static_cast<ptrdiff_t>(y) * source.lDelta;
  switch (source.iBitmapFormat) {
    case BMF_1BPP:
      // The leftmost pixel is the highest bit: x = 0 shifts by 7, x = 7 by 0.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case BMF_4BPP:
      // Even pixels sit in the high half of the byte, odd ones in the low half.
      return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case BMF_8BPP:
      return row[x];
    case BMF_16BPP:
      return row[x * 2] | (row[x * 2 + 1] << 8);
    case BMF_24BPP:
      return row[x * 3] | (row[x * 3 + 1] << 8) | (static_cast<uint32_t>(row[x * 3 + 2]) << 16);
    default: {
      uint32_t value;
      // Copied bytewise, so the row needs no particular alignment.
      std::memcpy(&value, row + x * 4, 4);
      return value;
    }
  }
}

// A one-bit surface of the source's size, every pixel drawn until `hidden`
// clears it.
struct MaskSurface {
  SURFOBJ surface{};
  // The surface points into this vector once Make succeeds, so a copied MaskSurface would still
  // refer to the original's bits, and the object must outlive the blit that uses it.
  std::vector<BYTE> bits;

  template <class Hidden>
  bool Make(const SURFOBJ& source, Hidden hidden) {
    const LONG width = source.sizlBitmap.cx;
    const LONG height = source.sizlBitmap.cy;
    if (width <= 0 || height <= 0 || source.pvScan0 == nullptr) return false;
    // Rows are padded to whole bytes only: 10 pixels take 2 bytes.
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    try {
      bits.assign(stride * static_cast<size_t>(height), 0xFF);
    } catch (const std::bad_alloc&) {
      // Running out of memory becomes a plain failure, so the caller can hand the blit to GDI
      // instead of letting an exception leave the driver call.
      return false;
    }
    // Clears one bit for each hidden pixel. For x = 10 that is byte 1, bit 0x80 >> 2 = 0x20.
    for (LONG y = 0; y < height; ++y)
      for (LONG x = 0; x < width; ++x)
        if (hidden(RawPixel(source, x, y))) bits[y * stride + x / 8] &= static_cast<BYTE>(~(0x80 >> (x % 8)));
    // Starts as a copy of the source to inherit its size and remaining fields; everything
    // describing the pixel storage is then replaced.
    surface = source;
    surface.iBitmapFormat = BMF_1BPP;
    surface.lDelta = static_cast<LONG>(stride);
    surface.cjBits = static_cast<ULONG>(bits.size());
    surface.pvBits = bits.data();
    surface.pvScan0 = bits.data();
    // Mask rows are written from the top down even when the source is stored bottom-up, so the
    // flag must be set here.
    surface.fjBitmap = static_cast<USHORT>(surface.fjBitmap | BMF_TOPDOWN);
    return true;
  }
};

// Formats above BMF_32BPP are the compressed ones (RLE, JPEG, PNG), whose pixels RawPixel cannot
// address.
bool MaskableFormat(const SURFOBJ* source) {
  return source != nullptr && source->iBitmapFormat >= BMF_1BPP && source->iBitmapFormat <= BMF_32BPP;
}

// The mask has the source's dimensions, so both are read from the same origin. sourceRect must not
// be null; the callers check it beforehand.
BOOL MaskedBlit(SURFOBJ* dest, SURFOBJ* source, MaskSurface& mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destRect,
                RECTL* sourceRect) {
  POINTL origin{sourceRect->left, sourceRect->top};
  POINTL maskOrigin = origin;
  POINTL brushOrigin = origin;
  return PageOutput().RasBitBlt(dest, source, &mask.surface, clip, xlate, destRect, &origin, sourceRect, &maskOrigin,
                                nullptr, &brushOrigin, kRopMaskedCopy, kBltMasked, nullptr, 0);
}

// Patterns of 16, 24 and 32 bits are all stored as three bytes a pixel, hence the shared default
// of 24.
uint32_t BitsPerPatternPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    default:
      return 24;
  }
}

}  // namespace

// Tries the masked blit first and falls back to GDI at whichever step fails: an unsupported
// format, a mask that cannot be built or a refused blit.
BOOL BltTransparent(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                    ULONG iTransColor, ULONG ulReserved) {
  EnginePdev* context = ValidEngine(psoDst);
  if (context == nullptr) return NoContext();
  // Without its bit the engine leaves the blit to GDI rather than drop it.
  if ((context->settings.transparencyMethod & kTransparentBlitBit) == 0)
    return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
  // Must come before the mask is built, because MaskedBlit reads the source rectangle's corner.
  if (prclSrc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
  }
  MaskSurface mask;
  // iTransColor is expressed in the source's own format, so it is compared with the raw pixel,
  // before any colour translation. In an 8-bit source it is a palette index.
  if (MaskableFormat(psoSrc) && mask.Make(*psoSrc, [&](uint32_t raw) { return raw == iTransColor; }) &&
      MaskedBlit(psoDst, psoSrc, mask, pco, pxlo, prclDst, prclSrc))
    return TRUE;
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

// Takes one of two routes. Per-pixel alpha becomes a one-bit mask, while a constant alpha becomes
// a raster operation with a pattern; if either fails, GDI does the blend.
BOOL BltAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  EnginePdev* context = ValidEngine(psoDest);
  if (context == nullptr) return NoContext();
  if ((context->settings.transparencyMethod & kTransparentAlphaBit) == 0)
    return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  if (prclSrc == nullptr || pBlendObj == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pBlendObj->BlendFunction.AlphaFormat & AC_SRC_ALPHA) {
    // Per-pixel alpha: a pixel is drawn whole from alpha 128 on, else not.
    MaskSurface mask;
    // Only the 32-bit format carries alpha, in its top byte. Testing the highest bit hides 0x7F
    // and below and keeps 0x80 and above.
    if (psoSrc != nullptr && psoSrc->iBitmapFormat == BMF_32BPP &&
        mask.Make(*psoSrc, [](uint32_t raw) { return (raw & 0x80000000u) == 0; }) &&
        MaskedBlit(psoDest, psoSrc, mask, pco, pxlo, prclDest, prclSrc))
      return TRUE;
    return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
  }
  EngineOutput* out = EngineOutput::Of(context);
  uint16_t rop = kAlphaRopStart;
  // The alpha's raster operation and pattern go into the started page.
  if (out != nullptr && out->JobEnsurePageStarted() == 0 && BltSetupAlphaRop(out, pBlendObj, rop) != 0 &&
      PageOutput().RasBitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, nullptr, prclSrc, nullptr, nullptr,
                             nullptr, static_cast<ROP4>(rop), kBltStretchRop, nullptr, 0))
    return TRUE;
  return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

// Builds one block from the head, the pattern rows, 12 zero bytes and the palette. An 8 by 8
// one-bit pattern with two colours has a stride of 4 and 32 pattern bytes, so the palette starts
// at 72 and the block is 80 bytes long.
BOOL BrushRealize(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*, XLATEOBJ* pxlo, ULONG iHatch) {
  if (pbo == nullptr || psoTarget == nullptr || psoPattern == nullptr || pxlo == nullptr ||
      ValidEngine(psoTarget) == nullptr)
    return NoContext();
  // Values below HS_DDI_MAX name a standard hatch; no bits are stored for those, and the head's
  // size fields stay zero.
  const bool pattern = iHatch >= HS_DDI_MAX;
  const ULONG format = psoPattern->iBitmapFormat;
  uint64_t patternBytes = 0;
  uint32_t stride = 0;
  const LONG width = psoPattern->sizlBitmap.cx;
  const LONG height = psoPattern->sizlBitmap.cy;
  if (pattern) {
    if (format < BMF_1BPP || format > BMF_32BPP || width <= 0 || height <= 0) return FALSE;
    // Rounds each row up to four bytes: 10 pixels of 24 bits are 240 bits, giving 271 / 32 * 4 =
    // 32 bytes. The 64-bit product keeps a large width from wrapping.
    stride = static_cast<uint32_t>((static_cast<uint64_t>(width) * BitsPerPatternPixel(format) + 31) / 32 * 4);
    patternBytes = uint64_t{stride} * static_cast<uint64_t>(height);
  }
  // Only a table translation has entries to copy; otherwise the palette is empty.
  const ULONG paletteCount = (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr ? pxlo->cEntries : 0;
  // Summed in 64 bits so that the limit below sees the true size before it is narrowed for the
  // allocation.
  const uint64_t blockBytes = kBrushHeadBytes + patternBytes + kBrushTailBytes + uint64_t{paletteCount} * 4;
  if (blockBytes > 0x7FFFFFFF) return FALSE;
  // The memory belongs to the brush object and GDI releases it, so nothing here frees it.
  auto* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(blockBytes)));
  if (block == nullptr) return FALSE;
  // Row padding and the bytes ahead of the palette are never written later, so they get their
  // zeros here.
  std::memset(block, 0, static_cast<size_t>(blockBytes));

  RealizedBrush head{};
  if (pattern) {
    head.width = width;
    head.height = height;
    // The pixels of these formats are stored as direct three-byte colours, so the head must not
    // report the source's own format.
    head.format = format >= BMF_16BPP ? kBrushDirect : format;
    head.flags = static_cast<uint16_t>(psoPattern->fjBitmap | kBrushTopDown);
  }
  head.colorCount = paletteCount;
  // Counted from the start of the block, so a reader can find the palette without working out the
  // pattern's size.
  head.colorTablePosition = static_cast<uint32_t>(patternBytes + kBrushHeadBytes + kBrushTailBytes);
  head.kind = iHatch;
  std::memcpy(block, &head, sizeof head);
  BYTE* palette = block + head.colorTablePosition;
  for (ULONG i = 0; i < paletteCount; ++i) std::memcpy(palette + i * 4, &pxlo->pulXlate[i], 4);

  if (pattern) {
    BYTE* to = block + kBrushHeadBytes;
    const auto* scan = static_cast<const BYTE*>(psoPattern->pvScan0);
    if (scan == nullptr) return FALSE;
    for (LONG y = 0; y < height; ++y, to += stride) {
      const BYTE* row = scan + static_cast<ptrdiff_t>(y) * psoPattern->lDelta;
      if (format == BMF_24BPP) {
        std::memcpy(to, row, static_cast<size_t>(width) * 3);
      } else if (format == BMF_16BPP || format == BMF_32BPP) {
        for (LONG x = 0; x < width; ++x) {
          // Each pixel is translated to the target's colour here, then stored with its lowest byte
          // first.
          const ULONG color = XLATEOBJ_iXlate(pxlo, RawPixel(*psoPattern, x, y));
          to[x * 3] = static_cast<BYTE>(color);
          to[x * 3 + 1] = static_cast<BYTE>(color >> 8);
          to[x * 3 + 2] = static_cast<BYTE>(color >> 16);
        }
      } else {
        // The smaller length keeps the copy inside both rows. A source row of 2 bytes fills half
        // of a 4-byte row and leaves the rest zero.
        std::memcpy(to, row, std::min<size_t>(stride, static_cast<size_t>(std::abs(psoPattern->lDelta))));
      }
    }
  }
  return TRUE;
}

}  // namespace Otrender
