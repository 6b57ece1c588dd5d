#pragma once
// The process-wide codec registry: the codec families known to the library
// and the current one. The version 1/2c request session encodes each request,
// peeks at each answer and decodes it through here.

#include <cstddef>
#include <cstdint>

#include "mgmt/common/PmsPointerList.h"

class CPmcByteBuffer;
class IPmsCodecFamily;
class IPmsPdu;
class IPmsSnmpPacket;
class IPmsSnmpTarget;

class CPmsCodecRegistry {
 public:
  CPmsCodecRegistry();
  virtual ~CPmsCodecRegistry() = default;
  CPmsCodecRegistry(const CPmsCodecRegistry&) = delete;
  CPmsCodecRegistry& operator=(const CPmsCodecRegistry&) = delete;

  // Makes the named family current; null makes none current; -2 unknown.
  virtual int select(const char* name);
  virtual const char* get_name() const;
  // Encodes the caller's PDU for the caller's target into the buffer; the
  // caller keeps owning both. bindingsDone (optional) receives the number of
  // bindings, counted from the end of the list, that fitted.
  virtual int encode(IPmsPdu* pdu, IPmsSnmpTarget* target, CPmcByteBuffer* buffer, size_t* bindingsDone);
  virtual int encode_packet(IPmsSnmpPacket* packet, CPmcByteBuffer* buffer, size_t* bindingsDone);
  // Decodes the buffer's data into the caller's PDU and target (either may be
  // null; the decoder then makes a temporary one).
  virtual int decode(CPmcByteBuffer* buffer, IPmsPdu* pdu, IPmsSnmpTarget* target, int targetKind);
  virtual int decode_packet(CPmcByteBuffer* buffer, IPmsSnmpPacket* packet, int targetKind);
  // Reads an answer's request id, error status and (optionally) PDU type
  // without its bindings.
  virtual int peek_response(CPmcByteBuffer* buffer, int32_t* errorStatus, int32_t* requestId, int targetKind,
                            int32_t* pduType = nullptr);

  int register_family(IPmsCodecFamily* family);
  IPmsCodecFamily* find_family(const char* name, int* err) const;

 private:
  IPmsCodecFamily* m_current = nullptr;
  CPmsPointerList<IPmsCodecFamily> m_families;  // static objects, not owned
};

// The registry, built on first use (at module load, when the built-in family
// registers itself).
CPmsCodecRegistry* pms_get_codec_registry();
CPmsCodecRegistry* pms_codec_registry();
