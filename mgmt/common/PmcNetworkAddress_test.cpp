// Network addresses and the text operations of both network helpers.

#include "mgmt/common/PmcNetworkAddress.h"

#include <gtest/gtest.h>

#include <string>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/testing/PmcNetworkTestSupport.h"
#include "mgmt/testing/PmsTestSupport.h"

using pmstest::Ptr;

namespace {

using Protocol = IPmcNetworkAddress::EProtocol;

// Runs the tests against both helpers. A test begins with the dual helper and calls
// UseLegacyHelper to go on with the other.
class NetworkAddressTest : public nettest::NetworkTest {
 protected:
  // The legacy helper serves a socket library without the name functions.
  void UseLegacyHelper() {
    // The three name functions are taken out of the module's exports. Without them the socket
    // library does not count as ready for IPv6, and that is what selects the legacy helper.
    StandIn("ws2_32.dll",
            nettest::Without(pal::BuiltInModuleExports("ws2_32.dll"), {"getaddrinfo", "getnameinfo", "freeaddrinfo"}));
    ASSERT_FALSE(pmc_socket_api_ipv6_ready());
  }

  static bool IsLegacy() {
    // The inner cast goes down to the base that both helpers share; the dynamic cast then gives
    // null when the helper is the dual one.
    return dynamic_cast<CPmcNetworkHelperLegacy*>(static_cast<CPmcNetworkHelperBase*>(pmc_get_network_helper(nullptr))) !=
           nullptr;
  }

  // A failure gives an empty string, so callers look at rc to learn why.
  static std::string Normalized(const char* text, int* rc) {
    CPmcByteString* out = nullptr;
    *rc = pmc_normalize_address_text(text, &out);
    std::string result = out != nullptr ? out->c_str() : "";
    if (out != nullptr) out->release();
    return result;
  }
};

// One text with the result code and the protocol expected from each helper.
struct ProtocolCase {
  const char* text;
  int dualResult;
  Protocol dual;
  int legacyResult;
  Protocol legacy;
};

// For a text that is no address the dual helper answers -1, because the numeric lookup failed, and
// the legacy one -7, because no pattern fitted. The last text has 20 characters, one short of the
// 21 that an IPX text needs.
const ProtocolCase kProtocolCases[] = {
    {"192.168.0.10", 0, IPmcNetworkAddress::PROTOCOL_IPV4, 0, IPmcNetworkAddress::PROTOCOL_IPV4},
    {"fe80::1", 0, IPmcNetworkAddress::PROTOCOL_IPV6, -7, IPmcNetworkAddress::PROTOCOL_UNKNOWN},
    {"00000001:00a0b0c0d0e0", 0, IPmcNetworkAddress::PROTOCOL_IPX, 0, IPmcNetworkAddress::PROTOCOL_IPX},
    {"printer1", -1, IPmcNetworkAddress::PROTOCOL_UNKNOWN, -7, IPmcNetworkAddress::PROTOCOL_UNKNOWN},
    {"1.2.3.4x", -1, IPmcNetworkAddress::PROTOCOL_UNKNOWN, -7, IPmcNetworkAddress::PROTOCOL_UNKNOWN},
    {"1.2.3.256", -1, IPmcNetworkAddress::PROTOCOL_UNKNOWN, -7, IPmcNetworkAddress::PROTOCOL_UNKNOWN},
    {"00000001:00a0b0c0d0e", -1, IPmcNetworkAddress::PROTOCOL_UNKNOWN, -7, IPmcNetworkAddress::PROTOCOL_UNKNOWN},
};

TEST_F(NetworkAddressTest, ProtocolOfTextsInBothHelpers) {
  ASSERT_FALSE(IsLegacy());
  for (const auto& c : kProtocolCases) {
    // Starts as IPX, so an expected PROTOCOL_UNKNOWN shows that the helper really wrote the result
    // before it failed.
    Protocol protocol = IPmcNetworkAddress::PROTOCOL_IPX;
    EXPECT_EQ(pmc_get_address_protocol(c.text, &protocol), c.dualResult) << c.text;
    EXPECT_EQ(protocol, c.dual) << c.text;
  }
  UseLegacyHelper();
  ASSERT_TRUE(IsLegacy());
  for (const auto& c : kProtocolCases) {
    Protocol protocol = IPmcNetworkAddress::PROTOCOL_IPX;
    EXPECT_EQ(pmc_get_address_protocol(c.text, &protocol), c.legacyResult) << c.text;
    EXPECT_EQ(protocol, c.legacy) << c.text;
  }
  // Starts as true for the same reason: the answer must be cleared even though the call fails.
  bool isAddress = true;
  EXPECT_EQ(pmc_is_address_text("fe80::1", &isAddress), -7);
  EXPECT_FALSE(isAddress);
}

TEST_F(NetworkAddressTest, NormalizedTextsCompare) {
  int rc = 0;
  // Leading zeros go, the run of zero groups shrinks to "::" and the letters become small.
  EXPECT_EQ(Normalized("2001:0DB8:0000::0001", &rc), "2001:db8::1");
  EXPECT_EQ(rc, 0);
  // The capitals survive because lowering is the work of the address class and not of the helper.
  EXPECT_EQ(Normalized("00000001:00A0B0C0D0E0", &rc), "00000001:00A0B0C0D0E0") << "IPX texts are copied";
  bool equal = false;
  EXPECT_EQ(pmc_compare_address_texts("::1", "0:0:0:0:0:0:0:1", &equal), 0);
  EXPECT_TRUE(equal);
  EXPECT_EQ(pmc_compare_address_texts("::1", "::2", &equal), 0);
  EXPECT_FALSE(equal);
  // The first text normalises and the second does not, so the code of the second is the answer.
  EXPECT_EQ(pmc_compare_address_texts("::1", "printer1", &equal), -1);

  UseLegacyHelper();
  EXPECT_EQ(Normalized("192.168.001.010", &rc), "192.168.1.10");
  // The parts are read as decimal numbers, so "010" means 10 and not the octal 8.
  EXPECT_EQ(Normalized("010.001.002.003", &rc), "10.1.2.3");
  Normalized("::1", &rc);
  EXPECT_EQ(rc, -7);
  EXPECT_EQ(pmc_compare_address_texts("10.1.2.3", "010.001.002.003", &equal), 0);
  EXPECT_TRUE(equal);
}

TEST_F(NetworkAddressTest, SetTextLowersAndKeepsItsProtocol) {
  int rc = 0;
  Ptr<IPmcNetworkAddress> address(pmc_create_network_address(&rc));
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(address->get_text_string(), nullptr) << "no text at first";
  EXPECT_EQ(address->get_protocol(), IPmcNetworkAddress::PROTOCOL_UNKNOWN);
  EXPECT_EQ(address->set_text(nullptr), -2);
  // The address has no protocol yet, so it accepts the text and takes IPX from it. This is what
  // makes the IPv4 text below unacceptable.
  ASSERT_EQ(address->set_text("00000001:00A0B0C0D0E0"), 0);
  EXPECT_STREQ(address->get_text(), "00000001:00a0b0c0d0e0");
  EXPECT_EQ(address->get_protocol(), IPmcNetworkAddress::PROTOCOL_IPX);
  EXPECT_EQ(address->set_text("10.0.0.1"), -2) << "an IPv4 text on an IPX address";
  EXPECT_STREQ(address->get_text(), "00000001:00a0b0c0d0e0");
  // The text fails the protocol check before it is stored, so the IPX text must still be there.
  EXPECT_EQ(address->set_text("printer1"), -1);
  EXPECT_STREQ(address->get_text(), "00000001:00a0b0c0d0e0");
  EXPECT_TRUE(address->is_valid());

  // set keeps protocol and port given as 0, and does not check the text.
  ASSERT_EQ(address->set_protocol(IPmcNetworkAddress::PROTOCOL_IPV4), 0);
  ASSERT_EQ(address->set_port(161), 0);
  // Both zeros mean "keep", so the protocol and the port set just before must survive.
  ASSERT_EQ(address->set("10.0.0.1", IPmcNetworkAddress::PROTOCOL_UNKNOWN, 0), 0);
  EXPECT_EQ(address->get_protocol(), IPmcNetworkAddress::PROTOCOL_IPV4);
  EXPECT_EQ(address->get_port(), 161);
  EXPECT_EQ(address->set(nullptr, IPmcNetworkAddress::PROTOCOL_IPV4, 1), -2);

  CPmcByteString* copy = nullptr;
  Protocol protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  uint16_t port = 0;
  ASSERT_EQ(address->get(&copy, &protocol, &port), 0);
  EXPECT_STREQ(copy->c_str(), "10.0.0.1");
  copy->release();
  EXPECT_EQ(protocol, IPmcNetworkAddress::PROTOCOL_IPV4);
  EXPECT_EQ(port, 161);
  EXPECT_EQ(address->get(nullptr, nullptr, nullptr), -2);
}

TEST_F(NetworkAddressTest, EqualityCloneAndNormalize) {
  // Passes null for the error, which the factory allows, and uses set so that text and protocol
  // can be combined freely.
  auto make = [](const char* text, Protocol protocol, uint16_t port) {
    Ptr<IPmcNetworkAddress> address(pmc_create_network_address(nullptr));
    address->set(text, protocol, port);
    return address;
  };
  auto base = make("10.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 161);
  // The 0 has to be in the argument; with the two addresses swapped the comparison would be false.
  EXPECT_TRUE(base->equals(make("10.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 0).get())) << "port 0 matches any";
  EXPECT_FALSE(base->equals(make("10.0.0.1", IPmcNetworkAddress::PROTOCOL_IPV4, 162).get()));
  // The texts and ports agree here, so the protocol alone makes the difference.
  EXPECT_FALSE(base->equals(make("10.0.0.1", IPmcNetworkAddress::PROTOCOL_IPX, 161).get()));
  EXPECT_FALSE(base->equals(nullptr));
  auto v6 = make("2001:DB8::0001", IPmcNetworkAddress::PROTOCOL_IPV6, 161);
  // The spellings differ even after lowering, "2001:db8::0001" against "2001:db8:0:0:0:0:0:1", so
  // this passes through normalisation.
  EXPECT_TRUE(v6->equals(make("2001:db8:0:0:0:0:0:1", IPmcNetworkAddress::PROTOCOL_IPV6, 161).get()));

  IPmcNetworkAddress* raw = nullptr;
  ASSERT_EQ(v6->clone(&raw), 0);
  Ptr<IPmcNetworkAddress> clone(raw);
  // A clone carries the lowered text but does not shorten it; normalize below does that.
  EXPECT_STREQ(clone->get_text(), "2001:db8::0001");
  EXPECT_EQ(clone->get_port(), 161);
  EXPECT_EQ(v6->clone(nullptr), -2);
  ASSERT_EQ(clone->normalize(), 0);
  EXPECT_STREQ(clone->get_text(), "2001:db8::1");
  EXPECT_EQ(clone->get_protocol(), IPmcNetworkAddress::PROTOCOL_IPV6);

  int rc = 0;
  Ptr<IPmcNetworkAddress> fromText(pmc_create_network_address_from_text("::1", 8161, &rc));
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(fromText->get_protocol(), IPmcNetworkAddress::PROTOCOL_IPV6);
  EXPECT_EQ(fromText->get_port(), 8161);
  // The address made inside the factory is released there on failure, so there is nothing to clean
  // up here.
  EXPECT_EQ(pmc_create_network_address_from_text("printer1", 161, &rc), nullptr);
  EXPECT_EQ(rc, -1);
  // The smart pointer gives up its reference first, so the address is released once, by the call
  // below.
  IPmcNetworkAddress* held = fromText.release();
  pmc_release_network_address(&held);
  EXPECT_EQ(held, nullptr);
}

TEST_F(NetworkAddressTest, FamiliesAndProtocols) {
  EXPECT_EQ(pmc_protocol_from_family(AF_INET), IPmcNetworkAddress::PROTOCOL_IPV4);
  EXPECT_EQ(pmc_protocol_from_family(AF_IPX), IPmcNetworkAddress::PROTOCOL_IPX);
  EXPECT_EQ(pmc_protocol_from_family(AF_INET6), IPmcNetworkAddress::PROTOCOL_IPV6);
  // A family number that the mapping does not list must give the unknown protocol.
  EXPECT_EQ(pmc_protocol_from_family(17), IPmcNetworkAddress::PROTOCOL_UNKNOWN);
  EXPECT_EQ(pmc_family_from_protocol(0), 0);
  EXPECT_EQ(pmc_family_from_protocol(1), AF_INET);
  EXPECT_EQ(pmc_family_from_protocol(2), AF_IPX);
  // Checked against the plain number because the value is part of the contract.
  EXPECT_EQ(pmc_family_from_protocol(4), 23) << "Winsock's AF_INET6";
}

}  // namespace
