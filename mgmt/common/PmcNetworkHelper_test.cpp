// The network helper's questions about this computer: transports,
// adapters, local addresses, host and service names.

#include "mgmt/common/PmcNetworkHelper.h"

#include <gtest/gtest.h>

#include <string>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/testing/PmcNetworkTestSupport.h"
#include "mgmt/testing/PmsTestSupport.h"

using pmstest::Ptr;

namespace {

using nettest::RefuseToLoad;

// Shortcuts shared by the tests below. They fetch the helper anew for each call instead of keeping
// the pointer, so a call made after a library is replaced by StandIn asks for the helper that
// belongs to the new setting.
class NetworkHelperTest : public nettest::NetworkTest {
 protected:
  static IPmcNetworkHelper* Helper() { return pmc_get_network_helper(nullptr); }

  // Takes away just the three functions the dual helper is built on and keeps the other exports,
  // so the choice falls on the legacy helper while sockets still work.
  static void UseLegacyHelper() {
    StandIn("ws2_32.dll",
            nettest::Without(pal::BuiltInModuleExports("ws2_32.dll"), {"getaddrinfo", "getnameinfo", "freeaddrinfo"}));
  }

  // Expects result code 0 as well, so a false from here means the helper answered "not available",
  // not that the question failed.
  static bool Available(int protocol) {
    bool available = false;
    EXPECT_EQ(pmc_transport_available(protocol, &available), 0) << protocol;
    return available;
  }

  // Gives the result code through rc and the address as text. A call that yields no string gives
  // "", which the failing rows of the table below expect.
  static std::string Mac(int protocol, const char* address, int* rc) {
    CPmcByteString* out = nullptr;
    *rc = Helper()->get_adapter_mac(protocol, address, &out);
    // Copied before the release, because c_str() points into the byte string.
    std::string text = out != nullptr ? out->c_str() : "";
    if (out != nullptr) out->release();
    return text;
  }
};

TEST_F(NetworkHelperTest, TransportAvailability) {
  pal::SetScriptedNetwork(nettest::OfficeNetwork());
  EXPECT_TRUE(Available(IPmcNetworkAddress::PROTOCOL_IPV4));
  EXPECT_TRUE(Available(IPmcNetworkAddress::PROTOCOL_IPV6)) << "the Ethernet adapter has a global address";
  EXPECT_FALSE(Available(IPmcNetworkAddress::PROTOCOL_IPX)) << "no IPX sockets here";
  EXPECT_FALSE(Available(3));
  EXPECT_EQ(pmc_transport_available(IPmcNetworkAddress::PROTOCOL_IPV4, nullptr), -2);

  // Only loopback and tunnel adapters: neither IPv4 nor IPv6 counts.
  pal::ScriptedNetwork network = nettest::OfficeNetwork();
  // Index 1 is the Ethernet adapter. Loopback stays at index 0, which the one-adapter network
  // further down relies on.
  network.adapters.erase(network.adapters.begin() + 1);
  pal::SetScriptedNetwork(network);
  EXPECT_FALSE(Available(IPmcNetworkAddress::PROTOCOL_IPV6));
  EXPECT_FALSE(Available(IPmcNetworkAddress::PROTOCOL_IPV4)) << "the tunnel's IPv4 address is 0.0.0.0";
  // With loopback left out, the IPv4 adapter list is empty. The helper must turn that into false
  // with code 0, since Available rejects any error code.
  pal::SetScriptedNetwork({{network.adapters[0]}, {}});
  EXPECT_FALSE(Available(IPmcNetworkAddress::PROTOCOL_IPV4)) << "no adapter but loopback: ERROR_NO_DATA";

  // Without the IP helper, an IPv4 socket that opens is the answer.
  StandIn("iphlpapi.dll", {pal::Export("DllMain", &RefuseToLoad)});
  // The network is still the loopback-only one that gave false above, so this true can't come from
  // an adapter list. IPv6 has no such substitute and stays false.
  EXPECT_TRUE(Available(IPmcNetworkAddress::PROTOCOL_IPV4));
  EXPECT_FALSE(Available(IPmcNetworkAddress::PROTOCOL_IPV6));
}

TEST_F(NetworkHelperTest, AdaptersAndTheirMacs) {
  pal::SetScriptedNetwork(nettest::OfficeNetwork());
  uint32_t count = 0;
  ASSERT_EQ(Helper()->count_adapters(IPmcNetworkAddress::PROTOCOL_IPV4, &count), 0);
  EXPECT_EQ(count, 2u) << "Ethernet and tunnel; GetAdaptersInfo leaves loopback out";
  ASSERT_EQ(Helper()->count_adapters(IPmcNetworkAddress::PROTOCOL_IPV6, &count), 0);
  EXPECT_EQ(count, 1u) << "neither loopback nor tunnel";
  EXPECT_EQ(Helper()->count_adapters(IPmcNetworkAddress::PROTOCOL_IPX, &count), -2);

  // An empty address names no adapter and still yields the Ethernet MAC; an address that matches
  // none gives -7. IPv6 matching ignores letter case and goes beyond the first address:
  // 2001:db8::10 is found although the adapter's first one is the fe80 address.
  struct Case {
    int protocol;
    const char* address;
    int result;
    const char* mac;
  } const cases[] = {
      {IPmcNetworkAddress::PROTOCOL_IPV4, "", 0, "00-1A-2B-3C-4D-5E"},
      {IPmcNetworkAddress::PROTOCOL_IPV4, "192.168.5.10", 0, "00-1A-2B-3C-4D-5E"},
      {IPmcNetworkAddress::PROTOCOL_IPV4, "192.168.6.10", -7, ""},  // only the first address is looked at
      {IPmcNetworkAddress::PROTOCOL_IPV6, "", 0, "00-1A-2B-3C-4D-5E"},
      {IPmcNetworkAddress::PROTOCOL_IPV6, "2001:DB8::10", 0, "00-1A-2B-3C-4D-5E"},
      {IPmcNetworkAddress::PROTOCOL_IPV6, "fe80::21a:2bff:fe3c:4d5e%7", 0, "00-1A-2B-3C-4D-5E"},
      {IPmcNetworkAddress::PROTOCOL_IPV6, "2001:db8:ffff::1", -7, ""},  // a tunnel's
      {IPmcNetworkAddress::PROTOCOL_IPX, "", -2, ""},
  };
  for (const auto& c : cases) {
    int rc = 0;
    EXPECT_EQ(Mac(c.protocol, c.address, &rc), c.mac) << c.address;
    EXPECT_EQ(rc, c.result) << c.address;
  }

  bool local = false;
  ASSERT_EQ(Helper()->is_local_mac("00-1a-2b-3c-4d-5e", &local), 0);
  EXPECT_TRUE(local);
  // local is still true from the call before, so the helper has to write false itself. Only the
  // last digit differs, F against E.
  ASSERT_EQ(Helper()->is_local_mac("00-1A-2B-3C-4D-5F", &local), 0);
  EXPECT_FALSE(local);

  // Without the IPv4 list, the IPv6 list answers.
  StandIn("iphlpapi.dll", nettest::Without(pal::BuiltInModuleExports("iphlpapi.dll"), {"GetAdaptersInfo"}));
  ASSERT_EQ(Helper()->is_local_mac("00-1A-2B-3C-4D-5E", &local), 0);
  EXPECT_TRUE(local);
  EXPECT_EQ(Helper()->count_adapters(IPmcNetworkAddress::PROTOCOL_IPV4, &count), -10);
}

TEST_F(NetworkHelperTest, LocalAddressForADestination) {
  pal::SetScriptedNetwork(nettest::OfficeNetwork());
  // Asks for the local address facing a destination with port 161 and returns its text, or "" when
  // there is none. The answer must carry over the destination's port and protocol.
  auto localFor = [](const char* text, int* rc) {
    Ptr<IPmcNetworkAddress> to(pmc_create_network_address_from_text(text, 161, nullptr));
    IPmcNetworkAddress* local = nullptr;
    *rc = Helper()->get_local_address_for(to.get(), &local);
    std::string result = local != nullptr ? local->get_text() : "";
    if (local != nullptr) {
      EXPECT_EQ(local->get_port(), 161);
      EXPECT_EQ(local->get_protocol(), to->get_protocol());
      local->release();
    }
    return result;
  };
  int rc = 0;
  EXPECT_EQ(localFor("192.168.5.77", &rc), "192.168.5.10");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(localFor("2001:db8::99", &rc), "fe80::21a:2bff:fe3c:4d5e%7") << "the adapter's first unicast address";
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(localFor("::1", &rc), "::1");
  EXPECT_EQ(localFor("00000000:00a0b0c0d0e0", &rc), "");
  EXPECT_EQ(rc, -5) << "IPX is answered by the local network information, which knows only IPv4";
  Ptr<IPmcNetworkAddress> unknown(pmc_create_network_address(nullptr));
  // The text is valid IPv4, yet the call gives -2: the protocol stored in the address decides, not
  // its text.
  unknown->set("10.0.0.1", IPmcNetworkAddress::PROTOCOL_UNKNOWN, 161);
  IPmcNetworkAddress* local = nullptr;
  EXPECT_EQ(Helper()->get_local_address_for(unknown.get(), &local), -2);
}

TEST_F(NetworkHelperTest, HostsAndServicesInBothHelpers) {
  pal::SetScriptedHosts({{"printhost", {"127.0.0.7", "::1"}, {}}});
  // The dual helper goes first, because the loop only takes functions away and never puts them
  // back.
  for (bool legacy : {false, true}) {
    if (legacy) UseLegacyHelper();
    IPmcNetworkAddressList* raw = nullptr;
    ASSERT_EQ(Helper()->resolve_host("printhost", &raw), 0) << legacy;
    Ptr<IPmcNetworkAddressList> list(raw);
    std::vector<std::string> texts;
    CPmsListPosition* position = list->create_position(nullptr);
    // get returns null past the last entry, which ends the walk. The position is released
    // separately, while the list still exists.
    for (IPmcNetworkAddress* address; (address = list->get(position)) != nullptr; list->next(position))
      texts.push_back(address->get_text());
    list->release_position(position);
    if (legacy)
      EXPECT_EQ(texts, std::vector<std::string>{"127.0.0.7"}) << "host entries carry IPv4 only";
    else
      EXPECT_EQ(texts, (std::vector<std::string>{"127.0.0.7", "::1"}));
    EXPECT_EQ(Helper()->resolve_host("unknown-host", &raw), -1) << legacy;

    CPmcByteString* name = nullptr;
    ASSERT_EQ(Helper()->get_host_name("127.0.0.7", &name), 0) << legacy;
    EXPECT_STREQ(name->c_str(), "printhost");
    name->release();
    // An address without a known name must fail, not come back as its own numeric text.
    EXPECT_EQ(Helper()->get_host_name("192.0.2.200", &name), -1) << legacy;

    IPmcNetworkAddress* local = nullptr;
    EXPECT_EQ(Helper()->get_local_host_address(IPmcNetworkAddress::PROTOCOL_IPX, &local), -5);

    uint16_t port = 0;
    // The check is skipped where the services database has no snmp entry. Port 161 is 0x00A1; in
    // network byte order, read on a little-endian machine, it becomes 0xA100.
    if (Helper()->get_service_port("snmp", IPmcNetworkAddress::PROTOCOL_IPV4, &port) == 0) {
      // The legacy helper gives the port as the services database holds it.
      EXPECT_EQ(port, legacy ? 0xA100 : 161) << legacy;
    }
    EXPECT_EQ(Helper()->get_service_port("no-such-service", IPmcNetworkAddress::PROTOCOL_IPV4, &port), -1);
  }
}

TEST_F(NetworkHelperTest, EveryOperationStartsAndEndsTheSocketLibrary) {
  StandIn("ws2_32.dll", nettest::CountingSocketLibrary());
  pal::SetScriptedHosts({{"printhost", {"127.0.0.7"}, {}}});
  IPmcNetworkAddressList* list = nullptr;
  ASSERT_EQ(Helper()->resolve_host("printhost", &list), 0);
  list->release();
  CPmcByteString* out = nullptr;
  ASSERT_EQ(pmc_normalize_address_text("::0001", &out), 0);
  out->release();
  // A failing lookup is included because its early way out must also end the library.
  EXPECT_EQ(Helper()->resolve_host("unknown-host", &list), -1);
  // Three operations ran, so at least three starts are due. Without this lower bound, the equality
  // below would also hold for zero starts and zero cleanups.
  EXPECT_GE(nettest::StartCounts::Startups(), 3);
  EXPECT_EQ(nettest::StartCounts::Startups(), nettest::StartCounts::Cleanups());
}

}  // namespace
