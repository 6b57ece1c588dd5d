// The SNMPv3 session: the mapping of the engine's results, the checks made
// before anything is sent, and requests to snmpd's SNMPv3 users.

#include "mgmt/snmp/PmsV3RequestSession.h"

#include <gtest/gtest.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include "mgmt/common/PmcLogManager.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "mgmt/snmp/PmsVarBind.h"
#include "mgmt/testing/SnmpTestAgents.h"
#include "tests/support/MachineRoot.h"

using snmptest::DeviceUsers;
using snmptest::SnmpdAgent;
using snmptest::SnmpUser;
using pmstest::Ptr;

namespace {

// Several engine errors share one result: the user name, authentication, time window and
// decryption errors all give -214, and the malformed message errors all give -250. An error the
// mapping has no entry for, here -9999, falls back to -200, the same as SNMPERR_GENERR.
TEST(V3ResultMapping, EngineErrors) {
  struct Case {
    int error;
    int result;
  };
  const Case cases[] = {
      {SNMPERR_SUCCESS, 0},          {SNMPERR_BAD_ADDRESS, -2},  {SNMPERR_UNKNOWN_PDU, -2},
      {SNMPERR_BAD_SEC_NAME, -2},    {SNMPERR_MALLOC, -3},       {-66, -10},
      {SNMPERR_TIMEOUT, -203},       {SNMPERR_BAD_RECVFROM, -204}, {SNMPERR_UNKNOWN_ENG_ID, -204},
      {SNMPERR_BAD_SENDTO, -205},    {SNMPERR_UNKNOWN_USER_NAME, -214}, {SNMPERR_AUTHENTICATION_FAILURE, -214},
      {SNMPERR_NOT_IN_TIME_WINDOW, -214}, {SNMPERR_DECRYPTION_ERR, -214}, {SNMPERR_BAD_PARSE, -250},
      {SNMPERR_INVALID_MSG, -250},   {SNMPERR_USM_PARSEERROR, -250}, {SNMPERR_GENERR, -200},
      {-9999, -200},
  };
  // One line checks the whole table, so the engine error is streamed into the message to tell
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(pms_snmp_error_to_result(c.error), c.result) << c.error;
  EXPECT_EQ(pms_snmp_status_to_result(STAT_SUCCESS), 0);
  // A timeout gives -203 whether it arrives as a synch_response status or as an engine error, so
  // callers have a single code to test for.
  EXPECT_EQ(pms_snmp_status_to_result(STAT_TIMEOUT), -203);
  EXPECT_EQ(pms_snmp_status_to_result(STAT_ERROR), -1);
  EXPECT_EQ(pms_error_status_from_snmp(0), 0);
  // 18 is the highest error status SNMP defines, so it passes unchanged. 19 and -1 lie just
  // outside the range on either side, and both become 100.
  EXPECT_EQ(pms_error_status_from_snmp(18), 18);
  EXPECT_EQ(pms_error_status_from_snmp(19), 100);
  EXPECT_EQ(pms_error_status_from_snmp(-1), 100);
}

// Builds valid targets and GET requests, so that a test spells out only the setting it is about.
// The machine root of the base class gives the snmpd runs their directory.
class V3SessionTest : public ottest::MachineRootTest {
 protected:
  // Builds a complete USM target for one user on port 161. The tests pass level 1 for
  // authentication alone and level 2 for authentication with privacy. Discovery of an agent on
  // another port has to replace the address afterwards.
  static Ptr<IPmsUsmTarget> Target(const std::string& address, const SnmpUser& user, int32_t level) {
    Ptr<IPmsUsmTarget> target(pms_create_usm_target(nullptr));
    target->set_version(PMS_SNMP_V3);
    // Generous: the agent's first answer waits for its pass_persist helper.
    target->set_timeout(2000);
    target->set_retries(1);
    Ptr<IPmcNetworkAddress> where(pmc_create_network_address_from_text(address.c_str(), 161, nullptr));
    target->set_address(where.get());
    target->set_user_name(user.name);
    target->set_security_level(level);
    // Anything but MD5 selects 2, and below anything but DES does too. A user with an empty
    // privacy name therefore still gets protocol 2, which is why such a user is tested with level
    // 1.
    target->set_auth_protocol(std::string(user.auth) == "MD5" ? 1 : 2);
    target->set_priv_protocol(std::string(user.priv) == "DES" ? 1 : 2);
    target->set_auth_pass_phrase(user.authPhrase);
    target->set_priv_pass_phrase(user.privPhrase);
    return target;
  }

  // The answer is written into the PDU that was sent, which then has the response type, so the
  // tests build a new one for each request that will be answered.
  static Ptr<IPmsPdu> Get(const char* name) {
    Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
    pdu->set_type(PMS_PDU_GET);
    pdu->add_varbind(pms_create_oid_from_text(name, nullptr), nullptr);
    return pdu;
  }
};

TEST_F(V3SessionTest, RefusesBeforeSending) {
  Ptr<IPmsRequestSession> session(pms_create_v3_request_session(nullptr));
  Ptr<IPmsPdu> pdu = Get("1.3.6.1.2.1.1.5.0");
  Ptr<IPmsCommunityTarget> community(pms_create_community_target(nullptr));
  community->set_version(PMS_SNMP_V1);
  EXPECT_EQ(session->send_sync(pdu.get(), community.get()), -5);
  // The community target alone would give -5. Getting -2 shows that the missing PDU is noticed
  // before the kind of target is judged.
  EXPECT_EQ(session->send_sync(nullptr, community.get()), -2);
  EXPECT_EQ(session->send_sync(static_cast<IPmsSnmpPacket*>(nullptr)), -2);
  IPmsSnmpPacketList* list = nullptr;
  EXPECT_EQ(session->send_broad_cast_sync(pdu.get(), community.get(), &list), -5);

  // A level that needs a protocol the target does not name, and a target of
  // another version: refused without a request.
  const SnmpUser user = {"someone", "SHA", "some-phrase", "AES", "other-phrase"};
  // Each case starts again from a complete target, so exactly one setting is wrong and the -2 can
  // only come from that one.
  Ptr<IPmsUsmTarget> target = Target("127.0.0.1", user, 2);
  target->set_auth_protocol(0);
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -2);
  target = Target("127.0.0.1", user, 2);
  target->set_priv_protocol(0);
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -2);
  target = Target("127.0.0.1", user, 2);
  target->set_version(PMS_SNMP_V2C);
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -2);
}

// All users go through one session, so anything it kept from one request could disturb the next.
// Skipped, not failed, where snmpd cannot be started.
TEST_F(V3SessionTest, RequestsToTheAgent) {
  SnmpdAgent agent;
  if (!agent.Start(snmptest::DeviceSnmpdOptions(m_root.Path()))) GTEST_SKIP() << agent.Error();
  // Opened before the session is created, so that the log check at the end covers the session's
  // whole life.
  pmstest::ScopedLogCapture capture("snmp");
  Ptr<IPmsRequestSession> session(pms_create_v3_request_session(nullptr));
  for (const SnmpUser& user : DeviceUsers()) {
    SCOPED_TRACE(user.name);
    Ptr<IPmsUsmTarget> target = Target(agent.Address(), user, user.priv[0] != '\0' ? 2 : 1);
    Ptr<IPmsPdu> pdu = Get("1.3.6.1.2.1.25.2.3.1.3.2");
    pdu->add_varbind(pms_create_oid_from_text("1.3.6.1.2.1.25.3.2.1.2.1", nullptr), nullptr);
    // The agent has no such object. In SNMPv3 this is no error of the request: the error status
    // stays 0, the other two bindings are answered, and this one comes back with the noSuchObject
    // type.
    pdu->add_varbind(pms_create_oid_from_text("1.3.6.1.2.1.1.99.0", nullptr), nullptr);
    ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0);
    EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
    EXPECT_EQ(pdu->get_error_status(), 0);
    IPmsVarBindList* list = pdu->get_varbind_list();
    ASSERT_EQ(list->count(), 3u);
    EXPECT_EQ(pmstest::Text(list->get(0)->get_value()), "Hard disk");
    EXPECT_EQ(pmstest::Text(list->get(1)->get_value()), "1.3.6.1.2.1.25.3.1.5");
    EXPECT_EQ(list->get(2)->get_value()->get_type(), PMS_TYPE_NO_SUCH_OBJECT);
    // The caller's target is as it was: the session keeps what it learnt.
    EXPECT_EQ(target->get_engine_id()->length(), 0u);
    EXPECT_STREQ(target->get_address()->get_text(), agent.Address().c_str());
    EXPECT_EQ(target->get_address()->get_port(), 161);
    EXPECT_STREQ(target->get_user_name(), user.name);
    EXPECT_EQ(target->get_security_level(), user.priv[0] != '\0' ? 2 : 1);
  }
  // The wrong pass phrase, then the right one: no key of a request stays
  // with the engine for the next.
  const SnmpUser& sha = DeviceUsers()[0];
  SnmpUser wrong = sha;
  wrong.authPhrase = "not-the-phrase";
  // The last round repeats the wrong phrase after a success, so a key left over from the good
  // request would show as a 0 where -214 is expected. The pointer comparison below tells the good
  // user from the copy.
  for (const SnmpUser* user : std::vector<const SnmpUser*>{&wrong, &sha, &wrong}) {
    Ptr<IPmsUsmTarget> target = Target(agent.Address(), *user, 2);
    Ptr<IPmsPdu> pdu = Get("1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(session->send_sync(pdu.get(), target.get()), user == &sha ? 0 : -214);
  }
  // Engine discovery at the agent's own address finds the one engine.
  Ptr<IPmsUsmTarget> target = Target(agent.Address(), sha, 2);
  Ptr<IPmsPdu> pdu = Get("1.3.6.1.2.1.1.2.0");
  IPmsSnmpPacketList* packets = nullptr;
  ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &packets), 0);
  ASSERT_EQ(packets->count(), 1u);
  packets->release();
  // No pass phrase reaches the log.
  for (const std::string& line : capture.sink.lines) {
    for (const SnmpUser& user : DeviceUsers()) {
      EXPECT_EQ(line.find(user.authPhrase), std::string::npos) << line;
      // find() of an empty string succeeds at position 0, so a user without a privacy phrase would
      // fail on every line.
      if (user.privPhrase[0] != '\0') {
        EXPECT_EQ(line.find(user.privPhrase), std::string::npos) << line;
      }
    }
  }
  EXPECT_TRUE(capture.sink.Contains("snmp_synch_response")) << "the refused requests are logged";
}

// Engine discovery of one named device ends with its report: no further
// try goes out while the window (long here) is still open.
TEST_F(V3SessionTest, DiscoveryOfOneDeviceEndsWithItsAnswer) {
  // The session talks to a relay that passes each datagram on to the real agent and records it.
  // This lets the test count the probes while the report itself is genuine.
  SnmpdAgent agent;
  snmptest::SnmpdOptions options = snmptest::DeviceSnmpdOptions(m_root.Path());
  options.address = "127.0.0.1";
  options.port = 0;
  if (!agent.Start(options)) GTEST_SKIP() << agent.Error();
  snmptest::AgentLink link(agent.Address(), agent.Port());
  // Declared after link and so destroyed before it, because the handler uses link by reference.
  snmptest::ScriptedAgent relay({"127.0.0.1"}, 0);
  ASSERT_TRUE(link.Ok() && relay.Ok());
  relay.SetHandler([&link](const snmptest::Request& request) {
    std::vector<snmptest::Reply> replies;
    // An empty answer means the agent gave none; the relay then stays silent too instead of
    // sending an empty datagram.
    snmptest::Bytes answer = link.Ask(request.bytes);
    if (!answer.empty()) replies.push_back({0, false, std::move(answer)});
    return replies;
  });
  Ptr<IPmsRequestSession> session(pms_create_v3_request_session(nullptr));
  Ptr<IPmsUsmTarget> target = Target("127.0.0.1", DeviceUsers()[0], 2);
  Ptr<IPmcNetworkAddress> where(pmc_create_network_address_from_text("127.0.0.1", relay.Port(), nullptr));
  target->set_address(where.get());
  target->set_timeout(10000);
  // Three retries make four tries in all, which is where the limit of 4 requests below comes from.
  target->set_retries(3);
  Ptr<IPmsPdu> pdu = Get("1.3.6.1.2.1.1.2.0");
  IPmsSnmpPacketList* packets = nullptr;
  ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &packets), 0);
  ASSERT_NE(packets, nullptr);
  EXPECT_EQ(packets->count(), 1u);
  packets->release();
  EXPECT_LT(relay.Requests().size(), 4u) << "a probe of each try would be four";
  relay.SetHandler({});
}

// Silence means different things to the two calls: a request to one agent fails with -203, while
// discovery succeeds with nothing found.
TEST_F(V3SessionTest, SilentAgent) {
  // Port 161 bound on an address of its own, never answering.
  const std::string silentAddress = snmptest::FreeLoopbackAddress(161, 2);
  snmptest::ScriptedAgent silent({silentAddress}, 161);
  if (!silent.Ok()) GTEST_SKIP() << "no loopback address on port 161";
  Ptr<IPmsRequestSession> session(pms_create_v3_request_session(nullptr));
  Ptr<IPmsUsmTarget> target = Target(silentAddress, DeviceUsers()[0], 2);
  // Both calls wait their tries out in full here, so the fixture's 2000 would only slow the test
  // down.
  target->set_timeout(200);
  Ptr<IPmsPdu> pdu = Get("1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -203);
  // Discovery that hears nothing is an empty list, not a failure.
  IPmsSnmpPacketList* packets = nullptr;
  ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &packets), 0);
  EXPECT_EQ(packets->count(), 0u);
  packets->release();
}

}  // namespace
