/*
 * Opens, fills and closes the two dialogs that add or edit inserts and page ranges. Both run the
 * same steps, with a constant per dialog supplying the features and list operations that differ.
 * Opening raises the dialog's open flag, then fills the features from the selected rows or from
 * defaults. OK validates the controls and lets the job's list add or edit rows from those
 * features, then stores the list and ends the dialog. When the list does not report a change, the
 * flag is raised again and the dialog stays open.
 */
#include "ui/specialpages/SPAddPages.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "pf/constraint/CstMessageCatalogue.h"
#include "ui/display/DspBasic.h"
#include "ui/specialpages/SPAddCovers.h"
#include "ui/specialpages/SPElement.h"
#include "ui/specialpages/SPStore.h"
#include "ui/specialpages/SPTabControls.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"

namespace Otpf {
namespace {

// What tells the two page dialogs apart.
struct SPPagesDialog {
  // The feature that is "True" while the dialog is open. OK and Cancel set it to "False", and an
  // OK that changes nothing raises it again.
  const char* openFlag;
  UINT editCaption;
  const char* pagesFeature;
  // The list's answer that the user is told about: too many rows.
  int tooMany;
  // Pointers to the list's operations, so FinishPagesDialog can choose between adding and editing
  // without knowing which dialog it serves.
  int (CSP_ListViewDisplayInfo::*add)(IDataMgr*);
  int (CSP_ListViewDisplayInfo::*edit)(IDataMgr*);
  // Whether the sides belong to the dialog. LoadFromList passes its own value to LoadPaper, and
  // the two have to agree.
  bool withDuplex;
};

// For inserts the plain refusal is the answer that brings up the message.
constexpr SPPagesDialog kSPInsertsDialog{"IsOpenAddInsertsDialog",        kSPStringEditInserts,
                                         "InsertPages",                   kSPResultRefused,
                                         &CSP_ListViewDisplayInfo::AddInserts, &CSP_ListViewDisplayInfo::EditInserts,
                                         false};
// Ranges have a result of their own for too many rows, so other refusals keep the dialog open
// without this message.
constexpr SPPagesDialog kSPExceptionsDialog{"IsOpenAddExceptionsDialog",      kSPStringEditExceptions,
                                            "ExceptionPages",                 kSPResultTooManyExceptions,
                                            &CSP_ListViewDisplayInfo::AddExceptions,
                                            &CSP_ListViewDisplayInfo::EditExceptions,
                                            true};

constexpr UINT kSPTooManyCaption = 4049;
constexpr UINT kSPTooManyText = 4050;

// Steps 1 to 4 of the opening: the open actions, the flag raised through
// the constraints, the start values and the caption.
template <class Dialog>
void StartPagesDialog(Dialog& dialog, IDataMgr* dataMgr, Otui::CSystemUIInfo* info, const std::string& name,
                      const SPPagesDialog& kind) {
  // Dialog is a template parameter because the two classes each declare HasPagesToLoad,
  // LoadFromList and the rest themselves. The flag is raised before any start value is set, so its
  // constraints have run by the time the values are loaded.
  SPRunOpenActions(dataMgr);
  dataMgr->ApplyConstraintAction(kind.openFlag, "True", dataMgr->GetConstraintHandler());
  if (dialog.HasPagesToLoad())
    dialog.LoadFromList();
  else
    SPStartFromDefaults(dataMgr, info, name, kind.withDuplex);
  // Adding next to a selected row also loads from the list but keeps the dialog's usual caption.
  if (dialog.IsEditMode()) dialog.SetTitleFromString(kind.editCaption);
}

// OK once the controls passed: the rows added or edited and stored, or the
// dialog kept open.
INT_PTR FinishPagesDialog(IDataMgr* dataMgr, Otui::CSystemUIInfo* info, HWND window, HWND owner,
                          const SPPagesDialog& kind) {
  // Lowered before the list reads the features and before storing, which is why a failed attempt
  // has to raise it again further down.
  dataMgr->SetOptionString(kind.openFlag, "False");
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(info);
  if (list == nullptr) return 0;
  // A pending edit picks the edit operation, and whatever else is pending adds.
  const int result = (list->*(list->GetPendingOperation() == kSPOperationEdit ? kind.edit : kind.add))(dataMgr);
  if (result == kSPResultChanged) {
    // The list is stored before the owner is told. PostMessageW just queues the message, so the
    // owner handles it after this call and finds the new summary in place.
    StoreSpecialPagesSummary(dataMgr, list, window);
    if (owner != nullptr) PostMessageW(owner, kMsgUpdate, 0, 0);
    return EndDialog(window, IDOK);
  }
  // Still open: the description's constraints must see it so.
  dataMgr->ApplyConstraintAction(kind.openFlag, "True", dataMgr->GetConstraintHandler());
  // Other answers, such as a wrong selection, leave the dialog open with no message from here.
  if (result == kind.tooMany) {
    WString modules;
    if (!dataMgr->GetResourceDlls("String", modules)) modules.clear();
    const std::string feature = kind.pagesFeature;
    CCstMessage_90(dataMgr, modules, window, feature).ShowWithArgs(kSPTooManyCaption, kSPTooManyText);
  }
  // EndDialog was not called, so the dialog stays up with the user's entries.
  return 0;
}

// An edit loads from the list whatever is selected, and ReadSelectedRows then checks the kind.
// Adding needs exactly one selected row of this dialog's kind; with two, the dialog starts from
// defaults.
bool StartsFromSelected(Otui::CSystemUIInfo* info, int kind) {
  if (SPIsEditMode(info)) return true;
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(info);
  int count = 0;
  return list != nullptr && list->GetSelectionKind(&count) == kind && count == 1;
}

// The selected rows of one kind, read as one: the first selected row's
// values, whether each paper attribute differs among them (the custom size
// counting when both are custom), and whether equal custom sizes come in
// different units.
struct SPSelectedRows {
  // Points at elements owned by the job's list, so it is good only until the list drops or
  // replaces them. LoadFromList uses it up within one call.
  const CSPElement* first = nullptr;
  std::vector<const CSPElement*> later;
  std::string values[4];  // size, colour, type, sides
  bool differ[4] = {};
  bool unitsDiffer = false;
};

// Both arrays follow the order of SPSelectedRows::values and the cases of Attribute. The sides
// must stay last, since LoadPaper leaves them out for inserts by stopping at three.
constexpr const char* kSPPaperFeatures[] = {"SPPaperSize", "SPPaperColor", "SPPaperType", "ExceptionDuplex"};
constexpr const char* kSPNoChangeFlags[] = {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange",
                                            "ExceptionDuplexNoChange"};

std::string Attribute(const CSPElement& element, int which) {
  switch (which) {
    case 0: return element.GetPaperSize();
    case 1: return element.GetPaperColor();
    case 2: return element.GetPaperType();
    default: return element.GetDuplexOption();
  }
}

// False when the first selected row is none of the kind (or nothing is
// selected): nothing is loaded then.
bool ReadSelectedRows(Otui::CSystemUIInfo* info, int kind, IDataMgr* dataMgr, SPSelectedRows& rows) {
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(info);
  if (list == nullptr) return false;
  for (const auto& element : list->GetElements()) {
    if (!element->IsSelected()) continue;
    // The first selected row decides whether anything is loaded, and later rows of another kind
    // are skipped. With insert 3, range 5-6 and insert 8 selected, the inserts dialog reads 3 and
    // 8, while the ranges dialog reads nothing.
    if (rows.first == nullptr) {
      if (element->GetKind() != kind) return false;
      rows.first = element.get();
    } else if (element->GetKind() == kind) {
      rows.later.push_back(element.get());
    }
  }
  if (rows.first == nullptr) return false;
  const CSPElement& first = *rows.first;
  for (int which = 0; which < 4; ++which) rows.values[which] = Attribute(first, which);
  for (const CSPElement* each : rows.later) {
    // The size needs more than a comparison of names. Two "SpecifySize" rows differ if their
    // length or width does. If the numbers match and just the units do not, as with 100 by 200 in
    // two units, the size counts as shared and unitsDiffer is set.
    if (!rows.differ[0]) {
      if (each->GetPaperSize() != first.GetPaperSize()) {
        rows.differ[0] = true;
      } else if (first.GetPaperSize() == "SpecifySize") {
        if (each->GetCustomLength() != first.GetCustomLength() || each->GetCustomWidth() != first.GetCustomWidth())
          rows.differ[0] = true;
        else if (each->GetUnits() != first.GetUnits())
          rows.unitsDiffer = true;
      }
    }
    // Starts at 1 because the size was compared above.
    for (int which = 1; which < 4; ++which)
      if (!rows.differ[which] && Attribute(*each, which) != Attribute(first, which)) rows.differ[which] = true;
  }
  // An attribute that differs shows the feature's default.
  for (int which = 0; which < 4; ++which) {
    // If the feature has no default, the first row's value stays, although the attribute is still
    // marked as differing.
    std::vector<std::string> defaults;
    if (rows.differ[which] && dataMgr->GetFeatureAttributeValues(kSPPaperFeatures[which], "DefaultOption", defaults) ==
                                  S_OK &&
        !defaults.empty())
      rows.values[which] = defaults.front();
  }
  return true;
}

// The paper values, then their no-change flags (the sides' only for page
// ranges).
template <class Dialog>
void LoadPaper(Dialog& dialog, const SPSelectedRows& rows, bool withDuplex) {
  // For rows in White and Blue the colour shows its default and its no-change flag goes "On", so
  // an edit leaves each row its own colour. Where the rows agree, the flag is set to "Off"
  // explicitly and clears what an earlier opening left.
  const int count = withDuplex ? 4 : 3;
  for (int which = 0; which < count; ++which) dialog.SetOptionWithSolutions(kSPPaperFeatures[which], rows.values[which]);
  for (int which = 0; which < count; ++which)
    dialog.SetOptionWithSolutions(kSPNoChangeFlags[which], rows.differ[which] ? "On" : "Off");
}

}  // namespace

// Add inserts ------------------------------------------------------------------------------------

void CDlgAddInserts::SetOptionWithSolutions(const std::string& feature, const std::string& option) {
  SPSetOptionWithSolutions(m_dataMgr, feature, option);
}

void CDlgAddInserts::SetOptionIntWithSolutions(const std::string& feature, LONG value) {
  SPSetOptionIntWithSolutions(m_dataMgr, feature, value);
}

bool CDlgAddInserts::IsEditMode() { return SPIsEditMode(m_info); }

void CDlgAddInserts::SetTitleFromString(UINT id) {
  WString text;
  // The title stays as it was when the description has no such string.
  if (m_dataMgr->LoadDescriptionString(id, text)) m_title = text;
}

bool CDlgAddInserts::HasPagesToLoad() { return StartsFromSelected(m_info, kSPInsert); }

void CDlgAddInserts::LoadFromList() {
  SPSelectedRows rows;
  // Leaves the features untouched when the first selected row is no insert.
  if (!ReadSelectedRows(m_info, kSPInsert, m_dataMgr, rows)) return;
  const CSPElement& first = *rows.first;
  // An insert before the first page has page 0 and no place in the list.
  std::string pages = first.GetPageNumber() >= 1 ? std::to_string(first.GetPageNumber()) : std::string();
  // Counts the rows that are "On" and compares them with the size of the selection below: with
  // three selected and two of them "On", the feature shows "Off".
  int tray8 = first.GetTray8Inserter() == "On" ? 1 : 0;
  // Becomes -1 as soon as a later row differs. The test for a positive value keeps it there, so 2,
  // 3, 2 does not turn back into a shared 2.
  int quantity = first.GetQuantity();
  for (const CSPElement* each : rows.later) {
    // Page 0 is left out, and the separator depends on the text so far: inserts at 0, 3 and 5 give
    // "3, 5" without a leading comma.
    if (each->GetPageNumber() >= 1) pages += (pages.empty() ? "" : ", ") + std::to_string(each->GetPageNumber());
    if (each->GetTray8Inserter() == "On") ++tray8;
    if (quantity > 0 && each->GetQuantity() != quantity) quantity = -1;
  }
  LoadPaper(*this, rows, false);
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_info);
  int selected = 0;
  if (list != nullptr) list->GetSelectionKind(&selected);
  SetOptionWithSolutions("SPTray8Inserter", tray8 == selected ? "On" : "Off");
  // A shared quantity is shown as it is; otherwise the feature's default is, and without a default
  // the feature keeps its value.
  if (quantity != -1) {
    SetOptionIntWithSolutions("InsertQuantity", quantity);
  } else {
    std::vector<std::string> defaults;
    if (m_dataMgr->GetFeatureAttributeValues("InsertQuantity", "DefaultOption", defaults) == S_OK &&
        !defaults.empty())
      SetOptionIntWithSolutions("InsertQuantity", std::atoi(defaults.front().c_str()));
  }
  // The text is empty just when all the loaded inserts stand before the first page. A mix of 0 and
  // 3 becomes "After" with page 3.
  SetOptionWithSolutions("InsertOptions", pages.empty() ? "Before" : "After");
  // Equal numbers in different units have no common unit to show, so "Inches" is used then.
  SetOptionWithSolutions("Units", rows.unitsDiffer ? "Inches" : first.GetUnits());
  SetOptionWithSolutions("InsertPages", pages);
  SetOptionIntWithSolutions("SPCustomPageWidth", first.GetCustomWidth());
  SetOptionIntWithSolutions("SPCustomPageLength", first.GetCustomLength());
}

INT_PTR CDlgAddInserts::OnInitDialog(CMsgInfo* msg) {
  // The features and the title are set before the base class handles the message.
  StartPagesDialog(*this, m_dataMgr, m_info, m_name, kSPInsertsDialog);
  return CDspDlg::OnInitDialog(msg);
}

INT_PTR CDlgAddInserts::OnOK(CMsgInfo* msg) {
  // Controls that fail leave the open flag raised and the list untouched.
  if (!Validate(msg)) return 0;
  return FinishPagesDialog(m_dataMgr, m_info, m_window, GetParentWnd(), kSPInsertsDialog);
}

INT_PTR CDlgAddInserts::OnCancel(CMsgInfo* msg) {
  // Lowers the same flag StartPagesDialog raised, so the feature does not go on saying the dialog
  // is open.
  m_dataMgr->SetOptionString(kSPInsertsDialog.openFlag, "False");
  return CDspDlg::OnCancel(msg);
}

// Add page ranges --------------------------------------------------------------------------------

void CDlgAddExceptions::SetOptionWithSolutions(const std::string& feature, const std::string& option) {
  SPSetOptionWithSolutions(m_dataMgr, feature, option);
}

void CDlgAddExceptions::SetOptionIntWithSolutions(const std::string& feature, LONG value) {
  SPSetOptionIntWithSolutions(m_dataMgr, feature, value);
}

bool CDlgAddExceptions::IsEditMode() { return SPIsEditMode(m_info); }

void CDlgAddExceptions::SetTitleFromString(UINT id) {
  WString text;
  if (m_dataMgr->LoadDescriptionString(id, text)) m_title = text;
}

bool CDlgAddExceptions::HasPagesToLoad() { return StartsFromSelected(m_info, kSPException); }

void CDlgAddExceptions::LoadFromList() {
  SPSelectedRows rows;
  // A missing list has already made this return, which is why the list is used below without a
  // check.
  if (!ReadSelectedRows(m_info, kSPException, m_dataMgr, rows)) return;
  CSP_ListViewDisplayInfo* list = GetJobSpecialPagesList(m_info);
  const CSPElement& first = *rows.first;
  std::string pages = list->GetExceptionPagesText(&first);
  // Ranges 1-3 and 7 are shown as "1-3, 7", in the order of the list.
  for (const CSPElement* each : rows.later) pages += ", " + list->GetExceptionPagesText(each);
  LoadPaper(*this, rows, true);
  SetOptionWithSolutions("Units", rows.unitsDiffer ? "Inches" : first.GetUnits());
  // The default page list is used just when adding. If the feature has no default, even an add
  // falls through to the selected range's own pages.
  std::vector<std::string> defaults;
  if (list->GetPendingOperation() == kSPOperationAddExceptions &&
      m_dataMgr->GetFeatureAttributeValues("ExceptionPages", "DefaultOption", defaults) == S_OK && !defaults.empty()) {
    // Adding next to a selected range takes its paper, not its pages.
    std::string current;
    // Sets the feature only if it could not be read or holds something else, which spares a
    // needless pass through the solutions.
    if (FAILED(m_dataMgr->GetOptionString("ExceptionPages", current)) || current != defaults.front())
      SetOptionWithSolutions("ExceptionPages", defaults.front());
  } else {
    SetOptionWithSolutions("ExceptionPages", pages);
  }
  SetOptionIntWithSolutions("SPCustomPageWidth", first.GetCustomWidth());
  SetOptionIntWithSolutions("SPCustomPageLength", first.GetCustomLength());
}

INT_PTR CDlgAddExceptions::OnInitDialog(CMsgInfo* msg) {
  StartPagesDialog(*this, m_dataMgr, m_info, m_name, kSPExceptionsDialog);
  return CDspDlg::OnInitDialog(msg);
}

INT_PTR CDlgAddExceptions::OnOK(CMsgInfo* msg) {
  // As with the inserts, nothing reaches the list until the controls pass.
  if (!Validate(msg)) return 0;
  return FinishPagesDialog(m_dataMgr, m_info, m_window, GetParentWnd(), kSPExceptionsDialog);
}

INT_PTR CDlgAddExceptions::OnCancel(CMsgInfo* msg) {
  m_dataMgr->SetOptionString(kSPExceptionsDialog.openFlag, "False");
  return CDspDlg::OnCancel(msg);
}

}  // namespace Otpf
