/*
 * Ties a feature of the device description to an option of the printer core when the description
 * names a core keyword for it. The constructor reads that keyword and the option aliases;
 * afterwards a bound feature reads, writes and lists its options through the core model,
 * translating names in both directions. An unbound feature leaves its value to the base class and
 * takes its options from the description. Feature attributes come from the description, and option
 * attributes fall back to the core. Option lists and translated names are kept in the feature,
 * which the returned pointers refer to.
 */
#include "pf/model/Feature_PlugIn.h"

#include <algorithm>
#include <cstring>

#include "pf/model/DeviceModelContainer.h"

namespace Otpf {
namespace {

// Attribute data arrives as bytes; callers use this for values that are zero-terminated text,
// after checking the pointer for null.
const char* Text(const BYTE* data) { return reinterpret_cast<const char*>(data); }

// Input types by "*InputType:" text; any other text is pick-one.
struct InputTypeRow {
  const char* text;
  DWORD type;
};
constexpr InputTypeRow kInputTypes[] = {{"Integer", 2}, {"PickOne", 6}, {"Text", 7}};
constexpr DWORD kPickOne = 6;
constexpr DWORD kActionOnly = 8;

}  // namespace

// Binding happens here or not at all: without a description model or with an empty keyword the
// feature stays unbound. The aliases are loaded after the keyword, since they serve no purpose
// without one.
CFeature_PlugIn::CFeature_PlugIn(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name,
                                 const DxdNodeRef& node, BYTE needOptionUpdate)
    : CFeature(owner, container, name, kModelKindDescription, needOptionUpdate), m_node(node) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  if (description->GetFeatureAttributeByKey(&m_node, KeywordMapAttribute(), &type, &data, &size) == S_OK &&
      data != nullptr && *Text(data) != '\0') {
    // The keyword is copied into the binding, so it does not depend on how long the model keeps
    // its answer.
    Binding().keyword = Text(data);
    LoadOptionKeywordMap(container);
  }
}

CFeature_PlugIn::~CFeature_PlugIn() = default;

// Creates the binding on first use. Code that merely looks something up goes through Aliases() or
// CoreKeyword() instead, which answer with a shared empty object and leave an unbound feature
// without a binding.
CFeature_PlugIn::CoreBinding& CFeature_PlugIn::Binding() {
  if (!m_binding) m_binding = std::make_unique<CoreBinding>();
  return *m_binding;
}

const std::map<std::string, std::string>& CFeature_PlugIn::Aliases() const {
  static const std::map<std::string, std::string> kNone;
  return m_binding != nullptr ? m_binding->aliases : kNone;
}

// Without a container the PostScript attribute is chosen. The same name serves for the feature's
// keyword and for its options' aliases, so both are read from one kind of map.
const char* CFeature_PlugIn::KeywordMapAttribute() {
  return Container() != nullptr && Container()->IsUniCore() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
}

// Attribute objects come from the description alone; a bound feature does not ask the core for
// them.
HRESULT CFeature_PlugIn::GetAttributeObject(const char* attribute, CDDAttribute& object) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  return description->GetFeatureKeyAttributeObject(&m_node, attribute, object);
}

HRESULT CFeature_PlugIn::GetOptionAttribute(const char* option, const char* attribute, DWORD* type,
                                            const BYTE** data, DWORD* size) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  // The description is asked with its own option name. If it fails and the feature is bound, the
  // core is asked with the alias, and the core's result replaces the first failure. Without a core
  // model the description's result stands.
  const HRESULT hr = description->GetOptionAttributeByKey(&m_node, option, attribute, type, data, size);
  if (hr == S_OK || !IsBound()) return hr;
  CDeviceModel* core = Model(kModelKindCore);
  if (core == nullptr) return hr;
  std::string alias;
  MapOptionAlias(option != nullptr ? option : "", alias);
  return core->GetOptionAttribute(CoreKeyword().c_str(), alias.c_str(), attribute, type, data, size);
}

HRESULT CFeature_PlugIn::GetOptionAttributeObject(const char* option, const char* attribute, CDDAttribute& object) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  return description->GetOptionKeyAttributeObject(&m_node, option, attribute, object);
}

// Answers 2 for the text "PRINTER_PROPERTY" and 1 for any other text or a missing attribute.
DWORD CFeature_PlugIn::GetFeatureType() {
  const BYTE* data = nullptr;
  if (GetAttributeValue("*Featuretype:", &data) == S_OK && data != nullptr &&
      std::strcmp(Text(data), "PRINTER_PROPERTY") == 0)
    return 2;
  return 1;
}

// "*InputType:" takes precedence, even with a text that is not in the table: "Integer" gives 2, an
// unknown word gives 6. "*Action:" is consulted when there is no input type, and its mere presence
// gives 8, whatever its value.
DWORD CFeature_PlugIn::GetInputType() {
  const BYTE* data = nullptr;
  if (GetAttributeValue("*InputType:", &data) == S_OK && data != nullptr) {
    for (const InputTypeRow& row : kInputTypes)
      if (std::strcmp(Text(data), row.text) == 0) return row.type;
    return kPickOne;
  }
  data = nullptr;
  return GetAttributeValue("*Action:", &data) == S_OK ? kActionOnly : kPickOne;
}

HRESULT CFeature_PlugIn::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  // This attribute is answered by the feature object, not the description, so it has to be caught
  // before the model is asked.
  if (attribute != nullptr && std::strcmp(attribute, "NeedOptionUpdate") == 0)
    return GetNeedOptionUpdate(type, data, size);
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  return description->GetFeatureAttributeByKey(&m_node, attribute, type, data, size);
}

HRESULT CFeature_PlugIn::GetBinaryValueRaw(BYTE* buffer, DWORD* size) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  // Binary values are addressed by the feature's name, unlike the attributes, which are looked up
  // by its node.
  return description->GetBinaryValue(GetName(), buffer, size);
}

HRESULT CFeature_PlugIn::SetBinaryValueRaw(const BYTE* data, DWORD size) {
  CDeviceModel* description = Model(kModelKindDescription);
  if (description == nullptr) return E_FAIL;
  return description->SetBinaryValue(GetName(), data, size);
}

// Common path of both bound reads, from the current settings or from a given DEVMODE. The core's
// option name is turned back into the description's name where an alias exists, so callers see the
// names that the option list offers.
HRESULT CFeature_PlugIn::ReadThroughCore(const DEVMODEW* devmode, DWORD devmodeSize, bool fromDevmode,
                                         const char** option) {
  CDeviceModel* core = Model(kModelKindCore);
  if (core == nullptr) return E_FAIL;
  const char* read = nullptr;
  const char* keyword = CoreKeyword().c_str();
  const HRESULT hr = fromDevmode ? core->GetOptionFromDevmode(devmode, devmodeSize, keyword, &read)
                                 : core->GetOption(keyword, &read);
  // The core's status is passed on as it is, along with whatever pointer it gave, which may be
  // null.
  if (hr != S_OK || read == nullptr) {
    if (option != nullptr) *option = read;
    return hr;
  }
  std::string& readOption = Binding().readOption;
  // The translated name needs storage that outlasts this call. It is overwritten by the next
  // successful read, so a caller who needs it longer must copy it.
  readOption = read;
  if (!UnmapOptionAlias(readOption)) {
    if (option != nullptr) *option = read;  // the core's own storage
    return hr;
  }
  if (option != nullptr) *option = readOption.c_str();
  return hr;
}

HRESULT CFeature_PlugIn::GetOptionRaw(const char** option) {
  if (!IsBound()) return CFeature::GetOptionRaw(option);
  return ReadThroughCore(nullptr, 0, false, option);
}

HRESULT CFeature_PlugIn::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) {
  if (!IsBound()) return CFeature::GetOptionFromDevmodeRaw(devmode, devmodeSize, option);
  return ReadThroughCore(devmode, devmodeSize, true, option);
}

// The core's answer stands under the PostScript core; under Unidrv only its
// success does, and anything else is written by the feature's own name.
HRESULT CFeature_PlugIn::SetOptionRaw(const char* option, DWORD* result) {
  // Stays E_FAIL when there is no core model. Under the PostScript core that is then the answer;
  // under Unidrv it leads to the base class.
  HRESULT hr = E_FAIL;
  if (IsBound()) {
    // alias must live until the core has been called, because the pair holds only pointers into it
    // and into the keyword.
    std::string alias;
    MapOptionAlias(option != nullptr ? option : "", alias);
    const PRINT_FEATURE_OPTION pair{CoreKeyword().c_str(), alias.c_str()};
    if (CDeviceModel* core = Model(kModelKindCore)) hr = core->SetOption(&pair, result);
  }
  const bool uniCore = Container() != nullptr && Container()->IsUniCore();
  // With a bound feature and a failing core, PostScript returns the failure here, while Unidrv
  // goes on and writes the untranslated option through the base class. An unbound feature always
  // goes on.
  if (IsBound() && (!uniCore || hr == S_OK)) return hr;
  return CFeature::SetOptionRaw(option, result);
}

HRESULT CFeature_PlugIn::SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                                DWORD* result) {
  // A bound feature sends the first pair alone to the core, under the core's keyword and the
  // option's alias; the feature name in the pair is not used. A bound feature given no pairs fails
  // under PostScript and goes on to the base class under Unidrv.
  HRESULT hr = E_FAIL;
  if (IsBound() && pairs != nullptr && count > 0) {
    std::string alias;
    MapOptionAlias(pairs[0].pszOption != nullptr ? pairs[0].pszOption : "", alias);
    const PRINT_FEATURE_OPTION pair{CoreKeyword().c_str(), alias.c_str()};
    if (CDeviceModel* core = Model(kModelKindCore))
      hr = core->SetOptionsInDevmode(devmode, devmodeSize, resolveConflicts, &pair, count, written, result);
  }
  const bool uniCore = Container() != nullptr && Container()->IsUniCore();
  if (IsBound() && (!uniCore || hr == S_OK)) return hr;
  // The base class receives the caller's pairs in full and untranslated.
  return CFeature::SetOptionsInDevmodeRaw(devmode, devmodeSize, resolveConflicts, pairs, count, written, result);
}

HRESULT CFeature_PlugIn::EnumOptionsRaw(DxdValueArray* names, DWORD* count) {
  return IsBound() ? EnumOptionsThroughCore(names, count) : EnumOptionsOfDescription(names, count);
}

// mapped is filled in either case: with the alias, or with the option itself when there is none.
// Callers can thus use it without looking at the result, which tells whether an alias was found.
bool CFeature_PlugIn::MapOptionAlias(const std::string& option, std::string& mapped) {
  mapped = option;
  const std::map<std::string, std::string>& aliases = Aliases();
  const auto it = aliases.find(option);
  if (it == aliases.end()) return false;
  mapped = it->second;
  return true;
}

// Searches the aliases backwards, from core name to description name. If several options share a
// core name, the first in the map's sorted order is returned: with A and B both mapped to X, X
// becomes A. Without a match the option is left unchanged.
bool CFeature_PlugIn::UnmapOptionAlias(std::string& option) {
  for (const auto& [descriptionOption, coreOption] : Aliases()) {
    if (coreOption == option) {
      option = descriptionOption;
      return true;
    }
  }
  return false;
}

const std::string& CFeature_PlugIn::GetCoreKeyword() { return CoreKeyword(); }

const std::string& CFeature_PlugIn::CoreKeyword() const {
  static const std::string kUnbound;
  return m_binding != nullptr ? m_binding->keyword : kUnbound;
}

// Runs during construction, once the keyword is known. An option without its own mapping gets no
// entry and is later passed to the core under its own name.
void CFeature_PlugIn::LoadOptionKeywordMap(CDeviceModelContainer* container) {
  CDeviceModel* description = container != nullptr ? container->GetModel(kModelKindDescription) : nullptr;
  if (description == nullptr) return;
  DxdValueArray options = nullptr;
  DWORD count = 0;
  if (description->EnumOptionsByKey(&m_node, &options, &count) != S_OK) return;
  const char* attribute = KeywordMapAttribute();
  for (DWORD i = 0; options != nullptr && i < count; ++i) {
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (options[i] != nullptr &&
        description->GetOptionAttributeByKey(&m_node, options[i], attribute, &type, &data, &size) == S_OK &&
        data != nullptr)
      Binding().aliases.emplace(options[i], Text(data));
  }
}

// The stored array ends with a null pointer that is not counted: three options make a vector of
// four and a count of 3. An empty list is answered with a null array, a count of 0 and S_OK.
HRESULT CFeature_PlugIn::AnswerRawList(DxdValueArray* names, DWORD* count) {
  if (names != nullptr) *names = m_rawOptions.empty() ? nullptr : m_rawOptions.data();
  if (count != nullptr) *count = m_rawOptions.empty() ? 0 : static_cast<DWORD>(m_rawOptions.size() - 1);
  return S_OK;
}

// Offers the description's options that the core also knows, in the description's order. Once
// built, a non-empty list is reused for later calls; an empty result is worked out again each
// time.
HRESULT CFeature_PlugIn::EnumOptionsThroughCore(DxdValueArray* names, DWORD* count) {
  if (!m_rawOptions.empty()) return AnswerRawList(names, count);
  CDeviceModel* description = Model(kModelKindDescription);
  CDeviceModel* core = Model(kModelKindCore);
  if (description == nullptr || core == nullptr) return E_FAIL;
  DxdValueArray coreOptions = nullptr;
  DWORD coreCount = 0;
  if (core->EnumOptions(CoreKeyword().c_str(), &coreOptions, &coreCount) != S_OK) return E_FAIL;
  const auto coreHas = [&](const char* name) {
    for (DWORD i = 0; coreOptions != nullptr && i < coreCount; ++i)
      if (coreOptions[i] != nullptr && std::strcmp(coreOptions[i], name) == 0) return true;
    return false;
  };
  DxdValueArray ownOptions = nullptr;
  DWORD ownCount = 0;
  // With no options of its own in the description, the feature takes over the core's list as it
  // stands.
  if (description->EnumOptionsByKey(&m_node, &ownOptions, &ownCount) != S_OK || ownOptions == nullptr ||
      ownCount == 0) {
    for (DWORD i = 0; coreOptions != nullptr && i < coreCount; ++i)
      if (coreOptions[i] != nullptr) m_rawOptions.push_back(coreOptions[i]);
  } else {
    const char* attribute = KeywordMapAttribute();
    for (DWORD i = 0; i < ownCount; ++i) {
      if (ownOptions[i] == nullptr) continue;
      DWORD type = 0;
      const BYTE* data = nullptr;
      DWORD size = 0;
      // The core knows an option by its mapped name, or by the same name when there is no mapping.
      // An option A mapped to X is kept if the core has X, and is listed as A.
      const char* coreName = GetOptionAttribute(ownOptions[i], attribute, &type, &data, &size) == S_OK && data != nullptr
                                 ? Text(data)
                                 : ownOptions[i];
      if (coreHas(coreName)) m_rawOptions.push_back(ownOptions[i]);
    }
  }
  // The terminator is added to a non-empty list alone, so that an empty vector keeps its meaning
  // of not yet filled.
  if (!m_rawOptions.empty()) m_rawOptions.push_back(nullptr);
  return AnswerRawList(names, count);
}

// Counterpart for unbound features, sharing the same stored list. Null entries are skipped,
// because a null inside the array would look like its end. The array holds the model's name
// pointers, not copies of the text.
HRESULT CFeature_PlugIn::EnumOptionsOfDescription(DxdValueArray* names, DWORD* count) {
  if (m_rawOptions.empty()) {
    CDeviceModel* description = Model(kModelKindDescription);
    if (description == nullptr) return E_FAIL;
    DxdValueArray options = nullptr;
    DWORD optionCount = 0;
    if (description->EnumOptionsByKey(&m_node, &options, &optionCount) != S_OK) return E_FAIL;
    for (DWORD i = 0; options != nullptr && i < optionCount; ++i)
      if (options[i] != nullptr) m_rawOptions.push_back(options[i]);
    if (!m_rawOptions.empty()) m_rawOptions.push_back(nullptr);
  }
  return AnswerRawList(names, count);
}

}  // namespace Otpf
