// A new user asks the printer for its installable options: snmpd on a
// loopback address serves a MultiOffice 6500 with a hard disk, a finisher
// with its folding and booklet units, a first tray and two feeders beside
// the bypass, and A3 in tray 2; the printer is installed on a port naming
// that address. The Installable Options tab's button sets what the device
// reports, and with the agent stopped the failure's text is shown and
// nothing changes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include "mgmt/testing/SnmpTestAgents.h"
#include "pal/winspool/spoolerinstall.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/Program.h"
#include "tests/support/SamplePrinter.h"
#include "tools/otprint/Package.h"

namespace {

constexpr char kPrinter[] = "Office 6500";

void Replace(std::string& data, const std::string& from, const std::string& to) {
  const size_t at = data.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  data.replace(at, from.size(), to);
}

// The management library's test device, made a MultiOffice 6500 as above.
std::string DeviceData() {
  std::ifstream in(snmptest::TestDataDir() + "/snmp/ndq_device.snmpdata");
  std::stringstream original;
  original << in.rdbuf();
  std::string data = original.str();
  const auto replace = [&data](const std::string& from, const std::string& to) { Replace(data, from, to); };
  // Tray 2 holds A3, fed short edge first.
  for (const char* column : {"4", "6"}) {
    replace(std::string(".1.3.6.1.2.1.43.8.2.1.") + column + ".1.2 integer 279400",
            std::string(".1.3.6.1.2.1.43.8.2.1.") + column + ".1.2 integer 420000");
    replace(std::string(".1.3.6.1.2.1.43.8.2.1.") + std::to_string(std::stoi(column) + 1) + ".1.2 integer 215900",
            std::string(".1.3.6.1.2.1.43.8.2.1.") + std::to_string(std::stoi(column) + 1) + ".1.2 integer 297000");
  }
  // The bypass becomes the fourth tray and the third is a second feeder.
  std::istringstream lines(data);
  std::string more;
  const std::string row3 = ".1.3.6.1.2.1.43.8.2.1.";
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(".1.3 ");
    if (line.rfind(row3, 0) == 0 && at != std::string::npos && line.find(' ') == at + 4)
      more += line.substr(0, at) + ".1.4" + line.substr(at + 4) + "\n";
  }
  data += more;
  replace(".1.3.6.1.2.1.43.8.2.1.2.1.3 integer 5", ".1.3.6.1.2.1.43.8.2.1.2.1.3 integer 4");
  replace(".1.3.6.1.2.1.43.8.2.1.13.1.3 string \"Bypass\"", ".1.3.6.1.2.1.43.8.2.1.13.1.3 string \"Tray 3\"");
  // A finisher with folding and booklet units (unit 123 and 127, not the
  // other finisher 175), no high-capacity feeder (unit 107).
  std::string kept;
  std::istringstream rows(data);
  for (std::string line; std::getline(rows, line);) {
    if (line.find(".1.3.6.1.2.1.25.3.2.1.") == 0 && (line.find(".175 ") != std::string::npos ||
                                                      line.find(".107 ") != std::string::npos))
      continue;
    kept += line + "\n";
  }
  for (const char* unit : {"123", "127"}) {
    kept += std::string(".1.3.6.1.2.1.25.3.2.1.1.") + unit + " integer " + unit + "\n";
    kept += std::string(".1.3.6.1.2.1.25.3.2.1.2.") + unit + " objectid @PARTNER.8.52.2." + unit + "\n";
    kept += std::string(".1.3.6.1.2.1.25.3.2.1.5.") + unit + " integer 2\n";
  }
  return kept;
}

class DeviceQueryTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    const std::string file = m_root.Path() + "/mo6500.snmpdata";
    std::ofstream(file) << DeviceData();
    snmptest::SnmpdOptions options = snmptest::DeviceSnmpdOptions(m_root.Path());
    for (auto& subtree : options.subtrees) subtree.dataFile = file;
    options.readCommunity = "public";
    if (!m_agent.Start(options)) GTEST_SKIP() << m_agent.Error();

    otprint::Package package;
    std::string error;
    ASSERT_TRUE(otprint::ReadPackage(ottest::SampleFamilyFolder(), package, error)) << error;
    const otprint::PackageDriver* driver = package.FindDriver(ottest::kSampleA3Driver);
    ASSERT_NE(driver, nullptr);
    pal::PrinterSetup setup = otprint::MakePrinterSetup(package, *driver, W("Office 6500"));
    setup.portName = W("IP_") + WString(m_agent.Address().begin(), m_agent.Address().end());
    ASSERT_EQ(pal::InstallPrinter(setup), ERROR_SUCCESS);
  }

  ottest::ProgramResult Otprint(const std::string& arguments) const {
    return ottest::RunProgram(ottest::BinaryDir() + "/bin/otprint " + arguments + " --printer " +
                                  ottest::ShellQuote(kPrinter) + " --root " + ottest::ShellQuote(m_root.Path()),
                              m_root.Path() + "/otprint-stderr.txt");
  }

  static std::string Line(const std::string& text, const std::string& start) {
    const size_t at = text.find(start);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  }

  snmptest::SnmpdAgent m_agent;
};

// The value columns of a feature's line in `otprint describe`: default,
// printer's current, user's current.
std::string Described(const std::string& text, const std::string& feature) {
  const size_t at = text.find("\n  " + feature + " ");
  if (at == std::string::npos) return {};
  return text.substr(at + 3, text.find('\n', at + 1) - at - 3);
}

bool HasColumn(const std::string& line, const std::string& value) {
  std::istringstream columns(line);
  int matches = 0;
  for (std::string word; columns >> word;) matches += word == value;
  return matches >= 2;  // the printer's and the user's current option
}

TEST_F(DeviceQueryTest, TheButtonSetsWhatTheDeviceReports) {
  const std::string press = "properties --scope printer --do \"Installable Options/Get Printer Information=click\" --do ok";
  const ottest::ProgramResult asked = Otprint(press);
  ASSERT_EQ(asked.status, 0) << asked.out << asked.err;
  EXPECT_NE(asked.out.find("Get Printer Information: clicked; it shows \"The printer's installable options and tray "
                           "papers were set from its answer.\""),
            std::string::npos)
      << asked.out << asked.err;
  EXPECT_NE(asked.out.find("The settings were saved."), std::string::npos) << asked.out;

  // Asked again with the agent gone: the failure's text, and nothing of
  // what the first answer set changes, the address included.
  m_agent.Stop();
  const ottest::ProgramResult failed = Otprint(press);
  ASSERT_EQ(failed.status, 0) << failed.out << failed.err;
  EXPECT_NE(failed.out.find("it shows \"The printer could not be asked. Check its network address and SNMP "
                            "community.\""),
            std::string::npos)
      << failed.out;

  const ottest::ProgramResult described = Otprint("describe");
  ASSERT_EQ(described.status, 0) << described.err;
  for (const auto& [feature, option] : std::vector<std::pair<std::string, std::string>>{
           {"HardDisk", "True"}, {"TrayComposition", "3Tray"}, {"Finisher", "DFinisherFold"},
           {"PaperSize_Tray1", "A4"}, {"PaperSize_Tray2", "A3"}, {"PaperDirection_Tray2", "SEF"},
           {"NetworkAddress", m_agent.Address()}}) {
    EXPECT_TRUE(HasColumn(Described(described.out, feature), option))
        << feature << " " << option << "\n" << Described(described.out, feature);
  }
  // After OK the capability answers follow the device: its three trays.
  const ottest::ProgramResult caps = Otprint("caps DC_BINNAMES");
  ASSERT_EQ(caps.status, 0) << caps.err;
  EXPECT_NE(caps.out.find("\"Tray 1\", \"Tray 2\", \"Tray 3\""), std::string::npos) << caps.out;
}

}  // namespace
