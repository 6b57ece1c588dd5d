#pragma once
// The size of a custom form as the dialog shows it: the width and length
// boxes in the chosen unit, the text of the allowed ranges, and the form
// drawn to scale. The model keeps tenths of a millimetre; the boxes show
// millimetres with one decimal, inches with two, or whole points.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/model/DataMgr.h"
#include "pf/model/Form.h"
#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/StaticText.h"
#include "ui/settings/CustomFormChecks.h"

namespace Otpf {

// Control ids of the dialog's template that the dialog's code addresses.
inline constexpr int kCustomFormWidthItem = 20464;
inline constexpr int kCustomFormLengthItem = 20466;
inline constexpr int kCustomFormListItem = 20484;
inline constexpr int kCustomFormNameItem = 20491;

// Minimum and maximum width and length, tenths of a millimetre.
struct CustomFormLimits {
  int minWidth = 0;
  int maxWidth = 0;
  int minLength = 0;
  int maxLength = 0;
};

// Whether the limits come from the PostScript custom page size rather than
// from the two size features: a "PS" description whose "*DXDSpecVersion:"
// is missing or older than 1.2.
bool UsesCustomPageSizeLimits(IDataMgr& dataMgr);
// "ParamCustomPageSize" of "PageSize"'s "CustomPageSize" (micrometres):
// minimums rounded up, maximums down to tenths of a millimetre.
HRESULT LoadLimitsFromCustomPageSize(IDataMgr& dataMgr, CustomFormLimits& limits);
// "*MinValue:" and "*MaxValue:" of "CustomFormWidth" and "CustomFormLength".
HRESULT LoadLimitsFromDescription(IDataMgr& dataMgr, CustomFormLimits& limits);
HRESULT LoadCustomFormLimits(IDataMgr& dataMgr, CustomFormLimits& limits);

// A text of the dialog's "String" modules; empty when none holds it.
WString LoadCustomFormString(IDataMgr& dataMgr, UINT id);

// `value` / `divisor` through the number pattern (string 50128, "%1.%2"
// with the decimal sign of "DecimalComma" in place of its "."); divisor 0
// gives the whole value, divisor 100 two fraction digits.
WString FormatScaledNumber(int value, int divisor, const WString& pattern, const WString& decimalSign);
WString FormatScaledNumber(IDataMgr& dataMgr, int value, int divisor);

// Tenths of a millimetre to rounded hundredths of an inch, the sign kept.
int TenthMmToHundredthInch(int value);

// The allowed ranges in the unit of "Units" (string 20505 with six inserts).
class CStaticText_FormInfo : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Init() override;
  LRESULT Update() override;

  virtual HRESULT LoadLimits();
  // unit: 0 millimetres, 1 inches, 2 points.
  virtual WString BuildInfoText(int unit);
  virtual WString FormatLimit(int unit, int value);

  const WString& GetInfoText() const { return m_text; }

 private:
  static int UnitOf(const std::string& units);

  WString m_text;
  int m_unit = 0;
  CustomFormLimits m_limits;
  bool m_limitsRead = false;  // without them the text stays empty
};

// Where the preview draws a form of width w and length l (tenths of a
// millimetre) in a client rectangle, with the largest allowed form
// (maxWidth, maxLength) spanning its longer side; a form at or past the
// maximum enlarges the scale by 10 % steps until it fits.
RECT CustomFormPreviewRect(double width, double length, double maxWidth, double maxLength, const RECT& client);

class CBitmapCtrl_CustomFormPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  LRESULT Init() override;
  LRESULT Update() override;
  LRESULT OnPaint(CMsgInfo* msg) override;
  virtual void DrawForm(HDC dc);

 private:
  HBRUSH m_background = nullptr;  // the dialog's, not owned
  double m_maxWidth = 0;
  double m_maxLength = 0;
};

// Width and length of the form being edited.
class CSpinEditBox_Decimal_CustomForm : public CSpinEditBox_Decimal, public CFormsKeeper {
 public:
  CSpinEditBox_Decimal_CustomForm(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name,
                                  int places = 1, int scale = 10, bool convertUnits = true);
  ~CSpinEditBox_Decimal_CustomForm() override;

  bool Create(CToolTip* toolTip) override;
  bool Validate() override;
  bool ValidateOnApply() override;
  LRESULT Update() override;
  LRESULT OnCommand(CMsgInfo* msg) override;
  LRESULT OnDeltaPos(CMsgInfo* msg) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  void GetRange(int& maximum, int& minimum) override;
  int GetMinValue() override;
  int GetMaxValue() override;
  int ClampRounded(int value, int maximum, int minimum, int textScale, int places) override;
  WString GetEditText() override;

  // A whole text of digits and the decimal sign (and "-" when the minimum is
  // negative) becomes the current value; no range check.
  bool ParseText(const WString& text);
  bool IsTextChanged();
  HRESULT LoadCustomPageSizeLimits();

  // Set while a message of the size boxes is on screen, so that the focus
  // moves it causes start no second check. Process-wide like the message.
  static bool& MessageShowing();

 private:
  LRESULT OnEditChange(CMsgInfo* msg);
  bool HasFocus() const;
  // A limit in the shown unit for the range of the custom page size.
  int ToShownLimit(int tenthMm);

  std::unique_ptr<CCstHandler_Decimal_CustomForm> m_handler;
  WString m_lastText;
  bool m_pageSizeLimits = false;
  int m_minimum = 0;
  int m_maximum = 0;
};

}  // namespace Otpf
