/*
 * Fixes the binary layouts and numeric values that callers of the socket library compile against,
 * and checks sizes and key offsets at compile time. A lookup takes an addrinfo as hints and yields
 * a chain linked through ai_next, in which ai_addr points to a sockaddr_in6 for an IPv6 result;
 * the whole chain is later given back through the free function. The lookup functions appear here
 * only as pointer types.
 */
#pragma once
// TCP/IP additions of Windows Sockets 2: IPv6 addresses and the
// protocol-independent name functions (getaddrinfo, getnameinfo,
// freeaddrinfo), with Windows' layouts and values. The functions are entry
// points of the built-in module "ws2_32.dll", bound with GetProcAddress.

#include <winsock2.h>

// IPv6 addresses ---------------------------------------------------------------------
struct in6_addr {
  // All views share the same 16 bytes in network order, so a Word needs its bytes swapped on a
  // little-endian machine before it reads as a number.
  union {
    union {
      UCHAR Byte[16];
      USHORT Word[8];
    } u;
    UCHAR s6_addr[16];  // Windows spells this u.Byte through a macro
  };
};
using IN6_ADDR = in6_addr;
using PIN6_ADDR = in6_addr*;
static_assert(sizeof(in6_addr) == 16);

struct SCOPE_ID {
  union {
    // With the low bits allotted first, Zone 5 and Level 2 make Value 0x20000005; at Level 0,
    // Value equals Zone.
    struct {
      ULONG Zone : 28;
      ULONG Level : 4;
    };
    ULONG Value;
  };
};
static_assert(sizeof(SCOPE_ID) == 4);

struct sockaddr_in6 {
  ADDRESS_FAMILY sin6_family;
  USHORT sin6_port;
  ULONG sin6_flowinfo;
  IN6_ADDR sin6_addr;
  union {
    ULONG sin6_scope_id;
    SCOPE_ID sin6_scope_struct;
  };
};
using SOCKADDR_IN6 = sockaddr_in6;
using PSOCKADDR_IN6 = sockaddr_in6*;
using LPSOCKADDR_IN6 = sockaddr_in6*;
static_assert(sizeof(sockaddr_in6) == 28);
// Family, port and flow information fill the first 8 bytes and the address the next 16, which puts
// the scope at 24.
static_assert(offsetof(sockaddr_in6, sin6_addr) == 8 && offsetof(sockaddr_in6, sin6_scope_id) == 24);

// Address information -------------------------------------------------------------------
// Windows' order: the canonical name comes before the address.
struct addrinfo {
  int ai_flags;
  int ai_family;
  int ai_socktype;
  int ai_protocol;
  size_t ai_addrlen;
  char* ai_canonname;
  sockaddr* ai_addr;
  addrinfo* ai_next;
};
using ADDRINFOA = addrinfo;
using PADDRINFOA = addrinfo*;
// Holds only with 8-byte pointers: four ints take 16 bytes, then a size_t and three pointers take
// 8 each.
static_assert(sizeof(addrinfo) == 48);
static_assert(offsetof(addrinfo, ai_addrlen) == 16 && offsetof(addrinfo, ai_canonname) == 24 &&
              offsetof(addrinfo, ai_addr) == 32 && offsetof(addrinfo, ai_next) == 40);

constexpr int AI_PASSIVE = 0x00000001;
constexpr int AI_CANONNAME = 0x00000002;
constexpr int AI_NUMERICHOST = 0x00000004;
constexpr int AI_NUMERICSERV = 0x00000008;
constexpr int AI_DNS_ONLY = 0x00000010;
constexpr int AI_ALL = 0x00000100;
constexpr int AI_ADDRCONFIG = 0x00000400;
constexpr int AI_V4MAPPED = 0x00000800;
constexpr int AI_NON_AUTHORITATIVE = 0x00004000;
constexpr int AI_SECURE = 0x00008000;
constexpr int AI_RETURN_PREFERRED_NAMES = 0x00010000;
constexpr int AI_FQDN = 0x00020000;
constexpr int AI_FILESERVER = 0x00040000;

constexpr int NI_NOFQDN = 0x01;
constexpr int NI_NUMERICHOST = 0x02;
constexpr int NI_NAMEREQD = 0x04;
constexpr int NI_NUMERICSERV = 0x08;
constexpr int NI_DGRAM = 0x10;
// Counts the terminating null.
constexpr int NI_MAXHOST = 1025;
constexpr int NI_MAXSERV = 32;

// getaddrinfo and getnameinfo answer these (they are Winsock error codes).
constexpr int EAI_AGAIN = WSATRY_AGAIN;
constexpr int EAI_BADFLAGS = WSAEINVAL;
constexpr int EAI_FAIL = WSANO_RECOVERY;
constexpr int EAI_FAMILY = WSAEAFNOSUPPORT;
constexpr int EAI_MEMORY = WSA_NOT_ENOUGH_MEMORY;
constexpr int EAI_NONAME = WSAHOST_NOT_FOUND;
// Same value as EAI_NONAME, so one switch cannot have a case for both.
constexpr int EAI_NODATA = EAI_NONAME;
constexpr int EAI_SERVICE = WSATYPE_NOT_FOUND;
constexpr int EAI_SOCKTYPE = WSAESOCKTNOSUPPORT;

using LPFN_GETADDRINFO = INT (*)(PCSTR pNodeName, PCSTR pServiceName, const ADDRINFOA* pHints, PADDRINFOA* ppResult);
using LPFN_GETNAMEINFO = INT (*)(const SOCKADDR* pSockaddr, int SockaddrLength, PCHAR pNodeBuffer,
                                 DWORD NodeBufferSize, PCHAR pServiceBuffer, DWORD ServiceBufferSize, INT Flags);
using LPFN_FREEADDRINFO = void (*)(PADDRINFOA pAddrInfo);

// IP-level and IPv6-level options and multicast group requests ------------------------
constexpr int IP_OPTIONS = 1;
constexpr int IP_HDRINCL = 2;
constexpr int IP_TOS = 3;
constexpr int IP_TTL = 4;
constexpr int IP_MULTICAST_IF = 9;
constexpr int IP_MULTICAST_TTL = 10;
constexpr int IP_MULTICAST_LOOP = 11;
constexpr int IP_ADD_MEMBERSHIP = 12;
constexpr int IP_DROP_MEMBERSHIP = 13;

constexpr int IPV6_HOPOPTS = 1;
// Several numbers equal those of IP-level options, such as 4 for both IP_TTL and this one, so the
// level passed with the option decides which is meant.
constexpr int IPV6_UNICAST_HOPS = 4;
constexpr int IPV6_MULTICAST_IF = 9;
constexpr int IPV6_MULTICAST_HOPS = 10;
constexpr int IPV6_MULTICAST_LOOP = 11;
constexpr int IPV6_ADD_MEMBERSHIP = 12;
constexpr int IPV6_DROP_MEMBERSHIP = 13;
constexpr int IPV6_JOIN_GROUP = IPV6_ADD_MEMBERSHIP;
constexpr int IPV6_LEAVE_GROUP = IPV6_DROP_MEMBERSHIP;
constexpr int IPV6_V6ONLY = 27;

struct ip_mreq {
  IN_ADDR imr_multiaddr;
  // IPv4 picks the interface by address, whereas ipv6_mreq takes an interface index.
  IN_ADDR imr_interface;
};
using IP_MREQ = ip_mreq;
static_assert(sizeof(ip_mreq) == 8);

struct ipv6_mreq {
  IN6_ADDR ipv6mr_multiaddr;
  ULONG ipv6mr_interface;
};
using IPV6_MREQ = ipv6_mreq;
static_assert(sizeof(ipv6_mreq) == 20);
