#pragma once
// What the two request objects share: the PDU, the community or USM target,
// the destination address, the community and the security model, with the
// preparation (init) and the adding of bindings.

#include <cstdint>

#include "mgmt/ndq/NDQPluginUSM.h"
#include "mgmt/common/PmcNetworkAddress.h"

class IPmsCommunityTarget;
class IPmsPdu;
class IPmsSnmpTarget;
class IPmsUsmTarget;

class CPmcRequestCore {
 public:
  CPmcRequestCore();
  ~CPmcRequestCore();
  CPmcRequestCore(const CPmcRequestCore&) = delete;
  CPmcRequestCore& operator=(const CPmcRequestCore&) = delete;

  // Cut to 255 characters; -2 for a null text.
  int set_community(const char* community);
  int init(const char* address, IPmcNetworkAddress::EProtocol protocol, uint16_t port, int32_t securityModel,
           const PmcUsmValues& usm, uint32_t timeout, uint32_t retries, uint32_t maxMessageSize);
  int add_binding(const char* oid, bool instance);
  int add_integer_binding(const char* oid, const char* index, int32_t value);

  // The target of the security model; null before init.
  IPmsSnmpTarget* target() const;
  IPmsPdu* pdu() const { return m_pdu; }

 private:
  void release_objects();

  IPmsPdu* m_pdu = nullptr;
  IPmsCommunityTarget* m_communityTarget = nullptr;
  IPmsUsmTarget* m_usmTarget = nullptr;
  IPmcNetworkAddress* m_address = nullptr;
  char m_community[256];
  int32_t m_securityModel = -1;
};

// The transport's maximum message size for a requested one (0: the default).
uint32_t pmc_effective_max_message_size(IPmcNetworkAddress::EProtocol protocol, uint32_t requested);

int pmc_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol);
