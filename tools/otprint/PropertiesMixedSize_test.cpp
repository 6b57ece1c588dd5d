// `otprint properties --do` through the mixed-size settings dialog of the
// sample MultiOffice 6500 (RZL): the finishing tab's button opens it, four
// staples are announced once before its controls, the picture is laid
// together from its parts and shown in --html, and OK keeps what `otprint
// set` of the same values keeps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace mixedsizeprogramtest {

class PropertiesMixedSizeTest : public ottest::OtprintProgramTest {
 protected:
  // The folding finisher, the one that staples four.
  // Made once for each staple, copied for each root.
  void Prepare(const std::string& root, const std::string& staple) {
    ASSERT_TRUE(Prepared(root, {"install --model \"OT MultiOffice 6500\"", "set --scope printer Finisher=DFinisherFold",
                                "set StapleInMenu=" + staple}));
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }
};

TEST_F(PropertiesMixedSizeTest, FourStaplesAreAnnouncedOnceAndTheDialogSavesAsSetSaves) {
  Prepare("four", "Off");
  Prepare("set", "Off");
  const std::filesystem::path pages = m_host / "pages";
  const auto done = Run("four",
                        "properties --do \"Finishing/Staple=4 staples\" --do \"Finishing/Mixed paper sizes=on\" "
                        "--do \"Mixed sizes...=click\" --do \"Page orientation=Landscape\" --do ok "
                        "--html " + pages.string());
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  // The notice says what mixed sizes need and announces no change: the
  // four staples stay, as set keeps them below.
  EXPECT_EQ(Count(done.out, "[Four staples and mixed sizes]"), 1u) << done.out;
  EXPECT_EQ(done.out.find("[Settings changed]"), std::string::npos) << done.out;
  const size_t message = done.out.find("[Four staples and mixed sizes]");
  EXPECT_NE(done.out.find("To print mixed sizes, set:\n          Staple: Off\n", message), std::string::npos)
      << done.out;
  const size_t dialog = done.out.find("Dialog \"Mixed Paper Sizes\"");
  ASSERT_NE(dialog, std::string::npos) << done.out;
  const size_t controls = done.out.find("controls:", dialog);
  EXPECT_LT(message, controls) << done.out;
  // The paired paper of Letter, and the picture's parts: the Z-fold and
  // paper rows of Letter portrait with its pair landscape, four staples.
  EXPECT_NE(done.out.find("      static 6002 \"Tabloid\"\n", dialog), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("[bitmaps: 24034, 24050, 24036, 24144, 23805, ", dialog), std::string::npos) << done.out;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;

  const std::string index = ReadFile(pages / "index.html");
  EXPECT_NE(index.find(">Mixed Paper Sizes</a>"), std::string::npos) << index;
  std::string page;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    const std::string text = ReadFile(entry.path());
    const bool isDialog = entry.path().filename().string().rfind("dialog-", 0) == 0;
    if (isDialog && text.find("Mixed Paper Sizes") != std::string::npos) page = text;
  }
  EXPECT_NE(page.find("data-bitmaps=\"24034 24050 24036 24144 23805 "), std::string::npos) << page;

  ASSERT_EQ(Run("set", "set StapleInMenu=Staple4 EnableMixSizePrint=True MixPageOrientation=Landscape").status, 0);
  EXPECT_EQ(Settings("four"), Settings("set"));
}

TEST_F(PropertiesMixedSizeTest, TwoStaplesOpenTheDialogWithoutAMessage) {
  Prepare("two", "Staple2");
  const auto done = Run("two",
                        "properties --do \"Finishing/Mixed paper sizes=on\" --do \"Mixed sizes...=click\" --do ok");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("Dialog \"Mixed Paper Sizes\""), std::string::npos) << done.out;
  EXPECT_EQ(done.out.find("[Four staples and mixed sizes]"), std::string::npos) << done.out;
}

// The lists say how mixed sizes print: greyed while the dialog's switch is
// off, usable once it is ticked. The finishing tab's staple list, the same
// feature, stays usable with mixed sizes off.
TEST_F(PropertiesMixedSizeTest, TheListsAreGreyedWhileTheSwitchIsOff) {
  Prepare("grey", "Off");
  const char* const kLists[] = {"combo box 6003", "combo box 6004", "combo box 6005", "combo box 6006"};
  struct Case {
    const char* actions;
    bool enabled;
  };
  for (const Case& each : {Case{"--do \"Mixed sizes...=click\" --do cancel --do cancel", false},
                           Case{"--do \"Mixed sizes...=click\" --do \"Mixed paper sizes=on\" --do cancel --do cancel",
                                true}}) {
    SCOPED_TRACE(each.actions);
    const auto done = Run("grey", std::string("properties --do \"tab:Finishing\" ") + each.actions);
    const size_t dialog = done.out.find("Dialog \"Mixed Paper Sizes\"");
    ASSERT_NE(dialog, std::string::npos) << done.out << done.err;
    for (const char* list : kLists) {
      const size_t at = done.out.find(list, dialog);
      ASSERT_NE(at, std::string::npos) << list;
      const std::string line = done.out.substr(at, done.out.find('\n', at) - at);
      EXPECT_EQ(line.find("(disabled)") == std::string::npos, each.enabled) << line;
    }
  }
  const auto tab = Run("grey", "properties --do \"Finishing/Staple=2 staples\" --do cancel");
  EXPECT_NE(tab.out.find("Staple = 2 staples"), std::string::npos) << tab.out << tab.err;
}

}  // namespace mixedsizeprogramtest
