// Runs the otprint program as a user would, on a machine root of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pal/base/machine.h"
#include "pf/description/DxdTestSupport.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "pal/kernel32/sysinfo.h"
#include "pf/devmode/UiDevMode.h"

namespace {

namespace fs = std::filesystem;

class OtprintTest : public ottest::MachineRootTest {
 protected:
  OtprintTest() : m_host(fs::path(m_root.Path()) / "host") { fs::create_directories(m_host); }

  // Runs otprint with the arguments (already quoted) on the test's root.
  ottest::ProgramResult Run(const std::string& args) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/otprint " + args + " --root " +
                                  ottest::ShellQuote(m_root.Path()),
                              (m_host / "stderr.txt").string());
  }

  // A copy of the sample family's package that the test may change.
  fs::path CopyPackage() const {
    const fs::path copy = m_host / "package";
    fs::copy(ottest::SampleFamilyFolder(), copy, fs::copy_options::recursive);
    return copy;
  }

  fs::path m_host;
};

// A description that nests deeper than a description may: describe says so
// and fails, and leaves no cache behind, so the next run says the same.
TEST_F(OtprintTest, ADescriptionNestedTooDeepFailsEveryTimeWithoutACache) {
  const fs::path package = CopyPackage();
  std::ofstream(package / "otfonts.dxds", std::ios::app) << dxdtest::NestedHierarchy(200000);
  const auto installed = Run("install --driver " + ottest::ShellQuote(package.string()));
  ASSERT_EQ(installed.status, 0) << installed.err;
  for (int run = 0; run < 2; ++run) {
    const auto described = Run("describe");
    EXPECT_EQ(described.status, 1);
    EXPECT_NE(described.err.find("deeper than 256 levels"), std::string::npos) << described.err;
    EXPECT_EQ(described.out, "");
    for (const WString& folder : {pal::DriverDirectory(), pal::TempDirectory()}) {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(pal::MapPath(folder.c_str()), ec))
        EXPECT_NE(entry.path().extension(), ".dxdc") << entry.path();
    }
  }
}

// What a newcomer meets first: help on standard output, a wrong command
// line answered with the usage on standard error.
TEST_F(OtprintTest, HelpAndUsage) {
  const std::string otprint = ottest::BinaryDir() + "/bin/otprint";
  const std::string err = (m_host / "stderr.txt").string();
  for (const char* help : {" --help", " help", " -h", " install --help", " describe --help", " describe --json -h"}) {
    const auto shown = ottest::RunProgram(otprint + help, err);
    EXPECT_EQ(shown.status, 0) << help;
    EXPECT_NE(shown.out.find("usage: otprint install"), std::string::npos) << help;
    EXPECT_NE(shown.out.find(".local/share/otdriver/root"), std::string::npos) << help;
    EXPECT_EQ(shown.err, "") << help;
  }
  for (const char* wrong : {"", " print", " describe --printer", " install --colour", " help me"}) {
    const auto refused = ottest::RunProgram(otprint + wrong, err);
    EXPECT_EQ(refused.status, 2) << wrong;
    EXPECT_EQ(refused.out, "") << wrong;
    EXPECT_NE(refused.err.find("usage: otprint install"), std::string::npos) << wrong;
  }
}

// The machine root: the user's own by default (never one under /tmp), made by
// install only; one that does not exist or is a file is refused.
TEST_F(OtprintTest, TheMachineRoot) {
  const std::string otprint = ottest::BinaryDir() + "/bin/otprint";
  const std::string err = (m_host / "stderr.txt").string();
  const std::string data = (m_host / "data").string();
  const std::string env = "env -u OT_SYSROOT XDG_DATA_HOME=" + ottest::ShellQuote(data) + " ";
  const auto missing = ottest::RunProgram(env + otprint + " describe", err);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("there is no machine root at " + data + "/otdriver/root"), std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(data));
  const auto installed = ottest::RunProgram(env + otprint + " install", err);
  ASSERT_EQ(installed.status, 0) << installed.err;
  EXPECT_NE(installed.out.find(data + "/otdriver/root"), std::string::npos) << installed.out;
  const auto described = ottest::RunProgram(env + otprint + " describe", err);
  EXPECT_EQ(described.status, 0) << described.err;
  EXPECT_NE(described.out.find("Printer      OT MultiOffice 4500"), std::string::npos);

  const auto home = ottest::RunProgram("env -u OT_SYSROOT -u XDG_DATA_HOME HOME=" +
                                           ottest::ShellQuote((m_host / "home").string()) + " " + otprint + " install",
                                       err);
  EXPECT_EQ(home.status, 0) << home.err;
  EXPECT_TRUE(fs::is_directory(m_host / "home/.local/share/otdriver/root"));

  const std::string file = (m_host / "a-file").string();
  std::ofstream(file) << "not a folder";
  for (const char* command : {" describe", " install"}) {
    const auto refused = ottest::RunProgram(otprint + command + " --root " + ottest::ShellQuote(file), err);
    EXPECT_EQ(refused.status, 1) << command;
    EXPECT_NE(refused.err.find(file + " is not a folder"), std::string::npos) << refused.err;
  }
  const auto nowhere =
      ottest::RunProgram(otprint + " describe --root " + ottest::ShellQuote((m_host / "nowhere").string()), err);
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_FALSE(fs::exists(m_host / "nowhere"));
}

// The default printer, unknown printers and missing files are named.
TEST_F(OtprintTest, PrintersAndFilesAreNamed) {
  ASSERT_EQ(Run("install").status, 0);
  ASSERT_EQ(Run("install --model 'OT LaserOffice 3200'").status, 0);
  // The first printer installed is the default.
  EXPECT_NE(Run("describe").out.find("Printer      OT MultiOffice 4500\n"), std::string::npos);
  const auto made = Run("install --model 'OT MultiOffice 6500' --default");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(Run("describe").out.find("Printer      OT MultiOffice 6500\n"), std::string::npos);

  const auto unknown = Run("describe --printer 'OT Nothing'");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("there is no printer \"OT Nothing\"; installed:"), std::string::npos) << unknown.err;
  for (const char* installed : {"\"OT MultiOffice 4500\"", "\"OT LaserOffice 3200\"", "\"OT MultiOffice 6500\""})
    EXPECT_NE(unknown.err.find(installed), std::string::npos) << unknown.err;

  const fs::path package = CopyPackage();
  fs::remove(package / "otfonts.dxds");
  const auto incomplete = Run("install --driver " + ottest::ShellQuote(package.string()) + " --name Incomplete");
  EXPECT_EQ(incomplete.status, 1);
  EXPECT_NE(incomplete.err.find("otfonts.dxds"), std::string::npos) << incomplete.err;

  // A module that is missing is named once, not counted by the strings in it.
  fs::remove(pal::MapPath((pal::DriverDirectory() + W("\\otstr.dll")).c_str()));
  const auto described = Run("describe --printer 'OT MultiOffice 4500'");
  EXPECT_EQ(described.status, 0) << described.err;
  const std::string warning = "otprint: warning: the module otstr.dll is missing in ";
  const size_t first = described.err.find(warning);
  EXPECT_NE(first, std::string::npos) << described.err;
  EXPECT_EQ(described.err.find(warning, first + 1), std::string::npos) << described.err;
  EXPECT_EQ(described.err.find("is not in"), std::string::npos) << described.err;
}

// A damaged binary source and a broken text source fail, naming the file.
TEST_F(OtprintTest, BrokenSourcesAreNamed) {
  const fs::path package = CopyPackage();
  std::ofstream(package / "otlayout.dxdt", std::ios::app) << "}\n";
  ASSERT_EQ(Run("install --driver " + ottest::ShellQuote(package.string()) + " --name Text").status, 0);
  const auto text = Run("describe --printer Text");
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find("otlayout.dxdt:"), std::string::npos) << text.err;
  EXPECT_NE(text.err.find(": too many close braces"), std::string::npos) << text.err;

  // Two zero bytes first make a source an image; a damaged one is no source.
  const fs::path damaged = m_host / "damaged";
  fs::copy(ottest::SampleFamilyFolder(), damaged, fs::copy_options::recursive);
  std::ofstream(damaged / "otfonts.dxds", std::ios::binary | std::ios::trunc)
      << std::string(2, '\0') << std::string(100, 'x');
  ASSERT_EQ(Run("install --driver " + ottest::ShellQuote(damaged.string()) + " --name Binary").status, 0);
  const auto binary = Run("describe --printer Binary");
  EXPECT_EQ(binary.status, 1);
  EXPECT_NE(binary.err.find("otfonts.dxds is not a valid description image"), std::string::npos) << binary.err;
}

// The settings as the printing preferences and defaults change them, each
// step its own process. A build without a device model manager has no
// settings to show.
class OtprintSettingsTest : public OtprintTest {
 protected:
  void SetUp() override {
    if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
    const auto installed = Run("install");
    ASSERT_EQ(installed.status, 0) << installed.err;
  }

  // The JSON line of a feature in describe --json ("" when it is missing).
  std::string FeatureLine(const std::string& json, const std::string& feature) const {
    const size_t at = json.find("{\"name\": \"" + feature + "\"");
    if (at == std::string::npos) return {};
    return json.substr(at, json.find('\n', at) - at);
  }
  static std::string Current(const std::string& printerDefault, const std::string& user) {
    return "\"current\": {\"printerDefault\": \"" + printerDefault + "\", \"user\": \"" + user + "\"}";
  }
};

// A newcomer's first change: one option of their own, seen by the next
// process for them and not for the printer's default.
TEST_F(OtprintSettingsTest, TheUsersOptionShowsForTheUserAlone) {
  const auto set = Run("set --scope user TonerSave=On");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("your settings:\n  TonerSave = On\n"), std::string::npos) << set.out;
  const auto described = Run("describe --json");
  ASSERT_EQ(described.status, 0) << described.err;
  EXPECT_NE(FeatureLine(described.out, "TonerSave").find(Current("Off", "On")), std::string::npos)
      << FeatureLine(described.out, "TonerSave");
  // The text form shows both columns.
  const auto text = Run("describe");
  EXPECT_NE(text.out.find("printer's current, user's current"), std::string::npos) << text.out;
  // A passcode is checked like any text, kept, and never shown.
  const auto shortCode = Run("set SecurePrintPasscode=471");
  EXPECT_EQ(shortCode.status, 1);
  EXPECT_NE(shortCode.err.find("at least 4 characters"), std::string::npos) << shortCode.err;
  const auto passcode = Run("set SecurePrintPasscode=4711");
  ASSERT_EQ(passcode.status, 0) << passcode.err;
  EXPECT_EQ(passcode.out.find("4711"), std::string::npos) << passcode.out;
  const auto secret = Run("describe --json");
  EXPECT_EQ(secret.out.find("4711"), std::string::npos);
  EXPECT_NE(FeatureLine(secret.out, "SecurePrintPasscode").find(Current("", "(set, not shown)")), std::string::npos)
      << FeatureLine(secret.out, "SecurePrintPasscode");
}

// The printer's defaults: an installable option and a document option, and
// what the restrictions of the model allow.
TEST_F(OtprintSettingsTest, ThePrintersDefaultsOfAnInstallableAndADocumentOption) {
  const auto set = Run("set --scope printer Finisher=AFinisher TonerSave=On");
  ASSERT_EQ(set.status, 0) << set.err;
  const auto described = Run("describe --json");
  ASSERT_EQ(described.status, 0) << described.err;
  const std::string finisher = FeatureLine(described.out, "Finisher");
  // The user has no devmode of their own: they see the printer's.
  EXPECT_NE(finisher.find(Current("AFinisher", "AFinisher")), std::string::npos) << finisher;
  EXPECT_NE(finisher.find("\"allowed\": [\"None\", \"Light\", \"AFinisher\"]"), std::string::npos) << finisher;
  EXPECT_NE(FeatureLine(described.out, "TonerSave").find(Current("On", "On")), std::string::npos);
  // Options the model's restriction leaves out cannot be set.
  const auto restricted = Run("set --scope printer Finisher=CFinisher");
  EXPECT_EQ(restricted.status, 1);
  EXPECT_NE(restricted.err.find("\"CFinisher\" is not an option of \"Finisher\""), std::string::npos)
      << restricted.err;
}

// Wrong names, values, scopes and rights: a message naming them, a non-zero
// exit, and the settings of both scopes as they were.
TEST_F(OtprintSettingsTest, WrongRequestsChangeNothing) {
  ASSERT_EQ(Run("set --scope user TonerSave=On").status, 0);
  const auto before = Run("describe --json");
  ASSERT_EQ(before.status, 0) << before.err;
  const struct {
    const char* args;
    int status;
    const char* said;
  } kWrong[] = {
      {"set Nothing=On", 1, "the printer has no feature \"Nothing\""},
      {"set TonerSave=Maybe", 1, "\"Maybe\" is not an option of \"TonerSave\" (its options: Off, On)"},
      {"set TonerSave=Off Finisher=Light", 1, "\"Finisher\" is a property of the printer"},
      {"set --scope everyone TonerSave=Off", 2, "the scope \"everyone\" is neither"},
      {"set TonerSave", 2, "\"TonerSave\" is not FEATURE=OPTION"},
      {"set --printer Nobody TonerSave=Off", 1, "there is no printer \"Nobody\""},
  };
  for (const auto& wrong : kWrong) {
    const auto refused = Run(wrong.args);
    EXPECT_EQ(refused.status, wrong.status) << wrong.args;
    EXPECT_NE(refused.err.find(wrong.said), std::string::npos) << wrong.args << ": " << refused.err;
    EXPECT_EQ(refused.out, "") << wrong.args;
  }
  // A plain user may change their own settings, not the printer's.
  ASSERT_TRUE(pal::SetPlainUserSetting(TRUE));
  const auto denied = Run("set --scope printer TonerSave=Off");
  EXPECT_EQ(denied.status, 1);
  EXPECT_NE(denied.err.find("needs the right to administer it"), std::string::npos) << denied.err;
  ASSERT_TRUE(pal::SetPlainUserSetting(FALSE));
  const auto after = Run("describe --json");
  EXPECT_EQ(after.out, before.out);
}

// Choices go through the constraints as the property sheets send them: a
// consequence is reported, a refusal names its cause and changes nothing, a
// question is answered as asked.
TEST_F(OtprintSettingsTest, ChoicesGoThroughTheConstraints) {
  const auto booklet = Run("set Duplex=None PageLayout=Booklet");
  ASSERT_EQ(booklet.status, 0) << booklet.err;
  EXPECT_NE(booklet.out.find("  PageLayout = Booklet\n    Duplex: None -> DuplexLongEdge\n"), std::string::npos)
      << booklet.out;

  ASSERT_EQ(Run("set --scope printer Finisher=None").status, 0);
  const auto before = Run("describe --json");
  const auto staple = Run("set StapleInMenu=Staple1");
  EXPECT_EQ(staple.status, 1);
  EXPECT_NE(staple.out.find("  StapleInMenu = Staple1: not changed\n    [Setting not available]\n"), std::string::npos)
      << staple.out;
  EXPECT_NE(staple.out.find("    Finisher: Not installed"), std::string::npos) << "the cause is named: " << staple.out;
  EXPECT_EQ(Run("describe --json").out, before.out);

  // A question answered no changes nothing; yes applies and saves.
  const auto no = Run("set PaperSize=Env10");
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.out.find("  PaperSize = Env10: not changed\n    [Change settings]\n"), std::string::npos) << no.out;
  EXPECT_NE(no.out.find("answered: No"), std::string::npos) << no.out;
  EXPECT_EQ(Run("describe --json").out, before.out);
  const auto yes = Run("set --answer yes PaperSize=Env10");
  ASSERT_EQ(yes.status, 0) << yes.err << yes.out;
  EXPECT_NE(yes.out.find("answered: Yes"), std::string::npos) << yes.out;
  EXPECT_NE(yes.out.find("    PaperType: "), std::string::npos) << yes.out;
  const auto after = Run("describe --json");
  EXPECT_NE(FeatureLine(after.out, "PaperSize").find("\"user\": \"Env10\""), std::string::npos)
      << FeatureLine(after.out, "PaperSize");
  EXPECT_NE(FeatureLine(after.out, "PaperType").find("\"user\": \"Envelope\""), std::string::npos)
      << FeatureLine(after.out, "PaperType");

  const auto wrong = Run("set --answer maybe PaperSize=A4");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("the answer \"maybe\" is neither"), std::string::npos) << wrong.err;
}

}  // namespace

// The items a newcomer lists: the A3 model's own items and the table items,
// with the values of the printer's defaults; JSON gives the same.
TEST_F(OtprintTest, DescribeItemsListsTheItemsWithTheirValues) {
  const auto installed = Run("install --model \"OT MultiOffice 6500\"");
  ASSERT_EQ(installed.status, 0) << installed.err;
  const auto described = Run("describe --items");
  ASSERT_EQ(described.status, 0) << described.err;
  EXPECT_EQ(described.err, "");
  for (const char* line : {"device-data items (id, kind, size, current value):", "  0x0007  number    4  1  [of 1, 2]",
                           "  0x000B  number    4  100  [of 25, 400]", "  0x0168  font     60  ",
                           "  0x142A  text     24  \"\"", "  0x014B  number    4  0  [of 0, 2, 1]",
                           "  0x01C0  number    4  0  [of 0, 4, 5, 3, 2]", "  0x01D1  number    4  1  [of 1, 2]", "  0x0518  number    4  0  [of 0, 1]"}) {
    EXPECT_NE(described.out.find(line), std::string::npos) << line << "\n" << described.out;
  }
  EXPECT_EQ(described.out.find("0x0521"), std::string::npos) << "separators are the PostScript and PCL cores' items";
  const auto json = Run("describe --items --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"items\": ["), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"id\": 11, \"hex\": \"0x000B\", \"kind\": \"number\", \"size\": 4, \"value\": 100, "
                          "\"choices\": [25, 400]}"),
            std::string::npos)
      << json.out;
}
