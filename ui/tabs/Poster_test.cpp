// The poster check on the sample printers: when the zoomed document
// overflows the poster's sheets or leaves a whole row and column of them
// empty, which message tells it and what it lists; and that the check never
// changes what a choice sets.

#include "ui/tabs/Poster.h"

#include <gtest/gtest.h>

#include "pf/constraint/WhyCstInfo.h"
#include "tests/support/SamplePrinter.h"
#include "ui/tabs/TabsTestSupport.h"

namespace postertest {

// Each test starts from a newly opened sample sheet and reads Classify's answer as a number: 1
// when there is nothing to tell, 2 when data is missing, 3 when the zoomed document overflows the
// sheets, 4 when a whole row and column stay empty.
class PosterTest : public ottest::SampleDialogTest {
 protected:
  void SetUp() override {
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet();
  }
  // A failed ASSERT leaves only this helper: the settings after the refused one stay unset and the
  // calling test goes on, so its later failures may only follow from this one.
  void Set(const std::vector<std::pair<const char*, const char*>>& settings) {
    for (const auto& [feature, option] : settings) ASSERT_EQ(Data().SetOptionString(feature, option), S_OK) << feature;
  }
  // A new checker for each call keeps the values collected for one setting out of the next answer.
  // EXPECT is used because gtest's ASSERT macros need a function that returns void.
  int ClassifyFor(const std::string& feature, const std::string& option) {
    Otpf::CCstPosterChecker checker(&Data(), nullptr);
    EXPECT_TRUE(checker.CollectValues(feature, option));
    return checker.Classify();
  }
  // A poster of A4 sheets with the document zoomed.
  void ZoomedPoster(const char* mode, const char* zoom) {
    Set({{"PaperSize", "A4"}, {"OutputPaperSize", "SameAsPaperSize"}, {"PageLayout", "Poster"},
         {"ApplicationZoom", "On"}, {"PosterMode", mode}, {"SpecifyZoomValue", zoom}});
  }
};

TEST_F(PosterTest, ClassifyTellsAFittingAnOverflowingAndAHalfEmptyPoster) {
  struct Row {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    int expected;
  };
  // Each row lists only what differs from the 2x2, 100 % base. At 200 % a document is two sheets
  // wide and two high, so 2x2 is just full, 201 % is too much, and 3x3 keeps its third row and
  // column empty. With A5 output, 2x2 sheets measure 296 by 420 mm, less than the 420 by 594 mm of
  // A4 at 200 %.
  const Row rows[] = {
      {"2 x 2 at 200 % fills the sheets exactly", {{"PosterMode", "2x2"}, {"SpecifyZoomValue", "200"}}, 1},
      {"2 x 2 at 201 % overflows", {{"PosterMode", "2x2"}, {"SpecifyZoomValue", "201"}}, 3},
      {"2 x 2 at 100 % leaves a row and a column", {{"PosterMode", "2x2"}, {"SpecifyZoomValue", "100"}}, 4},
      // Turned sheets: one sheet height across, two widths down; Letter is
      // taller than wide, so the second sheet is never wholly spare.
      {"1 x 2 Letter to Letter at 100 %", {{"PaperSize", "Letter"}, {"PosterMode", "1x2"}}, 1},
      {"1 x 2 at 150 % overflows down", {{"PosterMode", "1x2"}, {"SpecifyZoomValue", "150"}}, 3},
      {"3 x 3 at 200 % leaves a row and a column", {{"PosterMode", "3x3"}, {"SpecifyZoomValue", "200"}}, 4},
      {"the application's zoom is not checked", {{"SpecifyZoomValue", "400"}, {"ApplicationZoom", "Off"}}, 1},
      {"no poster, no check", {{"SpecifyZoomValue", "400"}, {"PageLayout", "None"}}, 1},
      {"a smaller output paper is the poster's sheet", {{"OutputPaperSize", "A5"}, {"SpecifyZoomValue", "200"}}, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The base is written again before each row, so that a Letter paper, an A5 output or a "None"
    // layout from an earlier row does not reach the next one.
    ZoomedPoster("2x2", "100");
    Set(row.settings);
    EXPECT_EQ(ClassifyFor("DocProp", "OPEN"), row.expected);
  }
}

// The value about to be set counts, not the stored one.
TEST_F(PosterTest, TheChangedSettingIsClassifiedWithItsNewValue) {
  ZoomedPoster("2x2", "200");
  // The stored 200 % would fit exactly and give 1, so a 3 can only come from the 201 handed to the
  // checker.
  EXPECT_EQ(ClassifyFor("SpecifyZoomValue", "201"), 3);
  // The stored zoom of 200 % fills two of the four rows and columns.
  EXPECT_EQ(ClassifyFor("PosterMode", "4x4"), 4);
  Otpf::CCstPosterChecker checker(&Data(), nullptr);
  ASSERT_TRUE(checker.CollectValues("PosterMode", "3x3"));
  EXPECT_EQ(checker.GetCollectedValue("PosterMode"), "3x3");
  EXPECT_EQ(checker.GetCollectedValue("PaperSize"), "A4");
  EXPECT_EQ(checker.GetCollectedValue("Orientation"), "");
}

// Sizes far beyond the sample's papers: a 1 m and a 10 m sheet at 400 %.
class SizedChecker : public Otpf::CCstPosterChecker {
 public:
  SizedChecker(Otpf::IDataMgr* dataMgr, LONG side) : CCstPosterChecker(dataMgr, nullptr), m_side(side) {}
  // The paper name is ignored, so document and poster sheet get the same square size, and turning
  // a sheet makes no difference to the result.
  bool GetImageableSize(const std::string&, LONG& width, LONG& height) override {
    width = height = m_side;
    return true;
  }

 private:
  LONG m_side;
};

TEST_F(PosterTest, LargeSheetsAtALargeZoomAreComputedWithoutOverflow) {
  ZoomedPoster("4x4", "400");
  // At the larger side 10,000,000 times 400 is 4,000,000,000, more than the 2,147,483,647 a 32-bit
  // LONG can hold; a product kept in a LONG would spoil the comparison. Four sheets a side hold
  // 400 % exactly, three do not.
  for (const LONG side : {1000000, 10000000}) {
    SCOPED_TRACE(side);
    SizedChecker exact(&Data(), side);
    ASSERT_TRUE(exact.CollectValues("DocProp", "OPEN"));
    EXPECT_EQ(exact.Classify(), 1);
    SizedChecker over(&Data(), side);
    ASSERT_TRUE(over.CollectValues("PosterMode", "3x3"));
    EXPECT_EQ(over.Classify(), 3);
  }
}

TEST_F(PosterTest, MissingDataGivesNoAnswerAndNoMessage) {
  ZoomedPoster("2x2", "400");
  Otpf::CCstPosterChecker checker(&Data(), nullptr);
  // An option with no poster code.
  ASSERT_TRUE(checker.CollectValues("PosterMode", "NoSuchMode"));
  // Collecting takes the unknown mode as it is; only Classify finds that it cannot be used. The
  // 400 % zoom would overflow 2x2, so the silence below comes from the missing data and not from a
  // fitting poster.
  EXPECT_EQ(checker.Classify(), 2);
  checker.ShowMessage("PosterMode", "NoSuchMode");
  EXPECT_TRUE(Captions().empty());
}

TEST_F(PosterTest, EachCaseShowsItsMessageWithTheOtherPosterSettings) {
  struct Row {
    const char* name;
    const char* zoom;
    const char* feature;
    const char* option;
    const char* caption;
    std::vector<const char*> listed;  // the settings the message lists, by name
    std::vector<const char*> unlisted;
  };
  const Row rows[] = {
      {"an overflow when the sheet opens", "400", "DocProp", "OPEN", "Poster too small",
       {"Paper size", "Output paper size", "Zoom the document", "Zoom (%)", "Poster sheets"}, {"Page layout"}},
      {"spare sheets when the sheet opens", "100", "DocProp", "OPEN", "Poster sheets left empty",
       {"Paper size", "Output paper size", "Zoom the document", "Zoom (%)", "Poster sheets"}, {"Page layout"}},
      {"an overflow by the poster's sheets", "300", "PosterMode", "2x2", "Poster too small",
       {"Paper size", "Output paper size", "Zoom the document", "Zoom (%)"}, {"Page layout", "Poster sheets"}},
      {"spare sheets by the zoom", "200", "SpecifyZoomValue", "100", "Poster sheets left empty",
       {"Paper size", "Output paper size", "Zoom the document", "Poster sheets"}, {"Page layout", "Zoom (%)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The message log outlives a row. Without clearing it, the exact comparison of captions would
    // also meet the messages of earlier rows.
    pal::ClearMessageBoxLog();
    ZoomedPoster("2x2", row.zoom);
    Otpf::CCstPosterChecker checker(&Data(), nullptr);
    ASSERT_TRUE(checker.CollectValues(row.feature, row.option));
    checker.ShowMessage(row.feature, row.option);
    // This must be an ASSERT: front() on an empty log is undefined, so the test has to stop when
    // no message came.
    ASSERT_EQ(Captions(), std::vector<std::string>{row.caption});
    const std::string text = pal::utf::ToUtf8(pal::MessageBoxLog().front().text);
    // Each listed setting is a line of its own: four blanks, its name, ":".
    const auto line = [](const char* name) { return std::string("    ") + name + ":"; };
    // The setting being changed is left out of its own message: a choice of "PosterMode" lists no
    // "Poster sheets" line, and a choice of "SpecifyZoomValue" no "Zoom (%)" line. The blanks and
    // the colon keep a name within a sentence from counting as listed.
    for (const char* name : row.listed) EXPECT_NE(text.find(line(name)), std::string::npos) << name << " in " << text;
    for (const char* name : row.unlisted) EXPECT_EQ(text.find(line(name)), std::string::npos) << name << " in " << text;
  }
}

TEST_F(PosterTest, AFittingPosterShowsNothing) {
  ZoomedPoster("2x2", "200");
  Otpf::CheckPosterSettings(Data(), "DocProp", "OPEN");
  EXPECT_TRUE(Captions().empty());
}

class PosterOtherLanguageTest : public PosterTest {
 protected:
  void SetUp() override {
    // The base of PosterTest is called directly, because PosterTest::SetUp would open the default
    // sample printer's sheet instead of this one.
    ottest::SampleDialogTest::SetUp();
    OpenSampleSheet(ottest::kSampleMonoDriver);
  }
};

TEST_F(PosterOtherLanguageTest, NothingIsCollectedOrShown) {
  // If this sample had the "RZL" kind, the rest would not show how another language is treated, so
  // the test stops here.
  ASSERT_NE(Option("PDLKind"), "RZL");
  ZoomedPoster("2x2", "400");
  Otpf::CCstPosterChecker checker(&Data(), nullptr);
  EXPECT_TRUE(checker.CollectValues("DocProp", "OPEN"));
  EXPECT_EQ(checker.GetCollectedValue("PaperSize"), "");
  EXPECT_EQ(checker.Classify(), 1);
  Otpf::CheckPosterSettings(Data(), "DocProp", "OPEN");
  EXPECT_TRUE(Captions().empty());
}

// The check informs only: a check that cannot read its settings leaves the
// choice made and reported as made.
class UnreadableCheckHandler : public Otpf::CCstHandler_Poster {
 public:
  using CCstHandler_Poster::CCstHandler_Poster;
  // Keeps the pair it was called with, so that the test can prove the check ran, and then reports
  // failure.
  bool CheckPoster(const std::string& feature, const std::string& option) override {
    checked = feature + "=" + option;
    return false;
  }
  std::string checked;
};

TEST_F(PosterTest, AChoiceThroughThePosterHandlerIsMadeWhateverTheCheckFinds) {
  // Starting from "None" makes the choice of "Poster" a real change.
  Set({{"PageLayout", "None"}});
  UnreadableCheckHandler handler(Data().GetConstraintHandler(), &Data(), nullptr);
  EXPECT_TRUE(Data().ExecuteConstraintAction("PageLayout", "Poster", &handler, nullptr));
  EXPECT_EQ(Option("PageLayout"), "Poster");
  EXPECT_EQ(handler.checked, "PageLayout=Poster");
}

TEST_F(PosterTest, AChoiceThroughThePosterHandlerShowsThePosterMessage) {
  ZoomedPoster("2x2", "200");
  Otpf::CCstHandler_Poster handler(Data().GetConstraintHandler(), &Data(), nullptr);
  EXPECT_TRUE(Data().ExecuteConstraintAction("PosterMode", "4x4", &handler, nullptr));
  EXPECT_EQ(Option("PosterMode"), "4x4");
  EXPECT_EQ(Captions(), std::vector<std::string>{"Poster sheets left empty"});
}

}  // namespace postertest
