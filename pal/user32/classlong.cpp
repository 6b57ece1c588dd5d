// The class longs: what RegisterClass gave a window class, read and changed
// through any window of it. A change reaches every window of the class in
// the process, which is why controls change their own windows instead.

#include <winbase.h>
#include "pal/user32/window_internal.h"

namespace {

// The class of the window, under the table's lock; null with the error set.
std::shared_ptr<pal::detail::WindowClass> ClassOfWindow(HWND hWnd) {
  auto window = pal::detail::FindWindowOrFail(hWnd);
  return window ? window->windowClass : nullptr;
}

}  // namespace

ULONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex) {
  auto& table = pal::detail::WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto windowClass = ClassOfWindow(hWnd);
  if (!windowClass) return 0;
  switch (nIndex) {
    case GCL_STYLE: return windowClass->style;
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(windowClass->proc);
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(windowClass->background);
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(windowClass->windowExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(windowClass->classExtra);
    default:
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

ULONG_PTR SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong) {
  auto& table = pal::detail::WindowTable::Get();
  std::lock_guard lock(table.Lock());
  auto windowClass = ClassOfWindow(hWnd);
  if (!windowClass) return 0;
  ULONG_PTR previous = 0;
  switch (nIndex) {
    case GCL_STYLE:
      previous = windowClass->style;
      windowClass->style = static_cast<UINT>(dwNewLong);
      break;
    case GCLP_WNDPROC:
      previous = reinterpret_cast<ULONG_PTR>(windowClass->proc);
      windowClass->proc = reinterpret_cast<WNDPROC>(dwNewLong);
      break;
    case GCLP_HBRBACKGROUND:
      previous = reinterpret_cast<ULONG_PTR>(windowClass->background);
      windowClass->background = reinterpret_cast<HBRUSH>(dwNewLong);
      break;
    default:
      // The extra byte counts are fixed once the class exists.
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return previous;
}
