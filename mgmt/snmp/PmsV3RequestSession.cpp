/*
 * Sends SNMPv3 requests through net-snmp and reads the answers back into the library's own PDU and
 * target objects. A request first needs the agent's engine identifier, taken from the target, from
 * what the session or process has learnt, or from a probe; the USM user is then registered for
 * that engine before a session is opened. v3PduBuilder turns the library's PDU into net-snmp's,
 * run_session drives the socket until a callback ends the wait, and v3PduReader translates the
 * reply. A broadcast request runs the same probe against a group address and then sends one
 * ordinary request to each engine that replied. Results are 0 or negative codes, mapped from
 * net-snmp's status and error numbers near the end.
 */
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
#include <mutex>
#include <string>
#include <utility>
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

// Prints the engine's text only when both error numbers are non-zero and the text is not empty;
// everything else, a null session included, is logged as unknown.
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
  // snmp_error allocates the text it hands out, so it is released here on both paths; free accepts
  // the null left when there was no session.
  std::free(text);
}

struct ErrorGroup {
  int result;
  std::initializer_list<int> errors;
};

// Library result on the left, net-snmp error numbers on the right, searched by
// pms_snmp_error_to_result. For example -24 gives -203 and -32 gives -204. The callers act on some
// of these results, so moving a number between groups changes retry and broadcast behaviour, not
// just the reported code.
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
  // The recorded data may be longer or shorter than sockaddr_storage. Clipping the length keeps
  // the copy inside the local buffer, and the zeroed remainder stays defined when the data is
  // short.
  const size_t length = static_cast<size_t>(pdu->transport_data_length) < sizeof(address)
                            ? static_cast<size_t>(pdu->transport_data_length)
                            : sizeof(address);
  std::memcpy(&address, pdu->transport_data, length);
  // The family alone does not prove that a whole address was recorded, so the length is checked
  // before the structure is read.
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
  // Memory comes from malloc because net-snmp and SessionTemplate release these strings with free.
  // The terminator is copied too, and the result is null when memory runs out.
  const size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}

// Where a request goes and what it learnt there ------------------------------------------------

// The destination of a target: its protocol, its address text, and the
// port (the address's, else the target's; 0 leaves the engine's default).
struct v3Destination {
  int protocol = 0;
  std::string text;
  uint16_t port = 0;
  std::string key() const { return text + "|" + std::to_string(port); }
};

int destination_of(IPmsSnmpTarget* target, v3Destination* out) {
  IPmcNetworkAddress* address = target->get_address();
  if (address == nullptr || address->get_text() == nullptr) return -2;
  out->protocol = address->get_protocol();
  out->text = address->get_text();
  // A port of 0 counts as unset: an address with port 0 and a target with port 1161 give 1161.
  out->port = address->get_port() != 0 ? address->get_port() : target->get_port();
  return 0;
}

// The engine's peer name for a destination (and a port to use instead of
// its own, when the agent answered from another).
int peer_name(const v3Destination& destination, uint16_t answeredPort, std::string* peer) {
  switch (destination.protocol) {
    // The brackets separate the address from the port suffix, which also uses a colon:
    // "2001:db8::1" with port 161 becomes "udp6:[2001:db8::1]:161".
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      *peer = "udp6:[" + destination.text + "]";
      break;
    case IPmcNetworkAddress::PROTOCOL_IPV4:
      *peer = destination.text;
      break;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      *peer = "ipx:" + destination.text;
      break;
    default:
      return -2;
  }
  // The port an agent last answered from wins over the configured one. If both are 0 no suffix is
  // written.
  const uint16_t port = answeredPort != 0 ? answeredPort : destination.port;
  if (port != 0)
    *peer += (destination.protocol == IPmcNetworkAddress::PROTOCOL_IPX ? "/" : ":") + std::to_string(port);
  return 0;
}

// True when the message came from the destination's host (any port: an
// agent may answer from another). IPX sources are not checked.
bool from_destination(const netsnmp_pdu* pdu, const v3Destination& destination) {
  if (destination.protocol == IPmcNetworkAddress::PROTOCOL_IPX) return true;
  char source[INET6_ADDRSTRLEN] = {};
  uint16_t port = 0;
  if (!source_text(pdu, source, sizeof(source), &port)) return false;
  const int family = destination.protocol == IPmcNetworkAddress::PROTOCOL_IPV6 ? AF_INET6 : AF_INET;
  unsigned char expected[sizeof(in6_addr)] = {};
  unsigned char got[sizeof(in6_addr)] = {};
  // Compares the binary forms, since one IPv6 address has several spellings: "::1" and
  // "0:0:0:0:0:0:0:1" must match. Text that does not parse in the destination's family counts as a
  // mismatch.
  return inet_pton(family, destination.text.c_str(), expected) == 1 && inet_pton(family, source, got) == 1 &&
         std::memcmp(expected, got, family == AF_INET6 ? sizeof(in6_addr) : sizeof(in_addr)) == 0;
}

// Engine identifiers found by probing, by destination, for the process: a
// destination is probed once, not once per request.
class v3EngineIdCache {
 public:
  // The identifier is copied out while the lock is held, so a caller never keeps a reference into
  // an entry that another thread may erase.
  bool find(const std::string& key, std::string* engineId) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& [destination, id] : m_entries) {
      if (destination == key) {
        *engineId = id;
        return true;
      }
    }
    return false;
  }
  void put(const std::string& key, const std::string& engineId) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Removing an existing entry first keeps each key unique and moves the refreshed destination
    // to the newest end.
    forget_locked(key);
    // The front entry is the one stored longest ago. Lookups do not reorder entries, so eviction
    // follows the time of storing and not the time of last use.
    if (m_entries.size() >= kMaxEntries) m_entries.erase(m_entries.begin());
    m_entries.emplace_back(key, engineId);
  }
  void forget(const std::string& key) {
    std::lock_guard<std::mutex> lock(m_lock);
    forget_locked(key);
  }

 private:
  static constexpr size_t kMaxEntries = 256;
  // The caller must already hold m_lock. put relies on this version because std::mutex cannot be
  // locked again by the thread that owns it. Stopping at the first match is enough, as put keeps
  // keys unique.
  void forget_locked(const std::string& key) {
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
      if (entry->first == key) {
        m_entries.erase(entry);
        return;
      }
    }
  }
  std::mutex m_lock;
  std::vector<std::pair<std::string, std::string>> m_entries;  // oldest first
};

v3EngineIdCache& engine_ids() {
  // Built on first use, which the language makes thread-safe, and shared by every session in the
  // process.
  static v3EngineIdCache cache;
  return cache;
}

// v3PduBuilder ----------------------------------------------------------------------------------

// What the session for one request is opened with.
struct v3SessionPlan {
  std::string peer;
  std::string engineId;  // empty for a probe
  std::string user;
  int level = SNMP_SEC_LEVEL_NOAUTH;
  std::string context;
  // Kept in milliseconds, as the target gives it; open_session converts it to the engine's
  // microseconds.
  int32_t timeoutMs = 0;
  int32_t retries = 0;
};

class v3PduBuilder : public IPmsValueVisitor {
 public:
  // Owns both the engine session and the request PDU. build must succeed before the other methods
  // are useful, because the visit methods write into m_pdu under the name that add_varbind parsed
  // last.
  explicit v3PduBuilder(bool probe) : m_probe(probe) {}
  // A PDU is still here only if take_pdu was not called, for instance after a failed build. The
  // session is closed afterwards.
  ~v3PduBuilder() {
    if (m_pdu != nullptr) snmp_free_pdu(m_pdu);
    if (m_handle != nullptr) snmp_sess_close(m_handle);
  }
  v3PduBuilder(const v3PduBuilder&) = delete;
  v3PduBuilder& operator=(const v3PduBuilder&) = delete;

  // Opens the engine session of the plan (on a transport of its own) and
  // makes the engine's PDU of the library's, with the library's request id.
  int build(IPmsPdu* pdu, const v3SessionPlan& plan) {
    if (pdu == nullptr) return -2;
    const int rc = open_session(plan);
    // The session is opened first, so failures while building the PDU can be logged against it.
    // Whatever was made before a failure stays in the members for the destructor.
    return rc != 0 ? rc : create_pdu(pdu);
  }

  // The request PDU, handed to the engine (which frees it from then on).
  netsnmp_pdu* take_pdu() {
    netsnmp_pdu* pdu = m_pdu;
    // Clearing the member is what hands over ownership; otherwise the destructor would free a PDU
    // that the engine has already released.
    m_pdu = nullptr;
    return pdu;
  }
  void* handle() const { return m_handle; }
  // The pointer belongs to the open handle and must not be used after this builder is destroyed.
  netsnmp_session* session() const { return m_handle != nullptr ? snmp_sess_session(m_handle) : nullptr; }

  // The letter is the type code snmp_add_var expects, and it decides how the value's text is
  // parsed.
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
  // These types have no translation on the way out, so a binding that holds one makes the whole
  // build fail with -5.
  int visit_ipv6_address(IPmsSnmpValue*) override { return -5; }
  int visit_udp_address(IPmsSnmpValue*) override { return -5; }
  int visit_ipx_address(IPmsSnmpValue*) override { return -5; }
  int visit_exception(IPmsSnmpValue*) override { return -5; }

 private:
  int open_session(const v3SessionPlan& plan);
  int create_pdu(IPmsPdu* pdu);
  int add_varbind(IPmsVarBind* binding);
  int add_text_var(char letter, IPmsSnmpValue* value);

  void* m_handle = nullptr;
  netsnmp_pdu* m_pdu = nullptr;
  // Scratch space for the name of the binding being added: add_varbind fills it just before it
  // visits the value.
  oid m_name[128] = {};
  size_t m_nameLength = 0;
  bool m_probe;
};

// Used in both directions: a request turns the library's level into the engine's, and
// read_usm_target turns the engine's back.
struct LevelMapping {
  int32_t level;
  int engineLevel;
};
constexpr LevelMapping kLevels[] = {
    {0, SNMP_SEC_LEVEL_NOAUTH},
    {1, SNMP_SEC_LEVEL_AUTHNOPRIV},
    {2, SNMP_SEC_LEVEL_AUTHPRIV},
};

// Frees what the template's fields hold once the engine has copied them.
struct SessionTemplate {
  netsnmp_session session;
  // Zeroing first leaves the pointer fields null, so the destructor can run at any point of the
  // set-up, including after a failed allocation.
  SessionTemplate() {
    std::memset(&session, 0, sizeof(session));
    snmp_sess_init(&session);
  }
  ~SessionTemplate() {
    std::free(session.peername);
    std::free(session.securityName);
    std::free(session.contextName);
    std::free(session.securityEngineID);
  }
  SessionTemplate(const SessionTemplate&) = delete;
  SessionTemplate& operator=(const SessionTemplate&) = delete;
};

int v3PduBuilder::open_session(const v3SessionPlan& plan) {
  SessionTemplate setup;
  netsnmp_session& session = setup.session;
  session.version = SNMP_VERSION_3;
  session.retries = plan.retries;
  // Milliseconds become microseconds: 2000 gives 2000000. The value is widened to long before the
  // multiplication.
  session.timeout = static_cast<long>(plan.timeoutMs) * 1000L;
  session.securityModel = SNMP_SEC_MODEL_USM;
  session.securityLevel = plan.level;
  session.securityName = engine_copy(plan.user.c_str());
  session.securityNameLen = plan.user.size();
  session.peername = engine_copy(plan.peer.c_str());
  // Either copy may have succeeded alone; the template's destructor frees that one on the way out.
  if (session.securityName == nullptr || session.peername == nullptr) return -3;
  if (!plan.context.empty()) {
    session.contextName = engine_copy(plan.context.c_str());
    if (session.contextName == nullptr) return -3;
    session.contextNameLen = plan.context.size();
  }
  if (!plan.engineId.empty()) {
    // An engine identifier is binary and may contain zero bytes, so it is copied by length and not
    // with engine_copy, which would stop at the first zero.
    session.securityEngineID = static_cast<u_char*>(std::malloc(plan.engineId.size()));
    if (session.securityEngineID == nullptr) return -3;
    std::memcpy(session.securityEngineID, plan.engineId.data(), plan.engineId.size());
    session.securityEngineIDLen = plan.engineId.size();
  }
  // The engine neither probes by itself nor makes a user from the session:
  // the library found the engine and put the user into the table.
  session.flags |= SNMP_FLAGS_DONT_PROBE | SNMP_FLAGS_USER_CREATED;
  // The single-session call returns an opaque handle outside the engine's global session list, so
  // this request has to be driven through the snmp_sess_ functions, as run_session does.
  m_handle = snmp_sess_open(&session);
  if (m_handle == nullptr) {
    log_snmp_error(&session, "snmp_open");
    // With no session opened, the error number is read from the template. An error that the table
    // does not list (-200) is reported as a bad argument, -2.
    const int rc = pms_snmp_error_to_result(session.s_snmp_errno);
    return rc == -200 ? -2 : rc;
  }
  return 0;
}

struct CommandMapping {
  int32_t type;
  int command;
};
// Only these four kinds can be sent. create_pdu refuses a PDU of another type with -2 before
// allocating anything.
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
    // Covers a failed PDU and a failed name copy alike. A PDU that exists without its name remains
    // in m_pdu and is freed by the destructor.
    if (m_pdu == nullptr || m_pdu->securityName == nullptr) {
      log_snmp_error(session(), "snmpv3_build_probe_pdu");
      return -3;
    }
    // The library's own request id replaces the one the engine chose, so the id seen in the answer
    // can be compared with the library's PDU.
    m_pdu->reqid = pdu->get_request_id();
    m_pdu->msgid = pms_snmp_engine_next_msgid();
    return 0;
  }
  int command = -1;
  for (const CommandMapping& mapping : kRequestCommands) {
    if (mapping.type == pdu->get_type()) command = mapping.command;
  }
  if (command < 0) return -2;
  m_pdu = snmp_pdu_create(command);
  if (m_pdu == nullptr) {
    log_snmp_error(session(), "snmp_pdu_create");
    return -3;
  }
  m_pdu->reqid = pdu->get_request_id();
  m_pdu->msgid = pms_snmp_engine_next_msgid();
  IPmsVarBindList* list = pdu->get_varbind_list();
  // A PDU without a list gets an empty one, which stays attached and is later filled by the
  // reader.
  if (list == nullptr) {
    int err = 0;
    list = pms_create_varbind_list(&err);
    if (list == nullptr) return -3;
    pdu->set_varbind_list(list);
  }
  for (size_t i = 0; i < list->count(); ++i) {
    // The first bad binding ends the build. The partly filled PDU is not sent; it stays with the
    // builder and is freed there.
    const int rc = add_varbind(list->get(i));
    if (rc != 0) return rc;
  }
  return 0;
}

int v3PduBuilder::add_varbind(IPmsVarBind* binding) {
  if (binding == nullptr || binding->get_name() == nullptr || binding->get_value() == nullptr) return -2;
  CPmcByteString text;
  if (binding->get_name()->get_text(&text) != 0) return -2;
  // snmp_parse_oid takes the capacity here and returns the parsed length in its place. Without
  // this reset, a short name would leave too little room for a longer one in the next binding.
  m_nameLength = std::size(m_name);
  if (snmp_parse_oid(text.c_str(), m_name, &m_nameLength) == nullptr) {
    log_snmp_error(session(), "snmp_parse_oid");
    return -2;
  }
  // The value calls back the visit method for its own type, which appends it to m_pdu under the
  // name just parsed.
  return binding->get_value()->accept(this);
}

// Every value type but null goes out through its text form, so the text a value produces has to
// suit the letter passed with it.
int v3PduBuilder::add_text_var(char letter, IPmsSnmpValue* value) {
  CPmcByteString text;
  value->get_text(&text);
  const int rc = snmp_add_var(m_pdu, m_name, m_nameLength, letter, text.c_str());
  if (rc != 0) {
    log_snmp_error(session(), "snmp_add_var");
    return pms_snmp_error_to_result(rc);
  }
  return 0;
}

// v3PduReader -----------------------------------------------------------------------------------

class v3PduReader : public IPmsTargetVisitor, public IPmsValueVisitor {
 public:
  // Owns the response it reads. The visit methods take their data from m_variable, so they are
  // meaningful only while read_varbind is visiting a value.
  v3PduReader() = default;
  ~v3PduReader() {
    if (m_response != nullptr) snmp_free_pdu(m_response);
  }
  v3PduReader(const v3PduReader&) = delete;
  v3PduReader& operator=(const v3PduReader&) = delete;

  // Takes the response over; reads it into the PDU and, when given, the
  // target (a broadcast's clone: a caller's own target is never rewritten).
  int read(netsnmp_pdu* response, IPmsPdu* pdu, IPmsSnmpTarget* target) {
    // Ownership is taken before any check, so the response is freed even when the PDU argument
    // turns out to be null.
    m_response = response;
    if (pdu == nullptr) return -2;
    // With no response there is nothing to translate: the PDU keeps its contents and the call
    // succeeds.
    if (m_response == nullptr) return 0;
    // The target is read first, and a failure there leaves the PDU untouched.
    const int rc = target != nullptr ? target->accept(this) : 0;
    return rc != 0 ? rc : read_pdu(pdu);
  }

  int visit_community_target(IPmsCommunityTarget*) override { return -5; }
  int visit_usm_target(IPmsUsmTarget* target) override { return read_usm_target(target); }

  int visit_object_id(IPmsObjectId* value) override {
    value->clear();
    // val_len counts bytes, not identifiers. Where oid is 8 bytes wide, a length of 80 means 10
    // sub-identifiers, each then narrowed to 32 bits.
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
    // The engine holds the 64-bit counter as two 32-bit halves. The low half is set only if the
    // high half was accepted.
    int rc = value->set_high32(static_cast<uint32_t>(m_variable->val.counter64->high));
    if (rc == 0) rc = value->set_low32(static_cast<uint32_t>(m_variable->val.counter64->low));
    return rc;
  }
  int visit_ip_address(IPmsSnmpValue* value) override { return set_bytes(value); }
  int visit_ipv6_address(IPmsSnmpValue* value) override { return set_bytes(value); }
  int visit_udp_address(IPmsSnmpValue*) override { return -5; }
  int visit_ipx_address(IPmsSnmpValue*) override { return -5; }
  // An exception is expressed entirely by the value's type, which read_varbind has already chosen,
  // so there is no content to copy.
  int visit_exception(IPmsSnmpValue*) override { return 0; }

 private:
  int read_usm_target(IPmsUsmTarget* target);
  int read_pdu(IPmsPdu* pdu);
  int read_varbind(IPmsVarBind* binding);

  int set_bytes(IPmsSnmpValue* value) {
    // A zero-length string may come without a pointer; a valid empty one is passed in its place
    // together with the length.
    return value->set_bytes(m_variable->val.string != nullptr ? m_variable->val.string : reinterpret_cast<const u_char*>(""),
                            m_variable->val_len);
  }
  int set_uint32(IPmsSnmpValue* value) {
    // The engine keeps counters, gauges and time ticks in the same long field as integers, and the
    // cast restores the unsigned 32-bit reading.
    return value->set_uint32(static_cast<uint32_t>(*m_variable->val.integer));
  }

  netsnmp_pdu* m_response = nullptr;
  // The variable being read, advanced by the loop in read_pdu. It points into m_response and is
  // not owned separately.
  netsnmp_variable_list* m_variable = nullptr;
};

int v3PduReader::read_usm_target(IPmsUsmTarget* target) {
  if (m_response->version != SNMP_VERSION_3) return -2;
  target->set_version(PMS_SNMP_V3);
  // Room for 32 characters and a terminator. The engine's name comes with a length, so the copy is
  // cut at 32 and the zeroed array ends the string.
  char name[33] = {};
  if (m_response->securityName != nullptr)
    std::memcpy(name, m_response->securityName, m_response->securityNameLen < 32 ? m_response->securityNameLen : 32);
  target->set_user_name(name);
  int32_t level = -1;
  for (const LevelMapping& mapping : kLevels) {
    if (mapping.engineLevel == m_response->securityLevel) level = mapping.level;
  }
  // A security level missing from kLevels makes the message unreadable; by then the version and
  // user name have already been stored in the target.
  if (level < 0) return -2;
  target->set_security_level(level);
  // One byte more than the name, filled with zeros, so the counted bytes become a terminated
  // string, or an empty one when no context came.
  std::vector<char> context(m_response->contextNameLen + 1, '\0');
  if (m_response->contextName != nullptr) std::memcpy(context.data(), m_response->contextName, m_response->contextNameLen);
  target->set_context_name(context.data());
  char source[INET6_ADDRSTRLEN] = {};
  uint16_t port = 0;
  // Without a recorded source the target simply keeps the address it had. With one, the target
  // ends up naming the host and port that really answered.
  if (source_text(m_response, source, sizeof(source), &port)) {
    int err = 0;
    IPmcNetworkAddress* address = pmc_create_network_address_from_text(source, port, &err);
    if (address == nullptr) return err != 0 ? err : -3;
    if (err == 0) err = target->set_address(address);
    // The reference from the create call is given back whether or not the target accepted the
    // address; the error is examined afterwards.
    address->release();
    if (err != 0) return err;
  }
  return target->set_engine_id(m_response->securityEngineID, m_response->securityEngineIDLen);
}

struct TypeMapping {
  u_char engineType;
  int type;
};
// Engine value tags and the library types they become. Several tags may share one type, as
// ASN_GAUGE and ASN_UINTEGER both do for gauges. A tag without an entry makes read_varbind fail
// with -10.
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
// Wider than kRequestCommands because a received message can also be a response, report, inform or
// bulk request.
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
  // accept dispatches on the value's own type, so an existing object is reused only if its type
  // matches. The null placeholder of a GET is thus replaced by, say, an integer value when the
  // agent returns one.
  if (value == nullptr || value->get_type() != type) {
    value = pms_create_value(type, &err);
    if (value == nullptr) return -3;
    binding->set_value(value);
  }
  std::vector<uint32_t> ids(m_variable->name_length);
  for (size_t i = 0; i < m_variable->name_length; ++i) ids[i] = static_cast<uint32_t>(m_variable->name[i]);
  // The sub-identifiers are always rewritten, since the name in an answer can differ from the one
  // asked for, as with GETNEXT.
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
  // Walks the engine's linked list and the library's list side by side. Bindings already present
  // are overwritten in place, and i ends as the number of variables received.
  for (m_variable = m_response->variables; m_variable != nullptr; m_variable = m_variable->next_variable, ++i) {
    IPmsVarBind* binding = nullptr;
    if (i < list->count()) {
      binding = list->get(i);
    } else {
      binding = pms_create_varbind(&err);
      if (binding == nullptr) return -3;
      // If the list refuses the new binding, it still belongs to this function and has to be
      // released here.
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
  // Drops bindings left over from a longer request: with three asked for and two returned, the
  // third is removed. Working from the end avoids shifting the remaining ones.
  while (list->count() > i) {
    IPmsVarBind* extra = nullptr;
    list->remove(list->count() - 1, &extra);
    if (extra != nullptr) extra->release();
  }
  // A command absent from kResponseTypes is stored as type -1 and does not fail the read.
  int32_t type = -1;
  for (const PduTypeMapping& mapping : kResponseTypes) {
    if (mapping.command == m_response->command) type = mapping.type;
  }
  pdu->set_type(type);
  pdu->set_request_id(static_cast<int32_t>(m_response->reqid));
  const int32_t status = pms_error_status_from_snmp(m_response->errstat);
  pdu->set_error_status(status);
  pdu->set_error_index(m_response->errindex);
  // The bindings' own statuses have to agree with the PDU's: all are cleared on success, otherwise
  // they are derived from the error and its index.
  if (status == 0)
    list->set_statuses(0);
  else
    list->set_statuses_from_error(status, m_response->errindex);
  return 0;
}

// Discovery of engines --------------------------------------------------------------------------

struct v3BroadcastCollector {
  // One entry for each source address that replied. The collector holds a reference to each target
  // and releases them all when it goes away.
  std::vector<IPmsUsmTarget*> engines;
  // The probe's destination: once it answers as itself it was one device,
  // not a broadcast or multicast group, and nobody else will answer.
  std::string destination;
  // run_session watches this flag through a pointer, so the collector has to outlive the wait.
  bool waiting = true;
  int status = 0;  // STAT_SUCCESS, STAT_TIMEOUT or STAT_ERROR of the wait
  ~v3BroadcastCollector() {
    for (IPmsUsmTarget* target : engines) target->release();
  }
  // Keyed on the address text without the port: a device that repeats its answer, perhaps to a
  // retransmitted probe, is recorded once.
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
      // Only an engine's report (or answer) names it; an echo of the probe
      // or any other message does not.
      if (pdu == nullptr || (pdu->command != SNMP_MSG_REPORT && pdu->command != SNMP_MSG_RESPONSE) ||
          pdu->securityEngineIDLen == 0)
        break;
      if (!source_text(pdu, source, sizeof(source), &port) || collector->knows(source)) break;
      int err = 0;
      IPmcNetworkAddress* address = pmc_create_network_address_from_text(source, port, &err);
      if (address == nullptr) break;
      // Created only if the address came without an error. Any failure from here on skips this one
      // reply and leaves the wait running.
      IPmsUsmTarget* target = err == 0 ? pms_create_usm_target(&err) : nullptr;
      if (target != nullptr && target->set_address(address) == 0 &&
          target->set_engine_id(pdu->securityEngineID, pdu->securityEngineIDLen) == 0) {
        collector->engines.push_back(target);
        // The list now holds the reference; clearing the pointer keeps the release below from
        // dropping it.
        target = nullptr;
        bool same = false;
        if (pmc_compare_address_texts(collector->destination.c_str(), source, &same) == 0 && same) {
          collector->waiting = false;
          collector->status = STAT_SUCCESS;
        }
      }
      if (target != nullptr) target->release();
      address->release();
      break;
    }
    case NETSNMP_CALLBACK_OP_TIMED_OUT:
      collector->waiting = false;
      // For a group the time-out is the normal end of discovery, so it counts as success once at
      // least one engine has been recorded.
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

// Reads one BER header (tag and definite length); false when malformed or,
// for a primitive value, when its contents are not all there (a peek sees
// only the start of a message, so a sequence may run on past it).
bool ber_header(const uint8_t*& at, const uint8_t* end, uint8_t tag, size_t* length) {
  // On success the cursor stands at the first content byte, so the caller must skip the contents
  // of a primitive value itself, but goes straight on inside a sequence.
  if (end - at < 2 || at[0] != tag) return false;
  size_t size = at[1];
  at += 2;
  // Long form: the low seven bits say how many length bytes follow, most significant first. The
  // bytes 82 01 00 give two length bytes and a size of 256.
  if (size & 0x80) {
    const size_t bytes = size & 0x7F;
    // A count of 0 is BER's indefinite form, which is refused, as is a count above 4.
    if (bytes == 0 || bytes > 4 || static_cast<size_t>(end - at) < bytes) return false;
    size = 0;
    for (size_t i = 0; i < bytes; ++i) size = (size << 8) | *at++;
  }
  *length = size;
  // Bit 0x20 marks a constructed value, whose contents may extend past the peeked bytes. A
  // primitive value must be complete, because the caller reads it at once.
  return (tag & 0x20) != 0 || size <= static_cast<size_t>(end - at);
}

// True for a datagram that may answer a request: an SNMPv3 message whose
// reportable flag is clear (a Response, Report or Trap). A request, such
// as an echo of our own, has it set; the engine would take such a message
// for a failed answer and give up the request, so it never sees one.
bool may_answer(const uint8_t* data, size_t size) {
  const uint8_t* at = data;
  const uint8_t* end = data + size;
  size_t length = 0;
  if (!ber_header(at, end, 0x30, &length)) return false;
  // The version is an INTEGER of one byte holding 3. Reading at[0] is valid because the header
  // check has confirmed that the content byte is present.
  if (!ber_header(at, end, 0x02, &length) || length != 1 || at[0] != 3) return false;
  at += length;
  if (!ber_header(at, end, 0x30, &length)) return false;  // msgGlobalData
  for (int field = 0; field < 2; ++field) {               // msgID, msgMaxSize
    if (!ber_header(at, end, 0x02, &length)) return false;
    at += length;
  }
  // The message flags are an octet string of exactly one byte; the two lowest bits carry the
  // security level and the next one is the reportable flag.
  if (!ber_header(at, end, 0x04, &length) || length != 1) return false;
  constexpr uint8_t kReportable = 0x04;
  // An encrypted reply with flags 0x03 passes, while a request with 0x07, or a probe with 0x04, is
  // rejected.
  return (at[0] & kReportable) == 0;
}

// Waits on an opened single session until `waiting` clears: the engine
// hands every message and its time-outs (after its retries) to the callback.
// A datagram that cannot answer (see may_answer) is taken off the socket
// before the engine reads it.
int run_session(void* handle, netsnmp_pdu* request, snmp_callback callback, void* state, const bool* waiting) {
  // A zero return means that the engine did not take the PDU, so it is freed here. After a
  // successful send it must not be touched again.
  if (snmp_sess_async_send(handle, request, callback, state) == 0) {
    snmp_free_pdu(request);
    return -1;
  }
  // The flag changes only inside snmp_sess_read and snmp_sess_timeout, which call the callback on
  // this same thread, so no lock is needed.
  while (*waiting) {
    // The descriptor count, set and time-out are rebuilt on every pass because select overwrites
    // its arguments and the time left until the next retry has changed.
    int count = 0;
    int block = 0;
    fd_set fds;
    FD_ZERO(&fds);
    timeval timeout = {};
    snmp_sess_select_info(handle, &count, &fds, &timeout, &block);
    // No request left open: nothing more can arrive.
    if (block == 1) break;
    const int ready = select(count, &fds, nullptr, nullptr, &timeout);
    if (ready > 0) {
      netsnmp_transport* transport = snmp_sess_transport(handle);
      if (transport != nullptr && transport->sock >= 0 && FD_ISSET(transport->sock, &fds)) {
        // Enough to reach the flags byte: even with the longest sequence lengths ber_header
        // accepts and four-byte numbers, it lies within the first 30 bytes.
        uint8_t peek[64];
        // MSG_PEEK leaves the datagram for the engine, and MSG_DONTWAIT keeps the call from
        // blocking should the data be gone by now. A failed peek is passed on to the engine's own
        // read.
        const ssize_t got = recv(transport->sock, peek, sizeof(peek), MSG_PEEK | MSG_DONTWAIT);
        if (got >= 0 && !may_answer(peek, static_cast<size_t>(got))) {
          // Reading without MSG_PEEK removes the whole datagram; whatever exceeds the small buffer
          // is discarded with it.
          recv(transport->sock, peek, sizeof(peek), MSG_DONTWAIT);  // dropped
          pmc_log_printf("snmp", 8, "v3RequestSession: a message that cannot answer a request; dropped.");
          // The engine's read has to be skipped, because the set still marks the socket as
          // readable although its datagram has been consumed.
          continue;
        }
      }
      snmp_sess_read(handle, &fds);
    } else if (ready == 0) {
      // Lets the engine either retransmit or, with its retries used up, report the time-out to the
      // callback, which clears the flag.
      snmp_sess_timeout(handle);
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return 0;
}

// The wait for the answer to one request.
struct v3Answer {
  // Compared with the id of each response, so it has to be the same id the request was sent with.
  int32_t requestId = 0;
  // Borrowed from the caller, which keeps the destination alive for the whole wait.
  const v3Destination* destination = nullptr;
  bool waiting = true;
  // These starting values are also the outcome if the loop ends without any callback: it then
  // counts as a time-out.
  int status = STAT_TIMEOUT;  // STAT_SUCCESS, STAT_TIMEOUT or STAT_ERROR
  int engineError = SNMPERR_TIMEOUT;
  netsnmp_pdu* response = nullptr;
  // Stays 0 when the engine recorded no IP source, and a 0 is not learnt as a port.
  uint16_t sourcePort = 0;
  ~v3Answer() {
    if (response != nullptr) snmp_free_pdu(response);
  }
};

// Only a Response to this request (or a Report), from the destination,
// answers it; an echo of the request, a trap or any other message is
// dropped and the wait goes on.
int answer_callback(int operation, netsnmp_session*, int requestId, netsnmp_pdu* pdu, void* magic) {
  auto* answer = static_cast<v3Answer*>(magic);
  // Returning 1 tells the engine that the request is finished, and 0 keeps it open for another
  // message. Once an answer has been accepted, later calls must not replace it.
  if (answer == nullptr || !answer->waiting) return 1;
  switch (operation) {
    case NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE: {
      if (pdu == nullptr) return 0;
      // A report may carry no request id (the agent could not read the
      // request); the engine matched it to the request by its message id.
      const bool response = (pdu->command == SNMP_MSG_RESPONSE && requestId == answer->requestId) ||
                            pdu->command == SNMP_MSG_REPORT;
      if (!response || !from_destination(pdu, *answer->destination)) {
        pmc_log_printf("snmp", 8, "v3RequestSession: message %d (PDU 0x%02X) is not the answer; dropped.", requestId,
                       static_cast<unsigned>(pdu->command));
        return 0;
      }
      char source[INET6_ADDRSTRLEN] = {};
      source_text(pdu, source, sizeof(source), &answer->sourcePort);
      // The engine frees its own PDU after the callback returns, so the answer has to be a copy.
      answer->response = snmp_clone_pdu(pdu);
      answer->waiting = false;
      // A report is an error even though a message arrived. Its kind becomes the engine error,
      // which lets send_sync_internal recognise a stale engine identifier and probe again.
      if (pdu->command == SNMP_MSG_REPORT) {
        answer->status = STAT_ERROR;
        answer->engineError = snmpv3_get_report_type(pdu);
      } else {
        // Running out of memory for the copy turns a good response into an error, so STAT_SUCCESS
        // guarantees that a response is present.
        answer->status = answer->response != nullptr ? STAT_SUCCESS : STAT_ERROR;
        answer->engineError = answer->response != nullptr ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
      }
      return 1;
    }
    case NETSNMP_CALLBACK_OP_TIMED_OUT:
      answer->waiting = false;
      answer->status = STAT_TIMEOUT;
      answer->engineError = SNMPERR_TIMEOUT;
      return 1;
    case NETSNMP_CALLBACK_OP_DISCONNECT:
      answer->waiting = false;
      answer->status = STAT_ERROR;
      answer->engineError = SNMPERR_ABORT;
      return 1;
    default:
      return 1;
  }
}

// Sends one probe and gathers the replies in the collector. It returns 0 even when nobody
// answered, so callers have to look at the list and not just the result.
int get_engine_id_broad_cast(IPmsSnmpTarget* target, v3BroadcastCollector* collector) {
  CPmcTraceScope trace("v3RequestSession::get_engine_id_broad_cast", snmp_log());
  if (target == nullptr || collector == nullptr) return -2;
  v3Destination destination;
  v3SessionPlan plan;
  int err = destination_of(target, &destination);
  if (err == 0) err = peer_name(destination, 0, &plan.peer);
  if (err != 0) return err;
  // Set before sending, since broadcast_callback compares each source with it to notice that a
  // single host has replied.
  collector->destination = destination.text;
  plan.timeoutMs = target->get_timeout();
  plan.retries = target->get_retries();
  // The probe needs only a request id from this PDU, so it can be released as soon as the builder
  // has copied that id.
  IPmsPdu* own = pms_create_pdu(&err);
  if (own == nullptr) return -3;
  own->set_type(PMS_PDU_GET);
  own->set_request_id(pms_next_request_id());
  // Declared before the builder, so it is destroyed after it: the session is closed while the
  // engine is still in use.
  CPmsSnmpEngineUse engine;
  if (engine.status() != 0) {
    own->release();
    return engine.status();
  }
  v3PduBuilder builder(true);
  err = builder.build(own, plan);
  own->release();
  if (err != 0) return err;
  netsnmp_session* session = builder.session();
  void* handle = builder.handle();
  netsnmp_transport* transport = snmp_sess_transport(handle);
  if (transport != nullptr && transport->sock >= 0) {
    // A destination the caller named as a broadcast address needs this.
    const int on = 1;
    setsockopt(transport->sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  }
  int status = STAT_ERROR;
  if (run_session(handle, builder.take_pdu(), broadcast_callback, collector, &collector->waiting) == 0)
    status = collector->waiting ? (collector->engines.empty() ? STAT_TIMEOUT : STAT_SUCCESS) : collector->status;
  if (status == STAT_SUCCESS) return 0;
  log_snmp_error(session, "snmp_sess_synch_response_cb");
  int result = pms_snmp_status_to_result(status);
  // -1 only says that the status was an error; the session's error number gives the specific
  // result.
  if (result == -1) result = pms_snmp_error_to_result(session->s_snmp_errno);
  // No engine answered within the wait: an empty discovery, not a failure.
  return result == -203 ? 0 : result;
}

// The engine identifier of a destination: the target's, one found before,
// or one a probe finds now (with the port the agent answered from).
int engine_id_for(IPmsSnmpTarget* target, IPmsUsmTarget* usm, const v3Destination& destination, std::string* id,
                  uint16_t* answeredPort, bool* probed) {
  *probed = false;
  // An identifier set on the target has priority and is used without a lookup or probe.
  CPmcByteString* own = usm->get_engine_id();
  if (own != nullptr && own->length() != 0) {
    id->assign(reinterpret_cast<const char*>(own->data()), own->length());
    return 0;
  }
  if (engine_ids().find(destination.key(), id)) return 0;
  // Releases the discovered targets at the end of this function, which is why the identifier is
  // copied into id before returning.
  v3BroadcastCollector collector;
  const int rc = get_engine_id_broad_cast(target, &collector);
  if (rc != 0) return rc;
  // The probe goes to one host; only its own report counts.
  for (IPmsUsmTarget* found : collector.engines) {
    IPmcNetworkAddress* address = found->get_address();
    CPmcByteString* engineId = found->get_engine_id();
    if (address == nullptr || engineId == nullptr || engineId->length() == 0) continue;
    // The same binary comparison as from_destination. A reply from another host, or an address
    // text that does not parse, is passed over.
    if (destination.protocol != IPmcNetworkAddress::PROTOCOL_IPX && address->get_text() != nullptr) {
      const int family = destination.protocol == IPmcNetworkAddress::PROTOCOL_IPV6 ? AF_INET6 : AF_INET;
      unsigned char a[sizeof(in6_addr)] = {};
      unsigned char b[sizeof(in6_addr)] = {};
      if (inet_pton(family, destination.text.c_str(), a) != 1 || inet_pton(family, address->get_text(), b) != 1 ||
          std::memcmp(a, b, family == AF_INET6 ? sizeof(in6_addr) : sizeof(in_addr)) != 0)
        continue;
    }
    id->assign(reinterpret_cast<const char*>(engineId->data()), engineId->length());
    // With port 161 asked and a reply from 1161, the caller is told 1161; with equal ports the
    // value stays untouched and the configured one is used.
    if (address->get_port() != destination.port) *answeredPort = address->get_port();
    // The shared cache holds only the identifier. The differing port goes back to the caller,
    // which records it for its own session.
    engine_ids().put(destination.key(), *id);
    *probed = true;
    return 0;
  }
  // Nobody replied, or no reply came from this host with an identifier; both count as a time-out.
  return -203;
}

}  // namespace

// One request ------------------------------------------------------------------------------------

const v3RequestSession::Learned* v3RequestSession::learned(const std::string& key) const {
  // The returned pointer leads into m_learned, so it is valid only until the next learn or clear.
  // The caller copies what it needs at once.
  for (const Learned& entry : m_learned)
    if (entry.destination == key) return &entry;
  return nullptr;
}

void v3RequestSession::learn(const std::string& key, const std::string& engineId, uint16_t answeredPort) {
  for (Learned& entry : m_learned) {
    if (entry.destination == key) {
      entry.engineId = engineId;
      // 0 means that no other port was seen, so a port learnt earlier is kept.
      if (answeredPort != 0) entry.answeredPort = answeredPort;
      return;
    }
  }
  m_learned.push_back(Learned{key, engineId, answeredPort});
}

// Checks the target, prepares the user, then finds the engine, sends, and reads the answer into
// the same PDU. It expects the target to offer the USM interface and sends nothing until the
// security settings have been checked.
int v3RequestSession::send_sync_internal(IPmsPdu* pdu, IPmsSnmpTarget* target) {
  CPmcTraceScope trace("v3RequestSession::send_sync_internal(IPmsPdu*, IPmsSnmpTarget*)", snmp_log());
  if (pdu == nullptr || target == nullptr) return -2;
  IPmsUsmTarget* usm = nullptr;
  target->query_interface(PMS_TIID_USM, reinterpret_cast<void**>(&usm));
  if (usm == nullptr) return -5;
  if (target->get_version() != PMS_SNMP_V3) return -2;

  // What the request needs, checked before anything is sent.
  v3SessionPlan plan;
  CPmsEngineUser user;
  const int32_t level = usm->get_security_level();
  bool knownLevel = false;
  for (const LevelMapping& mapping : kLevels) {
    if (mapping.level == level) {
      plan.level = mapping.engineLevel;
      knownLevel = true;
    }
  }
  if (!knownLevel) return -2;
  // Authentication is needed at levels 1 and 2. An empty pass phrase is not an error at this
  // point; the key is just left empty.
  if (level >= 1) {
    user.authProtocol = usm->get_auth_protocol();
    if (user.authProtocol != 1 && user.authProtocol != 2) return -2;
    const char* phrase = usm->get_auth_pass_phrase();
    if (phrase != nullptr && phrase[0] != '\0') {
      const int rc = pms_snmp_engine_ku(user.authProtocol, phrase, &user.authKu);
      if (rc != 0) return rc;
    }
  }
  if (level == 2) {
    user.privProtocol = usm->get_priv_protocol();
    if (user.privProtocol != 1 && user.privProtocol != 2) return -2;
    const char* phrase = usm->get_priv_pass_phrase();
    if (phrase != nullptr && phrase[0] != '\0') {
      // The privacy phrase is also turned into a key with the authentication protocol's hash, so
      // authProtocol has to be set before this step.
      const int rc = pms_snmp_engine_ku(user.authProtocol, phrase, &user.privKu);
      if (rc != 0) return rc;
    }
  }
  if (usm->get_user_name() != nullptr) user.name = usm->get_user_name();
  plan.user = user.name;
  if (usm->get_context_name() != nullptr) plan.context = usm->get_context_name();
  plan.timeoutMs = target->get_timeout();
  plan.retries = target->get_retries();
  v3Destination destination;
  int result = destination_of(target, &destination);
  if (result != 0) return result;
  result = pms_snmp_engine_start();
  if (result != 0) return result;

  // Set once, ahead of the loop, so every attempt carries the same request id.
  pdu->set_request_id(pms_next_request_id());
  // A further attempt is made only if the user entry was changed by another thread or a remembered
  // engine identifier proved out of date. Other outcomes return straight away.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // The engine of the destination, as this session learnt it or found now.
    const std::string key = destination.key();
    uint16_t answeredPort = 0;
    bool probed = false;
    // What the session learnt is consulted only if the target names no engine itself.
    const Learned* known = usm->get_engine_id()->length() == 0 ? learned(key) : nullptr;
    if (known != nullptr) {
      plan.engineId = known->engineId;
      answeredPort = known->answeredPort;
    } else {
      result = engine_id_for(target, usm, destination, &plan.engineId, &answeredPort, &probed);
      if (result != 0) return result;
      // An identifier supplied by the target is not stored, so it cannot affect later requests for
      // the same destination made without one.
      if (usm->get_engine_id()->length() == 0) learn(key, plan.engineId, answeredPort);
    }
    result = peer_name(destination, answeredPort, &plan.peer);
    if (result != 0) return result;
    // USM keys are tied to one engine, so the user has to be registered again whenever the
    // identifier changes.
    user.engineId = plan.engineId;
    // This must come before the session is opened, because open_session tells the engine that the
    // user already exists.
    result = pms_snmp_engine_put_user(user);
    if (result != 0) return result;

    v3Answer answer;
    answer.requestId = pdu->get_request_id();
    answer.destination = &destination;
    {
      // The inner block ends the use of the engine and closes the session before the answer is
      // examined; the response survives because it is a copy.
      CPmsSnmpEngineUse engine;
      if (engine.status() != 0) return engine.status();
      // Another thread put other keys for this user and engine meanwhile.
      if (!pms_snmp_engine_has_user(user)) continue;
      v3PduBuilder builder(false);
      result = builder.build(pdu, plan);
      if (result != 0) return result;
      if (run_session(builder.handle(), builder.take_pdu(), answer_callback, &answer, &answer.waiting) != 0) {
        answer.status = STAT_ERROR;
        answer.engineError = SNMPERR_GENERR;
      }
      if (answer.status != STAT_SUCCESS) {
        netsnmp_session* session = builder.session();
        // The callback kept the error in the answer, and it is written back to the session so that
        // the log call can find it.
        if (session != nullptr) session->s_snmp_errno = answer.engineError;
        log_snmp_error(session, "snmp_synch_response");
      }
    }
    // Learnt from failed answers as well: a report from port 1161 sends the next request there. A
    // source equal to the configured port needs no entry.
    if (answer.sourcePort != 0 && answer.sourcePort != destination.port) learn(key, plan.engineId, answer.sourcePort);
    if (answer.status == STAT_SUCCESS) {
      v3PduReader reader;
      netsnmp_pdu* response = answer.response;
      // The reader frees the response, so it is cleared here to keep the answer's destructor from
      // freeing it again.
      answer.response = nullptr;
      return reader.read(response, pdu, nullptr);
    }
    result = pms_snmp_status_to_result(answer.status);
    // For example, an engine error of -32 first gives -1 and then -204, the result tested below.
    if (result == -1) result = pms_snmp_error_to_result(answer.engineError);
    // An engine identifier found earlier that the agent no longer has (a
    // device replaced at the address): probe again, once.
    if (result == -204 && !probed && usm->get_engine_id()->length() == 0) {
      // Both stores have to be cleared, or the next attempt would find the same identifier again.
      // A failure right after a fresh probe does not get here, which prevents repeated probing.
      engine_ids().forget(key);
      m_learned.clear();
      continue;
    }
    return result;
  }
  return result;
}


// Result mapping ------------------------------------------------------------------------------

int pms_snmp_status_to_result(int status) {
  // -1 is not a final result but a sign to the caller that the engine's error number has to be
  // translated too.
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
  // Tells callers that the number is in no group; open_session replaces it with its own result.
  return -200;
}

int32_t pms_error_status_from_snmp(long status) {
  // Statuses 0 to 18 keep their numbers; anything outside that range becomes 100.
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
  // The kind is checked before the target is asked for its USM interface, so a community target is
  // refused with -5.
  if (target->get_kind() != PMS_TARGET_USM) return -5;
  return send_sync_internal(pdu, target);
}

int v3RequestSession::send_sync(IPmsSnmpPacket* packet) {
  CPmcTraceScope trace("v3RequestSession::send_sync(IPmsSnmpPacket*)", snmp_log());
  if (packet == nullptr) return -2;
  // The PDU and target are lent out for the call and put back whatever the result, so the packet
  // is whole again afterwards. A packet lacking either one gets -2 from the call.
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
  // On failure the output list is not written, while the packet still gets its parts back.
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
  const int started = pms_snmp_engine_start();
  if (started != 0) return started;
  // Owns the discovered targets and has to live through the loop below, which reads their
  // addresses and identifiers.
  v3BroadcastCollector collector;
  int err = get_engine_id_broad_cast(target, &collector);
  if (err != 0) return err;
  // No reply at all still produces a list, an empty one, and a result of 0.
  IPmsSnmpPacketList* list = pms_create_packet_list(&err);
  if (list == nullptr) return err != 0 ? err : -3;
  int result = 0;
  for (IPmsUsmTarget* engineTarget : collector.engines) {
    // Each engine gets a copy of the caller's target with its credentials and timings, so the
    // original keeps its broadcast address.
    IPmsSnmpTarget* clone = target->clone(&err);
    if (clone == nullptr) continue;
    IPmsUsmTarget* usm = nullptr;
    clone->query_interface(PMS_TIID_USM, reinterpret_cast<void**>(&usm));
    if (usm == nullptr) {
      clone->release();
      result = -2;
      break;
    }
    // The address recorded from the reply includes its port, so the request goes straight to where
    // that engine answered from.
    clone->set_address(engineTarget->get_address());
    CPmcByteString* engineId = engineTarget->get_engine_id();
    // With an explicit identifier, send_sync_internal neither probes nor consults what was learnt
    // for this address.
    usm->set_engine_id(engineId->data(), engineId->length());
    // Every engine also needs its own PDU, because the answer is written into the request.
    IPmsPdu* request = pdu->clone(&err);
    if (request == nullptr) {
      clone->release();
      continue;
    }
    const int rc = send_sync_internal(request, clone);
    // These results concern a single device, such as one that stopped answering, so it is left out
    // and the others are still asked.
    if (rc == -203 || rc == -204 || rc == -214 || rc == -250) {
      request->release();
      clone->release();
      continue;
    }
    // Any other failure ends the whole operation, and the answers gathered so far are released
    // with the list.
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
    // The packet holds the request and the target from here on, so releasing it is enough when the
    // list refuses it.
    if (list->push_back(answer) != 0) answer->release();
  }
  if (result != 0) {
    list->release();
    return result;
  }
  *out = list;
  return 0;
}

// Takes ownership of the answer, which is freed on return even if reading fails, so the caller
// must not use it afterwards. A null target means that only the PDU is filled.
int pms_v3_read_answer(snmp_pdu* answer, IPmsPdu* pdu, IPmsSnmpTarget* target) {
  v3PduReader reader;
  return reader.read(answer, pdu, target);
}
