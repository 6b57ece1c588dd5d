// The engine services gdi32 exports to user-mode printer drivers: engine
// bitmaps and device surfaces, palettes, and the drawing calls a driver
// hands back to GDI. On an engine bitmap GDI draws into its bits; on a
// device surface it breaks the call into the calls the device hooks, as
// GDI does: a line becomes a path to stroke, a parallelogram blit a
// stretched blit of its bounds, a gradient a bitmap copied onto the device.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <winddi.h>
#include <windows.h>
#include "pal/gdi32/drawing_internal.h"
#include "pal/gdi32/surfacebits.h"

namespace {

// One record for each engine bitmap or device surface. Drivers hold the address of obj, which
// stays put because the map owns the record through a pointer, and which dies in EngDeleteSurface.
struct Surface {
  SURFOBJ obj{};
  // Empty when the caller supplied the bits; that memory is then used in place and must outlive
  // the surface.
  std::vector<BYTE> bits;  // the engine's memory of a bitmap it allocated
  // HOOK_ flags given to EngAssociateSurface; at zero no drawing call reaches the driver.
  FLONG hooks = 0;
  // Belongs to the driver and must stay valid as long as the surface is used.
  const DRVENABLEDATA* functions = nullptr;
  ULONG paletteMode = PAL_RGB;  // of the device's default palette
};

// The colours are table entries for an indexed palette, the red, green and blue masks for bit
// fields, and empty for the RGB and BGR modes.
struct Palette {
  ULONG mode = 0;
  std::vector<ULONG> colors;
};

// One lock covers all the tables. It is not recursive, so code that holds it must not call Find,
// AsBrush, TakeFault or Forget, nor a driver, which may call back into the engine.
struct EngineState {
  std::mutex lock;
  std::map<ULONG_PTR, std::unique_ptr<Surface>> surfaces;
  std::map<ULONG_PTR, std::unique_ptr<Palette>> palettes;
  // Surfaces and palettes draw on the same counter, so a palette handle never names a surface.
  ULONG_PTR next = 0x1000;  // never reused, so a stale handle stays invalid
  // Error codes by function name, each used up by the next call of that function.
  std::map<std::string, DWORD> faults;
  // Addresses of live brushes, which let AsBrush recognise one without reading its memory.
  std::set<const void*> brushes;
};

EngineState& State() {
  static auto* state = new EngineState;  // outlives static destructors that may free surfaces
  return *state;
}

// The largest bitmap the engine makes: 256 MB of bits.
constexpr size_t kMostBits = size_t{256} << 20;

using pal::gdi::BitsPerPixel;

// Drops a surface or palette; FALSE with ERROR_INVALID_HANDLE when the
// handle names none.
template <class Table>
BOOL Forget(Table EngineState::*table, ULONG_PTR handle) {
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  // Erasing destroys the record along with any bits it owns, so a SURFOBJ pointer taken from
  // EngLockSurface is dead after this.
  if ((state.*table).erase(handle) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Lets a test make one call fail. The armed error becomes the last error and is removed, so the
// following call runs normally.
bool TakeFault(const char* call) {
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const auto it = state.faults.find(call);
  if (it == state.faults.end()) return false;
  SetLastError(it->second);
  state.faults.erase(it);
  return true;
}

// The record of a surface the engine made; null for a driver's own.
Surface* Find(const SURFOBJ* pso) {
  if (pso == nullptr) return nullptr;
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const auto it = state.surfaces.find(reinterpret_cast<ULONG_PTR>(pso->hsurf));
  // The handle alone is not enough: a driver may fill in a SURFOBJ of its own with the same hsurf,
  // so the address must match too. The record is used after the lock is released, so the surface
  // must not be deleted meanwhile.
  return it != state.surfaces.end() && &it->second->obj == pso ? it->second.get() : nullptr;
}

// A device function of the surface's driver, hooked or not.
PFN DeviceFunction(const SURFOBJ* pso, ULONG index) {
  const Surface* surface = Find(pso);
  if (surface == nullptr || surface->functions == nullptr) return nullptr;
  // The first entry with the index wins; the table needs no order.
  for (ULONG i = 0; i < surface->functions->c; ++i)
    if (surface->functions->pdrvfn[i].iFunc == index) return surface->functions->pdrvfn[i].pfn;
  return nullptr;
}

// The device's function for a hooked call; null when the surface does not
// hook it.
PFN HookedFunction(const SURFOBJ* pso, FLONG hook, ULONG index) {
  // Needs both the hook flag and a table entry. The flag and index passed in must stand for the
  // same call, as HOOK_STROKEPATH and INDEX_DrvStrokePath do.
  const Surface* surface = Find(pso);
  if (surface == nullptr || (surface->hooks & hook) == 0) return nullptr;
  return DeviceFunction(pso, index);
}

bool IsBitmap(const SURFOBJ* pso) { return pso != nullptr && pso->iType == STYPE_BITMAP && pso->pvScan0 != nullptr; }

// A pattern brush and the device surface it is realised for.
struct EngineBrush {
  // Must stay the first member, because AsBrush and DeleteBrushObj cast the BRUSHOBJ address back
  // to the whole brush.
  BRUSHOBJ obj{};
  SURFOBJ* target = nullptr;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* xlate = nullptr;
  // HS_DDI_MAX lies just past the hatch styles and so means no hatch.
  ULONG hatch = HS_DDI_MAX;
  // The memory pvRbrush points into, freed together with the brush.
  std::vector<BYTE> realization;
};

// Gives null for a BRUSHOBJ that CreatePatternBrushObj did not make, so callers never read past a
// plain one.
EngineBrush* AsBrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return nullptr;
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  return state.brushes.count(pbo) != 0 ? reinterpret_cast<EngineBrush*>(pbo) : nullptr;
}


}  // namespace

namespace pal::gdi {

// On false the two outputs are left as they were. An engine bitmap that was never associated with
// a device also answers false.
bool SurfaceFunctions(const SURFOBJ* surface, FLONG& hooks, const DRVENABLEDATA*& functions) {
  const Surface* record = Find(surface);
  if (record == nullptr || record->functions == nullptr) return false;
  hooks = record->hooks;
  functions = record->functions;
  return true;
}

// Zero marks a format the engine cannot lay out in rows; both surface creators refuse it.
ULONG BitsPerPixel(ULONG format) {
  switch (format) {
    case BMF_1BPP: return 1;
    case BMF_4BPP: return 4;
    case BMF_8BPP: return 8;
    case BMF_16BPP: return 16;
    case BMF_24BPP: return 24;
    case BMF_32BPP: return 32;
    default: return 0;
  }
}

// A position outside the surface reads as 0, the same as a pixel whose value is 0.
ULONG ReadPixel(const SURFOBJ* pso, LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= pso->sizlBitmap.cx || y >= pso->sizlBitmap.cy || pso->pvScan0 == nullptr) return 0;
  // pvScan0 is the top row in either orientation, so a signed step by lDelta finds row y without
  // asking which one it is.
  const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
  ULONG value = 0;
  switch (pso->iBitmapFormat) {
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
    case BMF_1BPP: return (row[x / 8] >> (7 - x % 8)) & 1;
    // An even column is the upper half of its byte.
    case BMF_4BPP: return (x % 2) == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    case BMF_8BPP: return row[x];
    case BMF_16BPP: std::memcpy(&value, row + 2 * x, 2); return value;
    // Copied bytewise because a 24-bit pixel can start at any address; the upper byte of value
    // stays 0.
    case BMF_24BPP: std::memcpy(&value, row + 3 * x, 3); return value;
    case BMF_32BPP: std::memcpy(&value, row + 4 * x, 4); return value;
    default: return 0;
  }
}

// Positions outside the bitmap are dropped, which is what lets EngLineTo walk a line that leaves
// it.
void WritePixel(SURFOBJ* pso, LONG x, LONG y, ULONG color) {
  if (pso->pvScan0 == nullptr || x < 0 || y < 0 || x >= pso->sizlBitmap.cx || y >= pso->sizlBitmap.cy) return;
  BYTE* row = static_cast<BYTE*>(pso->pvScan0) + static_cast<ptrdiff_t>(y) * pso->lDelta;
  switch (pso->iBitmapFormat) {
    case BMF_1BPP: {
      // One byte holds eight pixels, so only the masked bit may change. For x = 10 the mask is
      // 0x20.
      const BYTE mask = static_cast<BYTE>(0x80 >> (x % 8));
      row[x / 8] = (color & 1) != 0 ? (row[x / 8] | mask) : (row[x / 8] & ~mask);
      break;
    }
    case BMF_4BPP: {
      BYTE& cell = row[x / 2];
      // Keeps the neighbouring pixel in the other half of the byte.
      cell = (x % 2) == 0 ? static_cast<BYTE>((cell & 0x0F) | ((color & 0xF) << 4))
                          : static_cast<BYTE>((cell & 0xF0) | (color & 0xF));
      break;
    }
    case BMF_8BPP: row[x] = static_cast<BYTE>(color); break;
    case BMF_16BPP: std::memcpy(row + 2 * x, &color, 2); break;
    case BMF_24BPP: std::memcpy(row + 3 * x, &color, 3); break;
    case BMF_32BPP: std::memcpy(row + 4 * x, &color, 4); break;
    default: break;
  }
}

}  // namespace pal::gdi

// A zero lWidth asks for rows padded to four bytes; otherwise it is the length of a row in bytes.
// The bitmap is laid out in full before it enters the table, so a failure leaves nothing behind.
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  const ULONG bpp = BitsPerPixel(iFormat);
  if (bpp == 0 || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rounds the row up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, giving 8 units or
  // 32 bytes.
  const size_t packed = ((static_cast<size_t>(sizl.cx) * bpp + 31) / 32) * 4;
  const size_t stride = lWidth != 0 ? static_cast<size_t>(lWidth) : packed;
  // A caller's stride must hold the row in whole bytes, 30 in that example, but needs no four-byte
  // padding. Dividing the limit by the height instead of multiplying keeps the size from
  // overflowing.
  if (stride < (static_cast<size_t>(sizl.cx) * bpp + 7) / 8 || stride > kMostBits / static_cast<size_t>(sizl.cy)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<Surface>();
  const size_t size = stride * static_cast<size_t>(sizl.cy);
  BYTE* bits = static_cast<BYTE*>(pvBits);
  if (bits == nullptr) {
    surface->bits.assign(size, 0);
    // The vector is not resized later, so this address holds for the life of the surface.
    bits = surface->bits.data();
  }
  SURFOBJ& obj = surface->obj;
  obj.sizlBitmap = sizl;
  obj.cjBits = static_cast<ULONG>(size);
  obj.pvBits = bits;
  obj.iBitmapFormat = iFormat;
  obj.iType = STYPE_BITMAP;
  // Bottom-up unless asked otherwise: the first scan is the last row.
  const bool topDown = (fl & BMF_TOPDOWN) != 0;
  // Three rows of 4 bytes stored bottom-up put pvScan0 at byte 8 with an lDelta of -4, so row 2
  // lies at the start of the memory.
  obj.pvScan0 = topDown ? bits : bits + size - stride;
  obj.lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const ULONG_PTR handle = state.next++;
  // Find looks the record up by this value, so it must equal the map key.
  obj.hsurf = reinterpret_cast<HSURF>(handle);
  state.surfaces.emplace(handle, std::move(surface));
  return reinterpret_cast<HBITMAP>(handle);
}

// Unlike a bitmap, a device surface may have a zero size, and it gets no bits: pvScan0 stays null,
// which sends the drawing calls to the driver's hooks.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  if (BitsPerPixel(iFormatCompat) == 0 || sizl.cx < 0 || sizl.cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto surface = std::make_unique<Surface>();
  surface->obj.dhsurf = dhsurf;
  surface->obj.sizlBitmap = sizl;
  surface->obj.iBitmapFormat = iFormatCompat;
  surface->obj.iType = STYPE_DEVICE;
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const ULONG_PTR handle = state.next++;
  surface->obj.hsurf = reinterpret_cast<HSURF>(handle);
  state.surfaces.emplace(handle, std::move(surface));
  return reinterpret_cast<HSURF>(handle);
}

// Until this is called the surface has no driver functions, and every hook lookup on it gives
// null. A second call replaces both the functions and the flags.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const auto it = state.surfaces.find(reinterpret_cast<ULONG_PTR>(hsurf));
  if (it == state.surfaces.end() || hdev == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  it->second->obj.hdev = hdev;
  // The device handle here is itself the address of the driver's function table.
  it->second->functions = reinterpret_cast<const DRVENABLEDATA*>(hdev);
  it->second->hooks = flHooks;
  return TRUE;
}

BOOL EngDeleteSurface(HSURF hsurf) { return Forget(&EngineState::surfaces, reinterpret_cast<ULONG_PTR>(hsurf)); }

// Keeps no lock count: repeated calls return the same address, and only deletion ends its life.
SURFOBJ* EngLockSurface(HSURF hsurf) {
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const auto it = state.surfaces.find(reinterpret_cast<ULONG_PTR>(hsurf));
  return it == state.surfaces.end() ? nullptr : &it->second->obj;
}

// Nothing to undo, since locking changes no state.
VOID EngUnlockSurface(SURFOBJ*) {}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  if (pso == nullptr || prcl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A device surface keeps no bits in the engine: there is nothing to erase.
  if (!IsBitmap(pso)) return TRUE;
  // Cutting the rectangle first keeps the loops short for a huge one. An empty or outside
  // rectangle writes nothing and still succeeds.
  const LONG left = std::max<LONG>(prcl->left, 0);
  const LONG top = std::max<LONG>(prcl->top, 0);
  const LONG right = std::min<LONG>(prcl->right, pso->sizlBitmap.cx);
  const LONG bottom = std::min<LONG>(prcl->bottom, pso->sizlBitmap.cy);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) pal::gdi::WritePixel(pso, x, y, iColor);
  return TRUE;
}

// The mode decides which arguments are checked: the colour table for indexed, the three masks for
// bit fields, neither for RGB and BGR. A handle is used up only once the palette is valid.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue) {
  constexpr ULONG kMostColors = 65536;
  auto palette = std::make_unique<Palette>();
  palette->mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || cColors > kMostColors || pulColors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // Copied, so the caller may free its array at once.
      palette->colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      // A zero mask would leave one colour without bits.
      if (flRed == 0 || flGreen == 0 || flBlue == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      palette->colors = {flRed, flGreen, flBlue};
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const ULONG_PTR handle = state.next++;
  state.palettes.emplace(handle, std::move(palette));
  return reinterpret_cast<HPALETTE>(handle);
}

BOOL EngDeletePalette(HPALETTE hpal) { return Forget(&EngineState::palettes, reinterpret_cast<ULONG_PTR>(hpal)); }

// A driver that hooks path strokes gets the line as a path and its answer is returned; an engine
// bitmap is drawn here, pixel by pixel.
BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  (void)prclBounds;
  // Comes before the parameter check, so even an invalid call uses up an armed fault.
  if (TakeFault("EngLineTo")) return FALSE;
  if (pso == nullptr || pbo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (PFN stroke = HookedFunction(pso, HOOK_STROKEPATH, INDEX_DrvStrokePath)) {
    // A two-point path, as GDI hands a line to a device that strokes paths.
    PATHOBJ* path = EngCreatePath();
    // Path points count sixteenths of a pixel: coordinate 5 becomes 80.
    POINTFIX end{x2 * 16, y2 * 16};
    if (!PATHOBJ_bMoveTo(path, POINTFIX{x1 * 16, y1 * 16}) || !PATHOBJ_bPolyLineTo(path, &end, 1)) {
      // The path lives only for this call, so each way out must delete it.
      EngDeletePath(path);
      return FALSE;
    }
    // With the other attributes zero the line is cosmetic, and its width is read as a whole number
    // of pixels.
    LINEATTRS cosmetic{};
    cosmetic.elWidth.l = 1;
    POINTL origin{0, 0};
    const BOOL drawn =
        reinterpret_cast<PFN_DrvStrokePath>(stroke)(pso, path, pco, nullptr, pbo, &origin, &cosmetic, mix);
    // Only after the driver returns, so a driver must not keep the path.
    EngDeletePath(path);
    return drawn;
  }
  if (!IsBitmap(pso)) return TRUE;  // a device that does not stroke draws no lines
  // Bresenham over the bitmap, in the brush's solid colour.
  LONG dx = std::abs(x2 - x1);
  // Kept negative so that one error term can be compared with both dx and dy. From (0, 0) to (3,
  // 1), dx is 3, dy is -1 and the error starts at 2; the pixels drawn are (0, 0), (1, 0) and (2,
  // 1).
  LONG dy = -std::abs(y2 - y1);
  const LONG sx = x1 < x2 ? 1 : -1;
  const LONG sy = y1 < y2 ? 1 : -1;
  LONG error = dx + dy;
  LONG x = x1;
  LONG y = y1;
  // Stops before drawing the end point, as GDI lines do, so a line with equal ends draws nothing
  // and joined lines do not draw a shared point twice.
  while (x != x2 || y != y2) {
    pal::gdi::WritePixel(pso, x, y, pbo->iSolidColor);
    // Taken once before either step, so both tests judge the same error and a diagonal move can
    // step x and y together.
    const LONG twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
  return TRUE;
}

// The three points are the upper left, upper right and lower left corners of the target, in
// sixteenths of a pixel. The driver gets the upright rectangle around them, so rotation and shear
// are not passed on.
BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
  if (TakeFault("EngPlgBlt")) return FALSE;
  if (psoTrg == nullptr || psoSrc == nullptr || pptfx == nullptr || prcl == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The parallelogram's bounds: its fourth corner is B + C - A.
  const POINTFIX fourth{pptfx[1].x + pptfx[2].x - pptfx[0].x, pptfx[1].y + pptfx[2].y - pptfx[0].y};
  const POINTFIX corners[4] = {pptfx[0], pptfx[1], pptfx[2], fourth};
  // Starts from a real corner instead of zero, which would stretch the bounds to the origin.
  RECTL bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const POINTFIX& corner : corners) {
    bounds.left = std::min(bounds.left, corner.x);
    bounds.top = std::min(bounds.top, corner.y);
    bounds.right = std::max(bounds.right, corner.x);
    bounds.bottom = std::max(bounds.bottom, corner.y);
  }
  // Converts to whole pixels, rounding the far edges up so that a partly covered pixel counts:
  // left 20 and right 33 become 1 and 3.
  bounds = {bounds.left / 16, bounds.top / 16, (bounds.right + 15) / 16, (bounds.bottom + 15) / 16};
  if (PFN stretch = HookedFunction(psoTrg, HOOK_STRETCHBLT, INDEX_DrvStretchBlt))
    return reinterpret_cast<PFN_DrvStretchBlt>(stretch)(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, &bounds,
                                                        prcl, pptl, iMode);
  // A device without a stretch hook has no other way to take the picture.
  if (!IsBitmap(psoTrg)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return TRUE;
}

// Builds the whole gradient in a temporary bitmap, then hands it to the device in one copy. Mesh
// entries are painted in order, so later ones cover earlier ones where they overlap.
BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  (void)pptlDitherOrg;
  if (TakeFault("EngGradientFill")) return FALSE;
  if (psoDest == nullptr || pVertex == nullptr || nVertex == 0 || pMesh == nullptr || nMesh == 0 ||
      prclExtents == nullptr || ulMode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const LONG width = prclExtents->right - prclExtents->left;
  const LONG height = prclExtents->bottom - prclExtents->top;
  // Empty extents have nothing to draw and succeed without the mesh being looked at.
  if (width <= 0 || height <= 0) return TRUE;
  // The gradient is drawn into a 24-bit bitmap of the extents: rectangles
  // shade between their corners' colours, triangles take their vertices'
  // mean colour.
  HBITMAP bitmap = EngCreateBitmap(SIZEL{width, height}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  // EngCreateBitmap has already set the error, for example for extents over its size limit.
  if (bitmap == nullptr) return FALSE;
  SURFOBJ* work = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  // Keeps the high byte of each 16-bit channel with red on top: a red of 0x8000 alone gives
  // 0x800000.
  auto colorOf = [](const TRIVERTEX& v) -> ULONG {
    return (static_cast<ULONG>(v.Red >> 8) << 16) | (static_cast<ULONG>(v.Green >> 8) << 8) | (v.Blue >> 8);
  };
  // A bad index ends the loop instead of returning, so the temporary bitmap is still deleted
  // below.
  bool valid = true;
  for (ULONG m = 0; m < nMesh && valid; ++m) {
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
      const auto& t = static_cast<const GRADIENT_TRIANGLE*>(pMesh)[m];
      // Checked before the vertices are addressed, since the indices come from the caller.
      if (t.Vertex1 >= nVertex || t.Vertex2 >= nVertex || t.Vertex3 >= nVertex) {
        valid = false;
        break;
      }
      const TRIVERTEX* v[3] = {&pVertex[t.Vertex1], &pVertex[t.Vertex2], &pVertex[t.Vertex3]};
      TRIVERTEX mean{0, 0, static_cast<COLOR16>((v[0]->Red + v[1]->Red + v[2]->Red) / 3),
                     static_cast<COLOR16>((v[0]->Green + v[1]->Green + v[2]->Green) / 3),
                     static_cast<COLOR16>((v[0]->Blue + v[1]->Blue + v[2]->Blue) / 3), 0};
      // The mean colour fills the triangle's bounding box, moved so that the corner of the extents
      // becomes (0, 0) of the bitmap. EngEraseSurface cuts off what sticks out.
      RECTL box{std::min({v[0]->x, v[1]->x, v[2]->x}) - prclExtents->left,
                std::min({v[0]->y, v[1]->y, v[2]->y}) - prclExtents->top,
                std::max({v[0]->x, v[1]->x, v[2]->x}) - prclExtents->left,
                std::max({v[0]->y, v[1]->y, v[2]->y}) - prclExtents->top};
      EngEraseSurface(work, &box, colorOf(mean));
      continue;
    }
    const auto& r = static_cast<const GRADIENT_RECT*>(pMesh)[m];
    if (r.UpperLeft >= nVertex || r.LowerRight >= nVertex) {
      valid = false;
      break;
    }
    const TRIVERTEX& a = pVertex[r.UpperLeft];
    const TRIVERTEX& b = pVertex[r.LowerRight];
    const bool horizontal = ulMode == GRADIENT_FILL_RECT_H;
    // A horizontal gradient is drawn as columns one pixel wide, a vertical one as rows one pixel
    // high.
    const LONG from = horizontal ? std::min(a.x, b.x) : std::min(a.y, b.y);
    const LONG to = horizontal ? std::max(a.x, b.x) : std::max(a.y, b.y);
    for (LONG at = from; at < to; ++at) {
      // One less than the number of steps, so the last one reaches the second colour exactly. From
      // 0 to 5 the span is 4, and a channel going from 0 to 0x8000 is 0x4000 at step 2. The
      // minimum of 1 avoids dividing by zero when there is a single step.
      const LONG span = std::max<LONG>(to - from - 1, 1);
      auto mix = [&](COLOR16 p, COLOR16 q) {
        return static_cast<COLOR16>(p + (static_cast<LONG>(q) - p) * (at - from) / span);
      };
      TRIVERTEX shade{0, 0, mix(a.Red, b.Red), mix(a.Green, b.Green), mix(a.Blue, b.Blue), 0};
      RECTL line = horizontal ? RECTL{at, std::min(a.y, b.y), at + 1, std::max(a.y, b.y)}
                              : RECTL{std::min(a.x, b.x), at, std::max(a.x, b.x), at + 1};
      line = {line.left - prclExtents->left, line.top - prclExtents->top, line.right - prclExtents->left,
              line.bottom - prclExtents->top};
      EngEraseSurface(work, &line, colorOf(shade));
    }
  }
  BOOL result = TRUE;
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    result = FALSE;
  } else if (PFN copy = HookedFunction(psoDest, HOOK_COPYBITS, INDEX_DrvCopyBits)) {
    // The bitmap begins at the corner of the extents, so the device copies from its (0, 0).
    POINTL origin{0, 0};
    result = reinterpret_cast<PFN_DrvCopyBits>(copy)(psoDest, work, pco, pxlo, prclExtents, &origin);
  }
  // The driver must have taken the pixels by the time it returns.
  EngDeleteSurface(reinterpret_cast<HSURF>(bitmap));
  return result;
}

// Meant to be called by the driver while it realises a brush. A second call replaces the first
// block, so a pointer to that one must not be used again.
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  EngineBrush* brush = AsBrush(pbo);
  if (brush == nullptr || cj == 0) return nullptr;
  brush->realization.assign(cj, 0);
  pbo->pvRbrush = brush->realization.data();
  return pbo->pvRbrush;
}

// Realises the brush on first use. The driver is expected to call BRUSHOBJ_pvAllocRbrush from
// inside its function, which fills in the pointer returned at the end.
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (pbo == nullptr) return nullptr;
  // An existing realisation is reused, so the driver is not asked again.
  if (pbo->pvRbrush != nullptr) return pbo->pvRbrush;
  EngineBrush* brush = AsBrush(pbo);
  if (brush == nullptr) return nullptr;
  // Looked up without a hook test, because realising brushes has no HOOK_ flag.
  PFN realize = DeviceFunction(brush->target, INDEX_DrvRealizeBrush);
  if (realize == nullptr) return nullptr;
  // The driver's callback takes the state lock, so it must not be held here.
  if (!reinterpret_cast<PFN_DrvRealizeBrush>(realize)(pbo, brush->target, brush->pattern, nullptr, brush->xlate,
                                                      brush->hatch)) {
    // Drops whatever the driver allocated before failing, so the next request tries afresh.
    pbo->pvRbrush = nullptr;
    brush->realization.clear();
  }
  return pbo->pvRbrush;
}

namespace pal {

// Keeps the surface and translation pointers without copying them, so all three must outlive the
// brush's use.
BRUSHOBJ* CreatePatternBrushObj(SURFOBJ* target, SURFOBJ* pattern, XLATEOBJ* pxlo, ULONG iHatch) {
  auto* brush = new EngineBrush;
  // Tells a driver that the brush has no solid colour and must be realised.
  brush->obj.iSolidColor = 0xFFFFFFFF;
  brush->target = target;
  brush->pattern = pattern;
  brush->xlate = pxlo;
  brush->hatch = iHatch;
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  state.brushes.insert(brush);
  return &brush->obj;
}

// Null and unknown brushes are ignored, so deleting the same address twice does no harm unless a
// new brush has taken it.
VOID DeleteBrushObj(BRUSHOBJ* pbo) {
  if (AsBrush(pbo) == nullptr) return;
  {
    EngineState& state = State();
    std::lock_guard guard(state.lock);
    // Leaves the set before the memory is freed, so the address is no longer recognised as a
    // brush.
    state.brushes.erase(pbo);
  }
  delete reinterpret_cast<EngineBrush*>(pbo);
}

// Arms a failure for the next call of the named function. Arming it again before that replaces the
// error, and a name that no function asks for just stays in the table.
void SetEngineFault(const char* call, DWORD error) {
  if (call == nullptr) return;
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  state.faults[call] = error;
}

BOOL SetDevicePalette(HSURF hsurf, HPALETTE hpal) {
  EngineState& state = State();
  std::lock_guard guard(state.lock);
  const auto surface = state.surfaces.find(reinterpret_cast<ULONG_PTR>(hsurf));
  const auto palette = state.palettes.find(reinterpret_cast<ULONG_PTR>(hpal));
  if (surface == state.surfaces.end() || palette == state.palettes.end()) return FALSE;
  // Only the mode is copied, so the palette can be deleted afterwards without changing the
  // surface.
  surface->second->paletteMode = palette->second->mode;
  return TRUE;
}

ULONG ReadSurfacePixel(const SURFOBJ* pso, LONG x, LONG y) {
  return pso != nullptr ? pal::gdi::ReadPixel(pso, x, y) : 0;
}

// A surface the engine did not make answers false.
bool DeviceIsBgr(const SURFOBJ* pso) {
  const Surface* surface = Find(pso);
  return surface != nullptr && surface->paletteMode == PAL_BGR;
}

}  // namespace pal
