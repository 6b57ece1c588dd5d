#pragma once
// The small dialogs of the finishing settings besides the booklet ones: the
// separators between transparencies, the folding of the output, and the
// trimmer with the square fold, whose trim width is shown as the width of
// the finished booklet.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/EditBox.h"
#include "ui/controls/RadioButtons.h"
#include "ui/controls/StaticText.h"
#include "ui/tabs/BookletCreation.h"

namespace Otpf {

// Transparency separators
// ----------------------------------------------------------------------------

// Tool tips always under the device's own language.
class CDlgTransparencySeparators : public CDspDlgMarkedOpen {
 public:
  CDlgTransparencySeparators(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgMarkedOpen(info, dataMgr, std::move(name), permission, "IsOpenTransparencySeparatorsDialog") {}
  ~CDlgTransparencySeparators() override;
  bool UseToolTip() override;
};

// Defaults of the dialog, the advanced paper selection spared.
class CButton_TransparencySeparators_Default : public CButton {
 public:
  using CButton::CButton;
  ~CButton_TransparencySeparators_Default() override;
  INT64 RunDefault() override;
};

// Folding
// ----------------------------------------------------------------------------------------------

// A group title is dimmed when both options of its group are; fold-and-
// staple of a PostScript booklet in custom subsets over the limit lowers
// the count to it silently.
class CCstHandler_FoldingType : public CCstHandler_DataOverride {
 public:
  using CCstHandler_DataOverride::CCstHandler_DataOverride;
  DWORD GetFeatureState(const std::string& feature) override;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  // The rule of the silent change for a selection.
  bool IsSubsetOverLimit(const std::string& feature, const std::string& option);
};

class CRadioButtons_FoldingType : public CCtrlWithHandler<CRadioButtons, CCstHandler_FoldingType> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

// Each title keeps a handler of its own and deletes it.
class CStaticTextTitle_FoldingType : public CCtrlWithHandler<CStaticTextTitle, CCstHandler_FoldingType> {
 public:
  using CCtrlWithHandler::CCtrlWithHandler;
};

class CDlgFolding : public CDspDlgMarkedOpen {
 public:
  CDlgFolding(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgMarkedOpen(info, dataMgr, std::move(name), permission, "IsOpenFoldingDialog") {}
  ~CDlgFolding() override;
};

// Trimmer and square fold
// ----------------------------------------------------------------------------

// With booklet trimming on, keeps the long edge of the paper the trim is
// measured on ("TrimWidthLongEdgeSize") for when trimming is off: the
// trimmer dialog's OK does it, and so does a choice of trimming made
// without the dialog. A step that cannot be read leaves the stored edge.
void KeepBookletLongEdge(IDataMgr& dataMgr);

class CDlgTrimmerSquareFold : public CDspDlgMarkedOpen {
 public:
  CDlgTrimmerSquareFold(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgMarkedOpen(info, dataMgr, std::move(name), permission, "IsOpenTrimmerSquareFoldDialog") {}
  ~CDlgTrimmerSquareFold() override;
  // With trimming on, OK keeps the long edge of the paper the trim was
  // measured on for when trimming is off.
  INT_PTR OnOK(CMsgInfo* msg) override;
};

// Trimming on: a PostScript booklet on a paper the trimmer does not take
// is output on the largest one it does.
class CCheckBox_TrimWidth : public CCheckBox {
 public:
  using CCheckBox::CCheckBox;
  LRESULT OnCommand(CMsgInfo* msg) override;
};

// The finished width of the booklet, typed in place of the trim width.
class CSpinEditBox_TrimWidth : public CSpinEditBox_Decimal {
 public:
  using CSpinEditBox_Decimal::CSpinEditBox_Decimal;
  bool Create(CToolTip* toolTip) override;
};

// The range the finished width may take, in millimetres or inches.
class CStaticText_DisplayTrimWidth : public CStaticText {
 public:
  using CStaticText::CStaticText;
  bool Create(CToolTip* toolTip) override;
  LRESULT Update() override;
  const WString& GetRangeText() const { return m_range; }

 private:
  WString m_range;
};

// The trim width itself, by the feature's own template.
class CStaticText_TrimmingSize : public CStaticText {
 public:
  using CStaticText::CStaticText;
  LRESULT Update() override;
};

}  // namespace Otpf
