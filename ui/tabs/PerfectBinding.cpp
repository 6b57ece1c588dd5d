/*
 * Keeps the perfect-binding settings consistent while the user edits them, with the data manager
 * as the state shared by the tab, the page and the controls. A choice in the check box or in a
 * cut-method combo box passes through a handler that wraps the data manager's constraint handler
 * and adjusts its answer or its solutions. The finishing-size fields compare their number with the
 * stored one and switch to a custom size when it changes. The page resets unusable papers before
 * its controls are initialised, and refuses OK while a paper is marked.
 */
#include "ui/tabs/PerfectBinding.h"

#include <algorithm>
#include <new>
#include <vector>

#include <commctrl.h>
#include "pf/constraint/CstMessage.h"
#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "pf/devmode/SettleOnSave.h"
#include "pf/model/DataQueries.h"
#include "pf/model/PaperGeometry.h"
#include "ui/display/DecimalText.h"
#include "ui/display/DspInfo.h"
#include "ui/display/ToolTip.h"
#include "ui/display/DisplayServices.h"
#include "ui/display/DspBasic.h"
#include "ui/controls/TabHelpers.h"

namespace Otpf {
namespace {

// A setting that cannot be read counts as 0. If neither side can be read, OnApply compares 0 with
// 0 and swaps nothing.
int NumberOrZero(IDataMgr* dataMgr, const char* feature) {
  LONG value = 0;
  if (FAILED(GetOptionInt(*dataMgr, feature, value))) value = 0;
  return static_cast<int>(value);
}

void RecordCenterPaper(IDataMgr* dataMgr, const std::string& paper) {
  dataMgr->SetOptionString("CenterPaperSize", paper);
}

}  // namespace

// The tab --------------------------------------------------------------------------------------------

INT_PTR CTabPerfectBinding::OnSetActive(CMsgInfo* msg) {
  if (!m_activatedBefore) {
    // Set before the tests, so the one attempt is spent even when the language or an empty list
    // skips the work.
    m_activatedBefore = true;
    DWORD size = 0;
    // With a null buffer only the size matters, so the call's result is dropped and the comma
    // expression goes on to test the size. It starts at 0, so a call that writes nothing counts as
    // no special pages. For "RZL" the size is not even asked.
    if (OptionOrEmpty(m_dataMgr, "PDLKind") != "RZL" &&
        (m_dataMgr->GetBinaryValue("SpecialPagesSummary", nullptr, &size), size > 0)) {
      // The job has special pages: their conflict flags are made current
      // before the binding settings are shown with them.
      const DisplayServices services = GetDisplayServices();
      // Both callbacks are optional, and an unset one does not hold back the other.
      if (services.refreshSpecialPages) services.refreshSpecialPages(*m_dataMgr, m_info);
      if (services.evaluateSpecialPages) services.evaluateSpecialPages(*m_dataMgr, m_info);
    }
  }
  return CDspTab::OnSetActive(msg);
}

// The body-finishing page ----------------------------------------------------------------------------

INT_PTR CDlgBodyFinishingSettings::OnInitDialog(CMsgInfo* msg) {
  // The record and the reset are both written before the base class initialises the page, so that
  // its controls start from the new values.
  RecordCenterPaper(m_dataMgr, "BodyPaperSize");
  if (ArePerfectBindingSizesUnusable(m_dataMgr)) ResetPerfectBindingTab(m_dataMgr);
  return CDspPropPage::OnInitDialog(msg);
}

INT_PTR CDlgBodyFinishingSettings::OnApply(CMsgInfo* msg) {
  // A marked paper refuses the apply. The explanation needs the string modules, but without them
  // the page still stays open.
  if (FindMarkedPerfectBindingSize(m_dataMgr) != nullptr) {
    const WString modules = StringModulesOf(m_dataMgr);
    if (!modules.empty()) CCstMessage_117(m_dataMgr, modules, m_window).Show();
    // A dialog procedure answers a notification through DWLP_MSGRESULT, and the TRUE below tells
    // the dialog manager that this answer counts.
    SetWindowLongPtrW(m_window, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
    return TRUE;
  }
  const int length = NumberOrZero(m_dataMgr, "FinishingSizeLength");
  const int width = NumberOrZero(m_dataMgr, "FinishingSizeWidth");
  // 2100 long and 2970 wide is stored as 2970 long and 2100 wide. Equal sides fail the strict test
  // and are left alone.
  if (width > length) {
    // The stored length is never the shorter side.
    SetOptionInt(*m_dataMgr, "FinishingSizeLength", width);
    // Uses the local copy read before the swap, because the stored length already holds the old
    // width.
    SetOptionInt(*m_dataMgr, "FinishingSizeWidth", length);
    // The fields show the stored numbers before the page's check, which
    // would otherwise store their old texts again.
    OnUpdate(msg);
  }
  return CDspPropPage::OnApply(msg);
}

// The enable check box -------------------------------------------------------------------------------

namespace {

struct DuplexCause {
  const char* feature;
  const char* option;
};
// The order of the rows is free, but their number is the number of causes a record must have, so a
// new row is one more required cause.
constexpr DuplexCause kDuplexConflict[] = {{"PDLKind", "RZL"}, {"Duplex", "None"}, {"DuplexOption", "True"}};

}  // namespace

bool IsPerfectBindingDuplexConflict(const CWhyCstInfo& why) {
  if (why.GetActionCode() != CST_SELECTIONCHANGE) return false;
  const CWhyCstInfo::EntryList& causes = why.GetCauses();
  if (causes.size() != std::size(kDuplexConflict)) return false;
  // The count alone would let a repeated cause through: "PDLKind" "RZL" once and "Duplex" "None"
  // twice are three matching causes, but the flag of "DuplexOption" stays false.
  bool seen[std::size(kDuplexConflict)] = {};
  for (const WhyCstEntry& cause : causes) {
    const auto* match = std::find_if(std::begin(kDuplexConflict), std::end(kDuplexConflict), [&](const DuplexCause& c) {
      return cause.name == c.feature && cause.value == c.option;
    });
    if (match == std::end(kDuplexConflict)) return false;
    seen[match - std::begin(kDuplexConflict)] = true;
  }
  return std::all_of(std::begin(seen), std::end(seen), [](bool s) { return s; });
}

CCstHandler_EnablePerfectBinding::~CCstHandler_EnablePerfectBinding() = default;

// The wrapped handler decides first and fills the why record, and its answer is returned
// unchanged. Only the text is replaced, and it must equal the name that
// CCstMessageCreator_EnablePerfectBinding::CreateForAction tests for.
bool CCstHandler_EnablePerfectBinding::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode,
                                                              const std::string& feature, const std::string& option,
                                                              CWhyCstInfo& why) {
  const bool conflict = GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why);
  if (conflict && IsPerfectBindingDuplexConflict(why)) why.SetText("WARNING_118");
  return conflict;
}

CCstMessageCreator_EnablePerfectBinding::~CCstMessageCreator_EnablePerfectBinding() = default;

// The caller owns the message. When memory runs out the result for "WARNING_118" is null, since
// the allocation does not throw.
CCstMessage* CCstMessageCreator_EnablePerfectBinding::CreateForAction(DWORD code, const std::string& name) {
  if (name == "WARNING_118")
    return new (std::nothrow) CCstMessage_118(GetDataMgr(), GetStringModules(), GetOwnerWindow(), kCstStyleYesNo);
  return CCstMessageCreator::CreateForAction(code, name);
}

CCheckBox_PerfectBinding::~CCheckBox_PerfectBinding() {
  // The value holder asks the handler to the end: it goes first.
  SetInfo(nullptr);
}

bool CCheckBox_PerfectBinding::Create(CToolTip* toolTip) {
  // A second call must not replace the handler, because the existing value holder still points to
  // it.
  if (GetInfo() != nullptr) return true;
  m_handler = std::make_unique<CCstHandler_EnablePerfectBinding>(m_dataMgr->GetConstraintHandler());
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  if (toolTip != nullptr && m_window != nullptr) toolTip->AddToolWndCallback(m_window);
  if (!IsAvailable()) {
    SetState(kCtrlStateHidden, nullptr);
    return false;
  }
  return true;
}

LRESULT CCheckBox_PerfectBinding::OnCommand(CMsgInfo* msg) {
  CCstMessageCreator_EnablePerfectBinding creator(m_dataMgr, StringModulesOf(m_dataMgr), m_dialog);
  return SelectCheckedOption(creator, msg);
}

// The cut method -------------------------------------------------------------------------------------

CCstHandler_CutMethod::~CCstHandler_CutMethod() = default;

// Compares with the option stored at the moment of the call, so it has to be asked before the new
// choice is stored. With "FACE" stored, "OFF" is a change and "FACE" is not.
bool CCstHandler_CutMethod::IsCutMethodChange(const std::string& feature, const std::string& option) {
  return feature == "CutMethod" && option != OptionOrEmpty(m_dataMgr, "CutMethod");
}

bool CCstHandler_CutMethod::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                                   const std::string& option, CWhyCstInfo& why) {
  const bool conflict = GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why);
  // Another cut method always goes through the solution search, even when
  // no constraint objects, so that the shift adjustments are reset with it.
  if (!IsCutMethodChange(feature, option)) return conflict;
  // The code is only ever raised, so a stronger one from the wrapped handler is kept.
  if (why.GetActionCode() < CST_SILENTCHANGE) why.SetActionCode(CST_SILENTCHANGE);
  return true;
}

bool CCstHandler_CutMethod::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                          const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::FindSolutions(callerValue, callerCode, feature, option, solutions)) return false;
  // The change may be the choice itself or a consequence, such as a paper whose solutions include
  // another "CutMethod". The list is read to its end before the defaults are added to it.
  bool changes = IsCutMethodChange(feature, option);
  for (const FeatureOptionPair& pair : solutions.GetList())
    if (!changes && IsCutMethodChange(pair.feature, pair.option)) changes = true;
  if (!changes) return true;
  for (const char* shift : kPerfectBindingShiftFeatures) {
    std::vector<std::string> defaults;
    // A shift without a readable default is left out, and the remaining ones are still added.
    if (SUCCEEDED(m_dataMgr->GetFeatureAttributeValues(shift, "DefaultOption", defaults)) && !defaults.empty())
      solutions.SetSolution(shift, defaults.front());
  }
  return true;
}

// Releases the value holder while m_handler is alive, since a derived class's members are
// destroyed before its base class.
CComboBox_CutMethod::~CComboBox_CutMethod() { SetInfo(nullptr); }

bool CComboBox_CutMethod::Create(CToolTip* toolTip) {
  if (GetInfo() != nullptr) return true;
  if (!CComboBox::Create(toolTip)) return false;
  m_handler = std::make_unique<CCstHandler_CutMethod>(m_dataMgr->GetConstraintHandler(), m_dataMgr);
  SetInfo(CDspInfo::Create(m_dataMgr, LayoutFeature(), m_handler.get()));
  return true;
}

LRESULT CComboBox_PerfectBindingPaperSize::OnSelChange(CMsgInfo* msg) {
  // Recorded before the base class handles the choice, so that constraints reading
  // "CenterPaperSize" already find this paper.
  RecordCenterPaper(m_dataMgr, GetFeatureName());
  return CComboBox::OnSelChange(msg);
}

// The length fields ----------------------------------------------------------------------------------

int CSpinEditBox_PerfectBinding::GetUnits() {
  return OptionOrEmpty(m_dataMgr, "PerfectBindingUnits") == "Inches" ? kUnitsInch : kUnitsMillimetre;
}

int CSpinEditBox_FinishingSize::StoredValue() {
  LONG value = 0;
  if (FAILED(GetOptionInt(*m_dataMgr, GetFeatureName(), value))) value = 0;
  return static_cast<int>(value);
}

void CSpinEditBox_FinishingSize::SwitchToCustomSize() {
  if (OptionOrEmpty(m_dataMgr, "FinishingSize") != "SpecifySize")
    m_dataMgr->SetOptionString("FinishingSize", "SpecifySize");
  RecordCenterPaper(m_dataMgr, "FinishingSize");
}

// Compares texts, not numbers, so that display rounding is no change: 2100 tenths show as "8.27"
// inches, which would convert back to 2100.58. Blanks around the text are ignored, and an invalid
// text is left to the base class.
LRESULT CSpinEditBox_FinishingSize::OnKillFocus(CMsgInfo* msg) {
  WString text = GetEditText();
  if (!IsValueInvalid(text)) {
    const size_t first = text.find_first_not_of(u' ');
    const size_t last = text.find_last_not_of(u' ');
    const WString trimmed = first == WString::npos ? WString() : text.substr(first, last - first + 1);
    WString stored;
    FormatValue(ToDisplay(StoredValue()), stored);
    if (trimmed != stored) SwitchToCustomSize();
  }
  return CSpinEditBox_PerfectBinding::OnKillFocus(msg);
}

LRESULT CSpinEditBox_FinishingSize::OnDeltaPos(CMsgInfo* msg) {
  // The base class stores the step itself, so only a comparison around it shows whether the number
  // moved. The result 1 keeps the up-down control from applying the step as well.
  const int before = StoredValue();
  CSpinEditBox_PerfectBinding::OnDeltaPos(msg);
  if (StoredValue() != before) SwitchToCustomSize();
  return 1;
}

LRESULT CSpinEditBox_FinishingSizeLength::Update() {
  // Runs before the base class shows the number, so that a fixed finishing size is already stored.
  // The flag picks the length here and the width in the sibling class.
  FollowFinishingSize(*m_dataMgr, true);
  return CSpinEditBox_FinishingSize::Update();
}

LRESULT CSpinEditBox_FinishingSizeWidth::Update() {
  FollowFinishingSize(*m_dataMgr, false);
  return CSpinEditBox_FinishingSize::Update();
}

}  // namespace Otpf
