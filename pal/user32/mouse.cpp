// The mouse of the headless window system: the window it is over (where
// the scripted user last moved or clicked), the leave notice that
// TrackMouseEvent asks for, and the cursor.

#include <array>

#include <winbase.h>
#include "pal/user32/window_internal.h"

namespace pal::detail {
namespace {

// Per thread, as the input state of a thread's windows is on Windows.
thread_local HWND t_mouseWindow = nullptr;
thread_local HWND t_leaveTracked = nullptr;
thread_local HCURSOR t_cursor = nullptr;
thread_local HWND t_capture = nullptr;
thread_local POINT t_cursorPos{};

// The mouse is over a window when it is over the window itself or a child
// of it, as far as the leave notice goes.
bool MouseIsOver(HWND window) {
  return t_mouseWindow != nullptr && (t_mouseWindow == window || IsChild(window, t_mouseWindow));
}

}  // namespace

void MouseMovedTo(HWND window) {
  t_mouseWindow = window;
  if (t_leaveTracked != nullptr && !MouseIsOver(t_leaveTracked)) {
    HWND left = t_leaveTracked;
    t_leaveTracked = nullptr;
    if (IsWindow(left)) PostMessageW(left, WM_MOUSELEAVE, 0, 0);
  }
}

HWND MouseWindow() { return t_mouseWindow; }

}  // namespace pal::detail

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  using namespace pal::detail;
  if (lpEventTrack == nullptr || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (lpEventTrack->dwFlags & TME_QUERY) {
    lpEventTrack->dwFlags = t_leaveTracked != nullptr ? TME_LEAVE : 0;
    lpEventTrack->hwndTrack = t_leaveTracked;
    lpEventTrack->dwHoverTime = 0;
    return TRUE;
  }
  HWND window = lpEventTrack->hwndTrack;
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!(lpEventTrack->dwFlags & TME_LEAVE)) return TRUE;  // hover notices are not made here
  if (lpEventTrack->dwFlags & TME_CANCEL) {
    if (t_leaveTracked == window) t_leaveTracked = nullptr;
    return TRUE;
  }
  if (!MouseIsOver(window)) {
    PostMessageW(window, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  t_leaveTracked = window;
  return TRUE;
}

namespace {

// One shared handle per system cursor, never freed (as LoadCursor's are).
HCURSOR SystemCursorHandle(WORD id) {
  static constexpr std::array<WORD, 4> kIds = {32512, 32513, 32514, 32649};
  static std::array<char, kIds.size()> handles{};
  for (size_t i = 0; i < kIds.size(); ++i)
    if (kIds[i] == id) return reinterpret_cast<HCURSOR>(&handles[i]);
  return nullptr;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  if (hInstance != nullptr || !IS_INTRESOURCE(lpCursorName)) {
    // Cursor resources of modules are not part of the stand-in.
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HCURSOR cursor = SystemCursorHandle(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(lpCursorName)));
  if (cursor == nullptr) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return cursor;
}

HCURSOR SetCursor(HCURSOR hCursor) {
  HCURSOR previous = pal::detail::t_cursor;
  pal::detail::t_cursor = hCursor;
  return previous;
}

HCURSOR GetCursor() { return pal::detail::t_cursor; }

HWND SetCapture(HWND hWnd) {
  HWND before = pal::detail::t_capture;
  if (hWnd != nullptr && !IsWindow(hWnd)) return before;
  pal::detail::t_capture = hWnd;
  if (before != nullptr && before != hWnd && IsWindow(before))
    SendMessageW(before, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return IsWindow(before) ? before : nullptr;
}

BOOL ReleaseCapture() {
  HWND before = pal::detail::t_capture;
  pal::detail::t_capture = nullptr;
  if (before != nullptr && IsWindow(before)) SendMessageW(before, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  HWND held = pal::detail::t_capture;
  return held != nullptr && IsWindow(held) ? held : nullptr;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
  if (lpPoint == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpPoint = pal::detail::t_cursorPos;
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  pal::detail::t_cursorPos = POINT{X, Y};
  return TRUE;
}
