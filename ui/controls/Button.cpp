/*
 * Runs push buttons: a click carries out what the feature's "*Action:" values name, be it a menu,
 * a dialog or a reset to defaults, and the feature "Help" shows help instead. Refresh hooks the
 * window on its first run, after which ButtonSubclassProc finds the button through GWLP_USERDATA
 * and hands messages to ButtonWndProc. An edit box waiting for a click leaves its command id in
 * m_pendingCommandId, and a release outside the button posts the check back to the dialog. The
 * hook must be undone before the button object dies, so both the destructor and WM_NCDESTROY
 * release it.
 */
#include "ui/controls/Button.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "ui/display/CtrCreator.h"
#include "ui/display/Menu.h"
#include "ui/display/DspBasic.h"
#include "ui/display/DspCreator.h"
#include "ui/display/UICommand.h"
#include "ui/display/UICommandDefault.h"

namespace Otpf {

namespace {
int SheetKindOf(Otui::CSystemUIInfo* info) { return info != nullptr ? info->sheetKind : Otui::kSheetKindDocument; }

// The buttons whose press an edit box waits for before it checks its input.
bool TakesPendingCheck(const std::string& feature) {
  return feature == "Defaults" || feature == "Cancel" || feature == "DefaultAll";
}

constexpr char kButtonDownFlag[] = "IsDefultCancelBtnDown";
}  // namespace

CButton::~CButton() { ReleaseButtonSubclass(); }

void CButton::ReleaseButtonSubclass() { ReleaseCtrlSubclass(m_window, this, &ButtonSubclassProc, m_previousProc); }

// Help returns 0 and posts no update. A feature without an action returns 1 but neither takes the
// focus nor posts an update, while an unknown action does both.
LRESULT CButton::OnCommand(CMsgInfo* msg) {
  const std::string feature = GetFeatureName();
  if (feature == "Help") {
    ShowHelp();
    SetFocus(m_window);
    return 0;
  }
  std::vector<std::string> actions;
  if (FAILED(m_dataMgr->GetFeatureAttributeValues(feature, "*Action:", actions)) || actions.empty()) return 1;
  const std::string& action = actions.front();
  const std::string target = actions.size() > 1 ? actions[1] : std::string();
  if (action == "OpenMenu") {
    OpenMenu(target);
    SetFocus(m_window);
  } else if (action == "OpenDialog") {
    OpenDialog(target);
    SetFocus(m_window);
  } else if (action == "Default") {
    // SetFocus notifies the window losing the focus before it returns, so whatever that window
    // does on the loss is finished before the defaults are set. The other actions take the focus
    // afterwards.
    SetFocus(m_window);
    RunDefault();
  } else if (action == "DefaultAll") {
    RunDefaultAll();
    SetFocus(m_window);
  } else {
    SetFocus(m_window);
  }
  if (msg != nullptr) msg->PostUpdate();
  return 1;
}

LRESULT CButton::TrackMenuBelow(const std::string& menu, HWND window) {
  std::unique_ptr<CMenuEntry> entry = CCtrCreator(m_uiInfo, m_dataMgr).CreateMenuEntry(m_dialog, LayoutType_Menu, menu, 1);
  // The cast gives null both when nothing was made and when the entry is not a menu. The
  // unique_ptr keeps the menu alive while it is tracked.
  auto* popup = dynamic_cast<CMenu*>(entry.get());
  if (popup == nullptr) return 0;
  return popup->TrackBelow(window) ? 1 : 0;
}

LRESULT CButton::OpenMenu(const std::string& menu) { return TrackMenuBelow(menu, m_window); }

LRESULT CButton::OpenDialog(const std::string& name) {
  std::unique_ptr<CDspDlg> dialog;
  // Just the creation is guarded: a failure there counts as no dialog and gives 0, while
  // exceptions from running the dialog reach the caller.
  try {
    dialog = CDspCreator().CreateDialog(m_uiInfo, m_dataMgr, HasPermission(), name);
  } catch (const std::exception&) {
    return 0;
  }
  if (!dialog) return 0;
  dialog->SetParentWnd(m_dialog);
  return static_cast<LRESULT>(RunButtonDialogCommand(dialog.get(), m_dataMgr, GetFeatureName()));
}

INT64 CButton::RunDefault() {
  return CUICmd_Default(m_dataMgr, SheetKindOf(m_uiInfo), m_owner, m_uiInfo).Execute();
}

INT64 CButton::RunDefaultFuncID1646() {
  return CUICmd_Default_FuncID1646(m_dataMgr, SheetKindOf(m_uiInfo), m_owner, m_uiInfo).Execute();
}

INT64 CButton::RunDefaultAll() {
  return CUICmd_DefaultAll(m_dataMgr, SheetKindOf(m_uiInfo), m_uiInfo).Execute();
}

LRESULT CButton::ShowHelp() {
  std::string hotKey;
  // The flag is used up by one call: the first shows nothing and resets it to "False", and the
  // next one shows the topic.
  if (SUCCEEDED(m_dataMgr->GetOptionString("IsHelpHotKeyDown", hotKey)) && hotKey == "True") {
    m_dataMgr->SetOptionString("IsHelpHotKeyDown", "False");
    SetFocus(m_window);
    return 0;
  }
  std::string topic;
  try {
    topic = m_dataMgr->GetLayoutAttrID("*HelpTopic:", m_owner);
  } catch (const std::exception&) {
    topic.clear();
  }
  OpenHelpTopic(m_uiInfo, topic);
  return 0;
}

// Bit 1 of the flags decides about the text alone; the state is refreshed on each call, and
// SubclassButton does nothing once the hook is in place.
void CButton::Refresh(int flags, bool) {
  if (flags & 1) UpdateValueDisplay();
  UpdateStateDisplay();
  SubclassButton();
}

WString CButton::MakeDisplayText() {
  // Cleared first so that a button whose action no longer opens anything does not keep style 4
  // from an earlier call.
  SetStyle(0);
  if (HasOpenAction() && GetFeatureName() != "OpenVersions") SetStyle(4);
  return CCtrlBase::MakeDisplayText();
}

int CButton::AdjustStateForDataType(int state) {
  const std::string feature = GetFeatureName();
  if (feature == "OK" || feature == "Cancel" || feature == "Help" || HasOpenAction()) return state;
  return CCtrlBase::AdjustStateForDataType(state);
}

void CButton::SubclassButton() {
  if (m_previousProc != nullptr || m_window == nullptr) return;
  // The pointer is stored before the procedure is swapped, because ButtonSubclassProc reads it
  // from its first message on.
  SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  m_previousProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonSubclassProc)));
}

LRESULT CButton::ButtonWndProc(CMsgInfo* msg) {
  const UINT message = msg->GetMessage();
  HWND window = msg->GetWnd();
  if (message == kMsgPendingCheck) {
    m_pendingCommandId = static_cast<INT32>(msg->GetLParam());
    return 1;
  }
  if ((message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) && TakesPendingCheck(GetFeatureName())) {
    m_dataMgr->SetOptionString(kButtonDownFlag, message == WM_LBUTTONDOWN ? "True" : "False");
    if (message == WM_LBUTTONUP) {
      const LPARAM at = msg->GetLParam();
      // Coordinates are signed 16-bit values: 5 pixels left of the button arrives as 65531, and
      // the cast makes it -5 again.
      const int x = static_cast<SHORT>(LOWORD(at));
      const int y = static_cast<SHORT>(HIWORD(at));
      RECT client{};
      GetClientRect(window, &client);
      // The right and bottom edges are exclusive: in a button 200 wide, 199 is inside and 200
      // outside.
      const bool outside = x < 0 || y < 0 || x >= client.right || y >= client.bottom;
      // An abandoned click: the edit box that waited for it checks now.
      if (outside && m_pendingCommandId != 0) {
        // Posted, not sent, so the check runs after this release has been handled. Clearing the id
        // keeps a second release from posting it again.
        PostMessageW(m_dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_pendingCommandId), EN_KILLFOCUS), 0);
        m_pendingCommandId = 0;
      }
    }
  }
  if (m_previousProc == nullptr) return DefWindowProcW(window, message, msg->GetWParam(), msg->GetLParam());
  return CallWindowProcW(m_previousProc, window, message, msg->GetWParam(), msg->GetLParam());
}

LRESULT CALLBACK ButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* button = reinterpret_cast<CButton*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (button == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  CMsgInfo msg(message, wParam, lParam, window);
  LRESULT result = 0;
  try {
    result = button->ButtonWndProc(&msg);
  } catch (const std::exception&) {
    result = 0;
  }
  // Released after ButtonWndProc has passed the message on, since that needs m_previousProc. This
  // is the last message a window gets.
  if (message == WM_NCDESTROY) button->ReleaseButtonSubclass();
  return result;
}

// Summary buttons -----------------------------------------------------------------------------------

LRESULT CButtonSummary::Init() {
  if (HANDLE icon = LoadLayoutIcon(m_dataMgr, kSummaryIconId))
    SendMessageW(m_window, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  return Update();
}

LRESULT CButtonSummary::OpenMenu(const std::string& menu) {
  // The button itself is the fallback when the companion's lookup throws, yields id 0 or names no
  // existing window.
  HWND below = m_window;
  WString modules;
  UINT32 id = 0;
  try {
    if (m_dataMgr->GetResource(m_companion, "Resource", modules, id) && id != 0)
      if (HWND companion = GetDlgItem(m_dialog, static_cast<int>(id))) below = companion;
  } catch (const std::exception&) {
  }
  return TrackMenuBelow(menu, below);
}

WString CButton_DOT::MakeDisplayText() {
  // Set regardless of the action, so this skips CButton's version, which would clear the style for
  // buttons that open nothing.
  SetStyle(4);
  return CCtrlBase::MakeDisplayText();
}

}  // namespace Otpf
