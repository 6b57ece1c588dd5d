#pragma once
// The bidirectional-communication controls: the button that asks the
// device for its installable options, the radio buttons that switch the
// communication on (asking the device first) or off, and the field that
// shows what the last query found.

#include <string>

#include "ui/controls/Button.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/RadioButtons.h"

namespace Otpf {

// The bidirectional dialog's "on" button.
inline constexpr int kBidiOnCtrlId = 30096;

// Runs the full device query for the window and stores its outcome; false
// when no query can be made.
bool RunConfigurationQuery(HWND parent, IDataMgr* dataMgr);

class CButton_GetprinterInfomation : public CButton {
 public:
  using CButton::CButton;
  LRESULT OnCommand(CMsgInfo* msg) override;
  // Open to every user and every feature kind.
  int AdjustStateForDataType(int state) override { return state; }
};

class CRadioButtons_BiDirectionalCommunication : public CRadioButtons_Option {
 public:
  using CRadioButtons_Option::CRadioButtons_Option;
  LRESULT OnCommand(CMsgInfo* msg) override;

  // True when the dialog's button of the layout item is checked.
  virtual bool IsButtonChecked(const std::string& item);
  virtual void RunDeviceQuery();
};

class CEdit_ADCResult : public CEditBox {
 public:
  using CEditBox::CEditBox;
  LRESULT Init() override;
  int AdjustStateForDataType(int state) override { return state; }
};

}  // namespace Otpf
