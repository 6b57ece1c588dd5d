#pragma once
// The Basic tab and the Paper/Output tab, which gather what most users
// change (paper, zoom, job type, copies, booklet), and the edge-erase page.
// Both tabs may not be left or applied while the job type lacks the input
// it needs.

#include <map>
#include <string>

#include "ui/display/DspDlg.h"
#include "ui/display/DspTab.h"

namespace Otpf {

// The second base of the basic and paper/output tabs: their device-query
// state and the start of the status program.
class CBidiADCInitializer {
 public:
  explicit CBidiADCInitializer(IDataMgr* dataMgr) : m_dataMgr(dataMgr) {}
  virtual ~CBidiADCInitializer() = default;
  // Writes the status program's settings under the printer's "Printer
  // Bidi" key and starts the program the description names (without
  // " -u"); nothing starts without one, and nothing is reported.
  void StartStatusProgram();

 protected:
  IDataMgr* m_dataMgr;
  std::map<std::string, std::string> m_values;
};

// What the two tabs do on opening and applying: the status program starts
// when the page opens with bidirectional communication on and the "WZ"
// feature set; a successful apply keeps the applied settings as the
// "Previous" saved setting (a refused one leaves it as it was).
INT_PTR InitJobTypeTab(CDspTab& tab, CBidiADCInitializer& bidi, INT_PTR baseResult);
INT_PTR ApplyJobTypeTab(CDspTab& tab, INT_PTR baseResult);

// The input check of the two tabs: every control's own check, then the
// job type's input (its message and dialog); false, with the page's update
// posted, while something is missing.
bool ValidateJobTypeTab(CDspBasic& tab, bool controlsValid, CMsgInfo* msg);

class CTabPaperOutput : public CDspTab, public CBidiADCInitializer {
 public:
  CTabPaperOutput(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspTab(info, dataMgr, std::move(name), permission), CBidiADCInitializer(dataMgr) {}
  bool Validate(CMsgInfo* msg) override { return ValidateJobTypeTab(*this, IsInputValid(msg), msg); }
  INT_PTR OnInitDialog(CMsgInfo* msg) override { return InitJobTypeTab(*this, *this, CDspTab::OnInitDialog(msg)); }
  INT_PTR OnApply(CMsgInfo* msg) override { return ApplyJobTypeTab(*this, CDspTab::OnApply(msg)); }
};

class CTabBasic : public CDspTab, public CBidiADCInitializer {
 public:
  CTabBasic(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspTab(info, dataMgr, std::move(name), permission), CBidiADCInitializer(dataMgr) {}
  // The tab's controls explain themselves whatever the sheet's switch says.
  bool UseToolTip() override { return true; }
  bool Validate(CMsgInfo* msg) override { return ValidateJobTypeTab(*this, IsInputValid(msg), msg); }
  INT_PTR OnInitDialog(CMsgInfo* msg) override { return InitJobTypeTab(*this, *this, CDspTab::OnInitDialog(msg)); }
  INT_PTR OnApply(CMsgInfo* msg) override { return ApplyJobTypeTab(*this, CDspTab::OnApply(msg)); }
};

// The edge-erase page tells the model while it is the page shown
// ("IsOpenEdgeErasePropPage").
class CPropPageEdgeErase : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  INT_PTR OnSetActive(CMsgInfo* msg) override;
  INT_PTR OnKillActive(CMsgInfo* msg) override;
};

}  // namespace Otpf
