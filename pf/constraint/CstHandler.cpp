/*
 * Answers from a description's constraints which features and options are restricted, what a
 * choice sets off and which further changes settle it. CCstHandler keeps ordinary and forced
 * arrays apart and evaluates both through one view with an overlay of hypothetical options. A
 * check puts the option in the overlay, runs the arrays and puts the old one back; a search leaves
 * accepted options there for its later steps. Init makes the access and the view that the queries
 * need, and Create runs it. CCstHandler_Override forwards to the wrapped handler, except for
 * solution searches and actions.
 */
#include "pf/constraint/CstHandler.h"

#include <list>

#include "pf/constraint/ConstraintAction.h"
#include "pf/constraint/ConstraintsArray.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SolutionSearch.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/description/DXDAccess.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/CstDMM.h"
#include "pf/model/MacroSwitchMap.h"
#include "pf/model/Target.h"

namespace Otpf {

namespace {

constexpr char kConstraintsArray[] = "*ConstraintsArray:";
constexpr char kForcedConstraintsArray[] = "*ForcedConstraintsArray:";

// The action of a checked selection: the check runs through the handler's
// own CheckSelectionAndReset, so an overriding handler decides the code.
CConstraintAction* CheckAndCreateAction(ICstHandler& handler, const std::string& feature, const std::string& option,
                                        CWhyCstInfo& why) {
  handler.CheckSelectionAndReset(0, 0, feature, option, why);
  // Ownership passes to the caller as a raw pointer.
  return CConstraintAction::Create(why.GetActionCode()).release();
}

}  // namespace

// The handler ---------------------------------------------------------------------------------------------

std::unique_ptr<CCstHandler> CCstHandler::Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager) {
  if (description == nullptr) return nullptr;
  std::unique_ptr<CCstHandler> handler(new CCstHandler(description));
  handler->Init(manager);
  return handler;
}

CCstHandler::CCstHandler(CDeviceDescription_PlugIn* description) : m_description(description) {}

CCstHandler::~CCstHandler() = default;

bool CCstHandler::Init(IDeviceModelMgr* manager) {
  // The access and the view come first because each array is built with raw pointers to both.
  m_access = std::make_unique<CDXDAccess>(m_description);
  m_view = std::make_unique<CCstDMM>(manager);
  LoadConstraintArrays();
  LoadForcedConstraintArrays();
  return true;
}

void CCstHandler::LoadArrays(const char* keyword, ArrayList& arrays, bool unconditionalHideOnly) {
  std::list<DxdNodeRef> nodes;
  m_access->EnumNodesToList(nullptr, keyword, nodes);
  for (const DxdNodeRef& node : nodes) {
    auto array = std::make_unique<CConstraintsArray>(m_access.get(), m_view.get(), node);
    if (!unconditionalHideOnly || array->IsUnconditionalHide()) arrays.push_back(std::move(array));
  }
}

bool CCstHandler::LoadConstraintArrays() {
  LoadArrays(kConstraintsArray, m_arrays, false);
  return true;
}

bool CCstHandler::LoadUnconditionalHideArrays() {
  // Reads the same keyword as the ordinary arrays, but into a second list of separate objects, so
  // the filter leaves m_arrays untouched.
  LoadArrays(kConstraintsArray, m_hideArrays, true);
  return true;
}

bool CCstHandler::LoadForcedConstraintArrays() {
  LoadArrays(kForcedConstraintsArray, m_forcedArrays, false);
  return true;
}

// The loaded arrays point to the view and not to the manager, so they follow the new model without
// being loaded again.
void CCstHandler::RebindDeviceModel(IDeviceModelMgr* manager) { m_view->RebindDeviceModel(manager); }

bool CCstHandler::CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) {
  for (const auto& array : m_arrays) array->CollectFeatureStates(callerValue, callerCode, states);
  CCstFeaturesInfo forced;
  for (const auto& array : m_forcedArrays) array->CollectFeatureStates(callerValue, callerCode, forced);
  states.Merge(forced);
  return true;
}

bool CCstHandler::GetHiddenFeatures(CCstFeaturesInfo*& hidden) {
  // The result can be kept even across RebindDeviceModel: an array in m_hideArrays holds a single
  // constraint, so no other condition ties it to the current settings.
  if (!m_hiddenComputed) {
    LoadUnconditionalHideArrays();
    for (const auto& array : m_hideArrays) array->CollectFeatureStates(0, 0, m_hiddenFeatures);
    m_hiddenComputed = true;
  }
  // The caller gets a pointer to the handler's own member, which must not be deleted or used after
  // the handler is gone.
  hidden = &m_hiddenFeatures;
  return true;
}

bool CCstHandler::CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                      CCstOptionsInfo& states) {
  for (const auto& array : m_arrays) array->CollectOptionStates(callerValue, callerCode, feature, states);
  CCstOptionsInfo forced;
  for (const auto& array : m_forcedArrays) array->CollectOptionStates(callerValue, callerCode, feature, forced);
  states.Merge(forced);
  return true;
}

bool CCstHandler::EvaluateConstraints(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why, bool forced, bool clear) {
  std::string previous;
  const bool read = SUCCEEDED(m_view->GetCurrentOption(feature, previous));
  // While the arrays run, the candidate reads as the current option. With A at 1 and a trial of 2,
  // conditions on A are tested against 2, and 1 goes into the overlay afterwards.
  m_view->SetOverlayOption(feature, option);
  for (const auto& array : forced ? m_forcedArrays : m_arrays) {
    array->Evaluate(callerValue, callerCode, feature, option, why);
  }
  // An empty option put back for a feature that could not be read would
  // read as a real one afterwards: such a feature leaves the overlay.
  if (read) {
    m_view->SetOverlayOption(feature, previous);
  } else {
    m_view->RemoveOverlayOption(feature);
  }
  // This drops the whole overlay, not just this feature, so a search in progress passes false to
  // keep its earlier choices.
  if (clear) m_view->ClearOverlay();
  return true;
}

bool CCstHandler::CheckSelection(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                 const std::string& option, CWhyCstInfo& why, bool clear) {
  EvaluateConstraints(callerValue, callerCode, feature, option, why, true, clear);
  // A forced result other than CST_NORMAL is final; the ordinary arrays are then not asked and add
  // nothing to why.
  if (why.GetActionCode() != CST_NORMAL) return true;
  return EvaluateConstraints(callerValue, callerCode, feature, option, why, false, clear);
}

bool CCstHandler::CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                              const std::string& option, CWhyCstInfo& why) {
  CMacroSwitchMap map;
  // The map in the view is what makes Evaluate collect switch values. It lives in this stack
  // frame, so the view must let go of it before the return.
  m_view->SetSwitchMap(&map);
  EvaluateConstraints(callerValue, callerCode, feature, option, why, true, true);
  EvaluateConstraints(callerValue, callerCode, feature, option, why, false, true);
  m_view->SetSwitchMap(nullptr);
  return true;
}

bool CCstHandler::SearchSolutionsRecursive(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                           const std::string& option, bool forced, int depth) {
  // Bounds chains of changes that do not come to rest; going past the limit fails the search.
  if (depth > kMaxSearchDepth) return false;
  std::string current;
  // A target already in force ends its branch. At depth 0 the test is skipped, so an option is
  // evaluated even if it is current, which the forced pass of FindSolutions relies on.
  if (depth > 0 && SUCCEEDED(m_view->GetCurrentOption(feature, current)) && current == option) return true;
  CWhyCstInfo why;
  EvaluateConstraints(callerValue, callerCode, feature, option, why, forced, false);
  const DWORD code = why.GetActionCode();
  if (!IsSelectableAction(code)) return false;
  // Set before the targets are followed, so they are judged with this choice in place. If A=1
  // changes B to 2 and B=2 changes A to 1, depth 0 sets A, depth 1 sets B, and depth 2 finds A=1
  // current and returns true.
  m_view->SetOverlayOption(feature, option);
  if (IsChangeAction(code)) {
    for (const WhyCstEntry& target : why.GetTargets()) {
      if (!SearchSolutionsRecursive(callerValue, callerCode, target.name, target.value, forced, depth + 1)) {
        return false;
      }
    }
  }
  return true;
}

bool CCstHandler::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                const std::string& option, CFinalSolutionsInfo& solutions) {
  const auto copyOverlay = [&] {
    for (const auto& [f, o] : m_view->GetOverlay()) solutions.SetSolution(f, o);
    // A search can succeed and still have moved the requested feature to another option at a
    // deeper level, so the pair is looked up.
    return solutions.Contains(feature, option);
  };
  m_view->ClearOverlay();
  bool found = SearchSolutionsRecursive(callerValue, callerCode, feature, option, false, 0) && copyOverlay();
  if (found) {
    // The forced arrays have the last word on every change of the solution.
    m_view->RemoveOverlayOption(feature);
    const CFinalSolutionsInfo::PairList pairs = solutions.GetList();
    for (const FeatureOptionPair& pair : pairs) {
      // The result is not tested, so one refused change does not keep the others from passing
      // through the forced arrays.
      SearchSolutionsRecursive(callerValue, callerCode, pair.feature, pair.option, true, 0);
    }
    found = copyOverlay();
  }
  m_view->ClearOverlay();
  return found;
}

bool CCstHandler::UpdateFeatureStates() {
  // The states are a snapshot for GetFeatureState; a later change of settings shows there only
  // after another call.
  m_featureStates.Clear();
  return CollectFeatureStates(0, 0, m_featureStates);
}

DWORD CCstHandler::GetFeatureState(const std::string& feature) {
  for (const CstFeatureEntry& entry : m_featureStates.GetList()) {
    if (entry.feature == feature) return entry.code;
  }
  return CST_NORMAL;
}

bool CCstHandler::EvaluateMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& results) {
  const std::unique_ptr<CTarget> target = CTarget::Create(feature, macro, m_access.get(), m_view.get());
  auto* call = dynamic_cast<CTarget_Macro*>(target.get());
  OptionList options;
  // The cast gives null when the text did not become a macro target. On failure results stays as
  // it was; on success the options are appended.
  if (call == nullptr || !call->Evaluate(options)) return false;
  results.insert(results.end(), options.begin(), options.end());
  return true;
}

CConstraintAction* CCstHandler::CreateAction(const std::string& feature, const std::string& option,
                                             CWhyCstInfo& why) {
  return CheckAndCreateAction(*this, feature, option, why);
}

bool CCstHandler::IsSelectableAction(DWORD code) {
  return code != CST_NOTALLOW && code != CST_DIMOUT && code != CST_HIDE;
}

// Depends on the numeric order of the action codes: a code placed between these bounds counts as a
// change, and the search then follows its targets.
bool CCstHandler::IsChangeAction(DWORD code) { return code >= CST_SILENTCHANGE && code <= CST_SELECTION; }

// The decorator ----------------------------------------------------------------------------------------------

CCstHandler_Override::~CCstHandler_Override() = default;

bool CCstHandler_Override::CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) {
  return m_wrapped->CollectFeatureStates(callerValue, callerCode, states);
}

bool CCstHandler_Override::GetHiddenFeatures(CCstFeaturesInfo*& hidden) {
  return m_wrapped->GetHiddenFeatures(hidden);
}

bool CCstHandler_Override::CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                               CCstOptionsInfo& states) {
  return m_wrapped->CollectOptionStates(callerValue, callerCode, feature, states);
}

bool CCstHandler_Override::CheckSelection(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                          const std::string& option, CWhyCstInfo& why, bool clear) {
  return m_wrapped->CheckSelection(callerValue, callerCode, feature, option, why, clear);
}

bool CCstHandler_Override::CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode,
                                                       const std::string& feature, const std::string& option,
                                                       CWhyCstInfo& why) {
  return m_wrapped->CheckSelectionWithSwitchMap(callerValue, callerCode, feature, option, why);
}

bool CCstHandler_Override::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                         const std::string& option, CFinalSolutionsInfo& solutions) {
  return SearchFinalSolutions(m_wrapped, callerValue, callerCode, feature, option, solutions);
}

bool CCstHandler_Override::UpdateFeatureStates() { return m_wrapped->UpdateFeatureStates(); }

DWORD CCstHandler_Override::GetFeatureState(const std::string& feature) { return m_wrapped->GetFeatureState(feature); }

bool CCstHandler_Override::EvaluateMacro(const std::string& macro, const std::string& feature,
                                         std::vector<std::string>& results) {
  return m_wrapped->EvaluateMacro(macro, feature, results);
}

CConstraintAction* CCstHandler_Override::CreateAction(const std::string& feature, const std::string& option,
                                                      CWhyCstInfo& why) {
  // Passes this object and not m_wrapped, since forwarding would run the wrapped handler's check
  // and bypass one overridden here.
  return CheckAndCreateAction(*this, feature, option, why);
}

// Decorator and wrapped handler share one view, so an overlay set through either is seen by both.
CCstDMM* CCstHandler_Override::GetDeviceModelView() { return m_wrapped->GetDeviceModelView(); }

bool CCstHandler_Override::IsSelectableAction(DWORD code) { return m_wrapped->IsSelectableAction(code); }

}  // namespace Otpf
