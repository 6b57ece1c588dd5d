#pragma once
// Paths, clips and brushes as the engine hands them to the stroke and fill
// hooks, built through the stand-in's engine objects: a path by figures, a
// complex clip by its region, and pattern or hatch brushes of a device whose
// DrvRealizeBrush packs them the way the rendering plug-in's realisation
// does (a RealizedBrush head, the rows padded to 32 bits, the colour table).

#include <cstring>
#include <memory>
#include <vector>

#include "render/output/vector/Brush.h"
#include <winddi.h>
#include <windows.h>

namespace ottest {

inline FIX ToFix(double pixels) { return static_cast<FIX>(pixels * 16 + (pixels < 0 ? -0.5 : 0.5)); }

class PathBuilder {
 public:
  PathBuilder() : m_path(EngCreatePath()) {}
  ~PathBuilder() { EngDeletePath(m_path); }
  PathBuilder(const PathBuilder&) = delete;
  PathBuilder& operator=(const PathBuilder&) = delete;

  PATHOBJ* get() const { return m_path; }
  PathBuilder& Move(double x, double y) {
    PATHOBJ_bMoveTo(m_path, POINTFIX{ToFix(x), ToFix(y)});
    return *this;
  }
  PathBuilder& Lines(const std::vector<double>& xy) { return Add(xy, false); }
  PathBuilder& Beziers(const std::vector<double>& xy) { return Add(xy, true); }
  PathBuilder& Close() {
    PATHOBJ_bCloseFigure(m_path);
    return *this;
  }
  // A closed rectangle, its first edge horizontal.
  PathBuilder& Rect(double left, double top, double right, double bottom) {
    return Move(left, top).Lines({right, top, right, bottom, left, bottom}).Close();
  }
  // An ellipse in its bounds as GDI hands one over: four Bezier quarters,
  // the path flagged PO_ELLIPSE.
  PathBuilder& Ellipse(double left, double top, double right, double bottom) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double kx = (right - left) / 2 * 0.5522847498, ky = (bottom - top) / 2 * 0.5522847498;
    Move(right, cy).Beziers({right, cy + ky, cx + kx, bottom, cx, bottom,  //
                             cx - kx, bottom, left, cy + ky, left, cy,     //
                             left, cy - ky, cx - kx, top, cx, top,         //
                             cx + kx, top, right, cy - ky, right, cy});
    m_path->fl |= PO_ELLIPSE;
    return Close();
  }

 private:
  PathBuilder& Add(const std::vector<double>& xy, bool beziers) {
    std::vector<POINTFIX> points;
    for (size_t i = 0; i + 1 < xy.size(); i += 2) points.push_back(POINTFIX{ToFix(xy[i]), ToFix(xy[i + 1])});
    if (beziers) PATHOBJ_bPolyBezierTo(m_path, points.data(), static_cast<ULONG>(points.size()));
    else PATHOBJ_bPolyLineTo(m_path, points.data(), static_cast<ULONG>(points.size()));
    return *this;
  }
  PATHOBJ* m_path;
};

// A complex clip whose region is one rectangle, in pixels.
class ComplexClip {
 public:
  ComplexClip(double left, double top, double right, double bottom) : m_clip(EngCreateClip()) {
    PathBuilder region;
    region.Rect(left, top, right, bottom);
    pal::SetClipPath(m_clip, region.get());
  }
  ~ComplexClip() { EngDeleteClip(m_clip); }
  ComplexClip(const ComplexClip&) = delete;
  ComplexClip& operator=(const ComplexClip&) = delete;
  CLIPOBJ* get() const { return m_clip; }

 private:
  CLIPOBJ* m_clip;
};

// A device that realises brushes; its brushes live as long as it does.
class BrushDevice {
 public:
  BrushDevice() {
    m_functions[0] = DRVFN{INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&Realize)};
    m_table = DRVENABLEDATA{DDI_DRIVER_VERSION_NT5, 1, m_functions};
    m_surface = EngCreateDeviceSurface(nullptr, SIZEL{4960, 7015}, BMF_24BPP);
    EngAssociateSurface(m_surface, reinterpret_cast<HDEV>(&m_table), 0);
    m_target = EngLockSurface(m_surface);
  }
  ~BrushDevice() {
    for (BRUSHOBJ* brush : m_brushes) pal::DeleteBrushObj(brush);
    for (auto& pattern : m_patterns) {
      EngUnlockSurface(pattern.surface);
      EngDeleteSurface(reinterpret_cast<HSURF>(pattern.bitmap));
    }
    EngUnlockSurface(m_target);
    EngDeleteSurface(m_surface);
  }
  BrushDevice(const BrushDevice&) = delete;
  BrushDevice& operator=(const BrushDevice&) = delete;

  // A brush of `format` (BMF_*) rows (top-down, packed as the format packs
  // them, each row `rowBytes` long) and its colours (blue in the low byte);
  // `hatch` 0..5 for a hatch brush, else HS_DDI_MAX.
  BRUSHOBJ* Pattern(ULONG format, LONG width, LONG height, const std::vector<BYTE>& rows, size_t rowBytes,
                    const std::vector<ULONG>& colors, ULONG hatch = HS_DDI_MAX) {
    Pattern_ p;
    p.bitmap = EngCreateBitmap(SIZEL{width, height}, 0, format, BMF_TOPDOWN, nullptr);
    p.surface = EngLockSurface(reinterpret_cast<HSURF>(p.bitmap));
    for (LONG y = 0; y < height; ++y)
      std::memcpy(static_cast<BYTE*>(p.surface->pvScan0) + y * p.surface->lDelta, rows.data() + y * rowBytes,
                  rowBytes);
    p.colors = std::make_unique<std::vector<ULONG>>(colors);
    p.xlate = std::make_unique<XLATEOBJ>();
    p.xlate->cEntries = static_cast<ULONG>(p.colors->size());
    p.xlate->pulXlate = p.colors->data();
    BRUSHOBJ* brush = pal::CreatePatternBrushObj(m_target, p.surface, p.xlate.get(), hatch);
    m_patterns.push_back(std::move(p));
    m_brushes.push_back(brush);
    return brush;
  }
  // A hatch brush: GDI's 8 x 8 one-bit hatch with background (entry 0) and
  // line (entry 1) colours.
  BRUSHOBJ* Hatch(ULONG style, ULONG background, ULONG lines) {
    return Pattern(BMF_1BPP, 8, 8, std::vector<BYTE>(8, 0xFF), 1, {background, lines}, style);
  }

 private:
  struct Pattern_ {
    HBITMAP bitmap = nullptr;
    SURFOBJ* surface = nullptr;
    std::unique_ptr<std::vector<ULONG>> colors;
    std::unique_ptr<XLATEOBJ> xlate;
  };

  static BOOL Realize(BRUSHOBJ* pbo, SURFOBJ*, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlate, ULONG hatch) {
    using namespace Otrender;
    const ULONG bpp = pattern->iBitmapFormat == BMF_1BPP   ? 1
                      : pattern->iBitmapFormat == BMF_4BPP ? 4
                      : pattern->iBitmapFormat == BMF_8BPP ? 8
                                                           : 24;
    const uint32_t format = bpp == 1 ? kBrush1Bit : bpp == 4 ? kBrush4Bit : bpp == 8 ? kBrush8Bit : kBrushDirect;
    const LONG width = pattern->sizlBitmap.cx, height = pattern->sizlBitmap.cy;
    const size_t stride = (static_cast<size_t>(width) * bpp + 31) / 32 * 4;
    const size_t bits = stride * static_cast<size_t>(height);
    const ULONG colors = xlate ? xlate->cEntries : 0;
    auto* block = static_cast<BYTE*>(
        BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(sizeof(RealizedBrush) + bits + colors * 4)));
    if (!block) return FALSE;
    RealizedBrush head{width, height, format, kBrushTopDown, colors,
                       static_cast<uint32_t>(sizeof(RealizedBrush) + bits), hatch < 6 ? hatch : 7};
    std::memcpy(block, &head, sizeof head);
    for (LONG y = 0; y < height; ++y)
      std::memcpy(block + sizeof head + y * stride, static_cast<BYTE*>(pattern->pvScan0) + y * pattern->lDelta,
                  (static_cast<size_t>(width) * bpp + 7) / 8);
    if (colors) std::memcpy(block + head.colorTablePosition, xlate->pulXlate, colors * 4);
    return TRUE;
  }

  DRVFN m_functions[1];
  DRVENABLEDATA m_table{};
  HSURF m_surface = nullptr;
  SURFOBJ* m_target = nullptr;
  std::vector<Pattern_> m_patterns;
  std::vector<BRUSHOBJ*> m_brushes;
};

}  // namespace ottest
