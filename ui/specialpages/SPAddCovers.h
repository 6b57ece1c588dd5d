#pragma once
// The add-covers dialog: whether the job has a front cover, a back cover or
// both, and the paper of each, chosen in the dialog's features; OK rebuilds
// the covers of the sheet's job list from them and stores the list. Also the
// operations the three add dialogs share, and the covers combo box whose
// turn to "Both" gives the back cover the front cover's paper silently.

#include <memory>
#include <string>

#include "pf/constraint/CstHandler.h"
#include "ui/controls/ComboBox.h"
#include "ui/display/DspDlg.h"

namespace Otpf {

class CSPElement;

// Caption of the add-covers dialog opened to edit the covers.
inline constexpr UINT kSPStringEditCovers = 54103;

// The add dialogs' shared steps, for the dialog's data manager.
// Sets every (feature, option) pair that choosing the option brings, in
// order, the option itself among them; reports nothing.
void SPSetOptionWithSolutions(IDataMgr* dataMgr, const std::string& feature, const std::string& option);
// The same with a number written as signed decimal text.
void SPSetOptionIntWithSolutions(IDataMgr* dataMgr, const std::string& feature, LONG value);
// The description's open actions ("DocProp" "OPEN"), as a document sheet
// runs them when it opens.
void SPRunOpenActions(IDataMgr* dataMgr);
// The feature reads the option (false when it cannot be read).
bool SPReads(IDataMgr* dataMgr, const std::string& feature, const char* option);
// The list of the sheet is being edited (pending operation "edit").
bool SPIsEditMode(Otui::CSystemUIInfo* info);
// Several inserts or several page ranges of the sheet's list are edited.
bool SPIsEditingSeveral(Otui::CSystemUIInfo* info);
// The dialog's features at their defaults and the no-change features
// "Off" (with the sides' flag too for the page ranges).
void SPStartFromDefaults(IDataMgr* dataMgr, Otui::CSystemUIInfo* info, const std::string& dialog, bool withDuplex);
// One paper set copied onto the other with plain sets: size, type, colour,
// the tray-8 inserter when asked, and the advanced selection.
void SPCopyPaperSet(IDataMgr* dataMgr, bool toSecond, bool withTray8);

class CDlgAddCovers : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  // The controls are checked first: a refused OK changes neither the list
  // nor the settings.
  INT_PTR OnOK(CMsgInfo* msg) override;
  INT_PTR OnCancel(CMsgInfo* msg) override;

  virtual void SetOptionWithSolutions(const std::string& feature, const std::string& option);
  virtual void SetOptionIntWithSolutions(const std::string& feature, LONG value);
  virtual bool IsEditMode();
  // Covers load whenever the list has them: a front cover first or a back
  // cover last.
  virtual bool HasPagesToLoad();
  virtual void LoadFromList();
  virtual void SetTitleFromString(UINT id);

 private:
  void LoadCover(const CSPElement& cover, bool second);
};

// Turning the covers from "FrontOnly" or "BothDifferent" to "Both" takes no
// message and copies the front cover's paper to the back cover.
class CCstHandler_CoverOptions : public CCstHandler_Override {
 public:
  CCstHandler_CoverOptions(ICstHandler* wrapped, IDataMgr* dataMgr) : CCstHandler_Override(wrapped), m_dataMgr(dataMgr) {}
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  bool IsBothTransition(const std::string& feature, const std::string& option);

 private:
  IDataMgr* m_dataMgr;
};

class CComboBox_CoverOptions : public CComboBox {
 public:
  using CComboBox::CComboBox;
  ~CComboBox_CoverOptions() override;
  bool Create(CToolTip* toolTip) override;

 private:
  std::unique_ptr<CCstHandler_CoverOptions> m_handler;
};

}  // namespace Otpf
