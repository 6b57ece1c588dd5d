/*
 * Answers questions about the device model, the layout, the constraints and the resources by
 * passing them to four collaborators, fetched through their getters at each call. When a
 * collaborator is absent, the caller gets a failure value such as E_FAIL, false, 0, null or an
 * empty text. Some calls do work of their own: UsedPSMemory is written through the core UI and not
 * the model, bitmap attributes have their macros evaluated by the constraint handler, and
 * executing a constraint action keeps the two TrueType settings together.
 */
#include "pf/manager/DataMgrImpl.h"

#include <array>
#include <cstring>
#include <memory>

#include "pf/common/TextHelpers.h"
#include "pf/constraint/ConstraintAction.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstMessageCreator.h"
#include "pf/constraint/SolutionSearch.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/common/CoreKind.h"
#include "pf/devmode/ModifyDevmode.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/layout/ResourceHandler.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

namespace {

constexpr char kUsedPSMemory[] = "UsedPSMemory";
constexpr char kPSMemoryKeyword[] = "%PSMemory";
// "%PSMemory" and its zero, the value, its zero and the closing empty text
// fit the 64 bytes.
constexpr size_t kPSMemoryBufferSize = 64;
// sizeof counts the closing zero: nine characters plus one, so the value starts at byte 10.
constexpr size_t kPSMemoryValueAt = sizeof kPSMemoryKeyword;
// Longest value accepted, in bytes: 10 + 52 + 2 closing zeros make 64, which the assertion below
// checks. A longer keyword needs this limit or the buffer changed with it.
constexpr size_t kPSMemoryValueLimit = 52;
static_assert(kPSMemoryValueAt + kPSMemoryValueLimit + 2 == kPSMemoryBufferSize);

constexpr const char* kFeatureBitmapAttributes[] = {"*Bitmap:", "*Bitmap2:"};
// Options have *Icon: as a third attribute of this kind; for a feature, *Icon: goes to the model
// manager like any other attribute.
constexpr const char* kOptionBitmapAttributes[] = {"*Bitmap:", "*Bitmap2:", "*Icon:"};

// Calls the collaborator, or answers the failure when none is stored.
template <class Target, class Result, class Call>
Result Forward(Target* target, Result failure, Call call) {
  // Result is deduced from the failure value alone, and the call's answer is converted to it. That
  // is why callers write DWORD{0} or HANDLE{nullptr}: a bare 0 would make it int, and a bare
  // nullptr would make it nullptr_t. The lambdas may capture by reference, since the call is over
  // before this returns.
  return target != nullptr ? call(target) : failure;
}
template <class Target, class Call>
void ForwardVoid(Target* target, Call call) {
  // Without a collaborator the call is dropped and the caller gets no sign of it.
  if (target != nullptr) call(target);
}

}  // namespace

// Collaborators and inputs -------------------------------------------------------------------------

void CDataMgr::SetPsCoreHelper(IPrintCoreHelperPS* helper) {
  // This setter and the four after it keep nothing here. A value set while there is no model
  // manager is lost and must be set again once there is one.
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { m->SetPsCoreHelper(helper); });
}
void CDataMgr::SetUniCoreHelper(IPrintCoreHelperUni* helper) {
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { m->SetUniCoreHelper(helper); });
}
void CDataMgr::SetDescriptionAccess(CDeviceDescription_PlugIn* description) {
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { m->SetDescriptionAccess(description); });
}
void CDataMgr::SetPublicDevmode(DEVMODEW* devmode) {
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { m->SetPublicDevmode(devmode); });
}
void CDataMgr::SetPrivateDevmode(BYTE* privateDevmode) {
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { m->SetPrivateDevmode(privateDevmode); });
}

// Values --------------------------------------------------------------------------------------------------

HRESULT CDataMgr::GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) {
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) { return m->GetBinaryValue(feature, buffer, size); });
}
HRESULT CDataMgr::GetOptionString(const std::string& feature, std::string& option) {
  IDeviceModelMgr* manager = GetDeviceModelMgr();
  if (manager == nullptr) {
    // Emptied so that a caller who ignores the result does not go on with the text of an earlier
    // call.
    option.clear();
    return E_FAIL;
  }
  return manager->GetOptionString(feature, option);
}
HRESULT CDataMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature, const char** option) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetOptionFromDevmode(devmode, size, feature, option); });
}

// The first pair alone chooses the route. If it names UsedPSMemory and has an option, that value
// goes to SetUsedPSMemory, where the devmode and the conflict flag play no part; otherwise the
// whole array goes to the model manager. The null tests come first because strcmp and the
// conversion to std::string both need real text.
HRESULT CDataMgr::SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written, DWORD* result) {
  if (pairs != nullptr && count != 0 && pairs[0].pszFeature != nullptr && pairs[0].pszOption != nullptr &&
      std::strcmp(pairs[0].pszFeature, kUsedPSMemory) == 0)
    return SetUsedPSMemory(pairs[0].pszOption, result);
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) {
    return m->SetOptionsInDevmode(devmode, size, resolveConflicts, pairs, count, written, result);
  });
}
HRESULT CDataMgr::SetBinaryValue(const char* feature, const BYTE* data, DWORD size) {
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) { return m->SetBinaryValue(feature, data, size); });
}
HRESULT CDataMgr::SetOptionString(const std::string& feature, const std::string& option) {
  if (feature == kUsedPSMemory) {
    // SetUsedPSMemory hands its result pointer on to the core UI, and this signature has none to
    // offer, so a local takes the answer and is dropped.
    DWORD scratch = 0;
    return SetUsedPSMemory(option, &scratch);
  }
  // The Otpf:: in the call is needed: inside the class the plain name finds this member, which
  // hides the free function.
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return Otpf::SetOptionString(*m, feature, option); });
}
HRESULT CDataMgr::SetOption(const char* feature, const char* option, DWORD* result) {
  if (feature != nullptr && option != nullptr && std::strcmp(feature, kUsedPSMemory) == 0)
    return SetUsedPSMemory(option, result);
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) { return m->SetOption(feature, option, result); });
}

// Builds a block of zero-ended texts, keyword then value, closed by one more zero, and gives it to
// the core UI. It needs m_coreUI and not the model manager, so it can work when there is no
// manager. The value 4096 makes 9 characters, a zero, 4 digits and two zeros, a count of 16.
HRESULT CDataMgr::SetUsedPSMemory(const std::string& value, DWORD* result) {
  if (m_coreUI == nullptr) return E_FAIL;
  // A value of 52 bytes still fits and one of 53 is refused, before anything is copied.
  if (value.size() > kPSMemoryValueLimit) return E_INVALIDARG;
  // The braces fill the buffer with zeros. The copy of the value brings no zero of its own, so the
  // two that close the block come from here.
  std::array<char, kPSMemoryBufferSize> buffer{};
  std::memcpy(buffer.data(), kPSMemoryKeyword, sizeof kPSMemoryKeyword);
  std::memcpy(buffer.data() + kPSMemoryValueAt, value.data(), value.size());
  const auto count = static_cast<DWORD>(value.size() + kPSMemoryValueAt + 2);
  // The flag tells the core driver to leave conflicts that the new value causes unresolved.
  return m_coreUI->SetOptions(m_uiObject, SETOPTIONS_FLAG_KEEP_CONFLICT, buffer.data(), count, result);
}

// Constraint actions ------------------------------------------------------------------------------------

bool CDataMgr::ExecuteConstraintAction(const std::string& feature, const std::string& option, ICstHandler* handler,
                                       CCstMessageCreator* creator) {
  if (handler == nullptr) return false;
  CWhyCstInfo why;
  // The action is owned here and freed on each way out. CreateAction also receives why, which
  // Execute gets afterwards, so the same object must serve both calls.
  const std::unique_ptr<CConstraintAction> action(handler->CreateAction(feature, option, why));
  if (action == nullptr) return false;
  // A failed action ends here, so the TrueType settings are brought in step just for a choice that
  // went through.
  if (!action->Execute(feature, option, GetDeviceModelMgr(), why, handler, creator)) return false;
  KeepTrueTypeChoicesInStep(feature);
  return true;
}

void CDataMgr::KeepTrueTypeChoicesInStep(const std::string& chosen) {
  // The TrueType handling is held twice (only Unidrv's models hold the
  // fonts' setting), and the devmode's handling is derived from the fonts'
  // setting when it does not agree: a choice of either brings the other
  // along, so the one chosen is the one kept.
  if (chosen != "TTOption" && chosen != "TrueTypeFont") return;
  IDeviceModelMgr* manager = GetDeviceModelMgr();
  std::string fonts;
  // The read serves as a test: the text itself is not used, and a model that does not answer S_OK
  // for TrueTypeFont has nothing to bring in step.
  if (manager == nullptr || manager->GetOptionString("TrueTypeFont", fonts) != S_OK) return;
  CModifyDevmode modify(manager, nullptr, kCoreKindUnidrv);
  modify.SyncTrueTypeFontOption(chosen == "TTOption" ? "TrueTypeFont" : "TTOption");
}

// The quiet sibling of ExecuteConstraintAction: it takes no message creator and calls
// ResolveSilently in place of Execute. The step that follows TrueType choices is not part of it.
// False means no handler, no action for the choice, or a resolution that failed.
bool CDataMgr::ApplyConstraintAction(const std::string& feature, const std::string& option, ICstHandler* handler) {
  if (handler == nullptr) return false;
  CWhyCstInfo why;
  const std::unique_ptr<CConstraintAction> action(handler->CreateAction(feature, option, why));
  if (action == nullptr) return false;
  return action->ResolveSilently(feature, option, GetDeviceModelMgr(), handler);
}

bool CDataMgr::ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                                   ICstHandler* handler, HWND ownerWindow) {
  // The list of string modules is passed on to the message creator. The lookup's result is not
  // checked, so without a layout handler the creator is built with an empty list.
  WString modules;
  GetResourceDlls("String", modules);
  CCstMessageCreator creator(this, modules, ownerWindow);
  return ExecuteConstraintAction(feature, option, handler, &creator);
}



// Lists and attributes ----------------------------------------------------------------------------------

HRESULT CDataMgr::GetFeatureList(const char* const** names, DWORD* count) {
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) { return m->GetFeatureList(names, count); });
}
HRESULT CDataMgr::GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetOptionList(feature, names, count, selection); });
}
HRESULT CDataMgr::GetGlobalAttributeString(const std::string& attribute, std::string& text) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return Otpf::GetGlobalAttributeString(*m, attribute, text); });
}
HRESULT CDataMgr::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetGlobalAttribute(attribute, type, data, size); });
}
HRESULT CDataMgr::GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetGlobalAttributeObject(attribute, object); });
}
HRESULT CDataMgr::GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                            std::vector<std::string>& values) {
  // Bitmap attributes need their macros evaluated, so they take a route of their own; the rest go
  // to the manager as they are.
  if (IsOneOf(attribute, kFeatureBitmapAttributes)) return GetFeatureBitmapValues(feature, attribute, values);
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetFeatureAttributeValues(feature, attribute, values); });
}
// Unlike GetFeatureAttributeValues, this hands out the manager's data for bitmap attributes too,
// so a macro name in it is not evaluated here.
HRESULT CDataMgr::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetFeatureAttribute(feature, attribute, type, data, size); });
}
HRESULT CDataMgr::GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                           const std::string& attribute, std::vector<std::string>& values) {
  if (IsOneOf(attribute, kOptionBitmapAttributes)) return GetOptionBitmapValues(feature, option, attribute, values);
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetOptionAttributeValues(feature, option, attribute, values); });
}
HRESULT CDataMgr::GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                                     const BYTE** data, DWORD* size) {
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) {
    return m->GetOptionAttribute(feature, option, attribute, type, data, size);
  });
}

// A value that starts with @ is a macro; it goes to EvaluateMacro with the sign still on it and
// with an empty feature. Of several results the first counts. A value such as 120 comes back as it
// is, and so does a macro when there is no constraint handler.
std::string CDataMgr::ResolveBitmapMacro(const std::string& value) {
  if (value.empty() || value.front() != '@') return value;
  std::vector<std::string> results;
  // A macro without a result keeps its name.
  if (!EvaluateMacro(value, "", results) || results.empty()) return value;
  return results.front();
}

// Takes the first two parts of the attribute, resolves a macro in the second and adds both to
// values, which is not cleared first. From the parts a and @b, values gains a and the result of
// @b; parts after the second are dropped.
HRESULT CDataMgr::GetFeatureBitmapValues(const std::string& feature, const std::string& attribute,
                                         std::vector<std::string>& values) {
  IDeviceModelMgr* manager = GetDeviceModelMgr();
  if (manager == nullptr) return E_FAIL;
  std::vector<std::string> parts;
  const HRESULT hr = manager->GetFeatureAttributeValues(feature, attribute, parts);
  // Fewer than two parts give the manager's own result, which may be a success, with nothing
  // added. A caller must look at the size of values and not just at the result.
  if (FAILED(hr) || parts.size() < 2) return hr;
  values.push_back(parts[0]);
  values.push_back(ResolveBitmapMacro(parts[1]));
  return hr;
}

// Splits the single text of an option into a name and a value, resolves a macro in the value and
// adds both to values.
HRESULT CDataMgr::GetOptionBitmapValues(const std::string& feature, const std::string& option,
                                        const std::string& attribute, std::vector<std::string>& values) {
  IDeviceModelMgr* manager = GetDeviceModelMgr();
  if (manager == nullptr) return E_FAIL;
  std::vector<std::string> texts;
  const HRESULT hr = manager->GetOptionAttributeValues(feature, option, attribute, texts);
  if (FAILED(hr)) return hr;
  // Unlike for a feature, a wrong number of texts is an error even if the manager reported
  // success.
  if (texts.size() != 1) return E_FAIL;
  const std::string& text = texts.front();
  // The first equals sign splits, so a=@b=c gives the name a and the macro @b=c. Without a sign
  // the whole text serves as both: @b adds @b as the name and its result as the value.
  const size_t equals = text.find('=');
  const std::string name = equals == std::string::npos ? text : text.substr(0, equals);
  const std::string value = equals == std::string::npos ? text : text.substr(equals + 1);
  values.push_back(name);
  values.push_back(ResolveBitmapMacro(value));
  return S_OK;
}

// Has no way to report an error: 0 is also the answer when there is no model manager.
DWORD CDataMgr::GetFeatureType(const char* feature) {
  return Forward(GetDeviceModelMgr(), DWORD{0}, [&](IDeviceModelMgr* m) { return m->GetFeatureType(feature); });
}
DWORD CDataMgr::GetInputType(const char* feature) {
  return Forward(GetDeviceModelMgr(), DWORD{0}, [&](IDeviceModelMgr* m) { return m->GetInputType(feature); });
}
HRESULT CDataMgr::GetFeatureDisplayName(const char* feature, const WCHAR** name) {
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) { return m->GetFeatureDisplayName(feature, name); });
}
HRESULT CDataMgr::GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetOptionDisplayName(feature, option, name); });
}

// Snapshots, preserved values, printer and fonts --------------------------------------------------------

std::unique_ptr<OptionSnapshot> CDataMgr::CreateOptionSnapshot() {
  // Without a model manager the snapshot is null. RestoreOptionSnapshot takes a reference, so the
  // caller must test the pointer before passing the object back.
  IDeviceModelMgr* manager = GetDeviceModelMgr();
  return manager != nullptr ? Otpf::CreateOptionSnapshot(*manager) : nullptr;
}
void CDataMgr::RestoreOptionSnapshot(const OptionSnapshot& snapshot) {
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { Otpf::RestoreOptionSnapshot(*m, snapshot); });
}
HRESULT CDataMgr::SavePreservedValues(HANDLE printer, DWORD kind) {
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) { return m->SavePreservedValues(printer, kind); });
}
void CDataMgr::LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD extra) {
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { m->LoadPreservedValues(printer, kind, force, extra); });
}
void CDataMgr::SetPrinter(HANDLE printer) {
  ForwardVoid(GetDeviceModelMgr(), [&](IDeviceModelMgr* m) { m->SetPrinter(printer); });
}
HANDLE CDataMgr::GetPrinter() {
  return Forward(GetDeviceModelMgr(), HANDLE{nullptr}, [&](IDeviceModelMgr* m) { return m->GetPrinter(); });
}
bool CDataMgr::GetSaveFlag() {
  return Forward(GetDeviceModelMgr(), false, [&](IDeviceModelMgr* m) { return m->GetSaveFlag(); });
}
HRESULT CDataMgr::GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetFontSubstitution(trueTypeFont, deviceFont); });
}
HRESULT CDataMgr::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->SetFontSubstitution(trueTypeFont, deviceFont); });
}
DEVMODEW* CDataMgr::GetPublicDevmode() {
  return Forward(GetDeviceModelMgr(), static_cast<DEVMODEW*>(nullptr),
                 [&](IDeviceModelMgr* m) { return m->GetPublicDevmode(); });
}
HRESULT CDataMgr::GetDeviceFontNames(std::vector<std::string>& names) {
  return Forward(GetDeviceModelMgr(), E_FAIL, [&](IDeviceModelMgr* m) { return m->GetDeviceFontNames(names); });
}
HRESULT CDataMgr::GetDeviceFontSubstNames(const std::string& font, std::vector<WString>& names) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetDeviceFontSubstNames(font, names); });
}
HRESULT CDataMgr::GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type, const BYTE** data,
                                         DWORD* size) {
  return Forward(GetDeviceModelMgr(), E_FAIL,
                 [&](IDeviceModelMgr* m) { return m->GetDeviceFontAttribute(font, attribute, type, data, size); });
}

// Layout -----------------------------------------------------------------------------------------------------

bool CDataMgr::EnumResourceDlls(std::list<std::string>& names) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->EnumResourceDlls(names); });
}
bool CDataMgr::GetResourceDlls(const std::string& kind, WString& list) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->GetDefaultResourceDll(kind, list); });
}
bool CDataMgr::EnumTopLevels(const std::string& sheet, std::list<std::string>& names) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->EnumTopLevels(sheet, names); });
}
bool CDataMgr::EnumTabs(const std::string& sheet, std::list<std::string>& names) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->EnumTabs(sheet, names); });
}
bool CDataMgr::FindLayouts(const std::string& name, std::list<std::string>& names, bool sortUnique) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->FindLayouts(name, names, sortUnique); });
}
bool CDataMgr::EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) {
  return Forward(GetLayoutHandler(), false,
                 [&](ILayoutHandler* h) { return h->EnumLayout(name, names, documentOrder); });
}
bool CDataMgr::GetResource(const std::string& name, const std::string& kind, WString& module, UINT32& id) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->GetResource(name, kind, module, id); });
}
bool CDataMgr::GetFeature(const std::string& name, std::string& feature) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->GetFeature(name, feature); });
}
bool CDataMgr::GetFeatures(const std::string& name, std::vector<std::string>& features) {
  return Forward(GetLayoutHandler(), false, [&](ILayoutHandler* h) { return h->GetFeatures(name, features); });
}
INT32 CDataMgr::GetLayoutTypeID(const std::string& name) {
  return Forward(GetLayoutHandler(), INT32{0}, [&](ILayoutHandler* h) { return h->GetLayoutTypeID(name); });
}
std::string CDataMgr::GetLayoutAttrID(const std::string& keyword, const std::string& name) {
  return Forward(GetLayoutHandler(), std::string(), [&](ILayoutHandler* h) { return h->GetLayoutAttrID(keyword, name); });
}
INT32 CDataMgr::GetLayoutLevel(const std::string& name) {
  return Forward(GetLayoutHandler(), INT32{0}, [&](ILayoutHandler* h) { return h->GetLayoutLevel(name); });
}

// Constraints --------------------------------------------------------------------------------------------

bool CDataMgr::CollectFeatureStates(ULONG_PTR callerValue, DWORD callerCode, CCstFeaturesInfo& states) {
  return Forward(GetConstraintHandler(), false,
                 [&](ICstHandler* h) { return h->CollectFeatureStates(callerValue, callerCode, states); });
}
// Without a handler the pointer is not written, so the caller must not read it after false unless
// it gave it a start value.
bool CDataMgr::GetHiddenFeatures(CCstFeaturesInfo*& hidden) {
  return Forward(GetConstraintHandler(), false, [&](ICstHandler* h) { return h->GetHiddenFeatures(hidden); });
}
bool CDataMgr::CollectOptionStates(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                   CCstOptionsInfo& states) {
  return Forward(GetConstraintHandler(), false,
                 [&](ICstHandler* h) { return h->CollectOptionStates(callerValue, callerCode, feature, states); });
}
bool CDataMgr::CheckSelectionAndReset(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                      const std::string& option, CWhyCstInfo& why) {
  return Forward(GetConstraintHandler(), false, [&](ICstHandler* h) {
    return h->CheckSelectionAndReset(callerValue, callerCode, feature, option, why);
  });
}
bool CDataMgr::CheckSelectionWithSwitchMap(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                           const std::string& option, CWhyCstInfo& why) {
  return Forward(GetConstraintHandler(), false, [&](ICstHandler* h) {
    return h->CheckSelectionWithSwitchMap(callerValue, callerCode, feature, option, why);
  });
}
bool CDataMgr::SearchFinalSolutions(ULONG_PTR callerValue, DWORD callerCode, const std::string& feature,
                                    const std::string& option, CFinalSolutionsInfo& solutions) {
  // A free function does the search and takes the handler as its argument; Otpf:: keeps the name
  // from finding this member.
  return Forward(GetConstraintHandler(), false, [&](ICstHandler* h) {
    return Otpf::SearchFinalSolutions(h, callerValue, callerCode, feature, option, solutions);
  });
}
bool CDataMgr::UpdateFeatureStates() {
  return Forward(GetConstraintHandler(), false, [&](ICstHandler* h) { return h->UpdateFeatureStates(); });
}
DWORD CDataMgr::GetFeatureState(const std::string& feature) {
  return Forward(GetConstraintHandler(), DWORD{0}, [&](ICstHandler* h) { return h->GetFeatureState(feature); });
}
// ResolveBitmapMacro relies on the false given here without a handler: it then keeps the macro's
// name.
bool CDataMgr::EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& results) {
  return Forward(GetConstraintHandler(), false,
                 [&](ICstHandler* h) { return h->EvaluateMacro(macro, feature, results); });
}

// Resources --------------------------------------------------------------------------------------------------

HMODULE CDataMgr::FindModule(const WString& list, UINT id, LPCWSTR type) {
  return Forward(GetResourceHandler(), HMODULE{nullptr},
                 [&](IResourceHandler* h) { return h->FindModule(list, id, type); });
}
void CDataMgr::SetDirectory(const WString& directory) {
  ForwardVoid(GetResourceHandler(), [&](IResourceHandler* h) { h->SetDirectory(directory); });
}
bool CDataMgr::LoadDescriptionString(UINT id, WString& text) {
  // Needs two collaborators, the manager for its description and the resource handler for the
  // text, so both are tested here; Forward tests a single target.
  IDeviceModelMgr* manager = GetDeviceModelMgr();
  IResourceHandler* resources = GetResourceHandler();
  if (manager == nullptr || resources == nullptr) return false;
  return resources->LoadString(manager->GetDescriptionAccess(), id, text);
}
bool CDataMgr::LoadString(CDeviceDescription_PlugIn* description, UINT id, WString& text) {
  return Forward(GetResourceHandler(), false,
                 [&](IResourceHandler* h) { return h->LoadString(description, id, text); });
}
bool CDataMgr::LoadStringFromList(const WString& list, UINT id, WString& text) {
  return Forward(GetResourceHandler(), false,
                 [&](IResourceHandler* h) { return h->LoadStringFromList(list, id, text); });
}

}  // namespace Otpf
