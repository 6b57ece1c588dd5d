// The SNMP codec against net-snmp's: encoding and decoding one GET response
// of 20 bindings, as a printer answers a status query. net-snmp is used
// without init_snmp and leaves the machine's SNMP files alone.

#include <benchmark/benchmark.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/snmp/PmsCodecRegistry.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {

// Times two SNMP codecs on the same 20-binding SNMPv2c response. One table of names, types and
// texts feeds a PDU builder for each library, so both encoders work on equal content. The decode
// benchmarks parse bytes from this project's encoder, so both parsers read one identical message.
// Messages and reusable objects are built before the timed loops, while objects that a decoder
// needs fresh are created and freed inside them.
constexpr int kBindings = 20;
// Set on both sides so that the messages match; as a BER integer it takes three content bytes,
// since the top byte 0x2A leaves the sign bit clear.
constexpr int32_t kRequestId = 0x2A3B4C;

struct Releaser {
  template <class T>
  void operator()(T* object) const {
    if (object != nullptr) object->release();
  }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

// One binding of the answer: a printer-MIB style name and a typed value.
struct Binding {
  std::string name;
  int type;
  // Value in text form; the type decides how it is parsed, so the two must agree.
  std::string text;
};

// The type follows i % 5 and the row i % 4 + 1. As 4 and 5 share no factor, the 20 pairs all
// differ and no name repeats. For i = 7 that gives a Counter32 in row 4 with the value 123456 * 8
// = 987648.
std::vector<Binding> Answer() {
  std::vector<Binding> bindings;
  for (int i = 0; i < kBindings; ++i) {
    const std::string row = std::to_string(i % 4 + 1);
    switch (i % 5) {
      case 0:
        bindings.push_back(
            {"1.3.6.1.2.1.43.11.1.1.6.1." + row, PMS_TYPE_OCTET_STRING, "Black Toner Cartridge S-" + row});
        break;
      case 1:
        bindings.push_back({"1.3.6.1.2.1.43.11.1.1.9.1." + row, PMS_TYPE_INTEGER, std::to_string(1000 * i + 37)});
        break;
      case 2:
        bindings.push_back({"1.3.6.1.2.1.43.10.2.1.4.1." + row, PMS_TYPE_COUNTER32, std::to_string(123456u * (i + 1))});
        break;
      case 3:
        bindings.push_back({"1.3.6.1.2.1.1.3." + row, PMS_TYPE_TIME_TICKS, std::to_string(8640000u + i)});
        break;
      default:
        bindings.push_back({"1.3.6.1.2.1.25.3.2.1.2." + row, PMS_TYPE_OBJECT_ID, "1.3.6.1.2.1.25.3.1.5"});
    }
  }
  return bindings;
}

Ptr<IPmsPdu> OurResponse() {
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  pdu->set_type(PMS_PDU_RESPONSE);
  pdu->set_request_id(kRequestId);
  for (const Binding& b : Answer())
    pdu->add_varbind(pms_create_oid_from_text(b.name.c_str(), nullptr),
                     pms_create_value_from_text(b.text.c_str(), b.type, nullptr));
  return pdu;
}

Ptr<IPmsCommunityTarget> OurTarget() {
  Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
  target->set_version(PMS_SNMP_V2C);
  target->set_community("public");
  // The same figure as the packet size that the net-snmp encoding benchmark starts with.
  target->set_max_message_size(1400);
  return target;
}

// Aborts when encoding fails, because there is no benchmark state here to report to and decoding
// an empty message would measure nothing.
std::vector<uint8_t> OurMessage() {
  auto pdu = OurResponse();
  auto target = OurTarget();
  CPmcByteBuffer buffer;
  if (pms_get_codec_registry()->encode(pdu.get(), target.get(), &buffer, nullptr) != 0) std::abort();
  // Copied out because the buffer is local and ends with this function.
  return std::vector<uint8_t>(buffer.get_cursor(), buffer.get_cursor() + buffer.get_length());
}

// These are process-wide library settings. Each net-snmp benchmark sets them itself, before its
// session is initialised, so either can be run alone.
void QuietNetSnmp() {
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
}

// Builds the net-snmp twin of OurResponse by parsing each text with this project's types and
// handing over the plain numbers. The caller must free the result with snmp_free_pdu.
netsnmp_pdu* NetSnmpResponse() {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  pdu->version = SNMP_VERSION_2c;
  pdu->reqid = kRequestId;
  // Must come from malloc, since snmp_free_pdu frees it. The seven bytes are six letters and the
  // terminator, which community_len leaves out.
  pdu->community = static_cast<u_char*>(std::malloc(7));
  std::memcpy(pdu->community, "public", 7);
  pdu->community_len = 6;
  for (const Binding& b : Answer()) {
    oid name[MAX_OID_LEN];
    size_t nameLength = MAX_OID_LEN;
    Ptr<IPmsObjectId> parsed(pms_create_oid_from_text(b.name.c_str(), nullptr));
    nameLength = parsed->get_size();
    // Copied element by element, so the two libraries need not store elements at the same width.
    for (size_t i = 0; i < nameLength; ++i) name[i] = parsed->get_element(i, nullptr);
    Ptr<IPmsSnmpValue> value(pms_create_value_from_text(b.text.c_str(), b.type, nullptr));
    switch (b.type) {
      case PMS_TYPE_INTEGER: {
        long number = value->get_int32(nullptr);
        snmp_pdu_add_variable(pdu, name, nameLength, ASN_INTEGER, &number, sizeof number);
        break;
      }
      case PMS_TYPE_OBJECT_ID: {
        oid target[MAX_OID_LEN];
        const size_t count = value->get_size();
        for (size_t i = 0; i < count; ++i) target[i] = value->get_element(i, nullptr);
        // The length is in bytes, not elements: the ten-element value from Answer is passed as 10
        // * sizeof(oid).
        snmp_pdu_add_variable(pdu, name, nameLength, ASN_OBJECT_ID, target, count * sizeof(oid));
        break;
      }
      case PMS_TYPE_OCTET_STRING:
        snmp_pdu_add_variable(pdu, name, nameLength, ASN_OCTET_STR, b.text.data(), b.text.size());
        break;
      default: {
        u_long number = value->get_uint32(nullptr);
        // Counter32 and TimeTicks come here. Their type constant is passed on as the ASN.1 tag, so
        // it must equal the tag net-snmp uses; a new type in Answer needs the same match or a case
        // of its own.
        snmp_pdu_add_variable(pdu, name, nameLength, static_cast<u_char>(b.type), &number, sizeof number);
      }
    }
  }
  return pdu;
}

void BM_Encode_Ours(benchmark::State& state) {
  auto pdu = OurResponse();
  auto target = OurTarget();
  CPmsCodecRegistry* registry = pms_get_codec_registry();
  CPmcByteBuffer buffer;
  for (auto _ : state) {
    if (registry->encode(pdu.get(), target.get(), &buffer, nullptr) != 0) state.SkipWithError("encode failed");
    benchmark::DoNotOptimize(buffer.get_cursor());
  }
  state.counters["bytes"] = static_cast<double>(buffer.get_length());
}
BENCHMARK(BM_Encode_Ours);

void BM_Encode_NetSnmp(benchmark::State& state) {
  QuietNetSnmp();
  netsnmp_pdu* pdu = NetSnmpResponse();
  netsnmp_session session;
  snmp_sess_init(&session);
  size_t length = 1400;
  // Allocated with malloc because snmp_build gets the pointer's address and may reallocate the
  // packet; the free after the loop therefore uses the current pointer.
  auto* packet = static_cast<u_char*>(std::malloc(length));
  size_t offset = 0;
  for (auto _ : state) {
    // The offset is both input and output. Without the reset, a build could continue after the
    // previous message, and the packet and the reported byte count would grow.
    offset = 0;
    if (snmp_build(&packet, &length, &offset, &session, pdu) != 0) state.SkipWithError("snmp_build failed");
    benchmark::DoNotOptimize(packet);
  }
  state.counters["bytes"] = static_cast<double>(offset);
  std::free(packet);
  snmp_free_pdu(pdu);
}
BENCHMARK(BM_Encode_NetSnmp);

// Decoding into new objects each time, as net-snmp parses into a new PDU.
void BM_Decode_Ours(benchmark::State& state) {
  std::vector<uint8_t> message = OurMessage();
  CPmsCodecRegistry* registry = pms_get_codec_registry();
  CPmcByteBuffer buffer;
  // The vector goes on owning the bytes; it is declared before the buffer and so outlives it. The
  // buffer is attached just once, so decode must leave it readable from the start for the next
  // pass.
  buffer.attach(message.data(), message.size(), CPmcByteBuffer::kModeBorrowed);
  for (auto _ : state) {
    IPmsPdu* pdu = pms_create_pdu(nullptr);
    IPmsSnmpTarget* target = pms_create_target(PMS_TARGET_COMMUNITY, nullptr);
    if (registry->decode(&buffer, pdu, target, PMS_TARGET_COMMUNITY) != 0) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pdu->get_varbind_list());
    // Released inside the timed loop, so the cost of freeing counts here as it does for net-snmp.
    pdu->release();
    target->release();
  }
}
BENCHMARK(BM_Decode_Ours);

// Decoding into the PDU that carried the request, as the session does: the
// binding objects are reused.
void BM_Decode_Ours_IntoRequest(benchmark::State& state) {
  std::vector<uint8_t> message = OurMessage();
  CPmsCodecRegistry* registry = pms_get_codec_registry();
  CPmcByteBuffer buffer;
  buffer.attach(message.data(), message.size(), CPmcByteBuffer::kModeBorrowed);
  // Starts with the same 20 bindings, in the same order and of the same types as the message, so
  // even the first decode meets a filled PDU.
  auto pdu = OurResponse();
  auto target = OurTarget();
  for (auto _ : state) {
    if (registry->decode(&buffer, pdu.get(), target.get(), PMS_TARGET_COMMUNITY) != 0)
      state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pdu->get_varbind_list());
  }
}
BENCHMARK(BM_Decode_Ours_IntoRequest);

// The session keeps its default version, so snmp_parse takes the version from the message.
// Creating and freeing the PDU is part of the measured time.
void BM_Decode_NetSnmp(benchmark::State& state) {
  QuietNetSnmp();
  std::vector<uint8_t> message = OurMessage();
  netsnmp_session session;
  snmp_sess_init(&session);
  for (auto _ : state) {
    // Command 0 is a placeholder that parsing replaces with the message's PDU type.
    netsnmp_pdu* pdu = snmp_pdu_create(0);
    if (snmp_parse(nullptr, &session, pdu, message.data(), message.size()) != 0)
      state.SkipWithError("snmp_parse failed");
    benchmark::DoNotOptimize(pdu->variables);
    snmp_free_pdu(pdu);
  }
}
BENCHMARK(BM_Decode_NetSnmp);

}  // namespace
