// The exported functions against an in-process agent: argument checks,
// discovery, binding and rebinding, the record tables, jobs and options.

#include "mgmt/ndq/NDQ.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mgmt/testing/NDQReadAll.h"
#include "mgmt/testing/NDQTestAgent.h"

using namespace ndqtest;

namespace {

#define PARTNER NDQ_PARTNER_PRIVATE_ARC
// Macros and not constants, so that the literals join at compile time: MODEL_B ".3" further down
// is one string.
#define MODEL_A NDQ_MAKER_PRIVATE_ARC ".1.1.2"
#define MODEL_B NDQ_MAKER_PRIVATE_ARC ".1.1.5"

// Gives each test a loaded agent that reports model A, and a new context with nothing bound. Tests
// steer the device by changing the agent's objects and read its request log to see what the
// library sent.
class ApiTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_agent.LoadDevice());
    m_agent.SetOid("1.3.6.1.2.1.1.2.0", MODEL_A);
    m_agent.SetString("1.3.6.1.2.1.1.5.0", "vorkan3-lab");
    // If an assertion before this one stops SetUp, m_context is still null and TearDown hands that
    // to NDQUnInit, which accepts it.
    ASSERT_EQ(NDQInit(&m_context), 0);
  }
  void TearDown() override { NDQUnInit(m_context); }

  // Reads from the current position to the end and leaves it there, so a second call finds nothing
  // until NDQFindResetPosition or a new discovery.
  std::vector<std::string> FoundAddresses() {
    std::vector<std::string> found;
    char address[64], model[64], sysObjectID[64];
    // Starts at a value the API is not expected to give, so a call that left the flag alone would
    // fail the check in the loop.
    uint8_t flag = 9;
    while (NDQGetDeviceNext(m_context, address, model, &flag, sysObjectID) == 1) {
      EXPECT_EQ(flag, 0);
      found.push_back(address);
    }
    return found;
  }

  // Must stay above m_scope, which takes its address: members are built in this order and
  // destroyed in reverse, so the agent outlives its registration.
  TestAgent m_agent;
  ScopedTestAgent m_scope{&m_agent};
  NDQHANDLE m_context = nullptr;
};

// The numbers are the API's codes: -2 for a bad argument and -5 for something not supported. They
// are written out so that a changed constant shows up here.
TEST_F(ApiTest, ContextAndCommands) {
  EXPECT_EQ(NDQInit(nullptr), -2);
  NDQUnInit(nullptr);
  EXPECT_EQ(NDQCommandString(m_context, "CmdSetCommunityFind", "find-me"), 0);
  // One letter in the wrong case makes the key unknown: keys are compared exactly.
  EXPECT_EQ(NDQCommandString(m_context, "CmdSetCommunityfind", "x"), -5);
  EXPECT_EQ(NDQCommandString(m_context, "CmdSetCommunityGetOption", nullptr), -2);
  EXPECT_EQ(NDQCommandString(nullptr, "CmdSetCommunityWrite", "x"), -2);
  // The agent's port: decimal, 0 for the protocol's own.
  for (const char* port : {"1161", "0", "65535"}) EXPECT_EQ(NDQCommandString(m_context, "CmdSetAgentPort", port), 0) << port;
  // Each text fails at another point: "" and the signed or blank-led ones at the first character,
  // "12a" at the unread rest, 65536 at the range, and the long one because its overflow yields the
  // largest unsigned long.
  for (const char* port : {"", "65536", "-1", "+1", " 1", "12a", "99999999999999999999"})
    EXPECT_EQ(NDQCommandString(m_context, "CmdSetAgentPort", port), -2) << port;
  const int32_t value = 1;
  // A key the string function knows is still refused here, since no integer command exists.
  EXPECT_EQ(NDQCommandInteger(m_context, "CmdSetCommunityFind", &value), -5);
  EXPECT_EQ(NDQCommandInteger(m_context, "CmdSetCommunityFind", nullptr), -2);
  EXPECT_EQ(NDQCommandInteger(nullptr, "x", &value), -2);
  EXPECT_EQ(NDQFindAddFilter(m_context, nullptr), -2);
  // Code 3 has a row in the protocol table, so it needs its own refusal; the codes in the next
  // loop have no row at all.
  EXPECT_EQ(NDQTransportAvailable(3), 0);
  for (int32_t code : {0, 4, 6, -1}) EXPECT_EQ(NDQTransportAvailable(code), 0) << code;
  EXPECT_EQ(NDQTransportAvailable(1), 1);
}

// Without a binding, -8 is the answer to the calls that need a device, but a null handle or
// pointer still gives -2, because arguments are tested first.
TEST_F(ApiTest, NothingBound) {
  int32_t count = 0;
  NDQStorageInfo storage;
  NDQPrinterInfo printer;
  int32_t charSet = 0;
  int32_t number = 0;
  EXPECT_EQ(NDQGetNumberOfStorageInfo(m_context, &count), -8);
  EXPECT_EQ(NDQGetStorageInfo(m_context, 0, &storage), -8);
  EXPECT_EQ(NDQGetPrinterInfo(m_context, &printer), -8);
  EXPECT_EQ(NDQGetNumberOfJobInfo(m_context, 0, &count), -8);
  EXPECT_EQ(NDQCancelJob(m_context, "1001"), -8);
  EXPECT_EQ(NDQGetCharSet(m_context, 0, &charSet), -8);
  EXPECT_EQ(NDQRefreshOptions(m_context), -8);
  EXPECT_EQ(NDQGetOptionValueInteger(m_context, "FAXType", 0, &number), -8);
  // Asking about support is no error without a device: it answers 0, and -2 is left to the null
  // handle.
  EXPECT_EQ(NDQIsSupportedOID(m_context, nullptr), 0);
  EXPECT_EQ(NDQIsSupportedOID(nullptr, nullptr), -2);
  EXPECT_EQ(NDQGetNumberOfStorageInfo(nullptr, &count), -2);
  EXPECT_EQ(NDQGetNumberOfStorageInfo(m_context, nullptr), -2);
  // The refusals come from the context's state alone; none of these calls may reach the network.
  EXPECT_TRUE(m_agent.requests.empty());
}

TEST_F(ApiTest, Discovery) {
  m_agent.broadcastAnswers = {
      {"127.0.0.21", MODEL_A},
      {"127.0.0.22", "1.3.6.1.4.1.8072.3.2.10"},               // another maker
      {"127.0.0.23", NDQ_MAKER_PRIVATE_ARC ".1.1.12"},          // continues model 1's number
      {"127.0.0.24", std::string(MODEL_B) + ".3"},              // below model 5
  };
  int32_t count = -1;
  ASSERT_EQ(NDQFindDeviceSNMP(m_context, "127.0.0.255", 1, 100, 0, &count), 0);
  // Of the four answers .21 is model A itself and .24 lies below model B. The other maker drops
  // out, and so does .1.1.12, which a plain text comparison would take for .1.1.1 with more digits
  // behind it.
  EXPECT_EQ(count, 2);
  // The found list holds the accepted answers newest first.
  char address[64], model[64], sysObjectID[64];
  uint8_t flag = 9;
  ASSERT_EQ(NDQGetDeviceNext(m_context, address, model, &flag, sysObjectID), 1);
  EXPECT_STREQ(address, "127.0.0.24");
  EXPECT_STREQ(model, "Vorkan3 M4540");
  EXPECT_STREQ(sysObjectID, MODEL_B ".3");
  EXPECT_EQ(NDQGetDeviceNext(m_context, nullptr, model, &flag, sysObjectID), 0);
  ASSERT_EQ(NDQGetDeviceNext(m_context, address, model, &flag, sysObjectID), 1);
  EXPECT_STREQ(address, "127.0.0.21");
  EXPECT_STREQ(model, "Vorkan3 C3525");
  EXPECT_EQ(NDQGetDeviceNext(m_context, address, model, &flag, sysObjectID), 0);
  // The list itself survives being read, so resetting the position gives the same two devices
  // again without another request.
  NDQFindResetPosition(m_context);
  EXPECT_EQ(FoundAddresses(), (std::vector<std::string>{"127.0.0.24", "127.0.0.21"}));
  // The request was one GET of sysObjectID.0 with the configured community.
  ASSERT_EQ(m_agent.requests.size(), 1u);
  EXPECT_EQ(m_agent.requests[0].type, PMS_PDU_GET);
  EXPECT_EQ(m_agent.requests[0].names, std::vector<std::string>{"1.3.6.1.2.1.1.2.0"});

  // Filters: plain prefixes of the sysObjectID; the first empty slot ends them.
  NDQFindAddFilter(m_context, "1.3.6.1.4.1.9");
  // Neither of the first two filters fits a device, yet the third still lets .24 in: a device has
  // to match one filter, not all of them. As a prefix, model B also covers the .3 behind it.
  NDQFindAddFilter(m_context, "1.3.6.1.4.1.99");
  NDQFindAddFilter(m_context, MODEL_B);
  ASSERT_EQ(NDQFindDeviceSNMP(m_context, "127.0.0.255", 1, 100, 0, &count), 0);
  EXPECT_EQ(FoundAddresses(), std::vector<std::string>{"127.0.0.24"});
  NDQFindClearFilter(m_context);
  // Fills the 50 slots with model A. If the 51st filter, model B, had been kept, the discovery
  // below would list .24 as well.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(NDQFindAddFilter(m_context, MODEL_A), 0);
  EXPECT_EQ(NDQFindAddFilter(m_context, MODEL_B), 0);  // the 51st is dropped
  ASSERT_EQ(NDQFindDeviceSNMP(m_context, "127.0.0.255", 1, 100, 0, &count), 0);
  EXPECT_EQ(FoundAddresses(), std::vector<std::string>{"127.0.0.21"});
  NDQFindClearFilter(m_context);

  // A second discovery without answers empties the list.
  m_agent.broadcastAnswers.clear();
  // No answer is not a failure: the call gives 0 with a count of 0, so callers must look at the
  // count.
  ASSERT_EQ(NDQFindDeviceSNMP(m_context, "127.0.0.255", 1, 100, 0, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(FoundAddresses().empty());
}

// Each refusal has to come before anything is sent, which the empty request log proves at the end.
TEST_F(ApiTest, DiscoveryArguments) {
  int32_t count = 0;
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, "127.0.0.1", 3, 100, 0, &count), -5);
  // The protocol is judged before the destination, so code 3 answers -5 here and not the -2 of a
  // missing destination.
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, nullptr, 3, 100, 0, &count), -5);
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, "127.0.0.1", 4, 100, 0, &count), -2);
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, "127.0.0.1", 1, 100, 0, nullptr), -2);
  // The long form requires the parameter block; a null one is refused and not taken as a zeroed
  // block.
  EXPECT_EQ(NDQFindDeviceSNMPEx(m_context, "127.0.0.1", 1, 2, nullptr, 100, 0, &count), -2);
  // No destination: nothing is sent anywhere on the caller's behalf.
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, nullptr, 1, 100, 0, &count), -2);
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, nullptr, 2, 100, 0, &count), -2);
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, nullptr, 5, 100, 0, &count), -2);
  // A destination of another protocol.
  EXPECT_EQ(NDQFindDeviceSNMP(m_context, "::1", 1, 100, 0, &count), -2);
  EXPECT_TRUE(m_agent.requests.empty());
  char address[64], model[64], sysObjectID[64];
  uint8_t flag = 0;
  EXPECT_EQ(NDQGetDeviceNext(m_context, address, model, &flag, sysObjectID), 0);
}

// Takes a context from refused bindings through a good one to each record table, and then breaks
// one walk to see that the others keep their records.
TEST_F(ApiTest, BindingAndRecords) {
  EXPECT_EQ(NDQInitDevice(m_context, nullptr, 1, 100, 0), -2);
  EXPECT_EQ(NDQInitDevice(m_context, "127.0.0.1", 4, 100, 0), -2);
  // Discovery answers -5 for code 3, but binding gives -2, because there the refusal comes from
  // the initialisation of the new objects.
  EXPECT_EQ(NDQInitDevice(m_context, "127.0.0.1", 3, 100, 0), -2);
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  // With a device bound, a null or empty identifier answers 1, where the unbound context answered
  // 0 to the same call.
  EXPECT_EQ(NDQIsSupportedOID(m_context, nullptr), 1);
  EXPECT_EQ(NDQIsSupportedOID(m_context, ""), 1);
  EXPECT_EQ(NDQIsSupportedOID(m_context, MODEL_A), 1);
  EXPECT_EQ(NDQIsSupportedOID(m_context, MODEL_B), 0);

  NDQStorageInfo storage;
  EXPECT_EQ(NDQGetStorageInfo(m_context, 0, &storage), -11);  // no walk yet
  int32_t count = 0;
  // Counting is what walks the table; only after it do the indexes 0 to 2 exist.
  ASSERT_EQ(NDQGetNumberOfStorageInfo(m_context, &count), 0);
  ASSERT_EQ(count, 3);
  ASSERT_EQ(NDQGetStorageInfo(m_context, 2, &storage), 0);
  EXPECT_STREQ(storage.description, "Flash memory");
  EXPECT_EQ(NDQGetStorageInfo(m_context, 3, &storage), -11);
  // As an unsigned index -1 is 4294967295, so it fails the same upper bound as 3 does.
  EXPECT_EQ(NDQGetStorageInfo(m_context, static_cast<uint32_t>(-1), &storage), -11);
  EXPECT_EQ(NDQGetStorageInfo(m_context, 0, nullptr), -2);

  // Lets one loop run the count functions that share a signature. The job count takes a kind as
  // well and so has a test of its own.
  struct Table {
    const char* name;
    int32_t (*count)(NDQHANDLE, int32_t*);
    int32_t expected;
  };
  const Table tables[] = {
      {"devices", NDQGetNumberOfDeviceInfo, 13},    {"input trays", NDQGetNumberOfInputTrayInfo, 3},
      {"input trays Ex", NDQGetNumberOfInputTrayInfoEx, 3}, {"output trays", NDQGetNumberOfOutputTrayInfo, 2},
      {"toner", NDQGetNumberOfTonerInfo, 4},        {"alerts", NDQGetNumberOfAlertInfo, 2},
  };
  for (const Table& table : tables) {
    // Reset before each call, since a function that failed to write would otherwise pass on the
    // number of the table before.
    count = -1;
    EXPECT_EQ(table.count(m_context, &count), 0) << table.name;
    EXPECT_EQ(count, table.expected) << table.name;
  }
  NDQPrinterInfo printer = {};
  ASSERT_EQ(NDQGetPrinterInfo(m_context, &printer), 0);
  EXPECT_EQ(printer.status, 3);
  EXPECT_EQ(printer.errorState, 0x8000);
  NDQInputTrayInfoEx tray;
  ASSERT_EQ(NDQGetInputTrayInfoEx(m_context, 1, &tray), 0);
  EXPECT_EQ(tray.privateType, 22);
  NDQAlertInfo alert;
  ASSERT_EQ(NDQGetAlertInfo(m_context, 0, &alert), 0);
  EXPECT_STREQ(alert.description, "Cyan toner low");

  // A failed walk empties its table only.
  m_agent.failFrom = static_cast<int>(m_agent.requests.size()) + 1;
  // The code of the failed request arrives unchanged through the API.
  EXPECT_EQ(NDQGetNumberOfAlertInfo(m_context, &count), -203);
  // The table held two alerts a moment ago. Record 0 is gone now, so a caller can't take old
  // alerts for current ones.
  EXPECT_EQ(NDQGetAlertInfo(m_context, 0, &alert), -11);
  EXPECT_EQ(NDQGetStorageInfo(m_context, 0, &storage), 0);
}

TEST_F(ApiTest, JobsCharSetsAndCancelling) {
  // Has to come before the binding, because the write community is handed to the status object
  // only while it is being set up.
  ASSERT_EQ(NDQCommandString(m_context, "CmdSetCommunityWrite", "job-admin"), 0);
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  int32_t count = 0;
  // Kinds run from 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(NDQGetNumberOfJobInfo(m_context, 3, &count), -2);
  ASSERT_EQ(NDQGetNumberOfJobInfo(m_context, 0, &count), 0);
  EXPECT_EQ(count, 2);
  NDQJobInfo job;
  ASSERT_EQ(NDQGetJobInfo(m_context, 1, &job), 0);
  EXPECT_STREQ(job.jobName, "Invoice 77");
  // Counting kind 2 replaces the list of kind 0: from here on only index 0 would be valid, and
  // "Invoice 77" at index 1 is out of reach.
  ASSERT_EQ(NDQGetNumberOfJobInfo(m_context, 2, &count), 0);
  EXPECT_EQ(count, 1);

  int32_t charSet = 0;
  EXPECT_EQ(NDQGetCharSet(m_context, 2, &charSet), -2);
  EXPECT_EQ(NDQGetCharSet(m_context, static_cast<uint32_t>(-1), &charSet), -2);
  ASSERT_EQ(NDQGetCharSet(m_context, 1, &charSet), 0);
  EXPECT_EQ(charSet, 3);

  EXPECT_EQ(NDQCancelJob(m_context, nullptr), -2);
  ASSERT_EQ(NDQCancelJob(m_context, "1001"), 0);
  // Cancelling is a write: the last request must be a SET and carry the write community, not the
  // read one.
  EXPECT_EQ(m_agent.requests.back().type, PMS_PDU_SET);
  EXPECT_EQ(m_agent.requests.back().community, "job-admin");
  // A job the device does not list gives a code of its own, apart from the -2 of a null id.
  EXPECT_EQ(NDQCancelJob(m_context, "4711"), -7);
}

TEST_F(ApiTest, OptionsThroughTheApi) {
  // Binding and refreshing come first: the getters read what the refresh collected.
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  ASSERT_EQ(NDQRefreshOptions(m_context), 0);
  int16_t flag = -1;
  ASSERT_EQ(NDQGetOptionValueBoolean(m_context, "FinisherBooklet", 0, &flag), 0);
  EXPECT_EQ(flag, 1);
  int32_t number = 0;
  ASSERT_EQ(NDQGetOptionValueInteger(m_context, "InputTrayMediaSize", 1, &number), 0);
  EXPECT_EQ(number, 1);
  uint32_t unsignedNumber = 0;
  // The key is refused with -5 by the unsigned getter, which tells it from a bad index, -11 below.
  EXPECT_EQ(NDQGetOptionValueUInteger(m_context, "MemorySizeInKByte", 0, &unsignedNumber), -5);
  // 65535 is the largest index the parameter can carry, so this tries the upper edge of its range.
  EXPECT_EQ(NDQGetOptionValueInteger(m_context, "InputTrayMediaSize", 65535, &number), -11);
  EXPECT_EQ(NDQGetOptionValueInteger(m_context, nullptr, 0, &number), -2);

  // A text copy never runs past the key's field.
  m_agent.SetString("1.3.6.1.2.1.43.8.2.1.13.1.1", std::string(100, 'n'));
  ASSERT_EQ(NDQRefreshOptions(m_context), 0);
  char text[300];
  // Filling the buffer makes any byte the copy writes past its field visible.
  std::memset(text, 'x', sizeof(text));
  ASSERT_EQ(NDQGetOptionValueString(m_context, "InputTrayName", 0, text), 0);
  // The field is 64 wide: 63 characters and the terminator at text[63]. So text[64] must still
  // hold the filler.
  EXPECT_EQ(std::string(text), std::string(63, 'n'));
  EXPECT_EQ(text[64], 'x');
  // This key's field is 256 wide, which is why the buffer has to be larger than the 64 the tray
  // name needs.
  ASSERT_EQ(NDQGetOptionValueString(m_context, "SysName", 0, text), 0);
  EXPECT_STREQ(text, "vorkan3-lab");
}

// A rebind must be all or nothing. The test reads options and records of the first device after a
// refused second binding, then binds a third time to see that a good rebind does replace them.
TEST_F(ApiTest, FailedRebindKeepsTheBinding) {
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  ASSERT_EQ(NDQRefreshOptions(m_context), 0);
  int32_t count = 0;
  // Fills the tray table before the refused rebind; without this walk there would be no record
  // whose survival could be checked.
  ASSERT_EQ(NDQGetNumberOfOutputTrayInfo(m_context, &count), 0);

  // The same agent now reports a model the library does not serve.
  m_agent.SetOid("1.3.6.1.2.1.1.2.0", "1.3.6.1.4.1.8072.3.2.10");
  EXPECT_EQ(NDQInitDevice(m_context, "127.0.0.2", 1, 100, 0), -2);
  // Model A is still the supported one, so the option object in use is the old one.
  EXPECT_EQ(NDQIsSupportedOID(m_context, MODEL_A), 1);
  char text[256];
  ASSERT_EQ(NDQGetOptionValueString(m_context, "OutputTrayName", 1, text), 0);
  EXPECT_STREQ(text, "Finisher tray");
  NDQOutputTrayInfo tray;
  // Reads the record walked before the failed call without a new walk, which works only if the old
  // status object was kept.
  EXPECT_EQ(NDQGetOutputTrayInfo(m_context, 1, &tray), 0);
  // Its requests still go to the first device.
  ASSERT_EQ(NDQRefreshOptions(m_context), 0);
  m_agent.SetOid("1.3.6.1.2.1.1.2.0", MODEL_B);
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.3", 1, 100, 0), 0);
  // The reverse of the check above: now that the rebind has succeeded, model A is no longer the
  // bound model.
  EXPECT_EQ(NDQIsSupportedOID(m_context, MODEL_A), 0);
  EXPECT_EQ(NDQGetOutputTrayInfo(m_context, 0, &tray), -11);  // a new status object
}

// The community the agent saw in the last request tells which security model was in force: a
// community-based request carries one, a request under model 2 shows an empty one.
TEST_F(ApiTest, SecurityModelOfTheBinding) {
  NDQUsmParameters usm = {};
  std::strcpy(usm.userName, "operator");
  usm.securityLevel = 7;  // keeps the default
  // Security model 5 is no model: community-based requests.
  ASSERT_EQ(NDQInitDeviceEx(m_context, "127.0.0.1", 1, 5, &usm, 100, 0), 0);
  // No read community has been configured yet, so this is the library's default.
  EXPECT_EQ(m_agent.requests.back().community, "vellum");
  ASSERT_EQ(NDQInitDeviceEx(m_context, "127.0.0.1", 1, 2, &usm, 100, 0), 0);
  EXPECT_EQ(m_agent.requests.back().community, "");
  // The short form binds community-based, with the read community set.
  ASSERT_EQ(NDQCommandString(m_context, "CmdSetCommunityGetOption", "reader"), 0);
  // Also shows that model 2 does not linger: the short form passes model 0 with a zeroed block,
  // which replaces the settings of the binding before.
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  EXPECT_EQ(m_agent.requests.back().community, "reader");
  NDQPrinterInfo printer;
  // Binding and status reads are made by different objects, so the community is checked again on a
  // request of the status object.
  ASSERT_EQ(NDQGetPrinterInfo(m_context, &printer), 0);
  EXPECT_EQ(m_agent.requests.back().community, "reader");
}

// How often each binding (request type and name) was asked from request
// `from` on.
std::map<std::pair<int32_t, std::string>, int> AskedBindings(const TestAgent& agent, size_t from) {
  std::map<std::pair<int32_t, std::string>, int> asked;
  // A request with several names adds one to each of them. The type is part of the key, so the
  // same name asked by two request types counts as two bindings.
  for (size_t i = from; i < agent.requests.size(); ++i)
    for (const std::string& name : agent.requests[i].names) ++asked[{agent.requests[i].type, name}];
  return asked;
}

// Within a snapshot every read gives what it gives without one, while no
// binding is asked twice; it sees no change of the device until a SET, a
// binding or its end starts it afresh.
TEST_F(ApiTest, SnapshotReadsEveryObjectOnce) {
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  // Taken after the binding, so its own requests stay out of the comparison.
  size_t from = m_agent.requests.size();
  const std::string plain = ReadAll(m_context);
  // The text begins with the four bytes of the option refresh's result. Requiring zeros ensures
  // that the later comparisons are between good reads and not between two equal failures.
  ASSERT_EQ(plain.substr(0, 4), std::string(4, '\0'));  // the option refresh
  const size_t plainRequests = m_agent.requests.size() - from;
  int repeated = 0;
  // Counts the bindings asked more than once, not how often they were. At least one is needed, or
  // the snapshot would have nothing to save and the checks below would prove little.
  for (const auto& [binding, count] : AskedBindings(m_agent, from)) repeated += count > 1 ? 1 : 0;
  EXPECT_GT(repeated, 0);  // without a snapshot the tables shared by reads are walked again

  // Only "1" and "0" are values of this command; a refused one must leave the setting as it was.
  EXPECT_EQ(NDQCommandString(m_context, "CmdSetSnapshot", "yes"), -2);
  ASSERT_EQ(NDQCommandString(m_context, "CmdSetSnapshot", "1"), 0);
  from = m_agent.requests.size();
  EXPECT_EQ(ReadAll(m_context), plain);
  for (const auto& [binding, count] : AskedBindings(m_agent, from))
    EXPECT_EQ(count, 1) << binding.first << " " << binding.second;
  EXPECT_LT(m_agent.requests.size() - from, plainRequests);
  from = m_agent.requests.size();
  // The second pass is answered wholly from the snapshot: the same text, and not one request more.
  EXPECT_EQ(ReadAll(m_context), plain);
  EXPECT_EQ(m_agent.requests.size(), from);

  const char* kTrayName = "1.3.6.1.2.1.43.8.2.1.13.1.1";
  // Walks the table again before reading record 0. Without the count call the old record would
  // come back whatever the snapshot did.
  auto firstTrayName = [this]() {
    int32_t count = 0;
    NDQInputTrayInfo tray = {};
    EXPECT_EQ(NDQGetNumberOfInputTrayInfo(m_context, &count), 0);
    EXPECT_EQ(NDQGetInputTrayInfo(m_context, 0, &tray), 0);
    return std::string(tray.name);
  };
  m_agent.SetString(kTrayName, "Changed");
  // The agent already says "Changed", but the walk is answered from the snapshot and gives the old
  // name.
  EXPECT_EQ(firstTrayName(), "Tray 1");
  // Cancelling sends a SET, after which stored answers may no longer hold, so the next walk
  // reaches the device.
  ASSERT_EQ(NDQCancelJob(m_context, "1001"), 0);
  EXPECT_EQ(firstTrayName(), "Changed");
  m_agent.SetString(kTrayName, "Rebound");
  // Binding the same address again is enough: the stored answers are dropped with each binding,
  // whether or not the device differs.
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  EXPECT_EQ(firstTrayName(), "Rebound");
  // Off again: every read asks.
  ASSERT_EQ(NDQCommandString(m_context, "CmdSetSnapshot", "0"), 0);
  from = m_agent.requests.size();
  firstTrayName();
  // Measures one walk as the unit, so the test does not depend on how many requests a walk takes.
  const size_t oneWalk = m_agent.requests.size() - from;
  EXPECT_GT(oneWalk, 0u);
  firstTrayName();
  // from has not moved, so both walks are in the difference; a second walk served from stored
  // answers would leave it at oneWalk.
  EXPECT_EQ(m_agent.requests.size() - from, 2 * oneWalk);
}

// A device that refuses a walk with the companion columns along (tooBig)
// is asked as without a snapshot, and the answers stay the same.
TEST_F(ApiTest, SnapshotWithoutCompanionsWhenTheDeviceRefusesThem) {
  // Set before the binding, so the plain read used for comparison runs under the same limit.
  m_agent.maxBindings = 10;
  ASSERT_EQ(NDQInitDevice(m_context, "127.0.0.1", 1, 100, 0), 0);
  const std::string plain = ReadAll(m_context);
  ASSERT_EQ(NDQCommandString(m_context, "CmdSetSnapshot", "1"), 0);
  const size_t from = m_agent.requests.size();
  EXPECT_EQ(ReadAll(m_context), plain);
  // The option refresh's tray walk with its five companions, refused, then
  // as the refresh asks it.
  size_t refused = 0;
  // More than 10 names marks a request over the agent's limit. At least one must appear, or the
  // library never tried the wide walk and the way back from it was not tested.
  for (size_t i = from; i < m_agent.requests.size(); ++i) refused += m_agent.requests[i].names.size() > 10 ? 1 : 0;
  EXPECT_GE(refused, 1u);
  int32_t number = 0;
  // The tray count comes from the walk that was refused at first, so 3 shows that the second try
  // filled the options.
  ASSERT_EQ(NDQGetOptionValueInteger(m_context, "NumberOfInputTray", 0, &number), 0);
  EXPECT_EQ(number, 3);
}

}  // namespace
