#pragma once
// The tab, dialog and page classes the factory names that have no file of
// their own (the Basic and Paper/Output tabs live with the tabs). Until
// their own behaviour is built they show their layout as the plain display
// does.

#include <string>
#include <utility>

#include "ui/display/DspDlg.h"
#include "ui/display/DspTab.h"

namespace Otpf {

// The special-pages tab brings its lists up to date when shown and checks
// the special pages when left.
class CTabSpecialPage : public CDspTab {
 public:
  using CDspTab::CDspTab;
  INT_PTR OnSetActive(CMsgInfo* msg) override;
  INT_PTR OnKillActive(CMsgInfo* msg) override;
};
// The configuration tab watches whether the enter-user-details pop-up
// shows the previous entries ("DisplayPreviousAccountSettings_Admin" and
// "_User"): an apply that changed either puts the pop-up's features back to
// their defaults and loads the preserved values again.
class CTabConfiguration : public CDspTab {
 public:
  using CDspTab::CDspTab;
  INT_PTR OnInitDialog(CMsgInfo* msg) override;
  INT_PTR OnApply(CMsgInfo* msg) override;

 private:
  std::string m_first;
  std::string m_second;
};
class CTabTrayOutput : public CDspTab {
 public:
  using CDspTab::CDspTab;
};
// The fax tab tells the model while it is the page shown.
class CTabFax : public CDspTab {
 public:
  using CDspTab::CDspTab;
  INT_PTR OnSetActive(CMsgInfo* msg) override;
  INT_PTR OnKillActive(CMsgInfo* msg) override;
};

// The poster and booklet dialog ("IsOpenPosterBookletDialog").
class CDlgPosterBooklet : public CDspDlgMarkedOpen {
 public:
  CDlgPosterBooklet(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgMarkedOpen(info, dataMgr, std::move(name), permission, "IsOpenPosterBookletDialog") {}
  bool UseToolTip() override { return true; }
};

// The advanced tray selection of the perfect-binding cover
// ("IsOpenAdvancedTraySelection").
class CDlgAdvancedTraySelection : public CDspDlgMarkedOpen {
 public:
  CDlgAdvancedTraySelection(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspDlgMarkedOpen(info, dataMgr, std::move(name), permission, "IsOpenAdvancedTraySelection") {}
};

#define OTPF_PLAIN_DISPLAY(Class, Base) \
  class Class : public Base {           \
   public:                              \
    using Base::Base;                   \
  };
#undef OTPF_PLAIN_DISPLAY

}  // namespace Otpf
