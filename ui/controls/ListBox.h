#pragma once
// A list box bound to one feature: the options that are not hidden, in
// their order, the current one selected; a choice goes through the
// constraint engine.

#include <string>

#include "ui/controls/CtrlBase.h"

namespace Otpf {

class CListBox : public CCtrlBase {
 public:
  CListBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CCtrlBase(info, dataMgr, parent, std::move(name), 3) {}

  LRESULT Init() override { return Update(); }
  LRESULT OnCommand(CMsgInfo* msg) override;
  void UpdateStateDisplay() override;
  // Refills the list when the value or the option states changed.
  void Refresh(int flags, bool forced) override;

  virtual LRESULT OnSelChange(CMsgInfo* msg);
  // The item height of an owner-drawn list: the font's height less 3, at
  // the context's dots per inch.
  virtual void SetItemHeight(HDC dc);
};

}  // namespace Otpf
