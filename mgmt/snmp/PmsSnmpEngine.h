#pragma once
// The SNMPv3 engine (net-snmp) as the library uses it. Its state is
// process-wide, so every use goes through one lock: CPmsSnmpEngineUse holds
// it for one request. The engine is set up on first use and kept for the
// life of the process (setting it up and tearing it down per request leaks
// inside net-snmp on every cycle).
//
// It never touches the machine's SNMP configuration or persistent state: no
// configuration file is read, nothing is loaded from or saved to a
// persistent store (its directory is the library's own, under the machine's
// temporary folder), no MIB is loaded, and its log goes to the "snmp"
// category at the debug level. Each request leaves no USM user behind, so
// the keys of one request cannot serve the next.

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
