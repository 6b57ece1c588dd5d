/*
 * Opens a bound datagram socket for IPv4, IPX or IPv6 and moves single datagrams through it.
 * Creation picks a subclass by protocol, gives it a wildcard local address, then starts the socket
 * library, opens, binds and reads back the address the system assigned. The base class runs that
 * sequence as well as sending and receiving, and calls the subclass to convert between address
 * objects and socket address buffers. Sending and receiving rely on the socket and local address
 * that creation set up. Failures are negative codes, and a separate parser turns IPv6 group texts
 * into bytes for multicast joins.
 */
#include "mgmt/common/DataGramSocket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/common/PmcSocketApi.h"
#include <wsipx.h>

namespace {

IPmcLogCategory* socket_log() { return pmc_get_log_category(&g_pmcSocketLog); }

// Socket addresses travel in a buffer of this size; bind and sendto are
// given all of it.
constexpr int kSockaddrSize = 128;
// A smaller structure would let bind and sendto read past its end, since both are told 128 bytes.
static_assert(sizeof(sockaddr_storage) == kSockaddrSize);

constexpr char kBroadcastText[] = "255.255.255.255";

// inet_addr's all-ones answer is an address only for the broadcast text.
bool is_broadcast_text(const char* text) { return std::strncmp(text, kBroadcastText, 15) == 0; }

}  // namespace

// Creation -------------------------------------------------------------------------------------

int pmc_create_datagram_socket_ex(int protocol, uint16_t port, DataGramSocket** out) {
  // Checked first because the next line writes through it. From then on the caller sees a null
  // socket unless creation succeeds.
  if (out == nullptr) return -2;
  *out = nullptr;
  DataGramSocket* created = nullptr;
  switch (protocol) {
    case IPmcNetworkAddress::PROTOCOL_IPV4:
      created = pmc_new<DataGramSocketIPv4>();
      break;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      created = pmc_new<DataGramSocketIPX>();
      break;
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      created = pmc_new<DataGramSocketIPv6>();
      break;
    default:
      return -2;
  }
  // One check covers the allocations of all three cases.
  if (created == nullptr) return -3;
  int rc = 0;
  created->m_address = pmc_create_network_address(&rc);
  if (created->m_address == nullptr) {
    // The destructor copes with a half-built object: a null address, an invalid socket and an
    // unstarted library are each skipped.
    created->release();
    return -3;
  }
  // The protocol must be set before the two steps below, because the IPv6 class chooses its
  // wildcard text and its socket family from it. The port is set here too, since bind takes it
  // from this address.
  created->m_address->set_protocol(static_cast<IPmcNetworkAddress::EProtocol>(protocol));
  created->m_address->set_port(port);
  // create() runs only once the wildcard address is in place, as it converts that text for bind.
  // rc keeps the code of whichever step failed.
  if ((rc = created->set_any_address(created->m_address)) != 0 || (rc = created->create()) != 0) {
    // Releasing closes what was opened and ends a started socket library.
    created->release();
    return rc;
  }
  *out = created;
  return 0;
}

// Runs once, from the factory. On failure it leaves whatever it opened in the members, and the
// factory's release() cleans up.
int DataGramSocket::create() {
  int rc = start_socket_library();
  if (rc != 0) return rc;
  // Set only after a successful start, so the destructor's cleanup is paired with a start that
  // took effect.
  m_started = true;
  IPmcLogCategory* log = socket_log();
  m_socket = open_socket();
  if (m_socket == INVALID_SOCKET) {
    log->print(PMC_LOG_ERROR, "fail socket(). WSAGetLastError()=%d", record_error());
    return -201;
  }
  // Zeroed because the address fills only part of the 128 bytes that bind receives.
  sockaddr_storage local{};
  if (!address_to_sockaddr(&local, m_address)) return -202;
  if (NPmcSocketAPI::bind(m_socket, reinterpret_cast<const sockaddr*>(&local), kSockaddrSize) != 0) {
    log->print(PMC_LOG_ERROR, "fail bind(). WSAGetLastError()=%d", record_error());
    return -202;
  }
  // With port 0 the system chooses the port during bind, so the real one has to be asked for.
  // m_address is then overwritten with the bound address, which is what get_address() answers.
  sockaddr_storage bound{};
  int length = kSockaddrSize;
  if (NPmcSocketAPI::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    record_error();
    return -1;
  }
  if (!address_from_sockaddr(reinterpret_cast<const sockaddr*>(&bound), m_address)) return -1;
  const int port = m_address->get_port();
  // A socket handle is pointer-sized on 64-bit Windows, while %x expects an unsigned int.
  log->print(PMC_LOG_DEBUG, "create socket. id:0x%x port:%d(0x%x)", static_cast<unsigned>(m_socket), port, port);
  return 0;
}

// Call it straight after the failing call, before another socket call can replace the code. Used
// as a print argument, it runs before the logging does.
int DataGramSocket::record_error() {
  m_lastError = NPmcSocketAPI::WSAGetLastError();
  return m_lastError;
}

// The socket is closed before the library is given up, because closesocket needs a started
// library.
DataGramSocket::~DataGramSocket() {
  if (m_address != nullptr) m_address->release();
  if (m_socket != INVALID_SOCKET) NPmcSocketAPI::closesocket(m_socket);
  if (m_started) pmc_socket_cleanup();
}

// The object must come from the heap and the pointer is dead afterwards. The protected destructor
// keeps outside callers from deleting it directly.
void DataGramSocket::release() { delete this; }

IPmcNetworkAddress* DataGramSocket::get_address() { return m_address; }

// Sending and receiving ----------------------------------------------------------------------------

int DataGramSocket::send(const void* data, uint32_t length, IPmcNetworkAddress* destination) {
  if (data == nullptr || destination == nullptr) return -2;
  IPmcLogCategory* log = socket_log();
  const int port = m_address->get_port();
  const int toPort = destination->get_port();
  // Logged before the destination is checked, hence the test for a missing text; the conversion
  // below then refuses such a destination with -2.
  log->print(PMC_LOG_DEBUG, "[DataGramSocket::send] send packet. port:%d(0x%x) -> %s:%d(0x%x).", port, port,
             destination->get_text_string() != nullptr ? destination->get_text() : "", toPort, toPort);
  sockaddr_storage to{};
  if (destination->get_text_string() == nullptr || !address_to_sockaddr(&to, destination)) return -2;
  const int sent = NPmcSocketAPI::sendto(m_socket, static_cast<const char*>(data), static_cast<int>(length), 0,
                                         reinterpret_cast<const sockaddr*>(&to), kSockaddrSize);
  if (sent == SOCKET_ERROR) {
    log->print(PMC_LOG_ERROR, "fail send(). WSAGetLastError()=%d", record_error());
    return -205;
  }
  // A short count is only logged; the caller still gets 0.
  if (static_cast<uint32_t>(sent) != length)
    log->print(PMC_LOG_WARN, "send(). size of sended bytes is not same that of buffer.");
  return 0;
}

// *length is written only once recvfrom has run, so after a timeout or a failed select it keeps
// the caller's old value.
int DataGramSocket::receive(void* buffer, uint32_t capacity, int32_t timeout, int32_t* length,
                            IPmcNetworkAddress** source) {
  if (buffer == nullptr || length == nullptr || source == nullptr) return -2;
  *source = nullptr;
  IPmcLogCategory* log = socket_log();
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(m_socket, &readable);
  timeval limit{};
  // Splits milliseconds into seconds and microseconds: 2500 gives 2 and 500000. For -1 the result
  // is unused, because select then gets a null limit and waits without end.
  limit.tv_sec = timeout / 1000;
  limit.tv_usec = (timeout % 1000) * 1000;
  // Winsock ignores the first argument, so 0 is enough.
  const int ready = NPmcSocketAPI::select(0, &readable, nullptr, nullptr, timeout == -1 ? nullptr : &limit);
  if (ready == SOCKET_ERROR) {
    log->print(PMC_LOG_ERROR, "fail select(). WSAGetLastError()=%d", record_error());
    return -204;
  }
  // A timeout is not a socket error, so m_lastError keeps its earlier value.
  if (ready == 0) {
    log->print(PMC_LOG_TRACE, "select API timeout.");
    return -203;
  }
  sockaddr_storage from{};
  int fromLength = kSockaddrSize;
  const int received = NPmcSocketAPI::recvfrom(m_socket, static_cast<char*>(buffer), static_cast<int>(capacity), 0,
                                               reinterpret_cast<sockaddr*>(&from), &fromLength);
  *length = received;
  // *length is already -1 here. An empty datagram gives 0 and counts as received.
  if (received < 0) {
    log->print(PMC_LOG_ERROR, "fail recvfrom(). WSAGetLastError()=%d", record_error());
    return -204;
  }
  int rc = 0;
  // The datagram has already been taken from the socket. If this step or the conversion fails, the
  // buffer and length are filled but the caller gets an error and no source.
  IPmcNetworkAddress* address = pmc_create_network_address(&rc);
  if (address == nullptr) return -3;
  if (!address_from_sockaddr(reinterpret_cast<const sockaddr*>(&from), address)) {
    log->print(PMC_LOG_ERROR,
               "[DataGramSocket::receive] fail create CPmcNetworkAddress ( success recvfrom() ).");
    // The caller never sees this address, so it has to be released here.
    address->release();
    return -1;
  }
  const int port = m_address->get_port();
  const int fromPort = address->get_port();
  log->print(PMC_LOG_DEBUG, "[DataGramSocket::receive] receive packet port:%d(0x%x) <- %s:%d(0x%x).", port, port,
             address->get_text_string() != nullptr ? address->get_text() : "", fromPort, fromPort);
  *source = address;
  return 0;
}

int DataGramSocket::set_broadcast(uint8_t on) {
  const int protocol = m_address->get_protocol();
  // IPv6 has no broadcast, so the request counts as done without touching the socket.
  if (protocol != IPmcNetworkAddress::PROTOCOL_IPV4 && protocol != IPmcNetworkAddress::PROTOCOL_IPX) return 0;
  // Any nonzero argument becomes 1, widened to the 32-bit integer the option expects.
  const int32_t value = on != 0 ? 1 : 0;
  if (NPmcSocketAPI::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&value),
                                sizeof value) != 0) {
    socket_log()->print(PMC_LOG_ERROR, "fail setsockopt(). can't set broadcast flag. WSAGetLastError()=%d",
                        record_error());
    return -1;
  }
  return 0;
}

int DataGramSocket::join_multicast(const char* group) {
  if (group == nullptr) return -2;
  IPmcLogCategory* log = socket_log();
  int rc = 0;
  switch (m_address->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_IPV4: {
      // The interface member stays zero, which lets the system choose the interface to join on.
      ip_mreq request{};
      request.imr_multiaddr.s_addr = NPmcSocketAPI::inet_addr(group);
      if (request.imr_multiaddr.s_addr == INADDR_NONE && !is_broadcast_text(group)) {
        log->print(PMC_LOG_ERROR, "fail inet_addr(). WSAGetLastError()=%d", record_error());
        return -1;
      }
      rc = NPmcSocketAPI::setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, reinterpret_cast<const char*>(&request),
                                     sizeof request);
      break;
    }
    case IPmcNetworkAddress::PROTOCOL_IPV6: {
      ipv6_mreq request{};
      // A text that does not parse returns -2 directly; no socket call failed, so no error code is
      // recorded.
      if ((rc = pmc_ipv6_text_to_bytes(group, request.ipv6mr_multiaddr.s6_addr)) != 0) return rc;
      rc = NPmcSocketAPI::setsockopt(m_socket, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP,
                                     reinterpret_cast<const char*>(&request), sizeof request);
      break;
    }
    default:
      return -2;
  }
  // Both families arrive here with the result of their setsockopt call.
  if (rc != 0) {
    log->print(PMC_LOG_ERROR, "fail setsockopt(). can't set multicast flag. WSAGetLastError()=%d", record_error());
    return -1;
  }
  return 0;
}

// IPv4 -------------------------------------------------------------------------------------------------

int DataGramSocketIPv4::start_socket_library() { return pmc_socket_startup_v11(); }

int DataGramSocketIPv4::set_any_address(IPmcNetworkAddress* address) { return address->set_text("0.0.0.0"); }

SOCKET DataGramSocketIPv4::open_socket() { return NPmcSocketAPI::socket(AF_INET, SOCK_DGRAM, 0); }

// inet_addr already answers in network byte order, so only the port is swapped. The rest of the
// buffer stays zero because callers pass zeroed storage.
bool DataGramSocketIPv4::address_to_sockaddr(sockaddr_storage* socketAddress, IPmcNetworkAddress* address) {
  auto* in = reinterpret_cast<sockaddr_in*>(socketAddress);
  in->sin_family = AF_INET;
  in->sin_port = NPmcSocketAPI::htons(address->get_port());
  const char* text = address->get_text();
  in->sin_addr.s_addr = NPmcSocketAPI::inet_addr(text);
  return in->sin_addr.s_addr != INADDR_NONE || is_broadcast_text(text);
}

bool DataGramSocketIPv4::address_from_sockaddr(const sockaddr* socketAddress, IPmcNetworkAddress* address) {
  const auto* in = reinterpret_cast<const sockaddr_in*>(socketAddress);
  // Without a text the address keeps the one it had, and port and protocol are still set.
  if (const char* text = NPmcSocketAPI::inet_ntoa(in->sin_addr)) {
    if (address->set_text(text) != 0) return false;
  }
  return address->set_port(NPmcSocketAPI::ntohs(in->sin_port)) == 0 &&
         address->set_protocol(IPmcNetworkAddress::PROTOCOL_IPV4) == 0;
}

// IPX ------------------------------------------------------------------------------------------------------

int DataGramSocketIPX::start_socket_library() { return pmc_socket_startup_v11(); }

// The IPX form is four network bytes, a colon and six node bytes, all in hex.
int DataGramSocketIPX::set_any_address(IPmcNetworkAddress* address) {
  return address->set_text("00000000:000000000000");
}

SOCKET DataGramSocketIPX::open_socket() { return NPmcSocketAPI::socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX); }

bool DataGramSocketIPX::address_to_sockaddr(sockaddr_storage* socketAddress, IPmcNetworkAddress* address) {
  auto* ipx = reinterpret_cast<sockaddr_ipx*>(socketAddress);
  ipx->sa_family = AF_IPX;
  // Each %2x reads one byte, so "0000000a:00a0c9123456" gives network 00 00 00 0a and node 00 a0
  // c9 12 34 56.
  unsigned fields[10] = {};
  std::sscanf(address->get_text(), "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &fields[0], &fields[1], &fields[2], &fields[3],
              &fields[4], &fields[5], &fields[6], &fields[7], &fields[8], &fields[9]);
  for (int i = 0; i < 4; ++i) ipx->sa_netnum[i] = static_cast<char>(fields[i]);
  for (int i = 0; i < 6; ++i) ipx->sa_nodenum[i] = static_cast<char>(fields[4 + i]);
  ipx->sa_socket = NPmcSocketAPI::htons(address->get_port());
  return true;
}

bool DataGramSocketIPX::address_from_sockaddr(const sockaddr* socketAddress, IPmcNetworkAddress* address) {
  const auto* ipx = reinterpret_cast<const sockaddr_ipx*>(socketAddress);
  // Read as unsigned bytes: a negative char such as 0xa0 would be sign-extended and print as
  // ffffffa0.
  const auto* net = reinterpret_cast<const uint8_t*>(ipx->sa_netnum);
  const auto* node = reinterpret_cast<const uint8_t*>(ipx->sa_nodenum);
  // The text takes 8 + 1 + 12 characters and a terminator, 22 bytes in all.
  char text[32];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x", net[0], net[1], net[2], net[3], node[0],
                node[1], node[2], node[3], node[4], node[5]);
  return address->set_text(text) == 0 && address->set_port(NPmcSocketAPI::ntohs(ipx->sa_socket)) == 0 &&
         address->set_protocol(IPmcNetworkAddress::PROTOCOL_IPX) == 0;
}

// IPv6 (and whatever family its bound address names) -----------------------------------------------------------

int DataGramSocketIPv6::start_socket_library() { return pmc_socket_startup_v22(); }

// Goes by the address's protocol, not by the class, so the text matches the family that
// open_socket picks from the same field.
int DataGramSocketIPv6::set_any_address(IPmcNetworkAddress* address) {
  switch (address->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_IPV4:
      return address->set_text("0.0.0.0");
    case IPmcNetworkAddress::PROTOCOL_IPX:
      return address->set_text("00000000:000000000000");
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      return address->set_text("0000:0000:0000:0000:0000:0000:0000:0000");
    default:
      return -7;
  }
}

SOCKET DataGramSocketIPv6::open_socket() {
  return NPmcSocketAPI::socket(pmc_family_from_protocol(m_address->get_protocol()), SOCK_DGRAM, 0);
}

bool DataGramSocketIPv6::address_to_sockaddr(sockaddr_storage* socketAddress, IPmcNetworkAddress* address) {
  char service[16];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(address->get_port()));
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  // With no family given, getaddrinfo follows the address text. The datagram type keeps it from
  // also listing stream entries.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* result = nullptr;
  if (NPmcSocketAPI::getaddrinfo(address->get_text(), service, &hints, &result) != 0 || result == nullptr) {
    record_error();
    return false;
  }
  // Bounded by the storage; an IPv6 address takes 28 of the 128 bytes. The copy must come before
  // freeaddrinfo, which frees the memory ai_addr points to.
  const size_t length = result->ai_addrlen < sizeof *socketAddress ? result->ai_addrlen : sizeof *socketAddress;
  std::memcpy(socketAddress, result->ai_addr, length);
  NPmcSocketAPI::freeaddrinfo(result);
  return true;
}

bool DataGramSocketIPv6::address_from_sockaddr(const sockaddr* socketAddress, IPmcNetworkAddress* address) {
  int length = kSockaddrSize;
  // getnameinfo wants the structure size of the family: 16 for IPv4, 14 for IPX, 28 for IPv6. The
  // size comes from the socket's own protocol, while the protocol stored below comes from the
  // received family.
  switch (m_address->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_IPV4:
      length = 16;
      break;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      length = 14;
      break;
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      length = 28;
      break;
    default:
      break;
  }
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  // The numeric flags avoid a name lookup and make the service plain digits, such as "161", which
  // strtoul turns into the port.
  if (NPmcSocketAPI::getnameinfo(socketAddress, length, host, sizeof host, service, sizeof service,
                                 NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
    record_error();
    return false;
  }
  address->set(host, pmc_protocol_from_family(socketAddress->sa_family),
               static_cast<uint16_t>(std::strtoul(service, nullptr, 10)));
  return true;
}

// IPv6 group texts ---------------------------------------------------------------------------------------------

int pmc_ipv6_text_to_bytes(const char* text, uint8_t bytes[16]) {
  if (text == nullptr || bytes == nullptr) return -2;
  // The working text holds at most eight groups of four digits and their colons.
  constexpr size_t kWorkMax = 43;
  std::string work;
  // Writes out the groups "::" stands for. "ff02::1" has one group on each side, so six are
  // missing and it becomes "ff02:0:0:0:0:0:0:1"; "::1" has seven missing.
  if (const char* gap = std::strstr(text, "::")) {
    const std::string before(text, static_cast<size_t>(gap - text));
    const std::string after(gap + 2);
    // An empty side counts as no groups; otherwise there is one more group than colons.
    auto groups = [](const std::string& part) {
      if (part.empty()) return 0;
      int count = 1;
      for (char c : part)
        if (c == ':') ++count;
      return count;
    };
    const int missing = 8 - groups(before) - groups(after);
    // "::" must replace at least one group, so eight written groups plus a gap are refused.
    if (missing < 1) return -2;
    work = before;
    if (!before.empty()) work += ':';
    // Each zero brings its own colon, so the rest can follow directly. "ff02::" ends in a spare
    // colon, which sscanf does not reach after its eighth number.
    for (int i = 0; i < missing; ++i) work += "0:";
    work += after;
    if (work.size() > kWorkMax + 1) return -2;
  } else {
    work.assign(text, strnlen(text, kWorkMax));
  }
  unsigned fields[8] = {};
  // All eight groups must read. A second gap fails here: "1::2::3" becomes "1:0:0:0:0:2::3", which
  // stops after six.
  if (std::sscanf(work.c_str(), "%x:%x:%x:%x:%x:%x:%x:%x", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
                  &fields[5], &fields[6], &fields[7]) != 8)
    return -2;
  for (int i = 0; i < 8; ++i) {
    // %x accepts more than four digits, so the range is checked here. Groups before a bad one are
    // already written, so the bytes mean nothing after -2.
    if (fields[i] > 0xFFFF) return -2;
    // High byte first, which is network order: 0xff02 is stored as ff, 02.
    bytes[2 * i] = static_cast<uint8_t>(fields[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(fields[i]);
  }
  return 0;
}
