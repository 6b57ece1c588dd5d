/*
 * Reads and writes one setting through the models of a container and lays the description's
 * customisation over the result. The constructor loads the customisation record, and later calls
 * consult it without changing it. Public option reads ask the models through the raw virtuals
 * first and then substitute the fixed default; public writes test the rule first and reach the
 * models if it permits. Option values try the models in turn, while attributes and option lists
 * come from the one model of the feature's kind. The offered option list is cut by a macro on
 * request and then kept.
 */
#include "pf/model/Feature.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "pf/common/Scramble.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/DeviceModelContainer.h"
#include "pf/model/DeviceModelMgr.h"

namespace Otpf {
namespace {

// Order matters: when two models can both answer an option, the earlier one here wins.
constexpr DWORD kModelOrder[] = {kModelKindDescription, kModelKindCore, kModelKindPublic};

// Null matches nothing, not even another null; RefusesOption relies on this to refuse a null
// option.
bool IsText(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// The flag answered for a feature without one.
constexpr char kNoCustomizeFlag[] = "None";

}  // namespace

CFeature::CFeature(IDeviceModelMgr* owner, CDeviceModelContainer* container, const char* name, DWORD modelKind,
                   BYTE needOptionUpdate)
    : m_container(container),
      m_name(name),
      m_owner(owner),
      m_modelKind(modelKind),
      m_needOptionUpdate(needOptionUpdate) {
  // Must come after the members are set, because the attribute reads inside use the container,
  // name, owner and model kind.
  LoadCustomizeInfo();
}

CFeature::~CFeature() = default;

// Yields the feature's own record, or one of two shared constants, so callers need no null check.
// While the constructor is still reading the flag there is no own record yet, and GetAttribute
// then works with the shared empty one.
const CFeatureCustomizeInfo& CFeature::GetCustomizeInfo() const {
  if (m_customize != nullptr) return *m_customize;
  static const CFeatureCustomizeInfo kNoFlag;
  static const CFeatureCustomizeInfo kFlagNone = [] {
    CFeatureCustomizeInfo record;
    record.m_flag = kNoCustomizeFlag;
    record.m_state.ParseCustomizeFlag(record.m_flag);
    return record;
  }();
  return m_flagNone ? kFlagNone : kNoFlag;
}

// A missing container and a missing model both come back as null, so callers have one check to
// make.
CDeviceModel* CFeature::Model(DWORD kind) const {
  return m_container != nullptr ? m_container->GetModel(kind) : nullptr;
}

template <class Call>
HRESULT CFeature::FirstModelThatAnswers(Call call) const {
  // S_FALSE also moves on to the next model, since S_OK alone ends the loop. If the first model
  // answers E_NOTIMPL, the second E_FAIL and there is no third, the caller gets E_FAIL. Writes
  // work the same way, so several models may have been called before one accepts.
  HRESULT hr = E_FAIL;
  for (const DWORD kind : kModelOrder) {
    CDeviceModel* model = Model(kind);
    if (model == nullptr) continue;
    hr = call(*model);
    if (hr == S_OK) break;
  }
  return hr;
}

// Runs inside the constructor: the attribute reads are this class's own,
// reaching the model of the feature's kind by name.
void CFeature::LoadCustomizeInfo() {
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // GetAttribute answers "None" for this name when the model has no flag or the manager's
  // customise state is off. The state at construction therefore decides whether the feature gets a
  // record of its own; nothing reloads it later.
  if (CFeature::GetAttribute("*CustomizeFlag:", &type, &data, &size) != S_OK || data == nullptr) return;
  if (std::strcmp(reinterpret_cast<const char*>(data), kNoCustomizeFlag) == 0) {
    m_flagNone = true;
    return;
  }
  auto customize = std::make_unique<CFeatureCustomizeInfo>();
  customize->m_flag = reinterpret_cast<const char*>(data);
  customize->m_state.ParseCustomizeFlag(customize->m_flag);
  m_customize = std::move(customize);
  if (!m_customize->HasCustomizedDefault()) return;

  type = 0;
  data = nullptr;
  size = 0;
  // GetAttribute falls back on the description's "DefaultOption" for this name, so this fails when
  // neither can be read. The type then stays 0, which GetAttribute takes as "no customised
  // default".
  if (FAILED(CFeature::GetAttribute("*CustomizedDefault:", &type, &data, &size)) || data == nullptr) return;
  std::string value(reinterpret_cast<const char*>(data));
  m_customize->m_type = type;

  const BYTE* security = nullptr;
  DWORD securityType = 0;
  DWORD securitySize = 0;
  // Decoding happens on the feature's own copy and needs the exact, case-sensitive text "Encrypt";
  // any other answer, or a failed read, keeps the value as it came.
  if (CFeature::GetAttributeRaw("*Security:", &securityType, &security, &securitySize) == S_OK &&
      IsText(reinterpret_cast<const char*>(security), "Encrypt"))
    value = DecodeScrambledText(value);
  m_customize->m_customizedDefault = std::move(value);
  // The size answered is that of the text kept, so that a caller copying
  // `size` bytes never reads past it.
  m_customize->m_size = static_cast<DWORD>(m_customize->m_customizedDefault.size() + 1);
}

// A feature that is not fixed refuses nothing. One fixed to "A4" lets "A4" through, but refuses
// "a4", "A3" and null.
bool CFeature::RefusesOption(const char* option) const {
  const CFeatureCustomizeInfo& customize = GetCustomizeInfo();
  return customize.IsFixed() && !IsText(option, customize.m_customizedDefault.c_str());
}

// The length excludes the terminating zero and the size answered includes it: "None" comes in as 4
// and goes out as 5. The text is not copied, so it must live as long as the feature; callers pass
// a static array or the customisation record's string.
HRESULT CFeature::AnswerText(const char* text, size_t length, DWORD* type, const BYTE** data, DWORD* size) {
  if (type != nullptr) *type = kADT_ASCII;
  if (data != nullptr) *data = reinterpret_cast<const BYTE*>(text);
  if (size != nullptr) *size = static_cast<DWORD>(length + 1);
  return S_OK;
}

// Goes through the virtual GetOptionList, so a derived class that replaces just that one is served
// here too.
HRESULT CFeature::GetOptionListBySelection(const char* const** names, DWORD* count, DWORD /*selection*/) {
  return GetOptionList(names, count);
}

HRESULT CFeature::GetOptionList(const char* const** names, DWORD* count) {
  // Empty doubles as "not built yet": a list that the macro cut down to nothing is fetched and cut
  // again at the next call. The array handed out belongs to this feature, while the strings in it
  // remain the model's.
  if (m_options.empty()) {
    DxdValueArray raw = nullptr;
    DWORD rawCount = 0;
    if (EnumOptionsRaw(&raw, &rawCount) != S_OK) return E_FAIL;
    if (CopyOptionsRestrictedByMacro(raw, rawCount, m_options) != S_OK) return E_FAIL;
  }
  if (names != nullptr) *names = m_options.data();
  if (count != nullptr) *count = static_cast<DWORD>(m_options.size());
  return S_OK;
}

HRESULT CFeature::GetBinaryValue(BYTE* buffer, DWORD* size) { return GetBinaryValueRaw(buffer, size); }

// A read that failed stays failed; a fixed feature answers its customised
// default for any read that succeeded.
HRESULT CFeature::FixedOptionRead(HRESULT hr, const char** option) const {
  const CFeatureCustomizeInfo& customize = GetCustomizeInfo();
  if (FAILED(hr) || !customize.IsFixed()) return hr;
  // Points into the customisation record, which does not change after construction. An S_FALSE
  // from the models ends up as S_OK here.
  if (option != nullptr) *option = customize.m_customizedDefault.c_str();
  return S_OK;
}

// The models are asked even for a fixed feature, because their failure must still reach the
// caller.
HRESULT CFeature::GetOption(const char** option) { return FixedOptionRead(GetOptionRaw(option), option); }

HRESULT CFeature::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) {
  return FixedOptionRead(GetOptionFromDevmodeRaw(devmode, devmodeSize, option), option);
}

HRESULT CFeature::SetOptionsInDevmode(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                      const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                      DWORD* result) {
  // The null and zero tests guard the access to the first pair. A refusal leaves the devmode,
  // `written` and `result` untouched.
  if (GetCustomizeInfo().IsFixed() && (pairs == nullptr || count == 0 || RefusesOption(pairs[0].pszOption)))
    return S_FALSE;
  return SetOptionsInDevmodeRaw(devmode, devmodeSize, resolveConflicts, pairs, count, written, result);
}

HRESULT CFeature::SetBinaryValue(const BYTE* data, DWORD size) {
  // There is no option text to compare with the fixed default here, so every binary write to a
  // fixed feature fails.
  if (GetCustomizeInfo().IsFixed()) return E_FAIL;
  return SetBinaryValueRaw(data, size);
}

HRESULT CFeature::SetOption(const char* option, DWORD* result) {
  if (RefusesOption(option)) return S_FALSE;
  return SetOptionRaw(option, result);
}

HRESULT CFeature::GetAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  // Must precede the string_view, which may not be built from a null pointer.
  if (attribute == nullptr) return E_INVALIDARG;
  const std::string_view name = attribute;
  // A customised default that could not be read is no answer: the
  // description's own default stands.
  const CFeatureCustomizeInfo& customize = GetCustomizeInfo();
  if (name == "DefaultOption" && customize.HasCustomizedDefault() && customize.m_type != 0) {
    if (type != nullptr) *type = customize.m_type;
    if (data != nullptr) *data = reinterpret_cast<const BYTE*>(customize.m_customizedDefault.c_str());
    if (size != nullptr) *size = customize.m_size;
    return S_OK;
  }
  const bool isFlag = name == "*CustomizeFlag:";
  // A kept flag with a state is answered from the record, before the manager's state or the model
  // is asked.
  if (isFlag && customize.m_state.GetState() != 0)
    return AnswerText(customize.m_flag.c_str(), customize.m_flag.size(), type, data, size);
  if (isFlag && (m_owner == nullptr || !m_owner->GetCustomizeState()))
    return AnswerText(kNoCustomizeFlag, sizeof(kNoCustomizeFlag) - 1, type, data, size);

  // The factory default is read raw under the name "DefaultOption", which bypasses the customised
  // default answered above and yields the description's own.
  const char* asked = name == "*FactoryDefault:" ? "DefaultOption" : attribute;
  const HRESULT hr = GetAttributeRaw(asked, type, data, size);
  // For the flag anything but S_OK, S_FALSE included, counts as not stated; the customised default
  // below falls back on real failures only.
  if (hr != S_OK && isFlag) return AnswerText(kNoCustomizeFlag, sizeof(kNoCustomizeFlag) - 1, type, data, size);
  if (FAILED(hr) && name == "*CustomizedDefault:") return GetAttributeRaw("DefaultOption", type, data, size);
  return hr;
}

HRESULT CFeature::GetAttributeObject(const char*, CDDAttribute&) { return E_FAIL; }

HRESULT CFeature::GetOptionAttribute(const char* option, const char* attribute, DWORD* type, const BYTE** data,
                                     DWORD* size) {
  // Asks one model and applies no customisation: a fixed feature still answers attributes for its
  // other options.
  CDeviceModel* model = Model(m_modelKind);
  if (model == nullptr) return E_FAIL;
  return model->GetOptionAttribute(m_name, option, attribute, type, data, size);
}

HRESULT CFeature::GetOptionAttributeObject(const char*, const char*, CDDAttribute&) { return E_FAIL; }

DWORD CFeature::GetFeatureType() { return 0; }

DWORD CFeature::GetInputType() { return 11; }

const char* CFeature::GetName() { return m_name; }

HRESULT CFeature::GetAttributeRaw(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) {
  // Answered from the value given at construction, so it works without a container or model.
  if (IsText(attribute, "NeedOptionUpdate")) return GetNeedOptionUpdate(type, data, size);
  CDeviceModel* model = Model(m_modelKind);
  if (model == nullptr) return E_FAIL;
  return model->GetFeatureAttribute(m_name, attribute, type, data, size);
}

HRESULT CFeature::GetBinaryValueRaw(BYTE*, DWORD*) { return E_FAIL; }

HRESULT CFeature::GetOptionRaw(const char** option) {
  return FirstModelThatAnswers([&](CDeviceModel& model) { return model.GetOption(m_name, option); });
}

HRESULT CFeature::GetOptionFromDevmodeRaw(const DEVMODEW* devmode, DWORD devmodeSize, const char** option) {
  return FirstModelThatAnswers(
      [&](CDeviceModel& model) { return model.GetOptionFromDevmode(devmode, devmodeSize, m_name, option); });
}

HRESULT CFeature::SetOptionsInDevmodeRaw(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                         const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                                         DWORD* result) {
  return FirstModelThatAnswers([&](CDeviceModel& model) {
    return model.SetOptionsInDevmode(devmode, devmodeSize, resolveConflicts, pairs, count, written, result);
  });
}

HRESULT CFeature::SetBinaryValueRaw(const BYTE*, DWORD) { return E_FAIL; }

HRESULT CFeature::SetOptionRaw(const char* option, DWORD* result) {
  // The models receive name and option as one pair, which lives on the stack for the length of
  // this call.
  const PRINT_FEATURE_OPTION pair{m_name, option};
  return FirstModelThatAnswers([&](CDeviceModel& model) { return model.SetOption(&pair, result); });
}

HRESULT CFeature::GetNeedOptionUpdate(DWORD* type, const BYTE** data, DWORD* size) {
  if (type != nullptr) *type = kADT_BOOL;
  // Points at the member itself, so the answer is valid as long as the feature is.
  if (data != nullptr) *data = &m_needOptionUpdate;
  if (size != nullptr) *size = 1;
  return S_OK;
}

// Bypasses the customisation and drops type and size, so the caller must already know what kind of
// data the attribute holds.
HRESULT CFeature::GetAttributeValue(const char* attribute, const BYTE** data) {
  DWORD type = 0;
  DWORD size = 0;
  return GetAttributeRaw(attribute, &type, data, &size);
}

HRESULT CFeature::EnumOptionsRaw(DxdValueArray* names, DWORD* count) {
  CDeviceModel* model = Model(m_modelKind);
  if (model == nullptr) return E_FAIL;
  return model->EnumOptions(m_name, names, count);
}

// For "PageSize" the macro looked up is "@CM_PageSize"; a null name leaves the bare prefix.
// Without an owner the evaluation gets null for both the description access and the manager.
bool CFeature::EvaluateRestriction(const char* name, std::list<std::string>& allowed) {
  return EvaluateMacroEntry(m_owner != nullptr ? m_owner->GetDescriptionAccess() : nullptr, m_owner,
                            std::string("@CM_") + (name != nullptr ? name : ""), "", allowed);
}

HRESULT CFeature::RestrictOptionsByMacro(const char* name, std::list<std::string>& options) {
  std::list<std::string> allowed;
  if (!EvaluateRestriction(name, allowed)) return S_OK;
  options.remove_if([&](const std::string& option) {
    return std::find(allowed.begin(), allowed.end(), option) == allowed.end();
  });
  return S_OK;
}

HRESULT CFeature::CopyOptionsRestrictedByMacro(DxdValueArray names, DWORD count, std::vector<const char*>& options) {
  options.clear();
  std::list<std::string> allowed;
  // Kept apart from the list, because an unresolved macro lets every option through while a
  // resolved one with an empty list lets none through.
  const bool resolved = EvaluateRestriction(m_name, allowed);
  for (DWORD i = 0; names != nullptr && i < count; ++i) {
    if (names[i] == nullptr) continue;
    // Compares contents and keeps the order of the input: A4, A3, Letter cut by a macro listing
    // Letter, A4 gives A4, Letter. The pointers are copied, not the strings, so they depend on the
    // source's storage.
    if (!resolved || std::find(allowed.begin(), allowed.end(), names[i]) != allowed.end())
      options.push_back(names[i]);
  }
  return S_OK;
}

bool CFeature::HasDevmodeFields(const DEVMODEW* devmode, DWORD devmodeSize, DWORD mask) {
  CDeviceModel* publicModel = Model(kModelKindPublic);
  if (publicModel == nullptr) return false;
  const char* text = nullptr;
  if (publicModel->GetOptionFromDevmode(devmode, devmodeSize, "DMFields", &text) != S_OK) return false;
  DWORD fields = 0;
  // The field bits arrive as decimal text, and reading stops at the first character that is not a
  // digit. "258" builds up as 2, 25, 258, which is 0x102, so mask 0x100 answers true and mask 0x1
  // false. Null or empty text leaves 0, which matches no mask.
  for (const char* c = text; c != nullptr && *c >= '0' && *c <= '9'; ++c)
    fields = fields * 10 + static_cast<DWORD>(*c - '0');
  return (fields & mask) != 0;
}

}  // namespace Otpf
