/*
 * Answers whether a feature has a customised default, is locked, and to which option. Each
 * question goes through GetAttribute, which picks the source; the flag text is then turned into
 * bits by CCustomizeState, while the default option is used as read. The lock and default
 * questions are built from these two reads. An unreadable or empty attribute means "not
 * customised", so callers get false rather than an error.
 */
#include "pf/model/CustomizeInfo.h"

#include "pf/model/DeviceModelMgr.h"

namespace Otpf {

namespace {

constexpr char kDefaultOption[] = "DefaultOption";

// One flag text and its effect on the state word.
struct FlagRule {
  const char* text;
  WORD add;
  bool replace;  // the word becomes `add` instead of gaining it
};

constexpr FlagRule kFlagRules[] = {
    {"DefaultOption", CCustomizeState::kCustomizedDefault, false},
    {"NotChange", CCustomizeState::kCustomizedDefault | CCustomizeState::kFixedToDefault, false},
    {"None", CCustomizeState::kNone, true},
};

}  // namespace

CCustomizeState::~CCustomizeState() = default;

void CCustomizeState::ParseCustomizeFlag(const std::string& flag) {
  for (const FlagRule& rule : kFlagRules) {
    if (flag == rule.text) {
      // From 2, "NotChange" gives 2 | 6 = 6; "None" then replaces it with 1, and a later
      // "DefaultOption" gives 1 | 2 = 3. The cast is there because the OR of two WORDs is an int.
      m_state = rule.replace ? rule.add : static_cast<WORD>(m_state | rule.add);
      return;
    }
  }
}

CCustomizeInfo::CCustomizeInfo(IDeviceModelMgr* manager, IFeatureKeywordSource* liteAccess)
    : m_manager(manager), m_liteAccess(liteAccess) {}

CCustomizeInfo::~CCustomizeInfo() = default;

HRESULT CCustomizeInfo::GetAttribute(const std::string& feature, const std::string& attribute,
                                     std::vector<std::string>& values) {
  // The manager's answer is final: when it fails, the light access is not tried.
  if (m_manager != nullptr) return m_manager->GetFeatureAttributeValues(feature, attribute, values);
  if (m_liteAccess != nullptr) {
    return m_liteAccess->GetFeatureAttributeValues(feature, attribute == kDefaultOption ? "*DefaultOption:" : attribute,
                                                   values);
  }
  return E_FAIL;
}

bool CCustomizeInfo::GetCustomizeState(const std::string& feature, CCustomizeState& state) {
  std::vector<std::string> values;
  // The emptiness test guards front(), which is undefined on an empty vector; a successful read
  // may still bring no values.
  if (FAILED(GetAttribute(feature, kCustomizeFlag, values)) || values.empty()) return false;
  // The flag is merged into what `state` already holds, so pass a fresh object for each feature,
  // as the two callers below do.
  state.ParseCustomizeFlag(values.front());
  return true;
}

bool CCustomizeInfo::IsLocked(const std::string& feature) {
  CCustomizeState state;
  return GetCustomizeState(feature, state) && (state.GetState() & CCustomizeState::kFixedToDefault) != 0;
}

bool CCustomizeInfo::HasCustomizedDefault(const std::string& feature) {
  CCustomizeState state;
  return GetCustomizeState(feature, state) && (state.GetState() & CCustomizeState::kCustomizedDefault) != 0;
}

bool CCustomizeInfo::GetCustomizedDefault(const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (FAILED(GetAttribute(feature, kDefaultOption, values)) || values.empty()) return false;
  option = values.front();
  return true;
}

bool CCustomizeInfo::IsLockedTo(const std::string& feature, const std::string& option) {
  std::string lockedTo;
  // The default is read only for a locked feature; an unlocked one is never "locked to" anything.
  return IsLocked(feature) && GetCustomizedDefault(feature, lockedTo) && lockedTo == option;
}

bool CCustomizeInfo::IsCurrentCustomizedDefault(const std::string& feature, const std::string& option) {
  if (m_manager == nullptr) return false;
  std::string customized;
  std::string current;
  // The current option must be read with exactly S_OK; another success code such as S_FALSE counts
  // as no match.
  return GetCustomizedDefault(feature, customized) && customized == option &&
         m_manager->GetOptionString(feature, current) == S_OK && current == option;
}

bool CCustomizeInfo::IsFeatureCustomized(const std::string& feature, IFeatureKeywordSource* liteAccess,
                                         bool firstUse) {
  // The null manager forces the reads through the light access. With that null as well, the answer
  // is false.
  CCustomizeInfo info(nullptr, liteAccess);
  return firstUse ? info.HasCustomizedDefault(feature) : info.IsLocked(feature);
}

}  // namespace Otpf
