/*
 * Keeps one SNMP operation together: type, request and error numbers, the binding list and the two
 * values that belong to a trap. The PDU owns its list, timestamp and trap OID through plain
 * pointers; setters take an object over, take methods give it back, and what is still held is
 * released with the PDU. The list is made on the first added binding, so a PDU without bindings
 * may have none. Copies are deep and go through the other PDU's getters.
 */
#include "mgmt/snmp/PmsPdu.h"

#include "mgmt/common/PmcErrorOut.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

IPmsPdu* pms_create_pdu(int* err) {
  CPmsPdu* pdu = pmc_new<CPmsPdu>();
  pmc_set_err(err, pdu != nullptr ? 0 : -3);
  return pdu;
}

void pms_release_pdu(IPmsPdu** pdu) {
  // The holder is set to null, so a second call on it does nothing.
  if (pdu != nullptr && *pdu != nullptr) {
    (*pdu)->release();
    *pdu = nullptr;
  }
}

CPmsPdu::~CPmsPdu() {
  if (m_list != nullptr) m_list->release();
  if (m_timestamp != nullptr) m_timestamp->release();
  if (m_trapOid != nullptr) m_trapOid->release();
}

// There is no reference count: the PDU is gone after this call, so it must come from pmc_new and
// be released once.
void CPmsPdu::release() { delete this; }

// Puts the PDU back for reuse, but not quite as new: the error status becomes -1 instead of 0, and
// the request id stays.
void CPmsPdu::clear() {
  if (m_list != nullptr) m_list->release();
  if (m_timestamp != nullptr) m_timestamp->release();
  if (m_trapOid != nullptr) m_trapOid->release();
  m_list = nullptr;
  m_timestamp = nullptr;
  m_trapOid = nullptr;
  m_type = PMS_PDU_UNSET;
  m_errorStatus = -1;
  m_errorIndex = 0;
}

IPmsPdu* CPmsPdu::clone(int* err) const {
  return pmc_new_filled<CPmsPdu>(err, [this](CPmsPdu* copy) { return copy->copy_from(this); });
}

int CPmsPdu::copy_from(const IPmsPdu* other) {
  if (other == this) return 0;
  int rc = copy_header(other);
  if (rc != 0) return rc;
  // Stays null when the other PDU has no list, and this PDU's list is then dropped, unlike the
  // timestamp and trap OID, which survive when the other has none.
  IPmsVarBindList* list = nullptr;
  if (other->get_varbind_list() != nullptr) {
    list = other->get_varbind_list()->clone(&rc);
    if (list == nullptr) return rc;
  }
  set_varbind_list(list);
  return 0;
}

int CPmsPdu::copy_header(const IPmsPdu* other) {
  if (other == nullptr) return -2;
  if (other == this) return 0;
  int rc = 0;
  // Clone first, so that a failure leaves this PDU as it was.
  IPmsSnmpValue* timestamp = nullptr;
  IPmsObjectId* trapOid = nullptr;
  if (other->get_timestamp() != nullptr && (timestamp = other->get_timestamp()->clone(&rc)) == nullptr) return rc;
  if (other->get_trap_oid() != nullptr && (trapOid = other->get_trap_oid()->clone(&rc)) == nullptr) {
    // The timestamp clone has no owner yet, so it must be released here by hand.
    if (timestamp != nullptr) timestamp->release();
    return rc;
  }
  m_type = other->get_type();
  m_requestId = other->get_request_id();
  m_errorStatus = other->get_error_status();
  m_errorIndex = other->get_error_index();
  // Null here means the other PDU has no timestamp, since a failed clone has already returned; the
  // present one is then kept.
  if (timestamp != nullptr) {
    if (m_timestamp != nullptr) m_timestamp->release();
    m_timestamp = timestamp;
  }
  if (trapOid != nullptr) {
    if (m_trapOid != nullptr) m_trapOid->release();
    m_trapOid = trapOid;
  }
  return 0;
}

// Traps are compared by timestamp and trap OID and ignore request id and error fields; other types
// do the reverse. An unset PDU equals nothing, not even itself.
bool CPmsPdu::equals(const IPmsPdu* other) const {
  if (m_type == PMS_PDU_UNSET || other == nullptr || other->get_type() != m_type) return false;
  if (m_type == PMS_PDU_TRAP) {
    const IPmsSnmpValue* timestamp = other->get_timestamp();
    const IPmsObjectId* trapOid = other->get_trap_oid();
    if (m_timestamp == nullptr ? timestamp != nullptr : !m_timestamp->equals(timestamp)) return false;
    if (m_trapOid == nullptr ? trapOid != nullptr : !m_trapOid->equals(trapOid)) return false;
  } else if (m_requestId != other->get_request_id() || m_errorIndex != other->get_error_index() ||
             m_errorStatus != other->get_error_status()) {
    return false;
  }
  if (m_list == nullptr) return other->get_varbind_list() == nullptr;
  return m_list->equals(other->get_varbind_list());
}

void CPmsPdu::set_varbind_list(IPmsVarBindList* list) {
  // Handing back the list already held must not release it, or m_list would point to a freed
  // object.
  if (list == m_list) return;
  if (m_list != nullptr) m_list->release();
  m_list = list;
}

IPmsVarBindList* CPmsPdu::take_varbind_list() {
  IPmsVarBindList* list = m_list;
  m_list = nullptr;
  return list;
}

// Called before every insertion; a code other than 0 means there is no list and the caller must
// not go on to use it.
int CPmsPdu::ensure_list() {
  if (m_list != nullptr) return 0;
  int rc = 0;
  m_list = pms_create_varbind_list(&rc);
  return rc;
}

int CPmsPdu::add_varbind(IPmsObjectId* name, IPmsSnmpValue* value) {
  int rc = ensure_list();
  return rc != 0 ? rc : m_list->add(name, value);
}

int CPmsPdu::append_varbind(IPmsVarBind* binding) {
  int rc = ensure_list();
  return rc != 0 ? rc : m_list->append(binding);
}

int CPmsPdu::add_varbind_front(IPmsObjectId* name, IPmsSnmpValue* value) {
  int rc = ensure_list();
  return rc != 0 ? rc : m_list->add_front(name, value);
}

int CPmsPdu::prepend_varbind(IPmsVarBind* binding) {
  int rc = ensure_list();
  return rc != 0 ? rc : m_list->prepend(binding);
}

bool CPmsPdu::take_front_varbind_parts(IPmsObjectId** name, IPmsSnmpValue** value) {
  return m_list != nullptr && m_list->take_front_parts(name, value);
}

IPmsVarBind* CPmsPdu::take_front_varbind() { return m_list != nullptr ? m_list->take_front() : nullptr; }

IPmsSnmpValue* CPmsPdu::take_timestamp() {
  IPmsSnmpValue* timestamp = m_timestamp;
  m_timestamp = nullptr;
  return timestamp;
}

IPmsObjectId* CPmsPdu::take_trap_oid() {
  IPmsObjectId* trapOid = m_trapOid;
  m_trapOid = nullptr;
  return trapOid;
}

int CPmsPdu::set_timestamp(IPmsSnmpValue* value) {
  // A refused value still belongs to the caller; the value held so far stays in place.
  if (value == nullptr || value->get_type() != PMS_TYPE_TIME_TICKS) return -2;
  if (value != m_timestamp) {
    if (m_timestamp != nullptr) m_timestamp->release();
    m_timestamp = value;
  }
  return 0;
}

int CPmsPdu::set_trap_oid(IPmsSnmpValue* value) {
  if (value == nullptr || value->get_type() != PMS_TYPE_OBJECT_ID) return -2;
  void* oid = nullptr;
  value->query_interface(PMS_IID_OBJECT_ID, &oid);
  if (oid == nullptr) return -2;
  auto* trapOid = static_cast<IPmsObjectId*>(oid);
  // Compared only after the conversion, so that both sides are IPmsObjectId pointers. Passing the
  // PDU's own trap OID then changes nothing.
  if (trapOid != m_trapOid) {
    if (m_trapOid != nullptr) m_trapOid->release();
    m_trapOid = trapOid;
  }
  return 0;
}
