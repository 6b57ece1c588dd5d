// The printer's Installable Options tab and the About dialog through
// `otprint properties`, as a new user meets them: a double-click on an
// equipment row of the list steps it and saves what `otprint set` of that
// option saves, and the tab's page draws the list's rows; the Versions
// button shows the About dialog with the driver file's version under the
// PostScript driver, and its page the dialog's texts and logo.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pal/kernel32/sysinfo.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesInstallableOptionsTest : public ottest::OtprintProgramTest {
 protected:
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // A print ticket file on the host that sets one of the driver's job
  // features to an option.
  std::string JobTicket(const std::string& name, const std::string& feature, const std::string& option) {
    const std::filesystem::path path = m_host / name;
    std::ofstream(path)
        << "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\"\n"
           "  xmlns:ns0000=\"http://schemas.otdriver.example.com/printing/2005/08/printticket\" version=\"1\">\n"
           "  <psf:Feature name=\"ns0000:"
        << feature << "\"><psf:Option name=\"ns0000:" << option << "\"/></psf:Feature>\n</psf:PrintTicket>\n";
    return path.string();
  }
};

TEST_F(PropertiesInstallableOptionsTest, ADoubleClickedRowSavesWhatSetSaves) {
  const std::string clicked = CopyOfInstalled("clicked");
  const std::string set = CopyOfInstalled("set");
  const std::filesystem::path pages = std::filesystem::path(m_root.Path()) / "pages";
  const auto listed = Run(clicked, "properties --scope printer --html " + pages.string());
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Duplex unit"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("OT MultiOffice 4500"), std::string::npos) << "the product name" << listed.out;
  // The tab's page draws the list with a row per piece of equipment and
  // what of it is installed.
  const std::string tab = ReadFile(pages / "tab-1.html");
  EXPECT_NE(tab.find("data-id=\"6600\""), std::string::npos) << tab;
  for (const char* row : {"<option selected>Paper trays (2 trays)</option>", "<option>Duplex unit (Installed)</option>"})
    EXPECT_NE(tab.find(row), std::string::npos) << row;

  const auto done = Run(clicked, "properties --scope printer --do \"Installable Options/Installable options=dblclick:#3\"");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
  ASSERT_EQ(Run(set, "set --scope printer DuplexOption=False").status, 0);
  EXPECT_EQ(Settings(clicked), Settings(set));
}

// A plain user sees the printer's equipment but cannot change it: the
// list is disabled like the tab's other controls, and a double-click on it
// is refused by the list's name with nothing saved.
TEST_F(PropertiesInstallableOptionsTest, APlainUserCannotStepTheEquipment) {
  // The test's own root, where the plain user is set.
  ASSERT_EQ(Run("install").status, 0);
  const auto before = Run("describe --json").out;
  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  const auto done = Run("properties --scope printer --do \"Installable Options/Installable options=dblclick:#3\"");
  ASSERT_TRUE(pal::SetPlainUserSetting(FALSE));
  EXPECT_EQ(done.status, 1) << done.out << done.err;
  EXPECT_NE(done.err.find("\"Installable options\" is disabled"), std::string::npos) << done.err;
  EXPECT_EQ(done.out.find("The settings were saved."), std::string::npos) << done.out;
  EXPECT_TRUE(Run("describe --json").out == before) << "the settings changed";
}

// The equipment is the printer's: a user's own settings made while the
// duplex unit was installed print 1-sided once it is removed, in what they
// read, what their sheet shows and the job header.
TEST_F(PropertiesInstallableOptionsTest, AUsersSettingsFollowTheEquipmentRemoved) {
  const std::string root = CopyOfInstalled("removed");
  ASSERT_EQ(Run(root, "set Duplex=DuplexLongEdge Copies=2").status, 0);
  ASSERT_NE(Run(root, "header").out.find("DUPLEX=ON"), std::string::npos);
  const auto removed = Run(root, "properties --scope printer --do \"Installable Options/Installable options=dblclick:#3\"");
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  const std::string read = Run(root, "describe --json").out;
  EXPECT_NE(UserValuesIn(read, {"Duplex"}), std::vector<std::string>{"DuplexLongEdge"});
  EXPECT_EQ(UserValuesIn(read, {"Duplex", "Copies"}), (std::vector<std::string>{"None", "2"}));
  EXPECT_NE(Run(root, "header").out.find("DUPLEX=OFF"), std::string::npos);
  EXPECT_NE(Run(root, "properties").out.find("combo box 2011 = 1-sided"), std::string::npos);
  // The job printed from them too.
  const std::filesystem::path text = m_host / "page.txt";
  std::ofstream(text) << "one page\n";
  const std::filesystem::path job = m_host / "job.prn";
  ASSERT_EQ(Run(root, "print -o " + job.string() + " " + text.string()).status, 0);
  EXPECT_NE(ReadFile(job).find("DUPLEX=OFF"), std::string::npos) << "the printed job";
}

// On both cores the duplex unit has two names, the driver's installable
// option and the core's own ("DuplexUnit", which tickets carry), and is one
// piece of equipment the printer keeps once: however the printer's
// administrator removes it (set, the printer sheet's list, a ticket naming
// the core's unit), a user's 2-sided settings read, show and go into the
// job header 1-sided without a word to the user; put back, the user's own
// choice, which the removal never wrote into their settings, is theirs
// again. The core's own name is not a second setting a user could hold.
TEST_F(PropertiesInstallableOptionsTest, TheDuplexUnitIsOneSettingForThePrinterOnBothCores) {
  struct Model {
    const char* driver;
    const char* ticketRemoved;  // the core's options, as tickets name them
    const char* ticketInstalled;
    const char* headerOneSided;
    const char* headerTwoSided;
  };
  const Model models[] = {
      {"OT LaserOffice 3200 PS", "False", "True", "DUPLEXTYPE=SIMPLEX", "DUPLEXTYPE=TUMBLE"},
      {"OT LaserOffice 3200", "NotInstalled", "Installed", "DUPLEX=OFF", "BINDING=SHORTEDGE"},
      {"OT MultiOffice 6500", "NotInstalled", "Installed", "DUPLEX=OFF", "BINDING=SHORTEDGE"},
  };
  const auto ticket = [this](const std::string& name, const std::string& option) {
    return "ticket --apply " + JobTicket(name, "JobDuplexUnit", option);
  };
  const std::string listRow = "properties --scope printer --do \"Installable Options/Installable options=dblclick:#3\"";
  struct Way {
    const char* name;
    std::string remove;
    std::string restore;
  };
  int row = 0;
  for (const Model& model : models) {
    SCOPED_TRACE(model.driver);
    const Way ways[] = {
        {"set", "set --scope printer DuplexOption=False", "set --scope printer DuplexOption=True"},
        {"the printer sheet's list", listRow, listRow},
        {"a ticket naming the core's unit", ticket("removed.xml", model.ticketRemoved) + " --scope printer",
         ticket("installed.xml", model.ticketInstalled) + " --scope printer"},
    };
    const std::string installedRoot = "model-" + std::to_string(row);
    const std::filesystem::path installed = std::filesystem::path(m_root.Path()) / installedRoot;
    ASSERT_EQ(Run(installedRoot, std::string("install --model \"") + model.driver + "\"").status, 0);
    ASSERT_EQ(Run(installedRoot, "set Duplex=DuplexShortEdge Copies=2").status, 0);
    const std::vector<std::string> features = {"DuplexOption", "Duplex", "Copies"};
    ASSERT_EQ(UserValues(installedRoot, features), (std::vector<std::string>{"True", "DuplexShortEdge", "2"}));
    // A user's own ticket does not reach the printer's equipment, nor does
    // set of the core's name.
    const auto refused = Run(installedRoot, ticket("user.xml", model.ticketRemoved));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("\"DuplexOption\" is a property of the printer"), std::string::npos) << refused.err;
    EXPECT_NE(Run(installedRoot, "set --scope printer DuplexUnit=" + std::string(model.ticketRemoved)).status, 0);
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      const std::string root = "way-" + std::to_string(++row);
      std::filesystem::remove_all(std::filesystem::path(m_root.Path()) / root);
      std::filesystem::copy(installed, std::filesystem::path(m_root.Path()) / root,
                            std::filesystem::copy_options::recursive);
      auto changed = Run(root, way.remove);
      ASSERT_EQ(changed.status, 0) << changed.out << changed.err;
      const std::string removed = Run(root, "describe --json").out;
      EXPECT_NE(FeatureLine(removed, "DuplexOption").find("\"printerDefault\": \"False\""), std::string::npos);
      EXPECT_EQ(UserValuesIn(removed, features), (std::vector<std::string>{"False", "None", "2"}));
      EXPECT_NE(Run(root, "header").out.find(model.headerOneSided), std::string::npos);
      const auto sheet = Run(root, "properties");
      EXPECT_NE(sheet.out.find("combo box 2011 = 1-sided"), std::string::npos) << sheet.out;
      EXPECT_EQ(sheet.out.find("answered:"), std::string::npos) << "a message to the user\n" << sheet.out;

      changed = Run(root, way.restore);
      ASSERT_EQ(changed.status, 0) << changed.out << changed.err;
      EXPECT_EQ(UserValues(root, features), (std::vector<std::string>{"True", "DuplexShortEdge", "2"}));
      EXPECT_NE(Run(root, "header").out.find(model.headerTwoSided), std::string::npos);
      EXPECT_NE(Run(root, "properties").out.find("combo box 2011 = 2-sided, flip on short edge"), std::string::npos);
    }
  }
}

// On the PostScript core tray 2 is the driver's "Paper trays" and the
// core's optional tray, one piece of equipment the printer keeps once: a
// user's tray 2 reads and shows automatic selection while the tray is
// removed, without a word, and is theirs again once it is back; the
// user's choice of tray 2 never installs the tray in their own settings,
// and neither the core's name nor a user's ticket of it reaches it.
TEST_F(PropertiesInstallableOptionsTest, ThePostScriptCoresOptionalTrayIsOneForThePrinter) {
  const std::string root = "tray";
  ASSERT_EQ(Run(root, "install --model \"OT LaserOffice 3200 PS\"").status, 0);
  const std::vector<std::string> features = {"TrayComposition", "InputBin"};
  EXPECT_NE(Run(root, "set InputBin=Tray2").status, 0) << "tray 2 while it is not installed";
  ASSERT_EQ(Run(root, "set --scope printer TrayComposition=2Tray").status, 0);
  const auto chosen = Run(root, "set InputBin=Tray2");
  ASSERT_EQ(chosen.status, 0) << chosen.out << chosen.err;
  EXPECT_EQ(chosen.out.find("OptionalTray"), std::string::npos) << chosen.out;
  EXPECT_EQ(UserValues(root, features), (std::vector<std::string>{"2Tray", "Tray2"}));

  const std::string ticket = JobTicket("tray.xml", "JobOptionalTray", "False");
  const auto refused = Run(root, "ticket --apply " + ticket);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("\"TrayComposition\" is a property of the printer"), std::string::npos) << refused.err;
  EXPECT_NE(Run(root, "set OptionalTray=False").status, 0);

  ASSERT_EQ(Run(root, "ticket --scope printer --apply " + ticket).status, 0);
  const std::string removed = Run(root, "describe --json").out;
  EXPECT_NE(FeatureLine(removed, "TrayComposition").find("\"printerDefault\": \"1Tray\""), std::string::npos);
  EXPECT_EQ(UserValuesIn(removed, features), (std::vector<std::string>{"1Tray", "Auto"}));
  const auto sheet = Run(root, "properties");
  EXPECT_NE(sheet.out.find("combo box 2022 = Auto select"), std::string::npos) << sheet.out;
  EXPECT_EQ(sheet.out.find("answered:"), std::string::npos) << "a message to the user\n" << sheet.out;

  ASSERT_EQ(Run(root, "set --scope printer TrayComposition=2Tray").status, 0);
  EXPECT_EQ(UserValues(root, features), (std::vector<std::string>{"2Tray", "Tray2"}));
  EXPECT_NE(Run(root, "properties").out.find("combo box 2022 = Tray 2"), std::string::npos);
}

TEST_F(PropertiesInstallableOptionsTest, VersionsShowsTheAboutDialog) {
  const std::string root = "ps";
  ASSERT_EQ(Run(root, "install --model \"OT LaserOffice 3200 PS\"").status, 0);
  const auto shown = Run(root, "properties --do \"Advanced/Versions\" --do ok");
  ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
  EXPECT_NE(shown.out.find("OT LaserOffice 3200 PS"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Version 6.9.4.1"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("Driver configuration file 6.9.4.1"), std::string::npos) << shown.out;
}

// The About dialog's page of a product build: the model, the version line
// with the build's note, the comment with its "&" shown once, the legal
// text and the logo.
TEST_F(PropertiesInstallableOptionsTest, TheAboutDialogsPageShowsItsTextsAndLogo) {
  const std::string root = "a3";
  ASSERT_EQ(Run(root, "install --model \"OT MultiOffice 6500\"").status, 0);
  const std::filesystem::path pages = std::filesystem::path(m_root.Path()) / "pages";
  const auto shown = Run(root, "properties --do \"Advanced/Versions\" --do ok --html " + pages.string());
  ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
  const std::string page = ReadFile(pages / "dialog-1.html");
  for (const char* text : {">OT MultiOffice 6500<", "Version 6.9.4.1", "for Windows (product build)",
                           "Built for: Sales &amp; Service edition<", "Copyright (C) OT Office.",
                           "<img class=\"picture\" alt=\"bitmaps 24290\""})
    EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
}

}  // namespace
