#pragma once
// The keys that an edit field of a page hands to its control before the
// field sees them: the help key and the accelerators of the page. While the
// typed value is invalid they cannot take the focus away from the field;
// while it is valid the page's accelerators work as usual.
//
// The pseudo-features it keeps: "IsHelpHotKeyDown" ("True" when the help key
// was pressed with an invalid value, so the help request it makes shows
// nothing), "IsDefultCancelBtnDown" ("True" while Alt+D is held) and
// "HotKeyTable" (the page's accelerator characters, rebuilt by the display
// on WM_APP+4).

#include <windows.h>
#include "pf/model/DataMgr.h"

namespace Otpf {

class CCtrlBase;
class CMsgInfo;

// The virtual key that an accelerator character of "HotKeyTable" stands
// for: a digit its own key, a letter other than D and H (either case) its
// capital's key; 0 for every other character.
UINT HotKeyCharToKey(char c);

// Made on the stack for one message of an edit field.
class CHotKeyEvent {
 public:
  CHotKeyEvent(CMsgInfo* msg, IDataMgr* dataMgr, CCtrlBase* control, HWND edit, HWND dialog)
      : m_msg(msg), m_dataMgr(dataMgr), m_control(control), m_edit(edit), m_dialog(dialog) {}
  virtual ~CHotKeyEvent() = default;
  CHotKeyEvent(const CHotKeyEvent&) = delete;
  CHotKeyEvent& operator=(const CHotKeyEvent&) = delete;

  // 1 when the message was consumed, 0 when the field's own procedure (and
  // with it the page) is to see it.
  virtual LRESULT Handle();

 protected:
  bool IsSystemKeyDown(UINT key) const;
  bool IsValueValid();
  // Keeps the focus in the edit field: the key is consumed.
  LRESULT KeepFocus();
  LRESULT HandleAltKey(UINT key);
  // Whether the page's current accelerators hold the key.
  bool IsPageHotKey(UINT key);
  void SetOption(const char* feature, const char* value);

  CMsgInfo* m_msg;
  IDataMgr* m_dataMgr;
  CCtrlBase* m_control;
  HWND m_edit;
  HWND m_dialog;
};

// Dialogs with a Delete button on Alt+D: an invalid value keeps the focus
// from it too.
class CHotKeyEvent_DeleteAction : public CHotKeyEvent {
 public:
  using CHotKeyEvent::CHotKeyEvent;
  LRESULT Handle() override;
};

// What an edit field keeps between the messages of one key: Windows's
// keyboard turns Alt and a key into the key's message and then its
// character, and the dialog manager takes the character to the control
// whose caption marks it. When the field held the key (its value is
// invalid), it asks for that character too (DLGC_WANTMESSAGE) and drops
// it, so the accelerator does not act.
class CHeldAltKey {
 public:
  // After the hot-key handling of a message: a system key-down it consumed
  // holds its character.
  void Note(UINT message, LRESULT handled) {
    if (message == WM_SYSKEYDOWN) m_held = handled != 0;
  }
  // The dialog code the field answers for `message` (WM_GETDLGCODE, whose
  // lParam is the message the dialog manager is about to take), given the
  // field's own answer.
  LRESULT DialogCode(UINT message, LPARAM lParam, LRESULT own) const {
    const auto* taken = reinterpret_cast<const MSG*>(lParam);
    if (m_held && message == WM_GETDLGCODE && taken != nullptr && taken->message == WM_SYSCHAR)
      return own | DLGC_WANTMESSAGE;
    return own;
  }
  // Whether the message is the held character, which the field drops.
  bool Drops(UINT message) {
    if (message != WM_SYSCHAR || !m_held) return false;
    m_held = false;
    return true;
  }

 private:
  bool m_held = false;
};

}  // namespace Otpf
