#pragma once
// The base of the list-view wrappers (report lists of forms or special
// pages). Their content belongs to the variants; the base fixes that the
// list's click notifications are consumed and that the refresh reports the
// value and its state, never option states.

#include <string>

#include "ui/display/CtrlBase.h"

namespace Otpf {

class CListView : public CCtrlBase {
 public:
  using CCtrlBase::CCtrlBase;

  LRESULT Init() override { return Update(); }
  LRESULT OnClick(CMsgInfo*) override { return 1; }
  LRESULT OnDblClick(CMsgInfo*) override { return 1; }
  LRESULT OnItemChanged(CMsgInfo*) override { return 1; }
  int CheckChanges() override;
};

}  // namespace Otpf
