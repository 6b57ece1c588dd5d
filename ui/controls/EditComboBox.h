#pragma once
// Combo boxes with an edit field: the list offers the feature's options, the
// field shows and takes a free value text (a font size, the name of a saved
// setting). The field's messages go through the page's hot-key check first,
// so that neither the help key nor an accelerator takes the focus away while
// the typed value is invalid. The saved-setting kind adds the rules for
// names: a length in device bytes, the characters the device takes, and
// (when asked) no digits-only names.

#include <memory>

#include "pf/ddm/CheckStringCode.h"
#include "ui/controls/HotKeyEvent.h"
#include "ui/controls/ComboBox.h"

namespace Otpf {

class CEditComboBox : public CComboBox {
 public:
  // Bits of the flags.
  static constexpr BYTE kFlagRestoring = 1;  // the control puts its text back after a failed check
  static constexpr BYTE kFlagCancelled = 2;

  using CComboBox::CComboBox;
  ~CEditComboBox() override;

  LRESULT Cancel() override;
  LRESULT Init() override;
  LRESULT Update() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void UpdateStateDisplay() override;
  void Refresh(int flags, bool forced) override;

  virtual WString GetEditText();
  virtual LRESULT OnEditChange(CMsgInfo*) { return 1; }
  virtual LRESULT OnKillFocus(CMsgInfo*) { return 1; }
  virtual bool ShouldValidate(CMsgInfo* msg);
  virtual void SubclassEdit();
  // Puts the edit field's procedure from before SubclassEdit back.
  void ReleaseEditFieldSubclass();
  virtual LRESULT HandleEditMessage(CMsgInfo* msg);

  // Writes the text into the field with the caret at its end, nothing
  // selected.
  void SetEditText(const WString& text);
  HWND GetEditWnd() const { return m_editWindow; }
  BYTE GetFlags() const { return m_flags; }

 protected:
  void SetFlag(BYTE bit, bool on) { m_flags = on ? static_cast<BYTE>(m_flags | bit) : static_cast<BYTE>(m_flags & ~bit); }
  // The window that holds the field's text: the edit field, or the combo
  // box itself when it has no separate one.
  HWND TextWindow() const;
  // The combo box's edit field (its last child window); null when none.
  HWND FindEditField() const;

  BYTE m_flags = 0;
  // A dialog with a Delete button on Alt+D: the key checks the name first.
  bool m_checksDeleteKey = false;
  WNDPROC m_previousEditProc = nullptr;
  CHeldAltKey m_heldAltKey;
  HWND m_editWindow = nullptr;
};

// The name of a saved setting.
class CEditComboBox_Favorite : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;

  LRESULT OnCommand(CMsgInfo* msg) override;

  virtual LRESULT OnCloseUp(CMsgInfo* msg);
  virtual bool IsNameAcceptable(const WString& text, bool refuseDigitsOnly);
  virtual bool CheckNameLength(const WString& text);
  virtual int GetMaxLength() = 0;
  virtual int GetMinLength() = 0;

  // Shows the value, limits the field and reads the feature's character
  // limits ("SettingName" for the saved-settings dialogs).
  void SetupNameCheck(const std::string& feature);
  // Cuts the name to the maximum: characters when the job language is
  // UTF-8, else whole characters within the bytes of the device's code page.
  void TruncateName(WString& text);
  bool IsSelectionMade() const { return m_selectionMade; }

 protected:
  std::unique_ptr<CCheckStringCode> m_nameCheck;
  bool m_selectionMade = false;
};

LRESULT CALLBACK EditComboSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Otpf
