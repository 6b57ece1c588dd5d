/*
 * Loads the Winsock and IP Helper DLLs from the system folder and turns their exports into typed,
 * process-wide function pointers. Tables of name and setter rows drive the binding: a set_api
 * function walks a table, asks GetProcAddress for each name and lets the row store the result. An
 * atomic module handle per library records that the binding is done; the load functions publish it
 * under a lock, after the pointers are set. Startup, cleanup and the adapter lists then go through
 * those pointers, so a load has to succeed before a pointer is called.
 */
#include "mgmt/common/PmcSocketApi.h"

#include <cstring>
#include <string>

#include "mgmt/common/PmcLogManager.h"
#include "mgmt/common/PmcMemory.h"

namespace {

IPmcLogCategory* socket_log() { return pmc_get_log_category(&g_pmcSocketLog); }

// One row of a binding table: an entry-point name and what stores its address.
struct PmcBinding {
  const char* name;
  void (*store)(FARPROC proc);
};

// The lambda captures nothing, so it converts to the plain function pointer in PmcBinding, and
// pointers of many different types can share one table. The cast takes its type from the target's
// own declaration. The entry text is separate from the pointer name because the two can differ, as
// for WSAFDIsSet and "__WSAFDIsSet".
#define PMC_BIND(space, pointer, entry) \
  PmcBinding { entry, [](FARPROC proc) { space::pointer = pal::ProcCast<decltype(space::pointer)>(proc); } }

// Non-null means that set_api has succeeded for this module. It is stored with release and read
// with acquire, so a thread that sees the handle also sees the pointers written before it.
std::atomic<HMODULE> g_socketModule{nullptr};
// Set once the binding has run and found the name functions.
std::atomic<bool> g_nameFunctions{false};

// Non-null means only that the module is loaded and its table was walked; single pointers may
// still be null.
std::atomic<HMODULE> g_ipHelpModule{nullptr};

}  // namespace

// Loading libraries ------------------------------------------------------------------

HMODULE pmc_load_library(const char* fileName, int mode) {
  if (fileName == nullptr) return nullptr;
  switch (mode) {
    case 1:
      return LoadLibraryA(fileName);
    case 2:
      return LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Mode 0 and any value other than 1 or 2 end up here.
    default: {
      HMODULE module = LoadLibraryA(fileName);
      // With a full path, the altered search order looks for the DLL's own dependencies in its
      // folder first, which can rescue a load that the plain call could not complete.
      if (module == nullptr) module = LoadLibraryExA(fileName, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      return module;
    }
  }
}

int pmc_free_library(HMODULE module, int mode) {
  if (mode == 0) return FreeLibrary(module);
  if (mode != 1) return 0;
  OSVERSIONINFOW version{};
  // GetVersionExW checks this size to learn which structure it was given and fails if it is not
  // set.
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExW(&version)) return 0;
  // Reports success although the module stays loaded; only NT platforms reach the FreeLibrary
  // below.
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return 1;
  return FreeLibrary(module);
}

HMODULE pmc_load_system_library(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  WCHAR folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // On success the length excludes the terminator; when the buffer is too small it is the size
  // needed instead. A value of MAX_PATH or more therefore means that the folder was not written.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  // Three bytes for each UTF-16 unit are enough even if the ANSI code page is UTF-8.
  char narrow[MAX_PATH * 3];
  // The length is passed explicitly, so no terminator is converted or written; the string below is
  // built from the byte count. For example, "C:\Windows\System32" gives 19 bytes, and the finished
  // path is "C:\Windows\System32\ws2_32.dll".
  const int bytes = WideCharToMultiByte(CP_ACP, 0, folder, static_cast<int>(length), narrow, sizeof narrow - 1, nullptr,
                                        nullptr);
  if (bytes <= 0) return nullptr;
  std::string path(narrow, static_cast<size_t>(bytes));
  path += '\\';
  path += fileName;
  return pmc_load_library(path.c_str(), 0);
}

// The socket library ------------------------------------------------------------------

namespace NPmcSocketAPI {

// These pointers are null until set_api stores them. They carry the names of the Winsock
// functions, so callers qualify them with the namespace to reach the bound version.
LPFN_WSASTARTUP WSAStartup = nullptr;
LPFN_WSACLEANUP WSACleanup = nullptr;
LPFN_WSAGETLASTERROR WSAGetLastError = nullptr;
LPFN_SOCKET socket = nullptr;
LPFN_BIND bind = nullptr;
LPFN_HTONS htons = nullptr;
LPFN_NTOHS ntohs = nullptr;
LPFN_GETSOCKNAME getsockname = nullptr;
LPFN_GETHOSTNAME gethostname = nullptr;
LPFN_GETHOSTBYNAME gethostbyname = nullptr;
LPFN_GETSOCKOPT getsockopt = nullptr;
LPFN_SETSOCKOPT setsockopt = nullptr;
LPFN_INET_ADDR inet_addr = nullptr;
LPFN_INET_NTOA inet_ntoa = nullptr;
LPFN_SENDTO sendto = nullptr;
LPFN_RECVFROM recvfrom = nullptr;
LPFN_SELECT select = nullptr;
LPFN_CLOSESOCKET closesocket = nullptr;
LPFN_GETHOSTBYADDR gethostbyaddr = nullptr;
LPFN_GETSERVBYNAME getservbyname = nullptr;
LPFN_HTONL htonl = nullptr;
LPFN_NTOHL ntohl = nullptr;
LPFN_CONNECT connect = nullptr;
LPFN_LISTEN listen = nullptr;
LPFN_IOCTLSOCKET ioctlsocket = nullptr;
LPFN_RECV recv = nullptr;
LPFN_SEND send = nullptr;
LPFN_ACCEPT accept = nullptr;
LPFN_WSAFDISSET WSAFDIsSet = nullptr;
// Use these three only after pmc_socket_api_ipv6_ready() returns true: one of them may be set
// while another is missing.
LPFN_GETADDRINFO getaddrinfo = nullptr;
LPFN_GETNAMEINFO getnameinfo = nullptr;
LPFN_FREEADDRINFO freeaddrinfo = nullptr;

namespace {

// The row with a null name ends the walk in set_api, so new rows go before it. A new row also
// makes that export mandatory: a library without it no longer binds.
const PmcBinding kRequired[] = {
    PMC_BIND(NPmcSocketAPI, WSAStartup, "WSAStartup"),
    PMC_BIND(NPmcSocketAPI, WSACleanup, "WSACleanup"),
    PMC_BIND(NPmcSocketAPI, WSAGetLastError, "WSAGetLastError"),
    PMC_BIND(NPmcSocketAPI, socket, "socket"),
    PMC_BIND(NPmcSocketAPI, bind, "bind"),
    PMC_BIND(NPmcSocketAPI, htons, "htons"),
    PMC_BIND(NPmcSocketAPI, ntohs, "ntohs"),
    PMC_BIND(NPmcSocketAPI, getsockname, "getsockname"),
    PMC_BIND(NPmcSocketAPI, gethostname, "gethostname"),
    PMC_BIND(NPmcSocketAPI, gethostbyname, "gethostbyname"),
    PMC_BIND(NPmcSocketAPI, getsockopt, "getsockopt"),
    PMC_BIND(NPmcSocketAPI, setsockopt, "setsockopt"),
    PMC_BIND(NPmcSocketAPI, inet_addr, "inet_addr"),
    PMC_BIND(NPmcSocketAPI, inet_ntoa, "inet_ntoa"),
    PMC_BIND(NPmcSocketAPI, sendto, "sendto"),
    PMC_BIND(NPmcSocketAPI, recvfrom, "recvfrom"),
    PMC_BIND(NPmcSocketAPI, select, "select"),
    PMC_BIND(NPmcSocketAPI, closesocket, "closesocket"),
    PMC_BIND(NPmcSocketAPI, gethostbyaddr, "gethostbyaddr"),
    PMC_BIND(NPmcSocketAPI, getservbyname, "getservbyname"),
    PMC_BIND(NPmcSocketAPI, htonl, "htonl"),
    PMC_BIND(NPmcSocketAPI, ntohl, "ntohl"),
    PMC_BIND(NPmcSocketAPI, connect, "connect"),
    PMC_BIND(NPmcSocketAPI, listen, "listen"),
    PMC_BIND(NPmcSocketAPI, ioctlsocket, "ioctlsocket"),
    PMC_BIND(NPmcSocketAPI, recv, "recv"),
    PMC_BIND(NPmcSocketAPI, send, "send"),
    PMC_BIND(NPmcSocketAPI, accept, "accept"),
    PMC_BIND(NPmcSocketAPI, WSAFDIsSet, "__WSAFDIsSet"),
    {nullptr, nullptr},
};

// Kept apart from kRequired because a missing name here may still leave the binding successful.
const PmcBinding kOptional[] = {
    PMC_BIND(NPmcSocketAPI, getaddrinfo, "getaddrinfo"),
    PMC_BIND(NPmcSocketAPI, getnameinfo, "getnameinfo"),
    PMC_BIND(NPmcSocketAPI, freeaddrinfo, "freeaddrinfo"),
    {nullptr, nullptr},
};

}  // namespace

// Binds in two passes. A gap in the required table fails at once, with the earlier rows already
// stored, so the caller must treat -1 as no binding at all.
int set_api(HMODULE module) {
  IPmcLogCategory* log = socket_log();
  CPmcTraceScope trace("NPmcSocketAPI::set_api", log);
  for (const PmcBinding* row = kRequired; row->name != nullptr; ++row) {
    FARPROC proc = GetProcAddress(module, row->name);
    if (proc == nullptr) {
      log->print(PMC_LOG_ERROR, "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d", row->name,
                 static_cast<int>(GetLastError()));
      return -1;
    }
    row->store(proc);
  }
  // Cleared before the optional pass, so that each early return below leaves the flag false.
  g_nameFunctions.store(false);
  for (const PmcBinding* row = kOptional; row->name != nullptr; ++row) {
    FARPROC proc = GetProcAddress(module, row->name);
    if (proc == nullptr) {
      // Saved first, because the code is tested and then logged, and a call in between could
      // change the thread's last error.
      const DWORD error = GetLastError();
      // A library without the name functions serves the legacy helper.
      if (error == ERROR_MOD_NOT_FOUND || error == ERROR_PROC_NOT_FOUND) return 0;
      log->print(PMC_LOG_ERROR, "[NPmcSocketAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d", row->name,
                 static_cast<int>(error));
      return -1;
    }
    row->store(proc);
  }
  // Reached only when all three name functions were stored.
  g_nameFunctions.store(true);
  return 0;
}

}  // namespace NPmcSocketAPI

int pmc_socket_api_load() {
  if (g_socketModule.load(std::memory_order_acquire) != nullptr) return 0;
  CPmcLock lock(NPmcSocketAPI::g_lock);
  // Another thread may have finished the binding while this one waited for the lock; without this
  // second test the library would be loaded twice.
  if (g_socketModule.load(std::memory_order_acquire) != nullptr) return 0;
  HMODULE module = pmc_load_system_library("ws2_32.dll");
  // The older library is tried only when ws2_32.dll does not load. If it loads but lacks a
  // required entry, the result is -1 with no fallback.
  if (module == nullptr) module = pmc_load_system_library("wsock32.dll");
  if (module == nullptr) return -10;
  const int rc = NPmcSocketAPI::set_api(module);
  if (rc != 0) {
    // Gives back the reference taken above; the handle was not published, so the next call starts
    // from the beginning.
    pmc_free_library(module, 0);
    return rc;
  }
  g_socketModule.store(module, std::memory_order_release);
  return 0;
}

// The load comes first because the flag has no meaning until set_api has run.
bool pmc_socket_api_ipv6_ready() { return pmc_socket_api_load() == 0 && g_nameFunctions.load(); }

namespace {

// The failure text is a print format that must hold exactly one %d, for the error code.
int socket_startup(WORD version, const char* failure) {
  const int rc = pmc_socket_api_load();
  if (rc != 0) return rc;
  WSADATA data{};
  if (NPmcSocketAPI::WSAStartup(version, &data) != 0) {
    socket_log()->print(PMC_LOG_ERROR, failure, NPmcSocketAPI::WSAGetLastError());
    return -1;
  }
  return 0;
}

}  // namespace

// MAKEWORD puts the major version in the low byte and the minor version in the high byte, as
// WSAStartup expects.
int pmc_socket_startup_v11() { return socket_startup(MAKEWORD(1, 1), "fail WSAStartup(1.1). WSAGetLastError()=%d"); }

int pmc_socket_startup_v22() { return socket_startup(MAKEWORD(2, 2), "fail WSAStartup(2.2). WSAGetLastError()=%d"); }

// Tests the handle rather than loading, so a cleanup does not bring the library in just to end it.
void pmc_socket_cleanup() {
  if (g_socketModule.load(std::memory_order_acquire) != nullptr) NPmcSocketAPI::WSACleanup();
}

bool pmc_socket_api_unload() {
  // The exchange hands the module to one caller only, so it is freed once; a second call gets null
  // and returns false.
  HMODULE module = g_socketModule.exchange(nullptr);
  if (module == nullptr) return false;
  pmc_free_library(module, 0);
  return true;
}

// The IP helper -----------------------------------------------------------------------

namespace NPmcIpHelpAPI {

LPFN_GETBESTINTERFACEEX GetBestInterfaceEx = nullptr;
LPFN_GETADAPTERSINFO GetAdaptersInfo = nullptr;
LPFN_GETADAPTERSADDRESSES GetAdaptersAddresses = nullptr;

namespace {

const PmcBinding kEntries[] = {
    PMC_BIND(NPmcIpHelpAPI, GetBestInterfaceEx, "GetBestInterfaceEx"),
    PMC_BIND(NPmcIpHelpAPI, GetAdaptersInfo, "GetAdaptersInfo"),
    PMC_BIND(NPmcIpHelpAPI, GetAdaptersAddresses, "GetAdaptersAddresses"),
    {nullptr, nullptr},
};

}  // namespace

// Unlike the socket binding, a missing entry is logged and the walk goes on, so the adapter lists
// still work without the route look-up.
int set_api(HMODULE module) {
  IPmcLogCategory* log = socket_log();
  CPmcTraceScope trace("NPmcIpHelpAPI::set_api", log);
  for (const PmcBinding* row = kEntries; row->name != nullptr; ++row) {
    FARPROC proc = GetProcAddress(module, row->name);
    if (proc == nullptr)
      log->print(PMC_LOG_ERROR, "[NPmcIpHelpAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d", row->name,
                 static_cast<int>(GetLastError()));
    // A missing entry point leaves its pointer null; every user tests it.
    row->store(proc);
  }
  return 0;
}

}  // namespace NPmcIpHelpAPI

int pmc_ip_help_api_load() {
  if (g_ipHelpModule.load(std::memory_order_acquire) != nullptr) return 0;
  CPmcLock lock(NPmcIpHelpAPI::g_lock);
  if (g_ipHelpModule.load(std::memory_order_acquire) != nullptr) return 0;
  HMODULE module = pmc_load_system_library("iphlpapi.dll");
  if (module == nullptr) return -10;
  // The result is always 0 and can be ignored; a user finds a missing entry by testing its
  // pointer.
  NPmcIpHelpAPI::set_api(module);
  g_ipHelpModule.store(module, std::memory_order_release);
  return 0;
}

bool pmc_ip_help_api_loaded() { return g_ipHelpModule.load(std::memory_order_acquire) != nullptr; }

bool pmc_ip_help_api_unload() {
  HMODULE module = g_ipHelpModule.exchange(nullptr);
  if (module == nullptr) return false;
  pmc_free_library(module, 0);
  return true;
}

void pmc_network_api_reset_for_test() {
  {
    // The inner block releases this lock before the IP helper's lock is taken, so the two are not
    // held together.
    CPmcLock lock(NPmcSocketAPI::g_lock);
    pmc_socket_api_unload();
    g_nameFunctions.store(false);
  }
  CPmcLock lock(NPmcIpHelpAPI::g_lock);
  pmc_ip_help_api_unload();
  // The adapter queries test these pointers and not the module handle, so they must be null once
  // the module is freed.
  NPmcIpHelpAPI::GetBestInterfaceEx = nullptr;
  NPmcIpHelpAPI::GetAdaptersInfo = nullptr;
  NPmcIpHelpAPI::GetAdaptersAddresses = nullptr;
}

// Adapter lists ---------------------------------------------------------------------------

CPmcAdapterInfo::~CPmcAdapterInfo() {
  // The IP Helper puts a whole linked list, with the data its nodes point to, into the one buffer
  // it is given, so one free releases a list.
  pmc_free(m_ipv4);
  pmc_free(m_ipv6);
}

// Performs the load itself, so call it before the two queries: they do not load anything and
// return -10 while their pointer is null.
int CPmcAdapterInfo::is_available() { return pmc_ip_help_api_load() != 0 ? -10 : 0; }

int CPmcAdapterInfo::get_adapters_info(IP_ADAPTER_INFO** first) {
  if (first != nullptr) *first = nullptr;
  if (NPmcIpHelpAPI::GetAdaptersInfo == nullptr) return -10;
  ULONG size = 0;
  // A null buffer of size 0 asks for the size needed, and the expected answer is
  // ERROR_BUFFER_OVERFLOW. Having no adapters gives another code, hence -7, and the list from an
  // earlier call is then kept.
  if (NPmcIpHelpAPI::GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW) return -7;
  // This ends the life of the list returned by the previous call; callers must not hold on to it
  // across queries.
  pmc_free(m_ipv4);
  m_ipv4 = size != 0 ? static_cast<IP_ADAPTER_INFO*>(pmc_alloc(size)) : nullptr;
  if (m_ipv4 == nullptr) return -3;
  // Fails too if the list outgrew the buffer between the two calls. The block stays in m_ipv4 for
  // the next query or the destructor to free, and the caller's pointer stays null.
  if (NPmcIpHelpAPI::GetAdaptersInfo(m_ipv4, &size) != ERROR_SUCCESS) return -7;
  if (first != nullptr) *first = m_ipv4;
  return 0;
}

// Works by the same size query and fetch as get_adapters_info, but keeps its own buffer, so an
// IPv4 list and an IPv6 list can be in use together.
int CPmcAdapterInfo::get_adapter_addresses(IP_ADAPTER_ADDRESSES** first) {
  if (first != nullptr) *first = nullptr;
  if (NPmcIpHelpAPI::GetAdaptersAddresses == nullptr) return -10;
  ULONG size = 0;
  if (NPmcIpHelpAPI::GetAdaptersAddresses(AF_INET6, kIpv6Flags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW)
    return -7;
  pmc_free(m_ipv6);
  m_ipv6 = size != 0 ? static_cast<IP_ADAPTER_ADDRESSES*>(pmc_alloc(size)) : nullptr;
  if (m_ipv6 == nullptr) return -3;
  // Family and flags must match those of the size query, because they decide how much data is
  // returned.
  if (NPmcIpHelpAPI::GetAdaptersAddresses(AF_INET6, kIpv6Flags, nullptr, m_ipv6, &size) != ERROR_SUCCESS) return -7;
  if (first != nullptr) *first = m_ipv6;
  return 0;
}
