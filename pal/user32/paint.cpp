// Painting in the headless window system: nothing shows, but a window's
// WM_PAINT gets a real display context, and the icons drawn on it are
// written down for whoever checks what a control drew.

#include "pal/base/callrecorder.h"
#include "pal/gdi32/devicecontext.h"
#include <wingdi.h>
#include <winbase.h>
#include "pal/user32/window_internal.h"

namespace {

using IconRecorder = pal::detail::CallRecorder<pal::IconDrawing>;

void SendPaint(HWND hWnd, bool children) {
  SendMessageW(hWnd, WM_PAINT, 0, 0);
  if (!children) return;
  std::vector<HWND> all;
  EnumChildWindows(
      hWnd,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&all));
  for (HWND child : all)
    if (IsWindow(child)) SendMessageW(child, WM_PAINT, 0, 0);
}

}  // namespace

BOOL RedrawWindow(HWND hWnd, const RECT*, HRGN, UINT flags) {
  if (hWnd != nullptr && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (hWnd != nullptr && (flags & RDW_UPDATENOW) && (flags & (RDW_INVALIDATE | RDW_INTERNALPAINT)))
    SendPaint(hWnd, (flags & RDW_ALLCHILDREN) != 0);
  return TRUE;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  if (lpPaint == nullptr || !IsWindow(hWnd)) {
    SetLastError(hWnd != nullptr && !IsWindow(hWnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = GetDC(hWnd);
  lpPaint->fErase = TRUE;
  GetClientRect(hWnd, &lpPaint->rcPaint);
  return lpPaint->hdc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (lpPaint == nullptr || lpPaint->hdc == nullptr) return TRUE;
  ReleaseDC(hWnd, lpPaint->hdc);
  return TRUE;
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH, UINT diFlags) {
  if (hdc == nullptr || hIcon == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  IconRecorder::Get().Add(pal::IconDrawing{hdc, hIcon, xLeft, yTop, cxWidth, cyWidth, diFlags});
  return TRUE;
}

namespace pal {

std::vector<IconDrawing> IconDrawLog() { return IconRecorder::Get().Calls(); }
void ClearIconDrawLog() { IconRecorder::Get().Clear(); }
void MoveMouseTo(HWND window) { pal::detail::MouseMovedTo(window); }

}  // namespace pal
