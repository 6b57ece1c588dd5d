/*
 * Checks how lines of a ".cfg" section turn into tables, description text and a temporary file.
 * Most tests write one file with a [DEFAULT] section and read it without a printer, through the
 * fixture's helpers or directly. The last two install printers instead, so that the file is found
 * through the driver and the section through its name. One test passes the tables on to the
 * queries that compare them with a device's current options.
 */
#include "pf/description/PreConfigInfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pal/base/machine.h"
#include "pal/winspool/spoolerinstall.h"
#include "pf/description/DxdTestSupport.h"
#include "pf/model/PreConfigQueries.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ModelDoubles.h"
#include "tests/support/SamplePrinter.h"

namespace {

using Otpf::CPreConfigInfo;

constexpr WCHAR kCfg[] = W("C:\\cfg\\driver.cfg");

// Files in the temporary folder whose names begin with "DXD".
int GeneratedFiles() {
  int count = 0;
  const std::string temp = pal::MapPath(pal::TempDirectory().c_str());
  // With an error code, a temporary folder that cannot be opened counts as holding no files
  // instead of throwing.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(temp, ec)) {
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    count += entry.path().filename().string().rfind("DXD", 0) == 0 ? 1 : 0;
  }
  return count;
}

// Each helper overwrites the same file and builds a new object from it, so several calls in one
// test do not influence each other.
class PreConfigInfoTest : public ottest::MachineRootTest {
 protected:
  // The tables of a [DEFAULT] section (read for a printer without a
  // section of its own; here: no printer at all).
  static std::string Text(const std::string& lines) {
    dxdtest::WriteFile(kCfg, "[DEFAULT]\n" + lines);
    return CPreConfigInfo(nullptr, kCfg).CreateDxdText();
  }
  static std::string Enforced(const std::string& lines, const std::string& feature) {
    dxdtest::WriteFile(kCfg, "[DEFAULT]\n" + lines);
    std::string value = "<none>";
    CPreConfigInfo(nullptr, kCfg).GetEnforcedValue(feature, value);
    return value;
  }
  static std::string Default(const std::string& lines, const std::string& feature) {
    dxdtest::WriteFile(kCfg, "[DEFAULT]\n" + lines);
    std::string value = "<none>";
    CPreConfigInfo(nullptr, kCfg).GetDefaultValue(feature, value);
    return value;
  }
};

TEST_F(PreConfigInfoTest, AnEnforcedOptionBecomesADefaultAndTwoConstraintArrays) {
  // The whole text is compared, so the order of the blocks and every line break count. The word
  // "duplex_long" reaches the text as DuplexLongEdge by way of the digit "1".
  EXPECT_EQ(Text("Duplex.enforced=duplex_long\n"),
            "*Feature: Duplex\n{\n*DefaultOption: DuplexLongEdge\n}\n"
            "*ForcedConstraintsArray: PreConfig_Duplex_enforced_DuplexLongEdge\n{\n"
            "*Constraint: LIST(Duplex.!DuplexLongEdge, SILENTCHANGE, Duplex.DuplexLongEdge)\n"
            "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, Duplex.DuplexLongEdge)\n"
            "*Constraint: LIST(Printing:START, SILENTCHANGE, Duplex.DuplexLongEdge)\n}\n"
            "*ConstraintsArray: PreConfig_Duplex_dimout_DuplexLongEdge\n{\n"
            "*Constraint: LIST(Duplex.!DuplexLongEdge, DIMOUT, NONE)\n}\n");
  EXPECT_EQ(Enforced("Duplex.enforced=duplex_long\n", "Duplex"), "DuplexLongEdge");
}

TEST_F(PreConfigInfoTest, DisplayBlocksComeFirstThenDefaultsThenEnforcedInFeatureOrder) {
  // The lines stand in another order than the expected blocks, which shows that the order comes
  // from the tables and not from the file.
  EXPECT_EQ(Text("Option_HardDisk.enforced=on\nDuplex.display=show\nColorMode.default=color\n"),
            "*ForcedConstraintsArray: PreConfig_Duplex_display_SHOW\n{\n*Constraint: LIST(Duplex, SHOW, NONE)\n}\n"
            "*Feature: OutputColor\n{\n*DefaultOption: Color\n}\n"
            "*Feature: HardDisk\n{\n*DefaultOption: True\n}\n"
            "*ForcedConstraintsArray: PreConfig_HardDisk_enforced_True\n{\n"
            "*Constraint: LIST(HardDisk.!True, SILENTCHANGE, HardDisk.True)\n"
            "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, HardDisk.True)\n"
            "*Constraint: LIST(Printing:START, SILENTCHANGE, HardDisk.True)\n}\n"
            "*ConstraintsArray: PreConfig_HardDisk_dimout_True\n{\n"
            "*Constraint: LIST(HardDisk.!True, DIMOUT, NONE)\n}\n");
}

// Each line takes one path through ParseLine: names and modes in any case, words and digits, and
// the reasons for dropping a line. "Duplex .default=1" fails because the blank belongs to the
// name, "Duplex=x.y" because the "=" comes before the dot, and "Duplex.default=3" because Duplex
// has no option with that digit.
TEST_F(PreConfigInfoTest, EntriesAreMappedOrDropped) {
  struct Case {
    const char* line;
    const char* feature;
    const char* expected;  // the default table's value, "<none>" when dropped
  };
  const Case cases[] = {
      {"Duplex.default=none", "Duplex", "DuplexShortEdge"},  // "none" is 2 wherever it stands
      {"duplex.DEFAULT=Duplex_Long", "Duplex", "DuplexLongEdge"},
      {"Duplex.default=1", "Duplex", "DuplexLongEdge"},
      {"Duplex.default=3", "Duplex", "<none>"},
      {"JobType.default=SecurePrint", "JobType", "<none>"},
      {"Duplex .default=1", "Duplex", "<none>"},
      {"Duplex=1", "Duplex", "<none>"},
      {"Duplex=x.y", "Duplex", "<none>"},
      {"Duplex.preferred=1", "Duplex", "<none>"},
      {"Unknown.default=1", "Unknown", "<none>"},
      {"Option_Finisher.default=FinisherA", "Finisher", "AFinisher"},
      {"Option_Intray.default=tray4hc", "TrayComposition", "4TrayHC"},
      {"Option_MemorySelect.default=512", "InstalledMemory", "512MB"},
      {"Option_MemorySelect.default=on", "InstalledMemory", "1MB"},
      // Only a number goes into the description text.
      {"Option_MemorySelect.default=512MB", "InstalledMemory", "<none>"},
      {"Option_MemorySelect.default=1 }", "InstalledMemory", "<none>"},
      {"Option_MemorySelect.default=", "InstalledMemory", "<none>"},
  };
  for (const Case& c : cases) {
    // The line is added to the message, since the feature alone would not tell the cases apart.
    EXPECT_EQ(Default(std::string(c.line) + "\n", c.feature), c.expected) << c.line;
  }
}

TEST_F(PreConfigInfoTest, SwitchesComeBeforeOrdinaryLinesAndTheFirstEntryWins) {
  // The ordinary line stands first in the file and still loses, because the entries of switches
  // are parsed before it.
  EXPECT_EQ(Enforced("JobType.enforced=normal_print\nSECURE_PRINT=ON\n", "JobType"), "SecurePrint");
  // One switch sets several features: SECURE_PRINT also enforces the hard disk.
  EXPECT_EQ(Enforced("SECURE_PRINT=ON\n", "HardDisk"), "True");
  // A switch that is off leaves no entry that could block the ordinary line.
  EXPECT_EQ(Enforced("SECURE_PRINT=off\nJobType.enforced=normal_print\n", "JobType"), "NormalPrint");
  // The switch carries "Duplex.enforced=2", and "2" stands for DuplexShortEdge.
  EXPECT_EQ(Enforced("DUPLEX_PRINT_SHORT=1\n", "Duplex"), "DuplexShortEdge");
  EXPECT_EQ(Default("Duplex.default=1\nDuplex.default=2\n", "Duplex"), "DuplexLongEdge");

  // A switch that is off produces nothing and is dropped itself.
  EXPECT_EQ(Text("SECURE_PRINT=off\nMONOCOLOR_PRINT=0\n"), "");
}

TEST_F(PreConfigInfoTest, DisplayAnswers) {
  // The value 9 is no display digit, so the JobType line is dropped and two of the three lines
  // remain.
  dxdtest::WriteFile(kCfg, "[DEFAULT]\nIndependentScaling.display=show\nDuplex.display=dimout\nJobType.display=9\n");
  const CPreConfigInfo info(nullptr, kCfg);
  EXPECT_TRUE(Otpf::IsPreConfigDisplayShown(info, "IndependentScaling"));
  EXPECT_FALSE(Otpf::IsPreConfigDisplayShown(info, "Duplex"));
  // False because JobType has no entry, whereas Duplex above has one with another word.
  EXPECT_FALSE(Otpf::IsPreConfigDisplayShown(info, "JobType"));
  EXPECT_EQ(info.GetDisplayTable().size(), 2u);
}

TEST_F(PreConfigInfoTest, PreConfiguredOptionsAreCurrentOnlyWhenTheFeatureHoldsThem) {
  dxdtest::WriteFile(kCfg, "[DEFAULT]\nDuplex.default=duplex_long\nColorMode.enforced=gray\n");
  const CPreConfigInfo info(nullptr, kCfg);
  ottest::FakeDeviceModelMgr manager;
  // Duplex holds what the file gives as its default, while OutputColor differs from the enforced
  // Gray, so at first only the Duplex question can be true.
  manager.options = {{"Duplex", "DuplexLongEdge"}, {"OutputColor", "Color"}};
  // Built on the address of the manager, so the later changes to its options are meant to reach
  // the queries through it.
  ottest::FakeDataMgr dataMgr(&manager);

  struct Case {
    const char* feature;
    const char* option;
    bool isDefault;
    bool isEnforced;
  };
  const Case cases[] = {
      {"Duplex", "DuplexLongEdge", true, false},
      {"Duplex", "duplexlongedge", false, false},  // compared exactly
      {"Duplex", "None", false, false},
      {"OutputColor", "Gray", false, false},  // enforced, but the feature holds Color
      {"OutputColor", "Color", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Otpf::IsPreConfigDefaultCurrent(info, c.feature, c.option, &dataMgr), c.isDefault) << c.feature;
    EXPECT_EQ(Otpf::IsPreConfigEnforcedCurrent(info, c.feature, c.option, &dataMgr), c.isEnforced) << c.feature;
  }
  // Now the feature holds the enforced option, and the answer that was false in the table above
  // turns true.
  manager.options["OutputColor"] = "Gray";
  EXPECT_TRUE(Otpf::IsPreConfigEnforcedCurrent(info, "OutputColor", "Gray", &dataMgr));
  // Gray is an enforced entry only; the question about defaults does not take it into account.
  EXPECT_FALSE(Otpf::IsPreConfigDefaultCurrent(info, "OutputColor", "Gray", &dataMgr));
  // Without a data manager there is no current option to compare with, and the answer is false.
  EXPECT_FALSE(Otpf::IsPreConfigEnforcedCurrent(info, "OutputColor", "Gray", nullptr));
  // The same question was true in the first case above, so the missing option alone changes the
  // answer.
  manager.options.erase("Duplex");  // the current option cannot be read
  EXPECT_FALSE(Otpf::IsPreConfigDefaultCurrent(info, "Duplex", "DuplexLongEdge", &dataMgr));
}

TEST_F(PreConfigInfoTest, NoTextNoFile) {
  struct Case {
    const char* content;  // null: no file
  };
  // The case without a file has to come first, because the file written by a later case stays for
  // those after it. The others are an empty file, an empty section, a section that is never read
  // and a line with an unknown name.
  for (const Case& c : {Case{nullptr}, Case{""}, Case{"[DEFAULT]\n"}, Case{"[Other]\nDuplex.default=1\n"},
                        Case{"[DEFAULT]\nNothing.default=1\n"}}) {
    if (c.content != nullptr) dxdtest::WriteFile(kCfg, c.content);
    CPreConfigInfo info(nullptr, kCfg);
    WString path = W("untouched");
    EXPECT_FALSE(info.CreateDxdFile(path));
    // A failing call must not touch the caller's path.
    EXPECT_EQ(path, W("untouched"));
    EXPECT_EQ(GeneratedFiles(), 0);
  }
  // An empty path does not fall back to a driver's file, so the tables stay empty.
  CPreConfigInfo noPath(nullptr, WString());
  EXPECT_TRUE(noPath.GetDefaultTable().empty());
}

TEST_F(PreConfigInfoTest, TheGeneratedFileHoldsTheTextInTheTemporaryFolder) {
  dxdtest::WriteFile(kCfg, "[DEFAULT]\nDuplex.default=duplex_short\n");
  CPreConfigInfo info(nullptr, kCfg);
  WString path;
  ASSERT_TRUE(info.CreateDxdFile(path));
  // Checks folder and prefix only, as the rest of the name is chosen by the system.
  EXPECT_EQ(path.rfind(pal::TempDirectory() + W("\\DXD"), 0), 0u);
  EXPECT_EQ(dxdtest::ReadFile(path), info.CreateDxdText());
  // Exactly one file is left, the one that was handed out.
  EXPECT_EQ(GeneratedFiles(), 1);
}

TEST_F(PreConfigInfoTest, APathOutsideTheAnsiCodePageStillReadsItsLocks) {
  // Only the path holds characters beyond ASCII; the file's lines are plain, so a failure points
  // to the opening of the file.
  const WString path = W("C:\\Prüfung\\設定\\driver.cfg");
  dxdtest::WriteFile(path, "[DEFAULT]\nOption_HardDisk.enforced=on\n");
  std::string value;
  EXPECT_TRUE(CPreConfigInfo(nullptr, path).GetEnforcedValue("HardDisk", value));
  EXPECT_EQ(value, "True");
}

TEST_F(PreConfigInfoTest, TheDriversOwnSectionComesBeforeDefault) {
  // The sample family's file has a section for this driver and a [DEFAULT]
  // one; the mono printer's own section is empty, so it takes [DEFAULT].
  ASSERT_EQ(ottest::InstallSamplePrinter(W("MF"), ottest::kSampleDriver), ERROR_SUCCESS);
  ASSERT_EQ(ottest::InstallSamplePrinter(W("LP"), ottest::kSampleMonoDriver), ERROR_SUCCESS);
  const ottest::ScopedPrinter mf(W("MF"));
  const ottest::ScopedPrinter lp(W("LP"));

  // Built without a path, so the ".cfg" file has to be found among the driver's dependent files.
  const CPreConfigInfo mfInfo(mf.Get());
  EXPECT_EQ(Otpf::GetPreConfigSectionName(mfInfo), "OT_MultiOffice_4500");
  std::string value;
  ASSERT_TRUE(mfInfo.GetDefaultValue("Duplex", value));
  EXPECT_EQ(value, "DuplexLongEdge");
  // The mono printer below does show this feature from [DEFAULT], so a false answer here proves
  // that the two sections are not merged.
  EXPECT_FALSE(Otpf::IsPreConfigDisplayShown(mfInfo, "IndependentScaling"));

  const CPreConfigInfo lpInfo(lp.Get());
  EXPECT_EQ(Otpf::GetPreConfigSectionName(lpInfo), "OT_LaserOffice_3200");
  EXPECT_TRUE(Otpf::IsPreConfigDisplayShown(lpInfo, "IndependentScaling"));
  // The other direction: the Duplex default of the first driver's section does not reach this
  // printer.
  EXPECT_FALSE(lpInfo.GetDefaultValue("Duplex", value));
}

TEST_F(PreConfigInfoTest, SectionNamesWriteBlanksSlashesAndDashesAsUnderscores) {
  const std::string folder = m_root.Path() + "/pkg";
  std::filesystem::create_directories(folder);
  for (const char* name : {"model.dxd", "model.cfg"}) {
    // The section bears the rewritten name and there is no [DEFAULT], so the value below can only
    // come from a lookup by that name.
    std::ofstream(folder + "/" + name) << "[Model_1_2_3]\nDuplex.default=2\n";
  }
  pal::PrinterSetup setup;
  setup.name = WString(W("P"));
  // Holds one each of blank, dash and slash, and all three must turn into "_" to give Model_1_2_3.
  setup.driver.name = WString(W("Model 1-2/3"));
  setup.driver.sourceFolder = folder;
  const WString model = W("model.dxd");
  setup.driver.driverFile = model;
  setup.driver.dataFile = model;
  setup.driver.configFile = model;
  // The list has to name model.cfg, since the constructor without a path searches the driver's
  // dependent files for it.
  setup.driver.dependentFiles = {W("model.dxd"), W("model.cfg")};
  ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
  const ottest::ScopedPrinter printer(W("P"));
  const CPreConfigInfo info(printer.Get());
  EXPECT_EQ(Otpf::GetPreConfigSectionName(info), "Model_1_2_3");
  std::string value;
  ASSERT_TRUE(info.GetDefaultValue("Duplex", value));
  EXPECT_EQ(value, "DuplexShortEdge");
}

}  // namespace
