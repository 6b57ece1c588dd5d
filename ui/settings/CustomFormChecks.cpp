/*
 * Turns the fill of the two form stores, their limits and the spooler access level into answers
 * for the dialog's controls: warnings, forced sharing changes and dimming. The handlers first ask
 * the handler they wrap, then add their own verdict from figures read at that moment and from
 * options in the model. The selection check leaves its outcome in the why record, and the message
 * creator at the end turns the warning names set there into message objects. Handlers without a
 * forms front or data manager add nothing of their own.
 */
#include "ui/settings/CustomFormChecks.h"

#include <algorithm>
#include <new>

#include "pf/constraint/CstMessageCatalogue.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"

namespace Otpf {
namespace {

// Taking the maximum means a state already above CST_DIMOUT survives, so these checks can tighten
// the wrapped handler's state but not loosen it.
DWORD AtLeastDimmed(DWORD state) { return std::max<DWORD>(state, CST_DIMOUT); }

// The form "CustomFormListView" names, when it names a stored one.
bool FindListForm(IDataMgr* dataMgr, CForm* forms, PaperFormRecord& record) {
  // This test also covers the later use of m_forms by callers: once the function returns true, the
  // pointer is known not to be null.
  if (forms == nullptr) return false;
  const std::string key = ReadFormOption(dataMgr, "CustomFormListView");
  return !key.empty() && key != "None" && forms->FindFormByKey(key, record);
}

}  // namespace

std::string ReadFormOption(IDataMgr* dataMgr, const std::string& feature) {
  std::string value;
  // Clearing drops anything a failed read left behind. Callers cannot tell failure from an empty
  // option; either way, comparisons with "On" and "Off" both fail.
  if (dataMgr == nullptr || FAILED(dataMgr->GetOptionString(feature, value))) value.clear();
  return value;
}

WString FormStringModules(IDataMgr& dataMgr) {
  WString modules;
  if (!dataMgr.GetResourceDlls("String", modules)) modules.clear();
  return modules;
}

CForm* FormsOf(IDataMgr* dataMgr) {
  IDeviceModelMgr* manager = dataMgr != nullptr ? dataMgr->GetDeviceModelMgr() : nullptr;
  return manager != nullptr ? CForm::Of(manager) : nullptr;
}

std::string& DefaultShareValue() {
  // Created on the first call and handed out by reference, so an assignment through the result
  // changes what later callers see.
  static std::string value = "On";
  return value;
}

FormStoreFigures ReadFormStoreFigures(CForm& forms, IDataMgr& dataMgr) {
  FormStoreFigures figures;
  figures.local = forms.CountLocalForms();
  figures.common = forms.CountCommonForms();
  figures.maxLocal = forms.GetMaxLocalForms(&dataMgr);
  figures.maxCommon = forms.GetMaxCommonForms(&dataMgr);
  figures.access = forms.CanAccessFormDatabase();
  return figures;
}

// The add and share checks
// -------------------------------------------------------------------------------

CCstHandler_constID826::~CCstHandler_constID826() = default;

std::string CCstHandler_constID826::ValueWith(const std::string& wanted, const std::string& feature,
                                              const std::string& option) {
  // The proposed option stands in for the model's value. With feature "AddCustomForm" and option
  // "On", asking for "AddCustomForm" gives "On", while "ShareCustomForm" is read from the model.
  return feature == wanted ? option : ReadFormOption(m_dataMgr, wanted);
}

bool CCstHandler_constID826::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                                    const std::string& option, CWhyCstInfo& why) {
  // A refusal by the wrapped handler ends the check here, with its reason in the why record
  // untouched.
  if (!GetWrappedHandler()->CheckSelectionAndReset(callerValue, callerCode, feature, option, why)) return false;
  if (m_forms == nullptr || m_dataMgr == nullptr) return false;
  const FormStoreFigures f = ReadFormStoreFigures(*m_forms, *m_dataMgr);
  const bool adding = ValueWith("AddCustomForm", feature, option) == "On";
  const std::string share = ValueWith("ShareCustomForm", feature, option);
  const bool commonRoom = f.common < f.maxCommon;
  const bool localRoom = f.local < f.maxLocal;
  // Example: with 10 of 10 common and 3 of 20 local forms, adding with share "On" gives WARNING_99
  // and the target "Off". With 20 of 20 local forms as well, adding gives WARNING_100 whatever the
  // share value.
  if (commonRoom) {
    if (!localRoom && adding && share == "Off") {
      why.SetActionCode(CST_NOTALLOW);
      why.SetText("WARNING_100");
      return false;
    }
  } else if (localRoom) {
    // Set before the test for adding, so the default for later blank forms changes even when no
    // warning is raised.
    DefaultShareValue() = "Off";
    if (adding && share == "On") {
      why.SetActionCode(CST_SELECTION);
      why.AddTarget("ShareCustomForm", "Off", CST_SELECTION);
      why.SetText("WARNING_99");
      return false;
    }
  } else if (adding) {
    why.SetActionCode(CST_NOTALLOW);
    why.SetText("WARNING_100");
    return false;
  }
  // Reached only when no store limit raised a warning, so a limit warning takes precedence over
  // this silent switch to "Off".
  if (f.access == 1) {
    why.SetActionCode(CST_SILENTCHANGE);
    why.AddTarget("ShareCustomForm", "Off", CST_SILENTCHANGE);
  }
  return false;
}

CCstHandler_AddCustomForm::~CCstHandler_AddCustomForm() = default;

bool CCstHandler_AddCustomForm::FindSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                              const std::string& option, CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::FindSolutions(callerValue, callerCode, feature, option, solutions)) return false;
  if (m_forms == nullptr || m_dataMgr == nullptr) return true;
  const FormStoreFigures f = ReadFormStoreFigures(*m_forms, *m_dataMgr);
  if (f.common >= f.maxCommon && f.local <= f.maxLocal && ReadFormOption(m_dataMgr, "ShareCustomForm") == "On")
    solutions.SetSolution("ShareCustomForm", "Off");
  // Without write access to the spooler, sharing goes to "Off" whatever the store counts are.
  if (f.access == 1) solutions.SetSolution("ShareCustomForm", "Off");
  return true;
}

CCstHandler_ShareCustomForm::~CCstHandler_ShareCustomForm() = default;

DWORD CCstHandler_ShareCustomForm::GetFeatureState(const std::string& feature) {
  DWORD state = CCstHandler_Override::GetFeatureState(feature);
  if (m_forms == nullptr || m_dataMgr == nullptr) return state;
  const FormStoreFigures f = ReadFormStoreFigures(*m_forms, *m_dataMgr);
  // Access level 1 dims the box regardless of the counts. The next test needs local room: at 10 of
  // 10 common and 3 of 20 local it dims while adding, but with both stores full it does not.
  if (f.access == 1) state = AtLeastDimmed(state);
  if (f.common >= f.maxCommon && f.local < f.maxLocal && ReadFormOption(m_dataMgr, "AddCustomForm") == "On")
    state = AtLeastDimmed(state);
  return state;
}

// Delete and the size boxes
// -------------------------------------------------------------------------------

CCstHandler_DeleteCustomForm::~CCstHandler_DeleteCustomForm() = default;

DWORD CCstHandler_DeleteCustomForm::GetFeatureState(const std::string& feature) {
  DWORD state = CCstHandler_Override::GetFeatureState(feature);
  PaperFormRecord form;
  // With no stored form chosen, the wrapped handler's state stands.
  if (!FindListForm(m_dataMgr, m_forms, form)) return state;
  const DWORD access = m_forms->CanAccessFormDatabase();
  // The two rules apply to different access levels, so at most one takes effect, and level 3 adds
  // no dimming.
  if (access == 1 && form.kind == 1) state = AtLeastDimmed(state);
  // A form the printer registered stays while common forms cannot change.
  if (access == 2 && form.flags == 2) state = AtLeastDimmed(state);
  return state;
}

CCstHandler_Decimal_CustomForm::~CCstHandler_Decimal_CustomForm() = default;

DWORD CCstHandler_Decimal_CustomForm::GetFeatureState(const std::string& feature) {
  DWORD state = CCstHandler_Override::GetFeatureState(feature);
  PaperFormRecord form;
  if (FindListForm(m_dataMgr, m_forms, form) && !m_forms->CanModifyForm(form, m_forms->CanAccessFormDatabase()))
    state = AtLeastDimmed(state);
  return state;
}

// The warnings
// ----------------------------------------------------------------------------------------------

CCstMessage* CCstMessageCreator_constID826::CreateForAction(DWORD code, const std::string& name) {
  // The names must match the texts CheckSelectionAndReset sets. For these two the action code is
  // ignored, and a failed allocation yields null instead of an exception.
  if (name == "WARNING_99")
    return new (std::nothrow) CCstMessage_99(GetDataMgr(), GetStringModules(), GetOwnerWindow());
  if (name == "WARNING_100")
    return new (std::nothrow) CCstMessage_100(GetDataMgr(), GetStringModules(), GetOwnerWindow());
  return CCstMessageCreator::CreateForAction(code, name);
}

}  // namespace Otpf
