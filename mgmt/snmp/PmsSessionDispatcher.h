#pragma once
// The session dispatcher: gives each request to the session of its target,
// the library's own v1/v2c session for a community target of version 0 or 1,
// the SNMPv3 session for a USM target of version 2. Sessions are made on
// first use and live as long as the dispatcher (one exchange or one walk).

#include "mgmt/common/PmcCriticalSection.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsRequestSession.h"

class SessionDispatcher : public IPmsRequestSession, public CPmcHeapObject {
 public:
  SessionDispatcher() = default;
  ~SessionDispatcher() override;
  SessionDispatcher(const SessionDispatcher&) = delete;
  SessionDispatcher& operator=(const SessionDispatcher&) = delete;

  void release() override;
  int send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) override;
  int send_sync(IPmsSnmpPacket* packet) override;
  int send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) override;
  int send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) override;

 private:
  // The session for the target's kind and version; -2 for a combination no
  // session serves, -3 when the session cannot be made.
  int get_session(IPmsSnmpTarget* target, IPmsRequestSession** session);

  IPmsRequestSession* m_session = nullptr;    // v1/v2c
  IPmsRequestSession* m_v3Session = nullptr;  // SNMPv3
  CPmcCriticalSection m_lock;
};

IPmsRequestSession* pmc_create_session_dispatcher(int* err);

// Makes the session of one target kind (PMS_TARGET_COMMUNITY or
// PMS_TARGET_USM). Tests put a double in; null restores the real sessions.
// Answers the factory it replaced.
using PmsSessionFactory = IPmsRequestSession* (*)(int kind, int* err);
PmsSessionFactory pms_set_session_factory(PmsSessionFactory factory);
