#pragma once
// The SNMPv3 engine (net-snmp) as the library uses it. The engine is set up
// on first use and kept for the life of the process (setting it up and
// tearing it down per request leaks inside net-snmp on every cycle).
//
// Its process-wide state is guarded by one readers-writer lock. A request
// holds it shared while it runs on a session of its own (net-snmp's
// single-session API), so requests to different devices proceed together;
// set-up and changes of the engine's USM user table take it exclusively,
// and wait for the requests in flight. Users are put into the table by the
// library itself, with keys localised for the destination's engine, and are
// replaced (never changed in place) when a request brings other keys for
// the same user and engine; a request checks under its shared hold that the
// table still has its keys.
//
// It never touches the machine's SNMP configuration or persistent state: no
// configuration file is read, nothing is loaded from or saved to a
// persistent store (its directory is the library's own, under the machine's
// temporary folder), no MIB is loaded, and its log goes to the "snmp"
// category at the debug level.

#include <cstddef>
#include <cstdint>
#include <string>

// A user of the engine's USM table: its keys are the pass phrases' Ku (not
// yet localised); level 0 carries none.
struct CPmsEngineUser {
  std::string engineId;  // raw octets
  std::string name;
  int32_t authProtocol = 0;  // 0 none, 1 HMAC-MD5-96, 2 HMAC-SHA-96
  int32_t privProtocol = 0;  // 0 none, 1 DES, 2 AES-128
  std::string authKu;
  std::string privKu;

  ~CPmsEngineUser();
  // The same user with the same keys.
  bool same_as(const CPmsEngineUser& other) const;
};

// Shared hold of the engine for one exchange (made after the engine is up).
class CPmsSnmpEngineUse {
 public:
  CPmsSnmpEngineUse();
  ~CPmsSnmpEngineUse();
  CPmsSnmpEngineUse(const CPmsSnmpEngineUse&) = delete;
  CPmsSnmpEngineUse& operator=(const CPmsSnmpEngineUse&) = delete;

  // 0 when the engine is ready, else the code of its failed set-up.
  int status() const { return m_status; }

 private:
  int m_status;
};

// Sets the engine up once (exclusive hold); 0 or the set-up's code.
int pms_snmp_engine_start();

// The Ku of a pass phrase for the hash of the authentication protocol (1
// MD5, 2 SHA-1), from a small cache: deriving it costs a megabyte of
// hashing. 0, -2 for an unknown protocol, or the engine's code.
int pms_snmp_engine_ku(int32_t authProtocol, const char* phrase, std::string* ku);

// Makes sure the engine's table holds this user with these keys (taking the
// exclusive hold only when it must change). Not to be called while holding
// a CPmsSnmpEngineUse.
int pms_snmp_engine_put_user(const CPmsEngineUser& user);

// Under a CPmsSnmpEngineUse: true when the table still holds the user with
// these keys (another thread may have replaced them in between).
bool pms_snmp_engine_has_user(const CPmsEngineUser& user);

// A fresh message id for an engine message (the engine's own counter is
// not safe across threads in this build of it).
long pms_snmp_engine_next_msgid();
