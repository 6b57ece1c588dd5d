// Saved settings carried in files between the printers of one machine and
// to a second machine, as a user carries them with `otprint settings`: the
// setting comes back whole, and no name, however long or odd, hides another
// saved setting.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "tests/support/Program.h"
#include "tools/otprint/OtprintProgramTest.h"

namespace {

namespace fs = std::filesystem;

class SavedSettingsCarryTest : public ottest::OtprintProgramTest {
 protected:
  std::string File(const std::string& name) const { return (m_host / name).string(); }
  static std::string Q(const std::string& text) { return ottest::ShellQuote(text); }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // describe --json of one printer, without what differs between two roots.
  std::string Described(const std::string& root, const std::string& printer) const {
    const std::string json = Run(root, "describe --printer " + Q(printer) + " --json").out;
    std::string kept;
    size_t start = 0;
    while (start < json.size()) {
      size_t end = json.find('\n', start);
      if (end == std::string::npos) end = json.size();
      const std::string line = json.substr(start, end - start);
      if (line.find("\"hostDirectory\"") == std::string::npos && line.find("\"stamp\"") == std::string::npos)
        kept += line + "\n";
      start = end + 1;
    }
    return kept;
  }
  // The file's text without its name: UTF-16 as the exports write it.
  static std::string WithoutName(std::string bytes) {
    const std::string key = Utf16("Sel Name=");
    const size_t at = bytes.find(key);
    if (at != std::string::npos) bytes.erase(at, bytes.find(Utf16("\r\n"), at) - at);
    return bytes;
  }
  static std::string Utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  }
};

// Each sample printer in two machine roots. A printer whose sheet saves and
// loads settings saves changed settings, exports them, imports them under
// another name here and in the second root, and loads them there: the
// second root then describes what the first does. A printer without those
// dialogs carries its "Previous" setting: both imports export the same file.
TEST_F(SavedSettingsCarryTest, ASavedSettingComesBackWholeOnThisAndAnotherMachine) {
  struct Case {
    const char* model;
    bool sheetSaves;
  } const cases[] = {
      {"OT MultiOffice 4500", true},      {"OT LaserOffice 3200 PS", true},    {"OT LaserOffice 3200", false},
      {"OT MultiOffice 6500", false},     {"OT LaserOffice 3200 Site", false},
  };
  for (const char* root : {"a", "b"}) {
    for (const Case& c : cases) {
      ASSERT_EQ(Run(root, std::string("install --model ") + Q(c.model) + " --name " + Q(c.model)).status, 0) << c.model;
    }
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string printer = " --printer " + Q(c.model) + " ";
    std::string source = "Previous";
    if (c.sheetSaves) {
      ASSERT_EQ(Run("a", "set" + printer + "TonerSave=On Orientation=Landscape").status, 0);
      const ottest::ProgramResult saved = Run("a", "settings" + printer + "save Plain");
      ASSERT_EQ(saved.status, 0) << saved.err;
      source = "Plain";
    }
    const std::string file = File(std::string(c.model) + ".qvm");
    ASSERT_EQ(Run("a", "settings" + printer + "export " + source + " " + Q(file)).status, 0);
    for (const char* root : {"a", "b"}) {
      const ottest::ProgramResult imported = Run(root, "settings" + printer + "import " + Q(file) + " --as Back");
      EXPECT_EQ(imported.status, 0) << root << ": " << imported.out << imported.err;
      EXPECT_EQ(imported.out.find("not taken"), std::string::npos) << imported.out;
      const std::string again = File(std::string(c.model) + "-" + root + ".qvm");
      ASSERT_EQ(Run(root, "settings" + printer + "export Back " + Q(again)).status, 0) << root;
      if (!c.sheetSaves) {
        EXPECT_EQ(WithoutName(Bytes(again)), WithoutName(Bytes(file))) << root;
      }
    }
    if (!c.sheetSaves) continue;
    const ottest::ProgramResult loaded = Run("b", "settings" + printer + "load Back");
    ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    const std::string there = Described("b", c.model);
    EXPECT_NE(there.find("\"TonerSave\""), std::string::npos);
    EXPECT_EQ(there, Described("a", c.model));
  }
}

}  // namespace
