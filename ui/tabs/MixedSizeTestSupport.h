#pragma once
// For the mixed-size tests: the control tests' data manager that also
// answers the description's two paper lists of the pairs.

#include <map>
#include <string>
#include <vector>

#include "ui/controls/ControlsTestSupport.h"

namespace ottest {

class MixMacroDataMgr : public ControlsDataMgr {
 public:
  using ControlsDataMgr::ControlsDataMgr;
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& results) override {
    const auto it = macros.find(macro);
    if (feature != "PaperSize" || it == macros.end()) return false;
    results = it->second;
    return true;
  }
  std::map<std::string, std::vector<std::string>> macros{
      {"@CM_PaperSize_Small", {"A4", "B5", "Letter", "16KAI", "16KAI_GCO"}},
      {"@CM_PaperSize_Big", {"A3", "B4", "Tabloid", "8KAI", "8KAI_GCO"}},
  };
};

}  // namespace ottest
