#pragma once
// Windows Sockets 2: types and constants with Windows' layouts and values.
// The socket library is the built-in module "ws2_32.dll" (also served as
// "wsock32.dll"); product code binds its functions by name with
// GetProcAddress, as the management library does. WSAStartup, WSACleanup,
// WSAGetLastError and WSASetLastError may also be called directly. The other
// functions keep the C library's names (gethostbyname, inet_addr, ...) and so
// are reached only through the module: the host's functions of those names
// have other layouts.
//
// Windows' u_long is 32 bits wide; this header leaves the host's u_char,
// u_short and u_int (same widths as Windows) and does not declare u_long:
// Winsock fields and arguments of that type are ULONG here.

#include <sys/select.h>
#include <sys/time.h>
#include <sys/types.h>

#include <cstddef>
#include <cstring>

#include <string>
#include <vector>

#include <winerror.h>
#include <wintypes.h>

#define WSAAPI

using SOCKET = UINT_PTR;
#define INVALID_SOCKET (static_cast<SOCKET>(~static_cast<SOCKET>(0)))
constexpr int SOCKET_ERROR = -1;

// Address families and protocol families ---------------------------------------
using ADDRESS_FAMILY = USHORT;
constexpr int AF_UNSPEC = 0;
constexpr int AF_UNIX = 1;
constexpr int AF_INET = 2;
constexpr int AF_IPX = 6;
constexpr int AF_NETBIOS = 17;
constexpr int AF_INET6 = 23;
constexpr int AF_IRDA = 26;
constexpr int AF_BTH = 32;
constexpr int PF_UNSPEC = AF_UNSPEC;
constexpr int PF_INET = AF_INET;
constexpr int PF_IPX = AF_IPX;
constexpr int PF_INET6 = AF_INET6;

constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int SOCK_RAW = 3;
constexpr int SOCK_RDM = 4;
constexpr int SOCK_SEQPACKET = 5;

constexpr int IPPROTO_IP = 0;
constexpr int IPPROTO_ICMP = 1;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr int IPPROTO_IPV6 = 41;
constexpr int IPPROTO_ICMPV6 = 58;
constexpr int IPPROTO_RAW = 255;

// IPv4 addresses (network byte order in memory) ----------------------------------
struct in_addr {
  union {
    union {
      struct {
        UCHAR s_b1, s_b2, s_b3, s_b4;
      } S_un_b;
      struct {
        USHORT s_w1, s_w2;
      } S_un_w;
      ULONG S_addr;
    } S_un;
    ULONG s_addr;  // Windows spells this S_un.S_addr through a macro
  };
};
using IN_ADDR = in_addr;
using PIN_ADDR = in_addr*;
using LPIN_ADDR = in_addr*;
static_assert(sizeof(in_addr) == 4);

constexpr ULONG INADDR_ANY = 0x00000000u;
constexpr ULONG INADDR_LOOPBACK = 0x7f000001u;
constexpr ULONG INADDR_BROADCAST = 0xffffffffu;
constexpr ULONG INADDR_NONE = 0xffffffffu;

// Socket addresses ------------------------------------------------------------------
struct sockaddr {
  ADDRESS_FAMILY sa_family;
  CHAR sa_data[14];
};
using SOCKADDR = sockaddr;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR = sockaddr*;
static_assert(sizeof(sockaddr) == 16);

struct sockaddr_in {
  ADDRESS_FAMILY sin_family;
  USHORT sin_port;
  IN_ADDR sin_addr;
  CHAR sin_zero[8];
};
using SOCKADDR_IN = sockaddr_in;
using PSOCKADDR_IN = sockaddr_in*;
using LPSOCKADDR_IN = sockaddr_in*;
static_assert(sizeof(sockaddr_in) == 16);

struct sockaddr_storage {
  ADDRESS_FAMILY ss_family;
  CHAR __ss_pad1[6];
  INT64 __ss_align;
  CHAR __ss_pad2[112];
};
using SOCKADDR_STORAGE = sockaddr_storage;
using PSOCKADDR_STORAGE = sockaddr_storage*;
static_assert(sizeof(sockaddr_storage) == 128);

// Host entries: one per thread, owned by the socket library and overwritten
// by the next look-up on that thread.
struct hostent {
  char* h_name;
  char** h_aliases;
  SHORT h_addrtype;
  SHORT h_length;
  char** h_addr_list;
};
#ifndef h_addr
#define h_addr h_addr_list[0]
#endif
using HOSTENT = hostent;
using PHOSTENT = hostent*;
using LPHOSTENT = hostent*;
static_assert(sizeof(hostent) == 32);
static_assert(offsetof(hostent, h_addrtype) == 16 && offsetof(hostent, h_length) == 18 &&
              offsetof(hostent, h_addr_list) == 24);

// Start-up ----------------------------------------------------------------------------
constexpr int WSADESCRIPTION_LEN = 256;
constexpr int WSASYS_STATUS_LEN = 128;

// The 64-bit layout: the socket limits come before the vendor pointer.
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  USHORT iMaxSockets;
  USHORT iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;
static_assert(sizeof(WSADATA) == 408);
static_assert(offsetof(WSADATA, lpVendorInfo) == 8 && offsetof(WSADATA, szDescription) == 16 &&
              offsetof(WSADATA, szSystemStatus) == 273);

// Error codes (WSAGetLastError) -------------------------------------------------------
constexpr int WSABASEERR = 10000;
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSAENOTEMPTY = 10066;
constexpr int WSAEPROCLIM = 10067;
constexpr int WSAEUSERS = 10068;
constexpr int WSAEDQUOT = 10069;
constexpr int WSAESTALE = 10070;
constexpr int WSAEREMOTE = 10071;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAEDISCON = 10101;
constexpr int WSATYPE_NOT_FOUND = 10109;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;
constexpr int WSANO_ADDRESS = WSANO_DATA;
constexpr int WSA_NOT_ENOUGH_MEMORY = 8;

// Functions that are safe to call directly (the host has none of these names).
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int iError);

// Signatures of the entry points that are bound through GetProcAddress.
using LPFN_WSASTARTUP = int (*)(WORD, LPWSADATA);
using LPFN_WSACLEANUP = int (*)();
using LPFN_WSAGETLASTERROR = int (*)();
using LPFN_WSASETLASTERROR = void (*)(int);
using LPFN_GETHOSTNAME = int (*)(char* name, int namelen);
using LPFN_GETHOSTBYNAME = hostent* (*)(const char* name);
using LPFN_INET_ADDR = ULONG (*)(const char* cp);
using LPFN_INET_NTOA = char* (*)(in_addr in);
using LPFN_HTONS = USHORT (*)(USHORT hostshort);
using LPFN_NTOHS = USHORT (*)(USHORT netshort);
using LPFN_HTONL = ULONG (*)(ULONG hostlong);
using LPFN_NTOHL = ULONG (*)(ULONG netlong);

namespace pal {

// Scripted host data, for tests: while a script is set, the socket library
// answers host names (gethostbyname, getaddrinfo, and the names that
// getnameinfo gives for addresses) from it alone, so no look-up leaves the
// machine; a name it does not hold is not found. "localhost" and numeric
// addresses are answered without the script, as always. Addresses are numeric
// texts ("127.0.0.1", "::1"), in the order the host lists them.
struct ScriptedHost {
  std::string name;
  std::vector<std::string> addresses;
  std::vector<std::string> aliases;
};
void SetScriptedHosts(std::vector<ScriptedHost> hosts);
void ClearScriptedHosts();

}  // namespace pal

// Sockets ------------------------------------------------------------------------------
// Winsock's fd_set (a count and an array of sockets) and timeval (two 32-bit
// fields) differ from the host's, which the C library headers declare under
// the same names. The host's are declared first, so that no header included
// later declares them again, and the names then stand for Winsock's in code
// that includes this header.
#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ZERO
#undef FD_ISSET
#define fd_set WinsockFdSet
#define timeval WinsockTimeval

#define FD_SETSIZE 64

struct WinsockFdSet {
  u_int fd_count;
  SOCKET fd_array[FD_SETSIZE];
};
using PFD_SET = fd_set*;
using LPFD_SET = fd_set*;
static_assert(sizeof(fd_set) == 520 && offsetof(fd_set, fd_array) == 8);

struct WinsockTimeval {
  LONG tv_sec;
  LONG tv_usec;
};
using TIMEVAL = timeval;
using PTIMEVAL = timeval*;
using LPTIMEVAL = timeval*;
static_assert(sizeof(timeval) == 8);

// Whether a socket is in a set; FD_ISSET calls it.
int WSAAPI __WSAFDIsSet(SOCKET fd, fd_set* set);

// Clearing the whole set (not only its count) keeps the compiler from
// taking the unused slots for uninitialised reads.
#define FD_ZERO(set) ((void)std::memset((void*)(set), 0, sizeof(fd_set)))
#define FD_ISSET(fd, set) __WSAFDIsSet((SOCKET)(fd), (fd_set*)(set))
#define FD_SET(fd, set)                                                                        \
  do {                                                                                         \
    u_int fdSetIndex_;                                                                         \
    for (fdSetIndex_ = 0; fdSetIndex_ < ((fd_set*)(set))->fd_count; ++fdSetIndex_)             \
      if (((fd_set*)(set))->fd_array[fdSetIndex_] == (SOCKET)(fd)) break;                      \
    if (fdSetIndex_ == ((fd_set*)(set))->fd_count && ((fd_set*)(set))->fd_count < FD_SETSIZE) { \
      ((fd_set*)(set))->fd_array[fdSetIndex_] = (SOCKET)(fd);                                  \
      ((fd_set*)(set))->fd_count++;                                                            \
    }                                                                                          \
  } while (0)
#define FD_CLR(fd, set)                                                                         \
  do {                                                                                          \
    for (u_int fdClrIndex_ = 0; fdClrIndex_ < ((fd_set*)(set))->fd_count; ++fdClrIndex_) {      \
      if (((fd_set*)(set))->fd_array[fdClrIndex_] == (SOCKET)(fd)) {                            \
        for (; fdClrIndex_ + 1 < ((fd_set*)(set))->fd_count; ++fdClrIndex_)                     \
          ((fd_set*)(set))->fd_array[fdClrIndex_] = ((fd_set*)(set))->fd_array[fdClrIndex_ + 1]; \
        ((fd_set*)(set))->fd_count--;                                                           \
        break;                                                                                  \
      }                                                                                         \
    }                                                                                           \
  } while (0)

// Service entries (the 64-bit layout: the protocol comes before the port).
struct servent {
  char* s_name;
  char** s_aliases;
  char* s_proto;
  SHORT s_port;  // network byte order
};
using SERVENT = servent;
using PSERVENT = servent*;
using LPSERVENT = servent*;
static_assert(sizeof(servent) == 32 && offsetof(servent, s_proto) == 16 && offsetof(servent, s_port) == 24);

struct linger {
  USHORT l_onoff;
  USHORT l_linger;
};
using LINGER = linger;
static_assert(sizeof(linger) == 4);

// Socket-level options.
constexpr int SOL_SOCKET = 0xffff;
constexpr int SO_DEBUG = 0x0001;
constexpr int SO_ACCEPTCONN = 0x0002;
constexpr int SO_REUSEADDR = 0x0004;
constexpr int SO_KEEPALIVE = 0x0008;
constexpr int SO_DONTROUTE = 0x0010;
constexpr int SO_BROADCAST = 0x0020;
constexpr int SO_LINGER = 0x0080;
constexpr int SO_OOBINLINE = 0x0100;
constexpr int SO_DONTLINGER = ~SO_LINGER;
constexpr int SO_EXCLUSIVEADDRUSE = ~SO_REUSEADDR;
constexpr int SO_SNDBUF = 0x1001;
constexpr int SO_RCVBUF = 0x1002;
constexpr int SO_SNDLOWAT = 0x1003;
constexpr int SO_RCVLOWAT = 0x1004;
constexpr int SO_SNDTIMEO = 0x1005;  // a DWORD of milliseconds
constexpr int SO_RCVTIMEO = 0x1006;
constexpr int SO_ERROR = 0x1007;
constexpr int SO_TYPE = 0x1008;

constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;
constexpr int MSG_DONTROUTE = 0x4;
constexpr int MSG_WAITALL = 0x8;

constexpr int SOMAXCONN = 0x7fffffff;

// ioctlsocket commands.
constexpr LONG FIONREAD = 0x4004667F;
constexpr LONG FIONBIO = static_cast<LONG>(0x8004667Eu);

// The socket calls, bound through GetProcAddress.
using LPFN_SOCKET = SOCKET (*)(int af, int type, int protocol);
using LPFN_BIND = int (*)(SOCKET s, const sockaddr* name, int namelen);
using LPFN_GETSOCKNAME = int (*)(SOCKET s, sockaddr* name, int* namelen);
using LPFN_GETSOCKOPT = int (*)(SOCKET s, int level, int optname, char* optval, int* optlen);
using LPFN_SETSOCKOPT = int (*)(SOCKET s, int level, int optname, const char* optval, int optlen);
using LPFN_SENDTO = int (*)(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen);
using LPFN_RECVFROM = int (*)(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen);
using LPFN_SELECT = int (*)(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout);
using LPFN_CLOSESOCKET = int (*)(SOCKET s);
using LPFN_GETHOSTBYADDR = hostent* (*)(const char* addr, int len, int type);
using LPFN_GETSERVBYNAME = servent* (*)(const char* name, const char* proto);
using LPFN_CONNECT = int (*)(SOCKET s, const sockaddr* name, int namelen);
using LPFN_LISTEN = int (*)(SOCKET s, int backlog);
using LPFN_IOCTLSOCKET = int (*)(SOCKET s, LONG cmd, ULONG* argp);
using LPFN_RECV = int (*)(SOCKET s, char* buf, int len, int flags);
using LPFN_SEND = int (*)(SOCKET s, const char* buf, int len, int flags);
using LPFN_ACCEPT = SOCKET (*)(SOCKET s, sockaddr* addr, int* addrlen);
using LPFN_WSAFDISSET = int (*)(SOCKET fd, fd_set* set);

namespace pal {

// A guard for tests: while it is on, the socket library refuses to send to,
// or connect to, any address outside the loopback range (127.0.0.0/8, ::1),
// with WSAENETUNREACH, and counts each refusal, so that a test can show that
// nothing tried to leave the machine.
void SetLoopbackOnlyNetwork(bool on);
bool IsLoopbackOnlyNetwork();
int RefusedNetworkSends();

}  // namespace pal
