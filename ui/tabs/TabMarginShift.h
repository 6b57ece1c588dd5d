#pragma once
// The tab margin shift: how far the image moves on tab stock. The letter
// and A4 templates imply both the value (half an inch, 12.7 mm) and the
// units; "no shift" implies no value; only the custom shift lets the user
// edit the value, its units and their text.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/RadioButtons.h"
#include "ui/controls/StaticText.h"

namespace Otpf {

// The value, its units and their text are dimmed unless the shift is
// "Custom".
class CCstHandler_TabMarginShift : public CCstHandler_Override {
 public:
  CCstHandler_TabMarginShift(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
};

// The value a shift option implies, in tenths of a millimetre; false for an
// option that implies none ("Custom" and any other).
bool TabMarginShiftPreset(const std::string& option, LONG& value);
// The units a shift option implies; empty for none.
std::string TabMarginShiftUnits(const std::string& option);

// Each of the three controls makes its handler after its base's Create and
// gives it to a new value holder for its feature.
class CRadioButtons_TabMarginShiftUnits : public CRadioButtons_Units {
 public:
  using CRadioButtons_Units::CRadioButtons_Units;
  ~CRadioButtons_TabMarginShiftUnits() override;
  bool Create(CToolTip* toolTip) override;
  // The template's units become the selected and the stored units.
  int CheckChanges() override;

 private:
  std::unique_ptr<CCstHandler_TabMarginShift> m_handler;
};

class CSpinEditBox_TabMarginShiftValue : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  ~CSpinEditBox_TabMarginShiftValue() override;
  bool Create(CToolTip* toolTip) override;
  // The template's value is stored before the box shows it.
  LRESULT Update() override;

 private:
  std::unique_ptr<CCstHandler_TabMarginShift> m_handler;
};

class CStaticText_TabMarginShiftUnitsText : public CStaticText_Units {
 public:
  using CStaticText_Units::CStaticText_Units;
  ~CStaticText_TabMarginShiftUnitsText() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_TabMarginShift> m_handler;
};

// A choice, even of the current shift again, runs the option's action and
// stores the value it implies.
class CComboBox_TabMarginShift : public CComboBox {
 public:
  using CComboBox::CComboBox;
  LRESULT OnSelChange(CMsgInfo* msg) override;
};

}  // namespace Otpf
