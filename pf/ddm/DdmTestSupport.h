#pragma once
// Helpers of the device-data item tests: a manager double that keeps
// options per devmode image (null: the current settings) and binary values,
// answers attributes from a loaded description or from tables, and passes
// item reads to an adapter list, as the manager with adapters does.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pf/ddm/DdmAdapter.h"
#include "pf/ddm/DdmAdapterList.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "tests/support/ModelDoubles.h"

namespace ddmtest {

// Parses a description source, written into the current machine root.
inline std::unique_ptr<Otpf::CDeviceDescription_PlugIn> LoadDescriptionText(std::string_view text) {
  dxdtest::WriteFile(W("C:\\dxd\\items.dxd"), text);
  Otpf::CDxdTree tree(W("C:\\dxd\\items.dxd"));
  return std::make_unique<Otpf::CDeviceDescription_PlugIn_bin>(std::make_unique<Otpf::DxdImage>(tree));
}

class ItemModelDouble : public ottest::FakeDeviceModelMgr {
 public:
  // Every image starts as a copy of the current options at its first use.
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD, const char* feature, const char** option) override {
    if (feature == nullptr || option == nullptr) return E_FAIL;
    reads.push_back(feature);
    auto& image = Image(devmode);
    const auto it = image.find(feature);
    if (it == image.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  // Takes the first pair, as the manager does.
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD*,
                              DWORD*) override {
    if (pairs == nullptr || count == 0) return E_FAIL;
    const char* feature = pairs[0].pszFeature;
    const char* option = pairs[0].pszOption;
    if (feature == nullptr || option == nullptr) return E_FAIL;
    writes.push_back(std::string(feature) + "=" + option);
    if (refused.count(feature) != 0) return E_FAIL;
    Image(devmode)[feature] = option;
    return S_OK;
  }
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override {
    const auto it = binary.find(feature);
    if (it == binary.end() || size == nullptr) return E_FAIL;
    binaryReadSizes.push_back(*size);
    const DWORD copied = std::min<DWORD>(*size, static_cast<DWORD>(it->second.size()));
    if (buffer != nullptr) std::copy_n(it->second.begin(), copied, buffer);
    *size = copied;
    return S_OK;
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    binary[feature].assign(data, data + size);
    return S_OK;
  }
  Otpf::CDeviceDescription_PlugIn* GetDescriptionAccess() override { return description; }
  // The current settings, as the manager's own reads see them.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    const auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  DEVMODEW* GetPublicDevmode() override { return publicDevmode; }
  // The tables' global texts first, then the description's top-level ones.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override {
    const HRESULT fromTables = FakeDeviceModelMgr::GetGlobalAttribute(attribute, type, data, size);
    if (fromTables == S_OK || description == nullptr) return fromTables;
    Otpf::CDXDAccess access(description);
    Otpf::DxdNodeRef node;
    if (!access.FindNode(nullptr, attribute, 0, &node) || !access.GetValue(&node, m_globalText)) return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(m_globalText.c_str());
    *size = static_cast<DWORD>(m_globalText.size() + 1);
    return S_OK;
  }

  // Attributes from the description when there is one, else the tables.
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override {
    if (description == nullptr) return FakeDeviceModelMgr::GetOptionList(feature, names, count, selection);
    if (feature == nullptr || names == nullptr || count == nullptr) return E_INVALIDARG;
    Otpf::CDXDAccess access(description);
    Otpf::DxdNodeRef node;
    if (!access.FindNodeByValue(nullptr, "*Feature:", feature, &node)) return E_FAIL;
    m_optionNames.clear();
    access.GetValues(&node, "*Option:", m_optionNames, false);
    m_optionPointers.clear();
    for (const std::string& option : m_optionNames) m_optionPointers.push_back(option.c_str());
    *names = m_optionPointers.data();
    *count = static_cast<DWORD>(m_optionPointers.size());
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    if (description == nullptr) return FakeDeviceModelMgr::GetFeatureAttributeValues(feature, attribute, values);
    Otpf::CDXDAccess access(description);
    Otpf::DxdNodeRef node;
    if (!access.FindNodeByValue(nullptr, "*Feature:", feature, &node)) return E_FAIL;
    const size_t before = values.size();
    access.GetValues(&node, attribute, values, false);
    return values.size() > before ? S_OK : E_FAIL;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    if (FakeDeviceModelMgr::GetOptionAttributeValues(feature, option, attribute, values) == S_OK) return S_OK;
    if (description == nullptr) return E_FAIL;
    Otpf::CDXDAccess access(description);
    Otpf::DxdNodeRef node;
    Otpf::DxdNodeRef optionNode;
    if (!access.FindNodeByValue(nullptr, "*Feature:", feature, &node) ||
        !access.FindNodeByValue(&node, "*Option:", option, &optionNode)) {
      return E_FAIL;
    }
    const size_t before = values.size();
    access.GetValues(&optionNode, attribute, values, false);
    return values.size() > before ? S_OK : E_FAIL;
  }

  // The items of a manager with adapters: `items` when set.
  Otpf::IDeviceDataItems& GetDeviceDataItems() override {
    return items != nullptr ? static_cast<Otpf::IDeviceDataItems&>(*items) : noItems;
  }

  // Fills the current options with each feature's "*DefaultOption:" (the
  // first option without one).
  void UseDescription(Otpf::CDeviceDescription_PlugIn* loaded) {
    description = loaded;
    Otpf::CDXDAccess access(loaded);
    std::vector<Otpf::DxdNodeRef> nodes;
    access.EnumNodes(nullptr, "*Feature:", nodes);
    for (const Otpf::DxdNodeRef& node : nodes) {
      std::string feature;
      access.GetValue(&node, feature);
      std::vector<std::string> values;
      access.GetValues(&node, "*DefaultOption:", values, false);
      if (values.empty()) access.GetValues(&node, "*Option:", values, false);
      if (!values.empty()) options[feature] = values.front();
    }
  }

  std::map<std::string, std::string>& Image(const DEVMODEW* devmode) {
    if (devmode == nullptr) return options;
    auto [it, added] = images.try_emplace(devmode);
    if (added) it->second = options;
    return it->second;
  }

  Otpf::CDeviceDescription_PlugIn* description = nullptr;
  Otpf::CDdmAdapterList* items = nullptr;
  Otpf::CNoDeviceDataItems noItems;
  DEVMODEW* publicDevmode = nullptr;
  std::map<const DEVMODEW*, std::map<std::string, std::string>> images;
  std::map<std::string, std::vector<BYTE>> binary;
  std::set<std::string> refused;  // features whose writes fail
  std::vector<std::string> reads;
  std::vector<std::string> writes;  // "feature=option"
  std::vector<DWORD> binaryReadSizes;

 private:
  std::string m_globalText;
  std::vector<std::string> m_optionNames;
  std::vector<const char*> m_optionPointers;
};

// Items that the description would define, kept as plain numbers: reads
// of an id in `unreadable` fail, writes are recorded.
class StoredItems : public Otpf::CDdmAdapter {
 public:
  explicit StoredItems(std::map<WORD, LONG> initial) : CDdmAdapter(nullptr, Otpf::kDdmInteger, 4), values(std::move(initial)) {}
  void GetIds(std::vector<WORD>& ids) override {
    for (const auto& [id, value] : values) ids.push_back(id);
    for (const WORD id : unreadable) {
      if (values.count(id) == 0) ids.push_back(id);
    }
  }
  HRESULT GetValue(const DEVMODEW*, DWORD, WORD id, LONG* value) override {
    const auto it = values.find(id);
    if (it == values.end() || unreadable.count(id) != 0) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetValue(DEVMODEW*, DWORD, WORD id, LONG value) override {
    written.emplace_back(id, value);
    values[id] = value;
    return S_OK;
  }
  std::map<WORD, LONG> values;
  std::set<WORD> unreadable;
  std::vector<std::pair<WORD, LONG>> written;
};

// One write through an item list: the options before, the id and value,
// the result, one feature's option afterwards and whether anything was
// written.
struct WriteCase {
  std::map<std::string, std::string> options;
  WORD id;
  LONG value;
  HRESULT result;
  const char* feature;
  const char* after;
  bool written;
};

// Runs each case on a fresh fixture (with `model` and `list` members).
template <class Fixture, size_t N>
void CheckWrites(const WriteCase (&cases)[N]) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.id << " " << std::dec << c.value);
    Fixture f;
    for (const auto& [feature, option] : c.options) f.model.options[feature] = option;
    EXPECT_EQ(f.list.SetDdmValue(nullptr, 0, c.id, c.value), c.result);
    EXPECT_EQ(f.model.options[c.feature], c.after);
    EXPECT_EQ(f.model.writes.empty(), !c.written);
  }
}

}  // namespace ddmtest
