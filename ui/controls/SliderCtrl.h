#pragma once
// A trackbar bound to a number feature. Trackbar positions are model
// values. Dragging the thumb sets the value with constraint resolution and
// its messages; the page keys step by the feature's "*Frequency:" with a
// plain write, never past the feature's limits.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CSliderCtrl : public CCtrlBase {
 public:
  CSliderCtrl(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int style = 3)
      : CCtrlBase(info, dataMgr, parent, std::move(name), style) {}

  LRESULT Init() override { return Update(); }
  // WM_HSCROLL and WM_VSCROLL by their scroll code.
  LRESULT OnHScroll(CMsgInfo* msg) override;
  void UpdateValueDisplay() override;
  void UpdateStateDisplay() override;

  virtual LRESULT OnPositionChanged(CMsgInfo* msg);
  virtual int PositionToValue(int position) { return position; }
  virtual int ValueToPosition(int value) { return value; }
  virtual LRESULT PageIncrease(CMsgInfo* msg);
  virtual LRESULT PageDecrease(CMsgInfo* msg);
  // "*Frequency:" when the feature has it; otherwise the frequency stays.
  virtual void ReadFrequency();
  virtual int GetFrequency() const { return m_frequency; }

 protected:
  LRESULT PageTo(CMsgInfo* msg, int value);

  int m_frequency = 1;
};

// The zoom slider: the five items beside it follow its state.
class CSliderCtrl_AppZoomValue : public CSliderCtrl {
 public:
  using CSliderCtrl::CSliderCtrl;
  void ApplyState() override;
};

}  // namespace Otpf
