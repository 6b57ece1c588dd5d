#pragma once
// The constraint handler's interface: the engine's single entry point for
// the questions of the user interface and the device model (which features
// and options are constrained, what choosing an option sets off) and for
// the search of setting changes that make a selection consistent.
//
// The two leading caller values of the checks (a pointer-sized value and a
// 32-bit code) are carried through to the arrays, nested calls and
// overriding handlers unread; the engine's own calls pass 0 and 0.

#include <string>
#include <vector>

#include <windows.h>

namespace Otpf {

class CCstDMM;
class CCstFeaturesInfo;
class CCstOptionsInfo;
class CConstraintAction;
class CFinalSolutionsInfo;
class CWhyCstInfo;

class ICstHandler {
 public:
  virtual ~ICstHandler() = default;

  // Adds every feature's state code; true.
  virtual bool CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) = 0;
  // The features that are hidden whatever the settings (a cache of the
  // handler's); true.
  virtual bool GetHiddenFeatures(CCstFeaturesInfo*& hidden) = 0;
  // Adds the action code of each option of the feature; true.
  virtual bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   CCstOptionsInfo& states) = 0;
  virtual bool CheckSelection(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why, bool clear) = 0;
  // As CheckSelectionAndReset, with the switch values of the macros met.
  virtual bool CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                           const std::string& option, CWhyCstInfo& why) = 0;
  // Tests choosing the option and puts the settings back afterwards; the
  // why record gets the strongest action code and the causes.
  virtual bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why) = 0;
  // The (feature, option) changes that resolve choosing the option; true
  // when a solution was found.
  virtual bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                             const std::string& option, CFinalSolutionsInfo& solutions) = 0;
  // Recomputes the cached state code of every feature; true.
  virtual bool UpdateFeatureStates() = 0;
  // The cached state code of the feature, 0 when not listed.
  virtual DWORD GetFeatureState(const std::string& feature) = 0;
  // Appends the values of a macro call ("@CM_..."), read in the context of
  // the feature (or none); true when it resolved.
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& results) = 0;
  // Checks the selection into `why` and makes the action for its code,
  // owned by the caller; null when no action applies.
  virtual CConstraintAction* CreateAction(const std::string& feature, const std::string& option,
                                          CWhyCstInfo& why) = 0;
  virtual CCstDMM* GetDeviceModelView() = 0;
  // False for the codes that forbid a selection (NOTALLOW, DIMOUT, HIDE).
  virtual bool IsSelectableAction(DWORD code) = 0;
};

}  // namespace Otpf
