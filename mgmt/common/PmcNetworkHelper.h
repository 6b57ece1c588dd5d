#pragma once
// The process-wide network helper: what the library asks about address texts
// (their protocol, their canonical numeric form) and about this computer
// (transports, adapters, local addresses, host and service names). It comes
// in two variants, chosen once by what the socket library offers: the dual
// helper works with getaddrinfo and getnameinfo and knows IPv4, IPX and IPv6;
// the legacy helper works with the older host and service functions and
// knows IPv4 and IPX only. Every operation that calls the socket library
// starts it for its own duration.

#include <cstdint>

#include "mgmt/common/PmcCriticalSection.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/common/PmsPointerList.h"

class CPmcByteString;
class DataGramSocket;

class IPmcNetworkHelper {
 public:
  virtual int normalize_address(const char* text, CPmcByteString** out) = 0;
  virtual int get_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) = 0;
  virtual int resolve_host(const char* name, IPmcNetworkAddressList** out) = 0;
  virtual int get_host_name(const char* text, CPmcByteString** out) = 0;
  virtual int get_local_host_address(int protocol, IPmcNetworkAddress** out) = 0;
  virtual int get_service_port(const char* service, int protocol, uint16_t* port) = 0;
  virtual int get_local_address_for(IPmcNetworkAddress* destination, IPmcNetworkAddress** out) = 0;
  virtual int is_transport_available(int protocol, bool* available) = 0;
  virtual int count_adapters(int protocol, uint32_t* count) = 0;
  virtual int get_adapter_mac(int protocol, const char* addressText, CPmcByteString** out) = 0;
  virtual int is_local_mac(const char* mac, bool* isLocal) = 0;

 protected:
  ~IPmcNetworkHelper() = default;
};

// What both variants share: the transport, adapter and local-address operations.
class CPmcNetworkHelperBase : public IPmcNetworkHelper, public CPmcHeapObject {
 public:
  virtual ~CPmcNetworkHelperBase() = default;

  int get_local_address_for(IPmcNetworkAddress* destination, IPmcNetworkAddress** out) override;
  int is_transport_available(int protocol, bool* available) override;
  int count_adapters(int protocol, uint32_t* count) override;
  int get_adapter_mac(int protocol, const char* addressText, CPmcByteString** out) override;
  int is_local_mac(const char* mac, bool* isLocal) override;

 protected:
  // The IPX test of both variants: "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", 21 characters.
  static bool is_ipx_text(const char* text);
  // Starts the socket library for one operation (2.2 dual, 1.1 legacy).
  virtual int start_socket_library() = 0;

 private:
  int local_address_for_ipv6(IPmcNetworkAddress* destination, IPmcNetworkAddress** out);
};

class CPmcNetworkHelperDual final : public CPmcNetworkHelperBase {
 public:
  int normalize_address(const char* text, CPmcByteString** out) override;
  int get_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) override;
  int resolve_host(const char* name, IPmcNetworkAddressList** out) override;
  int get_host_name(const char* text, CPmcByteString** out) override;
  int get_local_host_address(int protocol, IPmcNetworkAddress** out) override;
  int get_service_port(const char* service, int protocol, uint16_t* port) override;

 protected:
  int start_socket_library() override;
};

class CPmcNetworkHelperLegacy final : public CPmcNetworkHelperBase {
 public:
  int normalize_address(const char* text, CPmcByteString** out) override;
  int get_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) override;
  int resolve_host(const char* name, IPmcNetworkAddressList** out) override;
  int get_host_name(const char* text, CPmcByteString** out) override;
  int get_local_host_address(int protocol, IPmcNetworkAddress** out) override;
  int get_service_port(const char* service, int protocol, uint16_t* port) override;

 protected:
  int start_socket_library() override;
};

// The helper, made on first use (-3 and null when it cannot be made; the
// next call tries again).
IPmcNetworkHelper* pmc_get_network_helper(int* err);
// Deletes the helper at module unload; true when there was one.
bool pmc_release_network_helper();
// The lock under which the helper is made (created at module load).
extern CPmcCriticalSection g_pmcNetworkHelperLock;

int pmc_normalize_address_text(const char* text, CPmcByteString** out);
int pmc_is_address_text(const char* text, bool* isAddress);
int pmc_get_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol);
int pmc_compare_address_texts(const char* a, const char* b, bool* equal);
int pmc_transport_available(int protocol, bool* available);

// Datagram sockets bound to any port (0) or the given one.
int pmc_create_datagram_socket(int protocol, DataGramSocket** out);
int pmc_create_datagram_socket_on_port(int protocol, uint16_t port, DataGramSocket** out);

// A new empty address list; -3 and null when memory is short.
IPmcNetworkAddressList* pmc_create_network_address_list(int* err);
