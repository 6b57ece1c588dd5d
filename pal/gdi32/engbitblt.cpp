// EngBitBlt: the bit-block transfer a driver hands back to GDI. The copies
// and fills GDI does on engine bitmaps are drawn; every call is recorded so
// that a test can see what a driver handed back.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include <winddi.h>
#include <windows.h>

namespace {

// The lock guards both other fields, which EngBitBlt, EngBitBltCalls and ResetEngBitBlt share. The
// recorded calls keep surface, clip and brush addresses as given, so a test may compare them but
// must not follow one whose object is gone.
struct BitBltRecord {
  std::mutex lock;
  std::vector<pal::EngBitBltCall> calls;
  // The result for calls that EngBitBlt passes on without drawing.
  BOOL answer = TRUE;
};

BitBltRecord& Record() {
  // Never deleted, so the record stays usable while other static objects are destroyed.
  static auto* record = new BitBltRecord;
  return *record;
}

// The BMF_ formats from 1BPP to 32BPP number 1 to 6 and index the table directly. Any value past
// the table gives 0, which the caller takes as not drawable.
ULONG BitsOf(ULONG format) {
  constexpr ULONG kBits[] = {0, 1, 4, 8, 16, 24, 32};
  return format < std::size(kBits) ? kBits[format] : 0;
}

bool IsTrivial(const XLATEOBJ* xlate) { return xlate == nullptr || (xlate->flXlate & XO_TRIVIAL) != 0; }

// The target rectangle cut to the surface and the clip's bounds.
RECTL Visible(const SURFOBJ* surface, const RECTL& rect, const CLIPOBJ* clip) {
  // The result can be empty or even inverted, for instance when the rectangle lies wholly right of
  // the surface, so users must compare the edges before taking a width.
  RECTL r{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min(rect.right, surface->sizlBitmap.cx),
          std::min(rect.bottom, surface->sizlBitmap.cy)};
  if (clip && clip->iDComplexity != DC_TRIVIAL) {
    r.left = std::max(r.left, clip->rclBounds.left);
    r.top = std::max(r.top, clip->rclBounds.top);
    r.right = std::min(r.right, clip->rclBounds.right);
    r.bottom = std::min(r.bottom, clip->rclBounds.bottom);
  }
  return r;
}

// A bottom-up bitmap has a negative lDelta, so the product must be signed; y is not checked here.
BYTE* Row(SURFOBJ* surface, LONG y) { return static_cast<BYTE*>(surface->pvScan0) + int64_t{y} * surface->lDelta; }

// Whole bytes only: pixels of 8 bits and more.
BOOL DrawOnBitmap(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, const RECTL& rect,
                  POINTL from, ROP4 rop4, bool& handled) {
  // Tells the caller whether the returned value counts: while this is false the recorded answer is
  // used instead.
  handled = false;
  const ULONG bits = BitsOf(target->iBitmapFormat);
  // A complex clip is a list of rectangles, and drawing to its bounds alone would paint pixels the
  // clip excludes.
  if (bits < 8 || target->pvScan0 == nullptr || (clip && clip->iDComplexity == DC_COMPLEX)) return FALSE;
  const RECTL r = Visible(target, rect, clip);
  const size_t pixel = bits / 8;
  // Blackness and whiteness need no source, so they are settled before the source is looked at.
  if (rop4 == 0x0000 || rop4 == 0xFFFF) {
    handled = true;
    for (LONG y = r.top; y < r.bottom; ++y)
      if (r.right > r.left)
        std::memset(Row(target, y) + size_t(r.left) * pixel, rop4 ? 0xFF : 0x00, size_t(r.right - r.left) * pixel);
    return TRUE;
  }
  if (rop4 != 0xCCCC || !source || source->iBitmapFormat != target->iBitmapFormat || !IsTrivial(xlate) ||
      !source->pvScan0)
    return FALSE;
  handled = true;
  // The offsets come from the uncut rectangle, so clipping does not shift the picture. With a
  // source point of (0, 1) and a target corner of (1, 0), dx is -1 and dy is 1, and target pixel
  // (1, 0) reads source pixel (0, 1).
  const int64_t dx = int64_t{from.x} - rect.left, dy = int64_t{from.y} - rect.top;
  for (LONG y = r.top; y < r.bottom; ++y) {
    const int64_t sy = y + dy;
    // Target pixels with no source pixel behind them keep their old value.
    if (sy < 0 || sy >= source->sizlBitmap.cy) continue;
    for (LONG x = r.left; x < r.right; ++x) {
      const int64_t sx = x + dx;
      if (sx < 0 || sx >= source->sizlBitmap.cx) continue;
      std::memcpy(Row(target, y) + size_t(x) * pixel, Row(source, LONG(sy)) + size_t(sx) * pixel, pixel);
    }
  }
  return TRUE;
}

}  // namespace

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* /*pptlBrush*/, ROP4 rop4) {
  BitBltRecord& record = Record();
  BOOL answer = TRUE;
  {
    // Recording comes before the parameter check, so refused calls are listed too. The lock is
    // dropped before any drawing.
    std::lock_guard guard(record.lock);
    record.calls.push_back(pal::EngBitBltCall{psoTrg, psoSrc, psoMask, pco, pxlo,
                                              prclTrg ? *prclTrg : RECTL{}, pptlSrc ? *pptlSrc : POINTL{},
                                              pptlMask ? *pptlMask : POINTL{}, pbo, rop4});
    answer = record.answer;
  }
  if (psoTrg == nullptr || prclTrg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (psoTrg->iType == STYPE_BITMAP) {
    bool handled = false;
    // Puts the edges in order: left 4 and right 1 cover columns 1 to 3.
    const RECTL rect{std::min(prclTrg->left, prclTrg->right), std::min(prclTrg->top, prclTrg->bottom),
                     std::max(prclTrg->left, prclTrg->right), std::max(prclTrg->top, prclTrg->bottom)};
    const BOOL drawn = DrawOnBitmap(psoTrg, psoSrc, pco, pxlo, rect, pptlSrc ? *pptlSrc : POINTL{}, rop4, handled);
    if (handled) return drawn;
  }
  return answer;
}

namespace pal {

std::vector<EngBitBltCall> EngBitBltCalls() {
  BitBltRecord& record = Record();
  std::lock_guard guard(record.lock);
  // The copy is made while the lock is held, so the caller's list does not change with later
  // calls.
  return record.calls;
}

VOID ResetEngBitBlt(BOOL answer) {
  BitBltRecord& record = Record();
  std::lock_guard guard(record.lock);
  record.calls.clear();
  record.answer = answer;
}

}  // namespace pal
