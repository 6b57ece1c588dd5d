/*
 * Turns the caller's parameter block into a full set of SNMPv3 values and carries them to a
 * request. The holder's set() lays the usable block fields over the defaults, bind() copies the
 * holder into the binding, and init_request() passes that copy on as a record of pointers. A
 * binding therefore needs a successful bind() first, and another one to pick up later changes in
 * the holder.
 */
#include "mgmt/ndq/NDQPluginUSM.h"

#include <cstring>

#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/ndq/PmcGetData.h"

namespace {

// Shared by the security model, the level and both protocols: -1 or 3 is refused and the default
// stays.
bool in_range(int32_t value) { return value >= 0 && value <= 2; }

// A block text may lack its terminator; it is cut to the field.
template <size_t N, size_t M>
void take_text(char (&field)[N], const char (&text)[M]) {
  static_assert(N == M, "block and holder fields have the same width");
  if (text[0] == '\0') return;
  // A 64-character text without a terminator fills copy[0] to copy[63]; the extra byte holds the
  // zero that ends it.
  char copy[M + 1];
  std::memcpy(copy, text, M);
  copy[M] = '\0';
  ndq_copy_text(field, copy);
}

}  // namespace

void CNDQPluginUSM::reset_to_defaults() {
  NDQDefaultCredentials credentials;
  ndq_get_default_credentials(&credentials);
  m_securityModel = -1;
  ndq_copy_text(m_userName, credentials.userName);
  m_securityLevel = 2;
  m_authProtocol = 1;
  m_privProtocol = 1;
  ndq_copy_text(m_authPassPhrase, credentials.authPassPhrase);
  ndq_copy_text(m_privPassPhrase, credentials.privPassPhrase);
  ndq_copy_text(m_contextName, "");
  std::memset(&credentials, 0, sizeof(credentials));
}

void CNDQPluginUSM::set(int32_t securityModel, const NDQUsmParameters* block) {
  // Starting over keeps one call's values out of the next: a user name given earlier gives way to
  // the configured one when the new block leaves it empty.
  reset_to_defaults();
  if (in_range(securityModel)) m_securityModel = securityModel;
  if (block == nullptr) return;
  take_text(m_userName, block->userName);
  if (in_range(block->securityLevel)) m_securityLevel = block->securityLevel;
  if (in_range(block->authProtocol)) m_authProtocol = block->authProtocol;
  if (in_range(block->privProtocol)) m_privProtocol = block->privProtocol;
  take_text(m_authPassPhrase, block->authPassPhrase);
  take_text(m_privPassPhrase, block->privPassPhrase);
  take_text(m_contextName, block->contextName);
}

void NDQBoundUsm::copy_from(const INDQPluginUSM* usm) {
  // Without a holder the copy gets the struct's own initial values, level and protocols 0, not the
  // holder's defaults of 2 and 1.
  if (usm == nullptr) {
    *this = NDQBoundUsm();
    return;
  }
  securityModel = usm->get_security_model();
  ndq_copy_text(userName, usm->get_user_name());
  securityLevel = usm->get_security_level();
  authProtocol = usm->get_auth_protocol();
  privProtocol = usm->get_priv_protocol();
  ndq_copy_text(authPassPhrase, usm->get_auth_pass_phrase());
  ndq_copy_text(privPassPhrase, usm->get_priv_pass_phrase());
  ndq_copy_text(contextName, usm->get_context_name());
}

// The texts are not copied: the record points into this object and is good only while the object
// lives and is not filled again.
PmcUsmValues NDQBoundUsm::values() const {
  PmcUsmValues values;
  values.userName = userName;
  values.securityLevel = securityLevel;
  values.authProtocol = authProtocol;
  values.privProtocol = privProtocol;
  values.authPassPhrase = authPassPhrase;
  values.privPassPhrase = privPassPhrase;
  values.contextName = contextName;
  return values;
}

int NDQAgentBinding::bind(IPmcNetworkAddress::EProtocol protocol, const char* address, const INDQPluginUSM* usm,
                          uint32_t timeout, uint32_t retries, uint32_t maxMessageSize) {
  if (address == nullptr) return -2;
  uint16_t agentPort = 0;
  switch (protocol) {
    case IPmcNetworkAddress::PROTOCOL_IPV4:
    case IPmcNetworkAddress::PROTOCOL_IPV6:
      agentPort = usm != nullptr && usm->get_agent_port() != 0 ? usm->get_agent_port() : 161;
      break;
    case IPmcNetworkAddress::PROTOCOL_IPX:
      agentPort = 36879;
      break;
    default:
      return -2;
  }
  // An address that does not fit its field would name another device.
  if (!ndq_copy_text(this->address, address)) return -2;
  // The remaining fields change only after the address is known to fit, so a -2 leaves the earlier
  // protocol, port and USM copy in place.
  this->protocol = protocol;
  port = agentPort;
  this->timeout = timeout;
  this->retries = retries;
  this->maxMessageSize = maxMessageSize;
  this->usm.copy_from(usm);
  return 0;
}

int NDQAgentBinding::init_request(IPmcGetData* request) const {
  return request->init(address, protocol, port, usm.securityModel, usm.values(), timeout, retries, maxMessageSize);
}
