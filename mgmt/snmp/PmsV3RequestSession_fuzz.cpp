// An SNMPv3 answer is outside input: whatever PDU the engine parsed from a
// device's bytes, turning it into the library's PDU and USM target must give
// a result code without crashing, and bindings read must hold a name and a
// value.

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/testing/PmsTestSupport.h"
#include "mgmt/snmp/PmsV3RequestSession.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

using pmstest::Ptr;

constexpr int kLevels[] = {SNMP_SEC_LEVEL_NOAUTH, SNMP_SEC_LEVEL_AUTHNOPRIV, SNMP_SEC_LEVEL_AUTHPRIV, 7};

u_char* Copy(const uint8_t* data, size_t size) {
  auto* copy = static_cast<u_char*>(std::malloc(size ? size : 1));
  if (copy != nullptr && size) std::memcpy(copy, data, size);
  return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Head: level, then the lengths of the user name, context and engine id
  // that follow; the rest is the PDU as the engine parses it.
  if (size < 4) return 0;
  const int level = kLevels[data[0] % std::size(kLevels)];
  size_t lengths[3] = {data[1] % 40u, data[2] % 40u, data[3] % 40u};
  size_t at = 4;
  for (size_t length : lengths) at += length;
  if (at > size) return 0;

  netsnmp_pdu* answer = snmp_pdu_create(SNMP_MSG_RESPONSE);
  if (answer == nullptr) return 0;
  answer->version = SNMP_VERSION_3;
  answer->securityModel = SNMP_SEC_MODEL_USM;
  answer->securityLevel = level;
  at = 4;
  answer->securityName = reinterpret_cast<char*>(Copy(data + at, lengths[0]));
  answer->securityNameLen = lengths[0];
  at += lengths[0];
  answer->contextName = reinterpret_cast<char*>(Copy(data + at, lengths[1]));
  answer->contextNameLen = lengths[1];
  at += lengths[1];
  answer->securityEngineID = Copy(data + at, lengths[2]);
  answer->securityEngineIDLen = lengths[2];
  at += lengths[2];
  std::vector<u_char> body(data + at, data + size);
  size_t length = body.size();
  if (body.empty() || snmp_pdu_parse(answer, body.data(), &length) != 0) {
    snmp_free_pdu(answer);
    return 0;
  }

  int err = 0;
  Ptr<IPmsPdu> pdu(pms_create_pdu(&err));
  Ptr<IPmsUsmTarget> target(pms_create_usm_target(&err));
  if (!pdu || !target) {
    snmp_free_pdu(answer);
    return 0;
  }
  if (pms_v3_read_answer(answer, pdu.get(), target.get()) != 0) return 0;
  IPmsVarBindList* list = pdu->get_varbind_list();
  if (list == nullptr) return 0;
  for (size_t i = 0; i < list->count(); ++i) {
    IPmsVarBind* binding = list->get(i);
    Check(binding != nullptr && binding->get_name() != nullptr && binding->get_value() != nullptr);
  }
  return 0;
}
