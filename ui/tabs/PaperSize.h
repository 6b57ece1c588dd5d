#pragma once
// The paper-size lists: the custom size ("SpecifySize") is not chosen in
// the list but in its own dialog, which the choice opens while the
// constraints let the custom size be taken without the user's consent; the
// dialog then sets the size and the option itself.

#include "ui/controls/ComboBox.h"

namespace Otpf {

// The list of the advanced paper selection, which shows the custom size
// it holds.
class CComboBox_PaperSize : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnSelChange(CMsgInfo* msg) override;
};

// The selection of both paper-size lists: the custom size opens its dialog
// when the check of "PaperSize" gives at most a change the user is asked
// about (code 3); anything else is chosen as in any list.
LRESULT PaperSizeSelChange(CComboBox& combo, CMsgInfo* msg);

}  // namespace Otpf
