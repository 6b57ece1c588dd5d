// Datagram sockets over loopback, and, where a datagram must not really be
// sent (a broadcast), over a socket library whose sendto and setsockopt only
// record what they are given.

#include "mgmt/common/DataGramSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mgmt/common/PmcLogManager.h"
#include "mgmt/testing/PmcNetworkTestSupport.h"
#include "mgmt/testing/PmsTestSupport.h"

using pmstest::Ptr;

namespace {

// What the recording socket library was given.
struct Recorder {
  static Recorder& Get() {
    static Recorder recorder;
    return recorder;
  }
  std::vector<std::vector<uint8_t>> destinations;
  std::vector<std::vector<uint8_t>> options;  // level, name, then the value bytes
  // Taken off the count that SendTo reports: with 1, a two-byte send claims that one byte went
  // out.
  int shortBy = 0;

  // Copies all `tolen` bytes of the destination, not just the part its family uses, so a test can
  // check the length that was passed as well as the address.
  static int WSAAPI SendTo(SOCKET, const char*, int len, int, const sockaddr* to, int tolen) {
    Get().destinations.emplace_back(reinterpret_cast<const uint8_t*>(to), reinterpret_cast<const uint8_t*>(to) + tolen);
    return len - Get().shortBy;
  }
  // Level and name are each cut to one byte, so SOL_SOCKET, 0xFFFF in Winsock, is recorded as
  // 0xFF. The value bytes follow in memory order.
  static int WSAAPI SetSockOpt(SOCKET, int level, int name, const char* value, int length) {
    std::vector<uint8_t> entry{static_cast<uint8_t>(level), static_cast<uint8_t>(name)};
    entry.insert(entry.end(), value, value + length);
    Get().options.push_back(entry);
    return 0;
  }
};

class DataGramSocketTest : public nettest::NetworkTest {
 protected:
  // The recorder outlives a test, so destinations, options and `shortBy` left by the previous one
  // are wiped here.
  void SetUp() override {
    NetworkTest::SetUp();
    Recorder::Get() = Recorder{};
  }

  // The pointer starts as null, so a creation that sets nothing compares equal to nullptr; `rc`,
  // when given, receives the result code as well.
  static Ptr<DataGramSocket> Open(int protocol, uint16_t port = 0, int* rc = nullptr) {
    DataGramSocket* socket = nullptr;
    const int result = pmc_create_datagram_socket_ex(protocol, port, &socket);
    if (rc != nullptr) *rc = result;
    return Ptr<DataGramSocket>(socket);
  }

  static Ptr<IPmcNetworkAddress> Address(const char* text, uint16_t port) {
    return Ptr<IPmcNetworkAddress>(pmc_create_network_address_from_text(text, port, nullptr));
  }

  // A socket library whose sendto and setsockopt only record.
  void UseRecordingLibrary() {
    // The replacements are chained: the second call starts from the set that already has the
    // recording sendto, and entries other than these two stay those of the counting library. Tests
    // call this before they open a socket.
    auto exports = nettest::Replacing(nettest::CountingSocketLibrary(), "sendto", &Recorder::SendTo);
    StandIn("ws2_32.dll", nettest::Replacing(exports, "setsockopt", &Recorder::SetSockOpt));
  }
};

TEST_F(DataGramSocketTest, DatagramsTravelOverLoopback) {
  // With port 0 the system picks a free port, so the test does not depend on a fixed one.
  auto receiver = Open(IPmcNetworkAddress::PROTOCOL_IPV4);
  auto sender = Open(IPmcNetworkAddress::PROTOCOL_IPV4);
  ASSERT_NE(receiver, nullptr);
  ASSERT_NE(sender, nullptr);
  IPmcNetworkAddress* bound = receiver->get_address();
  EXPECT_STREQ(bound->get_text(), "0.0.0.0");
  EXPECT_EQ(bound->get_protocol(), IPmcNetworkAddress::PROTOCOL_IPV4);
  ASSERT_NE(bound->get_port(), 0) << "the port the system chose";

  // The receiver is bound to the wildcard address, which is not a destination, so only its port is
  // reused and the loopback address is written out.
  auto to = Address("127.0.0.1", bound->get_port());
  ASSERT_EQ(sender->send("ping", 4, to.get()), 0);
  char buffer[16] = {};
  int32_t length = 0;
  IPmcNetworkAddress* source = nullptr;
  ASSERT_EQ(receiver->receive(buffer, sizeof buffer, 1000, &length, &source), 0);
  Ptr<IPmcNetworkAddress> from(source);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(buffer, 4), "ping");
  EXPECT_STREQ(from->get_text(), "127.0.0.1");
  // The sender was opened on port 0 too; the port it was given must be the one the receiver sees
  // as the source.
  EXPECT_EQ(from->get_port(), sender->get_address()->get_port());
  EXPECT_EQ(from->get_protocol(), IPmcNetworkAddress::PROTOCOL_IPV4);

  // Nothing queued: a time-out of 0 only polls.
  EXPECT_EQ(receiver->receive(buffer, sizeof buffer, 0, &length, &source), -203);
  // `source` still pointed to the first datagram's address before this call, so null here shows
  // that a failed receive clears it.
  EXPECT_EQ(source, nullptr);
  // A null buffer with a non-zero length and a null destination are both argument errors, -2,
  // distinct from the time-out's -203.
  EXPECT_EQ(receiver->receive(nullptr, 4, 0, &length, &source), -2);
  EXPECT_EQ(sender->send(nullptr, 4, to.get()), -2);
  EXPECT_EQ(sender->send("x", 1, nullptr), -2);
}

TEST_F(DataGramSocketTest, OversizedDatagramFailsTheReceive) {
  auto receiver = Open(IPmcNetworkAddress::PROTOCOL_IPV4);
  auto sender = Open(IPmcNetworkAddress::PROTOCOL_IPV4);
  auto to = Address("127.0.0.1", receiver->get_address()->get_port());
  const std::string big(100, 'x');
  // 100 bytes go to a receiver that offers 16. The send itself succeeds; the misfit shows only on
  // the receiving side.
  ASSERT_EQ(sender->send(big.data(), static_cast<uint32_t>(big.size()), to.get()), 0);
  char buffer[16];
  int32_t length = 0;
  IPmcNetworkAddress* source = nullptr;
  // Winsock fills the buffer, drops the rest and reports WSAEMSGSIZE, which the socket turns into
  // -204 while keeping the system's code for get_last_error.
  EXPECT_EQ(receiver->receive(buffer, sizeof buffer, 1000, &length, &source), -204);
  EXPECT_EQ(receiver->get_last_error(), WSAEMSGSIZE);
  EXPECT_EQ(source, nullptr);
}

TEST_F(DataGramSocketTest, Ipv6OverLoopback) {
  int rc = 0;
  auto receiver = Open(IPmcNetworkAddress::PROTOCOL_IPV6, 0, &rc);
  // A machine without IPv6 skips the test, since the failure would say nothing about the socket
  // class.
  if (receiver == nullptr) GTEST_SKIP() << "no IPv6 here (" << rc << ")";
  EXPECT_STREQ(receiver->get_address()->get_text(), "::");
  EXPECT_EQ(receiver->set_broadcast(1), 0) << "nothing to do for IPv6";
  auto sender = Open(IPmcNetworkAddress::PROTOCOL_IPV6);
  ASSERT_NE(sender, nullptr);
  auto to = Address("::1", receiver->get_address()->get_port());
  ASSERT_EQ(sender->send("v6", 2, to.get()), 0);
  char buffer[8];
  int32_t length = 0;
  IPmcNetworkAddress* source = nullptr;
  ASSERT_EQ(receiver->receive(buffer, sizeof buffer, 1000, &length, &source), 0);
  Ptr<IPmcNetworkAddress> from(source);
  EXPECT_STREQ(from->get_text(), "::1");
  EXPECT_EQ(from->get_protocol(), IPmcNetworkAddress::PROTOCOL_IPV6);
}

TEST_F(DataGramSocketTest, CreationFailuresLeaveNothingBehind) {
  StandIn("ws2_32.dll", nettest::CountingSocketLibrary());
  int rc = 0;
  // Two different refusals: IPX is a known protocol whose socket cannot be made, -201, while 3 is
  // turned down as an argument, -2.
  EXPECT_EQ(Open(IPmcNetworkAddress::PROTOCOL_IPX, 0, &rc), nullptr);
  EXPECT_EQ(rc, -201) << "no IPX sockets on this machine";
  EXPECT_EQ(Open(3, 0, &rc), nullptr);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(pmc_create_datagram_socket_ex(IPmcNetworkAddress::PROTOCOL_IPV4, 0, nullptr), -2);

  // A port that is taken cannot be bound.
  auto first = Open(IPmcNetworkAddress::PROTOCOL_IPV4);
  ASSERT_NE(first, nullptr);
  // `first` still holds the port the system gave it, so binding a second socket to that port has
  // to fail.
  EXPECT_EQ(Open(IPmcNetworkAddress::PROTOCOL_IPV4, first->get_address()->get_port(), &rc), nullptr);
  EXPECT_EQ(rc, -202);
  // Closed before the counts are compared, because a live socket has a start that is not yet
  // ended.
  first.reset();
  // Three sockets started the library (their address texts start it too).
  EXPECT_GE(nettest::StartCounts::Startups(), 3);
  EXPECT_EQ(nettest::StartCounts::Cleanups(), nettest::StartCounts::Startups()) << "every start is ended, failed or not";
}

TEST_F(DataGramSocketTest, DestinationsConvertAsWinsockReadsThem) {
  UseRecordingLibrary();
  auto socket = Open(IPmcNetworkAddress::PROTOCOL_IPV4);
  ASSERT_NE(socket, nullptr);
  // The broadcast text converts (inet_addr's all-ones answer is an address
  // for it alone); the recording library sends nothing.
  Ptr<IPmcNetworkAddress> broadcast(pmc_create_network_address(nullptr));
  broadcast->set("255.255.255.255", IPmcNetworkAddress::PROTOCOL_IPV4, 161);
  ASSERT_EQ(socket->send("x", 1, broadcast.get()), 0);
  ASSERT_EQ(Recorder::Get().destinations.size(), 1u);
  sockaddr_in to{};
  // Copied out of the byte vector instead of cast, so that the fields are read from a properly
  // typed object.
  std::memcpy(&to, Recorder::Get().destinations[0].data(), sizeof to);
  EXPECT_EQ(Recorder::Get().destinations[0].size(), 128u) << "the whole address buffer";
  EXPECT_EQ(to.sin_family, AF_INET);
  EXPECT_EQ(to.sin_addr.s_addr, 0xFFFFFFFFu);
  // Network order by hand: 161 is 0x00A1, so the high byte gives 0 and the shifted low byte
  // 0xA100, which a little-endian machine stores as 00 A1.
  EXPECT_EQ(to.sin_port, static_cast<USHORT>((161 >> 8) | (161 << 8 & 0xFF00)));

  Ptr<IPmcNetworkAddress> bad(pmc_create_network_address(nullptr));
  bad->set("1.2.3.4.5", IPmcNetworkAddress::PROTOCOL_IPV4, 161);
  EXPECT_EQ(socket->send("x", 1, bad.get()), -2);
  // The count is still 1: the text with five parts was refused before anything reached sendto.
  EXPECT_EQ(Recorder::Get().destinations.size(), 1u);

  // A short send is only a warning.
  pmstest::ScopedLogCapture capture("socket");
  // SendTo now answers 1 for the two-byte datagram below, yet the call must return 0.
  Recorder::Get().shortBy = 1;
  auto to2 = Address("127.0.0.1", 9);
  EXPECT_EQ(socket->send("xy", 2, to2.get()), 0);
  EXPECT_TRUE(capture.sink.Contains("send(). size of sended bytes is not same that of buffer."));
}

TEST_F(DataGramSocketTest, BroadcastAndMulticastOptions) {
  UseRecordingLibrary();
  auto v4 = Open(IPmcNetworkAddress::PROTOCOL_IPV4);
  ASSERT_NE(v4, nullptr);
  ASSERT_EQ(v4->set_broadcast(1), 0);
  ASSERT_EQ(v4->join_multicast("239.255.1.2"), 0);
  // Text that is no address gives -1, a null pointer -2.
  EXPECT_EQ(v4->join_multicast("not.an.address"), -1);
  EXPECT_EQ(v4->join_multicast(nullptr), -2);
  // A reference, not a copy, so the IPv6 join further down shows up in it as the third entry.
  const auto& options = Recorder::Get().options;
  // Two entries, so neither of the refused joins reached setsockopt.
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0], (std::vector<uint8_t>{0xFF, SO_BROADCAST, 1, 0, 0, 0}));
  // The group address in network order, then four zero bytes for the interface, which leave the
  // choice to the system.
  EXPECT_EQ(options[1], (std::vector<uint8_t>{IPPROTO_IP, IP_ADD_MEMBERSHIP, 239, 255, 1, 2, 0, 0, 0, 0}));

  auto v6 = Open(IPmcNetworkAddress::PROTOCOL_IPV6);
  if (v6 == nullptr) GTEST_SKIP() << "no IPv6 here";
  ASSERT_EQ(v6->join_multicast("ff02::1"), 0);
  ASSERT_EQ(options.size(), 3u);
  // Builds 22 bytes: level and name, 16 address bytes and a 4-byte interface index of 0. The first
  // resize stops at 17, one short of the address's end, so that the pushed 1 becomes its last
  // byte.
  std::vector<uint8_t> group{IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, 0xFF, 0x02};
  group.resize(2 + 15, 0);
  group.push_back(1);
  group.resize(2 + 20, 0);
  EXPECT_EQ(options[2], group);
  EXPECT_EQ(v6->join_multicast("ff02:1:2"), -2);
}

TEST_F(DataGramSocketTest, Ipv6GroupTexts) {
  // `bytes` stays empty where a failure is expected, as it is compared only when the result is 0.
  // The refused texts have three groups without "::", eight groups with a "::" that has nothing
  // left to stand for, and a group of five digits.
  struct Case {
    const char* text;
    int result;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {"ff02::1", 0, {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"::1", 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"ff02::", 0, {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"::", 0, std::vector<uint8_t>(16, 0)},
      {"fe80:1:2:3:4:5:6:7", 0, {0xFE, 0x80, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}},
      {"ff02:1:2", -2, {}},
      {"1:2:3:4::5:6:7:8", -2, {}},
      {"12345::1", -2, {}},
  };
  for (const auto& c : cases) {
    // Fresh zeros for each case, so bytes left by an earlier text cannot make a later one pass.
    uint8_t bytes[16] = {};
    EXPECT_EQ(pmc_ipv6_text_to_bytes(c.text, bytes), c.result) << c.text;
    if (c.result == 0) {
      EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), c.bytes) << c.text;
    }
  }
  uint8_t bytes[16];
  EXPECT_EQ(pmc_ipv6_text_to_bytes(nullptr, bytes), -2);
}

}  // namespace
