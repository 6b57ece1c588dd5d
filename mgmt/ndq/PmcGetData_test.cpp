// Request objects against an in-process agent: preparation, the strict
// reading of answers, and the ways a table walk ends.

#include "mgmt/ndq/PmcGetData.h"

#include <gtest/gtest.h>

#include "mgmt/testing/NDQTestAgent.h"
#include "mgmt/ndq/PmcFindDeviceSnmp.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsVarBind.h"

using namespace ndqtest;

namespace {

// Gives each test its own agent, loaded with the device's objects before the test body runs. Tests
// that need a differently prepared device create a local agent and scope of their own and leave
// this one alone.
class GetDataTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ASSERT_TRUE(m_agent.LoadDevice()); }

  // Returns a request that is ready for bindings, with a timeout of 100 and no retries. It checks
  // init with EXPECT because the fatal ASSERT macros only compile in functions returning void.
  PmcGetDataPtr Prepared(int32_t securityModel = 0) {
    PmcGetDataPtr request(pmc_create_get_data(nullptr));
    EXPECT_EQ(request->init("127.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 161, securityModel, PmcUsmValues(),
                            100, 0, 0),
              0);
    return request;
  }

  // Walks the columns and answers the rows' first names.
  int Walk(const std::vector<const char*>& columns, std::vector<std::string>* firstNames) {
    PmcGetDataPtr request = Prepared();
    for (const char* column : columns) EXPECT_EQ(request->add_oid_string(column, false), 0);
    IPmsPduList* list = pms_create_pdu_list(nullptr);
    // The first column doubles as the guide, so it alone decides where the table ends; the other
    // columns are only carried along.
    const int rc = request->get_data(list, columns[0]);
    CPmsListPosition* position = list->create_position(nullptr);
    // The list answers null once the position has passed the last row, which ends the loop. Rows
    // gathered before a failed walk are read as well, so a test can check both the result code and
    // the partial table.
    for (IPmsPdu* pdu = list->get(position); pdu != nullptr; list->next(position), pdu = list->get(position))
      firstNames->push_back(Dotted(pmc_oid_subids(pdu->get_varbind_list()->get(0)->get_name())));
    // The position belongs to the list and goes back to it before the list itself is released.
    list->release_position(position);
    list->release();
    return rc;
  }

  TestAgent m_agent;
  // Declared after m_agent on purpose: members are destroyed in reverse order, so the scope ends
  // while the agent it points to still exists.
  ScopedTestAgent m_scope{&m_agent};
};

// A request of 0 takes the transport's limit, a smaller size such as 512 is kept, and a larger one
// is lowered: 2000 becomes 1400 over IPv4, and 600 becomes 546 over IPX.
TEST_F(GetDataTest, MaximumMessageSizeFollowsTheTransport) {
  struct Case {
    IPmcNetworkAddress::EProtocol protocol;
    const char* address;
    uint32_t requested;
    uint64_t expected;
  };
  const Case cases[] = {
      {IPmcNetworkAddress::PROTOCOL_IPV4, "127.0.0.1", 0, 1400},
      {IPmcNetworkAddress::PROTOCOL_IPV4, "127.0.0.1", 2000, 1400},
      {IPmcNetworkAddress::PROTOCOL_IPV4, "127.0.0.1", 512, 512},
      {IPmcNetworkAddress::PROTOCOL_IPV6, "::1", 1400, 1400},
      {IPmcNetworkAddress::PROTOCOL_IPX, "00000001:00a0b0c0d0e0", 0, 546},
      {IPmcNetworkAddress::PROTOCOL_IPX, "00000001:00a0b0c0d0e0", 600, 546},
  };
  for (const Case& c : cases) {
    PmcGetDataPtr request(pmc_create_get_data(nullptr));
    ASSERT_EQ(request->init(c.address, c.protocol, 161, 0, PmcUsmValues(), 100, 0, c.requested), 0) << c.address;
    EXPECT_EQ(request->get_target()->get_max_message_size(), c.expected) << c.address << " " << c.requested;
  }
}

// Only model 2 leads to a USM target with SNMPv3. The values -1, 0 and 1 all give a community
// target with SNMPv1, even though USM credentials are passed in every round.
TEST_F(GetDataTest, SecurityModelChoosesTheTargetKind) {
  PmcUsmValues usm;
  usm.userName = "operator";
  usm.securityLevel = 1;
  usm.authProtocol = 2;
  usm.authPassPhrase = "secret-phrase";
  for (int32_t model : {-1, 0, 1, 2}) {
    PmcGetDataPtr request(pmc_create_get_data(nullptr));
    ASSERT_EQ(request->init("127.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 161, model, usm, 100, 2, 0), 0);
    IPmsSnmpTarget* target = request->get_target();
    EXPECT_EQ(target->get_kind(), model == 2 ? PMS_TARGET_USM : PMS_TARGET_COMMUNITY) << model;
    EXPECT_EQ(target->get_version(), model == 2 ? PMS_SNMP_V3 : PMS_SNMP_V1) << model;
    EXPECT_EQ(target->get_retries(), 2);
    if (model == 2) {
      IPmsUsmTarget* usmTarget = nullptr;
      // get_target answers the common target interface, so the USM fields are reached by asking
      // that object for its USM interface.
      target->query_interface(PMS_TIID_USM, reinterpret_cast<void**>(&usmTarget));
      ASSERT_NE(usmTarget, nullptr);
      EXPECT_STREQ(usmTarget->get_user_name(), "operator");
      EXPECT_EQ(usmTarget->get_security_level(), 1);
      EXPECT_STREQ(usmTarget->get_auth_pass_phrase(), "secret-phrase");
    }
  }
  // A user name longer than the target's field is refused, not left unset.
  const std::string longest(32, 'u');
  // 32 characters is the last length accepted; one more makes init itself fail with -2, before any
  // binding can be added.
  const std::string tooLong(33, 'u');
  for (const std::string* name : {&longest, &tooLong}) {
    usm.userName = name->c_str();
    PmcGetDataPtr request(pmc_create_get_data(nullptr));
    EXPECT_EQ(request->init("127.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 161, 2, usm, 100, 2, 0),
              name == &longest ? 0 : -2)
        << name->size();
  }
}

TEST_F(GetDataTest, InstanceFlagAppendsZero) {
  PmcGetDataPtr request = Prepared();
  ASSERT_EQ(request->add_oid_string("1.3.6.1.2.1.1.2", false), 0);
  ASSERT_EQ(request->add_oid_string("1.3.6.1.2.1.1.2", true), 0);
  // Text that does not parse is refused with -2 and adds nothing, which is why the count below is
  // 2 after three calls.
  EXPECT_EQ(request->add_oid_string("1.3.x.1", false), -2);
  IPmsVarBindList* list = request->get_pdu()->get_varbind_list();
  ASSERT_EQ(list->count(), 2u);
  EXPECT_EQ(Dotted(pmc_oid_subids(list->get(0)->get_name())), "1.3.6.1.2.1.1.2");
  EXPECT_EQ(Dotted(pmc_oid_subids(list->get(1)->get_name())), "1.3.6.1.2.1.1.2.0");

  // The discovery object takes no instance flag. It is released by hand because PmcGetDataPtr
  // holds only IPmcGetData objects.
  IPmcFindDeviceSnmp* discovery = pmc_create_find_device_snmp(nullptr);
  ASSERT_EQ(discovery->init("127.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 161, 0, PmcUsmValues(), 100, 0, 0), 0);
  EXPECT_EQ(discovery->add_oid_string("1.3.6.1.2.1.1.2"), 0);
  discovery->release();
}

// Without a set_community call the request carries the community from the configuration, which the
// agent records as it arrives.
TEST_F(GetDataTest, DefaultCommunityIsTheConfiguredOne) {
  PmcGetDataPtr request = Prepared();
  ASSERT_EQ(request->add_oid_string("1.3.6.1.2.1.25.2.2", true), 0);
  int32_t value = 0;
  ASSERT_EQ(request->get_integer(&value), 0);
  EXPECT_EQ(value, 524288);
  ASSERT_EQ(m_agent.requests.size(), 1u);
  EXPECT_EQ(m_agent.requests[0].community, "vellum");
  EXPECT_EQ(m_agent.requests[0].type, PMS_PDU_GET);

  PmcGetDataPtr other(pmc_create_get_data(nullptr));
  // The community is set before init, because init is the step that passes it on to the target.
  other->set_community("private-read");
  ASSERT_EQ(other->init("127.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 161, 0, PmcUsmValues(), 100, 0, 0), 0);
  ASSERT_EQ(other->add_oid_string("1.3.6.1.2.1.25.2.2", true), 0);
  ASSERT_EQ(other->get_integer(&value), 0);
  EXPECT_EQ(m_agent.requests.back().community, "private-read");
}

// Covers the ways a read can come back without a usable integer. A device that answers badly gives
// -7, while a session that gets no answer passes its own code, -203, through to the caller.
TEST_F(GetDataTest, AnswersWithoutValueFail) {
  struct Case {
    const char* name;
    void (*prepare)(TestAgent*);
    int expected;
  };
  const Case cases[] = {
      {"missing object (noSuchName)", [](TestAgent* a) { a->Erase("1.3.6.1.2.1.25.2.2.0"); }, -7},
      {"NULL value", [](TestAgent* a) { a->SetNull("1.3.6.1.2.1.25.2.2.0"); }, -7},
      {"noSuchObject exception",
       [](TestAgent* a) {
         // Outside SNMPv1 mode the agent reports the erased object as an exception in the binding
         // instead of as an error status, so this case takes another path to the same -7.
         a->v1 = false;
         a->Erase("1.3.6.1.2.1.25.2.2.0");
       },
       -7},
      {"text where an integer belongs", [](TestAgent* a) { a->SetString("1.3.6.1.2.1.25.2.2.0", "512"); }, -7},
      {"no answer", [](TestAgent* a) { a->failFrom = 1; }, -203},
  };
  for (const Case& c : cases) {
    // A fresh agent for each case keeps one case's erased or altered object from reaching the
    // next. It hides the fixture's agent until the end of the round.
    TestAgent agent;
    ASSERT_TRUE(agent.LoadDevice());
    ScopedTestAgent scope(&agent);
    c.prepare(&agent);
    PmcGetDataPtr request = Prepared();
    ASSERT_EQ(request->add_oid_string("1.3.6.1.2.1.25.2.2", true), 0);
    int32_t value = 77;
    EXPECT_EQ(request->get_integer(&value), c.expected) << c.name;
    char text[16] = "unchanged";
    // The same object is read again as text through a second request, so the outcome does not
    // depend on what the first exchange left in its PDU.
    PmcGetDataPtr again = Prepared();
    ASSERT_EQ(again->add_oid_string("1.3.6.1.2.1.25.2.2", true), 0);
    // A text is a value for get_string, just not an integer.
    const bool textValue = std::string(c.name) == "text where an integer belongs";
    EXPECT_EQ(again->get_string(text, sizeof(text)), textValue ? 0 : c.expected) << c.name;
  }
}

// Three integers are asked for but only two bindings exist. The call fails with -7, yet 1 and 200
// have already been written and the third slot keeps its -9. After a failure a caller must
// therefore not take the array as untouched.
TEST_F(GetDataTest, GetIntegersStopsAtTheFirstMissingValue) {
  PmcGetDataPtr request = Prepared();
  ASSERT_EQ(request->add_oid_string(NDQ_PARTNER_PRIVATE_ARC ".8.64.4.2.1.5.10.13124141", false), 0);
  ASSERT_EQ(request->add_oid_string(NDQ_PARTNER_PRIVATE_ARC ".8.64.4.2.1.5.10.13124143", false), 0);
  int32_t values[3] = {-9, -9, -9};
  EXPECT_EQ(request->get_integers(values, 3), -7);
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 200);
  EXPECT_EQ(values[2], -9);
}

TEST_F(GetDataTest, StringIsCutToTheCallersField) {
  m_agent.SetString("1.3.6.1.2.1.1.5.0", std::string(300, 'n'));
  PmcGetDataPtr request = Prepared();
  ASSERT_EQ(request->add_oid_string("1.3.6.1.2.1.1.5", true), 0);
  // The field is one byte larger than the width passed in. With a width of 64 the 300 characters
  // are cut to 63 plus the terminator, and the x in field[64] shows that nothing was written past
  // the width.
  char field[65];
  std::memset(field, 'x', sizeof(field));
  ASSERT_EQ(request->get_string(field, 64), 0);
  EXPECT_EQ(std::string(field), std::string(63, 'n'));
  EXPECT_EQ(field[64], 'x');
}

// Status 0 is the only success; each of the other statuses tried gives the same -7, so the caller
// cannot tell them apart. The agent must also have seen exactly one request, a SET whose name is
// the column followed by the index.
TEST_F(GetDataTest, SetFailsOnAnyErrorStatus) {
  const std::string cancel = NDQ_PARTNER_PRIVATE_ARC ".8.76.3.2.1.1";
  for (int32_t status : {0, 2, 3, 5, 6, 17}) {
    TestAgent agent;
    ASSERT_TRUE(agent.LoadDevice());
    agent.setErrorStatus = status;
    ScopedTestAgent scope(&agent);
    PmcGetDataPtr request = Prepared();
    ASSERT_EQ(request->add_oid_integer(cancel.c_str(), "101.4.49.48.48.49", 1414), 0);
    EXPECT_EQ(request->set_data(), status == 0 ? 0 : -7) << status;
    ASSERT_EQ(agent.requests.size(), 1u);
    EXPECT_EQ(agent.requests[0].type, PMS_PDU_SET);
    EXPECT_EQ(agent.requests[0].names[0], cancel + ".101.4.49.48.48.49");
    EXPECT_EQ(agent.requests[0].values[0], "1414");
  }
}

// Both columns travel in the same request, so three table rows make three list entries and not
// six. Walk reports the guide column's name for each of them.
TEST_F(GetDataTest, WalkReturnsOneRowPerTableRow) {
  std::vector<std::string> rows;
  EXPECT_EQ(Walk({"1.3.6.1.2.1.43.8.2.1.2", "1.3.6.1.2.1.43.8.2.1.13"}, &rows), 0);
  EXPECT_EQ(rows, (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.2.1.1", "1.3.6.1.2.1.43.8.2.1.2.1.2",
                                            "1.3.6.1.2.1.43.8.2.1.2.1.3"}));
  // Three rows and the GETNEXT that leaves the column.
  EXPECT_EQ(m_agent.requests.size(), 4u);
  // Every further request names each column at the previous row's index.
  EXPECT_EQ(m_agent.requests[1].names,
            (std::vector<std::string>{"1.3.6.1.2.1.43.8.2.1.2.1.1", "1.3.6.1.2.1.43.8.2.1.13.1.1"}));
}

// Separates a walk that ended from one that failed. Running out of table or view gives 0, while a
// session failure or another error status gives a negative code. With failFrom at 3, two rows are
// already in the list when the third request fails, and they stay there beside the -203.
TEST_F(GetDataTest, WalkEnds) {
  struct Case {
    const char* name;
    void (*prepare)(TestAgent*);
    int expected;
    size_t rows;
  };
  const Case cases[] = {
      {"a table whose first answer lies in the next column",
       [](TestAgent* a) { a->EraseBelow("1.3.6.1.2.1.43.8.2.1.2"); }, 0, 0},
      {"at the end of the view (noSuchName)", [](TestAgent*) {}, 0, 2},
      {"at endOfMibView", [](TestAgent* a) { a->v1 = false; }, 0, 2},
      {"a session failure in the middle", [](TestAgent* a) { a->failFrom = 3; }, -203, 2},
      // Only noSuchName from an SNMPv1 agent is the end of the view; any
      // other error status fails the walk rather than showing an empty table.
      {"with genErr", [](TestAgent* a) { a->getNextErrorStatus = 5; }, -200, 0},
      {"with noAccess", [](TestAgent* a) { a->getNextErrorStatus = 6; }, -200, 0},
  };
  for (const Case& c : cases) {
    TestAgent agent;
    ASSERT_TRUE(agent.LoadDevice());
    ScopedTestAgent scope(&agent);
    c.prepare(&agent);
    // The cancel column is the last object the device has.
    const bool last = std::string(c.name).find("end") != std::string::npos;
    // The column is picked by the word "end" in the case name, so renaming a case can silently
    // move it to the other table.
    const std::string column = last ? NDQ_PARTNER_PRIVATE_ARC ".8.76.3.2.1.1" : "1.3.6.1.2.1.43.8.2.1.2";
    std::vector<std::string> rows;
    EXPECT_EQ(Walk({column.c_str()}, &rows), c.expected) << c.name;
    EXPECT_EQ(rows.size(), c.rows) << c.name;
  }
}

// A device that answers GETNEXT with the name it was asked for would keep
// a walk going for ever.
class StuckSession : public IPmsRequestSession {
 public:
  void release() override { delete this; }
  // Plays the device by editing the request PDU in place and turning it into a response. The first
  // answer is row 2.1.5. The second either leaves the name as it was asked or steps back to 2.1.4.
  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget*) override {
    ++s_requests;
    IPmsVarBind* binding = pdu->get_varbind_list()->get(0);
    if (s_requests == 1) {
      IPmsObjectId* name = pms_create_oid_from_text("1.3.6.1.2.1.43.8.2.1.2.1.5", nullptr);
      binding->set_name(name);
    } else if (s_backwards) {
      binding->set_name(pms_create_oid_from_text("1.3.6.1.2.1.43.8.2.1.2.1.4", nullptr));
    }
    binding->set_value(pms_create_value_int(4, PMS_TYPE_INTEGER, nullptr));
    pdu->set_type(PMS_PDU_RESPONSE);
    return 0;
  }
  // The walk sends through the PDU and target form above; the remaining forms only satisfy the
  // interface and fail if used.
  int send_sync(IPmsSnmpPacket*) override { return -5; }
  int send_broad_cast_sync(IPmsSnmpPacket*, IPmsSnmpPacketList**) override { return -5; }
  int send_broad_cast_sync(IPmsPdu*, IPmsSnmpTarget*, IPmsSnmpPacketList**) override { return -5; }
  static IPmsRequestSession* Make(int, int*) { return new StuckSession(); }
  // Static because the factory makes the session inside the walk, where a test cannot reach the
  // object. The values outlive each session and are shared with derived classes, so a test has to
  // reset the counter before its walk.
  static inline int s_requests = 0;
  static inline bool s_backwards = false;
};

TEST_F(GetDataTest, WalkEndsWhenTheDeviceDoesNotMoveForward) {
  for (bool backwards : {false, true}) {
    StuckSession::s_requests = 0;
    StuckSession::s_backwards = backwards;
    // The factory is a global setting. The previous one is put back before the final checks, and
    // only non-fatal checks run in between, so later tests do not inherit this session.
    const PmsSessionFactory previous = pms_set_session_factory(&StuckSession::Make);
    std::vector<std::string> rows;
    EXPECT_EQ(Walk({"1.3.6.1.2.1.43.8.2.1.2"}, &rows), 0);
    pms_set_session_factory(previous);
    // The first answer sorts after the column and becomes the one row. The second, equal to it or
    // 2.1.4 after 2.1.5, is dropped and ends the walk with success after two requests.
    EXPECT_EQ(rows.size(), 1u) << backwards;
    EXPECT_EQ(StuckSession::s_requests, 2) << backwards;
  }
}

// An endless table: every GETNEXT answers the next row.
class EndlessSession : public StuckSession {
 public:
  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget*) override {
    ++s_requests;
    IPmsVarBind* binding = pdu->get_varbind_list()->get(0);
    IPmsObjectId* name = pms_create_oid_from_text("1.3.6.1.2.1.43.8.2.1.2.1", nullptr);
    // The request counter becomes the last sub-identifier, so the answers run 2.1.1, 2.1.2, 2.1.3
    // and so on. Names that keep rising never trigger the check for a device that stands still.
    name->append(static_cast<uint32_t>(s_requests));
    binding->set_name(name);
    binding->set_value(pms_create_value_int(4, PMS_TYPE_INTEGER, nullptr));
    pdu->set_type(PMS_PDU_RESPONSE);
    return 0;
  }
  // Hides the inherited Make; without it the factory would create a StuckSession.
  static IPmsRequestSession* Make(int, int*) { return new EndlessSession(); }
};

TEST_F(GetDataTest, WalkStopsAtTheRowCap) {
  // The counter also numbers the rows here, so it has to start from 0 again.
  StuckSession::s_requests = 0;
  const PmsSessionFactory previous = pms_set_session_factory(&EndlessSession::Make);
  std::vector<std::string> rows;
  EXPECT_EQ(Walk({"1.3.6.1.2.1.43.8.2.1.2"}, &rows), 0);
  pms_set_session_factory(previous);
  // Reaching the cap counts as a normal end: the result is 0, and only the row count hints that
  // the table was cut off.
  EXPECT_EQ(rows.size(), kPmcMaxWalkRows);
}

TEST_F(GetDataTest, WalkWithoutBindingInTheAnswerFails) {
  class EmptySession : public StuckSession {
   public:
    int send_sync(IPmsPdu* pdu, IPmsSnmpTarget*) override {
      // Taking the list detaches it from the PDU and makes this code its owner, so it is released
      // here. The walk then gets a response without any bindings.
      IPmsVarBindList* list = pdu->take_varbind_list();
      list->release();
      pdu->set_type(PMS_PDU_RESPONSE);
      return 0;
    }
    static IPmsRequestSession* Make(int, int*) { return new EmptySession(); }
  };
  const PmsSessionFactory previous = pms_set_session_factory(&EmptySession::Make);
  std::vector<std::string> rows;
  // A response with no bindings is an error and not the end of the table, so it must not come back
  // as 0 with no rows.
  EXPECT_EQ(Walk({"1.3.6.1.2.1.43.8.2.1.2"}, &rows), -7);
  pms_set_session_factory(previous);
}

}  // namespace
