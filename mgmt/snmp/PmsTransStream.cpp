/*
 * Turns SNMP messages with a community into BER bytes and back. The encoder fills its buffer from
 * the end towards the front, because a BER length stands before contents whose size is known only
 * once they are written; each structure is therefore written last part first. The decoder reads in
 * wire order and refills objects already attached to the packet. Targets and values are reached
 * through accept(), which calls back the matching visit method. The writer or reader exists only
 * while translate_packet runs, and the version must be known before a trap is translated, since it
 * selects the layout.
 */
#include "mgmt/snmp/PmsTransStream.h"

#include <array>
#include <cstring>

#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/snmp/PmsCodecRegistry.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {

constexpr uint8_t kTagInteger = 0x02;
constexpr uint8_t kTagOctetString = 0x04;
constexpr uint8_t kTagNull = 0x05;
constexpr uint8_t kTagObjectId = 0x06;
constexpr uint8_t kTagSequence = 0x30;
constexpr uint8_t kTagIpAddress = 0x40;
constexpr uint8_t kTagCounter64 = 0x46;

// snmpTraps: the generic traps of a version-1 Trap are snmpTraps.0.(g + 1).
constexpr char kSnmpTraps[] = "1.3.6.1.6.3.1.1.5";
constexpr uint32_t kSnmpTrapsIds[] = {1, 3, 6, 1, 6, 3, 1, 1, 5, 0};  // snmpTraps.0
// This generic number says that the specific number and the enterprise identify the trap; 0 to 5
// are the standard traps.
constexpr int32_t kEnterpriseSpecific = 6;

// The highest error status of RFC 3416 (inconsistentName).
constexpr int32_t kMaxErrorStatus = 18;

// Received tags the decoder takes, each the type code of its value.
constexpr int kValueTags[] = {
    PMS_TYPE_INTEGER,         PMS_TYPE_OCTET_STRING, PMS_TYPE_NULL,           PMS_TYPE_OBJECT_ID,
    PMS_TYPE_IP_ADDRESS,      PMS_TYPE_COUNTER32,    PMS_TYPE_GAUGE32,        PMS_TYPE_TIME_TICKS,
    PMS_TYPE_OPAQUE,          PMS_TYPE_COUNTER64,    PMS_TYPE_NO_SUCH_OBJECT, PMS_TYPE_NO_SUCH_INSTANCE,
    PMS_TYPE_END_OF_MIB_VIEW,
};

// Sub-identifiers of a decoded name gathered on the stack; longer names get a
// block of their own.
constexpr size_t kLocalSubids = 128;

// The fixed "%s" keeps a percent sign in the message from being read as a format.
void log_snmp(int level, const char* message) { pmc_get_log_category(&g_pmcSnmpLog)->print(level, "%s", message); }

// Returns the error code after logging, so that a decoding method can reject its input in one
// return statement.
int decode_error(const char* message) {
  log_snmp(PMC_LOG_ERROR, message);
  return PMS_DECODE_ERROR;
}

}  // namespace

// The inverse of pms_pdu_type_from_tag, except that tag 0xA7 comes back from there as
// PMS_PDU_TRAP.
uint8_t pms_pdu_tag(int32_t type, int32_t) { return static_cast<uint8_t>(0xA0 + type); }

int32_t pms_pdu_type_from_tag(int tag) {
  if (tag < 0xA0 || tag > 0xA8) return PMS_PDU_UNSET;
  // Both trap tags become one type. From then on the version read from the message, not the tag,
  // decides which trap layout is expected.
  if (tag == 0xA7) return PMS_PDU_TRAP;  // SNMPv2-Trap
  return tag - 0xA0;
}

int pms_asn_type_from_tag(int tag) {
  // Every tag is a byte: one look-up in a table built from kValueTags.
  static constexpr auto kTypeOfTag = [] {
    // The 16-bit entries hold every byte value and also the -1 for unknown tags. The table is
    // computed at compile time, so a listed code outside 0 to 255 would not compile.
    std::array<int16_t, 256> table{};
    table.fill(-1);
    for (int known : kValueTags) table[static_cast<size_t>(known)] = static_cast<int16_t>(known);
    return table;
  }();
  // The range check also covers a negative number passed on from a reader, which must not be used
  // as an index.
  return tag >= 0 && tag < 256 ? kTypeOfTag[static_cast<size_t>(tag)] : -1;
}

int32_t pms_snmp_version_check(int32_t version) {
  return version == PMS_SNMP_V1 || version == PMS_SNMP_V2C ? version : -1;
}

bool pms_error_status_check(int32_t status) { return status >= 0 && status <= kMaxErrorStatus; }

// Family ----------------------------------------------------------------------------------

CPmsTransStreamFamily::CPmsTransStreamFamily() { pms_get_codec_registry()->register_family(this); }

IPmsTranslator* CPmsTransStreamFamily::create_encoder(int* err) {
  // Allocation failure shows as a null pointer, and err is optional. The caller ends the encoder's
  // life with release(), which deletes it.
  IPmsTranslator* encoder = pmc_new<CPmsTransStreamEncoder>();
  if (err != nullptr) *err = encoder != nullptr ? 0 : -3;
  return encoder;
}

IPmsTranslator* CPmsTransStreamFamily::create_decoder(int* err) {
  IPmsTranslator* decoder = pmc_new<CPmsTransStreamDecoder>();
  if (err != nullptr) *err = decoder != nullptr ? 0 : -3;
  return decoder;
}

// Encoder ------------------------------------------------------------------------------------

void CPmsTransStreamEncoder::release() { delete this; }

// Writes one whole message into the buffer. On success the buffer's cursor stands on the first
// byte of the message, somewhere inside the buffer, because filling began at its end.
int CPmsTransStreamEncoder::translate_packet(IPmsSnmpPacket* packet) {
  if (packet == nullptr || m_buffer == nullptr) return -2;
  IPmsSnmpTarget* target = packet->get_target();
  IPmsPdu* pdu = packet->get_pdu();
  if (target == nullptr || pdu == nullptr) return -2;
  // Needed before anything is written: it picks the trap layout in translate_pdu and is itself
  // written by visit_community_target.
  m_version = target->get_version();
  m_bindingsDone = 0;
  // The target's largest message size is the size of the buffer, so a message that is too long
  // shows up as overflow of the writer.
  if (!m_buffer->allocate(target->get_max_message_size())) return -3;
  CPmsBerWriter writer(m_buffer);
  // The writer lives on this stack frame. Clearing the pointer before returning makes a later
  // direct call of a visit method answer -2 instead of using a dead object.
  m_writer = &writer;
  // The PDU comes last in the message and so is written first; accept() then puts the community
  // and the version in front of it.
  int rc = translate_pdu(pdu);
  if (rc == 0) rc = target->accept(this);
  if (rc == 0) {
    // Everything written so far is the content of the outer sequence, so its total is the length.
    writer.write_header(kTagSequence, writer.written());
    // The writer remembers an overflow, so one check after a series of writes is enough. The
    // cursor is moved only for a complete message.
    if (writer.overflow())
      rc = PMS_ENCODE_TOO_BIG;
    else
      m_buffer->set_cursor(writer.offset());
  }
  m_writer = nullptr;
  return rc;
}

int CPmsTransStreamEncoder::translate_pdu(IPmsPdu* pdu) {
  if (pdu == nullptr || m_writer == nullptr) return -2;
  // The message needs a binding sequence even when it has no members, so an empty list is
  // attached. This changes the caller's PDU, which keeps the list afterwards.
  if (pdu->get_varbind_list() == nullptr) {
    int rc = 0;
    IPmsVarBindList* list = pms_create_varbind_list(&rc);
    if (list == nullptr) return rc;
    pdu->set_varbind_list(list);
  }
  int rc = translate_varbind_list(pdu->get_varbind_list());
  if (rc != 0) return rc;
  const int32_t type = pdu->get_type();
  // The bindings are already in the buffer; the fields that precede them on the wire are now put
  // in front.
  if (type != PMS_PDU_TRAP)
    rc = translate_request_fields(pdu);
  else if (m_version == PMS_SNMP_V1)
    rc = translate_trap_fields(pdu);
  else
    rc = translate_v2_trap_fields(pdu);
  if (rc != 0) return rc;
  // The total serves as the PDU's length only because the PDU is the first thing this writer
  // receives.
  m_writer->write_header(pms_pdu_tag(type, m_version), m_writer->written());
  return m_writer->overflow() ? PMS_ENCODE_TOO_BIG : 0;
}

int CPmsTransStreamEncoder::translate_varbind_list(IPmsVarBindList* list) {
  if (list == nullptr || m_writer == nullptr) return -2;
  const size_t count = list->count();
  m_bindingsDone = 0;
  // Runs from the last binding to the first; testing before the decrement keeps the unsigned index
  // from wrapping when the list is empty.
  for (size_t i = count; i-- > 0;) {
    int rc = translate_varbind(list->get(i));
    if (rc != 0) return rc;
    // Counts from the end of the list: if binding 2 of 0 to 4 fails, this stays at 2, for bindings
    // 4 and 3.
    m_bindingsDone = count - i;
  }
  m_writer->write_header(kTagSequence, m_writer->written());
  return m_writer->overflow() ? PMS_ENCODE_TOO_BIG : 0;
}

int CPmsTransStreamEncoder::translate_varbind(IPmsVarBind* binding) {
  if (binding == nullptr || m_writer == nullptr) return -2;
  IPmsObjectId* name = binding->get_name();
  IPmsSnmpValue* value = binding->get_value();
  if (name == nullptr || value == nullptr) return -2;
  // Later bindings of the list are already in the buffer, so this binding's length is the
  // difference and not the total.
  const size_t before = m_writer->written();
  // The value is written before the name so that the name ends up in front of it.
  int rc = value->accept(this);
  if (rc != 0) return rc;
  rc = visit_object_id(name);
  if (rc != 0) return rc;
  m_writer->write_header(kTagSequence, m_writer->written() - before);
  return m_writer->overflow() ? PMS_ENCODE_TOO_BIG : 0;
}

void CPmsTransStreamEncoder::write_integer(int32_t value) {
  const size_t size = pms_ber_int_size(value);
  // Unsigned bits make the right shift well defined for negative numbers. The lowest byte is
  // written first and ends up last: 300 is 0x012C, written as 2C, then 01, then the header, and
  // read as 02 02 01 2C.
  auto bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < size; ++i, bits >>= 8) m_writer->write_byte(static_cast<uint8_t>(bits));
  m_writer->write_header(kTagInteger, size);
  // The two extra bytes are the tag and a length that fits one byte.
  m_lastSize = size + 2;
}

void CPmsTransStreamEncoder::write_unsigned(uint32_t value, uint8_t tag) {
  const size_t size = pms_ber_uint_size(value);
  uint32_t bits = value;
  // A value with its top bit set needs a fifth byte of zero in front, or it would read as
  // negative: 4294967295 becomes 00 FF FF FF FF.
  for (size_t i = 0; i < size; ++i, bits >>= 8) m_writer->write_byte(i < 4 ? static_cast<uint8_t>(bits) : 0);
  m_writer->write_header(tag, size);
  m_lastSize = size + 2;
}

int CPmsTransStreamEncoder::translate_request_fields(IPmsPdu* pdu) {
  if (pdu == nullptr || m_writer == nullptr) return -2;
  // On the wire the order is request id, error status, error index, so they are written the other
  // way round.
  write_integer(static_cast<int32_t>(pdu->get_error_index()));
  write_integer(pdu->get_error_status());
  write_integer(pdu->get_request_id());
  return m_writer->overflow() ? PMS_ENCODE_TOO_BIG : 0;
}

// Splits the trap identifier into the enterprise, generic and specific fields of version 1 and
// writes the fields backwards, from the timestamp to the enterprise.
int CPmsTransStreamEncoder::translate_trap_fields(IPmsPdu* pdu) {
  if (pdu == nullptr || m_writer == nullptr) return -2;
  IPmsSnmpValue* timestamp = pdu->get_timestamp();
  IPmsObjectId* trapOid = pdu->get_trap_oid();
  if (timestamp == nullptr || trapOid == nullptr) return -2;
  int rc = 0;
  // A copy, because the last two sub-identifiers are cut off below and the PDU's own trap
  // identifier must stay whole.
  IPmsObjectId* enterprise = trapOid->clone(&rc);
  if (enterprise == nullptr) return rc;
  const size_t size = enterprise->get_size();
  // The identifier must end in 0 and the trap number; anything else cannot be split into an
  // enterprise and a number.
  if (size < 2 || enterprise->get_element(size - 2, nullptr) != 0) {
    enterprise->release();
    return -2;
  }
  // Read before the erase removes it. For 1.3.6.1.4.0.7 the enterprise is 1.3.6.1.4, the generic
  // number 6 and the specific number 7.
  const uint32_t last = enterprise->get_element(size - 1, nullptr);
  enterprise->erase(size - 2, 2);
  int32_t generic = kEnterpriseSpecific;
  int32_t specific = static_cast<int32_t>(last);
  // Under this prefix the last number is one above the generic trap, so a last number of 4 gives
  // generic 3 and specific 0. The decoder adds the one back.
  if (enterprise->compare_text(kSnmpTraps, nullptr) == 0) {
    generic = static_cast<int32_t>(last - 1);
    specific = 0;
  }
  rc = timestamp->accept(this);
  if (rc == 0) {
    write_integer(specific);
    write_integer(generic);
    static constexpr uint8_t kAnyAddress[4] = {0, 0, 0, 0};
    m_writer->write_bytes(kAnyAddress, sizeof kAnyAddress);
    m_writer->write_header(kTagIpAddress, sizeof kAnyAddress);
    rc = visit_object_id(enterprise);
  }
  // The copy is released before rc is looked at, so a failed write does not leak it.
  enterprise->release();
  if (rc != 0) return rc;
  return m_writer->overflow() ? PMS_ENCODE_TOO_BIG : 0;
}

int CPmsTransStreamEncoder::translate_v2_trap_fields(IPmsPdu*) { return -5; }

int CPmsTransStreamEncoder::visit_community_target(IPmsCommunityTarget* target) {
  if (m_writer == nullptr) return -2;
  const char* community = target->get_community();
  // A missing community is sent as an empty string, because the field itself may not be absent.
  const size_t length = community != nullptr ? std::strlen(community) : 0;
  m_writer->write_bytes(community, length);
  m_writer->write_header(kTagOctetString, length);
  // Written after the community so that it stands before it, as the first field of the message.
  write_integer(m_version);
  return m_writer->overflow() ? PMS_ENCODE_TOO_BIG : 0;
}

int CPmsTransStreamEncoder::visit_usm_target(IPmsUsmTarget*) { return -5; }

int CPmsTransStreamEncoder::visit_object_id(IPmsObjectId* value) {
  if (value == nullptr || m_writer == nullptr) return -2;
  size_t count = 0;
  int rc = 0;
  const uint32_t* subids = value->get_subids(&count, &rc);
  if (subids == nullptr) return rc;
  // The first two sub-identifiers share one number on the wire, so a single one has no encoding.
  // An empty name is allowed and gets a length of zero.
  if (count == 1) {
    log_snmp(PMC_LOG_ERROR, "encode error:oid size is 1.");
    return -2;
  }
  size_t size = 0;
  if (count != 0) {
    for (size_t i = count; i-- > 2;) size += m_writer->write_subidentifier(subids[i]);
    size += m_writer->write_subidentifier(40u * subids[0] + subids[1]);
  }
  m_writer->write_header(kTagObjectId, size);
  m_lastSize = size + 2;
  return 0;
}

int CPmsTransStreamEncoder::visit_octet_string(IPmsSnmpValue* value) {
  if (m_writer == nullptr) return -2;
  size_t length = 0;
  int rc = 0;
  const uint8_t* data = value->get_data(&length, &rc);
  if (rc != 0) return rc;
  m_writer->write_bytes(data, length);
  // The tag comes from the value's own type code, which lets Opaque and the IP address share this
  // method with plain octet strings.
  m_writer->write_header(static_cast<uint8_t>(value->get_type()), length);
  m_lastSize = length + 2;
  return 0;
}

int CPmsTransStreamEncoder::visit_integer(IPmsSnmpValue* value) {
  if (m_writer == nullptr) return -2;
  write_integer(value->get_int32(nullptr));
  return 0;
}

int CPmsTransStreamEncoder::visit_null(IPmsSnmpValue*) {
  if (m_writer == nullptr) return -2;
  m_writer->write_header(kTagNull, 0);
  m_lastSize = 2;
  return 0;
}

int CPmsTransStreamEncoder::visit_counter32(IPmsSnmpValue* value) { return visit_gauge32(value); }

int CPmsTransStreamEncoder::visit_gauge32(IPmsSnmpValue* value) {
  if (m_writer == nullptr) return -2;
  // Counter32 and TimeTicks arrive here too; their encodings differ from Gauge32 only in this tag.
  write_unsigned(value->get_uint32(nullptr), static_cast<uint8_t>(value->get_type()));
  return 0;
}

int CPmsTransStreamEncoder::visit_time_ticks(IPmsSnmpValue* value) { return visit_gauge32(value); }

int CPmsTransStreamEncoder::visit_counter64(IPmsSnmpValue* value) {
  if (m_writer == nullptr) return -2;
  const uint32_t high = value->get_high32(nullptr);
  const uint32_t low = value->get_low32(nullptr);
  const size_t size = pms_ber_counter64_size(high, low);
  uint64_t bits = (static_cast<uint64_t>(high) << 32) | low;
  // The size can reach 9, when a set top bit calls for a zero byte in front. After eight bytes the
  // bits are forced to zero, which supplies that ninth byte.
  for (size_t i = 0; i < size; ++i, bits = i < 8 ? bits >> 8 : 0) m_writer->write_byte(static_cast<uint8_t>(bits));
  m_writer->write_header(kTagCounter64, size);
  m_lastSize = size + 2;
  return 0;
}

int CPmsTransStreamEncoder::visit_ip_address(IPmsSnmpValue* value) { return visit_octet_string(value); }

int CPmsTransStreamEncoder::visit_ipv6_address(IPmsSnmpValue* value) { return visit_octet_string(value); }

int CPmsTransStreamEncoder::visit_udp_address(IPmsSnmpValue*) { return -5; }

int CPmsTransStreamEncoder::visit_ipx_address(IPmsSnmpValue*) { return -5; }

int CPmsTransStreamEncoder::visit_exception(IPmsSnmpValue* value) {
  if (m_writer == nullptr) return -2;
  // The tag alone carries the meaning of an exception, so its length is zero.
  m_writer->write_header(static_cast<uint8_t>(value->get_type()), 0);
  m_lastSize = 2;
  return 0;
}

// Decoder ------------------------------------------------------------------------------------

void CPmsTransStreamDecoder::release() { delete this; }

// Fills the packet from the received bytes. A failure can leave it partly filled, since targets,
// PDUs and fields are stored as they are read.
int CPmsTransStreamDecoder::translate_packet(IPmsSnmpPacket* packet) {
  if (packet == nullptr || m_buffer == nullptr) return -2;
  CPmsBerReader reader(m_buffer->get_cursor(), m_buffer->get_length());
  m_reader = &reader;
  int rc = 0;
  // A block that runs once: each break leads to the single place that clears m_reader before the
  // local reader goes out of scope.
  do {
    size_t length = 0;
    rc = reader.read_header(kTagSequence, &length, false);
    if (rc != 0) break;
    const size_t available = m_buffer->get_length();
    const size_t header = reader.consumed();
    // Subtracting the header from the available bytes avoids a sum that a huge received length
    // could make wrap. With 100 bytes available, a header of 2 and a length of 120, 120 exceeds 98
    // and the packet is refused.
    if (length > available - header) {
      rc = decode_error("decode error: lack of received packet. can't go on decoding any more.");
      break;
    }
    // Trailing bytes have to be cut here, because translate_pdu and translate_varbind_list demand
    // that their lengths match the remaining bytes exactly.
    if (header + length < available) {
      log_snmp(PMC_LOG_INFO, "received packet is redundancy. be cut down.");
      reader.limit(header + length);
    }
    if (packet->get_target() == nullptr) {
      // A target kind must have been chosen beforehand when the packet brings no target of its
      // own; -1 means that none was.
      if (m_targetKind == -1) {
        log_snmp(PMC_LOG_ERROR, "decode error: unknown translate type.");
        rc = -2;
        break;
      }
      IPmsSnmpTarget* target = pms_create_target(m_targetKind, &rc);
      if (target == nullptr) break;
      packet->set_target(target);
    }
    if (packet->get_pdu() == nullptr) {
      IPmsPdu* pdu = pms_create_pdu(&rc);
      if (pdu == nullptr) break;
      packet->set_pdu(pdu);
    }
    // Version and community come before the PDU on the wire, and reading them sets m_version,
    // which translate_pdu needs for traps.
    rc = packet->get_target()->accept(this);
    if (rc != 0) break;
    rc = translate_pdu(packet->get_pdu());
  } while (false);
  m_reader = nullptr;
  return rc;
}

int CPmsTransStreamDecoder::visit_community_target(IPmsCommunityTarget* target) {
  if (m_reader == nullptr) return -2;
  int32_t version = 0;
  int rc = read_integer(&version);
  if (rc != 0) return rc;
  m_version = pms_snmp_version_check(version);
  if (m_version == -1) return decode_error("decode error: unsupported snmp version.");
  target->set_version(m_version);
  size_t length = 0;
  rc = m_reader->read_header(kTagOctetString, &length);
  if (rc != 0) return rc;
  const uint8_t* bytes = m_reader->read_bytes(length);
  if (bytes == nullptr) return PMS_DECODE_ERROR;
  // The community becomes a text: it ends at its first NUL, if it has one.
  const char* current = target->get_community();
  // An unchanged community is left alone, which spares a copy when a packet object is used again.
  // The received bytes have no terminator, so the lengths are compared before the contents.
  if (current != nullptr && std::strlen(current) == length && std::memcmp(current, bytes, length) == 0) return 0;
  char local[256];
  // One byte is needed for the terminator, so up to 255 bytes fit on the stack and 256 already
  // take a block.
  char* text = length < sizeof local ? local : static_cast<char*>(pmc_alloc(length + 1));
  if (text == nullptr) return -3;
  std::memcpy(text, bytes, length);
  text[length] = '\0';
  // The text is gone once this method returns, so the target has to keep a copy of its own.
  rc = target->set_community(text);
  if (text != local) pmc_free(text);
  return rc;
}

int CPmsTransStreamDecoder::visit_usm_target(IPmsUsmTarget*) { return -5; }

// If the number itself cannot be read, the target variable is still written, so callers must look
// at the result code first.
int CPmsTransStreamDecoder::read_integer(int32_t* value) {
  size_t length = 0;
  int rc = m_reader->read_header(kTagInteger, &length);
  if (rc != 0) return rc;
  uint32_t bits = 0;
  rc = m_reader->read_int(length, false, &bits);
  *value = static_cast<int32_t>(bits);
  return rc;
}

int CPmsTransStreamDecoder::translate_pdu(IPmsPdu* pdu) {
  if (pdu == nullptr || m_reader == nullptr) return -2;
  const int tag = m_reader->read_byte();
  // A negative result is the reader's error code, not a tag, and is passed on as it is.
  if (tag < 0) return tag;
  const int32_t type = pms_pdu_type_from_tag(tag);
  pdu->set_type(type);
  if (type == PMS_PDU_UNSET) return decode_error("decode error: unknown pdu type.");
  size_t length = 0;
  int rc = m_reader->read_length(&length);
  if (rc != 0) return rc;
  // The PDU must fill the rest of the message exactly; this relies on translate_packet having cut
  // off trailing bytes.
  if (length != m_reader->remaining()) return decode_error("decode error: pdu length is wrong.");
  if (type != PMS_PDU_TRAP)
    rc = translate_request_fields(pdu);
  else if (m_version == PMS_SNMP_V1)
    rc = translate_trap_fields(pdu);
  else
    rc = translate_v2_trap_fields(pdu);
  // In header-only mode the bindings are not read, and whatever list the PDU already had stays as
  // it was.
  if (rc != 0 || m_headerOnly) return rc;
  if (pdu->get_varbind_list() == nullptr) {
    IPmsVarBindList* list = pms_create_varbind_list(&rc);
    if (list == nullptr) return rc;
    pdu->set_varbind_list(list);
  }
  IPmsVarBindList* list = pdu->get_varbind_list();
  rc = translate_varbind_list(list);
  if (rc != 0) return rc;
  // Traps carry no error fields, so their bindings get status 0, as do those of a response without
  // an error.
  if (type != PMS_PDU_TRAP && pdu->get_error_status() != 0)
    list->set_statuses_from_error(pdu->get_error_status(), pdu->get_error_index());
  else
    list->set_statuses(0);
  return 0;
}

int CPmsTransStreamDecoder::translate_request_fields(IPmsPdu* pdu) {
  if (pdu == nullptr || m_reader == nullptr) return -2;
  int32_t value = 0;
  int rc = read_integer(&value);
  if (rc != 0) return rc;
  pdu->set_request_id(value);
  rc = read_integer(&value);
  if (rc != 0) return rc;
  // Checked before it is stored, so the PDU does not receive a status outside 0 to 18; the request
  // id has already been replaced by then.
  if (!pms_error_status_check(value)) return decode_error("decode error: error_status's value is wrong.");
  pdu->set_error_status(value);
  rc = read_integer(&value);
  if (rc != 0) return rc;
  pdu->set_error_index(value);
  return 0;
}

int CPmsTransStreamDecoder::translate_trap_fields(IPmsPdu* pdu) {
  if (pdu == nullptr || m_reader == nullptr) return -2;
  int rc = 0;
  if (pdu->get_trap_oid() == nullptr) {
    IPmsObjectId* oid = pms_create_oid(&rc);
    if (oid == nullptr) return rc;
    pdu->set_trap_oid(oid);
  }
  IPmsObjectId* trapOid = pdu->get_trap_oid();
  // The enterprise is read straight into the trap identifier, which is then extended or replaced
  // according to the generic number.
  rc = visit_object_id(trapOid);
  if (rc != 0) return rc;
  // agent-addr: read and dropped.
  size_t length = 0;
  rc = m_reader->read_header(kTagIpAddress, &length);
  if (rc != 0) return rc;
  if (length != 4 || m_reader->read_bytes(length) == nullptr) return PMS_DECODE_ERROR;
  int32_t generic = 0;
  int32_t specific = 0;
  if ((rc = read_integer(&generic)) != 0 || (rc = read_integer(&specific)) != 0) return rc;
  if (generic == kEnterpriseSpecific) {
    // Undoes the encoder's split: enterprise 1.3.6.1.4 with specific number 7 becomes
    // 1.3.6.1.4.0.7.
    if ((rc = trapOid->append(0)) != 0 || (rc = trapOid->append(static_cast<uint32_t>(specific))) != 0) return rc;
  } else if (generic >= 0 && generic < kEnterpriseSpecific) {
    // For a standard trap the received enterprise is overwritten. Generic 3 gives
    // 1.3.6.1.6.3.1.1.5.0.4.
    rc = trapOid->set_subids(kSnmpTrapsIds, sizeof kSnmpTrapsIds / sizeof kSnmpTrapsIds[0]);
    if (rc == 0) rc = trapOid->append(static_cast<uint32_t>(generic) + 1);
    if (rc != 0) return rc;
  } else {
    return decode_error("decode error: generic trap No. > 6. ");
  }
  if (pdu->get_timestamp() == nullptr) {
    IPmsSnmpValue* timestamp = pms_create_value(PMS_TYPE_TIME_TICKS, &rc);
    if (timestamp == nullptr) return rc;
    pdu->set_timestamp(timestamp);
  }
  return visit_time_ticks(pdu->get_timestamp());
}

int CPmsTransStreamDecoder::translate_v2_trap_fields(IPmsPdu*) { return -5; }

int CPmsTransStreamDecoder::translate_varbind_list(IPmsVarBindList* list) {
  if (list == nullptr || m_reader == nullptr) return -2;
  size_t length = 0;
  int rc = m_reader->read_header(kTagSequence, &length, false);
  if (rc != 0) return rc;
  if (length != m_reader->remaining()) return decode_error("decode error: length of var bind list is wrong.");
  size_t index = 0;
  for (; m_reader->remaining() != 0; ++index) {
    // Bindings already in the list are filled again in order, and new ones are added only when the
    // message carries more than the list holds.
    if (index >= list->count()) {
      IPmsVarBind* binding = pms_create_varbind(&rc);
      if (binding == nullptr) return rc;
      rc = list->append(binding);
      if (rc != 0) {
        // Until append succeeds the binding still belongs to this method, which therefore has to
        // release it.
        binding->release();
        return rc;
      }
    }
    IPmsVarBind* binding = list->get(index);
    if (binding == nullptr) return -2;
    rc = translate_varbind(binding);
    if (rc != 0) return rc;
  }
  // Bindings of the request that the answer did not carry.
  while (list->count() > index) list->remove(list->count() - 1, nullptr);
  return 0;
}

int CPmsTransStreamDecoder::translate_varbind(IPmsVarBind* binding) {
  if (binding == nullptr || m_reader == nullptr) return -2;
  size_t length = 0;
  int rc = m_reader->read_header(kTagSequence, &length);
  if (rc != 0) return rc;
  // Taken after the header, so that the check at the end measures name and value only, which is
  // what the length covers.
  const size_t start = m_reader->consumed();
  if (binding->get_name() == nullptr) {
    IPmsObjectId* name = pms_create_oid(&rc);
    if (name == nullptr) return rc;
    binding->set_name(name);
  }
  rc = visit_object_id(binding->get_name());
  if (rc != 0) return rc;
  // The tag is only looked at, not consumed, because the value's visit method reads the whole
  // header itself.
  const int type = pms_asn_type_from_tag(m_reader->peek_byte());
  if (type == -1) return decode_error("decode error: unknown asn type.");
  IPmsSnmpValue* value = binding->get_value();
  // A value of the same type is filled again; any other is replaced, since the visit method
  // expects the tag of the value's own type.
  if (value == nullptr || value->get_type() != type) {
    value = pms_create_value(type, &rc);
    if (value == nullptr) return rc;
    binding->set_value(value);
  }
  rc = value->accept(this);
  if (rc != 0) return rc;
  if (m_reader->consumed() - start != length) return decode_error("decode error: length of var bind is wrong.");
  return 0;
}

int CPmsTransStreamDecoder::visit_object_id(IPmsObjectId* value) {
  if (value == nullptr || m_reader == nullptr) return -2;
  size_t length = 0;
  int rc = m_reader->read_header(kTagObjectId, &length);
  if (rc != 0) return rc;
  // Done before the contents are checked, so a malformed name leaves the object empty and not with
  // its old identifier.
  value->clear();
  if (length == 0) return 0;
  const uint8_t* bytes = m_reader->read_bytes(length);
  if (bytes == nullptr) return PMS_DECODE_ERROR;
  // A name has at most one sub-identifier per content byte, plus one for the
  // first byte that carries two.
  uint32_t local[kLocalSubids];
  // Up to 127 content bytes need at most 128 sub-identifiers and stay on the stack.
  uint32_t* subids =
      length + 1 <= kLocalSubids ? local : static_cast<uint32_t*>(pmc_alloc((length + 1) * sizeof(uint32_t)));
  if (subids == nullptr) return -3;
  size_t count = 0;
  for (size_t i = 0; i < length;) {
    uint8_t byte = bytes[i++];
    uint64_t subid = byte;
    if (byte >= 0x80) {
      // A sub-identifier of several base-128 groups; none is wider than 32 bits.
      subid &= 0x7F;
      do {
        // Fails when the bytes end in the middle of a number, or when seven more bits would push
        // it past 32. The break leaves only the inner loop, so rc is tested again below it.
        if (i == length || subid > (0xFFFFFFFFu >> 7)) {
          rc = decode_error("decode error. oid format is wrong.");
          break;
        }
        byte = bytes[i++];
        // Each byte adds seven bits: 81 48 gives 1 * 128 + 72 = 200.
        subid = (subid << 7) | (byte & 0x7F);
      } while (byte >= 0x80);
      if (rc != 0) break;
    }
    if (count == 0) {
      // The first sub-identifier carries the first two: 40 * s0 + s1.
      auto rest = static_cast<uint32_t>(subid);
      uint32_t forties = 0;
      // Stops at 2 because only the numbers 0 and 1 limit the one after them to 39. So 43 becomes
      // 1.3, while 1079 becomes 2.999.
      while (rest >= 40 && forties < 2) {
        rest -= 40;
        ++forties;
      }
      subids[count++] = forties;
      subids[count++] = rest;
    } else {
      subids[count++] = static_cast<uint32_t>(subid);
    }
  }
  if (rc == 0) rc = value->set_subids(subids, count);
  if (subids != local) pmc_free(subids);
  return rc;
}

int CPmsTransStreamDecoder::visit_octet_string(IPmsSnmpValue* value) {
  if (m_reader == nullptr) return -2;
  size_t length = 0;
  // The expected tag is the value's own type code, so this method also reads Opaque and the
  // addresses passed on to it.
  int rc = m_reader->read_header(static_cast<uint8_t>(value->get_type()), &length);
  if (rc != 0) return rc;
  const uint8_t* bytes = m_reader->read_bytes(length);
  if (bytes == nullptr) return PMS_DECODE_ERROR;
  rc = value->set_bytes(bytes, length);
  // An address of the wrong size is a malformed message, not a bad argument.
  return rc == -2 ? PMS_DECODE_ERROR : rc;
}

int CPmsTransStreamDecoder::visit_integer(IPmsSnmpValue* value) {
  if (m_reader == nullptr) return -2;
  int32_t number = 0;
  int rc = read_integer(&number);
  if (rc != 0) return rc;
  return value->set_int32(number);
}

int CPmsTransStreamDecoder::visit_null(IPmsSnmpValue* value) {
  if (m_reader == nullptr) return -2;
  size_t length = 0;
  int rc = m_reader->read_header(static_cast<uint8_t>(value->get_type()), &length);
  if (rc != 0) return rc;
  // The header has been read by now, and a Null or exception with contents is malformed.
  return length == 0 ? 0 : PMS_DECODE_ERROR;
}

int CPmsTransStreamDecoder::visit_counter32(IPmsSnmpValue* value) { return visit_gauge32(value); }

int CPmsTransStreamDecoder::visit_gauge32(IPmsSnmpValue* value) {
  if (m_reader == nullptr) return -2;
  size_t length = 0;
  int rc = m_reader->read_header(static_cast<uint8_t>(value->get_type()), &length);
  if (rc != 0) return rc;
  uint32_t number = 0;
  rc = m_reader->read_int(length, true, &number);
  if (rc != 0) return rc;
  // Counter32, Gauge32 and TimeTicks share this path, told apart only by the tag checked above.
  return value->set_uint32(number);
}

int CPmsTransStreamDecoder::visit_time_ticks(IPmsSnmpValue* value) { return visit_gauge32(value); }

int CPmsTransStreamDecoder::visit_counter64(IPmsSnmpValue* value) {
  if (m_reader == nullptr) return -2;
  size_t length = 0;
  int rc = m_reader->read_header(kTagCounter64, &length, false);
  if (rc != 0) return rc;
  const uint8_t* bytes = m_reader->read_bytes(length);
  if (bytes == nullptr) return decode_error("decode error: counter64 format is wrong.");
  // At most 64 bits of value: 8 bytes, or 9 beginning with 0x00.
  if (length > 9 || (length == 9 && bytes[0] != 0)) return decode_error("decode error: counter64 format is wrong.");
  uint32_t high = 0;
  uint32_t low = 0;
  // The last four bytes form the low half and those before them the high half: 01 00 00 00 00
  // gives high 1 and low 0, or 4294967296. With nine bytes the leading zero is shifted out of the
  // high half.
  const size_t highBytes = length > 4 ? length - 4 : 0;
  for (size_t i = 0; i < highBytes; ++i) high = (high << 8) | bytes[i];
  for (size_t i = highBytes; i < length; ++i) low = (low << 8) | bytes[i];
  value->set_high32(high);
  return value->set_low32(low);
}

int CPmsTransStreamDecoder::visit_ip_address(IPmsSnmpValue* value) { return visit_octet_string(value); }

int CPmsTransStreamDecoder::visit_ipv6_address(IPmsSnmpValue* value) { return visit_octet_string(value); }

int CPmsTransStreamDecoder::visit_udp_address(IPmsSnmpValue*) { return -5; }

int CPmsTransStreamDecoder::visit_ipx_address(IPmsSnmpValue*) { return -5; }

// An exception has the same shape as Null, a tag with a length of zero, and visit_null takes the
// tag from the value.
int CPmsTransStreamDecoder::visit_exception(IPmsSnmpValue* value) { return visit_null(value); }
