#pragma once
// The header and footer dialog: the list of printed items with whether
// and where each is printed, the font list of the printer's fonts, the
// font size in whole points, the bold and italic boxes that show their
// meaning in their own font, the colour list with its swatches and the
// position buttons without texts.

#include <string>

#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/RadioButtons.h"
#include "ui/tabs/FontSize.h"

namespace Otpf {

// The description string of a position option ("LeftTop" 20521 to
// "RightBottom" 20526); 0 for any other value.
UINT HFPositionStringId(const std::string& position);
// The swatch of a colour option; black for one the table does not list.
COLORREF HFSwatchColor(const std::string& option);

// One row per printed item X: its name, its printing choice
// ("HF" + X + "ToPrint") and, unless that is "Off", its position
// ("HF" + X + "Position"). A double click steps the item to its next
// printing choice.
class CListBox_HFPrintedItems : public CListBox {
 public:
  using CListBox::CListBox;
  LRESULT Update() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;
  virtual LRESULT OnItemDoubleClick(CMsgInfo* msg);

  // The three column texts of the row of an option of the list.
  struct RowTexts {
    WString name;
    WString printing;
    WString position;
  };
  RowTexts TextsOfOption(UINT option);
};

// The printer's fonts; the feature holds the font's name itself.
class CComboBox_HFFont : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Create(CToolTip* toolTip) override;
  void GetFullItemText(WString& text) override;
};

// The size is a whole number of points: digits only, within the length and
// size limits; "007" is stored and shown as 7.
class CEditComboBox_HFFontSize : public CEditComboBox_FontSize {
 public:
  using CEditComboBox_FontSize::CEditComboBox_FontSize;
  bool CheckText(const WString& text, int& tenths) override;
  WString StoredText(int tenths) override;
};

// Bold (700) in 10 points of the face of description string 20555; the
// italic box's font is italic too.
class CCheckBox_HFFontBoldItalic : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  ~CCheckBox_HFFontBoldItalic() override;
  LRESULT Init() override;
  HFONT GetOwnFont() const { return m_font; }

 private:
  HFONT m_font = nullptr;
};

// Each row carries a square of its colour before the text.
class CComboBox_HFFontColor : public CComboBox {
 public:
  using CComboBox::CComboBox;
  void DrawItemImage(DRAWITEMSTRUCT& item) override;
  void DrawItemIcon(DRAWITEMSTRUCT& item) override;
};

// The buttons stand for positions by their place in the dialog.
class CRadioButtons_HFPosition : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  void SetButtonTexts() override;
};

}  // namespace Otpf
