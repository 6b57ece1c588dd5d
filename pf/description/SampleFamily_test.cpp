// The sample family (samples/) as every other test uses it: each model's
// description loads, and what it names exists.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pf/description/DXDAccess.h"
#include "pf/description/DXDSingleton.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CDXDAccess;
using Otpf::DxdNodeRef;

// Statement keywords of layout items that hold controls.
constexpr const char* kItemKeywords[] = {
    "*Tab:",          "*Dialog:",         "*StaticTextWithGroup:", "*StaticText:",  "*ComboBox:",
    "*IconicComboBox:", "*EditBox:",      "*EditComboBox:",        "*PushButton:",  "*CheckBox:",
    "*SpinEditBox:",  "*RadioButtons:",   "*Bitmap:",              "*ClickBitmap:", "*ListBox:",
};

class SampleFamilyTest : public ottest::MachineRootTest, public ::testing::WithParamInterface<const char16_t*> {
 protected:
  std::vector<std::string> Values(const DxdNodeRef* node, const char* keyword) {
    std::vector<std::string> values;
    m_access->GetValues(node, keyword, values, false);
    return values;
  }

  // Every "*Feature:" inside a layout item, also inside "*Switch:" cases.
  void CollectLayoutFeatures(const DxdNodeRef& item, std::set<std::string>& features) {
    for (const std::string& feature : Values(&item, "*Feature:")) features.insert(feature);
    std::vector<DxdNodeRef> nested;
    for (const char* keyword : kItemKeywords) m_access->EnumNodes(&item, keyword, nested);
    for (const char* keyword : {"*Switch:", "*Case:", "*Default:"}) m_access->EnumNodes(&item, keyword, nested);
    for (const DxdNodeRef& node : nested) CollectLayoutFeatures(node, features);
  }

  void CheckHierarchy(const DxdNodeRef& node) {
    for (const char* keyword : {"*Tab:", "*Dialog:"}) {
      std::vector<DxdNodeRef> items;
      m_access->EnumNodes(&node, keyword, items);
      for (const DxdNodeRef& item : items) {
        std::string name;
        m_access->GetValue(&item, name);
        DxdNodeRef defined;
        EXPECT_TRUE(m_access->FindNodeByValue(nullptr, keyword, name, &defined)) << name << " is not defined";
        CheckHierarchy(item);
      }
    }
  }

  std::unique_ptr<CDXDAccess> m_access;
};

TEST_P(SampleFamilyTest, TheDescriptionLoadsAndWhatItNamesExists) {
  const WString driver = GetParam();
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), driver), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("P"));
  Otpf::CDXDSingleton singleton;
  m_access = std::make_unique<CDXDAccess>(singleton.GetDescription(printer.Get()));

  // Pick-one features have options, and their defaults are among them.
  std::set<std::string> features;
  std::vector<DxdNodeRef> featureNodes;
  m_access->EnumNodes(nullptr, "*Feature:", featureNodes);
  ASSERT_GT(featureNodes.size(), 50u);
  for (const DxdNodeRef& node : featureNodes) {
    std::string name;
    m_access->GetValue(&node, name);
    features.insert(name);
    const std::vector<std::string> inputType = Values(&node, "*InputType:");
    if (inputType != std::vector<std::string>{"PickOne"}) continue;
    const std::vector<std::string> options = Values(&node, "*Option:");
    ASSERT_FALSE(options.empty()) << name;
    for (const char* keyword : {"*DefaultOption:", "*FactoryDefault:"}) {
      for (const std::string& value : Values(&node, keyword)) {
        EXPECT_NE(std::find(options.begin(), options.end(), value), options.end()) << name << " " << keyword;
      }
    }
  }

  // Every control of every tab and dialog shows a feature of the model.
  for (const char* keyword : {"*Tab:", "*Dialog:"}) {
    std::vector<DxdNodeRef> items;
    m_access->EnumNodes(nullptr, keyword, items);
    for (const DxdNodeRef& item : items) {
      std::set<std::string> shown;
      CollectLayoutFeatures(item, shown);
      for (const std::string& feature : shown) {
        std::string name;
        m_access->GetValue(&item, name);
        // The finishing layout is shared; a model lists only the tabs whose
        // features it has. A model without a finisher shows the Paper/Output
        // tab for its saved settings: the finishing, output and device
        // controls hide there.
        static const std::set<std::string> kSavedSettingsButtons = {"LoadSetting", "SaveSetting", "EditSetting"};
        if (name == "TAB_T003_PaperOutput" && !features.count("Finisher") && !kSavedSettingsButtons.count(feature))
          continue;
        if (name.find("T021") != std::string::npos || name.find("T026") != std::string::npos ||
            name.find("D008") != std::string::npos || name.find("D010") != std::string::npos ||
            name.find("D016") != std::string::npos) {
          if (!features.count("Finisher")) continue;
          // The buttons of the booklet maker, folder, trimmer and creep
          // dialog are the MultiOffice 6500's own: they hide where the
          // feature is missing.
          static const std::set<std::string> kBookletMakerOnly = {
              "BookletCreationSetup",  "TransparencySeparatorsSetup", "FoldingSetup",
              "BookletFinishingSetup", "TrimmerSquareFoldSetup",      "CreepSettingSetup"};
          if (kBookletMakerOnly.contains(feature)) continue;
        }
        EXPECT_TRUE(features.count(feature)) << name << " shows unknown feature " << feature;
      }
    }
  }

  // The watermark features take the values that the watermark record reads
  // and writes: option names, numbers or texts.
  const std::pair<const char*, const char*> kWatermarkInputs[] = {
      {"wmType", "PickOne"},       {"wmTimeFormat", "PickOne"}, {"wmPosition", "PickOne"},
      {"wmBorder", "PickOne"},     {"wmRepeatOnWholePage", "PickOne"}, {"wmColor", "Integer"},
      {"wmAngle", "Integer"},      {"wmScale", "Integer"},      {"wmDensity", "Integer"},
      {"wmHorizontal", "Integer"}, {"wmVertical", "Integer"},   {"wmText", "Text"},
      {"wmBitmap", "Text"},        {"wmName", "Text"},
  };
  for (const auto& [feature, input] : kWatermarkInputs) {
    DxdNodeRef node;
    ASSERT_TRUE(m_access->FindNodeByValue(nullptr, "*Feature:", feature, &node)) << feature;
    EXPECT_EQ(Values(&node, "*InputType:"), std::vector<std::string>{input}) << feature;
  }
  // The watermark a document starts with is one of the predefined ones.
  DxdNodeRef predefined;
  DxdNodeRef startIndex;
  ASSERT_TRUE(m_access->FindNodeByValue(nullptr, "*Feature:", "WaterMarkDefaultList", &predefined));
  ASSERT_TRUE(m_access->FindNodeByValue(nullptr, "*Feature:", "wmDefaultIndex", &startIndex));
  EXPECT_EQ(Values(&startIndex, "*MinValue:"), std::vector<std::string>{"0"});
  EXPECT_EQ(Values(&startIndex, "*MaxValue:"),
            std::vector<std::string>{std::to_string(Values(&predefined, "*Option:").size() - 1)});

  // Both sheets list tabs that are defined.
  for (const char* sheet : {"DOCPROP", "DEVPROP"}) {
    DxdNodeRef hierarchy;
    ASSERT_TRUE(m_access->FindNodeByValue(nullptr, "*LayoutHierarchy:", sheet, &hierarchy)) << sheet;
    EXPECT_FALSE(Values(&hierarchy, "*Tab:").empty()) << sheet;
    CheckHierarchy(hierarchy);
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, SampleFamilyTest,
                         ::testing::Values(ottest::kSampleDriver, ottest::kSampleMonoDriver, ottest::kSampleA3Driver,
                                           ottest::kSamplePsDriver),
                         [](const ::testing::TestParamInfo<const char16_t*>& info) {
                           std::string name;  // the driver name's letters and digits
                           for (const char16_t* c = info.param; *c != 0; ++c) {
                             if ((*c >= u'0' && *c <= u'9') || (*c >= u'A' && *c <= u'Z') || (*c >= u'a' && *c <= u'z')) {
                               name += static_cast<char>(*c);
                             }
                           }
                           return name;
                         });

}  // namespace
