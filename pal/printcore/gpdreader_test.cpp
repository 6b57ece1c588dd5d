/*
 * Loads printer descriptions from fixture and sample files with ReadGpdFile and checks the model
 * that results: features, options, defaults, page geometry in micrometres and forbidden
 * combinations. Broken fixtures must give an empty result and a message that names the file.
 * Features and options are addressed by their position, so the fixed indices depend on the order
 * inside small.gpd.
 */
#include <gtest/gtest.h>

#include <string>

#include "pal/printcore/coredescription.h"
#include "tests/support/MachineRoot.h"

namespace pal::printcore {
namespace {

std::string Fixture(const std::string& name) { return ottest::SourceDir() + "/testdata/printcore/" + name; }

TEST(GpdReader, ReadsFeaturesOptionsDefaultsAndGeometry) {
  std::string error;
  const auto description = ReadGpdFile(Fixture("small.gpd"), error);
  ASSERT_TRUE(description) << error;
  EXPECT_EQ(description->Kind(), CoreKind::Unidrv);
  const auto& features = description->Features();
  // Asserted rather than expected, because the indices 0 to 2 used below need three features to
  // exist.
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(features[0].keyword, "PaperSize");
  EXPECT_EQ(features[0].displayName, "Paper");
  EXPECT_EQ(features[0].nameId, "10010");
  EXPECT_EQ(features[0].defaultOption, 1u);  // A5
  EXPECT_EQ(features[1].defaultOption, 0u);  // no default: the first option
  EXPECT_EQ(features[2].groupName, "InstallableOptions");
  EXPECT_TRUE(features[0].groupName.empty());

  // 600 master units per inch: 4960 x 7015 units are 209973 x 296968 um.
  const CoreOption& a4 = features[0].options[0];
  EXPECT_TRUE(a4.hasDimension);
  EXPECT_EQ(a4.width, 4960 * 25400 / 600);
  EXPECT_EQ(a4.length, 7015 * 25400 / 600);
  ASSERT_TRUE(a4.hasArea);
  EXPECT_EQ(a4.area.left, 100 * 25400 / 600);
  EXPECT_EQ(a4.area.top, 50 * 25400 / 600);
  // Origin and extent are converted separately and each quotient is cut to a whole number: 4233 +
  // 201506 = 205739, while converting 4860 in one go would give 205740.
  EXPECT_EQ(a4.area.right, 100 * 25400 / 600 + 4760 * 25400 / 600);
  EXPECT_EQ(a4.area.bottom, 50 * 25400 / 600 + 6915 * 25400 / 600);
  const CoreOption& a5 = features[0].options[1];
  EXPECT_EQ(a5.displayName, "A5 sheet");
  EXPECT_EQ(a5.nameId, "=RCID_DMPAPER_SYSTEM_NAME");
  EXPECT_FALSE(a5.hasArea);
  EXPECT_EQ(features[1].options[0].displayName, "NONE");  // no *Name: the keyword
}

TEST(GpdReader, ConstraintsBecomeForbiddenCombinations) {
  std::string error;
  const auto description = ReadGpdFile(Fixture("small.gpd"), error);
  ASSERT_TRUE(description) << error;
  // HasConflicts takes one option index per feature, in feature order, and reports a conflict once
  // all members of some combination are selected.
  ASSERT_EQ(description->Forbidden().size(), 2u);
  // PaperSize, Duplex, Tray
  EXPECT_TRUE(description->HasConflicts({1, 1, 1}));    // A5 with long-edge duplex
  EXPECT_FALSE(description->HasConflicts({1, 0, 1}));
  EXPECT_TRUE(description->HasConflicts({0, 1, 0}));    // the three-way combination
  EXPECT_FALSE(description->HasConflicts({0, 1, 1}));   // two of three hold only
}

TEST(GpdReader, RefusesWhatItDoesNotReadNamingTheLine) {
  struct Case {
    const char* file;
    const char* where;
    const char* what;
  };
  const Case cases[] = {
      {"unknown_keyword.gpd", ":5: ", "*Dither:"},
      {"unknown_constraint.gpd", ":5: ", "Staple"},
      {"unclosed.gpd", ":5: ", "ends inside"},
      {"bad_default.gpd", ":4: ", "BOTH"},
      {"bad_pair.gpd", ":1: ", "PAIR"},
      {"no_options.gpd", ":1: ", "no options"},
      {"missing_brace.gpd", ":2: ", "\"{\" expected"},
      {"bad_dpi.gpd", ":5: ", "*DPI:"},
      {"bad_color.gpd", ":5: ", "*Color?:"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadGpdFile(Fixture(c.file), error)) << c.file;
    // Name and line are searched as one text, such as "unclosed.gpd:5: ", so the right line under
    // another name does not pass.
    EXPECT_NE(error.find(std::string(c.file) + c.where), std::string::npos) << error;
    EXPECT_NE(error.find(c.what), std::string::npos) << error;
  }
  // A file that cannot be read has no line to point at, so the message carries only its name and
  // the reason.
  std::string error;
  EXPECT_FALSE(ReadGpdFile(Fixture("missing.gpd"), error));
  EXPECT_NE(error.find("missing.gpd: cannot be read"), std::string::npos) << error;
}

TEST(GpdReader, ReadsEverySampleDescription) {
  for (const char* name : {"otlp3200.gpd", "otmf4500.gpd", "otmf6500.gpd"}) {
    std::string error;
    const auto description = ReadGpdFile(ottest::SourceDir() + "/samples/" + name, error);
    ASSERT_TRUE(description) << error;
    const long paper = description->FindFeature("PaperSize");
    ASSERT_GE(paper, 0);
    const CoreFeature& feature = description->Features()[static_cast<size_t>(paper)];
    EXPECT_EQ(feature.options[feature.defaultOption].keyword, "A4");
    // A4 at 1200 units per inch is 210 x 297 mm to the micrometre's rounding.
    const CoreOption& a4 = feature.options[static_cast<size_t>(description->FindOption(paper, "A4"))];
    // One unit at 1200 per inch is about 21.2 micrometres, so 25 leaves room for one unit of
    // rounding: 9921 units give 209994.
    EXPECT_NEAR(a4.width, 210000, 25);
    EXPECT_NEAR(a4.length, 297000, 25);
  }
}

}  // namespace
}  // namespace pal::printcore
