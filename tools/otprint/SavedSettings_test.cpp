// `otprint settings` run as a user runs it: the saved settings of the
// sample MultiOffice 4500, carried in files to the LaserOffice 3200 and to
// the site's customised build of it, which refuse them.

#include "tools/otprint/SavedSettings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pf/common/TextHelpers.h"
#include "tests/support/Program.h"
#include "tools/otprint/OtprintProgramTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Drives the installed program through its command line and judges it by exit status, the text on
// its two output streams and the bytes of the files it writes. The fixture installs a printer
// before each test, so a test starts with the driver's predefined settings, among them the one
// named here. Setting files come either from an export or from a text built by the fixture, and go
// back in through import. Tests that need further printers install them and pick one with
// --printer. Within a test the order counts, since later commands work on what earlier ones
// stored.
constexpr char kBuiltIn[] = "2-sided booklet";

class SavedSettingsCommandTest : public ottest::OtprintProgramTest {
 protected:
  // A skip in the base's SetUp only returns from that function, so it has to be asked for again
  // before anything is installed. A failed install is fatal here, which keeps the test body from
  // running without a printer.
  void SetUp() override {
    ottest::OtprintProgramTest::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(Run("install").status, 0);
  }
  std::string File(const std::string& name) const { return (m_host / name).string(); }
  static std::string Q(const std::string& text) { return ottest::ShellQuote(text); }
  // A file that cannot be opened reads as an empty text, so two missing files would compare equal.
  // The callers therefore first assert that the export succeeded.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Binary mode keeps the "\r\n" line ends as given, and an earlier file of the same path is
  // replaced.
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  // The digits are made from the wide text and not from the UTF-8 bytes; the result is plain ASCII
  // whatever the name holds.
  static std::string Hex(const std::string& utf8) {
    return Otpf::WideToUtf8(Otpf::WideToHex(Otpf::Utf8ToWide(utf8)));
  }
  // A file of the sample printer in the ANSI form of older exports.
  static std::string AnsiFile(const std::string& name, const std::string& sections) {
    return "[Header]\r\nModel Name=OT MultiOffice 4500\r\nDRVVersion=1\r\nLang=1033\r\nSel Name=" + Hex(name) +
           "\r\n[Sel Comment]\r\nString1=" + Hex("first") + "\r\nString2=" + Hex("second") + "\r\nString3=" +
           Hex("third") + "\r\n" + sections;
  }
};

TEST_F(SavedSettingsCommandTest, ExportImportListAndRemoveAsANewUserDoes) {
  ottest::ProgramResult list = Run("settings list");
  ASSERT_EQ(list.status, 0) << list.err;
  // Position 0 is asked for, not mere presence: "Previous" must open the list.
  EXPECT_EQ(list.out.find("\"Previous\"  predefined"), 0u) << list.out;
  EXPECT_NE(list.out.find("\"2-sided booklet\"  predefined  Booklet layout"), std::string::npos) << list.out;

  const std::string b = File("b.qvm");
  ottest::ProgramResult run = Run(std::string("settings export ") + Q(kBuiltIn) + " " + Q(b));
  ASSERT_EQ(run.status, 0) << run.err;
  struct stat st {};
  ASSERT_EQ(::stat(b.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Byte for byte the golden export of the driver's saved setting.
  const fs::path golden = fs::path(std::getenv("OT_SOURCE_DIR")) / "testdata/settings/2-sided-booklet.qvm";
  // Only a value starting with '1' rewrites the golden file. The comparison after it then reads a
  // fresh copy of the same export, so it tells nothing in such a run.
  const char* rewrite = std::getenv("OT_GOLDEN_REWRITE");
  if (rewrite != nullptr && *rewrite == '1') fs::copy_file(b, golden, fs::copy_options::overwrite_existing);
  EXPECT_EQ(Bytes(b), Bytes(golden.string()));

  run = Run("settings import " + Q(b));
  EXPECT_NE(run.status, 0) << "the name is the driver's";
  EXPECT_NE(run.err.find("already used"), std::string::npos) << run.err;
  // The same file is taken once --as gives it a free name, which shows that the name alone stood
  // in the way.
  run = Run("settings import " + Q(b) + " --as \"B 2\"");
  ASSERT_EQ(run.status, 0) << run.err;
  list = Run("settings list --json");
  EXPECT_NE(list.out.find("{\"name\": \"B 2\", \"comment\": \"Booklet layout, 2-sided on the long edge, saving toner\", "
                          "\"kind\": \"yours\"}"),
            std::string::npos)
      << list.out;

  // Exported again, only the name differs, and the 2-sided printing that
  // is this model's default: a saved setting of yours keeps what differs
  // from the defaults.
  const std::string b2 = File("b2.qvm");
  ASSERT_EQ(Run("settings export \"B 2\" " + Q(b2)).status, 0);
  // Widens ASCII to little-endian UTF-16 by putting a zero byte behind each character: "B 2"
  // becomes 6 bytes. That is enough here, as section names, keywords and hexadecimal names are all
  // ASCII.
  const auto utf16 = [](const std::string& text) {
    std::string out;
    // The braces make a string of the two characters listed; parentheses would select the
    // constructor that takes a count and a character.
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  std::string expected = Bytes(b);
  // Position and length are both counted in bytes of the widened text, so the whole old name goes
  // although the new one is shorter.
  expected.replace(expected.find(utf16(Hex(kBuiltIn))), utf16(Hex(kBuiltIn)).size(), utf16(Hex("B 2")));
  const std::string duplex = utf16("[Duplex]\r\nKeyword=DuplexLongEdge\r\n");
  // Checked first because erasing at npos would throw instead of failing with a readable message.
  ASSERT_NE(expected.find(duplex), std::string::npos);
  expected.erase(expected.find(duplex), duplex.size());
  EXPECT_EQ(Bytes(b2), expected);

  // The details of the copy read as the driver's setting's: the same
  // labels; only the 2-sided printing, the model's default, is no longer
  // a value of the copy's own.
  ottest::ProgramResult shown = Run(std::string("settings show ") + Q(kBuiltIn));
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("- "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("*Toner saving : On"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("*2-sided printing : "), std::string::npos) << shown.out;
  ottest::ProgramResult copy = Run("settings show \"B 2\"");
  ASSERT_EQ(copy.status, 0) << copy.err;
  EXPECT_NE(copy.out.find("*Toner saving : On"), std::string::npos) << copy.out;
  // Drops the stars and turns each "- " or "+ " into two spaces, so "- *Toner saving" and "  Toner
  // saving" come out alike. The replacement is as long as the sign, which keeps the indentation,
  // and no longer matches it, which lets the search move on.
  const auto unmarked = [](std::string text) {
    std::erase(text, '*');
    for (const char* sign : {"- ", "+ "})
      for (size_t at = text.find(sign); at != std::string::npos; at = text.find(sign, at)) text.replace(at, 2, "  ");
    return text;
  };
  EXPECT_EQ(unmarked(copy.out), unmarked(shown.out));

  run = Run("settings remove \"B 2\"");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Run("settings list").out.find("B 2"), std::string::npos);
  run = Run(std::string("settings remove ") + Q(kBuiltIn));
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("cannot be removed"), std::string::npos) << run.err;
}

TEST_F(SavedSettingsCommandTest, ANonLatinNameAndAThreeLineCommentSurviveTheRoundTrip) {
  const std::string name = "B\xC3\xBCro \xE6\x97\xA5\xE6\x9C\xAC";
  const std::string old = File("old.qvm");
  WriteText(old, AnsiFile(name, "[TonerSave]\r\nKeyword=On\r\n"));
  ottest::ProgramResult run = Run("settings import " + Q(old));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string again = File("again.qvm");
  ASSERT_EQ(Run("settings export " + Q(name) + " " + Q(again)).status, 0);
  // Without the removal the second import would be refused, as the name would still be in use.
  ASSERT_EQ(Run("settings remove " + Q(name)).status, 0);
  run = Run("settings import " + Q(again));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string list = Run("settings list --json").out;
  // The three comment strings come back as one text joined by line breaks, which the JSON shows as
  // escapes, while the name's non-ASCII characters stand unescaped.
  EXPECT_NE(list.find("{\"name\": \"" + name + "\", \"comment\": \"first\\r\\nsecond\\r\\nthird\", \"kind\": \"yours\"}"),
            std::string::npos)
      << list;
}

// A file is refused whole, with the file and the key named, by a printer of
// another driver or of another customisation.
TEST_F(SavedSettingsCommandTest, FilesOfAnotherDriverOrCustomisationAreRefused) {
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200\" --name LP").status, 0);
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 Site\" --name Site").status, 0);
  const std::string b = File("b.qvm");
  ASSERT_EQ(Run(std::string("settings export ") + Q(kBuiltIn) + " " + Q(b)).status, 0);
  const std::string upper = File("upper.qvm");
  // The position found in one built text serves for the other, as both calls give the same text.
  // The 14 characters are "OT MultiOffice"; " 4500" stays, so the model name differs in case alone
  // and must still be refused.
  WriteText(upper, AnsiFile("x", "").replace(AnsiFile("x", "").find("OT MultiOffice"), 14, "OT MULTIOFFICE"));
  const std::string site = File("site.qvm");
  ASSERT_EQ(Run("settings --printer Site export Previous " + Q(site)).status, 0);
  // Customisation is tried in both directions: the standard file on the site's printer and the
  // site's file on the standard one.
  struct Case {
    const char* printer;
    std::string file;
    const char* key;
  } const cases[] = {
      {"LP", b, "\"Model Name\""},
      {"OT MultiOffice 4500", upper, "\"Model Name\""},
      {"Site", b, "\"CustomizeID\""},
      {"OT MultiOffice 4500", site, "\"CustomizeID\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + c.file);
    // The new name rules out a clash with an existing setting as the reason for the refusal.
    const ottest::ProgramResult run =
        Run("settings --printer " + Q(c.printer) + " import " + Q(c.file) + " --as Other");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.key), std::string::npos) << run.err;
  }
  // The site's own file goes back into the site's printer.
  EXPECT_EQ(Run("settings --printer Site import " + Q(site) + " --as Mine").status, 0);
}

TEST_F(SavedSettingsCommandTest, ValuesASavedSettingCannotHoldAreTakenOnlyWhenAccepted) {
  const std::string file = File("foreign.qvm");
  // Only the toner saving is expected to survive; the other three sections must each be reported,
  // "Sideways" being a value and not a feature that is turned down.
  WriteText(file, AnsiFile("Foreign", "[SecurePrintPasscode]\r\nKeyword=1234\r\n[SpecifyURL]\r\nKeyword=x\r\n"
                                      "[TonerSave]\r\nKeyword=On\r\n[Duplex]\r\nKeyword=Sideways\r\n"));
  ottest::ProgramResult run = Run("settings import " + Q(file));
  EXPECT_EQ(run.status, 1);
  // The report is looked for on standard output, unlike the error texts of the other tests.
  for (const char* named : {"\"SecurePrintPasscode\"", "\"SpecifyURL\"", "\"Duplex\""})
    EXPECT_NE(run.out.find(std::string("not taken: ") + named), std::string::npos) << run.out;
  EXPECT_EQ(Run("settings list").out.find("Foreign"), std::string::npos) << "nothing imported";

  run = Run("settings import " + Q(file) + " --answer yes");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string exported = File("taken.qvm");
  ASSERT_EQ(Run("settings export Foreign " + Q(exported)).status, 0);
  const std::string bytes = Bytes(exported);
  const auto utf16 = [](const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  // Finding the kept section proves that the widened search fits the file's encoding; without it
  // the searches for absent texts below could pass for the wrong reason.
  EXPECT_NE(bytes.find(utf16("[TonerSave]")), std::string::npos);
  for (const char* gone : {"[SecurePrintPasscode]", "[SpecifyURL]", "[Duplex]", "1234"})
    EXPECT_EQ(bytes.find(utf16(gone)), std::string::npos) << gone;
}

// Status 2 stands for a command line that is itself wrong, 1 for a well-formed command that cannot
// be carried out, such as one naming an unknown setting or a missing file.
TEST_F(SavedSettingsCommandTest, WordsAndOptionsAreChecked) {
  struct Case {
    const char* args;
    int status;
  } const cases[] = {
      {"settings", 2},
      {"settings show", 2},
      {"settings export OnlyAName", 2},
      {"settings list --as X", 2},
      {"settings import f --answer maybe", 2},
      {"settings export Nobody out.qvm", 1},
      {"settings import missing.qvm", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.args).status, c.status) << c.args;
}

}  // namespace
