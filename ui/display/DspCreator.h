#pragma once
// The page factory: turns a layout name of the device description into the
// display that shows it. Tabs with behaviour of their own have a class;
// any other tab layout gets the plain tab. The caller owns what it gets.

#include <map>
#include <memory>
#include <string>

#include "ui/display/DspTab.h"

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
  // Null for a name that is no tab.
  virtual std::unique_ptr<CDspTab> CreateTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                             const std::string& name);
};

// The second base of the basic and paper/output tabs: their device-query
// state.
class CBidiADCInitializer {
 public:
  explicit CBidiADCInitializer(IDataMgr* dataMgr) : m_dataMgr(dataMgr) {}
  virtual ~CBidiADCInitializer() = default;

 protected:
  IDataMgr* m_dataMgr;
  std::map<std::string, std::string> m_values;
};

// The tab classes the factory names. Until their own behaviour is built
// they show their layout's page as the plain tab does.
class CTabPaperOutput : public CDspTab, public CBidiADCInitializer {
 public:
  CTabPaperOutput(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspTab(info, dataMgr, std::move(name), permission), CBidiADCInitializer(dataMgr) {}
};
class CTabBasic : public CDspTab, public CBidiADCInitializer {
 public:
  CTabBasic(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, std::string name, bool permission)
      : CDspTab(info, dataMgr, std::move(name), permission), CBidiADCInitializer(dataMgr) {}
};
class CTabSepcialPage : public CDspTab {
  using CDspTab::CDspTab;
};
class CTabLayoutWatermark : public CDspTab {
  using CDspTab::CDspTab;
};
class CTabWatermarkForm : public CDspTab {
  using CDspTab::CDspTab;
};
class CTabConfiguration : public CDspTab {
 public:
  using CDspTab::CDspTab;

 private:
  std::string m_first;
  std::string m_second;
};
class CTabTrayOutput : public CDspTab {
  using CDspTab::CDspTab;
};
class CTabPerfectBinding : public CDspTab {
 public:
  using CDspTab::CDspTab;

 private:
  bool m_flag = false;
};
// The fax tab tells the model while it is the page shown.
class CTabFax : public CDspTab {
 public:
  using CDspTab::CDspTab;

 protected:
  INT_PTR OnSetActive() override;
  INT_PTR OnKillActive() override;
};

}  // namespace Otpf
