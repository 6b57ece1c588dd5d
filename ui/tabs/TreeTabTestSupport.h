/*
 * Lets a test describe a tree tab in plain maps and then read back what the code under test did.
 * The data manager answers layout and name queries from its maps, passes feature lists and
 * attribute values on to the fake device model, and hands out the constraint handler it was built
 * with. The handler reports the states a test put into it and approves each selection it is asked
 * to check. Choices, direct sets, owners and loads are recorded in call order, so tests fill the
 * maps first and look at the records afterwards.
 */
#pragma once
// Doubles for the tree tabs' tests: a data manager with a layout table over
// the fake device model, and a constraint handler with set feature and
// option states. Texts are "S<id>" and feature names "F:<feature>".

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/CstStateInfo.h"
#include "pf/model/ModelQueries.h"
#include "tests/support/ModelDoubles.h"

namespace ottest {

// One layout entry. Its type decides where it stands when children are grouped, and an empty
// feature means that it has none.
struct TreeLayoutItem {
  INT32 type;
  INT32 level;
  std::string feature;
  std::vector<std::string> children;  // in written order
};

// Feature and option states as the constraint engine would give them.
class TreeCstHandler : public Otpf::ICstHandler {
 public:
  // Reports success and adds nothing; a feature's state is to be had from GetFeatureState.
  bool CollectFeatureStates(ULONG_PTR, DWORD, Otpf::CCstFeaturesInfo&) override { return true; }
  bool GetHiddenFeatures(Otpf::CCstFeaturesInfo*& hidden) override {
    hidden = nullptr;
    return true;
  }
  // A feature without set states gets an empty list and still succeeds; the lookup adds an empty
  // entry for it to the map.
  bool CollectOptionStates(ULONG_PTR, DWORD, const std::string& feature, Otpf::CCstOptionsInfo& states) override {
    for (const auto& [option, code] : optionStates[feature]) states.AddOption(option, code, "");
    return true;
  }
  // No selection is ever in conflict here; refusals are set up in the data manager's refused set
  // instead.
  bool CheckSelection(ULONG_PTR, DWORD, const std::string&, const std::string&, Otpf::CWhyCstInfo&, bool) override {
    return true;
  }
  bool CheckSelectionWithSwitchMap(ULONG_PTR, DWORD, const std::string&, const std::string&,
                                   Otpf::CWhyCstInfo&) override {
    return true;
  }
  bool FindSolutions(ULONG_PTR, DWORD, const std::string&, const std::string&, Otpf::CFinalSolutionsInfo&) override {
    return false;
  }
  // Computes nothing, but counts the calls so that a test can tell whether a refresh was asked
  // for.
  bool UpdateFeatureStates() override {
    ++updates;
    return true;
  }
  // A feature without an entry has state 0.
  DWORD GetFeatureState(const std::string& feature) override {
    const auto it = featureStates.find(feature);
    return it == featureStates.end() ? 0 : it->second;
  }
  bool EvaluateMacro(const std::string&, const std::string&, std::vector<std::string>&) override { return false; }
  Otpf::CConstraintAction* CreateAction(const std::string&, const std::string&, Otpf::CWhyCstInfo&) override {
    return nullptr;
  }
  Otpf::CCstDMM* GetDeviceModelView() override { return nullptr; }
  bool IsSelectableAction(DWORD) override { return true; }

  std::map<std::string, DWORD> featureStates;
  std::map<std::string, std::vector<std::pair<std::string, DWORD>>> optionStates;
  int updates = 0;
};

// The facade double with a layout table; texts are "S<id>" and feature
// names "F:<feature>" unless `displayNames` gives one.
class TreeDataMgr : public ottest::WritableDataMgr {
 public:
  // Both pointers are kept without ownership, so the model and the handler must outlive this
  // object.
  TreeDataMgr(ottest::FakeDeviceModelMgr* manager, TreeCstHandler* handler)
      : WritableDataMgr(manager), m_model(manager), m_handler(handler) {}

  // Appends to names without clearing it, and returns false for an unknown layout. Without
  // document order the children are sorted by ascending type, keeping the written order within a
  // type: A, B, C of types 2, 1, 2 come out as B, A, C. A child with no layout entry has type 0
  // and sorts first.
  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) override {
    const auto it = layouts.find(name);
    if (it == layouts.end()) return false;
    std::vector<std::string> children = it->second.children;
    // Grouped by keyword kind: Tree and Node items come before SubNode items.
    if (!documentOrder)
      std::stable_sort(children.begin(), children.end(),
                       [this](const std::string& a, const std::string& b) { return Type(a) < Type(b); });
    names.insert(names.end(), children.begin(), children.end());
    return true;
  }
  INT32 GetLayoutTypeID(const std::string& name) override { return Type(name); }
  INT32 GetLayoutLevel(const std::string& name) override {
    const auto it = layouts.find(name);
    return it == layouts.end() ? 0 : it->second.level;
  }
  // An unknown layout and one without a feature both give false, with the output untouched.
  bool GetFeature(const std::string& name, std::string& feature) override {
    const auto it = layouts.find(name);
    if (it == layouts.end() || it->second.feature.empty()) return false;
    feature = it->second.feature;
    return true;
  }
  // The layout's one feature: the doubles' layouts switch on nothing.
  bool GetFeatures(const std::string& name, std::vector<std::string>& features) override {
    std::string feature;
    if (GetFeature(name, feature)) features.push_back(feature);
    // True even when nothing was added: having no feature is no failure here.
    return true;
  }
  // Knows names alone, no other kind of resource. The module is a fixed text that
  // LoadStringFromList ignores, so an id of 12 in the names map is loaded as "S12".
  bool GetResource(const std::string& name, const std::string& kind, WString& module, UINT32& id) override {
    const auto it = names.find(name);
    if (kind != "Name" || it == names.end()) return false;
    module = W("lay");
    id = it->second;
    return true;
  }
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    text = W("S") + pal::utf::ToUtf16(std::to_string(id));
    return true;
  }
  // Only the help topic of TAB_Tree is known; other keywords and names get an empty string.
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override {
    return keyword == "*HelpTopic:" && name == "TAB_Tree" ? helpTopic : std::string();
  }
  HRESULT GetFeatureList(const char* const** names, DWORD* count) override {
    return m_model->GetFeatureList(names, count);
  }
  DWORD GetInputType(const char* feature) override {
    const auto it = inputTypes.find(feature);
    return it == inputTypes.end() ? 0 : it->second;
  }
  DWORD GetFeatureType(const char* feature) override {
    const auto it = featureTypes.find(feature);
    // An unlisted feature has type 1, unlike the input type, which falls back to 0.
    return it == featureTypes.end() ? 1 : it->second;
  }
  HRESULT GetFeatureDisplayName(const char* feature, const WCHAR** name) override {
    const auto given = displayNames.find(feature);
    return handedOut.featureName.Text(
        given != displayNames.end() ? given->second : W("F:") + pal::utf::ToUtf16(feature), name);
  }
  HRESULT GetOptionDisplayName(const char* feature, const char* option, const WCHAR** name) override {
    // Each feature and option pair has its own string, so the pointer handed out for one option
    // survives a request for another.
    WString& text = m_optionTexts[std::string(feature) + "." + option];
    text = pal::utf::ToUtf16(option);
    *name = text.c_str();
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    return m_model->GetOptionAttributeValues(feature, option, attribute, values);
  }
  // Records the choice and its owner before the refusal is looked up, so a refused choice is
  // recorded too. An accepted one is written straight into the model's options and therefore does
  // not appear in sets.
  bool ExecuteConstraintActionWithMessages(const std::string& feature, const std::string& option,
                                           Otpf::ICstHandler* handler, HWND owner) override {
    choices.push_back(feature + "=" + option);
    owners.push_back(owner);
    // Fails the test when a choice comes through another handler than the one it should use.
    EXPECT_EQ(handler, expectedHandler != nullptr ? expectedHandler : m_handler);
    if (refused.count(feature + "=" + option) != 0) return false;
    m_model->options[feature] = option;
    return true;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    // Recorded before the write, whatever the write returns.
    sets.push_back(feature + "=" + option);
    return WritableDataMgr::SetOptionString(feature, option);
  }
  bool EnumTopLevels(const std::string& sheet, std::list<std::string>& out) override {
    out.insert(out.end(), topLevels[sheet].begin(), topLevels[sheet].end());
    return true;
  }
  bool LoadDescriptionString(UINT id, WString& text) override {
    // A suffix that is set takes the place of string 4; with an empty suffix, id 4 is looked up in
    // the map like the others.
    if (id == 4 && !suffix.empty()) {
      text = suffix;
      return true;
    }
    const auto it = descriptionStrings.find(id);
    if (it == descriptionStrings.end()) return false;
    text = it->second;
    return true;
  }
  void LoadPreservedValues(HANDLE, DWORD kind, bool force, DWORD extra) override {
    // Kept as "kind,force,extra" with force as 1 or 0: kind 2, forced, extra 0 gives "2,1,0".
    loads.push_back(std::to_string(kind) + "," + std::to_string(force) + "," + std::to_string(extra));
  }
  bool GetSaveFlag() override { return true; }  // the open sequence ran on an earlier page
  Otpf::ICstHandler* GetConstraintHandler() override { return m_handler; }

  // Unknown names have type 0 instead of failing, which the sort in EnumLayout relies on.
  INT32 Type(const std::string& name) const {
    const auto it = layouts.find(name);
    return it == layouts.end() ? 0 : it->second.type;
  }

  std::map<std::string, TreeLayoutItem> layouts;
  std::map<std::string, UINT32> names;
  std::map<std::string, WString> displayNames;  // feature -> its display name
  std::map<std::string, DWORD> inputTypes;
  std::map<std::string, DWORD> featureTypes;
  std::map<std::string, std::vector<std::string>> topLevels;
  // Entries are written "feature=option", the same form that choices and sets use.
  std::set<std::string> refused;
  std::string helpTopic;
  WString suffix;
  std::map<UINT, WString> descriptionStrings;
  // The handler a choice must go through; the manager's own when null.
  Otpf::ICstHandler* expectedHandler = nullptr;
  std::vector<std::string> choices;
  std::vector<HWND> owners;
  std::vector<std::string> sets;
  std::vector<std::string> loads;

 private:
  ottest::FakeDeviceModelMgr* m_model;
  TreeCstHandler* m_handler;
  // Owns the texts whose pointers GetOptionDisplayName hands out, so those end with this object at
  // the latest.
  std::map<std::string, WString> m_optionTexts;
};

}  // namespace ottest
