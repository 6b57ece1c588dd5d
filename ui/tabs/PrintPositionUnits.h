#pragma once
// The print-position controls of the graphics pages: the units buttons and
// the unit texts beside the shift boxes, which disappear while the print
// position is not adjusted, and the Defaults buttons, which reset the
// page's settings but keep the picture of the print position.

#include <string>

#include "pf/model/CstActionCode.h"
#include "ui/controls/Button.h"
#include "ui/controls/RadioButtons.h"
#include "ui/controls/StaticText.h"
#include "ui/tabs/CstHandlerRules.h"

namespace Otpf {

// Hidden while "PrintPosition" reads "NotAdjust".
class CCstHandler_PrintPositionUnits : public CCstHandler_OptionRule {
 public:
  CCstHandler_PrintPositionUnits(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_OptionRule(wrapped, dataMgr, "PrintPosition", "NotAdjust", CST_HIDE) {}
};

class CRadioButtons_PrintPositionUnits
    : public CCtrlWithHandler<CRadioButtons_Units, CCstHandler_PrintPositionUnits> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

class CStaticText_PrintPositionUnits : public CCtrlWithHandler<CStaticText_Units, CCstHandler_PrintPositionUnits> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

class CButton_PrintPosition_Default : public CButton {
 public:
  using CButton::CButton;
  INT64 RunDefault() override;
};

}  // namespace Otpf
