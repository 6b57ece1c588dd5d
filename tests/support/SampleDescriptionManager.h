#pragma once
// A device model manager double over an installed sample description: the
// test's options first, then each feature's "*DefaultOption:"; global
// keywords and features' display names ("*Name:") as the description has
// them; the printer handle the test gives.

#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DeviceDescription.h"
#include "tests/support/ModelDoubles.h"

namespace ottest {

class SampleDescriptionManager : public FakeDeviceModelMgr {
 public:
  explicit SampleDescriptionManager(Otpf::CDeviceDescription_PlugIn* description) : m_description(description) {}

  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (SUCCEEDED(FakeDeviceModelMgr::GetOptionString(feature, option))) return S_OK;
    Otpf::DxdNodeRef node{};
    if (FindFeature(feature, node) && Access().GetKeywordValue(&node, "*DefaultOption:", 0, option)) return S_OK;
    option.clear();
    return E_FAIL;
  }
  // The test's texts first, then the description's; narrow text the
  // manager keeps until the next read.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override {
    globalReads.push_back(attribute);
    if (FAILED(attributes.Global(attribute, m_globalText)) &&
        !Access().GetKeywordValue(nullptr, attribute, 0, m_globalText))
      return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(m_globalText.c_str());
    *size = static_cast<DWORD>(m_globalText.size() + 1);
    return S_OK;
  }
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** text) override {
    if (feature == nullptr || text == nullptr) return E_INVALIDARG;
    Otpf::DxdNodeRef node{};
    std::string name;
    if (!FindFeature(feature, node) || !Access().GetKeywordValue(&node, "*Name:", 0, name)) return E_FAIL;
    m_displayName = Otpf::Utf8ToWide(name);
    *text = m_displayName.c_str();
    return S_OK;
  }
  // Keyword attributes ("*MaxLength:") of a feature or one of its options.
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    if (SUCCEEDED(FakeDeviceModelMgr::GetFeatureAttributeValues(feature, attribute, values))) return S_OK;
    Otpf::DxdNodeRef node{};
    return FindFeature(feature, node) && Access().GetValues(&node, attribute, values, false) ? S_OK : E_FAIL;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    if (SUCCEEDED(FakeDeviceModelMgr::GetOptionAttributeValues(feature, option, attribute, values))) return S_OK;
    Otpf::DxdNodeRef node{};
    Otpf::DxdNodeRef optionNode{};
    return FindFeature(feature, node) && Access().FindNodeByValue(&node, "*Option:", option, &optionNode) &&
                   Access().GetValues(&optionNode, attribute, values, false)
               ? S_OK
               : E_FAIL;
  }
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return m_description; }

 private:
  Otpf::CDXDAccess Access() { return Otpf::CDXDAccess(m_description); }
  bool FindFeature(const std::string& feature, Otpf::DxdNodeRef& node) {
    return Access().FindNodeByValue(nullptr, "*Feature:", feature, &node);
  }

  Otpf::CDeviceDescription_PlugIn* m_description;
  std::string m_globalText;
  WString m_displayName;
};

}  // namespace ottest
