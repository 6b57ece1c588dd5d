#include "mgmt/snmp/PmsV3RequestSession.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcLogManager.h"
#include "mgmt/common/PmcNetworkHelper.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpEngine.h"
#include "mgmt/snmp/PmsSnmpPacket.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"
#include "mgmt/snmp/PmsVarBind.h"

namespace {

IPmcLogCategory* snmp_log() { return pmc_get_log_category(&g_pmcSnmpLog); }

void log_snmp_error(netsnmp_session* session, const char* function) {
  if (function == nullptr) function = "";
  int systemError = 0;
  int libraryError = 0;
  char* text = nullptr;
  if (session != nullptr) snmp_error(session, &systemError, &libraryError, &text);
  if (systemError != 0 && libraryError != 0 && text != nullptr && text[0] != '\0')
    pmc_log_printf("snmp", 1, "%s(): ErrNo = %d, SnmpErrNo = %d, %s", function, systemError, libraryError, text);
  else
    pmc_log_printf("snmp", 1, "%s(): unknown", function);
  std::free(text);
}

struct ErrorGroup {
  int result;
  std::initializer_list<int> errors;
};

const ErrorGroup kErrorGroups[] = {
    {0, {SNMPERR_SUCCESS}},
    {-2, {-3, -4, -5, -14, -17, -19, -23, -27, -28, -45, -56, -57, -58, -59, -60, -61}},
    {-3, {-62}},
    {-10, {-66}},
    {-203, {-24}},
    {-204, {-25, -32}},
    {-205, {-12}},
    {-214, {-30, -33, -34, -35, -36, -37, -42, -43, -44, -46}},
    {-250, {-11, -13, -29, -31, -38, -41, -47, -48, -49, -50, -64}},
};

// The text and port of the source address the engine recorded for a
// message; false when it holds none. The port is kept so that the next
// request goes where the answer came from.
bool source_text(const netsnmp_pdu* pdu, char* out, size_t width, uint16_t* port) {
  if (pdu == nullptr || pdu->transport_data == nullptr || pdu->transport_data_length < 2) return false;
  sockaddr_storage address = {};
  const size_t length = static_cast<size_t>(pdu->transport_data_length) < sizeof(address)
                            ? static_cast<size_t>(pdu->transport_data_length)
                            : sizeof(address);
  std::memcpy(&address, pdu->transport_data, length);
  if (address.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(&address);
    *port = ntohs(ipv4->sin_port);
    return inet_ntop(AF_INET, &ipv4->sin_addr, out, static_cast<socklen_t>(width)) != nullptr;
  }
  if (address.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(&address);
    *port = ntohs(ipv6->sin6_port);
    return inet_ntop(AF_INET6, &ipv6->sin6_addr, out, static_cast<socklen_t>(width)) != nullptr;
  }
  return false;
}

// A copy on the engine's heap (the engine frees what a session template
// holds only after snmp_open has copied it).
char* engine_copy(const char* text) {
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// v3PduBuilder ----------------------------------------------------------------------------------

class v3PduBuilder : public IPmsTargetVisitor, public IPmsValueVisitor {
 public:
  explicit v3PduBuilder(bool probe) : m_probe(probe) {}
  ~v3PduBuilder() {
    if (m_pdu != nullptr) snmp_free_pdu(m_pdu);
    if (m_session != nullptr) snmp_close(m_session);
  }
  v3PduBuilder(const v3PduBuilder&) = delete;
  v3PduBuilder& operator=(const v3PduBuilder&) = delete;

  int build(IPmsPdu* pdu, IPmsSnmpTarget* target) {
    if (pdu == nullptr || target == nullptr) return -2;
    const int rc = target->accept(this);
    return rc != 0 ? rc : create_pdu(pdu);
  }

  // The request PDU, handed to the engine (which frees it from then on).
  netsnmp_pdu* take_pdu() {
    netsnmp_pdu* pdu = m_pdu;
    m_pdu = nullptr;
    return pdu;
  }
  netsnmp_session* session() const { return m_session; }

  int visit_community_target(IPmsCommunityTarget*) override { return -5; }
  int visit_usm_target(IPmsUsmTarget* target) override { return open_session(target); }

  int visit_object_id(IPmsObjectId* value) override { return add_text_var('o', value); }
  int visit_octet_string(IPmsSnmpValue* value) override { return add_text_var('s', value); }
  int visit_integer(IPmsSnmpValue* value) override { return add_text_var('i', value); }
  int visit_null(IPmsSnmpValue*) override {
    return snmp_add_null_var(m_pdu, m_name, m_nameLength) != nullptr ? 0 : -3;
  }
  int visit_counter32(IPmsSnmpValue* value) override { return add_text_var('c', value); }
  int visit_gauge32(IPmsSnmpValue* value) override { return add_text_var('u', value); }
  int visit_time_ticks(IPmsSnmpValue* value) override { return add_text_var('t', value); }
  int visit_counter64(IPmsSnmpValue* value) override { return add_text_var('C', value); }
  int visit_ip_address(IPmsSnmpValue* value) override { return add_text_var('a', value); }
  int visit_ipv6_address(IPmsSnmpValue*) override { return -5; }
  int visit_udp_address(IPmsSnmpValue*) override { return -5; }
  int visit_ipx_address(IPmsSnmpValue*) override { return -5; }
  int visit_exception(IPmsSnmpValue*) override { return -5; }

 private:
  int open_session(IPmsUsmTarget* target);
  int set_security_keys(IPmsUsmTarget* target, netsnmp_session* session);
  int create_pdu(IPmsPdu* pdu);
  int add_varbind(IPmsVarBind* binding);
  int add_text_var(char letter, IPmsSnmpValue* value);

  netsnmp_session* m_session = nullptr;
  netsnmp_pdu* m_pdu = nullptr;
  oid m_name[128] = {};
  size_t m_nameLength = 0;
  bool m_probe;
};

struct LevelMapping {
  int32_t level;
  int engineLevel;
};
constexpr LevelMapping kLevels[] = {
    {0, SNMP_SEC_LEVEL_NOAUTH},
    {1, SNMP_SEC_LEVEL_AUTHNOPRIV},
    {2, SNMP_SEC_LEVEL_AUTHPRIV},
};

int v3PduBuilder::set_security_keys(IPmsUsmTarget* target, netsnmp_session* session) {
  const int32_t level = target->get_security_level();
  bool known = false;
  for (const LevelMapping& mapping : kLevels) {
    if (mapping.level == level) {
      session->securityLevel = mapping.engineLevel;
      known = true;
    }
  }
  if (!known) return -2;
  if (level == 0) return 0;

  const oid* authProtocol = nullptr;
  switch (target->get_auth_protocol()) {
    case 1:
      authProtocol = usmHMACMD5AuthProtocol;
      break;
    case 2:
      authProtocol = usmHMACSHA1AuthProtocol;
      break;
    default:
      return -2;
  }
  session->securityAuthProto = snmp_duplicate_objid(authProtocol, USM_AUTH_PROTO_MD5_LEN);
  session->securityAuthProtoLen = USM_AUTH_PROTO_MD5_LEN;
  if (session->securityAuthProto == nullptr) return -3;

  // The engine needs room for its longest key even when the hash is shorter.
  const char* authPhrase = target->get_auth_pass_phrase();
  session->securityAuthKeyLen = 0;
  if (authPhrase != nullptr && authPhrase[0] != '\0') {
    session->securityAuthKeyLen = sizeof(session->securityAuthKey);
    const int rc = generate_Ku(authProtocol, USM_AUTH_PROTO_MD5_LEN,
                               reinterpret_cast<const u_char*>(authPhrase), std::strlen(authPhrase),
                               session->securityAuthKey, &session->securityAuthKeyLen);
    if (rc != SNMPERR_SUCCESS) {
      log_snmp_error(session, "generate_Ku");
      return pms_snmp_error_to_result(rc);
    }
  }
  if (level != 2) return 0;

  const oid* privProtocol = nullptr;
  switch (target->get_priv_protocol()) {
    case 1:
      privProtocol = usmDESPrivProtocol;
      break;
    case 2:
      privProtocol = usmAESPrivProtocol;
      break;
    default:
      return -2;
  }
  session->securityPrivProto = snmp_duplicate_objid(privProtocol, USM_PRIV_PROTO_DES_LEN);
  session->securityPrivProtoLen = USM_PRIV_PROTO_DES_LEN;
  if (session->securityPrivProto == nullptr) return -3;
  const char* privPhrase = target->get_priv_pass_phrase();
  session->securityPrivKeyLen = 0;
  if (privPhrase != nullptr && privPhrase[0] != '\0') {
    session->securityPrivKeyLen = sizeof(session->securityPrivKey);
    const int rc = generate_Ku(authProtocol, USM_AUTH_PROTO_MD5_LEN,
                               reinterpret_cast<const u_char*>(privPhrase), std::strlen(privPhrase),
                               session->securityPrivKey, &session->securityPrivKeyLen);
    if (rc != SNMPERR_SUCCESS) {
      log_snmp_error(session, "generate_Ku");
      return pms_snmp_error_to_result(rc);
    }
  }
  return 0;
}

// Frees what the template's fields hold once snmp_open has copied them.
struct SessionTemplate {
  netsnmp_session session;
  SessionTemplate() {
    std::memset(&session, 0, sizeof(session));
    snmp_sess_init(&session);
  }
  ~SessionTemplate() {
    std::free(session.peername);
    std::free(session.securityName);
    std::free(session.contextName);
    std::free(session.securityEngineID);
    std::free(session.securityAuthProto);
    std::free(session.securityPrivProto);
    // The keys were made from pass phrases; they do not stay in memory.
    std::memset(session.securityAuthKey, 0, sizeof(session.securityAuthKey));
    std::memset(session.securityPrivKey, 0, sizeof(session.securityPrivKey));
  }
  SessionTemplate(const SessionTemplate&) = delete;
  SessionTemplate& operator=(const SessionTemplate&) = delete;
};

int v3PduBuilder::open_session(IPmsUsmTarget* target) {
  SessionTemplate setup;
  netsnmp_session& session = setup.session;
  if (target->get_version() != PMS_SNMP_V3) return -2;
  session.version = SNMP_VERSION_3;
  session.retries = target->get_retries();
  session.timeout = static_cast<long>(target->get_timeout()) * 1000L;

  const char* user = target->get_user_name();
  if (user != nullptr && user[0] != '\0') {
    char name[33] = {};
    std::strncpy(name, user, 32);
    session.securityName = engine_copy(name);
    if (session.securityName == nullptr) return -3;
    session.securityNameLen = std::strlen(name);
  }
  int rc = set_security_keys(target, &session);
  if (rc != 0) return rc;
  const char* context = target->get_context_name();
  if (context != nullptr && context[0] != '\0') {
    session.contextName = engine_copy(context);
    if (session.contextName == nullptr) return -3;
    session.contextNameLen = std::strlen(context);
  }

  IPmcNetworkAddress* address = target->get_address();
  if (address == nullptr || address->get_text() == nullptr) return -2;
  uint16_t port = address->get_port() != 0 ? address->get_port() : target->get_port();
  char peer[600];
  switch (address->get_protocol()) {
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      std::snprintf(peer, sizeof(peer), "udp6:[%s]", address->get_text());
      break;
    case IPmcNetworkAddress::PROTOCOL_IPV4:
      std::snprintf(peer, sizeof(peer), "%s", address->get_text());
      break;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      std::snprintf(peer, sizeof(peer), "ipx:%s", address->get_text());
      break;
    default:
      return -2;
  }
  if (port != 0) {
    const size_t used = std::strlen(peer);
    std::snprintf(peer + used, sizeof(peer) - used,
                  address->get_protocol() == IPmcNetworkAddress::PROTOCOL_IPX ? "/%u" : ":%u", port);
  }
  session.peername = engine_copy(peer);
  if (session.peername == nullptr) return -3;

  CPmcByteString* engineId = target->get_engine_id();
  if (engineId != nullptr && engineId->length() != 0) {
    session.securityEngineID = static_cast<u_char*>(std::malloc(engineId->length()));
    if (session.securityEngineID == nullptr) return -3;
    std::memcpy(session.securityEngineID, engineId->data(), engineId->length());
    session.securityEngineIDLen = engineId->length();
  }

  // A probe session must not run the engine's own discovery first.
  if (m_probe) session.flags |= SNMP_FLAGS_DONT_PROBE;
  m_session = snmp_open(&session);
  if (m_session == nullptr) {
    log_snmp_error(&session, "snmp_open");
    rc = pms_snmp_error_to_result(session.s_snmp_errno);
    return rc == -200 ? -2 : rc;
  }
  return 0;
}

struct CommandMapping {
  int32_t type;
  int command;
};
constexpr CommandMapping kRequestCommands[] = {
    {PMS_PDU_GET, SNMP_MSG_GET},
    {PMS_PDU_GET_NEXT, SNMP_MSG_GETNEXT},
    {PMS_PDU_SET, SNMP_MSG_SET},
    {PMS_PDU_TRAP, SNMP_MSG_TRAP2},
};

int v3PduBuilder::create_pdu(IPmsPdu* pdu) {
  if (pdu == nullptr) return -2;
  if (m_probe) {
    // The engine-identifier probe: a GET without bindings from the empty
    // user at noAuthNoPriv, which every engine answers with a report.
    m_pdu = snmp_pdu_create(SNMP_MSG_GET);
    if (m_pdu != nullptr) {
      m_pdu->version = SNMP_VERSION_3;
      m_pdu->securityName = engine_copy("");
      m_pdu->securityNameLen = 0;
      m_pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
      m_pdu->securityModel = SNMP_SEC_MODEL_USM;
    }
    if (m_pdu == nullptr || m_pdu->securityName == nullptr) {
      log_snmp_error(m_session, "snmpv3_build_probe_pdu");
      return -3;
    }
    return 0;
  }
  int command = -1;
  for (const CommandMapping& mapping : kRequestCommands) {
    if (mapping.type == pdu->get_type()) command = mapping.command;
  }
  if (command < 0) return -2;
  m_pdu = snmp_pdu_create(command);
  if (m_pdu == nullptr) {
    log_snmp_error(m_session, "snmp_pdu_create");
    return -3;
  }
  IPmsVarBindList* list = pdu->get_varbind_list();
  if (list == nullptr) {
    int err = 0;
    list = pms_create_varbind_list(&err);
    if (list == nullptr) return -3;
    pdu->set_varbind_list(list);
  }
  for (size_t i = 0; i < list->count(); ++i) {
    const int rc = add_varbind(list->get(i));
    if (rc != 0) return rc;
  }
  return 0;
}

int v3PduBuilder::add_varbind(IPmsVarBind* binding) {
  if (binding == nullptr || binding->get_name() == nullptr || binding->get_value() == nullptr) return -2;
  CPmcByteString text;
  if (binding->get_name()->get_text(&text) != 0) return -2;
  m_nameLength = std::size(m_name);
  if (snmp_parse_oid(text.c_str(), m_name, &m_nameLength) == nullptr) {
    log_snmp_error(m_session, "snmp_parse_oid");
    return -2;
  }
  return binding->get_value()->accept(this);
}

int v3PduBuilder::add_text_var(char letter, IPmsSnmpValue* value) {
  CPmcByteString text;
  value->get_text(&text);
  const int rc = snmp_add_var(m_pdu, m_name, m_nameLength, letter, text.c_str());
  if (rc != 0) {
    log_snmp_error(m_session, "snmp_add_var");
    return pms_snmp_error_to_result(rc);
  }
  return 0;
}

// v3PduReader -----------------------------------------------------------------------------------

class v3PduReader : public IPmsTargetVisitor, public IPmsValueVisitor {
 public:
  v3PduReader() = default;
  ~v3PduReader() {
    if (m_response != nullptr) snmp_free_pdu(m_response);
  }
  v3PduReader(const v3PduReader&) = delete;
  v3PduReader& operator=(const v3PduReader&) = delete;

  // Takes the response over; reads it into the PDU and target.
  int read(netsnmp_pdu* response, IPmsPdu* pdu, IPmsSnmpTarget* target) {
    m_response = response;
    if (pdu == nullptr || target == nullptr) return -2;
    if (m_response == nullptr) return 0;
    const int rc = target->accept(this);
    return rc != 0 ? rc : read_pdu(pdu);
  }

  int visit_community_target(IPmsCommunityTarget*) override { return -5; }
  int visit_usm_target(IPmsUsmTarget* target) override { return read_usm_target(target); }

  int visit_object_id(IPmsObjectId* value) override {
    value->clear();
    const size_t count = m_variable->val_len / sizeof(oid);
    std::vector<uint32_t> ids(count);
    for (size_t i = 0; i < count; ++i) ids[i] = static_cast<uint32_t>(m_variable->val.objid[i]);
    return value->set_subids(ids.data(), ids.size());
  }
  int visit_octet_string(IPmsSnmpValue* value) override { return set_bytes(value); }
  int visit_integer(IPmsSnmpValue* value) override {
    return value->set_int32(static_cast<int32_t>(*m_variable->val.integer));
  }
  int visit_null(IPmsSnmpValue*) override { return 0; }
  int visit_counter32(IPmsSnmpValue* value) override { return set_uint32(value); }
  int visit_gauge32(IPmsSnmpValue* value) override { return set_uint32(value); }
  int visit_time_ticks(IPmsSnmpValue* value) override { return set_uint32(value); }
  int visit_counter64(IPmsSnmpValue* value) override {
    int rc = value->set_high32(static_cast<uint32_t>(m_variable->val.counter64->high));
    if (rc == 0) rc = value->set_low32(static_cast<uint32_t>(m_variable->val.counter64->low));
    return rc;
  }
  int visit_ip_address(IPmsSnmpValue* value) override { return set_bytes(value); }
  int visit_ipv6_address(IPmsSnmpValue* value) override { return set_bytes(value); }
  int visit_udp_address(IPmsSnmpValue*) override { return -5; }
  int visit_ipx_address(IPmsSnmpValue*) override { return -5; }
  int visit_exception(IPmsSnmpValue*) override { return 0; }

 private:
  int read_usm_target(IPmsUsmTarget* target);
  int read_pdu(IPmsPdu* pdu);
  int read_varbind(IPmsVarBind* binding);

  int set_bytes(IPmsSnmpValue* value) {
    return value->set_bytes(m_variable->val.string != nullptr ? m_variable->val.string : reinterpret_cast<const u_char*>(""),
                            m_variable->val_len);
  }
  int set_uint32(IPmsSnmpValue* value) {
    return value->set_uint32(static_cast<uint32_t>(*m_variable->val.integer));
  }

  netsnmp_pdu* m_response = nullptr;
  netsnmp_variable_list* m_variable = nullptr;
};

int v3PduReader::read_usm_target(IPmsUsmTarget* target) {
  if (m_response->version != SNMP_VERSION_3) return -2;
  target->set_version(PMS_SNMP_V3);
  char name[33] = {};
  if (m_response->securityName != nullptr)
    std::memcpy(name, m_response->securityName, m_response->securityNameLen < 32 ? m_response->securityNameLen : 32);
  target->set_user_name(name);
  int32_t level = -1;
  for (const LevelMapping& mapping : kLevels) {
    if (mapping.engineLevel == m_response->securityLevel) level = mapping.level;
  }
  if (level < 0) return -2;
  target->set_security_level(level);
  std::vector<char> context(m_response->contextNameLen + 1, '\0');
  if (m_response->contextName != nullptr) std::memcpy(context.data(), m_response->contextName, m_response->contextNameLen);
  target->set_context_name(context.data());
  char source[INET6_ADDRSTRLEN] = {};
  uint16_t port = 0;
  if (source_text(m_response, source, sizeof(source), &port)) {
    int err = 0;
    IPmcNetworkAddress* address = pmc_create_network_address_from_text(source, port, &err);
    if (address == nullptr) return err != 0 ? err : -3;
    if (err == 0) err = target->set_address(address);
    address->release();
    if (err != 0) return err;
  }
  return target->set_engine_id(m_response->securityEngineID, m_response->securityEngineIDLen);
}

struct TypeMapping {
  u_char engineType;
  int type;
};
constexpr TypeMapping kValueTypes[] = {
    {ASN_INTEGER, PMS_TYPE_INTEGER},
    {ASN_OCTET_STR, PMS_TYPE_OCTET_STRING},
    {0xC4, PMS_TYPE_OCTET_STRING},
    {ASN_NULL, PMS_TYPE_NULL},
    {ASN_OBJECT_ID, PMS_TYPE_OBJECT_ID},
    {ASN_IPADDRESS, PMS_TYPE_IP_ADDRESS},
    {ASN_COUNTER, PMS_TYPE_COUNTER32},
    {ASN_GAUGE, PMS_TYPE_GAUGE32},
    {ASN_UINTEGER, PMS_TYPE_GAUGE32},
    {ASN_TIMETICKS, PMS_TYPE_TIME_TICKS},
    {ASN_OPAQUE, PMS_TYPE_OPAQUE},
    {ASN_COUNTER64, PMS_TYPE_COUNTER64},
    {SNMP_NOSUCHOBJECT, PMS_TYPE_NO_SUCH_OBJECT},
    {SNMP_NOSUCHINSTANCE, PMS_TYPE_NO_SUCH_INSTANCE},
    {SNMP_ENDOFMIBVIEW, PMS_TYPE_END_OF_MIB_VIEW},
};

struct PduTypeMapping {
  int command;
  int32_t type;
};
constexpr PduTypeMapping kResponseTypes[] = {
    {SNMP_MSG_GET, PMS_PDU_GET},         {SNMP_MSG_GETNEXT, PMS_PDU_GET_NEXT}, {SNMP_MSG_RESPONSE, PMS_PDU_RESPONSE},
    {SNMP_MSG_SET, PMS_PDU_SET},         {SNMP_MSG_GETBULK, PMS_PDU_GET_BULK}, {SNMP_MSG_INFORM, PMS_PDU_INFORM},
    {SNMP_MSG_TRAP2, PMS_PDU_TRAP},      {SNMP_MSG_REPORT, PMS_PDU_REPORT},
};

int v3PduReader::read_varbind(IPmsVarBind* binding) {
  int err = 0;
  IPmsObjectId* name = binding->get_name();
  if (name == nullptr) {
    name = pms_create_oid(&err);
    if (name == nullptr) return -3;
    binding->set_name(name);
  }
  int type = -1;
  for (const TypeMapping& mapping : kValueTypes) {
    if (mapping.engineType == m_variable->type) type = mapping.type;
  }
  if (type < 0) return -10;
  IPmsSnmpValue* value = binding->get_value();
  if (value == nullptr || value->get_type() != type) {
    value = pms_create_value(type, &err);
    if (value == nullptr) return -3;
    binding->set_value(value);
  }
  std::vector<uint32_t> ids(m_variable->name_length);
  for (size_t i = 0; i < m_variable->name_length; ++i) ids[i] = static_cast<uint32_t>(m_variable->name[i]);
  err = name->set_subids(ids.data(), ids.size());
  if (err != 0) return err;
  return value->accept(this);
}

int v3PduReader::read_pdu(IPmsPdu* pdu) {
  int err = 0;
  IPmsVarBindList* list = pdu->get_varbind_list();
  if (list == nullptr) {
    list = pms_create_varbind_list(&err);
    if (list == nullptr) return -3;
    pdu->set_varbind_list(list);
  }
  size_t i = 0;
  for (m_variable = m_response->variables; m_variable != nullptr; m_variable = m_variable->next_variable, ++i) {
    IPmsVarBind* binding = nullptr;
    if (i < list->count()) {
      binding = list->get(i);
    } else {
      binding = pms_create_varbind(&err);
      if (binding == nullptr) return -3;
      err = list->append(binding);
      if (err != 0) {
        binding->release();
        return err;
      }
    }
    if (binding == nullptr) return -2;
    err = read_varbind(binding);
    if (err != 0) return err;
  }
  while (list->count() > i) {
    IPmsVarBind* extra = nullptr;
    list->remove(list->count() - 1, &extra);
    if (extra != nullptr) extra->release();
  }
  int32_t type = -1;
  for (const PduTypeMapping& mapping : kResponseTypes) {
    if (mapping.command == m_response->command) type = mapping.type;
  }
  pdu->set_type(type);
  pdu->set_request_id(static_cast<int32_t>(m_response->reqid));
  const int32_t status = pms_error_status_from_snmp(m_response->errstat);
  pdu->set_error_status(status);
  pdu->set_error_index(m_response->errindex);
  if (status == 0)
    list->set_statuses(0);
  else
    list->set_statuses_from_error(status, m_response->errindex);
  return 0;
}

// Discovery of engines --------------------------------------------------------------------------

struct v3BroadcastCollector {
  std::vector<IPmsUsmTarget*> engines;
  bool waiting = true;
  int status = 0;  // STAT_SUCCESS, STAT_TIMEOUT or STAT_ERROR of the wait
  ~v3BroadcastCollector() {
    for (IPmsUsmTarget* target : engines) target->release();
  }
  bool knows(const char* source) const {
    for (IPmsUsmTarget* target : engines) {
      IPmcNetworkAddress* address = target->get_address();
      if (address != nullptr && address->get_text() != nullptr && std::strcmp(address->get_text(), source) == 0)
        return true;
    }
    return false;
  }
};

// Answers 2 to every message so that the engine keeps the probe open and
// hands over each further answer until the wait ends.
int broadcast_callback(int operation, netsnmp_session*, int, netsnmp_pdu* pdu, void* magic) {
  CPmcTraceScope trace("broadcast_callback", snmp_log());
  auto* collector = static_cast<v3BroadcastCollector*>(magic);
  if (collector == nullptr) return 2;
  switch (operation) {
    case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE: {
      char source[INET6_ADDRSTRLEN] = {};
      uint16_t port = 0;
      if (pdu == nullptr || !source_text(pdu, source, sizeof(source), &port) || collector->knows(source)) break;
      int err = 0;
      IPmcNetworkAddress* address = pmc_create_network_address_from_text(source, port, &err);
      if (address == nullptr) break;
      IPmsUsmTarget* target = err == 0 ? pms_create_usm_target(&err) : nullptr;
      if (target != nullptr && target->set_address(address) == 0 &&
          target->set_engine_id(pdu->securityEngineID, pdu->securityEngineIDLen) == 0) {
        collector->engines.push_back(target);
        target = nullptr;
      }
      if (target != nullptr) target->release();
      address->release();
      break;
    }
    case NETSNMP_CALLBACK_OP_TIMED_OUT:
      collector->waiting = false;
      collector->status = collector->engines.empty() ? STAT_TIMEOUT : STAT_SUCCESS;
      break;
    case NETSNMP_CALLBACK_OP_DISCONNECT:
      collector->waiting = false;
      collector->status = STAT_ERROR;
      break;
    default:
      break;
  }
  return 2;
}

// Runs the probe on the opened single session until the engine's time-out
// (with its retries) ends the wait.
int run_probe(void* handle, netsnmp_pdu* probe, v3BroadcastCollector* collector) {
  if (snmp_sess_async_send(handle, probe, broadcast_callback, collector) == 0) {
    snmp_free_pdu(probe);
    return STAT_ERROR;
  }
  while (collector->waiting) {
    int count = 0;
    int block = 0;
    fd_set fds;
    FD_ZERO(&fds);
    timeval timeout = {};
    snmp_sess_select_info(handle, &count, &fds, &timeout, &block);
    // No request left open: nothing more can arrive.
    if (block == 1) break;
    const int ready = select(count, &fds, nullptr, nullptr, &timeout);
    if (ready > 0)
      snmp_sess_read(handle, &fds);
    else if (ready == 0)
      snmp_sess_timeout(handle);
    else if (errno != EINTR)
      return STAT_ERROR;
  }
  return collector->status;
}

int send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  CPmcTraceScope trace("v3RequestSession::send_sync_internal(IPmsPdu*, IPmsSnmpTarget*)", snmp_log());
  if (pdu == nullptr || target == nullptr) return -2;
  v3PduReader reader;
  v3PduBuilder builder(false);
  pdu->set_request_id(pms_next_request_id());
  int result = builder.build(pdu, target);
  if (result != 0) return result;
  netsnmp_pdu* response = nullptr;
  const int status = snmp_synch_response(builder.session(), builder.take_pdu(), &response);
  if (status != STAT_SUCCESS) {
    log_snmp_error(builder.session(), "snmp_synch_response");
    result = pms_snmp_status_to_result(status);
    if (result == -1) result = pms_snmp_error_to_result(builder.session()->s_snmp_errno);
  } else if (response == nullptr) {
    result = -204;
  }
  if (response != nullptr) {
    const int rc = reader.read(response, pdu, target);
    if (result == 0) result = rc;
  }
  return result;
}

int get_engine_id_broad_cast(IPmsSnmpTarget* target, v3BroadcastCollector* collector) {
  CPmcTraceScope trace("v3RequestSession::get_engine_id_broad_cast", snmp_log());
  if (target == nullptr || collector == nullptr) return -2;
  v3PduBuilder builder(true);
  int err = 0;
  IPmsPdu* own = pms_create_pdu(&err);
  if (own == nullptr) return -3;
  own->set_type(PMS_PDU_GET);
  own->set_request_id(pms_next_request_id());
  err = builder.build(own, target);
  own->release();
  if (err != 0) return err;
  netsnmp_session* session = builder.session();
  session->flags |= SNMP_FLAGS_DONT_PROBE;
  session->myvoid = collector;
  void* handle = snmp_sess_pointer(session);
  netsnmp_transport* transport = handle != nullptr ? snmp_sess_transport(handle) : nullptr;
  if (transport != nullptr && transport->sock >= 0) {
    // A destination the caller named as a broadcast address needs this.
    const int on = 1;
    setsockopt(transport->sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  }
  if (handle == nullptr) return -2;
  const int status = run_probe(handle, builder.take_pdu(), collector);
  if (status == STAT_SUCCESS) return 0;
  log_snmp_error(session, "snmp_sess_synch_response_cb");
  int result = pms_snmp_status_to_result(status);
  if (result == -1) result = pms_snmp_error_to_result(session->s_snmp_errno);
  // No engine answered within the wait: an empty discovery, not a failure.
  return result == -203 ? 0 : result;
}

}  // namespace

// Result mapping ------------------------------------------------------------------------------

int pms_snmp_status_to_result(int status) {
  if (status == STAT_SUCCESS) return 0;
  if (status == STAT_TIMEOUT) return -203;
  return -1;
}

int pms_snmp_error_to_result(int error) {
  for (const ErrorGroup& group : kErrorGroups) {
    for (int code : group.errors) {
      if (code == error) return group.result;
    }
  }
  return -200;
}

int32_t pms_error_status_from_snmp(long status) {
  return status >= 0 && status <= 18 ? static_cast<int32_t>(status) : 100;
}

// The session ---------------------------------------------------------------------------------

IPmsRequestSession* pms_create_v3_request_session(int* err) {
  v3RequestSession* session = pmc_new<v3RequestSession>();
  if (err != nullptr) *err = session != nullptr ? 0 : -3;
  return session;
}

int v3RequestSession::send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  CPmcTraceScope trace("v3RequestSession::send_sync(IPmsSnmpPacket*)", snmp_log());
  if (pdu == nullptr || target == nullptr) return -2;
  if (target->get_kind() != PMS_TARGET_USM) return -5;
  CPmsSnmpEngineUse engine;
  if (engine.status() != 0) return engine.status();
  return send_sync_internal(pdu, target);
}

int v3RequestSession::send_sync(IPmsSnmpPacket* packet) {
  CPmcTraceScope trace("v3RequestSession::send_sync(IPmsSnmpPacket*)", snmp_log());
  if (packet == nullptr) return -2;
  IPmsPdu* pdu = packet->take_pdu();
  IPmsSnmpTarget* target = packet->take_target();
  const int rc = send_sync(pdu, target);
  packet->set_pdu(pdu);
  packet->set_target(target);
  return rc;
}

int v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) {
  CPmcTraceScope trace("v3RequestSession::send_broad_cast_sync(IPmsSnmpPacket*, IPmsSnmpPacketList**)", snmp_log());
  if (packet == nullptr) return -2;
  IPmsPdu* pdu = packet->take_pdu();
  IPmsSnmpTarget* target = packet->take_target();
  const int rc = send_broad_cast_sync(pdu, target, out);
  packet->set_pdu(pdu);
  packet->set_target(target);
  return rc;
}

int v3RequestSession::send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target, IPmsSnmpPacketList** out) {
  CPmcTraceScope trace("v3RequestSession::send_broad_cast_sync(IPmsPdu*, IPmsSnmpTarget*, IPmsSnmpPacketList**)",
                       snmp_log());
  if (pdu == nullptr || target == nullptr || out == nullptr) return -2;
  if (target->get_kind() != PMS_TARGET_USM) return -5;
  CPmsSnmpEngineUse engine;
  if (engine.status() != 0) return engine.status();
  v3BroadcastCollector collector;
  int err = get_engine_id_broad_cast(target, &collector);
  if (err != 0) return err;
  IPmsSnmpPacketList* list = pms_create_packet_list(&err);
  if (list == nullptr) return err != 0 ? err : -3;
  int result = 0;
  for (IPmsUsmTarget* engineTarget : collector.engines) {
    IPmsSnmpTarget* clone = target->clone(&err);
    if (clone == nullptr) continue;
    IPmsUsmTarget* usm = nullptr;
    clone->query_interface(PMS_TIID_USM, reinterpret_cast<void**>(&usm));
    if (usm == nullptr) {
      clone->release();
      result = -2;
      break;
    }
    clone->set_address(engineTarget->get_address());
    CPmcByteString* engineId = engineTarget->get_engine_id();
    usm->set_engine_id(engineId->data(), engineId->length());
    IPmsPdu* request = pdu->clone(&err);
    if (request == nullptr) {
      clone->release();
      continue;
    }
    const int rc = send_sync_internal(request, clone);
    if (rc == -203 || rc == -204 || rc == -214 || rc == -250) {
      request->release();
      clone->release();
      continue;
    }
    if (rc != 0) {
      request->release();
      clone->release();
      result = rc;
      break;
    }
    IPmsSnmpPacket* answer = pms_create_packet(&err);
    if (answer == nullptr) {
      request->release();
      clone->release();
      result = err != 0 ? err : -3;
      break;
    }
    answer->set_pdu(request);
    answer->set_target(clone);
    if (list->push_back(answer) != 0) answer->release();
  }
  if (result != 0) {
    list->release();
    return result;
  }
  *out = list;
  return 0;
}

int pms_v3_read_answer(snmp_pdu* answer, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  v3PduReader reader;
  return reader.read(answer, pdu, target);
}
