// The socket calls of the built-in socket library, bound by name as the
// product binds them. Every datagram goes to a loopback address.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <wsipx.h>
#include "tests/support/MachineRoot.h"

namespace {

// The library's functions, fetched by export name. Calls such as ws.bind therefore run through the
// loaded module's export table instead of being linked directly. Copying is barred because each
// object frees its module once, and a copy would free it again.
class Sockets {
 public:
  Sockets() = default;
  ~Sockets() { FreeLibrary(m_module); }
  Sockets(const Sockets&) = delete;
  Sockets& operator=(const Sockets&) = delete;

  // Must stay the first data member: members are initialised in the order they are declared, and
  // the initialisers below call Bind, which reads this handle.
  HMODULE m_module = LoadLibraryW(W("ws2_32.dll"));

  // A missing export shows up as a null pointer rather than a failure here, so SetUp checks a
  // selection of them before they are used.
  template <class Fn>
  Fn Bind(LPCSTR name) const {
    return pal::ProcCast<Fn>(GetProcAddress(m_module, name));
  }

  LPFN_WSASTARTUP startup = Bind<LPFN_WSASTARTUP>("WSAStartup");
  LPFN_WSACLEANUP cleanup = Bind<LPFN_WSACLEANUP>("WSACleanup");
  LPFN_WSAGETLASTERROR lastError = Bind<LPFN_WSAGETLASTERROR>("WSAGetLastError");
  LPFN_SOCKET socket = Bind<LPFN_SOCKET>("socket");
  LPFN_BIND bind = Bind<LPFN_BIND>("bind");
  LPFN_GETSOCKNAME getsockname = Bind<LPFN_GETSOCKNAME>("getsockname");
  LPFN_GETSOCKOPT getsockopt = Bind<LPFN_GETSOCKOPT>("getsockopt");
  LPFN_SETSOCKOPT setsockopt = Bind<LPFN_SETSOCKOPT>("setsockopt");
  LPFN_SENDTO sendto = Bind<LPFN_SENDTO>("sendto");
  LPFN_RECVFROM recvfrom = Bind<LPFN_RECVFROM>("recvfrom");
  LPFN_SELECT select = Bind<LPFN_SELECT>("select");
  LPFN_CLOSESOCKET closesocket = Bind<LPFN_CLOSESOCKET>("closesocket");
  LPFN_GETHOSTBYADDR gethostbyaddr = Bind<LPFN_GETHOSTBYADDR>("gethostbyaddr");
  LPFN_GETSERVBYNAME getservbyname = Bind<LPFN_GETSERVBYNAME>("getservbyname");
  LPFN_CONNECT connect = Bind<LPFN_CONNECT>("connect");
  LPFN_LISTEN listen = Bind<LPFN_LISTEN>("listen");
  LPFN_IOCTLSOCKET ioctlsocket = Bind<LPFN_IOCTLSOCKET>("ioctlsocket");
  LPFN_RECV recv = Bind<LPFN_RECV>("recv");
  LPFN_SEND send = Bind<LPFN_SEND>("send");
  LPFN_ACCEPT accept = Bind<LPFN_ACCEPT>("accept");
  LPFN_WSAFDISSET fdIsSet = Bind<LPFN_WSAFDISSET>("__WSAFDIsSet");
  LPFN_HTONS htons = Bind<LPFN_HTONS>("htons");
  LPFN_INET_ADDR inet_addr = Bind<LPFN_INET_ADDR>("inet_addr");
};

// Starts the library for each test and undoes what a test leaves behind. Sockets entered in m_open
// are closed in TearDown, also when a failed ASSERT ends the test early.
class Ws2SocketTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ws.socket && ws.bind && ws.select && ws.recvfrom && ws.fdIsSet && ws.accept);
    WSADATA data{};
    ASSERT_EQ(ws.startup(MAKEWORD(2, 2), &data), 0);
    // Reached only when startup succeeded, so TearDown does not make a WSACleanup call without a
    // matching WSAStartup.
    m_started = true;
  }
  void TearDown() override {
    // Sockets are closed before cleanup, since closesocket fails once the library is stopped. The
    // results are ignored: the list may hold an invalid handle from a socket call that failed.
    for (SOCKET s : m_open) ws.closesocket(s);
    // The guard and the scripted hosts are set outside the fixture object and would otherwise
    // carry over into the next test.
    pal::SetLoopbackOnlyNetwork(false);
    pal::ClearScriptedHosts();
    if (m_started) ws.cleanup();
  }

  // An IPv4 address, loopback unless another text is given. Port 0 suits a bind, where it lets the
  // host choose; as a destination it is refused.
  sockaddr_in Loopback(USHORT port = 0, const char* text = "127.0.0.1") {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = ws.htons(port);
    address.sin_addr.s_addr = ws.inet_addr(text);
    return address;
  }

  // A datagram socket bound to a loopback address on a port the system chose.
  SOCKET BoundUdp(sockaddr_in* bound = nullptr, const char* text = "127.0.0.1") {
    SOCKET s = ws.socket(AF_INET, SOCK_DGRAM, 0);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_NE(s, INVALID_SOCKET);
    m_open.push_back(s);
    sockaddr_in address = Loopback(0, text);
    EXPECT_EQ(ws.bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sockaddr_in name{};
    int length = sizeof name;
    EXPECT_EQ(ws.getsockname(s, reinterpret_cast<sockaddr*>(&name), &length), 0);
    EXPECT_EQ(length, static_cast<int>(sizeof(sockaddr_in)));
    EXPECT_NE(name.sin_port, 0) << "the chosen port is reported";
    if (bound) *bound = name;
    return s;
  }

  // Waits up to a second for the socket to be readable.
  bool WaitReadable(SOCKET s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval limit{1, 0};
    // Both parts matter: the count says one socket is ready, and the set must still hold it
    // afterwards. The first argument of select is ignored by Winsock.
    return ws.select(0, &set, nullptr, nullptr, &limit) == 1 && FD_ISSET(s, &set);
  }

  // Declared ahead of the test's own state; the module stays loaded through TearDown, which still
  // calls through these pointers.
  Sockets ws;
  bool m_started = false;
  std::vector<SOCKET> m_open;
};

TEST_F(Ws2SocketTest, DatagramRoundTripOverLoopback) {
  sockaddr_in serverAddress{}, clientAddress{};
  SOCKET server = BoundUdp(&serverAddress);
  SOCKET client = BoundUdp(&clientAddress);
  EXPECT_NE(server, client);
  // The table hands out multiples of 4, starting at 0x104.
  EXPECT_EQ(server % 4, 0u) << "Winsock handles, not host descriptors";

  const char request[] = "hello";
  // 128 is well over the 16 bytes of a sockaddr_in. The length is only a minimum, so the call must
  // succeed and read no more than the address.
  ASSERT_EQ(ws.sendto(client, request, 5, 0, reinterpret_cast<sockaddr*>(&serverAddress), 128), 5)
      << "a length beyond the address is fine";
  ASSERT_TRUE(WaitReadable(server));
  char buffer[64] = {};
  sockaddr_storage from{};
  // Starts as the size of the much larger sockaddr_storage, so the 16 expected below shows that
  // the call wrote the length back.
  int fromLength = sizeof from;
  ASSERT_EQ(ws.recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(fromLength, static_cast<int>(sizeof(sockaddr_in)));
  const auto* source = reinterpret_cast<const sockaddr_in*>(&from);
  EXPECT_EQ(source->sin_family, AF_INET);
  EXPECT_EQ(source->sin_port, clientAddress.sin_port);
  EXPECT_EQ(source->sin_addr.s_addr, ws.inet_addr("127.0.0.1"));

  // Nothing more is queued: a zero time-out only polls.
  fd_set set;
  FD_ZERO(&set);
  FD_SET(server, &set);
  timeval poll{0, 0};
  EXPECT_EQ(ws.select(0, &set, nullptr, nullptr, &poll), 0);
  EXPECT_EQ(set.fd_count, 0u) << "the set keeps only ready sockets";
}

TEST_F(Ws2SocketTest, OversizedDatagramDeliversWhatFitsAndFailsWithMsgSize) {
  sockaddr_in serverAddress{}, clientAddress{};
  SOCKET server = BoundUdp(&serverAddress);
  SOCKET client = BoundUdp(&clientAddress);
  // 300 bytes against a 16-byte buffer. The first byte differs from the rest, so the check on
  // small[0] proves that the start of the datagram was delivered and not its tail.
  std::string big(300, 'x');
  big[0] = 'A';
  ASSERT_EQ(ws.sendto(client, big.data(), 300, 0, reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress),
            300);
  // Queued behind the large one, to show later that the cut-off remainder is not handed out as a
  // datagram of its own.
  ASSERT_EQ(ws.sendto(client, "next", 4, 0, reinterpret_cast<sockaddr*>(&serverAddress), sizeof serverAddress), 4);
  ASSERT_TRUE(WaitReadable(server));
  char small[16] = {};
  sockaddr_in from{};
  int fromLength = sizeof from;
  EXPECT_EQ(ws.recvfrom(server, small, sizeof small, 0, reinterpret_cast<sockaddr*>(&from), &fromLength), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEMSGSIZE);
  EXPECT_EQ(small[0], 'A') << "the first bytes are delivered";
  EXPECT_EQ(from.sin_port, clientAddress.sin_port) << "and the sender is known";
  // The rest of the cut datagram is gone; the next one is whole.
  ASSERT_TRUE(WaitReadable(server));
  EXPECT_EQ(ws.recvfrom(server, small, sizeof small, 0, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(small, 4), "next");
}

// Works on plain numbers without opening sockets, as neither the macros nor __WSAFDIsSet looks a
// handle up.
TEST_F(Ws2SocketTest, FdSetIsCountAndArray) {
  fd_set set;
  FD_ZERO(&set);
  EXPECT_EQ(set.fd_count, 0u);
  FD_SET(0x104, &set);
  FD_SET(0x108, &set);
  FD_SET(0x104, &set);
  EXPECT_EQ(set.fd_count, 2u) << "a socket is in a set once";
  EXPECT_EQ(set.fd_array[1], 0x108u);
  EXPECT_TRUE(FD_ISSET(0x108, &set));
  EXPECT_EQ(ws.fdIsSet(0x104, &set), 1);
  // Removing the first entry moves the later ones down, so 0x108 must now be at index 0.
  FD_CLR(0x104, &set);
  EXPECT_EQ(set.fd_count, 1u);
  EXPECT_EQ(set.fd_array[0], 0x108u);
  EXPECT_EQ(ws.fdIsSet(0x104, &set), 0);
  // Offers 100 values to a set already holding 0x108, which is 66 * 4 and so counts once. That
  // makes 100 different handles, more than the set can hold, and the surplus must be dropped
  // without writing past the array.
  for (SOCKET s = 0; s < 100; ++s) FD_SET(s * 4, &set);
  EXPECT_EQ(set.fd_count, static_cast<u_int>(FD_SETSIZE)) << "a full set takes no more";
}

TEST_F(Ws2SocketTest, SelectRefusesNothingAndUnknownSockets) {
  timeval poll{0, 0};
  EXPECT_EQ(ws.select(0, nullptr, nullptr, nullptr, &poll), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL);
  fd_set set;
  FD_ZERO(&set);
  // An empty set is refused just like three null ones: what counts is the total number of sockets.
  EXPECT_EQ(ws.select(0, &set, nullptr, nullptr, &poll), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL);
  // A multiple of 4 like a real handle, but far beyond the numbers handed out here: from 0x104 it
  // would take over 8000 sockets to reach it.
  FD_SET(0x7FFC, &set);
  EXPECT_EQ(ws.select(0, &set, nullptr, nullptr, &poll), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAENOTSOCK);

  // A socket that can write is counted once per set it is ready in.
  SOCKET s = BoundUdp();
  fd_set readSet, writeSet;
  FD_ZERO(&readSet);
  FD_ZERO(&writeSet);
  FD_SET(s, &readSet);
  FD_SET(s, &writeSet);
  // Nothing was sent to this socket, so it is not readable, while a fresh datagram socket can
  // write at once. The sets go in with one entry each and come out with 0 and 1.
  EXPECT_EQ(ws.select(0, &readSet, &writeSet, nullptr, &poll), 1);
  EXPECT_EQ(readSet.fd_count, 0u);
  EXPECT_EQ(writeSet.fd_count, 1u);
}

TEST_F(Ws2SocketTest, RefusalsKeepWinsockCodes) {
  struct Case {
    int af, type, protocol, error;
  } const cases[] = {
      {AF_IPX, SOCK_DGRAM, NSPROTO_IPX, WSAEAFNOSUPPORT},  // no IPX transport here
      {AF_NETBIOS, SOCK_DGRAM, 0, WSAEAFNOSUPPORT},
      {AF_INET, 9, 0, WSAESOCKTNOSUPPORT},
      {AF_INET, SOCK_DGRAM, IPPROTO_TCP, WSAEPROTONOSUPPORT},
  };
  // The cases stop at different checks in turn: family, then type, then protocol. The last error
  // is read right after the failed call, before another call can change it.
  for (const auto& c : cases) {
    EXPECT_EQ(ws.socket(c.af, c.type, c.protocol), INVALID_SOCKET) << c.af << "/" << c.type;
    EXPECT_EQ(ws.lastError(), c.error) << c.af << "/" << c.type;
  }
  EXPECT_EQ(ws.closesocket(0x7FFC), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAENOTSOCK);

  // Made directly instead of with BoundUdp, because the next checks need a socket that has never
  // been bound.
  SOCKET s = ws.socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_NE(s, INVALID_SOCKET);
  m_open.push_back(s);
  sockaddr_in name{};
  int length = sizeof name;
  EXPECT_EQ(ws.getsockname(s, reinterpret_cast<sockaddr*>(&name), &length), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL) << "no local address before binding";
  char buffer[8];
  EXPECT_EQ(ws.recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL) << "nothing to receive on an unbound socket";
  sockaddr_in address = Loopback();
  // 8 bytes reach past the family field but not to the end of a sockaddr_in, so the family matches
  // and the length fails. The failed bind must leave the socket unbound, as the proper bind that
  // follows shows.
  EXPECT_EQ(ws.bind(s, reinterpret_cast<sockaddr*>(&address), 8), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEFAULT) << "a short address";
  ASSERT_EQ(ws.bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(ws.bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL) << "bound twice";
  sockaddr_in noPort = Loopback(0);
  EXPECT_EQ(ws.sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&noPort), sizeof noPort), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEADDRNOTAVAIL) << "port 0 is no destination";
  // Room for 4 bytes, where a sockaddr_in needs 16.
  length = 4;
  EXPECT_EQ(ws.getsockname(s, reinterpret_cast<sockaddr*>(&name), &length), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEFAULT);

  ASSERT_EQ(ws.cleanup(), 0);
  // Keeps TearDown from cleaning up a second time if an assertion ends the test before the restart
  // below.
  m_started = false;
  EXPECT_EQ(ws.socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(ws.lastError(), WSANOTINITIALISED);
  // The handle is still in the socket table; the started check has to come before the look-up for
  // this error to appear.
  EXPECT_EQ(ws.closesocket(s), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSANOTINITIALISED);
  WSADATA data{};
  // Starts again so that TearDown can close the socket, which the refused closesocket above left
  // open.
  ASSERT_EQ(ws.startup(MAKEWORD(2, 2), &data), 0);
  m_started = true;
}

TEST_F(Ws2SocketTest, LoopbackGuardRefusesOtherDestinations) {
  // The socket is bound to loopback, so the host itself would refuse to send
  // anywhere else; the guard must refuse first, with its own code.
  SOCKET s = BoundUdp();
  sockaddr_in outside = Loopback(161, "192.0.2.77");
  // The counter covers the whole process and is not reset, so the test measures the difference.
  const int before = pal::RefusedNetworkSends();
  pal::SetLoopbackOnlyNetwork(true);
  EXPECT_EQ(ws.sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&outside), sizeof outside), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAENETUNREACH);
  EXPECT_EQ(pal::RefusedNetworkSends(), before + 1);
  sockaddr_in inside{};
  // Bound while the guard is on: only destinations are guarded, not local addresses. It has to
  // exist so that the datagram sent below has a receiver.
  SOCKET peer = BoundUdp(&inside, "127.0.0.2");
  (void)peer;
  EXPECT_EQ(ws.sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&inside), sizeof inside), 1)
      << "the whole loopback range is allowed";
  // An allowed send must not move the counter.
  EXPECT_EQ(pal::RefusedNetworkSends(), before + 1);
}

TEST_F(Ws2SocketTest, OptionsWithWindowsNumbers) {
  SOCKET s = BoundUdp();
  int on = 1;
  ASSERT_EQ(ws.setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&on), sizeof on), 0);
  // Starts at 0 so that the 1 expected below can only come from the call.
  int value = 0;
  int length = sizeof value;
  ASSERT_EQ(ws.getsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&value), &length), 0);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(length, 4);
  ASSERT_EQ(ws.getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&value), &length), 0);
  EXPECT_EQ(value, SOCK_DGRAM);
  // The option is known and can be read, as the line before shows; only setting it is refused.
  EXPECT_EQ(ws.setsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&on), sizeof on), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAENOPROTOOPT) << "read-only";
  // The level exists but the name does not, which is a different refusal from the wrong-family
  // case below.
  EXPECT_EQ(ws.setsockopt(s, SOL_SOCKET, 0x4242, reinterpret_cast<char*>(&on), sizeof on), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAENOPROTOOPT);
  // 2 bytes are too few even for a boolean option, which is read as a 4-byte int.
  EXPECT_EQ(ws.setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<char*>(&on), 2), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEFAULT);
  EXPECT_EQ(ws.setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<char*>(&on), sizeof on), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL) << "an IPv6 option on an IPv4 socket";

  // A receive time-out (milliseconds) makes a blocking receive give up.
  DWORD timeout = 30;
  ASSERT_EQ(ws.setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&timeout), sizeof timeout), 0);
  DWORD read = 0;
  length = sizeof read;
  // Must read back exactly as set, whatever the host made of it, because the library answers from
  // its own record.
  ASSERT_EQ(ws.getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<char*>(&read), &length), 0);
  EXPECT_EQ(read, 30u);
  char buffer[8];
  // The socket is bound and still blocking, and nothing is sent to it, so only the time-out can
  // end this call. The expected code is WSAETIMEDOUT, not the WSAEWOULDBLOCK of a non-blocking
  // socket.
  EXPECT_EQ(ws.recvfrom(s, buffer, sizeof buffer, 0, nullptr, nullptr), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAETIMEDOUT);
}

TEST_F(Ws2SocketTest, Ipv6DatagramOverLoopback) {
  SOCKET server = ws.socket(AF_INET6, SOCK_DGRAM, 0);
  ASSERT_NE(server, INVALID_SOCKET);
  m_open.push_back(server);
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  // All bytes zero but the last being 1 is ::1, the IPv6 loopback address. The port stays 0 for
  // the host to choose.
  address.sin6_addr.s6_addr[15] = 1;
  if (ws.bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    GTEST_SKIP() << "no IPv6 loopback here (" << ws.lastError() << ")";
  sockaddr_in6 bound{};
  int length = sizeof bound;
  ASSERT_EQ(ws.getsockname(server, reinterpret_cast<sockaddr*>(&bound), &length), 0);
  // The size of Winsock's sockaddr_in6.
  EXPECT_EQ(length, 28);
  EXPECT_EQ(bound.sin6_family, AF_INET6) << "family 23";

  SOCKET client = ws.socket(AF_INET6, SOCK_DGRAM, 0);
  ASSERT_NE(client, INVALID_SOCKET);
  m_open.push_back(client);
  // At 16 bytes this is also too short for an IPv6 socket. The expected WSAEAFNOSUPPORT shows that
  // the family is judged before the length.
  sockaddr_in wrongFamily = Loopback(161);
  EXPECT_EQ(ws.sendto(client, "v6", 2, 0, reinterpret_cast<sockaddr*>(&wrongFamily), sizeof wrongFamily), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEAFNOSUPPORT);
  // The client was never bound; sending binds it to a port of the host's choice, and the earlier
  // refused send did not get in the way.
  ASSERT_EQ(ws.sendto(client, "v6", 2, 0, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 2);
  ASSERT_TRUE(WaitReadable(server));
  char buffer[8];
  sockaddr_in6 from{};
  length = sizeof from;
  ASSERT_EQ(ws.recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length), 2);
  EXPECT_EQ(from.sin6_family, AF_INET6);
  EXPECT_EQ(from.sin6_addr.s6_addr[15], 1);
}

TEST_F(Ws2SocketTest, StreamConnectionOverLoopback) {
  SOCKET listener = ws.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(listener, INVALID_SOCKET);
  m_open.push_back(listener);
  // A stream socket fresh from socket() has no local address yet.
  EXPECT_EQ(ws.listen(listener, SOMAXCONN), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL) << "listening needs a bound socket";
  sockaddr_in address = Loopback();
  ASSERT_EQ(ws.bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(ws.listen(listener, SOMAXCONN), 0);
  sockaddr_in bound{};
  int length = sizeof bound;
  // The listener was bound to port 0, so the client has to ask which port it really got.
  ASSERT_EQ(ws.getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length), 0);

  SOCKET client = ws.socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_NE(client, INVALID_SOCKET);
  m_open.push_back(client);
  // A blocking connect returns although nobody has called accept yet: the host completes the
  // connection and keeps it in the listener's queue.
  ASSERT_EQ(ws.connect(client, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
  // A listening socket counts as readable when a connection waits, so the accept below does not
  // block.
  ASSERT_TRUE(WaitReadable(listener));
  sockaddr_in peer{};
  length = sizeof peer;
  SOCKET accepted = ws.accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
  ASSERT_NE(accepted, INVALID_SOCKET);
  m_open.push_back(accepted);
  EXPECT_EQ(peer.sin_addr.s_addr, ws.inet_addr("127.0.0.1"));

  ASSERT_EQ(ws.send(client, "ping", 4, 0), 4);
  // Waits for the data to arrive first; asking for the pending count at once could still find 0.
  ASSERT_TRUE(WaitReadable(accepted));
  ULONG pending = 0;
  ASSERT_EQ(ws.ioctlsocket(accepted, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 4u);
  char buffer[8] = {};
  EXPECT_EQ(ws.recv(accepted, buffer, sizeof buffer, 0), 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");

  ULONG nonBlocking = 1;
  // The 4 bytes have been read and the peer stays silent, so without this the next recv would wait
  // without end.
  ASSERT_EQ(ws.ioctlsocket(accepted, FIONBIO, &nonBlocking), 0);
  EXPECT_EQ(ws.recv(accepted, buffer, sizeof buffer, 0), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEWOULDBLOCK);
  // Neither FIONBIO nor FIONREAD.
  EXPECT_EQ(ws.ioctlsocket(accepted, 0x1234, &nonBlocking), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEINVAL);
}

TEST_F(Ws2SocketTest, ServiceAndAddressLookUps) {
  const servent* service = ws.getservbyname("snmp", "udp");
  // The answer depends on the host's own services database, so a machine without an entry skips
  // the test, including the address look-ups below.
  if (!service) GTEST_SKIP() << "no services database here";
  EXPECT_STREQ(service->s_name, "snmp");
  EXPECT_STREQ(service->s_proto, "udp");
  EXPECT_EQ(static_cast<USHORT>(service->s_port), ws.htons(161)) << "network byte order";
  EXPECT_EQ(ws.getservbyname("no-such-service", "udp"), nullptr);
  EXPECT_EQ(ws.lastError(), WSANO_DATA);

  // Gives an address a name of the test's own, so the look-up does not depend on what the
  // machine's resolver knows. TearDown clears it.
  pal::SetScriptedHosts({{"printhost", {"127.0.0.9"}, {}}});
  const ULONG known = ws.inet_addr("127.0.0.9");
  // The hostent belongs to the library, and Winsock may overwrite it on the next call, so each
  // answer is checked before another look-up is made.
  const hostent* host = ws.gethostbyaddr(reinterpret_cast<const char*>(&known), 4, AF_INET);
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host->h_name, "printhost");
  EXPECT_EQ(std::memcmp(host->h_addr_list[0], &known, 4), 0);
  const ULONG loopback = ws.inet_addr("127.0.0.1");
  host = ws.gethostbyaddr(reinterpret_cast<const char*>(&loopback), 4, AF_INET);
  ASSERT_NE(host, nullptr);
  // This name was not scripted; the loopback address must have one all the same.
  EXPECT_STREQ(host->h_name, "localhost");
  const ULONG unknown = ws.inet_addr("192.0.2.9");
  EXPECT_EQ(ws.gethostbyaddr(reinterpret_cast<const char*>(&unknown), 4, AF_INET), nullptr);
  EXPECT_EQ(ws.lastError(), WSAHOST_NOT_FOUND);
  // The same 4 bytes that were found above, now declared as IPv6: the family alone makes the call
  // fail.
  EXPECT_EQ(ws.gethostbyaddr(reinterpret_cast<const char*>(&known), 4, AF_INET6), nullptr);
  EXPECT_EQ(ws.lastError(), WSAEAFNOSUPPORT);
}

}  // namespace
