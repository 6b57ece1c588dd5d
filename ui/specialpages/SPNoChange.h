#pragma once
// The controls of the special pages' paper lists that offer "keep each
// one's own" while several inserts or page ranges are edited at once: a
// list and a picture over a no-change value holder, and the Defaults button
// of the special-page dialogs, which leaves every paper at no change then.

#include <string>

#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"

namespace Otpf {

// The picture shown while the sides are kept as each page range has them.
inline constexpr UINT kSPNoChangePicture = 54227;

class CComboBox_NoChange : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Create(CToolTip* toolTip) override;
  // A first-set paper choice ends the tray-8 inserter for both sets, and
  // with "Both" covers either set's choice goes to the other.
  LRESULT OnSelChange(CMsgInfo* msg) override;
  virtual bool IsEditingSeveral();
};

class CSelectOptionBitmap_NoChange : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
  bool Create(CToolTip* toolTip) override;
  // The chosen option's picture; for "NoChange" the no-change picture when
  // the options have pictures at all.
  UINT GetBitmapId() override;
  virtual bool IsEditingSeveral();
};

class CButton_DefaultSPPaper : public CButton {
 public:
  using CButton::CButton;
  INT64 RunDefault() override;
  virtual bool IsEditingSeveral();
};

}  // namespace Otpf
