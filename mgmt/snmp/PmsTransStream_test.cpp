/*
 * Checks the SNMP codec in both directions: PDUs built in memory are encoded and compared with
 * hand-written BER, and hand-written messages are decoded and checked through the resulting
 * objects, result codes and log lines. On the decoding side, one binding is put together as hex
 * text, wrapped into a whole Response and decoded into fresh objects, so a case needs to spell out
 * only the bytes it is about. On the encoding side, a value travels inside a Response and its
 * bytes are cut from the end of the message. No test creates an encoder or decoder itself: the
 * family currently selected in the process-wide registry does the work, so that selection is state
 * shared between tests.
 */
#include "mgmt/snmp/PmsTransStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/snmp/PmsCodecRegistry.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

// A selection in the registry outlives the test that made it. Selecting the family again while it
// is already current returns 0, so the step after each test needs no check of what the test did.
class TransStreamTest : public ottest::MachineRootTest {
 protected:
  // A test that unselects the family must not leave the process without one.
  void TearDown() override { pms_get_codec_registry()->select("TransStream"); }
};

// The message of a version-0 GetRequest, empty community, request id 1,
// one binding 1.3.6.1.2.1.1.2.0 = NULL.
const char kGetRequest[] =
    "30 20 02 01 00 04 00 A0 19 02 01 01 02 01 00 02 01 00 30 0E 30 0C 06 08 2B 06 01 02 01 01 02 00 05 00";

// Encodes a Response carrying one binding and answers the value's bytes,
// which are always the last of the message.
Bytes EncodeValue(Ptr<IPmsSnmpValue> value, int* rc = nullptr) {
  auto pdu = Pdu(PMS_PDU_RESPONSE, 7);
  Bind(pdu.get(), "1.3.6.1.2.1.1.3.0", std::move(value));
  // SNMPv2c, because Counter64 and the exception values with tags 80 to 82 belong to version 2 of
  // the protocol.
  auto target = Target(PMS_SNMP_V2C, "public");
  int result = 0;
  Bytes message = Encode(pdu.get(), target.get(), &result);
  if (rc != nullptr) *rc = result;
  if (result != 0) return Bytes();
  // The value follows the name 06 08 2B 06 01 02 01 01 03 00.
  const Bytes name = Hex("06 08 2B 06 01 02 01 01 03 00");
  auto it = std::search(message.begin(), message.end(), name.begin(), name.end());
  return Bytes(it + static_cast<std::ptrdiff_t>(name.size()), message.end());
}

// A Response in SNMPv2c with the given bindings (already encoded).
Bytes ResponseMessage(const std::string& bindings, const std::string& errorStatus = "00",
                      const std::string& errorIndex = "00") {
  // The lengths are written as single bytes, which BER reads as short lengths only up to 127.
  // Around the list come 24 bytes of content: 11 for version and community, 2 for the PDU header,
  // 9 for the three integers and 2 for the list header. The bindings may therefore take at most
  // 103 bytes. The request id is fixed at 5.
  Bytes list = Hex(bindings);
  Bytes pdu = Hex("02 01 05 02 01 " + errorStatus + " 02 01 " + errorIndex);
  pdu.push_back(0x30);
  pdu.push_back(static_cast<uint8_t>(list.size()));
  pdu.insert(pdu.end(), list.begin(), list.end());
  Bytes message = Hex("02 01 01 04 06 70 75 62 6C 69 63");
  message.push_back(0xA2);
  message.push_back(static_cast<uint8_t>(pdu.size()));
  message.insert(message.end(), pdu.begin(), pdu.end());
  Bytes whole{0x30, static_cast<uint8_t>(message.size())};
  whole.insert(whole.end(), message.begin(), message.end());
  return whole;
}

// One binding of name 1.3.6.1.2.1.1.1.0 with the encoded value.
std::string Binding(const std::string& value) {
  // The result is hex text rather than bytes, so that several bindings can be joined with a space
  // and handed to ResponseMessage. The value 02 01 2A gives 10 + 3 = 13 content bytes and so
  // starts with 30 0D. The value's own length is not checked, which lets a case pass a malformed
  // one.
  Bytes encoded = Hex(value);
  Bytes binding = Hex("06 08 2B 06 01 02 01 01 01 00");
  binding.insert(binding.end(), encoded.begin(), encoded.end());
  Bytes whole{0x30, static_cast<uint8_t>(binding.size())};
  whole.insert(whole.end(), binding.begin(), binding.end());
  return ToHex(whole);
}

// Decodes into a PDU without a type and a target without version or community, so whatever is
// found there afterwards came from the message. The PDU is handed out even when decoding fails;
// callers look at the result code first.
int DecodeFresh(const Bytes& message, Ptr<IPmsPdu>* out = nullptr) {
  auto pdu = Pdu(PMS_PDU_UNSET, 0);
  auto target = Target(-1, nullptr);
  int rc = Decode(message, pdu.get(), target.get());
  if (out != nullptr) *out = std::move(pdu);
  return rc;
}

}  // namespace

TEST_F(TransStreamTest, GetRequestEncodesToTheKnownBytes) {
  auto pdu = Pdu(PMS_PDU_GET, 1);
  // A binding without a value is encoded as NULL, 05 00, and a null community on the next line as
  // an empty OCTET STRING, 04 00.
  Bind(pdu.get(), "1.3.6.1.2.1.1.2.0", nullptr);
  auto target = Target(PMS_SNMP_V1, nullptr, 484);
  int rc = -1;
  Bytes message = Encode(pdu.get(), target.get(), &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ToHex(message), ToHex(Hex(kGetRequest)));
  EXPECT_EQ(message.size(), 34u);
}

// Integers are two's complement without spare leading bytes. 128 needs 00 80 because 80 alone
// means -128, and -129 needs FF 7F because 7F alone is positive. The unsigned types keep the same
// sign rule, so a Gauge32 of 4294967295 takes five bytes and the largest Counter64 nine. An OID
// packs its first two numbers into one as 40 * first + second: 2.100 becomes 180, which in groups
// of seven bits is 81 34.
TEST_F(TransStreamTest, ValuesEncodeInTheirShortestForms) {
  struct Case {
    int type;
    const char* text;
    const char* bytes;
  };
  const Case cases[] = {
      {PMS_TYPE_INTEGER, "0", "02 01 00"},
      {PMS_TYPE_INTEGER, "127", "02 01 7F"},
      {PMS_TYPE_INTEGER, "128", "02 02 00 80"},
      {PMS_TYPE_INTEGER, "-1", "02 01 FF"},
      {PMS_TYPE_INTEGER, "-128", "02 01 80"},
      {PMS_TYPE_INTEGER, "-129", "02 02 FF 7F"},
      {PMS_TYPE_INTEGER, "2147483647", "02 04 7F FF FF FF"},
      {PMS_TYPE_INTEGER, "-2147483648", "02 04 80 00 00 00"},
      {PMS_TYPE_GAUGE32, "4294967295", "42 05 00 FF FF FF FF"},
      {PMS_TYPE_GAUGE32, "128", "42 02 00 80"},
      {PMS_TYPE_COUNTER32, "0", "41 01 00"},
      {PMS_TYPE_TIME_TICKS, "8388608", "43 04 00 80 00 00"},
      {PMS_TYPE_COUNTER64, "4294967296", "46 05 01 00 00 00 00"},
      {PMS_TYPE_COUNTER64, "0", "46 01 00"},
      {PMS_TYPE_COUNTER64, "18446744073709551615", "46 09 00 FF FF FF FF FF FF FF FF"},
      {PMS_TYPE_COUNTER64, "9223372036854775807", "46 08 7F FF FF FF FF FF FF FF"},
      {PMS_TYPE_OCTET_STRING, "abc", "04 03 61 62 63"},
      {PMS_TYPE_OCTET_STRING, "", "04 00"},
      {PMS_TYPE_OPAQUE, "xy", "44 02 78 79"},
      {PMS_TYPE_IP_ADDRESS, "10.0.0.1", "40 04 0A 00 00 01"},
      {PMS_TYPE_IPV6_ADDRESS, "fe80:0:0:0:0:0:0:1", "48 10 FE 80 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {PMS_TYPE_NULL, nullptr, "05 00"},
      {PMS_TYPE_OBJECT_ID, "", "06 00"},
      {PMS_TYPE_OBJECT_ID, "1.3.6.1.4.1.4294967295", "06 0A 2B 06 01 04 01 8F FF FF FF 7F"},
      {PMS_TYPE_OBJECT_ID, "2.100.3", "06 03 81 34 03"},
      {PMS_TYPE_NO_SUCH_OBJECT, nullptr, "80 00"},
      {PMS_TYPE_NO_SUCH_INSTANCE, nullptr, "81 00"},
      {PMS_TYPE_END_OF_MIB_VIEW, nullptr, "82 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + " " + (c.text ? c.text : ""));
    int rc = -1;
    Bytes encoded = EncodeValue(Value(c.type, c.text), &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(ToHex(encoded), ToHex(Hex(c.bytes)));
  }
}

// A length above 127 is written as 80 plus the number of length bytes, followed by those bytes.
// 200 gives 81 C8 and a value of 3 + 200 bytes; 256 no longer fits one byte and gives 82 01 00, so
// 4 + 256 bytes.
TEST_F(TransStreamTest, LongLengthsUseTheLongForm) {
  Bytes data(200, 0x41);
  Bytes encoded = EncodeValue(ByteValue(PMS_TYPE_OCTET_STRING, data));
  ASSERT_EQ(encoded.size(), 203u);
  EXPECT_EQ(ToHex(Bytes(encoded.begin(), encoded.begin() + 3)), "04 81 C8");
  data.assign(256, 0x42);
  encoded = EncodeValue(ByteValue(PMS_TYPE_OCTET_STRING, data));
  ASSERT_EQ(encoded.size(), 260u);
  EXPECT_EQ(ToHex(Bytes(encoded.begin(), encoded.begin() + 4)), "04 82 01 00");
}

// The first byte of an encoded OID combines two numbers, so an OID of exactly one has no encoding.
// An empty OID is a different case and is accepted as 06 00.
TEST_F(TransStreamTest, IdentifierOfOneSubidentifierIsRefused) {
  ScopedLogCapture log("snmp");
  auto pdu = Pdu(PMS_PDU_GET, 1);
  Bind(pdu.get(), "1.3.6.1.2.1.1.2.0", Value(PMS_TYPE_OBJECT_ID, "1"));
  auto target = Target(PMS_SNMP_V1, "public");
  int rc = 0;
  Encode(pdu.get(), target.get(), &rc);
  EXPECT_EQ(rc, -2);
  EXPECT_TRUE(log.sink.Contains("encode error:oid size is 1."));
}

TEST_F(TransStreamTest, TooBigMessageReportsTheBindingsThatFitted) {
  auto pdu = Pdu(PMS_PDU_SET, 3);
  for (int i = 0; i < 10; ++i) {
    std::string name = "1.3.6.1.4.1.99." + std::to_string(i);
    Bind(pdu.get(), name.c_str(), ByteValue(PMS_TYPE_OCTET_STRING, Bytes(80, static_cast<uint8_t>(i))));
  }
  auto big = Target(PMS_SNMP_V1, "public", 2000);
  int rc = -1;
  Bytes whole = Encode(pdu.get(), big.get(), &rc);
  ASSERT_EQ(rc, 0);
  ASSERT_GT(whole.size(), 900u);

  auto small = Target(PMS_SNMP_V1, "public", 484);
  // The count covers bindings already written, not bindings that would make a complete message.
  // Five take 465 bytes, but the headers, the three integers, the version and the community bring
  // the message to 497, over the limit of 484. A caller that splits a request must therefore send
  // fewer than this count; four bindings come to 404 bytes.
  size_t done = 99;
  Encode(pdu.get(), small.get(), &rc, &done);
  EXPECT_EQ(rc, PMS_ENCODE_TOO_BIG);
  // Each binding takes 2 + 9 + 82 = 93 bytes: five of them fit in 484 bytes,
  // a sixth does not.
  EXPECT_EQ(done, 5u);
  // The last four bindings on their own do fit.
  auto rest = Pdu(PMS_PDU_SET, 3);
  // Starts at index 6 and takes four of the ten bindings, the end of the list, because the encoder
  // counts its finished bindings from there.
  Ptr<IPmsVarBindList> tail(pdu->get_varbind_list()->clone_range(6, 4, nullptr));
  rest->set_varbind_list(tail.release());
  Encode(rest.get(), small.get(), &rc);
  EXPECT_EQ(rc, 0);
}

// A version 1 trap has no trap OID, so the OID is split into fields. The last number of a standard
// trap is one more than its generic number: 1.3.6.1.6.3.1.1.5.0.3 gives enterprise
// 1.3.6.1.6.3.1.1.5, generic 3 - 1 = 2 and specific 0. Decoding has to add the one and put the 0
// back before the last number to arrive at an equal PDU.
TEST_F(TransStreamTest, GenericTrapMapsOntoVersionOneFieldsAndBack) {
  auto pdu = Pdu(PMS_PDU_TRAP, 0);
  ASSERT_EQ(pdu->set_trap_oid(Oid("1.3.6.1.6.3.1.1.5.0.3").release()), 0);
  auto ticks = Value(PMS_TYPE_TIME_TICKS, "1234");
  ASSERT_EQ(pdu->set_timestamp(ticks.release()), 0);
  Bind(pdu.get(), "1.3.6.1.2.1.2.2.1.1.1", Value(PMS_TYPE_INTEGER, "1"));
  auto target = Target(PMS_SNMP_V1, "public");
  int rc = -1;
  Bytes message = Encode(pdu.get(), target.get(), &rc);
  ASSERT_EQ(rc, 0);
  // enterprise snmpTraps, agent 0.0.0.0, generic 2 (linkDown), specific 0, time 1234
  const Bytes fields = Hex("06 08 2B 06 01 06 03 01 01 05 40 04 00 00 00 00 02 01 02 02 01 00 43 02 04 D2");
  auto it = std::search(message.begin(), message.end(), fields.begin(), fields.end());
  EXPECT_NE(it, message.end()) << ToHex(message);

  Ptr<IPmsPdu> decoded;
  ASSERT_EQ(DecodeFresh(message, &decoded), 0);
  EXPECT_EQ(decoded->get_type(), PMS_PDU_TRAP);
  ASSERT_NE(decoded->get_trap_oid(), nullptr);
  EXPECT_EQ(Text(decoded->get_trap_oid()), "1.3.6.1.6.3.1.1.5.0.3");
  EXPECT_EQ(decoded->get_timestamp()->get_uint32(nullptr), 1234u);
  EXPECT_TRUE(decoded->equals(pdu.get()));
}

// Outside the standard traps the generic number is 6 and the last number of the OID goes into the
// specific field. 1.3.6.1.4.1.99.0.17 becomes enterprise 1.3.6.1.4.1.99 with specific 17, hex 11,
// and the 0 between them is not sent but restored by the decoder.
TEST_F(TransStreamTest, EnterpriseTrapKeepsItsEnterpriseAndSpecificNumber) {
  auto pdu = Pdu(PMS_PDU_TRAP, 0);
  pdu->set_trap_oid(Oid("1.3.6.1.4.1.99.0.17").release());
  pdu->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "5").release());
  auto target = Target(PMS_SNMP_V1, "public");
  int rc = -1;
  Bytes message = Encode(pdu.get(), target.get(), &rc);
  ASSERT_EQ(rc, 0);
  const Bytes fields = Hex("06 06 2B 06 01 04 01 63 40 04 00 00 00 00 02 01 06 02 01 11");
  EXPECT_NE(std::search(message.begin(), message.end(), fields.begin(), fields.end()), message.end()) << ToHex(message);
  Ptr<IPmsPdu> decoded;
  ASSERT_EQ(DecodeFresh(message, &decoded), 0);
  EXPECT_EQ(Text(decoded->get_trap_oid()), "1.3.6.1.4.1.99.0.17");
}

// The 0 before the last number is required because the version 1 fields have no place for any
// other number there; dropping a 1 would make the decoder return a different OID. A trap with a
// bad or absent field gives -2, while a form the encoder does not write gives -5.
TEST_F(TransStreamTest, TrapsThatCannotBeWrittenAreRefused) {
  auto target = Target(PMS_SNMP_V1, "public");
  struct Case {
    const char* trapOid;
    bool timestamp;
    int version;
    int expected;
  };
  const Case cases[] = {
      {"1.3.6.1.4.1.99.1.17", true, PMS_SNMP_V1, -2},  // second-to-last not 0
      {nullptr, true, PMS_SNMP_V1, -2},                // no trap OID
      {"1.3.6.1.4.1.99.0.1", false, PMS_SNMP_V1, -2},  // no time stamp
      {"1.3.6.1.4.1.99.0.1", true, PMS_SNMP_V2C, -5},  // SNMPv2-Trap: not written
  };
  for (const Case& c : cases) {
    auto pdu = Pdu(PMS_PDU_TRAP, 0);
    if (c.trapOid != nullptr) pdu->set_trap_oid(Oid(c.trapOid).release());
    if (c.timestamp) pdu->set_timestamp(Value(PMS_TYPE_TIME_TICKS, "1").release());
    // One target serves the whole loop, so the version is set again for every case.
    target->set_version(c.version);
    int rc = 0;
    Encode(pdu.get(), target.get(), &rc);
    EXPECT_EQ(rc, c.expected) << (c.trapOid ? c.trapOid : "(none)");
  }
}

// Two kinds of refusal are kept apart: -5 for a target or value the codec has no encoding for, and
// -2 for an argument that is missing altogether.
TEST_F(TransStreamTest, UnsupportedTargetsAndValuesAreRefused) {
  auto pdu = Pdu(PMS_PDU_GET, 1);
  Bind(pdu.get(), "1.3.6.1.2.1.1.2.0", nullptr);
  Ptr<IPmsUsmTarget> usm(pms_create_usm_target(nullptr));
  usm->set_max_message_size(1400);
  int rc = 0;
  Encode(pdu.get(), usm.get(), &rc);
  EXPECT_EQ(rc, -5);

  for (int type : {PMS_TYPE_UDP_ADDRESS, PMS_TYPE_IPX_ADDRESS}) {
    auto withAddress = Pdu(PMS_PDU_SET, 1);
    Bind(withAddress.get(), "1.3.6.1.2.1.1.2.0", Value(type));
    auto target = Target(PMS_SNMP_V2C, "private");
    Encode(withAddress.get(), target.get(), &rc);
    EXPECT_EQ(rc, -5);
  }

  // The PDU, the target and the buffer are left out in turn, with the other two present, so each
  // -2 belongs to one argument.
  CPmcByteBuffer buffer;
  EXPECT_EQ(pms_get_codec_registry()->encode(pdu.get(), nullptr, &buffer, nullptr), -2);
  auto target = Target(PMS_SNMP_V1, "x");
  EXPECT_EQ(pms_get_codec_registry()->encode(nullptr, target.get(), &buffer, nullptr), -2);
  EXPECT_EQ(pms_get_codec_registry()->encode(pdu.get(), target.get(), nullptr, nullptr), -2);
}

TEST_F(TransStreamTest, DecodesTheGetRequestBackIntoPduAndTarget) {
  auto pdu = Pdu(PMS_PDU_UNSET, 0);
  // The target starts with an unknown version and a community of its own. Both must be replaced,
  // the community even by an empty one, or a reused target would keep the text of an earlier
  // message.
  auto target = Target(-1, "old");
  ASSERT_EQ(Decode(Hex(kGetRequest), pdu.get(), target.get()), 0);
  EXPECT_EQ(target->get_version(), PMS_SNMP_V1);
  EXPECT_STREQ(target->get_community(), "");
  EXPECT_EQ(pdu->get_type(), PMS_PDU_GET);
  EXPECT_EQ(pdu->get_request_id(), 1);
  ASSERT_EQ(pdu->get_varbind_list()->count(), 1u);
  IPmsVarBind* binding = pdu->get_varbind_list()->get(0);
  EXPECT_EQ(Text(binding->get_name()), "1.3.6.1.2.1.1.2.0");
  EXPECT_EQ(binding->get_value()->get_type(), PMS_TYPE_NULL);
}

// The last argument is the kind of target the decoder may create for a packet that has none: -1
// forbids it, 1 is not supported and 0 makes a community target. The same buffer serves all three
// calls, so a refused call must leave it readable from the start.
TEST_F(TransStreamTest, DecoderMakesTheTargetOnlyWhenAllowed) {
  ScopedLogCapture log("snmp");
  CPmcByteBuffer buffer;
  Bytes message = Hex(kGetRequest);
  buffer.attach(message.data(), message.size(), CPmcByteBuffer::kModeBorrowed);
  Ptr<IPmsSnmpPacket> packet(pms_create_packet(nullptr));
  EXPECT_EQ(pms_get_codec_registry()->decode_packet(&buffer, packet.get(), -1), -2);
  EXPECT_TRUE(log.sink.Contains("decode error: unknown translate type."));
  EXPECT_EQ(pms_get_codec_registry()->decode_packet(&buffer, packet.get(), 1), -2);
  ASSERT_EQ(pms_get_codec_registry()->decode_packet(&buffer, packet.get(), 0), 0);
  ASSERT_NE(packet->get_target(), nullptr);
  EXPECT_EQ(packet->get_target()->get_kind(), PMS_TARGET_COMMUNITY);
  EXPECT_EQ(packet->get_pdu()->get_type(), PMS_PDU_GET);
}

TEST_F(TransStreamTest, ResponseIsDecodedIntoTheRequestPdu) {
  // A request of three bindings answered with two: the third goes.
  auto request = Pdu(PMS_PDU_GET, 5);
  Bind(request.get(), "1.3.6.1.2.1.1.1.0", nullptr);
  Bind(request.get(), "1.3.6.1.2.1.1.2.0", nullptr);
  Bind(request.get(), "1.3.6.1.2.1.1.3.0", nullptr);
  // Kept to show that decoding fills the existing binding in place. Code that took a pointer to a
  // binding before the answer arrived can still use it if the answer has a binding at that
  // position.
  IPmsVarBind* first = request->get_varbind_list()->get(0);
  const Bytes answer = ResponseMessage(Binding("04 03 61 62 63") + " " + Binding("02 01 2A"));
  auto target = Target(PMS_SNMP_V2C, "public");
  ASSERT_EQ(Decode(answer, request.get(), target.get()), 0);
  EXPECT_EQ(request->get_type(), PMS_PDU_RESPONSE);
  ASSERT_EQ(request->get_varbind_list()->count(), 2u);
  EXPECT_EQ(request->get_varbind_list()->get(0), first);  // the same binding object
  EXPECT_EQ(Text(first->get_value()), "abc");
  EXPECT_EQ(request->get_varbind_list()->get(1)->get_value()->get_int32(nullptr), 42);

  // A request of one binding answered with two: a second is appended.
  auto single = Pdu(PMS_PDU_GET, 5);
  Bind(single.get(), "1.3.6.1.2.1.1.1.0", nullptr);
  ASSERT_EQ(Decode(answer, single.get(), target.get()), 0);
  ASSERT_EQ(single->get_varbind_list()->count(), 2u);
  EXPECT_EQ(Text(single->get_varbind_list()->get(1)->get_name()), "1.3.6.1.2.1.1.1.0");
}

TEST_F(TransStreamTest, ErrorStatusMarksTheFailingBinding) {
  // Three bindings, so that the failing one can be told from several others. The error index in
  // the message counts from 1 while the list counts from 0: index 1 puts status 2 on get(0), and
  // the others are marked as not failing. With error status 0 every binding gets status 0.
  const std::string two = Binding("05 00") + " " + Binding("05 00") + " " + Binding("05 00");
  Ptr<IPmsPdu> pdu;
  ASSERT_EQ(DecodeFresh(ResponseMessage(two, "02", "01"), &pdu), 0);
  IPmsVarBindList* list = pdu->get_varbind_list();
  EXPECT_EQ(list->get(0)->get_status(), 2);
  EXPECT_EQ(list->get(1)->get_status(), PMS_VARBIND_STATUS_NOT_FAILING);
  EXPECT_EQ(list->get(2)->get_status(), PMS_VARBIND_STATUS_NOT_FAILING);
  ASSERT_EQ(DecodeFresh(ResponseMessage(two), &pdu), 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(pdu->get_varbind_list()->get(i)->get_status(), 0);
}

// The outer length decides where the message ends. 30 20 announces 2 + 32 = 34 bytes: of 37
// received, the last three are dropped with an Info line and decoding succeeds, whereas 33 are too
// few and nothing can make up for the absent byte.
TEST_F(TransStreamTest, TrailingBytesAreCutAndAShortDatagramFails) {
  ScopedLogCapture log("snmp");
  Bytes message = Hex(kGetRequest);
  Bytes longer = message;
  longer.insert(longer.end(), {0xDE, 0xAD, 0xBE});
  EXPECT_EQ(DecodeFresh(longer), 0);
  EXPECT_TRUE(log.sink.Contains("received packet is redundancy. be cut down."));
  EXPECT_TRUE(log.sink.Contains("Info , "));
  Bytes shorter(message.begin(), message.end() - 1);
  EXPECT_EQ(DecodeFresh(shorter), PMS_DECODE_ERROR);
  EXPECT_TRUE(log.sink.Contains("decode error: lack of received packet. can't go on decoding any more."));
}

TEST_F(TransStreamTest, MalformedMessagesAreDecodeErrors) {
  struct Case {
    const char* what;
    Bytes message;
    const char* logged;  // null: no message of its own
  };
  const std::string ok = Binding("02 01 2A");
  // The indexes count from the first byte of the message: 4 is the version number, 7 the PDU tag,
  // 8 the PDU length and 19 the length of the binding list. The PDU length drops from 25 to 24 and
  // the list length from 14 to 13, each one less than the contents that follow.
  Bytes version2 = Hex(kGetRequest);
  version2[4] = 2;
  Bytes unknownPdu = Hex(kGetRequest);
  unknownPdu[7] = 0xA9;
  Bytes pduLength = Hex(kGetRequest);
  pduLength[8] = 0x18;
  Bytes listLength = Hex(kGetRequest);
  listLength[19] = 0x0D;
  // Most cases are wrong in a single place. Error status hex 13 is 19, one above the highest
  // known. In 2B 86 the last byte has its top bit set, which promises another byte that is not
  // there. The binding with 0B claims 11 bytes but holds 12. Tag 48 is refused here although the
  // encoder writes it for IPv6 addresses, so such a value does not survive a round trip.
  const Case cases[] = {
      {"version 2", version2, "decode error: unsupported snmp version."},
      {"unknown PDU tag", unknownPdu, "decode error: unknown pdu type."},
      {"PDU length", pduLength, "decode error: pdu length is wrong."},
      {"list length", listLength, "decode error: length of var bind list is wrong."},
      {"error status 19", ResponseMessage(ok, "13"), "decode error: error_status's value is wrong."},
      {"IPv6 tag", ResponseMessage(Binding("48 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01")),
       "decode error: unknown asn type."},
      {"NULL with contents", ResponseMessage(Binding("05 01 00")), nullptr},
      {"exception with contents", ResponseMessage(Binding("80 01 00")), nullptr},
      {"IpAddress of 5 bytes", ResponseMessage(Binding("40 05 01 02 03 04 05")), nullptr},
      {"not a sequence", Hex("31 03 02 01 00"), nullptr},
      {"indefinite length", Hex("30 80 02 01 00 00 00"), nullptr},
      {"empty", Bytes(), nullptr},
      {"OID cut inside a sub-identifier", ResponseMessage("30 06 06 02 2B 86 05 00"),
       "decode error. oid format is wrong."},
      {"binding length", ResponseMessage("30 0B 06 08 2B 06 01 02 01 01 01 00 05 00"),
       "decode error: length of var bind is wrong."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for each case, so that a message logged by an earlier case cannot satisfy this
    // one.
    ScopedLogCapture log("snmp");
    EXPECT_EQ(DecodeFresh(c.message), PMS_DECODE_ERROR);
    if (c.logged != nullptr) {
      EXPECT_TRUE(log.sink.Contains(c.logged));
      EXPECT_TRUE(log.sink.Contains("Error, "));
    }
  }
}

// Lengths, integers and sub-identifiers that do not fit 32 bits are refused
// rather than cut.
TEST_F(TransStreamTest, OversizedFieldsAreRefused) {
  struct Case {
    const char* what;
    Bytes message;
    int expected;
  };
  // The cases sit on both sides of each limit. A signed INTEGER may have four bytes. The unsigned
  // types may have one byte more, but only if it is a leading 00 that keeps the value positive.
  // Sub-identifier 8F FF FF FF 7F is 2^32 - 1, and 90 80 80 80 00 is one more, which would wrap to
  // 0. A length field may have up to four bytes even when fewer would do, as in 84 00 00 00 12 for
  // 18; five are refused although the number is the same.
  const Case cases[] = {
      {"INTEGER of 5 bytes", ResponseMessage(Binding("02 05 00 FF FF FF FF")), PMS_DECODE_ERROR},
      {"INTEGER of 4 bytes", ResponseMessage(Binding("02 04 FF FF FF FE")), 0},
      {"Gauge32 of 5 bytes with 00", ResponseMessage(Binding("42 05 00 FF FF FF FF")), 0},
      {"Gauge32 of 5 bytes without 00", ResponseMessage(Binding("42 05 01 FF FF FF FF")), PMS_DECODE_ERROR},
      {"Counter32 of 6 bytes", ResponseMessage(Binding("41 06 00 00 FF FF FF FF")), PMS_DECODE_ERROR},
      {"Counter64 of 9 bytes with 00", ResponseMessage(Binding("46 09 00 FF FF FF FF FF FF FF FF")), 0},
      {"Counter64 of 9 bytes", ResponseMessage(Binding("46 09 01 FF FF FF FF FF FF FF FF")), PMS_DECODE_ERROR},
      {"Counter64 of 10 bytes", ResponseMessage(Binding("46 0A 00 00 FF FF FF FF FF FF FF FF")), PMS_DECODE_ERROR},
      {"sub-identifier 2^32 - 1", ResponseMessage("30 0A 06 06 2B 8F FF FF FF 7F 05 00"), 0},
      {"sub-identifier 2^32", ResponseMessage("30 0A 06 06 2B 90 80 80 80 00 05 00"), PMS_DECODE_ERROR},
      {"request id of 5 bytes",
       Hex("30 1C 02 01 01 04 00 A2 15 02 05 00 00 00 00 01 02 01 00 02 01 00 30 06 30 04 06 00 05 00"),
       PMS_DECODE_ERROR},
      {"length field of 5 bytes", Hex("30 85 00 00 00 00 12 02 01 01 04 00 A2 0B 02 01 01 02 01 00 02 01 00 30 00"),
       PMS_DECODE_ERROR},
      {"length field of 4 bytes", Hex("30 84 00 00 00 12 02 01 01 04 00 A2 0B 02 01 01 02 01 00 02 01 00 30 00"), 0},
      {"OCTET STRING longer than the message", ResponseMessage("30 10 06 08 2B 06 01 02 01 01 01 00 04 84 7F FF FF FF"),
       PMS_DECODE_ERROR},
      {"binding longer than its list", ResponseMessage("30 7F 06 08 2B 06 01 02 01 01 01 00 05 00"), PMS_DECODE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ptr<IPmsPdu> pdu;
    EXPECT_EQ(DecodeFresh(c.message, &pdu), c.expected);
  }
  Ptr<IPmsPdu> pdu;
  ASSERT_EQ(DecodeFresh(ResponseMessage("30 0A 06 06 2B 8F FF FF FF 7F 05 00"), &pdu), 0);
  // The name is read back as well, because a result of 0 alone would not show a sub-identifier
  // that had turned negative or lost bits.
  EXPECT_EQ(Text(pdu->get_varbind_list()->get(0)->get_name()), "1.3.4294967295");
}

// The decoder takes more than the encoder writes: an INTEGER without contents reads as 0. The
// first OID byte is split again by range: 00 is 0.0, 4F is 79 = 40 + 39 and so 1.39, and from 80
// upwards the first number is 2, so 81 34 = 180 gives 2.100.
TEST_F(TransStreamTest, DecodedValuesReadBackAsEncoded) {
  struct Case {
    const char* bytes;
    int type;
    const char* text;
  };
  const Case cases[] = {
      {"02 01 FF", PMS_TYPE_INTEGER, "-1"},
      {"02 00", PMS_TYPE_INTEGER, "0"},
      {"02 02 FF 7F", PMS_TYPE_INTEGER, "-129"},
      {"42 05 00 FF FF FF FF", PMS_TYPE_GAUGE32, "4294967295"},
      {"43 01 FF", PMS_TYPE_TIME_TICKS, "4294967295"},  // sign-extended, as the wire says
      {"46 05 01 00 00 00 00", PMS_TYPE_COUNTER64, "4294967296"},
      {"46 03 01 00 00", PMS_TYPE_COUNTER64, "65536"},
      {"44 02 00 01", PMS_TYPE_OPAQUE, ""},
      {"40 04 C0 A8 01 0A", PMS_TYPE_IP_ADDRESS, "192.168.1.10"},
      {"06 03 81 34 03", PMS_TYPE_OBJECT_ID, "2.100.3"},
      {"06 01 00", PMS_TYPE_OBJECT_ID, "0.0"},
      {"06 01 4F", PMS_TYPE_OBJECT_ID, "1.39"},
      {"06 00", PMS_TYPE_OBJECT_ID, ""},
      {"82 00", PMS_TYPE_END_OF_MIB_VIEW, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Ptr<IPmsPdu> pdu;
    ASSERT_EQ(DecodeFresh(ResponseMessage(Binding(c.bytes)), &pdu), 0);
    IPmsSnmpValue* value = pdu->get_varbind_list()->get(0)->get_value();
    EXPECT_EQ(value->get_type(), c.type);
    // Opaque data is compared by length and byte, since its contents 00 01 are not text. Types
    // from 0x80 upwards are checked by their type alone.
    if (c.type == PMS_TYPE_OPAQUE) {
      size_t length = 0;
      const uint8_t* data = value->get_data(&length, nullptr);
      ASSERT_EQ(length, 2u);
      EXPECT_EQ(data[1], 1);
    } else if (c.type < 0x80) {
      EXPECT_EQ(Text(value), c.text);
    }
  }
}

TEST_F(TransStreamTest, PeekReadsTheHeaderOnly) {
  // The bindings are broken, the header is not.
  const Bytes answer = ResponseMessage("30 03 06 01 FF", "05", "01");
  CPmcByteBuffer buffer;
  // The buffer only borrows the bytes, so this vector must outlive its use. The untouched original
  // is decoded in full at the end, where the cut sub-identifier FF makes it fail; the peek
  // succeeds because it stops before the bindings.
  Bytes copy = answer;
  buffer.attach(copy.data(), copy.size(), CPmcByteBuffer::kModeBorrowed);
  int32_t status = -1;
  int32_t id = -1;
  ASSERT_EQ(pms_get_codec_registry()->peek_response(&buffer, &status, &id, 0), 0);
  EXPECT_EQ(status, 5);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(pms_get_codec_registry()->peek_response(&buffer, nullptr, &id, 0), -2);
  EXPECT_EQ(DecodeFresh(answer), PMS_DECODE_ERROR);
}

// Names are matched exactly, including case, and an unknown one gives -2 and leaves the current
// family in place. A null name is no error: it finds no family with result 0, which is how select
// turns the codec off.
TEST_F(TransStreamTest, RegistrySelectsFamiliesByName) {
  CPmsCodecRegistry* registry = pms_get_codec_registry();
  EXPECT_EQ(registry, pms_codec_registry());
  EXPECT_STREQ(registry->get_name(), "TransStream");
  EXPECT_EQ(registry->select("TransStream"), 0);
  EXPECT_EQ(registry->select("BER"), -2);
  EXPECT_STREQ(registry->get_name(), "TransStream");
  int rc = 1;
  EXPECT_EQ(registry->find_family(nullptr, &rc), nullptr);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(registry->find_family("transstream", &rc), nullptr);
  EXPECT_EQ(rc, -2);

  // With no family selected, encoding, decoding and peeking all give -8. The peek gets an empty
  // buffer and still reports -8, so the absent family is noticed before the contents matter.
  ASSERT_EQ(registry->select(nullptr), 0);
  EXPECT_EQ(registry->get_name(), nullptr);
  auto pdu = Pdu(PMS_PDU_GET, 1);
  auto target = Target(PMS_SNMP_V1, "public");
  Encode(pdu.get(), target.get(), &rc);
  EXPECT_EQ(rc, -8);
  EXPECT_EQ(Decode(Hex(kGetRequest), pdu.get(), target.get()), -8);
  int32_t status = 0;
  int32_t id = 0;
  CPmcByteBuffer buffer;
  EXPECT_EQ(registry->peek_response(&buffer, &status, &id, 0), -8);
  EXPECT_EQ(registry->select("TransStream"), 0);
}

// The block takes the target's maximum message size, and the message is placed against its end.
// Here 26 bytes end at 600, so the cursor stands at offset 574. Readers must start at the cursor
// and not at the beginning of the block.
TEST_F(TransStreamTest, EncoderWritesAtTheEndOfAFreshBlock) {
  auto pdu = Pdu(PMS_PDU_GET, 1);
  auto target = Target(PMS_SNMP_V1, "public", 600);
  CPmcByteBuffer buffer;
  ASSERT_EQ(pms_get_codec_registry()->encode(pdu.get(), target.get(), &buffer, nullptr), 0);
  EXPECT_EQ(buffer.get_size(), 600u);
  EXPECT_EQ(buffer.get_cursor() + buffer.get_length(), buffer.get_data() + buffer.get_size());
  // A PDU without a list was given an empty one.
  ASSERT_NE(pdu->get_varbind_list(), nullptr);
  EXPECT_EQ(ToHex(Bytes(buffer.get_cursor(), buffer.get_cursor() + buffer.get_length())),
            "30 18 02 01 00 04 06 70 75 62 6C 69 63 A0 0B 02 01 01 02 01 00 02 01 00 30 00");
}

// The size helpers are tried where the sign bit changes the result. -8388608 still fits three
// bytes, so -8388609 needs four. 0x7FFFFFFF has its top bit clear and needs no leading 00, while
// 0x80 needs one. The Counter64 helper takes the high half first: with 0x80000000 there, all eight
// bytes and a leading 00 are needed, nine in all.
TEST_F(TransStreamTest, CodecHelpersFollowTheWireTables) {
  EXPECT_EQ(pms_pdu_type_from_tag(0xA7), PMS_PDU_TRAP);
  EXPECT_EQ(pms_pdu_type_from_tag(0xA8), PMS_PDU_REPORT);
  EXPECT_EQ(pms_pdu_type_from_tag(0xA9), PMS_PDU_UNSET);
  EXPECT_EQ(pms_pdu_type_from_tag(0x30), PMS_PDU_UNSET);
  EXPECT_EQ(pms_pdu_tag(PMS_PDU_GET_BULK, 1), 0xA5);
  EXPECT_EQ(pms_asn_type_from_tag(0x48), -1);
  EXPECT_EQ(pms_asn_type_from_tag(0x46), PMS_TYPE_COUNTER64);
  EXPECT_EQ(pms_snmp_version_check(3), -1);
  EXPECT_EQ(pms_snmp_version_check(1), 1);
  EXPECT_TRUE(pms_error_status_check(18));
  EXPECT_FALSE(pms_error_status_check(-1));
  EXPECT_EQ(pms_ber_int_size(-8388609), 4u);
  EXPECT_EQ(pms_ber_uint_size(0x7FFFFFFF), 4u);
  EXPECT_EQ(pms_ber_counter64_size(0, 0x80), 2u);
  EXPECT_EQ(pms_ber_counter64_size(0x80000000, 0), 9u);
}
