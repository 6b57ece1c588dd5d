#pragma once
// The discovery request object: one GET of scalars sent to a destination
// (a device, or a broadcast or multicast address the caller names), with
// every answering source handed back as one packet.

#include <cstdint>

#include "mgmt/ndq/NDQPluginUSM.h"
#include "mgmt/common/PmcNetworkAddress.h"
#include "mgmt/common/PmsPointerList.h"

class IPmcFindDeviceSnmp {
 public:
  virtual void release() = 0;
  virtual int set_community(const char* community) = 0;
  virtual int init(const char* address, IPmcNetworkAddress::EProtocol protocol, uint16_t port,
                   int32_t securityModel, const PmcUsmValues& usm, uint32_t timeout, uint32_t retries,
                   uint32_t maxMessageSize) = 0;
  // Adds oid.0 with no value.
  virtual int add_oid_string(const char* oid) = 0;
  // On success the list (possibly empty) belongs to the caller.
  virtual int send_broad_cast(IPmsSnmpPacketList** out) = 0;
  virtual int get_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) = 0;

 protected:
  virtual ~IPmcFindDeviceSnmp() = default;
};

IPmcFindDeviceSnmp* pmc_create_find_device_snmp(int* err);
