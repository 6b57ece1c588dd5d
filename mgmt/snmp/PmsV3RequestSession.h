#pragma once
// The SNMPv3 session: requests of USM targets go through the net-snmp
// engine. The library's PDU and target are turned into an engine session
// and PDU (v3PduBuilder), one synchronous request runs, and the answer is
// turned back (v3PduReader). Each request runs on an engine session of its
// own, so that requests of several threads proceed together. A destination's
// engine is found once by an engine-identifier probe; discovery finds the
// engines that answer a probe at the destination, then asks each in turn.

#include <cstdint>
#include <string>
#include <vector>

#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsRequestSession.h"

class v3RequestSession : public IPmsRequestSession, public CPmcHeapObject {
 public:
  v3RequestSession() = default;
  ~v3RequestSession() override = default;

  void release() override { delete this; }
  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
  int send_sync(IPmsSnmpPacket* packet) override;
  int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override;
  int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override;

 private:
  // What the session learnt of a destination (address and port): its
  // engine identifier, and the port its agent answers from when that is
  // another. The caller's target is never rewritten with it.
  struct Learned {
    std::string destination;
    std::string engineId;
    uint16_t answeredPort = 0;
  };
  int send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target);
  const Learned* learned(const std::string& key) const;
  void learn(const std::string& key, const std::string& engineId, uint16_t answeredPort);

  std::vector<Learned> m_learned;
};

IPmsRequestSession* pms_create_v3_request_session(int* err);

// Reads an engine's answer (taken over and freed) into the library's PDU and
// USM target, as a request does with the answer it gets: 0 or the library's
// result code. The answer is outside input.
struct snmp_pdu;
int pms_v3_read_answer(snmp_pdu* answer, IPmsPdu* pdu, IPmsSnmpTarget* target);

// The engine's results in the library's codes.
int pms_snmp_status_to_result(int status);
int pms_snmp_error_to_result(int error);
int32_t pms_error_status_from_snmp(long status);
