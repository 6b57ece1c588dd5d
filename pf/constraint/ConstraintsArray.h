#pragma once
// One "*ConstraintsArray:" or "*ForcedConstraintsArray:" entry: its
// constraints joined by AND. A constraint takes effect only while every other
// constraint of the array that has an active trigger is satisfied by the
// current settings; a condition on a feature the device model lacks is
// ignored.
//
// The two leading caller values of the operations are carried for the
// handler's overriding subclasses; the array never reads them.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/description/DeviceDescription.h"

namespace Otpf {

class CCstDMM;
class CCstFeaturesInfo;
class CCstOptionsInfo;
class CConstraint;
class CDXDAccess;
class CWhyCstInfo;

class CConstraintsArray {
 public:
  // Reads the "*Constraint:" children of the array's node.
  CConstraintsArray(CDXDAccess* access, CCstDMM* view, const DxdNodeRef& node);
  virtual ~CConstraintsArray();
  CConstraintsArray(const CConstraintsArray&) = delete;
  CConstraintsArray& operator=(const CConstraintsArray&) = delete;

  // The state of each feature named by a trigger without expression.
  virtual bool CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states);
  virtual bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   CCstOptionsInfo& states);
  // What choosing the option sets off: causes, targets, code and text.
  virtual bool Evaluate(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                        const std::string& option, CWhyCstInfo& why);
  // A single HIDE constraint without trigger expression.
  virtual bool IsUnconditionalHide();
  virtual bool Load(const DxdNodeRef& node);
  virtual bool AreConditionsMet(const CConstraint& constraint);
  virtual bool CollectSwitchValues(CWhyCstInfo& why);

  const std::vector<std::unique_ptr<CConstraint>>& GetConstraints() const { return m_constraints; }

 private:
  CDXDAccess* m_access;
  CCstDMM* m_view;
  std::vector<std::unique_ptr<CConstraint>> m_constraints;
};

}  // namespace Otpf
