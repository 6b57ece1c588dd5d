// The active window of a thread. The headless window system has no input,
// so a window becomes active only through SetActiveWindow; a window that was
// destroyed since is no longer the active one.

#include <windows.h>

namespace {

thread_local HWND t_active = nullptr;

HWND Current() {
  if (t_active && !IsWindow(t_active)) t_active = nullptr;
  return t_active;
}

}  // namespace

HWND GetActiveWindow() { return Current(); }

HWND SetActiveWindow(HWND hWnd) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  const HWND previous = Current();
  t_active = hWnd;
  return previous;
}
