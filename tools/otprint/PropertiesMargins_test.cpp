// The print-margins and header-and-footer dialogs of the sample MultiOffice
// 4500 through `otprint properties --do`, as a person uses them: margins
// typed for A4 are saved as `otprint set` of the same entry values saves
// them, margins that leave nothing of the paper are refused with message 50
// and nothing is saved, and a font size typed as 007 is saved as 7.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kEntryFeatures = {"SpecifyMargins",     "MarginsEntry1_PaperSize",
                                                 "MarginsEntry1_Left", "MarginsEntry1_Right",
                                                 "MarginsEntry1_Top",  "MarginsEntry1_Bottom"};

class PropertiesMarginsTest : public ottest::OtprintProgramTest {
 protected:
  std::string Installed() {
    if (!m_installed) {
      EXPECT_EQ(Run("base", "install").status, 0);
      m_installed = true;
    }
    return "base";
  }
  std::string CopyOfInstalled(const std::string& name) {
    const fs::path from = fs::path(m_root.Path()) / Installed();
    const fs::path to = fs::path(m_root.Path()) / name;
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
    return name;
  }
  std::vector<std::string> Current(const std::string& root) const {
    const std::string json = Run(root, "describe --json").out;
    std::vector<std::string> values;
    for (const std::string& feature : kEntryFeatures) {
      const std::string line = FeatureLine(json, feature);
      const std::string key = "\"user\": \"";
      const size_t at = line.find(key);
      values.push_back(at == std::string::npos
                           ? "<unread>"
                           : line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size()));
    }
    return values;
  }

  bool m_installed = false;
};

// The sample opens in inches: 0.79 in is 20.1 mm, 0.50 in 12.7 mm.
TEST_F(PropertiesMarginsTest, MarginsTypedForA4AreSavedAsSetSavesThem) {
  const std::string doRoot = CopyOfInstalled("do");
  const std::string setRoot = CopyOfInstalled("set");
  const auto done = Run(doRoot, "properties --do \"Margins...=click\" --do \"Specify margins=on\" "
                                "--do \"Paper size=A4 (210 x 297 mm)\" "
                                "--do \"Left=0.79\" --do \"Right=0.50\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  ASSERT_EQ(Run(setRoot, "set SpecifyMargins=On MarginsEntry1_PaperSize=A4 MarginsEntry1_Left=201 "
                         "MarginsEntry1_Right=127")
                .status,
            0);
  EXPECT_EQ(Current(doRoot), Current(setRoot));
  EXPECT_EQ(Current(doRoot), (std::vector<std::string>{"On", "A4", "201", "127", "42", "42"}));
}

// 7.87 in (199.9 mm) on the left with 12.7 mm on the right reaches A4's
// width: the box refuses it, message 50 says why, and nothing is saved.
TEST_F(PropertiesMarginsTest, MarginsTooLargeForThePaperAreRefusedAndNothingIsSaved) {
  const std::string root = CopyOfInstalled("large");
  ASSERT_EQ(Run(root, "set SpecifyMargins=On MarginsEntry1_PaperSize=A4 MarginsEntry1_Right=127").status, 0);
  const std::vector<std::string> before = Current(root);
  const auto done =
      Run(root, "properties --do \"Margins...=click\" --do \"Left=7.87\" --do ok");
  EXPECT_NE(done.status, 0);
  EXPECT_NE(done.out.find("[Margins too large]\n      The margins leave no room to print on this paper."),
            std::string::npos)
      << done.out;
  EXPECT_NE(done.err.find("nothing was saved"), std::string::npos) << done.err;
  EXPECT_EQ(Current(root), before);
}

}  // namespace

namespace {

// The header and footer dialog's font size, typed with leading zeros, is
// saved as `otprint set` of the whole number saves it.
TEST_F(PropertiesMarginsTest, TheHeaderAndFooterSizeIsSavedAsSetSavesIt) {
  const std::string doRoot = CopyOfInstalled("hfdo");
  const std::string setRoot = CopyOfInstalled("hfset");
  const auto done = Run(doRoot, "properties --do \"Header/Footer/Header and footer settings...=click\" "
                                "--do \"Font size (pt)=007\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  ASSERT_EQ(Run(setRoot, "set HFFontSize=7").status, 0);
  const std::string line = FeatureLine(Run(doRoot, "describe --json").out, "HFFontSize");
  EXPECT_NE(line.find("\"user\": \"7\""), std::string::npos) << line;
  EXPECT_EQ(line, FeatureLine(Run(setRoot, "describe --json").out, "HFFontSize"));
}

}  // namespace

namespace {

// The header and footer dialog's colour and bold box are saved as `otprint
// set` of the same options saves them; opening the dialog stores the
// default font's face in the font record, a LOGFONTW of 92 bytes whose face
// name starts at byte 28.
TEST_F(PropertiesMarginsTest, TheHeaderAndFooterColourAndBoldAreSavedAsSetSavesThem) {
  const std::string doRoot = CopyOfInstalled("hfcolourdo");
  const std::string setRoot = CopyOfInstalled("hfcolourset");
  const auto done = Run(doRoot, "properties --do \"Header/Footer/Header and footer settings...=click\" "
                                "--do \"Colour=Red\" --do \"Bold=on\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  ASSERT_EQ(Run(setRoot, "set HFFontColor=Red HFFontBold=On").status, 0);
  const std::string doJson = Run(doRoot, "describe --json").out;
  const std::string setJson = Run(setRoot, "describe --json").out;
  for (const char* feature : {"HFFontColor", "HFFontBold"}) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(FeatureLine(doJson, feature), FeatureLine(setJson, feature));
  }
  EXPECT_NE(FeatureLine(doJson, "HFFontColor").find("\"user\": \"Red\""), std::string::npos);
  const std::string arialRecord = std::string(28 * 2, '0') + "41007200690061006c00" + std::string(54 * 2, '0');
  EXPECT_NE(FeatureLine(doJson, "HFFont").find("\"user\": \"" + arialRecord + "\""), std::string::npos)
      << FeatureLine(doJson, "HFFont");
}

}  // namespace
