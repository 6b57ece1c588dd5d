#pragma once
// A check box that switches a two-state feature: the option keyed "On" (or
// "True") stands for the checked box, "Off" (or "False") for the cleared
// one. The box is its own title.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CCstMessageCreator;

class CCheckBox : public CCtrlBase {
 public:
  CCheckBox(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND dialog, std::string name)
      : CCtrlBase(info, dataMgr, dialog, std::move(name), 0) {}

  LRESULT Init() override { return Update(); }
  LRESULT OnCommand(CMsgInfo* msg) override;
  void UpdateStateDisplay() override;
  int GetTitleId() const override { return m_ctrlId; }
  // A check box never gets the bold title font.
  void SetTitleFont() override {}

  virtual HWND GetTextWnd() const { return m_window; }

  // The position of the first option keyed for the state, counted over all
  // options; 0 when none is (or the feature has no options).
  UINT FindOptionIndex(bool checked) const;

 protected:
  // Chooses the option of the box's check state through the constraint
  // engine, whose messages the creator makes, and posts the update.
  LRESULT SelectCheckedOption(CCstMessageCreator& creator, CMsgInfo* msg);
};

}  // namespace Otpf
