#pragma once
// The "TransStream" codec family: SNMPv1 and SNMPv2c community messages in
// BER with definite lengths. One encoder or decoder is made per registry
// call; both walk the object model, the target through IPmsTargetVisitor and
// each value through IPmsValueVisitor.

#include <cstddef>
#include <cstdint>

#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsBer.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"

class CPmcByteBuffer;
class IPmsPdu;
class IPmsSnmpPacket;
class IPmsVarBind;
class IPmsVarBindList;

class IPmsTranslator : public IPmsTargetVisitor {
 public:
  virtual void release() = 0;
  virtual int translate_packet(IPmsSnmpPacket* packet) = 0;
  virtual int translate_pdu(IPmsPdu* pdu) = 0;
  virtual int translate_varbind_list(IPmsVarBindList* list) = 0;
  virtual int translate_varbind(IPmsVarBind* binding) = 0;
  virtual int translate_request_fields(IPmsPdu* pdu) = 0;
  virtual int translate_trap_fields(IPmsPdu* pdu) = 0;
  virtual int translate_v2_trap_fields(IPmsPdu* pdu) = 0;

  // Set up by the registry before translate_packet: the caller's buffer (not
  // owned); for a decoder, the kind of target to make when the packet has
  // none (-1: none) and whether to stop after the PDU header.
  virtual void set_buffer(CPmcByteBuffer* buffer) = 0;
  virtual void set_target_kind(int kind) = 0;
  virtual void set_header_only(bool headerOnly) = 0;
  // Bindings completely written by the last encoding, counted from the end
  // of the list.
  virtual size_t get_bindings_done() const = 0;

 protected:
  virtual ~IPmsTranslator() = default;
};

class IPmsCodecFamily {
 public:
  virtual const char* get_name() const = 0;
  virtual IPmsTranslator* create_encoder(int* err) = 0;
  virtual IPmsTranslator* create_decoder(int* err) = 0;

 protected:
  ~IPmsCodecFamily() = default;
};

class CPmsTransStreamFamily final : public IPmsCodecFamily {
 public:
  // Registers itself with the codec registry, which makes it current. The
  // one instance is a load-time object of the module (PmcModule.cpp).
  CPmsTransStreamFamily();

  const char* get_name() const override { return "TransStream"; }
  IPmsTranslator* create_encoder(int* err) override;
  IPmsTranslator* create_decoder(int* err) override;
};

class CPmsTransStreamEncoder final : public IPmsTranslator, public IPmsValueVisitor, public CPmcHeapObject {
 public:
  CPmsTransStreamEncoder() = default;

  int visit_community_target(IPmsCommunityTarget* target) override;
  int visit_usm_target(IPmsUsmTarget* target) override;
  void release() override;
  int translate_packet(IPmsSnmpPacket* packet) override;
  int translate_pdu(IPmsPdu* pdu) override;
  int translate_varbind_list(IPmsVarBindList* list) override;
  int translate_varbind(IPmsVarBind* binding) override;
  int translate_request_fields(IPmsPdu* pdu) override;
  int translate_trap_fields(IPmsPdu* pdu) override;
  int translate_v2_trap_fields(IPmsPdu* pdu) override;
  void set_buffer(CPmcByteBuffer* buffer) override { m_buffer = buffer; }
  void set_target_kind(int) override {}
  void set_header_only(bool) override {}
  size_t get_bindings_done() const override { return m_bindingsDone; }

  int visit_object_id(IPmsObjectId* value) override;
  int visit_octet_string(IPmsSnmpValue* value) override;
  int visit_integer(IPmsSnmpValue* value) override;
  int visit_null(IPmsSnmpValue* value) override;
  int visit_counter32(IPmsSnmpValue* value) override;
  int visit_gauge32(IPmsSnmpValue* value) override;
  int visit_time_ticks(IPmsSnmpValue* value) override;
  int visit_counter64(IPmsSnmpValue* value) override;
  int visit_ip_address(IPmsSnmpValue* value) override;
  int visit_ipv6_address(IPmsSnmpValue* value) override;
  int visit_udp_address(IPmsSnmpValue* value) override;
  int visit_ipx_address(IPmsSnmpValue* value) override;
  int visit_exception(IPmsSnmpValue* value) override;

 private:
  ~CPmsTransStreamEncoder() override = default;
  void write_integer(int32_t value);
  void write_unsigned(uint32_t value, uint8_t tag);

  CPmcByteBuffer* m_buffer = nullptr;
  int32_t m_version = -1;
  size_t m_bindingsDone = 0;
  CPmsBerWriter* m_writer = nullptr;  // during one call
  size_t m_lastSize = 0;
};

class CPmsTransStreamDecoder final : public IPmsTranslator, public IPmsValueVisitor, public CPmcHeapObject {
 public:
  CPmsTransStreamDecoder() = default;

  int visit_community_target(IPmsCommunityTarget* target) override;
  int visit_usm_target(IPmsUsmTarget* target) override;
  void release() override;
  int translate_packet(IPmsSnmpPacket* packet) override;
  int translate_pdu(IPmsPdu* pdu) override;
  int translate_varbind_list(IPmsVarBindList* list) override;
  int translate_varbind(IPmsVarBind* binding) override;
  int translate_request_fields(IPmsPdu* pdu) override;
  int translate_trap_fields(IPmsPdu* pdu) override;
  int translate_v2_trap_fields(IPmsPdu* pdu) override;
  void set_buffer(CPmcByteBuffer* buffer) override { m_buffer = buffer; }
  void set_target_kind(int kind) override { m_targetKind = kind; }
  void set_header_only(bool headerOnly) override { m_headerOnly = headerOnly; }
  size_t get_bindings_done() const override { return 0; }

  int visit_object_id(IPmsObjectId* value) override;
  int visit_octet_string(IPmsSnmpValue* value) override;
  int visit_integer(IPmsSnmpValue* value) override;
  int visit_null(IPmsSnmpValue* value) override;
  int visit_counter32(IPmsSnmpValue* value) override;
  int visit_gauge32(IPmsSnmpValue* value) override;
  int visit_time_ticks(IPmsSnmpValue* value) override;
  int visit_counter64(IPmsSnmpValue* value) override;
  int visit_ip_address(IPmsSnmpValue* value) override;
  int visit_ipv6_address(IPmsSnmpValue* value) override;
  int visit_udp_address(IPmsSnmpValue* value) override;
  int visit_ipx_address(IPmsSnmpValue* value) override;
  int visit_exception(IPmsSnmpValue* value) override;

 private:
  ~CPmsTransStreamDecoder() override = default;
  int read_integer(int32_t* value);

  CPmcByteBuffer* m_buffer = nullptr;
  int32_t m_version = -1;
  int m_targetKind = -1;
  bool m_headerOnly = false;
  CPmsBerReader* m_reader = nullptr;  // during one call
};

// PDU tag of a type (0xA0 + type) and the type of a received tag (-1 unknown).
uint8_t pms_pdu_tag(int32_t type, int32_t version);
int32_t pms_pdu_type_from_tag(int tag);
// Value type of a received tag, -1 for a tag the decoder does not take.
int pms_asn_type_from_tag(int tag);
// 0 and 1 stay; any other version becomes -1.
int32_t pms_snmp_version_check(int32_t version);
// True for the error statuses of RFC 3416 (0 to 18).
bool pms_error_status_check(int32_t status);
