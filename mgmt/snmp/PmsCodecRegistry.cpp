/*
 * Keeps a list of codec families and a pointer to the current one, and turns PDUs into bytes and
 * back through whichever is current. encode and decode wrap the caller's PDU and target in a
 * temporary packet and hand it to encode_packet and decode_packet, which make a fresh translator
 * for that single call. peek_response does the same with a header-only decoder. A family must be
 * registered, and so become current, before translation works; with none current, encode_packet,
 * decode_packet and peek_response answer -8.
 */
#include "mgmt/snmp/PmsCodecRegistry.h"

#include <cstring>

#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsTransStream.h"

CPmsCodecRegistry* pms_get_codec_registry() {
  static CPmsCodecRegistry s_registry;
  return &s_registry;
}

CPmsCodecRegistry* pms_codec_registry() { return pms_get_codec_registry(); }

CPmsCodecRegistry::CPmsCodecRegistry() : m_families(CPmsBorrowingElementTraits<IPmsCodecFamily>::instance()) {}

// The family registered last becomes current, replacing an earlier choice; a failed insertion
// leaves the choice alone. The list and m_current hold bare pointers, so the family must outlive
// their use.
int CPmsCodecRegistry::register_family(IPmsCodecFamily* family) {
  int rc = m_families.push_back(family);
  if (rc == 0) m_current = family;
  return rc;
}

// Linear search by exact name; of two families with the same name, the first one met wins. A null
// name gives null with *err at 0, so a null result does not always come with an error code.
IPmsCodecFamily* CPmsCodecRegistry::find_family(const char* name, int* err) const {
  if (err != nullptr) *err = 0;
  if (name == nullptr) return nullptr;
  int rc = 0;
  CPmsListPosition* position = m_families.create_position(&rc);
  if (position == nullptr) {
    if (err != nullptr) *err = rc;
    return nullptr;
  }
  IPmsCodecFamily* found = nullptr;
  for (IPmsCodecFamily* family; (family = m_families.get(position)) != nullptr; m_families.next(position)) {
    if (std::strcmp(family->get_name(), name) == 0) {
      found = family;
      break;
    }
  }
  // Reached after the break as well as at the end of the list, so the position is given back
  // either way.
  m_families.release_position(position);
  if (found == nullptr && err != nullptr) *err = -2;
  return found;
}

int CPmsCodecRegistry::select(const char* name) {
  if (name == nullptr) {
    m_current = nullptr;
    return 0;
  }
  int rc = 0;
  IPmsCodecFamily* family = find_family(name, &rc);
  // The fallback keeps a null family from being reported as success when rc is 0.
  if (family == nullptr) return rc != 0 ? rc : -2;
  m_current = family;
  return 0;
}

const char* CPmsCodecRegistry::get_name() const { return m_current != nullptr ? m_current->get_name() : nullptr; }

int CPmsCodecRegistry::encode(IPmsPdu* pdu, IPmsSnmpTarget* target, CPmcByteBuffer* buffer, size_t* bindingsDone) {
  int rc = 0;
  IPmsSnmpPacket* packet = pms_create_packet(&rc);
  if (packet == nullptr) return rc;
  packet->set_pdu(pdu);
  packet->set_target(target);
  rc = encode_packet(packet, buffer, bindingsDone);
  // Detached whatever encode_packet returned, so that releasing the packet cannot take the
  // caller's PDU and target with it.
  packet->take_pdu();
  packet->take_target();
  packet->release();
  return rc;
}

int CPmsCodecRegistry::encode_packet(IPmsSnmpPacket* packet, CPmcByteBuffer* buffer, size_t* bindingsDone) {
  if (m_current == nullptr) return -8;
  if (packet == nullptr || buffer == nullptr) return -2;
  int rc = 0;
  IPmsTranslator* encoder = m_current->create_encoder(&rc);
  if (encoder == nullptr) return rc;
  encoder->set_buffer(buffer);
  rc = encoder->translate_packet(packet);
  // Read before the encoder is released, and also after a failed translation, so the caller can
  // learn how many bindings fitted. Earlier returns leave *bindingsDone untouched.
  if (bindingsDone != nullptr) *bindingsDone = encoder->get_bindings_done();
  encoder->release();
  return rc;
}

int CPmsCodecRegistry::decode(CPmcByteBuffer* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target, int targetKind) {
  int rc = 0;
  IPmsSnmpPacket* packet = pms_create_packet(&rc);
  if (packet == nullptr) return rc;
  packet->set_pdu(pdu);
  packet->set_target(target);
  rc = decode_packet(buffer, packet, targetKind);
  // Give the caller's objects back; what the decoder made goes with the packet.
  if (packet->get_pdu() == pdu) packet->take_pdu();
  if (packet->get_target() == target) packet->take_target();
  packet->release();
  return rc;
}

int CPmsCodecRegistry::decode_packet(CPmcByteBuffer* buffer, IPmsSnmpPacket* packet, int targetKind) {
  if (m_current == nullptr) return -8;
  if (buffer == nullptr || packet == nullptr) return -2;
  int rc = 0;
  IPmsTranslator* decoder = m_current->create_decoder(&rc);
  if (decoder == nullptr) return rc;
  decoder->set_buffer(buffer);
  decoder->set_target_kind(targetKind);
  rc = decoder->translate_packet(packet);
  decoder->release();
  return rc;
}

int CPmsCodecRegistry::peek_response(CPmcByteBuffer* buffer, int32_t* errorStatus, int32_t* requestId, int targetKind,
                                     int32_t* pduType) {
  if (m_current == nullptr) return -8;
  if (buffer == nullptr || errorStatus == nullptr || requestId == nullptr) return -2;
  int rc = 0;
  IPmsSnmpPacket* packet = pms_create_packet(&rc);
  if (packet == nullptr) return rc;
  IPmsTranslator* decoder = m_current->create_decoder(&rc);
  if (decoder == nullptr) {
    packet->release();
    return rc;
  }
  decoder->set_buffer(buffer);
  decoder->set_target_kind(targetKind);
  decoder->set_header_only(true);
  rc = decoder->translate_packet(packet);
  // The outputs are written only on success; after an error they keep what the caller had in them.
  if (rc == 0) {
    *requestId = packet->get_pdu()->get_request_id();
    *errorStatus = packet->get_pdu()->get_error_status();
    if (pduType != nullptr) *pduType = packet->get_pdu()->get_type();
  }
  decoder->release();
  packet->release();
  return rc;
}
