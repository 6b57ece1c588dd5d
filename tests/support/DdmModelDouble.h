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
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    if (feature == nullptr || option == nullptr) return E_FAIL;
    sets.emplace_back(feature, option);
    if (result != nullptr) *result = 0;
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
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override {
    return table.GetOptionList(feature, names, count, selection);
  }
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override {
    return table.GetGlobalAttribute(attribute, type, data, size);
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return table.GetFeatureAttributeValues(feature, attribute, values);
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    return table.GetOptionAttributeValues(feature, option, attribute, values);
  }
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** text) override {
    if (feature == nullptr || text == nullptr) return E_INVALIDARG;
    const auto it = displayNames.find(feature);
    if (it == displayNames.end()) return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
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
