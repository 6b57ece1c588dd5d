// End to end: the ndq front end, over the exported API and the real
// sessions, against snmpd serving the whole device on a loopback address.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "mgmt/testing/SnmpTestAgents.h"
#include "tests/support/MachineRoot.h"

using snmptest::DeviceUsers;
using snmptest::SnmpdAgent;
using snmptest::SnmpUser;

namespace {

struct NdqRun {
  int status = -1;
  std::string out;
};

class EndToEndTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    if (!m_agent.Start(snmptest::DeviceSnmpdOptions(m_root.Path()))) GTEST_SKIP() << m_agent.Error();
  }

  // Runs ndq with the arguments; stdout and stderr together.
  static NdqRun Ndq(const std::string& arguments) {
    const std::string command = ottest::BinaryDir() + "/bin/ndq " + arguments + " 2>&1";
    NdqRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, read);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  static std::string V3(const SnmpUser& user) {
    std::string options = std::string("-v 3 -u ") + user.name + " -a " + user.auth + " -A " + user.authPhrase;
    if (user.priv[0] != '\0')
      options += std::string(" -l authPriv -x ") + user.priv + " -X " + user.privPhrase;
    else
      options += " -l authNoPriv";
    return options;
  }

  static void ExpectContains(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }

  SnmpdAgent m_agent;
};

// What the whole device shows, in ndq's JSON.
const std::vector<std::string> kDevice = {
    R"("SysName":"vorkan3-lab")",
    R"("PrinterRomVersionMajor":2)",
    R"("MemorySizeInMByte":512)",
    R"("inputTrays":[{"name":"Tray 1","description":"Cassette 1","type":4)",
    R"("name":"Bypass","description":"Multi-purpose tray","type":5)",
    R"("media":[{"tray":"Tray 1","mediaName":"A4 Plain","mediaType":"stationery","mediaColor":"white")",
    R"("privateType":22,"sizeCode":1,"direction":3,"capacityInSheets":550,"levelInPercent":-1)",
    R"("outputTrays":[{"name":"Main tray","description":"Face-down tray","type":3,"status":0,"offsetStacking":true})",
    R"("finishers":{"Finisher":true,"FinisherStaple":true,"FinisherPunch":true)",
    R"("FinisherBooklet":true,"FinisherFolder":false,"FinisherType":9,"FinisherBookletImpression":45})",
    R"("storage":[{"description":"Main memory","type":2,"allocationUnits":1024,"size":524288})",
    R"("devices":[{"description":"Vorkan3 C3525","type":5,"status":2})",
    R"("printer":{"status":3,"errorState":32768})",
    R"("toner":[{"description":"Cyan toner","supplyUnit":13,"maxCapacity":100,"level":8})",
    R"({"description":"Black toner","supplyUnit":13,"maxCapacity":100,"level":35}])",
    R"("alerts":[{"description":"Cyan toner low","severityLevel":4,"group":11,"groupIndex":1,"location":1101,"code":1104})",
    R"("jobs":[{"jobId":"1001","name":"Quarterly report.pdf","owner":"alice","source":"Print","sourceId":"PC-ALICE")",
    R"("submitted":"2012-03-05 14:00:07")",
    R"("charSets":{"standard":106,"private":3})",
};

TEST_F(EndToEndTest, DiscoverAndShowOverV1) {
  NdqRun found = Ndq("--timeout 1000 --retries 0 discover " + m_agent.Address());
  ASSERT_EQ(found.status, 0) << found.out;
  ExpectContains(found.out, {"address: " + m_agent.Address(), "model: Vorkan3 C3525",
                             "sysObjectID: 1.3.6.1.4.1.62841.1.1.2"});
  NdqRun shown = Ndq("--json show " + m_agent.Address());
  ASSERT_EQ(shown.status, 0) << shown.out;
  ExpectContains(shown.out, kDevice);
  // A filter that no model matches keeps the list empty.
  found = Ndq("--timeout 1000 --retries 0 --filter 1.3.6.1.4.1.9 discover " + m_agent.Address());
  ASSERT_EQ(found.status, 0) << found.out;
  ExpectContains(found.out, {"[devices] 0"});
}

TEST_F(EndToEndTest, ShowOverV2c) {
  NdqRun shown = Ndq("-v 2c --json show " + m_agent.Address() + " printer toner jobs");
  ASSERT_EQ(shown.status, 0) << shown.out;
  ExpectContains(shown.out, {R"("printer":{"status":3,"errorState":32768})", R"("jobId":"1002","name":"Invoice 77")"});
}

TEST_F(EndToEndTest, ShowOverV3WithEveryUser) {
  for (const SnmpUser& user : DeviceUsers()) {
    SCOPED_TRACE(user.name);
    NdqRun shown = Ndq(V3(user) + " --json show " + m_agent.Address());
    ASSERT_EQ(shown.status, 0) << shown.out;
    ExpectContains(shown.out, kDevice);
  }
  // No user given: the library's default user, authPriv with MD5 and DES.
  NdqRun byDefault = Ndq("-v 3 --json show " + m_agent.Address() + " printer");
  ASSERT_EQ(byDefault.status, 0) << byDefault.out;
  ExpectContains(byDefault.out, {R"("printer":{"status":3,"errorState":32768})"});
  NdqRun found = Ndq(V3(DeviceUsers()[0]) + " --timeout 1000 --retries 0 discover " + m_agent.Address());
  ASSERT_EQ(found.status, 0) << found.out;
  ExpectContains(found.out, {"address: " + m_agent.Address(), "model: Vorkan3 C3525"});
}

TEST_F(EndToEndTest, RefusedAndSilentAgents) {
  struct Case {
    std::string arguments;
    const char* expected;
  };
  // Port 161 bound on an address of its own, never answering.
  const std::string silentAddress = snmptest::FreeLoopbackAddress(161, 2);
  snmptest::ScriptedAgent silent({silentAddress}, 161);
  ASSERT_TRUE(silent.Ok()) << silentAddress;
  const SnmpUser& sha = DeviceUsers()[0];
  const std::vector<Case> cases = {
      {std::string("-v 3 -u ndqsha -l authPriv -a SHA -A wrong-auth-phrase -x AES -X ") + sha.privPhrase, "-214"},
      // snmpd drops a message it cannot decrypt without a report: no answer.
      {std::string("-v 3 -u ndqsha -l authPriv -a SHA -A ") + sha.authPhrase + " -x AES -X wrong-priv-phrase", "-203"},
      {"-v 3 -u ndqmd5 -l authPriv -a MD5 -A wrong-md5-phrase -x DES -X des-priv-phrase", "-214"},
      {"-v 3 -u nobody -l authNoPriv -a SHA -A nobody-phrase", "-214"},
      {"--community wrong-community", "-203"},
  };
  for (const Case& c : cases) {
    // Long enough for a refusal to arrive even on a loaded machine.
    NdqRun run = Ndq(c.arguments + " --timeout 1500 --retries 0 show " + m_agent.Address() + " printer");
    EXPECT_EQ(run.status, 1) << c.arguments << "\n" << run.out;
    ExpectContains(run.out, {std::string("binding: ") + c.expected});
  }
  for (const std::string& version : {std::string("-v 1"), V3(sha)}) {
    NdqRun run = Ndq(version + " --timeout 300 --retries 1 show " + silentAddress + " printer");
    EXPECT_EQ(run.status, 1) << run.out;
    ExpectContains(run.out, {"binding: -203"});
  }
  NdqRun nothing = Ndq("--timeout 300 --retries 0 discover " + silentAddress);
  ASSERT_EQ(nothing.status, 0) << nothing.out;
  ExpectContains(nothing.out, {"[devices] 0"});
}

TEST_F(EndToEndTest, CancelReachesTheAgent) {
  NdqRun cancelled = Ndq("cancel " + m_agent.Address() + " 1002");
  ASSERT_EQ(cancelled.status, 0) << cancelled.out;
  ExpectContains(m_agent.SetLog(), {".1.3.6.1.4.1.62842.8.76.3.2.1.1.101.4.49.48.48.50 1414"});
  cancelled = Ndq(V3(DeviceUsers()[1]) + " cancel " + m_agent.Address() + " 1001");
  ASSERT_EQ(cancelled.status, 0) << cancelled.out;
  ExpectContains(m_agent.SetLog(), {".1.3.6.1.4.1.62842.8.76.3.2.1.1.101.4.49.48.48.49 1414"});
  // A job the device does not have, and a write community it refuses.
  NdqRun unknown = Ndq("cancel " + m_agent.Address() + " 4711");
  EXPECT_EQ(unknown.status, 1);
  ExpectContains(unknown.out, {"cancel: -7"});
  NdqRun refused = Ndq("--timeout 1500 --retries 0 --write-community vellum cancel " + m_agent.Address() + " 1001");
  EXPECT_EQ(refused.status, 1);
  ExpectContains(refused.out, {"cancel: -7"});
}

// The same device on ::1, over SNMPv1 and SNMPv3.
TEST(EndToEndIpv6Test, ShowOverIpv6) {
  ottest::ScopedMachineRoot root;
  SnmpdAgent agent;
  if (!agent.Start(snmptest::DeviceSnmpdOptions(root.Path(), true))) GTEST_SKIP() << agent.Error();
  for (const std::string& version : {std::string("-v 1"), std::string("-v 3 -u ndqsha -l authPriv -a SHA -A sha-auth-phrase -x AES -X aes-priv-phrase")}) {
    const std::string command = ottest::BinaryDir() + "/bin/ndq " + version + " --json show ::1 printer jobs 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, read);
    EXPECT_EQ(pclose(pipe), 0) << version << "\n" << out;
    EXPECT_NE(out.find(R"("printer":{"status":3,"errorState":32768})"), std::string::npos) << version << "\n" << out;
    EXPECT_NE(out.find(R"("jobId":"1001")"), std::string::npos) << version << "\n" << out;
  }
}

}  // namespace
