// The socket calls of the built-in socket library: sockets are Winsock
// handles (not the host's descriptors), addresses and options keep Windows'
// layouts and values, and failures give Winsock's error codes, over the
// host's sockets (ws2_32_sockhost.cpp).

#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <optional>

#include "pal/base/immortal.h"
#include "pal/ws2_32/ws2_32_internal.h"
#include "pal/ws2_32/ws2_32_sockhost.h"
#include <wsipx.h>

namespace {

using pal::ws2::Fail;
using pal::ws2host::SocketAddress;
using pal::ws2host::SocketOption;

// The socket table ------------------------------------------------------------------------

struct SocketRecord {
  // The host's descriptor, used for the calls into ws2host; Winsock callers are given the table's
  // handle instead. It is -1 until a host call has supplied one.
  int fd = -1;
  int family = 0;
  int type = 0;
  // Set by IoctlSocket once the host has accepted the mode. BlockingError needs it to tell a
  // socket that must not wait from one whose time-out ran out, because the host reports both as
  // WSAEWOULDBLOCK.
  bool nonBlocking = false;
  // Kept here because Winsock's answers depend on it: GetSockName, Listen and RecvFrom refuse an
  // unbound socket and Bind refuses a bound one, all with WSAEINVAL. Besides Bind, a connect that
  // succeeds or is under way, a successful send and Accept (for the new socket) set it.
  bool bound = false;
  // Set by a successful Listen; Accept refuses the socket with WSAEINVAL until then.
  bool listening = false;
  // The time-outs as set: the host rounds them to its clock ticks.
  DWORD receiveTimeout = 0;
  DWORD sendTimeout = 0;
};

// The lock guards both the map and `next`. The functions below hold it just for the table access
// and hand out copies, so no host call, which may block for long, runs under it.
struct SocketTable {
  std::mutex lock;
  std::map<SOCKET, SocketRecord> sockets;
  // Handles look like Windows' (multiples of 4) and are never a host
  // descriptor, so that code mixing the two fails loudly.
  SOCKET next = 0x104;
};

// A function-local static: the table is built on first use, and the language makes that
// construction thread-safe.
SocketTable& Table() {
  static pal::detail::Immortal<SocketTable> table;
  return table.Get();
}

// Handles run 0x104, 0x108, 0x10C and so on. `next` only moves up, so a closed handle is not given
// to a later socket and a stale one ends in WSAENOTSOCK. The map insertion may throw
// std::bad_alloc, which the callers turn into WSAENOBUFS.
SOCKET AddSocket(const SocketRecord& record) {
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  const SOCKET handle = table.next;
  table.next += 4;
  table.sockets.emplace(handle, record);
  return handle;
}

// Answers a copy of the record. Changing the copy has no effect on the table, so a state change
// has to go through UpdateSocket.
std::optional<SocketRecord> FindSocket(SOCKET s) {
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.sockets.find(s);
  if (it == table.sockets.end()) return std::nullopt;
  return it->second;
}

// Runs `change` on the live record under the table lock. The mutex is not recursive, so `change`
// must not call back into the table functions. If the socket has been closed in the meantime,
// nothing happens.
template <class Change>
void UpdateSocket(SOCKET s, Change change) {
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.sockets.find(s);
  if (it != table.sockets.end()) change(it->second);
}

// Finds and erases in one locked step, so of two threads closing the same handle just one gets the
// record and goes on to close the descriptor.
std::optional<SocketRecord> RemoveSocket(SOCKET s) {
  SocketTable& table = Table();
  std::lock_guard guard(table.lock);
  const auto it = table.sockets.find(s);
  if (it == table.sockets.end()) return std::nullopt;
  SocketRecord record = it->second;
  table.sockets.erase(it);
  return record;
}

// The loopback guard -------------------------------------------------------------------------

std::atomic<bool> g_loopbackOnly{false};
// Runs up over the life of the process and is not reset when the guard is switched, so a caller
// compares two readings.
std::atomic<int> g_refusedSends{0};

// IPv4 loopback is the whole range with a first byte of 127, not a single address. For IPv6 it is
// ::1, or an IPv4-mapped address whose embedded IPv4 part (bytes 12 to 15) starts with 127.
bool IsLoopback(const SocketAddress& address) {
  if (address.family == AF_INET) return address.bytes[0] == 127;
  static constexpr uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(address.bytes, kLoopback6, 16) == 0) return true;
  return std::memcmp(address.bytes, kMappedPrefix, 12) == 0 && address.bytes[12] == 127;
}

// True when the destination may be reached; counts a refusal.
bool DestinationAllowed(const SocketAddress& address) {
  // With the guard off the address is not examined and the counter stays as it is.
  if (!g_loopbackOnly.load() || IsLoopback(address)) return true;
  ++g_refusedSends;
  return false;
}

// Socket addresses -----------------------------------------------------------------------------

size_t AddressSize(int family) { return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6); }

// Reads a caller's address for a socket of `family`: WSAEFAULT for a short or
// missing one, `wrongFamily` for one of another family.
int ReadAddress(const sockaddr* sa, int length, int family, int wrongFamily, SocketAddress& address) {
  // Only the family field must be present for this first check, since it is read before the size
  // the family requires is known.
  if (!sa || length < static_cast<int>(sizeof(ADDRESS_FAMILY))) return WSAEFAULT;
  // The family is compared before the full length. An IPv4 address of 16 bytes given to an IPv6
  // socket therefore answers `wrongFamily`, not the WSAEFAULT that its being shorter than 28 bytes
  // would give.
  if (sa->sa_family != family) return wrongFamily;
  // A minimum, not an exact match: a caller may pass the size of a larger buffer, such as 128 for
  // a sockaddr_in, and the surplus is not read.
  if (length < static_cast<int>(AddressSize(family))) return WSAEFAULT;
  address = SocketAddress{};
  address.family = family;
  if (family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    // Port and address are copied without swapping, as both sides hold them in network byte order.
    address.port = in->sin_port;
    std::memcpy(address.bytes, &in->sin_addr, 4);
  } else {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    address.port = in6->sin6_port;
    address.flowInfo = in6->sin6_flowinfo;
    std::memcpy(address.bytes, &in6->sin6_addr, 16);
    address.scopeId = in6->sin6_scope_id;
  }
  return 0;
}

// Writes an address into a caller's buffer: WSAEFAULT when it is too small.
int WriteAddress(const SocketAddress& address, sockaddr* sa, int* length) {
  // `length` goes in as the size of the buffer and comes out as the bytes written, 16 for IPv4 and
  // 28 for IPv6. On failure neither the buffer nor the length is changed.
  if (!sa || !length) return WSAEFAULT;
  const int needed = static_cast<int>(AddressSize(address.family));
  if (*length < needed) return WSAEFAULT;
  // Clears the bytes that no field below sets, such as the padding at the end of sockaddr_in.
  std::memset(sa, 0, static_cast<size_t>(needed));
  if (address.family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(sa);
    in->sin_family = AF_INET;
    in->sin_port = address.port;
    std::memcpy(&in->sin_addr, address.bytes, 4);
  } else {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(sa);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = address.port;
    in6->sin6_flowinfo = address.flowInfo;
    std::memcpy(&in6->sin6_addr, address.bytes, 16);
    in6->sin6_scope_id = address.scopeId;
  }
  *length = needed;
  return 0;
}

// Looks at just the bytes the family uses: 4 for IPv4, 16 for IPv6.
bool IsAnyAddress(const SocketAddress& address) {
  const size_t size = address.family == AF_INET ? 4 : 16;
  for (size_t i = 0; i < size; ++i)
    if (address.bytes[i] != 0) return false;
  return true;
}

// A destination of sendto or connect: Windows refuses the any address and port 0.
int CheckDestination(const SocketAddress& address) {
  // Comes before the guard, so a malformed destination keeps its own error code and is not counted
  // as a refused send.
  if (address.port == 0 || IsAnyAddress(address)) return WSAEADDRNOTAVAIL;
  if (!DestinationAllowed(address)) return WSAENETUNREACH;
  return 0;
}

// Looks a socket up for a call that needs the library started.
int Lookup(SOCKET s, SocketRecord& record) {
  // The started check comes first: after the last WSACleanup even a handle still in the table
  // answers WSANOTINITIALISED, not WSAENOTSOCK.
  if (!pal::ws2::IsStarted()) return WSANOTINITIALISED;
  auto found = FindSocket(s);
  if (!found) return WSAENOTSOCK;
  record = *found;
  return 0;
}

// A call that would block on a socket with a time-out set reports the time-out.
int BlockingError(const SocketRecord& record, int error) {
  // On a blocking socket the host gives up with "would block" only after a time-out has run out,
  // which Winsock calls WSAETIMEDOUT. On a non-blocking socket the code is passed on as it is.
  if (error == WSAEWOULDBLOCK && !record.nonBlocking) return WSAETIMEDOUT;
  return error;
}

// Options ----------------------------------------------------------------------------------------

enum class OptionShape { Int, Bool, Milliseconds, Linger, DontLinger, InAddr, MembershipV4, MembershipV6, GetOnly };

// One supported option. `shape` selects the branch in SetSockOpt and GetSockOpt, and so the layout
// of the caller's value; a new shape needs a case in both switches.
struct OptionRow {
  int level;
  int name;
  OptionShape shape;
  SocketOption option;  // for the integer shapes
  int family;           // 0: any socket; else the family the level belongs to
  bool readOnly;
};

// Rows whose shape is not Int or Bool carry SocketOption::Type as a filler, because their branches
// go by the shape and the option name and do not read the field. A level with no row at all is
// refused as unknown, so adding the first row for a level also changes the error for its other
// options.
constexpr OptionRow kOptionRows[] = {
    {SOL_SOCKET, SO_BROADCAST, OptionShape::Bool, SocketOption::Broadcast, 0, false},
    {SOL_SOCKET, SO_REUSEADDR, OptionShape::Bool, SocketOption::ReuseAddress, 0, false},
    {SOL_SOCKET, SO_KEEPALIVE, OptionShape::Bool, SocketOption::KeepAlive, 0, false},
    {SOL_SOCKET, SO_DONTROUTE, OptionShape::Bool, SocketOption::DontRoute, 0, false},
    {SOL_SOCKET, SO_OOBINLINE, OptionShape::Bool, SocketOption::OobInline, 0, false},
    {SOL_SOCKET, SO_DEBUG, OptionShape::Bool, SocketOption::Debug, 0, false},
    {SOL_SOCKET, SO_ACCEPTCONN, OptionShape::Bool, SocketOption::AcceptConn, 0, true},
    {SOL_SOCKET, SO_SNDBUF, OptionShape::Int, SocketOption::SendBuffer, 0, false},
    {SOL_SOCKET, SO_RCVBUF, OptionShape::Int, SocketOption::ReceiveBuffer, 0, false},
    {SOL_SOCKET, SO_ERROR, OptionShape::Int, SocketOption::Error, 0, true},
    {SOL_SOCKET, SO_TYPE, OptionShape::Int, SocketOption::Type, 0, true},
    {SOL_SOCKET, SO_RCVTIMEO, OptionShape::Milliseconds, SocketOption::Type, 0, false},
    {SOL_SOCKET, SO_SNDTIMEO, OptionShape::Milliseconds, SocketOption::Type, 0, false},
    {SOL_SOCKET, SO_LINGER, OptionShape::Linger, SocketOption::Type, 0, false},
    {SOL_SOCKET, SO_DONTLINGER, OptionShape::DontLinger, SocketOption::Type, 0, false},
    {IPPROTO_IP, IP_TTL, OptionShape::Int, SocketOption::IpTtl, AF_INET, false},
    {IPPROTO_IP, IP_TOS, OptionShape::Int, SocketOption::IpTos, AF_INET, false},
    {IPPROTO_IP, IP_MULTICAST_TTL, OptionShape::Int, SocketOption::IpMulticastTtl, AF_INET, false},
    {IPPROTO_IP, IP_MULTICAST_LOOP, OptionShape::Bool, SocketOption::IpMulticastLoop, AF_INET, false},
    {IPPROTO_IP, IP_MULTICAST_IF, OptionShape::InAddr, SocketOption::Type, AF_INET, false},
    {IPPROTO_IP, IP_ADD_MEMBERSHIP, OptionShape::MembershipV4, SocketOption::Type, AF_INET, false},
    {IPPROTO_IP, IP_DROP_MEMBERSHIP, OptionShape::MembershipV4, SocketOption::Type, AF_INET, false},
    {IPPROTO_IPV6, IPV6_UNICAST_HOPS, OptionShape::Int, SocketOption::Ipv6UnicastHops, AF_INET6, false},
    {IPPROTO_IPV6, IPV6_MULTICAST_HOPS, OptionShape::Int, SocketOption::Ipv6MulticastHops, AF_INET6, false},
    {IPPROTO_IPV6, IPV6_MULTICAST_LOOP, OptionShape::Bool, SocketOption::Ipv6MulticastLoop, AF_INET6, false},
    {IPPROTO_IPV6, IPV6_MULTICAST_IF, OptionShape::Int, SocketOption::Ipv6MulticastInterface, AF_INET6, false},
    {IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, OptionShape::MembershipV6, SocketOption::Type, AF_INET6, false},
    {IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, OptionShape::MembershipV6, SocketOption::Type, AF_INET6, false},
    {IPPROTO_IPV6, IPV6_V6ONLY, OptionShape::Bool, SocketOption::Ipv6Only, AF_INET6, false},
};

// The row of an option, or the Winsock error for one this socket does not have.
int FindOptionRow(const SocketRecord& record, int level, int name, const OptionRow*& row) {
  row = nullptr;
  bool levelKnown = false;
  for (const auto& candidate : kOptionRows) {
    if (candidate.level != level) continue;
    levelKnown = true;
    if (candidate.name == name) {
      row = &candidate;
      break;
    }
  }
  // Three different refusals: a level without rows is WSAEINVAL, an unknown name within a known
  // level is WSAENOPROTOOPT, and an option of the other address family is WSAEINVAL. IPV6_V6ONLY
  // on an IPv4 socket is an example of the last.
  if (!levelKnown) return WSAEINVAL;
  if (!row) return WSAENOPROTOOPT;
  if (row->family != 0 && row->family != record.family) return WSAEINVAL;
  return 0;
}

// Needs at least 4 bytes and ignores further ones. The copy with memcpy puts no alignment demand
// on the caller's char pointer.
int ReadInt(const char* value, int length, int& out) {
  if (!value || length < static_cast<int>(sizeof(int))) return WSAEFAULT;
  std::memcpy(&out, value, sizeof out);
  return 0;
}

// A buffer smaller than the value is refused whole rather than filled in part, and its length is
// left alone; a larger one has its length cut to the size written.
int WriteOptionBytes(const void* data, int size, char* out, int* length) {
  if (!out || !length || *length < size) return WSAEFAULT;
  std::memcpy(out, data, static_cast<size_t>(size));
  *length = size;
  return 0;
}

}  // namespace

namespace pal::ws2 {

// The checks run family, type, protocol, and the first that fails decides the error. The new
// socket starts out blocking and unbound, as the defaults of SocketRecord say.
SOCKET WSAAPI Socket(int af, int type, int protocol) {
  if (!IsStarted()) return Fail(WSANOTINITIALISED, INVALID_SOCKET);
  // IPX, NetBIOS and the rest have no transport on this machine.
  if (af != AF_INET && af != AF_INET6) return Fail(WSAEAFNOSUPPORT, INVALID_SOCKET);
  if (type != SOCK_STREAM && type != SOCK_DGRAM && type != SOCK_RAW) return Fail(WSAESOCKTNOSUPPORT, INVALID_SOCKET);
  // Protocol 0 leaves the choice to the host. Otherwise a stream socket takes only TCP and a
  // datagram socket only UDP, while a raw socket may name any protocol: SOCK_DGRAM with
  // IPPROTO_TCP is refused here.
  if (protocol != 0 && !(type == SOCK_STREAM && protocol == IPPROTO_TCP) &&
      !(type == SOCK_DGRAM && protocol == IPPROTO_UDP) && type != SOCK_RAW)
    return Fail(WSAEPROTONOSUPPORT, INVALID_SOCKET);
  try {
    int fd = -1;
    if (const int rc = ws2host::OpenSocket(af, type, protocol, fd)) return Fail(rc, INVALID_SOCKET);
    SocketRecord record;
    record.fd = fd;
    record.family = af;
    record.type = type;
    return AddSocket(record);
  } catch (const std::bad_alloc&) {
    return Fail(WSAENOBUFS, INVALID_SOCKET);
  }
}

// Does not go through Lookup, because finding the record and removing it must be one step.
int WSAAPI CloseSocket(SOCKET s) {
  if (!IsStarted()) return Fail(WSANOTINITIALISED, SOCKET_ERROR);
  // The handle leaves the table before the host closes the descriptor. Other calls stop finding it
  // before the host can give the same number to a new socket, and the handle stays gone even when
  // the host's close reports an error.
  const auto record = RemoveSocket(s);
  if (!record) return Fail(WSAENOTSOCK, SOCKET_ERROR);
  if (const int rc = ws2host::CloseSocket(record->fd)) return Fail(rc, SOCKET_ERROR);
  return 0;
}

int WSAAPI Bind(SOCKET s, const sockaddr* name, int namelen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  SocketAddress address;
  // Binding reports an address of the wrong family as WSAEFAULT, where Connect and SendTo report
  // WSAEAFNOSUPPORT.
  if (const int rc = ReadAddress(name, namelen, record.family, WSAEFAULT, address)) return Fail(rc, SOCKET_ERROR);
  // Checked after the address, so a second bind with a short address answers WSAEFAULT and one
  // with a good address WSAEINVAL.
  if (record.bound) return Fail(WSAEINVAL, SOCKET_ERROR);
  if (const int rc = ws2host::BindSocket(record.fd, address)) return Fail(rc, SOCKET_ERROR);
  // Marked only after the host has agreed; a failed bind leaves the socket free for another try.
  UpdateSocket(s, [](SocketRecord& r) { r.bound = true; });
  return 0;
}

int WSAAPI GetSockName(SOCKET s, sockaddr* name, int* namelen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  if (!name || !namelen) return Fail(WSAEFAULT, SOCKET_ERROR);
  // Windows knows no local address before the socket is bound.
  if (!record.bound) return Fail(WSAEINVAL, SOCKET_ERROR);
  SocketAddress address;
  // Asks the host rather than remembering what Bind was given: a bind to port 0 ends on a port the
  // host picked, and that is the one to report.
  if (const int rc = ws2host::SocketName(record.fd, address)) return Fail(rc, SOCKET_ERROR);
  if (const int rc = WriteAddress(address, name, namelen)) return Fail(rc, SOCKET_ERROR);
  return 0;
}

int WSAAPI Connect(SOCKET s, const sockaddr* name, int namelen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  SocketAddress address;
  if (const int rc = ReadAddress(name, namelen, record.family, WSAEAFNOSUPPORT, address))
    return Fail(rc, SOCKET_ERROR);
  // Refuses port 0 and the any address, and applies the loopback guard, before the host sees the
  // request.
  if (const int rc = CheckDestination(address)) return Fail(rc, SOCKET_ERROR);
  const int rc = ws2host::ConnectSocket(record.fd, address);
  // A non-blocking connect that is under way has bound the socket too.
  if (rc == 0 || rc == WSAEINPROGRESS) UpdateSocket(s, [](SocketRecord& r) { r.bound = true; });
  // The host side reports a connect under way as WSAEINPROGRESS, but Winsock callers expect
  // WSAEWOULDBLOCK and then wait with select. This has to come before the general failure line,
  // which would pass the host's code through.
  if (rc == WSAEINPROGRESS) return Fail(WSAEWOULDBLOCK, SOCKET_ERROR);
  if (rc != 0) return Fail(BlockingError(record, rc), SOCKET_ERROR);
  return 0;
}

int WSAAPI Listen(SOCKET s, int backlog) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  if (record.type != SOCK_STREAM) return Fail(WSAEOPNOTSUPP, SOCKET_ERROR);
  // Linux would bind an unbound socket by itself on listen; Winsock requires an explicit bind
  // first.
  if (!record.bound) return Fail(WSAEINVAL, SOCKET_ERROR);
  // SOMAXCONN is a request for the largest sensible queue, not a literal length, so it becomes
  // 4096. A negative backlog becomes 0, and other values pass unchanged: 5 stays 5.
  const int depth = backlog < 0 ? 0 : (backlog == SOMAXCONN ? 4096 : backlog);
  if (const int rc = ws2host::ListenSocket(record.fd, depth)) return Fail(rc, SOCKET_ERROR);
  UpdateSocket(s, [](SocketRecord& r) { r.listening = true; });
  return 0;
}

SOCKET WSAAPI Accept(SOCKET s, sockaddr* addr, int* addrlen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, INVALID_SOCKET);
  if (record.type != SOCK_STREAM) return Fail(WSAEOPNOTSUPP, INVALID_SOCKET);
  if (!record.listening) return Fail(WSAEINVAL, INVALID_SOCKET);
  // Tested before a connection is taken from the queue. A buffer found too small afterwards would
  // cost the caller a connection it has no handle for. Without `addr` the length is not looked at.
  if (addr && (!addrlen || *addrlen < static_cast<int>(AddressSize(record.family))))
    return Fail(WSAEFAULT, INVALID_SOCKET);
  int fd = -1;
  SocketAddress peer;
  // An accept that gives up on a blocking socket with a receive time-out is reported as
  // WSAETIMEDOUT.
  if (const int rc = ws2host::AcceptSocket(record.fd, fd, peer)) return Fail(BlockingError(record, rc), INVALID_SOCKET);
  try {
    SocketRecord accepted;
    accepted.fd = fd;
    accepted.family = record.family;
    accepted.type = record.type;
    // An accepted socket already has a local address, so GetSockName and RecvFrom must work on it
    // without a Bind.
    accepted.bound = true;
    const SOCKET handle = AddSocket(accepted);
    if (addr) WriteAddress(peer, addr, addrlen);
    return handle;
  } catch (const std::bad_alloc&) {
    // The table could not take the new socket, so no handle will ever lead to this descriptor; it
    // is closed here or it would stay open.
    ws2host::CloseSocket(fd);
    return Fail(WSAENOBUFS, INVALID_SOCKET);
  }
}

// Also carries Send, which passes no destination. A null buffer is accepted only with length 0,
// which for a datagram socket is a valid empty datagram.
int WSAAPI SendTo(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT, SOCKET_ERROR);
  SocketAddress destination;
  // A stream socket goes to its connected peer, so a destination given for one is ignored and not
  // even checked.
  const bool addressed = to != nullptr && record.type != SOCK_STREAM;
  if (addressed) {
    if (const int rc = ReadAddress(to, tolen, record.family, WSAEAFNOSUPPORT, destination))
      return Fail(rc, SOCKET_ERROR);
    if (const int rc = CheckDestination(destination)) return Fail(rc, SOCKET_ERROR);
  }
  size_t sent = 0;
  // Without a destination the host gets a null address and uses the connected peer; that peer went
  // through CheckDestination in Connect.
  if (const int rc = ws2host::SendData(record.fd, buf, static_cast<size_t>(len), flags, addressed ? &destination : nullptr, sent))
    return Fail(BlockingError(record, rc), SOCKET_ERROR);
  // Sending binds a datagram socket to a port the system chooses.
  if (!record.bound) UpdateSocket(s, [](SocketRecord& r) { r.bound = true; });
  return static_cast<int>(sent);
}

int WSAAPI Send(SOCKET s, const char* buf, int len, int flags) { return SendTo(s, buf, len, flags, nullptr, 0); }

// Also carries Recv, which asks for no sender. The size of the sender's buffer is checked before
// the host call, because a datagram read and then refused would be lost.
int WSAAPI RecvFrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  if (len < 0 || (!buf && len > 0)) return Fail(WSAEFAULT, SOCKET_ERROR);
  if (from && (!fromlen || *fromlen < static_cast<int>(AddressSize(record.family)))) return Fail(WSAEFAULT, SOCKET_ERROR);
  // A datagram socket that was never bound has nothing to receive from.
  if (!record.bound) return Fail(WSAEINVAL, SOCKET_ERROR);
  SocketAddress source;
  size_t received = 0;
  size_t whole = 0;
  if (const int rc = ws2host::ReceiveData(record.fd, buf, static_cast<size_t>(len), flags, from ? &source : nullptr,
                                          received, whole))
    return Fail(BlockingError(record, rc), SOCKET_ERROR);
  // The family stays 0 when the host names no sender; the caller's address is then left untouched.
  // This runs before the size check below so that the sender is known even when the call fails
  // with WSAEMSGSIZE.
  if (from && source.family != 0) WriteAddress(source, from, fromlen);
  // A datagram larger than the buffer: what fits has been delivered, the rest
  // is lost, and the call fails.
  if (record.type == SOCK_DGRAM && whole > static_cast<size_t>(len)) return Fail(WSAEMSGSIZE, SOCKET_ERROR);
  return static_cast<int>(received);
}

int WSAAPI Recv(SOCKET s, char* buf, int len, int flags) { return RecvFrom(s, buf, len, flags, nullptr, nullptr); }

// Supports FIONBIO and FIONREAD. A null argument is refused before the command is looked at, and
// any other command answers WSAEINVAL.
int WSAAPI IoctlSocket(SOCKET s, LONG cmd, ULONG* argp) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  if (!argp) return Fail(WSAEFAULT, SOCKET_ERROR);
  if (cmd == FIONBIO) {
    const bool on = *argp != 0;
    if (const int rc = ws2host::SetNonBlocking(record.fd, on)) return Fail(rc, SOCKET_ERROR);
    // The record follows the host only after success. If the two differed, BlockingError would
    // confuse a time-out with a plain "would block".
    UpdateSocket(s, [on](SocketRecord& r) { r.nonBlocking = on; });
    return 0;
  }
  if (cmd == FIONREAD) {
    uint32_t count = 0;
    if (const int rc = ws2host::PendingBytes(record.fd, count)) return Fail(rc, SOCKET_ERROR);
    *argp = count;
    return 0;
  }
  return Fail(WSAEINVAL, SOCKET_ERROR);
}

// Winsock ignores the first argument, so it has no name. A set is a count and an array of handles:
// the handles are translated to descriptors, polled together, and each set is then cut down in
// place to its ready sockets. On an error return the sets are as the caller passed them.
int WSAAPI Select(int, fd_set* readfds, fd_set* writefds, fd_set* exceptfds, const timeval* timeout) {
  if (!IsStarted()) return Fail(WSANOTINITIALISED, SOCKET_ERROR);
  fd_set* const sets[3] = {readfds, writefds, exceptfds};
  size_t total = 0;
  for (const fd_set* set : sets) {
    if (!set) continue;
    // Bounds the loops below, which index fd_array by this count.
    if (set->fd_count > FD_SETSIZE) return Fail(WSAEINVAL, SOCKET_ERROR);
    total += set->fd_count;
  }
  // Windows refuses a wait on nothing (it is no sleep).
  if (total == 0) return Fail(WSAEINVAL, SOCKET_ERROR);
  // -1 stands for a missing time-out, which in Winsock means waiting until a socket is ready.
  int timeoutMs = -1;
  if (timeout) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) return Fail(WSAEINVAL, SOCKET_ERROR);
    // Microseconds are rounded up so that a short wait does not turn into a poll: 1 microsecond
    // gives (1 + 999) / 1000 = 1 ms, while 0 gives 0 and only polls. The sum is made in 64 bits
    // and then capped, as many seconds times 1000 would overflow an int.
    const long long ms = static_cast<long long>(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    timeoutMs = ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
  }
  try {
    // One entry per socket, however many sets name it.
    std::vector<ws2host::PollEntry> entries;
    std::vector<SOCKET> handles;
    for (int which = 0; which < 3; ++which) {
      if (!sets[which]) continue;
      for (u_int i = 0; i < sets[which]->fd_count; ++i) {
        const SOCKET handle = sets[which]->fd_array[i];
        size_t index = 0;
        while (index < handles.size() && handles[index] != handle) ++index;
        if (index == handles.size()) {
          const auto record = FindSocket(handle);
          // One unknown handle fails the whole call before anything is polled.
          if (!record) return Fail(WSAENOTSOCK, SOCKET_ERROR);
          handles.push_back(handle);
          entries.emplace_back();
          entries.back().fd = record->fd;
        }
        (which == 0 ? entries[index].wantRead : which == 1 ? entries[index].wantWrite : entries[index].wantExcept) = true;
      }
    }
    int ready = 0;
    if (const int rc = ws2host::PollSockets(entries, timeoutMs, ready)) return Fail(rc, SOCKET_ERROR);
    // Each set keeps the sockets that are ready for what it asks; the answer
    // counts every socket in every set.
    int count = 0;
    for (int which = 0; which < 3; ++which) {
      fd_set* set = sets[which];
      if (!set) continue;
      u_int kept = 0;
      for (u_int i = 0; i < set->fd_count; ++i) {
        // The search needs no end check, because the first pass entered each handle of these sets
        // in `handles`.
        size_t index = 0;
        while (handles[index] != set->fd_array[i]) ++index;
        const auto& entry = entries[index];
        const bool isReady = which == 0 ? entry.readable : which == 1 ? entry.writable : entry.failed;
        // Compacts in place: `kept` is never ahead of `i`, so no handle is overwritten before it
        // has been examined.
        if (isReady) set->fd_array[kept++] = set->fd_array[i];
      }
      set->fd_count = kept;
      // A socket that is both readable and writable, and is asked for in both sets, adds 2 to the
      // answer.
      count += static_cast<int>(kept);
    }
    return count;
  } catch (const std::bad_alloc&) {
    return Fail(WSAENOBUFS, SOCKET_ERROR);
  }
}

// The option's row decides whether it may be set and how the value is read. The branches leave
// their result in `rc`, and the one exit at the end turns it into the last error.
int WSAAPI SetSockOpt(SOCKET s, int level, int optname, const char* optval, int optlen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  const OptionRow* row = nullptr;
  if (const int rc = FindOptionRow(record, level, optname, row)) return Fail(rc, SOCKET_ERROR);
  if (row->readOnly) return Fail(WSAENOPROTOOPT, SOCKET_ERROR);
  int rc = 0;
  switch (row->shape) {
    case OptionShape::Int:
    case OptionShape::Bool: {
      int value = 0;
      if ((rc = ReadInt(optval, optlen, value)) != 0) break;
      // Winsock takes any nonzero value as true; the host is given exactly 0 or 1.
      if (row->shape == OptionShape::Bool) value = value != 0 ? 1 : 0;
      rc = ws2host::SetIntOption(record.fd, row->option, value);
      break;
    }
    case OptionShape::Milliseconds: {
      int value = 0;
      if ((rc = ReadInt(optval, optlen, value)) != 0) break;
      rc = ws2host::SetTimeoutOption(record.fd, optname == SO_RCVTIMEO, static_cast<uint32_t>(value));
      if (rc == 0) {
        const bool receive = optname == SO_RCVTIMEO;
        // Remembers the value as the caller gave it, for GetSockOpt to answer. A refused time-out
        // leaves the earlier one in place.
        UpdateSocket(s, [receive, value](SocketRecord& r) {
          (receive ? r.receiveTimeout : r.sendTimeout) = static_cast<DWORD>(value);
        });
      }
      break;
    }
    case OptionShape::Linger: {
      if (!optval || optlen < static_cast<int>(sizeof(linger))) {
        rc = WSAEFAULT;
        break;
      }
      linger value{};
      std::memcpy(&value, optval, sizeof value);
      rc = ws2host::SetLingerOption(record.fd, value.l_onoff != 0, value.l_linger);
      break;
    }
    case OptionShape::DontLinger: {
      int value = 0;
      if ((rc = ReadInt(optval, optlen, value)) != 0) break;
      rc = ws2host::SetLingerOption(record.fd, value == 0, 0);
      break;
    }
    case OptionShape::InAddr: {
      if (!optval || optlen < static_cast<int>(sizeof(in_addr))) {
        rc = WSAEFAULT;
        break;
      }
      // The option's value is the interface's IPv4 address itself, 4 bytes in network order, so it
      // goes on without conversion.
      rc = ws2host::SetMulticastInterface(record.fd, reinterpret_cast<const uint8_t*>(optval));
      break;
    }
    case OptionShape::MembershipV4: {
      if (!optval || optlen < static_cast<int>(sizeof(ip_mreq))) {
        rc = WSAEFAULT;
        break;
      }
      ip_mreq request{};
      std::memcpy(&request, optval, sizeof request);
      SocketAddress group;
      group.family = AF_INET;
      std::memcpy(group.bytes, &request.imr_multiaddr, 4);
      // Joining and leaving share one layout, the group followed by the interface; the option name
      // says which of the two is meant.
      rc = ws2host::ChangeMembershipV4(record.fd, optname == IP_ADD_MEMBERSHIP, group.bytes,
                                       reinterpret_cast<const uint8_t*>(&request.imr_interface));
      break;
    }
    case OptionShape::MembershipV6: {
      if (!optval || optlen < static_cast<int>(sizeof(ipv6_mreq))) {
        rc = WSAEFAULT;
        break;
      }
      ipv6_mreq request{};
      std::memcpy(&request, optval, sizeof request);
      rc = ws2host::ChangeMembershipV6(record.fd, optname == IPV6_ADD_MEMBERSHIP, request.ipv6mr_multiaddr.s6_addr,
                                       request.ipv6mr_interface);
      break;
    }
    case OptionShape::GetOnly:
      rc = WSAENOPROTOOPT;
      break;
  }
  if (rc != 0) return Fail(rc, SOCKET_ERROR);
  return 0;
}

// The option is looked up before the pointers are checked, so an unknown option answers
// WSAENOPROTOOPT even with a null buffer. Boolean options are written as a 4-byte int and need
// that much room.
int WSAAPI GetSockOpt(SOCKET s, int level, int optname, char* optval, int* optlen) {
  SocketRecord record;
  if (const int rc = Lookup(s, record)) return Fail(rc, SOCKET_ERROR);
  const OptionRow* row = nullptr;
  if (const int rc = FindOptionRow(record, level, optname, row)) return Fail(rc, SOCKET_ERROR);
  if (!optval || !optlen) return Fail(WSAEFAULT, SOCKET_ERROR);
  int rc = 0;
  switch (row->shape) {
    case OptionShape::Int:
    case OptionShape::Bool: {
      int value = 0;
      if ((rc = ws2host::GetIntOption(record.fd, row->option, value)) == 0)
        rc = WriteOptionBytes(&value, sizeof value, optval, optlen);
      break;
    }
    case OptionShape::Milliseconds: {
      // Answered from the record, not the host: a time-out set as 30 must read back as 30 even if
      // the host rounded it.
      const DWORD value = optname == SO_RCVTIMEO ? record.receiveTimeout : record.sendTimeout;
      rc = WriteOptionBytes(&value, sizeof value, optval, optlen);
      break;
    }
    case OptionShape::Linger:
    case OptionShape::DontLinger: {
      bool on = false;
      int seconds = 0;
      if ((rc = ws2host::GetLingerOption(record.fd, on, seconds)) != 0) break;
      if (row->shape == OptionShape::Linger) {
        linger value{static_cast<USHORT>(on ? 1 : 0), static_cast<USHORT>(seconds)};
        rc = WriteOptionBytes(&value, sizeof value, optval, optlen);
      } else {
        // SO_DONTLINGER is the inverse of the linger switch, so a socket that lingers reads 0.
        int value = on ? 0 : 1;
        rc = WriteOptionBytes(&value, sizeof value, optval, optlen);
      }
      break;
    }
    case OptionShape::InAddr: {
      uint8_t address[4] = {};
      if ((rc = ws2host::GetMulticastInterface(record.fd, address)) == 0)
        rc = WriteOptionBytes(address, sizeof address, optval, optlen);
      break;
    }
    case OptionShape::MembershipV4:
    case OptionShape::MembershipV6:
    case OptionShape::GetOnly:
      rc = WSAENOPROTOOPT;  // joining is set-only
      break;
  }
  if (rc != 0) return Fail(rc, SOCKET_ERROR);
  return 0;
}

}  // namespace pal::ws2

// The function behind the FD_ISSET macro. It only searches the array, so it works without
// WSAStartup, does not check that the handle is a socket and leaves the last error alone.
int WSAAPI __WSAFDIsSet(SOCKET fd, fd_set* set) {
  if (!set) return 0;
  // The caller owns the set and its count may be anything; the limit keeps the search inside the
  // array.
  const u_int count = set->fd_count > FD_SETSIZE ? FD_SETSIZE : set->fd_count;
  for (u_int i = 0; i < count; ++i)
    if (set->fd_array[i] == fd) return 1;
  return 0;
}

namespace pal {

// The guard is one switch for the whole process. It is consulted when a destination is given to
// connect or sendto, so turning it on does not affect connections already made.
void SetLoopbackOnlyNetwork(bool on) { g_loopbackOnly.store(on); }

bool IsLoopbackOnlyNetwork() { return g_loopbackOnly.load(); }

// The total since the process started; connects the guard refuses are counted as well as sends.
int RefusedNetworkSends() { return g_refusedSends.load(); }

}  // namespace pal
