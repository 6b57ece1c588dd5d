#pragma once
// The custom form dialog's guards over the two form stores: the add and
// share choices stay within "*MaxCommonForm:" and "*MaxLocalForm:" (and
// within what the spooler lets this user change), and Delete and the size
// boxes are dimmed for a form the user may not change. Each is a decorator
// over the sheet's constraint handler that its control installs in its
// value holder; the add and share boxes raise their two named warnings
// through their own message creator.

#include <memory>
#include <string>

#include <windows.h>
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/model/DataMgr.h"
#include "pf/model/Form.h"
#include "ui/display/CtrlBase.h"
#include "ui/display/DspInfo.h"
#include "ui/display/ToolTip.h"

namespace Otpf {

// The feature's current option; empty when it cannot be read.
std::string ReadFormOption(IDataMgr* dataMgr, const std::string& feature);
// The description's "String" resource modules; empty when it names none.
WString FormStringModules(IDataMgr& dataMgr);

// The sharing a new blank form starts with. Process-wide: a user's last
// choice of store outlives the dialog for as long as the module is loaded.
std::string& DefaultShareValue();

// The store figures the checks read, all anew at every check.
struct FormStoreFigures {
  size_t local = 0;     // L
  size_t common = 0;    // C
  DWORD maxLocal = 0;   // ML
  DWORD maxCommon = 0;  // MC
  DWORD access = 0;     // 1 no writes to the spooler, 2 add only, 3 full
};
FormStoreFigures ReadFormStoreFigures(CForm& forms, IDataMgr& dataMgr);

// The add and share checks, decided into the why record.
class CCstHandler_constID826 : public CCstHandler_Override {
 public:
  CCstHandler_constID826(ICstHandler* wrapped, IDataMgr* dataMgr, CForm* forms)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_forms(forms) {}
  ~CCstHandler_constID826() override;
  bool CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                              const std::string& option, CWhyCstInfo& why) override;

 protected:
  // The option's feature takes the option; the other reads its current value.
  std::string ValueWith(const std::string& wanted, const std::string& feature, const std::string& option);

  IDataMgr* m_dataMgr;
  CForm* m_forms;
};

class CCstHandler_AddCustomForm : public CCstHandler_constID826 {
 public:
  using CCstHandler_constID826::CCstHandler_constID826;
  ~CCstHandler_AddCustomForm() override;
  bool FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
};

class CCstHandler_ShareCustomForm : public CCstHandler_constID826 {
 public:
  using CCstHandler_constID826::CCstHandler_constID826;
  ~CCstHandler_ShareCustomForm() override;
  DWORD GetFeatureState(const std::string& feature) override;
};

class CCstHandler_DeleteCustomForm : public CCstHandler_Override {
 public:
  CCstHandler_DeleteCustomForm(ICstHandler* wrapped, IDataMgr* dataMgr, CForm* forms)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_forms(forms) {}
  ~CCstHandler_DeleteCustomForm() override;
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
  CForm* m_forms;
};

class CCstHandler_Decimal_CustomForm : public CCstHandler_Override {
 public:
  CCstHandler_Decimal_CustomForm(ICstHandler* wrapped, IDataMgr* dataMgr, CForm* forms)
      : CCstHandler_Override(wrapped), m_dataMgr(dataMgr), m_forms(forms) {}
  ~CCstHandler_Decimal_CustomForm() override;
  DWORD GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr* m_dataMgr;
  CForm* m_forms;
};

// Knows the dialog's "WARNING_99" and "WARNING_100"; every other name is
// the plain creator's.
class CCstMessageCreator_constID826 : public CCstMessageCreator {
 public:
  using CCstMessageCreator::CCstMessageCreator;
  CCstMessage* CreateForAction(DWORD code, const std::string& name) override;
};
class CCstMessageCreator_AddCustomForm : public CCstMessageCreator_constID826 {
 public:
  using CCstMessageCreator_constID826::CCstMessageCreator_constID826;
};
class CCstMessageCreator_ShareCustomForm : public CCstMessageCreator_constID826 {
 public:
  using CCstMessageCreator_constID826::CCstMessageCreator_constID826;
};

// The process-wide forms front of the sheet's device model manager, or null.
CForm* FormsOf(IDataMgr* dataMgr);

// A control of the dialog that works on the stores: it keeps the process's
// forms front, taken from the sheet's device model manager when it is made.
class CFormsKeeper {
 public:
  explicit CFormsKeeper(IDataMgr* dataMgr) : m_forms(FormsOf(dataMgr)) {}
  virtual ~CFormsKeeper() = default;
  CForm* GetForms() const { return m_forms; }

 protected:
  CForm* m_forms;
};

// Binds a control to its feature through a value holder that asks the
// control's own check (made around the sheet's handler); false when the
// description has no such feature. A bound control stays as it is.
template <class Handler>
bool InstallFormCheck(CCtrlBase& ctrl, std::unique_ptr<Handler>& handler, CToolTip* toolTip) {
  if (ctrl.HasInfo()) return true;
  IDataMgr* dataMgr = ctrl.GetDataMgr();
  handler = std::make_unique<Handler>(dataMgr->GetConstraintHandler(), dataMgr, FormsOf(dataMgr));
  std::string feature;
  if (!dataMgr->GetFeature(ctrl.GetName(), feature)) feature.clear();
  ctrl.SetInfo(CDspInfo::Create(dataMgr, feature, handler.get()));
  if (toolTip != nullptr && ctrl.GetWnd() != nullptr) toolTip->AddToolWndCallback(ctrl.GetWnd());
  return ctrl.IsAvailable();
}

}  // namespace Otpf
