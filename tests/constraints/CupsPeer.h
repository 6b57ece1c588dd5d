#pragma once
// The constraint engine beside the CUPS library's PPD constraint checks, on
// the LaserOffice 3200 PS: its device description and the PPD of its
// PostScript core carry the same rules, the PPD's resolving ones with the
// resolvers that make the description's changes. One table maps the
// features both sides know, one table lists the choices compared, in both
// directions of each rule and for removing an installable option; the
// differential test (over the real device model manager) and the benchmark
// (over a model double) share them.
//
// The library marks its PPD functions deprecated; the includers silence the
// warning for their own file.

#include <cups/cups.h>
#include <cups/ppd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pf/constraint/ConstraintTestSupport.h"
#include "pf/constraint/CstHandler.h"
#include "pf/constraint/FinalSolutionsInfo.h"
#include "pf/constraint/WhyCstInfo.h"
#include "pf/model/CstActionCode.h"
#include "tests/support/MachineRoot.h"

namespace cupspeer {

// A feature of the description, its PPD keyword, and their option pairs.
struct FeatureMap {
  const char* feature;
  const char* keyword;
  std::vector<std::pair<const char*, const char*>> options;
};

inline const std::vector<FeatureMap>& SharedFeatures() {
  static const std::vector<FeatureMap> features = {
      {"Duplex", "Duplex", {{"None", "None"}, {"DuplexLongEdge", "DuplexNoTumble"}, {"DuplexShortEdge", "DuplexTumble"}}},
      {"DuplexOption", "DuplexUnit", {{"False", "False"}, {"True", "True"}}},
      {"TrayComposition", "OptionalTray", {{"1Tray", "False"}, {"2Tray", "True"}}},
      {"PaperType",
       "MediaType",
       {{"Plain", "Plain"},
        {"Recycled", "Recycled"},
        {"Thick1", "Thick1"},
        {"Thick2", "Thick2"},
        {"Transparency", "Transparency"},
        {"Labels", "Labels"},
        {"Envelope", "Envelope"}}},
      {"InputBin",
       "InputSlot",
       {{"Auto", "Auto"}, {"Tray1", "Tray1"}, {"Tray2", "Tray2"}, {"Bypass", "Manual"}}},
      {"PaperSize",
       "PageSize",
       {{"A4", "A4"}, {"A3", "A3"}, {"A5", "A5"}, {"Letter", "Letter"}, {"Legal", "Legal"}, {"Env10", "Env10"},
        {"EnvDL", "EnvDL"}}},
  };
  return features;
}

using Setting = std::pair<std::string, std::string>;  // description feature, option
using Settings = std::vector<Setting>;

// One comparison: settings without conflict, then a choice of a feature
// that refusing or resolving constraints fire on. `differs`, when set, says
// why the two sides must answer differently; any other difference fails.
struct Case {
  Settings start;
  Setting choice;
  const char* differs = nullptr;
};

inline const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // No duplex without the unit.
      {{{"DuplexOption", "False"}}, {"Duplex", "DuplexLongEdge"}},
      {{{"DuplexOption", "False"}}, {"Duplex", "DuplexShortEdge"}},
      {{{"DuplexOption", "False"}}, {"Duplex", "None"}},
      {{{"DuplexOption", "True"}}, {"Duplex", "DuplexLongEdge"}},
      // No duplex on envelopes; other sizes are fine.
      {{{"PaperSize", "Env10"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, {"Duplex", "DuplexLongEdge"}},
      {{{"PaperSize", "EnvDL"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, {"Duplex", "DuplexShortEdge"}},
      {{{"PaperSize", "Legal"}}, {"Duplex", "DuplexLongEdge"}},
      {{{"PaperSize", "A3"}}, {"Duplex", "DuplexShortEdge"}},
      {{{"PaperSize", "A5"}, {"PaperType", "Thick1"}}, {"Duplex", "DuplexLongEdge"}},
      // Special media leave two-sided printing.
      {{{"Duplex", "DuplexLongEdge"}}, {"PaperType", "Labels"}},
      {{{"Duplex", "DuplexShortEdge"}}, {"PaperType", "Transparency"}},
      {{{"Duplex", "DuplexLongEdge"}, {"InputBin", "Tray1"}}, {"PaperType", "Envelope"}},
      {{{"Duplex", "DuplexLongEdge"}}, {"PaperType", "Recycled"}},
      {{}, {"PaperType", "Labels"}},
      // Envelopes come from the bypass tray as envelopes.
      {{}, {"PaperSize", "Env10"}},
      {{{"InputBin", "Tray1"}, {"PaperType", "Thick2"}}, {"PaperSize", "EnvDL"}},
      {{{"Duplex", "DuplexLongEdge"}}, {"PaperSize", "Env10"}},
      {{{"InputBin", "Bypass"}}, {"PaperSize", "EnvDL"}},
      {{{"Duplex", "DuplexLongEdge"}}, {"PaperSize", "A4"}},
      {{{"InputBin", "Tray1"}}, {"PaperSize", "Letter"}},
      // The same rules chosen from their other side: 2-sided printing on
      // special media, another tray or paper type for an envelope size.
      {{{"PaperType", "Envelope"}}, {"Duplex", "DuplexShortEdge"}},
      {{{"PaperType", "Labels"}}, {"Duplex", "DuplexLongEdge"}},
      {{{"PaperType", "Transparency"}}, {"Duplex", "None"}},
      {{{"PaperSize", "Env10"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, {"InputBin", "Tray1"}},
      {{{"PaperSize", "EnvDL"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, {"InputBin", "Auto"}},
      {{{"PaperSize", "Env10"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, {"PaperType", "Plain"}},
      {{{"PaperSize", "EnvDL"}, {"InputBin", "Bypass"}, {"PaperType", "Envelope"}}, {"PaperType", "Envelope"}},
      // Removing the duplex unit leaves 2-sided printing; removing it
      // without, or putting it back, changes nothing else.
      {{{"Duplex", "DuplexLongEdge"}}, {"DuplexOption", "False"}},
      {{{"Duplex", "DuplexShortEdge"}, {"PaperSize", "A3"}}, {"DuplexOption", "False"}},
      {{}, {"DuplexOption", "False"}},
      {{{"DuplexOption", "False"}}, {"DuplexOption", "True"}},
      // Tray 2 only while it is installed: removing it leaves tray 2, and
      // tray 2 is refused without it.
      {{{"TrayComposition", "2Tray"}, {"InputBin", "Tray2"}}, {"TrayComposition", "1Tray"}},
      {{{"TrayComposition", "2Tray"}, {"InputBin", "Tray1"}}, {"TrayComposition", "1Tray"}},
      {{{"TrayComposition", "1Tray"}}, {"InputBin", "Tray2"}},
      {{{"TrayComposition", "2Tray"}}, {"InputBin", "Tray2"}},
  };
  return cases;
}

// The PPD side of a setting; false for a feature or option outside the
// shared table.
inline bool ToPpd(const Setting& setting, std::string& keyword, std::string& choice) {
  for (const FeatureMap& map : SharedFeatures()) {
    if (setting.first != map.feature) continue;
    for (const auto& [option, ppdChoice] : map.options) {
      if (setting.second != option) continue;
      keyword = map.keyword;
      choice = ppdChoice;
      return true;
    }
  }
  return false;
}

inline bool IsRefusal(DWORD code) {
  return code == Otpf::CST_NOTALLOW || code == Otpf::CST_DIMOUT || code == Otpf::CST_HIDE;
}

// The questions asked of our constraint handler, whatever manager it is
// over.
class HandlerSide {
 public:
  DWORD Check(const Setting& choice) {
    Otpf::CWhyCstInfo why;
    m_handler->CheckSelectionAndReset(0, 0, choice.first, choice.second, why);
    return why.GetActionCode();
  }

  // The solution's pairs on the PPD side; a pair outside the shared table
  // is kept under its own names, so that it shows as a difference.
  bool Solve(const Setting& choice, std::set<Setting>& pairs) {
    Otpf::CFinalSolutionsInfo solutions;
    if (!m_handler->FindSolutions(0, 0, choice.first, choice.second, solutions)) return false;
    for (const Otpf::FeatureOptionPair& pair : solutions.GetList()) {
      std::string keyword;
      std::string ppdChoice;
      if (!ToPpd({pair.feature, pair.option}, keyword, ppdChoice)) {
        keyword = pair.feature;
        ppdChoice = pair.option;
      }
      pairs.emplace(keyword, ppdChoice);
    }
    return true;
  }

  Otpf::CCstHandler& Handler() { return *m_handler; }

 protected:
  std::unique_ptr<Otpf::CCstHandler> m_handler;
};

// Our side over the sample description and a model double that holds its
// features, defaults and paper dimensions. Needs a machine root.
class OurSide : public HandlerSide {
 public:
  OurSide() {
    m_description = csttest::LoadSourceFile("samples", "otlp3200ps.dxd");
    csttest::FillFromDescription(m_model, m_description.get(), {"*DimoutNotAllowPolicy:"});
    m_defaults = m_model.options;
    m_handler = Otpf::CCstHandler::Create(m_description.get(), &m_model);
  }

  void Start(const Settings& start) {
    m_model.options = m_defaults;
    for (const auto& [feature, option] : start) m_model.options[feature] = option;
  }

 private:
  std::unique_ptr<Otpf::CDeviceDescription_PlugIn> m_description;
  ottest::FakeDeviceModelMgr m_model;
  std::map<std::string, std::string> m_defaults;
};

// The CUPS side: the sample PPD, its defaults marked.
class CupsSide {
 public:
  CupsSide() {
    const std::string path = ottest::SourceDir() + "/samples/otlp3200ps.ppd";
    m_ppd = ppdOpenFile(path.c_str());
    if (m_ppd != nullptr) ppdMarkDefaults(m_ppd);
  }
  ~CupsSide() {
    if (m_ppd != nullptr) ppdClose(m_ppd);
  }
  CupsSide(const CupsSide&) = delete;
  CupsSide& operator=(const CupsSide&) = delete;

  bool IsOpen() const { return m_ppd != nullptr; }
  ppd_file_t* Ppd() const { return m_ppd; }

  // Marks the defaults and then the start settings; false when one is not
  // in the shared table.
  bool Start(const Settings& start) {
    ppdMarkDefaults(m_ppd);
    for (const Setting& setting : start) {
      std::string keyword;
      std::string choice;
      if (!ToPpd(setting, keyword, choice)) return false;
      ppdMarkOption(m_ppd, keyword.c_str(), choice.c_str());
    }
    return true;
  }

  // Marks the choice, counts the conflicts and marks the previous choice
  // back.
  int Conflicts(const std::string& keyword, const std::string& choice) {
    ppd_choice_t* previous = ppdFindMarkedChoice(m_ppd, keyword.c_str());
    const std::string before = previous != nullptr ? previous->choice : "";
    ppdMarkOption(m_ppd, keyword.c_str(), choice.c_str());
    const int conflicts = ppdConflicts(m_ppd);
    if (!before.empty()) ppdMarkOption(m_ppd, keyword.c_str(), before.c_str());
    return conflicts;
  }

  // The option changes that resolve choosing it, the choice included.
  bool Resolve(const std::string& keyword, const std::string& choice, std::set<Setting>& pairs) {
    int count = 0;
    cups_option_t* options = nullptr;
    const bool resolved = cupsResolveConflicts(m_ppd, keyword.c_str(), choice.c_str(), &count, &options) != 0;
    for (int i = 0; i < count; ++i) pairs.emplace(options[i].name, options[i].value);
    cupsFreeOptions(count, options);
    return resolved;
  }

 private:
  ppd_file_t* m_ppd = nullptr;
};

}  // namespace cupspeer
