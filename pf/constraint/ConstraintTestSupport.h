#pragma once
// Helpers of the constraint tests: descriptions loaded from text or from the
// sample family, and a model double whose features, options, defaults and
// paper dimensions are those of a description.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "pf/description/DXDAccess.h"
#include "pf/description/DeviceDescription.h"
#include "pf/description/DxdImage.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/description/DxdTree.h"
#include "pf/model/CstDMM.h"
#include "pf/model/Target.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"

namespace csttest {

// Parses the source at the Windows path into a loaded description.
inline std::unique_ptr<Otpf::CDeviceDescription_PlugIn> LoadDescription(const WString& path) {
  Otpf::CDxdTree tree(path);
  return std::make_unique<Otpf::CDeviceDescription_PlugIn_bin>(std::make_unique<Otpf::DxdImage>(tree));
}

inline std::unique_ptr<Otpf::CDeviceDescription_PlugIn> LoadDescriptionText(std::string_view text) {
  dxdtest::WriteFile(W("C:\\dxd\\main.dxd"), text);
  return LoadDescription(W("C:\\dxd\\main.dxd"));
}

// A source of the tree's folder (samples/ or testdata/), copied with the
// files beside it into the machine root and loaded.
inline std::unique_ptr<Otpf::CDeviceDescription_PlugIn> LoadSourceFile(const std::string& folder,
                                                                        const std::string& file) {
  const std::filesystem::path host = std::filesystem::path(ottest::SourceDir()) / folder;
  for (const auto& entry : std::filesystem::directory_iterator(host)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    dxdtest::WriteFile(W("C:\\src\\") + Otpf::Utf8ToWide(entry.path().filename().string()), bytes);
  }
  return LoadDescription(W("C:\\src\\") + Otpf::Utf8ToWide(file));
}

// Fills the double from the description: every top-level feature with its
// options, the "*DefaultOption:" as the current option, "*FactoryDefault:",
// "*MMDimensions:" as the options' "PaperDimension" (micrometres), and the
// named global attributes.
inline void FillFromDescription(ottest::FakeDeviceModelMgr& model, Otpf::CDeviceDescription_PlugIn* description,
                                const std::vector<std::string>& globals = {}) {
  Otpf::CDXDAccess access(description);
  std::vector<Otpf::DxdNodeRef> features;
  access.EnumNodes(nullptr, "*Feature:", features);
  for (const Otpf::DxdNodeRef& featureNode : features) {
    std::string feature;
    access.GetValue(&featureNode, feature);
    std::vector<std::string> options;
    access.GetValues(&featureNode, "*Option:", options, false);
    model.features.push_back(feature);
    model.optionLists[feature] = options;
    std::vector<std::string> values;
    if (access.GetValues(&featureNode, "*DefaultOption:", values, false) && !values.empty()) {
      model.options[feature] = values.front();
    }
    values.clear();
    if (access.GetValues(&featureNode, "*FactoryDefault:", values, false) && !values.empty()) {
      model.attributes.features[{feature, "*FactoryDefault:"}] = values;
    }
    for (const std::string& option : options) {
      Otpf::DxdNodeRef optionNode;
      std::string dimensions;
      std::vector<std::string> items;
      if (!access.FindNodeByValue(&featureNode, "*Option:", option, &optionNode) ||
          !access.GetKeywordValue(&optionNode, "*MMDimensions:", 0, dimensions) ||
          !description->SplitList(dimensions.c_str(), items)) {
        continue;
      }
      std::vector<std::string> micrometres;
      for (const std::string& item : items) {
        if (!item.empty()) micrometres.push_back(item + "00");
      }
      model.optionAttributes[{feature, option, "PaperDimension"}] = micrometres;
    }
  }
  for (const std::string& keyword : globals) {
    std::string text;
    if (access.GetKeywordValue(nullptr, keyword, 0, text)) model.attributes.globals[keyword] = text;
  }
}

using Overlay = std::map<std::string, std::string>;

// Fixture base: a description with its access, a model double and a view
// over it; targets are made with hypothetical settings in the overlay.
class ConstraintTest : public ottest::MachineRootTest {
 protected:
  void Use(std::unique_ptr<Otpf::CDeviceDescription_PlugIn> description) {
    m_description = std::move(description);
    m_access = std::make_unique<Otpf::CDXDAccess>(m_description.get());
  }

  std::unique_ptr<Otpf::CTarget> Make(const std::string& feature, const std::string& text,
                                      const Overlay& overlay = {}) {
    m_view.ClearOverlay();
    for (const auto& [f, o] : overlay) m_view.SetOverlayOption(f, o);
    return Otpf::CTarget::Create(feature, text, m_access.get(), &m_view);
  }

  // The target's options applied to an empty list.
  Otpf::OptionList Expand(const std::string& feature, const std::string& text, const Overlay& overlay = {}) {
    Otpf::OptionList list;
    Make(feature, text, overlay)->ApplyToList(list);
    return list;
  }

  std::unique_ptr<Otpf::CDeviceDescription_PlugIn> m_description;
  std::unique_ptr<Otpf::CDXDAccess> m_access;
  ottest::FakeDeviceModelMgr m_model;
  Otpf::CCstDMM m_view{&m_model};
};

}  // namespace csttest
