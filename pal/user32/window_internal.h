#pragma once
// Private to the window system of the stand-in: the window and class objects
// behind HWND and ATOM, for the parts that add window procedures, messages,
// dialogs and controls on top of them.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "pal/base/immortal.h"
#include <winuser.h>

namespace pal::detail {

struct WindowClass {
  ATOM atom = 0;
  WString name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;
  HINSTANCE instance = nullptr;
  HBRUSH background = nullptr;
  bool system = false;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> windowClass;
  HWND parent = nullptr;  // child windows
  HWND owner = nullptr;   // top-level windows
  std::vector<HWND> children;  // in z-order, top first
  WString text;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  WNDPROC proc = nullptr;
  RECT rect{};  // in the parent's client coordinates (screen for top-level)
  std::vector<BYTE> extra;
  DWORD threadId = 0;
  bool destroying = false;
};

// The window table. Its lock is re-entrant so that code holding it may call
// back into the window functions.
class WindowTable {
 public:
  static WindowTable& Get();

  std::recursive_mutex& Lock() { return m_lock; }
  // Both under Lock().
  std::shared_ptr<Window> Find(HWND hwnd) const;
  std::shared_ptr<WindowClass> FindClass(LPCWSTR nameOrAtom, HINSTANCE instance) const;

  HWND Insert(std::shared_ptr<Window> window);
  void Erase(HWND hwnd);
  std::vector<HWND> OwnedBy(HWND owner) const;
  ATOM AddClass(std::shared_ptr<WindowClass> windowClass);
  bool RemoveClass(LPCWSTR nameOrAtom, HINSTANCE instance);
  bool ClassInUse(const std::shared_ptr<WindowClass>& windowClass) const;
  HWND Desktop() const { return m_desktop; }

 private:
  friend class Immortal<WindowTable>;
  WindowTable();

  mutable std::recursive_mutex m_lock;
  std::map<HWND, std::shared_ptr<Window>> m_windows;
  std::vector<std::shared_ptr<WindowClass>> m_classes;
  ULONG_PTR m_nextHandle = 0x10010;
  ATOM m_nextAtom = 0xC000;
  HWND m_desktop = nullptr;
};

// The window of a handle with ERROR_INVALID_WINDOW_HANDLE set when there is
// none. Call under the table's lock.
std::shared_ptr<Window> FindWindowOrFail(HWND hwnd);

}  // namespace pal::detail
