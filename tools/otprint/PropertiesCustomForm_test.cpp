// `otprint properties --do` in the custom form dialog of the paper menu and
// on the colour-profile page of the Graphics tab, on the sample MultiOffice
// 6500: a form defined in the dialog becomes the document's paper, and a
// profile file is kept only when it is a usable one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pal/base/machine.h"
#include "tests/support/IccProfileWriter.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

class PropertiesCustomFormTest : public ottest::OtprintProgramTest {
 protected:
  void Install(const std::string& root) { ASSERT_EQ(Run(root, "install --model \"OT MultiOffice 6500\"").status, 0); }
  static std::string Properties(const std::vector<std::string>& actions) {
    std::string args = "properties";
    for (const std::string& action : actions) args += " --do \"" + action + "\"";
    return args;
  }
};

// The user opens the dialog from the paper menu, names and sizes a form of
// their own, saves it and closes with OK: the form is stored and is now the
// paper of the document.
TEST_F(PropertiesCustomFormTest, AFormSavedInTheDialogBecomesThePaper) {
  Install("forms");
  const auto done =
      Run("forms", Properties({"Paper menu...=&Custom forms...", "Millimetres=on", "Form name=Postcard", "Width=100.0",
                               "Length=148.0", "&Share with every user of the printer=off", "Save=click", "ok"}));
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("The settings were saved."), std::string::npos) << done.out;
  EXPECT_EQ(UserValues("forms", {"PaperSize"}), std::vector<std::string>{"OTL_1"});
}

// Choosing the printer's profile for the monitor is refused with the reason
// and the file dialog comes back; the monitor profile chosen then is kept.
TEST_F(PropertiesCustomFormTest, OnlyAUsableProfileIsKeptForTheMonitor) {
  Install("profiles");
  const std::string json = Run("profiles", "describe --json").out;
  const std::string key = "\"hostDirectory\": \"";
  const size_t at = json.find(key);
  ASSERT_NE(at, std::string::npos) << json;
  const std::string folder = json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
  const auto done =
      Run("profiles",
          Properties({"Colour &profiles...=click", "&My own profile files=on", "file:" + folder + "/otprinter.icm",
                      "file:" + folder + "/otmonitor.icm", "7635=click", "ok"}));
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("[File not usable]"), std::string::npos) << done.out;
  const std::vector<std::string> values =
      UserValues("profiles", {"ProFileSettings", "ProfileMonitor", "MonitorICCSetting"});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], "ICCFile");
  EXPECT_EQ(values[1], "FileName");
  EXPECT_NE(values[2].find("otmonitor.icm"), std::string::npos) << values[2];
}

// Stored profiles that can no longer be used are forgotten when the page
// opens, each with the message of its cause naming the file: one deleted
// since it was chosen, and one whose path is longer than the setting holds
// (a path of 146 characters, 276 bytes as the device takes it).
TEST_F(PropertiesCustomFormTest, UnusableStoredProfilesAreClearedWhenThePageOpens) {
  // The machine root of the test itself, where this process finds the files
  // that otprint finds.
  ASSERT_EQ(Run("install --model \"OT MultiOffice 6500\"").status, 0);
  ottest::IccProfileWriter writer;
  writer.deviceClass = "mntr";
  const ottest::IccProfileWriter::Bytes bytes = writer.Build();
  const std::filesystem::path file = pal::MapPath("C:\\Profiles\\Studio monitor.icm");
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  std::string longPath = "C:\\Profiles\\";
  for (int i = 0; i < 130; ++i) longPath += "\xc3\xa9";
  longPath += ".icm";
  const auto set =
      Run("set ProFileSettings=ICCFile ProfileMonitor=FileName ProfileInputImage=FileName "
          "\"MonitorICCSetting=C:\\Profiles\\Studio monitor.icm\" \"InputImageICCSetting=" +
          longPath + "\"");
  ASSERT_EQ(set.status, 0) << set.out << set.err;
  std::filesystem::remove(file);

  const auto done = Run(Properties({"Colour &profiles...=click", "ok"}));
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("[Colour profile missing]\n"
                          "      The colour profile Studio monitor.icm cannot be opened; it is no longer used."),
            std::string::npos)
      << done.out;
  EXPECT_NE(done.out.find("[Colour profile path too long]\n      The path of the colour profile \xc3\xa9\xc3\xa9"),
            std::string::npos)
      << done.out;
  const std::vector<std::string> values = UserValues(
      ".", {"ProFileSettings", "ProfileMonitor", "MonitorICCSetting", "ProfileInputImage", "InputImageICCSetting"});
  const std::vector<std::string> cleared = {"ICCFile", "None", "", "Monitor", ""};
  EXPECT_EQ(values, cleared);
}

}  // namespace
