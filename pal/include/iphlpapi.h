/*
 * Describes the IP helper tables as fixed binary layouts, so that a program and the library it
 * binds at run time agree on every offset. Results come in two shapes: linked lists
 * (IP_ADAPTER_INFO, IP_ADAPTER_ADDRESSES and the entries hanging from them) and MIB tables, which
 * are a row count followed by the rows. The interface index is the key that joins an adapter to
 * its address and route rows. The static_asserts stop the build when a type or a field order
 * shifts a layout. A test installs a ScriptedNetwork before it calls the bound functions and
 * clears it afterwards.
 */
#pragma once
// The IP helper library: adapter lists, the interface, address and route
// tables, and route look-ups, with Windows' 64-bit layouts and values. The
// library is the built-in module "iphlpapi.dll"; product code binds its
// functions by name with GetProcAddress.
//
// What it reports comes from the machine's interfaces (the host's interface
// addresses and IPv4 routes) or, while a test has set one, from a scripted
// network (pal::SetScriptedNetwork below), so that tests see fixed adapters.

#include <cstddef>
#include <string>
#include <vector>

#include <winerror.h>
#include <winsock2.h>
#include <wintypes.h>

// Interface types (IANA ifType) -----------------------------------------------------
constexpr ULONG IF_TYPE_OTHER = 1;
constexpr ULONG IF_TYPE_ETHERNET_CSMACD = 6;
constexpr ULONG IF_TYPE_PPP = 23;
constexpr ULONG IF_TYPE_SOFTWARE_LOOPBACK = 24;
constexpr ULONG IF_TYPE_IEEE80211 = 71;
constexpr ULONG IF_TYPE_TUNNEL = 131;
// The MIB_IF_TYPE_ names repeat the IF_TYPE_ numbers as UINT, matching IP_ADAPTER_INFO::Type,
// while the ULONG set matches the IFTYPE fields.
constexpr UINT MIB_IF_TYPE_OTHER = 1;
constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
constexpr UINT MIB_IF_TYPE_LOOPBACK = 24;

// Adapter information (GetAdaptersInfo) ------------------------------------------------
constexpr int MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr int MAX_ADAPTER_NAME_LENGTH = 256;
constexpr int MAX_ADAPTER_ADDRESS_LENGTH = 8;

struct IP_ADDRESS_STRING {
  char String[4 * 4];
};
using PIP_ADDRESS_STRING = IP_ADDRESS_STRING*;
using IP_MASK_STRING = IP_ADDRESS_STRING;

// Next leads to a further address of the same list. The 8 + 16 + 16 + 4 bytes of the members end
// at 44, and the pointer's alignment pads the node to 48, which counts because nodes are embedded
// in IP_ADAPTER_INFO.
struct IP_ADDR_STRING {
  IP_ADDR_STRING* Next;
  IP_ADDRESS_STRING IpAddress;
  IP_MASK_STRING IpMask;
  DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;
static_assert(sizeof(IP_ADDR_STRING) == 48);

// A list node whose address lists start inside it: IpAddressList, GatewayList and the others are
// first nodes held by value, and only later nodes are reached through their Next. Copying the
// structure therefore copies pointers to the old nodes, not the nodes themselves.
struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO* Next;
  DWORD ComboIndex;
  // The 4 extra bytes are part of the layout: 12 + 260 + 132 puts AddressLength at 404, as
  // asserted below.
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
  // Tells how many bytes of Address count; an Ethernet address fills 6 of the 8.
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD Index;
  UINT Type;
  UINT DhcpEnabled;
  PIP_ADDR_STRING CurrentIpAddress;
  IP_ADDR_STRING IpAddressList;
  IP_ADDR_STRING GatewayList;
  IP_ADDR_STRING DhcpServer;
  BOOL HaveWins;
  IP_ADDR_STRING PrimaryWinsServer;
  IP_ADDR_STRING SecondaryWinsServer;
  // 64 bits wide whatever the host's time_t is, which keeps the structure at 704 bytes.
  INT64 LeaseObtained;  // time_t
  INT64 LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;
static_assert(sizeof(IP_ADAPTER_INFO) == 704);
static_assert(offsetof(IP_ADAPTER_INFO, AddressLength) == 404 && offsetof(IP_ADAPTER_INFO, Index) == 416 &&
              offsetof(IP_ADAPTER_INFO, Type) == 420 && offsetof(IP_ADAPTER_INFO, IpAddressList) == 440);

// Adapter addresses (GetAdaptersAddresses) ----------------------------------------------
struct SOCKET_ADDRESS {
  LPSOCKADDR lpSockaddr;
  INT iSockaddrLength;
};
using PSOCKET_ADDRESS = SOCKET_ADDRESS*;
static_assert(sizeof(SOCKET_ADDRESS) == 16);

using IF_INDEX = ULONG;
using IFTYPE = ULONG;

// The fixed INT base keeps each of these enumerations at 4 bytes inside the structures below.
// Unlisted values count up from the one before, so inserting a name in the middle would renumber
// the rest: IpPrefixOriginRouterAdvertisement is 4.
enum IP_PREFIX_ORIGIN : INT { IpPrefixOriginOther = 0, IpPrefixOriginManual, IpPrefixOriginWellKnown, IpPrefixOriginDhcp,
                              IpPrefixOriginRouterAdvertisement };
enum IP_SUFFIX_ORIGIN : INT { IpSuffixOriginOther = 0, IpSuffixOriginManual, IpSuffixOriginWellKnown, IpSuffixOriginDhcp,
                              IpSuffixOriginLinkLayerAddress, IpSuffixOriginRandom };
enum IP_DAD_STATE : INT { IpDadStateInvalid = 0, IpDadStateTentative, IpDadStateDuplicate, IpDadStateDeprecated,
                          IpDadStatePreferred };
// Starts at 1, so a zeroed field holds none of these states; IfOperStatusLowerLayerDown comes out
// as 7.
enum IF_OPER_STATUS : INT { IfOperStatusUp = 1, IfOperStatusDown, IfOperStatusTesting, IfOperStatusUnknown,
                            IfOperStatusDormant, IfOperStatusNotPresent, IfOperStatusLowerLayerDown };

struct IP_ADAPTER_UNICAST_ADDRESS {
  union {
    // Never needed for its value: it gives the union 8-byte alignment and lays Length and Flags
    // over the same 8 bytes, so writing Alignment overwrites both.
    ULONGLONG Alignment;
    struct {
      ULONG Length;
      DWORD Flags;
    };
  };
  IP_ADAPTER_UNICAST_ADDRESS* Next;
  SOCKET_ADDRESS Address;
  IP_PREFIX_ORIGIN PrefixOrigin;
  IP_SUFFIX_ORIGIN SuffixOrigin;
  IP_DAD_STATE DadState;
  ULONG ValidLifetime;
  ULONG PreferredLifetime;
  ULONG LeaseLifetime;
  // Counts leading network bits, so 24 stands for the IPv4 mask 255.255.255.0. The byte sits at
  // offset 56, and padding fills the entry up to 64.
  UINT8 OnLinkPrefixLength;
};
using PIP_ADAPTER_UNICAST_ADDRESS = IP_ADAPTER_UNICAST_ADDRESS*;
static_assert(sizeof(IP_ADAPTER_UNICAST_ADDRESS) == 64 && offsetof(IP_ADAPTER_UNICAST_ADDRESS, Address) == 16);

// The anycast, multicast, DNS-server, gateway and WINS entries share this shape.
struct IP_ADAPTER_ANY_ADDRESS_ENTRY {
  union {
    ULONGLONG Alignment;
    struct {
      ULONG Length;
      DWORD Flags;
    };
  };
  IP_ADAPTER_ANY_ADDRESS_ENTRY* Next;
  SOCKET_ADDRESS Address;
};
static_assert(sizeof(IP_ADAPTER_ANY_ADDRESS_ENTRY) == 32);
using IP_ADAPTER_ANYCAST_ADDRESS = IP_ADAPTER_ANY_ADDRESS_ENTRY;
using IP_ADAPTER_MULTICAST_ADDRESS = IP_ADAPTER_ANY_ADDRESS_ENTRY;
using IP_ADAPTER_DNS_SERVER_ADDRESS = IP_ADAPTER_ANY_ADDRESS_ENTRY;
using IP_ADAPTER_GATEWAY_ADDRESS = IP_ADAPTER_ANY_ADDRESS_ENTRY;
using IP_ADAPTER_WINS_SERVER_ADDRESS = IP_ADAPTER_ANY_ADDRESS_ENTRY;

struct IP_ADAPTER_PREFIX {
  union {
    ULONGLONG Alignment;
    struct {
      ULONG Length;
      DWORD Flags;
    };
  };
  IP_ADAPTER_PREFIX* Next;
  SOCKET_ADDRESS Address;
  ULONG PrefixLength;
};
using PIP_ADAPTER_PREFIX = IP_ADAPTER_PREFIX*;
// PrefixLength ends at 36; the last 4 bytes are padding for the 8-byte alignment.
static_assert(sizeof(IP_ADAPTER_PREFIX) == 40);

constexpr int MAX_DNS_SUFFIX_STRING_LENGTH = 256;
struct IP_ADAPTER_DNS_SUFFIX {
  IP_ADAPTER_DNS_SUFFIX* Next;
  WCHAR String[MAX_DNS_SUFFIX_STRING_LENGTH];
};
// 8 + 256 * 2 bytes: this holds only while WCHAR is 2 bytes wide, unlike the 4-byte wchar_t usual
// on Linux.
static_assert(sizeof(IP_ADAPTER_DNS_SUFFIX) == 520);

constexpr int MAX_DHCPV6_DUID_LENGTH = 130;

// Unlike IP_ADAPTER_INFO, this node holds only the heads of its lists, so an empty list is a null
// First pointer. The name is narrow text while DnsSuffix, Description and FriendlyName are wide.
struct IP_ADAPTER_ADDRESSES {
  union {
    ULONGLONG Alignment;
    struct {
      ULONG Length;
      IF_INDEX IfIndex;
    };
  };
  IP_ADAPTER_ADDRESSES* Next;
  PCHAR AdapterName;
  PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
  IP_ADAPTER_ANYCAST_ADDRESS* FirstAnycastAddress;
  IP_ADAPTER_MULTICAST_ADDRESS* FirstMulticastAddress;
  IP_ADAPTER_DNS_SERVER_ADDRESS* FirstDnsServerAddress;
  WCHAR* DnsSuffix;
  WCHAR* Description;
  WCHAR* FriendlyName;
  BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
  ULONG PhysicalAddressLength;
  ULONG Flags;
  ULONG Mtu;
  IFTYPE IfType;
  IF_OPER_STATUS OperStatus;
  // Separate from IfIndex in the leading union, so code that matches IPv6 results should compare
  // this field.
  IF_INDEX Ipv6IfIndex;
  ULONG ZoneIndices[16];
  PIP_ADAPTER_PREFIX FirstPrefix;
  ULONGLONG TransmitLinkSpeed;
  ULONGLONG ReceiveLinkSpeed;
  IP_ADAPTER_WINS_SERVER_ADDRESS* FirstWinsServerAddress;
  IP_ADAPTER_GATEWAY_ADDRESS* FirstGatewayAddress;
  ULONG Ipv4Metric;
  ULONG Ipv6Metric;
  ULONGLONG Luid;
  SOCKET_ADDRESS Dhcpv4Server;
  UINT32 CompartmentId;
  GUID NetworkGuid;
  INT ConnectionType;
  INT TunnelType;
  SOCKET_ADDRESS Dhcpv6Server;
  // The 130 bytes run from offset 296 to 426; two bytes of padding then align
  // Dhcpv6ClientDuidLength at 428.
  BYTE Dhcpv6ClientDuid[MAX_DHCPV6_DUID_LENGTH];
  ULONG Dhcpv6ClientDuidLength;
  ULONG Dhcpv6Iaid;
  IP_ADAPTER_DNS_SUFFIX* FirstDnsSuffix;
};
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;
static_assert(sizeof(IP_ADAPTER_ADDRESSES) == 448);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, PhysicalAddress) == 80 && offsetof(IP_ADAPTER_ADDRESSES, IfType) == 100 &&
              offsetof(IP_ADAPTER_ADDRESSES, Ipv6IfIndex) == 108 && offsetof(IP_ADAPTER_ADDRESSES, FirstPrefix) == 176 &&
              offsetof(IP_ADAPTER_ADDRESSES, Luid) == 224 && offsetof(IP_ADAPTER_ADDRESSES, Dhcpv6Server) == 280 &&
              offsetof(IP_ADAPTER_ADDRESSES, FirstDnsSuffix) == 440);

// GetAdaptersAddresses flags.
constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x0001;
constexpr ULONG GAA_FLAG_SKIP_ANYCAST = 0x0002;
constexpr ULONG GAA_FLAG_SKIP_MULTICAST = 0x0004;
constexpr ULONG GAA_FLAG_SKIP_DNS_SERVER = 0x0008;
constexpr ULONG GAA_FLAG_INCLUDE_PREFIX = 0x0010;
constexpr ULONG GAA_FLAG_SKIP_FRIENDLY_NAME = 0x0020;
constexpr ULONG GAA_FLAG_INCLUDE_WINS_INFO = 0x0040;
constexpr ULONG GAA_FLAG_INCLUDE_GATEWAYS = 0x0080;
constexpr ULONG GAA_FLAG_INCLUDE_ALL_INTERFACES = 0x0100;

// MIB tables -----------------------------------------------------------------------------
constexpr int MAX_INTERFACE_NAME_LEN = 256;
constexpr int MAXLEN_PHYSADDR = 8;
constexpr int MAXLEN_IFDESCR = 256;

struct MIB_IFROW {
  WCHAR wszName[MAX_INTERFACE_NAME_LEN];
  IF_INDEX dwIndex;
  IFTYPE dwType;
  DWORD dwMtu;
  DWORD dwSpeed;
  DWORD dwPhysAddrLen;
  UCHAR bPhysAddr[MAXLEN_PHYSADDR];
  DWORD dwAdminStatus;
  DWORD dwOperStatus;
  DWORD dwLastChange;
  DWORD dwInOctets;
  DWORD dwInUcastPkts;
  DWORD dwInNUcastPkts;
  DWORD dwInDiscards;
  DWORD dwInErrors;
  DWORD dwInUnknownProtos;
  DWORD dwOutOctets;
  DWORD dwOutUcastPkts;
  DWORD dwOutNUcastPkts;
  DWORD dwOutDiscards;
  DWORD dwOutErrors;
  DWORD dwOutQLen;
  DWORD dwDescrLen;
  UCHAR bDescr[MAXLEN_IFDESCR];
};
using PMIB_IFROW = MIB_IFROW*;
static_assert(sizeof(MIB_IFROW) == 860 && offsetof(MIB_IFROW, dwDescrLen) == 600);

// table[1] only marks where the rows begin; dwNumEntries says how many follow. A buffer for n rows
// needs 4 + n * 860 bytes, so 3 rows take 2584, and sizeof(MIB_IFTABLE) covers just one.
struct MIB_IFTABLE {
  DWORD dwNumEntries;
  MIB_IFROW table[1];
};
using PMIB_IFTABLE = MIB_IFTABLE*;
static_assert(sizeof(MIB_IFTABLE) == 864);

// dwOperStatus of MIB_IFROW.
constexpr DWORD IF_OPER_STATUS_NON_OPERATIONAL = 0;
// A different scale from the IF_OPER_STATUS enumeration: a working interface is 5 in MIB_IFROW but
// IfOperStatusUp, 1, in IP_ADAPTER_ADDRESSES. The two must not be compared with each other.
constexpr DWORD IF_OPER_STATUS_OPERATIONAL = 5;

struct MIB_IPADDRROW {
  DWORD dwAddr;  // network byte order
  IF_INDEX dwIndex;
  DWORD dwMask;       // network byte order
  DWORD dwBCastAddr;  // ipAdEntBcastAddr: the low bit of the broadcast address
  DWORD dwReasmSize;
  USHORT unused1;
  USHORT wType;
};
using PMIB_IPADDRROW = MIB_IPADDRROW*;
static_assert(sizeof(MIB_IPADDRROW) == 24);

// Sized like MIB_IFTABLE, at 4 + n * 24 bytes: 3 rows take 76.
struct MIB_IPADDRTABLE {
  DWORD dwNumEntries;
  MIB_IPADDRROW table[1];
};
using PMIB_IPADDRTABLE = MIB_IPADDRTABLE*;
static_assert(sizeof(MIB_IPADDRTABLE) == 28);

constexpr USHORT MIB_IPADDR_PRIMARY = 0x0001;

struct MIB_IPFORWARDROW {
  DWORD dwForwardDest;  // network byte order, as mask and next hop
  DWORD dwForwardMask;
  DWORD dwForwardPolicy;
  DWORD dwForwardNextHop;
  // Names the interface that the route leaves by, with the same index that the adapter and address
  // tables carry.
  IF_INDEX dwForwardIfIndex;
  DWORD dwForwardType;
  DWORD dwForwardProto;
  DWORD dwForwardAge;
  DWORD dwForwardNextHopAS;
  DWORD dwForwardMetric1;
  DWORD dwForwardMetric2;
  DWORD dwForwardMetric3;
  DWORD dwForwardMetric4;
  DWORD dwForwardMetric5;
};
using PMIB_IPFORWARDROW = MIB_IPFORWARDROW*;
static_assert(sizeof(MIB_IPFORWARDROW) == 56);

// The rows follow the count without padding, as they need only 4-byte alignment: 5 routes take 4 +
// 5 * 56 = 284 bytes.
struct MIB_IPFORWARDTABLE {
  DWORD dwNumEntries;
  MIB_IPFORWARDROW table[1];
};
using PMIB_IPFORWARDTABLE = MIB_IPFORWARDTABLE*;
static_assert(sizeof(MIB_IPFORWARDTABLE) == 60);

// dwForwardType (ipRouteType) and dwForwardProto values.
constexpr DWORD MIB_IPROUTE_TYPE_OTHER = 1;
constexpr DWORD MIB_IPROUTE_TYPE_INVALID = 2;
constexpr DWORD MIB_IPROUTE_TYPE_DIRECT = 3;
constexpr DWORD MIB_IPROUTE_TYPE_INDIRECT = 4;
constexpr DWORD MIB_IPPROTO_OTHER = 1;
constexpr DWORD MIB_IPPROTO_LOCAL = 2;
constexpr DWORD MIB_IPPROTO_NETMGMT = 3;

// The entry points, bound through GetProcAddress ---------------------------------------------
using LPFN_GETADAPTERSINFO = ULONG (*)(PIP_ADAPTER_INFO AdapterInfo, PULONG SizePointer);
using LPFN_GETADAPTERSADDRESSES = ULONG (*)(ULONG Family, ULONG Flags, PVOID Reserved,
                                            PIP_ADAPTER_ADDRESSES AdapterAddresses, PULONG SizePointer);
using LPFN_GETBESTINTERFACEEX = DWORD (*)(sockaddr* pDestAddr, PDWORD pdwBestIfIndex);
using LPFN_GETIPFORWARDTABLE = DWORD (*)(PMIB_IPFORWARDTABLE pIpForwardTable, PULONG pdwSize, BOOL bOrder);
using LPFN_GETNUMBEROFINTERFACES = DWORD (*)(PDWORD pdwNumIf);
using LPFN_GETIFTABLE = DWORD (*)(PMIB_IFTABLE pIfTable, PULONG pdwSize, BOOL bOrder);
using LPFN_GETIPADDRTABLE = DWORD (*)(PMIB_IPADDRTABLE pIpAddrTable, PULONG pdwSize, BOOL bOrder);

namespace pal {

// A scripted network, for tests: while one is set, the IP helper library and
// the SNMP extension agent ("inetmib1.dll") report exactly these adapters
// and routes instead of the machine's.
struct ScriptedAdapter {
  std::string name;         // the adapter name, e.g. "{GUID}" or "eth0"
  std::string description;  // also the friendly name
  // The default of 0 is not a valid index, so each adapter must be given its own;
  // ScriptedRoute::interfaceIndex refers to it.
  DWORD index = 0;          // interface index, non-zero and unique
  ULONG type = IF_TYPE_ETHERNET_CSMACD;
  // The limit is the size of the fixed address arrays, MAX_ADAPTER_ADDRESS_LENGTH and
  // MAXLEN_PHYSADDR.
  std::vector<BYTE> mac;  // at most 8 bytes
  // "a.b.c.d/prefix" for IPv4, "x::y/prefix" or "fe80::1%3/64" for IPv6,
  // in the order the adapter lists them.
  std::vector<std::string> addresses;
  DWORD mtu = 1500;
};
struct ScriptedRoute {
  std::string destination;  // dotted IPv4
  std::string mask;
  std::string nextHop;
  DWORD interfaceIndex = 0;
  DWORD type = MIB_IPROUTE_TYPE_DIRECT;
};
struct ScriptedNetwork {
  std::vector<ScriptedAdapter> adapters;
  // When empty, the IPv4 routes follow from the adapters' addresses (one
  // route per subnet, one per local address).
  std::vector<ScriptedRoute> routes;
};
// Takes the network by value, so later changes to the caller's own object do not reach the one
// installed; call again to change it.
void SetScriptedNetwork(ScriptedNetwork network);
void ClearScriptedNetwork();

}  // namespace pal
