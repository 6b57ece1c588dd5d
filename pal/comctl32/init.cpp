/*
 * Holds the helpers that the control window procedures share, and the public calls that make the
 * control classes available. A static object registers the classes at load, and both
 * InitCommonControls entry points run the same registration again. The helpers send WM_NOTIFY to a
 * control's parent, copy text into caller buffers and read text that may be a string resource.
 */
#include <algorithm>
#include <mutex>

#include <libloaderapi.h>
#include <resourceapi.h>
#include <winbase.h>
#include "pal/comctl32/comctl32_internal.h"

namespace pal::comctl {

// CS_GLOBALCLASS lets other modules create these windows by name. The result is not checked, so
// registering a name that already exists leaves the existing class in place.
void RegisterControlClass(LPCWSTR name, WNDPROC proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = name;
  RegisterClassExW(&wc);
}

// Fills in the header and returns the parent's answer, or 0 without a parent. For a larger
// notification, pass the NMHDR at its start, as DateTimeProc does. The send is synchronous, so the
// block may live on the stack.
LRESULT NotifyParent(HWND control, UINT code, NMHDR* block) {
  block->hwndFrom = control;
  block->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
  block->code = code;
  HWND parent = GetParent(control);
  return parent ? SendMessageW(parent, WM_NOTIFY, block->idFrom, reinterpret_cast<LPARAM>(block)) : 0;
}

LRESULT NotifyParent(HWND control, UINT code) {
  NMHDR block{};
  return NotifyParent(control, code, &block);
}

int CopyText(const WString& text, LPWSTR buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  // Capacity includes the terminator: "hello" with capacity 4 is stored as "hel" and returns 3.
  const int count = std::min<int>(static_cast<int>(text.size()), capacity - 1);
  std::copy_n(text.data(), count, buffer);
  buffer[count] = 0;
  return count;
}

WString TextOrResource(HINSTANCE instance, LPCWSTR text) {
  if (!text) return {};
  if (!IS_INTRESOURCE(text)) return text;
  LPCWSTR resource = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself and returns
  // its length. That text need not end in a null, so the string is built from the length.
  int length = LoadStringW(instance, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)),
                           reinterpret_cast<LPWSTR>(&resource), 0);
  return length > 0 && resource ? WString(resource, static_cast<size_t>(length)) : WString();
}

}  // namespace pal::comctl

namespace {

// The classes exist from the moment the stand-in is loaded, as they do for a
// process whose manifest names common controls 6.
struct ClassRegistration {
  ClassRegistration() { pal::comctl::RegisterAllClasses(); }
} g_classRegistration;

}  // namespace

void InitCommonControls() { pal::comctl::RegisterAllClasses(); }

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pal::comctl::RegisterAllClasses();
  return TRUE;
}

HRESULT LoadIconWithScaleDown(HINSTANCE hinst, LPCWSTR pszName, int cx, int cy, HICON* phico) {
  if (phico == nullptr) return E_INVALIDARG;
  *phico = static_cast<HICON>(LoadImageW(hinst, pszName, IMAGE_ICON, cx, cy, 0));
  if (*phico != nullptr) return S_OK;
  const DWORD error = GetLastError();
  // HRESULT_FROM_WIN32(0) would be S_OK, so a failure without an error code becomes E_FAIL.
  return error != 0 ? HRESULT_FROM_WIN32(error) : E_FAIL;
}
