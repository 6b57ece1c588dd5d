#pragma once
// A date and time picker bound to a number feature that holds a time of
// day: hour × 256 + minute.

#include <string>

#include "ui/display/CtrlBase.h"
#include "pf/common/TimeOfDay.h"

namespace Otpf {

class CTimeCtrl : public CCtrlBase {
 public:
  CTimeCtrl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style = 3)
      : CCtrlBase(info, dataMgr, parent, std::move(name), style) {}

  // The picker's own child window is the picker too.
  bool IsCtrlWnd(HWND window) override;
  LRESULT Init() override { return Update(); }
  LRESULT OnDateTimeChange(CMsgInfo* msg) override;
  void UpdateValueDisplay() override;
  void UpdateStateDisplay() override;

  HWND GetChildWnd() const { return m_childWnd; }

 private:
  HWND m_childWnd = nullptr;
};

}  // namespace Otpf
