#pragma once
// The creep controls of the booklet dialogs: the units buttons, dimmed
// while creep is off; the paper type, which puts the creep size stored for
// normal or thick paper into the creep size; and the creep margin, whose
// range is shown rounded to the box's own steps.

#include "pf/model/CstActionCode.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/RadioButtons.h"
#include "ui/tabs/CstHandlerRules.h"

namespace Otpf {

class CCstHandler_CreepSettingUnits : public CCstHandler_OptionRule {
 public:
  CCstHandler_CreepSettingUnits(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_OptionRule(wrapped, dataMgr, "Creep", "Off", CST_DIMOUT) {}
};

class CRadioButtons_CreepSettingUnits
    : public CCtrlWithHandler<CRadioButtons_Units, CCstHandler_CreepSettingUnits> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

// The stored sizes are those the dialog opened with.
class CComboBox_CreepPaperType : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Create(CToolTip* toolTip) override;
  void ApplyState() override;
  LRESULT OnSelChange(CMsgInfo* msg) override;

 private:
  void ApplyStoredSize();

  bool m_normalKnown = false;
  bool m_thickKnown = false;
  INT32 m_normalSize = 0;
  INT32 m_thickSize = 0;
};

class CSpinEditBox_CreepMarginSize : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  // The holder's bounds in the shown unit, each non-zero one half a shown
  // step further from zero when the box shows fewer places than its scale.
  void GetRange(int& maximum, int& minimum) override;
};

}  // namespace Otpf
