// The host side of the built-in socket library: the Linux resolver and
// address functions, with every value translated to Windows' numbering.

#include "pal/ws2_32/ws2_32_host.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pal::ws2host {
namespace {

// Windows values, spelled out here because this file cannot see Winsock's headers.
constexpr int kWinAfInet = 2;
constexpr int kWinAfInet6 = 23;
constexpr int kWsaNotEnoughMemory = 8;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEsocktnosupport = 10044;
constexpr int kWsaTypeNotFound = 10109;
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;
constexpr int kWsaNoRecovery = 11003;
constexpr int kWsaNoData = 11004;

// One row of a translation table. The same layout serves lookups in either direction and
// bit-by-bit flag conversion.
struct Pair {
  int windows;
  int host;
};

// Equal bits mean different things on the two sides, so flags can't be passed through. Windows'
// 0x0008 asks for a numeric service, while glibc's 0x0008 is AI_V4MAPPED.
constexpr Pair kAddrInfoFlags[] = {
    {0x0001, AI_PASSIVE},     {0x0002, AI_CANONNAME}, {0x0004, AI_NUMERICHOST}, {0x0008, AI_NUMERICSERV},
    {0x0100, AI_ALL},         {0x0400, AI_ADDRCONFIG}, {0x0800, AI_V4MAPPED},
};

constexpr Pair kNameInfoFlags[] = {
    {0x01, NI_NOFQDN}, {0x02, NI_NUMERICHOST}, {0x04, NI_NAMEREQD}, {0x08, NI_NUMERICSERV}, {0x10, NI_DGRAM},
};

constexpr Pair kFamilies[] = {{0, AF_UNSPEC}, {kWinAfInet, AF_INET}, {kWinAfInet6, AF_INET6}};

// Searched from host to Windows, so several host codes may share one Windows code, as
// kWsaHostNotFound does here. Each host value should appear once, because the first match wins.
constexpr Pair kResolverErrors[] = {
    {kWsaHostNotFound, EAI_NONAME},   {kWsaTryAgain, EAI_AGAIN},          {kWsaNoRecovery, EAI_FAIL},
    {kWsaEafnosupport, EAI_FAMILY},   {kWsaNotEnoughMemory, EAI_MEMORY},  {kWsaTypeNotFound, EAI_SERVICE},
    {kWsaEsocktnosupport, EAI_SOCKTYPE}, {kWsaEinval, EAI_BADFLAGS},      {kWsaNoData, EAI_NODATA},
    {kWsaHostNotFound, EAI_ADDRFAMILY}, {kWsaHostNotFound, EAI_OVERFLOW},
};

// EAGAIN needs no row of its own, since Linux gives it the same value as EWOULDBLOCK.
constexpr Pair kErrnoErrors[] = {
    {10004, EINTR},        {10009, EBADF},           {10013, EACCES},          {10014, EFAULT},
    {10022, EINVAL},       {10024, EMFILE},          {10035, EWOULDBLOCK},     {10036, EINPROGRESS},
    {10037, EALREADY},     {10038, ENOTSOCK},        {10039, EDESTADDRREQ},    {10040, EMSGSIZE},
    {10041, EPROTOTYPE},   {10042, ENOPROTOOPT},     {10043, EPROTONOSUPPORT}, {10044, ESOCKTNOSUPPORT},
    {10045, EOPNOTSUPP},   {10046, EPFNOSUPPORT},    {10047, EAFNOSUPPORT},    {10048, EADDRINUSE},
    {10049, EADDRNOTAVAIL}, {10050, ENETDOWN},       {10051, ENETUNREACH},     {10052, ENETRESET},
    {10053, ECONNABORTED}, {10054, ECONNRESET},      {10055, ENOBUFS},         {10055, ENOMEM},
    {10056, EISCONN},      {10057, ENOTCONN},        {10058, ESHUTDOWN},       {10059, ETOOMANYREFS},
    {10060, ETIMEDOUT},    {10061, ECONNREFUSED},    {10062, ELOOP},           {10063, ENAMETOOLONG},
    {10064, EHOSTDOWN},    {10065, EHOSTUNREACH},    {10066, ENOTEMPTY},       {10068, EUSERS},
    {10069, EDQUOT},       {10070, ESTALE},          {10071, EREMOTE},
};

// Builds the host mask one table row at a time. Bits without a row are dropped silently rather
// than reported.
template <size_t N>
int ToHostFlags(int windowsFlags, const Pair (&table)[N]) {
  int host = 0;
  for (const auto& pair : table)
    if (windowsFlags & pair.windows) host |= pair.host;
  return host;
}

// Returns false and leaves host untouched when the value has no row, so callers can reject it
// before making a host call.
template <size_t N>
bool ToHostValue(int windows, const Pair (&table)[N], int& host) {
  for (const auto& pair : table) {
    if (pair.windows == windows) {
      host = pair.host;
      return true;
    }
  }
  return false;
}

template <size_t N>
int ToWindowsValue(int host, const Pair (&table)[N], int fallback) {
  for (const auto& pair : table)
    if (pair.host == host) return pair.windows;
  return fallback;
}

// EAI_SYSTEM means the real cause is in errno, so call this straight after the failing resolver
// function, before anything else can overwrite errno.
int ResolverError(int code) {
  if (code == EAI_SYSTEM) return WsaErrorFromErrno(errno);
  return ToWindowsValue(code, kResolverErrors, kWsaNoRecovery);
}

// Copies an IPv4 or IPv6 address into the Windows-numbered form, leaving the port in network byte
// order. For other families it returns false and out keeps its old contents.
bool FromHostAddress(const sockaddr* sa, SocketAddress& out) {
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    // Resetting first clears the bytes after the four IPv4 ones. SameAddress compares the whole
    // array, so leftovers there would make equal addresses look different.
    out = SocketAddress{};
    out.family = kWinAfInet;
    out.port = in->sin_port;
    std::memcpy(out.bytes, &in->sin_addr, 4);
    return true;
  }
  if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    out = SocketAddress{};
    out.family = kWinAfInet6;
    out.port = in6->sin6_port;
    out.flowInfo = in6->sin6_flowinfo;
    std::memcpy(out.bytes, &in6->sin6_addr, 16);
    out.scopeId = in6->sin6_scope_id;
    return true;
  }
  return false;
}

// flowInfo is left out of the comparison, so entries that differ only in it count as duplicates.
bool SameAddress(const SocketAddress& a, const SocketAddress& b) {
  return a.family == b.family && a.port == b.port && a.scopeId == b.scopeId &&
         std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

struct AddrInfoFree {
  void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};

}  // namespace

// Appends to entries without clearing it. Anything already there takes part in the duplicate check
// and in the final empty test. Returns 0 or a Windows error code.
int ResolveAddresses(const char* node, const char* service, int flags, int family, int socktype, int protocol,
                     std::vector<AddressEntry>& entries, std::string& canonicalName) {
  addrinfo hints{};
  hints.ai_flags = ToHostFlags(flags, kAddrInfoFlags);
  if (!ToHostValue(family, kFamilies, hints.ai_family)) return kWsaEafnosupport;
  // Socket types need no table: stream is 1 and datagram is 2 on both sides.
  hints.ai_socktype = socktype;
  hints.ai_protocol = protocol;
  addrinfo* raw = nullptr;
  const int rc = ::getaddrinfo(node, service, &hints, &raw);
  if (rc != 0) return ResolverError(rc);
  // Takes ownership as soon as the call succeeds, so the list is freed on every way out. Names and
  // addresses are therefore copied, not pointed to.
  std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
  // The resolver puts the canonical name only in the first record, so the later ones aren't
  // checked.
  if (raw->ai_canonname) canonicalName = raw->ai_canonname;
  // The host lists each address once per socket type; Windows lists it once.
  const bool anyType = socktype == 0 && protocol == 0;
  for (const addrinfo* ai = raw; ai; ai = ai->ai_next) {
    AddressEntry entry;
    if (!ai->ai_addr || !FromHostAddress(ai->ai_addr, entry.address)) continue;
    entry.socktype = anyType ? 0 : ai->ai_socktype;
    entry.protocol = anyType ? 0 : ai->ai_protocol;
    bool seen = false;
    // A linear scan keeps the resolver's order, which expresses its address preference.
    for (const auto& known : entries)
      seen = seen || (SameAddress(known.address, entry.address) && known.socktype == entry.socktype &&
                      known.protocol == entry.protocol);
    if (!seen) entries.push_back(entry);
  }
  // The resolver can succeed and still yield nothing usable if every record was skipped, which is
  // reported as host not found.
  return entries.empty() ? kWsaHostNotFound : 0;
}

// Rebuilds a host socket address from the Windows-numbered one and runs the reverse lookup. Both
// strings are written only on success, and one that wasn't wanted comes back empty because its
// buffer stays zeroed.
int ResolveNameInfo(const SocketAddress& address, bool wantHost, bool wantService, int flags, std::string& host,
                    std::string& service) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (address.family == kWinAfInet) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = address.port;
    std::memcpy(&in->sin_addr, address.bytes, 4);
    length = sizeof(sockaddr_in);
  } else if (address.family == kWinAfInet6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = address.port;
    in6->sin6_flowinfo = address.flowInfo;
    std::memcpy(&in6->sin6_addr, address.bytes, 16);
    in6->sin6_scope_id = address.scopeId;
    length = sizeof(sockaddr_in6);
  } else {
    return kWsaEafnosupport;
  }
  char hostBuffer[NI_MAXHOST] = {};
  char serviceBuffer[NI_MAXSERV] = {};
  const int rc = ::getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, wantHost ? hostBuffer : nullptr,
                               wantHost ? sizeof hostBuffer : 0, wantService ? serviceBuffer : nullptr,
                               wantService ? sizeof serviceBuffer : 0, ToHostFlags(flags, kNameInfoFlags));
  if (rc != 0) return ResolverError(rc);
  host = hostBuffer;
  service = serviceBuffer;
  return 0;
}

// AI_NUMERICHOST keeps this from ever querying a name server. Going through getaddrinfo also
// handles scope suffixes: "fe80::1%2" gives scopeId 2. Family 0 accepts either kind of address,
// and the port comes out as 0.
bool ParseNumericAddress(const char* text, int family, SocketAddress& address) {
  if (!text) return false;
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  if (!ToHostValue(family, kFamilies, hints.ai_family)) return false;
  addrinfo* raw = nullptr;
  if (::getaddrinfo(text, nullptr, &hints, &raw) != 0 || !raw) return false;
  std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
  return raw->ai_addr && FromHostAddress(raw->ai_addr, address);
}

// Any family other than IPv6 is formatted as IPv4.
std::string FormatNumericAddress(const SocketAddress& address) {
  char text[INET6_ADDRSTRLEN + 16] = {};
  const int family = address.family == kWinAfInet6 ? AF_INET6 : AF_INET;
  if (!::inet_ntop(family, address.bytes, text, sizeof text)) return {};
  std::string result = text;
  // inet_ntop knows nothing of scopes, so the suffix is added by hand, always as a number: scope 2
  // gives "fe80::1%2".
  if (family == AF_INET6 && address.scopeId != 0) result += "%" + std::to_string(address.scopeId);
  return result;
}

// Tries a decimal port first, then the services database. The port is returned in network byte
// order, and a null or empty service means port 0.
int ResolveService(const char* service, int socktype, bool numericOnly, uint16_t& port) {
  if (!service || !*service) {
    port = 0;
    return 0;
  }
  char* end = nullptr;
  // strtoul reports overflow only through errno and doesn't clear it on success, so a stale value
  // would reject a valid number.
  errno = 0;
  const unsigned long number = std::strtoul(service, &end, 10);
  // The first-character test is needed because strtoul also accepts leading blanks and signs, as
  // in " 80" or "+80". "70000" exceeds 0xFFFF, so it is treated as a name.
  if (*end == '\0' && errno == 0 && number <= 0xFFFF && service[0] >= '0' && service[0] <= '9') {
    port = htons(static_cast<uint16_t>(number));
    return 0;
  }
  if (numericOnly) return kWsaTypeNotFound;
  servent entry{};
  servent* found = nullptr;
  char buffer[1024];
  // Every type other than datagram, including an unspecified 0, is looked up as tcp.
  const char* protocol = socktype == SOCK_DGRAM ? "udp" : "tcp";
  if (::getservbyname_r(service, protocol, &entry, buffer, sizeof buffer, &found) != 0 || !found)
    return kWsaTypeNotFound;
  // s_port is already in network byte order, so it must not go through htons again.
  port = static_cast<uint16_t>(found->s_port);
  return 0;
}

// Takes the port in network byte order. A port with no registered name falls back to its decimal
// number, so the result is never empty for lack of a match.
std::string FormatService(uint16_t port, bool datagram, bool numeric) {
  if (!numeric) {
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    // s_name points into the local buffer; returning it as a std::string copies it before the
    // buffer goes away.
    if (::getservbyport_r(port, datagram ? "udp" : "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found)
      return found->s_name;
  }
  return std::to_string(ntohs(port));
}

std::string HostNodeName() {
  utsname names{};
  if (::uname(&names) != 0) return "localhost";
  return names.nodename;
}

// Call this only after a failure: 0 has no row, so it would also come back as kWsaEinval, like any
// unlisted errno.
int WsaErrorFromErrno(int error) { return ToWindowsValue(error, kErrnoErrors, kWsaEinval); }

}  // namespace pal::ws2host
