#pragma once
// Helpers of the message tests: a data-manager double that answers display
// names, options and attributes from tables and loads strings through a
// resource handler (the installed sample family's string module) or a table,
// and the boxes that the stand-in recorded.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "pf/layout/ResourceHandler.h"
#include "tests/support/ModelDoubles.h"

namespace msgtest {

class MessageDataMgr : public ottest::DataMgrDouble {
 public:
  bool LoadStringFromList(const WString& list, UINT id, WString& text) override {
    loadedLists.push_back(list);
    if (resources != nullptr) return resources->LoadStringFromList(list, id, text);
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  bool GetFeatureDisplayNameString(const std::string& feature, WString& name) override {
    const auto it = featureNames.find(feature);
    if (it == featureNames.end()) return false;
    name = it->second;
    return true;
  }
  bool GetOptionDisplayNameString(const std::string& feature, const std::string& option, WString& name) override {
    const auto it = optionNames.find({feature, option});
    if (it == optionNames.end()) return false;
    name = it->second;
    return true;
  }
  HRESULT GetOptionWide(const std::string& feature, WString& option) override {
    const auto it = wideOptions.find(feature);
    if (it == wideOptions.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    optionReads.push_back(feature);
    const auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    writes.emplace_back(feature, option);
    options[feature] = option;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return attributes.Feature(feature, attribute, values);
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override {
    return attributes.Global(attribute, text);
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& results) override {
    macroCalls.emplace_back(macro, feature);
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    results.insert(results.end(), it->second.begin(), it->second.end());
    return true;
  }
  HANDLE GetPrinter() override { return printer; }
  Otpf::IDeviceModelMgr* GetDeviceModelMgr() override { return manager; }

  Otpf::IResourceHandler* resources = nullptr;  // else `strings`
  std::map<UINT, WString> strings;
  std::vector<WString> loadedLists;
  std::map<std::string, WString> featureNames;
  std::map<std::pair<std::string, std::string>, WString> optionNames;
  std::map<std::string, WString> wideOptions;
  std::map<std::string, std::string> options;
  std::vector<std::string> optionReads;
  std::vector<std::pair<std::string, std::string>> writes;
  ottest::AttributeTables attributes;
  std::map<std::string, std::vector<std::string>> macros;
  std::vector<std::pair<std::string, std::string>> macroCalls;
  HANDLE printer = nullptr;
  Otpf::IDeviceModelMgr* manager = nullptr;
};

// The boxes shown since the last Reset, and the answers they are to get.
inline void ResetBoxes() {
  pal::ClearMessageBoxLog();
  pal::ClearMessageBoxScript();
}

inline std::vector<pal::MessageBoxRecord> Boxes() { return pal::MessageBoxLog(); }

}  // namespace msgtest
