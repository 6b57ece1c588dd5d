#pragma once
// The installable-options page of the device sheet: the device's optional
// equipment as a list whose rows step through their options by
// double-click, the driver's product name, the choice of which settings
// to change and the Defaults button. Any change here forgets the device's
// network address, which a query found for the equipment as it was.

#include <string>

#include "ui/controls/Button.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/StaticText.h"

namespace Otpf {

// Each row is an option of the list's feature whose key names the
// feature of one piece of equipment: its name on the left, the
// equipment's current option on the right.
class CListBox_OptionList : public CListBox {
 public:
  using CListBox::CListBox;

  void ApplyState() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void Refresh(int flags, bool forced) override;
  // The rows carry no state icon.
  void DrawStateIcon(const DRAWITEMSTRUCT&) override {}
  void DrawItemText(const DRAWITEMSTRUCT& item) override;

  // Steps the selected row's equipment to its next selectable option,
  // with the constraint messages; only for a user with permission and a
  // feature the model leaves selectable.
  virtual LRESULT OnItemDoubleClick(CMsgInfo* msg);

  int GetRowHeight() const { return m_rowHeight; }

 private:
  int m_rowHeight = 0;
};

// The printer's driver name, under a bold title.
class CStaticText_ProductName : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Update() override;
  bool IsTitleBold() override { return true; }
};

class CComboBox_SettingsToChange : public CComboBox {
 public:
  using CComboBox::CComboBox;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void Refresh(int flags, bool forced) override;
};

// The page's defaults, the two stored creep sizes, and the settings the
// description attaches to opening any sheet.
class CButton_DefaultOptions : public CButton {
 public:
  using CButton::CButton;
  INT64 RunDefault() override;
};

}  // namespace Otpf
