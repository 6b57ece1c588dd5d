// The Advanced tree tab through `otprint properties`, run as a user runs
// it: listed with the model's values, and changed as a person changes it,
// ending where `otprint set` ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

constexpr const char* kSampleDrivers[] = {"OT MultiOffice 4500", "OT LaserOffice 3200", "OT MultiOffice 6500",
                                          "OT LaserOffice 3200 PS", "OT LaserOffice 3200 Site"};

class TreeTabProgramTest : public ottest::OtprintProgramTest {
 protected:
  // Installs the driver as a printer of the driver's name in a machine
  // root of its own (its name in `root`) and lists its sheet. A printer just
  // installed lists the same sheet in every test, so each driver's is listed
  // once per test program.
  ottest::ProgramResult InstalledAndListed(const std::string& driver, std::string* root = nullptr) {
    const std::string name = "\"" + driver + "\"";
    std::string folder = driver;
    std::replace(folder.begin(), folder.end(), ' ', '-');
    EXPECT_EQ(Run(folder, "install --model " + name + " --name " + name).status, 0);
    if (root != nullptr) *root = folder;
    static std::map<std::string, ottest::ProgramResult> listings;
    auto listed = listings.find(driver);
    if (listed == listings.end()) listed = listings.emplace(driver, Run(folder, "properties --printer " + name)).first;
    return listed->second;
  }
};

constexpr char kTreeDocumentOptions[] = "Advanced/Advanced Document Settings/Document Options/";
constexpr char kTreeDetails[] = "Advanced/Advanced Document Settings/Details/";

TEST_F(TreeTabProgramTest, EverySamplePrinterListsItsAdvancedTree) {
  struct Model {
    const char* driver;
    const char* tonerSave;
    const char* density;
  };
  for (const Model& model : {Model{"OT MultiOffice 4500", "Off", "3"}, Model{"OT LaserOffice 3200", "Off", "3"},
                             Model{"OT MultiOffice 6500", "Off", "3"}, Model{"OT LaserOffice 3200 PS", "Off", "3"},
                             Model{"OT LaserOffice 3200 Site", "On", "4"}}) {
    SCOPED_TRACE(model.driver);
    const std::string name = std::string("\"") + model.driver + "\"";
    std::string root;
    const auto shown = InstalledAndListed(model.driver, &root);
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::string expected = std::string("  Tab \"Advanced\"\n") +
                                 "    tree view 1000\n";
    EXPECT_NE(shown.out.find(expected), std::string::npos) << shown.out;
    const std::string tree = std::string("    items:\n      Advanced Document Settings\n        Document Options\n") +
                             "          Copies = 1\n          Resolution = 600 dpi\n          Toner saving = " +
                             model.tonerSave + "\n" +
                             "          Toner density = " + model.density + " (disabled)\n" +
                             "          Job type = Normal print [push button \"De&tails\" (disabled)]\n        Details\n";
    EXPECT_NE(shown.out.find(tree), std::string::npos) << shown.out;
    // Features that no layout of the sheet shows sit below the detail node,
    // those that one shows do not.
    const std::string details = shown.out.substr(shown.out.find("        Details\n"));
    // The layout tab shows the booklet switch where the sheet has that tab.
    const std::string driver = model.driver;
    const bool layoutTab =
        driver == "OT MultiOffice 4500" || driver == "OT MultiOffice 6500" || driver == "OT LaserOffice 3200 PS";
    // A tree shows the names without a caption's key marks.
    EXPECT_EQ(details.find("\n          Booklet printing = Off\n") != std::string::npos, !layoutTab);
    EXPECT_EQ(details.find("\n          Copies = "), std::string::npos);
    EXPECT_EQ(details.find("\n          Paper size = Letter"), std::string::npos);
    // The emphasis print is a setting of the document, kept in its devmode.
    EXPECT_NE(details.find("\n          Emphasis print = None\n"), std::string::npos);

    const auto json = Run(root, "properties --json --printer " + name);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"tree\": [{\"level\": 0, \"name\": \"Advanced Document Settings\", \"value\": \"\", "
                            "\"kind\": \"\", \"enabled\": true, \"warning\": false, \"items\": [{\"level\": 1, "
                            "\"name\": \"Document Options\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"level\": 2, \"name\": \"Toner density\", \"value\": \"" + std::string(model.density) +
                            "\", \"kind\": \"number\", \"enabled\": false"),
              std::string::npos);
  }
}

// The rows below the detail node, each by its name (what stands before its
// value, its kind or its extension), a button's name ending in "(push button)".
std::vector<std::string> DetailRowNames(const std::string& listing) {
  std::vector<std::string> names;
  const std::string marker = "\n        Details\n";
  const size_t details = listing.find(marker);
  if (details == std::string::npos) return names;
  std::istringstream lines(listing.substr(details + marker.size()));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("          ", 0) != 0) break;
    if (line.rfind("           ", 0) == 0) continue;  // deeper than a detail row
    std::string name = line.substr(10);
    const bool button = name.find(" (push button)") != std::string::npos;
    name = name.substr(0, name.find(" ["));
    name = name.substr(0, name.find(" = "));
    for (const char* mark : {" (warning)", " (disabled)", " (push button)"})
      if (name.size() >= std::strlen(mark) && name.compare(name.size() - std::strlen(mark), std::string::npos, mark) == 0)
        name.resize(name.size() - std::strlen(mark));
    names.push_back(button ? name + " (push button)" : name);
  }
  return names;
}

// Below the detail node stand settings a person can read and change: no
// row for a button or a word of a dialog, no derived word of the job
// header, no value a control shows for one of its cases only, no row
// without a name or with its name eaten, none named twice.
TEST_F(TreeTabProgramTest, TheDetailRowsAreSettingsOnly) {
  // Rows that named a dialog's button or word, a derived word or a control's
  // case, with the feature behind each.
  const char* const kNotRows[] = {
      "Output bin word",                 // PJLOutputBin, the header's word for the chosen tray
      "OK",                              // the address and page-list dialogs' OK
      "Save", "Delete",                  // the saved-settings dialogs'
      "Up", "Down", "Import...", "Export...",
      "*.qvm", "Saved settings (%s)", "Saved settings (s)", "Import a saved setting",  // the file dialog's words
      "Stamp names",                     // the stamps' word of the device data
      "Print at",                        // DelayedPrintTime, shown by the delayed print dialog
      "Separator before page (1)",       // kept behind the separators' one line of pages
      "Left", "Margins: left (0.1 mm)",  // the margins dialog's cases
      "Kind", "Horizontal", "Vertical",  // the watermark editor's, which the watermark menu opens
      "Watermark colour", "Watermark position",
      "Output form check", "Output form width", "Output form length",  // the paper choice's own record
  };
  for (const char* driver : kSampleDrivers) {
    SCOPED_TRACE(driver);
    const auto shown = InstalledAndListed(driver);
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::vector<std::string> rows = DetailRowNames(shown.out);
    ASSERT_FALSE(rows.empty()) << shown.out;
    std::set<std::string> seen;
    for (const std::string& row : rows) {
      SCOPED_TRACE(row);
      EXPECT_FALSE(row.empty() || row[0] == ':' || row[0] == ' ');
      EXPECT_EQ(row.find("()"), std::string::npos);
      // Two settings of one name cannot be told apart (buttons that open
      // their own dialogs may share a caption).
      const bool button = row.find(" (push button)") != std::string::npos;
      EXPECT_TRUE(button || seen.insert(row).second) << "named twice";
      for (const char* notRow : kNotRows) EXPECT_NE(row, notRow);
      // A number says its unit in words.
      EXPECT_EQ(row.find("(0.1 mm)"), std::string::npos);
    }
    // A dialog's door stands in the tree only where no tab gives it, and
    // then names the dialog it opens: the watermark editor where no layout
    // tab holds the watermark menu, the saved settings where no tab has
    // their buttons. The custom forms are the paper menu's, on every printer.
    const std::string model = driver;
    const bool watermarkMenu = model != "OT LaserOffice 3200" && model != "OT LaserOffice 3200 Site";
    const bool savedSettingsTab = model != "OT MultiOffice 6500";
    const std::pair<const char*, bool> kDoors[] = {
        {"Watermark: New... (push button)", !watermarkMenu},
        {"Watermark: Edit... (push button)", !watermarkMenu},
        {"Saved settings: Save... (push button)", !savedSettingsTab},
        {"Saved settings: Edit... (push button)", !savedSettingsTab},
        {"Custom forms (push button)", false},
    };
    for (const auto& [door, shown] : kDoors)
      EXPECT_EQ(std::count(rows.begin(), rows.end(), door), shown ? 1 : 0) << door;
    for (const char* bare : {"New (push button)", "Edit (push button)", "Save (push button)"})
      EXPECT_EQ(std::count(rows.begin(), rows.end(), bare), 0) << bare;
    // The names the description writes with a percent sign keep it.
    if (std::string(driver) == "OT MultiOffice 6500") {
      for (const char* percent : {"Watermark density (%)", "Stamp scale (%)"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), percent), rows.end()) << percent;
    }
    // The toner saving stands alone: no check box of the fonts beside it.
    EXPECT_NE(shown.out.find("\n          Toner saving = "), std::string::npos);
    EXPECT_EQ(shown.out.find("Toner saving = Off [check box"), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.find("Toner saving = On [check box"), std::string::npos) << shown.out;
  }
  // A row the tree does not have is refused by its name, and nothing saved.
  const auto refused = Run("OT-MultiOffice-6500", "properties --printer \"OT MultiOffice 6500\" --do \"Advanced/Advanced Document Settings/"
                           "Details/Output bin word=Main tray 2\"");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("no item \"Output bin word\""), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("nothing was saved"), std::string::npos) << refused.err;
}

// Where the tree is a dialog's only door, its row opens that dialog; the
// watermark editor's rows open it as the tab's buttons do, New on a new
// watermark's name and Edit on the current one's (none here).
TEST_F(TreeTabProgramTest, TheTreesDoorsOpenTheirDialogs) {
  struct Door {
    const char* driver;
    const char* row;
    const char* dialog;
    const char* shows;  // a line of the dialog's listing; null: none checked
  };
  const Door kDoors[] = {
      {"OT MultiOffice 6500", "Saved settings: Save...", "Save Setting", nullptr},
      {"OT MultiOffice 6500", "Saved settings: Edit...", "Edit Saved Settings", nullptr},
      {"OT LaserOffice 3200", "Watermark: New...", "Watermark", "      edit 41002 = New watermark [tip: Watermark:]\n"},
      {"OT LaserOffice 3200", "Watermark: Edit...", "Watermark", "      edit 41002 [tip: Watermark:]\n"},
  };
  // One run per printer: each door is pushed and its dialog cancelled.
  for (const char* driver : {"OT MultiOffice 6500", "OT LaserOffice 3200"}) {
    SCOPED_TRACE(driver);
    std::string root;
    ASSERT_EQ(InstalledAndListed(driver, &root).status, 0);
    std::string actions;
    for (const Door& door : kDoors)
      if (std::string(door.driver) == driver) actions += std::string(kTreeDetails) + door.row + ";cancel;";
    const auto pushed = Run(root, "properties --printer \"" + std::string(driver) + "\" --do \"" + actions + "cancel\"");
    EXPECT_EQ(pushed.status, 0) << pushed.err << pushed.out;
    size_t from = 0;
    for (const Door& door : kDoors) {
      if (std::string(door.driver) != driver) continue;
      SCOPED_TRACE(door.row);
      const std::string opened =
          std::string(kTreeDetails) + door.row + ": pushed\n  Dialog \"" + door.dialog + "\":\n";
      from = pushed.out.find(opened, from);
      ASSERT_NE(from, std::string::npos) << pushed.out;
      ++from;
      if (door.shows != nullptr) {
        // The dialog's listing ends where the next dialog's begins.
        const size_t next = pushed.out.find("  Dialog \"", from + opened.size());
        EXPECT_NE(pushed.out.substr(from, next - from).find(door.shows), std::string::npos) << pushed.out;
      }
    }
  }
}

// The output form's record is no row of the tree, yet a saved setting
// made on a custom form of the user's own brings that form's size back,
// through its export and import too.
TEST_F(TreeTabProgramTest, ASavedSettingKeepsTheLocalFormItWasMadeOn) {
  const std::string file = (m_host / "mine.qvm").string();
  for (const std::string& step :
       {std::string("install"), std::string("forms add Mine --size 100x200"), std::string("settings save Mine"),
        "settings export Mine " + file, std::string("forms add Other --size 150x250")}) {
    const auto done = Run(step);
    ASSERT_EQ(done.status, 0) << step << "\n" << done.err << done.out;
  }
  const auto other = Run("describe --json");
  EXPECT_NE(FeatureLine(other.out, "SelectedLocalFormWidth").find("\"user\": \"150000\""), std::string::npos)
      << FeatureLine(other.out, "SelectedLocalFormWidth");
  for (const std::string& step : {"settings import " + file + " --as Again", std::string("settings load Again")}) {
    const auto done = Run(step);
    ASSERT_EQ(done.status, 0) << step << "\n" << done.err << done.out;
  }
  const auto loaded = Run("describe --json");
  EXPECT_NE(FeatureLine(loaded.out, "PaperSize").find("\"user\": \"OTL_1\""), std::string::npos)
      << FeatureLine(loaded.out, "PaperSize");
  for (const auto& [feature, value] : {std::pair{"SelectedLocalFormWidth", "100000"}, {"SelectedLocalFormLength", "200000"}})
    EXPECT_NE(FeatureLine(loaded.out, feature).find(std::string("\"user\": \"") + value + "\""), std::string::npos)
        << FeatureLine(loaded.out, feature);
}

TEST_F(TreeTabProgramTest, ATreeChoiceEndsWhereSetEnds) {
  ASSERT_EQ(Run("install --name Tree").status, 0);
  ASSERT_EQ(Run("install --name Set").status, 0);
  const auto tree = Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions +
                        "Toner saving=On;" + kTreeDocumentOptions + "Resolution=1200 dpi;" + kTreeDocumentOptions +
                        "Copies=12;ok\"");
  ASSERT_EQ(tree.status, 0) << tree.err << tree.out;
  EXPECT_NE(tree.out.find(std::string(kTreeDocumentOptions) + "Resolution = 1200 dpi\n"), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("The settings were saved."), std::string::npos) << tree.out;
  const auto set =
      Run("set --printer Set TonerSave=On Resolution=DPI1200 Copies=12");
  ASSERT_EQ(set.status, 0) << set.err << set.out;
  const auto treeValues = Run("describe --json --printer Tree");
  const auto setValues = Run("describe --json --printer Set");
  for (const char* feature : {"TonerSave", "Resolution", "Copies", "Duplex"}) {
    SCOPED_TRACE(feature);
    const std::string line = FeatureLine(treeValues.out, feature);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line, FeatureLine(setValues.out, feature));
  }
  // The tree shows what was saved: the finest resolution took toner
  // saving off again, in both.
  const auto shown = Run("properties --printer Tree");
  EXPECT_NE(shown.out.find("          Copies = 12\n          Resolution = 1200 dpi\n          Toner saving = Off\n"),
            std::string::npos)
      << shown.out;
}

TEST_F(TreeTabProgramTest, ARefusedChoiceShowsTheItemBackWithTheMessageOfSet) {
  // Without a hard disk, no secure print.
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200\" --name Tree").status, 0);
  const auto tree = Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions +
                        "Job type=Secure print;ok\"");
  // Refused, as by set.
  EXPECT_EQ(tree.status, 1) << tree.err << tree.out;
  EXPECT_NE(tree.out.find(std::string(kTreeDocumentOptions) + "Job type = Secure print: not taken, it reads Normal print\n"),
            std::string::npos)
      << tree.out;
  const auto set = Run("set --printer Tree JobType=SecurePrint");
  EXPECT_EQ(set.status, 1);
  // The same message, word for word.
  const std::string message = "Job type: Secure print cannot be used with the current settings";
  EXPECT_NE(tree.out.find(message), std::string::npos) << tree.out;
  EXPECT_NE(set.out.find(message), std::string::npos) << set.out;

  // An item or value that is not there is refused with the reason.
  const auto missing = Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions + "Nothing=1\"");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no item \"Nothing\""), std::string::npos) << missing.err;
  const auto disabled = Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions + "Toner density=2\"");
  EXPECT_EQ(disabled.status, 1);
  EXPECT_NE(disabled.err.find("disabled"), std::string::npos) << disabled.err;
}

// The job type's Details button beside the tree's job type opens the
// current job type's own dialog, and is greyed where it has none, as the
// Basic tab's Details... button is.
TEST_F(TreeTabProgramTest, TheJobTypeButtonOpensTheCurrentJobTypesDialog) {
  ASSERT_EQ(Run("install --name Jobs").status, 0);
  const std::string push = std::string(kTreeDocumentOptions) + "Job type+";
  const auto normal = Run("properties --printer Jobs --do \"" + push + "\"");
  EXPECT_EQ(normal.status, 1);
  EXPECT_NE(normal.err.find("\"De&tails\": the control is disabled"), std::string::npos) << normal.err;
  // A delayed print's details are its time, not a secure print's passcode.
  // The person cancels the dialog: the sheet's OK still saves.
  const auto delayed = Run("properties --printer Jobs --do \"Job type=Delayed print;" + push + ";cancel;ok\"");
  EXPECT_EQ(delayed.status, 0) << delayed.err << delayed.out;
  EXPECT_NE(delayed.out.find(push + ": pushed\n  Dialog \"Delayed Print\":"), std::string::npos) << delayed.out;
  EXPECT_NE(delayed.out.find("\n    Cancel\nThe settings were saved.\n"), std::string::npos) << delayed.out;
}

}  // namespace

namespace {

TEST_F(TreeTabProgramTest, TheAdvancedTabsOwnButtonsAreListedAndDefaultsResetsTheTree) {
  for (const char* driver : kSampleDrivers) {
    SCOPED_TRACE(driver);
    const auto shown = InstalledAndListed(driver);
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Numbered after the common UI's own controls of the page, below its tree.
    EXPECT_NE(shown.out.find("    push button 1006 (hidden)\n    push button 1007 \"&Versions\"\n"
                             "    push button 1008 \"&Defaults\"\n    push button 1009 \"Help\"\n"),
              std::string::npos)
        << shown.out;
  }
  ASSERT_EQ(Run("install --name Reset").status, 0);
  const auto reset = Run(std::string("properties --printer Reset --do \"") + kTreeDocumentOptions +
                         "Copies=5;Advanced/Defaults;ok\"");
  ASSERT_EQ(reset.status, 0) << reset.err << reset.out;
  EXPECT_NE(reset.out.find("Advanced/Defaults: pushed\nThe settings were saved.\n"), std::string::npos) << reset.out;
  const auto values = Run("describe --json --printer Reset");
  EXPECT_NE(FeatureLine(values.out, "Copies").find("\"user\": \"1\"}"), std::string::npos)
      << FeatureLine(values.out, "Copies");
  // A caption that no button of the page has is refused.
  const auto missing = Run("properties --printer Reset --do \"Advanced/Nothing\"");
  EXPECT_EQ(missing.status, 1);
}

TEST_F(TreeTabProgramTest, TheAdvancedConfigurationTabSwitchesDevmodeEmulation) {
  ASSERT_EQ(Run("install --name Config").status, 0);
  const auto shown = Run("properties --scope printer --printer Config");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("  Tab \"Advanced Configuration\"\n"), std::string::npos) << shown.out;
  // The tree's name carries the printer's name.
  EXPECT_NE(shown.out.find("    items:\n      Config Advanced Configuration\n        Printer Settings\n"
                           "          Devmode emulation = Off\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("        Font Substitution Table\n"), std::string::npos);
  const auto changed = Run("properties --scope printer --printer Config --do \"Advanced Configuration/"
                           "Config Advanced Configuration/Printer Settings/Devmode emulation=On;ok\"");
  ASSERT_EQ(changed.status, 0) << changed.err << changed.out;
  EXPECT_NE(changed.out.find("The settings were saved."), std::string::npos) << changed.out;
  const auto values = Run("describe --json --printer Config");
  EXPECT_NE(FeatureLine(values.out, "DevmodeEmulation").find("\"printerDefault\": \"On\""), std::string::npos)
      << FeatureLine(values.out, "DevmodeEmulation");
}

}  // namespace
