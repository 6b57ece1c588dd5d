#pragma once
// The font size of the font set-up dialog: sizes with one decimal in steps
// of half a point, shown and typed with the user's decimal separator.

#include <string>

#include "ui/controls/EditComboBox.h"

namespace Otpf {

class CEditComboBox_FontSize : public CEditComboBox {
 public:
  using CEditComboBox::CEditComboBox;
  ~CEditComboBox_FontSize() override;

  // The size is a free text of the feature, not one of its options.
  bool Create(CToolTip* toolTip) override;
  bool Validate() override;
  void UpdateValueDisplay() override;
  void GetOptionText(WString& text, const WString& valueText) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;

  // Digits and the separator only, within the length limits, and a value
  // with at most one decimal within the size limits; `tenths` the value.
  virtual bool CheckText(const WString& text, int& tenths);
  // The text stored and shown for a size that passed the check.
  virtual WString StoredText(int tenths);
  // Rounded down to a whole or half point.
  static int RoundDownToHalf(int tenths);

 protected:
  INT32 MinSize() const { return m_minSize; }
  INT32 MaxSize() const { return m_maxSize; }

 private:
  const WString& Separator();
  void ShowRangeMessage();
  void FocusField();

  WString m_separator;
  INT32 m_minSize = 0;
  INT32 m_maxSize = 0;
  bool m_validating = false;
};

}  // namespace Otpf
