#pragma once
// The graphics tab and its colour and image pages: the print-position
// summary, the application zoom, toner saving with its title, the graphics
// mode that hides the colour corrections it does not use, the colour
// defaults and the density and image-setting spin boxes.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/ListBox.h"

namespace Otpf {

// A read-only summary of where the image sits on the page: the chosen
// print position, and the two shifts when the position is adjusted, in
// millimetres or, when the units default to inches, in inches.
class CEditBox_ImageShiftSummary : public CEditBox_Summary {
 public:
  CEditBox_ImageShiftSummary(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                             int places = 1)
      : CEditBox_Summary(info, dataMgr, parent, std::move(name)), m_places(static_cast<WORD>(places)) {}

  LRESULT Update() override;
  // A value in display units as fixed-point text: one decimal in
  // millimetres (tenths), two in inches (hundredths).
  virtual void FormatValue(int value, WString& text);

  bool IsInches();
  // Tenths of a millimetre to hundredths of an inch, rounded, when the
  // display unit is inches; unchanged otherwise.
  int ToDisplayUnits(int value);
  // The summary's text as Update sets it.
  WString BuildText();
  int GetPlaces() const { return m_places; }

 private:
  WORD m_places;
};

// The zoom is checked only while the graphics page is the one shown.
class CEditBox_AppZoomValue : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
  bool Validate() override;
};

// The title "TXT_T005_TonerSave" follows whichever toner-save control the
// layout binds it to (by its feature).
class CCheckBox_TonerSave : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  void ApplyState() override;
};

class CComboBox_TonerSave : public CComboBox {
 public:
  using CComboBox::CComboBox;
  void ApplyState() override;
};

// Hides what it answers for in the general graphics mode.
class CCstHandler_GraphicsMode : public CCstHandler_Override {
 public:
  CCstHandler_GraphicsMode(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  ~CCstHandler_GraphicsMode() override;
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
};

// A colour-correction list, hidden in the general graphics mode.
class CListBox_GraphicsMode : public CListBox {
 public:
  using CListBox::CListBox;
  ~CListBox_GraphicsMode() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_GraphicsMode> m_handler;
};

// In the general graphics mode the correction stays visible but cannot be
// changed.
class CComboBox_RGBColorCorrection : public CComboBox {
 public:
  using CComboBox::CComboBox;
  void ApplyState() override;
};

// The defaults of a colour page leave both colour profiles empty.
class CButton_DefaultColor : public CButton {
 public:
  using CButton::CButton;
  INT64 RunDefault() override;
};

class CButton_DefaultProFile : public CButton {
 public:
  using CButton::CButton;
  INT64 RunDefault() override;
};

// The range message names the setting by its own text.
class CSpinEditBox_Density : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  void ShowValueError() override;
  // The name the message gives: the value text without its accelerator
  // marks, cut at its first line feed and its first "%s", without leading
  // blanks.
  static WString MessageName(const WString& valueText);
};

// Empties both colour profiles, runs the button's defaults and returns
// their result; the profiles end empty whatever the defaults set.
INT64 RunColorDefaults(CButton& button, IDataMgr* dataMgr);

}  // namespace Otpf
