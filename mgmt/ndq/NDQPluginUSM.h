#pragma once
// The SNMPv3 parameters of one API context: the security model and the USM
// user a discovery or binding uses. Each discovery and binding sets the
// holder anew from the caller's block; what the caller leaves empty (or out
// of range) keeps the default. The bound objects copy the values they need
// when they are bound, so a later discovery does not change what they send.

#include <cstdint>

#include "mgmt/ndq/NDQ.h"
#include "mgmt/common/PmcNetworkAddress.h"

class IPmcGetData;

class INDQPluginUSM {
 public:
  virtual void set(int32_t securityModel, const NDQUsmParameters* block) = 0;
  virtual void release() = 0;
  virtual int32_t get_security_model() const = 0;
  virtual const char* get_user_name() const = 0;
  virtual int32_t get_security_level() const = 0;
  virtual int32_t get_auth_protocol() const = 0;
  virtual int32_t get_priv_protocol() const = 0;
  virtual const char* get_auth_pass_phrase() const = 0;
  virtual const char* get_priv_pass_phrase() const = 0;
  virtual const char* get_context_name() const = 0;
  // The agent's UDP port the caller named, 0 for the protocol's own.
  virtual uint16_t get_agent_port() const { return 0; }
  virtual ~INDQPluginUSM() = default;
};

class CNDQPluginUSM : public INDQPluginUSM {
 public:
  CNDQPluginUSM() { reset_to_defaults(); }

  void set(int32_t securityModel, const NDQUsmParameters* block) override;
  void release() override { delete this; }
  int32_t get_security_model() const override { return m_securityModel; }
  const char* get_user_name() const override { return m_userName; }
  int32_t get_security_level() const override { return m_securityLevel; }
  int32_t get_auth_protocol() const override { return m_authProtocol; }
  int32_t get_priv_protocol() const override { return m_privProtocol; }
  const char* get_auth_pass_phrase() const override { return m_authPassPhrase; }
  const char* get_priv_pass_phrase() const override { return m_privPassPhrase; }
  const char* get_context_name() const override { return m_contextName; }
  uint16_t get_agent_port() const override { return m_agentPort; }
  // Kept across `set`: the port belongs to the context, not to one call.
  void set_agent_port(uint16_t port) { m_agentPort = port; }

  // The defaults: no security model (-1), the configured user and pass
  // phrases (NDQSettings.h), authPriv with HMAC-MD5-96 and CBC-DES, no context.
  void reset_to_defaults();

 private:
  int32_t m_securityModel;
  char m_userName[64];
  int32_t m_securityLevel;
  int32_t m_authProtocol;
  int32_t m_privProtocol;
  char m_authPassPhrase[64];
  char m_privPassPhrase[64];
  char m_contextName[512];
  uint16_t m_agentPort = 0;
};

// The USM values one request object is given, as one record.
struct PmcUsmValues {
  const char* userName = "";
  int32_t securityLevel = 0;
  int32_t authProtocol = 0;
  int32_t privProtocol = 0;
  const char* authPassPhrase = "";
  const char* privPassPhrase = "";
  const char* contextName = "";
};

// A bound object's own copy of the holder's values, taken at binding.
struct NDQBoundUsm {
  int32_t securityModel = -1;
  char userName[64] = {};
  int32_t securityLevel = 0;
  int32_t authProtocol = 0;
  int32_t privProtocol = 0;
  char authPassPhrase[64] = {};
  char privPassPhrase[64] = {};
  char contextName[512] = {};

  void copy_from(const INDQPluginUSM* usm);
  PmcUsmValues values() const;
};

// Where and how a bound object reaches its device, taken at binding.
struct NDQAgentBinding {
  IPmcNetworkAddress::EProtocol protocol = IPmcNetworkAddress::PROTOCOL_UNKNOWN;
  char address[64] = {};
  uint16_t port = 0;
  uint32_t timeout = 0;
  uint32_t retries = 0;
  uint32_t maxMessageSize = 0;
  NDQBoundUsm usm;

  // -2 for a null address, a protocol without an agent port, or an address
  // that does not fit its field; 0 once bound. An IP agent listens on the
  // holder's port when one is named.
  int bind(IPmcNetworkAddress::EProtocol protocol, const char* address, const INDQPluginUSM* usm, uint32_t timeout,
           uint32_t retries, uint32_t maxMessageSize);
  // Points `request` at the bound agent; the request's own answer.
  int init_request(IPmcGetData* request) const;
};
