#pragma once
// The page and dialog factory: turns a layout name of the device
// description into the display that shows it. Names with behaviour of their
// own have a class; any other layout gets the plain display of its layout
// type, or nothing. The caller owns what it gets.

#include <memory>
#include <string>

#include "ui/display/DspDlg.h"
#include "ui/settings/LayoutWatermarkTabs.h"
#include "ui/settings/WatermarkEditor.h"
#include "ui/tabs/Accounting.h"
#include "ui/tabs/BasicTab.h"
#include "ui/tabs/BookletCreation.h"
#include "ui/tabs/EnterUserDetails.h"
#include "ui/tabs/FinishingDialogs.h"
#include "ui/tabs/PerfectBinding.h"
#include "ui/tabs/SecurePrint.h"
#include "ui/tabs/SeparatorsCovers.h"
#include "ui/specialpages/SPAddCovers.h"
#include "ui/specialpages/SPAddPages.h"
#include "ui/specialpages/SPSpecifyPaperSize.h"
#include "ui/specialpages/SPTabControls.h"

namespace Otpf {


// Layout type codes of the data manager.
inline constexpr INT32 kLayoutTypeTab = 1;
inline constexpr INT32 kLayoutTypeDialog = 2;
inline constexpr INT32 kLayoutTypeSheet = 3;
inline constexpr INT32 kLayoutTypeChildPage = 4;

class CDspCreator {
 public:
  CDspCreator() = default;
  virtual ~CDspCreator() = default;
  // Null for a name that is no tab. A tree tab is a display of its own kind
  // (no dialog page of the plug-in), built already.
  virtual std::unique_ptr<CDspBase> CreateTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                             const std::string& name);
  // A dialog or a nested sheet (its pages made already); null for a name
  // that is neither.
  virtual std::unique_ptr<CDspDlg> CreateDialog(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                                const std::string& name);
  virtual std::unique_ptr<CDspPropPage> CreateChildPage(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                                        bool permission, const std::string& name);
};

// The tab, dialog and page classes the factory names (the Basic and
// Paper/Output tabs live with the tabs). Until their own behaviour is
// built they show their layout as the plain display does.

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
