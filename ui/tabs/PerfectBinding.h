#pragma once
// Perfect binding: the tab that switches it on, the body-finishing page of
// its settings sheet, and the controls that keep the three papers, the cut
// method and the finishing size in step. "CenterPaperSize" records which
// paper the user touched last, for the description's constraints; a change
// of the cut method puts every shift adjustment back to its default.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessageCreator.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditBox.h"
#include "ui/display/DspDlg.h"
#include "ui/display/DspTab.h"

namespace Otpf {

// The shift adjustments that a change of the cut method resets, in order.
inline constexpr const char* kPerfectBindingShiftFeatures[] = {
    "EnableFinishingSizeShift",      "FinishingSizeShift_HeadTail", "FinishingSizeShift_Fore",
    "EnableImagePositionShift",      "ImagePositionShift_Height",   "ImagePositionShift_Width",
    "EnableTrimAngleShift_HeadTail", "EnableTrimAngleShift_Fore",   "TrimAngleShift_Head",
    "TrimAngleShift_Tail",           "TrimAngleShift_Fore",         "EnableTrimPositionShift",
    "TrimPositionShift_HeadTail",    "EnableCoverPositionShift",    "CoverPositionShift_Vertical",
    "CoverPositionShift_Horizontal"};

// The first time the tab shows, the special-pages conflict flags are made
// current for a job with special pages (not for the "RZL" language).
class CTabPerfectBinding : public CDspTab {
 public:
  using CDspTab::CDspTab;
  INT_PTR OnSetActive(CMsgInfo* msg) override;

  bool WasActivated() const { return m_activatedBefore; }

 private:
  bool m_activatedBefore = false;
};

// Opens on the body paper; a paper the device no longer offers, or one the
// constraints mark, puts the whole tab back to its defaults first. OK keeps
// the page open while a paper is marked, and stores the longer side of the
// finishing size as its length.
class CDlgBodyFinishingSettings : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnApply(CMsgInfo* msg) override;
};

// Switching perfect binding on against a duplex setting of the "RZL"
// language asks with its own message. It reads only the wrapped handler's
// why record, so it keeps no data manager.
class CCstHandler_EnablePerfectBinding : public CCstHandler_Override {
 public:
  explicit CCstHandler_EnablePerfectBinding(ICstHandler* wrapped) : CCstHandler_Override(wrapped) {}
  ~CCstHandler_EnablePerfectBinding() override;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
};

// True when the record is the selection change that exactly "PDLKind"
// "RZL", "Duplex" "None" and "DuplexOption" "True" cause.
bool IsPerfectBindingDuplexConflict(const CWhyCstInfo& why);

class CCstMessageCreator_EnablePerfectBinding : public CCstMessageCreator {
 public:
  using CCstMessageCreator::CCstMessageCreator;
  ~CCstMessageCreator_EnablePerfectBinding() override;
  CCstMessage* CreateForAction(DWORD code, const std::string& name) override;
};

class CCheckBox_PerfectBinding : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  ~CCheckBox_PerfectBinding() override;
  bool Create(CToolTip* toolTip) override;
  LRESULT OnCommand(CMsgInfo* msg) override;

 private:
  std::unique_ptr<CCstHandler_EnablePerfectBinding> m_handler;
};

// Another cut method, chosen directly or as the consequence of another
// choice, goes through without a question and resets the shift
// adjustments to their defaults.
class CCstHandler_CutMethod : public CCstHandler_Override {
 public:
  CCstHandler_CutMethod(ICstHandler* wrapped, IDataMgr* dataMgr) : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  ~CCstHandler_CutMethod() override;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;

 private:
  bool IsCutMethodChange(const std::string& feature, const std::string& option);

  IDataMgr* m_dataMgr;
};

// The combo boxes whose choices may change the cut method.
class CComboBox_CutMethod : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_CutMethod() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_CutMethod> m_handler;
};

// The body, cover and finishing papers: a choice records its paper in
// "CenterPaperSize".
class CComboBox_PerfectBindingPaperSize : public CComboBox_CutMethod {
 public:
  using CComboBox_CutMethod::CComboBox_CutMethod;
  LRESULT OnSelChange(CMsgInfo* msg) override;
};

// Lengths in tenths of a millimetre, shown in "PerfectBindingUnits".
class CSpinEditBox_PerfectBinding : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  int GetUnits() override;
};

// A length of the finishing size: another number makes the size the
// user's own.
class CSpinEditBox_FinishingSize : public CSpinEditBox_PerfectBinding {
 public:
  using CSpinEditBox_PerfectBinding::CSpinEditBox_PerfectBinding;
  LRESULT OnKillFocus(CMsgInfo* msg) override;
  LRESULT OnDeltaPos(CMsgInfo* msg) override;

 protected:
  void SwitchToCustomSize();
  int StoredValue();
};

class CSpinEditBox_FinishingSizeLength : public CSpinEditBox_FinishingSize {
 public:
  using CSpinEditBox_FinishingSize::CSpinEditBox_FinishingSize;
  LRESULT Update() override;
};

class CSpinEditBox_FinishingSizeWidth : public CSpinEditBox_FinishingSize {
 public:
  using CSpinEditBox_FinishingSize::CSpinEditBox_FinishingSize;
  LRESULT Update() override;
};

}  // namespace Otpf
