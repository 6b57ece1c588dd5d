/*
 * Lets a test script what a control wrapper reads and inspect what it writes, without a real
 * device model. The test fills the public maps of ControlsDataMgr and of the TableCstHandler
 * inside it; lookups that the maps don't serve go to the base class or to the manager double
 * behind m_writable. IsNumberWrite decides whether a value lands in the numbers map or takes the
 * option route. Number writes and string writes are logged in writes, constraint resolutions in
 * resolved, both as "feature=option". ControlsTest then fails a test that leaves a wrapper or the
 * shared title font alive.
 */
#pragma once
// Doubles for the control tests: a data manager whose layout, features and
// constraint answers come from tables, a constraint handler over the same
// tables, and a fixture that checks that no wrapper and no bold title font
// outlive a test.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <windows.h>
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "ui/display/CtrlBase.h"

namespace ottest {

// Feature and option action codes from tables.
class TableCstHandler : public Otpf::ICstHandler {
 public:
  // Reports success but adds no states; feature codes are served by GetFeatureState instead.
  bool CollectFeatureStates(ULONG_PTR, DWORD, Otpf::CCstFeaturesInfo&) override { return true; }
  // The output pointer is not set, so a caller must not use it after this false.
  bool GetHiddenFeatures(Otpf::CCstFeaturesInfo*&) override { return false; }
  // A feature missing from the table still gives true, with no states added: that reads as "no
  // constraints", not as an error. Options are added in the order of the table.
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string& feature, Otpf::CCstOptionsInfo& states) override {
    const auto it = optionCodes.find(feature);
    if (it != optionCodes.end())
      for (const auto& [option, code] : it->second) states.AddOption(option, code, {});
    return true;
  }
  // Accepts each selection and leaves the explanation empty. Tests express conflicts through the
  // action codes instead.
  bool CheckSelection(ULONG_PTR, DWORD, const std::string&, const std::string&, Otpf::CWhyCstInfo&, bool) override {
    return true;
  }
  bool CheckSelectionWithSwitchMap(ULONG_PTR, DWORD, const std::string&, const std::string&,
                                   Otpf::CWhyCstInfo&) override {
    return true;
  }
  bool FindSolutions(ULONG_PTR, DWORD, const std::string&, const std::string&, Otpf::CFinalSolutionsInfo&) override {
    return true;
  }
  bool UpdateFeatureStates() override { return true; }
  // An unlisted feature has code 0, which IsSelectableAction accepts. Using find keeps a query
  // from adding an entry to the table.
  DWORD GetFeatureState(const std::string& feature) override {
    const auto it = featureCodes.find(feature);
    return it != featureCodes.end() ? it->second : 0;
  }
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }
  Otpf::CConstraintAction* CreateAction(const std::string&, const std::string&, Otpf::CWhyCstInfo&) override {
    return nullptr;
  }
  Otpf::CCstDMM* GetDeviceModelView() override { return nullptr; }
  // Codes 6, 9 and 10 block a selection; any other code, even one a test makes up, is selectable.
  bool IsSelectableAction(DWORD code) override { return code != 6 && code != 9 && code != 10; }

  std::map<std::string, DWORD> featureCodes;
  // A vector and not a map, so that the options keep the order in which the test lists them.
  std::map<std::string, std::vector<std::pair<std::string, DWORD>>> optionCodes;
};

// Layout items by name: kind, feature, resource and title ids, help topic.
struct LayoutItem {
  // The default 0 is also what GetLayoutTypeID reports for a name that is not in the layout.
  INT32 kind = 0;
  std::string feature;
  UINT32 resource = 0;  // 0: none
  UINT32 title = 0;     // 0: none
  std::string helpTopic;
  UINT32 subResource = 0;  // 0: none
};

class ControlsDataMgr : public WritableDataMgr {
 public:
  explicit ControlsDataMgr(FakeDeviceModelMgr* manager) : WritableDataMgr(manager) {}

  // The kind text picks one of the item's three ids. A title of 120 asked for as "Title" gives
  // true and 120; an unset id or another kind gives false and leaves id alone. The text parameter
  // is never filled.
  bool GetResource(const std::string& name, const std::string& kind, WString&, UINT32& id) override {
    const LayoutItem& item = Item(name);
    const UINT32 value = kind == "Resource"      ? item.resource
                         : kind == "Title"       ? item.title
                         : kind == "SubResource" ? item.subResource
                                                 : 0;
    if (value == 0) return false;
    id = value;
    return true;
  }
  // Unlike GetResource, this overwrites the output even when it returns false, leaving it empty.
  bool GetFeature(const std::string& name, std::string& feature) override {
    feature = Item(name).feature;
    return !feature.empty();
  }
  INT32 GetLayoutTypeID(const std::string& name) override { return Item(name).kind; }
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override {
    return keyword == "*HelpTopic:" ? Item(name).helpTopic : std::string();
  }
  HRESULT GetFeatureList(const char* const** names, DWORD* count) override {
    return m_writable->GetFeatureList(names, count);
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    return m_writable->GetOptionAttributeValues(feature, option, attribute, values);
  }
  HRESULT GetFeatureAttribute(const char* feature, const char* attribute, DWORD* type, const BYTE** data,
                              DWORD* size) override {
    return m_writable->GetFeatureAttribute(feature, attribute, type, data, size);
  }
  // The feature pointer must not be null, because a string key is built from it. A name missing
  // from the table gives E_FAIL and leaves the output unset.
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override {
    const auto it = displayNames.find(feature);
    if (it == displayNames.end()) return E_FAIL;
    return handedOut.featureName.Text(it->second, name);
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override {
    // Shares the map with the feature names: option "Front" of feature "Duplex" is found under
    // "Duplex.Front".
    const auto it = displayNames.find(std::string(feature) + "." + option);
    if (it == displayNames.end()) return E_FAIL;
    return handedOut.optionName.Text(it->second, name);
  }
  // A number feature (in `numbers`) reads as its decimal text.
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    // Looked up first, so a feature in numbers hides an option that the base class may hold for
    // it.
    const auto it = numbers.find(feature);
    if (it == numbers.end()) return WritableDataMgr::GetOptionString(feature, option);
    option = std::to_string(it->second);
    return S_OK;
  }
  // A number written to a number feature is kept in `numbers` and recorded;
  // other writes through the core go to the manager double.
  HRESULT SetOption(const char* feature, const char* option, DWORD* result) override {
    // The null checks must come first, because IsNumberWrite takes strings and a null pointer
    // cannot become one.
    if (feature == nullptr || option == nullptr || !IsNumberWrite(feature, option))
      return WritableDataMgr::SetOption(feature, option, result);
    // IsNumberWrite allows at most nine digits, so the value fits a LONG and stol does not throw.
    // A first write adds the entry, and GetOptionString reads it from then on. "007" is stored as
    // 7, while writes keeps the text as given.
    numbers[feature] = std::stol(option);
    writes.push_back(std::string(feature) + "=" + option);
    if (result != nullptr) *result = 0;
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    // Logged before the base class acts, so a write that fails there is listed too.
    writes.push_back(feature + "=" + option);
    return WritableDataMgr::SetOptionString(feature, option);
  }
  // Stands in for resolving a conflict by simply storing the requested option. It is logged in
  // resolved and not in writes, so a test can tell the two routes apart.
  bool ExecuteConstraintAction(const std::string& feature, const std::string& option, Otpf::ICstHandler* handler,
                               Otpf::CCstMessageCreator*) override {
    // The pointer comparison marks a caller that passes a handler other than the one
    // GetConstraintHandler returns.
    resolved.push_back(feature + "=" + option + (handler == &handlerTable ? "" : " (other handler)"));
    if (IsNumberWrite(feature, option))
      numbers[feature] = std::stol(option);
    else
      m_writable->options[feature] = option;
    return true;
  }
  // Answered from the handler's own table, so a wrapper sees the same code whether it asks the
  // data manager or the handler.
  DWORD GetFeatureState(const std::string& feature) override { return handlerTable.GetFeatureState(feature); }
  bool CollectOptionStates(ULONG_PTR value, DWORD code, const std::string& feature,
                           Otpf::CCstOptionsInfo& states) override {
    return handlerTable.CollectOptionStates(value, code, feature, states);
  }
  bool LoadDescriptionString(UINT id, WString& text) override {
    const auto it = descriptionStrings.find(id);
    if (it == descriptionStrings.end()) return false;
    text = it->second;
    return true;
  }
  // Points to a member, so it is valid only as long as this data manager and must not be deleted.
  Otpf::ICstHandler* GetConstraintHandler() override { return &handlerTable; }

  std::map<std::string, LayoutItem> layout;
  std::map<std::string, WString> displayNames;  // "feature" or "feature.option"
  // An entry here makes a feature a number feature even when it also has an option list.
  std::map<std::string, LONG> numbers;
  std::map<UINT, WString> descriptionStrings;
  std::vector<std::string> writes;
  std::vector<std::string> resolved;
  TableCstHandler handlerTable;

 protected:
  // A decimal number written to a number feature: one in `numbers`, or one
  // without an option list.
  bool IsNumberWrite(const std::string& feature, const std::string& option) const {
    // The number of leading characters to skip, 1 for a minus sign. "-12" leaves two digits and
    // passes; "-" alone and a ten-digit number are rejected.
    const size_t digits = !option.empty() && option[0] == '-' ? 1 : 0;
    if (option.size() <= digits || option.size() - digits > 9 ||
        option.find_first_not_of("0123456789", digits) != std::string::npos)
      return false;
    // Digits can also be an option's name: "2" written to a feature with an option list stays an
    // option unless the feature is in numbers.
    return numbers.count(feature) != 0 || m_writable->optionLists.count(feature) == 0;
  }

 private:
  const LayoutItem& Item(const std::string& name) const {
    // Static, so the returned reference stays valid after the call.
    static const LayoutItem kNone;
    const auto it = layout.find(name);
    return it != layout.end() ? it->second : kNone;
  }
};

// Checks after every test that each wrapper was destroyed and the shared
// bold title font went with the last one.
class ControlsTest : public MachineRootTest {
 protected:
  // Runs before the fixture's members are destroyed, so a wrapper held as a member would still
  // count as alive; wrappers have to end within the test body.
  void TearDown() override {
    EXPECT_EQ(Otpf::CCtrlBase::LiveCount(), 0) << "a control wrapper outlived its test";
    EXPECT_EQ(Otpf::CCtrlBase::SharedTitleFont(), nullptr) << "the bold title font outlived the wrappers";
    MachineRootTest::TearDown();
  }
};

}  // namespace ottest
