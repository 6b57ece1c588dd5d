/*
 * Keeps a folded and stapled booklet subset within the device's sheet limit along two paths. The
 * constraint handlers test a choice passed to them: CheckSelectionAndReset picks the action code
 * and FindSolutions puts the lowered count among the solutions. KeepBookletSubsetWithinLimit works
 * on settings already stored and writes its corrections itself. Both paths read the count and the
 * limit from the data manager at each call. The rest dims the unit controls and converts the
 * centre margin between model and display values.
 */
#include "ui/tabs/BookletCreation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pf/constraint/CstMessage.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SolutionSearch.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/DataQueries.h"
#include "ui/display/DisplayServices.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {

namespace {

constexpr char kSheetsPerSubsets[] = "SheetsPerSubsets";

bool BookletOptionIs(IDataMgr& dataMgr, const char* feature, const char* option) {
  return IsFeatureOptionEqual(dataMgr, feature, option);
}

// The current count is over a limit that can be read.
bool IsCountOverLimit(IDataMgr& dataMgr) {
  int limit = 0;
  LONG sheets = 0;
  if (!ReadMaxBookletNumber(dataMgr, limit)) return false;
  if (FAILED(GetOptionInt(dataMgr, kSheetsPerSubsets, sheets))) return false;
  // Strictly over: with a limit of 15, 15 sheets pass and 16 do not.
  return limit < sheets;
}

// The solution holds the limit as the count.
void LowerCountToLimit(IDataMgr& dataMgr, CFinalSolutionsInfo& solutions) {
  // Call this only after an over-limit test has returned true: that shows the limit can be read,
  // where GetMaxBookletNumber would otherwise give 0 and the count would become "0".
  solutions.SetSolution(kSheetsPerSubsets, std::to_string(GetMaxBookletNumber(dataMgr)));
}

}  // namespace

bool ReadMaxBookletNumber(IDataMgr& dataMgr, int& limit) {
  std::string option;
  if (FAILED(dataMgr.GetOptionString("MaxBookletNumber", option))) return false;
  // "Max_1_7" is cut after its last underscore to "7"; atoi then takes the leading digits, so
  // "Max_none" gives 0 and still counts as read.
  const size_t last = option.rfind('_');
  const std::string number = last == std::string::npos ? option : option.substr(last + 1);
  limit = std::atoi(number.c_str());
  return true;
}

int GetMaxBookletNumber(IDataMgr& dataMgr) {
  int limit = 0;
  return ReadMaxBookletNumber(dataMgr, limit) ? limit : 0;
}

bool IsCustomSubsetsOverMax(IDataMgr& dataMgr, const std::string& feature, const std::string& option) {
  // The choice itself comes from the arguments and only the other settings from the data manager,
  // because "Divide" may still hold its old option there.
  return feature == "Divide" && option == "CustomSubsets" && BookletOptionIs(dataMgr, "PageLayout", "Booklet") &&
         BookletOptionIs(dataMgr, "BookletFinishing", "FoldAndStaple") && IsCountOverLimit(dataMgr);
}

bool IsFoldAndStapleOverMax(IDataMgr& dataMgr, const std::string& feature, const std::string& option) {
  // The limit is the device's, whatever the page language.
  return feature == "BookletFinishing" && option == "FoldAndStaple" &&
         BookletOptionIs(dataMgr, "PageLayout", "Booklet") && BookletOptionIs(dataMgr, "Divide", "CustomSubsets") && IsCountOverLimit(dataMgr);
}

bool IsBookletSubsetOverMax(IDataMgr& dataMgr) {
  return BookletOptionIs(dataMgr, "PageLayout", "Booklet") && BookletOptionIs(dataMgr, "Divide", "CustomSubsets") &&
         BookletOptionIs(dataMgr, "BookletFinishing", "FoldAndStaple") && IsCountOverLimit(dataMgr);
}

DWORD CCstHandler_BookletCreationUnits::GetFeatureState(const std::string& feature) {
  const DWORD state = CCstHandler_DataOverride::GetFeatureState(feature);
  std::string layout;
  // An unreadable layout keeps the wrapped handler's answer; a readable one other than "Booklet"
  // replaces it.
  if (SUCCEEDED(m_dataMgr->GetOptionString("PageLayout", layout)) && layout != "Booklet") return CST_DIMOUT;
  return state;
}

DWORD CCstHandler_BookletCreationUnitsText::GetFeatureState(const std::string& feature) {
  const DWORD state = CCstHandler_DataOverride::GetFeatureState(feature);
  return BookletOptionIs(*m_dataMgr, "CenterMargin", "Off") ? CST_DIMOUT : state;
}

bool CCstHandler_Divide::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                                const std::string& option, CWhyCstInfo& why) {
  // The wrapped handler goes first: its refusal ends the check, and its action code stands unless
  // the limit is exceeded.
  if (!GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why)) return false;
  if (!IsCustomSubsetsOverMax(*m_dataMgr, feature, option)) return true;
  if (!BookletOptionIs(*m_dataMgr, "PDLKind", "RZL")) {
    // The count is lowered, and the person told so.
    why.SetActionCode(CST_CHANGE);
    return true;
  }
  // The user is asked, shown the settings that call for the change.
  why.SetActionCode(CST_SELECTIONCHANGE);
  std::string sheets;
  // A count that cannot be read as text is listed as an empty cause rather than failing the check.
  if (FAILED(m_dataMgr->GetOptionString(kSheetsPerSubsets, sheets))) sheets.clear();
  why.AddCause(kSheetsPerSubsets, sheets, CST_NORMAL);
  why.AddCause("PageLayout", "Booklet", CST_NORMAL);
  why.AddCause("Divide", "CustomSubsets", CST_NORMAL);
  why.AddCause("BookletFinishing", "FoldAndStaple", CST_NORMAL);
  return true;
}

bool CCstHandler_Divide::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                       const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!SearchFinalSolutions(GetWrappedHandler(), callerValue, callerCode, feature, option, solutions)) return false;
  // This is the same test as in CheckSelectionAndReset, so for the same settings the lowered count
  // is offered exactly when that method sets its own action code.
  if (IsCustomSubsetsOverMax(*m_dataMgr, feature, option)) LowerCountToLimit(*m_dataMgr, solutions);
  return true;
}

bool CCstHandler_BookletFinishing::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode,
                                                          const std::string& feature, const std::string& option,
                                                          CWhyCstInfo& why) {
  if (!GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why)) return false;
  // The count is lowered, and the person told so.
  if (IsFoldAndStapleOverMax(*m_dataMgr, feature, option)) why.SetActionCode(CST_CHANGE);
  return true;
}

bool CCstHandler_BookletFinishing::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                                 const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!SearchFinalSolutions(GetWrappedHandler(), callerValue, callerCode, feature, option, solutions)) return false;
  if (IsFoldAndStapleOverMax(*m_dataMgr, feature, option)) LowerCountToLimit(*m_dataMgr, solutions);
  return true;
}

// Either branch ends the excess: 16 sheets over a limit of 15 stay 16 with the finishing off, or
// become 15 with the finishing kept.
bool KeepBookletSubsetWithinLimit(IDataMgr& dataMgr, HWND owner, const std::string& chosen) {
  if (!IsBookletSubsetOverMax(dataMgr)) return false;
  CFinalSolutionsInfo changes;
  if (chosen == kSheetsPerSubsets) {
    // The count typed last stands: the finishing that cannot take it goes.
    changes.SetSolution("BookletFinishing", "Off");
    changes.SetSolution("FoldingType", "Off");
  } else {
    // A finishing chosen last stands: the count comes down to the limit.
    LowerCountToLimit(dataMgr, changes);
  }
  for (const FeatureOptionPair& pair : changes.GetList()) dataMgr.SetOptionString(pair.feature, pair.option);
  CCstMessage_16(&dataMgr, StringModulesOf(&dataMgr), owner, changes.GetList()).Show();
  return true;
}

LRESULT CEditBox_SheetsPerSubsets::OnKillFocus(CMsgInfo* msg) {
  const LRESULT result = CEditBox_Value::OnKillFocus(msg);
  // The check reads the count from the data manager, not from the box, so it has to follow the
  // base class's handling of the lost focus.
  KeepBookletSubsetWithinLimit(*m_dataMgr, m_dialog, kSheetsPerSubsets);
  return result;
}

namespace {

// Widened before the sign changes, so that the lowest int has a magnitude too. The 64 bits also
// carry the products below: 50 * 1000 * 254000 is already beyond 32 bits.
int64_t MarginMagnitude(int value) { return value < 0 ? -static_cast<int64_t>(value) : value; }

}  // namespace

int CSpinEditBox_CenterMarginWidth::ToModel(int display) {
  switch (GetUnits()) {
    case kUnitsInch: {
      // Hundredths of an inch to thousandths of a millimetre, kept as a
      // whole millimetre.
      const int64_t thousandths = MarginMagnitude(display) * 1000 * 254000 / 1000000;
      // 50 hundredths of an inch give 12700 thousandths of a millimetre, rounded to 13 mm and
      // returned as 130 tenths.
      return static_cast<int>((thousandths + 500) / 1000 * 10);
    }
    case kUnitsPoint:
      return CSpinEditBox_Decimal::ToModel(display);
    default:
      return display;
  }
}

int CSpinEditBox_CenterMarginWidth::ToDisplay(int model) {
  switch (GetUnits()) {
    case kUnitsInch: {
      const int64_t inches = MarginMagnitude(model) * 100 * 1000000 / 254000;
      // A margin at either end of its range is cut, so that its inch value
      // never shows beyond the range.
      const bool inside = model > GetMinValue() && model < GetMaxValue();
      // A model value of 130 gives 51181 hundred-thousandths of an inch, rounded to 5 tenths and
      // returned as 50. A maximum of 500 gives 196850, cut to 19 tenths and returned as 190.
      return static_cast<int>((inside ? (inches + 5000) / 10000 : inches / 10000) * 10);
    }
    case kUnitsPoint:
      return CSpinEditBox_Decimal::ToDisplay(model);
    default:
      return model;
  }
}

}  // namespace Otpf
