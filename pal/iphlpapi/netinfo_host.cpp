// The host side of the network information: the machine's interfaces from
// getifaddrs and its default routes from the kernel's route table.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "pal/iphlpapi/netinfo_internal.h"

namespace pal::netinfo {
namespace {

// Link types of the host and the IANA interface types that Windows reports.
struct TypePair {
  // The ARPHRD_* value that a packet socket address carries in sll_hatype.
  unsigned short hostType;
  uint32_t ifType;
};
// The four tunnel types and ARPHRD_NONE, a device without a link header, share 131, so the kind of
// tunnel is not kept.
constexpr TypePair kLinkTypes[] = {
    {ARPHRD_ETHER, 6},     {ARPHRD_LOOPBACK, 24},  {ARPHRD_PPP, 23},     {ARPHRD_IEEE80211, 71},
    {ARPHRD_TUNNEL, 131},  {ARPHRD_TUNNEL6, 131},  {ARPHRD_SIT, 131},    {ARPHRD_IPGRE, 131},
    {ARPHRD_NONE, 131},
};

// Searches the table from the front and falls back to 1, the IANA type "other", for a link type it
// does not list.
uint32_t IfTypeOf(unsigned short hostType) {
  for (const auto& pair : kLinkTypes)
    if (pair.hostType == hostType) return pair.ifType;
  return 1;
}

// Adds up the one bits of all bytes, which equals the prefix length when the ones are contiguous:
// eight bytes of 0xFF and eight of 0 give 64.
uint32_t PrefixLength(const uint8_t* mask, size_t size) {
  uint32_t bits = 0;
  for (size_t i = 0; i < size; ++i) bits += static_cast<uint32_t>(__builtin_popcount(mask[i]));
  return bits;
}

// The kernel's IPv4 default routes ("Iface Destination Gateway ..." in hexadecimal, network order).
void AddDefaultRoutes(Network& network, const std::map<std::string, uint32_t>& indexByName) {
  std::ifstream in("/proc/net/route");
  if (!in) return;
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    unsigned long destination = 0, gateway = 0, flags = 0, refs = 0, use = 0, metric = 0, mask = 0;
    // std::hex stays in force for the whole line. The kernel prints the counters and the metric in
    // decimal, but they are read only to reach the mask and then dropped. A line with too few
    // fields is skipped.
    if (!(fields >> name >> std::hex >> destination >> gateway >> flags >> refs >> use >> metric >> mask)) continue;
    if (destination != 0 || mask != 0) continue;
    const auto it = indexByName.find(name);
    if (it == indexByName.end()) continue;
    Route route;
    route.nextHop = ntohl(static_cast<uint32_t>(gateway));
    route.interfaceIndex = it->second;
    route.type = 4;
    network.routes.push_back(route);
  }
}

}  // namespace

// Clears the result first, so a failure leaves an empty network and not the previous one.
bool ReadHostNetwork(Network& network) {
  network = Network{};
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  // getifaddrs gives one entry per address, so an interface turns up several times; the map
  // gathers its entries by name.
  std::map<std::string, Adapter> byName;
  for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_name) continue;
    Adapter& adapter = byName[entry->ifa_name];
    if (adapter.name.empty()) {
      adapter.name = entry->ifa_name;
      adapter.description = entry->ifa_name;
      adapter.index = ::if_nametoindex(entry->ifa_name);
      // A first guess from the flags, replaced by the link type once the AF_PACKET entry is met.
      adapter.type = (entry->ifa_flags & IFF_LOOPBACK) ? 24 : 6;
    }
    // An interface may have no address; it is still kept as an adapter.
    if (!entry->ifa_addr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      adapter.type = IfTypeOf(link->sll_hatype);
      // sll_addr has room for 8 bytes, while sll_halen may state a longer hardware address.
      const size_t length = std::min<size_t>(link->sll_halen, 8);
      adapter.mac.assign(link->sll_addr, link->sll_addr + length);
    } else if (family == AF_INET) {
      Ipv4Address address;
      address.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
      if (entry->ifa_netmask)
        address.mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
      adapter.ipv4.push_back(address);
    } else if (family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      Ipv6Address address;
      std::memcpy(address.bytes, &in6->sin6_addr, 16);
      address.scopeId = in6->sin6_scope_id;
      if (entry->ifa_netmask)
        address.prefixLength =
            PrefixLength(reinterpret_cast<const sockaddr_in6*>(entry->ifa_netmask)->sin6_addr.s6_addr, 16);
      adapter.ipv6.push_back(address);
    }
  }
  ::freeifaddrs(list);
  std::map<std::string, uint32_t> indexByName;
  for (auto& [name, adapter] : byName) {
    // if_nametoindex answers 0 for a name it cannot resolve, such as an interface removed since
    // the listing.
    if (adapter.index == 0) continue;
    // Without a hardware address an adapter is no Ethernet adapter.
    if (adapter.type == 6 && adapter.mac.empty()) adapter.type = 131;
    // Holds kept adapters only, so that no default route can name an interface missing from the
    // list.
    indexByName[name] = adapter.index;
    network.adapters.push_back(std::move(adapter));
  }
  // The map yields names in alphabetical order: eth0 with index 2 comes before lo with index 1
  // until this sort.
  std::sort(network.adapters.begin(), network.adapters.end(),
            [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
  // Needs the finished adapter list, as it derives its routes from their addresses.
  AddInterfaceRoutes(network);
  AddDefaultRoutes(network, indexByName);
  return true;
}

bool ParseIpv4(const std::string& text, uint32_t& address) {
  in_addr value{};
  if (::inet_pton(AF_INET, text.c_str(), &value) != 1) return false;
  address = ntohl(value.s_addr);
  return true;
}

// scopeId is written even when parsing fails, bytes only on success.
bool ParseIpv6(const std::string& text, uint8_t bytes[16], uint32_t& scopeId) {
  scopeId = 0;
  std::string address = text;
  const size_t percent = address.find('%');
  if (percent != std::string::npos) {
    const std::string scope = address.substr(percent + 1);
    // inet_pton does not accept a scope suffix, so it is cut off first.
    address.resize(percent);
    char* end = nullptr;
    const unsigned long value = std::strtoul(scope.c_str(), &end, 10);
    // "fe80::1%3" gives scope 3, while "%eth0" stops at the "e" and is refused. A bare "%" also
    // ends at the terminator, hence the test for empty.
    if (scope.empty() || *end != '\0') return false;
    scopeId = static_cast<uint32_t>(value);
  }
  in6_addr value{};
  if (::inet_pton(AF_INET6, address.c_str(), &value) != 1) return false;
  std::memcpy(bytes, &value, 16);
  return true;
}

}  // namespace pal::netinfo
