/*
 * Exercises the socket library's startup counting, host name, address text and look-up calls
 * through function pointers fetched from the loaded module. The fixture holds the library and
 * counts the starts made through its helper; after the test body it drops the scripted hosts and
 * pays back that many cleanups, so the next test begins with the library not started. The look-up
 * tests start the library, install a table of hosts and then compare the answers with that table.
 * Tests about the start count itself call startup directly and balance it in their own body.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include "tests/support/MachineRoot.h"

namespace {

// The socket library as the product binds it: by name, through the loader.
class SocketLibrary {
 public:
  SocketLibrary() = default;
  // The pointers below lead into this module, so none of them may be called once the object is
  // gone.
  ~SocketLibrary() { FreeLibrary(m_module); }
  // A copy would hold the same module handle and release it a second time.
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;

  HMODULE m_module = LoadLibraryW(W("ws2_32.dll"));  // first: the bindings below use it

  // The cast takes the signature on trust: Fn must match the export named by the string, because
  // the compiler cannot check one against the other.
  template <class Fn>
  Fn Bind(LPCSTR name) const {
    return pal::ProcCast<Fn>(GetProcAddress(m_module, name));
  }

  LPFN_WSASTARTUP startup = Bind<LPFN_WSASTARTUP>("WSAStartup");
  LPFN_WSACLEANUP cleanup = Bind<LPFN_WSACLEANUP>("WSACleanup");
  LPFN_WSAGETLASTERROR lastError = Bind<LPFN_WSAGETLASTERROR>("WSAGetLastError");
  LPFN_GETHOSTNAME gethostname = Bind<LPFN_GETHOSTNAME>("gethostname");
  LPFN_GETHOSTBYNAME gethostbyname = Bind<LPFN_GETHOSTBYNAME>("gethostbyname");
  LPFN_INET_ADDR inet_addr = Bind<LPFN_INET_ADDR>("inet_addr");
  LPFN_INET_NTOA inet_ntoa = Bind<LPFN_INET_NTOA>("inet_ntoa");
  LPFN_HTONS htons = Bind<LPFN_HTONS>("htons");
  // Borrows the htonl pointer type, which fits because both functions take and return one u_long.
  LPFN_HTONL ntohl = Bind<LPFN_HTONL>("ntohl");
  LPFN_GETADDRINFO getaddrinfo = Bind<LPFN_GETADDRINFO>("getaddrinfo");
  LPFN_GETNAMEINFO getnameinfo = Bind<LPFN_GETNAMEINFO>("getnameinfo");
  LPFN_FREEADDRINFO freeaddrinfo = Bind<LPFN_FREEADDRINFO>("freeaddrinfo");
};

class Ws2Test : public ottest::MachineRootTest {
 protected:
  // A fatal failure here keeps the test body from running, so a missing export shows up as a
  // failed assertion and not as a call through a null pointer.
  void SetUp() override {
    ASSERT_TRUE(ws.startup && ws.cleanup && ws.getaddrinfo && ws.getnameinfo && ws.freeaddrinfo);
  }
  // Runs even when the body stopped at a fatal assertion. The library member is destroyed only
  // after this, so cleanup can still be called.
  void TearDown() override {
    pal::ClearScriptedHosts();
    while (m_started-- > 0) ws.cleanup();
  }
  // The count goes up after the assertion, so a startup that failed is not paid back in TearDown.
  void Start() {
    WSADATA data{};
    ASSERT_EQ(ws.startup(MAKEWORD(2, 2), &data), 0);
    ++m_started;
  }

  static std::string Text(const hostent* host, int index) {
    const auto* b = reinterpret_cast<const unsigned char*>(host->h_addr_list[index]);
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
  }

  SocketLibrary ws;
  int m_started = 0;
};

// MAKEWORD puts the major version in the low byte, so MAKEWORD(2, 7) asks for 2.7. A request above
// 2.2 is answered with 2.2, a supported lower one with itself, and 0.9 is refused although the
// structure is still filled in.
TEST_F(Ws2Test, StartupNegotiatesTheVersion) {
  struct Case {
    WORD requested;
    int result;
    WORD version;
  } const cases[] = {
      {MAKEWORD(2, 2), 0, MAKEWORD(2, 2)},          {MAKEWORD(1, 1), 0, MAKEWORD(1, 1)},
      {MAKEWORD(2, 0), 0, MAKEWORD(2, 0)},          {MAKEWORD(2, 7), 0, MAKEWORD(2, 2)},
      {MAKEWORD(3, 0), 0, MAKEWORD(2, 2)},          {MAKEWORD(0, 9), WSAVERNOTSUPPORTED, MAKEWORD(2, 2)},
  };
  for (const auto& c : cases) {
    WSADATA data;
    // The filler shows that startup itself wrote the fields checked below, also in the refused
    // case.
    std::memset(&data, 0xCC, sizeof data);
    EXPECT_EQ(ws.startup(c.requested, &data), c.result) << std::hex << c.requested;
    EXPECT_EQ(data.wVersion, c.version) << std::hex << c.requested;
    EXPECT_EQ(data.wHighVersion, MAKEWORD(2, 2));
    EXPECT_STREQ(data.szSystemStatus, "Running");
    // A refused startup adds nothing to the count, so only a successful one is paid back and the
    // next case begins at zero.
    if (c.result == 0) {
      EXPECT_EQ(ws.cleanup(), 0);
    }
  }
  EXPECT_EQ(ws.startup(MAKEWORD(2, 2), nullptr), WSAEFAULT);
}

// The count runs 0, 1, 2, 1, 0, and a cleanup at zero is refused both before and after. Startup is
// called directly because the test does its own cleanups and TearDown must add none.
TEST_F(Ws2Test, CleanupMustBalanceStartup) {
  EXPECT_EQ(ws.cleanup(), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSANOTINITIALISED);
  WSADATA data{};
  ASSERT_EQ(ws.startup(MAKEWORD(2, 2), &data), 0);
  ASSERT_EQ(ws.startup(MAKEWORD(1, 1), &data), 0);
  EXPECT_EQ(ws.cleanup(), 0);
  char name[256];
  EXPECT_EQ(ws.gethostname(name, sizeof name), 0) << "still started once";
  EXPECT_EQ(ws.cleanup(), 0);
  EXPECT_EQ(ws.cleanup(), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSANOTINITIALISED);
}

// Deliberately makes no start. The first two calls report through the last error, while
// getaddrinfo returns the code itself; even a numeric address, which needs no look-up, is refused.
TEST_F(Ws2Test, NameServicesNeedStartup) {
  char name[256];
  EXPECT_EQ(ws.gethostname(name, sizeof name), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSANOTINITIALISED);
  EXPECT_EQ(ws.gethostbyname("localhost"), nullptr);
  EXPECT_EQ(ws.lastError(), WSANOTINITIALISED);
  PADDRINFOA list = nullptr;
  EXPECT_EQ(ws.getaddrinfo("127.0.0.1", nullptr, nullptr, &list), WSANOTINITIALISED);
  EXPECT_EQ(list, nullptr);
}

TEST_F(Ws2Test, HostNameComesFromTheMachine) {
  Start();
  ASSERT_TRUE(pal::SetHostNameSetting(W("printhost.example")));
  char name[260];
  ASSERT_EQ(ws.gethostname(name, sizeof name), 0);
  EXPECT_STREQ(name, "printhost.example");
  // The name has 17 characters and needs 18 bytes with its zero, so this buffer is exactly one
  // byte short.
  EXPECT_EQ(ws.gethostname(name, 17), SOCKET_ERROR) << "no room for the terminator";
  EXPECT_EQ(ws.lastError(), WSAEFAULT);
  EXPECT_EQ(ws.gethostname(nullptr, 100), SOCKET_ERROR);
  EXPECT_EQ(ws.lastError(), WSAEFAULT);
}

TEST_F(Ws2Test, GetHostByNameAnswersFromTheScript) {
  Start();
  ASSERT_TRUE(pal::SetHostNameSetting(W("printhost")));
  // Each entry gives a name, its addresses and its aliases.
  pal::SetScriptedHosts({
      {"printhost", {"127.0.0.1", "::1", "10.0.0.5", "169.254.1.1"}, {"alias.printhost"}},
      {"v6only", {"2001:db8::1"}, {}},
  });
  const hostent* host = ws.gethostbyname(nullptr);  // this machine
  ASSERT_NE(host, nullptr);
  EXPECT_STREQ(host->h_name, "printhost");
  EXPECT_EQ(host->h_addrtype, AF_INET);
  EXPECT_EQ(host->h_length, 4);
  ASSERT_NE(host->h_aliases[0], nullptr);
  EXPECT_STREQ(host->h_aliases[0], "alias.printhost");
  std::vector<std::string> addresses;
  for (int i = 0; host->h_addr_list[i]; ++i) addresses.push_back(Text(host, i));
  // The IPv6 entry "::1" is left out, since a hostent carries one address family, and the rest
  // keep the order of the script.
  EXPECT_EQ(addresses, (std::vector<std::string>{"127.0.0.1", "10.0.0.5", "169.254.1.1"}));
  // The same pointer comes back, so a later look-up reuses the entry. Whatever is needed from a
  // result must be copied out first, as the address texts were above.
  EXPECT_EQ(ws.gethostbyname("PRINTHOST"), host) << "one entry per thread, names without regard to case";

  EXPECT_EQ(ws.gethostbyname("unknown.host"), nullptr);
  EXPECT_EQ(ws.lastError(), WSAHOST_NOT_FOUND);
  // The name is known but has no IPv4 address, which is a different error from an unknown name.
  EXPECT_EQ(ws.gethostbyname("v6only"), nullptr);
  EXPECT_EQ(ws.lastError(), WSANO_DATA);

  host = ws.gethostbyname("10.1.2.3");
  ASSERT_NE(host, nullptr) << "a dotted address needs no look-up";
  EXPECT_STREQ(host->h_name, "10.1.2.3");
  EXPECT_EQ(Text(host, 0), "10.1.2.3");
  EXPECT_EQ(host->h_addr_list[1], nullptr);
  // The script has no entry for this name, so the answer does not come from it.
  host = ws.gethostbyname("localhost");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(Text(host, 0), "127.0.0.1");
}

// Runs without Start, so these conversions must work before the library is started.
TEST_F(Ws2Test, InetAddrAndNtoa) {
  // With fewer than four parts the last one fills the remaining bytes: "1.2.3" gives 01 02 0003
  // and "1.65535" gives 01 00FFFF. A 0x prefix means hexadecimal and a leading zero octal, so
  // "010" is 8. In "1.2.65536" the last part has 16 bits and ends at 65535, so the text is
  // refused. A trailing blank is accepted, a trailing letter is not.
  struct Case {
    const char* text;
    ULONG hostOrder;
  } const cases[] = {
      {"127.0.0.1", 0x7F000001u},  {"10.0.0.5", 0x0A000005u},  {"1.2.3", 0x01020003u},
      {"1.65535", 0x0100FFFFu},     {"0x7f.1", 0x7F000001u},    {"010.0.0.1", 0x08000001u},
      {"16909060", 0x01020304u},    {"1.2.3.4 ", 0x01020304u},  {"256.1.1.1", INADDR_NONE},
      {"1.2.3.4.5", INADDR_NONE},  {"1.2.3.4x", INADDR_NONE},  {"", INADDR_NONE},
      {"a.b.c.d", INADDR_NONE},     {"1..2.3", INADDR_NONE},    {"1.2.65536", INADDR_NONE},
  };
  // INADDR_NONE is all ones, which a byte swap leaves unchanged, so the refused texts can share
  // this check.
  for (const auto& c : cases) EXPECT_EQ(ws.ntohl(ws.inet_addr(c.text)), c.hostOrder) << c.text;
  EXPECT_EQ(ws.inet_addr(nullptr), INADDR_NONE);

  in_addr address{};
  address.s_addr = ws.inet_addr("192.168.10.200");
  // The first byte in memory is the first number of the text, which confirms network order.
  EXPECT_EQ(address.S_un.S_un_b.s_b1, 192);
  EXPECT_STREQ(ws.inet_ntoa(address), "192.168.10.200");
  // The swapped value is what a little-endian machine must give.
  EXPECT_EQ(ws.htons(0x1234), 0x3412);
}

// The three scripted addresses must come back as three entries in script order, each with the
// structure of its own family.
TEST_F(Ws2Test, GetAddrInfoUsesWindowsLayoutAndValues) {
  Start();
  pal::SetScriptedHosts({{"printhost", {"10.0.0.5", "2001:db8::1", "fe80::1234%3"}, {}}});
  ADDRINFOA hints{};
  hints.ai_flags = AI_PASSIVE | AI_CANONNAME;
  hints.ai_family = AF_UNSPEC;
  PADDRINFOA list = nullptr;
  ASSERT_EQ(ws.getaddrinfo("printhost", "161", &hints, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->ai_canonname, "printhost");

  const addrinfo* first = list;
  EXPECT_EQ(first->ai_family, AF_INET);
  EXPECT_EQ(first->ai_addrlen, sizeof(sockaddr_in));
  const auto* in = reinterpret_cast<const sockaddr_in*>(first->ai_addr);
  EXPECT_EQ(in->sin_family, AF_INET);
  EXPECT_EQ(in->sin_port, ws.htons(161));
  EXPECT_STREQ(ws.inet_ntoa(in->sin_addr), "10.0.0.5");

  const addrinfo* second = first->ai_next;
  ASSERT_NE(second, nullptr);
  // The numbers are written out so that the check does not lean on the headers: 23 is the Windows
  // value of AF_INET6, and 28 bytes are family 2, port 2, flow 4, address 16 and scope 4.
  EXPECT_EQ(second->ai_family, 23);
  EXPECT_EQ(second->ai_addrlen, 28u);
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(second->ai_addr);
  EXPECT_EQ(in6->sin6_family, 23);
  const BYTE expected[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(in6->sin6_addr.s6_addr, expected, 16), 0);

  const addrinfo* third = second->ai_next;
  ASSERT_NE(third, nullptr);
  // The "%3" after the scripted address arrives as the scope number and is no part of the address
  // bytes.
  EXPECT_EQ(reinterpret_cast<const sockaddr_in6*>(third->ai_addr)->sin6_scope_id, 3u);
  EXPECT_EQ(third->ai_next, nullptr);
  ws.freeaddrinfo(list);

  hints.ai_flags = 0;
  hints.ai_family = AF_INET6;
  ASSERT_EQ(ws.getaddrinfo("printhost", nullptr, &hints, &list), 0);
  int count = 0;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next, ++count) EXPECT_EQ(ai->ai_family, AF_INET6);
  EXPECT_EQ(count, 2);
  ws.freeaddrinfo(list);
}

TEST_F(Ws2Test, GetAddrInfoNumericAndLoopback) {
  Start();
  ADDRINFOA hints{};
  // The text must be an address already, so no host script is set up for this part.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  hints.ai_family = AF_INET6;
  PADDRINFOA list = nullptr;
  ASSERT_EQ(ws.getaddrinfo("fe80::1", nullptr, &hints, &list), 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->ai_family, AF_INET6);
  EXPECT_EQ(list->ai_socktype, 0) << "one entry per address when no socket type is asked";
  EXPECT_EQ(list->ai_next, nullptr);
  const auto* in6 = reinterpret_cast<const sockaddr_in6*>(list->ai_addr);
  EXPECT_EQ(in6->sin6_addr.s6_addr[0], 0xFE);
  EXPECT_EQ(in6->sin6_addr.s6_addr[1], 0x80);
  EXPECT_EQ(in6->sin6_addr.s6_addr[15], 0x01);
  ws.freeaddrinfo(list);

  // An empty script makes sure that the answer for localhost cannot come from a scripted entry.
  pal::SetScriptedHosts({});
  hints = ADDRINFOA{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_protocol = IPPROTO_UDP;
  ASSERT_EQ(ws.getaddrinfo("localhost", "162", &hints, &list), 0) << "localhost needs no script";
  // Collects the families as bits: 1 for IPv4, 2 for IPv6 and 4 for another. The expected 3 means
  // both were seen and nothing else, whatever their order.
  int families = 0;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    families |= ai->ai_family == AF_INET ? 1 : ai->ai_family == AF_INET6 ? 2 : 4;
    EXPECT_EQ(ai->ai_socktype, SOCK_DGRAM);
    EXPECT_EQ(ai->ai_protocol, IPPROTO_UDP);
  }
  EXPECT_EQ(families, 3);
  ws.freeaddrinfo(list);

  // A name that is not an address is refused under this flag.
  hints.ai_flags = AI_NUMERICHOST;
  EXPECT_EQ(ws.getaddrinfo("printhost", nullptr, &hints, &list), WSAHOST_NOT_FOUND);
  EXPECT_EQ(ws.lastError(), WSAHOST_NOT_FOUND);
}

TEST_F(Ws2Test, GetAddrInfoRefusals) {
  Start();
  pal::SetScriptedHosts({{"printhost", {"10.0.0.5"}, {}}});
  // A non-null start value shows that a failed call sets the list to null itself.
  PADDRINFOA list = reinterpret_cast<PADDRINFOA>(1);
  // EAI_NONAME is the Winsock alias of WSAHOST_NOT_FOUND, so the return value and the last error
  // agree.
  EXPECT_EQ(ws.getaddrinfo("nohost", nullptr, nullptr, &list), EAI_NONAME);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ws.lastError(), WSAHOST_NOT_FOUND);
  // Neither a host nor a service is given, so there is nothing to resolve.
  EXPECT_EQ(ws.getaddrinfo(nullptr, nullptr, nullptr, &list), WSAHOST_NOT_FOUND);

  ADDRINFOA hints{};
  hints.ai_family = 99;
  EXPECT_EQ(ws.getaddrinfo("printhost", nullptr, &hints, &list), WSAEAFNOSUPPORT);
  // The hints are cleared between cases so that each refusal has a single cause.
  hints = ADDRINFOA{};
  hints.ai_family = AF_INET6;
  EXPECT_EQ(ws.getaddrinfo("printhost", nullptr, &hints, &list), WSANO_DATA) << "no IPv6 address for the name";
  hints = ADDRINFOA{};
  sockaddr junk{};
  // Hints may carry only flags, family, socket type and protocol; a pointer in them is refused.
  hints.ai_addr = &junk;
  EXPECT_EQ(ws.getaddrinfo("printhost", nullptr, &hints, &list), WSANO_RECOVERY);
  hints = ADDRINFOA{};
  // A canonical name is asked for without any host name to take it from.
  hints.ai_flags = AI_CANONNAME;
  EXPECT_EQ(ws.getaddrinfo(nullptr, "161", &hints, &list), WSAEINVAL);
  // Under this flag the service must be digits, so a service name is refused.
  hints.ai_flags = AI_NUMERICSERV;
  EXPECT_EQ(ws.getaddrinfo("printhost", "snmp", &hints, &list), WSATYPE_NOT_FOUND);
}

TEST_F(Ws2Test, GetNameInfo) {
  Start();
  pal::SetScriptedHosts({{"printhost.example.com", {"10.0.0.5"}, {}}});
  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = ws.htons(161);
  const BYTE address[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  std::memcpy(in6.sin6_addr.s6_addr, address, 16);
  char host[NI_MAXHOST];
  char service[NI_MAXSERV];
  ASSERT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in6), sizeof in6, host, sizeof host, service, sizeof service,
                           NI_NUMERICHOST | NI_NUMERICSERV),
            0);
  EXPECT_STREQ(host, "2001:db8::1");
  EXPECT_STREQ(service, "161");
  // 24 bytes would end the structure before its four-byte scope number.
  EXPECT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in6), 24, host, sizeof host, nullptr, 0, NI_NUMERICHOST),
            WSAEFAULT)
      << "shorter than a Windows sockaddr_in6";
  // The text "2001:db8::1" has 11 characters and needs 12 bytes with its zero.
  EXPECT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in6), sizeof in6, host, 11, nullptr, 0, NI_NUMERICHOST),
            WSAEFAULT)
      << "no room for the text";
  // With no buffer for either the host or the service, the call has nothing to answer.
  EXPECT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in6), sizeof in6, nullptr, 0, nullptr, 0, 0),
            WSAHOST_NOT_FOUND);

  // The reverse look-up searches the script for the address and answers with the name that owns
  // it.
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = ws.inet_addr("10.0.0.5");
  ASSERT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, 0), 0);
  EXPECT_STREQ(host, "printhost.example.com");
  // The flag cuts the name at its first dot, so "printhost.example.com" becomes "printhost".
  ASSERT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, NI_NOFQDN), 0);
  EXPECT_STREQ(host, "printhost");
  in.sin_addr.s_addr = ws.inet_addr("10.0.0.6");
  ASSERT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, 0), 0);
  EXPECT_STREQ(host, "10.0.0.6") << "an unknown address is given as digits";
  // Asking for a name turns the fall-back to digits into an error.
  EXPECT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, NI_NAMEREQD),
            WSAHOST_NOT_FOUND);
  in.sin_family = AF_IPX;
  EXPECT_EQ(ws.getnameinfo(reinterpret_cast<sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0, 0),
            WSAEAFNOSUPPORT);
}

// The local IPv6 address look-up of the framework: the name's addresses, then
// the chosen one read back as a numeric IPv6 address.
TEST_F(Ws2Test, LocalAddressWalkOverScriptedHost) {
  Start();
  ASSERT_TRUE(pal::SetHostNameSetting(W("printhost")));
  pal::SetScriptedHosts({{"printhost", {"::1", "fe80::1", "fe80::abcd", "10.0.0.5"}, {}}});
  char name[260];
  ASSERT_EQ(ws.gethostname(name, sizeof name), 0);
  // The family stays zero, which is AF_UNSPEC, so the IPv4 entry is listed too and the loop has to
  // skip it.
  ADDRINFOA hints{};
  hints.ai_flags = AI_PASSIVE;
  PADDRINFOA list = nullptr;
  ASSERT_EQ(ws.getaddrinfo(name, nullptr, &hints, &list), 0);
  std::vector<std::string> texts;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET6) continue;
    char text[1025];
    ASSERT_EQ(ws.getnameinfo(ai->ai_addr, static_cast<int>(ai->ai_addrlen), text, sizeof text, nullptr, 0,
                             NI_NUMERICHOST),
              0);
    texts.push_back(text);
  }
  ws.freeaddrinfo(list);
  // Script order is kept, and no scope suffix appears because the scripted addresses carry none.
  EXPECT_EQ(texts, (std::vector<std::string>{"::1", "fe80::1", "fe80::abcd"}));
}

}  // namespace
