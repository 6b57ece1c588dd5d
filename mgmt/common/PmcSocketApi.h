#pragma once
// Run-time binding of the socket library ("ws2_32.dll", else "wsock32.dll")
// and of the IP helper ("iphlpapi.dll"). The library links against neither:
// it loads them from the system folder the first time they are needed, binds
// every entry point it uses into process-wide pointers, and calls the system
// only through those. The modules stay loaded until the library unloads.

#include <atomic>
#include <cstdint>

#include "mgmt/common/PmcCriticalSection.h"
#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

// Loads a library: mode 1 LoadLibraryA only, mode 2 LoadLibraryExA with
// LOAD_WITH_ALTERED_SEARCH_PATH only, mode 0 the first and then the second.
HMODULE pmc_load_library(const char* fileName, int mode);
// Frees a library: mode 0 always; mode 1 only on Windows NT platforms (1
// on others, 0 when the version cannot be read); other modes do nothing.
int pmc_free_library(HMODULE module, int mode);
// Loads a system library by its full path in the system folder (mode 0), so
// that no file of that name in a search folder can stand in for it.
HMODULE pmc_load_system_library(const char* fileName);

namespace NPmcSocketAPI {

// Required entry points, bound in this order.
extern LPFN_WSASTARTUP WSAStartup;
extern LPFN_WSACLEANUP WSACleanup;
extern LPFN_WSAGETLASTERROR WSAGetLastError;
extern LPFN_SOCKET socket;
extern LPFN_BIND bind;
extern LPFN_HTONS htons;
extern LPFN_NTOHS ntohs;
extern LPFN_GETSOCKNAME getsockname;
extern LPFN_GETHOSTNAME gethostname;
extern LPFN_GETHOSTBYNAME gethostbyname;
extern LPFN_GETSOCKOPT getsockopt;
extern LPFN_SETSOCKOPT setsockopt;
extern LPFN_INET_ADDR inet_addr;
extern LPFN_INET_NTOA inet_ntoa;
extern LPFN_SENDTO sendto;
extern LPFN_RECVFROM recvfrom;
extern LPFN_SELECT select;
extern LPFN_CLOSESOCKET closesocket;
extern LPFN_GETHOSTBYADDR gethostbyaddr;
extern LPFN_GETSERVBYNAME getservbyname;
extern LPFN_HTONL htonl;
extern LPFN_NTOHL ntohl;
extern LPFN_CONNECT connect;
extern LPFN_LISTEN listen;
extern LPFN_IOCTLSOCKET ioctlsocket;
extern LPFN_RECV recv;
extern LPFN_SEND send;
extern LPFN_ACCEPT accept;
extern LPFN_WSAFDISSET WSAFDIsSet;  // "__WSAFDIsSet"
// Optional entry points: the IPv6-capable name functions.
extern LPFN_GETADDRINFO getaddrinfo;
extern LPFN_GETNAMEINFO getnameinfo;
extern LPFN_FREEADDRINFO freeaddrinfo;

// Binds the module's entry points: 0, or -1 when a required one is missing.
int set_api(HMODULE module);

// The binding's lock (created at module load).
extern CPmcCriticalSection g_lock;

}  // namespace NPmcSocketAPI

// Loads and binds the socket library once: 0, -10 when neither library
// loads, or the binding's code (the module is then freed and the next call
// tries again).
int pmc_socket_api_load();
// Whether the name functions (getaddrinfo, getnameinfo, freeaddrinfo) exist;
// false when the library cannot be loaded.
bool pmc_socket_api_ipv6_ready();
// Load and bind, then WSAStartup 1.1 or 2.2: 0, -10, the binding's code, or
// -1 when WSAStartup fails.
int pmc_socket_startup_v11();
int pmc_socket_startup_v22();
// Ends one successful start.
void pmc_socket_cleanup();
// Frees the socket module at unload (WSACleanup is not called); true when
// one was loaded.
bool pmc_socket_api_unload();

namespace NPmcIpHelpAPI {

extern LPFN_GETBESTINTERFACEEX GetBestInterfaceEx;
extern LPFN_GETADAPTERSINFO GetAdaptersInfo;
extern LPFN_GETADAPTERSADDRESSES GetAdaptersAddresses;

// Binds what the module has; a missing entry point stays null. Always 0.
int set_api(HMODULE module);

extern CPmcCriticalSection g_lock;

}  // namespace NPmcIpHelpAPI

// Loads and binds the IP helper once: 0 or -10.
int pmc_ip_help_api_load();
bool pmc_ip_help_api_loaded();
bool pmc_ip_help_api_unload();

// Testing aid: forgets both bindings and frees their modules, so that the
// next use loads and binds afresh (a test may stand a module in meanwhile).
void pmc_network_api_reset_for_test();

// The adapter lists of the IP helper, fetched for one query and owned by
// this object.
class CPmcAdapterInfo {
 public:
  CPmcAdapterInfo() = default;
  ~CPmcAdapterInfo();
  CPmcAdapterInfo(const CPmcAdapterInfo&) = delete;
  CPmcAdapterInfo& operator=(const CPmcAdapterInfo&) = delete;

  int is_available();
  // 0, -10 (no entry point), -7 (no list), -3 (no memory).
  int get_adapters_info(IP_ADAPTER_INFO** first);
  // The IPv6 list, with anycast, multicast and DNS servers skipped and the
  // prefixes included.
  int get_adapter_addresses(IP_ADAPTER_ADDRESSES** first);

  static constexpr ULONG kIpv6Flags =
      GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_PREFIX;

 private:
  IP_ADAPTER_INFO* m_ipv4 = nullptr;
  IP_ADAPTER_ADDRESSES* m_ipv6 = nullptr;
};
