#pragma once
// What perfect binding shows: the cut-method picture of the bound edge and
// the trimming, and the list that sums up the binding settings, each row a
// setting's name and its value (lengths in "PerfectBindingUnits"), indented
// by its rank and marked when the constraints mark the setting.

#include <string>

#include "ui/controls/BitmapCtrl.h"
#include "ui/controls/ListBox.h"

namespace Otpf {

// The base of the perfect-binding pictures.
class CBitmapCtrl_PerfectBinding : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
};

class CBitmapCtrl_CutMethod : public CBitmapCtrl_PerfectBinding {
 public:
  using CBitmapCtrl_PerfectBinding::CBitmapCtrl_PerfectBinding;
  // The picture follows other features than its own: drawn at every update.
  bool NeedsRedraw(int, bool) override { return true; }
  UINT GetBitmapId() override;
  // The picture of a bound edge (0 left, 1 top, 2 right) and a cut
  // method (0 none, 1 fore edge, 2 three edges).
  static UINT GetCutMethodBitmapId(UINT position, UINT cutMethod);
};

// The text of a length in tenths of a millimetre as the summary shows it:
// "-" for a negative one, the number in the unit of "PerfectBindingUnits"
// (millimetres with one decimal, inches with two), a blank and the unit.
WString FormatPerfectBindingLength(IDataMgr* dataMgr, const std::string& tenths);

class CListBox_PB_Summary : public CListBox {
 public:
  using CListBox::CListBox;
  ~CListBox_PB_Summary() override;

  // Choosing a row changes nothing.
  LRESULT OnCommand(CMsgInfo*) override { return 0; }
  void Refresh(int flags, bool forced) override;
  void SetItemTextColor(const DRAWITEMSTRUCT& item, COLORREF& previous) override;
  // The warning icon of a row whose setting the constraints mark.
  void DrawStateIcon(const DRAWITEMSTRUCT& item) override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;

  // The row of an option: its label, ": " and the value of the setting it
  // names; the label alone when that setting cannot be read.
  WString GetRowText(UINT option);
  int AddRankIndent(UINT option, int x);
  int MeasureTextWidth(const WString& text);
  void FitIconSize(int& width, int& height);
  int GetItemHeight(HDC hdc);
  int GetWidestRow() const { return m_widestRow; }

 private:
  std::string RowFeature(UINT option) const;

  INT32 m_widestRow = 0;
  INT32 m_clientWidth = 0;
  HICON m_warningIcon = nullptr;
};

}  // namespace Otpf
