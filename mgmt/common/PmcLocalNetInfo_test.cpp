// Local network information: the local address facing a destination, from
// the IP helper or, when it cannot be had, the MIB-II extension agent.

#include "mgmt/common/PmcLocalNetInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mgmt/testing/PmcNetworkTestSupport.h"
#include "mgmt/testing/PmsTestSupport.h"

using pmstest::Ptr;

namespace {

using nettest::RefuseToLoad;

// Two subnets on two interfaces, a host route and a default route.
pal::ScriptedNetwork RoutedNetwork() {
  pal::ScriptedNetwork network;
  // Four adapters carry five addresses. Interface 3 has two of them, so a test can tell that the
  // first address of an interface is the one answered.
  network.adapters = {
      {"lo", "Loopback", 1, IF_TYPE_SOFTWARE_LOOPBACK, {}, {"127.0.0.1/8"}, 65536},
      {"eth0", "Office NIC", 2, IF_TYPE_ETHERNET_CSMACD, {1, 2, 3, 4, 5, 6}, {"10.0.0.5/8"}, 1500},
      {"eth1", "Lab NIC", 3, IF_TYPE_ETHERNET_CSMACD, {1, 2, 3, 4, 5, 7}, {"10.1.0.7/16", "10.1.0.8/16"}, 1500},
      {"eth2", "Uplink", 4, IF_TYPE_ETHERNET_CSMACD, {1, 2, 3, 4, 5, 8}, {"172.16.0.2/24"}, 1500},
  };
  network.routes = {
      {"10.0.0.0", "255.0.0.0", "10.0.0.5", 2, MIB_IPROUTE_TYPE_DIRECT},
      {"10.1.0.0", "255.255.0.0", "10.1.0.7", 3, MIB_IPROUTE_TYPE_DIRECT},
      {"10.9.9.9", "255.255.255.255", "172.16.0.1", 4, MIB_IPROUTE_TYPE_INDIRECT},
      {"0.0.0.0", "0.0.0.0", "172.16.0.1", 4, MIB_IPROUTE_TYPE_INDIRECT},
      {"192.168.50.0", "255.255.255.0", "10.0.0.1", 9, MIB_IPROUTE_TYPE_INDIRECT},
  };
  return network;
}

// The lookup helper and the table of expected answers are shared, so the IP helper and the
// extension agent are held to the same results.
class LocalNetInfoTest : public nettest::NetworkTest {
 protected:
  // The local address for a destination, as text, or the error.
  static std::string LocalFor(CPmcLocalNetInfo& info, const char* destination, int* rc) {
    // Port 161 is given to the destination only to see it come back on the local address.
    Ptr<IPmcNetworkAddress> to(pmc_create_network_address_from_text(destination, 161, nullptr));
    IPmcNetworkAddress* local = nullptr;
    *rc = info.get_local_address_for(to.get(), &local);
    // An empty string stands for no address; the reason is in rc.
    if (local == nullptr) return {};
    // The text is copied because the address object is released before the return.
    std::string text = local->get_text();
    EXPECT_EQ(local->get_port(), 161);
    local->release();
    return text;
  }

  void ExpectRoutedAnswers(CPmcLocalNetInfo& info) {
    struct Case {
      const char* destination;
      int result;
      const char* local;
    } const cases[] = {
        {"10.1.2.3", 0, "10.1.0.7"},       // the longer mask wins
        {"10.200.0.1", 0, "10.0.0.5"},
        {"10.9.9.9", 0, "172.16.0.2"},     // the host route decides alone
        {"8.8.4.4", 0, "172.16.0.2"},      // the default route
        {"192.168.50.1", -2, ""},          // the route's interface has no address
    };
    for (const auto& c : cases) {
      int rc = 0;
      EXPECT_EQ(LocalFor(info, c.destination, &rc), c.local) << c.destination;
      EXPECT_EQ(rc, c.result) << c.destination;
    }
  }
};

TEST_F(LocalNetInfoTest, RoutesDecideTheLocalAddress) {
  pal::SetScriptedNetwork(RoutedNetwork());
  // The agent is registered without exports, so a needless load would show in the load count
  // checked below.
  pal::RegisterInProcessModule("inetmib1.dll", nettest::Exports{});
  CPmcLocalNetInfo info;
  ExpectRoutedAnswers(info);
  EXPECT_EQ(pal::InProcessModuleCounts("inetmib1.dll").loads, 0) << "with the IP helper the agent is never loaded";

  int rc = 0;
  // Neither this IPv6 text nor the next one is an IPv4 address, and that has its own code, apart
  // from the -2 for missing or unusable arguments.
  LocalFor(info, "::1", &rc);
  EXPECT_EQ(rc, -5);
  LocalFor(info, "00000000:00a0b0c0d0e0", &rc);
  EXPECT_EQ(rc, -5);
  Ptr<IPmcNetworkAddress> noText(pmc_create_network_address(nullptr));
  IPmcNetworkAddress* local = nullptr;
  EXPECT_EQ(info.get_local_address_for(noText.get(), &local), -2);
  Ptr<IPmcNetworkAddress> name(pmc_create_network_address(nullptr));
  // The protocol says IPv4, so this gets past the -5 case and fails on its text instead.
  name->set("printer1", IPmcNetworkAddress::PROTOCOL_IPV4, 161);
  EXPECT_EQ(info.get_local_address_for(name.get(), &local), -2) << "not a numeric address";
  EXPECT_EQ(info.get_local_address_for(nullptr, &local), -2);
}

TEST_F(LocalNetInfoTest, OnlyADefaultRoute) {
  pal::ScriptedNetwork network = RoutedNetwork();
  network.routes = {{"0.0.0.0", "0.0.0.0", "172.16.0.1", 3, MIB_IPROUTE_TYPE_INDIRECT}};
  pal::SetScriptedNetwork(network);
  CPmcLocalNetInfo info;
  for (const char* destination : {"10.0.0.9", "172.16.0.9", "8.8.8.8"}) {
    int rc = 0;
    EXPECT_EQ(LocalFor(info, destination, &rc), "10.1.0.7") << "the first address of the interface";
    EXPECT_EQ(rc, 0);
  }
  network.routes = {{"10.0.0.0", "255.0.0.0", "10.0.0.5", 2, MIB_IPROUTE_TYPE_DIRECT}};
  pal::SetScriptedNetwork(network);
  int rc = 0;
  LocalFor(info, "8.8.8.8", &rc);
  EXPECT_EQ(rc, -1) << "no route";
}

TEST_F(LocalNetInfoTest, ExtensionAgentAnswersWithoutTheIpHelper) {
  pal::SetScriptedNetwork(RoutedNetwork());
  // An IP helper without its table functions cannot serve.
  pal::RegisterInProcessModule("iphlpapi.dll",
                               nettest::Without(pal::BuiltInModuleExports("iphlpapi.dll"), {"GetIpAddrTable"}));
  CPmcLocalNetInfo info;
  ExpectRoutedAnswers(info);
  EXPECT_EQ(pal::InProcessModuleCounts("iphlpapi.dll").frees, 1) << "the failed provider is dropped";

  int rc = 0;
  // The provider picked during the lookups above also serves these direct table calls.
  Ptr<CPmcIfTable> interfaces(info.get_if_table(&rc));
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(interfaces->count(), 4u);
  EXPECT_STREQ(interfaces->get(1)->description, "Office NIC");
  EXPECT_EQ(interfaces->get(3)->interfaceIndex, 4u);
  EXPECT_EQ(interfaces->get(0)->interfaceType, IF_TYPE_SOFTWARE_LOOPBACK);
  EXPECT_EQ(info.get_number_of_interfaces(&rc), 4u);
  EXPECT_EQ(rc, 0);
}

// The two providers fail in different ways: the IP helper's DllMain refuses the load, while the
// agent loads but lacks a function it must bind. Both count as not available.
TEST_F(LocalNetInfoTest, NeitherProviderGivesTen) {
  pal::RegisterInProcessModule("iphlpapi.dll", {pal::Export("DllMain", &RefuseToLoad)});
  pal::RegisterInProcessModule("inetmib1.dll", nettest::Without(pal::BuiltInModuleExports("inetmib1.dll"),
                                                                {"SnmpExtensionTrap"}));
  CPmcLocalNetInfo info;
  int rc = 0;
  LocalFor(info, "10.1.2.3", &rc);
  EXPECT_EQ(rc, -10);
  EXPECT_EQ(info.get_route_table(&rc), nullptr);
  EXPECT_EQ(rc, -8) << "no provider";
  // Only kinds 0, 1 and 2 exist.
  EXPECT_EQ(info.select_provider(5), -2);
}

TEST_F(LocalNetInfoTest, TablesFromTheIpHelper) {
  pal::SetScriptedNetwork(RoutedNetwork());
  CPmcLocalNetInfo info;
  ASSERT_EQ(info.select_provider(2), 0);
  int rc = 0;
  Ptr<CPmcIpAddrTable> addresses(info.get_ip_addr_table(&rc));
  ASSERT_EQ(rc, 0);
  // One loopback address, one on eth0, two on eth1 and one on eth2.
  ASSERT_EQ(addresses->count(), 5u);
  const CPmcIpAddrRow* first = addresses->front();
  EXPECT_EQ(first->address, 0x0A000005u) << "sorted, in host order";
  EXPECT_EQ(first->mask, 0xFF000000u);
  EXPECT_EQ(first->interfaceIndex, 2u);
  Ptr<CPmcIpRouteTable> routes(info.get_route_table(&rc));
  ASSERT_EQ(routes->count(), 5u);
  EXPECT_EQ(routes->front()->destination, 0u) << "the default route sorts first";
  EXPECT_EQ(routes->front()->nextHop, 0xAC100001u);
  EXPECT_EQ(routes->front()->routeType, MIB_IPROUTE_TYPE_INDIRECT);
}

TEST_F(LocalNetInfoTest, ProcessWideInstanceAnswersTheHelper) {
  pal::SetScriptedNetwork(RoutedNetwork());
  Ptr<IPmcNetworkAddress> to(pmc_create_network_address_from_text("10.1.2.3", 161, nullptr));
  IPmcNetworkAddress* local = nullptr;
  ASSERT_EQ(pmc_get_network_helper(nullptr)->get_local_address_for(to.get(), &local), 0);
  EXPECT_STREQ(local->get_text(), "10.1.0.7");
  local->release();
  // The lookup above made the shared instance, so the first shutdown finds one and the second does
  // not.
  EXPECT_TRUE(pmc_local_net_info_shutdown());
  EXPECT_FALSE(pmc_local_net_info_shutdown());
}

TEST_F(LocalNetInfoTest, OidHelpersAndTexts) {
  const PmcLocalMibOid* route = local_mib_oid(PMC_MIB_IP_ROUTE_MASK);
  ASSERT_NE(route, nullptr);
  EXPECT_EQ(route->length, 10u);
  EXPECT_EQ(route->ids[9], 11u);
  EXPECT_EQ(local_mib_oid(PMC_MIB_END), nullptr);
  AsnObjectIdentifier a{}, b{};
  ASSERT_EQ(local_mib_oid_copy(PMC_MIB_IP_ROUTE_DEST, &a), 0);
  ASSERT_EQ(local_mib_oid_copy(PMC_MIB_IP_ROUTE_MASK, &b), 0);
  // The two columns share their first nine sub-identifiers and differ in the tenth, 1 against 11.
  // The limit of nine therefore hides the difference, and ten shows it as -10.
  EXPECT_EQ(local_mib_oid_compare(a, b, 9), 0);
  EXPECT_EQ(local_mib_oid_compare(a, b, 10), 1 - 11);
  // The copies come from GlobalAlloc, so GlobalFree must release them.
  GlobalFree(a.ids);
  GlobalFree(b.ids);

  // 192, 168, 1 and 20 are C0, A8, 01 and 14 in hex.
  EXPECT_EQ(pmc_ipv4_text_to_int("192.168.1.20"), 0xC0A80114u);
  char text[16];
  pmc_ipv4_int_to_text(0x0A010007u, text);
  EXPECT_STREQ(text, "10.1.0.7");

  // The owning list releases its elements, last first.
  static std::vector<int> released;
  // The vector is static because the release rule is a plain function pointer, which a capturing
  // lambda cannot become. A static outlives the test body, so it is emptied before use.
  released.clear();
  struct Item : CPmcHeapObject {
    int id;
  };
  auto* list = pmc_new<CPmcPtrVector<Item>>([](Item* item) {
    released.push_back(item->id);
    delete item;
  });
  for (int i = 1; i <= 3; ++i) {
    Item* item = pmc_new<Item>();
    item->id = i;
    ASSERT_EQ(list->push_back(item), 0);
  }
  // A null element reports success but is not stored, so the count stays at 3.
  EXPECT_EQ(list->push_back(nullptr), 0);
  EXPECT_EQ(list->count(), 3u);
  EXPECT_EQ(list->get(3), nullptr);
  // This releases item 3 alone; releasing the list then takes 2 and 1, which gives the order 3, 2,
  // 1.
  list->pop_back();
  EXPECT_EQ(released, std::vector<int>{3});
  list->release();
  EXPECT_EQ(released, (std::vector<int>{3, 2, 1}));
}

}  // namespace
