// The SNMP v1/v2c request session against a scripted agent on loopback
// addresses: answers, silence, foreign answers, tooBig, splitting and
// broadcast gathering. Time-outs are short; every loop is bounded.

#include "mgmt/snmp/PmsRequestSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/common/PmcNetworkHelper.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "mgmt/testing/SnmpTestAgents.h"
#include <winsock2.h>
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

// Windows in milliseconds: short where the test waits for silence, longer
// where an answer is expected (an answer ends the wait at once).
constexpr int32_t kWindow = 150;
constexpr int32_t kAnswerWindow = 1000;

// The request an agent received, decoded.
struct Decoded {
  // Both objects start empty for Decode to fill. Their contents mean something only when ok is
  // true.
  Ptr<IPmsPdu> pdu{pms_create_pdu(nullptr)};
  Ptr<IPmsCommunityTarget> target{pms_create_community_target(nullptr)};
  bool ok = false;
};

Decoded DecodeRequest(const snmptest::Bytes& bytes) {
  Decoded decoded;
  decoded.ok = Decode(bytes, decoded.pdu.get(), decoded.target.get()) == 0;
  return decoded;
}

// Bytes that do not decode and a PDU without a list both count as 0, so a handler or check can
// call this on any message without a null test.
size_t BindingCount(const snmptest::Bytes& request) {
  Decoded decoded = DecodeRequest(request);
  return decoded.ok && decoded.pdu->get_varbind_list() != nullptr ? decoded.pdu->get_varbind_list()->count() : 0;
}

// Bytes that do not decode give -1, which is also an id the counter can reach.
int32_t RequestId(const snmptest::Bytes& request) {
  Decoded decoded = DecodeRequest(request);
  return decoded.ok ? decoded.pdu->get_request_id() : -1;
}

// An agent's answer: the request turned into a response whose every binding
// carries "<tag> <name>", then whatever `edit` changes.
snmptest::Bytes Answer(const snmptest::Bytes& request, const std::string& tag = "value",
                       const std::function<void(IPmsPdu*)>& edit = {}) {
  // The request's own PDU and target are encoded again, so request id, version and community match
  // the request unless `edit` changes them.
  Decoded decoded = DecodeRequest(request);
  // An undecodable request gives empty bytes, not an answer.
  if (!decoded.ok) return {};
  IPmsPdu* pdu = decoded.pdu.get();
  pdu->set_type(PMS_PDU_RESPONSE);
  IPmsVarBindList* list = pdu->get_varbind_list();
  for (size_t i = 0; list != nullptr && i < list->count(); ++i) {
    IPmsVarBind* binding = list->get(i);
    const std::string text = tag + " " + Text(binding->get_name());
    // release() hands the new value over to the binding, so the temporary pointer does not free
    // it.
    binding->set_value(Value(PMS_TYPE_OCTET_STRING, text.c_str()).release());
  }
  // This runs after the type and values are set, so `edit` can override any of them; the tests use
  // it to forge ids, types and error states.
  if (edit) edit(pdu);
  // The limit is raised so that the encoder does not refuse an answer that has grown larger than
  // its request.
  decoded.target->set_max_message_size(65000);
  return Encode(pdu, decoded.target.get());
}

// Error status 1 is tooBig in SNMP. The bindings still carry values, so the session has to go by
// the status and not by an empty list.
snmptest::Bytes TooBig(const snmptest::Bytes& request) {
  return Answer(request, "value", [](IPmsPdu* pdu) { pdu->set_error_status(1); });
}

std::vector<std::string> Values(IPmsPdu* pdu) {
  std::vector<std::string> values;
  IPmsVarBindList* list = pdu->get_varbind_list();
  for (size_t i = 0; list != nullptr && i < list->count(); ++i) values.push_back(Text(list->get(i)->get_value()));
  return values;
}

// Binding i gets the number i + 1 in its name: three bindings end in 1.1, 2.1 and 3.1. Each name
// is therefore unique, and the order of a merged answer can be checked.
Ptr<IPmsPdu> GetPdu(size_t bindings, int32_t type = PMS_PDU_GET) {
  Ptr<IPmsPdu> pdu = Pdu(type, 0);
  for (size_t i = 0; i < bindings; ++i) {
    const std::string name = "1.3.6.1.2.1.43.5.1.1." + std::to_string(i + 1) + ".1";
    Bind(pdu.get(), name.c_str(), Value(PMS_TYPE_NULL));
  }
  return pdu;
}

class RequestSessionTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::SetLoopbackOnlyNetwork(true);
    // The counter may already hold refusals from earlier tests in the process, so only a change
    // from this starting value counts.
    m_refused = pal::RefusedNetworkSends();
  }
  void TearDown() override {
    // Compared while the loopback restriction is still on, since the switch is turned off on the
    // next line.
    EXPECT_EQ(pal::RefusedNetworkSends(), m_refused) << "nothing tried to leave the machine";
    pal::SetLoopbackOnlyNetwork(false);
  }

  // With retries at 0 by default there is a single try, so the agent's request count shows exactly
  // how many messages a call sent. Tests that want silence shorten the time-out themselves.
  Ptr<IPmsCommunityTarget> TargetFor(uint16_t port, const char* address = "127.0.0.1", int32_t retries = 0,
                                     int32_t version = PMS_SNMP_V2C) {
    Ptr<IPmsCommunityTarget> target = Target(version, "public", 1400);
    target->set_timeout(kAnswerWindow);
    target->set_retries(retries);
    IPmcNetworkAddress* destination = pmc_create_network_address_from_text(address, port, nullptr);
    EXPECT_NE(destination, nullptr);
    target->set_address(destination);
    destination->release();
    return target;
  }

  Ptr<IPmsRequestSession> session{pms_create_request_session(nullptr)};
  int m_refused = 0;
};

TEST_F(RequestSessionTest, AnswerComesBackDecodedAndTargetIsKept) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  // A reply gives the index of the agent address it leaves from, whether it leaves from another
  // port instead, and its bytes. This one comes from the address and port the request was sent to.
  agent.SetHandler([](const snmptest::Request& r) { return std::vector<snmptest::Reply>{{0, false, Answer(r.bytes)}}; });
  for (int32_t version : {PMS_SNMP_V1, PMS_SNMP_V2C}) {
    auto target = TargetFor(agent.Port(), "127.0.0.1", 0, version);
    auto pdu = GetPdu(2);
    ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0) << version;
    EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
    EXPECT_EQ(Values(pdu.get()), (std::vector<std::string>{"value 1.3.6.1.2.1.43.5.1.1.1.1", "value 1.3.6.1.2.1.43.5.1.1.2.1"}));
    // The id the session put on the wire must also be in the caller's PDU. The newest request is
    // the last in the agent's list.
    EXPECT_EQ(pdu->get_request_id(), RequestId(agent.Requests().back().bytes));
    // The caller's target is as it was.
    EXPECT_STREQ(target->get_address()->get_text(), "127.0.0.1");
    EXPECT_EQ(target->get_address()->get_port(), agent.Port());
    EXPECT_EQ(target->get_version(), version);
    EXPECT_STREQ(target->get_community(), "public");
  }

  // Through a packet: the PDU and the target go back into it.
  Ptr<IPmsSnmpPacket> packet(pms_create_packet(nullptr));
  auto target = TargetFor(agent.Port());
  // The packet takes over both objects. The raw pointers are kept only to check afterwards that
  // the packet holds the same objects and not replacements.
  IPmsPdu* pdu = GetPdu(1).release();
  IPmsSnmpTarget* own = target.release();
  packet->set_pdu(pdu);
  packet->set_target(own);
  ASSERT_EQ(session->send_sync(packet.get()), 0);
  EXPECT_EQ(packet->get_pdu(), pdu);
  EXPECT_EQ(packet->get_target(), own);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
  // A null packet is refused with -2, the code that other unusable arguments get as well.
  EXPECT_EQ(session->send_sync(static_cast<IPmsSnmpPacket*>(nullptr)), -2);
}

TEST_F(RequestSessionTest, SilenceGivesEveryTryAFullWindowThenTimesOut) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  struct Case {
    int32_t retries;
    size_t requests;
  } const cases[] = {{0, 1}, {2, 3}};
  size_t seen = 0;
  for (const auto& c : cases) {
    auto target = TargetFor(agent.Port(), "127.0.0.1", c.retries);
    target->set_timeout(kWindow);
    auto pdu = GetPdu(1);
    const DWORD start = GetTickCount();
    EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -203) << c.retries;
    // Three tries of 150 ms must take at least 430 ms. The 20 ms allowance covers the coarse steps
    // of GetTickCount, and the unsigned subtraction stays right when the tick count wraps.
    EXPECT_GE(GetTickCount() - start, static_cast<DWORD>(c.requests * kWindow) - 20) << c.retries;
    const auto requests = agent.Requests();
    // The agent's list grows over both cases, so the second one expects 1 + 3 = 4 entries and
    // looks only at those from `seen` on. The assertion must hold before the entries are indexed.
    ASSERT_EQ(requests.size(), seen + c.requests) << c.retries;
    // Every try sends the same message, request id included.
    for (size_t i = seen + 1; i < requests.size(); ++i) EXPECT_EQ(requests[i].bytes, requests[seen].bytes);
    seen = requests.size();
  }
}

TEST_F(RequestSessionTest, NoWindowOrNoTryIsAnError) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  // The agent would answer anything it received, so an empty request list afterwards shows that
  // these calls were rejected before sending.
  agent.SetHandler([](const snmptest::Request& r) { return std::vector<snmptest::Reply>{{0, false, Answer(r.bytes)}}; });
  struct Case {
    int32_t timeout;
    int32_t retries;
  } const cases[] = {{0, 0}, {-5, 1}, {kWindow, -1}, {kWindow, -7}};
  for (const auto& c : cases) {
    auto target = TargetFor(agent.Port(), "127.0.0.1", c.retries);
    target->set_timeout(c.timeout);
    auto pdu = GetPdu(1);
    EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -2) << c.timeout << "/" << c.retries;
    EXPECT_EQ(pdu->get_type(), PMS_PDU_GET) << "no answer was taken";
  }
  EXPECT_TRUE(agent.Requests().empty());
  auto target = TargetFor(agent.Port());
  EXPECT_EQ(session->send_sync(nullptr, target.get()), -2);
  auto pdu = GetPdu(1);
  // This target never gets an address, so there is nowhere to send to.
  Ptr<IPmsCommunityTarget> noAddress = Target(PMS_SNMP_V2C, "public");
  EXPECT_EQ(session->send_sync(pdu.get(), noAddress.get()), -2);
}

TEST_F(RequestSessionTest, OnlyTheDestinationsOwnAnswerIsTaken) {
  // The agent listens on two loopback addresses; the request goes to the first.
  snmptest::ScriptedAgent agent({"127.0.0.1", "127.0.0.2"});
  ASSERT_TRUE(agent.Ok());
  agent.SetHandler([](const snmptest::Request& r) {
    // The right answer is sent last, so the session has to drop every earlier one and still be
    // waiting when it arrives. Each wrong answer fails on one point only: id, size, port, address
    // or form.
    const snmptest::Bytes right = Answer(r.bytes, "right");
    const snmptest::Bytes otherId = Answer(r.bytes, "wrong", [](IPmsPdu* pdu) {
      pdu->set_request_id(pdu->get_request_id() + 1);
    });
    return std::vector<snmptest::Reply>{
        {0, false, otherId},                         // another request's answer
        {0, false, snmptest::Bytes(3000, 0x30)},     // larger than the receive block
        {0, true, Answer(r.bytes, "stray")},         // the right id, from another port
        {1, false, Answer(r.bytes, "elsewhere")},    // the right id, from another address
        {0, false, {0x30, 0x03, 0x02, 0x01}},        // no message at all
        {0, false, right},
    };
  });
  auto target = TargetFor(agent.Port());
  auto pdu = GetPdu(1);
  ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0);
  EXPECT_EQ(Values(pdu.get()), std::vector<std::string>{"right 1.3.6.1.2.1.43.5.1.1.1.1"});
  // There are no retries, so a session that gave up on the first bad datagram could not have got
  // the right answer with a second request.
  EXPECT_EQ(agent.Requests().size(), 1u) << "the dropped answers did not end the window";

  // Foreign answers alone: the window runs out.
  agent.SetHandler([](const snmptest::Request& r) {
    // Both answers carry the right id and decode well; one comes from the wrong address, the other
    // from the wrong port. A source has to match on both.
    return std::vector<snmptest::Reply>{{1, false, Answer(r.bytes)}, {0, true, Answer(r.bytes)}};
  });
  target->set_timeout(kWindow);
  pdu = GetPdu(1);
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -203);
}

TEST_F(RequestSessionTest, TooBigSplitsInTwoAndMergesInOrder) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  agent.SetHandler([](const snmptest::Request& r) {
    const size_t count = BindingCount(r.bytes);
    // Only the whole request of five bindings is refused. The parts of three and two are answered,
    // so one split is enough.
    if (count == 5) return std::vector<snmptest::Reply>{{0, false, TooBig(r.bytes)}};
    // The second part reports an error at its first binding.
    return std::vector<snmptest::Reply>{{0, false, Answer(r.bytes, "value", [count](IPmsPdu* pdu) {
                                           // Two bindings identify the second part. Its error
                                           // index 1 counts within that part, so the merged index
                                           // must be 1 + 3 = 4.
                                           if (count == 2) {
                                             pdu->set_error_status(2);
                                             pdu->set_error_index(1);
                                           }
                                         })}};
  });
  auto target = TargetFor(agent.Port());
  auto pdu = GetPdu(5);
  ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0);
  const auto requests = agent.Requests();
  // The refused whole request comes first, then its two parts; the indexes below rely on that
  // order.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(BindingCount(requests[1].bytes), 3u);
  EXPECT_EQ(BindingCount(requests[2].bytes), 2u);
  const std::set<int32_t> ids{RequestId(requests[0].bytes), RequestId(requests[1].bytes), RequestId(requests[2].bytes)};
  EXPECT_EQ(ids.size(), 3u) << "each part has its own request id";
  EXPECT_EQ(pdu->get_request_id(), RequestId(requests[0].bytes)) << "the merged answer keeps the first id";
  std::vector<std::string> expected;
  for (int i = 1; i <= 5; ++i) expected.push_back("value 1.3.6.1.2.1.43.5.1.1." + std::to_string(i) + ".1");
  // The values must follow the order of the original request, with the three of the first part
  // before the two of the second.
  EXPECT_EQ(Values(pdu.get()), expected);
  EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(pdu->get_error_status(), 2);
  EXPECT_EQ(pdu->get_error_index(), 4) << "the second part's index, moved by the three before it";
}

TEST_F(RequestSessionTest, OneBindingThatIsTooBigCannotBeSplit) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  agent.SetHandler([](const snmptest::Request& r) { return std::vector<snmptest::Reply>{{0, false, TooBig(r.bytes)}}; });
  auto target = TargetFor(agent.Port());
  auto pdu = GetPdu(1);
  // Halving ends at a single binding, so the call returns -212 instead of the device's tooBig
  // status.
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -212);
  ASSERT_NE(pdu->get_varbind_list(), nullptr);
  // A failed split must leave the caller's PDU with its own bindings, so that it can still be read
  // or sent again.
  EXPECT_EQ(pdu->get_varbind_list()->count(), 1u) << "the request keeps its binding";
}

TEST_F(RequestSessionTest, RequestAboveTheMaximumSizeGoesInParts) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  agent.SetHandler([](const snmptest::Request& r) { return std::vector<snmptest::Reply>{{0, false, Answer(r.bytes)}}; });
  auto target = TargetFor(agent.Port());
  target->set_max_message_size(1400);
  // Ten values of 400 bytes: three fit in 1,400 bytes, four do not.
  auto setPdu = [] {
    Ptr<IPmsPdu> pdu = Pdu(PMS_PDU_SET, 0);
    const std::string text(400, 'x');
    for (int i = 1; i <= 10; ++i) {
      const std::string name = "1.3.6.1.2.1.43.5.1.1." + std::to_string(i) + ".1";
      Bind(pdu.get(), name.c_str(), Value(PMS_TYPE_OCTET_STRING, text.c_str()));
    }
    return pdu;
  };
  auto probe = setPdu();
  int rc = 0;
  size_t done = 0;
  // A trial encoding reports how many bindings fitted before the limit was reached. The part sizes
  // expected below rest on that number being 3, so it is asserted first.
  Encode(probe.get(), target.get(), &rc, &done);
  ASSERT_EQ(rc, -211);
  ASSERT_EQ(done, 3u);
  auto pdu = setPdu();
  ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0);
  std::vector<size_t> parts;
  for (const auto& request : agent.Requests()) parts.push_back(BindingCount(request.bytes));
  // Ten bindings at three per message need four parts. 10 / 4 is 2 with 2 left over, so the first
  // two parts take one more: 3, 3, 2, 2. Filling each message to the limit would have given 3, 3,
  // 3, 1.
  EXPECT_EQ(parts, (std::vector<size_t>{3, 3, 2, 2})) << "ceil(10 / 3) parts, the first ones larger";
  ASSERT_EQ(Values(pdu.get()).size(), 10u);
  EXPECT_EQ(Values(pdu.get())[9], "value 1.3.6.1.2.1.43.5.1.1.10.1");

  // Not even one binding fits: nothing is sent.
  target->set_max_message_size(60);
  pdu = setPdu();
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -212);
  // The four requests are those of the earlier send; the failed call added none.
  EXPECT_EQ(agent.Requests().size(), 4u);
}

TEST_F(RequestSessionTest, RequestIdsFollowOneAnother) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  agent.SetHandler([](const snmptest::Request& r) { return std::vector<snmptest::Reply>{{0, false, Answer(r.bytes)}}; });
  auto target = TargetFor(agent.Port());
  auto first = GetPdu(1);
  auto second = GetPdu(1);
  ASSERT_EQ(session->send_sync(first.get(), target.get()), 0);
  ASSERT_EQ(session->send_sync(second.get(), target.get()), 0);
  // Compared as unsigned because the counter wraps from the largest value to the most negative,
  // where adding one to a signed number would overflow. The two sends must be next to each other,
  // as any other id drawn in the process would make a gap.
  EXPECT_EQ(static_cast<uint32_t>(second->get_request_id()), static_cast<uint32_t>(first->get_request_id()) + 1);
  // One socket serves a session's requests.
  const auto requests = agent.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The same source port on both requests shows that the socket was kept, as the protocol and
  // local port did not change between them.
  EXPECT_EQ(requests[0].fromPort, requests[1].fromPort);
  // A direct call continues the same sequence, so the session has no counter of its own.
  const int32_t next = pms_next_request_id();
  EXPECT_EQ(static_cast<uint32_t>(next), static_cast<uint32_t>(second->get_request_id()) + 1);
}

TEST_F(RequestSessionTest, TransportWithoutSocketsFails) {
  auto pdu = GetPdu(1);
  Ptr<IPmsCommunityTarget> target = Target(PMS_SNMP_V2C, "public");
  target->set_timeout(kWindow);
  IPmcNetworkAddress* ipx = pmc_create_network_address_from_text("00000000:00a0b0c0d0e0", 0x0F01, nullptr);
  // The address text has to parse, so that the failure below comes from the transport and not from
  // a missing address.
  ASSERT_NE(ipx, nullptr);
  target->set_address(ipx);
  ipx->release();
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -201) << "no IPX transport on this machine";
}

// Broadcast gathering, tested by sending to a loopback address that stands
// for the group: it never answers itself, its members answer from other
// loopback addresses.
TEST_F(RequestSessionTest, BroadcastGathersOnePacketPerSource) {
  snmptest::ScriptedAgent agent({"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"});
  ASSERT_TRUE(agent.Ok());
  // The agent sends these six replies for each request it gets, so two tries bring twelve, of
  // which three may become packets. The stray one has the wrong port and the stale one the id
  // before the current one.
  agent.SetHandler([](const snmptest::Request& r) {
    return std::vector<snmptest::Reply>{
        {1, false, Answer(r.bytes, "one")},
        {2, false, Answer(r.bytes, "two")},
        {2, false, Answer(r.bytes, "two again")},
        {3, false, Answer(r.bytes, "three")},
        {0, true, Answer(r.bytes, "stray")},
        {2, false, Answer(r.bytes, "stale", [](IPmsPdu* pdu) { pdu->set_request_id(pdu->get_request_id() - 1); })},
    };
  });
  // A broadcast always waits out its windows.
  auto target = TargetFor(agent.Port(), "127.0.0.1", 1);
  target->set_timeout(300);
  auto pdu = GetPdu(1);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &raw), 0);
  Ptr<IPmsSnmpPacketList> list(raw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(agent.Requests().size(), 2u) << "retries 1: two tries";
  std::map<std::string, std::string> answers;
  CPmsListPosition* position = list->create_position(nullptr);
  // The loop ends when get returns null past the last entry; the position belongs to the list and
  // is given back to it below.
  for (IPmsSnmpPacket* packet; (packet = list->get(position)) != nullptr; list->next(position)) {
    // In a gathered packet the target's address is the device that answered, not the address the
    // request was sent to.
    IPmcNetworkAddress* source = packet->get_target()->get_address();
    EXPECT_EQ(source->get_port(), agent.Port());
    // Keying by source makes the comparison independent of the order in which the answers arrived.
    answers[source->get_text()] = Values(packet->get_pdu()).front();
  }
  list->release_position(position);
  EXPECT_EQ(answers, (std::map<std::string, std::string>{{"127.0.0.2", "one 1.3.6.1.2.1.43.5.1.1.1.1"},
                                                          {"127.0.0.3", "two 1.3.6.1.2.1.43.5.1.1.1.1"},
                                                          {"127.0.0.4", "three 1.3.6.1.2.1.43.5.1.1.1.1"}}))
      << "one packet per source, across both tries, and none from elsewhere";

  // Nobody answers: success and an empty list.
  agent.SetHandler({});
  target->set_retries(0);
  target->set_timeout(kWindow);
  ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &raw), 0);
  // The call stored a new list in `raw` while `list` still held the first one; reset frees the old
  // list and takes over the new.
  list.reset(raw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 0u);
  // Without a place for the list the call is refused with -2.
  EXPECT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), nullptr), -2);
}

// A destination that answers as itself is one device: the gathering ends
// with its answer (keeping any that came before it), with no further try.
TEST_F(RequestSessionTest, OneNamedDeviceEndsTheGathering) {
  snmptest::ScriptedAgent agent({"127.0.0.1", "127.0.0.2"});
  ASSERT_TRUE(agent.Ok());
  agent.SetHandler([](const snmptest::Request& r) {
    // The other device answers first and the destination second; only the second answer may end
    // the gathering.
    return std::vector<snmptest::Reply>{{1, false, Answer(r.bytes, "other")}, {0, false, Answer(r.bytes, "named")}};
  });
  auto target = TargetFor(agent.Port(), "127.0.0.1", 3);
  // The window is long on purpose: waiting out all four tries would take 40 seconds, so an early
  // end is plain to see.
  target->set_timeout(10000);
  auto pdu = GetPdu(1);
  IPmsSnmpPacketList* raw = nullptr;
  ASSERT_EQ(session->send_broad_cast_sync(pdu.get(), target.get(), &raw), 0);
  Ptr<IPmsSnmpPacketList> list(raw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(agent.Requests().size(), 1u) << "no further try once the device answered";
  // The two answers leave from different addresses and may arrive in either order, so the other
  // device's packet may or may not be in the list.
  EXPECT_GE(list->count(), 1u);
}

}  // namespace

// Only a Response with the request's id answers: an echo of the request, a
// trap or another PDU carrying the same id is dropped and the wait goes on.
TEST_F(RequestSessionTest, OnlyAResponseAnswers) {
  snmptest::ScriptedAgent agent;
  ASSERT_TRUE(agent.Ok());
  // Answer sets the type to Response before it runs the edit, so the type given here is the one
  // that is sent. Id, source and community stay right.
  auto retyped = [](const snmptest::Bytes& request, int32_t type) {
    return Answer(request, "stray", [type](IPmsPdu* pdu) { pdu->set_type(type); });
  };
  // The first round shows that the wait goes on past the strays to the real answer, the second
  // that strays alone end in a time-out.
  for (bool answerAtLast : {true, false}) {
    // The flag is captured by value because the handler stays installed in the agent after this
    // round's variable is gone.
    agent.SetHandler([answerAtLast, retyped](const snmptest::Request& r) {
      std::vector<snmptest::Reply> replies = {{0, false, r.bytes},  // the request itself, echoed
                                              {0, false, retyped(r.bytes, PMS_PDU_TRAP)},
                                              {0, false, retyped(r.bytes, PMS_PDU_GET)},
                                              {0, false, retyped(r.bytes, PMS_PDU_SET)}};
      if (answerAtLast) replies.push_back({0, false, Answer(r.bytes)});
      return replies;
    });
    for (int32_t version : {PMS_SNMP_V1, PMS_SNMP_V2C}) {
      auto target = TargetFor(agent.Port(), "127.0.0.1", 0, version);
      auto pdu = GetPdu(1);
      if (answerAtLast) {
        ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0) << version;
        EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
        EXPECT_EQ(Values(pdu.get()), (std::vector<std::string>{"value 1.3.6.1.2.1.43.5.1.1.1.1"}));
      } else {
        // The target keeps the longer answer window here, so each version waits a full second
        // before the time-out.
        EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -203) << version;
      }
    }
  }
}
