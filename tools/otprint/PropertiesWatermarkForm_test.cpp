// The Watermark/Form page of the sample MultiOffice 4500 through `otprint
// properties --do`, as a person uses it: a form file registered on the
// device by a print job, the tab image shift's templates reaching the job
// header as `otprint set` of the same values does, and the watermark list
// with its buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;

class PropertiesWatermarkFormTest : public ottest::OtprintProgramTest {
 protected:
  std::vector<std::string> Current(const std::string& root, const std::vector<std::string>& features) const {
    return UserValues(root, features);
  }
  // The spooled jobs of a root, oldest first.
  std::vector<fs::path> Jobs(const std::string& root) const {
    std::vector<fs::path> jobs;
    const fs::path spool = fs::path(m_root.Path()) / root / "c/Windows/System32/spool/PRINTERS";
    if (!fs::exists(spool)) return jobs;
    for (const auto& entry : fs::directory_iterator(spool))
      if (entry.path().extension() == ".SPL") jobs.push_back(entry.path());
    std::sort(jobs.begin(), jobs.end());
    return jobs;
  }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }
  // What follows a job's own header: its page description.
  static std::string Body(const std::string& job) {
    const std::string language = "@PJL ENTER LANGUAGE=RZL\n";
    const size_t at = job.find(language);
    return at == std::string::npos ? std::string() : job.substr(at + language.size());
  }
  std::vector<std::string> HeaderLines(const std::string& root, const std::string& word) const {
    std::istringstream lines(Run(root, "header").out);
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);)
      if (line.find(word) != std::string::npos) kept.push_back(line);
    return kept;
  }
};

// The file picked is sent under a fresh header as one job, and OK in the
// completion message makes its name, less the extension, the overlay name;
// Cancel there (the answer without --answer yes) leaves the overlay name as
// it was. Without a file queued the dialog is cancelled: nothing is sent or
// stored.
TEST_F(PropertiesWatermarkFormTest, ARegisteredFormIsOneJobAndNamesTheOverlay) {
  // The form file: a job the driver printed, kept with -o.
  const std::string maker = CopyOfInstalled("maker");
  const fs::path printed = m_host / "printed.prn";
  ASSERT_EQ(Run(maker, "print -o " + printed.string() + " " + ottest::SourceDir() +
                           "/testdata/otprint/transparent-16x16.png")
                .status,
            0);
  const std::string form = ReadFile(printed);
  ASSERT_FALSE(Body(form).empty());
  struct Row {
    const char* file;  // none: no file queued
    bool yes;          // the completion message's answer: OK, else Cancel
    const char* overlay;
  };
  const Row rows[] = {
      {"Invoice.2024.frm", true, "Invoice.2024"}, {"LOGO", true, "LOGO"}, {"Invoice.2024.frm", false, ""},
      {nullptr, true, ""}};
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file != nullptr ? row.file : "no file") + (row.yes ? ", OK" : ", Cancel"));
    const std::string root = CopyOfInstalled("register" + std::to_string(round++));
    std::string actions = row.yes ? "properties --answer yes" : "properties";
    if (row.file != nullptr) {
      const fs::path file = m_host / row.file;
      fs::copy_file(printed, file, fs::copy_options::overwrite_existing);
      actions += " --do \"file:" + file.string() + "\"";
    }
    const auto done = Run(root, actions + " --do \"Watermark/Form/Register form...=click\"");
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_EQ(Current(root, {"FormOverlayName"}), std::vector<std::string>{row.overlay});
    const std::vector<fs::path> jobs = Jobs(root);
    if (row.file == nullptr) {
      EXPECT_TRUE(jobs.empty());
      EXPECT_EQ(done.out.find("[Form registered]"), std::string::npos) << done.out;
      continue;
    }
    const size_t shown = done.out.find("[Form registered]\n      " + std::string(row.file) + " was sent to the printer");
    EXPECT_NE(shown, std::string::npos) << done.out;
    EXPECT_NE(done.out.find(row.yes ? "answered: OK" : "answered: Cancel", shown), std::string::npos) << done.out;
    ASSERT_EQ(jobs.size(), 1u);
    const std::string job = ReadFile(jobs.front());
    EXPECT_EQ(Body(job), Body(form));
    // The header is the form job's own, not the file's.
    EXPECT_NE(job.find("@ACNA=" + std::string(row.file) + "\""), std::string::npos);
    EXPECT_EQ(job.find("@ACNA=transparent-16x16.png"), std::string::npos);
  }
}

// Choosing a shift in the page's dialog saves what `otprint set` of the
// same values saves, and the job header carries it.
TEST_F(PropertiesWatermarkFormTest, TheTabShiftTemplatesReachTheHeaderAsSetDoes) {
  struct Row {
    const char* choice;
    const char* set;
    const char* tabs;
  };
  const Row rows[] = {
      {"Letter template", "TabMarginShift=LetterTemplate TabMarginShiftValue=127", "@PJL SET JOBATTR=\"@TABS=127\"<LF>"},
      {"No shift", "TabMarginShift=NoShift TabMarginShiftValue=0", "@PJL SET JOBATTR=\"@TABS=OFF\"<LF>"},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.choice);
    const std::string doRoot = "do" + std::to_string(round);
    const std::string setRoot = CopyOfInstalled("set" + std::to_string(round++));
    // From a custom shift, so that every row changes the value.
    ASSERT_TRUE(Prepared(doRoot, {"install", "set TabMarginShift=Custom TabMarginShiftValue=50"}));
    const auto done = Run(doRoot, std::string("properties --do \"Watermark/Form/Tab image shift...=click\" ") +
                                      "--do \"Tab image shift=" + row.choice + "\" --do ok");
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    ASSERT_EQ(Run(setRoot, std::string("set ") + row.set).status, 0);
    EXPECT_EQ(Current(doRoot, {"TabMarginShift", "TabMarginShiftValue"}),
              Current(setRoot, {"TabMarginShift", "TabMarginShiftValue"}));
    const std::vector<std::string> tabs = HeaderLines(doRoot, "@TABS=");
    EXPECT_EQ(tabs, HeaderLines(setRoot, "@TABS="));
    EXPECT_EQ(tabs, std::vector<std::string>{row.tabs});
  }
}

// The list shows the predefined watermarks, then the user's; Delete is
// disabled for a predefined one and for none, and enabled for the user's.
TEST_F(PropertiesWatermarkFormTest, TheListShowsPredefinedThenTheUsersAndDeleteFollowsIt) {
  const std::string root = Installed();
  ASSERT_EQ(Run(root, "watermark save Mine").status, 0);
  const std::string mine = Run(root, "properties").out;
  EXPECT_NE(mine.find("    list box 6400 = Mine [tip: Watermark slots:]\n      - None\n      - Confidential\n"
                      "      - Draft\n      - Copy\n      - Received\n      * Mine\n"),
            std::string::npos)
      << mine;
  EXPECT_NE(mine.find("    push button 6403 \"De&lete\" [tip: Delete]\n"), std::string::npos) << mine;
  ASSERT_EQ(Run(root, "properties --do \"Watermark/Form/6400=Draft\"").status, 0);
  const std::string draft = Run(root, "properties").out;
  EXPECT_NE(draft.find("    push button 6403 \"De&lete\" (disabled) [tip: Delete]\n"), std::string::npos) << draft;
  // With no watermark there is nothing to delete.
  ASSERT_EQ(Run(root, "properties --do \"Watermark/Form/6400=None\"").status, 0);
  const std::string none = Run(root, "properties").out;
  EXPECT_NE(none.find("    push button 6403 \"De&lete\" (disabled) [tip: Delete]\n"), std::string::npos) << none;
}

// New opens the watermark editor while the user may keep another
// watermark; with as many as the list takes it says so and opens nothing.
TEST_F(PropertiesWatermarkFormTest, NewOpensTheEditorUntilTheListIsFull) {
  const std::string root = Installed();
  const auto room = Run(root, "properties --do \"Watermark/Form/New...=click\" --do cancel");
  EXPECT_EQ(room.status, 0) << room.out << room.err;
  EXPECT_NE(room.out.find("  Dialog \"Watermark\":"), std::string::npos) << room.out;
  // The options of "Watermark" less one: ten of the user's own.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Run(root, "watermark save Mine" + std::to_string(i)).status, 0);
  const auto full = Run(root, "properties --do \"Watermark/Form/New...=click\"");
  EXPECT_EQ(full.status, 0) << full.out << full.err;
  EXPECT_NE(full.out.find("[List full]"), std::string::npos) << full.out;
  EXPECT_EQ(full.out.find("Dialog"), std::string::npos) << full.out;
}

// A watermark chosen while red text is emphasised: the page asks once;
// Yes ends the emphasis, No clears the watermark.
TEST_F(PropertiesWatermarkFormTest, AWatermarkAndTheEmphasisAskWhichStays) {
  struct Row {
    const char* answer;
    const char* watermark;
    const char* emphasis;
  };
  const Row rows[] = {{"yes", "Draft", "None"}, {"no", "", "UnderlineRedText"}};
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer);
    const std::string root = "emphasis" + std::to_string(round++);
    ASSERT_TRUE(Prepared(root, {"install", "set UniversalEmphasisPrint=UnderlineRedText"}));
    const auto done =
        Run(root, std::string("properties --answer ") + row.answer + " --do \"Watermark/Form/6400=Draft\"");
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    const std::string question = "[Change settings]";
    const size_t first = done.out.find(question);
    EXPECT_NE(first, std::string::npos) << done.out;
    EXPECT_EQ(done.out.find(question, first + 1), std::string::npos) << done.out;
    EXPECT_EQ(Current(root, {"wmName", "UniversalEmphasisPrint"}), (std::vector<std::string>{row.watermark, row.emphasis}));
  }
}

}  // namespace

namespace {

// The browse buttons of the form dialogs: the name before the last dot;
// a name the form name cannot hold is refused with message 48 and the next
// file is asked for. An empty form name is refused under the device's own
// page language.
TEST_F(PropertiesWatermarkFormTest, TheFormDialogsBrowseAndCheckTheirNames) {
  const std::string root = CopyOfInstalled("browse");
  for (const char* name : {"Invoice.2024.frm", "LONGNAME1.prn", "LOGO.prn"}) std::ofstream(m_host / name) << "x";
  const auto file = [this](const char* name) { return " --do \"file:" + (m_host / name).string() + "\""; };
  const auto overlay = Run(root, "properties" + file("Invoice.2024.frm") +
                                     " --do \"Watermark/Form/Form overlay...=click\" --do \"Browse...=click\" --do ok");
  EXPECT_EQ(overlay.status, 0) << overlay.out << overlay.err;
  const auto form = Run(root, "properties" + file("LONGNAME1.prn") + file("LOGO.prn") +
                                  " --do \"Watermark/Form/Background form...=click\" --do \"Browse...=click\" --do ok");
  EXPECT_EQ(form.status, 0) << form.out << form.err;
  EXPECT_NE(form.out.find("    Browse...: clicked\n      [Name too long]\n"), std::string::npos) << form.out;
  EXPECT_EQ(Current(root, {"FormOverlayName", "FormName"}), (std::vector<std::string>{"Invoice.2024", "LOGO"}));
  const auto empty =
      Run(root, "properties --do \"Watermark/Form/Background form...=click\" --do \"Form name=\" --do ok");
  EXPECT_EQ(empty.status, 1) << empty.out;
  EXPECT_NE(empty.err.find("\"Form name\": typed \"\", the box holds \"LOGO\""), std::string::npos) << empty.err;
}

}  // namespace
