#pragma once
// The poster and booklet dialog's own controls: the centre-margin text that
// names the most sheets a folded booklet subset may have, and the
// sheets-per-subset box that asks before a folded and stapled subset grows
// past that limit.

#include <string>

#include "pf/model/DataMgr.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/StaticText.h"
#include "ui/tabs/BookletCreation.h"

namespace Otpf {

// The description's "CenterMarginInfo" text with the limit's display name
// in place of its "%s".
class CStaticText_CenterMarginInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Update() override;
};

class CSpinEditBox_SheetsPerSubsets : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  WString MakeDisplayText() override;
  // A count over the limit asks whether the booklet goes unfolded; No puts
  // the count from before back.
  LRESULT OnKillFocus(CMsgInfo* msg) override;
};

}  // namespace Otpf
