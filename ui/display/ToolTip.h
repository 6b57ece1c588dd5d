#pragma once
// A thin owner of one common-controls tool-tip window: a display keeps one
// for all its controls and each control registers its window with it. The
// window is a pop-up owned by the owner window and goes with it; the object
// never destroys it.

#include <commctrl.h>
#include <windows.h>

namespace Otpf {

class CToolTip {
 public:
  CToolTip() = default;
  virtual ~CToolTip() = default;
  CToolTip(const CToolTip&) = delete;
  CToolTip& operator=(const CToolTip&) = delete;

  // True when the window exists. A width of 0 keeps the control's default,
  // -1 lets tips grow to any width.
  virtual bool Create(HWND owner, int maxWidth);
  virtual bool AddToolRect(UINT_PTR id, const RECT& rect, const WCHAR* text);
  virtual bool AddToolWnd(HWND window, const WCHAR* text);
  // The text is asked of the owner (TTN_GETDISPINFOW) each time it shows.
  virtual bool AddToolWndCallback(HWND window);
  // Also redraws a tip that shows now.
  virtual LRESULT UpdateToolWndText(HWND window, const WCHAR* text);
  // Takes effect at the next showing.
  virtual LRESULT UpdateToolText(UINT_PTR id, const WCHAR* text);
  virtual LRESULT SetToolRect(UINT_PTR id, const RECT& rect);
  virtual LRESULT Update();

  HWND GetWnd() const { return m_window; }
  HWND GetOwnerWnd() const { return m_owner; }
  UINT GetToolInfoSize() const { return m_toolInfoSize; }

 private:
  TOOLINFOW MakeInfo(UINT flags, UINT_PTR id) const;

  HWND m_owner = nullptr;
  HWND m_window = nullptr;
  UINT m_toolInfoSize = sizeof(TOOLINFOW);
};

}  // namespace Otpf
