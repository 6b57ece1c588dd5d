#pragma once
// Small doubles of the device model manager, the data-manager facade and the
// light access: fixed answers from tables that a test fills, and a record of
// the questions asked.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pal/windows.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/common/TextHelpers.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/DMLiteAccess.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DeviceModelMgr.h"

namespace ottest {

// Attribute values by (feature, attribute), option attributes by
// ("feature.option", attribute); global texts by keyword.
struct AttributeTables {
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> features;
  std::map<std::string, std::string> globals;

  HRESULT Feature(const std::string& feature, const std::string& attribute, std::vector<std::string>& values) const {
    const auto it = features.find({feature, attribute});
    if (it == features.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  HRESULT Global(const std::string& keyword, std::string& text) const {
    const auto it = globals.find(keyword);
    if (it == globals.end()) return E_INVALIDARG;
    text = it->second;
    return S_OK;
  }
};

class FakeDeviceModelMgr : public Otpf::IDeviceModelMgr {
 public:
  HRESULT GetOptionWide(const std::string& feature, WString& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = Otpf::Utf8ToWide(it->second);
    return S_OK;
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT GetOptionNameVector(const std::string& feature, std::vector<std::string>& names, DWORD) override {
    const auto it = optionNames.find(feature);
    if (it == optionNames.end()) return E_FAIL;
    names = it->second;
    return S_OK;
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override {
    globalReads.push_back(attribute);
    return attributes.Global(attribute, text);
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return attributes.Feature(feature, attribute, values);
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    return attributes.Feature(feature + "." + option, attribute, values);
  }
  bool UpdateFeatureStates() override {
    ++featureStateUpdates;
    return true;
  }
  HANDLE GetPrinter() override { return printer; }

  std::map<std::string, std::string> options;  // feature -> current option
  std::map<std::string, std::vector<std::string>> optionNames;  // feature -> its options
  AttributeTables attributes;
  HANDLE printer = nullptr;
  std::vector<std::string> globalReads;
  int featureStateUpdates = 0;
};

class FakeLiteAccess : public Otpf::CDMLiteAccess {
 public:
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return attributes.Feature(feature, attribute, values);
  }
  HRESULT GetGlobalAttributeText(const std::string& keyword, std::string& text) override {
    globalReads.push_back(keyword);
    return attributes.Global(keyword, text);
  }

  AttributeTables attributes;
  std::vector<std::string> globalReads;
};

// A facade over a fake manager; the constraint answers come from tables
// keyed by "feature.option".
class FakeDataMgr : public Otpf::IDataMgr {
 public:
  struct Check {
    DWORD code = 0;
    std::vector<std::pair<std::string, std::string>> causes;
  };
  struct Solution {
    bool found = true;
    std::vector<std::pair<std::string, std::string>> pairs;
  };

  explicit FakeDataMgr(FakeDeviceModelMgr* manager) : m_manager(manager) {}

  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    if (m_manager == nullptr) {
      option.clear();
      return E_FAIL;
    }
    return m_manager->GetOptionString(feature, option);
  }
  HANDLE GetPrinter() override { return m_manager != nullptr ? m_manager->GetPrinter() : printer; }
  bool CheckSelectionAndReset(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                              Otpf::CWhyCstInfo& why) override {
    asked.push_back("check " + feature + "." + option);
    const auto it = checks.find(feature + "." + option);
    if (it == checks.end()) return true;
    why.SetActionCode(it->second.code);
    for (const auto& [f, o] : it->second.causes) why.AddCause(f, o, it->second.code);
    return true;
  }
  bool SearchFinalSolutions(ULONG_PTR, DWORD, const std::string& feature, const std::string& option,
                            Otpf::CFinalSolutionsInfo& out) override {
    asked.push_back("solve " + feature + "." + option);
    const auto it = solutions.find(feature + "." + option);
    if (it == solutions.end()) return true;
    for (const auto& [f, o] : it->second.pairs) out.SetSolution(f, o);
    return it->second.found;
  }
  Otpf::IDeviceModelMgr* GetDeviceModelMgr() override { return m_manager; }

  std::map<std::string, Check> checks;
  std::map<std::string, Solution> solutions;
  std::vector<std::string> asked;
  HANDLE printer = nullptr;  // answered without a manager

 private:
  FakeDeviceModelMgr* m_manager;
};

}  // namespace ottest
