/*
 * Wraps the messages of one tool-tip control. Create has to succeed first, since it sets the
 * window, the owner and the structure size that the other calls use. A tool is then added under an
 * id or a window handle, and later updates find it by that same key together with the owner.
 */
#include "ui/display/ToolTip.h"

#include <commctrl.h>

#include "pf/common/ProcessEnvironment.h"
#include "ui/display/DspDlg.h"
#include "ui/common/ModuleState.h"

namespace Otpf {
namespace {

// TOOLINFOW without its reserved last member, as Windows 5.0 knows it.
constexpr UINT kToolInfoSizeWindows50 = 64;
constexpr DWORD kWindowsVersionClass50 = 1;

}  // namespace

bool CToolTip::Create(HWND owner, int maxWidth) {
  m_owner = owner;
  // On a 64-bit build the members before the reserved one take 4 + 4 + 8 + 8 + 16 + 8 + 8 + 8 = 64
  // bytes. The control goes by cbSize, so the size is fixed here once for every later message.
  m_toolInfoSize = GetWindowsVersionClass() == kWindowsVersionClass50 ? kToolInfoSizeWindows50 : sizeof(TOOLINFOW);
  // Lives until the function returns, so it spans both the class registration and the creation of
  // the window.
  CModuleActCtxScope context;
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), 0xFF};
  InitCommonControlsEx(&classes);
  // TTS_NOPREFIX keeps an ampersand in a tip visible, and TTS_ALWAYSTIP shows tips even while the
  // owner is inactive.
  m_window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                             reinterpret_cast<HINSTANCE>(Otui::ModuleHandle()), nullptr);
  if (m_window == nullptr) return false;
  if (maxWidth != 0) SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, maxWidth);
  return true;
}

// The control identifies a tool by hwnd and uId together.
TOOLINFOW CToolTip::MakeInfo(UINT flags, UINT_PTR id) const {
  TOOLINFOW info{};
  info.cbSize = m_toolInfoSize;
  info.uFlags = flags;
  info.hwnd = m_owner;
  info.uId = id;
  return info;
}

bool CToolTip::AddToolRect(UINT_PTR id, const RECT& rect, const WCHAR* text) {
  // TTF_SUBCLASS lets the control watch the owner's mouse messages itself, so nobody has to relay
  // them. The rectangle is in the owner's client coordinates.
  TOOLINFOW info = MakeInfo(TTF_SUBCLASS, id);
  info.rect = rect;
  info.lpszText = const_cast<LPWSTR>(text);
  return SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTip::AddToolWnd(HWND window, const WCHAR* text) {
  // With TTF_IDISHWND the id is the window handle, and the tool covers that whole window instead
  // of a rectangle.
  TOOLINFOW info = MakeInfo(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
  info.lpszText = const_cast<LPWSTR>(text);
  return SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CToolTip::AddToolWndCallback(HWND window) {
  TOOLINFOW info = MakeInfo(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
  info.hinst = reinterpret_cast<HINSTANCE>(Otui::ModuleHandle());
  info.lpszText = LPSTR_TEXTCALLBACKW;
  return SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
}

LRESULT CToolTip::UpdateToolWndText(HWND window, const WCHAR* text) {
  TOOLINFOW info = MakeInfo(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
  info.hinst = reinterpret_cast<HINSTANCE>(Otui::ModuleHandle());
  info.lpszText = const_cast<LPWSTR>(text);
  SendMessageW(m_window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  // The result is that of the redraw; whether the text was replaced is not reported.
  return Update();
}

LRESULT CToolTip::UpdateToolText(UINT_PTR id, const WCHAR* text) {
  TOOLINFOW info = MakeInfo(TTF_SUBCLASS, id);
  info.lpszText = const_cast<LPWSTR>(text);
  return SendMessageW(m_window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT CToolTip::SetToolRect(UINT_PTR id, const RECT& rect) {
  TOOLINFOW info = MakeInfo(TTF_SUBCLASS, id);
  info.rect = rect;
  return SendMessageW(m_window, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
}

LRESULT CToolTip::Update() { return SendMessageW(m_window, TTM_UPDATE, 0, 0); }

}  // namespace Otpf
