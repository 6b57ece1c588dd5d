// The printer's Installable Options tab and the About dialog through
// `otprint properties`, as a new user meets them: a double-click on an
// equipment row of the list steps it and saves what `otprint set` of that
// option saves; the Versions button shows the About dialog with the
// driver file's version under the PostScript driver.

#include <gtest/gtest.h>

#include <string>

#include "tools/otprint/OtprintProgramTest.h"

namespace {

class PropertiesInstallableOptionsTest : public ottest::OtprintProgramTest {};

TEST_F(PropertiesInstallableOptionsTest, ADoubleClickedRowSavesWhatSetSaves) {
  const std::string clicked = CopyOfInstalled("clicked");
  const std::string set = CopyOfInstalled("set");
  const auto listed = Run(clicked, "properties --scope printer");
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Duplex unit"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("OT MultiOffice 4500"), std::string::npos) << "the product name" << listed.out;

  const auto done = Run(clicked, "properties --scope printer --do \"Installable Options/Installable options=dblclick:#3\"");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
  ASSERT_EQ(Run(set, "set --scope printer DuplexOption=False").status, 0);
  EXPECT_EQ(Settings(clicked), Settings(set));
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

}  // namespace
