#pragma once
// A device model manager for the engine's foundation: description keywords,
// feature keywords and device-data items from maps, with a count of the
// item reads that reach it. Bound to a PDEV object of its own, so an engine
// context can read through it as through a printer's.

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "pf/ddm/DeviceModelMgrDdm.h"
#include "render/base/EnginePdev.h"
#include "render/plugin/OemPDEV.h"

namespace ottest {

class EngineModelDouble : public Otpf::CDeviceModelMgrDdm {
 public:
  std::map<std::string, std::string> keywords;                            // "*RMColorDevice:" -> "BW"
  std::map<std::pair<std::string, std::string>, std::string> featureKeys;  // (feature, keyword) -> value
  std::map<WORD, LONG> numbers;
  std::map<WORD, WString> texts;
  std::map<std::string, std::string> options;                            // feature -> current option
  std::map<std::pair<std::string, std::string>, WString> optionNames;     // (feature, option) -> display name
  bool refuseWrites = false;
  int itemReads = 0;
  int keywordReads = 0;

  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override {
    ++keywordReads;
    const auto found = keywords.find(attribute);
    if (found == keywords.end()) return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(found->second.c_str());
    *size = static_cast<DWORD>(found->second.size() + 1);
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    values.clear();
    const auto found = featureKeys.find({feature, attribute});
    if (found == featureKeys.end()) return E_FAIL;
    values.push_back(found->second);
    return S_OK;
  }
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto found = options.find(feature);
    if (found == options.end()) return E_FAIL;
    option = found->second;
    return S_OK;
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override {
    if (feature == nullptr || option == nullptr || name == nullptr) return E_INVALIDARG;
    const auto found = optionNames.find({feature, option});
    if (found == optionNames.end()) return E_FAIL;
    *name = found->second.c_str();
    return S_OK;
  }

  // Numbers and texts from the maps; the other items fail.
  class Items : public Otpf::CNoDeviceDataItems {
   public:
    explicit Items(EngineModelDouble& model) : owner(model) {}
    HRESULT GetDdmValue(const DEVMODEW*, DWORD, WORD id, LONG* value) override {
      ++owner.itemReads;
      const auto found = owner.numbers.find(id);
      if (found == owner.numbers.end()) return E_FAIL;
      *value = found->second;
      return S_OK;
    }
    HRESULT GetDdmStringCached(const DEVMODEW*, DWORD, WORD id, const WCHAR** text) override {
      ++owner.itemReads;
      const auto found = owner.texts.find(id);
      if (found == owner.texts.end()) return E_FAIL;
      *text = found->second.c_str();
      return S_OK;
    }
    HRESULT SetDdmValue(DEVMODEW*, DWORD, WORD id, LONG value) override {
      if (owner.refuseWrites) return E_FAIL;
      owner.numbers[id] = value;
      return S_OK;
    }

   private:
    EngineModelDouble& owner;
  };
  Otpf::IDeviceDataItems& GetDeviceDataItems() override { return m_itemDouble; }

 private:
  Items m_itemDouble{*this};
};

// An engine context over a PDEV object whose manager is an EngineModelDouble.
struct EngineOverDouble {
  Otrender::COemPDEVUni pdev{nullptr};
  EngineModelDouble* model = nullptr;
  Otrender::EnginePdev context;

  EngineOverDouble() {
    auto owned = std::make_unique<EngineModelDouble>();
    model = owned.get();
    pdev.SetDeviceModelMgr(std::move(owned));
    context.pdev = &pdev;
  }
  EngineOverDouble(const EngineOverDouble&) = delete;
  EngineOverDouble& operator=(const EngineOverDouble&) = delete;
};

}  // namespace ottest
