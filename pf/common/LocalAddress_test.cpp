#include "pf/common/LocalAddress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <libloaderapi.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include "tests/support/MachineRoot.h"

namespace {

// Host data comes from the socket library's script only: no look-up leaves
// the machine.
class LocalAddressTest : public ottest::MachineRootTest {
 protected:
  void SetUp() override { ASSERT_TRUE(pal::SetHostNameSetting(W("printhost"))); }
  void TearDown() override {
    pal::ClearScriptedHosts();
    pal::UnregisterAllInProcessModules();
  }

  static void Script(std::vector<std::string> addresses) {
    pal::SetScriptedHosts({{"printhost", std::move(addresses), {}}});
  }

  // The socket library with entry points replaced, counted by the loader.
  static void StandIn(const std::vector<pal::ModuleExport>& replaced) {
    // Starting from the built-in exports keeps the other entry points working. A replacement whose
    // name is not among them has no effect, as the loop changes existing entries and adds none.
    std::vector<pal::ModuleExport> exports = pal::BuiltInModuleExports("ws2_32.dll");
    for (const pal::ModuleExport& entry : replaced) {
      for (pal::ModuleExport& existing : exports) {
        if (existing.name == entry.name) existing.proc = entry.proc;
      }
    }
    pal::RegisterInProcessModule("ws2_32.dll", exports);
  }
  static void ExpectUnloaded() {
    // Equal counts also hold when nothing was loaded, so a test that needs a load checks loads as
    // well.
    const pal::ModuleCounts counts = pal::InProcessModuleCounts("ws2_32.dll");
    EXPECT_EQ(counts.loads, counts.frees);
    EXPECT_FALSE(counts.loaded);
  }

  struct Answer {
    int result;
    WORD code;
    std::string text;
  };
  static Answer IPv4() { return Call(&Otpf::GetLocalIPv4Address); }
  static Answer IPv6() { return Call(&Otpf::GetLocalIPv6Address); }
  static Answer Call(int (*fn)(char*, size_t, WORD*)) {
    char buffer[41];  // as the job-information record passes it
    // The Z filling and the 0xFFFF code make an untouched buffer or code visible: if no terminator
    // is written, memchr finds no zero.
    std::memset(buffer, 'Z', sizeof buffer);
    WORD code = 0xFFFF;
    const int result = fn(buffer, sizeof buffer, &code);
    EXPECT_NE(std::memchr(buffer, 0, sizeof buffer), nullptr) << "the text always ends";
    return {result, code, std::string(buffer)};
  }
};

TEST_F(LocalAddressTest, IPv4PrefersAnAddressOtherThanLoopbackAndLinkLocal) {
  struct Case {
    std::vector<std::string> addresses;
    int result;
    WORD code;
    std::string text;
  } const cases[] = {
      {{"10.0.0.5"}, 1, 0, "10.0.0.5"},
      {{"127.0.0.1", "10.0.0.5"}, 1, 0, "10.0.0.5"},
      {{"169.254.1.1", "10.0.0.5"}, 1, 0, "10.0.0.5"},
      {{"10.0.0.5", "10.0.0.6"}, 1, 0, "10.0.0.5"},
      {{"169.254.1.1"}, 1, 0, "169.254.1.1"},
      {{"169.254.1.1", "169.254.2.2"}, 1, 0, "169.254.2.2"},
      {{"127.0.0.1", "169.254.1.1"}, 1, 0, "169.254.1.1"},
      {{"127.0.0.1"}, 0, Otpf::kAddressLoopbackOnly, ""},
      {{"255.255.255.255"}, 1, 0, "255.255.255.255"},
      {{"2001:db8::1"}, 0, Otpf::kAddressHostLookup, ""},  // no IPv4 address at all
  };
  for (const Case& c : cases) {
    Script(c.addresses);
    const Answer answer = IPv4();
    EXPECT_EQ(answer.result, c.result) << c.addresses[0];
    EXPECT_EQ(answer.code, c.code) << c.addresses[0];
    EXPECT_EQ(answer.text, c.text) << c.addresses[0];
  }
  // With just otherhost scripted, the machine's own name has no entry, so the look-up itself fails
  // instead of giving an empty list.
  pal::SetScriptedHosts({{"otherhost", {"10.0.0.7"}, {}}});
  const Answer unknown = IPv4();
  EXPECT_EQ(unknown.result, 0);
  EXPECT_EQ(unknown.code, Otpf::kAddressHostLookup);
}

// A found host with an empty address list: the look-up succeeds and the loop in
// GetLocalIPv4Address meets the closing null at once. The data is static because the caller reads
// it after the return.
hostent* EmptyHostEntry(const char*) {
  static char name[] = "printhost";
  static char* none[] = {nullptr};
  static hostent entry{name, none, static_cast<SHORT>(AF_INET), 4, none};
  return &entry;
}

TEST_F(LocalAddressTest, IPv4WithoutAnyAddressIsNotFound) {
  StandIn({pal::Export("gethostbyname", &EmptyHostEntry)});
  const Answer answer = IPv4();
  EXPECT_EQ(answer.result, 0);
  EXPECT_EQ(answer.code, Otpf::kAddressNotFound);
  EXPECT_EQ(answer.text, "");
  ExpectUnloaded();
}

// fe80::abcd is expected both before and after fe80::1, so the order of usable and reserved
// addresses must not matter. The %3 scope must not reach the answer. A lone IPv4 address counts as
// not found, while a lone ::1 has the loopback code.
TEST_F(LocalAddressTest, IPv6PrefersAGlobalAddressAndAvoidsReservedLinkLocal) {
  struct Case {
    std::vector<std::string> addresses;
    int result;
    WORD code;
    std::string text;
  } const cases[] = {
      {{"2001:db8::1"}, 1, 0, "20010db8000000000000000000000001"},
      {{"10.0.0.5", "2001:db8::1"}, 1, 0, "20010db8000000000000000000000001"},
      {{"fe80::abcd", "2001:db8::1"}, 1, 0, "20010db8000000000000000000000001"},
      {{"::1", "2001:db8::2"}, 1, 0, "20010db8000000000000000000000002"},
      {{"::1", "fe80::abcd"}, 1, 0, "fe80000000000000000000000000abcd"},
      {{"fe80::1", "fe80::abcd"}, 1, 0, "fe80000000000000000000000000abcd"},
      {{"fe80::abcd", "fe80::1"}, 1, 0, "fe80000000000000000000000000abcd"},
      {{"fe80::1234%3"}, 1, 0, "fe800000000000000000000000001234"},
      {{"fe80::1"}, 0, Otpf::kAddressLoopbackOnly, ""},
      {{"fe80::ffff:ffff:ffff:fffd"}, 0, Otpf::kAddressLoopbackOnly, ""},
      {{"::1"}, 0, Otpf::kAddressLoopbackOnly, ""},
      {{"::1", "fe80::1"}, 0, Otpf::kAddressLoopbackOnly, ""},
      {{"10.0.0.5"}, 0, Otpf::kAddressNotFound, ""},
  };
  for (const Case& c : cases) {
    Script(c.addresses);
    const Answer answer = IPv6();
    EXPECT_EQ(answer.result, c.result) << c.addresses[0];
    EXPECT_EQ(answer.code, c.code) << c.addresses[0];
    EXPECT_EQ(answer.text, c.text) << c.addresses[0];
  }
  pal::SetScriptedHosts({{"otherhost", {"2001:db8::1"}, {}}});
  const Answer unknown = IPv6();
  EXPECT_EQ(unknown.result, 0);
  EXPECT_EQ(unknown.code, Otpf::kAddressIPv6Lookup);
}

TEST_F(LocalAddressTest, AMissingEntryPointIsReportedAndTheLibraryUnloaded) {
  struct Case {
    int (*fn)(char*, size_t, WORD*);
    const char* entry;
  } const cases[] = {
      {&Otpf::GetLocalIPv4Address, "WSAStartup"},  {&Otpf::GetLocalIPv4Address, "WSACleanup"},
      {&Otpf::GetLocalIPv4Address, "gethostname"}, {&Otpf::GetLocalIPv4Address, "gethostbyname"},
      {&Otpf::GetLocalIPv4Address, "inet_ntoa"},   {&Otpf::GetLocalIPv4Address, "inet_addr"},
      {&Otpf::GetLocalIPv6Address, "WSAStartup"},  {&Otpf::GetLocalIPv6Address, "WSACleanup"},
      {&Otpf::GetLocalIPv6Address, "gethostname"}, {&Otpf::GetLocalIPv6Address, "getaddrinfo"},
      {&Otpf::GetLocalIPv6Address, "getnameinfo"}, {&Otpf::GetLocalIPv6Address, "freeaddrinfo"},
  };
  // Both families are scripted, so a failure comes from the removed entry point and not from a
  // lack of addresses.
  Script({"10.0.0.5", "2001:db8::1"});
  for (const Case& c : cases) {
    // Registering afresh brings back the entry removed in the pass before. The check for exactly
    // one load also needs the counts to start again here.
    StandIn({});
    ASSERT_TRUE(pal::RemoveInProcessExport("ws2_32.dll", c.entry));
    const Answer answer = Call(c.fn);
    EXPECT_EQ(answer.result, 0) << c.entry;
    EXPECT_EQ(answer.code, Otpf::kAddressNoLibrary) << c.entry;
    EXPECT_EQ(answer.text, "") << c.entry;
    EXPECT_EQ(pal::InProcessModuleCounts("ws2_32.dll").loads, 1) << c.entry;
    ExpectUnloaded();
  }
  // The stand-in itself is what the functions load: with it whole they work.
  StandIn({});
  EXPECT_EQ(IPv4().text, "10.0.0.5");
  EXPECT_EQ(IPv6().text, "20010db8000000000000000000000001");
  // One load for each of the two calls above: nothing stays loaded between calls.
  EXPECT_EQ(pal::InProcessModuleCounts("ws2_32.dll").loads, 2);
  ExpectUnloaded();
}

// Start-up succeeds but offers 1.1, so the session must be refused and still be cleaned up.
int StartupOfVersion11(WORD, LPWSADATA data) {
  data->wVersion = MAKEWORD(1, 1);
  data->wHighVersion = MAKEWORD(1, 1);
  return 0;
}
int StartupFails(WORD, LPWSADATA) { return WSASYSNOTREADY; }
// A global, since the entry points are plain function pointers with no place for a context; it is
// reset before each call.
int g_cleanups = 0;
int CountedCleanup() {
  ++g_cleanups;
  return 0;
}
int HostNameFails(char*, int) { return SOCKET_ERROR; }

TEST_F(LocalAddressTest, WinsockStartUpAndHostNameFailuresHaveTheirCodes) {
  Script({"10.0.0.5", "2001:db8::1"});
  struct Case {
    const char* what;
    std::vector<pal::ModuleExport> replaced;
    WORD code;
    // The last row expects 0 although Winsock does start: its WSACleanup is not replaced, so
    // g_cleanups does not see that call.
    int cleanups;  // only a start-up that succeeded is cleaned up
  } const cases[] = {
      {"old version", {pal::Export("WSAStartup", &StartupOfVersion11), pal::Export("WSACleanup", &CountedCleanup)},
       Otpf::kAddressNoWinsock, 1},
      {"no start-up", {pal::Export("WSAStartup", &StartupFails), pal::Export("WSACleanup", &CountedCleanup)},
       Otpf::kAddressNoWinsock, 0},
      {"no host name", {pal::Export("gethostname", &HostNameFails)}, Otpf::kAddressNoHostName, 0},
  };
  for (const Case& c : cases) {
    for (auto* fn : {&Otpf::GetLocalIPv4Address, &Otpf::GetLocalIPv6Address}) {
      StandIn(c.replaced);
      g_cleanups = 0;
      const Answer answer = Call(fn);
      EXPECT_EQ(answer.result, 0) << c.what;
      EXPECT_EQ(answer.code, c.code) << c.what;
      EXPECT_EQ(answer.text, "") << c.what;
      EXPECT_EQ(g_cleanups, c.cleanups) << c.what;
      ExpectUnloaded();
    }
  }
}

TEST_F(LocalAddressTest, NeverWritesPastTheCallersBuffer) {
  Script({"2001:db8:1234:5678:9abc:def0:1234:5678"});
  StandIn({});
  for (auto* fn : {&Otpf::GetLocalIPv4Address, &Otpf::GetLocalIPv6Address}) {
    // One byte short of the longest text: refused before anything is loaded.
    char buffer[Otpf::kLocalAddressBufferSize + 4];
    // The buffer holds 37 bytes but 32 are declared. Just the first may change, so the 36 after it
    // must still read Z.
    std::memset(buffer, 'Z', sizeof buffer);
    WORD code = 0;
    EXPECT_EQ(fn(buffer, Otpf::kLocalAddressBufferSize - 1, &code), 0);
    EXPECT_EQ(code, Otpf::kAddressBufferTooSmall);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(std::string(buffer + 1, sizeof buffer - 1), std::string(sizeof buffer - 1, 'Z'));
    EXPECT_EQ(fn(nullptr, 100, &code), 0);
    EXPECT_EQ(code, Otpf::kAddressBufferTooSmall);
    EXPECT_EQ(fn(buffer, 0, nullptr), 0);
    EXPECT_EQ(buffer[0], '\0');
  }
  // The refusals for size and for null come before the library is loaded, for both functions.
  EXPECT_EQ(pal::InProcessModuleCounts("ws2_32.dll").loads, 0);

  // The least buffer takes the longest text exactly.
  char exact[Otpf::kLocalAddressBufferSize + 1];
  // A guard byte behind the declared 33: the 32 digits and the zero fill the buffer to its end,
  // and this Z must survive.
  exact[Otpf::kLocalAddressBufferSize] = 'Z';
  WORD code = 0xFFFF;
  ASSERT_EQ(Otpf::GetLocalIPv6Address(exact, Otpf::kLocalAddressBufferSize, &code), 1);
  EXPECT_EQ(code, Otpf::kAddressOk);
  EXPECT_STREQ(exact, "20010db8123456789abcdef012345678");
  EXPECT_EQ(exact[Otpf::kLocalAddressBufferSize], 'Z');
  EXPECT_EQ(Otpf::GetLocalIPv6Address(exact, Otpf::kLocalAddressBufferSize, nullptr), 1) << "the code is optional";
}

}  // namespace
