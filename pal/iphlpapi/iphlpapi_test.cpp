// The built-in IP helper over a scripted network (and, once, over the
// machine's own interfaces), bound by name as the product binds it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <iphlpapi.h>
#include <windows.h>
#include <ws2tcpip.h>
#include "tests/support/MachineRoot.h"

namespace {

// Holds the loaded library together with the function pointers looked up in it, so that tests call
// the functions as a program binding them at run time would. The pointers are filled in by member
// initialisers when the object is built and are valid until its destructor releases the library.
// The fixture owns one such object, and the scripted network behind the functions can be swapped
// at will without binding again.
class IpHelper {
 public:
  IpHelper() = default;
  ~IpHelper() { FreeLibrary(m_module); }
  // A copy would release the same module handle a second time.
  IpHelper(const IpHelper&) = delete;
  IpHelper& operator=(const IpHelper&) = delete;

  // Must stay above the pointers: members are initialised in the order of declaration, and Bind
  // reads this handle.
  HMODULE m_module = LoadLibraryW(W("iphlpapi.dll"));
  template <class Fn>
  Fn Bind(LPCSTR name) const {
    return pal::ProcCast<Fn>(GetProcAddress(m_module, name));
  }
  LPFN_GETADAPTERSINFO getAdaptersInfo = Bind<LPFN_GETADAPTERSINFO>("GetAdaptersInfo");
  LPFN_GETADAPTERSADDRESSES getAdaptersAddresses = Bind<LPFN_GETADAPTERSADDRESSES>("GetAdaptersAddresses");
  LPFN_GETBESTINTERFACEEX getBestInterfaceEx = Bind<LPFN_GETBESTINTERFACEEX>("GetBestInterfaceEx");
  LPFN_GETIPFORWARDTABLE getIpForwardTable = Bind<LPFN_GETIPFORWARDTABLE>("GetIpForwardTable");
  LPFN_GETNUMBEROFINTERFACES getNumberOfInterfaces = Bind<LPFN_GETNUMBEROFINTERFACES>("GetNumberOfInterfaces");
  LPFN_GETIFTABLE getIfTable = Bind<LPFN_GETIFTABLE>("GetIfTable");
  LPFN_GETIPADDRTABLE getIpAddrTable = Bind<LPFN_GETIPADDRTABLE>("GetIpAddrTable");
};

// Three adapters chosen for their differences: loopback with both families, Ethernet with two
// addresses of each, and a tunnel with IPv6 alone. The indexes 1, 7 and 9 differ from the
// positions, so mixing up the two shows.
pal::ScriptedNetwork OfficeNetwork() {
  pal::ScriptedNetwork network;
  network.adapters = {
      {"{LOOPBACK}", "Loopback Pseudo-Interface 1", 1, IF_TYPE_SOFTWARE_LOOPBACK, {}, {"127.0.0.1/8", "::1/128"}, 65536},
      {"{ETH}", "Office NIC", 7, IF_TYPE_ETHERNET_CSMACD, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
       {"192.168.5.10/24", "192.168.6.10/24", "fe80::21a:2bff:fe3c:4d5e%7/64", "2001:db8::10/64"}, 1500},
      {"{TUNNEL}", "Teredo Tunneling Pseudo-Interface", 9, IF_TYPE_TUNNEL, {}, {"2001:db8:ffff::1/64"}, 1280},
  };
  return network;
}

class IpHelperTest : public ottest::MachineRootTest {
 protected:
  // The script is set again for every test, so one that replaces or clears it does not affect the
  // next.
  void SetUp() override { pal::SetScriptedNetwork(OfficeNetwork()); }
  void TearDown() override { pal::ClearScriptedNetwork(); }

  // The two-call pattern: ask the size, then fill a buffer of it.
  template <class Call>
  std::vector<BYTE> Fetch(DWORD overflow, Call call) {
    // Checks the whole size protocol on the way: no buffer, a buffer one byte short and an exact
    // one. The code for a short buffer is a parameter because the adapter functions return
    // ERROR_BUFFER_OVERFLOW and the table functions ERROR_INSUFFICIENT_BUFFER.
    ULONG size = 0;
    EXPECT_EQ(call(nullptr, &size), overflow);
    std::vector<BYTE> buffer(size);
    ULONG shortSize = size - 1;
    EXPECT_EQ(call(buffer.data(), &shortSize), overflow) << "one byte short";
    // The failed call must write the full size back, and the same figure is then used for the call
    // that succeeds.
    EXPECT_EQ(shortSize, size);
    EXPECT_EQ(call(buffer.data(), &size), static_cast<DWORD>(ERROR_SUCCESS));
    return buffer;
  }

  // Writes IPv6 addresses with all eight groups and no "::", so expected texts look like
  // "2001:db8:0:0:0:0:0:10". A scope other than zero is added after a percent sign.
  static std::string Text(const sockaddr* address) {
    char text[64] = {};
    if (address->sa_family == AF_INET) {
      // The address is in network order, so its bytes in memory are already the octets from left
      // to right.
      const BYTE* b = reinterpret_cast<const BYTE*>(&reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    } else {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
      std::string out;
      for (int i = 0; i < 16; i += 2) {
        char group[8];
        // Joins two bytes into one group: 0xFE and 0x80 give "fe80". Leading zeros are dropped, so
        // 0x0d and 0xb8 give "db8".
        std::snprintf(group, sizeof group, "%x", in6->sin6_addr.s6_addr[i] << 8 | in6->sin6_addr.s6_addr[i + 1]);
        out += (i ? ":" : "") + std::string(group);
      }
      if (in6->sin6_scope_id) out += "%" + std::to_string(in6->sin6_scope_id);
      return out;
    }
    return text;
  }

  // Built before SetUp runs, which is fine because binding the functions does not consult the
  // script.
  IpHelper ip;
};

TEST_F(IpHelperTest, AdaptersInfoLeavesLoopbackOut) {
  auto buffer = Fetch(ERROR_BUFFER_OVERFLOW, [&](BYTE* b, PULONG size) {
    return ip.getAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(b), size);
  });
  // Loopback has the lowest index but is left out, so the Ethernet adapter comes first.
  const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
  EXPECT_STREQ(first->AdapterName, "{ETH}");
  EXPECT_STREQ(first->Description, "Office NIC");
  EXPECT_EQ(first->Index, 7u);
  EXPECT_EQ(first->Type, MIB_IF_TYPE_ETHERNET);
  ASSERT_EQ(first->AddressLength, 6u);
  EXPECT_EQ(first->Address[0], 0x00);
  EXPECT_EQ(first->Address[5], 0x5E);
  EXPECT_STREQ(first->IpAddressList.IpAddress.String, "192.168.5.10");
  EXPECT_STREQ(first->IpAddressList.IpMask.String, "255.255.255.0");
  // The second IPv4 address is linked from the first, outside the adapter's own row.
  ASSERT_NE(first->IpAddressList.Next, nullptr);
  EXPECT_STREQ(first->IpAddressList.Next->IpAddress.String, "192.168.6.10");
  const IP_ADAPTER_INFO* second = first->Next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Index, 9u);
  // The tunnel has IPv6 alone, yet it is still listed, with a placeholder address.
  EXPECT_STREQ(second->IpAddressList.IpAddress.String, "0.0.0.0") << "no IPv4 address";
  EXPECT_EQ(second->Next, nullptr);

  EXPECT_EQ(ip.getAdaptersInfo(nullptr, nullptr), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  // Replaces the script in mid-test with the loopback adapter alone; once that is left out,
  // nothing remains to report.
  pal::SetScriptedNetwork({{OfficeNetwork().adapters[0]}, {}});
  ULONG size = 0;
  EXPECT_EQ(ip.getAdaptersInfo(nullptr, &size), static_cast<ULONG>(ERROR_NO_DATA)) << "only a loopback adapter";
}

TEST_F(IpHelperTest, AdapterAddressesForIpv6) {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                           GAA_FLAG_INCLUDE_PREFIX;
  // Pins the sum of the four flags, 2 + 4 + 8 + 16, so that a wrong constant in the header stops
  // the build.
  static_assert(kFlags == 30);
  auto buffer = Fetch(ERROR_BUFFER_OVERFLOW, [&](BYTE* b, PULONG size) {
    return ip.getAdaptersAddresses(AF_INET6, kFlags, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(b), size);
  });
  std::vector<const IP_ADAPTER_ADDRESSES*> adapters;
  for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) adapters.push_back(a);
  // All three adapters have an IPv6 address, and loopback is included here.
  ASSERT_EQ(adapters.size(), 3u);
  EXPECT_EQ(adapters[0]->IfType, IF_TYPE_SOFTWARE_LOOPBACK);
  EXPECT_EQ(adapters[2]->IfType, IF_TYPE_TUNNEL);
  const IP_ADAPTER_ADDRESSES* eth = adapters[1];
  EXPECT_EQ(eth->Length, sizeof(IP_ADAPTER_ADDRESSES));
  EXPECT_STREQ(eth->AdapterName, "{ETH}");
  EXPECT_EQ(WString(eth->FriendlyName), WString(W("Office NIC")));
  EXPECT_EQ(eth->Ipv6IfIndex, 7u);
  // The IPv4 index is filled in although the query asks for IPv6.
  EXPECT_EQ(eth->IfIndex, 7u);
  EXPECT_EQ(eth->PhysicalAddressLength, 6u);
  EXPECT_EQ(eth->PhysicalAddress[1], 0x1A);
  std::vector<std::string> unicast;
  for (auto* u = eth->FirstUnicastAddress; u; u = u->Next) {
    // 28 is the size of sockaddr_in6; an IPv4 address would show 16.
    EXPECT_EQ(u->Address.iSockaddrLength, 28);
    unicast.push_back(Text(u->Address.lpSockaddr));
  }
  EXPECT_EQ(unicast, (std::vector<std::string>{"fe80:0:0:0:21a:2bff:fe3c:4d5e%7", "2001:db8:0:0:0:0:0:10"}))
      << "IPv6 addresses only, with their scope";
  ASSERT_NE(eth->FirstPrefix, nullptr);
  EXPECT_EQ(eth->FirstPrefix->PrefixLength, 64u);
  // The second prefix belongs to 2001:db8::10/64: the last 64 bits are cleared, which removes the
  // final 10.
  EXPECT_EQ(Text(eth->FirstPrefix->Next->Address.lpSockaddr), "2001:db8:0:0:0:0:0:0");

  ULONG size = 0;
  EXPECT_EQ(ip.getAdaptersAddresses(AF_INET, 0, nullptr, nullptr, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
  std::vector<BYTE> v4(size);
  ASSERT_EQ(ip.getAdaptersAddresses(AF_INET, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(v4.data()), &size),
            static_cast<ULONG>(ERROR_SUCCESS));
  int count = 0;
  for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(v4.data()); a; a = a->Next) ++count;
  EXPECT_EQ(count, 2) << "the tunnel has no IPv4 address";
  EXPECT_EQ(ip.getAdaptersAddresses(AF_IPX, 0, nullptr, nullptr, &size), static_cast<ULONG>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ip.getAdaptersAddresses(AF_INET6, 0, nullptr, nullptr, nullptr),
            static_cast<ULONG>(ERROR_INVALID_PARAMETER));
}

TEST_F(IpHelperTest, BestInterfaceFollowsRoutesAndPrefixes) {
  // The expected index is 0 for the unreachable case, because the function leaves the caller's
  // variable alone on failure.
  struct Case {
    const char* destination;
    int family;
    DWORD result;
    DWORD index;
  } const cases[] = {
      {"192.168.5.77", AF_INET, NO_ERROR, 7},  {"192.168.6.1", AF_INET, NO_ERROR, 7},
      {"127.0.0.5", AF_INET, NO_ERROR, 1},     {"10.9.9.9", AF_INET, ERROR_NETWORK_UNREACHABLE, 0},
      {"::1", AF_INET6, NO_ERROR, 1},          {"2001:db8::99", AF_INET6, NO_ERROR, 7},
      {"2001:db8:ffff::5", AF_INET6, NO_ERROR, 9},
  };
  for (const auto& c : cases) {
    // Zeroed for each case, so the IPv6 branch need only set the bytes that are not zero.
    sockaddr_storage storage{};
    if (c.family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&storage);
      in->sin_family = AF_INET;
      unsigned a, b, cc, d;
      std::sscanf(c.destination, "%u.%u.%u.%u", &a, &b, &cc, &d);
      // Octets written in reading order are network byte order, whatever the byte order of the
      // machine.
      const BYTE bytes[4] = {static_cast<BYTE>(a), static_cast<BYTE>(b), static_cast<BYTE>(cc), static_cast<BYTE>(d)};
      std::memcpy(&in->sin_addr, bytes, 4);
    } else {
      auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
      in6->sin6_family = AF_INET6;
      const std::string text = c.destination;
      if (text == "::1") {
        in6->sin6_addr.s6_addr[15] = 1;
      } else {
        // Both remaining IPv6 destinations start with 2001:db8. The third group tells them apart:
        // 0 matches the /64 of adapter 7, and ffff that of adapter 9.
        const BYTE prefix[] = {0x20, 0x01, 0x0d, 0xb8};
        std::memcpy(in6->sin6_addr.s6_addr, prefix, 4);
        if (text == "2001:db8::99") in6->sin6_addr.s6_addr[15] = 0x99;
        if (text == "2001:db8:ffff::5") {
          in6->sin6_addr.s6_addr[4] = 0xff;
          in6->sin6_addr.s6_addr[5] = 0xff;
          in6->sin6_addr.s6_addr[15] = 5;
        }
      }
    }
    // Reset for each case, so an index left from the case before cannot pass for a result.
    DWORD index = 0;
    EXPECT_EQ(ip.getBestInterfaceEx(reinterpret_cast<sockaddr*>(&storage), &index), c.result) << c.destination;
    EXPECT_EQ(index, c.index) << c.destination;
  }
  EXPECT_EQ(ip.getBestInterfaceEx(nullptr, nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(IpHelperTest, MibTablesInWindowsLayout) {
  DWORD count = 0;
  ASSERT_EQ(ip.getNumberOfInterfaces(&count), static_cast<DWORD>(NO_ERROR));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(ip.getNumberOfInterfaces(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  auto ifBuffer = Fetch(ERROR_INSUFFICIENT_BUFFER, [&](BYTE* b, PULONG size) {
    return static_cast<ULONG>(ip.getIfTable(reinterpret_cast<PMIB_IFTABLE>(b), size, TRUE));
  });
  const auto* ifTable = reinterpret_cast<const MIB_IFTABLE*>(ifBuffer.data());
  ASSERT_EQ(ifTable->dwNumEntries, 3u);
  // Rows are in index order 1, 7, 9, so position 1 is the Ethernet adapter.
  const MIB_IFROW& eth = ifTable->table[1];
  EXPECT_EQ(eth.dwIndex, 7u);
  EXPECT_EQ(eth.dwType, IF_TYPE_ETHERNET_CSMACD);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(eth.bDescr)), "Office NIC");
  EXPECT_EQ(eth.dwDescrLen, 11u) << "counted with its terminator";

  auto addrBuffer = Fetch(ERROR_INSUFFICIENT_BUFFER, [&](BYTE* b, PULONG size) {
    return static_cast<ULONG>(ip.getIpAddrTable(reinterpret_cast<PMIB_IPADDRTABLE>(b), size, TRUE));
  });
  const auto* addrTable = reinterpret_cast<const MIB_IPADDRTABLE*>(addrBuffer.data());
  // One row per IPv4 address: one on loopback and two on Ethernet, with none for the tunnel.
  ASSERT_EQ(addrTable->dwNumEntries, 3u);
  const BYTE* first = reinterpret_cast<const BYTE*>(&addrTable->table[0].dwAddr);
  EXPECT_EQ(first[0], 127) << "network byte order, sorted";
  EXPECT_EQ(addrTable->table[1].dwIndex, 7u);
  const BYTE* mask = reinterpret_cast<const BYTE*>(&addrTable->table[1].dwMask);
  EXPECT_EQ(mask[2], 255);
  EXPECT_EQ(mask[3], 0);

  auto routeBuffer = Fetch(ERROR_INSUFFICIENT_BUFFER, [&](BYTE* b, PULONG size) {
    return static_cast<ULONG>(ip.getIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(b), size, TRUE));
  });
  const auto* routes = reinterpret_cast<const MIB_IPFORWARDTABLE*>(routeBuffer.data());
  // Three IPv4 addresses, none of them a /32, give two routes each.
  ASSERT_EQ(routes->dwNumEntries, 6u) << "a subnet and a host route per address";
  // Swapped back to host order before comparing, as the sort works on the numeric address. Equal
  // neighbours are allowed.
  for (DWORD i = 1; i < routes->dwNumEntries; ++i)
    EXPECT_LE(__builtin_bswap32(routes->table[i - 1].dwForwardDest), __builtin_bswap32(routes->table[i].dwForwardDest));

  pal::ScriptedNetwork scripted = OfficeNetwork();
  // A single explicit route takes the place of the six derived ones, so the table below has
  // exactly one row.
  scripted.routes = {{"0.0.0.0", "0.0.0.0", "192.168.5.1", 7, MIB_IPROUTE_TYPE_INDIRECT}};
  pal::SetScriptedNetwork(scripted);
  ULONG size = 0;
  ASSERT_EQ(ip.getIpForwardTable(nullptr, &size, FALSE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> one(size);
  ASSERT_EQ(ip.getIpForwardTable(reinterpret_cast<PMIB_IPFORWARDTABLE>(one.data()), &size, FALSE),
            static_cast<DWORD>(NO_ERROR));
  const auto* defaultRoute = reinterpret_cast<const MIB_IPFORWARDTABLE*>(one.data());
  ASSERT_EQ(defaultRoute->dwNumEntries, 1u);
  EXPECT_EQ(defaultRoute->table[0].dwForwardType, MIB_IPROUTE_TYPE_INDIRECT);
  EXPECT_EQ(reinterpret_cast<const BYTE*>(&defaultRoute->table[0].dwForwardNextHop)[3], 1);
  EXPECT_EQ(ip.getIpForwardTable(nullptr, nullptr, FALSE), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(IpHelperTest, MachineInterfacesWithoutScript) {
  // Undoes what SetUp did, so the calls below reach the machine's interfaces; clearing once more
  // in TearDown does no harm.
  pal::ClearScriptedNetwork();
  ULONG size = 0;
  ASSERT_EQ(ip.getIfTable(nullptr, &size, TRUE), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> buffer(size);
  ASSERT_EQ(ip.getIfTable(reinterpret_cast<PMIB_IFTABLE>(buffer.data()), &size, TRUE), static_cast<DWORD>(NO_ERROR));
  const auto* table = reinterpret_cast<const MIB_IFTABLE*>(buffer.data());
  bool loopback = false;
  // Looks for the loopback type in any row, since the number and order of interfaces depend on the
  // machine running the test.
  for (DWORD i = 0; i < table->dwNumEntries; ++i) loopback = loopback || table->table[i].dwType == IF_TYPE_SOFTWARE_LOOPBACK;
  EXPECT_TRUE(loopback) << "every machine has its loopback interface";
}

}  // namespace
