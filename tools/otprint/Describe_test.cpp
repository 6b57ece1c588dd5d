#include "tools/otprint/Describe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "pf/description/DXDSingleton.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/SamplePrinter.h"

namespace {

using otprint::DescriptionInfo;
using otprint::FeatureInfo;

TEST(DescribeTextTest, WidthsAreDisplayColumns) {
  struct Case {
    const char* text;
    size_t width;
  };
  const Case cases[] = {
      {"", 0},
      {"Duplex", 6},
      {"Gr\xC3\xB6\xC3\x9F" "e", 5},                                            // Größe
      {"\xE7\x94\xA8\xE7\xB4\x99\xE3\x82\xB5\xE3\x82\xA4\xE3\x82\xBA", 10},  // 用紙サイズ
      {"e\xCC\x81", 1},                                                       // e and a combining acute
      {"\xFF" "a", 2},                                                        // a broken byte counts one
  };
  for (const Case& c : cases) EXPECT_EQ(otprint::DisplayWidth(c.text), c.width) << c.text;
}

// The listing goes out through a fixed buffer: every byte arrives, in order,
// whether it comes in pieces smaller or larger than the buffer.
TEST(DescribeOutputTest, TheFileGetsTheWholeTextInOrder) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    otprint::CFileOutputBuffer buffer(file);
    std::ostream out(&buffer);
    for (int i = 0; i < 3000; ++i) {
      const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
      out << piece;
      expected += piece;
    }
    const std::string large(40000, 'x');
    out << large << 'y';
    expected += large + 'y';
    out.flush();
    EXPECT_TRUE(out.good());
    EXPECT_EQ(std::ftell(file), static_cast<long>(expected.size()));
    out << "tail";
    expected += "tail";
  }  // the rest goes out at the end
  std::rewind(file);
  std::string read(expected.size() + 1, '\0');
  read.resize(std::fread(read.data(), 1, read.size(), file));
  std::fclose(file);
  EXPECT_EQ(read, expected);
}

const FeatureInfo* FindFeature(const std::vector<FeatureInfo>& features, const std::string& name) {
  for (const FeatureInfo& feature : features)
    if (feature.name == name) return &feature;
  return nullptr;
}

TEST(DescribeTextTest, ColumnsLineUpInAnyScript) {
  DescriptionInfo info;
  FeatureInfo plain;
  plain.name = "Duplex";
  plain.displayName = "2-sided";
  plain.defaultOption = "None";
  FeatureInfo wide = plain;
  wide.name = "\xE7\x94\xA8\xE7\xB4\x99";  // 用紙, four columns in six bytes
  wide.displayName = "Gr\xC3\xB6\xC3\x9F" "e";
  wide.lockedTo = "A4";
  wide.lockedBy = "pre-configuration";
  wide.greyedOut = true;
  info.features = {plain, wide};
  std::ostringstream out;
  otprint::WriteText(out, info);
  const std::string text = out.str();
  const size_t a = text.find("  Duplex");
  const size_t b = text.find("  \xE7\x94\xA8");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  const std::string first = text.substr(a, text.find('\n', a) - a);
  const std::string second = text.substr(b, text.find('\n', b) - b);
  // The default stands at the same column on both lines.
  EXPECT_EQ(otprint::DisplayWidth(first.substr(0, first.find("None"))),
            otprint::DisplayWidth(second.substr(0, second.find("None"))))
      << text;
  EXPECT_NE(second.find("[locked to A4 by the pre-configuration]  [greyed out]"), std::string::npos) << text;
}

// Long current values (binary settings shown as hex) are cut to their
// column, in whole characters, the cut marked.
TEST(DescribeTextTest, LongCurrentValuesAreCutToTheirColumn) {
  DescriptionInfo info;
  info.current = true;
  FeatureInfo hex;
  hex.name = "Blob";
  hex.modelled = true;
  hex.printerOption = std::string(40, 'A');
  hex.userOption = "short";
  FeatureInfo wide = hex;
  wide.name = "Wide";
  wide.printerOption.clear();
  for (int i = 0; i < 20; ++i) wide.printerOption += "\xE7\x94\xA8";  // 用, two columns each
  wide.userOption = "Gr\xC3\xB6\xC3\x9F" "e";
  info.features = {hex, wide};
  std::ostringstream out;
  otprint::WriteText(out, info);
  const std::string text = out.str();
  EXPECT_NE(text.find(std::string(21, 'A') + "...  short"), std::string::npos) << text;
  EXPECT_EQ(text.find(std::string(22, 'A')), std::string::npos) << text;
  std::string tenWide;
  for (int i = 0; i < 10; ++i) tenWide += "\xE7\x94\xA8";
  // 20 columns of wide characters and the mark; one more would take 25.
  EXPECT_NE(text.find(tenWide + "...   Gr\xC3\xB6\xC3\x9F" "e"), std::string::npos) << text;
  EXPECT_EQ(text.find(tenWide + "\xE7\x94\xA8"), std::string::npos) << text;
}

class DescribeFeaturesTest : public ottest::MachineRootTest {
 protected:
  DescriptionInfo Collect(const WString& driver) {
    EXPECT_EQ(ottest::InstallSamplePrinter(W("P"), driver), ERROR_SUCCESS);
    ottest::ScopedPrinter printer(W("P"));
    DescriptionInfo info;
    otprint::CollectFeatures(m_singleton.GetDescription(printer.Get()), info, m_problems);
    return info;
  }
  Otpf::CDXDSingleton m_singleton;
  std::vector<std::string> m_problems;
};

TEST_F(DescribeFeaturesTest, LocksNamesAndInternalFeatures) {
  const DescriptionInfo a3 = Collect(ottest::kSampleA3Driver);
  EXPECT_TRUE(m_problems.empty()) << m_problems.front();
  // The pre-configuration fixes the hard disk of this model.
  const FeatureInfo* disk = FindFeature(a3.features, "HardDisk");
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->lockedTo, "True");
  EXPECT_EQ(disk->lockedBy, "pre-configuration");
  EXPECT_FALSE(disk->greyedOut);
  // The driver's own features are kept apart.
  EXPECT_EQ(FindFeature(a3.features, "RESDLL"), nullptr);
  EXPECT_NE(FindFeature(a3.internalFeatures, "RESDLL"), nullptr);
  for (const FeatureInfo& feature : a3.features) EXPECT_NE(feature.name.rfind("pfsst_", 0), 0u) << feature.name;
  EXPECT_NE(FindFeature(a3.internalFeatures, "pfsst_FeatureSet"), nullptr);
  std::ostringstream json;
  otprint::WriteJson(json, a3);
  EXPECT_NE(json.str().find("\"lockedTo\": \"True\", \"lockedBy\": \"pre-configuration\""), std::string::npos);
  EXPECT_NE(json.str().find("\"internalFeatures\": [\n    {\"name\": \"RESDLL\""), std::string::npos);
}

// A feature that the customisation holds is held at its customised
// default, not at the description's own.
TEST_F(DescribeFeaturesTest, ACustomisedLockNamesTheCustomisedDefault) {
  const DescriptionInfo site = Collect(ottest::kSampleSiteDriver);
  const FeatureInfo* toner = FindFeature(site.features, "TonerSave");
  ASSERT_NE(toner, nullptr);
  EXPECT_EQ(toner->lockedBy, "customisation");
  EXPECT_EQ(toner->lockedTo, "On");
  EXPECT_NE(toner->defaultOption, "On");
}

TEST_F(DescribeFeaturesTest, DisplayNamesComeFromTheStringModules) {
  // The black-and-white model's own string module names its colour feature
  // otherwise than the description's English "*Name:".
  const DescriptionInfo mono = Collect(ottest::kSampleMonoDriver);
  const FeatureInfo* colour = FindFeature(mono.features, "OutputColor");
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ(colour->displayName, "Output (black and white)");
}

// A name that holds other texts for the controls that show it is listed by
// its own text: the units' label of the creep dialog and the finishing
// summary's collation line stay on their controls.
TEST_F(DescribeFeaturesTest, ANameListsItsOwnTextNotItsControlsTexts) {
  const DescriptionInfo info = Collect(ottest::kSampleA3Driver);
  const FeatureInfo* units = FindFeature(info.features, "Units");
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->displayName, "Units");
  const FeatureInfo* collate = FindFeature(info.features, "Collate");
  ASSERT_NE(collate, nullptr);
  for (const auto& option : collate->options) EXPECT_EQ(option.displayName, option.name);
  std::ostringstream text;
  otprint::WriteText(text, info);
  EXPECT_EQ(text.str().find("EDT_T003_FinishingSummary"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find('\r'), std::string::npos);
}

// The layout takes a feature's display name from the feature list when it
// has one: the same names as its own look-ups give, and the list's they are.
TEST_F(DescribeFeaturesTest, TheLayoutTakesTheListsDisplayNames) {
  ASSERT_EQ(ottest::InstallSamplePrinter(W("P"), ottest::kSampleDriver), ERROR_SUCCESS);
  ottest::ScopedPrinter printer(W("P"));
  Otpf::CDeviceDescription_PlugIn* description = m_singleton.GetDescription(printer.Get());
  DescriptionInfo info;
  otprint::CollectFeatures(description, info, m_problems);
  std::vector<std::string> alone;
  std::vector<std::string> given;
  auto json = [](const std::vector<otprint::LayoutSheet>& sheets) {
    std::ostringstream out;
    otprint::WriteLayoutJson(out, sheets, 2);
    return out.str();
  };
  EXPECT_EQ(json(otprint::CollectLayout(description, given, &info)),
            json(otprint::CollectLayout(description, alone)));
  EXPECT_EQ(given, alone);

  for (std::vector<FeatureInfo>* list : {&info.features, &info.internalFeatures})
    for (FeatureInfo& feature : *list) feature.displayName = "listed " + feature.name;
  size_t taken = 0;
  std::vector<const otprint::LayoutNode*> nodes;
  const std::vector<otprint::LayoutSheet> sheets = otprint::CollectLayout(description, given, &info);
  for (const otprint::LayoutSheet& sheet : sheets)
    for (const otprint::LayoutNode& tab : sheet.tabs) nodes.push_back(&tab);
  while (!nodes.empty()) {
    const otprint::LayoutNode* node = nodes.back();
    nodes.pop_back();
    if (node->text.rfind("listed ", 0) == 0) {
      EXPECT_EQ(node->text, "listed " + node->feature);
      ++taken;
    }
    for (const otprint::LayoutNode& child : node->children) nodes.push_back(&child);
  }
  EXPECT_NE(taken, 0u);
}

}  // namespace
