// The poster and booklet dialog and the custom paper size through `otprint
// properties`, as a person meets them: a poster that does not fit is told
// once when the sheet opens, a choice in the dialog is told what it leaves
// on the sheets and saved as `otprint set` saves it, and the custom size
// opens its own dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesDoPosterTest : public ottest::OtprintProgramTest {
 protected:
  // The sample MultiOffice 4500 printing a poster of A4 sheets at the zoom;
  // made once for each zoom, copied for each root.
  void Prepare(const std::string& root, const std::string& zoom) {
    ASSERT_TRUE(
        Prepared(root, {"install", "set PageLayout=Poster ApplicationZoom=On PosterMode=2x2 SpecifyZoomValue=" + zoom}));
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(PropertiesDoPosterTest, AnOverflowingPosterIsToldOnceWhenTheSheetOpens) {
  ASSERT_NO_FATAL_FAILURE(Prepare("over", "400"));
  const auto over = Run("over", "properties --do ok");
  EXPECT_EQ(over.status, 0) << over.err;
  EXPECT_EQ(Count(over.out + over.err, "[Poster too small]"), 1u) << over.out << over.err;
  ASSERT_NO_FATAL_FAILURE(Prepare("fits", "200"));
  const auto fits = Run("fits", "properties --do ok");
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(Count(fits.out + fits.err, "[Poster"), 0u) << fits.out << fits.err;
}

// The dialog's choice is checked as it is made, and saved as set saves it.
TEST_F(PropertiesDoPosterTest, ThePosterDialogTellsWhatAChoiceLeavesAndSavesIt) {
  ASSERT_NO_FATAL_FAILURE(Prepare("do", "200"));
  ASSERT_NO_FATAL_FAILURE(Prepare("set", "200"));
  const auto done = Run("do", "properties --do \"Poster and booklet...=click\" --do \"Poster sheets=4 x 4\" --do ok");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  const std::string said = done.out + done.err;
  const size_t dialog = said.find("Dialog \"Poster and Booklet\"");
  EXPECT_NE(dialog, std::string::npos) << said;
  EXPECT_NE(said.find("[Poster sheets left empty]", dialog), std::string::npos) << said;
  ASSERT_EQ(Run("set", "set PosterMode=4x4").status, 0);
  const std::string doSettings = Settings("do");
  const std::string setSettings = Settings("set");
  EXPECT_EQ(FeatureLine(doSettings, "PosterMode"), FeatureLine(setSettings, "PosterMode"));
  EXPECT_EQ(doSettings, setSettings);
}

// The custom size is not taken from the list: its dialog opens, and a
// cancelled dialog leaves the paper as it was.
TEST_F(PropertiesDoPosterTest, TheCustomSizeOpensItsDialog) {
  ASSERT_EQ(Run("root", "install").status, 0);
  const std::string before = Settings("root");
  const auto done = Run("root", "properties --do \"Paper size=Custom size\" --do cancel");
  // The paper the dialog would have set stays as it was, which the front
  // end reports as a choice not taken.
  EXPECT_EQ(done.status, 1) << done.out << done.err;
  const std::string said = done.out + done.err;
  EXPECT_NE(said.find("Paper size = Custom size: not taken"), std::string::npos) << said;
  EXPECT_NE(said.find("Dialog \"Custom Paper Size\""), std::string::npos) << said;
  EXPECT_EQ(FeatureLine(Settings("root"), "PaperSize"), FeatureLine(before, "PaperSize"));
  // The dialog takes the size typed in it, and OK makes it the paper.
  const auto typed = Run("root", "properties --do \"Paper size=Custom size\" --do \"Custom width=8.00\" --do ok --do ok");
  ASSERT_EQ(typed.status, 0) << typed.out << typed.err;
  ASSERT_EQ(Run("set", "install").status, 0);
  ASSERT_EQ(Run("set", "set PaperSize=SpecifySize CustomPageWidth=2032").status, 0);
  const std::string set = Settings("set");
  const std::string saved = Settings("root");
  for (const char* feature : {"PaperSize", "CustomPageWidth", "CustomPageLength"})
    EXPECT_EQ(FeatureLine(saved, feature), FeatureLine(set, feature)) << feature;
}

// The pages show the zoom beside the paper and the booklet limit in the
// dialog, as the listing gives them.
TEST_F(PropertiesDoPosterTest, ThePagesShowTheZoomAndTheBookletLimit) {
  ASSERT_EQ(Run("root", "install").status, 0);
  const std::filesystem::path sheet = m_host / "sheet";
  const auto shown = Run("root", "properties --html " + sheet.string());
  ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
  std::string pages;
  for (const auto& entry : std::filesystem::directory_iterator(sheet)) pages += Read(entry.path());
  for (const char* text : {"Letter (100%)", "Poster and booklet..."}) {
    EXPECT_NE(shown.out.find(text), std::string::npos) << text << "\n" << shown.out;
    EXPECT_NE(pages.find(text), std::string::npos) << text;
  }
  const std::filesystem::path dialog = m_host / "dialog";
  const auto done = Run("root", "properties --html " + dialog.string() +
                                    " --do \"Poster and booklet...=click\" --do cancel");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  const std::string page = Read(dialog / "dialog-1.html");
  for (const char* text : {"Letter (100%)", "Most sheets in a folded subset: 15"}) {
    EXPECT_NE(done.out.find(text), std::string::npos) << text << "\n" << done.out;
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

}  // namespace
