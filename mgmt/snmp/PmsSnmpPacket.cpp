/*
 * A packet owns at most one PDU and one target, and either may be missing. The setters take over
 * the pointer they are given and release the one held before, the take methods give ownership back
 * to the caller, and what is left is released with the packet.
 */
#include "mgmt/snmp/PmsSnmpPacket.h"

#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"

IPmsSnmpPacket* pms_create_packet(int* err) {
  CPmsSnmpPacket* packet = pmc_new<CPmsSnmpPacket>();
  if (err != nullptr) *err = packet != nullptr ? 0 : -3;
  return packet;
}

CPmsSnmpPacket::~CPmsSnmpPacket() {
  if (m_pdu != nullptr) m_pdu->release();
  if (m_target != nullptr) m_target->release();
}

void CPmsSnmpPacket::release() { delete this; }

IPmsSnmpPacket* CPmsSnmpPacket::clone(int* err) const {
  int rc = 0;
  CPmsSnmpPacket* copy = pmc_new<CPmsSnmpPacket>();
  if (copy == nullptr) rc = -3;
  // A missing part stays null in the copy. The first clone to fail skips the rest, and releasing
  // the half-built copy frees what it already holds.
  if (rc == 0 && m_target != nullptr) copy->m_target = m_target->clone(&rc);
  if (rc == 0 && m_pdu != nullptr) copy->m_pdu = m_pdu->clone(&rc);
  if (rc != 0) {
    if (copy != nullptr) copy->release();
    if (err != nullptr) *err = rc;
    return nullptr;
  }
  if (err != nullptr) *err = 0;
  return copy;
}

bool CPmsSnmpPacket::equals(const IPmsSnmpPacket* other) const {
  if (other == nullptr) return false;
  const IPmsSnmpTarget* target = other->get_target();
  if (m_target == nullptr ? target != nullptr : !m_target->equals(target)) return false;
  const IPmsPdu* pdu = other->get_pdu();
  return m_pdu == nullptr ? pdu == nullptr : m_pdu->equals(pdu);
}

void CPmsSnmpPacket::set_target(IPmsSnmpTarget* target) {
  // Without this check, setting the same pointer again would release the target and then keep it.
  if (target == m_target) return;
  if (m_target != nullptr) m_target->release();
  m_target = target;
}

void CPmsSnmpPacket::set_pdu(IPmsPdu* pdu) {
  if (pdu == m_pdu) return;
  if (m_pdu != nullptr) m_pdu->release();
  m_pdu = pdu;
}

IPmsSnmpTarget* CPmsSnmpPacket::take_target() {
  IPmsSnmpTarget* target = m_target;
  // Cleared so that the destructor does not release what the caller now owns.
  m_target = nullptr;
  return target;
}

IPmsPdu* CPmsSnmpPacket::take_pdu() {
  IPmsPdu* pdu = m_pdu;
  m_pdu = nullptr;
  return pdu;
}
