/*
 * Turns the children of one array node into constraints and works out what they mean under the
 * current settings, which are read through the view. Each query first picks its candidates by
 * trigger kind, action code or feature, then lets AreConditionsMet test the rest of the array
 * against those settings. States go into the caller's collections, while Evaluate adds causes and
 * targets to one object that the caller can pass through several arrays.
 */
#include "pf/constraint/ConstraintsArray.h"

#include <list>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/Constraint.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/description/DXDAccess.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/CstDMM.h"
#include "pf/model/MacroSwitchMap.h"
#include "pf/model/Target.h"

namespace Otpf {

namespace {

constexpr char kConstraintKeyword[] = "*Constraint:";

// A trigger that is a condition for the other constraints of its array: one
// with an expression that is not passive (":").
bool IsCondition(const CConstraint& constraint) {
  const DWORD kind = constraint.GetTriggerKind();
  return kind != kTriggerStateOnly && kind != TARGET_PASSIVE_OPTION;
}

}  // namespace

CConstraintsArray::CConstraintsArray(CDXDAccess* access, CCstDMM* view, const DxdNodeRef& node)
    : m_access(access), m_view(view) {
  // A virtual call made during construction runs this class's Load, so an override in a subclass
  // has no part in it.
  Load(node);
}

CConstraintsArray::~CConstraintsArray() = default;

bool CConstraintsArray::Load(const DxdNodeRef& node) {
  if (m_access == nullptr) return true;
  std::list<DxdNodeRef> children;
  m_access->EnumNodesToList(&node, kConstraintKeyword, children);
  for (const DxdNodeRef& child : children) {
    auto constraint = std::make_unique<CConstraint>(m_access, m_view);
    constraint->Parse(child);
    // A statement of fewer than three parts says nothing: it is left out,
    // and the others load.
    if (constraint->IsParsed()) m_constraints.push_back(std::move(constraint));
  }
  return true;
}

bool CConstraintsArray::AreConditionsMet(const CConstraint& constraint) {
  for (const std::unique_ptr<CConstraint>& other : m_constraints) {
    // The constraint asked about is left out because its own trigger is the caller's to test, or
    // to ignore, as CollectOptionStates does.
    if (other.get() == &constraint || !IsCondition(*other)) continue;
    const std::string& feature = other->GetFeature();
    bool read = false;
    bool met = false;
    if (other->GetTriggerKind() == TARGET_STRING) {
      WString text;
      read = SUCCEEDED(m_view->GetCurrentOptionW(feature, text));
      met = read && other->IsTriggeredByValue(feature, WideToUtf8(text));
    } else {
      std::string option;
      read = SUCCEEDED(m_view->GetCurrentOption(feature, option));
      met = read && other->IsTriggeredBy(feature, option);
    }
    // A feature the device model lacks is no condition at all.
    if (!read && !m_view->HasFeature(feature)) continue;
    // A failed read of a feature the model does have also ends here, so an unreadable setting
    // blocks the constraint.
    if (!met) return false;
  }
  return true;
}

bool CConstraintsArray::CollectFeatureStates(ULONG_PTR, DWORD, CCstFeaturesInfo& states) {
  for (const std::unique_ptr<CConstraint>& constraint : m_constraints) {
    // With a state-only constraint on A beside conditions B=1 and C=2, the state of A is added
    // only while both hold.
    if (constraint->GetTriggerKind() == kTriggerStateOnly && AreConditionsMet(*constraint)) {
      states.AddFeature(constraint->GetFeature(), constraint->GetActionCode());
    }
  }
  return true;
}

bool CConstraintsArray::CollectOptionStates(ULONG_PTR, DWORD, const std::string& feature, CCstOptionsInfo& states) {
  for (const std::unique_ptr<CConstraint>& constraint : m_constraints) {
    // The current option of the feature is not compared with this trigger: only the other
    // conditions must hold already.
    if (constraint->GetActionCode() == CST_NORMAL || !IsCondition(*constraint) ||
        constraint->GetFeature() != feature || !AreConditionsMet(*constraint)) {
      continue;
    }
    constraint->CollectOptionStates(states);
  }
  return true;
}

bool CConstraintsArray::Evaluate(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                                 CWhyCstInfo& why) {
  for (const std::unique_ptr<CConstraint>& constraint : m_constraints) {
    // Emptied before each constraint, so that CollectSwitchValues below does not meet entries left
    // by the previous one.
    if (CMacroSwitchMap* map = m_view->GetSwitchMap()) map->Clear();
    if (constraint->GetActionCode() == CST_NORMAL || !constraint->IsTriggeredBy(feature, option) ||
        !AreConditionsMet(*constraint)) {
      continue;
    }
    for (const std::unique_ptr<CConstraint>& other : m_constraints) {
      if (other != constraint && IsCondition(*other)) other->AddTriggerAsCause(why);
    }
    constraint->RecordTargets(why);
    if (m_view->GetSwitchMap() != nullptr) CollectSwitchValues(why);
  }
  return true;
}

bool CConstraintsArray::CollectSwitchValues(CWhyCstInfo& why) {
  for (const std::unique_ptr<CConstraint>& constraint : m_constraints) {
    if (constraint->GetTriggerKind() != TARGET_PASSIVE_OPTION) constraint->CollectSwitchValues(why);
  }
  return true;
}

bool CConstraintsArray::IsUnconditionalHide() {
  // The size test comes first because front() on an empty array is undefined; a second constraint
  // of any kind rules the array out.
  return m_constraints.size() == 1 && m_constraints.front()->GetActionCode() == CST_HIDE &&
         m_constraints.front()->GetTriggerKind() == kTriggerStateOnly;
}

}  // namespace Otpf
