// The host side of the built-in socket library's socket calls: Linux sockets,
// with every value translated to and from Windows' numbering.

#include "pal/ws2_32/ws2_32_sockhost.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pal::ws2host {
namespace {

// Wraps Linux socket system calls behind functions that take and return Winsock values, so callers
// see Windows family numbers, flags and error codes. On the way in, address family, message flags
// and option names go through small constant tables and helpers; a value with no host counterpart
// is refused before the call that would use it. On the way out, errno becomes a Winsock code and
// host addresses become SocketAddress. Results travel through reference parameters, while the
// return value carries 0 or the error. The functions keep no state between calls: the descriptor
// from OpenSocket or AcceptSocket belongs to the caller until it goes to CloseSocket.
constexpr int kWinAfInet = 2;
constexpr int kWinAfInet6 = 23;
// Codes returned where a check here decides the outcome; failures of system calls mostly go
// through LastError instead.
constexpr int kWsaEinval = 10022;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEopnotsupp = 10045;
constexpr int kWsaEnoprotoopt = 10042;
constexpr int kWsaTypeNotFound = 10109;

// Winsock MSG_* flags and the host's.
struct FlagPair {
  int windows;
  int host;
};
constexpr FlagPair kMessageFlags[] = {{0x1, MSG_OOB}, {0x2, MSG_PEEK}, {0x4, MSG_DONTROUTE}, {0x8, MSG_WAITALL}};

// Moves each known bit from `windows` to `host` and succeeds only if nothing is left over. Flags
// 0x3 give MSG_OOB | MSG_PEEK and true; 0x10 matches no pair, stays set and gives false. `host`
// may be partly filled on false, so callers must check the result before using it.
bool ToHostMessageFlags(int windows, int& host) {
  host = 0;
  for (const auto& pair : kMessageFlags) {
    if (windows & pair.windows) {
      host |= pair.host;
      windows &= ~pair.windows;
    }
  }
  return windows == 0;
}

// The level and name pair that setsockopt and getsockopt need for one option. Only options whose
// value is a plain int belong in the table; linger, timeouts, the IPv4 interface and memberships
// pass structures and have their own functions.
struct OptionName {
  SocketOption option;
  int level;
  int name;
};
constexpr OptionName kOptions[] = {
    {SocketOption::Broadcast, SOL_SOCKET, SO_BROADCAST},
    {SocketOption::ReuseAddress, SOL_SOCKET, SO_REUSEADDR},
    {SocketOption::KeepAlive, SOL_SOCKET, SO_KEEPALIVE},
    {SocketOption::DontRoute, SOL_SOCKET, SO_DONTROUTE},
    {SocketOption::OobInline, SOL_SOCKET, SO_OOBINLINE},
    {SocketOption::Debug, SOL_SOCKET, SO_DEBUG},
    {SocketOption::AcceptConn, SOL_SOCKET, SO_ACCEPTCONN},
    {SocketOption::SendBuffer, SOL_SOCKET, SO_SNDBUF},
    {SocketOption::ReceiveBuffer, SOL_SOCKET, SO_RCVBUF},
    {SocketOption::Error, SOL_SOCKET, SO_ERROR},
    {SocketOption::Type, SOL_SOCKET, SO_TYPE},
    {SocketOption::IpTtl, IPPROTO_IP, IP_TTL},
    {SocketOption::IpTos, IPPROTO_IP, IP_TOS},
    {SocketOption::IpMulticastTtl, IPPROTO_IP, IP_MULTICAST_TTL},
    {SocketOption::IpMulticastLoop, IPPROTO_IP, IP_MULTICAST_LOOP},
    {SocketOption::Ipv6UnicastHops, IPPROTO_IPV6, IPV6_UNICAST_HOPS},
    {SocketOption::Ipv6MulticastHops, IPPROTO_IPV6, IPV6_MULTICAST_HOPS},
    {SocketOption::Ipv6MulticastLoop, IPPROTO_IPV6, IPV6_MULTICAST_LOOP},
    {SocketOption::Ipv6MulticastInterface, IPPROTO_IPV6, IPV6_MULTICAST_IF},
    {SocketOption::Ipv6Only, IPPROTO_IPV6, IPV6_V6ONLY},
};

// Returns a pointer into the constant table, so it stays valid and is not to be freed. Null means
// the option has no entry, which the callers report as kWsaEnoprotoopt.
const OptionName* FindOption(SocketOption option) {
  for (const auto& entry : kOptions)
    if (entry.option == option) return &entry;
  return nullptr;
}

// Reads errno, so it must run straight after the failed call, before another library call can
// overwrite it.
int LastError() { return WsaErrorFromErrno(errno); }

// Returns the length to hand to the system call, or 0 for a family other than 2 or 23; callers
// must treat 0 as an error and not use the storage.
socklen_t ToHostAddress(const SocketAddress& address, sockaddr_storage& storage) {
  // Clears the padding and the fields that are not assigned below, so no stack contents reach the
  // kernel.
  std::memset(&storage, 0, sizeof storage);
  if (address.family == kWinAfInet) {
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    // Copied without a byte swap: sin_port is in network order, so SocketAddress::port must be
    // too.
    in->sin_port = address.port;
    std::memcpy(&in->sin_addr, address.bytes, 4);
    return sizeof(sockaddr_in);
  }
  if (address.family == kWinAfInet6) {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = address.port;
    in6->sin6_flowinfo = address.flowInfo;
    std::memcpy(&in6->sin6_addr, address.bytes, 16);
    in6->sin6_scope_id = address.scopeId;
    return sizeof(sockaddr_in6);
  }
  return 0;
}

// The reverse of ToHostAddress. The result is reset first, so on false (another family, or storage
// left zeroed) the caller holds an empty address rather than an old one.
bool FromHostAddress(const sockaddr_storage& storage, SocketAddress& address) {
  address = SocketAddress{};
  if (storage.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
    address.family = kWinAfInet;
    address.port = in->sin_port;
    std::memcpy(address.bytes, &in->sin_addr, 4);
    return true;
  }
  if (storage.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
    address.family = kWinAfInet6;
    address.port = in6->sin6_port;
    address.flowInfo = in6->sin6_flowinfo;
    std::memcpy(address.bytes, &in6->sin6_addr, 16);
    address.scopeId = in6->sin6_scope_id;
    return true;
  }
  return false;
}

}  // namespace

int OpenSocket(int family, int type, int protocol, int& fd) {
  // Set before the family check, so each failure path leaves -1 and not a stale descriptor.
  fd = -1;
  int hostFamily = 0;
  if (family == kWinAfInet)
    hostFamily = AF_INET;
  else if (family == kWinAfInet6)
    hostFamily = AF_INET6;
  else
    return kWsaEafnosupport;
  // Windows' SOCK_* numbers for these types are the host's; sockets are
  // closed on exec as Windows handles are not inherited by default.
  const int created = ::socket(hostFamily, type | SOCK_CLOEXEC, protocol);
  if (created < 0) return LastError();
  fd = created;
  return 0;
}

// Not retried on EINTR, unlike the calls below: Linux has released the descriptor by then, and a
// second close could hit one that another thread has just been given.
int CloseSocket(int fd) { return ::close(fd) == 0 ? 0 : LastError(); }

int BindSocket(int fd, const SocketAddress& address) {
  sockaddr_storage storage;
  const socklen_t length = ToHostAddress(address, storage);
  if (length == 0) return kWsaEafnosupport;
  return ::bind(fd, reinterpret_cast<const sockaddr*>(&storage), length) == 0 ? 0 : LastError();
}

int SocketName(int fd, SocketAddress& address) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  // `length` goes in as the room available and comes back as the size of the address; the storage
  // is large enough for either family.
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return LastError();
  return FromHostAddress(storage, address) ? 0 : kWsaEinval;
}

int PeerName(int fd, SocketAddress& address) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return LastError();
  return FromHostAddress(storage, address) ? 0 : kWsaEinval;
}

int ConnectSocket(int fd, const SocketAddress& address) {
  sockaddr_storage storage;
  const socklen_t length = ToHostAddress(address, storage);
  if (length == 0) return kWsaEafnosupport;
  int rc;
  do {
    rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&storage), length);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : LastError();
}

int ListenSocket(int fd, int backlog) { return ::listen(fd, backlog) == 0 ? 0 : LastError(); }

// `accepted` is written only on success. SOCK_CLOEXEC has to be asked for again here because an
// accepted socket does not inherit it from the listening one.
int AcceptSocket(int fd, int& accepted, SocketAddress& peer) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  int rc;
  do {
    rc = ::accept4(fd, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return LastError();
  accepted = rc;
  // The result is ignored on purpose of the flow: the connection is already accepted, so an
  // address of another family only leaves `peer` empty.
  FromHostAddress(storage, peer);
  return 0;
}

// `sent` can be less than `length` on a stream socket, and it is 0 on each error path.
int SendData(int fd, const void* data, size_t length, int flags, const SocketAddress* to, size_t& sent) {
  sent = 0;
  int hostFlags = 0;
  // 0x8 (wait for all) is in the shared flag table but only has a meaning for receiving, so it is
  // refused here even though the translation succeeds.
  if (!ToHostMessageFlags(flags, hostFlags) || (flags & 0x8)) return kWsaEopnotsupp;
  sockaddr_storage storage;
  socklen_t addressLength = 0;
  if (to) {
    addressLength = ToHostAddress(*to, storage);
    if (addressLength == 0) return kWsaEafnosupport;
  }
  ssize_t rc;
  do {
    // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE, which LastError can
    // translate; without it SIGPIPE would by default end the process.
    rc = ::sendto(fd, data, length, hostFlags | MSG_NOSIGNAL, to ? reinterpret_cast<const sockaddr*>(&storage) : nullptr,
                  addressLength);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return LastError();
  sent = static_cast<size_t>(rc);
  return 0;
}

int ReceiveData(int fd, void* buffer, size_t capacity, int flags, SocketAddress* from, size_t& received,
                size_t& datagramLength) {
  received = 0;
  datagramLength = 0;
  int hostFlags = 0;
  if (!ToHostMessageFlags(flags, hostFlags)) return kWsaEopnotsupp;
  int type = 0;
  socklen_t typeLength = sizeof type;
  // The socket type decides whether MSG_TRUNC may be added. On a TCP socket that flag makes Linux
  // discard the data instead of copying it, so it must stay limited to datagrams.
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0) return LastError();
  // For a datagram the host reports the whole size, so that a cut one can
  // be told apart (Winsock fails it with WSAEMSGSIZE).
  if (type == SOCK_DGRAM) hostFlags |= MSG_TRUNC;
  sockaddr_storage storage{};
  socklen_t addressLength = sizeof storage;
  ssize_t rc;
  do {
    // Reset on each try because recvfrom uses it both as input and as output.
    addressLength = sizeof storage;
    rc = ::recvfrom(fd, buffer, capacity, hostFlags, reinterpret_cast<sockaddr*>(&storage), &addressLength);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return LastError();
  datagramLength = static_cast<size_t>(rc);
  // With MSG_TRUNC the count can exceed the buffer. A 1500-byte datagram read into 512 bytes gives
  // datagramLength 1500 and received 512; the caller detects the cut by comparing the two. On a
  // stream both values are equal, and 0 means the peer has finished sending.
  received = datagramLength < capacity ? datagramLength : capacity;
  if (from) {
    // A connected stream socket reports no sender, which shows as length 0; `from` is then
    // emptied.
    if (addressLength == 0 || !FromHostAddress(storage, *from)) *from = SocketAddress{};
  }
  return 0;
}

// Reads the current flags first, since F_SETFL replaces the whole set and would otherwise drop
// other status flags such as O_APPEND.
int SetNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return LastError();
  const int wanted = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, wanted) == 0 ? 0 : LastError();
}

int PendingBytes(int fd, uint32_t& count) {
  int pending = 0;
  if (::ioctl(fd, FIONREAD, &pending) != 0) return LastError();
  // A negative count would turn into a huge unsigned one, so it becomes 0.
  count = pending < 0 ? 0u : static_cast<uint32_t>(pending);
  return 0;
}

// Builds a pollfd array parallel to `entries`, so index i means the same socket before and after
// the wait. On timeout the call still returns 0, with `ready` at 0 and the result fields cleared.
int PollSockets(std::vector<PollEntry>& entries, int timeoutMs, int& ready) {
  ready = 0;
  std::vector<pollfd> fds(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    fds[i].fd = entries[i].fd;
    fds[i].events = static_cast<short>((entries[i].wantRead ? POLLIN : 0) | (entries[i].wantWrite ? POLLOUT : 0) |
                                       (entries[i].wantExcept ? POLLPRI : 0));
  }
  int rc;
  do {
    rc = ::poll(fds.data(), fds.size(), timeoutMs);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return LastError();
  for (size_t i = 0; i < entries.size(); ++i) {
    PollEntry& entry = entries[i];
    // poll sets POLLERR and POLLHUP even when they were not requested, so each result is also tied
    // to what the entry asked for.
    const short got = fds[i].revents;
    // A socket with an error or a closed peer is readable: the next receive
    // reports what happened.
    entry.readable = entry.wantRead && (got & (POLLIN | POLLHUP | POLLERR)) != 0;
    entry.writable = entry.wantWrite && (got & POLLOUT) != 0;
    entry.failed = entry.wantExcept && (got & (POLLPRI | POLLERR)) != 0;
    // Counts sockets, not conditions: an entry both readable and writable adds 1.
    if (entry.readable || entry.writable || entry.failed) ++ready;
  }
  return 0;
}

int SetIntOption(int fd, SocketOption option, int value) {
  const OptionName* name = FindOption(option);
  if (!name) return kWsaEnoprotoopt;
  return ::setsockopt(fd, name->level, name->name, &value, sizeof value) == 0 ? 0 : LastError();
}

int GetIntOption(int fd, SocketOption option, int& value) {
  const OptionName* name = FindOption(option);
  if (!name) return kWsaEnoprotoopt;
  value = 0;
  socklen_t length = sizeof value;
  if (::getsockopt(fd, name->level, name->name, &value, &length) != 0) return LastError();
  // SO_ERROR yields an errno value as its data, so it needs translating like a failure; 0 means no
  // pending error and stays 0. Reading it also clears the error on the socket.
  if (option == SocketOption::Error && value != 0) value = WsaErrorFromErrno(value);
  return 0;
}

int SetTimeoutOption(int fd, bool receive, uint32_t milliseconds) {
  ::timeval tv{};
  // Splits into whole seconds and the rest in microseconds: 2500 ms becomes 2 s and 500000 us. 0
  // gives a zero timeval, which the host takes as no timeout.
  tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
  tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO, &tv, sizeof tv) == 0 ? 0 : LastError();
}

int SetLingerOption(int fd, bool on, int seconds) {
  ::linger value{};
  value.l_onoff = on ? 1 : 0;
  value.l_linger = seconds;
  return ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0 ? 0 : LastError();
}

// `on` and `seconds` are written only after the call succeeds.
int GetLingerOption(int fd, bool& on, int& seconds) {
  ::linger value{};
  socklen_t length = sizeof value;
  if (::getsockopt(fd, SOL_SOCKET, SO_LINGER, &value, &length) != 0) return LastError();
  on = value.l_onoff != 0;
  seconds = value.l_linger;
  return 0;
}

int SetMulticastInterface(int fd, const uint8_t address[4]) {
  in_addr value{};
  // The bytes are already in network order, as in_addr holds them, so a plain copy is enough.
  std::memcpy(&value, address, 4);
  return ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &value, sizeof value) == 0 ? 0 : LastError();
}

int GetMulticastInterface(int fd, uint8_t address[4]) {
  in_addr value{};
  socklen_t length = sizeof value;
  if (::getsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &value, &length) != 0) return LastError();
  std::memcpy(address, &value, 4);
  return 0;
}

// `group` and `interfaceAddress` must each point to 4 bytes in network order. Leaving needs the
// same pair that was used to join.
int ChangeMembershipV4(int fd, bool join, const uint8_t group[4], const uint8_t interfaceAddress[4]) {
  ip_mreq request{};
  std::memcpy(&request.imr_multiaddr, group, 4);
  std::memcpy(&request.imr_interface, interfaceAddress, 4);
  return ::setsockopt(fd, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request, sizeof request) == 0
             ? 0
             : LastError();
}

int ChangeMembershipV6(int fd, bool join, const uint8_t group[16], uint32_t interfaceIndex) {
  ipv6_mreq request{};
  std::memcpy(&request.ipv6mr_multiaddr, group, 16);
  // IPv6 names the interface by index rather than by address; 0 lets the host choose.
  request.ipv6mr_interface = interfaceIndex;
  return ::setsockopt(fd, IPPROTO_IPV6, join ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, &request, sizeof request) ==
                 0
             ? 0
             : LastError();
}

// The strings in `result` point into the local buffer, so they are copied into `entry` before
// returning. `entry` is left as it was when the lookup fails.
int LookupService(const char* name, const char* proto, ServiceEntry& entry) {
  if (!name) return kWsaEfault;
  servent result{};
  servent* found = nullptr;
  char buffer[2048];
  const char* protocol = proto && *proto ? proto : nullptr;
  // A service that is not found can come back as return value 0 with `found` null, so both have to
  // be checked.
  if (::getservbyname_r(name, protocol, &result, buffer, sizeof buffer, &found) != 0 || !found)
    return kWsaTypeNotFound;
  entry.name = found->s_name ? found->s_name : name;
  entry.aliases.clear();
  for (char** alias = found->s_aliases; alias && *alias; ++alias) entry.aliases.emplace_back(*alias);
  entry.protocol = found->s_proto ? found->s_proto : "";
  // s_port is an int that already holds the port in network order, so it is narrowed without a
  // swap.
  entry.port = static_cast<uint16_t>(found->s_port);
  return 0;
}

}  // namespace pal::ws2host
