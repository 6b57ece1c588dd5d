// The SNMP v1/v2c request session against a real agent: Debian's snmpd on a
// loopback port, serving the printer MIB and the maker's private MIB of one
// of the family's devices from testdata/snmp.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/snmp/PmsRequestSession.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "mgmt/testing/SnmpTestAgents.h"
#include <winsock2.h>
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

// Both printer-name and model constants end in an instance number, so a plain Get can ask for them
// directly.
constexpr char kPrinterName[] = "1.3.6.1.2.1.43.5.1.1.16.1";
constexpr char kModel[] = "1.3.6.1.4.1.62841.2.1.1.0";
// A column with no row number. The walk starts from here, and GetNext answers with the first row
// after it.
constexpr char kTrayNames[] = "1.3.6.1.2.1.43.8.2.1.13";

// Every test runs with its own agent and its own session, because gtest builds a new fixture
// object for each one.
class SnmpdSessionTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    pal::SetLoopbackOnlyNetwork(true);
    // A fatal failure here skips the test body, but gtest still calls TearDown, so Stop also runs
    // after a failed Start.
    ASSERT_TRUE(m_agent.Start()) << m_agent.Error();
  }
  void TearDown() override {
    m_agent.Stop();
    pal::SetLoopbackOnlyNetwork(false);
  }

  // snmpd starts its pass_persist helpers on first use, so the window is
  // wider than for the scripted agent.
  Ptr<IPmsCommunityTarget> TargetFor(int32_t version, const char* community, int32_t timeout = 2000) {
    // One retry means two tries, so a slow first answer has up to 2 x 2000 ms by default before
    // the request times out.
    Ptr<IPmsCommunityTarget> target = Target(version, community, 1400);
    target->set_timeout(timeout);
    target->set_retries(1);
    IPmcNetworkAddress* address = pmc_create_network_address_from_text("127.0.0.1", m_agent.Port(), nullptr);
    target->set_address(address);
    // Only the local reference is given up; the target goes on using the address after this.
    address->release();
    return target;
  }

  // Builds a request that carries names only, each with a NULL value. The answer comes back in the
  // same PDU, so each exchange needs a new one.
  static Ptr<IPmsPdu> Request(int32_t type, const std::vector<const char*>& names) {
    Ptr<IPmsPdu> pdu = Pdu(type, 0);
    for (const char* name : names) Bind(pdu.get(), name, Value(PMS_TYPE_NULL));
    return pdu;
  }

  // The index is not checked against the list, so call this only after a successful send and for a
  // binding that was asked for.
  static std::string ValueAt(IPmsPdu* pdu, size_t index) { return Text(pdu->get_varbind_list()->get(index)->get_value()); }
  static std::string NameAt(IPmsPdu* pdu, size_t index) { return Text(pdu->get_varbind_list()->get(index)->get_name()); }

  snmptest::SnmpdAgent m_agent;
  Ptr<IPmsRequestSession> session{pms_create_request_session(nullptr)};
};

TEST_F(SnmpdSessionTest, GetOverV1AndV2c) {
  for (int32_t version : {PMS_SNMP_V1, PMS_SNMP_V2C}) {
    auto target = TargetFor(version, "public");
    auto pdu = Request(PMS_PDU_GET, {kPrinterName, kModel, "1.3.6.1.2.1.43.5.1.1.1.1"});
    ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0) << version << "\n" << m_agent.Log();
    EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
    EXPECT_EQ(pdu->get_error_status(), 0);
    EXPECT_EQ(ValueAt(pdu.get(), 0), "Office Printer 3") << version;
    EXPECT_EQ(ValueAt(pdu.get(), 1), "VELLUM 3C") << version;
    // The type is checked apart from the number, so a counter that came back as a plain integer
    // would fail here.
    EXPECT_EQ(pdu->get_varbind_list()->get(2)->get_value()->get_type(), PMS_TYPE_COUNTER32);
    EXPECT_EQ(pdu->get_varbind_list()->get(2)->get_value()->get_uint32(nullptr), 4711u);
  }
}

TEST_F(SnmpdSessionTest, GetNextWalksATableColumn) {
  auto target = TargetFor(PMS_SNMP_V2C, "public");
  std::vector<std::string> trays;
  std::string name = kTrayNames;
  // Two rows and the step that leaves the column take three requests. The bound of ten ends a walk
  // that never advances.
  for (int step = 0; step < 10; ++step) {
    auto pdu = Request(PMS_PDU_GET_NEXT, {name.c_str()});
    ASSERT_EQ(session->send_sync(pdu.get(), target.get()), 0);
    name = NameAt(pdu.get(), 0);
    // The added dot keeps a column such as 130 from passing as 13. The name is stored before this
    // check, so after the loop it holds the object that ended the walk.
    if (name.rfind(std::string(kTrayNames) + ".", 0) != 0) break;
    trays.push_back(ValueAt(pdu.get(), 0));
  }
  EXPECT_EQ(trays, (std::vector<std::string>{"Tray 1", "Bypass Tray"}));
  EXPECT_EQ(name, "1.3.6.1.2.1.43.11.1.1.6.1.1") << "the walk left the column for the next object";
}

TEST_F(SnmpdSessionTest, SetChangesAWritableObject) {
  auto writer = TargetFor(PMS_SNMP_V2C, "private");
  Ptr<IPmsPdu> set = Pdu(PMS_PDU_SET, 0);
  Bind(set.get(), kPrinterName, Value(PMS_TYPE_OCTET_STRING, "Lobby Printer"));
  ASSERT_EQ(session->send_sync(set.get(), writer.get()), 0) << m_agent.Log();
  EXPECT_EQ(set->get_error_status(), 0);
  EXPECT_EQ(ValueAt(set.get(), 0), "Lobby Printer");

  // The second round also shows that the write refused in the first round changed nothing, since
  // it still reads "Lobby Printer".
  for (int32_t version : {PMS_SNMP_V1, PMS_SNMP_V2C}) {
    auto reader = TargetFor(version, "public");
    auto get = Request(PMS_PDU_GET, {kPrinterName});
    ASSERT_EQ(session->send_sync(get.get(), reader.get()), 0);
    EXPECT_EQ(ValueAt(get.get(), 0), "Lobby Printer") << version;

    // The read community may not write: the device's refusal is an answer.
    Ptr<IPmsPdu> refused = Pdu(PMS_PDU_SET, 0);
    Bind(refused.get(), kPrinterName, Value(PMS_TYPE_OCTET_STRING, "Nope"));
    // The result is 0 because an answer arrived; the refusal itself is in the PDU's error status.
    ASSERT_EQ(session->send_sync(refused.get(), reader.get()), 0) << version;
    // Only a nonzero status is required, because v1 and v2c report a refused write with different
    // codes.
    EXPECT_NE(refused->get_error_status(), 0) << version;
    EXPECT_EQ(refused->get_error_index(), 1) << version;
  }
}

TEST_F(SnmpdSessionTest, MissingObjectsAreReportedAsTheVersionSays) {
  // The printer name's column with row 9 in place of row 1. It is asked for second, so the v1
  // error index must be 2.
  const char* missing = "1.3.6.1.2.1.43.5.1.1.16.9";
  auto v1 = TargetFor(PMS_SNMP_V1, "public");
  auto pdu = Request(PMS_PDU_GET, {kPrinterName, missing});
  ASSERT_EQ(session->send_sync(pdu.get(), v1.get()), 0);
  EXPECT_EQ(pdu->get_error_status(), 2) << "noSuchName";
  EXPECT_EQ(pdu->get_error_index(), 2);

  auto v2c = TargetFor(PMS_SNMP_V2C, "public");
  pdu = Request(PMS_PDU_GET, {kPrinterName, missing});
  ASSERT_EQ(session->send_sync(pdu.get(), v2c.get()), 0);
  // In v2c a missing object does not fail the request: the status stays 0 and the gap is marked in
  // that binding's value.
  EXPECT_EQ(pdu->get_error_status(), 0);
  const int type = pdu->get_varbind_list()->get(1)->get_value()->get_type();
  EXPECT_TRUE(type == PMS_TYPE_NO_SUCH_OBJECT || type == PMS_TYPE_NO_SUCH_INSTANCE) << type;
}

TEST_F(SnmpdSessionTest, UnknownCommunityGetsNoAnswer) {
  auto target = TargetFor(PMS_SNMP_V2C, "not-a-community", 200);
  // Silence is the expected result, so one try of 200 ms is enough; -203 is the time-out code.
  target->set_retries(0);
  auto pdu = Request(PMS_PDU_GET, {kModel});
  EXPECT_EQ(session->send_sync(pdu.get(), target.get()), -203);
}

}  // namespace
