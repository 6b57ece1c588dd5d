/*
 * Answers the constraint engine's questions by forwarding them to the manager, with the overlay
 * looked at first for current options only. Feature names, option names and attributes come from
 * the manager alone. The setters write to m_overlay, so a trial option changes what
 * GetCurrentOption gives while GetActualOption still reads the manager. Without a manager the
 * forwarded reads return E_FAIL, but options in the overlay can still be read.
 */
#include "pf/model/CstDMM.h"

#include "pf/common/TextHelpers.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/ModelQueries.h"

namespace Otpf {

CCstDMM::~CCstDMM() = default;

bool CCstDMM::HasFeature(const std::string& feature) {
  // Answered ahead of the manager check, so it holds even with no manager bound.
  if (feature == "PageOrder") return true;
  return m_manager != nullptr && IsFeatureListed(*m_manager, feature.c_str());
}

HRESULT CCstDMM::GetFeatureNameList(std::list<std::string>& names) {
  return m_manager != nullptr ? Otpf::GetFeatureNameList(*m_manager, names) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNameVector(const std::string& feature, std::vector<std::string>& names, DWORD selection) {
  return m_manager != nullptr ? Otpf::GetOptionNameVector(*m_manager, feature, names, selection) : E_FAIL;
}

HRESULT CCstDMM::GetOptionNameList(const std::string& feature, std::list<std::string>& names, DWORD selection) {
  return m_manager != nullptr ? Otpf::GetOptionNameList(*m_manager, feature, names, selection) : E_FAIL;
}

HRESULT CCstDMM::GetGlobalAttributeString(const std::string& attribute, std::string& text) {
  return m_manager != nullptr ? Otpf::GetGlobalAttributeString(*m_manager, attribute, text) : E_FAIL;
}

HRESULT CCstDMM::GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                           std::vector<std::string>& values) {
  return m_manager != nullptr ? m_manager->GetFeatureAttributeValues(feature, attribute, values) : E_FAIL;
}

HRESULT CCstDMM::GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                          const std::string& attribute, std::vector<std::string>& values) {
  return m_manager != nullptr ? m_manager->GetOptionAttributeValues(feature, option, attribute, values) : E_FAIL;
}

HRESULT CCstDMM::GetCurrentOptionW(const std::string& feature, WString& option) {
  // Looked up with find because indexing would insert an empty entry, which would then hide the
  // manager's option.
  const auto it = m_overlay.find(feature);
  if (it != m_overlay.end()) {
    option = Utf8ToWide(it->second);
    return S_OK;
  }
  return m_manager != nullptr ? Otpf::GetOptionWide(*m_manager, feature, option) : E_FAIL;
}

HRESULT CCstDMM::GetCurrentOption(const std::string& feature, std::string& option) {
  const auto it = m_overlay.find(feature);
  if (it != m_overlay.end()) {
    option = it->second;
    return S_OK;
  }
  // Goes through the virtual call, so a subclass that overrides GetActualOption also changes this
  // fallback; the wide version asks the manager directly.
  return GetActualOption(feature, option);
}

HRESULT CCstDMM::GetActualOption(const std::string& feature, std::string& option) {
  if (m_manager == nullptr) {
    // Emptied so that a caller reusing one string does not take the option of an earlier read for
    // this feature's.
    option.clear();
    return E_FAIL;
  }
  return m_manager->GetOptionString(feature, option);
}

HRESULT CCstDMM::SetOverlayOptionW(const std::string& feature, const WString& option) {
  const std::string text = WideToUtf8(option);
  // Empty text from a non-empty option means the conversion failed. An option that is empty to
  // begin with passes and is stored as an empty entry.
  if (text.empty() && !option.empty()) return E_FAIL;
  return SetOverlayOption(feature, text);
}

HRESULT CCstDMM::SetOverlayOptionInt(const std::string& feature, INT32 value) {
  return SetOverlayOption(feature, IntToString(value));
}

// A later option for the same feature replaces the earlier one, and the feature is not checked
// against the manager's list. An empty option is still an entry and hides the manager's until it
// is removed.
HRESULT CCstDMM::SetOverlayOption(const std::string& feature, const std::string& option) {
  m_overlay[feature] = option;
  return S_OK;
}

void CCstDMM::RemoveOverlayOption(const std::string& feature) { m_overlay.erase(feature); }

// Trial options were laid over the old manager's settings, so they go with it. The switch map and
// the set of active macros are kept.
void CCstDMM::RebindDeviceModel(IDeviceModelMgr* manager) {
  m_manager = manager;
  m_overlay.clear();
}

}  // namespace Otpf
