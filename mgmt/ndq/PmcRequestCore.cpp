/*
 * Turns an address, a security model and credentials into a target and an empty PDU, then fills
 * that PDU with bindings. init has to come first, since both adding methods answer -8 while there
 * is no PDU. A community other than the configured one is set before init, which passes it to the
 * target. Calling init again releases the earlier target, address and PDU, so bindings added
 * before it are lost.
 */
#include "mgmt/ndq/PmcRequestCore.h"

#include "mgmt/ndq/NDQSettings.h"
#include "mgmt/ndq/PmcGetData.h"
#include "mgmt/common/PmcNetworkHelper.h"
#include "mgmt/snmp/PmsObjectId.h"
#include "mgmt/snmp/PmsPdu.h"
#include "mgmt/snmp/PmsSnmpTarget.h"
#include "mgmt/snmp/PmsSnmpValue.h"

// Anything outside 1 to the limit becomes the limit itself: over IPv4, 0 and 2000 both give 1400,
// while 512 stays 512. Every protocol other than IPX uses the IP limit.
uint32_t pmc_effective_max_message_size(IPmcNetworkAddress::EProtocol protocol, uint32_t requested) {
  const uint32_t limit = protocol == IPmcNetworkAddress::PROTOCOL_IPX ? kPmcMaxMessageSizeIpx : kPmcMaxMessageSizeIp;
  return requested >= 1 && requested <= limit ? requested : limit;
}

int pmc_address_protocol(const char* text, IPmcNetworkAddress::EProtocol* protocol) {
  if (text == nullptr || protocol == nullptr) return -2;
  return pmc_get_address_protocol(text, protocol);
}

// Starts with the configured read community, so init has one to use even if set_community is never
// called.
CPmcRequestCore::CPmcRequestCore() {
  NDQDefaultCredentials credentials;
  ndq_get_default_credentials(&credentials);
  ndq_copy_text(m_community, credentials.readCommunity);
}

CPmcRequestCore::~CPmcRequestCore() { release_objects(); }

// Runs at the start of init and again in the destructor. Pointers are cleared so that nothing is
// released twice, and the targets go before the address they were given.
void CPmcRequestCore::release_objects() {
  pms_release_pdu(&m_pdu);
  if (m_communityTarget != nullptr) m_communityTarget->release();
  if (m_usmTarget != nullptr) m_usmTarget->release();
  m_communityTarget = nullptr;
  m_usmTarget = nullptr;
  if (m_address != nullptr) m_address->release();
  m_address = nullptr;
}

int CPmcRequestCore::set_community(const char* community) {
  if (community == nullptr) return -2;
  ndq_copy_text(m_community, community);
  return 0;
}

// Any model other than 2, including the initial -1, selects the community target.
IPmsSnmpTarget* CPmcRequestCore::target() const {
  if (m_securityModel == 2) return m_usmTarget;
  return m_communityTarget;
}

int CPmcRequestCore::init(const char* address, IPmcNetworkAddress::EProtocol protocol, uint16_t port,
                          int32_t securityModel, const PmcUsmValues& usm, uint32_t timeout, uint32_t retries,
                          uint32_t maxMessageSize) {
  if (address == nullptr) return -2;
  // The null check comes first, so a null address leaves an earlier preparation intact.
  release_objects();
  int err = 0;
  m_address = pmc_create_network_address(&err);
  if (m_address == nullptr) return err != 0 ? err : -3;
  err = m_address->set(address, protocol, port);
  if (err != 0) return err;

  // The limit follows the protocol the address object reports, not the parameter.
  const uint32_t maxSize = pmc_effective_max_message_size(m_address->get_protocol(), maxMessageSize);
  m_securityModel = securityModel;
  IPmsSnmpTarget* common = nullptr;
  if (securityModel == 2) {
    m_usmTarget = pms_create_usm_target(&err);
    if (m_usmTarget == nullptr) return -3;
    common = m_usmTarget;
    common->set_timeout(static_cast<int32_t>(timeout));
    common->set_retries(static_cast<int32_t>(retries));
    common->set_version(PMS_SNMP_V3);
    err = common->set_address(m_address);
    if (err != 0) return err;
    // A user name the target refuses (above 32 characters) fails the
    // request here: left unset, the request would go out as another user.
    err = m_usmTarget->set_user_name(usm.userName != nullptr ? usm.userName : "");
    if (err != 0) return err;
    m_usmTarget->set_security_level(usm.securityLevel);
    m_usmTarget->set_auth_protocol(usm.authProtocol);
    m_usmTarget->set_priv_protocol(usm.privProtocol);
    m_usmTarget->set_auth_pass_phrase(usm.authPassPhrase != nullptr ? usm.authPassPhrase : "");
    m_usmTarget->set_priv_pass_phrase(usm.privPassPhrase != nullptr ? usm.privPassPhrase : "");
    m_usmTarget->set_context_name(usm.contextName != nullptr ? usm.contextName : "");
  } else {
    m_communityTarget = pms_create_community_target(&err);
    if (m_communityTarget == nullptr) return -3;
    common = m_communityTarget;
    common->set_timeout(static_cast<int32_t>(timeout));
    common->set_retries(static_cast<int32_t>(retries));
    common->set_version(PMS_SNMP_V1);
    err = m_communityTarget->set_community(m_community);
    if (err != 0) return err;
    err = common->set_address(m_address);
    if (err != 0) return err;
  }
  common->set_max_message_size(maxSize);
  // The PDU is made last. If an earlier step fails, m_pdu is still null and adding a binding is
  // refused with -8, even though a half-prepared target may exist.
  m_pdu = pms_create_pdu(&err);
  return m_pdu != nullptr ? 0 : -3;
}

int CPmcRequestCore::add_binding(const char* text, bool instance) {
  if (text == nullptr) return -2;
  if (m_pdu == nullptr) return -8;
  int err = 0;
  IPmsObjectId* oid = pms_create_oid_from_text(text, &err);
  if (oid == nullptr) return err != 0 ? err : -3;
  // Parsing can yield an object that is not valid, as for "1.3.x.1", so a non-null result is not
  // enough.
  if (!oid->is_valid() || oid->get_size() == 0) {
    oid->release();
    return -2;
  }
  if (instance && (err = oid->append(0)) != 0) {
    oid->release();
    return err;
  }
  // On success the name is left to the PDU; only a failed add releases it here.
  err = m_pdu->add_varbind(oid, nullptr);
  if (err != 0) oid->release();
  return err;
}

int CPmcRequestCore::add_integer_binding(const char* text, const char* index, int32_t value) {
  if (text == nullptr || index == nullptr) return -2;
  if (m_pdu == nullptr) return -8;
  int err = 0;
  IPmsObjectId* oid = pms_create_oid_from_text(text, &err);
  if (oid == nullptr) return err != 0 ? err : -3;
  IPmsSnmpValue* integer = pms_create_value_int(value, PMS_TYPE_INTEGER, &err);
  if (integer == nullptr) {
    oid->release();
    return err != 0 ? err : -3;
  }
  err = oid->append_text(index);
  // The index is text too, so the joined name is checked after appending.
  if (err == 0 && (!oid->is_valid() || oid->get_size() == 0)) err = -2;
  if (err == 0) err = m_pdu->add_varbind(oid, integer);
  // One exit releases both objects if appending, checking or adding failed; on success they stay
  // with the PDU.
  if (err != 0) {
    oid->release();
    integer->release();
  }
  return err;
}
