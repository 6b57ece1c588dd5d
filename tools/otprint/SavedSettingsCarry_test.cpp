// Saved settings carried in files between the printers of one machine and
// to a second machine, as a user carries them with `otprint settings`: the
// setting comes back whole, and no name, however long or odd, hides another
// saved setting.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include <winspool.h>
#include "pf/common/CurrentUserRegAccess.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/PrinterUserKey.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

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
  static std::string Hex(const std::string& utf8) { return Otpf::WideToUtf8(Otpf::WideToHex(Otpf::Utf8ToWide(utf8))); }
  // The sample printer's "Favorite" key, of this test's own root.
  static WString FavoriteKey() {
    HANDLE printer = nullptr;
    WString name = W("OT MultiOffice 4500");
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return {};
    WString path = Otpf::GetFavoriteKeyPathForPrinter(printer);
    ClosePrinter(printer);
    return path;
  }
  // The names `settings list --json` gives, in its order.
  std::vector<std::string> Listed() const {
    const std::string json = Run("settings list --json").out;
    std::vector<std::string> names;
    const std::string key = "{\"name\": \"";
    for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
      const size_t start = at + key.size();
      names.push_back(json.substr(start, json.find("\", \"comment\"", start) - start));
    }
    return names;
  }
  // The root `root` with the five sample printers, each named as its
  // driver: installed once per test program, then copied.
  ::testing::AssertionResult EverySample(const std::string& root) const {
    std::vector<std::string> installs;
    for (const char* model : {"OT MultiOffice 4500", "OT LaserOffice 3200", "OT MultiOffice 6500",
                              "OT LaserOffice 3200 PS", "OT LaserOffice 3200 Site"})
      installs.push_back(std::string("install --model ") + Q(model) + " --name " + Q(model));
    return Prepared(root, installs);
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
// second root then describes what the first does. The MultiOffice 6500
// saves from its Advanced tree, which has no list to load from: what it
// saved is listed and shown, and loading is refused. A printer without those dialogs carries its
// "Previous" setting: both imports export the same file.
TEST_F(SavedSettingsCarryTest, ASavedSettingComesBackWholeOnThisAndAnotherMachine) {
  struct Case {
    const char* model;
    bool sheetSaves;
    bool sheetLoads;
  } const cases[] = {
      {"OT MultiOffice 4500", true, true},      {"OT LaserOffice 3200 PS", true, true},
      {"OT LaserOffice 3200", false, false},    {"OT MultiOffice 6500", true, false},
      {"OT LaserOffice 3200 Site", false, false},
  };
  for (const char* root : {"a", "b"}) ASSERT_TRUE(EverySample(root));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string printer = " --printer " + Q(c.model) + " ";
    std::string source = "Previous";
    if (!c.sheetSaves) {
      // Nothing to press: said so, and nothing stored.
      const ottest::ProgramResult refused = Run("a", "settings" + printer + "save Plain");
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("have no Save or Load of saved settings"), std::string::npos) << refused.err;
      EXPECT_EQ(Run("a", "settings" + printer + "show Plain").status, 1);
    }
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
    if (c.sheetSaves && !c.sheetLoads) {
      // What was saved is listed and holds the changed settings; loading
      // is refused, and the settings stay as they are.
      EXPECT_NE(Run("a", "settings" + printer + "list").out.find("\"Plain\"  yours"), std::string::npos);
      const ottest::ProgramResult shown = Run("b", "settings" + printer + "show Back");
      EXPECT_NE(shown.out.find("*Toner saving : On"), std::string::npos) << shown.out;
      const std::string before = Described("b", c.model);
      const ottest::ProgramResult refused = Run("b", "settings" + printer + "load Back");
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("have no list to load one from"), std::string::npos) << refused.err;
      EXPECT_EQ(Described("b", c.model), before);
    }
    if (!c.sheetLoads) continue;
    const ottest::ProgramResult loaded = Run("b", "settings" + printer + "load Back");
    ASSERT_EQ(loaded.status, 0) << loaded.out << loaded.err;
    const std::string there = Described("b", c.model);
    EXPECT_NE(there.find("\"TonerSave\""), std::string::npos);
    EXPECT_EQ(there, Described("a", c.model));
  }
}

// Names come in by the file and by --as: each is kept only when its key
// can hold it (63 UTF-16 units, whatever the script, and no control
// character), and no name, kept or refused, hides another saved setting.
TEST_F(SavedSettingsCarryTest, NoNameHidesAnotherSavedSetting) {
  ASSERT_EQ(Run("install").status, 0);
  const std::string booklet = File("booklet.qvm");
  ASSERT_EQ(Run("settings export \"2-sided booklet\" " + Q(booklet)).status, 0);
  ASSERT_EQ(Run("settings import " + Q(booklet) + " --as First").status, 0);
  const auto repeat = [](const std::string& unit, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += unit;
    return text;
  };
  // A file of the booklet's whose own name is `name`.
  const auto named = [&](const std::string& name) {
    std::string text;
    const std::string bytes = Bytes(booklet);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      if (i >= 2) text += bytes[i];  // the file is ASCII in UTF-16
    const size_t at = text.find("Sel Name=") + 9;
    text.replace(at, text.find("\r\n", at) - at, Hex(name));
    const std::string path = File("named.qvm");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  };
  struct Case {
    const char* what;
    std::string name;
    bool kept;
  } const cases[] = {
      {"63 ideographs", repeat("\xE6\x97\xA5", 63), true},
      {"63 Cyrillic letters", repeat("\xD0\xB6", 63), true},
      {"64 Cyrillic letters", repeat("\xD0\xB6", 64), false},
      {"40 emoji, 80 UTF-16 units", repeat("\xF0\x9F\x98\x80", 40), false},
      {"300 letters", repeat("x", 300), false},
      {"an escape", "a\x1b[2Jb", false},
      {"a bell", "bell\x07", false},
      {"a line break", "two\r\nlines", false},
      {"a C1 control", "c1\xC2\x85", false},
  };
  std::vector<std::string> kept = {"First"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool byFile : {false, true}) {
      if (c.kept && byFile) continue;  // a kept name is taken once
      const ottest::ProgramResult run =
          byFile ? Run("settings import " + Q(named(c.name))) : Run("settings import " + Q(booklet) + " --as " + Q(c.name));
      EXPECT_EQ(run.status, c.kept ? 0 : 1) << run.err;
      if (!c.kept) {
        EXPECT_NE(run.err.find("cannot be kept"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find_first_of("\x07\x1b"), std::string::npos) << "shown escaped";
      }
    }
    if (c.kept) kept.push_back(c.name);
  }
  // The watermark's name is checked alike, and the sheet's refusal of a
  // typed name shows it escaped.
  EXPECT_EQ(Run("watermark save " + Q("W\x1bx")).status, 1);
  EXPECT_EQ(Run("watermark save " + Q(repeat("\xD0\xB6", 64))).status, 1);
  const ottest::ProgramResult played = Run("properties --do tab:Paper/Output --do " + Q("Saved settings=a\x1b[2Jb"));
  EXPECT_NE(played.status, 0);
  EXPECT_EQ(played.err.find('\x1b'), std::string::npos) << played.err;
  EXPECT_NE(played.err.find("a\\x1b[2Jb"), std::string::npos) << played.err;
  ASSERT_EQ(Run("settings import " + Q(booklet) + " --as Last").status, 0);
  kept.push_back("Last");
  std::vector<std::string> expected = {"Previous", "2-sided booklet"};
  expected.insert(expected.end(), kept.begin(), kept.end());
  EXPECT_EQ(Listed(), expected);

  // A key past Windows' limit that an older registry kept is told about
  // and hides nothing.
  ASSERT_TRUE(ottest::PlantUserKey(FavoriteKey() + W("\\") + Otpf::WideToHex(WString(80, u'q'))));
  const ottest::ProgramResult list = Run("settings list");
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.err.find("1 saved setting of this printer cannot be read"), std::string::npos) << list.err;
  EXPECT_EQ(Listed(), expected);
}

// A file cut or changed by hand is refused whole; so is an import past the
// save dialog's limit, which leaves every saved setting as it was.
TEST_F(SavedSettingsCarryTest, CutFilesAndAFullListAreRefused) {
  ASSERT_EQ(Run("install").status, 0);
  ASSERT_EQ(Run("set TonerSave=On").status, 0);
  ASSERT_EQ(Run("settings save Plain").status, 0);
  const std::string plain = File("plain.qvm");
  ASSERT_EQ(Run("settings export Plain " + Q(plain)).status, 0);
  std::string text;
  const std::string bytes = Bytes(plain);
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  const size_t font = text.find("[wmLogfont]\r\nKeyword=") + 21;
  ASSERT_NE(font, std::string::npos + 21);
  const size_t fontEnd = text.find("\r\n", font);
  const size_t name = text.find("Sel Name=") + 9;
  struct Case {
    const char* what;
    std::string file;
    const char* reason;
  } const cases[] = {
      {"cut in the last value", text.substr(0, font + 100), "the value is cut"},
      {"an odd digit", text.substr(0, fontEnd - 1) + text.substr(fontEnd), "odd number"},
      {"a name cut mid-way", text.substr(0, name + 7) + text.substr(text.find("\r\n", name)), "hexadecimal form"},
      {"a letter in the name", text.substr(0, name) + "00g0" + text.substr(name + 4), "hexadecimal form"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = File("cut.qvm");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
    const ottest::ProgramResult run = Run("settings import " + Q(path) + " --as Cut");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE((run.out + run.err).find(c.reason), std::string::npos) << run.out << run.err;
  }
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Previous", "2-sided booklet", "Plain"}));

  // The list holds as many of the user's settings as the save dialog lets
  // him make (20 here, stored as the dialog stores them).
  const WString favorites = FavoriteKey();
  ASSERT_FALSE(favorites.empty());
  std::vector<std::string> expected = {"Previous", "2-sided booklet", "Plain"};
  for (int i = 2; i <= 20; ++i) {
    const std::string own = "Mine " + std::to_string(i);
    Otpf::CCurrentUserRegAccess entry(favorites + W("\\") + Otpf::WideToHex(Otpf::Utf8ToWide(own)));
    ASSERT_TRUE(entry.SetString(W("Comment"), W("")));
    ASSERT_TRUE(entry.SetString(W("Order"), Otpf::Utf8ToWide(std::to_string(i + 1))));
    expected.push_back(own);
  }
  const ottest::ProgramResult full = Run("settings import " + Q(plain) + " --as Extra");
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("full (20 of yours)"), std::string::npos) << full.err;
  EXPECT_EQ(Listed(), expected);
}

// The details of a saved setting read as the sheet shows them: every tab
// by its title, lengths under the unit they are shown in, and the header
// and footer font by its face, never as the bytes of its record. (The
// sample shows lengths in inches.)
TEST_F(SavedSettingsCarryTest, TheDetailsNameEveryTabAndShowLengthsAndFontsAsTheSheetDoes) {
  ASSERT_EQ(Run("install").status, 0);
  ASSERT_EQ(Run("set TonerSave=On").status, 0);
  ASSERT_EQ(Run("settings save Plain").status, 0);
  const ottest::ProgramResult shown = Run("settings show Plain");
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::istringstream lines(shown.out);
  bool margins = false;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line == "+ " || line == "- ") << "a tab without its title";
    EXPECT_EQ(line.find("0000000000"), std::string::npos) << line;
    // The margins show in the user's unit, inches here, not in the tenths
    // of a millimetre they are kept in.
    if (line.rfind("      Left : ", 0) != 0) continue;
    margins = true;
    EXPECT_EQ(line, "      Left : 0.17");
  }
  EXPECT_TRUE(margins) << shown.out;
  // So does the custom paper size (A4's, kept in tenths of a millimetre).
  EXPECT_NE(shown.out.find("\n      Custom width : 8.27\n      Custom length : 11.69\n"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("\n+ Paper/Output\n"), std::string::npos) << shown.out;
  // A menu without a title of its own goes by the button that opens it.
  EXPECT_NE(shown.out.find("\n  + Paper\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\n  + Paper menu\n"), std::string::npos) << shown.out;
  // The details of a job type show under its job type only: a normal
  // print has none, a secure print its user ID.
  EXPECT_EQ(shown.out.find("User ID"), std::string::npos) << shown.out;
  ASSERT_EQ(Run("set SecurePrintUserID=me SecurePrintPasscode=1234 JobType=SecurePrint").status, 0);
  ASSERT_EQ(Run("settings save Secure").status, 0);
  const std::string secure = Run("settings show Secure").out;
  EXPECT_NE(secure.find("      *Job type : Secure print\n    - Secure Print\n        *User ID : me\n"),
            std::string::npos)
      << secure;
}

// No branch of any sample's details is a line without a title, at any
// depth: a tab, a group, and a menu or dialog that a button opens.
TEST_F(SavedSettingsCarryTest, EveryBranchOfEverySamplesDetailsHasItsTitle) {
  ASSERT_TRUE(EverySample("samples"));
  for (const char* model : {"OT MultiOffice 4500", "OT LaserOffice 3200", "OT MultiOffice 6500",
                            "OT LaserOffice 3200 PS", "OT LaserOffice 3200 Site"}) {
    SCOPED_TRACE(model);
    const ottest::ProgramResult shown = Run("samples", "settings --printer " + Q(model) + " show Previous");
    ASSERT_EQ(shown.status, 0) << shown.err;
    std::istringstream lines(shown.out);
    size_t branches = 0;
    for (std::string line; std::getline(lines, line);) {
      const size_t text = line.find_first_not_of(' ');
      EXPECT_NE(text, std::string::npos) << "a line without a text:\n" << shown.out;
      if (text == std::string::npos) continue;
      if (line.compare(text, 2, "+ ") != 0 && line.compare(text, 2, "- ") != 0) continue;
      ++branches;
      EXPECT_GT(line.size(), text + 2) << "a branch without its title:\n" << shown.out;
    }
    EXPECT_GT(branches, 5u) << shown.out;
  }
}

}  // namespace
