/*
 * Makes the tab display for a layout name and records in the options whether the fax tab is open.
 * CreateTab tries the name table first and asks the data manager for the layout type only when no
 * entry matches. The fax tab's two handlers keep "IsOpenFaxTab" in step with the page being shown
 * and left.
 */
#include "ui/display/DspCreator.h"

#include <functional>
#include <new>
#include <utility>

namespace Otpf {
namespace {

template <class T>
std::unique_ptr<CDspTab> MakeTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                 const std::string& name) {
  // Null when memory runs out; a constructor that throws still throws.
  return std::unique_ptr<CDspTab>(new (std::nothrow) T(info, dataMgr, name, permission));
}

using TabMaker = std::unique_ptr<CDspTab> (*)(Otui::CSystemUIInfo*, IDataMgr*, bool, const std::string&);

struct TabEntry {
  const char* name;
  TabMaker make;
};

// Tested in order; the first equal name wins. The two tree tabs
// ("TAB_T007_Advanced", "TAB_T008_AdvancedConfiguration") come with the
// tree-tab framework.
constexpr TabEntry kTabTable[] = {
    {"TAB_T003_PaperOutput", &MakeTab<CTabPaperOutput>},
    {"TAB_T010_SpecialPages", &MakeTab<CTabSepcialPage>},
    {"TAB_T006_LayoutWatermark", &MakeTab<CTabLayoutWatermark>},
    {"TAB_T013_Basic", &MakeTab<CTabBasic>},
    {"TAB_T013_Basic_Tamsel", &MakeTab<CTabBasic>},
    {"TAB_T014_WatermarkForm", &MakeTab<CTabWatermarkForm>},
    {"TAB_T012_Fax", &MakeTab<CTabFax>},
    {"TAB_T001_Configuration", &MakeTab<CTabConfiguration>},
    {"TAB_T016_TrayOutput", &MakeTab<CTabTrayOutput>},
    {"TAB_T016_TrayOutput_Tamsel", &MakeTab<CTabTrayOutput>},
    {"TAB_T018_PerfectBinding", &MakeTab<CTabPerfectBinding>},
};

}  // namespace

std::unique_ptr<CDspTab> CDspCreator::CreateTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                                const std::string& name) {
  if (dataMgr == nullptr) return nullptr;
  for (const TabEntry& entry : kTabTable)
    if (name == entry.name) return entry.make(info, dataMgr, permission, name);
  // Reached only by names outside the table, so "TAB_T012_Fax" is made without its layout type
  // being read.
  if (dataMgr->GetLayoutTypeID(name) != kLayoutTypeTab) return nullptr;
  return MakeTab<CDspTab>(info, dataMgr, permission, name);
}

INT_PTR CTabFax::OnSetActive() {
  m_dataMgr->SetOptionString("IsOpenFaxTab", "True");
  return CDspTab::OnSetActive();
}

INT_PTR CTabFax::OnKillActive() {
  const INT_PTR result = CDspTab::OnKillActive();
  // Nonzero means the base refused to leave, so the tab is still open and the option must stay
  // "True".
  if (result == 0) m_dataMgr->SetOptionString("IsOpenFaxTab", "False");
  return result;
}

}  // namespace Otpf
