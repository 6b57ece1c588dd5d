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
  HRESULT GetOptionWide(const std::string& feature, WString& option) override {
    std::string narrow;
    if (FAILED(GetOptionString(feature, narrow))) return E_FAIL;
    option = Otpf::Utf8ToWide(narrow);
    return S_OK;
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override {
    globalReads.push_back(attribute);
    if (SUCCEEDED(attributes.Global(attribute, text))) return S_OK;
    return Access().GetKeywordValue(nullptr, attribute, 0, text) ? S_OK : E_FAIL;
  }
  bool GetFeatureDisplayNameString(const std::string& feature, WString& text) override {
    Otpf::DxdNodeRef node{};
    std::string name;
    if (!FindFeature(feature, node) || !Access().GetKeywordValue(&node, "*Name:", 0, name)) return false;
    text = Otpf::Utf8ToWide(name);
    return true;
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
};

}  // namespace ottest
