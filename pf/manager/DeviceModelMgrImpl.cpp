#include "pf/manager/DeviceModelMgrImpl.h"

#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "pf/common/DebugTrace.h"
#include "pf/common/DriverInfo.h"
#include "pf/common/FeatureNames.h"
#include "pf/common/LoadEvent.h"
#include "pf/common/PrinterInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/ConstraintAction.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/SettingQueries.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/description/DDAttribute.h"
#include "pf/description/DXDSingleton.h"
#include "pf/devmode/DeviceModel_PlugIn.h"
#include "pf/devmode/DriverCustomizeInfo.h"
#include "pf/devmode/SwbInfo.h"
#include "pf/layout/LayoutHandler.h"
#include "pf/manager/ConstraintHandlerEntry.h"
#include "pf/manager/DataMgrImpl.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/CstActionCode.h"
#include "pf/model/CustomizeInfo.h"
#include "pf/model/Feature.h"
#include "pf/model/FeatureClasses.h"
#include "pf/model/Feature_GpdPpd.h"
#include "pf/model/Feature_PlugIn.h"
#include "pf/model/Feature_System.h"
#include "pf/model/Form.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {
namespace {

constexpr char kDefaultOption[] = "DefaultOption";

// Reset after a load of kinds 1 to 3 (or when asked), in this order.
constexpr const char* kPaperSizeGroup[] = {"SPPaperSize", "SPPaperSize2nd", "wmPreviewPaperSize", "Units"};

// Reset after a load of kinds 7 and 8; the scope is the value store's.
struct StoredGroupRow {
  const char* feature;
  DWORD scope;
};
constexpr StoredGroupRow kStoredGroup[] = {
    {"AccountingSystem", 1}, {"wmLogfont", 5}, {"FormFolder", 5}, {"RegionalPaperSetting", 7}, {"SwitchPaperSize", 7},
};

// The attributes read from a feature's or option's "*CodeRange:" object.
constexpr const char* kCodeRangeAttributes[] = {"*MinMaxSb:",      "*MinMaxDb:",      "*InhibitCharsSb:",
                                                "*InhibitCharsDb:", "*MinMaxUnicode:", "*ErrMsgID:"};

bool IsCodeRangeAttribute(const std::string& attribute) {
  for (const char* name : kCodeRangeAttributes)
    if (attribute == name) return true;
  return false;
}

}  // namespace

CDeviceModelMgr::CDeviceModelMgr() = default;

CDeviceModelMgr::~CDeviceModelMgr() {
  // The features and the handler ask the models while they go.
  m_cstHandler.reset();
  m_features.clear();
  m_swbInfo.reset();
  m_container.DeleteModels();
}

// --- Set-up ---------------------------------------------------------------

void CDeviceModelMgr::SetPsCoreHelper(IPrintCoreHelperPS* helper) { m_psHelper = helper; }
void CDeviceModelMgr::SetUniCoreHelper(IPrintCoreHelperUni* helper) { m_uniHelper = helper; }
void CDeviceModelMgr::SetDescriptionAccess(CDeviceDescription_PlugIn* description) { m_description = description; }
void CDeviceModelMgr::SetPublicDevmode(DEVMODEW* devmode) { m_publicDevmode = devmode; }
void CDeviceModelMgr::SetPrivateDevmode(BYTE* privatePart) { m_privatePart = privatePart; }

void CDeviceModelMgr::Rebind() {
  if (m_psHelper != nullptr) m_container.AttachPsCoreHelper(m_psHelper);
  if (m_uniHelper != nullptr) m_container.AttachUniCoreHelper(m_uniHelper);
  m_container.AttachPublicDevmode(m_publicDevmode);
  m_container.AttachPrivateDevmode(m_privatePart);
}

HRESULT CDeviceModelMgr::Open(DWORD mode, std::string* why) {
  auto fail = [why](std::string text) {
    if (why != nullptr) *why = std::move(text);
    return E_FAIL;
  };
  m_opened = 0;
  m_openMode = static_cast<BYTE>(mode);
  if (!m_featureNames.empty()) {
    Rebind();
    m_opened = 1;
    return S_OK;
  }
  m_container.DeleteModels();
  if (m_publicDevmode != nullptr) m_container.CreatePublicModel(m_publicDevmode);
  if (m_psHelper != nullptr) m_container.CreatePpdModel(m_psHelper);
  if (m_uniHelper != nullptr) m_container.CreateGpdModel(m_uniHelper);
  if (m_container.GetModel(kModelKindCore) != nullptr) {
    m_coreKind = m_container.IsUniCore() ? kCoreKindUnidrv : kCoreKindPostScript;
    SetCoreKind(m_coreKind);
  }
  try {
    if (m_description != nullptr &&
        FAILED(CreatePlugInModel(m_container, m_description, m_privatePart, m_printer, m_coreKind)))
      return fail("the description's settings cannot be laid out");
  } catch (const std::exception& error) {
    return fail(std::string("the description's settings cannot be laid out: ") + error.what());
  }
  CDriverCustomizeInfo customize(this, nullptr, m_printer);
  m_customizeState = customize.IsCustomized() ? 1 : 0;
  if (std::string mapWhy; FAILED(BuildFeatureMap(mapWhy))) return fail(std::move(mapWhy));
  if (!m_swbInfo) m_swbInfo = std::make_unique<CSwbInfo>(this);
  if (!m_preConfigRead) {
    m_preConfigRead = true;
    const WString path = FindDependentFile(m_printer, W(".cfg"));
    if (!path.empty()) m_preConfig = LoadDevmodeEmulationConfig(path.c_str());
  }
  m_opened = 1;
  return S_OK;
}

HRESULT CDeviceModelMgr::Reopen(DWORD mode) {
  m_opened = 0;
  m_openMode = static_cast<BYTE>(mode);
  if (m_featureNames.empty()) return E_FAIL;
  Rebind();
  m_opened = 1;
  return S_OK;
}

void CDeviceModelMgr::AddFeature(std::unique_ptr<CFeature> feature) {
  if (!feature) return;
  const char* name = feature->GetName();
  if (name == nullptr) return;
  m_features.try_emplace(name, std::move(feature));
}

HRESULT CDeviceModelMgr::BuildFeatureMap(std::string& why) {
  CDeviceModel* description = Model(kModelKindDescription);
  CDeviceModel* core = Model(kModelKindCore);
  why = description == nullptr ? "the device model was given no description"
        : core == nullptr      ? "the device model was given no print core"
                               : "";
  if (!why.empty()) return E_FAIL;
  std::vector<DxdNodeRef> keys;
  if (description->PrepareFeatureKeys(keys) != S_OK) {
    why = "the description's features cannot be listed";
    return E_FAIL;
  }
  DxdValueArray coreNames = nullptr;
  DWORD coreCount = 0;
  if (core->EnumFeatures(&coreNames, &coreCount) != S_OK || (coreCount != 0 && coreNames == nullptr)) {
    why = "the print core does not list its features";
    return E_FAIL;
  }

  const bool uniCore = m_container.IsUniCore();
  const char* mapAttribute = uniCore ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
  const auto coreIndex = [&](const char* name) -> DWORD {
    for (DWORD i = 0; i < coreCount; ++i)
      if (coreNames[i] != nullptr && std::strcmp(coreNames[i], name) == 0) return i;
    return coreCount;
  };

  struct DescriptionFeature {
    const char* name;
    DxdNodeRef node;
  };
  std::vector<DescriptionFeature> kept;
  kept.reserve(keys.size());
  std::vector<bool> covered(coreCount, false);
  for (const DxdNodeRef& key : keys) {
    const char* name = m_description->GetNodeValue(&key);
    if (name == nullptr) continue;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (description->GetFeatureAttributeByKey(&key, mapAttribute, &type, &data, &size) == S_OK && data != nullptr) {
      const DWORD index = coreIndex(reinterpret_cast<const char*>(data));
      if (index == coreCount) continue;  // the core lacks the target
      covered[index] = true;
    }
    kept.push_back({name, key});
  }

  // A core name that a description feature bears is that feature's: listing
  // it twice would give the name two owners.
  std::vector<std::string> coreOnly;
  for (DWORD i = 0; i < coreCount; ++i) {
    const char* name = coreNames[i];
    if (name == nullptr || covered[i] || std::strcmp(name, "RESDLL") == 0 || name[0] == '%') continue;
    bool described = false;
    for (const DescriptionFeature& feature : kept)
      if (std::strcmp(feature.name, name) == 0) described = true;
    if (!described) coreOnly.emplace_back(name);
  }

  // The core-only names are final before any pointer into them is taken.
  m_coreOnlyNames = std::move(coreOnly);
  std::vector<const char*> names;
  names.reserve(kept.size() + m_coreOnlyNames.size());
  for (const DescriptionFeature& feature : kept) names.push_back(feature.name);
  m_descriptionNameCount = static_cast<DWORD>(names.size());
  for (const std::string& name : m_coreOnlyNames) names.push_back(name.c_str());

  for (const DescriptionFeature& feature : kept)
    AddFeature(MakeDescriptionFeature({this, &m_container, feature.name, feature.node, uniCore}));
  for (const std::string& name : m_coreOnlyNames)
    AddFeature(std::make_unique<CFeature_GpdPpd>(this, &m_container, name.c_str()));
  AddPublicFeatures();
  AddFeature(std::make_unique<CFeature_OSType>(this, &m_container));
  AddFeature(std::make_unique<CFeature_CPUType>(this, &m_container));
  AddFeature(std::make_unique<CFeature_PluginType>(this, &m_container));
  m_featureNames = std::move(names);
  return S_OK;
}

void CDeviceModelMgr::AddPublicFeatures() {
  CDeviceModel* model = Model(kModelKindPublic);
  if (model == nullptr) return;
  DxdValueArray names = nullptr;
  DWORD count = 0;
  if (model->EnumFeatures(&names, &count) != S_OK || names == nullptr) return;
  for (DWORD i = 0; i < count; ++i) {
    if (names[i] == nullptr || m_features.count(names[i]) != 0) continue;
    AddFeature(std::make_unique<CFeature>(this, &m_container, names[i], kModelKindPublic, 0));
  }
}

CFeature* CDeviceModelMgr::FindFeature(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto found = m_features.find(name);
  return found == m_features.end() ? nullptr : found->second.get();
}

CDeviceModel* CDeviceModelMgr::CoreFallback(bool psOnly) {
  CDeviceModel* core = m_container.GetModel(kModelKindCore);
  if (core == nullptr) return nullptr;
  if (psOnly && (m_container.IsUniCore() || m_opened == 0)) return nullptr;
  return core;
}

// --- Accessors --------------------------------------------------------------

void CDeviceModelMgr::SetPrinter(HANDLE printer) {
  if (m_printer != printer) m_printer = printer;
}
HANDLE CDeviceModelMgr::GetPrinter() { return m_printer; }
CDeviceDescription_PlugIn* CDeviceModelMgr::GetDescriptionAccess() { return m_description; }
bool CDeviceModelMgr::GetSaveFlag() { return m_saveFlag != 0; }
DEVMODEW* CDeviceModelMgr::GetPublicDevmode() { return m_publicDevmode; }
DWORD CDeviceModelMgr::GetEventKind() { return m_eventKind; }
void CDeviceModelMgr::SetEventKind(DWORD kind) { m_eventKind = kind; }
DWORD CDeviceModelMgr::GetOpenMode() { return m_openMode; }
CSwbInfo* CDeviceModelMgr::GetSwbInfo() { return m_swbInfo.get(); }
CForm* CDeviceModelMgr::GetForms() { return m_forms.Get(this); }
bool CDeviceModelMgr::GetCustomizeState() { return m_customizeState != 0; }
const DevmodeEmulationConfig* CDeviceModelMgr::GetPreConfig() { return m_preConfig.get(); }
IPrintCoreHelperPS* CDeviceModelMgr::GetPsCoreHelper() { return m_psHelper; }
IPrintCoreHelperUni* CDeviceModelMgr::GetUniCoreHelper() { return m_uniHelper; }

bool CDeviceModelMgr::IsDevmodeEmulation() {
  std::string option;
  GetOptionString("DevmodeEmulation", option);
  return option != "Off" && m_preConfig && m_preConfig->present != 0;
}

void CDeviceModelMgr::SetCallerInfo(WORD value16, DWORD value32) {
  m_callerValue16 = value16;
  m_callerValue32 = value32;
}

DWORD CDeviceModelMgr::GetCallerInfo(WORD* value16, DWORD* value32) {
  if (value16 != nullptr) *value16 = m_callerValue16;
  if (value32 != nullptr) *value32 = m_callerValue32;
  return m_callerValue32;
}

// --- Reading and changing options ------------------------------------------

HRESULT CDeviceModelMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, const char* feature,
                                              const char** option) {
  if (feature == nullptr || option == nullptr) return E_FAIL;
  if (CFeature* found = FindFeature(feature)) return found->GetOptionFromDevmode(devmode, size, option);
  if (CDeviceModel* core = CoreFallback(true)) return core->GetOptionFromDevmode(devmode, size, feature, option);
  return E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionString(const std::string& feature, std::string& option) {
  const char* text = nullptr;
  HRESULT hr = E_FAIL;
  if (CFeature* found = FindFeature(feature)) hr = found->GetOption(&text);
  else if (CDeviceModel* core = CoreFallback(true)) hr = core->GetOption(feature.c_str(), &text);
  if (hr != S_OK || text == nullptr) {
    option.clear();
    return E_FAIL;
  }
  option = text;
  return S_OK;
}

HRESULT CDeviceModelMgr::SetOption(const char* feature, const char* option, DWORD* result) {
  if (feature == nullptr || option == nullptr) return E_FAIL;
  if (CFeature* found = FindFeature(feature)) return found->SetOption(option, result);
  if (CDeviceModel* core = CoreFallback(true)) {
    const PRINT_FEATURE_OPTION pair{feature, option};
    return core->SetOption(&pair, result);
  }
  return E_FAIL;
}

HRESULT CDeviceModelMgr::SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                             const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                             DWORD* result) {
  if (pairs == nullptr || count == 0) return E_FAIL;
  CFeature* found = FindFeature(pairs[0].pszFeature);
  if (found == nullptr) return E_FAIL;
  DWORD scratchWritten = 0;
  DWORD scratchResult = 0;
  return found->SetOptionsInDevmode(devmode, size, resolveConflicts, pairs, count,
                                    written != nullptr ? written : &scratchWritten,
                                    result != nullptr ? result : &scratchResult);
}

HRESULT CDeviceModelMgr::GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) {
  CFeature* found = FindFeature(feature);
  return found != nullptr ? found->GetBinaryValue(buffer, size) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetBinaryValue(const char* feature, const BYTE* data, DWORD size) {
  CFeature* found = FindFeature(feature);
  return found != nullptr ? found->SetBinaryValue(data, size) : E_FAIL;
}

// --- Lists ------------------------------------------------------------------

HRESULT CDeviceModelMgr::GetFeatureList(const char* const** names, DWORD* count) {
  if (names == nullptr || count == nullptr) return E_INVALIDARG;
  *names = m_featureNames.data();
  *count = static_cast<DWORD>(m_featureNames.size());
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionList(const char* feature, const char* const** names, DWORD* count,
                                       DWORD selection) {
  if (feature == nullptr || names == nullptr || count == nullptr) return E_INVALIDARG;
  CFeature* found = FindFeature(feature);
  if (found == nullptr) return E_FAIL;
  return found->GetOptionListBySelection(names, count, selection);
}

// --- Types, indexes and display names --------------------------------------

DWORD CDeviceModelMgr::GetFeatureType(const char* feature) {
  CFeature* found = FindFeature(feature);
  return found != nullptr ? found->GetFeatureType() : 0;
}
DWORD CDeviceModelMgr::GetInputType(const char* feature) {
  CFeature* found = FindFeature(feature);
  return found != nullptr ? found->GetInputType() : 11;
}
HRESULT CDeviceModelMgr::GetFeatureDisplayName(const char* feature, const WCHAR** text) {
  if (feature == nullptr || text == nullptr) return E_INVALIDARG;
  CFeature* found = FindFeature(feature);
  if (found == nullptr) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = found->GetAttribute(kDisplayName, &type, &data, &size);
  if (hr != S_OK) return hr;
  *text = reinterpret_cast<const WCHAR*>(data);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionDisplayName(const char* feature, const char* option, const WCHAR** text) {
  if (feature == nullptr || option == nullptr || text == nullptr) return E_INVALIDARG;
  CFeature* found = FindFeature(feature);
  if (found == nullptr) return E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const HRESULT hr = found->GetOptionAttribute(option, kDisplayName, &type, &data, &size);
  if (hr != S_OK) return hr;
  *text = reinterpret_cast<const WCHAR*>(data);
  return S_OK;
}

// --- Attributes -------------------------------------------------------------

HRESULT CDeviceModelMgr::GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  HRESULT hr = E_FAIL;
  for (DWORD kind : {kModelKindDescription, kModelKindCore, kModelKindPublic}) {
    CDeviceModel* model = Model(kind);
    if (model == nullptr) continue;
    hr = model->GetGlobalAttribute(attribute, type, data, size);
    if (hr == S_OK) return S_OK;
  }
  return hr;
}

HRESULT CDeviceModelMgr::GetGlobalAttributeObject(const char* attribute, CDDAttribute& object) {
  CDeviceModel* model = Model(kModelKindDescription);
  return model != nullptr ? model->GetGlobalAttributeObject(attribute, object) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type,
                                             const BYTE** data, DWORD* size) {
  if (CFeature* found = FindFeature(feature)) return found->GetAttribute(attribute, type, data, size);
  if (CDeviceModel* core = CoreFallback(false)) return core->GetFeatureAttribute(feature, attribute, type, data, size);
  return E_FAIL;
}

HRESULT CDeviceModelMgr::GetOptionAttribute(const char* feature, const char* option, const char* attribute,
                                            DWORD* type, const BYTE** data, DWORD* size) {
  if (CFeature* found = FindFeature(feature)) return found->GetOptionAttribute(option, attribute, type, data, size);
  if (CDeviceModel* core = CoreFallback(false))
    return core->GetOptionAttribute(feature, option, attribute, type, data, size);
  return E_FAIL;
}

HRESULT CDeviceModelMgr::GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                                   std::vector<std::string>& values) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  CFeature* found = FindFeature(feature);
  if (found == nullptr) {
    CDeviceModel* core = CoreFallback(false);
    if (core == nullptr) return E_FAIL;
    const HRESULT hr = core->GetFeatureAttribute(feature.c_str(), attribute.c_str(), &type, &data, &size);
    if (hr == S_OK) values.push_back(AttributeValueText(type, data, size));
    return hr;
  }
  if (IsCodeRangeAttribute(attribute)) {
    CDDAttribute range;
    if (found->GetAttributeObject("*CodeRange:", range) == S_OK) {
      std::vector<std::string> items;
      range.GetValuesUtf8(attribute.c_str(), items);
      values.insert(values.end(), items.begin(), items.end());
      return S_OK;
    }
  }
  const HRESULT hr = found->GetAttribute(attribute.c_str(), &type, &data, &size);
  if (hr != S_OK) return hr;
  std::string value = AttributeValueText(type, data, size);
  if (attribute == "*Action:") {
    if (value == "OpenMenu" || value == "OpenDialog") {
      CDDAttribute action;
      if (found->GetAttributeObject("*Action:", action) != S_OK) return S_OK;
      std::string target;
      std::string page;
      action.GetValue("*Target:", target);
      action.GetValue("*ActivePage:", page);
      ResolveMacroText(target);
      ResolveMacroText(page);
      values.push_back(value);
      values.push_back(target);
      if (!page.empty()) values.push_back(page);
    } else {
      values.push_back(value);
    }
    return S_OK;
  }
  if (attribute == "*Bitmap:" || attribute == "*Bitmap2:") {
    const size_t equals = value.find('=');
    if (equals == std::string::npos) {
      values.push_back(value);
      values.push_back(value);
    } else {
      values.push_back(value.substr(0, equals));
      values.push_back(value.substr(equals + 1));
    }
    return S_OK;
  }
  if (attribute == kDefaultOption && m_description != nullptr) {
    DWORD dataType = 0;
    const BYTE* typeData = nullptr;
    DWORD typeSize = 0;
    std::vector<std::string> items;
    if (found->GetAttribute("*DataType:", &dataType, &typeData, &typeSize) == S_OK && typeData != nullptr &&
        m_description->SplitList(AttributeValueText(dataType, typeData, typeSize).c_str(), items) && items.size() > 1 &&
        items.front() == "BYTE")
      value = BytesToHex(reinterpret_cast<const BYTE*>(value.data()), static_cast<UINT32>(value.size()));
  }
  ResolveMacroText(value);
  values.push_back(std::move(value));
  return S_OK;
}

HRESULT CDeviceModelMgr::GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                                  const std::string& attribute, std::vector<std::string>& values) {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  const auto read = [&] {
    return GetOptionAttribute(feature.c_str(), option.c_str(), attribute.c_str(), &type, &data, &size);
  };
  const auto number = [&](DWORD index) {
    LONG value = 0;
    std::memcpy(&value, data + index * sizeof(LONG), sizeof(value));
    return std::to_string(value);
  };
  if (attribute == "PaperDimension") {
    if (read() != S_OK || data == nullptr || size < 2 * sizeof(LONG)) return E_FAIL;
    values.push_back(number(0));
    values.push_back(number(1));
    return S_OK;
  }
  if (attribute == "ImageableArea") {
    if (read() != S_OK || data == nullptr || size < 4 * sizeof(LONG)) return E_FAIL;
    for (DWORD index : {1u, 3u, 2u, 0u}) values.push_back(number(index));
    return S_OK;
  }
  CFeature* found = FindFeature(feature);
  if (attribute == "*Action:") {
    if (found == nullptr) return S_OK;
    const HRESULT hr = found->GetOptionAttribute(option.c_str(), attribute.c_str(), &type, &data, &size);
    if (hr != S_OK) return hr;
    const std::string action = AttributeValueText(type, data, size);
    if (action == "OpenDialog" || action == "OpenMenu") {
      CDDAttribute object;
      HRESULT objectHr = found->GetOptionAttributeObject(option.c_str(), "*Action:", object);
      if (objectHr != S_OK) return objectHr;
      std::string target;
      objectHr = object.GetValue("*Target:", target);
      if (objectHr != S_OK) return objectHr;
      ResolveMacroText(target);
      values.push_back(action);
      values.push_back(target);
    } else {
      values.push_back(action);
    }
    return S_OK;
  }
  if (IsCodeRangeAttribute(attribute)) {
    if (found == nullptr) return S_OK;
    CDDAttribute range;
    const HRESULT hr = found->GetOptionAttributeObject(option.c_str(), "*CodeRange:", range);
    if (hr != S_OK) return hr;
    std::vector<std::string> items;
    range.GetValuesUtf8(attribute.c_str(), items);
    values.insert(values.end(), items.begin(), items.end());
    return S_OK;
  }
  const HRESULT hr = read();
  if (hr != S_OK) return hr;
  std::string value = AttributeValueText(type, data, size);
  ResolveMacroText(value);
  values.push_back(std::move(value));
  return S_OK;
}

// --- Preserved settings -----------------------------------------------------

HRESULT CDeviceModelMgr::SavePreservedValues(HANDLE printer, DWORD kind) {
  if (kind == kLoadNamedSetting) {
    WString name;
    if (GetOptionWide(*this, "SettingName", name) == S_OK) {
      for (DWORD modelKind : {kModelKindPublic, kModelKindCore})
        if (CDeviceModel* model = Model(modelKind)) model->SaveNamedSetting(printer, name);
    }
  }
  CDeviceModel* description = Model(kModelKindDescription);
  return description != nullptr ? description->SavePreservedValues(printer, kind) : E_FAIL;
}

void CDeviceModelMgr::LoadPreservedValues(HANDLE printer, DWORD kind, bool force, DWORD extra) {
  if (kind == kLoadNamedSetting) {
    WString name;
    if (GetOptionWide(*this, "SettingName", name) == S_OK) {
      for (DWORD modelKind : {kModelKindPublic, kModelKindCore})
        if (CDeviceModel* model = Model(modelKind)) model->LoadNamedSetting(printer, name);
    }
  }
  if (CDeviceModel* description = Model(kModelKindDescription)) description->LoadPreservedValues(printer, kind);
  // Settings of a document (the printing defaults, a user's preferences,
  // an application's document, a job at print time) were kept when the
  // equipment was other than it is now. A saved setting being loaded is
  // not: its loader asks before it adjusts.
  const bool document = kind == kLoadPrintingDefaults || kind == kLoadPrintingPreferences ||
                        kind == kLoadDocumentProperties || kind == kLoadPrintTime;
  if (document) TakePrintersCoreEquipment();
  ResetAndRefresh(kind, extra);
  if (document) ReconcileWithInstalledOptions();
  if (force) m_saveFlag = 1;
  SetEventKind(kind);
}

void CDeviceModelMgr::ReconcileWithInstalledOptions() {
  // The equipment lives once, with the printer: each piece is taken again
  // as it is installed now, through the constraints, so that a setting the
  // equipment no longer allows (2-sided printing without the duplex unit)
  // follows as it did in the printer's own settings when the piece was
  // removed. Nothing is asked or shown.
  ICstHandler* handler = ConstraintHandler();
  std::vector<std::string> names;
  if (handler == nullptr || GetFeatureNameVector(*this, names) != S_OK) return;
  for (const std::string& feature : names) {
    std::vector<std::string> property;
    if (GetFeatureAttributeValues(feature, "*FeatureProperty:", property) != S_OK || property.empty() ||
        property.front() != "DEVICE_OPTIONS")
      continue;
    std::string option;
    if (GetOptionString(feature, option) != S_OK) continue;
    CWhyCstInfo why;
    const std::unique_ptr<CConstraintAction> action(handler->CreateAction(feature, option, why));
    if (action != nullptr) action->ResolveSilently(feature, option, this, handler);
  }
}

void CDeviceModelMgr::TakePrintersCoreEquipment() {
  // A piece of equipment that the description shares with the core driver
  // through its keyword map (the PostScript core's duplex unit) is kept by
  // the core, in the devmode's core part; the printer's own default devmode
  // is where the printer's properties put it, so that copy is the one that
  // counts, whoever's devmode is read. The core settles what the
  // equipment forbids in its own features as it takes it.
  if (Model(kModelKindCore) == nullptr || m_printer == nullptr) return;
  std::vector<CFeature_PlugIn*> equipment;
  for (const char* name : m_featureNames) {
    auto* feature = dynamic_cast<CFeature_PlugIn*>(FindFeature(name));
    if (feature != nullptr && !feature->GetCoreKeyword().empty() && feature->GetFeatureType() == 2)
      equipment.push_back(feature);
  }
  if (equipment.empty()) return;
  CPrinterInfo stored(m_printer, 8);
  const PRINTER_INFO_8W* info = stored.Load() ? stored.As<PRINTER_INFO_8W>() : nullptr;
  const DEVMODEW* printers = info != nullptr ? info->pDevMode : nullptr;
  if (printers == nullptr || printers->dmSize > sizeof(DEVMODEW)) return;
  const DWORD size = DWORD{printers->dmSize} + printers->dmDriverExtra;
  for (CFeature_PlugIn* feature : equipment) {
    const char* installed = nullptr;
    if (feature->GetOptionFromDevmodeRaw(printers, size, &installed) != S_OK || installed == nullptr) continue;
    // The answer's text belongs to the feature and may not outlive the next read.
    const std::string option = installed;
    const char* current = nullptr;
    if (feature->GetOptionRaw(&current) == S_OK && current != nullptr && option == current) continue;
    DWORD result = 0;
    feature->SetOptionRaw(option.c_str(), &result);
  }
}

// --- Fonts ------------------------------------------------------------------

HRESULT CDeviceModelMgr::GetFontSubstitution(const WCHAR* trueTypeFont, WString& deviceFont) {
  CDeviceModel* core = Model(kModelKindCore);
  return core != nullptr ? core->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDeviceModelMgr::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) {
  CDeviceModel* core = Model(kModelKindCore);
  return core != nullptr ? core->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDeviceModelMgr::GetDeviceFontNames(std::vector<std::string>& names) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  DxdValueArray list = nullptr;
  DWORD count = 0;
  if (description->EnumDeviceFonts(&list, &count) != S_OK) return E_FAIL;
  for (DWORD i = 0; i < count && list != nullptr; ++i)
    if (list[i] != nullptr) names.emplace_back(list[i]);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetDeviceFontSubstNames(const std::string& font, std::vector<WString>& names) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  CDDAttribute substitutes;
  if (description->GetDeviceFontAttributeObject(font.c_str(), "*SubstFont:", substitutes) != S_OK) return E_FAIL;
  substitutes.GetValues("*rcNameID:", names);
  return S_OK;
}

HRESULT CDeviceModelMgr::GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type,
                                                const BYTE** data, DWORD* size) {
  CDeviceModel* description = Model(kModelKindDescription);
  return description != nullptr ? description->GetDeviceFontAttribute(font, attribute, type, data, size) : E_FAIL;
}

// --- Device-data items (served by the derived manager) ----------------------

IDeviceDataItems& CDeviceModelMgr::GetDeviceDataItems() { return m_noItems; }

// --- Constraint solutions and feature states --------------------------------

CDeviceDescription_PlugIn* CDeviceModelMgr::PrinterDescription() {
  // The manager serves one description; the process-wide one stands in
  // only for a manager that was given none.
  if (m_description != nullptr) return m_description;
  try {
    return CDXDSingleton::GetInstance()->GetDescription(m_printer);
  } catch (const std::exception& error) {
    DebugTracePrintf("otpf: the printer's description does not load: %s", error.what());
    return nullptr;
  }
}

std::unique_ptr<ICstHandler> CDeviceModelMgr::TakeConstraintHandler() { return std::move(m_cstHandler); }

void CDeviceModelMgr::AdoptConstraintHandler(std::unique_ptr<ICstHandler> handler) {
  m_cstHandler = std::move(handler);
}

ICstHandler* CDeviceModelMgr::ConstraintHandler() {
  if (!m_cstHandler) {
    CDeviceDescription_PlugIn* description = PrinterDescription();
    if (description == nullptr) return nullptr;
    m_cstHandler = CreateConstraintHandler(description, this);
  }
  return m_cstHandler.get();
}

bool CDeviceModelMgr::UpdateFeatureStates() {
  ICstHandler* handler = ConstraintHandler();
  if (handler == nullptr) return false;
  handler->UpdateFeatureStates();
  return true;
}

bool CDeviceModelMgr::IsFeatureEnabled(const std::string& feature) {
  if (!m_cstHandler && !UpdateFeatureStates()) return true;
  return m_cstHandler->GetFeatureState(feature) < CST_DIMOUT;
}

HRESULT CDeviceModelMgr::CheckBeforeSolutions() { return 0; }

bool CDeviceModelMgr::ApplyFinalSolutions() {
  LoadPreservedValues(m_printer, kLoadPrintTime, false, 0);
  if (CheckBeforeSolutions() != 0) return false;
  CFinalSolutionsInfo solutions;
  const bool computed = ComputeFinalSolutions(solutions);
  // The pairs found carry enforced settings: they are set even when the
  // output-bin rules could not decide.
  const bool set = SetFinalSolutions(solutions);
  return computed && set;
}

void CDeviceModelMgr::ApplyPerfectBindingRule() {
  std::string enabled;
  if (GetOptionString("EnablePerfectBinding", enabled) != S_OK || enabled != "True") return;
  CLayoutHandler layout;
  layout.Initialize(PrinterDescription(), this);
  CDataMgr facade;
  facade.SetDeviceModelMgr(this);
  facade.SetLayoutHandler(&layout);
  facade.SetConstraintHandler(m_cstHandler.get());
  if (CForm* forms = CForm::Of(this)) forms->Reload();

  if (ArePerfectBindingSizesUnusable(&facade)) ResetPerfectBindingTab(&facade);
}

bool CDeviceModelMgr::ComputeFinalSolutions(CFinalSolutionsInfo& solutions) {
  ICstHandler* handler = ConstraintHandler();
  if (handler == nullptr) return false;
  bool decided = true;
  if (std::unique_ptr<ICstHandler> outputBin = CreateOutputBinHandler(handler, this)) {
    CFinalSolutionsInfo bins;
    outputBin->FindSolutions(0, 0, "", "", bins);
    const CFinalSolutionsInfo::PairList& pairs = bins.GetList();
    if (pairs.size() == 1) {
      SetOptionString(*this, pairs.front().feature, pairs.front().option);
    } else if (pairs.size() > 1) {
      decided = false;  // no pair of an ambiguous answer is set
    }
  }
  ApplyPerfectBindingRule();
  handler->FindSolutions(0, 0, "Printing", "START", solutions);
  return decided;
}

bool CDeviceModelMgr::SetFinalSolutions(CFinalSolutionsInfo& solutions) {
  bool all = true;
  for (const FeatureOptionPair& pair : solutions.GetList())
    if (SetOptionString(*this, pair.feature, pair.option) != S_OK) all = false;
  return all;
}

bool CDeviceModelMgr::ResolveMacroText(std::string& text) {
  if (text.empty() || text[0] != '@') return true;
  std::list<std::string> values;
  if (!EvaluateMacroEntry(m_description, this, text, "", values)) return false;
  if (!values.empty()) text = values.front();
  return true;
}

// --- Resets -----------------------------------------------------------------

void CDeviceModelMgr::ResetFeatureGroup(DWORD kind, DWORD flag) {
  if (kind == kLoadPrinterInitialization) {
    for (const StoredGroupRow& row : kStoredGroup) ResetFeatureToDefault(row.feature);
    return;
  }
  if (kind == kLoadUpgrade) {
    CDeviceModel* description = Model(kModelKindDescription);
    if (description == nullptr) return;
    for (const StoredGroupRow& row : kStoredGroup) {
      const DWORD state = description->GetFeatureStateInScope(row.scope, row.feature);
      if (state == 0 || state == 3) ResetFeatureToDefault(row.feature);
    }
    return;
  }
  if (flag != 0 || kind == kLoadPrintingDefaults || kind == kLoadPrintingPreferences || kind == kLoadDocumentProperties)
    for (const char* feature : kPaperSizeGroup) ResetFeatureToDefault(feature);
}

void CDeviceModelMgr::ResetAndRefresh(DWORD kind, DWORD extra) {
  ResetFeatureGroup(kind, extra);
  if (m_customizeState == 0) return;
  if (kind == kLoadPrinterInitialization || kind == kLoadUpgrade)
    ResetCustomizedFeatures();
  else
    ResetTemporaryFeatures();
}

void CDeviceModelMgr::ResetCustomizedFeatures() {
  std::vector<std::string> names;
  names.reserve(m_features.size());
  for (const auto& entry : m_features) names.emplace_back(entry.first);
  for (const std::string& name : names) ResetFeatureIfCustomized(name);
}

void CDeviceModelMgr::ResetTemporaryFeatures() {
  std::vector<std::string> names;
  names.reserve(m_features.size());
  for (const auto& entry : m_features) names.emplace_back(entry.first);
  for (const std::string& name : names) {
    if (name == "WarningDisplaying") continue;
    std::vector<std::string> values;
    if (GetFeatureAttributeValues(name, "*OEMDataType:", values) == S_OK && !values.empty() &&
        values.front() == "TEMPORARY")
      ResetFeatureIfCustomized(name);
  }
}

void CDeviceModelMgr::ResetFeatureIfCustomized(const std::string& feature) {
  CCustomizeInfo customize(this);
  if (customize.HasCustomizedDefault(feature)) ResetFeatureToDefault(feature);
}

void CDeviceModelMgr::ResetFeatureToDefault(const std::string& feature) {
  CFeature* found = FindFeature(feature);
  if (found == nullptr) return;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (found->GetAttribute(kDefaultOption, &type, &data, &size) != S_OK || data == nullptr) return;
  SetOptionString(*this, feature, AttributeValueText(type, data, size));
}

}  // namespace Otpf
