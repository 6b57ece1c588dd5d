/*
 * Exercises the SNMP value classes through their shared interface: making a value from a type
 * code, converting it to and from text, numbers and raw bytes, copying and comparing it, and
 * asking which interfaces it answers. Failures are checked by result code: -2 stands for an
 * argument or text that is refused, -3 for memory that could not be had and -5 for an operation
 * the type does not offer. Several cases also check what a value holds after a failed call, since
 * some failures leave it untouched and others do not. The last test limits allocations, and the
 * fixture lifts that limit again after each test.
 */
#include "mgmt/snmp/PmsSnmpValue.h"

#include <gtest/gtest.h>

#include <string>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

class PmsSnmpValueTest : public ottest::MachineRootTest {
 protected:
  // Runs even when an ASSERT leaves the test early, so a limit of 0 or 1 cannot leak into the next
  // test and make its allocations fail.
  void TearDown() override { pmc_set_alloc_limit(-1); }
};

// The creation test walks this list, so a new type code gets its create, clone and compare checks
// only once it is added here.
constexpr int kAllTypes[] = {
    PMS_TYPE_INTEGER,          PMS_TYPE_OCTET_STRING,    PMS_TYPE_NULL,         PMS_TYPE_OBJECT_ID,
    PMS_TYPE_IP_ADDRESS,       PMS_TYPE_COUNTER32,       PMS_TYPE_GAUGE32,      PMS_TYPE_TIME_TICKS,
    PMS_TYPE_OPAQUE,           PMS_TYPE_COUNTER64,       PMS_TYPE_IPV6_ADDRESS, PMS_TYPE_NO_SUCH_OBJECT,
    PMS_TYPE_NO_SUCH_INSTANCE, PMS_TYPE_END_OF_MIB_VIEW, PMS_TYPE_UDP_ADDRESS,  PMS_TYPE_IPX_ADDRESS,
};

// The explicit length keeps NUL bytes inside the contents; building the string from c_str() alone
// would stop at the first one.
std::string Raw(const CPmcByteString* bytes) { return std::string(bytes->c_str(), bytes->length()); }

bool Answers(IPmsSnmpValue* value, int id) {
  // Seeded with its own address so that it is not null beforehand: the answer is false only if
  // query_interface itself writes a null for an id it does not know.
  void* out = &out;
  value->query_interface(id, &out);
  return out != nullptr;
}

}  // namespace

TEST_F(PmsSnmpValueTest, EveryKnownTypeCanBeMadeAndClonedAsItself) {
  int rc = 1;
  EXPECT_EQ(pms_create_value(7, &rc), nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(pms_create_value(0x47, &rc), nullptr);
  for (int type : kAllTypes) {
    SCOPED_TRACE(type);
    Ptr<IPmsSnmpValue> value(pms_create_value(type, &rc));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(value->get_type(), type);
    Ptr<IPmsSnmpValue> copy(value->clone(&rc));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_type(), type);
    EXPECT_TRUE(copy->equals(value.get()));
    // A null partner is simply unequal, whereas copying from null on the next line is an error
    // with -2.
    EXPECT_FALSE(value->equals(nullptr));
    EXPECT_EQ(value->copy_from(nullptr), -2);
  }
}

TEST_F(PmsSnmpValueTest, FixedSizeAddressesStartAtZero) {
  struct Case {
    int type;
    const char* text;
    size_t size;
  };
  // Sizes count stored bytes, not characters: the UDP form holds 4 address bytes and 2 port bytes,
  // and the IPv6 form eight groups of 2 bytes.
  const Case cases[] = {
      {PMS_TYPE_IP_ADDRESS, "0.0.0.0", 4},
      {PMS_TYPE_IPV6_ADDRESS, "0:0:0:0:0:0:0:0", 16},
      {PMS_TYPE_UDP_ADDRESS, "0.0.0.0/0", 6},
  };
  for (const Case& c : cases) {
    auto value = Value(c.type);
    EXPECT_EQ(Text(value.get()), c.text);
    EXPECT_EQ(value->get_size(), c.size);
  }
  // The IPX text form carries its NUL inside the byte string.
  auto ipx = Value(PMS_TYPE_IPX_ADDRESS);
  Ptr<CPmcByteString> text(ipx->to_string(nullptr));
  const std::string visible = "00000000:000000000000/0";
  // The visible text has 23 characters and the length says 24, so the next check goes through
  // c_str(), which stops at the NUL. The 12 stored bytes are 4 of network, 6 of node and 2 of
  // port.
  EXPECT_EQ(text->length(), visible.size() + 1);
  EXPECT_EQ(std::string(text->c_str()), visible);
  EXPECT_EQ(ipx->get_size(), 12u);
}

TEST_F(PmsSnmpValueTest, IpAddressTextIsCheckedNumberByNumber) {
  auto address = Value(PMS_TYPE_IP_ADDRESS, "10.1.2.3");
  ASSERT_NE(address, nullptr);
  EXPECT_EQ(address->get_uint32(nullptr), 0x0A010203u);
  EXPECT_EQ(address->set_text("256.1.1.1"), -2);
  EXPECT_EQ(Text(address.get()), "0.0.0.0");
  address->set_text("9.9.9.9");
  EXPECT_EQ(address->set_text("1.2.3"), -2);
  // The third byte ends up as 0 and not as the 3 parsed by the call before, which shows that each
  // parse starts again from zeros.
  EXPECT_EQ(address->set_text("1.2.300.4"), -2);
  EXPECT_EQ(Text(address.get()), "1.2.0.0");  // bytes before the bad one stay
  EXPECT_EQ(address->set_text("1.2.3.-4"), -2);
  EXPECT_EQ(address->set_text(nullptr), -2);
  // Leading blanks and anything after the fourth number are accepted.
  EXPECT_EQ(address->set_text(" 192.168.0.1 trailing"), 0);
  EXPECT_EQ(Text(address.get()), "192.168.0.1");
  ASSERT_EQ(address->set_uint32(0xC0A8010Au), 0);
  EXPECT_EQ(Text(address.get()), "192.168.1.10");
  EXPECT_EQ(address->get_element(3, nullptr), 10u);
  int rc = 0;
  // All ones cannot be a byte, so this return value alone already marks the index as out of range.
  EXPECT_EQ(address->get_element(4, &rc), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -2);
  const uint8_t five[] = {1, 2, 3, 4, 5};
  // Raw bytes are checked by count before anything is stored, so here, unlike with a refused text,
  // the old address stays.
  EXPECT_EQ(address->set_bytes(five, 5), -2);
  EXPECT_EQ(Text(address.get()), "192.168.1.10");
  EXPECT_EQ(address->set_bytes(five, 4), 0);
  EXPECT_EQ(Text(address.get()), "1.2.3.4");
  // Clearing an address zeroes its four bytes; it does not shorten it as it would an octet string.
  address->clear();
  EXPECT_EQ(address->get_size(), 4u);
  EXPECT_EQ(Text(address.get()), "0.0.0.0");
}

TEST_F(PmsSnmpValueTest, TransportAddressesCarryAPort) {
  auto udp = Value(PMS_TYPE_UDP_ADDRESS, "192.168.1.10/161");
  ASSERT_NE(udp, nullptr);
  EXPECT_EQ(udp->get_port(nullptr), 161);
  EXPECT_EQ(udp->get_uint32(nullptr) >> 24, 192u);
  // 65536 is one more than 16 bits hold, and the port may not be left out either.
  EXPECT_EQ(udp->set_text("192.168.1.10/65536"), -2);
  EXPECT_EQ(udp->set_text("192.168.1.10"), -2);
  ASSERT_EQ(udp->set_text("10.0.0.1/65535"), 0);
  ASSERT_EQ(udp->set_port(8161), 0);
  EXPECT_EQ(Text(udp.get()), "10.0.0.1/8161");
  // Address and port are set separately: the port 8161 stored above survives the change of
  // address.
  ASSERT_EQ(udp->set_uint32(0x7F000001), 0);
  EXPECT_EQ(Text(udp.get()), "127.0.0.1/8161");

  auto ipx = Value(PMS_TYPE_IPX_ADDRESS, "0000000a:00a0b0c0d0e0/451");
  ASSERT_NE(ipx, nullptr);
  // The IPX port is written in hexadecimal, so "451" is 0x451, or 1105. For the same reason
  // "10000" below is 65536 and one too large.
  EXPECT_EQ(ipx->get_port(nullptr), 0x451);
  EXPECT_EQ(std::string(Text(ipx.get()).c_str()), "0000000a:00a0b0c0d0e0/451");
  EXPECT_EQ(ipx->set_text("0000000a:00a0b0c0d0e0/10000"), -2);
  // The node needs its full 12 hexadecimal digits; 8 are refused.
  EXPECT_EQ(ipx->set_text("0000000a:00a0b0c0/1"), -2);
  int rc = 0;
  ipx->get_uint32(&rc);
  EXPECT_EQ(rc, -5);

  auto ipv6 = Value(PMS_TYPE_IPV6_ADDRESS, "fe80:0:0:0:0:0:0:1");
  ASSERT_NE(ipv6, nullptr);
  EXPECT_EQ(Text(ipv6.get()), "fe80:0:0:0:0:0:0:1");
  ASSERT_EQ(ipv6->set_text("12345:1:2:3:4:5:6:FFFF"), 0);  // low 16 bits of each number
  EXPECT_EQ(Text(ipv6.get()), "2345:1:2:3:4:5:6:ffff");
  EXPECT_EQ(ipv6->set_text("1:2:3"), -2);
  EXPECT_EQ(ipv6->set_uint32(1), -5);
}

TEST_F(PmsSnmpValueTest, NumbersParseLikeTheCLibrary) {
  auto gauge = Value(PMS_TYPE_GAUGE32, "-1");
  // The minus sign wraps around 2^32, so "-1" gives the largest value instead of an error.
  EXPECT_EQ(gauge->get_uint32(nullptr), 4294967295u);
  gauge->set_text("4294967296");
  EXPECT_EQ(gauge->get_uint32(nullptr), 0u);  // modulo 2^32
  auto integer = Value(PMS_TYPE_INTEGER, "12abc");
  ASSERT_NE(integer, nullptr);
  EXPECT_EQ(integer->get_int32(nullptr), 12);
  EXPECT_EQ(integer->set_text("  -42"), 0);
  EXPECT_EQ(integer->get_int32(nullptr), -42);
  // Text without digits succeeds and stores 0, so the result code cannot tell it from a real "0".
  // Only a null text is refused.
  EXPECT_EQ(integer->set_text("none"), 0);
  EXPECT_EQ(integer->get_int32(nullptr), 0);
  EXPECT_EQ(integer->set_text(nullptr), -2);

  auto counter = Value(PMS_TYPE_COUNTER64);
  // The halves join as high * 2^32 + low, so 1 and 0 read as 4294967296.
  counter->set_high32(1);
  counter->set_low32(0);
  EXPECT_EQ(Text(counter.get()), "4294967296");
  ASSERT_EQ(counter->set_text("18446744073709551615"), 0);
  EXPECT_EQ(counter->get_high32(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(counter->get_low32(nullptr), 0xFFFFFFFFu);
  // Counter64 is stricter than Integer, which took "12abc" above without complaint.
  EXPECT_EQ(counter->set_text("12a"), -2);
  EXPECT_EQ(Text(counter.get()), "12");  // the digits read so far
  EXPECT_EQ(counter->set_text(""), 0);
  EXPECT_EQ(Text(counter.get()), "0");
  counter->set_uint32(7);
  EXPECT_EQ(counter->get_high32(nullptr), 0u);
  EXPECT_EQ(counter->get_uint32(nullptr), 7u);
}

TEST_F(PmsSnmpValueTest, UnsupportedOperationsAnswerMinusFive) {
  int rc = 0;
  auto gauge = Value(PMS_TYPE_GAUGE32);
  // An unsupported getter returns all ones, which as a signed number is -1 and could be a real
  // value. Only the code in rc tells the two apart.
  EXPECT_EQ(static_cast<uint32_t>(gauge->get_int32(&rc)), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -5);
  EXPECT_EQ(gauge->set_int32(1), -5);
  auto integer = Value(PMS_TYPE_INTEGER);
  EXPECT_EQ(integer->get_uint32(&rc), 0xFFFFFFFFu);
  EXPECT_EQ(rc, -5);
  EXPECT_EQ(integer->get_port(&rc), 0xFFFF);
  EXPECT_EQ(integer->get_high32(&rc), 0xFFFFFFFFu);
  EXPECT_EQ(integer->get_data(nullptr, &rc), nullptr);
  EXPECT_EQ(rc, -5);
  auto null = Value(PMS_TYPE_NULL);
  Ptr<CPmcByteString> text(null->to_string(&rc));
  // Even on -5 the caller gets a string object, an empty one, so it can be used without a null
  // check and must still be released.
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(rc, -5);
  EXPECT_EQ(text->length(), 0u);
  EXPECT_EQ(null->set_text("x"), -5);
  // The null source is noticed before the missing support, hence -2 here although Null takes no
  // contents at all.
  EXPECT_EQ(null->set_bytes_from(nullptr), -2);
  EXPECT_EQ(null->set_text_from(nullptr), -2);
  EXPECT_EQ(null->get_bytes(nullptr), -2);
  // Only a type that takes signed numbers can be made this way; for Gauge32 the -5 of set_int32
  // comes out and no value is returned.
  Ptr<IPmsSnmpValue> none(pms_create_value_int(5, PMS_TYPE_GAUGE32, &rc));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(rc, -5);
  Ptr<IPmsSnmpValue> five(pms_create_value_int(5, PMS_TYPE_INTEGER, &rc));
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->get_int32(nullptr), 5);
  EXPECT_EQ(pms_create_value_from_text(nullptr, PMS_TYPE_INTEGER, &rc), nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(pms_create_value_from_text("1..3", PMS_TYPE_OBJECT_ID, &rc), nullptr);
  EXPECT_EQ(rc, -2);
  // A value whose text is refused is not handed out half filled; the caller sees null and the code
  // of the parse.
  EXPECT_EQ(pms_create_value_from_text("1.2.3", PMS_TYPE_IP_ADDRESS, &rc), nullptr);
  EXPECT_EQ(rc, -2);
}

TEST_F(PmsSnmpValueTest, TypesNeverMixInCopyOrComparison) {
  auto gauge = Value(PMS_TYPE_GAUGE32, "5");
  auto counter = Value(PMS_TYPE_COUNTER32, "5");
  // The exact type code decides, not the class tree: Counter32 answers queries as a Gauge32, yet
  // neither copies from nor equals one with the same number.
  EXPECT_EQ(gauge->copy_from(counter.get()), -2);
  EXPECT_FALSE(gauge->equals(counter.get()));
  auto octets = Value(PMS_TYPE_OCTET_STRING, "same");
  auto opaque = Value(PMS_TYPE_OPAQUE, "same");
  EXPECT_FALSE(octets->equals(opaque.get()));
  EXPECT_EQ(octets->copy_from(opaque.get()), -2);
  auto noSuchObject = Value(PMS_TYPE_NO_SUCH_OBJECT);
  auto noSuchInstance = Value(PMS_TYPE_NO_SUCH_INSTANCE);
  // Exception values carry no contents, so the type code is all that distinguishes them.
  EXPECT_FALSE(noSuchObject->equals(noSuchInstance.get()));
  EXPECT_EQ(noSuchObject->copy_from(noSuchInstance.get()), -2);
  Ptr<IPmsSnmpValue> clone(noSuchInstance->clone(nullptr));
  EXPECT_EQ(clone->get_type(), PMS_TYPE_NO_SUCH_INSTANCE);
  EXPECT_TRUE(Value(PMS_TYPE_NULL)->equals(Value(PMS_TYPE_NULL).get()));

  auto other = Value(PMS_TYPE_OCTET_STRING, "changed");
  ASSERT_EQ(octets->copy_from(other.get()), 0);
  EXPECT_EQ(Text(octets.get()), "changed");
  EXPECT_TRUE(octets->equals(other.get()));
  // Copying a value onto itself must keep its contents; clearing the target before reading the
  // source would lose them.
  EXPECT_EQ(octets->copy_from(octets.get()), 0);
  EXPECT_EQ(Text(octets.get()), "changed");
}

TEST_F(PmsSnmpValueTest, QueryInterfaceAnswersTheClassTree) {
  struct Case {
    int type;
    int id;
    bool answers;
  };
  // Ids are answered upwards only. Counter32 and TimeTicks count as Gauge32 but not as each other,
  // and a UDP address is an octet string without being an IP address.
  const Case cases[] = {
      {PMS_TYPE_COUNTER32, PMS_CID_COUNTER32, true},
      {PMS_TYPE_COUNTER32, PMS_CID_GAUGE32, true},
      {PMS_TYPE_COUNTER32, PMS_CID_TIME_TICKS, false},
      {PMS_TYPE_TIME_TICKS, PMS_CID_GAUGE32, true},
      {PMS_TYPE_GAUGE32, PMS_CID_COUNTER32, false},
      {PMS_TYPE_IP_ADDRESS, PMS_CID_IP_ADDRESS, true},
      {PMS_TYPE_IP_ADDRESS, PMS_CID_OCTET_STRING, true},
      {PMS_TYPE_UDP_ADDRESS, PMS_CID_UDP_ADDRESS, true},
      {PMS_TYPE_UDP_ADDRESS, PMS_CID_OCTET_STRING, true},
      {PMS_TYPE_UDP_ADDRESS, PMS_CID_IP_ADDRESS, false},
      {PMS_TYPE_IPX_ADDRESS, PMS_CID_OCTET_STRING, true},
      {PMS_TYPE_OPAQUE, PMS_CID_OCTET_STRING, true},
      {PMS_TYPE_OPAQUE, PMS_CID_OPAQUE, true},
      {PMS_TYPE_IPV6_ADDRESS, PMS_CID_OCTET_STRING, true},
      {PMS_TYPE_OBJECT_ID, PMS_IID_OBJECT_ID, true},
      {PMS_TYPE_OBJECT_ID, PMS_CID_OBJECT_ID, true},
      {PMS_TYPE_INTEGER, PMS_IID_OBJECT_ID, false},
      {PMS_TYPE_END_OF_MIB_VIEW, PMS_CID_EXCEPTION, true},
      {PMS_TYPE_NULL, PMS_CID_NULL, true},
      {PMS_TYPE_COUNTER64, PMS_CID_COUNTER64, true},
      {PMS_TYPE_INTEGER, 12345, false},
  };
  for (const Case& c : cases) {
    auto value = Value(c.type);
    EXPECT_EQ(Answers(value.get(), c.id), c.answers) << c.type << " id " << std::hex << c.id;
  }
  auto value = Value(PMS_TYPE_TIME_TICKS);
  void* out = nullptr;
  value->query_interface(PMS_IID_VALUE, &out);
  // The result travels as void*, so it has to be the address of the very interface the caller will
  // cast it back to.
  EXPECT_EQ(out, static_cast<void*>(value.get()));
  value->query_interface(PMS_IID_VALUE_BASE, &out);
  EXPECT_NE(out, nullptr);
  value->query_interface(PMS_IID_VALUE, nullptr);  // ignored
  auto oid = Value(PMS_TYPE_OBJECT_ID, "1.3");
  oid->query_interface(PMS_IID_OBJECT_ID, &out);
  // Both ways to the identifier must lead to the same object, so that a change made through one is
  // seen through the other.
  EXPECT_EQ(static_cast<IPmsObjectId*>(out), oid->get_object_id());
  EXPECT_EQ(Value(PMS_TYPE_INTEGER)->get_object_id(), nullptr);
}

TEST_F(PmsSnmpValueTest, RawContentsAndTextForms) {
  auto octets = Value(PMS_TYPE_OCTET_STRING);
  const uint8_t raw[] = {'a', 0, 'b'};
  ASSERT_EQ(octets->set_bytes(raw, 3), 0);
  int rc = 1;
  Ptr<CPmcByteString> bytes(octets->to_raw_string(&rc));
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Raw(bytes.get()), std::string("a\0b", 3));
  EXPECT_EQ(octets->get_element(1, nullptr), 0u);
  EXPECT_EQ(octets->get_size(), 3u);
  size_t length = 0;
  // The length pointer is required because the contents may include NUL bytes and nothing else
  // marks their end.
  EXPECT_EQ(octets->get_data(nullptr, &rc), nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_NE(octets->get_data(&length, &rc), nullptr);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(octets->set_bytes(nullptr, 5), 0);  // empties
  EXPECT_EQ(octets->get_size(), 0u);
  CPmcByteString source;
  source.set_text("from bytes");
  EXPECT_EQ(octets->set_bytes_from(&source), 0);
  EXPECT_EQ(Text(octets.get()), "from bytes");
  EXPECT_EQ(octets->set_text_from(&source), 0);
  // For octet strings a null text means empty and succeeds, while addresses and integers refuse it
  // with -2.
  EXPECT_EQ(octets->set_text(nullptr), 0);
  EXPECT_EQ(octets->get_size(), 0u);

  EXPECT_EQ(Text(Value(PMS_TYPE_INTEGER, "-2147483648").get()), "-2147483648");
  EXPECT_EQ(Text(Value(PMS_TYPE_TIME_TICKS, "4294967295").get()), "4294967295");
  auto address = Value(PMS_TYPE_IP_ADDRESS, "1.2.3.4");
  Ptr<CPmcByteString> addressBytes(address->to_raw_string(&rc));
  EXPECT_EQ(Raw(addressBytes.get()), std::string("\x01\x02\x03\x04", 4));
}

TEST_F(PmsSnmpValueTest, OctetBuffersGrowInStepsAndSurviveShortage) {
  auto octets = Value(PMS_TYPE_OCTET_STRING, "old");
  const std::string big(300, 'b');
  pmc_set_alloc_limit(0);
  // No allocation succeeds at a limit of 0, so growing from 3 to 300 bytes fails. The old text
  // must survive that, which is checked once the limit is lifted.
  EXPECT_EQ(octets->set_bytes(big.data(), big.size()), -3);
  int rc = 0;
  EXPECT_EQ(pms_create_value(PMS_TYPE_INTEGER, &rc), nullptr);
  EXPECT_EQ(rc, -3);
  EXPECT_EQ(octets->clone(&rc), nullptr);
  EXPECT_EQ(rc, -3);
  // An address whose fixed bytes cannot be had is not made at all.
  pmc_set_alloc_limit(1);
  // One allocation is enough for the object but not for its four bytes as well, so the object has
  // to be given up again.
  EXPECT_EQ(pms_create_value(PMS_TYPE_IP_ADDRESS, &rc), nullptr);
  EXPECT_EQ(rc, -3);
  pmc_set_alloc_limit(-1);
  EXPECT_EQ(Text(octets.get()), "old");
  ASSERT_EQ(octets->set_bytes(big.data(), big.size()), 0);
  EXPECT_EQ(Text(octets.get()), big);
  // Shrinking reuses the buffer; it grows again without trouble.
  ASSERT_EQ(octets->set_text("s"), 0);
  pmc_set_alloc_limit(0);
  // This passes only because the buffer grown for 300 bytes was kept when the value shrank to one
  // character.
  EXPECT_EQ(octets->set_bytes(big.data(), 200), 0);  // fits the 384-byte buffer
  pmc_set_alloc_limit(-1);
  EXPECT_EQ(octets->get_size(), 200u);
}
