// The PostScript core's description, read with the CUPS library's PPD
// functions. The library marks them deprecated in favour of its destination
// API, which knows nothing of PPD files given by path; the warning is silenced
// for this file only.
//
// This file is a module of its own (libotppd.so), which the stand-in loads
// the first time a core reads a PPD (ReadPpdFile): the CUPS library and the
// thirty libraries it brings cost every program that starts about 17 ms to
// load, and most never print to a PostScript printer. The module uses the
// stand-in's own functions, which the program that loads it already holds.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

#include <cups/ppd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <mutex>

#include "pal/printcore/coredescription.h"

namespace pal::printcore {
namespace {

// The library's name of the custom page size choice, and the core's.
constexpr char kCupsCustomChoice[] = "Custom";
constexpr char kCustomPageSize[] = "CustomPageSize";

struct PpdCloser {
  void operator()(ppd_file_t* ppd) const { ppdClose(ppd); }
};

class CPpdDescription : public CCoreDescription {
 public:
  explicit CPpdDescription(ppd_file_t* ppd) : CCoreDescription(CoreKind::PostScript), m_ppd(ppd) {}

  bool Load(std::string& error, const std::string& path) {
    ppd_file_t* ppd = m_ppd.get();
    ppdMarkDefaults(ppd);
    languageLevel = static_cast<DWORD>(ppd->language_level);
    colorDevice = ppd->color_device != 0;
    if (const ppd_attr_t* dpi = ppdFindAttr(ppd, "DefaultResolution", nullptr); dpi != nullptr && dpi->value != nullptr)
      ParseResolution(dpi->value, defaultDpiX, defaultDpiY);
    // Groups hold the features; the library allows one level of subgroups.
    for (int g = 0; g < ppd->num_groups; ++g) {
      const ppd_group_t& group = ppd->groups[g];
      AddGroup(group, group.name);
      for (int s = 0; s < group.num_subgroups; ++s) AddGroup(group.subgroups[s], group.name);
    }
    for (int c = 0; c < ppd->num_consts; ++c) {
      const ppd_const_t& constraint = ppd->consts[c];
      CoreCombination combination;
      if (!Member(constraint.option1, constraint.choice1, combination) ||
          !Member(constraint.option2, constraint.choice2, combination)) {
        error = path + ": a constraint names an unknown option (" + constraint.option1 + " " + constraint.choice1 +
                ", " + constraint.option2 + " " + constraint.choice2 + ")";
        return false;
      }
      m_forbidden.push_back(std::move(combination));
    }
    if (!LoadCupsConstraints(error, path)) return false;
    AddPseudoFeatures();
    return true;
  }

  bool HasConflicts(const std::vector<size_t>& selection) const override {
    std::lock_guard lock(m_lock);
    ppd_file_t* ppd = m_ppd.get();
    for (size_t f = 0; f < m_features.size() && f < selection.size(); ++f) {
      const CoreFeature& feature = m_features[f];
      if (feature.value != FeatureValue::Option || feature.keyword.front() == '%') continue;
      if (selection[f] >= feature.options.size()) continue;
      const std::string& option = feature.options[selection[f]].keyword;
      ppdMarkOption(ppd, feature.keyword.c_str(), option == kCustomPageSize ? kCupsCustomChoice : option.c_str());
    }
    return ppdConflicts(ppd) > 0;
  }

  bool CustomPageGeometry(const CustomPageSize& size, CoreOption& out) const override {
    if (!hasCustomSize) return false;
    std::lock_guard lock(m_lock);
    char name[64];
    std::snprintf(name, sizeof name, "%s.%ux%u", kCupsCustomChoice, static_cast<unsigned>(size.width),
                  static_cast<unsigned>(size.height));
    const ppd_size_t* page = ppdPageSize(m_ppd.get(), name);
    if (page == nullptr) return false;
    SetGeometry(*page, out);
    return true;
  }

 private:
  static void SetGeometry(const ppd_size_t& page, CoreOption& option) {
    option.hasDimension = true;
    option.width = PointsToMicrons(page.width);
    option.length = PointsToMicrons(page.length);
    option.hasArea = true;
    option.area = {PointsToMicrons(page.left), PointsToMicrons(page.top), PointsToMicrons(page.right),
                   PointsToMicrons(page.bottom)};
  }

  void AddGroup(const ppd_group_t& group, const char* groupName) {
    ppd_file_t* ppd = m_ppd.get();
    for (int o = 0; o < group.num_options; ++o) {
      const ppd_option_t& source = group.options[o];
      // Found again through the library, as callers of the core would.
      const ppd_option_t* option = ppdFindOption(ppd, source.keyword);
      if (option == nullptr) continue;
      CoreFeature feature;
      feature.keyword = option->keyword;
      feature.displayName = option->text[0] != '\0' ? option->text : option->keyword;
      feature.groupName = groupName;
      // The core sets the page region with the page size; it is no feature of its own.
      if (feature.keyword == "PageRegion") continue;
      const bool pageSize = feature.keyword == "PageSize";
      const bool resolution = feature.keyword == "Resolution";
      for (int c = 0; c < option->num_choices; ++c) {
        const ppd_choice_t& choice = option->choices[c];
        CoreOption entry;
        const bool custom = std::string(choice.choice) == kCupsCustomChoice;
        entry.keyword = custom ? kCustomPageSize : choice.choice;
        entry.displayName = choice.text[0] != '\0' ? choice.text : entry.keyword;
        entry.invocation = choice.code != nullptr ? choice.code : "";
        if (pageSize && !custom) {
          if (const ppd_size_t* page = ppdPageSize(ppd, choice.choice)) SetGeometry(*page, entry);
        }
        if (resolution) ParseResolution(entry.keyword, entry.dpiX, entry.dpiY);
        if (choice.marked) feature.defaultOption = feature.options.size();
        feature.options.push_back(std::move(entry));
      }
      if (!feature.options.empty()) m_features.push_back(std::move(feature));
    }
  }

  // "*cupsUIConstraints": a set of choices ("*Option Choice", or "*Option"
  // for any choice that is not off) that may not all hold. Its resolver is
  // the CUPS library's: the core resolves these as it resolves
  // "*UIConstraints".
  bool LoadCupsConstraints(std::string& error, const std::string& path) {
    ppd_file_t* ppd = m_ppd.get();
    for (ppd_attr_t* attr = ppdFindAttr(ppd, "cupsUIConstraints", nullptr); attr != nullptr;
         attr = ppdFindNextAttr(ppd, "cupsUIConstraints", nullptr)) {
      std::vector<std::pair<std::string, std::string>> members;
      std::istringstream words(attr->value != nullptr ? attr->value : "");
      for (std::string word; words >> word;) {
        if (word.front() == '*')
          members.emplace_back(word.substr(1), "");
        else if (!members.empty() && members.back().second.empty())
          members.back().second = word;
        else
          members.clear(), words.setstate(std::ios::failbit);
      }
      CoreCombination combination;
      bool known = members.size() >= 2;
      for (const auto& [option, choice] : members)
        known = known && Member(option.c_str(), choice.c_str(), combination);
      if (!known) {
        error = path + ": a cupsUIConstraints line names an unknown option or is not a set of choices (" +
                (attr->value != nullptr ? attr->value : "") + ")";
        return false;
      }
      m_forbidden.push_back(std::move(combination));
    }
    return true;
  }

  bool Member(const char* option, const char* choice, CoreCombination& combination) const {
    const long feature = FindFeature(option);
    if (feature < 0) return false;
    if (choice[0] == '\0') {
      combination.push_back({static_cast<size_t>(feature), kAnyOn});
      return true;
    }
    const long index =
        FindOption(static_cast<size_t>(feature), std::string(choice) == kCupsCustomChoice ? kCustomPageSize : choice);
    if (index < 0) return false;
    combination.push_back({static_cast<size_t>(feature), static_cast<size_t>(index)});
    return true;
  }

  void AddPseudoFeatures() {
    ppd_file_t* ppd = m_ppd.get();
    // "%PSMemory": the printer's free virtual memory in kilobytes.
    defaultMemoryKilobytes = 4096;
    if (const ppd_attr_t* freeVm = ppdFindAttr(ppd, "FreeVM", nullptr); freeVm != nullptr && freeVm->value != nullptr) {
      const long bytes = std::strtol(freeVm->value, nullptr, 10);
      if (bytes > 0) defaultMemoryKilobytes = static_cast<DWORD>(bytes / 1024);
    }
    m_features.push_back({"%PSMemory", "%PSMemory", {}, {}, FeatureValue::MemoryKilobytes, {}, 0});

    hasCustomSize = ppd->variable_sizes != 0;
    if (hasCustomSize) {
      if (ppd_coption_t* custom = ppdFindCustomOption(ppd, "PageSize")) {
        for (ppd_cparam_t* param = ppdFirstCustomParam(custom); param != nullptr;
             param = ppdNextCustomParam(custom)) {
          static constexpr const char* kNames[CUSTOMPARAM_MAX] = {"Width", "Height", "WidthOffset", "HeightOffset",
                                                                  "Orientation"};
          for (DWORD i = 0; i < CUSTOMPARAM_MAX; ++i) {
            if (std::string(param->name) != kNames[i]) continue;
            const bool points = param->type == PPD_CUSTOM_POINTS;
            customParams[i] = {param->order,
                               points ? PointsToMicrons(param->minimum.custom_points) : param->minimum.custom_int,
                               points ? PointsToMicrons(param->maximum.custom_points) : param->maximum.custom_int};
          }
        }
      }
      hwMargins = {PointsToMicrons(ppd->custom_margins[0]), PointsToMicrons(ppd->custom_margins[3]),
                   PointsToMicrons(ppd->custom_margins[2]), PointsToMicrons(ppd->custom_margins[1])};
      // The custom size starts as the default page size.
      defaultCustomSize = {612, 792, 0, 0, 0};
      const long pageSize = FindFeature("PageSize");
      if (pageSize >= 0) {
        const CoreFeature& feature = m_features[static_cast<size_t>(pageSize)];
        if (const ppd_size_t* page = ppdPageSize(ppd, feature.options[feature.defaultOption].keyword.c_str())) {
          defaultCustomSize.width = static_cast<DWORD>(page->width + 0.5f);
          defaultCustomSize.height = static_cast<DWORD>(page->length + 0.5f);
        }
      }
      m_features.push_back({"%CustomPageSize", "%CustomPageSize", {}, {}, FeatureValue::CustomPageSize, {}, 0});
    }

    CoreFeature spooling{"%MetafileSpooling", "%MetafileSpooling", {}, {}, FeatureValue::Option, {}, 0};
    for (const char* option : {"True", "False"}) spooling.options.push_back({option, option, {}, false, 0, 0, false, {}});
    m_features.push_back(std::move(spooling));

    // "%Orientation": the page's orientation, which the core keeps in the
    // public devmode's dmOrientation as well.
    CoreFeature orientation{"%Orientation", "%Orientation", {}, {}, FeatureValue::Option, {}, 0};
    for (const char* option : {"Portrait", "Landscape", "RotatedLandscape"})
      orientation.options.push_back({option, option, {}, false, 0, 0, false, {}});
    m_features.push_back(std::move(orientation));

    CoreFeature perSheet{"%PagePerSheet", "%PagePerSheet", {}, {}, FeatureValue::Option, {}, 0};
    for (const char* option : {"1", "2", "4", "6", "9", "16", "Booklet"})
      perSheet.options.push_back({option, option, {}, false, 0, 0, false, {}});
    m_features.push_back(std::move(perSheet));
  }

  std::unique_ptr<ppd_file_t, PpdCloser> m_ppd;
  // Marking changes the library's state of the file.
  mutable std::mutex m_lock;
};

}  // namespace

}  // namespace pal::printcore

bool OtReadPpdFile(const std::string& hostPath, std::unique_ptr<pal::printcore::CCoreDescription>& description,
                   std::string& error) {
  using pal::printcore::CPpdDescription;
  ppd_file_t* ppd = ppdOpenFile(hostPath.c_str());
  if (ppd == nullptr) {
    int line = 0;
    const ppd_status_t status = ppdLastError(&line);
    error = hostPath + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + ppdErrorString(status);
    return false;
  }
  auto read = std::make_unique<CPpdDescription>(ppd);
  if (!read->Load(error, hostPath)) return false;
  description = std::move(read);
  return true;
}
