#pragma once
// Private to the window system of the stand-in: the window and class objects
// behind HWND and ATOM, for the parts that add window procedures, messages,
// dialogs and controls on top of them.

#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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

// What a standard control keeps besides the window: made by the control's
// window procedure at WM_NCCREATE, dropped with the window.
struct ControlState {
  virtual ~ControlState() = default;
};

// What a dialog window keeps besides its DWLP_ slots.
struct DialogState {
  bool ended = false;
  INT_PTR result = 0;
  bool modal = false;
  HWND lastFocus = nullptr;
  int baseX = 8;  // dialog base units of the template font, in pixels
  int baseY = 16;
  WORD defaultId = 1;  // IDOK
  WString typeface;  // the template font, for whoever draws the dialog
  WORD pointSize = 0;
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
  WNDPROC createdProc = nullptr;  // the class's, when the window was made
  RECT rect{};  // in the parent's client coordinates (screen for top-level)
  std::vector<BYTE> extra;
  DWORD threadId = 0;
  bool destroying = false;
  // Owned by the window's thread (only its procedures touch them).
  std::vector<std::pair<WString, HANDLE>> props;
  std::unique_ptr<ControlState> control;
  std::unique_ptr<DialogState> dialog;
  HFONT font = nullptr;
  HMENU menu = nullptr;
  bool invalid = false;  // waits for WM_PAINT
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
// The window of a handle, looked up under the table's lock.
std::shared_ptr<Window> LockedFind(HWND hwnd);

// The window procedures of the system classes.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Sends WM_COMMAND with the control's id and the code to its parent.
void NotifyParent(HWND control, WORD code);
// Drops the thread's focus when it rests in the window or one of its children.
void ForgetFocusIn(HWND hwnd);
// Makes the calling thread's message queue, as making a window does on Windows,
// so messages other threads send to that window wait for it.
void EnsureThreadQueue();

// Whether the handle is an icon that LoadImageW gave and that lives.
bool IsLiveIcon(HICON icon);

// Messages private to the stand-in, below WM_USER in the range Windows
// keeps for itself: what a person's pick in a list or combo box does
// (wParam the index), so a scripted user can make it.
constexpr UINT kUserPickItem = 0x03E0;
// A person's new time in a date and time picker (lParam a SYSTEMTIME that
// lives until the message is handled).
constexpr UINT kUserSetTime = 0x03E1;

// A menu item that a scripted user named: the menu holding it, its id and
// whether it can be chosen (enabled, no separator or submenu).
struct MenuChoice {
  HMENU menu;
  UINT id;
  bool enabled;
};
// Searches the menu and its submenus by id, or by text when one is given
// (with or without its '&' marks).
std::optional<MenuChoice> FindMenuItem(HMENU menu, UINT id, WStringView text);
// What the thread's scripted user chooses from a pop-up menu: 0 for none.
UINT ChooseFromPopupMenu(HMENU menu);

// The thread's mouse moved over the window (null: off every window); posts
// WM_MOUSELEAVE to a window that asked for it and is left now.
void MouseMovedTo(HWND window);
HWND MouseWindow();

// The first timer of the thread that is due on its timer clock and whose
// WM_TIMER the filter takes; taking it starts its next period.
bool TakeDueTimer(const std::function<bool(const MSG&)>& matches, MSG* out, bool remove);
// A window's timers go with the window.
void KillWindowTimers(HWND window);

// The window's style bits (GWL_STYLE).
inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }

}  // namespace pal::detail
