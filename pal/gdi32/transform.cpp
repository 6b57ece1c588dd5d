// World transforms of a device context: kept per context, set only in the
// advanced graphics mode, combined and applied to points by LPtoDP.

#include <algorithm>
#include <cmath>
#include <utility>

#include <windows.h>
#include "pal/gdi32/drawing_internal.h"

namespace {

using pal::gdi::DcState;

// Looks up the context's state and records the invalid-handle error itself, so a caller that gets
// null only returns its own failure value. The returned pointer shares ownership and keeps the
// state alive for the length of the call.
std::shared_ptr<DcState> LiveState(HDC hdc) {
  std::shared_ptr<DcState> state = pal::gdi::StateOf(hdc);
  if (!state) SetLastError(ERROR_INVALID_HANDLE);
  return state;
}

// True only when all six coefficients are neither infinite nor NaN.
bool Finite(const XFORM& x) {
  return std::isfinite(x.eM11) && std::isfinite(x.eM12) && std::isfinite(x.eM21) && std::isfinite(x.eM22) &&
         std::isfinite(x.eDx) && std::isfinite(x.eDy);
}

}  // namespace

int SetGraphicsMode(HDC hdc, int iMode) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state) return 0;
  if (iMode != GM_COMPATIBLE && iMode != GM_ADVANCED) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Back to the compatible mode only with the identity transform, as GDI has it.
  if (iMode == GM_COMPATIBLE) {
    const XFORM& w = state->world;
    // The comparison is exact: a scale of 1.0001 or a leftover offset keeps the context in the
    // advanced mode.
    if (w.eM11 != 1 || w.eM12 != 0 || w.eM21 != 0 || w.eM22 != 1 || w.eDx != 0 || w.eDy != 0) {
      SetLastError(ERROR_CAN_NOT_COMPLETE);
      return 0;
    }
  }
  const int before = state->graphicsMode;
  state->graphicsMode = iMode;
  return before;
}

int GetGraphicsMode(HDC hdc) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  // Zero means failure here, as neither mode has that value: GM_COMPATIBLE is 1 and GM_ADVANCED is
  // 2.
  return state ? state->graphicsMode : 0;
}

BOOL SetWorldTransform(HDC hdc, const XFORM* lpxf) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state) return FALSE;
  // The null test must come first, since the later ones read through the pointer. A zero
  // determinant is refused because such a matrix flattens the plane and has no inverse: 2, 4, 1, 2
  // gives 2*2 - 4*1 = 0.
  if (lpxf == nullptr || state->graphicsMode != GM_ADVANCED || !Finite(*lpxf) ||
      lpxf->eM11 * lpxf->eM22 - lpxf->eM12 * lpxf->eM21 == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  state->world = *lpxf;
  return TRUE;
}

BOOL GetWorldTransform(HDC hdc, LPXFORM lpxf) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state) return FALSE;
  if (lpxf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpxf = state->world;
  return TRUE;
}

BOOL CombineTransform(LPXFORM lpxfOut, const XFORM* lpxf1, const XFORM* lpxf2) {
  if (lpxfOut == nullptr || lpxf1 == nullptr || lpxf2 == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Working on copies lets the output be the same object as either input.
  const XFORM a = *lpxf1, b = *lpxf2;
  XFORM out;
  out.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
  out.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
  out.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
  out.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
  // Points are row vectors, so the first transform acts before the second. Moving by 10 and then
  // scaling by 2 gives an offset of 10*2 + 0 = 20; the other order gives 10.
  out.eDx = a.eDx * b.eM11 + a.eDy * b.eM21 + b.eDx;
  out.eDy = a.eDx * b.eM12 + a.eDy * b.eM22 + b.eDy;
  // Finite inputs can still overflow a float, as 1e30 * 1e30 does. The output is left untouched
  // then.
  if (!Finite(out)) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return FALSE;
  }
  *lpxfOut = out;
  return TRUE;
}

BOOL LPtoDP(HDC hdc, LPPOINT lppt, int c) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state) return FALSE;
  // A null array is accepted with a count of zero, which succeeds without converting anything.
  if (c < 0 || (c > 0 && lppt == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const XFORM w = state->world;
  for (int i = 0; i < c; ++i) {
    const double x = lppt[i].x, y = lppt[i].y;
    const double dx = x * w.eM11 + y * w.eM21 + w.eDx;
    const double dy = x * w.eM12 + y * w.eM22 + w.eDy;
    // Device coordinates are 32-bit; a point beyond them is kept at the edge.
    constexpr double kMost = 2147483647.0;
    // Adding a half and flooring rounds ties upwards: 2.5 becomes 3 and -2.5 becomes -2. Clamping
    // has to precede the cast, because converting an out-of-range double to an integer is
    // undefined.
    lppt[i].x = static_cast<LONG>(std::clamp(std::floor(dx + 0.5), -kMost - 1, kMost));
    lppt[i].y = static_cast<LONG>(std::clamp(std::floor(dy + 0.5), -kMost - 1, kMost));
  }
  return TRUE;
}

int SetMapMode(HDC hdc, int iMode) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state) return 0;
  if (iMode != MM_TEXT) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(state->mapMode, iMode);
}

int GetMapMode(HDC hdc) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  return state ? state->mapMode : 0;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state) return FALSE;
  // The old origin must be copied out before the next line replaces it.
  if (lppt != nullptr) *lppt = state->viewportOrg;
  state->viewportOrg = POINT{x, y};
  return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, LPPOINT lppt) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state || lppt == nullptr) {
    // With a dead handle LiveState has already set the error, which must not be overwritten here.
    if (state) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lppt = state->viewportOrg;
  return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, LPPOINT lppt) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state || lppt == nullptr) {
    if (state) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lppt = state->windowOrg;
  return TRUE;
}

int SetROP2(HDC hdc, int rop2) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  if (!state) return 0;
  // The raster operations run without gaps from 1 to 16, so a range check is enough and 0 stays
  // free to signal failure.
  if (rop2 < R2_BLACK || rop2 > R2_WHITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return std::exchange(state->rop2, rop2);
}

int GetROP2(HDC hdc) {
  const std::shared_ptr<DcState> state = LiveState(hdc);
  return state ? state->rop2 : 0;
}
