/*
 * Sends one GET to a destination and hands back the list of packets that answered. The request
 * core holds the PDU and the target: init, the community and the added names go into it first, and
 * the send then takes both from it. The dispatcher lives only for the one send.
 */
#include "mgmt/ndq/PmcFindDeviceSnmp.h"

#include "mgmt/ndq/PmcRequestCore.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSessionDispatcher.h"

namespace {

class CPmcFindDeviceSnmp : public IPmcFindDeviceSnmp, public CPmcHeapObject {
 public:
  void release() override { delete this; }
  int set_community(const char* community) override { return m_core.set_community(community); }
  int init(const char* address, IPmcNetworkAddress::EProtocol protocol, uint16_t port, int32_t securityModel,
           const PmcUsmValues& usm, uint32_t timeout, uint32_t retries, uint32_t maxMessageSize) override {
    return m_core.init(address, protocol, port, securityModel, usm, timeout, retries, maxMessageSize);
  }
  int add_oid_string(const char* oid) override { return m_core.add_binding(oid, true); }
  int send_broad_cast(IPmsSnmpPacketList** out) override;
  int get_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) override {
    return pmc_address_protocol(text, protocol);
  }

 private:
  // Private, so that the object ends through release() and cannot be placed on the stack.
  ~CPmcFindDeviceSnmp() override = default;

  CPmcRequestCore m_core;
};

// Answers -2 without an output pointer and -8 while the core lacks a PDU or target, before
// anything is sent.
int CPmcFindDeviceSnmp::send_broad_cast(IPmsSnmpPacketList** out) {
  if (out == nullptr) return -2;
  IPmsPdu* pdu = m_core.pdu();
  IPmsSnmpTarget* target = m_core.target();
  if (pdu == nullptr || target == nullptr) return -8;
  pdu->set_type(PMS_PDU_GET);
  int err = 0;
  IPmsRequestSession* dispatcher = pmc_create_session_dispatcher(&err);
  if (dispatcher == nullptr) return err != 0 ? err : -3;
  err = dispatcher->send_broad_cast_sync(pdu, target, out);
  // Released whether or not the send succeeded.
  dispatcher->release();
  return err;
}

}  // namespace

IPmcFindDeviceSnmp* pmc_create_find_device_snmp(int* err) {
  CPmcFindDeviceSnmp* request = pmc_new<CPmcFindDeviceSnmp>();
  if (err != nullptr) *err = request != nullptr ? 0 : -3;
  return request;
}
