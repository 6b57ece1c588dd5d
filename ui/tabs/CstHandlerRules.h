#pragma once
// The constraint handlers that controls of the small dialogs make for
// themselves: each asks the sheet's handler first and then dims or hides
// its control by one setting of the model. Also how such a control puts
// its own handler between its value holder and the sheet's handler.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/CtrlBase.h"

namespace Otpf {

class CToolTip;

// Replaces the wrapped handler's state by `state` when `feature` reads
// `option` (a failed read changes nothing).
class CCstHandler_OptionRule : public CCstHandler_Override {
 public:
  CCstHandler_OptionRule(ICstHandler* wrapped, IDataMgr* dataMgr, const char* feature, const char* option,
                         DWORD state)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_feature(feature), m_option(option), m_state(state) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
  const char* m_feature;
  const char* m_option;
  DWORD m_state;
};

// Dims while `feature` holds no text (a failed read holds none): the OK
// button of a dialog whose one field is that text.
class CCstHandler_NeedsText : public CCstHandler_Override {
 public:
  CCstHandler_NeedsText(ICstHandler* wrapped, IDataMgr* dataMgr, const char* feature)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_feature(feature) {}
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
  const char* m_feature;
};

// Gives the control a new value holder of its layout feature that asks
// `handler` instead of the sheet's handler (the holder made before goes).
void SetInfoWithHandler(CCtrlBase& control, ICstHandler* handler);

// The whole making of a control whose holder asks its own handler: the
// holder, the window registered with the tool tip when one is given, and
// the control hidden (false) when its feature is not available.
bool CreateWithHandler(CCtrlBase& control, ICstHandler* handler, CToolTip* toolTip);

// Enables the dialog's control of the layout name `button` exactly when
// `text` is not empty (blanks count); nothing when the dialog lacks it.
void EnableWhenFilled(IDataMgr* dataMgr, HWND dialog, const char* button, const WString& text);

}  // namespace Otpf
