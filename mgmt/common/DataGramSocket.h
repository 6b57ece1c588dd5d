#pragma once
// DataGramSocket: the library's only way to put a datagram on the network.
// One object owns one datagram socket of one family (IPv4 UDP, IPX or IPv6
// UDP), bound to a local address when it is handed out, and offers what an
// SNMP request needs: send one datagram, wait a bounded time for one and
// learn its source, allow broadcast, join a multicast group. All calls go
// through the run-time binding of the socket library.

#include <cstdint>

#include "mgmt/common/PmcMemory.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include <winsock2.h>

class DataGramSocket : public CPmcHeapObject {
 public:
  DataGramSocket(const DataGramSocket&) = delete;
  DataGramSocket& operator=(const DataGramSocket&) = delete;

  virtual void release();
  // 0, -2 (null argument or a destination that does not convert), -205.
  virtual int send(const void* data, uint32_t length, IPmcNetworkAddress* destination);
  // Waits up to `timeout` milliseconds (-1: without limit; 0 only polls) for
  // one datagram: 0, -1, -2, -3, -203 (nothing came), -204 (select or
  // recvfrom failed; a datagram larger than the capacity fails here). The
  // source is a new address that the caller releases.
  virtual int receive(void* buffer, uint32_t capacity, int32_t timeout, int32_t* length, IPmcNetworkAddress** source);
  // The bound address (with the port the system chose), owned by the socket.
  virtual IPmcNetworkAddress* get_address();
  virtual int set_broadcast(uint8_t on);
  virtual int join_multicast(const char* group);

  // The socket library's error code of the last call that failed here (0
  // when none has), so that a caller can tell why.
  int get_last_error() const { return m_lastError; }

 protected:
  DataGramSocket() = default;
  virtual ~DataGramSocket();

  virtual int start_socket_library() = 0;
  virtual int set_any_address(IPmcNetworkAddress* address) = 0;
  virtual bool address_from_sockaddr(const sockaddr* socketAddress, IPmcNetworkAddress* address) = 0;
  virtual bool address_to_sockaddr(sockaddr_storage* socketAddress, IPmcNetworkAddress* address) = 0;
  virtual SOCKET open_socket() = 0;

  SOCKET m_socket = INVALID_SOCKET;
  IPmcNetworkAddress* m_address = nullptr;  // owned
  bool m_started = false;
  int m_lastError = 0;

  // Keeps the socket library's last error; answers it.
  int record_error();

 private:
  friend int pmc_create_datagram_socket_ex(int protocol, uint16_t port, DataGramSocket** out);
  int create();
};

class DataGramSocketIPv4 final : public DataGramSocket {
 protected:
  int start_socket_library() override;
  int set_any_address(IPmcNetworkAddress* address) override;
  bool address_from_sockaddr(const sockaddr* socketAddress, IPmcNetworkAddress* address) override;
  bool address_to_sockaddr(sockaddr_storage* socketAddress, IPmcNetworkAddress* address) override;
  SOCKET open_socket() override;
};

class DataGramSocketIPX final : public DataGramSocket {
 protected:
  int start_socket_library() override;
  int set_any_address(IPmcNetworkAddress* address) override;
  bool address_from_sockaddr(const sockaddr* socketAddress, IPmcNetworkAddress* address) override;
  bool address_to_sockaddr(sockaddr_storage* socketAddress, IPmcNetworkAddress* address) override;
  SOCKET open_socket() override;
};

class DataGramSocketIPv6 final : public DataGramSocket {
 protected:
  int start_socket_library() override;
  int set_any_address(IPmcNetworkAddress* address) override;
  bool address_from_sockaddr(const sockaddr* socketAddress, IPmcNetworkAddress* address) override;
  bool address_to_sockaddr(sockaddr_storage* socketAddress, IPmcNetworkAddress* address) override;
  SOCKET open_socket() override;
};

// Makes an open socket of the protocol (1 IPv4, 2 IPX, 4 IPv6) bound to any
// local address on `port` (0: a port the system chooses).
int pmc_create_datagram_socket_ex(int protocol, uint16_t port, DataGramSocket** out);

// An IPv6 text ("ff02::1", "::1", full eight groups) as 16 bytes in network
// order; -2 for a text that does not read.
int pmc_ipv6_text_to_bytes(const char* text, uint8_t bytes[16]);
