// End to end: the ndq front end, over the exported API and the real
// sessions, against snmpd serving the whole device on a loopback address.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "mgmt/ndq/NDQ.h"
#include "mgmt/snmp/PmcWalkRow.h"
#include "mgmt/testing/NDQReadAll.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "mgmt/testing/SnmpTestAgents.h"
#include "tests/support/MachineRoot.h"
#include "tests/support/ScopedEnv.h"

using snmptest::DeviceUsers;
using snmptest::SnmpdAgent;
using snmptest::SnmpUser;
using namespace pmstest;

namespace {

struct NdqRun {
  int status = -1;
  std::string out;
};

// Runs ndq with the arguments; stdout and stderr together.
NdqRun RunNdq(const std::string& arguments) {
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

struct NdqDecoded {
  Ptr<IPmsPdu> pdu{pms_create_pdu(nullptr)};
  Ptr<IPmsCommunityTarget> target{pms_create_community_target(nullptr)};
};

NdqDecoded DecodeMessage(const snmptest::Bytes& bytes) {
  NdqDecoded decoded;
  EXPECT_EQ(Decode(bytes, decoded.pdu.get(), decoded.target.get()), 0);
  decoded.target->set_max_message_size(65000);
  return decoded;
}

// The message's version field (SEQUENCE, length, INTEGER 3).
bool IsV3(const snmptest::Bytes& message) {
  if (message.size() < 5 || message[0] != 0x30) return false;
  size_t at = 2;
  if (message[1] & 0x80) at += message[1] & 0x7F;
  return message.size() > at + 2 && message[at] == 0x02 && message[at + 1] == 0x01 && message[at + 2] == 3;
}

// An SNMPv3 message with the authentication flag (msgGlobalData's flags).
bool IsAuthenticatedV3(const snmptest::Bytes& message) {
  size_t at = 2;
  if (message[1] & 0x80) at += message[1] & 0x7F;
  at += 3;  // version
  if (at + 2 > message.size() || message[at] != 0x30) return false;
  at += 2;  // msgGlobalData, short form
  for (int field = 0; field < 2 && at + 2 <= message.size(); ++field) at += 2 + message[at + 1];  // id, max size
  return at + 2 < message.size() && message[at] == 0x04 && message[at + 1] == 1 && (message[at + 2] & 0x01) != 0;
}

// A stand-in for the device on port 161 of a loopback address of its own
// (where the API asks): it passes each request on to snmpd and sends back
// what `spoil` makes of the answer, datagram by datagram.
class Relay {
 public:
  using Spoil = std::function<std::vector<snmptest::Bytes>(const snmptest::Bytes& request,
                                                           const snmptest::Bytes& answer)>;
  Relay(const SnmpdAgent& device, int salt, Spoil spoil)
      : m_address(snmptest::FreeLoopbackAddress(161, salt)), m_link(device.Address(), device.Port()),
        m_agent({m_address}, 161) {
    m_agent.SetHandler([this, spoil](const snmptest::Request& request) {
      std::vector<snmptest::Reply> replies;
      const snmptest::Bytes answer = m_link.Ask(request.bytes);
      if (answer.empty()) return replies;
      for (snmptest::Bytes& bytes : spoil(request.bytes, answer)) replies.push_back({0, false, std::move(bytes)});
      return replies;
    });
  }
  ~Relay() { m_agent.SetHandler({}); }
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  bool Ok() const { return m_link.Ok() && m_agent.Ok() && !m_address.empty(); }
  const std::string& Address() const { return m_address; }
  std::vector<snmptest::Request> Requests() const { return m_agent.Requests(); }

 private:
  std::string m_address;
  snmptest::AgentLink m_link;
  snmptest::ScriptedAgent m_agent;
};

class EndToEndTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    if (!m_agent.Start(snmptest::DeviceSnmpdOptions(m_root.Path()))) GTEST_SKIP() << m_agent.Error();
  }

  static NdqRun Ndq(const std::string& arguments) { return RunNdq(arguments); }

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

// The API sends SNMPv1 for every community security model, the v2c one
// included; messages in SNMPv2c are the session's (see its snmpd tests).
TEST_F(EndToEndTest, ShowWithTheV2cModelSendsSnmpV1) {
  NdqRun shown = Ndq("-v 2c --json show " + m_agent.Address() + " printer toner jobs");
  ASSERT_EQ(shown.status, 0) << shown.out;
  ExpectContains(shown.out, {R"("printer":{"status":3,"errorState":32768})", R"("jobId":"1002","name":"Invoice 77")"});
  // A section named twice is shown once.
  NdqRun twice = Ndq("--json show " + m_agent.Address() + " printer printer");
  ASSERT_EQ(twice.status, 0) << twice.out;
  EXPECT_EQ(twice.out, std::string(R"({"printer":{"status":3,"errorState":32768}})") + "\n");
  Relay relay(m_agent, 5, [](const snmptest::Bytes&, const snmptest::Bytes& answer) {
    return std::vector<snmptest::Bytes>{answer};
  });
  ASSERT_TRUE(relay.Ok());
  shown = Ndq("-v 2c --json show " + relay.Address() + " printer");
  ASSERT_EQ(shown.status, 0) << shown.out;
  const auto requests = relay.Requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests) {
    Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
    Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
    ASSERT_EQ(Decode(request.bytes, pdu.get(), target.get()), 0);
    EXPECT_EQ(target->get_version(), PMS_SNMP_V1);
  }
}

// What the device says, spoiled on the way: a walk answered with genErr
// fails; echoes, traps and other PDUs with the request's id are dropped.
TEST_F(EndToEndTest, SpoiledAnswers) {
  Relay genErr(m_agent, 6, [](const snmptest::Bytes& request, const snmptest::Bytes& answer) {
    NdqDecoded asked = DecodeMessage(request);
    if (asked.pdu->get_type() != PMS_PDU_GET_NEXT) return std::vector<snmptest::Bytes>{answer};
    NdqDecoded told = DecodeMessage(answer);
    told.pdu->set_error_status(5);
    told.pdu->set_error_index(1);
    return std::vector<snmptest::Bytes>{Encode(told.pdu.get(), told.target.get())};
  });
  ASSERT_TRUE(genErr.Ok());
  NdqRun failed = Ndq("--timeout 1500 --retries 0 show " + genErr.Address() + " toner");
  EXPECT_EQ(failed.status, 1) << failed.out;
  ExpectContains(failed.out, {"-200", "error status"});

  Relay noisy(m_agent, 7, [](const snmptest::Bytes& request, const snmptest::Bytes& answer) {
    // An SNMPv3 request, echoed, cannot pass for its answer either (the
    // engine-identifier probe, which the engine sends and reads itself, is
    // passed on as it is).
    if (IsV3(request)) {
      if (!IsAuthenticatedV3(request)) return std::vector<snmptest::Bytes>{answer};
      return std::vector<snmptest::Bytes>{request, answer};
    }
    auto retyped = [&](int32_t type) {
      NdqDecoded told = DecodeMessage(answer);
      told.pdu->set_type(type);
      told.pdu->get_varbind_list()->get(0)->set_value(Value(PMS_TYPE_INTEGER, "4711").release());
      return Encode(told.pdu.get(), told.target.get());
    };
    return std::vector<snmptest::Bytes>{request, retyped(PMS_PDU_TRAP), retyped(PMS_PDU_GET), retyped(PMS_PDU_SET),
                                        answer};
  });
  ASSERT_TRUE(noisy.Ok());
  NdqRun shown = Ndq("--json show " + noisy.Address() + " printer toner");
  ASSERT_EQ(shown.status, 0) << shown.out;
  ExpectContains(shown.out, {R"("printer":{"status":3,"errorState":32768})",
                             R"({"description":"Black toner","supplyUnit":13,"maxCapacity":100,"level":35}])"});
  EXPECT_EQ(shown.out.find("4711"), std::string::npos) << shown.out;
  shown = Ndq(V3(DeviceUsers()[0]) + " --json show " + noisy.Address() + " printer");
  ASSERT_EQ(shown.status, 0) << shown.out;
  ExpectContains(shown.out, {R"("printer":{"status":3,"errorState":32768})"});
}

// The logical requests among those the relay saw: a request sent again after
// a timeout (a slow machine) carries the request id of the first and is not a
// second ask.
std::vector<NdqDecoded> DistinctRequests(const std::vector<snmptest::Request>& requests) {
  std::vector<NdqDecoded> distinct;
  std::set<int32_t> ids;
  for (const snmptest::Request& request : requests) {
    NdqDecoded decoded = DecodeMessage(request.bytes);
    if (ids.insert(decoded.pdu->get_request_id()).second) distinct.push_back(std::move(decoded));
  }
  return distinct;
}

// How often each binding (request type and name) of these SNMPv1 requests
// was asked.
std::map<std::pair<int32_t, std::string>, int> AskedBindings(const std::vector<snmptest::Request>& requests) {
  std::map<std::pair<int32_t, std::string>, int> asked;
  for (const NdqDecoded& decoded : DistinctRequests(requests)) {
    IPmsVarBindList* list = decoded.pdu->get_varbind_list();
    for (size_t i = 0; list != nullptr && i < list->count(); ++i) {
      const PmcSubids name = pmc_oid_subids(list->get(i)->get_name());
      std::string text;
      for (uint32_t id : name) text += (text.empty() ? "" : ".") + std::to_string(id);
      ++asked[{decoded.pdu->get_type(), text}];
    }
  }
  return asked;
}

Relay::Spoil PassOn() {
  return [](const snmptest::Bytes&, const snmptest::Bytes& answer) { return std::vector<snmptest::Bytes>{answer}; };
}

// A whole show asks the device for each object once: every table is walked
// once, whichever sections read it (the input-tray table by the options,
// the trays and the media), and the character sets once for the JSON texts
// and their own section.
TEST_F(EndToEndTest, ShowAsksForEachObjectOnce) {
  Relay relay(m_agent, 9, PassOn());
  ASSERT_TRUE(relay.Ok());
  NdqRun shown = Ndq("--json show " + relay.Address());
  ASSERT_EQ(shown.status, 0) << shown.out;
  ExpectContains(shown.out, kDevice);
  const auto requests = relay.Requests();
  for (const auto& [binding, count] : AskedBindings(requests))
    EXPECT_EQ(count, 1) << binding.first << " " << binding.second;
  // Three trays: three rows and the answer that ends the walk.
  size_t trayWalk = 0;
  PmcSubids trays;
  pmc_parse_subids("1.3.6.1.2.1.43.8.2.1", &trays);
  for (const NdqDecoded& decoded : DistinctRequests(requests)) {
    IPmsVarBindList* list = decoded.pdu->get_varbind_list();
    if (list != nullptr && list->count() != 0 && pmc_is_below(trays, pmc_oid_subids(list->get(0)->get_name())))
      ++trayWalk;
  }
  EXPECT_EQ(trayWalk, 4u);
}

// Through the API against the test snmpd: reads within a snapshot give
// exactly what reads that each ask the device give, over SNMPv1 and
// SNMPv3, with fewer datagrams; over SNMPv1 no binding is asked twice.
TEST_F(EndToEndTest, SnapshotAnswersAsTheDeviceDoes) {
  Relay relay(m_agent, 10, PassOn());
  ASSERT_TRUE(relay.Ok());
  const SnmpUser& user = DeviceUsers()[0];
  NDQUsmParameters v3 = {};
  std::strcpy(v3.userName, user.name);
  v3.securityLevel = 2;
  v3.authProtocol = 2;  // SHA
  v3.privProtocol = 2;  // AES
  std::strcpy(v3.authPassPhrase, user.authPhrase);
  std::strcpy(v3.privPassPhrase, user.privPhrase);
  const NDQUsmParameters none = {};
  for (const bool usm : {false, true}) {
    SCOPED_TRACE(usm ? "SNMPv3" : "SNMPv1");
    std::string read[2];
    size_t datagrams[2] = {};
    std::vector<snmptest::Request> snapshotRequests;
    for (int snapshot = 0; snapshot < 2; ++snapshot) {
      NDQHANDLE context = nullptr;
      ASSERT_EQ(NDQInit(&context), 0);
      ASSERT_EQ(NDQInitDeviceEx(context, relay.Address().c_str(), NDQ_PROTOCOL_IPV4, usm ? NDQ_SECURITY_USM : 0,
                                usm ? &v3 : &none, 2000, 1),
                0);
      ASSERT_EQ(NDQCommandString(context, "CmdSetSnapshot", snapshot != 0 ? "1" : "0"), 0);
      const size_t from = relay.Requests().size();
      read[snapshot] = ndqtest::ReadAll(context);
      const auto requests = relay.Requests();
      datagrams[snapshot] = requests.size() - from;
      if (snapshot != 0) snapshotRequests.assign(requests.begin() + static_cast<ptrdiff_t>(from), requests.end());
      NDQUnInit(context);
    }
    ASSERT_EQ(read[0].substr(0, 4), std::string(4, '\0'));  // the option refresh
    EXPECT_EQ(read[1], read[0]);
    EXPECT_LT(datagrams[1], datagrams[0]);
    if (!usm) {
      for (const auto& [binding, count] : AskedBindings(snapshotRequests))
        EXPECT_EQ(count, 1) << binding.first << " " << binding.second;
    }
  }
}

// Every process starts its request ids somewhere else.
TEST_F(EndToEndTest, TwoRunsStartWithDifferentRequestIds) {
  Relay relay(m_agent, 8, [](const snmptest::Bytes&, const snmptest::Bytes& answer) {
    return std::vector<snmptest::Bytes>{answer};
  });
  ASSERT_TRUE(relay.Ok());
  std::vector<int32_t> firstIds;
  for (int run = 0; run < 2; ++run) {
    const size_t before = relay.Requests().size();
    NdqRun shown = Ndq("show " + relay.Address() + " printer");
    ASSERT_EQ(shown.status, 0) << shown.out;
    const auto requests = relay.Requests();
    ASSERT_GT(requests.size(), before);
    firstIds.push_back(DecodeMessage(requests[before].bytes).pdu->get_request_id());
  }
  EXPECT_NE(firstIds[0], firstIds[1]);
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
  // With --json the failure is one JSON document too; a window of 0 is
  // refused before anything is sent.
  NdqRun json = Ndq("--json --timeout 300 --retries 0 show " + silentAddress + " printer");
  EXPECT_EQ(json.status, 1) << json.out;
  EXPECT_EQ(json.out.substr(std::min(json.out.find('{'), json.out.size())),
            R"j({"error":{"operation":"binding","code":-203,"text":"no answer from the device (time-out)"}})j" "\n");
  const size_t asked = silent.Requests().size();
  NdqRun noWindow = Ndq("--timeout 0 show " + silentAddress + " printer");
  EXPECT_EQ(noWindow.status, 2) << noWindow.out;
  ExpectContains(noWindow.out, {"bad value 0 for --timeout"});
  EXPECT_EQ(silent.Requests().size(), asked);
  NdqRun nothing = Ndq("--timeout 300 --retries 0 discover " + silentAddress);
  ASSERT_EQ(nothing.status, 0) << nothing.out;
  ExpectContains(nothing.out, {"[devices] 0"});
}

// A community is a secret: besides the command line, where every local
// account reads it, it comes from the environment or from a file of the
// user's alone; a file others may read is refused as a bad argument.
TEST_F(EndToEndTest, CommunitiesComeFromTheEnvironmentOrAFileOfTheUsersAlone) {
  const std::string arguments = " --timeout 1500 --retries 0 show " + m_agent.Address() + " printer";
  ottest::ScopedEnv community("NDQ_COMMUNITY", "wrong-community");
  NdqRun run = Ndq(arguments);
  EXPECT_EQ(run.status, 1) << run.out;
  ExpectContains(run.out, {"binding: -203"});
  community.Set("vellum");
  run = Ndq(arguments);
  EXPECT_EQ(run.status, 0) << run.out;
  community.Set(nullptr);

  const std::string file = m_root.Path() + "/community";
  std::ofstream(file) << "wrong-community\n";
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  run = Ndq("--community @" + file + arguments);
  EXPECT_EQ(run.status, 1) << run.out;
  ExpectContains(run.out, {"binding: -203"});
  std::ofstream(file, std::ios::trunc) << "vellum\r\n";
  run = Ndq("--community @" + file + arguments);
  EXPECT_EQ(run.status, 0) << run.out;
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  run = Ndq("--community @" + file + arguments);
  EXPECT_EQ(run.status, 2) << run.out;
  ExpectContains(run.out, {"must be yours alone (mode 600)"});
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

// The test device's SNMP data, for a variant of it that replaces lines.
std::string TestDeviceData() {
  std::ifstream in(snmptest::TestDataDir() + "/snmp/ndq_device.snmpdata");
  std::stringstream original;
  original << in.rdbuf();
  return original.str();
}

void ReplaceLine(std::string& data, const std::string& from, const std::string& to) {
  const size_t at = data.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  data.replace(at, from.size(), to);
}

// The test snmpd's options for a device that answers with `data` (written
// to the file `name` in the root).
snmptest::SnmpdOptions DeviceOptionsOver(const std::string& root, const std::string& data, const char* name) {
  const std::string file = root + "/" + name;
  std::ofstream(file) << data;
  snmptest::SnmpdOptions options = snmptest::DeviceSnmpdOptions(root);
  for (auto& subtree : options.subtrees) subtree.dataFile = file;
  return options;
}

// A device whose job texts are UTF-8 beyond ASCII: --json carries them as
// the device wrote them, keeps an octet that is not UTF-8 losslessly, and
// a job identifier taken from the JSON cancels its job.
TEST(EndToEndCharSetTest, JsonCarriesTheDevicesTexts) {
  ottest::ScopedMachineRoot root;
  std::string data = TestDeviceData();
  auto replace = [&data](const std::string& from, const std::string& to) { ReplaceLine(data, from, to); };
  replace("@PARTNER.8.51.4.1.1.7.1.1 integer 3", "@PARTNER.8.51.4.1.1.7.1.1 integer 106");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.1.3 string "Quarterly report.pdf")", "@PARTNER.8.51.5.1.1.4.1.1.106 octet 42 C3 BC 72 6F");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.2.3 string "alice")", R"(@PARTNER.8.51.5.1.1.4.1.2.106 string "alice")");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.5.3 string "bob")", "@PARTNER.8.51.5.1.1.4.1.5.106 octet 62 FF 62");
  replace(R"(@PARTNER.8.59.6.1.1.3.1.1.80.67.45.65.76.73.67.69 string "1001")",
          "@PARTNER.8.59.6.1.1.3.1.1.80.67.45.65.76.73.67.69 octet 31 30 30 C3 A9");
  replace(R"(@PARTNER.8.59.6.1.1.3.1.2.80.67.45.66.79.66.66.89 string "1002")",
          "@PARTNER.8.59.6.1.1.3.1.2.80.67.45.66.79.66.66.89 octet 31 30 30 FF");
  data += "@PARTNER.8.76.3.2.1.1.101.5.49.48.48.195.169 integer:w 0\n";
  data += "@PARTNER.8.76.3.2.1.1.101.4.49.48.48.255 integer:w 0\n";

  SnmpdAgent agent;
  if (!agent.Start(DeviceOptionsOver(root.Path(), data, "utf8_device.snmpdata"))) GTEST_SKIP() << agent.Error();
  NdqRun shown = RunNdq("--json show " + agent.Address() + " jobs");
  ASSERT_EQ(shown.status, 0) << shown.out;
  for (const char* part : {"\"jobId\":\"100\xC3\xA9\",\"name\":\"B\xC3\xBCro\",\"owner\":\"alice\"",
                           R"("jobId":"100\u00ff","jobIdOctets":"313030ff")",
                           R"("owner":"b\u00ffb","ownerOctets":"62ff62")"})
    EXPECT_NE(shown.out.find(part), std::string::npos) << part << "\n" << shown.out;
  NdqRun cancelled = RunNdq("cancel " + agent.Address() + " 100\xC3\xA9");
  ASSERT_EQ(cancelled.status, 0) << cancelled.out;
  EXPECT_NE(agent.SetLog().find(".101.5.49.48.48.195.169 1414"), std::string::npos) << agent.SetLog();
  // The identifier whose octets the listing kept is cancelled by them.
  cancelled = RunNdq("--hex cancel " + agent.Address() + " 313030ff");
  ASSERT_EQ(cancelled.status, 0) << cancelled.out;
  EXPECT_NE(agent.SetLog().find(".101.4.49.48.48.255 1414"), std::string::npos) << agent.SetLog();
  for (const char* bad : {"31303", "3130zz", "310030"}) {
    NdqRun refused = RunNdq("--json --hex cancel " + agent.Address() + " " + bad);
    EXPECT_EQ(refused.status, 2) << bad << "\n" << refused.out;
    EXPECT_NE(refused.out.find(R"({"error":{"operation":"cancel","code":-2,"text":"bad job identifier: --hex takes)"),
              std::string::npos)
        << refused.out;
  }
}

// The value of the first JSON string member `name` in `json` (one without
// escapes).
std::string JsonMember(const std::string& json, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t at = json.find(key);
  if (at == std::string::npos) return std::string();
  const size_t start = at + key.size();
  return json.substr(start, json.find('"', start) - start);
}

// Devices that name themselves beyond ASCII: sysName carries no character
// set of its own and reads in the device's standard one.
TEST(EndToEndCharSetTest, SysNameReadsInTheStandardCharacterSet) {
  struct Case {
    const char* standardSet;
    const char* sysName;  // as snmpd.conf gives it to the device
    const char* shown;
  };
  const Case cases[] = {
      {"106", "Hidden-B\xC3\xBCro-Drucker-3F", "\"SysName\":\"Hidden-B\xC3\xBCro-Drucker-3F\""},
      {"4", "Hidden-B\xFCro-Drucker-3F", "\"SysName\":\"Hidden-B\xC3\xBCro-Drucker-3F\""},
      {"17", "\x8C\x6F\x97\x9D\x95\x94-\x83\x76\x83\x8A\x83\x93\x83\x5E",
       "\"SysName\":\"\xE7\xB5\x8C\xE7\x90\x86\xE9\x83\xA8-\xE3\x83\x97\xE3\x83\xAA\xE3\x83\xB3\xE3\x82\xBF\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standardSet);
    ottest::ScopedMachineRoot root;
    std::string data = TestDeviceData();
    ReplaceLine(data, ".1.3.6.1.2.1.43.7.1.1.4.1.1 integer 106",
                std::string(".1.3.6.1.2.1.43.7.1.1.4.1.1 integer ") + c.standardSet);
    snmptest::SnmpdOptions options = DeviceOptionsOver(root.Path(), data, "named_device.snmpdata");
    for (std::string& line : options.extraConfig)
      if (line.rfind("sysName ", 0) == 0) line = std::string("sysName ") + c.sysName;
    SnmpdAgent agent;
    if (!agent.Start(options)) GTEST_SKIP() << agent.Error();
    NdqRun shown = RunNdq("--json show " + agent.Address() + " options");
    ASSERT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find(c.shown), std::string::npos) << c.shown << "\n" << shown.out;
  }
}

// A Japanese device: both its character sets Shift_JIS, its job names,
// owners and one job's id in Japanese. The id that --json shows cancels
// its job: the SET carries the device's own octets.
TEST(EndToEndCharSetTest, AShiftJisJobIdShownCancelsItsJob) {
  ottest::ScopedMachineRoot root;
  std::string data = TestDeviceData();
  auto replace = [&data](const std::string& from, const std::string& to) { ReplaceLine(data, from, to); };
  replace(".1.3.6.1.2.1.43.7.1.1.4.1.1 integer 106", ".1.3.6.1.2.1.43.7.1.1.4.1.1 integer 17");
  replace("@PARTNER.8.51.4.1.1.7.1.1 integer 3", "@PARTNER.8.51.4.1.1.7.1.1 integer 17");
  // Estimate.pdf by Yamada, and Tanaka's job, whose id is "print-7".
  replace(R"(@PARTNER.8.51.5.1.1.4.1.1.3 string "Quarterly report.pdf")",
          "@PARTNER.8.51.5.1.1.4.1.1.17 octet 8C A9 90 CF 8F 91 2E 70 64 66");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.2.3 string "alice")", "@PARTNER.8.51.5.1.1.4.1.2.17 octet 8E 52 93 63");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.3.3 string "Print")", R"(@PARTNER.8.51.5.1.1.4.1.3.17 string "Print")");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.4.3 string "Invoice 77")", R"(@PARTNER.8.51.5.1.1.4.1.4.17 string "Invoice 77")");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.5.3 string "bob")", "@PARTNER.8.51.5.1.1.4.1.5.17 octet 93 63 92 86");
  replace(R"(@PARTNER.8.51.5.1.1.4.1.6.3 string "Copy")", R"(@PARTNER.8.51.5.1.1.4.1.6.17 string "Copy")");
  replace(R"(@PARTNER.8.59.6.1.1.3.1.2.80.67.45.66.79.66.66.89 string "1002")",
          "@PARTNER.8.59.6.1.1.3.1.2.80.67.45.66.79.66.66.89 octet 88 F3 8D FC 2D 37");
  data += "@PARTNER.8.76.3.2.1.1.101.6.136.243.141.252.45.55 integer:w 0\n";

  SnmpdAgent agent;
  if (!agent.Start(DeviceOptionsOver(root.Path(), data, "sjis_device.snmpdata"))) GTEST_SKIP() << agent.Error();
  NdqRun shown = RunNdq("--json show " + agent.Address() + " jobs charSets");
  ASSERT_EQ(shown.status, 0) << shown.out;
  for (const char* part :
       {"{\"jobId\":\"1001\",\"name\":\"\xE8\xA6\x8B\xE7\xA9\x8D\xE6\x9B\xB8.pdf\",\"owner\":\"\xE5\xB1\xB1\xE7\x94\xB0\"",
        "{\"jobId\":\"\xE5\x8D\xB0\xE5\x88\xB7-7\",\"name\":\"Invoice 77\",\"owner\":\"\xE7\x94\xB0\xE4\xB8\xAD\"",
        R"("charSets":{"standard":17,"private":17})"})
    EXPECT_NE(shown.out.find(part), std::string::npos) << part << "\n" << shown.out;
  EXPECT_EQ(shown.out.find("Octets"), std::string::npos) << shown.out;

  const size_t second = shown.out.find("},{");
  ASSERT_NE(second, std::string::npos) << shown.out;
  const std::string jobId = JsonMember(shown.out.substr(second), "jobId");
  ASSERT_FALSE(jobId.empty()) << shown.out;
  NdqRun cancelled = RunNdq("--json cancel " + agent.Address() + " " + jobId);
  ASSERT_EQ(cancelled.status, 0) << cancelled.out;
  EXPECT_EQ(cancelled.out, "{\"cancelled\":{\"jobId\":\"" + jobId + "\"}}\n");
  EXPECT_NE(agent.SetLog().find(".101.6.136.243.141.252.45.55 1414"), std::string::npos) << agent.SetLog();
  // A character Shift_JIS cannot write is refused before anything is sent.
  const std::string before = agent.SetLog();
  NdqRun refused = RunNdq("cancel " + agent.Address() + " " + jobId + "\xC3\xBC");
  EXPECT_EQ(refused.status, 2) << refused.out;
  EXPECT_NE(refused.out.find("cannot write; give its octets with --hex"), std::string::npos) << refused.out;
  EXPECT_EQ(agent.SetLog(), before);
}

// Devices whose private character set is Shift_JIS, and one iconv has no
// decoder for: --json decodes the first, and keeps the second's octets
// beside ASCII.
TEST(EndToEndCharSetTest, JsonDecodesTheDeclaredCharacterSet) {
  struct Case {
    const char* set;
    const char* octets;  // the first job's name
    const char* shown;
  };
  const Case cases[] = {
      {"17", "93 FA 96 7B 2E 70 64 66", "\"name\":\"\xE6\x97\xA5\xE6\x9C\xAC.pdf\",\"owner\":\"alice\""},
      {"16", "41 93 FA", R"("name":"A\u0093\u00fa","nameOctets":"4193fa","owner":"alice")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ottest::ScopedMachineRoot root;
    std::string data = TestDeviceData();
    auto replace = [&data](const std::string& from, const std::string& to) { ReplaceLine(data, from, to); };
    const std::string set = c.set;
    replace("@PARTNER.8.51.4.1.1.7.1.1 integer 3", "@PARTNER.8.51.4.1.1.7.1.1 integer " + set);
    replace(R"(@PARTNER.8.51.5.1.1.4.1.1.3 string "Quarterly report.pdf")",
            "@PARTNER.8.51.5.1.1.4.1.1." + set + " octet " + c.octets);
    replace(R"(@PARTNER.8.51.5.1.1.4.1.2.3 string "alice")", "@PARTNER.8.51.5.1.1.4.1.2." + set + R"( string "alice")");

    SnmpdAgent agent;
    if (!agent.Start(DeviceOptionsOver(root.Path(), data, "charset_device.snmpdata"))) GTEST_SKIP() << agent.Error();
    NdqRun shown = RunNdq("--json show " + agent.Address() + " jobs");
    ASSERT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find(c.shown), std::string::npos) << c.shown << "\n" << shown.out;
  }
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

// The device on a port of its own choosing, reached as HOST:PORT and as
// [IPV6]:PORT by every subcommand.
TEST(EndToEndAddressTest, AddressesWithPorts) {
  for (const bool ipv6 : {false, true}) {
    ottest::ScopedMachineRoot root;
    snmptest::SnmpdOptions options = snmptest::DeviceSnmpdOptions(root.Path(), ipv6);
    options.address = ipv6 ? "::1" : "127.0.0.1";
    options.port = 0;
    SnmpdAgent agent;
    if (!agent.Start(options)) GTEST_SKIP() << agent.Error();
    ASSERT_NE(agent.Port(), 161);
    const std::string address =
        (ipv6 ? "[" + agent.Address() + "]" : agent.Address()) + ":" + std::to_string(agent.Port());
    for (const std::string& version :
         {std::string("-v 1"), std::string("-v 3 -u ndqsha -l authPriv -a SHA -A sha-auth-phrase -x AES -X aes-priv-phrase")}) {
      NdqRun shown = RunNdq(version + " --json show " + address + " printer");
      ASSERT_EQ(shown.status, 0) << version << " " << address << "\n" << shown.out;
      EXPECT_EQ(shown.out, std::string(R"({"printer":{"status":3,"errorState":32768}})") + "\n");
    }
    NdqRun found = RunNdq("--timeout 1000 --retries 0 discover " + address);
    ASSERT_EQ(found.status, 0) << address << "\n" << found.out;
    EXPECT_NE(found.out.find("model: Vorkan3 C3525"), std::string::npos) << found.out;
    NdqRun cancelled = RunNdq("cancel " + address + " 1001");
    ASSERT_EQ(cancelled.status, 0) << address << "\n" << cancelled.out;
    EXPECT_NE(agent.SetLog().find(".101.4.49.48.48.49 1414"), std::string::npos) << agent.SetLog();
  }
}

// A malformed address is refused with what is wrong, before a datagram
// leaves; the agent sits on the port the texts name.
TEST(EndToEndAddressTest, MalformedAddressesAreRefused) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  const std::string port = std::to_string(agent.Port());
  struct Case {
    std::string address;
    const char* why;
  };
  const Case cases[] = {
      {"127.0.0.1:", "is not a number from 1 to 65535"},
      {"127.0.0.1:0", "is not a number from 1 to 65535"},
      {"127.0.0.1:65536", "is not a number from 1 to 65535"},
      {"127.0.0.1:" + port + "x", "is not a number from 1 to 65535"},
      {"127.0.0.1:-" + port, "is not a number from 1 to 65535"},
      {":" + port, "has no host"},
      {"[::1", "no ] closes"},
      {"[::1]" + port, "after ] only :PORT"},
      {"[]:" + port, "has no host"},
      {"[127.0.0.1]:" + port, "is not an IPv6 address"},
      {"::1::2", "is not an IPv6 address"},
      {"127.0.0.256:" + port, "is not an IPv4 address"},
      {"print/er:" + port, "is not a host name"},
      {"''", "the address is empty"},
  };
  for (const Case& c : cases) {
    for (const std::string& command : {"show " + c.address, "discover " + c.address, "cancel " + c.address + " 1001"}) {
      NdqRun run = RunNdq("--timeout 200 --retries 0 " + command);
      EXPECT_EQ(run.status, 2) << command << "\n" << run.out;
      EXPECT_NE(run.out.find("bad address"), std::string::npos) << command << "\n" << run.out;
      EXPECT_NE(run.out.find(c.why), std::string::npos) << command << "\n" << run.out;
    }
  }
  // An address of the other protocol than --protocol names.
  NdqRun run = RunNdq("--protocol ipv4 show [::1]:" + port);
  EXPECT_EQ(run.status, 2) << run.out;
  EXPECT_NE(run.out.find("not of the protocol"), std::string::npos) << run.out;
  EXPECT_TRUE(agent.Requests().empty());
}

}  // namespace
