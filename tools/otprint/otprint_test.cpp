// Runs the otprint program as a user would, on a machine root of its own.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <sstream>

#include "pal/base/machine.h"
#include "pal/base/utf.h"
#include "pal/kernel32/locale.h"
#include "pal/kernel32/sysinfo.h"
#include "pf/common/Scramble.h"
#include "pf/common/TextHelpers.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/manager/UiDeviceModel.h"
#include "pf/model/Form.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SpecialPagesEncoder.h"
#include "tools/otprint/Settings.h"
#include "ui/specialpages/SP_ListViewDisplayInfo.h"
#include <winspool.h>

namespace {

namespace fs = std::filesystem;

class OtprintTest : public ottest::MachineRootTest {
 protected:
  OtprintTest() : m_host(fs::path(m_root.Path()) / "host") { fs::create_directories(m_host); }

  // Runs otprint with the arguments (already quoted) on the test's root.
  ottest::ProgramResult Run(const std::string& args) const {
    return ottest::RunOtprint(args, m_root.Path(), (m_host / "stderr.txt").string());
  }

  // A copy of the sample family's package that the test may change.
  fs::path CopyPackage() const {
    const fs::path copy = m_host / "package";
    fs::copy(ottest::SampleFamilyFolder(), copy, fs::copy_options::recursive);
    return copy;
  }

  // A copy of the package whose MultiOffice 4500 ships the fake fax module
  // under the name its description gives, with a help file the module is
  // handed; installed as that printer.
  void InstallWithFaxModule() const {
    const fs::path package = CopyPackage();
    fs::copy_file(ottest::BinaryDir() + "/testdata/modules/libOtFaxFake.so", package / "libOtFaxFake.so");
    std::ofstream(package / "otfax.chm") << "help";
    std::ifstream in(package / "package.ini");
    std::string ini((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = ini.find("otmf4500.cdd,otmf4500.gpd");
    ASSERT_NE(at, std::string::npos);
    ini.insert(at + 13, "OtFaxFake.dll,otfax.chm,");
    std::ofstream(package / "package.ini", std::ios::trunc) << ini;
    ASSERT_EQ(Run("install --model 'OT MultiOffice 4500' --driver " + ottest::ShellQuote(package.string())).status, 0);
  }

  // describe --items of the sample driver just installed as the printer
  // `name`, in a machine root of its own: a fresh printer lists the same
  // items in every test, so each is described once per test program.
  ottest::ProgramResult FreshItems(const std::string& driver, const std::string& name) const {
    static std::map<std::string, ottest::ProgramResult> described;
    const std::string key = driver + "\n" + name;
    const auto kept = described.find(key);
    if (kept != described.end()) return kept->second;
    const std::string root = (fs::path(m_root.Path()) / ("items-" + name)).string();
    const std::string err = (m_host / "stderr.txt").string();
    const auto installed = ottest::RunOtprint("install --model \"" + driver + "\" --name " + name, root, err);
    if (installed.status != 0) return installed;
    return described.emplace(key, ottest::RunOtprint("describe --items --printer " + name, root, err)).first->second;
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
  const auto shown = Run("describe");
  EXPECT_NE(shown.out.find("Printer      OT MultiOffice 6500\n"), std::string::npos);
  // The rendering plug-in as the core sees it.
  EXPECT_NE(shown.out.find("otrender.dll (signature OTPF, version 6.9.4.1, devmode part "), std::string::npos)
      << shown.out;
  EXPECT_NE(Run("describe --json").out.find("\"signature\": \"OTPF\", \"version\": \"6.9.4.1\""),
            std::string::npos);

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

// Damaged device data is refused at install by its path and damage, and a
// printer whose installed copy was damaged afterwards says so when it is
// asked to print (nothing is printed) and when it is described.
TEST_F(OtprintTest, DamagedDeviceDataIsNamedAtInstallPrintAndDescribe) {
  struct Case {
    const char* what;
    size_t (*length)(size_t size);  // the bytes kept, or the size for all
    bool zeroed;
    const char* damage;
  };
  const Case cases[] = {
      {"cut in half", [](size_t size) { return size / 2; }, false, " has "},
      {"zeroed", [](size_t size) { return size; }, true, " has no version in its header"},
      {"only a header", [](size_t) { return size_t{224}; }, false, " has items that run past the end of the file"},
  };
  const fs::path package = CopyPackage();
  std::ifstream in(package / "otmf4500.ddd", std::ios::binary);
  const std::string sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto damaged = [&](const Case& c) {
    std::string bytes = sound.substr(0, c.length(sound.size()));
    if (c.zeroed) bytes.assign(bytes.size(), '\0');
    return bytes;
  };
  const fs::path letter = m_host / "letter.txt";
  std::ofstream(letter) << "A letter.\n";
  for (const Case& c : cases) {
    std::ofstream(package / "otmf4500.ddd", std::ios::binary | std::ios::trunc) << damaged(c);
    const auto refused = Run("install --driver " + ottest::ShellQuote(package.string()) + " --name Damaged");
    EXPECT_EQ(refused.status, 1) << c.what;
    const std::string path = (package / "otmf4500.ddd").string();
    EXPECT_NE(refused.err.find("cannot install the driver \"OT MultiOffice 4500\": the device data " + path + c.damage),
              std::string::npos)
        << c.what << ": " << refused.err;
    EXPECT_NE(refused.err.find("; nothing was installed"), std::string::npos) << refused.err;
  }
  EXPECT_NE(Run("describe --printer Damaged").err.find("there is no printer \"Damaged\""), std::string::npos);

  ASSERT_EQ(Run("install").status, 0);
  const std::string installed = pal::MapPath((pal::DriverDirectory() + W("\\otmf4500.ddd")).c_str());
  for (const Case& c : cases) {
    std::ofstream(installed, std::ios::binary | std::ios::trunc) << damaged(c);
    const auto printed = Run("print " + ottest::ShellQuote(letter.string()));
    EXPECT_EQ(printed.status, 1) << c.what;
    EXPECT_NE(printed.err.find("\"OT MultiOffice 4500\" cannot print: the device data " + installed + c.damage),
              std::string::npos)
        << c.what << ": " << printed.err;
    EXPECT_NE(printed.err.find("; nothing was printed"), std::string::npos) << printed.err;
    const auto described = Run("describe");
    EXPECT_NE(described.err.find("otprint: warning: the device data " + installed + c.damage), std::string::npos)
        << c.what << ": " << described.err;
    EXPECT_NE(described.err.find("its page is the core's, not the driver's"), std::string::npos) << described.err;
  }
  // Mended, the printer prints again.
  std::ofstream(installed, std::ios::binary | std::ios::trunc) << sound;
  const auto printed = Run("print " + ottest::ShellQuote(letter.string()));
  EXPECT_EQ(printed.status, 0) << printed.err;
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
    // A feature's own line, not an option of the same name in a list.
    const size_t line = json.find("\n    {\"name\": \"" + feature + "\"");
    const size_t at = line == std::string::npos ? line : line + 5;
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
  EXPECT_NE(shortCode.err.find("at least 4 UTF-16 units"), std::string::npos) << shortCode.err;
  // Twelve characters beyond U+FFFF take 24 units of the slot: more than it
  // may hold, though twelve characters are fewer than its 23.
  std::string emoji;
  for (int i = 0; i < 12; ++i) emoji += "\xF0\x9F\x98\x80";
  const auto longId = Run("set " + ottest::ShellQuote("SecurePrintUserID=" + emoji));
  EXPECT_EQ(longId.status, 1);
  EXPECT_NE(longId.err.find("at most 23 UTF-16 units, not 24"), std::string::npos) << longId.err;
  // The description's stamp and the root's folder name are numbers and
  // letters too: the passcode is one they do not already hold, so finding it
  // afterwards can only mean it leaked.
  std::string code = "4711";
  while (described.out.find(code) != std::string::npos) code = std::to_string(std::stoi(code) + 1);
  const auto passcode = Run("set SecurePrintPasscode=" + code);
  ASSERT_EQ(passcode.status, 0) << passcode.err;
  EXPECT_EQ(passcode.out.find(code), std::string::npos) << passcode.out;
  const auto secret = Run("describe --json");
  EXPECT_EQ(secret.out.find(code), std::string::npos) << secret.out;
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
  EXPECT_NE(restricted.err.find("\"CFinisher\" is not allowed now for \"Finisher\" (allowed now: None, Light, "
                                "AFinisher)"),
            std::string::npos)
      << restricted.err;
}

// A description may leave "SelectedFormName" out: the paper is then read
// from the devmode's paper fields, so the choice must reach them.
TEST_F(OtprintSettingsTest, ThePaperIsKeptWithoutAFormSelection) {
  const fs::path package = CopyPackage();
  std::ifstream in(package / "otpaper.dxdi", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t from = text.find("*Feature: SelectedFormName");
  ASSERT_NE(from, std::string::npos);
  text.erase(from, text.find("}\n", from) + 2 - from);
  std::ofstream(package / "otpaper.dxdi", std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(Run("install --driver " + ottest::ShellQuote(package.string()) + " --name NoForm").status, 0);
  const auto set = Run("set --printer NoForm PaperSize=A5");
  ASSERT_EQ(set.status, 0) << set.err << set.out;
  EXPECT_NE(set.out.find("  PaperSize = A5\n"), std::string::npos) << set.out;
  const auto described = Run("describe --printer NoForm --json");
  ASSERT_EQ(described.status, 0) << described.err;
  EXPECT_NE(FeatureLine(described.out, "PaperSize").find("\"user\": \"A5\""), std::string::npos)
      << FeatureLine(described.out, "PaperSize");
  // A size that asks to change the tray and the paper type: the accepted
  // change writes the size itself as well as what follows from it.
  const auto envelope = Run("set --printer NoForm --answer yes PaperSize=Env10");
  ASSERT_EQ(envelope.status, 0) << envelope.err << envelope.out;
  const auto after = Run("describe --printer NoForm --json");
  ASSERT_EQ(after.status, 0) << after.err;
  for (const auto& [feature, option] : {std::pair<const char*, const char*>{"PaperSize", "Env10"},
                                        {"PaperType", "Envelope"},
                                        {"InputBin", "Bypass"}})
    EXPECT_NE(FeatureLine(after.out, feature).find(std::string("\"user\": \"") + option + "\""), std::string::npos)
        << FeatureLine(after.out, feature);
}

// What set reports is what the next process reads: a value of the
// printer's own data outlives the process, and a setting that no store
// keeps is refused before anything changes.
TEST_F(OtprintSettingsTest, WhatSetReportsIsWhatTheNextProcessReads) {
  const auto banner = Run("set --scope printer BannerSheet=StartPage");
  ASSERT_EQ(banner.status, 0) << banner.err;
  const auto described = Run("describe --json");
  ASSERT_EQ(described.status, 0) << described.err;
  EXPECT_NE(FeatureLine(described.out, "BannerSheet").find("\"printerDefault\": \"StartPage\""), std::string::npos)
      << FeatureLine(described.out, "BannerSheet");
  EXPECT_NE(banner.out.find("  BannerSheet = "), std::string::npos) << banner.out;
  EXPECT_EQ(banner.out.find("saved, but"), std::string::npos) << banner.out;
  // The units follow the user's country whenever the settings are read:
  // set says so instead of reporting a unit that the next process does
  // not read.
  const auto units = Run("set --scope printer Units=Millimeter");
  ASSERT_EQ(units.status, 0) << units.err;
  const std::string unitsRead = FeatureLine(Run("describe --json").out, "Units");
  ASSERT_NE(unitsRead.find("\"printerDefault\": \"Inches\""), std::string::npos) << unitsRead;
  EXPECT_NE(units.out.find("  Units = Millimeter: saved, but the driver sets it again when the settings are read; "
                           "it reads Inches\n"),
            std::string::npos)
      << units.out;
  const auto density = Run("set TonerDensity=5");
  EXPECT_EQ(density.status, 1);
  EXPECT_NE(density.err.find("\"TonerDensity\" is a setting of one job only"), std::string::npos) << density.err;
  EXPECT_EQ(density.out, "");
  const auto raw = Run("set " + ottest::ShellQuote("SecurePrintUserID=ab\xff\xfe" "cd\x1b"));
  EXPECT_EQ(raw.status, 2);
  EXPECT_NE(raw.err.find("is not UTF-8 text"), std::string::npos) << raw.err;
  EXPECT_EQ(raw.err.find('\x1b'), std::string::npos) << raw.err;
}

// The conflict messages switched off in one process stay off in the next:
// the answer lives in the user's registry under the printer's identity, not
// in a devmode, and "Show" takes it back.
TEST_F(OtprintSettingsTest, TheWarningSwitchOutlivesTheProcess) {
  // The printer's identity comes with the first change of its defaults, the
  // user's own key for the printer with their first setting kept there.
  ASSERT_EQ(Run("set --scope printer TonerSave=Off").status, 0);
  ASSERT_EQ(Run("set --scope user MailNotify=On").status, 0);
  const auto before = Run("describe --json");
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(FeatureLine(before.out, "WarningDisplaying").find(Current("Show", "Show")), std::string::npos)
      << FeatureLine(before.out, "WarningDisplaying");
  const auto off = Run("set --scope printer WarningDisplaying=NotShow");
  ASSERT_EQ(off.status, 0) << off.err;
  const auto hidden = Run("describe --json");
  EXPECT_NE(FeatureLine(hidden.out, "WarningDisplaying").find(Current("NotShow", "NotShow")), std::string::npos)
      << FeatureLine(hidden.out, "WarningDisplaying");
  ASSERT_EQ(Run("set --scope printer WarningDisplaying=Show").status, 0);
  const auto shown = Run("describe --json");
  EXPECT_NE(FeatureLine(shown.out, "WarningDisplaying").find(Current("Show", "Show")), std::string::npos)
      << FeatureLine(shown.out, "WarningDisplaying");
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
  // A long name or value is cut in the error line, with its length.
  const std::string longName(100000, 'N');
  const auto cut = Run("set " + longName + "=On");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("the printer has no feature \"" + std::string(64, 'N') + "...\" (100000 bytes)"),
            std::string::npos)
      << cut.err.substr(0, 300);
  EXPECT_LT(cut.err.size(), 1000u);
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

// A custom form of the user's own, chosen for them, is the option the next
// process reads: not another local form of the same width, and not the
// printer's default; a form added later that takes its place in the list
// does not take its place as the user's paper.
TEST_F(OtprintSettingsTest, TheUsersLocalFormReadsBackAsTheSameOption) {
  // Adds the user's custom forms of the width; answers the key of `chosen`.
  const auto addForms = [](const std::vector<std::pair<WString, DWORD>>& forms, const WString& chosen) {
    HANDLE printer = nullptr;
    WString name = W("OT MultiOffice 4500");
    if (!OpenPrinterW(name.data(), &printer, nullptr)) return std::string("<no printer>");
    Otpf::CFormLocal local(printer, 10, W("."));
    for (const auto& [form, length] : forms) {
      Otpf::PaperFormRecord record;
      record.kind = Otpf::kLocalFormKind;
      record.name = form;
      record.width = 100000;
      record.length = length;
      EXPECT_TRUE(local.AddForm(record)) << Otpf::WideToUtf8(form);
    }
    Otpf::PaperFormRecord found;
    const bool known = local.Reload() && local.FindByName(chosen, found);
    ClosePrinter(printer);
    return known ? found.key : std::string("<none>");
  };
  const std::string key = addForms({{W("Card 100x150"), 150000}, {W("Card 100x200"), 200000}}, W("Card 100x200"));
  ASSERT_EQ(key.rfind("OTL_", 0), 0u) << key;
  const auto listed = Run("describe --json");
  ASSERT_EQ(listed.status, 0) << listed.err;
  ASSERT_NE(FeatureLine(listed.out, "PaperSize").find("\"" + key + "\""), std::string::npos)
      << FeatureLine(listed.out, "PaperSize");

  const auto set = Run("set --scope user PaperSize=" + key);
  ASSERT_EQ(set.status, 0) << set.err;
  const auto described = Run("describe --json");
  ASSERT_EQ(described.status, 0) << described.err;
  // (The printer's default is the paper of the machine's locale, US English.)
  EXPECT_NE(FeatureLine(described.out, "PaperSize").find(Current("Letter", key)), std::string::npos)
      << FeatureLine(described.out, "PaperSize");

  const std::string moved = addForms({{W("Card 100x100"), 139700}}, W("Card 100x200"));
  ASSERT_NE(moved, key);
  const auto again = Run("describe --json");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_NE(FeatureLine(again.out, "PaperSize").find(Current("Letter", moved)), std::string::npos)
      << FeatureLine(again.out, "PaperSize");
}

// The 4500's staples as the sheets would offer them: not without a finisher,
// where its tray is hidden too, and again once one is installed. Each step is
// a process of its own.
TEST_F(OtprintSettingsTest, TheStaplesFollowTheInstalledFinisher) {
  // The option's entry in a feature's JSON line.
  const auto optionEntry = [](const std::string& line, const std::string& option) {
    const size_t at = line.find("{\"name\": \"" + option + "\"");
    return at == std::string::npos ? std::string() : line.substr(at, line.find('}', at) - at);
  };
  const auto textLine = [](const std::string& text, const std::string& feature) {
    const size_t at = text.find("\n  " + feature + " ");
    return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
  };
  ASSERT_EQ(Run("set --scope printer Finisher=None").status, 0);
  const auto without = Run("describe --json");
  ASSERT_EQ(without.status, 0) << without.err;
  const std::string staple = FeatureLine(without.out, "StapleInMenu");
  EXPECT_NE(staple.find("\"allowed\": [\"Off\"]"), std::string::npos) << staple;
  const std::string bins = FeatureLine(without.out, "OutputBin");
  EXPECT_NE(optionEntry(bins, "FinisherTray").find("\"constraint\": \"HIDE\""), std::string::npos) << bins;
  EXPECT_EQ(optionEntry(bins, "CenterTray").find("constraint"), std::string::npos) << bins;
  const auto text = Run("describe");
  EXPECT_NE(textLine(text.out, "StapleInMenu").find(" Off  [2 not allowed now]"), std::string::npos)
      << textLine(text.out, "StapleInMenu");
  EXPECT_NE(textLine(text.out, "OutputBin").find("FinisherTray (HIDE)"), std::string::npos)
      << textLine(text.out, "OutputBin");
  const auto refused = Run("set --scope user StapleInMenu=Staple1");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("StapleInMenu = Staple1: not changed"), std::string::npos) << refused.out;

  ASSERT_EQ(Run("set --scope printer Finisher=AFinisher").status, 0);
  const auto with = Run("describe --json");
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_NE(FeatureLine(with.out, "StapleInMenu").find("\"allowed\": [\"Off\", \"Staple1\", \"Staple2\"]"),
            std::string::npos)
      << FeatureLine(with.out, "StapleInMenu");
  for (const char* option : {"Staple1", "Staple2"})
    EXPECT_EQ(optionEntry(FeatureLine(with.out, "StapleInMenu"), option).find("constraint"), std::string::npos);
  EXPECT_EQ(optionEntry(FeatureLine(with.out, "OutputBin"), "FinisherTray").find("constraint"), std::string::npos);
  const auto chosen = Run("set --scope user StapleInMenu=Staple1");
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_NE(FeatureLine(Run("describe --json").out, "StapleInMenu").find(Current("Off", "Staple1")),
            std::string::npos);
}

// A new user installs printers and looks at their settings: the units and
// font handling of the user's country and the site's pre-configured duplex,
// for the printer's defaults and the user alike; looking again
// changes nothing.
TEST_F(OtprintTest, ANewPrinterStartsWithTheSettingsOfTheUsersCountry) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  auto line = [](const std::string& json, const std::string& feature) {
    const size_t at = json.find("{\"name\": \"" + feature + "\"");
    return at == std::string::npos ? std::string() : json.substr(at, json.find('\n', at) - at);
  };
  auto both = [](const std::string& option) {
    return "\"current\": {\"printerDefault\": \"" + option + "\", \"user\": \"" + option + "\"}";
  };
  struct Case {
    LCID locale;
    const char* model;
    const char* name;
    std::vector<std::pair<std::string, std::string>> expected;  // feature, current option
  };
  // The paper is the one the first-use step gives the core (describe reads
  // it from the devmode's public part); the regional paper is the one the
  // printer's initialisation stored for the installing user's country.
  const Case cases[] = {
      {0x0409, "OT LaserOffice 3200", "Chicago",
       {{"PaperSize", "Letter"}, {"Units", "Inches"}, {"TTOption", "SubDev"}, {"Duplex", "None"}}},
      {0x0411, "OT MultiOffice 4500", "Tokyo", {{"PaperSize", "A4"}, {"RegionalPaperSetting", "Mm"}}},
      {0x0419, "OT LaserOffice 3200", "Moscow",
       {{"PaperSize", "A4"}, {"Units", "Millimeter"}, {"TTOption", "Bitmap"}, {"TrueTypeFont", "UseTrueTypeFont"}}},
      {0x0407, "OT MultiOffice 4500", "Berlin", {{"PaperSize", "A4"}, {"Duplex", "DuplexLongEdge"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(pal::SetUserLocale(c.locale));
    const auto installed = Run(std::string("install --model '") + c.model + "' --name " + c.name);
    ASSERT_EQ(installed.status, 0) << installed.err;
    const auto described = Run(std::string("describe --json --printer ") + c.name);
    ASSERT_EQ(described.status, 0) << described.err;
    for (const auto& [feature, option] : c.expected)
      EXPECT_NE(line(described.out, feature).find(both(option)), std::string::npos) << line(described.out, feature);
    EXPECT_EQ(Run(std::string("describe --json --printer ") + c.name).out, described.out);
  }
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
  // A choice the constraints refuse, and a question answered no: neither
  // changes anything.
  const auto refuse = [](const std::function<ottest::ProgramResult(const std::string&)>& run) {
    const auto staple = run("set StapleInMenu=Staple1");
    EXPECT_EQ(staple.status, 1);
    EXPECT_NE(staple.out.find("  StapleInMenu = Staple1: not changed\n    [Setting not available]\n"),
              std::string::npos)
        << staple.out;
    EXPECT_NE(staple.out.find("    Finisher: Not installed"), std::string::npos) << "the cause is named: " << staple.out;
    return staple;
  };
  const auto answerNo = [](const std::function<ottest::ProgramResult(const std::string&)>& run) {
    const auto no = run("set PaperSize=Env10");
    EXPECT_EQ(no.status, 1);
    EXPECT_NE(no.out.find("  PaperSize = Env10: not changed\n    [Change settings]\n"), std::string::npos) << no.out;
    EXPECT_NE(no.out.find("answered: No"), std::string::npos) << no.out;
    return no;
  };
  const auto here = [this](const std::string& args) { return Run(args); };
  refuse(here);
  answerNo(here);
  // The settings after both are those before. When they are not, each runs
  // again on a root of its own, so that the failure names which.
  const bool unchanged = Run("describe --json").out == before.out;
  EXPECT_TRUE(unchanged) << "after the refusal and the answer no";
  int round = 0;
  for (const auto& [name, play] : {std::pair{"the refusal", +refuse}, std::pair{"the answer no", +answerNo}}) {
    if (unchanged) break;
    SCOPED_TRACE(std::string(name) + ", alone");
    const std::string alone = (m_host / ("alone" + std::to_string(round++))).string();
    const std::string err = (m_host / "stderr.txt").string();
    ASSERT_EQ(ottest::PrepareRoot({"install", "set Duplex=None PageLayout=Booklet", "set --scope printer Finisher=None"},
                                  alone, err),
              "");
    const auto there = [&](const std::string& args) { return ottest::RunOtprint(args, alone, err); };
    const std::string start = there("describe --json").out;
    play(there);
    EXPECT_EQ(there("describe --json").out, start);
  }

  // Yes applies and saves.
  const auto yes = Run("set --answer yes PaperSize=Env10");
  ASSERT_EQ(yes.status, 0) << yes.err << yes.out;
  EXPECT_NE(yes.out.find("answered: Yes"), std::string::npos) << yes.out;
  EXPECT_NE(yes.out.find("    PaperType: "), std::string::npos) << yes.out;
  const auto after = Run("describe --json");
  EXPECT_NE(FeatureLine(after.out, "PaperSize").find("\"user\": \"Env10\""), std::string::npos)
      << FeatureLine(after.out, "PaperSize");
  EXPECT_NE(FeatureLine(after.out, "PaperType").find("\"user\": \"Envelope\""), std::string::npos)
      << FeatureLine(after.out, "PaperType");
  // The envelope is printed on one side, which leaves the booklet layout.
  EXPECT_NE(FeatureLine(after.out, "Duplex").find("\"user\": \"None\""), std::string::npos)
      << FeatureLine(after.out, "Duplex");
  EXPECT_NE(FeatureLine(after.out, "PageLayout").find("\"user\": \"None\""), std::string::npos)
      << FeatureLine(after.out, "PageLayout");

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

  // The items are those of the printer's default settings, as describe
  // reads them: a change of the printer's shows, the user's own does not.
  ASSERT_EQ(Run("set --scope printer SecurePrintUserID=ann").status, 0);
  ASSERT_EQ(Run("set --scope user SecurePrintUserID=bob").status, 0);
  const auto changed = Run("describe --items");
  ASSERT_EQ(changed.status, 0) << changed.err;
  EXPECT_NE(changed.out.find("  0x142A  text     24  \"ann\""), std::string::npos) << changed.out;
}

// Every model lists the built-in items with the values of its own
// settings, by its language and model group.
TEST_F(OtprintTest, DescribeItemsOnEachModel) {
  struct Model {
    const char* driver;
    const char* name;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Model models[] = {
      {"OT LaserOffice 3200", "Mono",
       {"  0x0556  number    4  0  [of 0, 1]", "  0x0120  number    4  2  [of 0, 1, 2, 3, 4]"},
       {"0x721F", "0x0125"}},
      {"OT MultiOffice 4500", "Colour",
       {"  0x0556  number    4  1  [of 0, 1]", "  0x0146  number    4  0  [of 0, 774, 259, 260, 516, 515, 257, 514, 771, 1028, 1542, 1799]"},
       {"0x721F"}},
      {"OT MultiOffice 6500", "A3",
       {"  0x0556  number    4  1  [of 0, 1]", "  0x01BD  number    4  0  [of 0, 2, 1]", "  0x720F  number    4  0  [of 0, 1, 2, 3]",
        "  0x7260  number    4  1  [of 9, 11, 13, 1, 256]"},
       {"0x721F"}},
      {"OT LaserOffice 3200 PS", "PS",
       {"  0x721F  number    4  0  [of 1, 0]", "  0x011F  number    4  1  [of 0, 1, 2]"},
       {"0x014E", "0x0181", "0x0125"}},
  };
  for (const Model& m : models) {
    SCOPED_TRACE(m.driver);
    const auto described = FreshItems(m.driver, m.name);
    ASSERT_EQ(described.status, 0) << described.err;
    std::vector<std::string> present = m.present;
    present.push_back("  0x0102  number    4  25156");
    present.push_back("  0x200C  number    4  25156");
    present.push_back(std::string("  0x0103  text     32  \"") + m.driver + "\"");
    present.push_back("  0x0528  number    4  0  [of 0, 1]");
    for (const std::string& line : present) {
      EXPECT_NE(described.out.find(line), std::string::npos) << line << "\n" << described.out;
    }
    for (const std::string& id : m.absent) EXPECT_EQ(described.out.find(id), std::string::npos) << id;
  }
}

// The whole catalogue shows: the paper, tray, layout, password and
// bidirectional items on each model, the tray and orientation items by
// model group (the 4500 inside the groups, the 3200 outside), and the
// PostScript model's own output size without the memory and requisite
// items.
TEST_F(OtprintTest, DescribeItemsListsTheWholeCatalogue) {
  struct Model {
    const char* driver;
    const char* name;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const Model models[] = {
      {"OT MultiOffice 4500", "Colour",
       {"  0x1105  number    4  1  [of 1]\n", "  0x0148  number    4  1  [of 0, 1]\n",
        "  0x0141  number    4  0  [of 0, 2, 1]\n", "  0x1103  number    4  2  [of 0, 1, 2, 3]\n",
        "  0x010F  number    4  1  [of 1]\n", "  0x054B  number    4  0  [of 0]\n",
        "  0x0106  number    4  267  [of 267, "},
       {}},
      {"OT LaserOffice 3200", "Mono",
       {"  0x1105  number    4  0  [of 0, 1]\n", "  0x0148  number    4  1  [of 2, 1]\n",
        "  0x0141  number    4  0  [of 0, 2]\n", "  0x1103  number    4  0  [of 0, 1]\n"},
       {}},
      {"OT LaserOffice 3200 PS", "PS",
       {"  0x0106  number    4  267  [of 9, ", "  0x0141  number    4  0  [of 0, 2]\n"},
       {"0x1103", "0x010F", "0x054B"}},
  };
  for (const Model& m : models) {
    SCOPED_TRACE(m.driver);
    const auto described = FreshItems(m.driver, m.name);
    ASSERT_EQ(described.status, 0) << described.err;
    std::vector<std::string> present = m.present;
    for (const char* line : {"  0x01B3  text      5  \"\"\n", "  0x7201  text     13  \"\"\n",
                             "  0x7208  text     32  \"\"\n", "  0x144F  number    4  0  [of 0, 1]\n",
                             "  0x1701  number    4  0\n", "  0x1728  number    4  0\n",
                             "  0x1729  text     32  \"\"\n", "  0x173C  text     32  \"\"\n"}) {
      present.push_back(line);
    }
    for (const std::string& line : present) {
      EXPECT_NE(described.out.find(line), std::string::npos) << line << "\n" << described.out;
    }
    for (const std::string& id : m.absent) EXPECT_EQ(described.out.find(id), std::string::npos) << id;
  }
}

// The header a newcomer looks at: the sample printer's RZL header from the
// exit sequence to the language line; a secure job after two changes, its
// passcode masked on the screen and scrambled in the file; the PostScript
// driver's CR LF; a printer that is not there.
TEST_F(OtprintTest, HeaderShowsWhatThePrinterWouldGet) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  ASSERT_EQ(Run("install").status, 0);
  const auto shown = Run("header");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  const std::string start = "<ESC>%-12345X@PJL SET STRINGCODESET=UTF8<LF>\n";
  const std::string end = "@PJL ENTER LANGUAGE=RZL<LF>\n";
  EXPECT_EQ(shown.out.substr(0, start.size()), start) << shown.out;
  ASSERT_GE(shown.out.size(), end.size());
  EXPECT_EQ(shown.out.substr(shown.out.size() - end.size()), end) << shown.out;
  EXPECT_NE(shown.out.find("@PJL SET JOBATTR=\"@ACNA=otprint header\"<LF>\n"), std::string::npos) << shown.out;
  EXPECT_EQ(shown.out.find("HOLD"), std::string::npos) << shown.out;
  // The model's marking engine ("Harrow") chooses its resolution rules:
  // the resolution the pages are drawn at.
  EXPECT_NE(shown.out.find("@PJL SET RESOLUTION=600<LF>\n@PJL SET BITSPERPIXEL=8<LF>\n@PJL SET IMAGEADAPT=ON<LF>\n"
                           "@PJL SET JOBATTR=\"@DRDM=RASTER\"<LF>\n"),
            std::string::npos)
      << shown.out;

  ASSERT_EQ(Run("set --scope printer HardDisk=True").status, 0);
  const auto secure = Run("set JobType=SecurePrint SecurePrintUserID=u1 SecurePrintPasscode=4711");
  ASSERT_EQ(secure.status, 0) << secure.err;
  const auto held = Run("header");
  ASSERT_EQ(held.status, 0) << held.err;
  for (const char* line : {"@PJL SET HOLD=STORE<LF>\n", "@PJL SET HOLDTYPE=PRIVATE<LF>\n",
                           "@PJL SET HOLDENCRYPTKEY=\"********\"<LF>\n", "@PJL SET USERNAME=\"u1\"<LF>\n"})
    EXPECT_NE(held.out.find(line), std::string::npos) << line << "\n" << held.out;
  EXPECT_EQ(held.out.find("4711"), std::string::npos) << held.out;

  const fs::path file = m_host / "header.pjl";
  const auto written = Run("header -o " + ottest::ShellQuote(file.string()));
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 9), "\x1B%-12345X");
  const size_t key = bytes.find("@PJL SET HOLDENCRYPTKEY=\"");
  ASSERT_NE(key, std::string::npos) << bytes;
  const std::string scrambled = bytes.substr(key + 25, bytes.find('"', key + 25) - key - 25);
  EXPECT_FALSE(scrambled.empty());
  EXPECT_NE(scrambled, "********");
  EXPECT_EQ(bytes.find("4711"), std::string::npos);
  // "-" is the standard output, with the same raw bytes.
  const auto raw = Run("header -o -");
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out.substr(0, 9), "\x1B%-12345X");
  EXPECT_NE(raw.out.find("@PJL SET HOLDENCRYPTKEY=\"" + scrambled + "\""), std::string::npos);
  EXPECT_FALSE(fs::exists(m_host / "-"));
  // A FIFO without a reader is refused, not opened (which would block).
  const fs::path fifo = m_host / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const auto piped = Run("header -o " + ottest::ShellQuote(fifo.string()));
  EXPECT_EQ(piped.status, 1);
  EXPECT_NE(piped.err.find(fifo.string() + " is a FIFO"), std::string::npos) << piped.err;
  EXPECT_TRUE(fs::is_fifo(fifo));

  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 PS\" --name PS").status, 0);
  const auto postScript = Run("header --printer PS --scope printer");
  ASSERT_EQ(postScript.status, 0) << postScript.err;
  std::istringstream lines(postScript.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(line.substr(line.size() - 8), "<CR><LF>") << line;
    EXPECT_EQ(line.find("<LF>"), line.size() - 4) << line;
  }
  EXPECT_GT(count, 3);
  for (const char* line : {"@PJL COMMENT OTJOBINFO VERSION=1.5.0<CR><LF>\n@PJL COMMENT OTJOBINFO BEGIN<CR><LF>\n",
                           "@PJL COMMENT OTJOBINFO PDLTYPE=PDL[POSTSCRIPT]:VERSION[3]<CR><LF>\n",
                           "@PJL COMMENT OTJOBINFO MIXEDSIZETYPE=NONE<CR><LF>\n",
                           "@PJL COMMENT OTJOBINFO END<CR><LF>\n"})
    EXPECT_NE(postScript.out.find(line), std::string::npos) << line << "\n" << postScript.out;

  const fs::path none = m_host / "none.pjl";
  const auto missing = Run("header --printer Nowhere -o " + ottest::ShellQuote(none.string()));
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("no printer \"Nowhere\""), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(none));
  const auto badScope = Run("header --scope everyone -o " + ottest::ShellQuote(none.string()));
  EXPECT_NE(badScope.status, 0);
  EXPECT_FALSE(fs::exists(none));
}

// The CUPS library (and the thirty libraries it brings) is loaded only when
// a PostScript core reads its PPD: a PCL printer's job never loads it. (The
// stand-in of clang's sanitised build loads it at the start: see
// pal/CMakeLists.txt.)
#if defined(__clang__) && defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OT_CUPS_LOADED_AT_START 1
#endif
#endif
#ifndef OT_CUPS_LOADED_AT_START
#define OT_CUPS_LOADED_AT_START 0
#endif
TEST_F(OtprintTest, TheCupsLibraryIsLoadedOnlyToReadAPpd) {
  ASSERT_EQ(Run("install").status, 0);
  ASSERT_EQ(Run("install --model \"OT LaserOffice 3200 PS\" --name PS").status, 0);
  const std::string otprint = "env LD_DEBUG=files " + ottest::BinaryDir() + "/bin/otprint header --root " +
                              ottest::ShellQuote(m_root.Path());
  const std::string err = (m_host / "stderr.txt").string();
  const auto pcl = ottest::RunProgram(otprint, err);
  ASSERT_EQ(pcl.status, 0) << pcl.err;
  ASSERT_NE(pcl.err.find("libotui.so"), std::string::npos) << "the loader's trace is missing:\n" << pcl.err;
  EXPECT_EQ(pcl.err.find("libotppd.so"), std::string::npos) << pcl.err;
  if (!OT_CUPS_LOADED_AT_START) {
    EXPECT_EQ(pcl.err.find("libcups.so"), std::string::npos) << pcl.err;
  }
  const auto postScript = ottest::RunProgram(otprint + " --printer PS", err);
  ASSERT_EQ(postScript.status, 0) << postScript.err;
  EXPECT_NE(postScript.err.find("libotppd.so"), std::string::npos) << postScript.err;
  EXPECT_NE(postScript.err.find("libcups.so"), std::string::npos) << postScript.err;
}

// A newcomer with covers set up in the printing defaults of a device that
// takes them as a ticket: the ticket comes first, the header right after it.
TEST_F(OtprintTest, HeaderOpensWithTheSpecialPagesTicketOfTheUsersSettings) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  ASSERT_EQ(Run("install --model \"OT MultiOffice 6500\" --name A3").status, 0);
  const auto plain = Run("header --printer A3 --scope printer");
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.rfind("<ESC>%-12345X@PJL", 0), 0u) << plain.out;
  {
    // Written as the special-pages dialog of the printing defaults writes them.
    Otpf::SpecialPageEntry cover;
    cover.type = Otpf::kSpecialPageFrontCover;
    cover.printingOptions = 3;  // "Both"
    cover.paperSize = 8;        // A3
    ottest::ScopedPrinter printer(W("A3"));
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::Printer);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    const std::vector<BYTE> value = ottest::SpecialPagesEncoder().Add(cover).Value();
    ASSERT_EQ(session.Manager().SetBinaryValue("SpecialPagesSummary", value.data(), static_cast<DWORD>(value.size())),
              S_OK);
    ASSERT_TRUE(session.Save(false, error)) << error;
  }
  const auto ticketed = Run("header --printer A3 --scope printer");
  ASSERT_EQ(ticketed.status, 0) << ticketed.err;
  EXPECT_EQ(ticketed.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CR><LF>\n<tpif version=", 0), 0u)
      << ticketed.out;
  EXPECT_NE(ticketed.out.find("<cover-type syntax=\"keyword\">print-both</cover-type>"), std::string::npos)
      << ticketed.out;
  EXPECT_NE(ticketed.out.find("</tpif><ESC>%-12345X@PJL"), std::string::npos) << ticketed.out;
  // A user who has not set up special pages of their own starts from the
  // printer's defaults, so their header carries the same ticket.
  const auto user = Run("header --printer A3");
  ASSERT_EQ(user.status, 0) << user.err;
  EXPECT_EQ(user.out, ticketed.out);
}

// A new user's special pages end to end: built with the special-pages
// list's own operations over the printer's settings, as the add dialogs
// leave them, stored with `set` from the list's record list in hex, and
// read by the rendering plug-in's ticket.
TEST_F(OtprintTest, SpecialPagesBuiltByTheListReachTheJobTicket) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  ASSERT_EQ(Run("install --model \"OT MultiOffice 6500\" --name A3").status, 0);
  std::string hex;
  {
    ottest::ScopedPrinter printer(W("A3"));
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::Printer);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    ASSERT_TRUE(session.OpenConstraints(error)) << error;
    Otpf::IDataMgr& data = session.Facade();
    Otpf::CSP_ListViewDisplayInfo list;
    ASSERT_TRUE(list.LoadFromSummary(&data));
    const auto set = [&data](const char* feature, const char* option) {
      ASSERT_EQ(data.SetOptionString(feature, option), S_OK) << feature;
    };
    set("CoverOptions", "FrontOnly");
    set("CoverPrintingOptions", "Both");
    set("SPPaperSize", "A3");
    EXPECT_EQ(list.ApplyCoverOptions(&data), Otpf::kSPResultChanged);
    set("SPPaperSize", "A4");
    set("InsertOptions", "After");
    set("InsertPages", "3");
    EXPECT_EQ(list.AddInserts(&data), Otpf::kSPResultChanged);
    EXPECT_EQ(list.AddInserts(&data), Otpf::kSPResultChanged);
    set("ExceptionPages", "5-9");
    EXPECT_EQ(list.AddExceptions(&data), Otpf::kSPResultChanged);
    ASSERT_EQ(list.GetElements().size(), 4u);
    unsigned size = 0;
    const BYTE* bytes = list.WriteRecords(&size);
    ASSERT_NE(bytes, nullptr);
    hex = Otpf::BytesToHex(bytes, size);
  }
  const auto stored = Run("set --printer A3 --scope printer SpecialPagesSummary=" + hex);
  ASSERT_EQ(stored.status, 0) << stored.err;
  {
    // The user's sheet, starting from the printer's defaults, finds them.
    ottest::ScopedPrinter printer(W("A3"));
    otprint::CSettingsSession session(printer.Get(), otprint::SettingsScope::User);
    std::string error;
    ASSERT_TRUE(session.Open(error)) << error;
    ASSERT_TRUE(session.OpenConstraints(error)) << error;
    Otpf::CSP_ListViewDisplayInfo list;
    ASSERT_TRUE(list.LoadFromSummary(&session.Facade()));
    EXPECT_EQ(list.GetDecodedRecordCount(), 4);
    ASSERT_EQ(list.GetElements().size(), 4u);
    EXPECT_EQ(list.GetElements().front()->GetPaperSize(), "A3");
    EXPECT_EQ(list.GetElements().back()->GetLastPage(), 9);
  }
  const auto described = Run("describe --printer A3 --json");
  ASSERT_EQ(described.status, 0) << described.err;
  EXPECT_NE(described.out.find("\"printerDefault\": \"" + hex + "\""), std::string::npos);

  const auto header = Run("header --printer A3 --scope printer");
  ASSERT_EQ(header.status, 0) << header.err;
  const std::string& out = header.out;
  EXPECT_EQ(out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << out;
  const auto part = [&out](const std::string& tag) {
    const size_t from = out.find("<" + tag + " ");
    const size_t to = out.find("</" + tag + ">");
    return from == std::string::npos || to == std::string::npos ? std::string() : out.substr(from, to - from);
  };
  const auto count = [](const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  };
  const std::string cover = part("cover-front");
  EXPECT_NE(cover.find("<cover-type syntax=\"keyword\">print-both</cover-type>"), std::string::npos) << out;
  EXPECT_NE(cover.find("<x-dimension syntax=\"integer\">29700</x-dimension>"), std::string::npos) << out;
  EXPECT_NE(cover.find("<y-dimension syntax=\"integer\">42000</y-dimension>"), std::string::npos) << out;
  EXPECT_EQ(count(out, "<insert-sheet "), 1u) << out;
  const std::string inserts = part("insert-sheet");
  EXPECT_EQ(count(inserts, "<value syntax=\"collection\">"), 2u) << out;
  EXPECT_EQ(count(inserts, "<insert-after-page-number syntax=\"integer\">3</insert-after-page-number>"), 2u) << out;
  const std::string overrides = part("page-overrides");
  const std::string pages = overrides.substr(std::min(overrides.find("<pages "), overrides.size()));
  EXPECT_NE(pages.find("<lower-bound syntax=\"integer\">5</lower-bound>"), std::string::npos) << out;
  EXPECT_NE(pages.find("<upper-bound syntax=\"integer\">9</upper-bound>"), std::string::npos) << out;
  EXPECT_NE(out.find("</tpif><ESC>%-12345X@PJL"), std::string::npos) << out;
  // The user starts from the printer's defaults.
  const auto user = Run("header --printer A3");
  ASSERT_EQ(user.status, 0) << user.err;
  EXPECT_EQ(user.out, out);

  // Text that is not bytes in hex, or more bytes than the value holds, is
  // refused and nothing is saved.
  for (const std::string& bad : {std::string("0x04"), std::string("abc"), hex + "00"}) {
    const auto refused = Run("set --printer A3 --scope printer SpecialPagesSummary=" + bad);
    EXPECT_EQ(refused.status, 1) << bad.substr(0, 16);
    EXPECT_NE(refused.err.find("\"SpecialPagesSummary\" takes "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("nothing was changed"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(Run("describe --printer A3 --json").out, described.out);
}

// The MultiOffice 6500's special-pages features as a new user meets them:
// listed with their options, and the covers setting kept for the user.
TEST_F(OtprintTest, TheSpecialPagesFeaturesOfTheA3Model) {
  if (Otpf::MakeUiDeviceModelMgr() == nullptr) GTEST_SKIP() << "this build has no device model manager";
  ASSERT_EQ(Run("install --model \"OT MultiOffice 6500\" --name A3").status, 0);
  const auto described = Run("describe --printer A3 --json");
  ASSERT_EQ(described.status, 0) << described.err;
  auto line = [&](const std::string& json, const std::string& feature) {
    const size_t at = json.find("{\"name\": \"" + feature + "\"");
    return at == std::string::npos ? std::string() : json.substr(at, json.find('\n', at) - at);
  };
  const std::pair<const char*, const char*> listed[] = {
      {"CoverOptions", "\"allowed\": [\"None\", \"FrontOnly\", \"BackOnly\", \"Both\", \"BothDifferent\"]"},
      {"CoverOptions", "{\"name\": \"Both\", \"displayName\": \"Front and back, same paper\"}"},
      {"ExceptionDuplex", "\"allowed\": [\"None\", \"OneSided\", \"DuplexLongEdge\", \"DuplexShortEdge\"]"},
      {"SPPaperType", "{\"name\": \"Tab2\", \"displayName\": \"Tab stock 2\"}"},
      {"SPPaperType2nd", "{\"name\": \"Tab4\", \"displayName\": \"Tab stock 4\"}"},
      {"SPPaperColor2nd", "\"allowed\": [\"Auto\", \"White\", \"Blue\", \"Yellow\", \"Green\", \"Pink\"]"},
      {"SPTray8Inserter2nd", "\"allowed\": [\"Off\", \"On\"]"},
      {"SPCustomPageWidth", "\"displayName\": \"Special page width\""},
      {"SPCustomPageLength2nd", "\"displayName\": \"Back cover length\""},
      {"ExceptionDuplexNoChange", "\"allowed\": [\"Off\", \"On\"]"},
      {"IsOpenAddCoversDialog", "\"allowed\": [\"False\", \"True\"]"},
      {"IsOpenAddExceptionsDialog", "\"allowed\": [\"False\", \"True\"]"},
      {"InsertOptions", "{\"name\": \"Before\", \"displayName\": \"Before\"}"},
      {"Parentheses_Left", "\"displayName\": \"(\""},
  };
  for (const auto& [feature, text] : listed)
    EXPECT_NE(line(described.out, feature).find(text), std::string::npos)
        << feature << ": " << line(described.out, feature);

  const auto set = Run("set --printer A3 CoverOptions=Both");
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("  CoverOptions = Both\n"), std::string::npos) << set.out;
  const auto after = Run("describe --printer A3 --json");
  EXPECT_NE(line(after.out, "CoverOptions").find("\"current\": {\"printerDefault\": \"None\", \"user\": \"Both\"}"),
            std::string::npos)
      << line(after.out, "CoverOptions");
  const auto wrong = Run("set --printer A3 CoverOptions=Sometimes");
  EXPECT_EQ(wrong.status, 1);
}

namespace {

// The front end's trace of a print: the document events of the job's
// context in Windows' order, and the job data the plug-in sent at
// STARTDOCPOST, by kind and size only.
TEST_F(OtprintTest, PrintVerboseListsTheDocumentEventsAndTheJobDataSent) {
  ASSERT_EQ(Run("install --model 'OT LaserOffice 3200'").status, 0);
  const std::string photo = ottest::SourceDir() + "/testdata/rzl/images/direct-8x4.png";
  const auto printed = Run("print --verbose " + ottest::ShellQuote(photo));
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::vector<std::string> events;
  std::string records;
  std::istringstream lines(printed.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("document event ", 0) == 0) events.push_back(line.substr(15));
    if (line.rfind("  records ", 0) == 0) records = line;
  }
  const std::vector<std::string> expected = {
      "CREATEDCPRE",       "CREATEDCPOST (not asked for)", "STARTDOC", "STARTDOCPOST",
      "STARTPAGE (not asked for)", "ENDPAGE", "ENDDOC", "ENDDOCPOST (not asked for)", "DELETEDC"};
  EXPECT_EQ(events, expected) << printed.out;
  EXPECT_NE(records.find("0x1002 ("), std::string::npos) << printed.out;
  EXPECT_NE(records.find("0x2001 ("), std::string::npos) << printed.out;
  EXPECT_NE(records.find("sent by escape"), std::string::npos) << printed.out;
  // The records line follows STARTDOCPOST.
  EXPECT_LT(printed.out.find("document event STARTDOCPOST"), printed.out.find("  records "));
  EXPECT_GT(printed.out.find("document event STARTPAGE"), printed.out.find("  records "));
  EXPECT_NE(printed.out.find("Printed 1 page"), std::string::npos);
}

// The driver's prompts at the start of a job, answered from the command
// line: a question by --answer, the user-details dialog by --do, a password
// from a file of the user's own.
TEST_F(OtprintTest, PrintAnswersTheDriversPromptsFromTheCommandLine) {
  ASSERT_EQ(Run("install --model 'OT MultiOffice 4500'").status, 0);
  ASSERT_EQ(Run("set --scope printer HardDisk=True MinDigitPasscode=8").status, 0);
  // The passcode's minimum rises after the passcode was saved: set refuses
  // a passcode below it, as the sheet does.
  const auto lower = [&] { ASSERT_EQ(Run("set --scope printer MinDigitPasscode=4").status, 0); };
  const auto raise = [&] { ASSERT_EQ(Run("set --scope printer MinDigitPasscode=8").status, 0); };
  const std::string photo = ottest::ShellQuote(ottest::SourceDir() + "/testdata/rzl/images/direct-8x4.png");
  const std::string job = (m_host / "job.bin").string();
  auto jobFile = [&] {
    std::ifstream in(job, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  // A secure print; with a passcode shorter than the printer's minimum,
  // yes prints a normal print, no prints nothing.
  ASSERT_EQ(Run("set JobType=SecurePrint SecurePrintUserID=ann SecurePrintPasscode=12345678").status, 0);
  const auto secure = Run("print -o " + ottest::ShellQuote(job) + " " + photo);
  ASSERT_EQ(secure.status, 0) << secure.err;
  EXPECT_NE(jobFile().find("HOLD=STORE"), std::string::npos);
  EXPECT_EQ(Run("set SecurePrintPasscode=12345").status, 1);
  lower();
  ASSERT_EQ(Run("set SecurePrintPasscode=12345").status, 0);
  raise();
  const auto yes = Run("print --answer yes --verbose -o " + ottest::ShellQuote(job) + " " + photo);
  ASSERT_EQ(yes.status, 0) << yes.err;
  EXPECT_NE(yes.out.find("[Passcode too short]"), std::string::npos) << yes.out;
  EXPECT_NE(yes.out.find("answered: OK"), std::string::npos) << yes.out;
  EXPECT_EQ(jobFile().find("HOLD=STORE"), std::string::npos);
  const auto no = Run("print " + photo);
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("Passcode too short"), std::string::npos) << no.err;
  EXPECT_EQ(no.out.find("Printed"), std::string::npos) << no.out;

  // The account prompt: cancelled without actions, filled by them.
  ASSERT_EQ(Run("set JobType=NormalPrint").status, 0);
  ASSERT_EQ(Run("set --scope printer AccountPopup_User=On").status, 0);
  const auto cancelled = Run("print " + photo);
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_NE(cancelled.err.find("Job not started"), std::string::npos) << cancelled.err;
  const std::string password = (m_host / "pw.txt").string();
  std::ofstream(password) << "Pw-0417s\n";
  std::filesystem::permissions(password, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto filled = Run("print --verbose -o " + ottest::ShellQuote(job) + " " + photo +
                          " --do 'Job owner name=ann' --do 'Job owner password=@" + password + "' --do ok");
  ASSERT_EQ(filled.status, 0) << filled.err << filled.out;
  EXPECT_NE(filled.out.find("Dialog \"Enter User Details\""), std::string::npos) << filled.out;
  EXPECT_EQ(filled.out.find("Pw-0417s"), std::string::npos) << filled.out;
  EXPECT_EQ(filled.err.find("Pw-0417s"), std::string::npos) << filled.err;
  EXPECT_EQ(jobFile().find("Pw-0417s"), std::string::npos);
  // The job header carries the details: the password as the header
  // scrambles it.
  EXPECT_NE(jobFile().find("@JOAU=ann\""), std::string::npos);
  EXPECT_NE(jobFile().find("@JOEP=" + Otpf::EncodeScrambledText("Pw-0417s") + "\""), std::string::npos);
  // Nowhere in the machine root either, but in the user's own value file.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.Path())) {
    if (!entry.is_regular_file() || entry.path() == password) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("Pw-0417s"), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find(std::string("P\0w\0-\0000\0004\0001\0007\0s", 16)), std::string::npos) << entry.path();
  }
  // An outside accounting tool whose credential component is not
  // installed: the job goes on, and the listing says why nothing was asked.
  ASSERT_EQ(Run("set --scope printer AccountingSystem=UseTool").status, 0);
  const auto noComponent = Run("print --verbose " + photo);
  EXPECT_EQ(noComponent.status, 0) << noComponent.err;
  EXPECT_NE(noComponent.out.find("driver: no credential component is installed"), std::string::npos)
      << noComponent.out;
  // A value file others may read is refused before anything prints.
  std::filesystem::permissions(password, std::filesystem::perms::group_read, std::filesystem::perm_options::add);
  const auto open = Run("print " + photo + " --do 'Job owner password=@" + password + "'");
  EXPECT_EQ(open.status, 2);
  EXPECT_NE(open.err.find("must be yours alone"), std::string::npos) << open.err;
}

// The MultiOffice 4500's Fax tab, its fax module beside the plug-in with a
// help file: the button opens the module's phone book once, on the key of
// the fax data folder.
TEST_F(OtprintTest, TheFaxTabOpensTheFaxModulesPhoneBook) {
  InstallWithFaxModule();
  if (HasFatalFailure()) return;
  const fs::path record = m_host / "fax-record";
  const ottest::ScopedEnv faxRecord("OTFAXFAKE_RECORD", record.string());
  const auto done = Run("properties --do 'Fax/Phone book...=click'");
  ASSERT_EQ(done.status, 0) << done.out << done.err;
  std::ifstream calls(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(calls, line);) lines.push_back(line);
  EXPECT_EQ(lines, std::vector<std::string>{"uiPhonebook window Software\\OT Office\\Fax"});
}

// A fax job through otprint on a copy of the family whose MultiOffice 4500
// ships the fake fax module, scripted by its files: the module's answer
// becomes the header's fax lines, a cancel prints nothing, and a one-time fax file in the user's
// temporary folder serves one job without the dialog.
TEST_F(OtprintTest, PrintAFaxJobTakesItsDestinationFromTheFaxModule) {
  InstallWithFaxModule();
  if (HasFatalFailure()) return;
  ASSERT_EQ(Run("set --scope printer FaxKit2=True").status, 0);
  ASSERT_EQ(Run("set JobType=Fax").status, 0);
  const fs::path script = m_host / "fax-script";
  const fs::path record = m_host / "fax-record";
  const ottest::ScopedEnv faxScript("OTFAXFAKE_SCRIPT", script.string());
  const ottest::ScopedEnv faxRecord("OTFAXFAKE_RECORD", record.string());
  const std::string photo = ottest::ShellQuote(ottest::SourceDir() + "/testdata/rzl/images/direct-8x4.png");
  const std::string job = (m_host / "job.bin").string();
  auto jobFile = [&] {
    std::ifstream file(job, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  auto dialogs = [&] {
    std::ifstream file(record);
    size_t count = 0;
    for (std::string line; std::getline(file, line);) ++count;
    return count;
  };

  std::ofstream(script) << "1\nJohn\nACME\n@PJL SET FAXNUMBER=\"0311112222\"\n";
  const auto sent = Run("print -o " + ottest::ShellQuote(job) + " " + photo);
  ASSERT_EQ(sent.status, 0) << sent.err;
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_NE(jobFile().find("@PJL SET FAXNUMBER=\"0311112222\""), std::string::npos);

  fs::remove(record);
  fs::remove(job);
  std::ofstream(script, std::ios::trunc) << "0\n";
  const auto cancelled = Run("print -o " + ottest::ShellQuote(job) + " " + photo);
  EXPECT_EQ(cancelled.status, 1);
  EXPECT_EQ(dialogs(), 1u);
  EXPECT_EQ(cancelled.out.find("Printed"), std::string::npos) << cancelled.out;
  EXPECT_FALSE(fs::exists(job));

  // The one-time file of the user's temporary folder: no dialog, the file
  // gone after its job.
  fs::remove(record);
  const fs::path temp = pal::MapPath(pal::TempDirectory().c_str());
  fs::create_directories(temp);
  std::ofstream(temp / "fax.txt") << "@PJL SET FAXNUMBER=\"0399998888\"\n";
  const std::string windowsPath = pal::utf::ToUtf8(pal::TempDirectory()) + "\\fax.txt";
  ASSERT_EQ(Run("set FileNameOneTime=" + ottest::ShellQuote(windowsPath)).status, 0);
  const auto once = Run("print -o " + ottest::ShellQuote(job) + " " + photo);
  ASSERT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(dialogs(), 0u);
  EXPECT_NE(jobFile().find("@PJL SET FAXNUMBER=\"0399998888\""), std::string::npos);
  EXPECT_FALSE(fs::exists(temp / "fax.txt"));
}

}  // namespace
