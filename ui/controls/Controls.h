#pragma once
// The control classes that the creator makes by layout kind, and the plain
// family base: it shows the feature's name in its title and the feature's
// state on the control and title, refreshed when the page shows and on every
// posted update.

#include <string>

#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/display/CtrlBase.h"
#include "ui/controls/RadioButtons.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/EditComboBox.h"
#include "ui/controls/IconCtrl.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/ListView.h"
#include "ui/controls/SliderCtrl.h"
#include "ui/controls/TimeCtrl.h"
#include "ui/controls/TreeView.h"

namespace Otpf {

// The families' common base: refreshes when the page initialises it.
class CCtrlFamily : public CCtrlBase {
 public:
  using CCtrlBase::CCtrlBase;
  LRESULT Init() override { return Update(); }
};

}  // namespace Otpf
