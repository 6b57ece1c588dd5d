// Drawing on a printer device context, as GDI hands it to the driver: a
// shape or path becomes a PATHOBJ stroked with the pen and filled with the
// brush through DrvStrokePath, DrvFillPath or DrvStrokeAndFillPath; a DIB
// becomes an engine bitmap with the translation of its colours to the
// device's, blitted through DrvBitBlt, DrvCopyBits, DrvStretchBlt or
// DrvStretchBltROP. A call reaches a drawing function only when the device
// hooked it. Coordinates are device pixels (the mapping mode is MM_TEXT and
// there is no world transform); pens draw solid lines.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "pal/gdi32/devicecontext_internal.h"
#include "pal/gdi32/drawing_internal.h"

namespace pal::gdi {

// Takes the first entry with this index. A missing table and a missing entry both give null, so
// callers need one check.
PFN DeviceTarget::Function(ULONG index) const {
  if (functions == nullptr) return nullptr;
  for (ULONG i = 0; i < functions->c; ++i)
    if (functions->pdrvfn[i].iFunc == index) return functions->pdrvfn[i].pfn;
  return nullptr;
}

// Needs both the device's hook flag and an entry in the driver's table. If either is missing the
// result is null, and the caller tries another route or reports ERROR_NOT_SUPPORTED.
PFN DeviceTarget::Hooked(FLONG hook, ULONG index) const { return (hooks & hook) != 0 ? Function(index) : nullptr; }

// Cuts the target down to the context's clip rectangle, if it has one. A target of 0 to 100 across
// under a clip of 50 to 200 leaves 50 to 100, marked DC_RECT; a target wholly inside stays
// DC_TRIVIAL. If nothing is left, `empty` is set and no clip object is made, so callers must check
// `empty` before they draw.
ClipFor::ClipFor(const DcState& state, const RECTL& target) {
  RECTL area = target;
  if (state.clipped) {
    area = RECTL{std::max(target.left, state.clip.left), std::max(target.top, state.clip.top),
                 std::min(target.right, state.clip.right), std::min(target.bottom, state.clip.bottom)};
  }
  if (area.left >= area.right || area.top >= area.bottom) {
    empty = true;
    return;
  }
  clip = EngCreateClip();
  clip->rclBounds = area;
  const bool inside = area.left == target.left && area.top == target.top && area.right == target.right &&
                      area.bottom == target.bottom;
  clip->iDComplexity = inside ? DC_TRIVIAL : DC_RECT;
}

ClipFor::~ClipFor() {
  if (clip != nullptr) EngDeleteClip(clip);
}

// Appends one figure to two arrays that grow in step, one type per point. A closed triangle gives
// PT_MOVETO, PT_LINETO and PT_LINETO | PT_CLOSEFIGURE, with the close flag on the last point
// alone.
void AppendPathPoints(const Figure& figure, std::vector<POINT>& points, std::vector<BYTE>& types) {
  // A lone move draws nothing and is not kept.
  if (figure.points.size() < 2) return;
  for (size_t i = 0; i < figure.points.size(); ++i) {
    points.push_back(figure.points[i]);
    types.push_back(i == 0 ? PT_MOVETO : figure.bezier[i] ? PT_BEZIERTO : PT_LINETO);
  }
  if (figure.closed && figure.points.size() > 1) types.back() |= PT_CLOSEFIGURE;
}

namespace {

constexpr ROP4 kCopy = 0xCCCC;
constexpr ULONG kColorOnColor = 3;  // the stretch mode of a plain copy

LONG Width(const RECTL& r) { return r.right - r.left; }
LONG Height(const RECTL& r) { return r.bottom - r.top; }

// Stretches the source rectangle to the size of `dest` into a 24-bit
// bitmap of device colours (nearest pixel).
HBITMAP StretchHere(SURFOBJ* source, XLATEOBJ* xlate, const RECTL& dest, const RECTL& src) {
  const LONG w = Width(dest), h = Height(dest);
  HBITMAP work = EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (work == nullptr) return nullptr;
  SURFOBJ* out = EngLockSurface(reinterpret_cast<HSURF>(work));
  for (LONG y = 0; y < h; ++y) {
    // Multiplies before dividing, in 64 bits so the product cannot overflow. Drawing 4 rows from 2
    // reads rows 0, 0, 1, 1; the quotient stays below Height(src), so the read stays inside the
    // source rectangle.
    const LONG sy = src.top + static_cast<LONG>(static_cast<int64_t>(y) * Height(src) / h);
    for (LONG x = 0; x < w; ++x) {
      const LONG sx = src.left + static_cast<LONG>(static_cast<int64_t>(x) * Width(src) / w);
      ULONG value = ReadPixel(source, sx, sy);
      if (source->iBitmapFormat == BMF_32BPP) value &= 0x00FFFFFF;
      WritePixel(out, x, y, xlate != nullptr ? XLATEOBJ_iXlate(xlate, value) : value);
    }
  }
  return work;
}

}  // namespace

// Tries the driver's functions from the most direct to the most general. Equal sizes go to
// DrvBitBlt, or to DrvCopyBits for a plain copy; failing that, the stretch functions are tried,
// DrvStretchBlt again for plain copies alone as it takes no raster operation. A driver with just
// unscaled blits gets a bitmap stretched here first. A null source is a pattern fill, which
// DrvBitBlt alone can take.
BOOL BlitToDevice(const DeviceTarget& target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL dest, RECTL src,
                  BRUSHOBJ* brush, ROP4 rop4) {
  POINTL at{src.left, src.top};
  POINTL origin{0, 0};
  const bool sameSize = Width(dest) == Width(src) && Height(dest) == Height(src);
  if (sameSize || source == nullptr) {
    if (PFN fn = target.Hooked(HOOK_BITBLT, INDEX_DrvBitBlt))
      return reinterpret_cast<PFN_DrvBitBlt>(fn)(target.surface, source, nullptr, clip, xlate, &dest,
                                                 source != nullptr ? &at : nullptr, nullptr, brush, &origin, rop4);
    if (source != nullptr && rop4 == kCopy)
      if (PFN fn = target.Hooked(HOOK_COPYBITS, INDEX_DrvCopyBits))
        return reinterpret_cast<PFN_DrvCopyBits>(fn)(target.surface, source, clip, xlate, &dest, &at);
  }
  if (source != nullptr) {
    if (rop4 == kCopy)
      if (PFN fn = target.Hooked(HOOK_STRETCHBLT, INDEX_DrvStretchBlt))
        return reinterpret_cast<PFN_DrvStretchBlt>(fn)(target.surface, source, nullptr, clip, xlate, nullptr, &origin,
                                                       &dest, &src, nullptr, kColorOnColor);
    if (PFN fn = target.Hooked(HOOK_STRETCHBLTROP, INDEX_DrvStretchBltROP))
      return reinterpret_cast<PFN_DrvStretchBltROP>(fn)(target.surface, source, nullptr, clip, xlate, nullptr,
                                                        &origin, &dest, &src, nullptr, kColorOnColor, brush, rop4);
    // The size test also ends the recursion: the inner call gets a source as large as `dest`, so
    // it takes an unscaled route or fails, and does not come back here.
    if (!sameSize && (target.Hooked(HOOK_BITBLT, INDEX_DrvBitBlt) || target.Hooked(HOOK_COPYBITS, INDEX_DrvCopyBits))) {
      HBITMAP work = StretchHere(source, xlate, dest, src);
      if (work == nullptr) return FALSE;
      // StretchHere has already turned the pixels into device colours; passing `xlate` again would
      // convert them twice.
      XLATEOBJ* trivial = pal::CreateXlateObj(XO_TRIVIAL, nullptr, 0);
      const BOOL drawn = BlitToDevice(target, EngLockSurface(reinterpret_cast<HSURF>(work)), clip, trivial, dest,
                                      RECTL{0, 0, Width(dest), Height(dest)}, brush, rop4);
      pal::DeleteXlateObj(trivial);
      EngDeleteSurface(reinterpret_cast<HSURF>(work));
      return drawn;
    }
  }
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // namespace pal::gdi

namespace {

using pal::gdi::BrushInfo;
using pal::gdi::ClipFor;
using pal::gdi::DcState;
using pal::gdi::DeviceTarget;
using pal::gdi::Figure;
using pal::gdi::PenInfo;

constexpr MIX kCopyPen = (R2_COPYPEN << 8) | R2_COPYPEN;

// The context's state and device; false (with the error set) when it is no
// printer context that draws on a device.
bool OpenTarget(HDC hdc, std::shared_ptr<DcState>& state, DeviceTarget& target) {
  // The state is looked up before the device, so a handle without state reports
  // ERROR_INVALID_HANDLE and a context without a printer device reports ERROR_NOT_SUPPORTED.
  state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (!pal::gdi::PrinterDcTarget(hdc, target)) {
    SetLastError(ERROR_NOT_SUPPORTED);  // display and memory contexts draw nothing in the stand-in
    return false;
  }
  return true;
}

// The operation sits in bits 16 to 23 of a Win32 raster code and is repeated for foreground and
// background: SRCCOPY (0x00CC0020) becomes 0xCCCC.
ROP4 Rop4Of(DWORD rop) {
  const ROP4 rop3 = (rop >> 16) & 0xFF;
  return rop3 | (rop3 << 8);
}

// Whether a ternary operation reads the source / the pattern.
bool UsesSource(DWORD rop) {
  // Each bit of the operation is the result for one combination of pattern, source and
  // destination. Shifting by 2 lines up the results that differ in the source alone, so a bit left
  // over means the source matters: 0xCC gives 0x33, while 0xF0 gives 0.
  const ULONG r = (rop >> 16) & 0xFF;
  return ((r >> 2) ^ r) & 0x33;
}

// The BRUSHOBJ GDI hands the driver for a brush: a solid colour, or a
// pattern the device realises on first use.
class DeviceBrush {
 public:
  // Works on its own copy of the brush, since colours may be swapped in place and the pattern
  // bitmap is built over the bits in that copy. The copy therefore has to live as long as the
  // bitmap.
  DeviceBrush(const BrushInfo& info, SURFOBJ* target) : m_info(info) {
    const bool bgr = pal::DeviceIsBgr(target);
    if (info.style == BS_SOLID) {
      m_solid.iSolidColor = pal::gdi::DeviceColor(info.color, bgr);
      return;
    }
    // Patterns are kept red first; a device that keeps blue first gets
    // its colours and direct pixels turned round.
    if (bgr) {
      for (ULONG& color : m_info.patternColors) color = pal::gdi::SwapRedBlue(color);
      // Without a colour table the pixels hold the colours themselves, so they are swapped one by
      // one. The bound on 3 * x + 2 keeps the swap inside its row: with a stride of 8, x = 0 and 1
      // are handled, while x = 2 would need byte 8.
      if (m_info.patternColors.empty() && m_info.patternFormat == BMF_24BPP && m_info.patternHeight > 0) {
        const size_t stride = m_info.patternBits.size() / static_cast<size_t>(m_info.patternHeight);
        for (size_t row = 0; row + stride <= m_info.patternBits.size(); row += stride)
          for (size_t x = 0; x < static_cast<size_t>(m_info.patternWidth) && 3 * x + 2 < stride; ++x)
            std::swap(m_info.patternBits[row + 3 * x], m_info.patternBits[row + 3 * x + 2]);
      }
    }
    const LONG stride = static_cast<LONG>(m_info.patternBits.size() / static_cast<size_t>(m_info.patternHeight));
    m_pattern = EngCreateBitmap(SIZEL{m_info.patternWidth, m_info.patternHeight}, stride, m_info.patternFormat,
                                BMF_TOPDOWN, m_info.patternBits.data());
    if (m_info.patternColors.empty())
      m_xlate = pal::CreateXlateObj(XO_TRIVIAL, nullptr, 0);
    else
      m_xlate = pal::CreateXlateObj(XO_TABLE, m_info.patternColors.data(),
                                    static_cast<ULONG>(m_info.patternColors.size()));
    // A standard hatch is passed by its index, so a driver can use its own version; HS_DDI_MAX
    // marks a pattern that is none of them.
    if (m_pattern != nullptr)
      m_brush = pal::CreatePatternBrushObj(target, EngLockSurface(reinterpret_cast<HSURF>(m_pattern)), m_xlate,
                                           info.style == BS_HATCHED ? static_cast<ULONG>(info.hatch) : HS_DDI_MAX);
  }
  ~DeviceBrush() {
    // The brush object was made from the pattern surface and the translation, so it goes before
    // both.
    if (m_brush != nullptr) pal::DeleteBrushObj(m_brush);
    if (m_xlate != nullptr) pal::DeleteXlateObj(m_xlate);
    if (m_pattern != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(m_pattern));
  }
  DeviceBrush(const DeviceBrush&) = delete;
  DeviceBrush& operator=(const DeviceBrush&) = delete;

  // The pointer belongs to this object and must not outlive it. It is null for a pattern whose
  // bitmap could not be made.
  BRUSHOBJ* Get() { return m_info.style == BS_SOLID ? &m_solid : m_brush; }

 private:
  BrushInfo m_info;
  BRUSHOBJ m_solid{};
  HBITMAP m_pattern = nullptr;
  XLATEOBJ* m_xlate = nullptr;
  BRUSHOBJ* m_brush = nullptr;
};

// Engine paths use 28.4 fixed point, sixteenths of a pixel: x = 3 becomes 48.
POINTFIX Fix(const POINT& p) { return POINTFIX{p.x * 16, p.y * 16}; }

// The figures as an engine path; null when one cannot be made.
PATHOBJ* MakePath(const std::vector<Figure>& figures) {
  PATHOBJ* path = EngCreatePath();
  for (const Figure& figure : figures) {
    if (figure.points.empty()) continue;
    bool ok = PATHOBJ_bMoveTo(path, Fix(figure.points[0]));
    size_t i = 1;
    while (ok && i < figure.points.size()) {
      // Gathers neighbouring points of one kind into a single engine call: two line points and
      // then three Bezier points give one PATHOBJ_bPolyLineTo with 2 and one PATHOBJ_bPolyBezierTo
      // with 3. `bezier` must be as long as `points`; its entry 0 is not read.
      const bool bezier = figure.bezier[i];
      std::vector<POINTFIX> run;
      while (i < figure.points.size() && figure.bezier[i] == bezier) run.push_back(Fix(figure.points[i++]));
      ok = bezier ? PATHOBJ_bPolyBezierTo(path, run.data(), static_cast<ULONG>(run.size()))
                  : PATHOBJ_bPolyLineTo(path, run.data(), static_cast<ULONG>(run.size()));
    }
    if (ok && figure.closed) ok = PATHOBJ_bCloseFigure(path);
    if (!ok) {
      EngDeletePath(path);
      return nullptr;
    }
  }
  return path;
}

// The box around the points, widened by the pen. Points (10, 10) and (20, 30) with a pen of 3 give
// 7, 7, 24, 34; the extra 1 on the right and bottom is there because those edges are exclusive.
// Bezier control points count too, and as they enclose their curve, it cannot stick out.
RECTL BoundsOf(const std::vector<Figure>& figures, int penWidth) {
  RECTL r{0, 0, 0, 0};
  bool first = true;
  for (const Figure& figure : figures)
    for (const POINT& p : figure.points) {
      if (first) r = RECTL{p.x, p.y, p.x, p.y};
      first = false;
      r = RECTL{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
    }
  const LONG grow = std::max(penWidth, 1);
  return RECTL{r.left - grow, r.top - grow, r.right + grow + 1, r.bottom + grow + 1};
}

// Strokes and fills the figures with the context's pen and brush.
BOOL DrawFigures(HDC hdc, const std::vector<Figure>& figures, bool stroke, bool fill) {
  if (pal::gdi::RecordsDrawing(hdc)) return pal::gdi::RasterDrawFigures(hdc, figures, stroke, fill);
  std::shared_ptr<DcState> state;
  DeviceTarget target;
  if (!OpenTarget(hdc, state, target)) return FALSE;
  PenInfo pen;
  BrushInfo brush;
  if (!pal::gdi::ReadPen(state->pen, pen) || !pal::gdi::ReadBrush(state->brush, brush)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A null pen or brush turns its half off. With nothing left to draw the call succeeds without
  // reaching the driver, as it does when the clip is empty.
  stroke = stroke && !pen.null;
  fill = fill && !brush.null;
  if ((!stroke && !fill) || figures.empty()) return TRUE;
  ClipFor clip(*state, BoundsOf(figures, pen.width));
  if (clip.empty) return TRUE;
  PATHOBJ* path = MakePath(figures);
  if (path == nullptr) return FALSE;
  // A pen wider than a pixel draws a geometric line, which needs a transform.
  LINEATTRS line{};
  XFORMOBJ* xform = nullptr;
  if (pen.width > 1) {
    line.fl = LA_GEOMETRIC;
    line.iJoin = JOIN_ROUND;
    line.iEndCap = ENDCAP_ROUND;
    line.elWidth.e = static_cast<FLOATL>(pen.width);
    line.eMiterLimit = 10.0f;
    xform = pal::CreateXformObj(XFORML{1, 0, 0, 1, 0, 0});
  } else {
    line.elWidth.l = 1;
  }
  BrushInfo penBrush;
  penBrush.color = pen.color;
  DeviceBrush lineBrush(penBrush, target.surface);
  DeviceBrush areaBrush(brush, target.surface);
  POINTL origin{0, 0};
  const FLONG mode = state->fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  BOOL drawn = FALSE;
  // Kept apart from `drawn` so that the error for an unhooked function can be set after the engine
  // objects are freed, while a driver's own failure is returned as it came.
  bool supported = true;
  // One combined call is preferred when both halves are wanted. Without that hook the fill goes
  // first, so that the outline lies over the area, and a failed or unhooked fill skips the stroke.
  PFN both = stroke && fill ? target.Hooked(HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath) : nullptr;
  if (both != nullptr) {
    drawn = reinterpret_cast<PFN_DrvStrokeAndFillPath>(both)(target.surface, path, clip.clip, xform, lineBrush.Get(),
                                                              &line, areaBrush.Get(), &origin, kCopyPen, mode);
  } else {
    drawn = TRUE;
    if (fill) {
      PFN fn = target.Hooked(HOOK_FILLPATH, INDEX_DrvFillPath);
      supported = fn != nullptr;
      if (fn != nullptr) {
        // Rewinds the path: a driver reads it through the path's own enumeration position, and the
        // stroke below needs it from the start again.
        PATHOBJ_vEnumStart(path);
        drawn = reinterpret_cast<PFN_DrvFillPath>(fn)(target.surface, path, clip.clip, areaBrush.Get(), &origin,
                                                      kCopyPen, mode);
      }
    }
    if (stroke && supported && drawn) {
      PFN fn = target.Hooked(HOOK_STROKEPATH, INDEX_DrvStrokePath);
      supported = fn != nullptr;
      if (fn != nullptr) {
        PATHOBJ_vEnumStart(path);
        drawn = reinterpret_cast<PFN_DrvStrokePath>(fn)(target.surface, path, clip.clip, xform, lineBrush.Get(),
                                                        &origin, &line, kCopyPen);
      }
    }
  }
  if (xform != nullptr) pal::DeleteXformObj(xform);
  EngDeletePath(path);
  if (!supported) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return drawn;
}

// Makes a closed figure of straight lines. The flags are sized first, because after the move
// `points` no longer gives the count.
Figure Closed(std::vector<POINT> points) {
  Figure figure;
  figure.bezier.assign(points.size(), false);
  figure.points = std::move(points);
  figure.closed = true;
  return figure;
}

// Adds the shape to an open path bracket, else draws it.
BOOL Shape(HDC hdc, Figure figure, bool fill) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Inside a bracket the shape is stored and `fill` is dropped: StrokePath, FillPath or
  // StrokeAndFillPath settles later how the path is drawn.
  if (state->path == DcState::PathState::Open) {
    state->figures.push_back(std::move(figure));
    return TRUE;
  }
  return DrawFigures(hdc, {std::move(figure)}, true, fill);
}

// Ends a closed path bracket by drawing it.
BOOL DrawPath(HDC hdc, bool stroke, bool fill) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (state->path != DcState::PathState::Closed) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return FALSE;
  }
  // The path is taken out and the state reset before drawing, so it is used up even if the drawing
  // fails. A moved-from vector has no promised content, hence the clear().
  std::vector<Figure> figures = std::move(state->figures);
  state->figures.clear();
  state->path = DcState::PathState::None;
  // Filling closes every figure.
  if (fill)
    for (Figure& figure : figures) figure.closed = true;
  return DrawFigures(hdc, figures, stroke, fill);
}

}  // namespace

// Paths and shapes -------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // The old position is copied out before it is overwritten. In an open bracket the move also
  // starts a figure of one point, which LineTo and PolyBezierTo then extend.
  if (lppt != nullptr) *lppt = state->position;
  state->position = POINT{x, y};
  if (state->path == DcState::PathState::Open) state->figures.push_back(Figure{{POINT{x, y}}, {false}, false});
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const POINT from = state->position;
  state->position = POINT{x, y};
  if (state->path == DcState::PathState::Open) {
    // After CloseFigure, or while the path is empty, there is no figure to extend, so a new one
    // starts at the position held before this call.
    if (state->figures.empty() || state->figures.back().closed)
      state->figures.push_back(Figure{{from}, {false}, false});
    state->figures.back().points.push_back(POINT{x, y});
    state->figures.back().bezier.push_back(false);
    return TRUE;
  }
  return DrawFigures(hdc, {Figure{{from, POINT{x, y}}, {false, false}, false}}, true, false);
}

// The corners may come in any order. Rectangle(10, 10, 20, 20) gives a path with corners at 10 and
// 19 on both axes.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  // The right and bottom edges are outside the rectangle, as GDI draws it.
  const int r = std::max(left, right) - 1, b = std::max(top, bottom) - 1;
  const int l = std::min(left, right), t = std::min(top, bottom);
  return Shape(hdc, Closed({{l, t}, {r, t}, {r, b}, {l, b}}), true);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  // Four Beziers, one per quadrant, starting at the right end.
  const double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  // Same inclusive box as in Rectangle: 0 to 11 gives a centre of 5 and a radius of 5, so the
  // curve touches 0 and 10.
  const double rx = (std::abs(right - left) - 1) / 2.0, ry = (std::abs(bottom - top) - 1) / 2.0;
  // How far a control point lies from its quadrant's end, as a share of the radius, for a cubic
  // Bezier to come close to a quarter ellipse. With a centre and radius of 5 the offset is 2.76,
  // so the first control point rounds to (10, 8).
  constexpr double k = 0.5522847498;
  auto at = [&](double x, double y) { return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))}; };
  Figure figure;
  figure.points = {at(cx + rx, cy),          at(cx + rx, cy + k * ry), at(cx + k * rx, cy + ry), at(cx, cy + ry),
                   at(cx - k * rx, cy + ry), at(cx - rx, cy + k * ry), at(cx - rx, cy),          at(cx - rx, cy - k * ry),
                   at(cx - k * rx, cy - ry), at(cx, cy - ry),          at(cx + k * rx, cy - ry), at(cx + rx, cy - k * ry),
                   at(cx + rx, cy)};
  figure.bezier.assign(figure.points.size(), true);
  figure.bezier[0] = false;
  figure.closed = true;
  return Shape(hdc, std::move(figure), true);
}

BOOL Polygon(HDC hdc, const POINT* apt, int cpt) {
  if (apt == nullptr || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Shape(hdc, Closed(std::vector<POINT>(apt, apt + cpt)), true);
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  if (apt == nullptr || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Closed() fills in the flags; opening the figure again keeps its last point from being joined
  // to the first.
  Figure figure = Closed(std::vector<POINT>(apt, apt + cpt));
  figure.closed = false;
  return Shape(hdc, std::move(figure), false);
}

BOOL BeginPath(HDC hdc) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // An earlier path is thrown away, whether it was still open or already ended.
  state->figures.clear();
  state->path = DcState::PathState::Open;
  return TRUE;
}

BOOL EndPath(HDC hdc) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state || state->path != DcState::PathState::Open) {
    SetLastError(state ? ERROR_CAN_NOT_COMPLETE : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  state->path = DcState::PathState::Closed;
  return TRUE;
}

BOOL CloseFigure(HDC hdc) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state || state->path != DcState::PathState::Open || state->figures.empty()) {
    SetLastError(state ? ERROR_CAN_NOT_COMPLETE : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // LineTo and PolyBezierTo see this flag and start another figure instead of adding to this one.
  state->figures.back().closed = true;
  return TRUE;
}

BOOL PolyBezierTo(HDC hdc, const POINT* apt, DWORD cpt) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Each curve takes two control points and an end point, so 6 points are two curves and 4 are
  // refused.
  if (apt == nullptr || cpt == 0 || cpt % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Must be built before the position is updated below. It carries its own start point for a new
  // figure or for direct drawing; an open figure in the path gets the new points alone.
  Figure run{{state->position}, {false}, false};
  run.points.insert(run.points.end(), apt, apt + cpt);
  run.bezier.resize(run.points.size(), true);
  state->position = apt[cpt - 1];
  if (state->path == DcState::PathState::Open) {
    if (state->figures.empty() || state->figures.back().closed) {
      state->figures.push_back(std::move(run));
    } else {
      Figure& figure = state->figures.back();
      figure.points.insert(figure.points.end(), apt, apt + cpt);
      figure.bezier.resize(figure.points.size(), true);
    }
    return TRUE;
  }
  return DrawFigures(hdc, {std::move(run)}, true, false);
}

int GetPath(HDC hdc, LPPOINT apt, LPBYTE aj, int cpt) {
  const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  if (state->path != DcState::PathState::Closed) {
    SetLastError(ERROR_CAN_NOT_COMPLETE);
    return -1;
  }
  std::vector<POINT> points;
  std::vector<BYTE> types;
  for (const Figure& figure : state->figures) pal::gdi::AppendPathPoints(figure, points, types);
  const int count = static_cast<int>(points.size());
  // A size of 0 asks for the count, and the arrays may be null then. The path stays in place,
  // unlike after a drawing call, so a caller can ask for the count first and call again with
  // arrays of that size.
  if (cpt == 0) return count;
  if (cpt < count || apt == nullptr || aj == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  std::copy(points.begin(), points.end(), apt);
  std::copy(types.begin(), types.end(), aj);
  return count;
}

BOOL StrokePath(HDC hdc) { return DrawPath(hdc, true, false); }
BOOL FillPath(HDC hdc) { return DrawPath(hdc, false, true); }
BOOL StrokeAndFillPath(HDC hdc) { return DrawPath(hdc, true, true); }

// Blits ------------------------------------------------------------------------

namespace {

// Hands an engine bitmap to the device with the context's clip and brush.
BOOL BlitSource(HDC hdc, SURFOBJ* source, XLATEOBJ* xlate, RECTL dest, RECTL src, DWORD rop) {
  std::shared_ptr<DcState> state;
  DeviceTarget target;
  if (!OpenTarget(hdc, state, target)) return FALSE;
  ClipFor clip(*state, dest);
  if (clip.empty) return TRUE;
  BrushInfo brush;
  pal::gdi::ReadBrush(state->brush, brush);
  DeviceBrush pattern(brush, target.surface);
  const ROP4 rop4 = Rop4Of(rop);
  // A plain copy does not use the brush and a null brush has nothing to give, so the driver gets a
  // null pointer in both cases.
  BRUSHOBJ* brushObject = rop4 == 0xCCCC || brush.null ? nullptr : pattern.Get();
  return pal::gdi::BlitToDevice(target, source, clip.clip, xlate, dest, src, brushObject, rop4);
}

// Right and bottom are exclusive, so they may equal the surface's size. Empty rectangles fail too.
// The blits check this first so that no pixel outside the bitmap is asked for.
bool Inside(const RECTL& r, const SURFOBJ* surface) {
  return r.left >= 0 && r.top >= 0 && r.right <= surface->sizlBitmap.cx && r.bottom <= surface->sizlBitmap.cy &&
         r.left < r.right && r.top < r.bottom;
}

}  // namespace

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const VOID* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop) {
  if (DestWidth <= 0 || DestHeight <= 0 || SrcWidth <= 0 || SrcHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // mirrored blits are not drawn
    return 0;
  }
  // Display and memory contexts record the call and then draw it through the raster code, which
  // gets the source rows as the caller counted them; the row flip below belongs to the printer
  // path.
  if (pal::gdi::RecordsDrawing(hdc)) {
    if (iUsage != DIB_RGB_COLORS) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    pal::gdi::Record(hdc, pal::GdiCall{"StretchDIBits",
                                       {xDest, yDest, DestWidth, DestHeight, xSrc, ySrc, SrcWidth, SrcHeight,
                                        static_cast<LONG_PTR>(rop)},
                                       {},
                                       {}});
    const RECT dest{xDest, yDest, xDest + DestWidth, yDest + DestHeight};
    const RECT src{xSrc, ySrc, xSrc + SrcWidth, ySrc + SrcHeight};
    return pal::gdi::RasterStretchDib(hdc, dest, src, lpbmi, lpBits) ? SrcHeight : 0;
  }
  pal::gdi::DibSource source;
  if (!pal::gdi::MakeDibSource(lpbmi, iUsage, lpBits, source, pal::gdi::DcDeviceIsBgr(hdc))) return 0;
  // A bottom-up DIB counts its rows from the bottom.
  const LONG rows = source.surface->sizlBitmap.cy;
  // In a bottom-up DIB of 100 rows, ySrc = 10 and SrcHeight = 20 give 100 - 30 = 70, so surface
  // rows 70 to 89 are read. A top-down DIB uses ySrc as it stands.
  const LONG top = lpbmi->bmiHeader.biHeight > 0 ? rows - (ySrc + SrcHeight) : ySrc;
  const RECTL src{xSrc, top, xSrc + SrcWidth, top + SrcHeight};
  if (!Inside(src, source.surface)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const RECTL dest{xDest, yDest, xDest + DestWidth, yDest + DestHeight};
  return BlitSource(hdc, source.surface, source.xlate, dest, src, rop) ? SrcHeight : 0;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD w, DWORD h, int xSrc, int ySrc, UINT StartScan,
                      UINT cLines, const VOID* lpvBits, const BITMAPINFO* lpbmi, UINT ColorUse) {
  // Counts above 65536 are refused, so the casts of w, h, cLines and StartScan to LONG further
  // down keep their values.
  if (lpbmi == nullptr || w == 0 || h == 0 || cLines == 0 || w > 0x10000 || h > 0x10000 || cLines > 0x10000 ||
      StartScan > 0x10000 || xSrc < 0 || ySrc < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The bits hold the band of cLines rows from StartScan: an image of its own.
  const size_t headerSize = pal::gdi::DibHeaderSize(lpbmi, ColorUse);
  if (headerSize == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The height is changed to that of the band, which has to happen in a copy: the caller's header
  // is const and describes the whole image.
  std::vector<BYTE> header(reinterpret_cast<const BYTE*>(lpbmi), reinterpret_cast<const BYTE*>(lpbmi) + headerSize);
  auto* bandInfo = reinterpret_cast<BITMAPINFO*>(header.data());
  const bool bottomUp = lpbmi->bmiHeader.biHeight > 0;
  bandInfo->bmiHeader.biHeight = bottomUp ? static_cast<LONG>(cLines) : -static_cast<LONG>(cLines);
  pal::gdi::DibSource source;
  if (!pal::gdi::MakeDibSource(bandInfo, ColorUse, lpvBits, source, pal::gdi::DcDeviceIsBgr(hdc))) return 0;
  // The rows asked for and the rows the band has, in the DIB's own count
  // (from the bottom for a bottom-up DIB).
  const LONG lo = std::max<LONG>(ySrc, static_cast<LONG>(StartScan));
  const LONG hi = std::min<LONG>(ySrc + static_cast<LONG>(h), static_cast<LONG>(StartScan + cLines));
  // The band and the requested rows do not meet. That counts as success, so a caller sending an
  // image band by band can go on.
  if (lo >= hi) return static_cast<int>(cLines);
  const LONG width = static_cast<LONG>(w);
  RECTL src{xSrc, 0, xSrc + width, hi - lo};
  RECTL dest{xDest, 0, xDest + width, 0};
  if (bottomUp) {
    // Surface rows run from the top, the DIB's from the bottom. With cLines = 3, StartScan = 4,
    // ySrc = 0 and h = 10, lo is 4 and hi is 7: src.top = 3 - (7 - 4) = 0 and dest.top = yDest +
    // 10 - 7, three rows below the top of the request.
    src.top = static_cast<LONG>(cLines) - (hi - static_cast<LONG>(StartScan));
    dest.top = yDest + (ySrc + static_cast<LONG>(h) - hi);
  } else {
    src.top = lo - static_cast<LONG>(StartScan);
    dest.top = yDest + (lo - ySrc);
  }
  src.bottom = src.top + (hi - lo);
  dest.bottom = dest.top + (hi - lo);
  if (!Inside(src, source.surface)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return BlitSource(hdc, source.surface, source.xlate, dest, src, SRCCOPY) ? static_cast<int>(cLines) : 0;
}

int SetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, const VOID* lpBits, const BITMAPINFO* lpbmi,
              UINT ColorUse) {
  BITMAP target{};
  // For a bitmap GetObjectW fills a whole BITMAP, so another result means that `hbm` is not one.
  if (!pal::gdi::IsLiveDc(hdc) || GetObjectW(hbm, sizeof target, &target) != static_cast<int>(sizeof target)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (lpbmi == nullptr || lpBits == nullptr || lpbmi->bmiHeader.biWidth <= 0 || lpbmi->bmiHeader.biHeight == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The rows go through a context of their own that holds the bitmap, so
  // the caller's context keeps what it has selected.
  HDC memory = CreateCompatibleDC(hdc);
  if (memory == nullptr) return 0;
  HGDIOBJ old = SelectObject(memory, hbm);
  const bool bottomUp = lpbmi->bmiHeader.biHeight > 0;
  const LONG dibHeight = bottomUp ? lpbmi->bmiHeader.biHeight : -lpbmi->bmiHeader.biHeight;
  const LONG width = std::min<LONG>(lpbmi->bmiHeader.biWidth, target.bmWidth);
  // The bits hold the band of cLines scan lines from `start`: an image of
  // its own, drawn where those lines lie (a bottom-up DIB stands on the
  // bitmap's bottom row).
  const size_t headerSize = pal::gdi::DibHeaderSize(lpbmi, ColorUse);
  int set = 0;
  if (headerSize != 0 && start < static_cast<UINT>(dibHeight) && cLines > 0) {
    // Lines past the end of the DIB are dropped: a height of 100 with start = 90 and cLines = 20
    // leaves 10.
    const LONG lines = std::min<LONG>(static_cast<LONG>(cLines), dibHeight - static_cast<LONG>(start));
    std::vector<BYTE> header(reinterpret_cast<const BYTE*>(lpbmi), reinterpret_cast<const BYTE*>(lpbmi) + headerSize);
    auto* band = reinterpret_cast<BITMAPINFO*>(header.data());
    band->bmiHeader.biHeight = bottomUp ? lines : -lines;
    // On a bitmap 100 rows high, start = 10 with 20 lines puts a bottom-up band on rows 70 to 89
    // and a top-down one on rows 10 to 29.
    const LONG top = bottomUp ? target.bmHeight - static_cast<LONG>(start) - lines : static_cast<LONG>(start);
    if (StretchDIBits(memory, 0, top, width, lines, 0, 0, width, lines, lpBits, band, ColorUse, SRCCOPY) == lines)
      set = lines;
  }
  // The former bitmap goes back in before the context is deleted, so `hbm` is not left selected in
  // a context that is gone.
  if (old != nullptr) SelectObject(memory, old);
  DeleteDC(memory);
  return set;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  // Negative sizes reach left or upwards: x = 50 with w = -20 covers 30 to 50. An empty area
  // succeeds before the handle or the operation is looked at.
  const RECTL dest{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  if (dest.left == dest.right || dest.top == dest.bottom) return TRUE;
  if (UsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pal::gdi::RecordsDrawing(hdc)) {
    const std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
    BrushInfo brush;
    pal::gdi::ReadBrush(state ? state->brush : nullptr, brush);
    pal::gdi::Record(hdc, pal::GdiCall{"PatBlt", {x, y, w, h, static_cast<LONG_PTR>(rop)}, {}, {}});
    return pal::gdi::RasterPatBlt(hdc, RECT{dest.left, dest.top, dest.right, dest.bottom}, brush.color, rop);
  }
  // There is no source, so `dest` fills the place of the source rectangle as well.
  return BlitSource(hdc, nullptr, nullptr, dest, dest, rop);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  // Operations such as BLACKNESS or PATCOPY read no source, so hdcSrc is not looked at and may be
  // null.
  if (!UsesSource(rop)) return PatBlt(hdc, x, y, cx, cy, rop);
  if (pal::gdi::RecordsDrawing(hdc)) {
    pal::gdi::Record(hdc, pal::GdiCall{"BitBlt",
                                       {x, y, cx, cy, reinterpret_cast<LONG_PTR>(hdcSrc), x1, y1,
                                        static_cast<LONG_PTR>(rop)},
                                       {},
                                       {}});
    return pal::gdi::RasterBlit(hdc, RECT{x, y, x + cx, y + cy}, hdcSrc, RECT{x1, y1, x1 + cx, y1 + cy}, rop);
  }
  const std::shared_ptr<DcState> sourceState = pal::gdi::StateOf(hdcSrc);
  pal::gdi::BitmapSource bitmap;
  if (!sourceState || !pal::gdi::ReadBitmap(sourceState->bitmap, bitmap)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (cx <= 0 || cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const RECTL src{x1, y1, x1 + cx, y1 + cy};
  if (!Inside(src, bitmap.surface)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pal::gdi::DibSource source;
  pal::gdi::MakeBitmapSource(bitmap, source, pal::gdi::DcDeviceIsBgr(hdc));
  const BOOL drawn = BlitSource(hdc, source.surface, source.xlate, RECTL{x, y, x + cx, y + cy}, src, rop);
  // Detaches the surface from `source` before that goes out of scope, so any use of it through
  // `source` has to come before this line.
  source.surface = nullptr;
  return drawn;
}
