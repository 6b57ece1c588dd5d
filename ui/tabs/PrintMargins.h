#pragma once
// The print-margins dialog: six entries of margins, each for one paper
// size, and the general margins for every other paper. The four boxes show
// the margins of the edited entry ("MarginsEntryList") as the paper lies in
// the current orientation, while the model keeps them for the paper in its
// portrait position; margins that leave nothing of the paper to print on
// never reach the model from a typed value.

#include <map>
#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "pf/model/PaperInfo.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/ListBox.h"
#include "ui/display/DisplayServices.h"

namespace Otpf {

// The entries as the model holds them when it is made (a snapshot): keys 1
// to 6 the entries, 7 the general margins (paper "dummy").
class CMargins_DataMgr : public CMargins {
 public:
  static constexpr int kGeneralEntry = 7;

  explicit CMargins_DataMgr(IDataMgr* dataMgr);
  ~CMargins_DataMgr() override;

  bool GetPaperSize(std::string& paper, int entry) override;
  // False for a number outside 1 to 7.
  bool GetMargins(int entry, LONG& left, LONG& top, LONG& right, LONG& bottom) override;
  // "MarginsEntryN" for 1 to 6, "Margins" for any larger number. A side
  // without a default keeps its value.
  void SetDefaultMargins(int entry) override;

 private:
  struct MarginsEntryData {
    std::string paperSize;
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
  };

  IDataMgr* m_dataMgr;
  std::map<int, MarginsEntryData> m_entries;
};

// The base name of an entry's features: "MarginsEntry1" to "MarginsEntry6",
// "Margins" for the general margins.
std::string MarginsEntryBase(int entry);
// The four "DefaultOption" values of a base name's sides, in the order
// left, right, top, bottom, each empty when the side has none.
void ReadDefaultMargins(IDataMgr* dataMgr, const std::string& base, std::string (&defaults)[4]);

// One of the four margin boxes. Its value holder follows the orientation:
// in landscape a box edits the margin of another side (see the side table
// in the source).
class CSpinEditBox_PrintMargins : public CSpinEditBox_Decimal {
 public:
  enum Side : int { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

  CSpinEditBox_PrintMargins(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name, int places,
                            int scale, bool convertUnits, const char* orientation);
  ~CSpinEditBox_PrintMargins() override;

  bool Create(CToolTip* toolTip) override;
  void ApplyState() override;
  bool Validate() override;
  LRESULT OnDeltaPos(CMsgInfo* msg) override;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  bool IsValueChanged() override;
  // With "SpecifyMargins" "Off" the box shows the paper's standard margin
  // (0 with "Margins" "None") in place of the value.
  void SetValueText(int display) override;

  // The paper of the edited entry; null for a free entry, the other sizes
  // or a paper the description gives no size for.
  std::unique_ptr<CPaperInfo> GetEntryPaperInfo();
  // In the box's shown unit.
  virtual int GetMinimumMargin();
  // The box's current value plus the stored margin of the opposite side, in
  // tenths of a millimetre.
  virtual int GetMarginSum();
  // The stored margin of the side the box shows, in tenths of a millimetre.
  virtual int GetStoredMargin();
  // The paper's extent along the box's direction, in tenths of a millimetre;
  // 0 when the paper has no size.
  int GetPaperExtent(const std::string& paper);
  // The margins of a box and its opposite leave nothing of the entry's paper.
  bool AreMarginsTooLarge();

  const std::string& GetReferenceOrientation() const { return m_orientation; }

 protected:
  virtual Side BoxSide() const = 0;
  // The side whose stored margin the box shows, and its opposite side.
  Side ShownSide();
  Side OppositeSide();
  int ReadSideMargin(Side side);

 private:
  bool SpecifyMarginsOff();
  void ShowMarginsMessage();
  void PutStoredValueBack();

  std::string m_orientation;
};

class CSpinEditBox_MarginLeft : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;

 protected:
  Side BoxSide() const override { return kLeft; }
};

class CSpinEditBox_MarginRight : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;

 protected:
  Side BoxSide() const override { return kRight; }
};

class CSpinEditBox_MarginTop : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;

 protected:
  Side BoxSide() const override { return kTop; }
};

class CSpinEditBox_MarginBottom : public CSpinEditBox_PrintMargins {
 public:
  using CSpinEditBox_PrintMargins::CSpinEditBox_PrintMargins;

 protected:
  Side BoxSide() const override { return kBottom; }
};

// The paper of an entry: a paper another entry holds is not offered, and a
// new paper for a used entry brings the entry's default margins.
class CCstHandler_PrintMarginsPaperSize : public CCstHandler_Override {
 public:
  CCstHandler_PrintMarginsPaperSize(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  ~CCstHandler_PrintMarginsPaperSize() override;

  bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                           CCstOptionsInfo& states) override;
  bool CheckSelection(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                      CWhyCstInfo& why, bool clear) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 private:
  bool IsOptionChange(const std::string& feature, const std::string& option);

  IDataMgr* m_dataMgr;
};

class CComboBox_MarginsPaperSize : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_MarginsPaperSize() override;

  bool Create(CToolTip* toolTip) override;
  LRESULT OnSelChange(CMsgInfo* msg) override;

 private:
  std::unique_ptr<CCstHandler_PrintMarginsPaperSize> m_handler;
};

// The entries by the paper each names; the line for the other sizes by
// string 35407.
class CListBox_MarginsEntry : public CListBox {
 public:
  using CListBox::CListBox;
  ~CListBox_MarginsEntry() override;

  LRESULT Update() override;
  void DrawItemText(const DRAWITEMSTRUCT& item) override;

  // The text of an entry's line.
  WString EntryText(const std::string& key);
};

// Registers the margins reader with the displays, so that the sheet's
// opening check runs.
void RegisterMarginsReader(DisplayServices& services);

}  // namespace Otpf
