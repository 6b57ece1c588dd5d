/*
 * Shows a feature's value as an icon painted over a face icon, and lets the clickable kind step to
 * the next option. SubclassWindow routes the window's messages through IconCtrlWndProc to the
 * control's virtual OnMouseMessage, and what is not handled there goes on to the previous
 * procedure. Update rereads the value, picks the icon and tip text and invalidates the area;
 * OnPaint later draws from the stored ids. In the click icon, mouse messages drive m_mouseState,
 * which decides the face, the icon's offset and whether a button release counts as a click.
 */
#include "ui/controls/IconCtrl.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <commctrl.h>
#include "pf/common/TextHelpers.h"
#include "pf/constraint/CstMessageCreator.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DspBasic.h"

namespace Otpf {
namespace {

constexpr UINT kFaceNormal = 28300;
constexpr UINT kFacePressed = 28301;
constexpr UINT kFaceHot = 28302;

}  // namespace

// The window may outlive the control, and its procedure would then go on using the pointer stored
// in the window's user data.
CIconCtrl::~CIconCtrl() { ReleaseIconSubclass(); }

void CIconCtrl::ReleaseIconSubclass() { ReleaseCtrlSubclass(m_window, this, &IconCtrlWndProc, m_previousProc); }

// The tool tip is stored before the base class creates the control, so an update during creation
// can already use it.
bool CIconCtrl::Create(CToolTip* toolTip) {
  SetToolTip(toolTip);
  return CCtrlBase::Create(toolTip);
}

LRESULT CIconCtrl::Init() {
  SubclassWindow();
  return Update();
}

// The value is read before the icon and the tip text are chosen, as both can depend on the
// selected option. Redraw comes last so that the paint finds the new ids.
LRESULT CIconCtrl::Update() {
  const int flags = CheckChanges();
  const bool read = m_info && m_info->ReadValue();
  UpdateIcon();
  UpdateToolTipText();
  Refresh(flags, read);
  if (NeedsRedraw()) Redraw();
  return 0;
}

LRESULT CIconCtrl::GetToolTipText(CMsgInfo* msg) {
  auto* info = msg != nullptr ? reinterpret_cast<NMTTDISPINFOW*>(msg->GetLParam()) : nullptr;
  // Lends the member's own buffer, so the pointer holds only until m_toolTipText is changed or
  // destroyed.
  if (info != nullptr) info->lpszText = m_toolTipText.data();
  return 0;
}

void CIconCtrl::UpdateToolTipText() {
  if (m_toolTip == nullptr) return;
  WString option;
  // Without options there is no selected one to name, and the tip shows the display text alone.
  if (m_info && m_info->GetOptionCount() > 0) GetOptionText(option, m_info->GetOptionText(m_info->GetSelIndex()));
  m_toolTipText = RemoveMnemonics(MakeDisplayText()) + option;
  m_toolTip->Update();
}

LRESULT CIconCtrl::OnMouseMessage(CMsgInfo* msg) {
  if (msg->GetMessage() == WM_PAINT) return OnPaint(msg);
  return CallPreviousProc(msg);
}

RECT CIconCtrl::GetRectInParent() {
  RECT rect{};
  if (m_window == nullptr) return rect;
  GetWindowRect(m_window, &rect);
  // The rectangle is converted as two points, from screen coordinates to the dialog's client
  // coordinates.
  MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

void CIconCtrl::Redraw() {
  if (m_window == nullptr) return;
  const RECT rect = GetRectInParent();
  // Invalidates the dialog's area under the control as well as the child itself, so the background
  // is erased before the icon is drawn again. Nothing is painted here; that waits for WM_PAINT.
  RedrawWindow(m_dialog, &rect, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

POINT CIconCtrl::ScaleToDevice(HDC dc, POINT point) {
  // At 144 dpi a coordinate of 40 becomes 40 * 144 / 96 = 60. MulDiv rounds to the nearest pixel.
  return POINT{MulDiv(point.x, GetDeviceCaps(dc, LOGPIXELSX), 96), MulDiv(point.y, GetDeviceCaps(dc, LOGPIXELSY), 96)};
}

SIZE CIconCtrl::ScaleToDevice(HDC dc, SIZE size) {
  return SIZE{MulDiv(size.cx, GetDeviceCaps(dc, LOGPIXELSX), 96), MulDiv(size.cy, GetDeviceCaps(dc, LOGPIXELSY), 96)};
}

void CIconCtrl::DrawIconAt(HMODULE module, HDC dc, UINT id, POINT position, SIZE size) {
  const POINT at = ScaleToDevice(dc, position);
  const SIZE extent = ScaleToDevice(dc, size);
  // A shared icon belongs to the system and must not be destroyed here, so loading it on each
  // paint needs no cleanup. It is loaded at its resource size and stretched by DrawIconEx.
  auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED));
  if (icon != nullptr) DrawIconEx(dc, at.x, at.y, icon, extent.cx, extent.cy, 0, nullptr, DI_NORMAL);
}

LRESULT CIconCtrl::OnPaint(CMsgInfo*) {
  HMODULE module = nullptr;
  WString modules;
  // One module serves both icons. It is looked up by the symbol's id first and by the face's id
  // only if that finds nothing.
  if (m_dataMgr->GetResourceDlls("Layout", modules)) {
    if (m_iconId != 0) module = m_dataMgr->FindModule(modules, m_iconId, RT_GROUP_ICON);
    // A control without a symbol still shows its face.
    if (module == nullptr && m_faceIconId != 0) module = m_dataMgr->FindModule(modules, m_faceIconId, RT_GROUP_ICON);
  }
  PAINTSTRUCT paint{};
  // Runs even when there is nothing to draw: BeginPaint validates the update region, and without
  // it Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(m_window, &paint);
  if (dc != nullptr && module != nullptr) {
    // The face goes first because the symbol is drawn on top of it.
    if (m_faceIconId != 0) DrawIconAt(module, dc, m_faceIconId, GetFacePos(), GetFaceSize());
    if (m_iconId != 0) DrawIconAt(module, dc, m_iconId, GetIconPos(), GetIconSize());
  }
  EndPaint(m_window, &paint);
  return 1;
}

LRESULT CIconCtrl::CallPreviousProc(CMsgInfo* msg) {
  if (m_previousProc == nullptr) return E_FAIL;
  return CallWindowProcW(m_previousProc, msg->GetWnd(), msg->GetMessage(), msg->GetWParam(), msg->GetLParam());
}

void CIconCtrl::SubclassWindow() {
  // A second pass would save IconCtrlWndProc as its own previous procedure, and forwarding a
  // message would then recurse without end.
  if (m_previousProc != nullptr || m_window == nullptr) return;
  // Stored before the procedure is swapped, since IconCtrlWndProc finds its control through it.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IconCtrlWndProc)));
}

void CIconCtrl::PostDisplayUpdate() { PostMessageW(m_dialog, kMsgUpdate, 0, 0); }

LRESULT CALLBACK IconCtrlWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<CIconCtrl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (control == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo msg(message, wParam, lParam, window);
  LRESULT result = 0;
  // An exception must not leave a window procedure and unwind through the system code that called
  // it.
  try {
    result = control->OnMouseMessage(&msg);
  } catch (const std::exception&) {
    result = 0;
  }
  // WM_NCDESTROY is the window's last message. The release follows the handling because forwarding
  // still needs m_previousProc.
  if (message == WM_NCDESTROY) control->ReleaseIconSubclass();
  return result;
}

// Click icons ------------------------------------------------------------------------------------

LRESULT CClickIconCtrl::Init() {
  const LRESULT result = CIconCtrl::Init();
  ClearDoubleClicks();
  SetFaceIconId(kFaceNormal);
  return result;
}

LRESULT CClickIconCtrl::OnMouseMessage(CMsgInfo* msg) {
  switch (msg->GetMessage()) {
    case WM_SETCURSOR: return OnSetCursor(msg);
    case WM_MOUSEMOVE:
      OnMouseMove(msg);
      return CallPreviousProc(msg);
    case WM_LBUTTONDOWN:
    // The class keeps its double clicks; the second press of one is a press.
    case WM_LBUTTONDBLCLK: return OnLButtonDown(msg);
    case WM_LBUTTONUP: return OnLButtonUp(msg);
    case WM_MOUSELEAVE:
      OnMouseLeave(msg);
      return CallPreviousProc(msg);
    case WM_PAINT: return OnPaint(msg);
    default: return CallPreviousProc(msg);
  }
}

LRESULT CClickIconCtrl::OnSetCursor(CMsgInfo*) {
  if (IsWindowEnabled(m_window) && IsWindowVisible(m_window)) SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return 1;
}

// The face is chosen from the new state, so the state is set first and the redraw comes last.
void CClickIconCtrl::MoveTo(int state) {
  m_mouseState = state;
  ChooseFaceIcon();
  Redraw();
}

LRESULT CClickIconCtrl::OnMouseMove(CMsgInfo*) {
  // Windows drops a leave request once it has delivered WM_MOUSELEAVE, so each move asks again.
  TrackMouseLeave();
  // A pressed icon stays pressed while the mouse moves over it, and one that is already hot is not
  // redrawn at every move.
  if (m_mouseState == kClickNormal || m_mouseState == kClickReleased) MoveTo(kClickHot);
  return 0;
}

LRESULT CClickIconCtrl::OnLButtonDown(CMsgInfo*) {
  MoveTo(kClickPressed);
  return 0;
}

LRESULT CClickIconCtrl::OnLButtonUp(CMsgInfo* msg) {
  // A release counts only after a press on this icon with no leave in between, because
  // OnMouseLeave resets the state to normal.
  if (m_mouseState != kClickPressed) return 0;
  // Set directly instead of through MoveTo, which would redraw before the action. The state has
  // already left pressed when OnAction runs, so a further release cannot repeat the click.
  m_mouseState = kClickReleased;
  OnAction(msg);
  PostDisplayUpdate();
  return 0;
}

LRESULT CClickIconCtrl::OnMouseLeave(CMsgInfo*) {
  MoveTo(kClickNormal);
  return 0;
}

LRESULT CClickIconCtrl::OnAction(CMsgInfo*) {
  if (!m_info) return 1;
  WString modules;
  // Without string modules the selection still goes ahead, with an empty list for the message
  // creator.
  if (!m_dataMgr->GetResourceDlls("String", modules)) modules.clear();
  CCstMessageCreator creator(m_dataMgr, modules, m_dialog);
  const UINT next = m_info->NextSelectableOption();
  // SelectByCtrlIndex takes an index among the visible options, so the option index is converted
  // first.
  m_info->SelectByCtrlIndex(&creator, static_cast<int>(m_info->CountVisibleOptions(next)));
  return 1;
}

void CClickIconCtrl::TrackMouseLeave() {
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_window, 0};
  TrackMouseEvent(&track);
}

// Returns 0, meaning no symbol, unless the attribute yields exactly two values and the second is a
// number from 1 to 65535, the range of a resource id. "120" gives 120, while "70000" and "abc"
// give 0.
UINT CClickIconCtrl::GetOptionIconId() {
  if (!m_info || m_info->GetOptionCount() == 0) return 0;
  std::vector<std::string> values;
  if (FAILED(m_dataMgr->GetOptionAttributeValues(GetFeatureName(), m_info->GetOptionKey(m_info->GetSelIndex()),
                                                 "*Icon:", values)) ||
      values.size() != 2)
    return 0;
  const long id = std::strtol(values[1].c_str(), nullptr, 10);
  return id > 0 && id <= 0xFFFF ? static_cast<UINT>(id) : 0;
}

void CClickIconCtrl::ChooseFaceIcon() {
  switch (m_mouseState) {
    case kClickNormal: SetFaceIconId(kFaceNormal); break;
    case kClickHot: SetFaceIconId(kFaceHot); break;
    case kClickPressed: SetFaceIconId(kFacePressed); break;
    default: break;  // released: the pressed face stays until the mouse moves or leaves
  }
}

// The offset is added before scaling: an icon at (4, 4) is pressed to (5, 5), which at 192 dpi
// moves it from (8, 8) to (10, 10). In the released state the offset is gone although the pressed
// face remains.
POINT CClickIconCtrl::AdjustPressedPos(POINT point) {
  if (m_mouseState == kClickPressed) return POINT{point.x + 1, point.y + 1};
  return point;
}

POINT CClickIconCtrl::GetIconPos() { return AdjustPressedPos(POINT{m_iconX, m_iconY}); }

// Called from Update, so the symbol follows the selected option whenever the display refreshes the
// control.
void CClickIconCtrl::UpdateIcon() { SetIconId(GetOptionIconId()); }

}  // namespace Otpf
