#pragma once
// A page for driving one control wrapper as a person would: the scripted
// user's clicks reach the page's window procedure as the standard controls'
// notifications, which go to the wrapper like a display routes them; a
// posted refresh is counted and refreshes the wrapper.

#include <string>

#include <windows.h>
#include "pal/base/utf.h"
#include "ui/display/CtrlBase.h"
#include "ui/display/DspBasic.h"

namespace ottest {

class ControlPage {
 public:
  ControlPage() {
    static const ATOM registered = [] {
      WNDCLASSW windowClass{};
      windowClass.lpfnWndProc = &ControlPage::Proc;
      windowClass.lpszClassName = W("OtTestControlPage");
      return RegisterClassW(&windowClass);
    }();
    (void)registered;
    m_window = CreateWindowExW(0, W("OtTestControlPage"), W("Page"), WS_OVERLAPPED | WS_VISIBLE, 0, 0, 480, 360,
                               nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ControlPage() { DestroyWindow(m_window); }
  ControlPage(const ControlPage&) = delete;
  ControlPage& operator=(const ControlPage&) = delete;

  HWND Get() const { return m_window; }
  HWND Add(const WCHAR* windowClass, DWORD style, int id, const WCHAR* text = W(""), int top = -1) {
    if (top < 0) top = 10 + 22 * m_count;
    ++m_count;
    return CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 10, top, 300, 20, m_window,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND Item(int id) const { return GetDlgItem(m_window, id); }
  std::string Text(int id) const {
    WCHAR text[256] = {};
    GetDlgItemTextW(m_window, id, text, 256);
    return pal::utf::ToUtf8(text);
  }
  bool Checked(int id) const { return IsDlgButtonChecked(m_window, id) == BST_CHECKED; }

  // The wrapper that gets the page's commands and refreshes.
  Otpf::CCtrlBase* control = nullptr;
  int commands = 0;
  int updates = 0;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* page = reinterpret_cast<ControlPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (page != nullptr && page->control != nullptr) {
      Otpf::CMsgInfo msg(message, wParam, lParam, window);
      if (message == WM_COMMAND) {
        ++page->commands;
        return page->control->OnCommand(&msg);
      }
      if (message == Otpf::kMsgUpdate) {
        ++page->updates;
        return page->control->Update();
      }
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HWND m_window = nullptr;
  int m_count = 0;
};

}  // namespace ottest
