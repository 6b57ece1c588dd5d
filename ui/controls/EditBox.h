#pragma once
// Edit boxes of tabs and dialogs: free texts, integers and decimal lengths
// that the user may type in millimetres, inches or points while the model
// keeps tenths of a millimetre. The typed text goes into the value holder as
// it changes; it is checked and committed when the box loses the focus. An
// invalid entry shows a numbered message, puts the last good value back and
// keeps the focus in the box, except while the Cancel or Defaults button is
// being pressed: the box then hands its check to the button (WM_APP+3), so
// that cancelling never shows an input error.

#include <memory>
#include <string>

#include "pf/ddm/CheckStringCode.h"
#include "ui/controls/HotKeyEvent.h"
#include "ui/display/CtrlBase.h"
#include "ui/display/DecimalText.h"

namespace Otpf {

class CEditBox : public CCtrlBase {
 public:
  CEditBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);
  ~CEditBox() override;

  bool DefersValidation() override { return true; }
  LRESULT Cancel() override;
  LRESULT Init() override;
  LRESULT Update() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void UpdateValueDisplay() override;
  void UpdateStateDisplay() override;

  virtual LRESULT OnEditUpdate(CMsgInfo* msg);
  virtual LRESULT OnKillFocus(CMsgInfo* msg);
  virtual bool IsLengthValid(const WString& text);
  virtual bool CheckCharacters(const WString&) { return true; }
  // kUnitsMillimetre, kUnitsInch or kUnitsPoint by the option "Units".
  virtual int GetUnits();
  virtual WString GetEditText();
  virtual void SetTextCaretEnd(const WString& text);
  // A valid text may be rewritten in its plain form for the caller.
  virtual bool IsValueInvalid(WString&) { return false; }
  virtual void ShowValueError() {}
  virtual bool ShouldValidate(CMsgInfo* msg);
  virtual LRESULT HandleHotKey(CMsgInfo* msg);
  virtual void SubclassEdit();
  virtual bool IsCancelPending();

  bool IsValidating() const { return m_validating; }
  // The window that takes the focus while the edit loses it (null outside
  // WM_KILLFOCUS): the check looks at where the focus goes, not where it was.
  void SetFocusTarget(HWND window) { m_focusTarget = window; }
  bool IsCancelled() const { return m_cancelled; }
  // Puts the edit's procedure from before SubclassEdit back.
  void ReleaseEditSubclass();

 protected:
  // The "String" resource modules that the numbered messages read.
  WString StringModules();
  // Whether the box can take the focus back: a hidden or disabled box never
  // holds the sheet up.
  bool CanHoldFocus();
  void FocusBox();

  std::unique_ptr<CCheckStringCode> m_stringCheck;
  // A dialog with a Delete button on Alt+D: the key checks the text first.
  bool m_checksDeleteKey = false;
  bool m_validating = false;
  bool m_cancelled = false;
  WNDPROC m_previousProc = nullptr;
  CHeldAltKey m_heldAltKey;
  HWND m_focusTarget = nullptr;
};

// An integer box: the model value is the shown value times the scale.
class CEditBox_Value : public CEditBox {
 public:
  CEditBox_Value(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int scale = 1);

  bool Validate() override;
  LRESULT Cancel() override;
  void UpdateValueDisplay() override;
  void UpdateStateDisplay() override;
  void Refresh(int flags, bool forced) override;
  LRESULT OnEditUpdate(CMsgInfo*) override { return 1; }
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  bool IsValueInvalid(WString& text) override;
  void ShowValueError() override;

  virtual int ToModel(int display);
  virtual int ToDisplay(int model);
  virtual void SetValueText(int display);
  virtual void SetScale(int scale) { m_scale = scale != 0 ? scale : 1; }
  virtual int GetScale() const { return m_scale; }
  virtual void GetRange(int& maximum, int& minimum);
  virtual void FormatValue(int value, WString& text);
  virtual int GetMinValue();
  virtual int GetMaxValue();

 protected:
  // Shows a text when it differs from the one in the box.
  void ShowIfDifferent(const WString& text);
  int HolderNumber();
  int LimitToHolder(int model);

  int m_scale = 1;
};

// A decimal length; only the base of the decimal spin box.
class CEditBox_Decimal : public CEditBox_Value {
 public:
  CEditBox_Decimal(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int places,
                   int scale, bool convertUnits);

  void UpdateStateDisplay() override;
  WString MakeDisplayText() override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  bool IsValueInvalid(WString& text) override;
  int ToModel(int display) override;
  int ToDisplay(int model) override;
  void SetValueText(int display) override;
  void GetRange(int& maximum, int& minimum) override;
  void FormatValue(int value, WString& text) override;

  virtual int GetTextScale();
  virtual int ClampRounded(int value, int maximum, int minimum, int textScale, int places);
  int GetDecimalPlaces();
  // The text the box shows for a value in its own unit.
  WString TextOfDisplay(int display);
  // The model value of the current value: the stored one while the text is
  // still what the stored one shows, so that a value the person left alone
  // never goes through the rounding of another unit; else the current value
  // in the model's unit, within the holder's limits.
  int ModelOfCurrentValue(const WString& text);
  int GetCurrentValue() const { return m_currentValue; }
  const WString& GetSeparator() const { return m_separator; }
  bool ConvertsUnits() const { return m_convertUnits; }

 protected:
  // The units the box shows: millimetres unless it converts.
  int ShownUnits();

  int m_currentValue = 0;
  WORD m_places = 0;
  WString m_separator;
  WString m_displayBuffer;
  bool m_convertUnits = false;
};

// The spin parts that the integer and decimal spin boxes share.
class CSpinEditBox : public CEditBox_Value {
 public:
  CSpinEditBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name);

  bool Create(CToolTip* toolTip) override;
  void ApplyState() override;
  bool IsCtrlId(int id) override;
  bool IsCtrlWnd(HWND window) override;
  LRESULT OnDeltaPos(CMsgInfo* msg) override;
  void UpdateValueDisplay() override;
  LRESULT OnEditUpdate(CMsgInfo* msg) override;

  virtual int GetSpinCtrlId() const { return m_spinId; }

 private:
  int m_spinId = 0;
};

class CSpinEditBox_Decimal : public CEditBox_Decimal {
 public:
  CSpinEditBox_Decimal(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int places,
                       int scale, bool convertUnits);

  bool Create(CToolTip* toolTip) override;
  void ApplyState() override;
  bool IsCtrlId(int id) override;
  bool IsCtrlWnd(HWND window) override;
  bool Validate() override;
  LRESULT OnDeltaPos(CMsgInfo* msg) override;
  void UpdateValueDisplay() override;

  virtual int GetSpinCtrlId() const { return m_spinId; }
  virtual int ComputeDeltaValue(CMsgInfo* msg);

 private:
  int m_spinId = 0;
};

// Device texts: what the device takes in its code page. The single-byte
// and the multi-byte box share this part; neither is a kind of the other.
class CEditBoxDeviceText : public CEditBox {
 public:
  using CEditBox::CEditBox;

  bool Validate() override;
  LRESULT Init() override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  bool CheckCharacters(const WString& text) override;

  const WString& GetSavedText() const { return m_savedText; }

 protected:
  virtual bool SingleByteOnly() const = 0;
  // Says why the text cannot be taken, gives the box the focus back with the
  // last text it took, and answers false for Validate to return.
  bool RefuseText();
  // Says why the text cannot be taken: the box's own rule for what it
  // holds, else the device's code page, else its limits (ShowValueError).
  void ShowRefusal(const WString& text);
  // The message of the box's own rule for the text when the text breaks it:
  // true when one was shown.
  virtual bool ShowRuleRefusal(const WString&) { return false; }

  WString m_savedText;
};

class CEditBoxSBCS : public CEditBoxDeviceText {
 public:
  using CEditBoxDeviceText::CEditBoxDeviceText;
  void ShowValueError() override;

 protected:
  bool SingleByteOnly() const override { return true; }
};

class CEditBoxMBCS : public CEditBoxDeviceText {
 public:
  using CEditBoxDeviceText::CEditBoxDeviceText;

  void ShowValueError() override;
  // The limits count bytes of the device's code page, as the device takes
  // the text (characters when the printer language takes UTF-8).
  bool IsLengthValid(const WString& text) override;
  // Cuts the text to the holder's maximum length: whole characters of UTF-16
  // when the printer language takes UTF-8, else bytes of the device's code
  // page. True when anything was cut.
  virtual bool TruncateToLimit(WString& text);
  // The text into the value holder, cut to the box's limit, the cut text
  // back into the holder and the box; 1.
  LRESULT CommitText();

 protected:
  bool SingleByteOnly() const override { return false; }
};

class CEditBoxMBCS_UserID : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  void ShowValueError() override;
};

// Keeps the read-only summary box free of its context menu.
class CSubClass_Summary : public CSubClassBase {
 public:
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A read-only summary: it never keeps the focus and opens its menu instead.
class CEditBox_Summary : public CEditBox {
 public:
  using CEditBox::CEditBox;
  ~CEditBox_Summary() override;

  LRESULT Init() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  // Read-only, yet drawn as a normal edit field.
  LRESULT OnCtlColorStatic(CMsgInfo* msg) override;

  virtual bool OpenSummaryMenu(const std::string& name);
  // The summary classes of the tabs name their menu; none here.
  virtual void GetMenuName(std::string& name) { name.clear(); }

 protected:
  CSubClass_Summary m_subclass;
};

LRESULT CALLBACK EditSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Otpf
