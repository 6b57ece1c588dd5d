#pragma once
// Private to the common controls: each control keeps its state in an object
// whose pointer sits in the window's extra bytes, made at WM_NCCREATE and
// deleted at WM_NCDESTROY.

#include <commctrl.h>

namespace pal::comctl {

// Registers the class once for the whole process (CS_GLOBALCLASS).
void RegisterControlClass(LPCWSTR name, WNDPROC proc);
void RegisterAllClasses();

template <typename State>
State* StateFor(HWND hwnd, UINT msg) {
  auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0));
  if (!state && msg == WM_NCCREATE) {
    state = new State();
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
  }
  return state;
}

template <typename State>
void DropState(HWND hwnd) {
  delete reinterpret_cast<State*>(SetWindowLongPtrW(hwnd, 0, 0));
}

// Sends WM_NOTIFY with the block (whose header it fills) to the parent.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* block);
LRESULT NotifyParent(HWND control, UINT code);

// Copies text into a caller's buffer of `capacity` characters; answers the count copied.
int CopyText(const WString& text, LPWSTR buffer, int capacity);

// A text that may be a string resource id.
WString TextOrResource(HINSTANCE instance, LPCWSTR text);

}  // namespace pal::comctl
