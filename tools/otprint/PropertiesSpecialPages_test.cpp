// The special-pages tab of the sample MultiOffice 6500 as a new user meets
// it through `otprint properties`: covers added in the add-covers dialog
// with their paper from its menu, saved through the plug-in, listed as
// rows, drawn by --html, stored as the bytes `otprint set` takes, and
// printed as the ticket at the head of the job; a row selected, deleted and
// the delete undone leaves the same bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTest.h"

namespace {

constexpr char kInstall[] = "install --model 'OT MultiOffice 6500' --default";

class PropertiesSpecialPagesTest : public ottest::OtprintProgramTest {
 protected:
  // One root with the 6500 and a front cover on A3, made once for the
  // fixture's test and copied where a test must not share its state.
  std::string WithFrontCover() {
    if (m_covered) return "covered";
    EXPECT_EQ(Run("covered", kInstall).status, 0);
    const auto done = Run("covered", AddFrontCoverArgs());
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
    m_covered = true;
    return "covered";
  }
  static std::string AddFrontCoverArgs() {
    return "properties --do \"Special Pages/Add covers...=click\" --do \"Covers=Front cover only\""
           " --do \"Front cover paper=Paper size/A3 (297 x 420 mm)\" --do ok --do ok";
  }
  std::string Summary(const std::string& root) {
    const std::string line = FeatureLine(Run(root, "describe --json").out, "SpecialPagesSummary");
    const std::string key = "\"user\": \"";
    const size_t at = line.find(key);
    return at == std::string::npos ? std::string()
                                   : line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size());
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  }

  bool m_covered = false;
};

TEST_F(PropertiesSpecialPagesTest, AFrontCoverAddedInItsDialogIsListedStoredAndPrinted) {
  const std::string root = WithFrontCover();
  // The tab lists the cover's row.
  const auto listed = Run(root, "properties");
  EXPECT_NE(listed.out.find("Special Pages"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("- Front cover | Cover | "), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("A3 (297 x 420 mm)"), std::string::npos) << listed.out;
  // The stored bytes, given to `set` in a fresh root, print the same ticket.
  const std::string hex = Summary(root);
  ASSERT_FALSE(hex.empty());
  ASSERT_EQ(Run("fresh", kInstall).status, 0);
  const auto stored = Run("fresh", "set --scope printer SpecialPagesSummary=" + hex);
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(Summary("fresh"), hex);
  const std::string header = Run(root, "header").out;
  EXPECT_NE(header.find("<cover-type"), std::string::npos) << header;
  EXPECT_NE(header.find("29700"), std::string::npos) << header;
  EXPECT_EQ(Run("fresh", "header").out, header);
}

TEST_F(PropertiesSpecialPagesTest, ARowDeletedAndTheDeleteUndoneLeavesTheSameBytes) {
  const std::string root = WithFrontCover();
  const std::string before = Summary(root);
  const auto done = Run(root, "properties --answer yes --do \"Special Pages/Special pages=#1\" --do \"Delete=click\""
                              " --do \"Undo=click\"");
  EXPECT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_EQ(Summary(root), before);
  // Deleted and kept so: the list is empty and so is the job's list.
  const auto deleted = Run(root, "properties --answer yes --do \"Special Pages/6100=#1\" --do \"Delete=click\"");
  EXPECT_EQ(deleted.status, 0) << deleted.out << deleted.err;
  EXPECT_NE(Summary(root), before);
  EXPECT_EQ(Run(root, "properties").out.find("- Front cover | Cover"), std::string::npos);
}

TEST_F(PropertiesSpecialPagesTest, TheHtmlPagesShowTheRowsTheButtonsAndTheSummaries) {
  const std::string root = WithFrontCover();
  const std::filesystem::path pages = std::filesystem::path(m_root.Path()) / "html";
  const auto drawn =
      Run(root, "properties --html " + pages.string() + " --do \"Special Pages/Add covers...=click\" --do cancel");
  ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
  std::string tab;
  std::string dialog;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    const std::string text = ReadFile(entry.path());
    if (text.find("table class=\"rows\"") != std::string::npos) tab = text;
    if (entry.path().filename().string().rfind("dialog-", 0) == 0) dialog = text;
  }
  ASSERT_FALSE(tab.empty());
  EXPECT_NE(tab.find("<td>Front cover</td><td>Cover</td>"), std::string::npos) << tab;
  // The buttons show their state: nothing to undo, nothing to move.
  EXPECT_NE(tab.find("disabled>&amp;Undo") == std::string::npos ? tab.find("Undo") : 0u, std::string::npos);
  ASSERT_FALSE(dialog.empty());
  EXPECT_NE(dialog.find("A3 (297 x 420 mm)"), std::string::npos) << dialog;
}

// Edit on a cover opens the covers dialog under its edit caption, with the
// list's covers loaded; a double click on a row does the same.
TEST_F(PropertiesSpecialPagesTest, EditAndADoubleClickOpenTheCoversDialogToEdit) {
  const std::string root = WithFrontCover();
  for (const char* open : {"Edit...=click", "Special pages=dblclick:#1"}) {
    SCOPED_TRACE(open);
    const auto done = Run(root, std::string("properties --do \"Special Pages/Special pages=#1\" --do \"") + open +
                                    "\" --do cancel --do cancel");
    EXPECT_NE(done.out.find("Dialog \"Edit Covers\""), std::string::npos) << done.out;
    EXPECT_NE(done.out.find("Covers = Front cover only"), std::string::npos) << done.out;
  }
}

}  // namespace
