#pragma once
// A device model manager of the kind a PDEV object owns, answering from the
// tables of a FakeDeviceModelMgr: for code that takes the PDEV object and
// needs its manager to say what a test sets. Options it sets go into the
// tables (a feature the table does not list is refused, every set is
// recorded); binary values come from `binaryValues`.

#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/ddm/DeviceModelMgrDdm.h"
#include "tests/support/ModelDoubles.h"

namespace ottest {

class DdmModelDouble : public Otpf::CDeviceModelMgrDdm {
 public:
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    return table.GetOptionString(feature, option);
  }
  HRESULT GetOptionWide(const std::string& feature, WString& option) override {
    return table.GetOptionWide(feature, option);
  }
  HRESULT GetOptionInt(const std::string& feature, LONG& number) override { return table.GetOptionInt(feature, number); }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    sets.emplace_back(feature, option);
    return WriteDescribedOption(table, feature, option);
  }
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override {
    const auto it = binaryValues.find(feature);
    if (it == binaryValues.end() || size == nullptr) return E_FAIL;
    const DWORD needed = static_cast<DWORD>(it->second.size());
    if (buffer == nullptr || *size < needed) {
      *size = needed;
      return needed == 0 ? S_OK : E_OUTOFMEMORY;
    }
    std::copy(it->second.begin(), it->second.end(), buffer);
    *size = needed;
    return S_OK;
  }
  HRESULT GetOptionNameVector(const std::string& feature, std::vector<std::string>& names, DWORD selection) override {
    return table.GetOptionNameVector(feature, names, selection);
  }
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override {
    return table.GetGlobalAttributeString(attribute, text);
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return table.GetFeatureAttributeValues(feature, attribute, values);
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    return table.GetOptionAttributeValues(feature, option, attribute, values);
  }
  bool GetFeatureDisplayNameString(const std::string& feature, WString& text) override {
    const auto it = displayNames.find(feature);
    if (it == displayNames.end()) return false;
    text = it->second;
    return true;
  }
  bool ApplyFinalSolutions() override {
    ++finalSolutions;
    return true;
  }
  bool UpdateFeatureStates() override { return table.UpdateFeatureStates(); }
  bool IsFeatureEnabled(const std::string& feature) override { return table.IsFeatureEnabled(feature); }
  HANDLE GetPrinter() override { return table.printer; }

  FakeDeviceModelMgr table;
  std::map<std::string, std::vector<BYTE>> binaryValues;
  std::map<std::string, WString> displayNames;
  std::vector<std::pair<std::string, std::string>> sets;
  int finalSolutions = 0;
};

}  // namespace ottest
