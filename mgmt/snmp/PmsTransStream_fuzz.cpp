// A received datagram is outside input: the decoder must turn any bytes into
// a result code without crashing, and what it accepts must encode again into
// a message that decodes to the same PDU.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "mgmt/common/PmcByteBuffer.h"
#include "mgmt/snmp/PmsCodecRegistry.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {

struct Releaser {
  template <class T>
  void operator()(T* object) const {
    if (object != nullptr) object->release();
  }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

int DecodeInto(const std::vector<uint8_t>& bytes, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  std::vector<uint8_t> copy(bytes);  // exactly the datagram: reads past it are caught
  CPmcByteBuffer buffer;
  buffer.attach(copy.data(), copy.size(), CPmcByteBuffer::kModeBorrowed);
  return pms_get_codec_registry()->decode(&buffer, pdu, target, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> datagram(data, data + size);
  CPmsCodecRegistry* registry = pms_get_codec_registry();

  // The header peek a session makes first.
  {
    std::vector<uint8_t> copy(datagram);
    CPmcByteBuffer buffer;
    buffer.attach(copy.data(), copy.size(), CPmcByteBuffer::kModeBorrowed);
    int32_t status = 0;
    int32_t id = 0;
    registry->peek_response(&buffer, &status, &id, 0);
  }

  // Into a request PDU of two bindings, as a session decodes an answer.
  {
    Ptr<IPmsPdu> request(pms_create_pdu(nullptr));
    request->set_type(PMS_PDU_GET);
    request->add_varbind(pms_create_oid_from_text("1.3.6.1.2.1.1.1.0", nullptr), nullptr);
    request->add_varbind(pms_create_oid_from_text("1.3.6.1.2.1.1.3.0", nullptr),
                         pms_create_value(PMS_TYPE_TIME_TICKS, nullptr));
    Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
    target->set_community("public");
    DecodeInto(datagram, request.get(), target.get());
  }

  // Into fresh objects; what decodes must survive a round trip.
  Ptr<IPmsPdu> pdu(pms_create_pdu(nullptr));
  Ptr<IPmsCommunityTarget> target(pms_create_community_target(nullptr));
  if (DecodeInto(datagram, pdu.get(), target.get()) != 0) return 0;
  target->set_max_message_size(2 * size + 64);
  CPmcByteBuffer encoded;
  const int rc = registry->encode(pdu.get(), target.get(), &encoded, nullptr);
  if (pdu->get_type() == PMS_PDU_TRAP) return 0;  // a trap's identity may map onto other fields
  if (rc != 0) std::abort();
  std::vector<uint8_t> again(encoded.get_cursor(), encoded.get_cursor() + encoded.get_length());
  Ptr<IPmsPdu> second(pms_create_pdu(nullptr));
  Ptr<IPmsCommunityTarget> secondTarget(pms_create_community_target(nullptr));
  if (DecodeInto(again, second.get(), secondTarget.get()) != 0) std::abort();
  if (!second->equals(pdu.get()) || !secondTarget->equals(target.get())) std::abort();
  return 0;
}
