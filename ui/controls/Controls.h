#pragma once
// The generic control classes that the creator makes by layout kind, with
// the construction arguments of their families. Their own behaviour (lists,
// edits, pictures, trees) lands class by class; until then each behaves as
// its base: it shows the feature's name in its title and the feature's
// state on the control and title, refreshed when the page shows and on every
// posted update.

#include <string>

#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/CtrlBase.h"
#include "ui/controls/RadioButtons.h"
#include "ui/controls/StaticText.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/EditComboBox.h"
#include "ui/controls/IconCtrl.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SliderCtrl.h"
#include "ui/controls/TimeCtrl.h"

namespace Otpf {

// The families' common base: refreshes when the page initialises it.
class CCtrlFamily : public CCtrlBase {
 public:
  using CCtrlBase::CCtrlBase;
  LRESULT Init() override { return Update(); }
};

// Families whose construction takes no more than the common four.
#define OTPF_PLAIN_CONTROL(Class, Base)                                            \
  class Class : public Base {                                                      \
   public:                                                                         \
    Class(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name) \
        : Base(info, dataMgr, parent, std::move(name), 0) {}                       \
  };

// Families that take a style.
class CStyledControl : public CCtrlFamily {
 public:
  CStyledControl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style)
      : CCtrlFamily(info, dataMgr, parent, std::move(name), style) {}
};

// A class with the construction of its base.
#define OTPF_DERIVED_CONTROL(Class, Base) \
  class Class : public Base {             \
   public:                                \
    using Base::Base;                     \
  };

OTPF_DERIVED_CONTROL(CNodeItem, CStyledControl)
OTPF_DERIVED_CONTROL(CTreeView, CNodeItem)

#undef OTPF_PLAIN_CONTROL
#undef OTPF_DERIVED_CONTROL

}  // namespace Otpf
