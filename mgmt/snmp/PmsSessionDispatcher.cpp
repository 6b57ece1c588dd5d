/*
 * Each request goes through get_session, which picks one of two slots by the target's kind and
 * version, fills an empty slot from the process-wide factory and lends the session out. The send
 * methods then pass their arguments on unchanged, and return early with get_session's code when no
 * session can serve the target. The factory pointer is shared by all dispatchers, while the slots
 * belong to one dispatcher and are released with it.
 */
#include "mgmt/snmp/PmsSessionDispatcher.h"

#include <atomic>

#include "mgmt/common/PmcLogManager.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsV3RequestSession.h"

namespace {

IPmsRequestSession* make_real_session(int kind, int* err) {
  if (kind == PMS_TARGET_USM) return pms_create_v3_request_session(err);
  return pms_create_request_session(err);
}

// Swapping the factory affects only slots that are still empty: a session already made stays in
// its dispatcher until that is destroyed.
std::atomic<PmsSessionFactory> g_sessionFactory{&make_real_session};

}  // namespace

PmsSessionFactory pms_set_session_factory(PmsSessionFactory factory) {
  // Null becomes the real factory here, so get_session can call the stored pointer without
  // checking it.
  return g_sessionFactory.exchange(factory != nullptr ? factory : &make_real_session);
}

IPmsRequestSession* pmc_create_session_dispatcher(int* err) {
  SessionDispatcher* dispatcher = pmc_new<SessionDispatcher>();
  if (err != nullptr) *err = dispatcher != nullptr ? 0 : -3;
  return dispatcher;
}

SessionDispatcher::~SessionDispatcher() {
  if (m_v3Session != nullptr) m_v3Session->release();
  if (m_session != nullptr) m_session->release();
}

void SessionDispatcher::release() { delete this; }

int SessionDispatcher::get_session(IPmsSnmpTarget* target, IPmsRequestSession** session) {
  const int kind = target->get_kind();
  const int32_t version = target->get_version();
  IPmsRequestSession** slot = nullptr;
  // Kind and version must agree: a community target with PMS_SNMP_V3 fits neither branch and gets
  // -2 before the lock or the factory is touched.
  if (kind == PMS_TARGET_COMMUNITY && (version == PMS_SNMP_V1 || version == PMS_SNMP_V2C))
    slot = &m_session;
  else if (kind == PMS_TARGET_USM && version == PMS_SNMP_V3)
    slot = &m_v3Session;
  else
    return -2;
  if (*slot == nullptr) {
    CPmcLock lock(m_lock);
    // Looked at again under the lock, since another thread may have filled the slot during the
    // wait; a second session would overwrite the first and leak it.
    if (*slot == nullptr) {
      int err = 0;
      *slot = g_sessionFactory.load()(kind, &err);
      // The factory's own code is dropped in favour of -3. The slot stays null, so the next
      // request tries again.
      if (*slot == nullptr) return -3;
    }
  }
  *session = *slot;
  return 0;
}

int SessionDispatcher::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  if (pdu == nullptr || target == nullptr) return -2;
  IPmsRequestSession* session = nullptr;
  const int rc = get_session(target, &session);
  return rc != 0 ? rc : session->send_sync(pdu, target);
}

int SessionDispatcher::send_sync(IPmsSnmpPacket* packet) {
  if (packet == nullptr || packet->get_target() == nullptr) return -2;
  IPmsRequestSession* session = nullptr;
  const int rc = get_session(packet->get_target(), &session);
  return rc != 0 ? rc : session->send_sync(packet);
}

int SessionDispatcher::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) {
  if (packet == nullptr || packet->get_target() == nullptr) return -2;
  IPmsRequestSession* session = nullptr;
  const int rc = get_session(packet->get_target(), &session);
  return rc != 0 ? rc : session->send_broad_cast_sync(packet, out);
}

int SessionDispatcher::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
  CPmcTraceScope trace("SessionDispatcher::send_broad_cast_sync", pmc_get_log_category(&g_pmcSnmpLog));
  if (pdu == nullptr || target == nullptr || out == nullptr) return -2;
  IPmsRequestSession* session = nullptr;
  const int rc = get_session(target, &session);
  return rc != 0 ? rc : session->send_broad_cast_sync(pdu, target, out);
}
