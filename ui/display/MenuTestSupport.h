#pragma once
// A data manager for the menu tests: the layout's children in document
// order, the "Name" texts of menus, the constraint answers of the table
// handler, and the constraint writes recorded.

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "pal/base/utf.h"
#include "pf/layout/DXDLayoutAccess.h"
#include "pf/model/CstActionCode.h"
#include "ui/controls/ControlsTestSupport.h"

namespace ottest {

class MenuDataMgr : public ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;

  bool EnumLayout(const std::string& name, std::list<std::string>& names, bool) override {
    const auto it = children.find(name);
    if (it == children.end()) return false;
    names.insert(names.end(), it->second.begin(), it->second.end());
    return true;
  }
  bool GetResource(const std::string& name, const std::string& kind, WString& modules, UINT32& id) override {
    if (kind != "Name") return ControlsDataMgr::GetResource(name, kind, modules, id);
    const auto it = menuNames.find(name);
    if (it == menuNames.end()) return false;
    modules = W("otstr.dll");
    id = it->second.first;
    return true;
  }
  bool LoadStringFromList(const WString&, UINT id, WString& text) override {
    for (const auto& [name, entry] : menuNames)
      if (entry.first == id) {
        text = entry.second;
        return true;
      }
    return false;
  }
  bool GetResourceDlls(const std::string&, WString& list) override {
    list = W("otstr.dll");
    return true;
  }
  bool ApplyConstraintAction(const std::string& feature, const std::string& option, Otpf::ICstHandler*) override {
    resolved.push_back("apply " + feature + "=" + option);
    m_writable->options[feature] = option;
    return true;
  }

  // Adds a layout item (and its feature's options, the first current).
  void Item(const std::string& name, INT32 kind, const std::string& feature = {},
            const std::vector<std::string>& options = {}) {
    layout[name] = LayoutItem{kind, feature, 0, 0, {}};
    if (feature.empty()) return;
    if (std::find(m_writable->features.begin(), m_writable->features.end(), feature) == m_writable->features.end())
      m_writable->AddFeature(feature, options);
  }

  std::map<std::string, std::vector<std::string>> children;
  std::map<std::string, std::pair<UINT, WString>> menuNames;  // menu -> (string id, text)
};

}  // namespace ottest
