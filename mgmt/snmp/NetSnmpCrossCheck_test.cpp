// Cross-check of the codec against net-snmp's encoder and parser: what we
// write, net-snmp reads; what net-snmp writes, we read; for every value type.
// net-snmp is used without init_snmp and told to leave the machine's SNMP
// configuration and persistent state alone.

#include <gtest/gtest.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mgmt/testing/PmsTestSupport.h"
#include "mgmt/snmp/PmsTransStream.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

// SetUp runs before each test, so the settings are in net-snmp's process-wide store before a
// session is initialised or a message parsed. The tests then work on byte arrays in memory: one
// side builds and encodes a PDU, the other reads it. No session is opened and nothing is sent.
class NetSnmpCrossCheckTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    // Points net-snmp's persistent directory into the test's own root, in addition to the two
    // flags that turn loading and saving off. net-snmp keeps its own copy of the string.
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, m_root.Path().c_str());
  }
};

// A PDU owns its variables, community and enterprise, which snmp_free_pdu releases with it.
// Whatever a test hangs on a PDU must therefore come from malloc or from a net-snmp allocator.
struct NsPduDeleter {
  void operator()(netsnmp_pdu* pdu) const {
    if (pdu != nullptr) snmp_free_pdu(pdu);
  }
};
using NsPdu = std::unique_ptr<netsnmp_pdu, NsPduDeleter>;

// Copies element by element because net-snmp's oid type can be wider than our 32-bit
// sub-identifiers, so its functions cannot be given our array directly. `name` must not be null.
std::vector<oid> NsOid(const IPmsObjectId* name) {
  std::vector<oid> subids;
  for (size_t i = 0; i < name->get_size(); ++i) subids.push_back(name->get_element(i, nullptr));
  return subids;
}

NsPdu NsMakePdu(int command, long version, const char* community, long requestId) {
  NsPdu pdu(snmp_pdu_create(command));
  pdu->version = version;
  pdu->reqid = requestId;
  const size_t length = std::strlen(community);
  // The community is freed together with the PDU, so it cannot point at the caller's string. The
  // copy takes in the closing zero but community_len does not: "public" occupies 7 bytes and has
  // length 6.
  pdu->community = static_cast<u_char*>(std::malloc(length + 1));
  std::memcpy(pdu->community, community, length + 1);
  pdu->community_len = length;
  return pdu;
}

// net-snmp's encoding of the PDU (its own reverse encoder, as snmp_send uses it).
Bytes NsBuild(netsnmp_pdu* pdu) {
  // snmp_build and snmp_parse need a session to refer to; this local one is filled with defaults
  // and stays unopened.
  netsnmp_session session;
  snmp_sess_init(&session);
  size_t length = 128;
  size_t offset = 0;
  // 128 is just a starting size. snmp_build gets the addresses of packet and length because it may
  // reallocate the block to grow it, which is why the block comes from malloc and both variables
  // are read again afterwards. The 300-byte string of LongBinaryString alone needs more.
  auto* packet = static_cast<u_char*>(std::malloc(length));
  int rc = snmp_build(&packet, &length, &offset, &session, pdu);
  Bytes message;
  if (rc == 0) {
    // The reverse encoder fills the block from its end, so the message is its last `offset` bytes:
    // with length 256 and offset 100 it starts at packet + 156. Which encoder ran is a library
    // setting, so it is asked for here.
    const bool reverse = netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE);
    const u_char* start = reverse ? packet + length - offset : packet;
    message.assign(start, start + offset);
  }
  std::free(packet);
  // An ASSERT cannot be used in a function that returns a value, so a failed build is recorded
  // here and the caller receives an empty message.
  EXPECT_EQ(rc, 0) << snmp_api_errstring(snmp_errno);
  return message;
}

NsPdu NsParse(const Bytes& message) {
  NsPdu pdu(snmp_pdu_create(0));
  netsnmp_session session;
  snmp_sess_init(&session);
  // snmp_parse takes a writable buffer. The copy keeps the caller's bytes as they were, which
  // matters where a test compares the same message again after parsing it.
  Bytes copy = message;
  int rc = snmp_parse(nullptr, &session, pdu.get(), copy.data(), copy.size());
  EXPECT_EQ(rc, 0) << snmp_api_errstring(snmp_errno);
  // On failure the half-filled PDU is freed here and the caller gets null, which its ASSERT_NE
  // catches before looking inside.
  return rc == 0 ? std::move(pdu) : NsPdu();
}

// Adds our value to a net-snmp PDU under our name.
void NsAdd(netsnmp_pdu* pdu, const IPmsObjectId* name, const IPmsSnmpValue* value) {
  std::vector<oid> subids = NsOid(name);
  const int type = value->get_type();
  // The PMS type numbers equal net-snmp's tag bytes, so several branches pass `type` straight on
  // as the tag. snmp_pdu_add_variable copies name and value, so the locals may go out of scope
  // afterwards.
  switch (type) {
    case PMS_TYPE_INTEGER: {
      // net-snmp keeps an INTEGER as a long, so the value is widened with its sign and the size
      // passed is that of the long.
      long number = value->get_int32(nullptr);
      snmp_pdu_add_variable(pdu, subids.data(), subids.size(), ASN_INTEGER, &number, sizeof number);
      break;
    }
    case PMS_TYPE_COUNTER32:
    case PMS_TYPE_GAUGE32:
    case PMS_TYPE_TIME_TICKS: {
      u_long number = value->get_uint32(nullptr);
      snmp_pdu_add_variable(pdu, subids.data(), subids.size(), static_cast<u_char>(type), &number, sizeof number);
      break;
    }
    case PMS_TYPE_COUNTER64: {
      // net-snmp splits a 64-bit counter into two halves, as our value does: 4294967296 goes in as
      // high 1, low 0.
      counter64 number{};
      number.high = value->get_high32(nullptr);
      number.low = value->get_low32(nullptr);
      snmp_pdu_add_variable(pdu, subids.data(), subids.size(), ASN_COUNTER64, &number, sizeof number);
      break;
    }
    case PMS_TYPE_OBJECT_ID: {
      std::vector<oid> target = NsOid(const_cast<IPmsSnmpValue*>(value)->get_object_id());
      // The length is in bytes, not in sub-identifiers: 0.0 has two of them and is passed as 2 *
      // sizeof(oid).
      snmp_pdu_add_variable(pdu, subids.data(), subids.size(), ASN_OBJECT_ID, target.data(),
                            target.size() * sizeof(oid));
      break;
    }
    case PMS_TYPE_OCTET_STRING:
    case PMS_TYPE_OPAQUE:
    case PMS_TYPE_IP_ADDRESS: {
      size_t length = 0;
      const uint8_t* data = value->get_data(&length, nullptr);
      snmp_pdu_add_variable(pdu, subids.data(), subids.size(), static_cast<u_char>(type), data, length);
      break;
    }
    default:  // NULL and the exceptions carry nothing
      snmp_pdu_add_variable(pdu, subids.data(), subids.size(), static_cast<u_char>(type), nullptr, 0);
  }
}

// True when net-snmp's variable holds our value.
::testing::AssertionResult SameValue(const netsnmp_variable_list* var, const IPmsSnmpValue* value) {
  if (var == nullptr) return ::testing::AssertionFailure() << "no variable";
  const int type = value->get_type();
  // The types must agree before the switch, because `val` is a union and the type decides which
  // member may be read.
  if (var->type != type) return ::testing::AssertionFailure() << "type " << int(var->type) << " for " << type;
  bool same = true;
  switch (type) {
    case PMS_TYPE_INTEGER:
      same = *var->val.integer == value->get_int32(nullptr);
      break;
    case PMS_TYPE_COUNTER32:
    case PMS_TYPE_GAUGE32:
    case PMS_TYPE_TIME_TICKS:
      // net-snmp stores the unsigned 32-bit types in a signed long. The cast compares the low 32
      // bits, so 4294967295 matches whether long has 32 or 64 bits.
      same = static_cast<uint32_t>(*var->val.integer) == value->get_uint32(nullptr);
      break;
    case PMS_TYPE_COUNTER64:
      same = var->val.counter64->high == value->get_high32(nullptr) &&
             var->val.counter64->low == value->get_low32(nullptr);
      break;
    case PMS_TYPE_OBJECT_ID: {
      std::vector<oid> expected = NsOid(const_cast<IPmsSnmpValue*>(value)->get_object_id());
      // The byte length is compared first, so std::equal does not run past the end of objid.
      same =
          var->val_len == expected.size() * sizeof(oid) && std::equal(expected.begin(), expected.end(), var->val.objid);
      break;
    }
    case PMS_TYPE_OCTET_STRING:
    case PMS_TYPE_OPAQUE:
    case PMS_TYPE_IP_ADDRESS: {
      size_t length = 0;
      const uint8_t* data = value->get_data(&length, nullptr);
      // Length zero is settled before memcmp, whose pointers must not be null even for a count of
      // zero.
      same = var->val_len == length && (length == 0 || std::memcmp(var->val.string, data, length) == 0);
      break;
    }
    // NULL and the three exceptions have no contents, so the matching type already settles the
    // comparison.
    default:
      break;
  }
  if (!same) return ::testing::AssertionFailure() << "value differs from " << Text(value);
  return ::testing::AssertionSuccess();
}

// An entry's place in kCases is also its binding number, so a failure traced as "binding 3" means
// the INTEGER -1. Inserting a case shifts the numbers after it.
struct Case {
  int type;
  const char* text;  // null: the default value of the type
};

// Every value type with the numbers at the edges of its encoding.
const Case kCases[] = {
    {PMS_TYPE_INTEGER, "0"},
    {PMS_TYPE_INTEGER, "127"},
    {PMS_TYPE_INTEGER, "128"},
    {PMS_TYPE_INTEGER, "-1"},
    {PMS_TYPE_INTEGER, "-129"},
    {PMS_TYPE_INTEGER, "2147483647"},
    {PMS_TYPE_INTEGER, "-2147483648"},
    {PMS_TYPE_OCTET_STRING, ""},
    {PMS_TYPE_OCTET_STRING, "HP LaserJet-like printer, rev 2"},
    {PMS_TYPE_NULL, nullptr},
    {PMS_TYPE_OBJECT_ID, "0.0"},
    {PMS_TYPE_OBJECT_ID, "1.3.6.1.2.1.25.3.2.1.3.1"},
    {PMS_TYPE_OBJECT_ID, "2.999.1"},
    {PMS_TYPE_OBJECT_ID, "1.3.6.1.4.1.4294967295.127.128.16383.16384"},
    {PMS_TYPE_IP_ADDRESS, "0.0.0.0"},
    {PMS_TYPE_IP_ADDRESS, "192.168.1.10"},
    {PMS_TYPE_IP_ADDRESS, "255.255.255.255"},
    {PMS_TYPE_COUNTER32, "0"},
    {PMS_TYPE_COUNTER32, "128"},
    {PMS_TYPE_COUNTER32, "4294967295"},
    {PMS_TYPE_GAUGE32, "2147483648"},
    {PMS_TYPE_GAUGE32, "65535"},
    {PMS_TYPE_TIME_TICKS, "8388608"},
    {PMS_TYPE_TIME_TICKS, "123456789"},
    {PMS_TYPE_OPAQUE, "\x01\x02\x03"},  // not one of net-snmp's wrapped float types
    {PMS_TYPE_COUNTER64, "0"},
    {PMS_TYPE_COUNTER64, "4294967296"},
    {PMS_TYPE_COUNTER64, "9223372036854775808"},
    {PMS_TYPE_COUNTER64, "18446744073709551615"},
    {PMS_TYPE_NO_SUCH_OBJECT, nullptr},
    {PMS_TYPE_NO_SUCH_INSTANCE, nullptr},
    {PMS_TYPE_END_OF_MIB_VIEW, nullptr},
};

// Binary contents with a NUL and long enough for a two-byte length.
Ptr<IPmsSnmpValue> LongBinaryString() {
  Bytes bytes(300);
  // The product is cut to its low byte, so i = 37 gives 259 - 256 = 3. As 7 is odd, the first 256
  // bytes take every value once. The length 300 is 0x012C, written as 82 01 2C.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  return ByteValue(PMS_TYPE_OCTET_STRING, bytes);
}

// A Response holding one binding per case, named 1.3.6.1.4.1.99.<i>.0.
Ptr<IPmsPdu> ResponseWithEveryType(std::vector<Ptr<IPmsSnmpValue>>* expected) {
  // All four bytes of the request ID differ, so a swapped or dropped byte would show when the test
  // reads it back.
  auto pdu = Pdu(PMS_PDU_RESPONSE, 0x12345678);
  size_t i = 0;
  auto add = [&](Ptr<IPmsSnmpValue> value) {
    // The clone is taken before the value is moved into the PDU, so `expected` holds separate
    // objects. Both grow together, which ties expected[i] to the name ending in 99.<i>.0; the long
    // string comes last, as number 32.
    expected->push_back(Ptr<IPmsSnmpValue>(value->clone(nullptr)));
    std::string name = "1.3.6.1.4.1.99." + std::to_string(i++) + ".0";
    Bind(pdu.get(), name.c_str(), std::move(value));
  };
  for (const Case& c : kCases) {
    Ptr<IPmsSnmpValue> value = Value(c.type, c.text);
    EXPECT_NE(value, nullptr) << c.type;
    add(std::move(value));
  }
  add(LongBinaryString());
  return pdu;
}

}  // namespace

TEST_F(NetSnmpCrossCheckTest, OurResponseIsReadByNetSnmp) {
  std::vector<Ptr<IPmsSnmpValue>> expected;
  auto pdu = ResponseWithEveryType(&expected);
  pdu->set_error_status(0);
  auto target = Target(PMS_SNMP_V2C, "public");
  int rc = -1;
  Bytes message = Encode(pdu.get(), target.get(), &rc);
  ASSERT_EQ(rc, 0);

  NsPdu parsed = NsParse(message);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->version, SNMP_VERSION_2c);
  EXPECT_EQ(parsed->command, SNMP_MSG_RESPONSE);
  EXPECT_EQ(parsed->reqid, 0x12345678);
  EXPECT_EQ(parsed->errstat, 0);
  // Built from pointer and length, since an SNMP community is counted octets and its end is given
  // by community_len.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(parsed->community), parsed->community_len), "public");
  size_t i = 0;
  for (netsnmp_variable_list* var = parsed->variables; var != nullptr; var = var->next_variable, ++i) {
    // Stops before expected[i] would be read out of range if net-snmp found more bindings than
    // were sent.
    ASSERT_LT(i, expected.size());
    SCOPED_TRACE("binding " + std::to_string(i));
    IPmsVarBind* binding = pdu->get_varbind_list()->get(i);
    std::vector<oid> name = NsOid(binding->get_name());
    EXPECT_EQ(var->name_length, name.size());
    EXPECT_TRUE(std::equal(name.begin(), name.end(), var->name));
    EXPECT_TRUE(SameValue(var, expected[i].get()));
  }
  // The loop ends quietly when net-snmp finds too few bindings; this count catches that.
  EXPECT_EQ(i, expected.size());
}

TEST_F(NetSnmpCrossCheckTest, NetSnmpResponseIsReadByUs) {
  std::vector<Ptr<IPmsSnmpValue>> expected;
  auto model = ResponseWithEveryType(&expected);
  NsPdu ns = NsMakePdu(SNMP_MSG_RESPONSE, SNMP_VERSION_2c, "community-x", 77);
  // The model supplies just the names. The values come from the clones, so the message owes
  // nothing to our encoder.
  for (size_t i = 0; i < expected.size(); ++i)
    NsAdd(ns.get(), model->get_varbind_list()->get(i)->get_name(), expected[i].get());
  Bytes message = NsBuild(ns.get());
  ASSERT_FALSE(message.empty());

  // PDU and target start out unset, so the version, community, type and request ID checked below
  // must have come from Decode.
  auto pdu = Pdu(PMS_PDU_UNSET, 0);
  auto target = Target(-1, nullptr);
  ASSERT_EQ(Decode(message, pdu.get(), target.get()), 0);
  EXPECT_EQ(target->get_version(), PMS_SNMP_V2C);
  EXPECT_STREQ(target->get_community(), "community-x");
  EXPECT_EQ(pdu->get_type(), PMS_PDU_RESPONSE);
  EXPECT_EQ(pdu->get_request_id(), 77);
  // Asserted, not merely expected, because the loop calls get(i) for each expected value.
  ASSERT_EQ(pdu->get_varbind_list()->count(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("binding " + std::to_string(i));
    IPmsVarBind* binding = pdu->get_varbind_list()->get(i);
    EXPECT_TRUE(binding->get_name()->equals(model->get_varbind_list()->get(i)->get_name()));
    EXPECT_TRUE(binding->get_value()->equals(expected[i].get())) << Text(binding->get_value());
    EXPECT_EQ(binding->get_status(), 0);
  }
  // And our encoding of what we read is byte for byte net-snmp's.
  target->set_max_message_size(1400);
  int rc = -1;
  // Equal bytes say more than equal values: both encoders chose the same integer sizes and length
  // forms. Hex text makes a mismatch readable in the test output.
  EXPECT_EQ(ToHex(Encode(pdu.get(), target.get(), &rc)), ToHex(message));
}

TEST_F(NetSnmpCrossCheckTest, RequestHeadersMatchInBothDirections) {
  // One row drives both libraries. For GETBULK the two error fields carry other numbers in the
  // same places, on our side as well as in net-snmp's errstat and errindex.
  struct Header {
    int ourType;
    int nsCommand;
    long version;
    int32_t requestId;
    int32_t errorStatus;
    int32_t errorIndex;
  };
  // The request IDs cover the INTEGER contents of one to four bytes: 1 takes one, 300 two, 65536
  // three and 2147483647 four. The negative -5 takes one byte, FB.
  const Header headers[] = {
      {PMS_PDU_GET, SNMP_MSG_GET, SNMP_VERSION_1, 1, 0, 0},
      {PMS_PDU_GET_NEXT, SNMP_MSG_GETNEXT, SNMP_VERSION_1, 2147483647, 0, 0},
      {PMS_PDU_SET, SNMP_MSG_SET, SNMP_VERSION_2c, -5, 0, 0},
      {PMS_PDU_GET_BULK, SNMP_MSG_GETBULK, SNMP_VERSION_2c, 300, 1, 25},  // non-repeaters, max-repetitions
      {PMS_PDU_RESPONSE, SNMP_MSG_RESPONSE, SNMP_VERSION_1, 65536, 2, 1},
      {PMS_PDU_RESPONSE, SNMP_MSG_RESPONSE, SNMP_VERSION_2c, 9, 18, 3},
  };
  for (const Header& h : headers) {
    SCOPED_TRACE("command " + std::to_string(h.nsCommand) + " version " + std::to_string(h.version));
    auto pdu = Pdu(h.ourType, h.requestId);
    pdu->set_error_status(h.errorStatus);
    pdu->set_error_index(h.errorIndex);
    // A null value goes out as NULL, as the comparison with snmp_add_null_var below requires.
    // Three bindings are needed so that error index 3 in the last row names a real one.
    Bind(pdu.get(), "1.3.6.1.2.1.1.5.0", nullptr);
    Bind(pdu.get(), "1.3.6.1.2.1.43.11.1.1.9.1.1", nullptr);
    Bind(pdu.get(), "1.3.6.1.2.1.25.3.2.1.5.1", nullptr);
    // The version number is handed to both libraries unchanged, so our constants must equal
    // net-snmp's.
    auto target = Target(static_cast<int32_t>(h.version), "private");
    int rc = -1;
    Bytes ours = Encode(pdu.get(), target.get(), &rc);
    ASSERT_EQ(rc, 0);
    NsPdu parsed = NsParse(ours);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->command, h.nsCommand);
    EXPECT_EQ(parsed->version, h.version);
    EXPECT_EQ(parsed->reqid, h.requestId);
    EXPECT_EQ(parsed->errstat, h.errorStatus);
    EXPECT_EQ(parsed->errindex, h.errorIndex);

    NsPdu ns = NsMakePdu(h.nsCommand, h.version, "private", h.requestId);
    ns->errstat = h.errorStatus;
    ns->errindex = h.errorIndex;
    // The names are read back from our PDU in order, so the two messages can differ only by what
    // the encoders do.
    for (size_t i = 0; i < pdu->get_varbind_list()->count(); ++i) {
      std::vector<oid> name = NsOid(pdu->get_varbind_list()->get(i)->get_name());
      snmp_add_null_var(ns.get(), name.data(), name.size());
    }
    Bytes theirs = NsBuild(ns.get());
    EXPECT_EQ(ToHex(theirs), ToHex(ours));
    auto decoded = Pdu(PMS_PDU_UNSET, 0);
    auto decodedTarget = Target(-1, nullptr);
    ASSERT_EQ(Decode(theirs, decoded.get(), decodedTarget.get()), 0);
    // A decoded PDU carries per-binding statuses; so must the model.
    if (h.errorStatus != 0) pdu->get_varbind_list()->set_statuses_from_error(h.errorStatus, h.errorIndex);
    EXPECT_TRUE(decoded->equals(pdu.get()));
    // The version is checked apart from the PDU comparison because it is held by the target.
    EXPECT_EQ(decodedTarget->get_version(), h.version);
  }
}

// A version 1 trap has its own header, with enterprise, trap numbers and time but no request ID or
// error fields. The request IDs of 0 passed here therefore play no part.
TEST_F(NetSnmpCrossCheckTest, VersionOneTrapsMatchInBothDirections) {
  // Ours: an enterprise-specific trap E.0.17 with a time stamp and one binding.
  auto pdu = Pdu(PMS_PDU_TRAP, 0);
  // The trap name is split for version 1: 1.3.6.1.4.1.99.2.0.17 becomes enterprise
  // 1.3.6.1.4.1.99.2, generic trap 6 (enterprise-specific) and specific trap 17. The 0 in between
  // is dropped.
  pdu->set_trap_oid(Oid("1.3.6.1.4.1.99.2.0.17").release());
  pdu->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "4711").release());
  Bind(pdu.get(), "1.3.6.1.2.1.1.5.0", Value(PMS_TYPE_OCTET_STRING, "printer"));
  auto target = Target(PMS_SNMP_V1, "public");
  int rc = -1;
  Bytes ours = Encode(pdu.get(), target.get(), &rc);
  ASSERT_EQ(rc, 0);
  NsPdu parsed = NsParse(ours);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->command, SNMP_MSG_TRAP);
  const oid enterprise[] = {1, 3, 6, 1, 4, 1, 99, 2};
  // The length is asserted first because the comparison after it reads eight elements of the
  // parsed enterprise.
  ASSERT_EQ(parsed->enterprise_length, 8u);
  EXPECT_TRUE(std::equal(enterprise, enterprise + 8, parsed->enterprise));
  EXPECT_EQ(parsed->trap_type, 6);
  EXPECT_EQ(parsed->specific_type, 17);
  EXPECT_EQ(parsed->time, 4711u);

  // net-snmp's: a generic coldStart (0) trap.
  NsPdu ns = NsMakePdu(SNMP_MSG_TRAP, SNMP_VERSION_1, "public", 0);
  // The version 1 header has an enterprise field even for a generic trap, so one is filled in.
  const oid theirEnterprise[] = {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10};
  // Duplicated on the heap because the PDU frees its enterprise; the local array must not be hung
  // on it.
  ns->enterprise = snmp_duplicate_objid(theirEnterprise, 10);
  ns->enterprise_length = 10;
  ns->trap_type = SNMP_TRAP_COLDSTART;
  ns->specific_type = 0;
  ns->time = 99;
  const u_char agent[4] = {127, 0, 0, 1};
  std::memcpy(ns->agent_addr, agent, 4);
  Bytes theirs = NsBuild(ns.get());
  ASSERT_FALSE(theirs.empty());
  auto decoded = Pdu(PMS_PDU_UNSET, 0);
  auto decodedTarget = Target(-1, nullptr);
  ASSERT_EQ(Decode(theirs, decoded.get(), decodedTarget.get()), 0);
  EXPECT_EQ(decoded->get_type(), PMS_PDU_TRAP);
  EXPECT_EQ(Text(decoded->get_trap_oid()), "1.3.6.1.6.3.1.1.5.0.1");
  EXPECT_EQ(decoded->get_timestamp()->get_uint32(nullptr), 99u);
}
