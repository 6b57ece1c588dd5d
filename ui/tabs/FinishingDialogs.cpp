/*
 * Decides how the small finishing dialogs behave: which folding choices are dimmed or quietly
 * adjusted, and how trim widths are stored and worded. The folding handler puts its questions to
 * the handler it wraps and then changes the answer; its check and its solution search share one
 * rule, so the silent change and the lowered count go together. Trim lengths are held in tenths of
 * a millimetre and turned into hundredths of an inch only for display. The two trim texts share
 * the helpers for unit and decimal separator, and a value that cannot be read becomes a default or
 * empty text.
 */
#include "ui/tabs/FinishingDialogs.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "pf/common/LocaleHelpers.h"
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SolutionSearch.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/DataQueries.h"
#include "pf/model/PaperInfo.h"
#include "ui/display/DecimalText.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspBasic.h"
#include "ui/display/UICommandDefault.h"
#include "ui/settings/CustomFormSize.h"

namespace Otpf {

// Transparency separators
// ----------------------------------------------------------------------------

CDlgTransparencySeparators::~CDlgTransparencySeparators() = default;

// RZL answers yes without asking the base class; for other kinds the base class decides.
bool CDlgTransparencySeparators::UseToolTip() {
  return IsFeatureOptionEqual(*m_dataMgr, "PDLKind", "RZL") || CDspDlgMarkedOpen::UseToolTip();
}

CButton_TransparencySeparators_Default::~CButton_TransparencySeparators_Default() = default;

INT64 CButton_TransparencySeparators_Default::RunDefault() {
  // Without sheet information the defaults are run as for a document sheet.
  const int sheetKind = m_uiInfo != nullptr ? m_uiInfo->sheetKind : Otui::kSheetKindDocument;
  return CUICmd_Default_TransparencySeparators(m_dataMgr, sheetKind, m_owner, m_uiInfo).Execute();
}

// Folding
// ----------------------------------------------------------------------------------------------

namespace {

struct FoldingTitleGroup {
  const char* title;
  std::array<const char*, 2> options;
};

// Titles are compared with feature names, and options with those listed for "FoldingType", both
// letter for letter, "BiFoldMutiple" included. A misspelt option is not found among the states,
// and its title would then never be dimmed.
constexpr FoldingTitleGroup kFoldingTitleGroups[] = {
    {"BiFoldSingleTitle", {"BiFoldSingleInside", "BiFoldSingleOutside"}},
    {"BiFoldMultipleTitle", {"BiFoldMutiple", "BiFoldAndStapleMultiple"}},
    {"CTriFoldSingleTitle", {"CTriFoldSingleInside", "CTriFoldSingleOutside"}},
    {"ZTriFoldSingleTitle", {"ZTriFoldSingleInside", "ZTriFoldSingleOutside"}},
};

}  // namespace

// Features that are not titles go to the base class. For a title, the first option that is not
// dimmed settles the answer: with "CTriFoldSingleInside" dimmed and "CTriFoldSingleOutside" not,
// the title stays normal.
DWORD CCstHandler_FoldingType::GetFeatureState(const std::string& feature) {
  const FoldingTitleGroup* title = nullptr;
  for (const FoldingTitleGroup& row : kFoldingTitleGroups)
    if (feature == row.title) title = &row;
  if (title == nullptr) return CCstHandler_DataOverride::GetFeatureState(feature);
  // A title is dimmed only when no option of its group can be chosen.
  for (const char* option : title->options) {
    CCstOptionsInfo states;
    // The states are asked for under "FoldingType", since the options belong to that feature and
    // not to the title.
    GetWrappedHandler()->CollectOptionStates(0, 0, "FoldingType", states);
    const auto& entries = states.GetList();
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [option](const CstOptionEntry& e) { return e.option == option; });
    // An option missing from the list counts as one that can be chosen.
    if (entry == entries.end() || entry->code != CST_DIMOUT) return CST_NORMAL;
  }
  return CST_DIMOUT;
}

bool CCstHandler_FoldingType::IsSubsetOverLimit(const std::string& feature, const std::string& option) {
  if (!IsFeatureOptionEqual(*m_dataMgr, "PDLKind", "PS") || feature != "FoldingType" ||
      option != "BiFoldAndStapleMultiple" || !IsFeatureOptionEqual(*m_dataMgr, "PageLayout", "Booklet") ||
      !IsFeatureOptionEqual(*m_dataMgr, "Divide", "CustomSubsets"))
    return false;
  int limit = 0;
  LONG sheets = 0;
  // A limit that cannot be read limits nothing.
  if (!ReadMaxBookletNumber(*m_dataMgr, limit) || FAILED(GetOptionInt(*m_dataMgr, "SheetsPerSubsets", sheets)))
    return false;
  // A count equal to the limit is allowed: with a limit of 15, 15 sheets pass and 16 are over.
  return limit < sheets;
}

bool CCstHandler_FoldingType::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode,
                                                     const std::string& feature, const std::string& option,
                                                     CWhyCstInfo& why) {
  // A refusal by the wrapped handler is passed on as it is; the silent change applies only to a
  // selection that handler has accepted.
  if (!GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why)) return false;
  if (IsSubsetOverLimit(feature, option)) why.SetActionCode(CST_SILENTCHANGE);
  return true;
}

bool CCstHandler_FoldingType::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                            const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!SearchFinalSolutions(GetWrappedHandler(), callerValue, callerCode, feature, option, solutions)) return false;
  // Done after the search, so the count is set on top of the solutions already found. With a
  // maximum of 15, a stored count of 20 gets the solution "15".
  if (IsSubsetOverLimit(feature, option))
    solutions.SetSolution("SheetsPerSubsets", std::to_string(GetMaxBookletNumber(*m_dataMgr)));
  return true;
}

CDlgFolding::~CDlgFolding() = default;

// Trimmer and square fold
// ----------------------------------------------------------------------------

namespace {

constexpr int kTrimTextLength = 128;

// The papers the trimmer takes as they are.
constexpr const char* kTrimmablePapers[] = {"A3", "A4", "A5", "B4", "B5", "Statement", "Letter", "Tabloid"};

bool TrimUnitsAreInches(IDataMgr* dataMgr) { return IsFeatureOptionEqual(*dataMgr, "Units", "Inches"); }

// The unit's name as the sheet's texts say it ("in", "mm").
WString TrimUnitName(IDataMgr* dataMgr, bool inches) {
  WString unit;
  if (!GetFeatureDisplayNameString(*dataMgr, inches ? "Units_Inches" : "Units_Millimeter", unit)) unit.clear();
  return unit;
}

WString TrimDecimalSeparator(IDataMgr* dataMgr) {
  WString separator;
  // A separator that cannot be read or is empty becomes a point, so a number never loses its
  // decimal mark.
  if (FAILED(GetOptionWide(*dataMgr, "DecimalComma", separator)) || separator.empty()) separator = W(".");
  return separator;
}

// The holder of the finished width, the tool tip and the state, as the
// spin box and the range text share them.
bool CreateTrimWidthCtrl(CCtrlBase& ctrl, IDataMgr* dataMgr, CToolTip* toolTip) {
  // A control that already has its holder is left alone, so a second call does not add its window
  // to the tool tip again.
  if (ctrl.GetInfo() != nullptr) return true;
  ctrl.SetInfo(std::make_unique<CDspInfo_TrimWidth>(dataMgr));
  if (toolTip != nullptr && ctrl.GetWnd() != nullptr) toolTip->AddToolWndCallback(ctrl.GetWnd());
  // The holder must be in place before this question. An unavailable control still has its state
  // applied to the window before the failure is returned.
  if (!ctrl.IsAvailable()) {
    ctrl.ApplyState();
    return false;
  }
  return true;
}

// A length as the range text shows it: tenths of a millimetre with one
// decimal, hundredths of an inch with two; no sign.
WString RangeNumberText(int value, bool inches, const WString& separator) {
  // For example, 2970 is worded as 297.0 in millimetres, and 1169 as 11.69 in inches.
  const int magnitude = std::abs(value);
  return FormatDecimalText(magnitude, inches ? 100 : 10, inches ? 2 : 1, separator, false);
}

}  // namespace


CDlgTrimmerSquareFold::~CDlgTrimmerSquareFold() = default;

void KeepBookletLongEdge(IDataMgr& dataMgr) {
  std::string trim;
  LONG edge = 0;
  if (SUCCEEDED(dataMgr.GetOptionString("BookletTrim", trim)) && trim == "On" && ReadBookletLongEdge(dataMgr, edge))
    SetOptionInt(dataMgr, "TrimWidthLongEdgeSize", edge);
}

INT_PTR CDlgTrimmerSquareFold::OnOK(CMsgInfo* msg) {
  // Returning 0 here leaves the dialog open. The long edge is stored only after validation has
  // passed and before the dialog ends.
  if (!Validate(msg)) return 0;
  std::string trim;
  if (FAILED(m_dataMgr->GetOptionString("BookletTrim", trim))) return 0;
  KeepBookletLongEdge(*m_dataMgr);
  return EndDialog(m_window, IDOK);
}

LRESULT CCheckBox_TrimWidth::OnCommand(CMsgInfo* msg) {
  // Read before the base handler runs, so the paper rule below depends on the state the box had on
  // entry. Clearing the box leaves the output paper as it is.
  const bool checked = m_window != nullptr && IsDlgButtonChecked(m_dialog, m_ctrlId) == BST_CHECKED;
  const LRESULT result = CCheckBox::OnCommand(msg);
  if (!checked) return result;
  std::string pdl;
  std::string paper;
  if (FAILED(m_dataMgr->GetOptionString("PDLKind", pdl))) return 0;
  if (pdl != "PS") return result;
  if (FAILED(m_dataMgr->GetOptionString("PaperSize", paper))) return 0;
  // A paper outside the table is output on Tabloid in countries that use Letter and on A3
  // elsewhere; a paper in the table leaves the option untouched.
  if (std::find(std::begin(kTrimmablePapers), std::end(kTrimmablePapers), paper) == std::end(kTrimmablePapers))
    m_dataMgr->SetOptionString("BookletOutputPaperSize", IsLetterPaperCountry() ? "Tabloid" : "A3");
  return result;
}

bool CSpinEditBox_TrimWidth::Create(CToolTip* toolTip) { return CreateTrimWidthCtrl(*this, m_dataMgr, toolTip); }

bool CStaticText_DisplayTrimWidth::Create(CToolTip* toolTip) { return CreateTrimWidthCtrl(*this, m_dataMgr, toolTip); }

LRESULT CStaticText_DisplayTrimWidth::Update() {
  CheckChanges();
  const bool inches = TrimUnitsAreInches(m_dataMgr);
  // Without a holder both ends of the range are 0 and the text is still written.
  int minimum = m_info ? m_info->GetMinValue() : 0;
  int maximum = m_info ? m_info->GetMaxValue() : 0;
  // The holder gives tenths of a millimetre whatever the unit: 2540 becomes 1000 hundredths of an
  // inch and is shown as 10.00.
  if (inches) {
    minimum = TenthMmToHundredthInch(minimum);
    maximum = TenthMmToHundredthInch(maximum);
  }
  const WString separator = TrimDecimalSeparator(m_dataMgr);
  const WString unit = TrimUnitName(m_dataMgr, inches);
  WString format;
  if (!GetFeatureDisplayNameString(*m_dataMgr, "InputRange", format)) format.clear();
  // The template comes from outside modules: only its "%s" places are
  // filled, in the order minimum, maximum, unit.
  if (!SubstitutePlaceholders(
          format, {RangeNumberText(minimum, inches, separator), RangeNumberText(maximum, inches, separator), unit},
          kTrimTextLength - 1, m_range))
    m_range.clear();
  // A control without an id writes to no window, but its text can still be had from GetRangeText.
  if (m_ctrlId != 0) SetDlgItemTextW(m_dialog, m_ctrlId, m_range.c_str());
  ApplyState();
  return 1;
}

LRESULT CStaticText_TrimmingSize::Update() {
  CheckChanges();
  const bool inches = TrimUnitsAreInches(m_dataMgr);
  LONG trim = 0;
  // A width that cannot be read is shown as zero.
  if (FAILED(GetOptionInt(*m_dataMgr, "TrimWidth", trim))) trim = 0;
  // A trim of 254 is 25.4 in millimetres; in inches it becomes 100 and is shown as 1.00.
  const int value = inches ? TenthMmToHundredthInch(trim) : trim;
  const WString number =
      FormatDecimalText(value, inches ? 100 : 10, inches ? 2 : 1, TrimDecimalSeparator(m_dataMgr), false);
  // "%1" the width, "%2" its unit, named as the range beside the box names
  // it; any other insert stays as it is written.
  const WString text = SubstituteNumberedInserts(GetValueText(), {number, TrimUnitName(m_dataMgr, inches)});
  if (m_ctrlId != 0) SetDlgItemTextW(m_dialog, m_ctrlId, text.c_str());
  ApplyState();
  return 1;
}

}  // namespace Otpf
