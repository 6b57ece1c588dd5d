#pragma once
// The booklet creation and booklet finishing dialogs: how a booklet is
// divided into subsets, how many sheets a subset has, how it is finished
// and how wide its centre margin is. A folded and stapled subset may hold
// no more sheets than "MaxBookletNumber" allows: choosing custom subsets or
// fold-and-staple over that limit lowers the count to it, and a count typed
// over it turns the finishing and the folding off, each with its message.

#include <string>

#include "pf/constraint/CstHandler.h"
#include "pf/model/DataMgr.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/RadioButtons.h"
#include "ui/controls/StaticText.h"
#include "ui/display/DspDlg.h"
#include "ui/tabs/CstHandlerRules.h"

namespace Otpf {

// The limit as the "MaxBookletNumber" option gives it: the number after the
// last "_" (the whole text when there is none), 0 when that holds no
// leading digits. False when the option cannot be read.
bool ReadMaxBookletNumber(IDataMgr& dataMgr, int& limit);
// The most sheets of a folded and stapled booklet subset; 0 when the limit
// cannot be read.
int GetMaxBookletNumber(IDataMgr& dataMgr);
inline int GetMaxBookletSheets(IDataMgr& dataMgr) { return GetMaxBookletNumber(dataMgr); }

// Whether choosing `option` of `feature` leaves a folded and stapled booklet
// in custom subsets larger than the limit; a limit that cannot be read
// limits nothing.
bool IsCustomSubsetsOverMax(IDataMgr& dataMgr, const std::string& feature, const std::string& option);
// The same for choosing fold-and-staple.
bool IsFoldAndStapleOverMax(IDataMgr& dataMgr, const std::string& feature, const std::string& option);
// The current settings: a folded and stapled booklet in custom subsets of
// more sheets than the limit.
bool IsBookletSubsetOverMax(IDataMgr& dataMgr);
inline bool IsSheetsPerSubsetsOverLimit(IDataMgr& dataMgr) { return IsBookletSubsetOverMax(dataMgr); }

// After the choice of `chosen`, one rule whatever the order: a folded and
// stapled subset holds no more sheets than the limit. A count typed over it
// turns the booklet finishing and the folding off; any other choice that
// leaves the subset over it (the finishing, custom subsets) lowers the
// count to it. Each change is told with its message. True when something
// changed.
bool KeepBookletSubsetWithinLimit(IDataMgr& dataMgr, HWND owner, const std::string& chosen);

// A handler over the data manager's constraint handler that changes the
// answers of one control, reading the settings it needs.
class CCstHandler_DataOverride : public CCstHandler_Override {
 public:
  CCstHandler_DataOverride(ICstHandler* wrapped, IDataMgr* dataMgr)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}

 protected:
  IDataMgr* m_dataMgr;
};

// The centre margin's units mean nothing outside booklets: dimmed there.
class CCstHandler_BookletCreationUnits : public CCstHandler_DataOverride {
 public:
  using CCstHandler_DataOverride::CCstHandler_DataOverride;
  DWORD GetFeatureState(const std::string& feature) override;
};
class CCstHandler_BookletFinishingUnits : public CCstHandler_BookletCreationUnits {
 public:
  using CCstHandler_BookletCreationUnits::CCstHandler_BookletCreationUnits;
};

// The unit text is dimmed while there is no centre margin.
class CCstHandler_BookletCreationUnitsText : public CCstHandler_DataOverride {
 public:
  using CCstHandler_DataOverride::CCstHandler_DataOverride;
  DWORD GetFeatureState(const std::string& feature) override;
};
class CCstHandler_BookletFinishingUnitsText : public CCstHandler_BookletCreationUnitsText {
 public:
  using CCstHandler_BookletCreationUnitsText::CCstHandler_BookletCreationUnitsText;
};

// Custom subsets over the limit lower the count to it: silently, or under
// the device's own language after the constraint question.
class CCstHandler_Divide : public CCstHandler_DataOverride {
 public:
  using CCstHandler_DataOverride::CCstHandler_DataOverride;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
};

// Under PostScript, fold-and-staple over the limit lowers the count to it
// silently.
class CCstHandler_BookletFinishing : public CCstHandler_DataOverride {
 public:
  using CCstHandler_DataOverride::CCstHandler_DataOverride;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
};

class CRadioButtons_BookletCreationUnits
    : public CCtrlWithHandler<CRadioButtons_Units, CCstHandler_BookletCreationUnits> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};
class CRadioButtons_BookletFinishingUnits
    : public CCtrlWithHandler<CRadioButtons_Units, CCstHandler_BookletFinishingUnits> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};
class CStaticText_BookletCreationUnits
    : public CCtrlWithHandler<CStaticText_Units, CCstHandler_BookletCreationUnitsText> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};
class CStaticText_BookletFinishingUnits
    : public CCtrlWithHandler<CStaticText_Units, CCstHandler_BookletFinishingUnitsText> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};
class CRadioButtons_Divide : public CCtrlWithHandler<CRadioButtons, CCstHandler_Divide> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};
class CRadioButtons_BookletFinishing : public CCtrlWithHandler<CRadioButtons, CCstHandler_BookletFinishing> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

// The sheets per subset: a count over the limit, under a folded and
// stapled booklet in custom subsets, turns the folding off.
class CEditBox_SheetsPerSubsets : public CEditBox_Value {
 public:
  CEditBox_SheetsPerSubsets(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, HWND parent, std::string name)
      : CEditBox_Value(info, dataMgr, parent, std::move(name)) {}
  LRESULT OnKillFocus(CMsgInfo* msg) override;
};

// The centre margin in tenths of a millimetre: typed in inches it is kept
// as whole millimetres and shown back in tenths of an inch.
class CSpinEditBox_CenterMarginWidth : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  int ToModel(int display) override;
  int ToDisplay(int model) override;
};

// Both booklet dialogs; the N-up and booklet pictures read the open flag.
class CDlgBookletCreation : public CDspDlgMarkedOpen {
 public:
  CDlgBookletCreation(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgMarkedOpen(info, dataMgr, std::move(name), permission, "IsOpenBookletCreationDialog") {}
};

}  // namespace Otpf
