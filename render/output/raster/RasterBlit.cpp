/*
 * Turns a bit-block transfer into page output. RasBitBlt sorts it by raster operation: source-free
 * ones become a filled rectangle or a mere flush, the rest go to RasDrawImage, which trims the
 * source, sets raster operation, brush and clip, and hands the pixels to the band writers. The
 * state shared between calls is the page's PendingImageList: RasQueueImage appends to its end,
 * RasFlushPendingImages has the images converted and then written from its front. Rectangles flush
 * that list before they set anything, because the order of the stream is the paint order on the
 * page.
 */
#include "render/output/raster/RasterBlit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "render/output/raster/RasterCompress.h"
#include "render/output/rzl/OutStream.h"
#include "render/output/rzl/OutputEngine.h"
#include "render/output/sequence/SeqRecords.h"
#include "render/output/vector/Brush.h"

namespace Otrender {
namespace {

// What each raster operation that is no image asks for; any other is one.
struct RopAction {
  uint16_t rop4;
  BlitAction action;
};
// A ROP3 byte ignores the source exactly when both its hex digits are 0, 5, A or F. All sixteen
// such bytes stand here with equal halves, joined by the split codes 0xAAA0 and 0xAAF0. An
// operation that reads the source must stay out of the table, or it would be painted as a plain
// rectangle.
constexpr RopAction kRopActions[] = {
    {0x0000, BlitAction::Black}, {0xFFFF, BlitAction::White},     {0x0505, BlitAction::Brush},
    {0x0A0A, BlitAction::Brush}, {0x0F0F, BlitAction::Brush},     {0x5050, BlitAction::Brush},
    {0x5555, BlitAction::Brush}, {0x5A5A, BlitAction::Brush},     {0x5F5F, BlitAction::Brush},
    {0xA0A0, BlitAction::Brush}, {0xA5A5, BlitAction::Brush},     {0xAFAF, BlitAction::Brush},
    {0xF0F0, BlitAction::Brush}, {0xF5F5, BlitAction::Brush},     {0xFAFA, BlitAction::Brush},
    {0xAAA0, BlitAction::Brush}, {0xAAF0, BlitAction::Brush},     {0xAAAA, BlitAction::FlushOnly},
};

// R2_COPYPEN in GDI's numbering: the paint colour replaces what is below it.
constexpr uint8_t kRop2CopyPen = 13;
constexpr uint8_t kFillRuleOne = 1;
constexpr int kClrObjectBrush = 2;  // the colour steps' object kind of a paint colour

RECTL Normalized(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// Edges that merely touch count as inside, so a rectangle equal to its bounds is not cut.
bool ReachesOutside(const RECTL& r, const RECTL& bounds) {
  return r.left < bounds.left || r.top < bounds.top || r.right > bounds.right || r.bottom > bounds.bottom;
}

// Lowest byte first: 0x112233 gives 0x33, 0x22, 0x11. The top byte is dropped.
void ColorOf(ULONG color, BYTE out[3]) {
  out[0] = static_cast<BYTE>(color);
  out[1] = static_cast<BYTE>(color >> 8);
  out[2] = static_cast<BYTE>(color >> 16);
}

// The paint colour through the colour steps: AM on the fill target.
bool SetPaintColor(DrawingRoles roles, const BYTE color[3]) {
  BYTE out[3] = {};
  // The result is also the colour space: 2 means the steps left a gray value in out, -1 means
  // failure, and anything else is sent as RGB.
  const int converted = roles.colors.ClrConvertPixels(kClrObjectBrush, color, 1, out);
  if (converted == -1) return false;
  return RzlSetColor(roles.records.Writer(), kBrushFill, converted == 2 ? kRzlGray : kRzlRgb, out) == 0;
}

BOOL DrawRectangle(DrawingRoles roles, BlitAction action, CLIPOBJ* clip, const RECTL& normalized, int64_t sourceWidth,
                   int64_t sourceHeight, BRUSHOBJ* brush, const POINTL* brushOrigin, ROP4 rop4) {
  // Images still waiting were drawn earlier, so they must reach the stream before this rectangle,
  // which may cover them.
  if (roles.colors.RasFlushPendingImages(1) != 0) return FALSE;
  RzlWriter* writer = roles.records.Writer();
  if (!writer) return FALSE;
  // Measured in 64 bits, since the difference of two 32-bit edges can overflow. If the source size
  // differs from the target, the rectangle is not cut here and the clip goes to PathApplyClip
  // instead.
  const bool sameSize = sourceWidth == int64_t{normalized.right} - normalized.left &&
                        sourceHeight == int64_t{normalized.bottom} - normalized.top;
  // A rectangle that a rectangular clip cuts goes out cut, without a clip.
  const bool cut = sameSize && clip && clip->iDComplexity == DC_RECT && ReachesOutside(normalized, clip->rclBounds);
  if (PathApplyClip(roles.records, cut ? nullptr : clip, &normalized, nullptr) != 1) return FALSE;
  if (action == BlitAction::Brush) {
    const POINTL origin = brushOrigin ? *brushOrigin : POINTL{0, 0};
    const uint16_t rop = static_cast<uint16_t>(rop4);
    // The rectangle passes its raster operation along with the brush; the image path passes null
    // here, having set its own through RzlSetRop.
    if (BrushSelect(roles, kBrushFill, &origin, brush, &rop) == 0) return FALSE;
    if (RzlSetFillRule(writer, kFillRuleOne) != 0) return FALSE;
  } else {
    const BYTE value = action == BlitAction::White ? 0xFF : 0x00;
    const BYTE color[3] = {value, value, value};
    if (!SetPaintColor(roles, color) || RzlSetFillRule(writer, kFillRuleOne) != 0 ||
        RzlSetRop(writer, kRopKindRop2, kRop2CopyPen) != 0)
      return FALSE;
  }
  RECTL rect = normalized;
  // Example: {10,10,60,40} under the bounds {20,0,100,30} goes out as {20,10,60,30}. Without a
  // cut, the clip has already been applied above and the rectangle stays whole.
  if (cut) {
    const RECTL& b = clip->rclBounds;
    rect = RECTL{std::max(rect.left, b.left), std::max(rect.top, b.top), std::min(rect.right, b.right),
                 std::min(rect.bottom, b.bottom)};
    if (rect.left >= rect.right || rect.top >= rect.bottom) return TRUE;  // nothing of it is inside
  }
  return RzlSetPaintMode(writer, kPaintFill) == 0 && RzlRectangle(writer, rect) == 0 ? TRUE : FALSE;
}

// The top byte counts too, so 0xFFFFFFFF is not white.
bool IsBlackOrWhite(ULONG color) { return color == 0 || color == 0xFFFFFF; }

}  // namespace

// The list holds its nodes and their global memory through raw pointers and handles, which its
// unique_ptr would not release. Both steps need the objects alive, so they run here, before the
// members are destroyed.
RasterJob::~RasterJob() {
  if (pending) RasDropAllPendingImages(*pending);
  if (imageWorkFile) WorkFileDelete(*imageWorkFile);
}

// Only the low 16 bits decide: 0x1CCCC is an image like 0xCCCC, and 0x10000 is black like 0x0000.
BlitAction RasBlitAction(ROP4 rop4) {
  for (const RopAction& entry : kRopActions)
    if (entry.rop4 == (rop4 & 0xFFFF)) return entry.action;
  return BlitAction::Image;
}

BOOL RasBitBlt(OutputEngine* engine, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
               XLATEOBJ* xlate, RECTL* targetRect, RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint,
               BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  if (!engine) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return RasBitBlt(*engine, *engine, target, source, mask, clip, xlate, targetRect, sourceRect, sourcePoint, maskPoint,
                   brush, brushOrigin, rop4);
}

BOOL RasBitBlt(EngineProperties& properties, DrawingRoles roles, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
               CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* targetRect, RECTL* sourceRect, POINTL* sourcePoint,
               POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  if (!targetRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL normalized = Normalized(*targetRect);
  // No page to draw on: outside a document, or after a failure.
  if (roles.records.EngineFailed() || roles.pages.JobEnsurePageStarted() < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The high byte applies where the mask is 0, the low byte where it is 1. With the switch on,
  // such a split operation goes back to GDI, after a flush that keeps the paint order.
  const bool halvesDiffer = ((rop4 >> 8) & 0xFF) != (rop4 & 0xFF);
  if (roles.records.Settings().addinSwitch != 0 && halvesDiffer) {
    if (roles.colors.RasFlushPendingImages(1) != 0) return FALSE;
    return EngBitBlt(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint, brush, brushOrigin, rop4);
  }
  const RECTL& sizeRect = sourceRect ? *sourceRect : *targetRect;
  const int64_t width = int64_t{sizeRect.right} - sizeRect.left;
  const int64_t height = int64_t{sizeRect.bottom} - sizeRect.top;
  const BlitAction action = RasBlitAction(rop4);
  switch (action) {
    case BlitAction::FlushOnly:
      return roles.colors.RasFlushPendingImages(1) == 0 ? TRUE : FALSE;
    case BlitAction::Black:
    case BlitAction::White:
    case BlitAction::Brush:
      return DrawRectangle(roles, action, clip, normalized, width, height, brush, brushOrigin, rop4);
    case BlitAction::Image:
      break;
  }
  // A mask needs both differing halves and a mask point. If either is missing, the low byte alone
  // is used: 0xAACC without a mask point is drawn as the plain copy 0xCC.
  if (!halvesDiffer || !maskPoint) {
    mask = nullptr;
    maskPoint = nullptr;
  }
  const int kind = mask ? kRopKindRop4 : kRopKindRop3;
  const uint32_t rop = mask ? (rop4 & 0xFFFF) : (rop4 & 0xFF);
  const uint32_t bits = source ? RasBitsPerPixel(source->iBitmapFormat) : 0;
  // Width and height are negative for a rectangle with swapped edges; clamping keeps -5 from
  // turning into 4294967291 in the unsigned parameters.
  roles.colors.ClrPrepareImage(source ? source->pvBits : nullptr, static_cast<uint32_t>(std::max<int64_t>(width, 0)),
                               static_cast<uint32_t>(std::max<int64_t>(height, 0)), bits, kind, rop);
  const POINTL from = sourcePoint ? *sourcePoint : POINTL{0, 0};
  const POINTL maskFrom = maskPoint ? *maskPoint : POINTL{0, 0};
  return RasDrawImage(properties, roles, clip, source, mask, width, height, from, maskFrom, *targetRect, normalized,
                      xlate, brush, brushOrigin, kind, rop) == 1
             ? TRUE
             : FALSE;
}

int RasDrawImage(EngineProperties& properties, DrawingRoles roles, CLIPOBJ* clip, const SURFOBJ* source,
                 const SURFOBJ* mask, int64_t width, int64_t height, POINTL sourcePoint, POINTL maskPoint,
                 const RECTL& target, const RECTL& normalized, XLATEOBJ* xlate, BRUSHOBJ* brush,
                 const POINTL* brushOrigin, int ropKind, uint32_t rop) {
  JobRecords& records = roles.records;
  RzlWriter* writer = records.Writer();
  // Without a source the operation draws nothing the device could take.
  if (!source || !writer) return 0;
  // Pixels of 24 bits can be taken as they are; every other format needs a translation object to
  // become device colours.
  if (!xlate && source->iBitmapFormat != BMF_24BPP) return 0;
  const uint32_t bits = RasBitsPerPixel(source->iBitmapFormat);
  if (bits == 0) return 0;
  int64_t x = sourcePoint.x, y = sourcePoint.y;
  // Columns before the bitmap are dropped: a point of -5 with width 100 becomes x 0 with width 95.
  // The minimum below then trims what runs past the far edge, which can leave zero or less; that
  // is caught further down.
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  width = std::min<int64_t>(width, int64_t{source->sizlBitmap.cx} - x);
  height = std::min<int64_t>(height, int64_t{source->sizlBitmap.cy} - y);
  if (mask) {
    maskPoint.x = std::max<LONG>(maskPoint.x, 0);
    maskPoint.y = std::max<LONG>(maskPoint.y, 0);
  }
  // Cut to a rectangular clip when the job asks for it; the target stays.
  const int64_t targetWidth = int64_t{normalized.right} - normalized.left;
  const int64_t targetHeight = int64_t{normalized.bottom} - normalized.top;
  // Cropping subtracts device units from source pixels, so it is limited to images drawn one to
  // one.
  if (records.Settings().cropToClip && clip && clip->iDComplexity == DC_RECT && width == targetWidth &&
      height == targetHeight) {
    const RECTL& b = clip->rclBounds;
    // Example: a target from 0 to 40 under a clip from 10 to 30 moves x by 10 and leaves 30
    // columns; the right edge then takes 10 more, leaving 20. A clip starting at 100 gives -60,
    // which counts as nothing to draw.
    if (b.left >= target.left) {
      x += int64_t{b.left} - target.left;
      width -= int64_t{b.left} - target.left;
    }
    if (b.top >= target.top) {
      y += int64_t{b.top} - target.top;
      height -= int64_t{b.top} - target.top;
    }
    if (b.right <= target.right) width -= int64_t{target.right} - b.right;
    if (b.bottom <= target.bottom) height -= int64_t{target.bottom} - b.bottom;
  }
  // Nothing left to draw, or nothing to draw it on.
  if (width <= 0 || height <= 0 || targetWidth == 0 || targetHeight == 0) return 1;
  // Sizes travel in 16 bits and byte counts in 32.
  const uint64_t bandBits = bits > 8 ? 24 : 8;
  // Example: 40000 by 40000 passes at 8 bits with 1.6 billion bytes, but at 24 bits it needs 4.8
  // billion and is refused. Past this check the narrowing casts below lose nothing.
  if (uint64_t(width) > kBandMostExtent || uint64_t(height) > kBandMostExtent ||
      (uint64_t(width) * bandBits + 7) / 8 * uint64_t(height) > UINT32_MAX)
    return 0;
  const SIZEL size{static_cast<LONG>(width), static_cast<LONG>(height)};
  const POINTL from{static_cast<LONG>(x), static_cast<LONG>(y)};

  // A black and white source under 0xB8 or 0xE2 only chooses where the brush colour lands, so it
  // is sent as a mask painted in that colour with a plain copy. A null brush never gets here as a
  // mask, so the colour below is always set in that case.
  const bool maskBlit = ropKind == kRopKindRop3 &&
                        RasIsBlackWhiteMask(source, from, xlate, brush, rop, uint32_t(width), uint32_t(height));
  if (maskBlit ? RzlSetRop(writer, kRopKindRop2, kRop2CopyPen) != 0
               : RzlSetRop(writer, static_cast<uint8_t>(ropKind), rop) != 0)
    return 0;
  if (brush) {
    if (maskBlit) {
      BYTE color[3];
      ColorOf(brush->iSolidColor, color);
      if (roles.colors.RasCheckColorContent(color, 1) != 0 || !SetPaintColor(roles, color)) return 0;
    } else if (BrushSelect(roles, kBrushFill, brushOrigin, brush, nullptr) == 0) {
      return 0;
    }
  }
  // A deferred image takes its clip along instead.
  if (!RasDefersImage(roles.colors, bits, mask != nullptr, ropKind, rop) &&
      PathApplyClip(records, clip, &normalized, nullptr) != 1)
    return 0;

  ReductionRecord reduction;
  // Failing to prepare a reduction is no error: the image then goes out at its own size. Masked
  // ROP4 images skip it.
  if (ropKind == kRopKindRop3 &&
      RasPrepareReduction(properties, reduction, source, normalized, rop, size.cx, size.cy) == 1 &&
      RasReducePrepare(*reduction.reduction, uint32_t(size.cx), uint32_t(size.cy), uint32_t(reduction.outputWidth),
                       uint32_t(reduction.outputHeight)) == 1) {
    reduction.active = 1;
  } else {
    reduction.active = 0;
  }

  PageState& state = records.State();
  const int32_t transposition = state.imageTransposition;
  // Masked images are written unturned. The setting belongs to the job, so every way out from here
  // must pass the line that puts it back.
  if (ropKind == kRopKindRop4) state.imageTransposition = 0;
  int drawn = 0;
  // The second round runs only when the first reports kBandsRedoUnreduced. If that comes back
  // again, drawn stays 0 and the call fails.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const float outWidth = reduction.active ? float(reduction.outputWidth) : float(size.cx);
    const float outHeight = reduction.active ? float(reduction.outputHeight) : float(size.cy);
    // Image pixels per device unit, from the target as given: 20 columns on a target from 120 to
    // 100 give -1, a mirrored image. Empty targets have returned earlier, so neither divisor is 0.
    const float matrix[6] = {outWidth / float(int64_t{target.right} - target.left), 0, 0,
                             outHeight / float(int64_t{target.bottom} - target.top), 0, 0};
    drawn = maskBlit ? RasWriteMaskBands(records, source, size, from, target, xlate, matrix, rop)
                     : RasWriteBands(records, roles.colors, source, mask, size, from, maskPoint, target, xlate, matrix,
                                     clip, &reduction);
    if (drawn != kBandsRedoUnreduced) break;
    // A row lost to the reduction: the image again at its own size.
    reduction.active = 0;
    drawn = 0;
  }
  state.imageTransposition = transposition;
  // Freed whether or not it was active, since the retry only switches the reduction off.
  if (reduction.reduction) RasReduceFree(*reduction.reduction);
  return drawn == 1 ? 1 : 0;
}

int RasIsBlackWhiteMask(const SURFOBJ* source, POINTL sourcePoint, XLATEOBJ* xlate, const BRUSHOBJ* brush,
                        uint32_t rop3, uint32_t width, uint32_t height) {
  // GDI sets iSolidColor to 0xFFFFFFFF for a brush that is no single colour; a mask can carry only
  // one.
  if ((rop3 != 0xB8 && rop3 != 0xE2) || !brush || brush->iSolidColor == 0xFFFFFFFF || !source) return 0;
  const uint32_t bits = RasBitsPerPixel(source->iBitmapFormat);
  ULONG entry = 0;
  // With one bit per pixel the two palette entries settle it, and no pixel is read.
  if (bits == 1) {
    ULONG other = 0;
    return RasPaletteEntry(xlate, 0, entry) && RasPaletteEntry(xlate, 1, other) && IsBlackOrWhite(entry) &&
                   IsBlackOrWhite(other)
               ? 1
               : 0;
  }
  // Pixels are read directly below, so the whole area must lie within the bitmap. The sums are
  // 64-bit, so a large start cannot wrap.
  if (bits == 0 || !source->pvScan0 || sourcePoint.x < 0 || sourcePoint.y < 0 ||
      int64_t{sourcePoint.x} + width > source->sizlBitmap.cx || int64_t{sourcePoint.y} + height > source->sizlBitmap.cy)
    return 0;
  if (bits > 8 && bits != 24 && !xlate && bits == 16) return 0;
  std::unique_ptr<BYTE[]> translated;
  uint32_t kind = 0;
  if (bits > 8) {
    translated.reset(new (std::nothrow) BYTE[size_t{width} * 3]);
    if (!translated) return 0;
    kind = RasGetXlateKind(xlate, bits) | (bits == 32 && !xlate ? kXlateStrip : 0);
  }
  for (uint32_t v = 0; v < height; ++v) {
    // lDelta is signed: in a bottom-up bitmap it is negative and the rows run backwards from
    // pvScan0.
    const BYTE* row = static_cast<const BYTE*>(source->pvScan0) + (int64_t{sourcePoint.y} + v) * source->lDelta;
    if (bits <= 8) {
      for (uint32_t u = 0; u < width; ++u) {
        const uint32_t x = uint32_t(sourcePoint.x) + u;
        // At 4 bits the left pixel sits in the high half: x 2 is the high half of byte 1, x 3 the
        // low half.
        const uint32_t index = bits == 8 ? row[x] : (x & 1) ? row[x / 2] & 0x0F : row[x / 2] >> 4;
        if (!RasPaletteEntry(xlate, index, entry) || !IsBlackOrWhite(entry)) return 0;
      }
      continue;
    }
    RasTranslateRow(row + size_t(sourcePoint.x) * (bits / 8), translated.get(), xlate, kind, bits, width);
    for (uint32_t u = 0; u < width; ++u) {
      const BYTE* p = translated.get() + u * 3;
      const ULONG color = p[0] | ULONG{p[1]} << 8 | ULONG{p[2]} << 16;
      if (!IsBlackOrWhite(color)) return 0;
    }
  }
  return 1;
}

// Deferred images --------------------------------------------------------------------------------

int RasInitJob(std::unique_ptr<WorkFile>& workFile, EngineHost& engine, std::unique_ptr<PendingImageList>& list,
               uint16_t methodCode, HMODULE module) {
  workFile.reset();
  list.reset();
  // Both objects are built in locals and handed over together at the end, so no early return
  // leaves the caller with half a job.
  auto work = std::unique_ptr<WorkFile>(new (std::nothrow) WorkFile());
  if (!work) return -2;
  if (WorkFileInit(*work, 0, module, &engine) != 0) return -1;
  work->rasterMethod = methodCode == 1 ? kRasterMethodOwn : methodCode == 2 ? kRasterMethodJpeg : kRasterMethodNone;
  auto pending = std::unique_ptr<PendingImageList>(new (std::nothrow) PendingImageList());
  if (!pending) return -2;
  workFile = std::move(work);
  list = std::move(pending);
  return 0;
}

// The copy must outlive the drawing call, as GDI's clip object does not. Without a clip the answer
// is -1, so RasQueueImage refuses such an image.
int RasCopyClip(const RECTL& target, const CLIPOBJ* clip, PendingClip& out) {
  out = PendingClip();
  out.target = target;
  if (!clip) return -1;
  switch (clip->iDComplexity) {
    case DC_TRIVIAL:
    case DC_RECT:
      out.header = *clip;
      return 0;
    case DC_COMPLEX: {
      out.header = *clip;
      PATHOBJ* path = CLIPOBJ_ppoGetPath(const_cast<CLIPOBJ*>(clip));
      if (!path) return -1;
      int32_t count = 0;
      const int32_t size = PathCountPoints(path, count);
      int rc = -1;
      if (size > 0) {
        out.path.bytes.reset(new (std::nothrow) BYTE[size_t(size)]);
        if (out.path.bytes && PathCollect(out.path.bytes.get(), path, size, count)) {
          out.path.size = size;
          out.path.count = count;
          rc = 0;
        } else {
          out.path.bytes.reset();
        }
      }
      // CLIPOBJ_ppoGetPath creates a path that the caller must delete, on the failing routes too.
      EngDeletePath(path);
      return rc;
    }
    default:
      return -1;
  }
}

int RasLockPendingData(PendingImage& node, BYTE** data, HGLOBAL* handle) {
  if (!node.data || !data || !handle) return -1;
  BYTE* bytes = static_cast<BYTE*>(GlobalLock(node.data));
  if (!bytes) return -1;
  node.locked = bytes;
  *data = bytes;
  *handle = node.data;
  return 0;
}

// Also the step by which a node takes ownership: it stores the handle, which RasQueueImage relies
// on for new nodes.
int RasUnlockPendingData(PendingImage& node, BYTE* data, HGLOBAL handle) {
  if (!handle || !data) return -1;
  GlobalUnlock(handle);
  node.data = handle;
  node.locked = nullptr;
  return 0;
}

int RasQueueImage(PendingImageList& list, const CLIPOBJ* clip, const RECTL& target, const RzlImageHeader& header,
                  HGLOBAL* data, BYTE** locked) {
  PendingClip copy;
  if (RasCopyClip(target, clip, copy) != 0) return -1;
  auto* node = new (std::nothrow) PendingImage();
  if (!node) return -2;
  node->previous = list.last;
  if (list.last) list.last->next = node;
  else list.first = node;
  list.last = node;
  ++list.count;
  node->clip = std::move(copy);
  node->header = header;
  node->header.palette = nullptr;
  // On failure the node goes without freeing the data, which still belongs to the caller. The node
  // is the last one, so the drop is allowed.
  if (!data || !locked || RasUnlockPendingData(*node, *locked, *data) != 0) {
    RasDropPendingImage(list, node, 0);
    return -1;
  }
  *data = nullptr;
  *locked = nullptr;
  return 0;
}

int RasDropPendingImage(PendingImageList& list, PendingImage* node, int freeData) {
  if (!list.first) return 0;
  if (!node || (node != list.first && node != list.last)) return -1;
  if (node->previous) node->previous->next = node->next;
  else list.first = node->next;
  if (node->next) node->next->previous = node->previous;
  else list.last = node->previous;
  if (freeData == 1 && node->data) {
    // The writing loop can stop with a node still locked; the lock is released before the block is
    // freed.
    if (node->locked) GlobalUnlock(node->data);
    GlobalFree(node->data);
  }
  delete node;
  --list.count;
  return 0;
}

void RasDropAllPendingImages(PendingImageList& list) {
  while (list.first) RasDropPendingImage(list, list.first, 1);
}

int RasFlushPendingImages(JobRecords& records, EngineColorSteps& colors, int batch) {
  RasterJob* job = records.Raster();
  if (!job || !job->pending) return 0;
  PendingImageList& list = *job->pending;
  // Writing starts only after the whole batch is converted, and it empties the list when it
  // succeeds.
  if (colors.ClrConvertPendingImages(list, batch) == 0 && RasWritePendingImages(records) == 1) return 0;
  RasDropAllPendingImages(list);
  return -1;
}

int RasWritePendingImages(JobRecords& engine) {
  RasterJob* job = engine.Raster();
  RzlWriter* writer = engine.Writer();
  if (!job || !job->pending) return 1;
  PendingImageList& list = *job->pending;
  if (list.first && (!writer || !job->imageWorkFile)) return 0;
  bool compressionFailed = false;
  // Each round ends by dropping the front node, which moves the loop on. An early return leaves
  // the current node locked in the list; RasFlushPendingImages then clears it.
  while (PendingImage* node = list.first) {
    BYTE* data = nullptr;
    HGLOBAL handle = nullptr;
    if (RasLockPendingData(*node, &data, &handle) != 0) return 0;
    if (RzlSetRop(writer, kRopKindRop3, kRopSourceCopy) != 0) return 0;
    const PendingClip& clip = node->clip;
    const StoredClipPath stored{clip.path.Records(), clip.path.size, clip.path.count};
    const RECTL bounds = Normalized(clip.target);
    if (PathApplyClip(engine, &clip.header, &bounds, clip.path.bytes ? &stored : nullptr) != 1) return 0;
    RzlImageHeader& h = node->header;
    bool lost = false;
    if (!compressionFailed) {
      const uint32_t bits = h.colorSpace == kColorSpaceRgb ? 24 : h.bitsPerComponent;
      // Both sides must exceed 64, so 64 by 200 stays unturned. The last test guards the division
      // below: y 20, height 65 and factor 1 give the bottom edge 85.
      if (engine.State().imageTransposition && h.width > 64 && h.height > 64 && job->transpose &&
          h.matrix[3] != 0) {
        const uint32_t rowBytes = (bits * h.width + 7) / 8;
        const uint8_t* rotated = nullptr;
        if (RasTransposeBand(h.width, h.height, rowBytes, bits, data, &rotated, *job->transpose) == 0) {
          // Compressor and stream both take data, so the turned pixels are copied back into it.
          std::memcpy(data, rotated, size_t{rowBytes} * h.height);
          RasTurnPlacement(h, h.y + float(h.height) / h.matrix[3]);
        }
      }
      RasterBand band;
      band.sourcePresent = 1;
      band.bitsPerPixel = static_cast<uint8_t>(bits);
      band.width = h.width;
      band.height = h.height;
      band.header = &h;
      band.wantedMethod = job->imageWorkFile->rasterMethod;
      band.workFile = job->imageWorkFile.get();
      band.ropKind = static_cast<uint8_t>(writer->state ? writer->state->ropKind : 0);
      band.ropValue = static_cast<int32_t>(writer->state ? writer->state->ropValue : 0);
      band.binding = engine.Compressors().images;
      band.codes = &job->codes;
      if (RcmpCompressBand(band, data) == kRcmpFatal) {
        // The band itself is gone: it is not sent, the later ones go uncompressed.
        compressionFailed = true;
        lost = true;
      }
    }
    // The operator's header goes first, and exactly dataBytes of image data must follow it.
    if (!lost && (RzlWriteImage(writer, h) != 0 || OutWrite(engine.Stream(), h.dataBytes, data) < 0)) return 0;
    if (RasDropPendingImage(list, node, 1) != 0) return 0;
  }
  // After a compression failure the list is empty, yet the result is 0, so the flush still reports
  // the lost band.
  return compressionFailed ? 0 : 1;
}

}  // namespace Otrender
