// The finishing dialogs through `otprint properties`, as a new user meets
// them: the booklet dialog of the sample MultiOffice 6500 stores the subset
// count as `otprint set` stores it and the job header carries it, its creep
// dialog takes the printer's creep size for the chosen paper, its
// transparency, folding, trimmer and booklet finishing dialogs store their
// settings for the job header, and the separator pages of the MultiOffice
// 4500 go sorted into their features.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesDoFinishingTest : public ottest::OtprintProgramTest {
 protected:
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
};

TEST_F(PropertiesDoFinishingTest, TheBookletDialogStoresTheSubsetCountAndTheHeaderCarriesIt) {
  for (const char* root : {"do", "set"})
    ASSERT_TRUE(Prepared(root, {"install --model \"OT MultiOffice 6500\"", "set PageLayout=Booklet BookletFinishing=Fold"}));
  const auto done = Run("do",
                        "properties --do \"Finishing/Booklet...=click\" --do \"Custom subsets=on\" "
                        "--do \"Sheets per subset=12\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  ASSERT_EQ(Run("set", "set Divide=CustomSubsets SheetsPerSubsets=12").status, 0);
  const std::string doSettings = Settings("do");
  const std::string setSettings = Settings("set");
  EXPECT_EQ(FeatureLine(doSettings, "SheetsPerSubsets"), FeatureLine(setSettings, "SheetsPerSubsets"));
  EXPECT_EQ(doSettings, setSettings);
  const std::string header = Run("do", "header").out;
  EXPECT_NE(header.find("@PJL SET JOBATTR=\"@BKDN=12\""), std::string::npos) << header;
}

// The creep units mean nothing while creep is off; on, "Thick" takes the
// creep size the printer keeps for thick paper, and the units chosen in the
// dialog are the user's.
TEST_F(PropertiesDoFinishingTest, TheCreepDialogTakesThePrintersSizeForThickPaper) {
  ASSERT_EQ(Run("do", "install --model \"OT MultiOffice 6500\"").status, 0);
  ASSERT_EQ(Run("do", "set --scope printer ThickPaperCreepSize=40").status, 0);
  const auto dimmed = Run("do", "properties --do \"Finishing/Creep...=click\" --do \"Inches=on\"");
  EXPECT_NE(dimmed.status, 0);
  EXPECT_NE(dimmed.err.find("\"Inches\" is disabled"), std::string::npos) << dimmed.out << dimmed.err;
  const auto done = Run("do",
                        "properties --do \"Finishing/Creep...=click\" --do \"Creep adjustment=on\" "
                        "--do \"Paper type=Thick\" --do \"Inches=on\" --do ok");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_EQ(UserValues("do", {"Creep", "CreepPaperType", "CreepSize", "Units"}),
            (std::vector<std::string>{"On", "Thick", "40", "Inches"}));
}

// One run through the four dialogs: the transparency Defaults put the
// separators' tray back, the folding takes several sheets, the trimmer
// takes the finished width of a booklet on A4 (297 mm long, so 148.5 mm
// untrimmed) and keeps that long edge, and the booklet is folded and
// stapled. The trimmer's page shows the width and its range as typed.
TEST_F(PropertiesDoFinishingTest, TheBookletMakersDialogsStoreTheirSettingsAndTheHeaderFollows) {
  ASSERT_EQ(Run("do", "install --model \"OT MultiOffice 6500\"").status, 0);
  ASSERT_EQ(Run("do", "set PageLayout=Booklet BookletTrim=On BookletOutputPaperSize=A4 OHPPaperTray=Tray2").status, 0);
  const std::filesystem::path pages = m_host / "pages";
  const auto done = Run("do", "properties --html " + pages.string() +
                                  " --do \"Finishing/Transparency separators...=click\" --do \"Defaults=click\" --do ok"
                                  " --do \"Finishing/Folding...=click\" --do \"Bi-fold, several sheets=on\" --do ok"
                                  " --do \"Finishing/Trimmer and square fold...=click\" --do \"Millimetres=on\""
                                  " --do \"Trim width=140.0\" --do \"Square fold=on\" --do ok"
                                  " --do \"Finishing/Booklet finishing...=click\" --do \"Fold and staple=on\" --do ok");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  // What `otprint set OHPPaperTray=Auto FoldingType=BiFoldMutiple TrimWidth=85 ...` stores.
  EXPECT_EQ(UserValues("do", {"OHPPaperTray", "FoldingType", "BookletTrim", "TrimWidth", "SquareFold",
                              "TrimWidthLongEdgeSize", "BookletFinishing"}),
            (std::vector<std::string>{"Auto", "BiFoldMutiple", "On", "85", "On", "2970", "FoldAndStaple"}));
  const std::string header = Run("do", "header").out;
  for (const char* line : {"@PJL SET JOBATTR=\"@FOLD=BIFOLDMULTIOUTSIDE\"", "@PJL SET JOBATTR=\"@TRMR=1400\"",
                           "@PJL SET JOBATTR=\"@SQFD=LEVEL3\""})
    EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
  const std::string trimmer = Read(pages / "dialog-3.html");
  for (const char* text : {"value=\"140.0\"", "(138.5 to 148.5 mm)"})
    EXPECT_NE(trimmer.find(text), std::string::npos) << text << "\n" << trimmer;
}

// The trim width is the folding's and the trimmer's: each dialog greys it
// by its own switch alone, so a fold without booklet trimming leaves it
// open in the folding dialog and greyed in the trimmer's.
TEST_F(PropertiesDoFinishingTest, EachDialogGreysTheTrimWidthByItsOwnSwitch) {
  ASSERT_EQ(Run("do", "install --model \"OT MultiOffice 6500\"").status, 0);
  const std::filesystem::path pages = m_host / "pages";
  const auto done = Run("do", "properties --html " + pages.string() +
                                  " --do \"Finishing/Folding...=click\" --do ok"
                                  " --do \"Finishing/Folding...=click\" --do \"Bi-fold, several sheets=on\" --do ok"
                                  " --do \"Finishing/Trimmer and square fold...=click\" --do ok"
                                  " --do \"Finishing/Trimmer and square fold...=click\" --do \"Booklet trim=on\""
                                  " --do ok");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  constexpr int kFoldingTrimWidth = 5954;
  constexpr int kTrimmerTrimWidth = 5981;
  const struct {
    const char* page;
    int id;
    const char* state;
  } cases[] = {
      {"dialog-1.html", kFoldingTrimWidth, "disabled"},  // no fold
      {"dialog-2.html", kFoldingTrimWidth, "normal"},    // folded, booklet trimming off
      {"dialog-3.html", kTrimmerTrimWidth, "disabled"},  // folded, booklet trimming off
      {"dialog-4.html", kTrimmerTrimWidth, "normal"},    // booklet trimming on
  };
  for (const auto& c : cases) {
    const std::string page = Read(pages / c.page);
    const std::string tag = "data-id=\"" + std::to_string(c.id) + "\" data-state=\"" + c.state + "\"";
    EXPECT_NE(page.find(tag), std::string::npos) << c.page << " " << tag;
  }
}

TEST_F(PropertiesDoFinishingTest, SeparatorPagesAreStoredSorted) {
  for (const char* root : {"do", "set"}) ASSERT_EQ(Run(root, "install").status, 0);
  const std::filesystem::path pages = m_host / "pages";
  const auto done = Run("do",
                        "properties --html " + pages.string() +
                            " --do \"Finishing/Covers and separators...=click\" "
                            "--do \"Separators between transparencies=on\" --do \"Separator pages=12,5,5\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  // The page shows the line as typed, not as stored.
  EXPECT_NE(Read(pages / "dialog-1.html").find("value=\"12,5,5\""), std::string::npos);
  ASSERT_EQ(Run("set", "set InsertSeparators=True SeparatorLocation01=5 SeparatorLocation02=5 SeparatorLocation03=12").status, 0);
  const std::string doSettings = Settings("do");
  const std::string setSettings = Settings("set");
  for (const char* feature : {"SeparatorLocation01", "SeparatorLocation02", "SeparatorLocation03"})
    EXPECT_EQ(FeatureLine(doSettings, feature), FeatureLine(setSettings, feature)) << feature;
  EXPECT_EQ(doSettings, setSettings);
}

}  // namespace
