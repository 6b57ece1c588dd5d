/*
 * Runs the add-covers dialog on the sheet's job list and holds the helpers the add dialogs share.
 * On opening, the dialog fills its features from the covers at the ends of the list, or from the
 * defaults when there are none; OK rebuilds the covers from those features and stores the list if
 * it changed. Features are set either plainly or together with the solutions the data manager
 * finds for them. The covers combo box has its own constraint handler, which wraps the normal one
 * and adds the paper copies when the choice turns to "Both".
 */
#include "ui/specialpages/SPAddCovers.h"

#include <string>

#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "ui/display/DspBasic.h"
#include "ui/display/UICommandDefault.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTabControls.h"

namespace Otpf {
namespace {

// Reads "True" from OnInitDialog until an accepted OK or a Cancel sets it to "False".
constexpr char kAddCoversOpenFlag[] = "IsOpenAddCoversDialog";

// The second paper set copies these from the first when the covers turn to
// "Both" (custom size and printing are the back cover's own).
constexpr std::pair<const char*, const char*> kSPBothCopies[] = {
    {"SPPaperSize", "SPPaperSize2nd"},
    {"SPPaperType", "SPPaperType2nd"},
    {"SPPaperColor", "SPPaperColor2nd"},
    {"SPTray8Inserter", "SPTray8Inserter2nd"},
    {"OpenSPAdvancedPaperSelection", "OpenSPAdvancedPaperSelection2nd"},
};

}  // namespace

bool SPIsEditingSeveral(Otui::CSystemUIInfo* info) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(info);
  return list != nullptr && list->IsEditingSeveral();
}

void SPStartFromDefaults(IDataMgr* dataMgr, Otui::CSystemUIInfo* info, const std::string& dialog, bool withDuplex) {
  const int sheetKind = info != nullptr ? info->sheetKind : Otui::kSheetKindDocument;
  // The defaults run first, so the "Off" values set below are what remains, whatever the command
  // wrote to those features.
  CUICmd_Default_SP(dataMgr, sheetKind, dialog, info).Execute();
  for (const char* feature : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
    dataMgr->SetOptionString(feature, "Off");
  if (withDuplex) dataMgr->SetOptionString("ExceptionDuplexNoChange", "Off");
}

void SPCopyPaperSet(IDataMgr* dataMgr, bool toSecond, bool withTray8) {
  for (const auto& [first, second] : kSPBothCopies) {
    // The comparison goes through std::string because comparing two char pointers would compare
    // addresses, not text.
    if (!withTray8 && std::string(first) == "SPTray8Inserter") continue;
    std::string value;
    // A feature the description lacks (or that holds nothing) copies nothing.
    if (SUCCEEDED(dataMgr->GetOptionString(toSecond ? first : second, value)) && !value.empty())
      dataMgr->SetOptionString(toSecond ? second : first, value);
  }
}

void SPSetOptionWithSolutions(IDataMgr* dataMgr, const std::string& feature, const std::string& option) {
  CFinalSolutionsInfo solutions;
  // The search finishes before anything is set, so the sets below cannot change the list being
  // walked. When it finds no pairs, nothing is set, not even the option itself.
  dataMgr->SearchFinalSolutions(0, 0, feature, option, solutions);
  for (const auto& pair : solutions.GetList()) dataMgr->SetOptionString(pair.feature, pair.option);
}

void SPSetOptionIntWithSolutions(IDataMgr* dataMgr, const std::string& feature, LONG value) {
  SPSetOptionWithSolutions(dataMgr, feature, std::to_string(value));
}

void SPRunOpenActions(IDataMgr* dataMgr) { SPSetOptionWithSolutions(dataMgr, "DocProp", "OPEN"); }

bool SPReads(IDataMgr* dataMgr, const std::string& feature, const char* option) {
  std::string value;
  return SUCCEEDED(dataMgr->GetOptionString(feature, value)) && value == option;
}

bool SPIsEditMode(Otui::CSystemUIInfo* info) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(info);
  return list != nullptr && list->GetPendingOperation() == kSPOperationEdit;
}

void CDlgAddCovers::SetOptionWithSolutions(const std::string& feature, const std::string& option) {
  SPSetOptionWithSolutions(m_dataMgr, feature, option);
}

void CDlgAddCovers::SetOptionIntWithSolutions(const std::string& feature, LONG value) {
  SPSetOptionIntWithSolutions(m_dataMgr, feature, value);
}

bool CDlgAddCovers::IsEditMode() { return SPIsEditMode(m_info); }

void CDlgAddCovers::SetTitleFromString(UINT id) {
  WString text;
  if (m_dataMgr->LoadDescriptionString(id, text)) m_title = text;
}

bool CDlgAddCovers::HasPagesToLoad() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_info);
  // The empty check must come first: front() and back() are undefined on an empty list.
  if (list == nullptr || list->GetElements().empty()) return false;
  return list->GetElements().front()->GetKind() == kSPFrontCover ||
         list->GetElements().back()->GetKind() == kSPBackCover;
}

void CDlgAddCovers::LoadCover(const CSPElement& cover, bool second) {
  const char* const first[] = {"SPPaperSize", "SPPaperColor", "SPPaperType", "SPTray8Inserter",
                               "CoverPrintingOptions"};
  const char* const back[] = {"SPPaperSize2nd", "SPPaperColor2nd", "SPPaperType2nd", "SPTray8Inserter2nd",
                              "BackCoverPrintingOptions"};
  const char* const* names = second ? back : first;
  // The order must match both name tables above, since the loop pairs them by index.
  const std::string values[] = {cover.GetPaperSize(), cover.GetPaperColor(), cover.GetPaperType(),
                                cover.GetTray8Inserter(), cover.GetPrintingOptions()};
  for (size_t i = 0; i < 5; ++i) SetOptionWithSolutions(names[i], values[i]);
  // The unit is the front cover's: a back cover does not bring one.
  if (!second) SetOptionWithSolutions("Units", cover.GetUnits());
  SetOptionIntWithSolutions(second ? "SPCustomPageWidth2nd" : "SPCustomPageWidth", cover.GetCustomWidth());
  SetOptionIntWithSolutions(second ? "SPCustomPageLength2nd" : "SPCustomPageLength", cover.GetCustomLength());
}

void CDlgAddCovers::LoadFromList() {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_info);
  if (list == nullptr || list->GetElements().empty()) return;
  // With a single element both references name the same one, and its kind decides which branch
  // below is taken.
  const CSPElement& first = *list->GetElements().front();
  const CSPElement& last = *list->GetElements().back();
  const bool front = first.GetKind() == kSPFrontCover;
  const bool back = last.GetKind() == kSPBackCover;
  if (front && back) {
    // The front cover's option speaks for the pair. Any other value leaves "CoverOptions" as it
    // was, while both papers are still loaded.
    const std::string option = first.GetCoverOption();
    if (option == "BothDifferent" || option == "Both") SetOptionWithSolutions("CoverOptions", option);
    LoadCover(first, false);
    LoadCover(last, true);
  } else if (front) {
    SetOptionWithSolutions("CoverOptions", "FrontOnly");
    LoadCover(first, false);
  } else {
    // Reached for any list without a front cover, so HasPagesToLoad must have answered true
    // before: it guarantees that the last element is then a back cover.
    SetOptionWithSolutions("CoverOptions", "BackOnly");
    LoadCover(last, true);
  }
}

INT_PTR CDlgAddCovers::OnInitDialog(CMsgInfo* msg) {
  // The open actions come before the loading, so the covers or defaults set afterwards have the
  // last word.
  SPRunOpenActions(m_dataMgr);
  m_dataMgr->SetOptionString(kAddCoversOpenFlag, "True");
  if (HasPagesToLoad()) {
    LoadFromList();
  } else {
    SPStartFromDefaults(m_dataMgr, m_info, m_name, false);
  }
  if (IsEditMode()) SetTitleFromString(kSPStringEditCovers);
  // Posted rather than sent, so the owner handles the update from its message queue and not in the
  // middle of this call.
  if (HWND owner = GetParentWnd()) PostMessageW(owner, kMsgUpdate, 0, 0);
  return CDspDlg::OnInitDialog(msg);
}

INT_PTR CDlgAddCovers::OnOK(CMsgInfo* msg) {
  // A refusal returns before the open flag, the list and the settings are touched, and EndDialog
  // is not reached.
  if (!Validate(msg)) return 0;
  m_dataMgr->SetOptionString(kAddCoversOpenFlag, "False");
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_info);
  if (list != nullptr && list->ApplyCoverOptions(m_dataMgr) == kSPResultChanged)
    StoreSpecialPagesSummary(m_dataMgr, list, m_window);
  if (HWND owner = GetParentWnd()) PostMessageW(owner, kMsgUpdate, 0, 0);
  return EndDialog(m_window, IDOK);
}

INT_PTR CDlgAddCovers::OnCancel(CMsgInfo* msg) {
  m_dataMgr->SetOptionString(kAddCoversOpenFlag, "False");
  return CDspDlg::OnCancel(msg);
}

// The covers combo box ---------------------------------------------------------------------------

bool CCstHandler_CoverOptions::IsBothTransition(const std::string& feature, const std::string& option) {
  // Compares the requested option with the one still stored, so the answer holds only while "Both"
  // has not been set yet. Once it is, the current value reads "Both" and this answers false.
  if (feature != "CoverOptions" || option != "Both") return false;
  std::string current;
  if (FAILED(m_dataMgr->GetOptionString("CoverOptions", current))) return false;
  return current == "FrontOnly" || current == "BothDifferent";
}

bool CCstHandler_CoverOptions::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode,
                                                      const std::string& feature, const std::string& option,
                                                      CWhyCstInfo& why) {
  if (!GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why)) return false;
  // Set after the wrapped handler has answered, so this code replaces whatever code that handler
  // left. A refusal by the wrapped handler returns earlier and keeps its own.
  if (IsBothTransition(feature, option)) why.SetActionCode(CST_SILENTCHANGE);
  return true;
}

bool CCstHandler_CoverOptions::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                             const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!GetWrappedHandler()->FindSolutions(callerValue, callerCode, feature, option, solutions)) return false;
  if (!IsBothTransition(feature, option)) return true;
  // The copies join the wrapped handler's solutions and are not written here; the caller receives
  // them with the rest.
  for (const auto& [from, to] : kSPBothCopies) {
    std::string value;
    // A feature the description lacks (or that holds nothing) brings nothing.
    if (SUCCEEDED(m_dataMgr->GetOptionString(from, value)) && !value.empty()) solutions.SetSolution(to, value);
  }
  return true;
}

// The info was created with a plain pointer to m_handler, and members of this class are destroyed
// before the base class destructor runs. Dropping the info here keeps it from outliving the
// handler it points to.
CComboBox_CoverOptions::~CComboBox_CoverOptions() { SetInfo(nullptr); }

bool CComboBox_CoverOptions::Create(CToolTip* toolTip) {
  // A repeated call keeps the existing info and handler; replacing m_handler would free the one
  // the info still points to.
  if (HasInfo()) return true;
  if (!CComboBox::Create(toolTip)) return false;
  // The handler must exist before the info is created from its pointer below.
  m_handler = std::make_unique<CCstHandler_CoverOptions>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  std::string feature;
  if (!m_dataMgr->GetFeature(m_name, feature)) feature = LayoutFeature();
  SetInfo(CDspInfo::Create(m_dataMgr, feature, m_handler.get()));
  return true;
}

}  // namespace Otpf
