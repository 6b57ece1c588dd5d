#pragma once
// Private to the built-in IP helper ("iphlpapi.dll") and SNMP extension agent
// ("inetmib1.dll"): the network they both report, as neutral records that
// need neither side's headers. Numbers are in host byte order.

#include <cstdint>
#include <string>
#include <vector>

namespace pal::netinfo {

struct Ipv4Address {
  uint32_t address = 0;
  uint32_t mask = 0;
};

struct Ipv6Address {
  uint8_t bytes[16] = {};
  uint32_t scopeId = 0;
  uint32_t prefixLength = 0;
};

struct Adapter {
  std::string name;
  std::string description;
  uint32_t index = 0;
  uint32_t type = 6;  // IANA ifType
  uint32_t mtu = 1500;
  std::vector<uint8_t> mac;
  std::vector<Ipv4Address> ipv4;
  std::vector<Ipv6Address> ipv6;
};

struct Route {
  uint32_t destination = 0;
  uint32_t mask = 0;
  uint32_t nextHop = 0;
  uint32_t interfaceIndex = 0;
  uint32_t type = 3;  // ipRouteType: 3 direct, 4 indirect
};

struct Network {
  std::vector<Adapter> adapters;  // by interface index
  std::vector<Route> routes;
};

// The scripted network when a test set one, else the machine's.
Network CurrentNetwork();

// Adds the routes that follow from the adapters' IPv4 addresses: one per
// subnet and one per local address.
void AddInterfaceRoutes(Network& network);

// The host side (netinfo_host.cpp).
// The machine's interfaces and its IPv4 default routes; false when the host
// cannot list them.
bool ReadHostNetwork(Network& network);
bool ParseIpv4(const std::string& text, uint32_t& address);
// "x::y" or "x::y%scope".
bool ParseIpv6(const std::string& text, uint8_t bytes[16], uint32_t& scopeId);

}  // namespace pal::netinfo
