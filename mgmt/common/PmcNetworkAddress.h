#pragma once
// IPmcNetworkAddress: how the library names a device, a local interface or a
// datagram endpoint: an address text (dotted IPv4, IPv6, or IPX
// "network:node"), the transport protocol it belongs to and a port. Targets
// keep their own copy of a device's address; the concrete address class and
// its factories belong to the network services.

#include <cstdint>

#include "mgmt/common/PmcMemory.h"

class CPmcByteString;

class IPmcNetworkAddress {
 public:
  enum EProtocol : int32_t {
    PROTOCOL_UNKNOWN = 0,
    PROTOCOL_IPV4 = 1,
    PROTOCOL_IPX = 2,
    PROTOCOL_IPV6 = 4,
  };

  virtual void release() = 0;
  virtual int set_text(const char* text) = 0;
  virtual int set(const char* text, EProtocol protocol, uint16_t port) = 0;
  virtual CPmcByteString* get_text_string() = 0;
  virtual int get(CPmcByteString** textCopy, EProtocol* protocol, uint16_t* port) = 0;
  virtual int set_protocol(EProtocol protocol) = 0;
  virtual int set_port(uint16_t port) = 0;
  virtual EProtocol get_protocol() = 0;
  virtual uint16_t get_port() = 0;
  virtual bool equals(IPmcNetworkAddress* other) = 0;
  virtual int clone(IPmcNetworkAddress** out) = 0;
  virtual bool is_valid() = 0;
  virtual int normalize() = 0;
  virtual const char* get_text() = 0;

 protected:
  virtual ~IPmcNetworkAddress() = default;
};

// The library's network address. Stored texts have "A" to "F" lowered, so
// IPv6 and IPX texts are kept in lower-case hexadecimal.
class CPmcNetworkAddress : public IPmcNetworkAddress, public CPmcHeapObject {
 public:
  CPmcNetworkAddress() = default;
  CPmcNetworkAddress(const CPmcNetworkAddress&) = delete;
  CPmcNetworkAddress& operator=(const CPmcNetworkAddress&) = delete;

  void release() override;
  int set_text(const char* text) override;
  int set(const char* text, EProtocol protocol, uint16_t port) override;
  CPmcByteString* get_text_string() override { return m_text; }
  int get(CPmcByteString** textCopy, EProtocol* protocol, uint16_t* port) override;
  int set_protocol(EProtocol protocol) override;
  int set_port(uint16_t port) override;
  EProtocol get_protocol() override { return m_protocol; }
  uint16_t get_port() override { return m_port; }
  bool equals(IPmcNetworkAddress* other) override;
  int clone(IPmcNetworkAddress** out) override;
  bool is_valid() override;
  int normalize() override;
  const char* get_text() override;

 private:
  ~CPmcNetworkAddress() override;
  // A lowered copy of the text, or null (with the error) when memory is short.
  static CPmcByteString* lowered_copy(const char* text, int* err);
  void replace_text(CPmcByteString* text);

  CPmcByteString* m_text = nullptr;  // owned; none until first set
  EProtocol m_protocol = PROTOCOL_UNKNOWN;
  uint16_t m_port = 0;
};

// A new empty address (no text, protocol 0, port 0); -3 and null when
// memory is short.
IPmcNetworkAddress* pmc_create_network_address(int* err);
// A new address for a numeric text, its protocol told from the text.
IPmcNetworkAddress* pmc_create_network_address_from_text(const char* text, uint16_t port, int* err);
// Releases the address a holder points to, when there is one.
void pmc_release_network_address(IPmcNetworkAddress** address);

// The address family of a protocol and back (Winsock's numbers: 2, 6, 23).
int pmc_family_from_protocol(int protocol);
IPmcNetworkAddress::EProtocol pmc_protocol_from_family(int family);
