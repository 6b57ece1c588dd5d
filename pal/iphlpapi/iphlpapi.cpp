// The built-in IP helper library "iphlpapi.dll": adapter lists, the MIB-II
// interface, address and route tables and route look-ups, with Windows'
// layouts, sizes and error codes, over the scripted network of a test or the
// machine's own interfaces (netinfo_host.cpp).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>

#include "pal/base/immortal.h"
#include <iphlpapi.h>
#include "pal/base/module_internal.h"
#include "pal/iphlpapi/netinfo_internal.h"
#include "pal/base/utf.h"
#include <winbase.h>
#include <ws2tcpip.h>

namespace {

using pal::netinfo::Adapter;
using pal::netinfo::Network;

// The scripted network ------------------------------------------------------------------

struct Script {
  // Guards network, which tests replace while other threads may be asking for it.
  std::mutex lock;
  // Empty means that no script is set and CurrentNetwork reads the machine's interfaces; a script
  // with no adapters is a different state and is still used.
  std::optional<Network> network;
};

Script& TheScript() {
  // Built on first use, so no order of static initialisation between source files matters.
  static pal::detail::Immortal<Script> script;
  return script.Get();
}

// A prefix of 24 gives 1 << 8 = 256, less one 0xFF, inverted 0xFFFFFF00. Zero needs its own case
// because a shift by 32 is undefined for a 32-bit value, and lengths above 32 count as 32.
uint32_t MaskOfPrefix(uint32_t bits) { return bits == 0 ? 0u : (bits >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - bits)) - 1)); }

// Converts the text form of a script into the host-order form that the rest of the code uses.
// Adapters end up in index order, and routes are either the scripted ones or derived from the
// addresses.
Network FromScript(const pal::ScriptedNetwork& script) {
  Network network;
  for (const auto& scripted : script.adapters) {
    Adapter adapter;
    adapter.name = scripted.name;
    adapter.description = scripted.description;
    adapter.index = scripted.index;
    adapter.type = scripted.type;
    adapter.mtu = scripted.mtu;
    // Cut to 8 bytes, the size of the address fields in IP_ADAPTER_INFO, IP_ADAPTER_ADDRESSES and
    // MIB_IFROW, into which the bytes are later copied without another check.
    adapter.mac.assign(scripted.mac.begin(), scripted.mac.begin() + std::min<size_t>(scripted.mac.size(), 8));
    for (const auto& text : scripted.addresses) {
      const size_t slash = text.find('/');
      const std::string address = text.substr(0, slash);
      const int prefix = slash == std::string::npos ? -1 : std::atoi(text.c_str() + slash + 1);
      pal::netinfo::Ipv4Address v4;
      pal::netinfo::Ipv6Address v6;
      // IPv4 is tried first, then IPv6, whose parser also gives the scope, as in "fe80::1%7". Text
      // that neither accepts adds no address.
      if (pal::netinfo::ParseIpv4(address, v4.address)) {
        v4.mask = MaskOfPrefix(static_cast<uint32_t>(prefix < 0 ? 32 : prefix));
        adapter.ipv4.push_back(v4);
      } else if (pal::netinfo::ParseIpv6(address, v6.bytes, v6.scopeId)) {
        v6.prefixLength = static_cast<uint32_t>(prefix < 0 ? 128 : prefix);
        adapter.ipv6.push_back(v6);
      }
    }
    network.adapters.push_back(std::move(adapter));
  }
  // Must come before the routes are derived, since AddInterfaceRoutes follows this order, and
  // IpGetIfTable relies on it instead of sorting. Being stable, it keeps adapters with equal
  // indexes in script order.
  std::stable_sort(network.adapters.begin(), network.adapters.end(),
                   [](const Adapter& a, const Adapter& b) { return a.index < b.index; });
  // One scripted route is enough to replace the derived ones entirely; the two kinds are not
  // merged.
  if (script.routes.empty()) {
    pal::netinfo::AddInterfaceRoutes(network);
  } else {
    for (const auto& scripted : script.routes) {
      pal::netinfo::Route route;
      pal::netinfo::ParseIpv4(scripted.destination, route.destination);
      pal::netinfo::ParseIpv4(scripted.mask, route.mask);
      pal::netinfo::ParseIpv4(scripted.nextHop, route.nextHop);
      route.interfaceIndex = scripted.interfaceIndex;
      route.type = scripted.type;
      network.routes.push_back(route);
    }
  }
  return network;
}

// Values -------------------------------------------------------------------------------------

DWORD NetworkOrder(uint32_t hostOrder) { return __builtin_bswap32(hostOrder); }

void FormatIpv4(uint32_t address, char (&out)[16]) {
  std::snprintf(out, sizeof out, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                address & 0xFF);
}

bool IsLoopbackAdapter(const Adapter& adapter) { return adapter.type == IF_TYPE_SOFTWARE_LOOPBACK; }

// The MIB_IF_TYPE_* that GetAdaptersInfo reports.
UINT AdapterInfoType(uint32_t type) {
  // Types outside these cases, a tunnel for example, are reported as MIB_IF_TYPE_OTHER, while
  // GetAdaptersAddresses and GetIfTable pass the type on unchanged.
  switch (type) {
    case IF_TYPE_ETHERNET_CSMACD:
    case IF_TYPE_PPP:
    case IF_TYPE_SOFTWARE_LOOPBACK:
    case IF_TYPE_IEEE80211:
      return type;
    default:
      return MIB_IF_TYPE_OTHER;
  }
}

// Cuts text that is too long and always terminates it. The size must be at least 1, because size -
// 1 would wrap at 0.
void CopyText(char* out, size_t size, const std::string& text) {
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Ends the list at this entry; a caller with more addresses sets Next afterwards.
void FillAddrString(IP_ADDR_STRING& entry, uint32_t address, uint32_t mask, DWORD context) {
  entry.Next = nullptr;
  FormatIpv4(address, entry.IpAddress.String);
  FormatIpv4(mask, entry.IpMask.String);
  entry.Context = context;
}

// GetAdaptersInfo ------------------------------------------------------------------------------

ULONG WINAPI IpGetAdaptersInfo(PIP_ADAPTER_INFO info, PULONG size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  try {
    // A private copy, which must outlive the list of pointers into it below.
    const Network network = pal::netinfo::CurrentNetwork();
    // Windows leaves the loopback adapter out of this list.
    std::vector<const Adapter*> adapters;
    size_t extraAddresses = 0;
    for (const auto& adapter : network.adapters) {
      if (IsLoopbackAdapter(adapter)) continue;
      adapters.push_back(&adapter);
      // The first address sits inside IP_ADAPTER_INFO itself, so an adapter with three addresses
      // needs two further entries, and one with none or one needs no more.
      if (adapter.ipv4.size() > 1) extraAddresses += adapter.ipv4.size() - 1;
    }
    if (adapters.empty()) return ERROR_NO_DATA;
    const size_t needed = adapters.size() * sizeof(IP_ADAPTER_INFO) + extraAddresses * sizeof(IP_ADDR_STRING);
    if (!info || *size < needed) {
      *size = static_cast<ULONG>(needed);
      return ERROR_BUFFER_OVERFLOW;
    }
    // Covers the fields not set below, so they read as zero instead of what the caller's buffer
    // held.
    std::memset(info, 0, needed);
    // The first byte after the adapter rows. The loop below takes one entry from here for each
    // address counted in extraAddresses.
    auto* extra = reinterpret_cast<IP_ADDR_STRING*>(info + adapters.size());
    for (size_t i = 0; i < adapters.size(); ++i) {
      const Adapter& adapter = *adapters[i];
      IP_ADAPTER_INFO& entry = info[i];
      // The rows are adjacent, but callers follow Next, so the last one must be null.
      entry.Next = i + 1 < adapters.size() ? &info[i + 1] : nullptr;
      entry.ComboIndex = adapter.index;
      CopyText(entry.AdapterName, sizeof entry.AdapterName, adapter.name);
      CopyText(entry.Description, sizeof entry.Description, adapter.description);
      entry.AddressLength = static_cast<UINT>(adapter.mac.size());
      std::copy(adapter.mac.begin(), adapter.mac.end(), entry.Address);
      entry.Index = adapter.index;
      entry.Type = AdapterInfoType(adapter.type);
      // An adapter without an IPv4 address lists 0.0.0.0, as Windows does.
      if (adapter.ipv4.empty()) {
        FillAddrString(entry.IpAddressList, 0, 0, 0);
      } else {
        FillAddrString(entry.IpAddressList, adapter.ipv4[0].address, adapter.ipv4[0].mask, adapter.index);
        IP_ADDR_STRING* last = &entry.IpAddressList;
        for (size_t a = 1; a < adapter.ipv4.size(); ++a) {
          FillAddrString(*extra, adapter.ipv4[a].address, adapter.ipv4[a].mask, adapter.index);
          last->Next = extra;
          last = extra++;
        }
      }
      uint32_t gateway = 0;
      for (const auto& route : network.routes)
        if (route.destination == 0 && route.mask == 0 && route.interfaceIndex == adapter.index) gateway = route.nextHop;
      FillAddrString(entry.GatewayList, gateway, gateway != 0 ? 0xFFFFFFFFu : 0, 0);
      FillAddrString(entry.DhcpServer, 0, 0, 0);
      FillAddrString(entry.PrimaryWinsServer, 0, 0, 0);
      FillAddrString(entry.SecondaryWinsServer, 0, 0, 0);
    }
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// GetAdaptersAddresses ---------------------------------------------------------------------------

constexpr ULONG kKnownGaaFlags = 0x07FF;
constexpr ULONG IP_ADAPTER_IPV4_ENABLED = 0x0080;
constexpr ULONG IP_ADAPTER_IPV6_ENABLED = 0x0100;

// Places the entries of the answer one after another in the caller's
// buffer; with no buffer it only counts, so the same walk gives the size.
class Placer {
 public:
  // A null base selects counting.
  explicit Placer(BYTE* base) : m_base(base) {}

  // Hands out the next piece of the buffer, or null when counting. The count moves on in both
  // cases, so a caller must test the result before writing but must call Take either way.
  template <class T>
  T* Take(size_t bytes = sizeof(T)) {
    // Rounds the offset up to a multiple of 8, so that structures with pointers after odd-length
    // text stay aligned: 13 + 7 = 20, and clearing the low three bits gives 16.
    m_used = (m_used + 7) & ~size_t{7};
    T* place = m_base ? reinterpret_cast<T*>(m_base + m_used) : nullptr;
    m_used += bytes;
    return place;
  }
  size_t Used() const { return m_used; }

 private:
  BYTE* m_base;
  size_t m_used = 0;
};

WCHAR* PlaceWide(Placer& placer, const std::string& text) {
  const WString wide = pal::utf::ToUtf16(text);
  // Room for the terminator too, so even empty text takes space and yields a valid pointer to an
  // empty string.
  WCHAR* out = placer.Take<WCHAR>((wide.size() + 1) * sizeof(WCHAR));
  if (out) {
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
  }
  return out;
}

// Gives the length in both passes but writes the address only when there is a buffer. Port and
// padding are not set here; they are zero because IpGetAdaptersAddresses clears the buffer first.
LPSOCKADDR PlaceIpv4(Placer& placer, uint32_t address, INT& length) {
  auto* sa = placer.Take<sockaddr_in>();
  length = sizeof(sockaddr_in);
  if (sa) {
    sa->sin_family = AF_INET;
    sa->sin_addr.s_addr = NetworkOrder(address);
  }
  return reinterpret_cast<LPSOCKADDR>(sa);
}

LPSOCKADDR PlaceIpv6(Placer& placer, const pal::netinfo::Ipv6Address& address, INT& length) {
  auto* sa = placer.Take<sockaddr_in6>();
  length = sizeof(sockaddr_in6);
  if (sa) {
    sa->sin6_family = AF_INET6;
    std::memcpy(sa->sin6_addr.s6_addr, address.bytes, 16);
    sa->sin6_scope_id = address.scopeId;
  }
  return reinterpret_cast<LPSOCKADDR>(sa);
}

// The network part of an IPv6 address.
pal::netinfo::Ipv6Address Ipv6Prefix(const pal::netinfo::Ipv6Address& address) {
  pal::netinfo::Ipv6Address prefix = address;
  // A prefix names a network, so the scope of the address it came from is dropped.
  prefix.scopeId = 0;
  // Clears the bits from the prefix length to the end, the highest bit of a byte first. With a
  // length of 64, bytes 8 to 15 become zero and 2001:db8::10 turns into 2001:db8::. A length of
  // 128 clears nothing.
  for (uint32_t bit = address.prefixLength; bit < 128; ++bit)
    prefix.bytes[bit / 8] = static_cast<uint8_t>(prefix.bytes[bit / 8] & ~(0x80u >> (bit % 8)));
  return prefix;
}

// Links each placed entry after the one before it, the first into *first; an
// entry without room (null) is skipped.
template <class T>
class EntryChain {
 public:
  // The pointer may be null while counting, because Link then gets null entries and returns before
  // using it.
  explicit EntryChain(T** first) : m_first(first) {}
  void Link(T* next) {
    if (!next) return;
    if (m_last)
      m_last->Next = next;
    else
      *m_first = next;
    m_last = next;
  }

 private:
  T** m_first;
  T* m_last = nullptr;
};

// Lays out one adapter: its entry, its texts, then its unicast addresses and prefixes. It runs
// once to count and once to write, so which Take calls are made, and their sizes, must depend on
// adapter, family and flags alone and never on whether entry is null. Otherwise the second pass
// could outgrow the size measured by the first.
void PlaceAdapter(Placer& placer, const Adapter& adapter, ULONG family, ULONG flags, IP_ADAPTER_ADDRESSES*& previous) {
  IP_ADAPTER_ADDRESSES* entry = placer.Take<IP_ADAPTER_ADDRESSES>();
  if (entry) {
    std::memset(entry, 0, sizeof *entry);
    entry->Length = sizeof *entry;
    // Zero says that the adapter lacks the protocol. This follows from the addresses it has, not
    // from the family asked for, so an IPv6 query still shows the IPv4 index.
    entry->IfIndex = adapter.ipv4.empty() ? 0 : adapter.index;
    entry->Ipv6IfIndex = adapter.ipv6.empty() ? 0 : adapter.index;
    entry->PhysicalAddressLength = static_cast<ULONG>(adapter.mac.size());
    std::copy(adapter.mac.begin(), adapter.mac.end(), entry->PhysicalAddress);
    entry->Flags = (adapter.ipv4.empty() ? 0 : IP_ADAPTER_IPV4_ENABLED) | (adapter.ipv6.empty() ? 0 : IP_ADAPTER_IPV6_ENABLED);
    entry->Mtu = adapter.mtu;
    entry->IfType = adapter.type;
    entry->OperStatus = IfOperStatusUp;
    for (ULONG& zone : entry->ZoneIndices) zone = adapter.index;
    // The type goes in the top 16 bits and the index in the 24 bits below: type 6 with index 7
    // gives 0x0006000007000000.
    entry->Luid = (static_cast<ULONGLONG>(adapter.type) << 48) | (static_cast<ULONGLONG>(adapter.index) << 24);
    entry->Ipv4Metric = entry->Ipv6Metric = 25;
    // Joins the adapters across calls; previous is the caller's variable and stays null while
    // counting.
    if (previous) previous->Next = entry;
    previous = entry;
  }
  char* name = placer.Take<char>(adapter.name.size() + 1);
  // Entry and name come from the same base, so a non-null name means that entry can be used as
  // well.
  if (name) {
    std::memcpy(name, adapter.name.c_str(), adapter.name.size() + 1);
    entry->AdapterName = name;
  }
  // The suffix is an empty string, not a null pointer, so callers can read it without a check.
  WCHAR* suffix = PlaceWide(placer, "");
  WCHAR* description = PlaceWide(placer, adapter.description);
  // Skipping the friendly name shortens it to an empty string; the field still points to text.
  WCHAR* friendly = (flags & GAA_FLAG_SKIP_FRIENDLY_NAME) ? PlaceWide(placer, "") : PlaceWide(placer, adapter.description);
  if (entry) {
    entry->DnsSuffix = suffix;
    entry->Description = description;
    entry->FriendlyName = friendly;
  }
  const bool wantV4 = family == AF_UNSPEC || family == AF_INET;
  const bool wantV6 = family == AF_UNSPEC || family == AF_INET6;
  if (!(flags & GAA_FLAG_SKIP_UNICAST)) {
    EntryChain<IP_ADAPTER_UNICAST_ADDRESS> chain(entry ? &entry->FirstUnicastAddress : nullptr);
    // Takes the list entry first and its socket address second. The address comes from a callable,
    // so IPv4 and IPv6 share the rest, and it has to be called while counting too, as it reserves
    // space.
    auto place = [&](auto placeAddress, UINT8 prefixLength) {
      auto* unicast = placer.Take<IP_ADAPTER_UNICAST_ADDRESS>();
      INT length = 0;
      LPSOCKADDR sa = placeAddress(length);
      if (unicast) {
        std::memset(unicast, 0, sizeof *unicast);
        unicast->Length = sizeof *unicast;
        unicast->Address = SOCKET_ADDRESS{sa, length};
        unicast->PrefixOrigin = IpPrefixOriginManual;
        unicast->SuffixOrigin = IpSuffixOriginManual;
        unicast->DadState = IpDadStatePreferred;
        // All bits set stands for a lifetime that never ends.
        unicast->ValidLifetime = unicast->PreferredLifetime = unicast->LeaseLifetime = 0xFFFFFFFFu;
        unicast->OnLinkPrefixLength = prefixLength;
      }
      chain.Link(unicast);
    };
    if (wantV4) {
      for (const auto& address : adapter.ipv4)
        place([&](INT& length) { return PlaceIpv4(placer, address.address, length); },
              static_cast<UINT8>(__builtin_popcount(address.mask)));
    }
    if (wantV6) {
      for (const auto& address : adapter.ipv6)
        place([&](INT& length) { return PlaceIpv6(placer, address, length); },
              static_cast<UINT8>(address.prefixLength));
    }
  }
  if (flags & GAA_FLAG_INCLUDE_PREFIX) {
    EntryChain<IP_ADAPTER_PREFIX> chain(entry ? &entry->FirstPrefix : nullptr);
    auto place = [&](auto placeAddress, ULONG prefixLength) {
      auto* prefix = placer.Take<IP_ADAPTER_PREFIX>();
      INT length = 0;
      LPSOCKADDR sa = placeAddress(length);
      if (prefix) {
        std::memset(prefix, 0, sizeof *prefix);
        prefix->Length = sizeof *prefix;
        prefix->Address = SOCKET_ADDRESS{sa, length};
        prefix->PrefixLength = prefixLength;
      }
      chain.Link(prefix);
    };
    if (wantV4) {
      for (const auto& address : adapter.ipv4)
        place([&](INT& length) { return PlaceIpv4(placer, address.address & address.mask, length); },
              static_cast<ULONG>(__builtin_popcount(address.mask)));
    }
    if (wantV6) {
      for (const auto& address : adapter.ipv6)
        place([&](INT& length) { return PlaceIpv6(placer, Ipv6Prefix(address), length); }, address.prefixLength);
    }
  }
}

ULONG WINAPI IpGetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES addresses,
                                    PULONG size) {
  // Unknown flag bits and a non-null reserved pointer are refused before anything is written,
  // *size included.
  if (!size || reserved || (flags & ~kKnownGaaFlags) ||
      (family != AF_UNSPEC && family != AF_INET && family != AF_INET6))
    return ERROR_INVALID_PARAMETER;
  try {
    const Network network = pal::netinfo::CurrentNetwork();
    std::vector<const Adapter*> adapters;
    for (const auto& adapter : network.adapters) {
      // AF_UNSPEC keeps adapters that have no address; a given family keeps those with at least
      // one address of it. Loopback stays in, unlike in IpGetAdaptersInfo.
      const bool has = family == AF_UNSPEC || (family == AF_INET && !adapter.ipv4.empty()) ||
                       (family == AF_INET6 && !adapter.ipv6.empty());
      if (has) adapters.push_back(&adapter);
    }
    if (adapters.empty()) return ERROR_NO_DATA;
    // The first pass has no buffer and yields the exact size. Both passes use the same network
    // copy, so the interfaces cannot change between measuring and writing.
    Placer measure(nullptr);
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    for (const Adapter* adapter : adapters) PlaceAdapter(measure, *adapter, family, flags, previous);
    const size_t needed = measure.Used();
    if (!addresses || *size < needed) {
      *size = static_cast<ULONG>(needed);
      return ERROR_BUFFER_OVERFLOW;
    }
    // Needed before the second pass, since the socket addresses are only partly filled in.
    std::memset(addresses, 0, needed);
    Placer placer(reinterpret_cast<BYTE*>(addresses));
    previous = nullptr;
    for (const Adapter* adapter : adapters) PlaceAdapter(placer, *adapter, family, flags, previous);
    return ERROR_SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// GetBestInterfaceEx ----------------------------------------------------------------------------

bool MatchesPrefix(const uint8_t* a, const uint8_t* b, uint32_t bits) {
  // Compares bit by bit from the highest bit of the first byte. Zero bits match any two addresses,
  // and lengths above 128 stop at 128.
  for (uint32_t bit = 0; bit < bits && bit < 128; ++bit) {
    const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
    if ((a[bit / 8] & mask) != (b[bit / 8] & mask)) return false;
  }
  return true;
}

// Picks the interface by longest match: over the routes for IPv4, over the adapters' own prefixes
// for IPv6. *index is written on success alone.
DWORD WINAPI IpGetBestInterfaceEx(sockaddr* destination, PDWORD index) {
  if (!destination || !index) return ERROR_INVALID_PARAMETER;
  try {
    const Network network = pal::netinfo::CurrentNetwork();
    if (destination->sa_family == AF_INET) {
      // Routes are kept in host order, so the address is swapped before it is masked.
      const uint32_t address = __builtin_bswap32(reinterpret_cast<const sockaddr_in*>(destination)->sin_addr.s_addr);
      const pal::netinfo::Route* best = nullptr;
      for (const auto& route : network.routes) {
        if ((address & route.mask) != (route.destination & route.mask)) continue;
        // For masks without gaps the larger number is the longer prefix: 0xFFFFFFFF beats
        // 0xFFFFFF00, so a host route wins over its subnet. On a tie the earlier route stays.
        if (!best || route.mask > best->mask) best = &route;
      }
      if (!best) return ERROR_NETWORK_UNREACHABLE;
      *index = best->interfaceIndex;
      return NO_ERROR;
    }
    if (destination->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(destination);
      const uint8_t* bytes = in6->sin6_addr.s6_addr;
      // Tests for fe80::/10: the first byte must be 0xFE and the top two bits of the second must
      // be 10, so fe80 to febf match.
      const bool linkLocal = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
      const Adapter* best = nullptr;
      uint32_t bestLength = 0;
      for (const auto& adapter : network.adapters) {
        for (const auto& address : adapter.ipv6) {
          // A link-local destination is on the link its scope names.
          if (linkLocal && in6->sin6_scope_id != 0 && in6->sin6_scope_id != adapter.index) continue;
          // An adapter's own address counts as a match of all 128 bits, so it beats another
          // adapter that merely shares the prefix.
          const uint32_t length = std::memcmp(address.bytes, bytes, 16) == 0 ? 128 : address.prefixLength;
          if (!MatchesPrefix(address.bytes, bytes, length)) continue;
          if (!best || length > bestLength) {
            best = &adapter;
            bestLength = length;
          }
        }
      }
      // Elsewhere: the first adapter with a global address reaches it.
      if (!best && !linkLocal) {
        // Link-local destinations never get here, since they cannot be reached through another
        // link. "Global" is taken loosely as an address outside fe80::/10, and the !best test
        // keeps the first adapter found.
        for (const auto& adapter : network.adapters) {
          if (IsLoopbackAdapter(adapter)) continue;
          for (const auto& address : adapter.ipv6)
            if (!(address.bytes[0] == 0xFE && (address.bytes[1] & 0xC0) == 0x80) && !best) best = &adapter;
        }
      }
      if (!best) return ERROR_NETWORK_UNREACHABLE;
      *index = best->index;
      return NO_ERROR;
    }
    return ERROR_INVALID_PARAMETER;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// MIB tables -------------------------------------------------------------------------------------

// The two-call pattern of the table functions: the size first, then the rows.
template <class Table, class Row>
DWORD FillTable(Table* table, PULONG size, const std::vector<Row>& rows) {
  if (!size) return ERROR_INVALID_PARAMETER;
  // Asks for room for one row even when there are none, as the Windows structures declare an array
  // of one; three rows need the header plus three row sizes.
  const size_t needed = offsetof(Table, table) + std::max<size_t>(rows.size(), 1) * sizeof(Row);
  if (!table || *size < needed) {
    *size = static_cast<ULONG>(needed);
    return ERROR_INSUFFICIENT_BUFFER;
  }
  // Reached only when the buffer holds every row. *size is not changed here.
  table->dwNumEntries = static_cast<DWORD>(rows.size());
  std::copy(rows.begin(), rows.end(), table->table);
  return NO_ERROR;
}

DWORD WINAPI IpGetIpForwardTable(PMIB_IPFORWARDTABLE table, PULONG size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  try {
    const Network network = pal::netinfo::CurrentNetwork();
    std::vector<pal::netinfo::Route> routes = network.routes;
    // An empty route table is an error of its own, whereas the interface and address tables
    // succeed with a count of 0.
    if (routes.empty()) return ERROR_NO_DATA;
    if (order) {
      std::stable_sort(routes.begin(), routes.end(), [](const auto& a, const auto& b) {
        if (a.destination != b.destination) return a.destination < b.destination;
        if (a.mask != b.mask) return a.mask < b.mask;
        return a.nextHop < b.nextHop;
      });
    }
    std::vector<MIB_IPFORWARDROW> rows;
    for (const auto& route : routes) {
      MIB_IPFORWARDROW row{};
      row.dwForwardDest = NetworkOrder(route.destination);
      row.dwForwardMask = NetworkOrder(route.mask);
      row.dwForwardNextHop = NetworkOrder(route.nextHop);
      row.dwForwardIfIndex = route.interfaceIndex;
      row.dwForwardType = route.type;
      row.dwForwardProto = route.type == MIB_IPROUTE_TYPE_DIRECT ? MIB_IPPROTO_LOCAL : MIB_IPPROTO_NETMGMT;
      row.dwForwardMetric1 = 25;
      row.dwForwardMetric2 = row.dwForwardMetric3 = row.dwForwardMetric4 = row.dwForwardMetric5 = 0xFFFFFFFFu;
      rows.push_back(row);
    }
    return FillTable(table, size, rows);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD WINAPI IpGetIfTable(PMIB_IFTABLE table, PULONG size, BOOL) {
  if (!size) return ERROR_INVALID_PARAMETER;
  try {
    const Network network = pal::netinfo::CurrentNetwork();
    std::vector<MIB_IFROW> rows;
    for (const auto& adapter : network.adapters) {
      MIB_IFROW row{};
      const WString name = pal::utf::ToUtf16("\\DEVICE\\TCPIP_" + adapter.name);
      // One element is left over, and the zeroed row supplies the terminator there.
      std::copy_n(name.begin(), std::min<size_t>(name.size(), MAX_INTERFACE_NAME_LEN - 1), row.wszName);
      row.dwIndex = adapter.index;
      row.dwType = adapter.type;
      row.dwMtu = adapter.mtu;
      // Fixed figures in bits per second, 10 million for loopback and a thousand million for the
      // rest, not measured ones.
      row.dwSpeed = IsLoopbackAdapter(adapter) ? 10000000u : 1000000000u;
      row.dwPhysAddrLen = static_cast<DWORD>(adapter.mac.size());
      std::copy(adapter.mac.begin(), adapter.mac.end(), row.bPhysAddr);
      row.dwAdminStatus = 1;
      row.dwOperStatus = IF_OPER_STATUS_OPERATIONAL;
      // The description is kept with its terminator, and counted with it.
      const size_t length = std::min<size_t>(adapter.description.size(), MAXLEN_IFDESCR - 1);
      // The zeroed row already holds the terminator after these bytes. "Office NIC" has 10
      // characters and is counted as 11.
      std::memcpy(row.bDescr, adapter.description.data(), length);
      row.dwDescrLen = static_cast<DWORD>(length + 1);
      rows.push_back(row);
    }
    // The rows are in interface index order either way.
    return FillTable(table, size, rows);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

DWORD WINAPI IpGetIpAddrTable(PMIB_IPADDRTABLE table, PULONG size, BOOL order) {
  if (!size) return ERROR_INVALID_PARAMETER;
  try {
    const Network network = pal::netinfo::CurrentNetwork();
    // Keeps addresses in host order until they are sorted; the swap happens when the rows are
    // built.
    struct Entry {
      uint32_t address;
      uint32_t mask;
      uint32_t index;
    };
    std::vector<Entry> entries;
    for (const auto& adapter : network.adapters)
      for (const auto& address : adapter.ipv4) entries.push_back({address.address, address.mask, adapter.index});
    // Without order the rows follow the adapters, and within an adapter its own list.
    if (order)
      std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.address < b.address; });
    std::vector<MIB_IPADDRROW> rows;
    for (const auto& entry : entries) {
      MIB_IPADDRROW row{};
      row.dwAddr = NetworkOrder(entry.address);
      row.dwIndex = entry.index;
      row.dwMask = NetworkOrder(entry.mask);
      row.dwBCastAddr = 1;
      row.dwReasmSize = 65535;
      row.wType = MIB_IPADDR_PRIMARY;
      rows.push_back(row);
    }
    return FillTable(table, size, rows);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

// Counts loopback too, in agreement with the number of rows in IpGetIfTable.
DWORD WINAPI IpGetNumberOfInterfaces(PDWORD count) {
  if (!count) return ERROR_INVALID_PARAMETER;
  try {
    *count = static_cast<DWORD>(pal::netinfo::CurrentNetwork().adapters.size());
    return NO_ERROR;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace

namespace pal {

void SetScriptedNetwork(ScriptedNetwork network) {
  // Converted before the lock is taken, so parsing holds up no reader and a failure here leaves
  // the earlier script in place.
  Network converted = FromScript(network);
  Script& script = TheScript();
  std::lock_guard guard(script.lock);
  script.network = std::move(converted);
}

void ClearScriptedNetwork() {
  Script& script = TheScript();
  std::lock_guard guard(script.lock);
  // From here on CurrentNetwork reads the machine's own interfaces again.
  script.network.reset();
}

namespace netinfo {

// Returns a copy, so callers work on a consistent snapshot without holding the lock, even if the
// script is replaced meanwhile. The inner block releases the lock before the host is read.
Network CurrentNetwork() {
  {
    Script& script = TheScript();
    std::lock_guard guard(script.lock);
    if (script.network) return *script.network;
  }
  Network network;
  // A failed read gives an empty network rather than a partly filled one; callers then report no
  // data or no rows.
  if (!ReadHostNetwork(network)) return Network{};
  return network;
}

void AddInterfaceRoutes(Network& network) {
  for (const auto& adapter : network.adapters) {
    for (const auto& address : adapter.ipv4) {
      Route subnet;
      subnet.destination = address.address & address.mask;
      subnet.mask = address.mask;
      // The adapter's own address as next hop marks the subnet as directly attached.
      subnet.nextHop = address.address;
      subnet.interfaceIndex = adapter.index;
      network.routes.push_back(subnet);
      // With a /32 address the subnet route already is the host route, so a second one would be a
      // duplicate.
      if (address.mask != 0xFFFFFFFFu) {
        Route host = subnet;
        host.destination = address.address;
        host.mask = 0xFFFFFFFFu;
        network.routes.push_back(host);
      }
    }
  }
}

}  // namespace netinfo

namespace detail {

// Callers look functions up by these names through GetProcAddress, so the spelling has to match
// the Windows exports.
std::vector<ModuleExport> IphlpapiExports() {
  return {
      Export("GetAdaptersAddresses", &IpGetAdaptersAddresses),
      Export("GetAdaptersInfo", &IpGetAdaptersInfo),
      Export("GetBestInterfaceEx", &IpGetBestInterfaceEx),
      Export("GetIfTable", &IpGetIfTable),
      Export("GetIpAddrTable", &IpGetIpAddrTable),
      Export("GetIpForwardTable", &IpGetIpForwardTable),
      Export("GetNumberOfInterfaces", &IpGetNumberOfInterfaces),
  };
}

}  // namespace detail
}  // namespace pal
