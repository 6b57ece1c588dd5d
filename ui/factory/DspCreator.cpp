/*
 * Turns a display name into the window object that shows it, and holds the message handlers of
 * three of the tabs made here. Each of the three factory methods looks the name up in its own
 * table and, when it is not there, lets the layout type decide between a general class and null.
 * All of them hand the same information, data manager, permission and name to the object they
 * build. The tab handlers below work on that data manager without testing it, which fits the
 * factories' refusal of a null one.
 */
#include "ui/display/DspCreator.h"

#include <list>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "pf/model/DataQueries.h"
#include "pf/model/LayoutQueries.h"
#include "ui/factory/NamedDisplays.h"
#include "ui/settings/CustomForm.h"
#include "ui/settings/EditSetting.h"
#include "ui/settings/FavoriteSaveSetting.h"
#include "ui/settings/LayoutWatermarkTabs.h"
#include "ui/settings/ProFileSettings.h"
#include "ui/settings/SaveLoadSetting.h"
#include "ui/settings/WatermarkEditor.h"
#include "ui/specialpages/SPAddCovers.h"
#include "ui/specialpages/SPAddPages.h"
#include "ui/specialpages/SPSpecifyPaperSize.h"
#include "ui/specialpages/SPTabControls.h"
#include "ui/tabs/About.h"
#include "ui/tabs/Accounting.h"
#include "ui/tabs/BasicTab.h"
#include "ui/tabs/BookletCreation.h"
#include "ui/tabs/DspAdvanced.h"
#include "ui/tabs/DspAdvancedConfiguration.h"
#include "ui/tabs/DspTreeTab.h"
#include "ui/tabs/EnterUserDetails.h"
#include "ui/tabs/FinishingDialogs.h"
#include "ui/tabs/MixedSizeSettings.h"
#include "ui/tabs/PerfectBinding.h"
#include "ui/tabs/SecurePrint.h"
#include "ui/tabs/SeparatorsCovers.h"

namespace Otpf {
namespace {

// Display is the base class the caller receives, so one table can only hold classes whose pointers
// convert to that base.
template <class Display>
struct DisplayEntry {
  const char* name;
  // Permission comes before the name here, while the constructors take the name first; Make and
  // MakeTreeTab swap the two.
  std::unique_ptr<Display> (*make)(Otui::CSystemUIInfo*, IDataMgr*, bool, const std::string&);
};

// A failed allocation of the object gives an empty pointer instead of std::bad_alloc, so callers
// must test the result. An exception thrown inside T's constructor still gets through.
template <class Display, class T>
std::unique_ptr<Display> Make(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission, const std::string& name) {
  return std::unique_ptr<Display>(new (std::nothrow) T(info, dataMgr, name, permission));
}

// A function pointer, not a call: naming it in a table builds nothing until the entry's make is
// invoked.
template <class T>
constexpr auto Tab = &Make<CDspBase, T>;

// A tree tab builds its items at once.
template <class T>
std::unique_ptr<CDspBase> MakeTreeTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                      const std::string& name) {
  // Held as T rather than CDspBase until Init has run, then converted to the base on return. After
  // a failed allocation Init is skipped and null is returned.
  std::unique_ptr<T> tab(new (std::nothrow) T(info, dataMgr, name, permission));
  if (tab) tab->Init();
  return tab;
}
template <class T>
constexpr auto Dlg = &Make<CDspDlg, T>;
template <class T>
constexpr auto Page = &Make<CDspPropPage, T>;

// Tested in order; the first equal name wins.
constexpr DisplayEntry<CDspBase> kTabTable[] = {
    {"TAB_T007_Advanced", &MakeTreeTab<CDspAdvanced>},
    {"TAB_T008_AdvancedConfiguration", &MakeTreeTab<CDspAdvancedConfiguration>},
    {"TAB_T003_PaperOutput", Tab<CTabPaperOutput>},
    {"TAB_T010_SpecialPages", Tab<CTabSpecialPage>},
    {"TAB_T006_LayoutWatermark", Tab<CTabLayoutWatermark>},
    {"TAB_T013_Basic", Tab<CTabBasic>},
    {"TAB_T013_Basic_Tamsel", Tab<CTabBasic>},
    {"TAB_T014_WatermarkForm", Tab<CTabWatermarkForm>},
    {"TAB_T012_Fax", Tab<CTabFax>},
    {"TAB_T001_Configuration", Tab<CTabConfiguration>},
    {"TAB_T016_TrayOutput", Tab<CTabTrayOutput>},
    {"TAB_T016_TrayOutput_Tamsel", Tab<CTabTrayOutput>},
    {"TAB_T018_PerfectBinding", Tab<CTabPerfectBinding>},
};

// Several names may share a class, as DLG_D014_Folding and DLG_D014_FoldingWithTrimmer both make
// CDlgFolding; the name passed to the constructor is then all that tells the two objects apart.
// Names are matched whole, so an entry needs no DLG_ prefix.
constexpr DisplayEntry<CDspDlg> kDialogTable[] = {
    {"DLG_D066_AdvancedTraySelection", Dlg<CDlgAdvancedTraySelection>},
    {"DLG_D008_SeparatorsCovers", Dlg<CDlgSeparatorsCovers>},
    {"DLG_D009_TransparencySeparators", Dlg<CDlgTransparencySeparators>},
    {"DLG_D060_TransparencySeparators", Dlg<CDlgTransparencySeparators>},
    {"DLG_D018_SaveSetting", Dlg<CDlgSaveSetting>},
    {"DLG_D019_LoadSetting", Dlg<CDlgLoadSetting>},
    {"DLG_D026_EditWatermark", Dlg<CDlgEditWatermark>},
    {"DLG_D029_About", Dlg<CDlgAbout>},
    {"DLG_D030_EnterUserDetails", Dlg<CDlgEnterUserDetails>},
    {"DLG_D035_AddCovers", Dlg<CDlgAddCovers>},
    {"DLG_D036_AddInserts", Dlg<CDlgAddInserts>},
    {"DLG_D037_AddExceptions", Dlg<CDlgAddExceptions>},
    {"DLG_D034_SpecifyPaperSize", Dlg<CDlgSpecifyPaperSize>},
    {"DLG_D010_MixedSizeSettings", Dlg<CDlgMixedSizeSettings>},
    {"DLG_D010_MixedSizeSettings_Second", Dlg<CDlgMixedSizeSettings>},
    {"D032_InstallableOptions", Dlg<CDlgSpecifyPaperSize>},
    {"DLG_D045_SpecialPages", Dlg<CDlgSpecialPage>},
    {"DLG_D040_SPSpecifyPaperSize", Dlg<CDlgSPSpecifyPaperSize>},
    {"DLG_D040_SPSpecifyPaperSize2nd", Dlg<CDlgSPSpecifyPaperSize2nd>},
    {"DLG_D052_CustomForm", Dlg<CDlgCustomForm>},
    {"DLG_D016_BookletCreation", Dlg<CDlgBookletCreation>},
    {"DLG_D025_BookletFinishing", Dlg<CDlgBookletCreation>},
    {"DLG_D048_EditSetting", Dlg<CDlgEditSetting>},
    {"DLG_D058_SaveSetting", Dlg<CDlgFavoriteSaveSetting>},
    {"DLG_D059_TrimmerSquareFold", Dlg<CDlgTrimmerSquareFold>},
    {"DLG_D014_Folding", Dlg<CDlgFolding>},
    {"DLG_D014_FoldingWithTrimmer", Dlg<CDlgFolding>},
    {"DLG_D061_PosterBooklet", Dlg<CDlgPosterBooklet>},
    {"DLG_D061_PosterBookletWithTrimmer", Dlg<CDlgPosterBooklet>},
    {"DLG_D061_PosterBooklet_Creep", Dlg<CDlgPosterBooklet>},
    {"DLG_D061_PosterBookletWithTrimmer_Creep", Dlg<CDlgPosterBooklet>},
    {"DLG_D001_Accounting", Dlg<CDlgAccounting>},
    {"DLG_D002_SecurePrint", Dlg<CDlgSecurePrint>},
    {"DLG_D003_SamplePrint", Dlg<CDlgSamplePrint>},
};

constexpr DisplayEntry<CDspPropPage> kChildPageTable[] = {
    {"CTAB_C002_ProFileSettings", Page<CDlgProFileSettings>},
    {"CTAB_C004_EdgeErase", Page<CPropPageEdgeErase>},
    {"CTAB_C008_BodyFinishingSettings", Page<CDlgBodyFinishingSettings>},
};

// The array is taken by reference so that N is deduced and the loop covers exactly the table. The
// comparison is case-sensitive, and the returned pointer stays valid because the tables are
// static.
template <class Display, size_t N>
const DisplayEntry<Display>* FindEntry(const DisplayEntry<Display> (&table)[N], const std::string& name) {
  for (const DisplayEntry<Display>& entry : table)
    if (name == entry.name) return &entry;
  return nullptr;
}

}  // namespace

std::unique_ptr<CDspBase> CDspCreator::CreateTab(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                                const std::string& name) {
  if (dataMgr == nullptr) return nullptr;
  // A listed name gets its class without the layout being asked: TAB_T012_Fax makes CTabFax
  // whatever type the layout gives it. Only an unlisted name has to be of the tab type, and then
  // becomes a plain CDspTab.
  if (const auto* entry = FindEntry(kTabTable, name)) return entry->make(info, dataMgr, permission, name);
  if (QueryLayoutType(dataMgr, name) != kLayoutTypeTab) return nullptr;
  return Make<CDspBase, CDspTab>(info, dataMgr, permission, name);
}

std::unique_ptr<CDspDlg> CDspCreator::CreateDialog(Otui::CSystemUIInfo* info, IDataMgr* dataMgr, bool permission,
                                                   const std::string& name) {
  if (dataMgr == nullptr) return nullptr;
  if (const auto* entry = FindEntry(kDialogTable, name)) return entry->make(info, dataMgr, permission, name);
  // Reached only by names outside the table. A sheet and a plain dialog both come back as CDspDlg;
  // every other layout type gives null.
  switch (QueryLayoutType(dataMgr, name)) {
    case kLayoutTypeSheet: {
      std::unique_ptr<CDspPropSheet> sheet(new (std::nothrow) CDspPropSheet(info, dataMgr, name, permission));
      // The constructor alone does not create the pages, so this has to run before the sheet is
      // handed out.
      if (sheet) sheet->CreatePages();
      return sheet;
    }
    case kLayoutTypeDialog:
      return Make<CDspDlg, CDspDlg>(info, dataMgr, permission, name);
    default:
      return nullptr;
  }
}

std::unique_ptr<CDspPropPage> CDspCreator::CreateChildPage(Otui::CSystemUIInfo* info, IDataMgr* dataMgr,
                                                           bool permission, const std::string& name) {
  if (dataMgr == nullptr) return nullptr;
  // Same order as for tabs: the table first, then a plain CDspPropPage for a name whose layout
  // type is child page.
  if (const auto* entry = FindEntry(kChildPageTable, name)) return entry->make(info, dataMgr, permission, name);
  if (QueryLayoutType(dataMgr, name) != kLayoutTypeChildPage) return nullptr;
  return Make<CDspPropPage, CDspPropPage>(info, dataMgr, permission, name);
}

namespace {

constexpr char kPreviousEntriesAdmin[] = "DisplayPreviousAccountSettings_Admin";
constexpr char kPreviousEntriesUser[] = "DisplayPreviousAccountSettings_User";
constexpr char kEnterUserDetailsPopup[] = "DLG_D030_EnterUserDetails";
constexpr DWORD kPreservedAfterConfiguration = 4;

}  // namespace

// Remembers both options as they stand before the base handler runs; OnApply compares against
// these to see whether the choice changed.
INT_PTR CTabConfiguration::OnInitDialog(CMsgInfo* msg) {
  m_first = OptionOrEmpty(m_dataMgr, kPreviousEntriesAdmin);
  m_second = OptionOrEmpty(m_dataMgr, kPreviousEntriesUser);
  return CDspTab::OnInitDialog(msg);
}

// Resets the pop-up only if either option differs from its remembered value. With "A" and "B"
// remembered, finding "A" and "C" triggers the reset, while "A" and "B" goes straight to the base
// handler.
INT_PTR CTabConfiguration::OnApply(CMsgInfo* msg) {
  const std::string first = OptionOrEmpty(m_dataMgr, kPreviousEntriesAdmin);
  const std::string second = OptionOrEmpty(m_dataMgr, kPreviousEntriesUser);
  if (first != m_first || second != m_second) {
    // The pop-up starts from its defaults again: what it showed followed
    // the old choice.
    std::list<std::string> names;
    // If the pop-up's layout cannot be listed, no defaults are written, but the preserved values
    // are still loaded below.
    if (m_dataMgr->EnumLayout(kEnterUserDetailsPopup, names, true)) {
      for (const std::string& name : names) {
        std::vector<std::string> features;
        if (!m_dataMgr->GetFeatures(name, features)) continue;
        for (const std::string& feature : features) {
          // Only a feature with exactly one default is reset; with none, or with two or more, it
          // keeps its current option.
          std::vector<std::string> defaults;
          if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(feature, "DefaultOption", defaults)) &&
              defaults.size() == 1)
            m_dataMgr->SetOptionString(feature, defaults.front());
        }
      }
    }
    // Has to follow the loop above, or the defaults would overwrite what is loaded here. Without
    // sheet information the printer comes from the data manager.
    m_dataMgr->LoadPreservedValues(m_info != nullptr ? m_info->printer : m_dataMgr->GetPrinter(),
                                   kPreservedAfterConfiguration, true, 0);
    // Moves the comparison point forward, so applying again with the same options does not reset
    // the pop-up a second time.
    m_first = first;
    m_second = second;
  }
  return CDspTab::OnApply(msg);
}

// The refresh comes before the base handler, so the page is activated with the refreshed state.
// The service is optional and is skipped when not set.
INT_PTR CTabSpecialPage::OnSetActive(CMsgInfo* msg) {
  if (const DisplayServices services = GetDisplayServices(); services.refreshSpecialPages)
    services.refreshSpecialPages(*m_dataMgr, m_info);
  return CDspTab::OnSetActive(msg);
}

// Evaluation must precede the conflict check, which judges the flags it produces. On a conflict
// the base handler is not run at all.
INT_PTR CTabSpecialPage::OnKillActive(CMsgInfo* msg) {
  const DisplayServices services = GetDisplayServices();
  if (services.evaluateSpecialPages) services.evaluateSpecialPages(*m_dataMgr, m_info);
  // A setting the new flags refuse keeps the user here, where the special
  // page that raised them can be changed.
  if (services.checkSpecialPagesConflicts && !services.checkSpecialPagesConflicts(*m_dataMgr, m_window)) {
    // For a property sheet notification the dialog procedure's return value only says that the
    // message was handled; the sheet reads the answer from DWLP_MSGRESULT, where TRUE keeps the
    // page active.
    SetWindowLongPtrW(m_window, DWLP_MSGRESULT, TRUE);
    return 1;
  }
  return CDspTab::OnKillActive(msg);
}

INT_PTR CTabFax::OnSetActive(CMsgInfo* msg) {
  m_dataMgr->SetOptionString("IsOpenFaxTab", "True");
  return CDspTab::OnSetActive(msg);
}

// The base handler goes first because it may refuse to leave the page. Only a result of 0 clears
// the option; otherwise the tab is still open and "True" stays.
INT_PTR CTabFax::OnKillActive(CMsgInfo* msg) {
  const INT_PTR result = CDspTab::OnKillActive(msg);
  if (result == 0) m_dataMgr->SetOptionString("IsOpenFaxTab", "False");
  return result;
}

}  // namespace Otpf
