#pragma once
// The poster and booklet dialog's own controls: the centre-margin text that
// names the most sheets a folded booklet subset may have, and the
// sheets-per-subset box that asks before a folded and stapled subset grows
// past that limit. Also the booklet limit the booklet dialogs share.

#include <string>

#include "pf/model/DataMgr.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/StaticText.h"

namespace Otpf {

// The most sheets of a folded and stapled booklet subset: the number after
// the last "_" of the "MaxBookletNumber" option (the whole text when there
// is none); 0 when it cannot be read or holds no number.
int GetMaxBookletNumber(IDataMgr& dataMgr);
// Booklet pages in custom subsets, folded and stapled, with more sheets per
// subset than GetMaxBookletNumber.
bool IsBookletSubsetOverMax(IDataMgr& dataMgr);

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
