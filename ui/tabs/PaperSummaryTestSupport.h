#pragma once
// A data manager for the paper summary and paper menu tests: the menu
// double with option attributes from a table (the binary "FormType" and
// the wide "DisplayNameBase"), and the sample's bracket strings.

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ui/display/MenuTestSupport.h"

namespace ottest {

class PaperDataMgr : public MenuDataMgr {
 public:
  explicit PaperDataMgr(FakeDeviceModelMgr* manager) : MenuDataMgr(manager) {
    descriptionStrings[35091] = W("()");
    descriptionStrings[35092] = W("()");
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size) override {
    const auto it = rawAttributes.find(std::string(feature) + "." + option + "." + attribute);
    if (it == rawAttributes.end()) return E_FAIL;
    if (type != nullptr) *type = 0;
    *data = it->second.data();
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  void SetFormType(const std::string& option, LONG type) {
    std::vector<BYTE> bytes(sizeof type);
    std::memcpy(bytes.data(), &type, sizeof type);
    rawAttributes["PaperSize." + option + ".FormType"] = bytes;
  }
  void SetBaseName(const std::string& option, const WString& name) {
    std::vector<BYTE> bytes((name.size() + 1) * sizeof(WCHAR));
    std::memcpy(bytes.data(), name.c_str(), bytes.size());
    rawAttributes["PaperSize." + option + ".DisplayNameBase"] = bytes;
  }

  std::map<std::string, std::vector<BYTE>> rawAttributes;  // "feature.option.attribute"
};

}  // namespace ottest
