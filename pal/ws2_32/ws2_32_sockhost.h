#pragma once
// Private to the built-in socket library: the host (Linux) side of its socket
// calls. Like ws2_32_host.h it speaks in Windows values only (families 2 and
// 23, Winsock MSG_* flags, Winsock error codes), so that the Winsock side
// never meets the host's socket headers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pal/ws2_32/ws2_32_host.h"

namespace pal::ws2host {

// Every function answers 0 or a Winsock error code.

// A new host socket; family 2 or 23, Windows SOCK_* type, protocol 0 or the
// IPPROTO_* number (the same on both sides).
int OpenSocket(int family, int type, int protocol, int& fd);
int CloseSocket(int fd);
int BindSocket(int fd, const SocketAddress& address);
int SocketName(int fd, SocketAddress& address);
int PeerName(int fd, SocketAddress& address);
int ConnectSocket(int fd, const SocketAddress& address);
int ListenSocket(int fd, int backlog);
int AcceptSocket(int fd, int& accepted, SocketAddress& peer);

// Sends one datagram (to null: on a connected socket). `flags` are Winsock's.
int SendData(int fd, const void* data, size_t length, int flags, const SocketAddress* to, size_t& sent);
// Receives into the buffer; `datagramLength` is the size of the whole
// datagram, which is larger than `capacity` when the datagram was cut.
// `from` (optional) receives the sender.
int ReceiveData(int fd, void* buffer, size_t capacity, int flags, SocketAddress* from, size_t& received,
                size_t& datagramLength);

int SetNonBlocking(int fd, bool on);
int PendingBytes(int fd, uint32_t& count);

// One socket of a wait: what is asked and, afterwards, what is ready.
struct PollEntry {
  int fd = -1;
  bool wantRead = false;
  bool wantWrite = false;
  bool wantExcept = false;
  bool readable = false;
  bool writable = false;
  bool failed = false;
};
// Waits up to `timeoutMs` milliseconds (-1: without limit) until one entry is
// ready; `ready` counts the entries with something ready.
int PollSockets(std::vector<PollEntry>& entries, int timeoutMs, int& ready);

// Socket options, named by what they mean rather than by either side's numbers.
enum class SocketOption {
  Broadcast,
  ReuseAddress,
  KeepAlive,
  DontRoute,
  OobInline,
  Debug,
  AcceptConn,
  SendBuffer,
  ReceiveBuffer,
  Error,
  Type,
  IpTtl,
  IpTos,
  IpMulticastTtl,
  IpMulticastLoop,
  Ipv6UnicastHops,
  Ipv6MulticastHops,
  Ipv6MulticastLoop,
  Ipv6MulticastInterface,
  Ipv6Only,
};
int SetIntOption(int fd, SocketOption option, int value);
int GetIntOption(int fd, SocketOption option, int& value);
// SO_RCVTIMEO / SO_SNDTIMEO in milliseconds (0: none); the Winsock side
// remembers what was set.
int SetTimeoutOption(int fd, bool receive, uint32_t milliseconds);
int SetLingerOption(int fd, bool on, int seconds);
int GetLingerOption(int fd, bool& on, int& seconds);
// IPv4 multicast interface (network-order address bytes).
int SetMulticastInterface(int fd, const uint8_t address[4]);
int GetMulticastInterface(int fd, uint8_t address[4]);
// Joins or leaves a group: IPv4 with the interface address, IPv6 with the
// interface index.
int ChangeMembershipV4(int fd, bool join, const uint8_t group[4], const uint8_t interfaceAddress[4]);
int ChangeMembershipV6(int fd, bool join, const uint8_t group[16], uint32_t interfaceIndex);

// A service of the host's services database; proto null or empty: any.
struct ServiceEntry {
  std::string name;
  std::vector<std::string> aliases;
  std::string protocol;
  uint16_t port = 0;  // network byte order
};
int LookupService(const char* name, const char* proto, ServiceEntry& entry);

}  // namespace pal::ws2host
