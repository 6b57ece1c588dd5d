#pragma once
// Small doubles of the device model manager, the data-manager facade and the
// light access: fixed answers from tables that a test fills, and a record of
// the questions asked.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <windows.h>
#include "pf/common/TextHelpers.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/devmode/DMLiteAccess.h"
#include "pf/model/ConstraintMacroEntry.h"
#include "pf/model/DataMgr.h"
#include "pf/model/DataQueries.h"
#include "pf/model/DeviceModelMgr.h"
#include "pf/model/Form.h"
#include "pf/model/ModelQueries.h"
#include "pf/model/NullDeviceModelMgr.h"

namespace ottest {

// Attribute values by (feature, attribute); global texts by keyword.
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

// The base of the manager doubles: "not there" to every operation.
using NullDeviceModelMgr = Otpf::CNullDeviceModelMgr;

// Features are listed in `features`, their options (selection 0) in
// `optionLists`; other selections of a feature come from `selections` (one
// not filled lists nothing).
class FakeDeviceModelMgr : public NullDeviceModelMgr {
 public:
  // The wide texts (in UTF-8) first, then the narrow options; every read
  // is recorded.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    optionReads.push_back(feature);
    const auto wide = wideOptions.find(feature);
    if (wide != wideOptions.end()) {
      option = Otpf::WideToUtf8(wide->second);
      return S_OK;
    }
    const auto it = options.find(feature);
    if (it == options.end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                              const PRINT_FEATURE_OPTION* pairs, DWORD count, DWORD* written,
                              DWORD* result) override {
    DevmodeWrite write{devmode, size, resolveConflicts != FALSE, {}};
    for (DWORD i = 0; pairs != nullptr && i < count; ++i) write.pairs.emplace_back(pairs[i].pszFeature, pairs[i].pszOption);
    devmodeWrites.push_back(write);
    if (count == 0 || pairs == nullptr) return E_FAIL;
    const HRESULT answer = onDevmodeWrite ? onDevmodeWrite(devmode, size, write.pairs.front()) : S_OK;
    if (SUCCEEDED(answer)) {
      if (written != nullptr) *written = 1;
      if (result != nullptr) *result = 0;
    }
    return answer;
  }
  HRESULT GetFeatureList(const char* const** names, DWORD* count) override {
    if (names == nullptr || count == nullptr) return E_INVALIDARG;
    m_featurePointers.clear();
    for (const std::string& feature : features) m_featurePointers.push_back(feature.c_str());
    *names = m_featurePointers.data();
    *count = static_cast<DWORD>(m_featurePointers.size());
    return S_OK;
  }
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override {
    if (feature == nullptr || names == nullptr || count == nullptr) return E_INVALIDARG;
    const std::vector<std::string>* list = OptionList(feature, selection);
    if (list == nullptr) return E_FAIL;
    m_optionPointers.clear();
    for (const std::string& option : *list) m_optionPointers.push_back(option.c_str());
    *names = m_optionPointers.data();
    *count = static_cast<DWORD>(m_optionPointers.size());
    return S_OK;
  }
  // The global texts as narrow text (E_INVALIDARG for a keyword not in the
  // table); every read is recorded.
  HRESULT GetGlobalAttribute(const char* attribute, DWORD* type, const BYTE** data, DWORD* size) override {
    globalReads.push_back(attribute);
    const auto it = attributes.globals.find(attribute);
    if (it == attributes.globals.end()) return E_INVALIDARG;
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(it->second.c_str());
    *size = static_cast<DWORD>(it->second.size() + 1);
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return attributes.Feature(feature, attribute, values);
  }
  // From `typedAttributes`, else the first value of `attributes` as text.
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override {
    const auto typed = typedAttributes.find({feature, attribute});
    if (typed != typedAttributes.end()) {
      *type = typed->second.first;
      *data = typed->second.second.data();
      *size = static_cast<DWORD>(typed->second.second.size());
      return S_OK;
    }
    const auto it = attributes.features.find({feature, attribute});
    if (it == attributes.features.end() || it->second.empty()) return E_FAIL;
    m_attributeText = it->second.front();
    *type = kADT_ASCII;
    *data = reinterpret_cast<const BYTE*>(m_attributeText.c_str());
    *size = static_cast<DWORD>(m_attributeText.size() + 1);
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values) override {
    const auto it = optionAttributes.find({feature, option, attribute});
    if (it == optionAttributes.end()) return E_FAIL;
    values.insert(values.end(), it->second.begin(), it->second.end());
    return S_OK;
  }
  bool UpdateFeatureStates() override {
    ++featureStateUpdates;
    return true;
  }
  HANDLE GetPrinter() override { return printer; }
  // Enabled unless listed in `disabledFeatures` (the constraints' answer).
  bool IsFeatureEnabled(const std::string& feature) override { return disabledFeatures.count(feature) == 0; }

  // Adds a feature with its options; the first is the current one.
  void AddFeature(const std::string& feature, const std::vector<std::string>& optionNames) {
    features.push_back(feature);
    optionLists[feature] = optionNames;
    if (!optionNames.empty()) options[feature] = optionNames.front();
  }

  std::map<std::string, std::string> options;  // feature -> current option
  std::map<std::string, WString> wideOptions;  // feature -> wide option ("DocPropFileName", ...)
  AttributeTables attributes;
  HANDLE printer = nullptr;
  std::vector<std::string> globalReads;
  std::vector<std::string> optionReads;
  int featureStateUpdates = 0;
  std::set<std::string> disabledFeatures;
  std::vector<std::string> features;
  std::map<std::string, std::vector<std::string>> optionLists;
  std::map<std::pair<std::string, DWORD>, std::vector<std::string>> selections;
  // (feature, option, attribute) -> values
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> optionAttributes;
  // (feature, attribute) -> (EATTRIBUTE_DATATYPE, bytes), answered before
  // the text attributes.
  std::map<std::pair<std::string, std::string>, std::pair<DWORD, std::vector<BYTE>>> typedAttributes;

  struct DevmodeWrite {
    DEVMODEW* devmode;
    DWORD size;
    bool resolve;
    std::vector<std::pair<std::string, std::string>> pairs;
  };
  std::vector<DevmodeWrite> devmodeWrites;
  // Called with the first pair of each devmode write; its answer is the
  // write's.
  std::function<HRESULT(DEVMODEW*, DWORD, const std::pair<std::string, std::string>&)> onDevmodeWrite;

  // A forms front of its own, as a manager has.
  Otpf::CForm* GetForms() override { return m_forms.Get(this); }

 private:
  Otpf::CManagerForms m_forms;
  std::string m_attributeText;
  const std::vector<std::string>* OptionList(const std::string& feature, DWORD selection) const {
    static const std::vector<std::string> kNone;
    const auto it = optionLists.find(feature);
    if (it == optionLists.end()) return nullptr;
    if (selection == 0) return &it->second;
    const auto selected = selections.find({feature, selection});  // a selection not filled lists nothing
    return selected != selections.end() ? &selected->second : &kNone;
  }

  std::vector<const char*> m_featurePointers;
  std::vector<const char*> m_optionPointers;
};

class FakeLiteAccess : public Otpf::CDMLiteAccess {
 public:
  bool LoadFeatureLayouts(bool withUserData) override {
    layoutLoads.push_back(withUserData);
    return true;
  }
  // Records the devmodes it was pointed at for each read.
  HRESULT GetOptionText(const std::string& feature, std::string& option) override {
    optionReads.push_back(OptionRead{feature, m_devmode, m_featureArea});
    const auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    option = it->second;
    return S_OK;
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return attributes.Feature(feature, attribute, values);
  }
  HRESULT GetGlobalAttributeText(const std::string& keyword, std::string& text) override {
    globalReads.push_back(keyword);
    return attributes.Global(keyword, text);
  }

  struct OptionRead {
    std::string feature;
    DEVMODEW* devmode;
    BYTE* privateDevmode;
  };

  AttributeTables attributes;
  std::vector<std::string> globalReads;
  std::map<std::string, std::string> options;
  std::vector<bool> layoutLoads;
  std::vector<OptionRead> optionReads;
};

// Keeps what a pointer answer points into, as the core's list and name
// answers do: valid until the next answer of the same holder.
class HandedOut {
 public:
  HRESULT List(std::vector<std::string> names, const char* const** out, DWORD* count) {
    if (out == nullptr || count == nullptr) return E_INVALIDARG;
    m_names = std::move(names);
    m_pointers.clear();
    for (const std::string& name : m_names) m_pointers.push_back(name.c_str());
    *out = m_pointers.data();
    *count = static_cast<DWORD>(m_pointers.size());
    return S_OK;
  }
  template <class Names>
  HRESULT List(const Names& names, const char* const** out, DWORD* count) {
    return List(std::vector<std::string>(names.begin(), names.end()), out, count);
  }
  HRESULT Text(WString text, const WCHAR** out) {
    if (out == nullptr) return E_INVALIDARG;
    m_text = std::move(text);
    *out = m_text.c_str();
    return S_OK;
  }

 private:
  std::vector<std::string> m_names;
  std::vector<const char*> m_pointers;
  WString m_text;
};

// Every operation of the facade answers its failure (E_NOTIMPL, false,
// null, 0 or an empty text) and leaves its outputs alone; a test double
// overrides what it needs: the core only, the other shapes follow it (a
// list or a display name handed out through `handedOut`).
class DataMgrDouble : public Otpf::IDataMgr {
 public:
  void SetDeviceModelMgr(Otpf::IDeviceModelMgr*) override {}
  void SetLayoutHandler(Otpf::ILayoutHandler*) override {}
  void SetConstraintHandler(Otpf::ICstHandler*) override {}
  void SetResourceHandler(Otpf::IResourceHandler*) override {}
  void SetPsCoreHelper(IPrintCoreHelperPS*) override {}
  void SetCoreUI(IPrintCoreUI2*, POEMUIOBJ) override {}
  void SetUniCoreHelper(IPrintCoreHelperUni*) override {}
  void SetDescriptionAccess(Otpf::CDeviceDescription_PlugIn*) override {}
  void SetPublicDevmode(DEVMODEW*) override {}
  void SetPrivateDevmode(BYTE*) override {}
  HRESULT GetBinaryValue(const char*, BYTE*, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetOptionString(const std::string&, std::string&) override { return E_NOTIMPL; }
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char*, const char**) override { return E_NOTIMPL; }
  HRESULT SetOptionsInDevmode(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT SetBinaryValue(const char*, const BYTE*, DWORD) override { return E_NOTIMPL; }
  HRESULT SetOptionString(const std::string&, const std::string&) override { return E_NOTIMPL; }
  HRESULT SetOption(const char*, const char*, DWORD*) override { return E_NOTIMPL; }
  bool ExecuteConstraintActionWithMessages(const std::string&, const std::string&, Otpf::ICstHandler*,
                                           HWND) override {
    return false;
  }
  bool ExecuteConstraintAction(const std::string&, const std::string&, Otpf::ICstHandler*,
                               Otpf::CCstMessageCreator*) override {
    return false;
  }
  bool ApplyConstraintAction(const std::string&, const std::string&, Otpf::ICstHandler*) override { return false; }
  HRESULT GetFeatureList(const char* const**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetOptionList(const char*, const char* const**, DWORD*, DWORD) override { return E_NOTIMPL; }
  HRESULT GetGlobalAttributeString(const std::string&, std::string&) override { return E_NOTIMPL; }
  HRESULT GetGlobalAttribute(const char*, DWORD*, const BYTE**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetGlobalAttributeObject(const char*, Otpf::CDDAttribute&) override { return E_NOTIMPL; }
  HRESULT GetFeatureAttributeValues(const std::string&, const std::string&, std::vector<std::string>&) override {
    return E_NOTIMPL;
  }
  HRESULT GetFeatureAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetOptionAttributeValues(const std::string&, const std::string&, const std::string&,
                                   std::vector<std::string>&) override {
    return E_NOTIMPL;
  }
  HRESULT GetOptionAttribute(const char*, const char*, const char*, DWORD*, const BYTE**, DWORD*) override {
    return E_NOTIMPL;
  }
  DWORD GetFeatureType(const char*) override { return 0; }
  DWORD GetInputType(const char*) override { return 11; }
  HRESULT GetFeatureDisplayName(const char*, const WCHAR**) override { return E_NOTIMPL; }
  HRESULT GetOptionDisplayName(const char*, const char*, const WCHAR**) override { return E_NOTIMPL; }
  std::unique_ptr<Otpf::OptionSnapshot> CreateOptionSnapshot() override { return nullptr; }
  void RestoreOptionSnapshot(const Otpf::OptionSnapshot&) override {}
  HRESULT SavePreservedValues(HANDLE, DWORD) override { return E_NOTIMPL; }
  void LoadPreservedValues(HANDLE, DWORD, bool, DWORD) override {}
  void SetPrinter(HANDLE) override {}
  HANDLE GetPrinter() override { return nullptr; }
  bool GetSaveFlag() override { return false; }
  HRESULT GetFontSubstitution(const WCHAR*, WString&) override { return E_NOTIMPL; }
  HRESULT SetFontSubstitution(const WCHAR*, const WCHAR*) override { return E_NOTIMPL; }
  DEVMODEW* GetPublicDevmode() override { return nullptr; }
  HRESULT GetDeviceFontNames(std::vector<std::string>&) override { return E_NOTIMPL; }
  HRESULT GetDeviceFontSubstNames(const std::string&, std::vector<WString>&) override { return E_NOTIMPL; }
  HRESULT GetDeviceFontAttribute(const char*, const char*, DWORD*, const BYTE**, DWORD*) override { return E_NOTIMPL; }
  bool EnumResourceDlls(std::list<std::string>&) override { return false; }
  bool GetResourceDlls(const std::string&, WString&) override { return false; }
  bool EnumTopLevels(const std::string&, std::list<std::string>&) override { return false; }
  bool EnumTabs(const std::string&, std::list<std::string>&) override { return false; }
  bool FindLayouts(const std::string&, std::list<std::string>&, bool) override { return false; }
  bool EnumLayout(const std::string&, std::list<std::string>&, bool) override { return false; }
  bool GetResource(const std::string&, const std::string&, WString&, UINT32&) override { return false; }
  bool GetFeature(const std::string&, std::string&) override { return false; }
  bool GetFeatures(const std::string&, std::vector<std::string>&) override { return false; }
  INT32 GetLayoutTypeID(const std::string&) override { return 0; }
  std::string GetLayoutAttrID(const std::string&, const std::string&) override { return {}; }
  INT32 GetLayoutLevel(const std::string&) override { return 0; }
  bool CollectFeatureStates(ULONG_PTR, DWORD, Otpf::CCstFeaturesInfo&) override { return false; }
  bool GetHiddenFeatures(Otpf::CCstFeaturesInfo*&) override { return false; }
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string&, Otpf::CCstOptionsInfo&) override { return false; }
  bool CheckSelectionAndReset(ULONG_PTR, DWORD, const std::string&, const std::string&, Otpf::CWhyCstInfo&) override {
    return false;
  }
  bool CheckSelectionWithSwitchMap(ULONG_PTR, DWORD, const std::string&, const std::string&,
                                   Otpf::CWhyCstInfo&) override {
    return false;
  }
  bool SearchFinalSolutions(ULONG_PTR, DWORD, const std::string&, const std::string&,
                            Otpf::CFinalSolutionsInfo&) override {
    return false;
  }
  bool UpdateFeatureStates() override { return false; }
  DWORD GetFeatureState(const std::string&) override { return 0; }
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }
  HMODULE FindModule(const WString&, UINT, LPCWSTR) override { return resourceModule; }
  HMODULE resourceModule = nullptr;  // what FindModule answers
  void SetDirectory(const WString&) override {}
  bool LoadDescriptionString(UINT, WString&) override { return false; }
  bool LoadString(Otpf::CDeviceDescription_PlugIn*, UINT, WString&) override { return false; }
  bool LoadStringFromList(const WString&, UINT, WString&) override { return false; }
  Otpf::IDeviceModelMgr* GetDeviceModelMgr() override { return nullptr; }
  Otpf::ICstHandler* GetConstraintHandler() override { return nullptr; }
  Otpf::ILayoutHandler* GetLayoutHandler() override { return nullptr; }
  Otpf::IResourceHandler* GetResourceHandler() override { return nullptr; }

 protected:
  // What the list and display-name answers of a subclass point into.
  struct {
    HandedOut features, options, featureName, optionName;
  } handedOut;
};

// A facade over a fake manager; the constraint answers come from tables
// keyed by "feature.option".
class FakeDataMgr : public DataMgrDouble {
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
  HRESULT GetGlobalAttributeString(const std::string& attribute, std::string& text) override {
    if (m_manager == nullptr) return E_FAIL;
    return Otpf::GetGlobalAttributeString(*m_manager, attribute, text);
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

// A write of the current option into the fake manager's tables, as the
// device model takes it: refused (E_FAIL, nothing stored) for a feature the
// description the manager stands for lacks, that is one not in `features`.
// A control that writes a feature no description declares fails its test
// here instead of passing on a double. A narrow write replaces a wide text
// of the feature (the wide texts are read first).
HRESULT WriteDescribedOption(FakeDeviceModelMgr& manager, const std::string& feature, const std::string& option);
HRESULT WriteDescribedOption(FakeDeviceModelMgr& manager, const std::string& feature, const WString& option);

// A facade whose writes, option lists and attribute reads reach the fake
// manager too; a write to a feature the manager does not list is refused.
class WritableDataMgr : public FakeDataMgr {
 public:
  explicit WritableDataMgr(FakeDeviceModelMgr* manager) : FakeDataMgr(manager), m_writable(manager) {}
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    return WriteDescribedOption(*m_writable, feature, option);
  }
  // A write through the core (the wide and number shapes come this way)
  // is kept among the wide texts, where the wide shape has always put it; a
  // narrow write replaces it.
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    if (feature == nullptr || option == nullptr) return E_FAIL;
    const HRESULT hr = WriteDescribedOption(*m_writable, feature, Otpf::Utf8ToWide(option));
    if (SUCCEEDED(hr) && result != nullptr) *result = 0;
    return hr;
  }
  // Binary values are kept as the value store keeps them: two hexadecimal
  // digits per byte in the option text.
  HRESULT GetBinaryValue(const char* feature, BYTE* buffer, DWORD* size) override {
    const auto it = m_writable->options.find(feature);
    if (it == m_writable->options.end()) return E_FAIL;
    return Otpf::HexToBytes(it->second, buffer, size);
  }
  HRESULT SetBinaryValue(const char* feature, const BYTE* data, DWORD size) override {
    return WriteDescribedOption(*m_writable, feature, Otpf::BytesToHex(data, size));
  }
  HRESULT GetOptionList(const char* feature, const char* const** names, DWORD* count, DWORD selection) override {
    return m_writable->GetOptionList(feature, names, count, selection);
  }
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    return m_writable->GetFeatureAttributeValues(feature, attribute, values);
  }
  bool UpdateFeatureStates() override { return m_writable->UpdateFeatureStates(); }

 protected:
  FakeDeviceModelMgr* m_writable;
};

// Answers constraint macros from a table while it lives: (expression,
// feature context) -> options; an expression not in the table does not
// resolve. Records every expression asked.
class MacroTable {
 public:
  MacroTable() {
    m_previous = Otpf::SetConstraintMacroEvaluator(
        [this](Otpf::CDeviceDescription_PlugIn*, Otpf::IDeviceModelMgr*, const std::string& expression,
               const std::string& feature, std::list<std::string>& options) {
          asked.push_back(expression);
          auto it = macros.find({expression, feature});
          if (it == macros.end()) it = macros.find({expression, std::string()});
          if (it == macros.end()) return false;
          options.insert(options.end(), it->second.begin(), it->second.end());
          return true;
        });
  }
  ~MacroTable() { Otpf::SetConstraintMacroEvaluator(std::move(m_previous)); }
  MacroTable(const MacroTable&) = delete;
  MacroTable& operator=(const MacroTable&) = delete;

  // (expression, feature context; "" answers every context) -> options
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> macros;
  std::vector<std::string> asked;

 private:
  Otpf::ConstraintMacroEvaluator m_previous;
};

}  // namespace ottest
