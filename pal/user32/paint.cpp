// Painting: windows that wait for WM_PAINT, their paint brackets on
// recording display contexts, the system colours and icons drawn as calls.

#include <array>
#include <mutex>
#include <vector>

#include "pal/base/immortal.h"
#include "pal/gdi32/raster.h"
#include "pal/gdi32/recorder.h"
#include <winbase.h>
#include "pal/user32/window_internal.h"

namespace {

// The classic scheme's colours of the indices the stand-in knows.
struct SysColor {
  int index;
  COLORREF color;
};
// The position in this table is also the brush's slot in SysBrushes.
constexpr SysColor kSysColors[] = {
    {COLOR_WINDOW, RGB(255, 255, 255)},    {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    {COLOR_HIGHLIGHT, RGB(0, 120, 215)},   {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    {COLOR_BTNFACE, RGB(240, 240, 240)},   {COLOR_GRAYTEXT, RGB(109, 109, 109)},
    {COLOR_BTNTEXT, RGB(0, 0, 0)},         {COLOR_BTNSHADOW, RGB(160, 160, 160)},
    {COLOR_3DDKSHADOW, RGB(105, 105, 105)},
};

// Gives null for an index not in the table, which lets callers tell an unknown colour from black.
const SysColor* FindSysColor(int index) {
  for (const SysColor& each : kSysColors)
    if (each.index == index) return &each;
  return nullptr;
}

// One brush per system colour, made on first use and kept for the process
// as Windows keeps its stock brushes.
class SysBrushes {
 public:
  static SysBrushes& Get() {
    static pal::detail::Immortal<SysBrushes> brushes;
    return brushes.Get();
  }
  // The slot is the distance from the start of kSysColors, so the argument must be an element of
  // that table; the address of a copy would give a meaningless index. The lock covers the creation
  // too, so two threads asking at once share one brush.
  HBRUSH For(const SysColor& color) {
    std::lock_guard guard(m_lock);
    HBRUSH& brush = m_brushes[static_cast<size_t>(&color - kSysColors)];
    if (brush == nullptr) brush = CreateSolidBrush(color.color);
    return brush;
  }

 private:
  friend class pal::detail::Immortal<SysBrushes>;
  SysBrushes() = default;
  std::mutex m_lock;
  std::array<HBRUSH, std::size(kSysColors)> m_brushes{};
};

}  // namespace

// An unknown index gives 0, the same value as black. GetSysColorBrush tells the two apart, as it
// returns null for an unknown index.
DWORD GetSysColor(int nIndex) {
  const SysColor* color = FindSysColor(nIndex);
  return color != nullptr ? color->color : 0;
}

HBRUSH GetSysColorBrush(int nIndex) {
  const SysColor* color = FindSysColor(nIndex);
  return color != nullptr ? SysBrushes::Get().For(*color) : nullptr;
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  (void)istepIfAniCur;
  (void)hbrFlickerFreeDraw;
  // A resolution of 0 is taken to mean that hdc is not a usable context.
  if (GetDeviceCaps(hdc, LOGPIXELSX) == 0 || !pal::detail::IsLiveIcon(hIcon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A size of 0 is the icon's own, which DI_DEFAULTSIZE makes the system's.
  if (cxWidth == 0 && (diFlags & DI_DEFAULTSIZE)) cxWidth = GetSystemMetrics(SM_CXICON);
  // Width and height are defaulted separately: 0 by 16 with DI_DEFAULTSIZE is recorded as 32 by
  // 16. Without the flag a 0 is recorded as 0.
  if (cyWidth == 0 && (diFlags & DI_DEFAULTSIZE)) cyWidth = GetSystemMetrics(SM_CYICON);
  // No pixels are drawn here; the call is noted with its arguments, the icon as its handle value.
  pal::gdi::Record(hdc, pal::GdiCall{"DrawIconEx",
                                     {xLeft, yTop, reinterpret_cast<LONG_PTR>(hIcon), cxWidth, cyWidth,
                                      static_cast<LONG_PTR>(diFlags)},
                                     {},
                                     {}});
  return TRUE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  if (GetDeviceCaps(hDC, LOGPIXELSX) == 0 || !pal::detail::IsLiveIcon(hIcon)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  pal::gdi::Record(hDC, pal::GdiCall{"DrawIcon", {X, Y, reinterpret_cast<LONG_PTR>(hIcon)}, {}, {}});
  return TRUE;
}

// Paint brackets -----------------------------------------------------------------------------

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  auto window = pal::detail::LockedFind(hWnd);
  if (!window || lpPaint == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  *lpPaint = PAINTSTRUCT{};
  // Must be read before the flag is cleared on the next line, or fErase would always be FALSE.
  lpPaint->fErase = window->invalid ? TRUE : FALSE;
  window->invalid = false;
  // Only a flag is kept per window, not a region, so the area to paint is the whole client area.
  GetClientRect(hWnd, &lpPaint->rcPaint);
  lpPaint->hdc = GetDC(hWnd);
  pal::gdi::StartPaintNotes(hWnd, lpPaint->hdc);
  return lpPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr || lpPaint->hdc == nullptr) return FALSE;
  // Must come before ReleaseDC, while the context that BeginPaint started the notes on is still
  // held.
  pal::gdi::KeepPaint(hWnd, lpPaint->hdc);
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

// Only reports: the window stays invalid. The rectangle is the whole client area when the window
// waits for painting, and empty when it does not.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  (void)bErase;
  auto window = pal::detail::LockedFind(hWnd);
  if (!window) return FALSE;
  const bool invalid = window->invalid;
  if (lpRect != nullptr) {
    *lpRect = RECT{};
    if (invalid) GetClientRect(hWnd, lpRect);
  }
  return invalid ? TRUE : FALSE;
}

namespace {

// Sends WM_PAINT to the window, and to its children when asked, for each
// that waits for it; a window that does not paint is validated as
// DefWindowProc does.
void PaintNow(HWND hwnd, bool children) {
  std::vector<HWND> windows{hwnd};
  // The list grows while it is walked, parents before their children, so it is read by index;
  // push_back may move the elements. The walk ends once the list holds 4096 windows.
  for (size_t i = 0; i < windows.size() && windows.size() < 4096; ++i) {
    auto window = pal::detail::LockedFind(windows[i]);
    // Each window is looked up at its turn, since an earlier WM_PAINT handler may have destroyed
    // it.
    if (!window) continue;
    if (window->invalid) {
      SendMessageW(windows[i], WM_PAINT, 0, 0);
      // Looked up again because the handler may have destroyed the window. Clearing the flag here
      // covers handlers that never call BeginPaint.
      if (auto after = pal::detail::LockedFind(windows[i])) after->invalid = false;
    }
    if (!children) continue;
    for (HWND child = GetWindow(windows[i], GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      windows.push_back(child);
  }
}

// The same walk as PaintNow, but it only sets the flag and sends no message.
void MarkInvalid(HWND hwnd, bool invalid, bool children) {
  std::vector<HWND> windows{hwnd};
  for (size_t i = 0; i < windows.size() && windows.size() < 4096; ++i) {
    if (auto window = pal::detail::LockedFind(windows[i])) window->invalid = invalid;
    if (!children) continue;
    for (HWND child = GetWindow(windows[i], GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      windows.push_back(child);
  }
}

}  // namespace

BOOL UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Children are left out; those that wait for WM_PAINT keep waiting.
  PaintNow(hWnd, false);
  return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags) {
  (void)lprcUpdate;
  (void)hrgnUpdate;
  // Null stands for the desktop window, so with RDW_ALLCHILDREN the walk starts at the top.
  if (hWnd == nullptr) hWnd = GetDesktopWindow();
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool children = (flags & RDW_ALLCHILDREN) != 0;
  // The order of the three steps counts. RDW_INVALIDATE with RDW_UPDATENOW paints at once, because
  // the mark is set first. If RDW_VALIDATE is given as well, it clears the mark again and no
  // WM_PAINT is sent.
  if (flags & RDW_INVALIDATE) MarkInvalid(hWnd, true, children);
  if (flags & RDW_VALIDATE) MarkInvalid(hWnd, false, children);
  if (flags & RDW_UPDATENOW) PaintNow(hWnd, children);
  return TRUE;
}

namespace pal {

// Acts on the calling thread's mouse state, which is thread_local, so call it on the thread that
// called TrackMouseEvent. Leaving a tracked window posts WM_MOUSELEAVE, which arrives only once
// that window's messages are pumped.
void MoveMouseTo(HWND window) { pal::detail::MouseMovedTo(window); }

}  // namespace pal
