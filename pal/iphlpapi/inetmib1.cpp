// The built-in SNMP extension agent "inetmib1.dll": the MIB-II objects of
// this machine (ifNumber, the interface, IP address and IP route tables) for
// in-process GET and GETNEXT queries, from the same network the IP helper
// reports. Names and values handed back are GlobalAlloc blocks.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "pal/base/module_internal.h"
#include "pal/iphlpapi/netinfo_internal.h"
#include <snmp.h>
#include <winbase.h>

namespace {

using Oid = std::vector<UINT>;

// One object instance of the view and its value.
struct Instance {
  // Full identifier with the instance suffix; the view is sorted and searched by it.
  Oid name;
  BYTE type = ASN_NULL;
  LONG number = 0;            // INTEGER, Counter32, Gauge32
  std::vector<BYTE> octets;   // OCTET STRING, IpAddress
};

// Set by AgentInit and never cleared; AgentQuery refuses to work until then.
std::atomic<bool> g_initialised{false};

// mib-2, the region the agent serves.
UINT g_region[] = {1, 3, 6, 1, 2, 1};

// The final 0 is the instance of a scalar object. The entry names below are only prefixes, to
// which BuildView adds a column and a row index.
const Oid kIfNumber = {1, 3, 6, 1, 2, 1, 2, 1, 0};
const Oid kIfEntry = {1, 3, 6, 1, 2, 1, 2, 2, 1};
const Oid kIpAddrEntry = {1, 3, 6, 1, 2, 1, 4, 20, 1};
const Oid kIpRouteEntry = {1, 3, 6, 1, 2, 1, 4, 21, 1};
// ipRoutingDiscards follows the route table, so a walk of the route table
// always comes to an object beyond it.
const Oid kIpRoutingDiscards = {1, 3, 6, 1, 2, 1, 4, 23, 0};

// Appends to a copy, so the shared prefixes stay unchanged: kIfEntry with {2, 1} gives
// 1.3.6.1.2.1.2.2.1.2.1.
Oid Child(const Oid& base, std::initializer_list<UINT> more) {
  Oid name = base;
  name.insert(name.end(), more);
  return name;
}

// Adds one arc per byte, most significant first: 0x0A000001 appends 10, 0, 0, 1. Rows therefore
// sort in numeric address order.
Oid WithAddress(Oid name, uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) name.push_back((address >> shift) & 0xFF);
  return name;
}

Instance Integer(Oid name, LONG value, BYTE type = ASN_INTEGER) {
  Instance instance;
  instance.name = std::move(name);
  instance.type = type;
  instance.number = value;
  return instance;
}

Instance Octets(Oid name, std::vector<BYTE> bytes, BYTE type = ASN_OCTETSTRING) {
  Instance instance;
  instance.name = std::move(name);
  instance.type = type;
  instance.octets = std::move(bytes);
  return instance;
}

// Stores the octets in the same high-to-low order as WithAddress, so a row's index and its address
// value agree.
Instance IpAddress(Oid name, uint32_t address) {
  return Octets(std::move(name),
                {static_cast<BYTE>(address >> 24), static_cast<BYTE>(address >> 16), static_cast<BYTE>(address >> 8),
                 static_cast<BYTE>(address)},
                ASN_IPADDRESS);
}

// The whole view, sorted by name; read afresh for every query.
std::vector<Instance> BuildView() {
  // A single snapshot feeds all the tables, so the interface count matches the interface rows
  // built from it.
  const pal::netinfo::Network network = pal::netinfo::CurrentNetwork();
  std::vector<Instance> view;
  view.push_back(Integer(kIfNumber, static_cast<LONG>(network.adapters.size())));
  for (const auto& adapter : network.adapters) {
    const UINT index = adapter.index;
    view.push_back(Integer(Child(kIfEntry, {1, index}), static_cast<LONG>(index)));
    view.push_back(Octets(Child(kIfEntry, {2, index}), std::vector<BYTE>(adapter.description.begin(), adapter.description.end())));
    view.push_back(Integer(Child(kIfEntry, {3, index}), static_cast<LONG>(adapter.type)));
    view.push_back(Integer(Child(kIfEntry, {4, index}), static_cast<LONG>(adapter.mtu)));
    // Both speeds fit a signed 32-bit LONG, whose largest value is 2147483647; a rate of 4 Gbit/s
    // would not.
    view.push_back(Integer(Child(kIfEntry, {5, index}), adapter.type == 24 ? 10000000 : 1000000000, ASN_GAUGE32));
    view.push_back(Octets(Child(kIfEntry, {6, index}), std::vector<BYTE>(adapter.mac.begin(), adapter.mac.end())));
    view.push_back(Integer(Child(kIfEntry, {7, index}), 1));
    view.push_back(Integer(Child(kIfEntry, {8, index}), 1));
    for (const auto& address : adapter.ipv4) {
      view.push_back(IpAddress(WithAddress(Child(kIpAddrEntry, {1}), address.address), address.address));
      view.push_back(Integer(WithAddress(Child(kIpAddrEntry, {2}), address.address), static_cast<LONG>(index)));
      view.push_back(IpAddress(WithAddress(Child(kIpAddrEntry, {3}), address.address), address.mask));
      view.push_back(Integer(WithAddress(Child(kIpAddrEntry, {4}), address.address), 1));
      view.push_back(Integer(WithAddress(Child(kIpAddrEntry, {5}), address.address), 65535));
    }
  }
  // The route table is indexed by destination alone: the first route to a
  // destination is the one the table shows.
  std::vector<uint32_t> seen;
  // Without this check two routes to one destination, such as two default routes, would give
  // instances with identical names. The order of network.routes decides which one is kept.
  for (const auto& route : network.routes) {
    if (std::find(seen.begin(), seen.end(), route.destination) != seen.end()) continue;
    seen.push_back(route.destination);
    const uint32_t destination = route.destination;
    view.push_back(IpAddress(WithAddress(Child(kIpRouteEntry, {1}), destination), destination));
    view.push_back(Integer(WithAddress(Child(kIpRouteEntry, {2}), destination), static_cast<LONG>(route.interfaceIndex)));
    view.push_back(Integer(WithAddress(Child(kIpRouteEntry, {3}), destination), 25));
    view.push_back(IpAddress(WithAddress(Child(kIpRouteEntry, {7}), destination), route.nextHop));
    view.push_back(Integer(WithAddress(Child(kIpRouteEntry, {8}), destination), static_cast<LONG>(route.type)));
    view.push_back(Integer(WithAddress(Child(kIpRouteEntry, {9}), destination), route.type == 3 ? 2 : 3));
    view.push_back(IpAddress(WithAddress(Child(kIpRouteEntry, {11}), destination), route.mask));
  }
  view.push_back(Integer(kIpRoutingDiscards, 0, ASN_COUNTER32));
  // Rows were added adapter by adapter, but a walk goes column by column: column 1 of every
  // adapter comes before column 2 of the first. Vector comparison goes arc by arc as numbers, with
  // a prefix before its extensions, which is the order GETNEXT needs. The binary search in
  // AgentQuery relies on it.
  std::sort(view.begin(), view.end(), [](const Instance& a, const Instance& b) { return a.name < b.name; });
  return view;
}

Oid NameOf(const AsnObjectIdentifier& oid) {
  // An empty name sorts before all others, so GETNEXT on it returns ifNumber, the first object of
  // the view.
  if (!oid.ids) return {};
  return Oid(oid.ids, oid.ids + oid.idLength);
}

// Gives back what a binding's value holds, as SnmpUtilAsnAnyFree would.
void FreeValue(AsnAny& value) {
  switch (value.asnType) {
    case ASN_OCTETSTRING:
    case ASN_BITS:
    case ASN_SEQUENCE:
    case ASN_IPADDRESS:
    case ASN_OPAQUE:
      // Only a stream marked dynamic belongs to the binding; any other is dropped without being
      // freed.
      if (value.asnValue.string.dynamic && value.asnValue.string.stream) GlobalFree(value.asnValue.string.stream);
      break;
    case ASN_OBJECTIDENTIFIER:
      if (value.asnValue.object.ids) GlobalFree(value.asnValue.object.ids);
      break;
    default:
      break;
  }
  // Clearing the pointers and the type makes a second call harmless, and lets SetValue start from
  // a zeroed value.
  std::memset(&value, 0, sizeof value);
  value.asnType = ASN_NULL;
}

bool SetName(AsnObjectIdentifier& name, const Oid& wanted) {
  // Allocating before freeing keeps the old name whole if memory runs out. The old ids must
  // themselves be a GlobalAlloc block, since they are freed here.
  auto* ids = static_cast<UINT*>(GlobalAlloc(GPTR, wanted.size() * sizeof(UINT)));
  if (!ids) return false;
  std::copy(wanted.begin(), wanted.end(), ids);
  if (name.ids) GlobalFree(name.ids);
  name.ids = ids;
  name.idLength = static_cast<UINT>(wanted.size());
  return true;
}

bool SetValue(AsnAny& value, const Instance& instance) {
  FreeValue(value);
  value.asnType = instance.type;
  if (instance.type == ASN_OCTETSTRING || instance.type == ASN_IPADDRESS) {
    BYTE* stream = nullptr;
    if (!instance.octets.empty()) {
      stream = static_cast<BYTE*>(GlobalAlloc(GPTR, instance.octets.size()));
      // The value was zeroed above, so it is left with a null stream, zero length and dynamic
      // unset, and a later FreeValue frees nothing.
      if (!stream) return false;
      std::copy(instance.octets.begin(), instance.octets.end(), stream);
    }
    value.asnValue.string.stream = stream;
    value.asnValue.string.length = static_cast<UINT>(instance.octets.size());
    // Empty octets allocate nothing, so there is no block for the caller to free.
    value.asnValue.string.dynamic = stream != nullptr;
  } else {
    value.asnValue.number = instance.number;
  }
  return true;
}

BOOL WINAPI AgentInit(DWORD, HANDLE* trapEvent, AsnObjectIdentifier* region) {
  // A null event tells the caller there are no traps to wait for.
  if (trapEvent) *trapEvent = nullptr;
  if (region) {
    region->idLength = sizeof g_region / sizeof g_region[0];
    // Points at the static array rather than a copy, so the caller must not free it.
    region->ids = g_region;
  }
  g_initialised = true;
  return TRUE;
}

// Only one region is served.
BOOL WINAPI AgentInitEx(AsnObjectIdentifier*) { return FALSE; }

// FALSE means the agent is not initialised or an argument is null. Other failures return TRUE and
// are reported through errorStatus, with errorIndex counting bindings from 1.
BOOL WINAPI AgentQuery(BYTE type, SnmpVarBindList* bindings, AsnInteger32* errorStatus, AsnInteger32* errorIndex) {
  if (!g_initialised || !bindings || !errorStatus || !errorIndex) return FALSE;
  *errorStatus = SNMP_ERRORSTATUS_NOERROR;
  *errorIndex = 0;
  try {
    if (type == SNMP_PDU_SET) {
      *errorStatus = bindings->len != 0 ? SNMP_ERRORSTATUS_READONLY : SNMP_ERRORSTATUS_NOERROR;
      *errorIndex = bindings->len != 0 ? 1 : 0;
      return TRUE;
    }
    if (type != SNMP_PDU_GET && type != SNMP_PDU_GETNEXT) {
      *errorStatus = SNMP_ERRORSTATUS_GENERR;
      return TRUE;
    }
    // Built once per call, so all bindings of a request are answered from the same state. Pointers
    // in found refer into this vector, which must stay unmodified until the loop ends.
    const std::vector<Instance> view = BuildView();
    for (UINT i = 0; i < bindings->len; ++i) {
      SnmpVarBind& binding = bindings->list[i];
      const Oid name = NameOf(binding.name);
      const Instance* found = nullptr;
      if (type == SNMP_PDU_GET) {
        for (const auto& instance : view)
          if (instance.name == name) found = &instance;
      } else {
        // Finds the first name strictly greater than the one asked for, which need not exist
        // itself: both 1.3.6.1.2.1.2 and 1.3.6.1.2.1.2.1 lead to ifNumber at 1.3.6.1.2.1.2.1.0.
        // Asking after ipRoutingDiscards reaches the end.
        const auto it = std::upper_bound(view.begin(), view.end(), name,
                                         [](const Oid& wanted, const Instance& instance) { return wanted < instance.name; });
        if (it != view.end()) found = &*it;
      }
      // Nothing there, or past the end of the view: the binding stays as it was.
      if (!found) {
        *errorStatus = SNMP_ERRORSTATUS_NOSUCHNAME;
        *errorIndex = static_cast<AsnInteger32>(i + 1);
        return TRUE;
      }
      // GET matched the name exactly, so only GETNEXT rewrites it. If SetName fails, SetValue is
      // not run and the binding keeps both its old name and value.
      if ((type == SNMP_PDU_GETNEXT && !SetName(binding.name, found->name)) || !SetValue(binding.value, *found)) {
        *errorStatus = SNMP_ERRORSTATUS_GENERR;
        *errorIndex = static_cast<AsnInteger32>(i + 1);
        return TRUE;
      }
    }
    return TRUE;
  } catch (const std::bad_alloc&) {
    *errorStatus = SNMP_ERRORSTATUS_GENERR;
    // Reached when building the view or copying a name runs out of memory. errorIndex is still 0
    // here, so no single binding is blamed, and the exception does not cross into the caller.
    return TRUE;
  }
}

// The agent sends no traps.
BOOL WINAPI AgentTrap(AsnObjectIdentifier*, AsnInteger32*, AsnInteger32*, AsnTimeticks*, SnmpVarBindList*) {
  return FALSE;
}

}  // namespace

namespace pal::detail {

// The handlers have internal linkage, so this table is how a caller reaches them, by the entry
// point names the SNMP service expects of an extension agent.
std::vector<ModuleExport> Inetmib1Exports() {
  return {
      Export("SnmpExtensionInit", &AgentInit),
      Export("SnmpExtensionInitEx", &AgentInitEx),
      Export("SnmpExtensionQuery", &AgentQuery),
      Export("SnmpExtensionTrap", &AgentTrap),
  };
}

}  // namespace pal::detail
