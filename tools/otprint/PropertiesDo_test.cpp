// `otprint properties --do` run as a user runs it: choices made on the
// sheet's controls as a person makes them end where `otprint set` ends, with
// the same messages; a control or value that cannot be used changes nothing
// and says why. The sheet lists each combo box's items and the bitmaps each
// picture shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

// Each run in a machine root of its own under the test's root.
class PropertiesDoProgramTest : public ottest::OtprintProgramTest {
 protected:
  // The message boxes printed: each "[caption]" line with the deeper lines
  // below it, as deep as a choice's messages (those of the save stand less
  // deep, those of a dialog deeper).
  static std::vector<std::string> Messages(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream text(out);
    size_t box = 0;  // the box's indent; 0 outside one
    for (std::string line; std::getline(text, line);) {
      const size_t indent = line.find_first_not_of(' ');
      // (A dialog's own choices stand deeper.)
      if (indent != std::string::npos && indent >= 2 && indent % 2 == 0 && line[indent] == '[')
        box = indent;
      else if (indent == std::string::npos || indent <= box)
        box = 0;
      if (box != 0) lines.push_back("    " + line.substr(box));
    }
    return lines;
  }
};

constexpr const char* kComparedFeatures[] = {"PaperSize", "Duplex",    "JobType", "PaperType",      "InputBin",
                                             "PageLayout", "TonerSave", "Copies",  "ApplicationZoom"};

TEST_F(PropertiesDoProgramTest, ChoicesOnTheSheetEndWhereSetEnds) {
  struct Row {
    const char* name;
    const char* model;
    std::vector<std::string> set;  // FEATURE=OPTION
    std::vector<std::string> on;   // CONTROL=VALUE
    const char* answer;
    int status;
    const char* message;  // a text the messages hold; empty: none shown
  };
  const Row rows[] = {
      {"a paper size", "OT MultiOffice 4500", {"PaperSize=A5"}, {"Paper size=A5 (148 x 210 mm)"}, "no", 0, ""},
      {"duplex", "OT MultiOffice 4500", {"Duplex=None"}, {"2-sided printing=1-sided"}, "no", 0, ""},
      {"a choice a constraint refuses", "OT LaserOffice 3200", {"JobType=SecurePrint"}, {"Job type=Secure print"},
       "no", 1, "Job type: Secure print cannot be used with the current settings"},
      {"a choice that asks first, answered no", "OT MultiOffice 4500", {"PaperSize=Env10"},
       {"Paper size=Envelope #10"}, "no", 1, "answered: No"},
      {"a choice that asks first, answered yes", "OT MultiOffice 4500", {"PaperSize=Env10"},
       {"Basic/Paper size=Envelope #10"}, "yes", 0, "answered: Yes"},
      {"several in order, on two tabs", "OT MultiOffice 4500",
       {"Duplex=None", "InputBin=Tray2", "PaperSize=A4"},
       {"2-sided printing=1-sided", "Tray/Output/Paper source=Tray 2", "Paper size=A4 (210 x 297 mm)"}, "no", 0, ""},
      {"a check box", "OT MultiOffice 4500", {"TonerSave=On"}, {"Toner saving=on"}, "no", 0, ""},
      {"a check box turned off", "OT MultiOffice 4500", {"ApplicationZoom=Off"}, {"Zoom the document=off"},
       "no", 0, ""},
      {"a radio group", "OT MultiOffice 4500", {"PageLayout=Booklet"}, {"Booklet=on"}, "no", 0, ""},
      {"a typed number", "OT MultiOffice 4500", {"Copies=3"}, {"Copies=3"}, "no", 0, ""},
  };
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string setRoot = "set" + std::to_string(round);
    const std::string doRoot = "do" + std::to_string(round++);
    const std::string install = std::string("install --model \"") + row.model + "\"";
    ASSERT_EQ(Run(setRoot, install).status, 0);
    ASSERT_EQ(Run(doRoot, install).status, 0);
    std::string setArgs = std::string("set --scope user --answer ") + row.answer;
    for (const std::string& pair : row.set) setArgs += " \"" + pair + "\"";
    std::string doArgs = std::string("properties --scope user --answer ") + row.answer;
    for (const std::string& action : row.on) doArgs += " --do \"" + action + "\"";
    const auto set = Run(setRoot, setArgs);
    const auto done = Run(doRoot, doArgs);
    EXPECT_EQ(set.status, row.status) << set.out << set.err;
    EXPECT_EQ(done.status, row.status) << done.out << done.err;
    // A refused choice cancels the sheet.
    EXPECT_NE(done.out.find(row.status == 0 ? "The settings were saved." : "Nothing was saved."), std::string::npos)
        << done.out;
    EXPECT_EQ(Messages(done.out), Messages(set.out)) << done.out << "\n---\n" << set.out;
    if (*row.message != '\0') {
      EXPECT_NE(done.out.find(row.message), std::string::npos) << done.out;
    } else {
      EXPECT_TRUE(Messages(done.out).empty()) << done.out;
    }
    const auto setValues = Run(setRoot, "describe --json");
    const auto doValues = Run(doRoot, "describe --json");
    for (const char* feature : kComparedFeatures) {
      SCOPED_TRACE(feature);
      const std::string line = FeatureLine(doValues.out, feature);
      ASSERT_FALSE(line.empty());
      EXPECT_EQ(line, FeatureLine(setValues.out, feature));
    }
  }
  // Every choice the sample printers' sheets offer: the sweeps below.
}

TEST_F(PropertiesDoProgramTest, AControlOrValueThatCannotBeUsedChangesNothing) {
  ASSERT_EQ(Run("root", "install").status, 0);
  const auto before = Run("root", "describe --json");
  struct Row {
    std::string action;
    const char* said;
  };
  const Row rows[] = {
      {"Booklet paper=A4 (210 x 297 mm)", "\"Booklet paper\" is disabled"},
      {"Paper size=A9", "\"Paper size\" does not offer \"A9\" (it offers \"A3 (297 x 420 mm)\""},
      {"Finishing/Paper size=A4 (210 x 297 mm)", "no control \"Paper size\" on the tab \"Finishing\""},
      {"Nothing here=on", "no control \"Nothing here\" on any tab"},
      {"Paper size=on", "does not offer \"on\""},
      {"2-sided printing=click", "does not offer \"click\""},
      {"Copies=0", "\"Copies\": the box refused \"0\""},
      {"Paper/Output/Paper=A9", "\"Paper\" does not offer \"A9\" (its menu offers \"A3 (297 x 420 mm)\""},
      {"Paper/Output/Paper=Tray 2", "\"Paper\" does not offer \"Tray 2\""},
      // Collation waits for a second copy.
      {"Paper/Output/Finishing=Off", "\"Finishing\": the item \"Off\" is disabled (the menu offers \"Staple/Off\""},
  };
  const auto refuse = [&](const Row& row, const std::string& root) {
    // A good choice first: it is not saved either.
    const auto done = Run(root, "properties --do \"Paper size=A5 (148 x 210 mm)\" --do \"" + row.action + "\"");
    EXPECT_EQ(done.status, 1);
    EXPECT_NE(done.err.find(row.said), std::string::npos) << done.err;
    EXPECT_NE(done.err.find("nothing was saved"), std::string::npos) << done.err;
    EXPECT_EQ(done.out.find("The settings were saved."), std::string::npos) << done.out;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    refuse(row, "root");
  }
  // The settings after every row are those before any. When they are not,
  // each row runs again alone, so that the failure names the row.
  const auto after = Run("root", "describe --json");
  EXPECT_EQ(after.out, before.out) << "after all the rows";
  if (after.out == before.out) return;
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    const std::string alone = "alone" + std::to_string(round++);
    ASSERT_EQ(Run(alone, "install").status, 0);
    const std::string start = Run(alone, "describe --json").out;
    refuse(row, alone);
    EXPECT_EQ(Run(alone, "describe --json").out, start);
  }
}

TEST_F(PropertiesDoProgramTest, TheSheetListsEachComboBoxsItemsWithTheCurrentOneMarked) {
  ASSERT_EQ(Run("root", "install").status, 0);
  ASSERT_EQ(Run("root", "set Duplex=None").status, 0);
  const auto text = Run("root", "properties");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("combo box 2011 = 1-sided [tip: 2-sided printing:]\n"
                          "      * 1-sided\n"
                          "      - 2-sided, flip on long edge\n"
                          "      - 2-sided, flip on short edge\n"),
            std::string::npos)
      << text.out;
  const auto json = Run("root", "properties --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"items\": [{\"text\": \"1-sided\", \"current\": true}, "
                          "{\"text\": \"2-sided, flip on long edge\", \"current\": false}, "
                          "{\"text\": \"2-sided, flip on short edge\", \"current\": false}]"),
            std::string::npos)
      << json.out;
  // The id names the control as well as its label does.
  const auto byId = Run("root", "properties --do \"2011=2-sided, flip on short edge\"");
  ASSERT_EQ(byId.status, 0) << byId.err << byId.out;
  EXPECT_NE(byId.out.find("  2011 = 2-sided, flip on short edge\n"), std::string::npos) << byId.out;
  EXPECT_NE(FeatureLine(Run("root", "describe --json").out, "Duplex").find("\"user\": \"DuplexShortEdge\""),
            std::string::npos);
}

// The Paper/Output tab's summaries tell the paper and finishing line by
// line, in the listing and on the HTML page, and follow a menu choice.
TEST_F(PropertiesDoProgramTest, TheSummariesTellThePaperAndTheFinishing) {
  ASSERT_EQ(Run("root", "install").status, 0);
  const auto chosen = Run("root", "properties --do \"Paper/Output/Paper=Paper source/Tray 2\"");
  ASSERT_EQ(chosen.status, 0) << chosen.err << chosen.out;
  EXPECT_NE(chosen.out.find("  Paper = Paper source/Tray 2\n"), std::string::npos) << chosen.out;
  const auto text = Run("root", "properties");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("    edit 5601 = Paper size: Letter (8.5 x 11 in) [tip: Paper size:]\n"
                          "      | Tray: Tray 2\n"),
            std::string::npos)
      << text.out;
  const std::filesystem::path pages = m_host / "pages";
  ASSERT_EQ(Run("root", "properties --html " + pages.string()).status, 0);
  std::ifstream page(pages / "tab-2.html");
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find(">Paper size: Letter (8.5 x 11 in)\nTray: Tray 2</textarea>"), std::string::npos) << html;
}

// The orientation's picture shows the bitmap of the current option, in the
// listing and as the image of the HTML page.
TEST_F(PropertiesDoProgramTest, ThePictureFollowsTheChoiceItShows) {
  ASSERT_EQ(Run("root", "install").status, 0);
  const auto before = Run("root", "properties");
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find("static 2076 [tip: Orientation] [bitmaps: 24010]\n"), std::string::npos) << before.out;
  const auto turned = Run("root", "properties --do \"Orientation=Landscape\"");
  ASSERT_EQ(turned.status, 0) << turned.err << turned.out;
  const auto after = Run("root", "properties");
  EXPECT_NE(after.out.find("static 2076 [tip: Orientation] [bitmaps: 24011]\n"), std::string::npos) << after.out;
  const std::filesystem::path pages = m_host / "pages";
  ASSERT_EQ(Run("root", "properties --html " + pages.string()).status, 0);
  std::ifstream page(pages / "tab-1.html");
  const std::string html((std::istreambuf_iterator<char>(page)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("data-bitmaps=\"24011\" src=\"data:image/png;base64,"), std::string::npos) << html;
}

}  // namespace

namespace {

// Every feature's stored values, both scopes, as describe --json lists them:
// one "NAME {printerDefault, user}" line each.
std::vector<std::string> StoredValues(const std::string& json) {
  std::vector<std::string> values;
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    const size_t name = line.find("{\"name\": \"");
    const size_t current = line.find("\"current\": {");
    if (name == std::string::npos || current == std::string::npos) continue;
    const size_t nameEnd = line.find('"', name + 10);
    values.push_back(line.substr(name + 10, nameEnd - name - 10) + " " +
                     line.substr(current + 11, line.find('}', current) - current - 10));
  }
  return values;
}

// The first lines that differ, for a failure's message.
std::string FirstDifferences(const std::vector<std::string>& left, const std::vector<std::string>& right) {
  std::string shown;
  int listed = 0;
  for (size_t i = 0; i < std::max(left.size(), right.size()) && listed < 8; ++i) {
    const std::string a = i < left.size() ? left[i] : "(none)";
    const std::string b = i < right.size() ? right[i] : "(none)";
    if (a == b) continue;
    shown += "  --do: " + a + "\n  set:  " + b + "\n";
    ++listed;
  }
  return shown;
}

}  // namespace

// A person's choice on the sheet and `otprint set` of the same choice, each
// in a fresh root: the same stored settings (every feature, both scopes),
// the same messages and exit status; where the sheet cannot offer the
// choice, both refuse and nothing changes.
TEST_F(PropertiesDoProgramTest, EachChoiceOnTheSheetStoresWhatSetStores) {
  const std::string community(300, 'c');
  struct Row {
    const char* name;
    std::vector<std::string> setup;  // run in both roots after the install
    const char* install;             // the install's own arguments
    const char* scope;               // the sheet's: user, defaults or printer
    std::vector<std::string> on;     // CONTROL=VALUE
    std::vector<std::string> set;    // FEATURE=OPTION
    int status;
    const char* doSays;   // in the sheet's output or errors; empty: nothing asked
    const char* setSays;  // in set's
  };
  const std::string longCommunity = "Administration/SNMP community=" + community;
  // Sixteen characters of two UTF-16 units each: the box's 31 units hold 15.
  std::string emoji15;
  for (int i = 0; i < 15; ++i) emoji15 += "\xf0\x9f\x98\x80";
  const std::string emoji16 = emoji15 + "\xf0\x9f\x98\x80";
  const std::string emojiHeld = "the box holds \"" + emoji15 + "\"";
  const Row rows[] = {
      {"a tray the finishing allows", {}, "", "user", {"Finishing/Output tray=Top tray"}, {"OutputBin=TopTray"}, 0,
       "The settings were saved.", ""},
      {"the tray kept over a later choice", {"set OutputBin=Auto"}, "", "user", {"Copies=2"}, {"Copies=2"}, 0, "", ""},
      {"a tray in the printer's defaults", {}, "", "defaults", {"Finishing/Output tray=Top tray"},
       {"OutputBin=TopTray"}, 0, "", ""},
      {"a value no store of the user keeps", {}, "", "user",
       {"Advanced/Advanced Document Settings/Details/Ask for the account at every job=Off"},
       {"AccountPopupAlways=Off"}, 1, "nothing was saved", "kept by no store of your settings"},
      {"a printer named like the defaults", {}, "--name \"Printing Defaults Lab\"", "user",
       {"Advanced/Advanced Document Settings/Details/Mail notification=On"}, {"MailNotify=On"}, 0, "", ""},
      {"the defaults beside the user's own settings", {"set Copies=7 PaperSize=A5"}, "", "defaults",
       {"Toner saving=on"}, {"TonerSave=On"}, 0, "", ""},
      {"copies beyond the box's length", {}, "", "user", {"Copies=10000"}, {"Copies=10000"}, 1,
       "typed \"10000\", the box holds \"1000\"", "takes a number up to"},
      {"copies cut by the box", {}, "", "user", {"Copies=12345"}, {"Copies=12345"}, 1,
       "typed \"12345\", the box holds \"1234\"", "takes a number up to"},
      {"copies beyond the Advanced tree's range", {}, "", "user",
       {"Advanced/Advanced Document Settings/Document Options/Copies=10000"}, {"Copies=10000"}, 1,
       "Copies = 10000: not taken, it reads 1", "takes a number up to"},
      {"a shift beyond the Advanced tree's range", {}, "", "user",
       {"Advanced/Advanced Document Settings/Details/Shift in tenths of a millimetre (0 to 300)=99999"}, {"MarginShiftSide1=99999"}, 1,
       "Shift in tenths of a millimetre (0 to 300) = 99999: not taken, it reads 0", "takes a number up to"},
      {"negative copies", {}, "", "user", {"Copies=-5"}, {"Copies=-5"}, 1, "typed \"-5\", the box holds \"5\"",
       "takes a number from"},
      {"copies that are no number", {}, "", "user", {"Copies=abc"}, {"Copies=abc"}, 1, "typed \"abc\"",
       "takes a whole number"},
      {"copies left empty", {}, "", "user", {"Copies="}, {"Copies="}, 1, "typed \"\", the box holds",
       "takes a whole number"},
      {"copies in full-width digits", {}, "", "user", {"Copies=\xef\xbc\x93"}, {"Copies=\xef\xbc\x93"}, 1,
       "typed \"\xef\xbc\x93\"", "takes a whole number"},
      {"a zoom typed once the document is zoomed", {"set ApplicationZoom=Off"}, "", "user",
       {"Zoom the document=on", "Zoom (%)=50"}, {"ApplicationZoom=On", "SpecifyZoomValue=50"}, 0,
       "The settings were saved.", ""},
      {"a zoom while it is the paper's fit", {"set ApplicationZoom=Off"}, "", "user", {"Zoom (%)=50"},
       {"SpecifyZoomValue=50"}, 1, "\"Zoom (%)\" is disabled", "not taken, it reads"},
      {"an installable option in the user's own settings", {}, "", "user",
       {"Installable Options/Installable options=dblclick:#3"}, {"DuplexOption=False"}, 1, "Installable Options",
       "is a property of the printer"},
      {"an installable option taken away in the printer's properties", {"set Copies=7 PaperSize=A5"}, "", "printer",
       {"Installable Options/Installable options=dblclick:#3"}, {"DuplexOption=False"}, 0, "The settings were saved.",
       "Duplex: DuplexLongEdge -> None"},
      {"a community longer than the box", {}, "", "printer", {longCommunity}, {"CommunityName=" + community}, 1,
       "the box holds \"ccccc", "takes a text of at most"},
      {"a community cut at a whole character", {}, "", "printer", {"Administration/SNMP community=" + emoji16},
       {"CommunityName=" + emoji16}, 1, emojiHeld.c_str(), "takes a text of at most 31"},
      // The summaries' menus: a size from the paper summary box's, the tray
      // in the paper button's submenu, and an item that opens its dialog.
      {"a size from the paper summary's menu", {"set PaperSize=A5"}, "", "user",
       {"Paper/Output/Paper=Letter (8.5 x 11 in)"}, {"PaperSize=Letter"}, 0, "The settings were saved.", ""},
      {"a tray from the paper button's submenu", {}, "", "user", {"Paper/Output/Paper...=Paper source/Tray 2"},
       {"InputBin=Tray2"}, 0, "The settings were saved.", ""},
      {"a menu item that opens its dialog", {}, "", "user",
       {"Paper/Output/Paper=Covers and separators...", "Front cover=on", "ok"}, {"AddFrontCover=On"}, 0,
       "The settings were saved.", ""},
      // The tray a finishing needs is taken on saving as a choice of it is:
      // the job goes where the sheet says.
      {"a fold takes the folded-paper tray", {}, "--model \"OT MultiOffice 6500\"", "user",
       {"Finishing/Fold=C-fold, print inside"}, {"FoldingType=CTriFoldSingleInside"}, 0,
       "Output tray: Folded-paper tray", "Output tray: Folded-paper tray"},
      // The fonts' setting that follows the handling names it no more
      // exactly: the handling chosen is the one kept.
      {"a TrueType handling chosen", {}, "", "user", {"Graphics/TrueType font handling=Download as outline"},
       {"TTOption=DownloadOutline"}, 0, "The settings were saved.", ""},
      // A refused choice saves nothing, the rest of the sheet neither.
      {"a paper size answered no", {}, "--model \"OT MultiOffice 4500\"", "user", {"Paper size=Envelope #10"},
       {"PaperSize=Env10"}, 1, "answered: No", "answered: No"},
      {"sample print with one copy", {}, "--model \"OT MultiOffice 4500\"", "user", {"Job type=Sample print"},
       {"JobType=SamplePrint"}, 1, "Sample print needs at least two copies",
       "Sample print needs at least two copies"},
      // A folded and stapled subset stays within the device's limit of 15
      // sheets, the last choice standing and the other setting following
      // with its message, in either order.
      {"a finishing chosen over the subset's count", {}, "--model \"OT MultiOffice 6500\"", "user",
       {"Booklet=on", "Booklet...=click", "Custom subsets=on", "Sheets per subset=16", "Fold and staple=on", "ok"},
       {"PageLayout=Booklet", "Divide=CustomSubsets", "SheetsPerSubsets=16", "BookletFinishing=FoldAndStaple"}, 0,
       "Sheets per subset: 15", "Sheets per subset: 15"},
      {"a count typed over the limit of the finishing", {}, "--model \"OT MultiOffice 6500\"", "user",
       {"Booklet=on", "Booklet...=click", "Custom subsets=on", "Fold and staple=on", "Sheets per subset=16", "ok"},
       {"PageLayout=Booklet", "Divide=CustomSubsets", "BookletFinishing=FoldAndStaple", "SheetsPerSubsets=16"}, 0,
       "Booklet finishing: Off", "Booklet finishing: Off"},
      {"a mailbox takes the finisher's tray", {}, "--model \"OT MultiOffice 4500\"", "user",
       {"Finishing/Output tray=Top tray", "Job type=Store in mailbox", "Details...=click", "Mailbox number=12", "ok"},
       {"OutputBin=TopTray", "MailboxNumber=12", "JobType=SaveToMailBox"}, 0, "Output tray: Finisher tray",
       "Output tray: Finisher tray"},
  };
  // A root with the steps before a row is made once per install and steps,
  // then copied for each root that starts there.
  const auto startFrom = [&](const Row& row, const std::string& root) {
    std::vector<std::string> steps = {std::string("install ") + row.install};
    steps.insert(steps.end(), row.setup.begin(), row.setup.end());
    return Prepared(root, steps);
  };
  const auto setScope = [](const Row& row) { return std::string(row.scope) == "user" ? "user" : "printer"; };
  // The row's choice on each side, in roots that start as the row does.
  const auto play = [&](const Row& row, const std::string& setRoot, const std::string& doRoot) {
    std::string setArgs = std::string("set --scope ") + setScope(row);
    for (const std::string& pair : row.set) setArgs += " \"" + pair + "\"";
    std::string doArgs = std::string("properties --scope ") + row.scope;
    for (const std::string& action : row.on) doArgs += " --do \"" + action + "\"";
    const auto set = Run(setRoot, setArgs);
    const auto done = Run(doRoot, doArgs);
    EXPECT_EQ(set.status, row.status) << set.out << set.err;
    EXPECT_EQ(done.status, row.status) << done.out << done.err;
    EXPECT_EQ(Messages(done.out), Messages(set.out)) << done.out << "\n---\n" << set.out;
    EXPECT_NE((done.out + done.err).find(row.doSays), std::string::npos) << done.out << done.err;
    EXPECT_NE((set.out + set.err).find(row.setSays), std::string::npos) << set.out << set.err;
  };
  // The two roots' stored settings (every feature, both scopes) and the job
  // headers of each rows' scope; true when they are the same.
  const auto sameStores = [&](const std::vector<const Row*>& rows, const std::string& setRoot,
                              const std::string& doRoot) {
    const std::vector<std::string> setValues = StoredValues(Run(setRoot, "describe --json").out);
    const std::vector<std::string> doValues = StoredValues(Run(doRoot, "describe --json").out);
    EXPECT_FALSE(setValues.empty());
    EXPECT_EQ(doValues, setValues) << FirstDifferences(doValues, setValues);
    bool same = !setValues.empty() && doValues == setValues;
    std::vector<std::string> scopes;
    for (const Row* row : rows)
      if (std::find(scopes.begin(), scopes.end(), setScope(*row)) == scopes.end()) scopes.push_back(setScope(*row));
    for (const std::string& scope : scopes) {
      SCOPED_TRACE("header --scope " + scope);
      const std::string doHeader = Run(doRoot, "header --scope " + scope).out;
      const std::string setHeader = Run(setRoot, "header --scope " + scope).out;
      EXPECT_EQ(doHeader, setHeader);
      same = same && doHeader == setHeader;
    }
    return same;
  };
  // A refused choice changes nothing on either side, so the refused rows
  // that start alike (whichever sheet they open) play one after another in
  // the same two roots, which are compared once after the last, with the
  // headers of each scope the rows play in; when they differ, each of those
  // rows plays again alone, so that the failure names the row.
  struct Refused {
    std::string setRoot, doRoot;
    std::vector<const Row*> rows;
  };
  std::map<std::string, Refused> refused;
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.status == 0) {
      const std::string setRoot = "same-set" + std::to_string(round);
      const std::string doRoot = "same-do" + std::to_string(round++);
      for (const std::string& root : {setRoot, doRoot}) ASSERT_TRUE(startFrom(row, root)) << root;
      play(row, setRoot, doRoot);
      sameStores({&row}, setRoot, doRoot);
      continue;
    }
    std::string key = row.install;
    for (const std::string& step : row.setup) key += "\n" + step;
    Refused& group = refused[key];
    if (group.rows.empty()) {
      group.setRoot = "refused-set" + std::to_string(refused.size());
      group.doRoot = "refused-do" + std::to_string(refused.size());
      for (const std::string& root : {group.setRoot, group.doRoot}) ASSERT_TRUE(startFrom(row, root)) << root;
    }
    group.rows.push_back(&row);
    play(row, group.setRoot, group.doRoot);
  }
  for (const auto& [key, group] : refused) {
    SCOPED_TRACE(std::string("the refused rows from \"") + group.rows.front()->name + "\" on");
    if (sameStores(group.rows, group.setRoot, group.doRoot)) continue;
    for (const Row* row : group.rows) {
      SCOPED_TRACE(std::string(row->name) + ", alone");
      const std::string setRoot = "alone-set" + std::to_string(round);
      const std::string doRoot = "alone-do" + std::to_string(round++);
      for (const std::string& root : {setRoot, doRoot}) ASSERT_TRUE(startFrom(*row, root)) << root;
      play(*row, setRoot, doRoot);
      sameStores({row}, setRoot, doRoot);
    }
  }
}

// A job type whose input is missing is refused by set as the sheet's tabs
// refuse it before OK, with the message that names the input; nothing is
// saved and the job header stays as it was.
TEST_F(PropertiesDoProgramTest, SetAsksForTheJobTypesInputAsTheSheetDoes) {
  ASSERT_EQ(Run("root", "install --model \"OT MultiOffice 4500\"").status, 0);
  const std::string settings = Settings("root");
  const std::string header = Run("root", "header").out;
  struct Row {
    const char* pairs;
    const char* message;
  };
  const Row rows[] = {{"Copies=2 JobType=SamplePrint", "User ID: Enter a user ID"},
                      {"JobType=SecurePrint", "User ID: Enter a user ID"},
                      {"SecurePrintUserID=bob JobType=SecurePrint", "Passcode needs at least 4 characters."},
                      {"JobType=SaveToMailBox", "Mailbox number: Enter a mailbox number"}};
  const auto refuse = [&](const Row& row, const std::string& root) {
    const auto set = Run(root, std::string("set ") + row.pairs);
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.out.find(row.message), std::string::npos) << set.out;
    EXPECT_NE(set.err.find("nothing was changed"), std::string::npos) << set.err;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pairs);
    refuse(row, "root");
  }
  // The settings and the header after every row are those before any. When
  // they are not, each row runs again alone, so that the failure names the
  // row.
  const bool unchanged = Settings("root") == settings && Run("root", "header").out == header;
  EXPECT_TRUE(unchanged) << "after all the rows";
  for (int round = 0; !unchanged && round < static_cast<int>(std::size(rows)); ++round) {
    const Row& row = rows[round];
    SCOPED_TRACE(row.pairs);
    const std::string alone = "alone" + std::to_string(round);
    ASSERT_EQ(Run(alone, "install --model \"OT MultiOffice 4500\"").status, 0);
    const std::string aloneSettings = Settings(alone);
    const std::string aloneHeader = Run(alone, "header").out;
    refuse(row, alone);
    EXPECT_EQ(Settings(alone), aloneSettings);
    EXPECT_EQ(Run(alone, "header").out, aloneHeader);
  }
  // With its input the job type is taken.
  const auto set = Run("root", "set MailboxNumber=7 JobType=SaveToMailBox");
  EXPECT_EQ(set.status, 0) << set.out << set.err;
  EXPECT_NE(Run("root", "header").out.find("BOXNUMBER=7"), std::string::npos);
}

namespace {

// The line of a listing that starts with `start` (after its indent); empty
// when none.
std::string ListingLine(const std::string& listing, const std::string& start) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    const size_t text = line.find_first_not_of(' ');
    if (text != std::string::npos && line.compare(text, start.size(), start) == 0) return line;
  }
  return {};
}

}  // namespace

// The tray list numbers the sample's trays in the device's order and shows
// the paper the printer's properties give each tray.
TEST_F(PropertiesDoProgramTest, TheTrayListShowsEachTraysPaper) {
  ASSERT_EQ(Run("root", "install").status, 0);
  ASSERT_EQ(Run("root", "set --scope printer PaperSize_Tray1=A4 PaperType_Tray1=Recycled").status, 0);
  const auto listing = Run("root", "properties");
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::string tray = ListingLine(listing.out, "- Tray 1 | ");
  ASSERT_FALSE(tray.empty()) << listing.out;
  EXPECT_NE(tray.find("A4"), std::string::npos) << tray;
  EXPECT_NE(tray.find("Recycled"), std::string::npos) << tray;
}

// Alt and a caption's marked letter on the sample's Basic tab: a label's
// key moves the focus to the list it labels, a check box's key ticks it.
// While a typed value is invalid, no key of the page takes the focus from
// its box or acts: the box says why and keeps the focus. The settings end
// as `otprint set` of what was taken ends.
TEST_F(PropertiesDoProgramTest, ThePagesAcceleratorsWaitForAValidValue) {
  namespace fs = std::filesystem;
  struct Row {
    const char* name;
    std::vector<std::string> on;     // --do actions
    std::vector<std::string> lines;  // in the sheet's output, in order
    std::vector<std::string> set;    // what the saved settings equal; none: the install's
  };
  const Row rows[] = {
      {"a label's key moves the focus to its list",
       {"alt+s", "cancel"},
       {"Alt+S: the focus is on combo box 2003 = Letter (8.5 x 11 in)", "Nothing was saved."},
       {}},
      {"a valid value lets a check box's key tick the box",
       {"Copies=2", "alt+z", "ok"},
       {"Copies = 2", "Alt+Z: the focus is on check box 2018 \"&Zoom the document\" = unchecked"},
       {"Copies=2", "ApplicationZoom=Off"}},
      {"an invalid value keeps a check box's key from ticking it",
       {"Copies=0", "alt+z", "Copies=3", "ok"},
       {"Copies = 0", "Alt+Z: the focus is on spin box 2009", "Enter a value for Copies from 1 to 9999.",
        "Copies = 3"},
       {"Copies=3"}},
      {"an invalid value keeps a label's key from moving the focus",
       {"Copies=0", "alt+u", "cancel"},
       {"Copies = 0", "Alt+U: the focus is on spin box 2009", "Enter a value for Copies from 1 to 9999."},
       {}},
  };
  ASSERT_EQ(Run("installed", "install").status, 0);
  const fs::path installed = fs::path(m_root.Path()) / "installed";
  // The settings of a row that sets nothing are the install's, read once.
  std::vector<std::string> installedValues;
  int round = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string doRoot = "keys-do" + std::to_string(round);
    const std::string setRoot = "keys-set" + std::to_string(round++);
    fs::copy(installed, fs::path(m_root.Path()) / doRoot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    std::string doArgs = "properties";
    for (const std::string& action : row.on) doArgs += " --do \"" + action + "\"";
    const auto done = Run(doRoot, doArgs);
    EXPECT_EQ(done.status, 0) << done.out << done.err;
    size_t at = 0;
    for (const std::string& line : row.lines) {
      const size_t found = done.out.find(line, at);
      EXPECT_NE(found, std::string::npos) << "\"" << line << "\" in order in\n" << done.out;
      if (found != std::string::npos) at = found + line.size();
    }
    std::vector<std::string> setValues;
    if (!row.set.empty()) {
      fs::copy(installed, fs::path(m_root.Path()) / setRoot, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
      std::string setArgs = "set";
      for (const std::string& pair : row.set) setArgs += " \"" + pair + "\"";
      ASSERT_EQ(Run(setRoot, setArgs).status, 0);
      setValues = StoredValues(Run(setRoot, "describe --json").out);
    } else {
      if (installedValues.empty()) installedValues = StoredValues(Run("installed", "describe --json").out);
      setValues = installedValues;
    }
    const std::vector<std::string> doValues = StoredValues(Run(doRoot, "describe --json").out);
    ASSERT_FALSE(setValues.empty());
    EXPECT_EQ(doValues, setValues) << FirstDifferences(doValues, setValues);
  }
}

namespace {

// What `properties --dialogs --json` lists of a window: a line's field.
std::string ListedField(const std::string& line, const std::string& key, size_t from = 0) {
  const std::string marker = "\"" + key + "\": \"";
  size_t at = line.find(marker, from);
  if (at == std::string::npos) return {};
  std::string value;
  for (at += marker.size(); at < line.size() && line[at] != '"'; ++at) {
    if (line[at] == '\\' && at + 1 < line.size()) {
      ++at;
      value += line[at] == 'n' ? '\n' : line[at];
    } else {
      value += line[at];
    }
  }
  return value;
}

int ListedNumber(const std::string& line, const std::string& key, size_t from = 0) {
  const std::string marker = "\"" + key + "\": ";
  const size_t at = line.find(marker, from);
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + marker.size());
}

// A combo box, check box or radio group a person can choose with, as the
// listing shows it.
struct SweptControl {
  enum Kind { kCombo, kCheck, kRadio } kind = kCombo;
  int id = 0;                       // the combo box's or check box's; the group's first button's
  std::string name;                 // what `--do` names it by
  bool usable = true;               // enabled and shown
  bool checked = false;             // a check box's state
  std::vector<std::string> items;   // a combo box's
  std::vector<int> buttons;         // a group's usable ones, in order
  std::vector<std::string> labels;  // the buttons' names
  int current = -1;                 // the group's checked button
};

// A tab, or a dialog or nested sheet that a tab's button or menu item opens.
struct SweptWindow {
  std::string title;   // the tab's, or the dialog's caption
  std::string opener;  // the action that opens the dialog; empty for a tab
  std::vector<SweptControl> controls;
  std::vector<std::string> names;  // every control's name, for clashes
};

std::string WithoutAccelerator(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
  return text;
}

std::vector<SweptWindow> SweptWindows(const std::string& listing) {
  std::vector<SweptWindow> windows;
  std::istringstream lines(listing);
  bool dialogs = false;
  std::string page;  // a nested sheet's page title, the prefix of its names
  bool nested = false;
  struct Button {
    std::string name;
    bool usable;
  };
  std::map<int, Button> buttons;  // the window's radio buttons
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  \"dialogs\": [", 0) == 0) {
      dialogs = true;
    } else if (!dialogs && line.rfind("    {\"title\": \"", 0) == 0) {
      windows.push_back({ListedField(line, "title"), {}, {}, {}});
      buttons.clear();
      nested = false;
    } else if (dialogs && line.rfind("    {\"caption\": \"", 0) == 0) {
      windows.push_back({ListedField(line, "caption"), ListedField(line, "opener"), {}, {}});
      buttons.clear();
      nested = ListedField(line, "kind") == "sheet";
    } else if (dialogs && line.rfind("      {\"title\": \"", 0) == 0) {
      page = nested ? ListedField(line, "title") + "/" : "";
    } else if (!windows.empty() && line.rfind("      {\"type\": \"", 0) == 0) {
      const std::string type = ListedField(line, "type");
      std::string name = ListedField(line, "tip");
      if (name.empty()) name = WithoutAccelerator(ListedField(line, "caption"));
      if (name.empty()) continue;
      name = page + name;
      windows.back().names.push_back(name);
      const bool usable = line.find("\"enabled\": true, \"shown\": true") != std::string::npos;
      if (type == "radio button") buttons[ListedNumber(line, "id")] = {name, usable};
      if (type != "combo box" && type != "check box") continue;
      SweptControl control;
      control.kind = type == "combo box" ? SweptControl::kCombo : SweptControl::kCheck;
      control.id = ListedNumber(line, "id");
      control.name = name;
      control.usable = usable;
      control.checked = ListedField(line, "value") == "checked";
      const size_t items = line.find("\"items\": [");
      for (size_t at = line.find("{\"text\": \"", items); items != std::string::npos && at != std::string::npos;
           at = line.find("{\"text\": \"", at + 1))
        control.items.push_back(ListedField(line, "text", at));
      windows.back().controls.push_back(control);
    } else if (!windows.empty() && line.find("], \"choices\": [") != std::string::npos) {
      for (size_t group = line.find("{\"choice\": \"radio group\""); group != std::string::npos;
           group = line.find("{\"choice\": \"radio group\"", group + 1)) {
        const size_t end = line.find("]}", group);
        SweptControl control;
        control.kind = SweptControl::kRadio;
        control.id = ListedNumber(line, "id", group);
        control.name = page + WithoutAccelerator(ListedField(line, "label", group));
        for (size_t at = line.find("{\"id\": ", group); at < end; at = line.find("{\"id\": ", at + 1)) {
          const int id = ListedNumber(line, "id", at);
          const auto button = buttons.find(id);
          // (A button the sheet shows disabled or hidden is left out.)
          if (button == buttons.end() || !button->second.usable) continue;
          if (line.compare(line.find("\"checked\": ", at) + 11, 4, "true") == 0)
            control.current = static_cast<int>(control.buttons.size());
          control.buttons.push_back(id);
          control.labels.push_back(button->second.name);
        }
        control.usable = !control.buttons.empty();
        windows.back().controls.push_back(control);
      }
    }
  }
  return windows;
}

// The layout item of the window in describe --json's layout of the sheet
// ("DOCPROP" or "DEVPROP"): the lines from its own to its last child's;
// the whole sheet's when the window has none of its own.
std::string LayoutOf(const std::string& json, const std::string& sheet, const SweptWindow& window) {
  const size_t start = json.find("\"" + sheet + "\": [");
  if (start == std::string::npos) return {};
  const size_t end = json.find("\n    ]", start);
  const std::string kind = window.opener.empty() ? "Tab" : "Dialog";
  const size_t at = json.find("\"kind\": \"" + kind + "\", \"text\": \"" + window.title + "\"", start);
  if (at == std::string::npos || at > end) return json.substr(start, end - start);
  const size_t lineStart = json.rfind('\n', at) + 1;
  const size_t indent = json.find_first_not_of(' ', lineStart) - lineStart;
  size_t last = json.find('\n', at);
  while (last < end) {
    const size_t next = json.find_first_not_of(' ', last + 1);
    if (next - last - 1 <= indent) break;
    last = json.find('\n', next);
  }
  return json.substr(lineStart, last - lineStart);
}

// The layout line of the control of that kind and id; empty when none.
std::string LayoutLine(const std::string& layout, const std::string& kind, int id, size_t* where = nullptr) {
  const std::string key = "\"kind\": \"" + kind + "\"";
  const std::string idKey = "\"resourceId\": " + std::to_string(id) + ",";
  for (size_t at = layout.find(key); at != std::string::npos; at = layout.find(key, at + 1)) {
    const size_t lineStart = layout.rfind('\n', at) + 1;
    const std::string line = layout.substr(lineStart, layout.find('\n', at) - lineStart);
    if (line.find(idKey) == std::string::npos) continue;
    if (where != nullptr) *where = lineStart;
    return line;
  }
  return {};
}

// The option names of a describe --json feature line, in order.
std::vector<std::string> OptionNames(const std::string& featureLine) {
  std::vector<std::string> names;
  const size_t options = featureLine.find("\"options\": [");
  for (size_t at = featureLine.find("{\"name\": \"", options); options != std::string::npos && at != std::string::npos;
       at = featureLine.find("{\"name\": \"", at + 1))
    names.push_back(ListedField(featureLine, "name", at));
  return names;
}

// The option of the feature that the item shows; empty when no option, or
// more than one, has that name.
std::string SweptOption(const std::string& featureLine, const std::string& item) {
  const std::string shown = "\"displayName\": \"" + item + "\"}";
  const size_t at = featureLine.find(shown);
  if (at == std::string::npos || featureLine.find(shown, at + 1) != std::string::npos) return {};
  const size_t name = featureLine.rfind("{\"name\": \"", at);
  if (name == std::string::npos) return {};
  return featureLine.substr(name + 10, featureLine.find('"', name + 10) - name - 10);
}

// The messages of a run without the poster check's: a sheet checks that
// the zoomed document fits the poster's sheets when it opens on stored
// poster settings and when the poster dialog's buttons change them, and
// set opens no sheet.
std::vector<std::string> WithoutPosterCheck(const std::vector<std::string>& messages) {
  std::vector<std::string> kept;
  bool poster = false;
  for (const std::string& line : messages) {
    if (line.rfind("    [", 0) == 0)
      poster = line == "    [Poster sheets left empty]" || line == "    [Poster too small]";
    if (!poster) kept.push_back(line);
  }
  return kept;
}

// Every choice of every combo box, check box and radio group of a sample
// printer's sheet in one scope, on its tabs and in the dialogs their
// buttons open, chosen on the sheet in one root and set in another: the
// same messages and exit status each run, and the same stored settings
// (both scopes) and job header after each window whose runs saved.
class PropertiesSweepTest : public PropertiesDoProgramTest {
 protected:
  void Sweep(const std::string& model, const std::string& scope);
};

void PropertiesSweepTest::Sweep(const std::string& model, const std::string& scope) {
  const std::string doRoot = "sweep-do";
  const std::string setRoot = "sweep-set";
  // (The second install copies the first's folder.)
  for (const std::string& root : {doRoot, setRoot}) ASSERT_EQ(Run(root, "install --model \"" + model + "\"").status, 0);
  const std::string listing = Run(doRoot, "properties --dialogs --json --scope " + scope).out;
  const std::string sheet = scope == "printer" ? "DEVPROP" : "DOCPROP";
  const std::string header = "header --scope " + scope;
  // The do root as describe --json shows it: its sheet's layout and
  // options name each control's feature and choices, and after a window's
  // runs its stored values are compared with the set root's.
  std::string json = Run(doRoot, "describe --json").out;
  const auto compareRoots = [&] {
    json = Run(doRoot, "describe --json").out;
    // Not compared, with its reason: the header and footer dialog's font
    // list fills an empty font with the default face when it is built, as a
    // sheet does; set builds no list, and both print in the default face.
    const auto values = [](const std::string& described) {
      std::vector<std::string> kept = StoredValues(described);
      kept.erase(std::remove_if(kept.begin(), kept.end(),
                                [](const std::string& value) { return value.rfind("HFFont {", 0) == 0; }),
                 kept.end());
      return kept;
    };
    const std::vector<std::string> doValues = values(json);
    const std::vector<std::string> setValues = values(Run(setRoot, "describe --json").out);
    EXPECT_EQ(doValues, setValues) << FirstDifferences(doValues, setValues);
    // (The header's time of day is the run's own.)
    const auto headerLines = [&](const std::string& root) {
      std::vector<std::string> kept;
      std::istringstream lines(Run(root, header).out);
      for (std::string line; std::getline(lines, line);)
        if (line.find("@PJL COMMENT TIME=") == std::string::npos) kept.push_back(line);
      return kept;
    };
    EXPECT_EQ(headerLines(doRoot), headerLines(setRoot));
  };
  const std::vector<SweptWindow> windows = SweptWindows(listing);
  ASSERT_FALSE(windows.empty()) << listing;
  // Each control's choices as the sheet names them and as set does.
  struct Choices {
    std::string feature;
    std::vector<std::string> on;
    std::vector<std::string> set;
    bool radio = false;
    size_t first = 0;  // the round of its first choice
    // The choice of the round; null before the first and after the last.
    const std::string* On(size_t round) const { return Has(round) ? &on[round - first] : nullptr; }
    const std::string* Set(size_t round) const { return Has(round) ? &set[round - first] : nullptr; }
    bool Has(size_t round) const { return round >= first && round - first < on.size(); }
  };
  const auto choicesOf = [&](const SweptWindow& window) {
    const std::string layout = LayoutOf(json, sheet, window);
    std::vector<Choices> controls;
    for (const SweptControl& control : window.controls) {
      // Skipped, each with its reason:
      // - a control the sheet shows disabled or hidden offers nothing now
      //   (set's refusal of such a choice has its own rows above);
      if (!control.usable) continue;
      // - a control whose name another control of the window shares cannot
      //   be named by the actions;
      if (std::count(window.names.begin(), window.names.end(), control.name) > 1) continue;
      std::string feature;
      size_t groupAt = 0;
      if (control.kind == SweptControl::kCombo) {
        feature = ListedField(LayoutLine(layout, "ComboBox", control.id), "feature");
      } else if (control.kind == SweptControl::kCheck) {
        feature = ListedField(LayoutLine(layout, "CheckBox", control.id), "feature");
      } else {
        // A group's feature is its layout item's; button i stands for
        // option i.
        size_t buttonAt = 0;
        if (!LayoutLine(layout, "RadioButton", control.buttons.front(), &buttonAt).empty()) {
          groupAt = layout.rfind("\"kind\": \"RadioButtons\"", buttonAt);
          if (groupAt != std::string::npos) {
            const size_t lineStart = layout.rfind('\n', groupAt) + 1;
            const std::string group = layout.substr(lineStart, layout.find('\n', groupAt) - lineStart);
            feature = ListedField(group, "feature");
          }
        }
      }
      // - a control without a feature of its own (the Advanced tree's, a
      //   nested sheet's colour profiles) or a choice that is no option of
      //   it (watermarks, forms, trays shown by their paper) is not a
      //   setting set names;
      // - the job type's items open the dialog that takes their input (its
      //   own rows: SetAsksForTheJobTypesInputAsTheSheetDoes and the mailbox
      //   row of EachChoiceOnTheSheetStoresWhatSetStores).
      // - "Settings to change" only switches what the Installable Options
      //   tab shows: no store keeps it, and set refuses it for that;
      // - the page order's items are named after the pages per sheet that
      //   the same round changes (its own rows: PropertiesDoPosterTest).
      if (feature.empty() || feature == "JobType" || feature == "SettingsToChange" || feature == "ImageOrder") continue;
      // - a dialog's unit buttons only switch the unit its lengths are shown
      //   in, back to the printer's own each time the page opens; the
      //   printer's unit is a printer property (the Units rows above);
      if (feature.size() >= 5 && feature.compare(feature.size() - 5, 5, "Units") == 0) continue;
      // - the watermark editor's buttons describe the watermark being made,
      //   kept in the watermark list (its own tests: WatermarkCommandTest),
      //   and the custom form dialog's the form being defined (its own
      //   tests: PropertiesCustomFormTest);
      if (feature.rfind("wm", 0) == 0 || feature == "AddCustomForm" || feature == "ShareCustomForm") continue;
      // - turning bidirectional communication on asks the device at once and
      //   its answer sets the switch; no device answers in these roots (its
      //   own tests: DeviceQuery).
      if (feature == "GetTrayInfomation" || feature == "BiDirectionalCommunication") continue;
      const std::string line = FeatureLine(json, feature);
      const std::string named = window.opener.empty() ? window.title + "/" : "";
      Choices choices;
      choices.feature = feature;
      choices.radio = control.kind == SweptControl::kRadio;
      const auto add = [&](const std::string& name, const std::string& value, const std::string& option) {
        choices.on.push_back("--do " + ottest::ShellQuote(named + name + "=" + value));
        choices.set.push_back(ottest::ShellQuote(feature + "=" + option));
      };
      if (control.kind == SweptControl::kCombo) {
        for (const std::string& item : control.items) {
          const std::string option = SweptOption(line, item);
          // - "Custom size" opens the custom paper dialog (its own tests:
          //   PropertiesCustomFormTest).
          if (option.empty() || option == "SpecifySize") continue;
          add(control.name, item, option);
        }
      } else if (control.kind == SweptControl::kCheck) {
        // The box is turned away from its state, then back.
        const std::vector<std::string> options = OptionNames(line);
        const auto keyed = [&](const char* a, const char* b) {
          for (const std::string& option : options)
            if (option == a || option == b) return option;
          return std::string();
        };
        const std::string on = keyed("On", "True");
        const std::string off = keyed("Off", "False");
        // - a box whose feature has no option keyed on or off switches
        //   nothing set can name.
        if (on.empty() || off.empty()) continue;
        add(control.name, control.checked ? "off" : "on", control.checked ? off : on);
        add(control.name, control.checked ? "on" : "off", control.checked ? on : off);
      } else {
        // The buttons not checked first, then the checked one: each round
        // changes the group.
        const std::vector<std::string> options = OptionNames(line);
        const size_t groupLine = layout.rfind('\n', groupAt) + 1;
        std::vector<std::pair<size_t, size_t>> order;  // (button, option)
        for (size_t b = 0; b < control.buttons.size(); ++b) {
          size_t at = 0;
          const std::string button = LayoutLine(layout, "RadioButton", control.buttons[b], &at);
          if (button.empty()) continue;
          // The option the button shows by name; else, as a group of all
          // the options has them, the option of its place (the buttons'
          // lines follow the group's, one each, in order).
          const std::string shown = SweptOption(line, WithoutAccelerator(ListedField(button, "text")));
          size_t option = std::find(options.begin(), options.end(), shown) - options.begin();
          if (shown.empty()) option = std::count(layout.begin() + groupLine, layout.begin() + at, '\n') - 1;
          if (option < options.size()) order.emplace_back(b, option);
        }
        std::stable_partition(order.begin(), order.end(),
                              [&](const auto& pair) { return static_cast<int>(pair.first) != control.current; });
        for (const auto& [button, option] : order) add(control.labels[button], "on", options[option]);
      }
      if (!choices.on.empty()) controls.push_back(std::move(choices));
    }
    // A window's check boxes are turned away and back before its radio
    // groups are played, as a box may grey a group (the Layout tab's
    // booklet box its layout buttons): the person finds the group as the
    // window first showed it.
    const bool boxes = std::any_of(window.controls.begin(), window.controls.end(),
                                   [](const SweptControl& control) { return control.kind == SweptControl::kCheck; });
    if (boxes)
      for (Choices& choices : controls)
        if (choices.radio) choices.first = 2;
    return controls;
  };
  using Windows = std::vector<std::pair<const SweptWindow*, std::vector<Choices>>>;
  // One run of the windows' r-th choices on each side; true when either
  // saved. A dialog's choices are made in it and its OK pressed; the
  // sheet's OK follows.
  const auto run = [&](const Windows& windows, size_t round, bool& refused) {
    std::string doArgs = "properties --scope " + scope;
    std::string setArgs = "set --scope " + scope;
    for (const auto& [window, controls] : windows) {
      std::string made;
      for (const Choices& control : controls) {
        if (!control.Has(round)) continue;
        made += " " + *control.On(round);
        setArgs += " " + *control.Set(round);
      }
      if (made.empty()) continue;
      doArgs += window->opener.empty() ? made : " --do " + ottest::ShellQuote(window->opener) + made + " --do ok";
    }
    const auto done = Run(doRoot, doArgs);
    const auto set = Run(setRoot, setArgs);
    EXPECT_EQ(done.status, set.status) << doArgs << "\n" << done.out << done.err << "\n---\n" << set.out << set.err;
    EXPECT_EQ(WithoutPosterCheck(Messages(done.out)), Messages(set.out)) << doArgs << "\n"
                                                                         << done.out << "\n---\n"
                                                                         << set.out;
    refused = done.status != 0 && set.status != 0;
    return done.status == 0 || set.status == 0;
  };
  // Round r takes the r-th choice of every control of the windows that has
  // one: windows that set no feature twice share a run. A shared run both
  // sides refuse saves nothing, and each of its windows is then run alone,
  // so that one window's refusal hides no other's choices. True when a run
  // saved.
  const auto play = [&](const Windows& windows) {
    bool saved = false;
    size_t rounds = 0;
    for (const auto& window : windows)
      for (const Choices& control : window.second) rounds = std::max(rounds, control.first + control.on.size());
    for (size_t round = 0; round < rounds; ++round) {
      std::vector<Windows> runs;
      std::vector<std::vector<std::string>> features;
      for (const auto& window : windows) {
        std::vector<std::string> chosen;
        for (const Choices& control : window.second)
          if (control.Has(round)) chosen.push_back(control.feature);
        if (chosen.empty()) continue;
        size_t r = 0;
        while (r < runs.size() && std::any_of(chosen.begin(), chosen.end(), [&](const std::string& feature) {
                 return std::find(features[r].begin(), features[r].end(), feature) != features[r].end();
               }))
          ++r;
        if (r == runs.size()) {
          runs.emplace_back();
          features.emplace_back();
        }
        runs[r].push_back(window);
        features[r].insert(features[r].end(), chosen.begin(), chosen.end());
      }
      for (const Windows& shared : runs) {
        bool refused = false;
        saved = run(shared, round, refused) || saved;
        if (refused && shared.size() > 1)
          for (const auto& window : shared) saved = run({window}, round, refused) || saved;
      }
    }
    return saved;
  };
  // A tab's choices and those of the dialogs its buttons open play in the
  // same rounds, a dialog's after the tab's; the roots are compared after
  // the tab's rounds when they saved (at least once, after the first sheet
  // was opened). A dialog that two buttons open is swept through the
  // first. Skipped: a
  // dialog that another dialog opens (the special pages' paper and cover
  // tray dialogs) is reached only through the dialog below it and the
  // input that one needs first (its own tests: the special pages' rows).
  std::vector<std::string> swept;
  bool compared = false;
  for (const SweptWindow& tab : windows) {
    if (!tab.opener.empty()) continue;
    SCOPED_TRACE(tab.title);
    Windows group = {{&tab, choicesOf(tab)}};
    for (const SweptWindow& dialog : windows) {
      if (dialog.opener.rfind(tab.title + "/", 0) != 0 ||
          std::find(swept.begin(), swept.end(), dialog.title) != swept.end())
        continue;
      // (A tab whose title starts another's, "Paper" before
      // "Paper/Output", leaves that one's dialogs to it.)
      if (std::any_of(windows.begin(), windows.end(), [&](const SweptWindow& other) {
            return other.opener.empty() && other.title.size() > tab.title.size() &&
                   dialog.opener.rfind(other.title + "/", 0) == 0;
          }))
        continue;
      swept.push_back(dialog.title);
      group.emplace_back(&dialog, choicesOf(dialog));
    }
    if (play(group) || !compared) {
      compareRoots();
      compared = true;
    }
  }
}

// One suite per printer and scope, so that ctest runs them side by side.
#define OT_SWEEP(suite, model, scope)          \
  class suite : public PropertiesSweepTest {}; \
  TEST_F(suite, EveryChoiceEndsWhereSetEnds) { Sweep(model, scope); }
OT_SWEEP(PropertiesSweepLaserOffice3200User, "OT LaserOffice 3200", "user")
OT_SWEEP(PropertiesSweepLaserOffice3200Printer, "OT LaserOffice 3200", "printer")
OT_SWEEP(PropertiesSweepMultiOffice4500User, "OT MultiOffice 4500", "user")
OT_SWEEP(PropertiesSweepMultiOffice4500Printer, "OT MultiOffice 4500", "printer")
OT_SWEEP(PropertiesSweepMultiOffice6500User, "OT MultiOffice 6500", "user")
OT_SWEEP(PropertiesSweepMultiOffice6500Printer, "OT MultiOffice 6500", "printer")
OT_SWEEP(PropertiesSweepLaserOffice3200PSUser, "OT LaserOffice 3200 PS", "user")
OT_SWEEP(PropertiesSweepLaserOffice3200PSPrinter, "OT LaserOffice 3200 PS", "printer")
OT_SWEEP(PropertiesSweepLaserOffice3200SiteUser, "OT LaserOffice 3200 Site", "user")
OT_SWEEP(PropertiesSweepLaserOffice3200SitePrinter, "OT LaserOffice 3200 Site", "printer")
#undef OT_SWEEP

}  // namespace
