// The Advanced tree tab through `otprint properties`, run as a user runs
// it: listed with the model's values, and changed as a person changes it,
// ending where `otprint set` ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/otprint/OtprintProgramTest.h"

namespace {

class TreeTabProgramTest : public ottest::OtprintProgramTest {};

constexpr char kTreeDocumentOptions[] = "Advanced/Advanced Document Settings/Document Options/";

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
    ASSERT_EQ(Run("install --model " + name + " --name " + name).status, 0);
    const auto shown = Run("properties --printer " + name);
    ASSERT_EQ(shown.status, 0) << shown.err;
    const std::string expected = std::string("  Tab \"Advanced\"\n") +
                                 "    tree view 1000\n";
    EXPECT_NE(shown.out.find(expected), std::string::npos) << shown.out;
    const std::string tree = std::string("    items:\n      Advanced Document Settings\n        Document Options\n") +
                             "          Copies = 1\n          Resolution = 600 dpi\n          Toner saving = " +
                             model.tonerSave + " [check box \"Replace &bitmap fonts\": off]\n" +
                             "          Toner density = " + model.density + " (disabled)\n" +
                             "          Job type = Normal print [push button \"De&tails\"]\n        Details\n";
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

    const auto json = Run("properties --json --printer " + name);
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

TEST_F(TreeTabProgramTest, ATreeChoiceEndsWhereSetEnds) {
  ASSERT_EQ(Run("install --name Tree").status, 0);
  ASSERT_EQ(Run("install --name Set").status, 0);
  const auto tree = Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions +
                        "Toner saving=On;" + kTreeDocumentOptions + "Resolution=1200 dpi;" + kTreeDocumentOptions +
                        "Copies=12;" + kTreeDocumentOptions + "Toner saving+=on;ok\"");
  ASSERT_EQ(tree.status, 0) << tree.err << tree.out;
  EXPECT_NE(tree.out.find(std::string(kTreeDocumentOptions) + "Resolution = 1200 dpi\n"), std::string::npos) << tree.out;
  EXPECT_NE(tree.out.find("The settings were saved."), std::string::npos) << tree.out;
  const auto set =
      Run("set --printer Set TonerSave=On Resolution=DPI1200 Copies=12 UseTrueTypeFontReplaceBitmapFont=On");
  ASSERT_EQ(set.status, 0) << set.err << set.out;
  const auto treeValues = Run("describe --json --printer Tree");
  const auto setValues = Run("describe --json --printer Set");
  for (const char* feature : {"TonerSave", "Resolution", "Copies", "UseTrueTypeFontReplaceBitmapFont", "Duplex"}) {
    SCOPED_TRACE(feature);
    const std::string line = FeatureLine(treeValues.out, feature);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line, FeatureLine(setValues.out, feature));
  }
  // The tree shows what was saved: the finest resolution took toner
  // saving off again, in both.
  const auto shown = Run("properties --printer Tree");
  EXPECT_NE(shown.out.find("          Copies = 12\n          Resolution = 1200 dpi\n          Toner saving = "
                           "Off [check box \"Replace &bitmap fonts\": on]\n"),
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

  // The extended push button opens the job-type dialog, which a person
  // cancels here: the sheet's OK still saves.
  const auto pushed =
      Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions + "Job type+;cancel;ok\"");
  EXPECT_EQ(pushed.status, 0) << pushed.err << pushed.out;
  EXPECT_NE(pushed.out.find(std::string(kTreeDocumentOptions) + "Job type+: pushed\n  Dialog \""), std::string::npos)
      << pushed.out;
  EXPECT_NE(pushed.out.find("\n    Cancel\nThe settings were saved.\n"), std::string::npos) << pushed.out;

  // An item or value that is not there is refused with the reason.
  const auto missing = Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions + "Nothing=1\"");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no item \"Nothing\""), std::string::npos) << missing.err;
  const auto disabled = Run(std::string("properties --printer Tree --do \"") + kTreeDocumentOptions + "Toner density=2\"");
  EXPECT_EQ(disabled.status, 1);
  EXPECT_NE(disabled.err.find("disabled"), std::string::npos) << disabled.err;
}

}  // namespace

namespace {

TEST_F(TreeTabProgramTest, TheAdvancedTabsOwnButtonsAreListedAndDefaultsResetsTheTree) {
  for (const char* driver : {"OT MultiOffice 4500", "OT LaserOffice 3200", "OT MultiOffice 6500",
                             "OT LaserOffice 3200 PS", "OT LaserOffice 3200 Site"}) {
    SCOPED_TRACE(driver);
    const std::string name = std::string("\"") + driver + "\"";
    ASSERT_EQ(Run("install --model " + name + " --name " + name).status, 0);
    const auto shown = Run("properties --printer " + name);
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
