#pragma once
// SNMP targets: where and how one request goes. A community target (SNMP v1
// and v2c) carries a community string; a USM target (SNMPv3) carries the
// user-based security data. Both share the common fields of
// CPmsSnmpTargetBase and expose exactly one IPmsSnmpTarget, whichever of
// their interfaces they are reached through.

#include <cstdint>

#include "mgmt/common/PmcByteString.h"
#include "mgmt/common/PmcMemory.h"
#include "mgmt/common/PmcString.h"

class IPmcNetworkAddress;
class IPmsCommunityTarget;
class IPmsUsmTarget;

// Target kinds and the ids of IPmsSnmpTarget::query_interface.
enum : int {
  PMS_TARGET_COMMUNITY = 0,
  PMS_TARGET_USM = 1,
};
enum : int {
  PMS_TIID_TARGET = 0,
  PMS_TIID_TARGET_BASE = 1,
  PMS_TIID_COMMUNITY = 3,  // 2 answers the same
  PMS_TIID_USM = 5,        // 4 answers the same
};

// The SNMP versions a target names.
enum : int32_t {
  PMS_SNMP_V1 = 0,
  PMS_SNMP_V2C = 1,
  PMS_SNMP_V3 = 2,
};

class IPmsTargetVisitor {
 public:
  virtual int visit_community_target(IPmsCommunityTarget* target) = 0;
  virtual int visit_usm_target(IPmsUsmTarget* target) = 0;

 protected:
  ~IPmsTargetVisitor() = default;
};

class IPmsSnmpTarget {
 public:
  virtual int accept(IPmsTargetVisitor* visitor) = 0;
  virtual void release() = 0;
  virtual void reset() = 0;
  virtual IPmsSnmpTarget* clone(int* err) const = 0;
  virtual int copy_from(const IPmsSnmpTarget* other) = 0;
  virtual bool equals(const IPmsSnmpTarget* other) const = 0;
  virtual int get_kind() const = 0;
  virtual void query_interface(int id, void** out) = 0;
  virtual void set_version(int32_t version) = 0;
  virtual void set_timeout(int32_t timeout) = 0;
  virtual void set_retries(int32_t retries) = 0;
  virtual void set_max_message_size(uint64_t size) = 0;
  virtual void set_port(uint16_t port) = 0;
  virtual int32_t get_version() const = 0;
  virtual int32_t get_timeout() const = 0;
  virtual int32_t get_retries() const = 0;
  virtual uint64_t get_max_message_size() const = 0;
  virtual uint16_t get_port() const = 0;
  virtual int set_address(IPmcNetworkAddress* address) = 0;
  virtual IPmcNetworkAddress* get_address() const = 0;

 protected:
  virtual ~IPmsSnmpTarget() = default;
};

class IPmsCommunityTarget : public virtual IPmsSnmpTarget {
 public:
  virtual int set_community(const char* community) = 0;
  virtual const char* get_community() const = 0;

 protected:
  ~IPmsCommunityTarget() override = default;
};

class IPmsUsmTarget : public virtual IPmsSnmpTarget {
 public:
  virtual const char* get_user_name() const = 0;
  virtual int32_t get_security_level() const = 0;
  virtual int32_t get_auth_protocol() const = 0;
  virtual int32_t get_priv_protocol() const = 0;
  virtual const char* get_auth_pass_phrase() const = 0;
  virtual const char* get_priv_pass_phrase() const = 0;
  virtual const char* get_context_name() const = 0;
  virtual CPmcByteString* get_engine_id() = 0;
  virtual int set_user_name(const char* name) = 0;
  virtual int set_security_level(int32_t level) = 0;
  virtual int set_auth_protocol(int32_t protocol) = 0;
  virtual int set_priv_protocol(int32_t protocol) = 0;
  virtual int set_auth_pass_phrase(const char* phrase) = 0;
  virtual int set_priv_pass_phrase(const char* phrase) = 0;
  virtual int set_context_name(const char* name) = 0;
  virtual int set_engine_id(const void* data, size_t length) = 0;

 protected:
  ~IPmsUsmTarget() override = default;
};

class CPmsSnmpTargetBase : public virtual IPmsSnmpTarget, public CPmcHeapObject {
 public:
  ~CPmsSnmpTargetBase() override;

  void release() override;
  void set_version(int32_t version) override { m_version = version; }
  void set_timeout(int32_t timeout) override { m_timeout = timeout; }
  void set_retries(int32_t retries) override { m_retries = retries; }
  void set_max_message_size(uint64_t size) override { m_maxMessageSize = size; }
  void set_port(uint16_t port) override { m_port = port; }
  int32_t get_version() const override { return m_version; }
  int32_t get_timeout() const override { return m_timeout; }
  int32_t get_retries() const override { return m_retries; }
  uint64_t get_max_message_size() const override { return m_maxMessageSize; }
  uint16_t get_port() const override { return m_port; }
  int set_address(IPmcNetworkAddress* address) override;
  IPmcNetworkAddress* get_address() const override { return m_address; }

 protected:
  // Copies the common fields (address first); 0 or the address's error.
  int copy_common(const IPmsSnmpTarget* other);
  // The first steps of a kind's copy_from: -2 for a null `other`; else the
  // common fields copied and `other`'s interface `kindId` in *kind (-2 when it
  // has none). *kind stays null when `other` is this target: nothing to copy.
  int begin_copy(const IPmsSnmpTarget* other, int kindId, void** kind);
  // query_interface of a kind: the common ids, and `kindId` with its older
  // alias `aliasId` answering `kind`.
  void answer_interface(int id, void** out, int kindId, int aliasId, void* kind);

 private:
  int32_t m_version = -1;
  int32_t m_timeout = -1;
  int32_t m_retries = 0;
  uint64_t m_maxMessageSize = 0;
  uint16_t m_port = 0;
  IPmcNetworkAddress* m_address = nullptr;  // owned copy
};

class CPmsCommunityTarget : public CPmsSnmpTargetBase, public IPmsCommunityTarget {
 public:
  CPmsCommunityTarget() = default;
  ~CPmsCommunityTarget() override;

  int accept(IPmsTargetVisitor* visitor) override;
  void reset() override;
  IPmsSnmpTarget* clone(int* err) const override;
  int copy_from(const IPmsSnmpTarget* other) override;
  bool equals(const IPmsSnmpTarget* other) const override;
  int get_kind() const override { return PMS_TARGET_COMMUNITY; }
  void query_interface(int id, void** out) override;
  int set_community(const char* community) override;
  const char* get_community() const override { return m_community; }

 private:
  char* m_community = nullptr;  // NUL-terminated heap copy, or none
};

class CPmsUsmTarget : public CPmsSnmpTargetBase, public IPmsUsmTarget {
 public:
  static constexpr size_t kMaxUserName = 32;

  int accept(IPmsTargetVisitor* visitor) override;
  void reset() override {}
  IPmsSnmpTarget* clone(int* err) const override;
  int copy_from(const IPmsSnmpTarget* other) override;
  bool equals(const IPmsSnmpTarget* other) const override;
  int get_kind() const override { return PMS_TARGET_USM; }
  void query_interface(int id, void** out) override;

  const char* get_user_name() const override { return m_userName.c_str(); }
  int32_t get_security_level() const override { return m_securityLevel; }
  int32_t get_auth_protocol() const override { return m_authProtocol; }
  int32_t get_priv_protocol() const override { return m_privProtocol; }
  const char* get_auth_pass_phrase() const override { return m_authPassPhrase.c_str(); }
  const char* get_priv_pass_phrase() const override { return m_privPassPhrase.c_str(); }
  const char* get_context_name() const override { return m_contextName.c_str(); }
  CPmcByteString* get_engine_id() override { return &m_engineId; }
  int set_user_name(const char* name) override;
  int set_security_level(int32_t level) override;
  int set_auth_protocol(int32_t protocol) override;
  int set_priv_protocol(int32_t protocol) override;
  int set_auth_pass_phrase(const char* phrase) override;
  int set_priv_pass_phrase(const char* phrase) override;
  int set_context_name(const char* name) override;
  int set_engine_id(const void* data, size_t length) override;

 private:
  CPmcString m_userName;
  int32_t m_securityLevel = 0;
  int32_t m_authProtocol = 0;
  int32_t m_privProtocol = 0;
  CPmcString m_authPassPhrase;
  CPmcString m_privPassPhrase;
  CPmcString m_contextName;
  CPmcByteString m_engineId;
};

IPmsSnmpTarget* pms_create_target(int kind, int* err);
IPmsCommunityTarget* pms_create_community_target(int* err);
IPmsUsmTarget* pms_create_usm_target(int* err);

// Releases the target a holder points to, when there is one.
void pms_release_target(IPmsSnmpTarget** target);
