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
#include "pf/model/ModelQueries.h"
#include "tests/support/ModelDoubles.h"

namespace msgtest {

// Options, attributes and the printer come from the manager double behind
// it (`model`), which also serves the customisation checks.
class MessageDataMgr : public ottest::FakeDataMgr {
 public:
  MessageDataMgr() : FakeDataMgr(&model) {}

  bool LoadStringFromList(const WString& list, UINT id, WString& text) override {
    loadedLists.push_back(list);
    if (resources != nullptr) return resources->LoadStringFromList(list, id, text);
    const auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override {
    const auto it = featureNames.find(feature);
    if (it == featureNames.end()) return E_FAIL;
    return handedOut.featureName.Text(it->second, name);
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override {
    const auto it = optionNames.find({feature, option});
    if (it == optionNames.end()) return E_FAIL;
    return handedOut.optionName.Text(it->second, name);
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    optionReads.push_back(feature);
    return FakeDataMgr::GetOptionString(feature, option);
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    writes.emplace_back(feature, option);
    model.options[feature] = option;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return model.GetFeatureAttributeValues(feature, attribute, values);
  }
  bool EvaluateMacro(const std::string& macro, const std::string& feature,
                     std::vector<std::string>& results) override {
    macroCalls.emplace_back(macro, feature);
    const auto it = macros.find(macro);
    if (it == macros.end()) return false;
    results.insert(results.end(), it->second.begin(), it->second.end());
    return true;
  }

  ottest::FakeDeviceModelMgr model;  // options, wide options, attributes, printer
  Otpf::IResourceHandler* resources = nullptr;  // else `strings`
  std::map<UINT, WString> strings;
  std::vector<WString> loadedLists;
  std::map<std::string, WString> featureNames;
  std::map<std::pair<std::string, std::string>, WString> optionNames;
  std::vector<std::string> optionReads;
  std::vector<std::pair<std::string, std::string>> writes;
  std::map<std::string, std::vector<std::string>> macros;
  std::vector<std::pair<std::string, std::string>> macroCalls;
};

// The boxes shown since the last Reset, and the answers they are to get.
inline void ResetBoxes() {
  pal::ClearMessageBoxLog();
  pal::ClearMessageBoxScript();
}

inline std::vector<pal::MessageBoxRecord> Boxes() { return pal::MessageBoxLog(); }

}  // namespace msgtest
