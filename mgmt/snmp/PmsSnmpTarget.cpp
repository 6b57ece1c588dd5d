/*
 * Targets hold the settings for reaching one SNMP peer, in a community kind and a USM kind over a
 * common base. A copy runs from clone to copy_from, then to begin_copy, which takes over the
 * common fields and asks the source for the wanted interface, and last to the setters of the kind.
 * Each target keeps its own copies of its texts and address. Failures travel up as codes, and the
 * first one stops the copy.
 */
#include "mgmt/snmp/PmsSnmpTarget.h"

#include <cstring>

#include "mgmt/common/PmcErrorOut.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/common/PmcNetworkAddress.h"

namespace {

// Stores a text in a CPmcString; -3 when the copy could not be made.
int store_text(CPmcString& field, const char* text) {
  // Null is stored as an empty text, so the two cannot be told apart afterwards.
  if (text == nullptr) text = "";
  const size_t length = std::strlen(text);
  field.assign(text, length);
  // A length other than the one asked for is the sign that the copy failed; an empty text
  // therefore passes without any memory.
  return field.length() == length ? 0 : -3;
}

// `other`'s interface `kindId`; null when it is not of that kind.
void* kind_of(const IPmsSnmpTarget* other, int kindId) {
  void* kind = nullptr;
  // The cast is needed because query_interface is not const, though answering it changes nothing
  // in the targets defined here.
  const_cast<IPmsSnmpTarget*>(other)->query_interface(kindId, &kind);
  return kind;
}

template <class T>
T* make_target(int* err) {
  T* target = pmc_new<T>();
  pmc_set_err(err, target != nullptr ? 0 : -3);
  return target;
}

}  // namespace

IPmsSnmpTarget* pms_create_target(int kind, int* err) {
  // A USM target is not made here but by pms_create_usm_target; asking for that kind gives -2.
  if (kind != PMS_TARGET_COMMUNITY) {
    pmc_set_err(err, -2);
    return nullptr;
  }
  return make_target<CPmsCommunityTarget>(err);
}

IPmsCommunityTarget* pms_create_community_target(int* err) { return make_target<CPmsCommunityTarget>(err); }

IPmsUsmTarget* pms_create_usm_target(int* err) { return make_target<CPmsUsmTarget>(err); }

void pms_release_target(IPmsSnmpTarget** target) {
  // Clearing the caller's pointer makes a second call with it do nothing.
  if (target != nullptr && *target != nullptr) {
    (*target)->release();
    *target = nullptr;
  }
}

// Common part ------------------------------------------------------------------------

CPmsSnmpTargetBase::~CPmsSnmpTargetBase() {
  if (m_address != nullptr) m_address->release();
}

void CPmsSnmpTargetBase::release() { delete this; }

int CPmsSnmpTargetBase::set_address(IPmcNetworkAddress* address) {
  if (address != nullptr && address == m_address) return 0;  // already our own copy
  // The old address goes before the new one is cloned, so a failed clone leaves the target with no
  // address.
  if (m_address != nullptr) m_address->release();
  m_address = nullptr;
  if (address == nullptr) return 0;
  IPmcNetworkAddress* copy = nullptr;
  // An object handed back together with a failure code is released below, not kept.
  int rc = address->clone(&copy);
  if (rc == 0)
    m_address = copy;
  else if (copy != nullptr)
    copy->release();
  return rc;
}

int CPmsSnmpTargetBase::copy_common(const IPmsSnmpTarget* other) {
  // The address goes first because it is the only step that can fail; on failure the numbers below
  // keep their old values.
  int rc = set_address(other->get_address());
  if (rc != 0) return rc;
  m_version = other->get_version();
  m_timeout = other->get_timeout();
  m_retries = other->get_retries();
  m_maxMessageSize = other->get_max_message_size();
  m_port = other->get_port();
  return 0;
}

int CPmsSnmpTargetBase::begin_copy(const IPmsSnmpTarget* other, int kindId, void** kind) {
  *kind = nullptr;
  if (other == nullptr) return -2;
  // Copying a target onto itself succeeds with a null kind, which copy_from reads as nothing left
  // to do.
  if (other == static_cast<const IPmsSnmpTarget*>(this)) return 0;
  int rc = copy_common(other);
  if (rc != 0) return rc;
  *kind = kind_of(other, kindId);
  // The kind is judged after the common fields are taken over: a USM source given to a community
  // target passes on its version and port, then ends in -2.
  return *kind != nullptr ? 0 : -2;
}

// The derived class passes `kind` already cast to its own interface, since a void pointer carries
// no type and base parts of an object can lie at different addresses. The receiver must cast back
// to exactly that interface. An unknown id stores null, which kind_of's callers test for.
void CPmsSnmpTargetBase::answer_interface(int id, void** out, int kindId, int aliasId, void* kind) {
  if (out == nullptr) return;
  if (id == PMS_TIID_TARGET)
    *out = static_cast<IPmsSnmpTarget*>(this);
  else if (id == PMS_TIID_TARGET_BASE)
    *out = this;
  else if (id == kindId || id == aliasId)
    *out = kind;
  else
    *out = nullptr;
}

// Community target --------------------------------------------------------------------

CPmsCommunityTarget::~CPmsCommunityTarget() { pmc_free(m_community); }

int CPmsCommunityTarget::accept(IPmsTargetVisitor* visitor) { return visitor->visit_community_target(this); }

// Only the community is dropped; the address, version and other common fields stay.
void CPmsCommunityTarget::reset() {
  pmc_free(m_community);
  m_community = nullptr;
}

void CPmsCommunityTarget::query_interface(int id, void** out) {
  answer_interface(id, out, PMS_TIID_COMMUNITY, 2, static_cast<IPmsCommunityTarget*>(this));
}

IPmsSnmpTarget* CPmsCommunityTarget::clone(int* err) const {
  return pmc_new_filled<CPmsCommunityTarget>(err, [this](CPmsCommunityTarget* copy) { return copy->copy_from(this); });
}

int CPmsCommunityTarget::copy_from(const IPmsSnmpTarget* other) {
  void* kind = nullptr;
  int rc = begin_copy(other, PMS_TIID_COMMUNITY, &kind);
  // Zero with a null kind is the copy onto itself, where the community is already in place.
  if (rc != 0 || kind == nullptr) return rc;
  return set_community(static_cast<IPmsCommunityTarget*>(kind)->get_community());
}

// Only the community counts: targets with different addresses or ports are equal when their
// communities match.
bool CPmsCommunityTarget::equals(const IPmsSnmpTarget* other) const {
  if (other == nullptr) return false;
  void* kind = kind_of(other, PMS_TIID_COMMUNITY);
  if (kind == nullptr) return false;
  const char* theirs = static_cast<IPmsCommunityTarget*>(kind)->get_community();
  // A community that was never set differs from an empty one, unlike the USM texts.
  if (m_community == nullptr || theirs == nullptr) return m_community == nullptr && theirs == nullptr;
  return std::strcmp(m_community, theirs) == 0;
}

int CPmsCommunityTarget::set_community(const char* community) {
  // The pointer already held needs no copy. Null goes on, to clear the field.
  if (community == m_community && community != nullptr) return 0;
  char* copy = nullptr;
  if (community != nullptr) {
    const size_t length = std::strlen(community);
    // The terminator is counted in: a community of six characters takes seven bytes, and all seven
    // are copied.
    copy = static_cast<char*>(pmc_alloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, community, length + 1);
  }
  // Freed only after the copy is made, so an argument pointing into the old text can still be
  // read. When memory is short the field ends up null and the result is -3.
  pmc_free(m_community);
  m_community = copy;
  return community != nullptr && copy == nullptr ? -3 : 0;
}

// USM target -----------------------------------------------------------------------------

int CPmsUsmTarget::accept(IPmsTargetVisitor* visitor) { return visitor->visit_usm_target(this); }

void CPmsUsmTarget::query_interface(int id, void** out) {
  answer_interface(id, out, PMS_TIID_USM, 4, static_cast<IPmsUsmTarget*>(this));
}

IPmsSnmpTarget* CPmsUsmTarget::clone(int* err) const {
  return pmc_new_filled<CPmsUsmTarget>(err, [this](CPmsUsmTarget* copy) { return copy->copy_from(this); });
}

int CPmsUsmTarget::copy_from(const IPmsSnmpTarget* other) {
  void* kind = nullptr;
  int rc = begin_copy(other, PMS_TIID_USM, &kind);
  if (rc != 0 || kind == nullptr) return rc;
  auto* usm = static_cast<IPmsUsmTarget*>(kind);
  // Each setter's code is checked, so a failure stops here with the earlier fields already
  // changed.
  if ((rc = set_user_name(usm->get_user_name())) != 0) return rc;
  if ((rc = set_security_level(usm->get_security_level())) != 0) return rc;
  if ((rc = set_auth_protocol(usm->get_auth_protocol())) != 0) return rc;
  if ((rc = set_priv_protocol(usm->get_priv_protocol())) != 0) return rc;
  if ((rc = set_auth_pass_phrase(usm->get_auth_pass_phrase())) != 0) return rc;
  if ((rc = set_priv_pass_phrase(usm->get_priv_pass_phrase())) != 0) return rc;
  if ((rc = set_context_name(usm->get_context_name())) != 0) return rc;
  // The identifier is copied by length, not as text, because it may contain zero bytes.
  CPmcByteString* engine = usm->get_engine_id();
  return set_engine_id(engine->data(), engine->length());
}

bool CPmsUsmTarget::equals(const IPmsSnmpTarget* other) const {
  if (other == nullptr) return false;
  void* kind = kind_of(other, PMS_TIID_USM);
  if (kind == nullptr) return false;
  const auto* usm = static_cast<const IPmsUsmTarget*>(kind);
  // The engine identifier is learnt, not configured: it plays no part.
  return m_userName.compare(usm->get_user_name()) == 0 && m_securityLevel == usm->get_security_level() &&
         m_authProtocol == usm->get_auth_protocol() && m_privProtocol == usm->get_priv_protocol() &&
         m_authPassPhrase.compare(usm->get_auth_pass_phrase()) == 0 &&
         m_privPassPhrase.compare(usm->get_priv_pass_phrase()) == 0 &&
         m_contextName.compare(usm->get_context_name()) == 0;
}

int CPmsUsmTarget::set_user_name(const char* name) {
  // Checked before storing, so a name that is too long leaves the old one in place; exactly
  // kMaxUserName bytes still fit.
  if (name != nullptr && std::strlen(name) > kMaxUserName) return -2;
  return store_text(m_userName, name);
}

int CPmsUsmTarget::set_security_level(int32_t level) {
  // Any value is stored as it comes; the constant 0 lets copy_from treat this like the setters
  // that can fail.
  m_securityLevel = level;
  return 0;
}

int CPmsUsmTarget::set_auth_protocol(int32_t protocol) {
  m_authProtocol = protocol;
  return 0;
}

int CPmsUsmTarget::set_priv_protocol(int32_t protocol) {
  m_privProtocol = protocol;
  return 0;
}

int CPmsUsmTarget::set_auth_pass_phrase(const char* phrase) { return store_text(m_authPassPhrase, phrase); }

int CPmsUsmTarget::set_priv_pass_phrase(const char* phrase) { return store_text(m_privPassPhrase, phrase); }

int CPmsUsmTarget::set_context_name(const char* name) { return store_text(m_contextName, name); }

int CPmsUsmTarget::set_engine_id(const void* data, size_t length) {
  // Null data or a zero length, either one alone, is reduced to the same empty form.
  if (data == nullptr || length == 0) return m_engineId.set(nullptr, 0);
  return m_engineId.set(data, length);
}
