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
#include <string>
#include <utility>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

constexpr char kInstall[] = "install --model 'OT MultiOffice 6500' --default";

class PropertiesSpecialPagesTest : public ottest::OtprintProgramTest {
 protected:
  // Installs the 6500 in the root and adds covers through the dialog.
  void AddCovers(const std::string& root, const std::string& covers, const std::string& paper) {
    ASSERT_EQ(Run(root, kInstall).status, 0);
    const auto done = Run(root, "properties --do \"Special Pages/Add covers...=click\" --do \"Covers=" + covers +
                                    "\" --do \"Front cover paper=" + paper + "\" --do ok --do ok");
    ASSERT_EQ(done.status, 0) << done.out << done.err;
    EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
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
};

TEST_F(PropertiesSpecialPagesTest, AFrontCoverAddedInItsDialogIsListedStoredPrintedAndUndone) {
  ASSERT_NO_FATAL_FAILURE(AddCovers("a", "Front cover only", "Paper size/A3 (297 x 420 mm)"));
  // The tab lists the cover's row, selected as the list is read; --html
  // draws it.
  const std::filesystem::path pages = std::filesystem::path(m_root.Path()) / "html";
  const auto listed = Run("a", "properties --html " + pages.string());
  ASSERT_EQ(listed.status, 0) << listed.out << listed.err;
  const size_t row = listed.out.find("- Front cover | Cover | ");
  ASSERT_NE(row, std::string::npos) << listed.out;
  const std::string rowLine = listed.out.substr(row, listed.out.find('\n', row) - row);
  EXPECT_NE(rowLine.find("A3"), std::string::npos) << rowLine;
  EXPECT_NE(rowLine.find("(selected)"), std::string::npos) << rowLine;
  std::string tab;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    const std::string text = ReadFile(entry.path());
    if (text.find("table class=\"rows\"") != std::string::npos) tab = text;
  }
  EXPECT_NE(tab.find("<tr class=\"selected\"><td>Front cover</td><td>Cover</td>"), std::string::npos) << tab;

  // The add-covers dialog's page shows its two paper summaries, the front
  // cover's loaded from the list.
  const std::filesystem::path dialogPages = std::filesystem::path(m_root.Path()) / "dialog-html";
  const auto opened = Run("a", "properties --html " + dialogPages.string() +
                                   " --do \"Special Pages/Add covers...=click\" --do cancel");
  ASSERT_EQ(opened.status, 0) << opened.out << opened.err;
  std::string dialog;
  for (const auto& entry : std::filesystem::directory_iterator(dialogPages))
    if (entry.path().filename().string().rfind("dialog-", 0) == 0) dialog = ReadFile(entry.path());
  ASSERT_FALSE(dialog.empty());
  EXPECT_NE(dialog.find("<textarea readonly>Paper size: A3 (297 x 420 mm)"), std::string::npos)
      << dialog;
  // The back cover's box names its paper as the front cover's does.
  const std::string paperLine = "<textarea readonly>Paper size: ";
  const size_t frontBox = dialog.find(paperLine);
  ASSERT_NE(frontBox, std::string::npos) << dialog;
  EXPECT_NE(dialog.find(paperLine, frontBox + paperLine.size()), std::string::npos) << dialog;
  EXPECT_EQ(dialog.find("Back cover paper size"), std::string::npos) << dialog;

  // The stored bytes, given to `set` in a fresh root, print the same ticket.
  const std::string hex = Summary("a");
  ASSERT_FALSE(hex.empty());
  ASSERT_EQ(Run("fresh", kInstall).status, 0);
  const auto stored = Run("fresh", "set SpecialPagesSummary=" + hex);
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_EQ(Summary("fresh"), hex);
  const std::string header = Run("a", "header").out;
  EXPECT_NE(header.find("<cover-type"), std::string::npos) << header;
  EXPECT_NE(header.find("29700"), std::string::npos) << header;
  EXPECT_EQ(Run("fresh", "header").out, header);

  // Deleted and undone: the same bytes.
  const auto undone = Run("a", "properties --answer yes --do \"Special Pages/Special pages=#1\" --do \"Delete=click\""
                               " --do \"Undo=click\"");
  EXPECT_EQ(undone.status, 0) << undone.out << undone.err;
  EXPECT_EQ(Summary("a"), hex);

  // Edit and a double click open the covers dialog to edit, the cover loaded.
  for (const char* open : {"Edit...=click", "Special pages=dblclick:#1"}) {
    SCOPED_TRACE(open);
    const auto edited = Run("a", std::string("properties --do \"Special Pages/Special pages=#1\" --do \"") + open +
                                     "\" --do cancel --do cancel");
    EXPECT_NE(edited.out.find("Dialog \"Edit Covers\""), std::string::npos) << edited.out;
    EXPECT_NE(edited.out.find("Front cover only"), std::string::npos) << edited.out;
  }
  // A row or key the list does not have is refused with the reason, and
  // nothing is saved.
  const std::pair<const char*, const char*> refusals[] = {
      {"Special pages=#2", "\"Special pages\": no row \"#2\" (the list has 1 row;"},
      {"Special pages=#1+#0", "no row \"#0\""},
      {"Special pages=dblclick:#3", "no row \"#3\""},
      {"Special pages=first", "no row \"first\""},
      {"Special pages=key:Shift", "no key \"Shift\""},
  };
  for (const auto& [action, said] : refusals) {
    SCOPED_TRACE(action);
    const auto refused = Run("a", std::string("properties --do \"Special Pages/") + action + "\"");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(said), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing was saved"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(Summary("a"), hex);
  // Deleted for good: the list and the job's bytes are empty of it.
  const auto deleted = Run("a", "properties --answer yes --do \"Special Pages/6100=#1\" --do \"Delete=click\"");
  EXPECT_EQ(deleted.status, 0) << deleted.out << deleted.err;
  EXPECT_NE(Summary("a"), hex);
  EXPECT_EQ(Run("a", "properties").out.find("- Front cover | Cover"), std::string::npos);
}

// With both covers on one paper, the paper picked for the front goes to the
// back too, and the pair is selected together.
TEST_F(PropertiesSpecialPagesTest, BothCoversOnOnePaperFollowTheFrontAndSelectTogether) {
  ASSERT_NO_FATAL_FAILURE(AddCovers("b", "Front and back, same paper", "Paper size/A3 (297 x 420 mm)"));
  const auto listed = Run("b", "properties");
  ASSERT_EQ(listed.status, 0) << listed.out << listed.err;
  for (const char* cover : {"- Front cover | Cover | ", "- Back cover | Cover | "}) {
    const size_t row = listed.out.find(cover);
    ASSERT_NE(row, std::string::npos) << cover << "\n" << listed.out;
    const std::string line = listed.out.substr(row, listed.out.find('\n', row) - row);
    EXPECT_NE(line.find("A3"), std::string::npos) << line;
    EXPECT_NE(line.find("(selected)"), std::string::npos) << line;
  }
}

// Punching chosen, then a front cover on heavyweight paper the punch unit
// does not take: leaving the tab shows why punching cannot stay, the tab
// stays and nothing is saved.
TEST_F(PropertiesSpecialPagesTest, ACoverThePunchCannotTakeKeepsTheTab) {
  ASSERT_TRUE(Prepared("c", {kInstall, "set --scope printer HolePunchingSettings=2_Holes"}));
  const std::string before = Summary("c");
  const auto refused = Run("c", "properties --do \"Finishing/Punch=2 holes\" --do \"Special Pages/Add covers...=click\""
                                " --do \"Covers=Front cover only\" --do \"Front cover paper=Paper type/Heavyweight 2\""
                                " --do ok --do \"Finishing/Punch=Off\"");
  EXPECT_EQ(refused.status, 1);
  const size_t message = refused.out.find("Punch: 2 holes cannot be used with the current settings:");
  ASSERT_NE(message, std::string::npos) << refused.out;
  EXPECT_NE(refused.out.find("A cover on paper the punch unit does not take: Yes", message), std::string::npos)
      << refused.out;
  EXPECT_NE(refused.err.find("cannot select the tab \"Finishing\""), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("nothing was saved"), std::string::npos) << refused.err;
  EXPECT_EQ(Summary("c"), before);
}

// Inserts after pages 2, 5 and 9 and a page range 3-7 on other paper,
// added in their dialogs as a new user would: listed on the tab, carried by
// the job's ticket, stored as bytes `set` takes; two of the inserts edited
// together change those two rows only.
TEST_F(PropertiesSpecialPagesTest, InsertsAndAPageRangeAddedInTheirDialogsReachTheTicket) {
  ASSERT_EQ(Run("d", kInstall).status, 0);
  const auto added = Run("d", "properties --do \"Special Pages/Add inserts...=click\""
                              " --do \"Insert paper=Paper type/Recycled\" --do \"Pages=2, 5, 9\" --do ok"
                              " --do \"Special Pages/Add page ranges...=click\" --do \"Pages=3-7\""
                              " --do \"Range paper=Paper size/A3 (297 x 420 mm)\" --do ok");
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  EXPECT_NE(added.out.find("The settings were saved."), std::string::npos) << added.out;

  // The ticket follows the list's order: the insert after 2, the range,
  // the inserts after 5 and 9.
  const std::string header = Run("d", "header").out;
  const size_t inserts = header.find("<insert-sheet");
  ASSERT_NE(inserts, std::string::npos) << header;
  for (const char* page : {">2<", ">5<", ">9<"})
    EXPECT_NE(header.find(std::string("<insert-after-page-number syntax=\"integer\"") + page), std::string::npos)
        << page << "\n" << header;
  EXPECT_NE(header.find("stationery-recycled", inserts), std::string::npos) << header;
  const size_t ranges = header.find("<page-overrides");
  ASSERT_NE(ranges, std::string::npos) << header;
  const std::string overrides = header.substr(ranges, header.find("</page-overrides>", ranges) - ranges);
  EXPECT_NE(overrides.find("<lower-bound syntax=\"integer\">3<"), std::string::npos) << overrides;
  EXPECT_NE(overrides.find("<upper-bound syntax=\"integer\">7<"), std::string::npos) << overrides;
  EXPECT_NE(overrides.find("29700"), std::string::npos) << overrides;

  // The stored bytes, given to `set` in a fresh root, print the same ticket.
  const std::string hex = Summary("d");
  ASSERT_FALSE(hex.empty());
  ASSERT_EQ(Run("fresh", kInstall).status, 0);
  ASSERT_EQ(Run("fresh", "set SpecialPagesSummary=" + hex).status, 0);
  EXPECT_EQ(Run("fresh", "header").out, header);

  // The tab lists the rows; the inserts after 2 and 5, selected and edited
  // together, take another paper; the insert after 9 keeps its own.
  const std::filesystem::path pages = std::filesystem::path(m_root.Path()) / "rows-html";
  const auto listed = Run("d", "properties --html " + pages.string());
  ASSERT_EQ(listed.status, 0) << listed.err;
  std::string tab;
  for (const auto& entry : std::filesystem::directory_iterator(pages)) {
    const std::string text = ReadFile(entry.path());
    if (text.find("table class=\"rows\"") != std::string::npos) tab = text;
  }
  for (const char* row : {"<td>2</td><td>Insert</td>", "<td>3-7</td><td>Page range</td>", "<td>5</td><td>Insert</td>",
                          "<td>9</td><td>Insert</td>"})
    EXPECT_NE(tab.find(row), std::string::npos) << row << "\n" << tab;
  // The rows in the list's order.
  size_t previous = 0;
  for (const char* row : {"\n      - 2 | Insert | ", "\n      - 3-7 | Page range | A3", "\n      - 5 | Insert | ",
                          "\n      - 9 | Insert | "}) {
    const size_t at = listed.out.find(row);
    ASSERT_NE(at, std::string::npos) << row << "\n" << listed.out;
    EXPECT_GT(at, previous) << row;
    previous = at;
  }
  const auto edited = Run("d", "properties --do \"Special Pages/Special pages=#1+#3\" --do \"Edit...=click\""
                               " --do \"Insert paper=Paper type/Heavyweight 1\" --do ok");
  ASSERT_EQ(edited.status, 0) << edited.out << edited.err;
  EXPECT_NE(edited.out.find("Dialog \"Edit Inserts\""), std::string::npos) << edited.out;
  EXPECT_NE(edited.out.find("2, 5"), std::string::npos) << edited.out;
  const std::string after = Run("d", "properties").out;
  for (const char* row : {"- 2 | ", "- 5 | ", "- 9 | "}) {
    const size_t at = after.find(row);
    ASSERT_NE(at, std::string::npos) << row << "\n" << after;
    const std::string line = after.substr(at, after.find('\n', at) - at);
    EXPECT_EQ(line.find("Heavyweight 1") != std::string::npos, std::string(row) != "- 9 | ") << line;
  }
}

// Each add dialog starts from the paper of its own defaults, not from the
// paper the last dialog left, and its Defaults button resets the paper as
// its other settings.
TEST_F(PropertiesSpecialPagesTest, AnAddDialogStartsFromItsDefaultsAndItsDefaultsResetThePaper) {
  ASSERT_EQ(Run("f", kInstall).status, 0);
  const auto added = Run("f", "properties --do \"Special Pages/Add inserts...=click\""
                              " --do \"Insert paper=Paper colour/Blue\" --do \"Pages=2\" --do ok"
                              " --do \"Special Pages/Add page ranges...=click\" --do \"Pages=3-7\" --do ok"
                              " --do \"Special Pages/Add page ranges...=click\" --do \"Range paper=Paper colour/Blue\""
                              " --do \"Defaults=click\" --do \"Pages=9\" --do ok --do ok");
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  // The second dialog opened on the document's paper, not on the insert's.
  const size_t second = added.out.find("Dialog \"Add Page Ranges\"");
  ASSERT_NE(second, std::string::npos) << added.out;
  const size_t summary = added.out.find("edit 6211 = ", second);
  ASSERT_NE(summary, std::string::npos) << added.out;
  EXPECT_NE(added.out.find("| Paper colour: Auto", summary), std::string::npos) << added.out;
  EXPECT_LT(added.out.find("| Paper colour: Auto", summary), added.out.find("push button 6212", summary));
  const std::string listed = Run("f", "properties").out;
  for (const auto& [row, blue] : {std::pair{"- 2 | Insert | ", true}, std::pair{"- 3-7 | Page range | ", false},
                                  std::pair{"- 9 | Page range | ", false}}) {
    const size_t at = listed.find(row);
    ASSERT_NE(at, std::string::npos) << row << "\n" << listed;
    const std::string line = listed.substr(at, listed.find('\n', at) - at);
    EXPECT_EQ(line.find("Blue") != std::string::npos, blue) << line;
  }
}

// A coil-punched job on heavyweight paper with the automatic output: an
// insert on plain paper, added in its dialog, turns the job face up when
// the tab is left; deleted, the job is no longer face up.
TEST_F(PropertiesSpecialPagesTest, AnInsertOnPlainPaperTurnsACoilPunchedJobFaceUp) {
  ASSERT_TRUE(Prepared("e", {kInstall, "set --scope printer HolePunchingSettings=2_Holes"}));
  ASSERT_EQ(Run("e", "set PaperType=Thick1 PunchHoleInMenu=CoilPunch OutputOption=Auto").status, 0);
  EXPECT_NE(Run("e", "header").out.find("@PJL SET JOBATTR=\"@FACE=OFF\""), std::string::npos);
  const auto added = Run("e", "properties --do \"Special Pages/Add inserts...=click\""
                              " --do \"Insert paper=Paper type/Plain\" --do \"Pages=2\" --do ok");
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  EXPECT_NE(Run("e", "header").out.find("@PJL SET JOBATTR=\"@FACE=UP\""), std::string::npos);
  const auto deleted = Run("e", "properties --answer yes --do \"Special Pages/Special pages=#1\""
                                " --do \"Delete=click\"");
  ASSERT_EQ(deleted.status, 0) << deleted.out << deleted.err;
  EXPECT_NE(Run("e", "header").out.find("@PJL SET JOBATTR=\"@FACE=OFF\""), std::string::npos);
}

}  // namespace
