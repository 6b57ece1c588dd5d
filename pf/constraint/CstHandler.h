#pragma once
// The constraint handler's interface: the engine's single entry point for
// the questions of the user interface and the device model (which features
// and options are constrained, what choosing an option sets off) and for
// the search of setting changes that make a selection consistent.
//
// The two leading caller values of the checks (a pointer-sized value and a
// 32-bit code) are carried through to the arrays, nested calls and
// overriding handlers unread; the engine's own calls pass 0 and 0.

#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/constraint/CstStateInfo.h"

namespace Otpf {

class CCstDMM;
class CConstraintsArray;
class CDXDAccess;
class CDeviceDescription_PlugIn;
class IDeviceModelMgr;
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
  // why record gets the strongest action code and the causes. The object's
  // own CheckSelection with the overlay cleared at the end.
  virtual bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why) {
    return CheckSelection(callerValue, callerCode, feature, option, why, true);
  }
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
  // Checks the selection into `why` with the object's own
  // CheckSelectionAndReset (so an override decides the code) and makes the
  // action for its code, owned by the caller; null when no action applies.
  virtual CConstraintAction* CreateAction(const std::string& feature, const std::string& option,
                                          CWhyCstInfo& why) = 0;
  virtual CCstDMM* GetDeviceModelView() = 0;
  // False for the codes that forbid a selection (NOTALLOW, DIMOUT, HIDE).
  virtual bool IsSelectableAction(DWORD code) = 0;
};

// The handler over one description and one device model: it loads the
// description's constraint arrays at Init and keeps, as its only caches, the
// feature states of the last UpdateFeatureStates and the features hidden
// whatever the settings. Every check re-evaluates its arrays on the what-if
// view; the view's overlay is empty between public calls.
class CCstHandler : public ICstHandler {
 public:
  // A handler for the manager over the description, its arrays loaded;
  // null without a description.
  static std::unique_ptr<CCstHandler> Create(CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager);

  ~CCstHandler() override;
  CCstHandler(const CCstHandler&) = delete;
  CCstHandler& operator=(const CCstHandler&) = delete;

  bool CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) override;
  bool GetHiddenFeatures(CCstFeaturesInfo*& hidden) override;
  bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                           CCstOptionsInfo& states) override;
  // The forced arrays alone decide when they give a code; the normal ones
  // are asked only otherwise. Without `clear` the tried option and the one
  // put back stay in the overlay for a following search.
  bool CheckSelection(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                      CWhyCstInfo& why, bool clear) override;
  bool CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   const std::string& option, CWhyCstInfo& why) override;
  // A one-path search: the targets of each change are followed in order,
  // without backtracking, at most 20 levels deep.
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  bool UpdateFeatureStates() override;
  DWORD GetFeatureState(const std::string& feature) override;
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& results) override;
  CConstraintAction* CreateAction(const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  CCstDMM* GetDeviceModelView() override { return m_view.get(); }
  bool IsSelectableAction(DWORD code) override;

  // Moves the view to another manager and clears the overlay; the arrays
  // stay.
  virtual void RebindDeviceModel(IDeviceModelMgr* manager);
  // Tries the option on the overlay against the forced or the normal arrays
  // and puts the feature's previous option back (removing the entry when
  // there was none to read).
  virtual bool EvaluateConstraints(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   const std::string& option, CWhyCstInfo& why, bool forced, bool clear);
  virtual bool Init(IDeviceModelMgr* manager);
  virtual bool LoadConstraintArrays();
  virtual bool LoadUnconditionalHideArrays();
  virtual bool LoadForcedConstraintArrays();
  virtual bool SearchSolutionsRecursive(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                        const std::string& option, bool forced, int depth);
  // True for the codes that make consequential changes (1 to 4).
  virtual bool IsChangeAction(DWORD code);

  // The deepest level the solution search enters (levels 0 to 19).
  static constexpr int kMaxSearchDepth = 19;

 protected:
  explicit CCstHandler(CDeviceDescription_PlugIn* description);

 private:
  using ArrayList = std::vector<std::unique_ptr<CConstraintsArray>>;

  void LoadArrays(const char* keyword, ArrayList& arrays, bool unconditionalHideOnly);

  CDeviceDescription_PlugIn* m_description;
  std::unique_ptr<CCstDMM> m_view;
  std::unique_ptr<CDXDAccess> m_access;
  ArrayList m_arrays;
  ArrayList m_hideArrays;
  ArrayList m_forcedArrays;
  CCstFeaturesInfo m_featureStates;
  CCstFeaturesInfo m_hiddenFeatures;
  bool m_hiddenComputed = false;
};

// A decorator that the user interface subclasses to change single answers:
// every operation goes to the wrapped handler (borrowed) unchanged, except
// that CheckSelectionAndReset and CreateAction run through the decorator's
// own CheckSelection, and FindSolutions through the final-solution rules.
class CCstHandler_Override : public ICstHandler {
 public:
  explicit CCstHandler_Override(ICstHandler* wrapped) : m_wrapped(wrapped) {}
  ~CCstHandler_Override() override;
  CCstHandler_Override(const CCstHandler_Override&) = delete;
  CCstHandler_Override& operator=(const CCstHandler_Override&) = delete;

  bool CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) override;
  bool GetHiddenFeatures(CCstFeaturesInfo*& hidden) override;
  bool CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                           CCstOptionsInfo& states) override;
  bool CheckSelection(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                      CWhyCstInfo& why, bool clear) override;
  bool CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   const std::string& option, CWhyCstInfo& why) override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
  bool UpdateFeatureStates() override;
  DWORD GetFeatureState(const std::string& feature) override;
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& results) override;
  CConstraintAction* CreateAction(const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  CCstDMM* GetDeviceModelView() override;
  bool IsSelectableAction(DWORD code) override;

  virtual ICstHandler* GetWrappedHandler() { return m_wrapped; }

 private:
  ICstHandler* m_wrapped;
};

}  // namespace Otpf
