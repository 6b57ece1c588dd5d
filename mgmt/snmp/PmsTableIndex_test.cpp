// Table rows: index values written into identifiers and read back.

#include <gtest/gtest.h>

#include <string>

#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "tests/support/MachineRoot.h"

using namespace pmstest;

namespace {

class PmsTableIndexTest : public ottest::MachineRootTest {};

// Writes the value behind an empty identifier and returns the dotted text. A failure comes back as
// "error -5" or the like, which equals no expected text and so shows the code in the test output.
std::string Appended(const IPmsSnmpValue* value, int implied) {
  auto oid = Oid("");
  int rc = value->write_to(oid.get(), implied);
  if (rc != 0) return "error " + std::to_string(rc);
  return Text(oid.get());
}

}  // namespace

TEST_F(PmsTableIndexTest, ValuesWriteTheirSubidentifiers) {
  struct Case {
    int type;
    const char* value;
    const char* written;
    const char* implied;
    size_t length;
    size_t impliedLength;
  };
  const Case cases[] = {
      {PMS_TYPE_INTEGER, "7", "7", "7", 1, 1},
      {PMS_TYPE_INTEGER, "-1", "4294967295", "4294967295", 1, 1},
      {PMS_TYPE_GAUGE32, "12", "12", "12", 1, 1},
      {PMS_TYPE_OCTET_STRING, "abc", "3.97.98.99", "97.98.99", 4, 3},
      {PMS_TYPE_OCTET_STRING, "", "0", "", 1, 0},
      {PMS_TYPE_OPAQUE, "A", "1.65", "65", 2, 1},
      {PMS_TYPE_IP_ADDRESS, "10.0.0.1", "4.10.0.0.1", "10.0.0.1", 5, 4},
      {PMS_TYPE_UDP_ADDRESS, "10.0.0.1/161", "1.6.10.0.0.1.0.161", "1.10.0.0.1.0.161", 8, 7},
      {PMS_TYPE_IPX_ADDRESS, "00000001:00a0b0c0d0e0/1", "5.12.0.0.0.1.0.160.176.192.208.224.0.1",
       "5.0.0.0.1.0.160.176.192.208.224.0.1", 14, 13},
      {PMS_TYPE_OBJECT_ID, "1.3.6", "3.1.3.6", "1.3.6", 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto value = Value(c.type, c.value);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Appended(value.get(), 0), c.written);
    EXPECT_EQ(Appended(value.get(), 1), c.implied);
    // get_length must agree with the number of sub-identifiers that write_to really appends, in
    // both forms.
    EXPECT_EQ(value->get_length(0), c.length);
    EXPECT_EQ(value->get_length(1), c.impliedLength);
    // Read back from the written form (and from the implied form, as far as
    // the whole identifier is the value).
    auto written = Oid(c.written);
    auto back = Value(c.type);
    ASSERT_EQ(written->get_index(back.get(), 0), 0);
    EXPECT_TRUE(back->equals(value.get())) << Text(back.get());
    EXPECT_EQ(Text(written.get()), c.written);  // get_index leaves it
    auto implied = Oid(c.implied);
    // Without a length to go by, the value takes the identifier to its end.
    ASSERT_EQ(implied->get_index(back.get(), 1), 0);
    EXPECT_TRUE(back->equals(value.get())) << Text(back.get());
  }
  auto ipv6 = Value(PMS_TYPE_IPV6_ADDRESS, "fe80:0:0:0:0:0:0:1");
  // Each 16-bit group becomes two byte-sized sub-identifiers, so fe80 is 254.128; the leading 16
  // makes 17 in total.
  EXPECT_EQ(Appended(ipv6.get(), 0), "16.254.128.0.0.0.0.0.0.0.0.0.0.0.0.0.1");
  EXPECT_EQ(ipv6->get_length(0), 17u);
}

TEST_F(PmsTableIndexTest, TypesWithoutIndexFormRefuse) {
  for (int type : {PMS_TYPE_COUNTER64, PMS_TYPE_NULL, PMS_TYPE_NO_SUCH_OBJECT}) {
    auto value = Value(type);
    auto oid = Oid("1.3");
    EXPECT_EQ(value->write_to(oid.get(), 0), -5);
    // A refused write must not leave a partial index behind the name.
    EXPECT_EQ(Text(oid.get()), "1.3");
    EXPECT_EQ(oid->get_index(value.get(), 0), -5);
    EXPECT_EQ(value->assign_to(oid.get(), 0), -5);
  }
  // get_length still answers for these types, so a length is no sign that the value can be written
  // as an index.
  EXPECT_EQ(Value(PMS_TYPE_COUNTER64)->get_length(0), 1u);
  EXPECT_EQ(Value(PMS_TYPE_NULL)->get_length(0), 0u);
  int rc = 0;
  EXPECT_EQ(Oid("1.2")->get_index_value(PMS_TYPE_COUNTER64, &rc, 0), nullptr);
  EXPECT_EQ(rc, -5);
  EXPECT_EQ(Value(PMS_TYPE_INTEGER)->write_to(nullptr, 0), -2);
  EXPECT_EQ(Oid("1")->append_index(nullptr, 0), -2);
  EXPECT_EQ(Oid("1")->get_index(nullptr, 0), -2);
}

TEST_F(PmsTableIndexTest, TakingIndexesWalksARowName) {
  auto row = Oid("5.7.9");
  auto integer = Value(PMS_TYPE_INTEGER);
  // Taking reads the index from the front and erases what it read, so the next call finds the next
  // index of the row.
  ASSERT_EQ(row->take_index(integer.get(), 0, PMS_INDEX_ALL), 0);
  EXPECT_EQ(integer->get_int32(nullptr), 5);
  EXPECT_EQ(Text(row.get()), "7.9");

  auto name = Oid("2.65.66.9");
  auto octets = Value(PMS_TYPE_OCTET_STRING);
  // The leading 2 is the length, so three sub-identifiers go and the 9 is left for the next index.
  ASSERT_EQ(name->take_index(octets.get(), 0, PMS_INDEX_ALL), 0);
  EXPECT_EQ(Text(octets.get()), "AB");
  EXPECT_EQ(Text(name.get()), "9");

  // Implied octets run to the given count, or to the end.
  auto implied = Oid("65.66.67.1");
  // The count of 2 limits the implied string to 65 and 66; without it the string would swallow the
  // rest of the row.
  ASSERT_EQ(implied->take_index(octets.get(), 1, 2), 0);
  EXPECT_EQ(Text(octets.get()), "AB");
  EXPECT_EQ(Text(implied.get()), "67.1");
  int rc = 1;
  Ptr<IPmsSnmpValue> rest(implied->take_index_value(PMS_TYPE_OCTET_STRING, &rc, 1, PMS_INDEX_ALL));
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->get_size(), 2u);
  EXPECT_EQ(Text(implied.get()), "");

  // A failed take erases nothing.
  auto bad = Oid("3.65.66");
  // The length promises three bytes and only two follow. Erasing has to wait until the whole index
  // is read.
  EXPECT_EQ(bad->take_index_value(PMS_TYPE_OCTET_STRING, &rc, 0, PMS_INDEX_ALL), nullptr);
  EXPECT_EQ(rc, -401);
  EXPECT_EQ(Text(bad.get()), "3.65.66");

  auto row2 = Oid("1.3.6.1.2.1.25.3.2.1.5.17");
  // With the column's name removed, what is left of the identifier is the index alone, here 17.
  ASSERT_EQ(row2->remove_prefix_text("1.3.6.1.2.1.25.3.2.1.5"), 0);
  Ptr<IPmsSnmpValue> index(row2->take_index_value(PMS_TYPE_INTEGER, &rc, 0, PMS_INDEX_ALL));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->get_int32(nullptr), 17);
}

TEST_F(PmsTableIndexTest, MalformedIndexesGiveMinus401) {
  struct Case {
    int type;
    const char* oid;
    int implied;
    int rc;
  };
  // The codes differ by type: an octet string shorter than its length gives -401, but an IP
  // address that runs out of sub-identifiers gives -7. An empty identifier gives -8 for integers
  // and octet strings and -401 for an IP address in its written form.
  const Case cases[] = {
      {PMS_TYPE_OCTET_STRING, "3.65.66", 0, -401},  // fewer than the length says
      {PMS_TYPE_OCTET_STRING, "1.256", 0, -401},    // not a byte
      {PMS_TYPE_OCTET_STRING, "", 0, -8},
      {PMS_TYPE_IP_ADDRESS, "5.1.2.3.4", 0, -401},  // wrong length
      {PMS_TYPE_IP_ADDRESS, "", 0, -401},
      {PMS_TYPE_IP_ADDRESS, "4.1.2.3", 0, -7},
      {PMS_TYPE_IP_ADDRESS, "1.2.3.300", 1, -401},
      {PMS_TYPE_UDP_ADDRESS, "2.6.10.0.0.1.0.161", 0, -401},  // wrong domain
      {PMS_TYPE_UDP_ADDRESS, "1.5.10.0.0.1.0.161", 0, -401},  // wrong length
      {PMS_TYPE_IPX_ADDRESS, "1.12.0.0.0.1.0.160.176.192.208.224.0.1", 0, -401},
      {PMS_TYPE_OBJECT_ID, "4.1.3", 0, -401},
      {PMS_TYPE_INTEGER, "", 0, -8},
  };
  for (const Case& c : cases) {
    auto value = Value(c.type);
    EXPECT_EQ(Oid(c.oid)->get_index(value.get(), c.implied), c.rc) << c.type << " from " << c.oid;
  }
  auto integer = Value(PMS_TYPE_INTEGER, "3");
  EXPECT_EQ(Oid("")->get_index(integer.get(), 0), -8);
  // A failed read can still change the target: the 3 from before is gone, so the value must not be
  // used after an error.
  EXPECT_EQ(integer->get_int32(nullptr), -1);  // all ones, as read
  // An implied identifier whose count runs past the end stops there.
  auto target = Value(PMS_TYPE_OBJECT_ID);
  EXPECT_EQ(Oid("1.3")->take_index(target.get(), 1, 3), -7);
}

TEST_F(PmsTableIndexTest, AssignAndAppendByText) {
  auto oid = Oid("9.9");
  // Setting replaces the whole identifier, so nothing of 9.9 remains; appending, further down,
  // keeps what is there.
  ASSERT_EQ(oid->set_from_index(Value(PMS_TYPE_INTEGER, "12").get(), 0), 0);
  EXPECT_EQ(Text(oid.get()), "12");
  ASSERT_EQ(oid->set_from_index(Value(PMS_TYPE_OCTET_STRING, "hi").get(), 1), 0);
  EXPECT_EQ(Text(oid.get()), "104.105");
  ASSERT_EQ(oid->set_from_index(Value(PMS_TYPE_OBJECT_ID, "1.3").get(), 0), 0);
  EXPECT_EQ(Text(oid.get()), "2.1.3");
  EXPECT_EQ(oid->set_from_index(nullptr, 0), -2);
  ASSERT_EQ(oid->append_index_text("ab", PMS_TYPE_OCTET_STRING, 0), 0);
  EXPECT_EQ(Text(oid.get()), "2.1.3.2.97.98");
  // The text is first turned into a value of the given type, so a text that type refuses, or an
  // unknown type code, ends with -2.
  EXPECT_EQ(oid->append_index_text("1.2.3", PMS_TYPE_IP_ADDRESS, 0), -2);
  EXPECT_EQ(oid->append_index_text(nullptr, PMS_TYPE_INTEGER, 0), -2);
  EXPECT_EQ(oid->append_index_text("1", 99, 0), -2);
  // An identifier written into itself.
  auto self = Oid("1.3");
  // Source and target are one object, so the contents must be taken before the target grows: 1.3
  // is followed by its length 2 and the original 1.3.
  ASSERT_EQ(self->append_index(self.get(), 0), 0);
  EXPECT_EQ(Text(self.get()), "1.3.2.1.3");
  // The same hazard in the other direction: clearing the target before reading the source would
  // leave nothing to write.
  ASSERT_EQ(self->set_from_index(self.get(), 1), 0);
  EXPECT_EQ(Text(self.get()), "1.3.2.1.3");
  EXPECT_EQ(self->get_size(), 5u);
}
