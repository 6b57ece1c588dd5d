/*
 * Decides, for one message of an edit field, whether the key is consumed or goes on to the page,
 * depending on whether the typed value is valid. Handle sorts the message and passes Alt with a
 * letter or digit to HandleAltKey, which has its own rules for D and H and looks up other keys
 * among the page's accelerators. Flags that must outlast the message are kept as options of the
 * data manager.
 */
#include "ui/controls/HotKeyEvent.h"

#include <string>

#include "ui/display/CtrlBase.h"
#include "ui/display/DspBasic.h"

namespace Otpf {

UINT HotKeyCharToKey(char c) {
  if (c >= '0' && c <= '9') return static_cast<UINT>(c);
  // Capitals come first so that the next test also rejects 'd' and 'h'; 'k' becomes 'K'.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z' || c == 'D' || c == 'H') return 0;
  return static_cast<UINT>(c);
}

namespace {
bool IsHotKeyEventAltKey(UINT key) { return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'); }
}  // namespace

bool CHotKeyEvent::IsSystemKeyDown(UINT key) const {
  return m_msg != nullptr && m_msg->GetMessage() == WM_SYSKEYDOWN && m_msg->GetWParam() == key;
}

bool CHotKeyEvent::IsValueValid() { return m_control == nullptr || m_control->ValidateOnApply(); }

LRESULT CHotKeyEvent::KeepFocus() {
  if (m_edit != nullptr) SetFocus(m_edit);
  return 1;
}

void CHotKeyEvent::SetOption(const char* feature, const char* value) {
  if (m_dataMgr != nullptr) m_dataMgr->SetOptionString(feature, value);
}

bool CHotKeyEvent::IsPageHotKey(UINT key) {
  // Sent, not posted: the table has to be rebuilt before it is read below.
  if (m_dialog != nullptr) SendMessageW(m_dialog, kMsgHotKeys, 0, 0);
  std::string table;
  if (m_dataMgr == nullptr || FAILED(m_dataMgr->GetOptionString("HotKeyTable", table))) return false;
  for (char c : table)
    if (HotKeyCharToKey(c) == key) return true;
  return false;
}

LRESULT CHotKeyEvent::HandleAltKey(UINT key) {
  // A valid value lets every accelerator reach the page; only an invalid
  // one holds the focus.
  if (key == 'D') {
    SetOption("IsDefultCancelBtnDown", "True");
    return 0;
  }
  if (key == 'H') {
    if (IsValueValid()) return 0;
    SetOption("IsHelpHotKeyDown", "True");
    return KeepFocus();
  }
  // The lookup comes first, so a key that is no accelerator does not trigger a validation.
  if (!IsPageHotKey(key) || IsValueValid()) return 0;
  return KeepFocus();
}

LRESULT CHotKeyEvent::Handle() {
  if (m_msg == nullptr) return 0;
  const UINT key = static_cast<UINT>(m_msg->GetWParam());
  switch (m_msg->GetMessage()) {
    case WM_KEYDOWN:
      if (key != VK_F1) return 0;
      if (IsValueValid()) {
        // A flag left by an earlier refused help key would swallow this one.
        SetOption("IsHelpHotKeyDown", "False");
        if (m_control != nullptr) m_control->OnHelp(m_msg);
      } else {
        SetOption("IsHelpHotKeyDown", "True");
      }
      return 1;
    case WM_SYSKEYDOWN:
      return IsHotKeyEventAltKey(key) ? HandleAltKey(key) : 0;
    case WM_SYSKEYUP:
      if (key != 'D') return 0;
      SetOption("IsDefultCancelBtnDown", "False");
      return 1;
    default:
      return 0;
  }
}

LRESULT CHotKeyEvent_DeleteAction::Handle() {
  // Must precede the base handling, which would set the Alt+D flag and let the key through without
  // checking the value.
  if (IsSystemKeyDown('D') && !IsValueValid()) return KeepFocus();
  return CHotKeyEvent::Handle();
}

}  // namespace Otpf
