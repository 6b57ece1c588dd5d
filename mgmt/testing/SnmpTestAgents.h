#pragma once
// Agents the management library's tests talk to, all on loopback addresses:
//
// - SnmpdAgent: Debian's snmpd with a generated configuration (v1/v2c
//   communities, nothing read from the machine's configuration or
//   persistent state), serving objects from data files through our
//   pass_persist script (testdata/snmp/pass_agent.py). By default it listens
//   on a free loopback port and keeps its state in a temporary folder;
//   SnmpdOptions choose the address and port (the exported NDQ API always
//   asks on port 161, so those tests take a 127.x.y.z address of their own),
//   the folder, SNMPv3 users, switched-off modules and further lines.
//   DeviceSnmpdOptions() describe the whole device the NDQ tests talk to.
//   The agent is stopped when the test process dies, however it dies.
// - ScriptedAgent: a UDP responder of our own that does what a real agent
//   will not do on demand (silence, a wrong request id, tooBig, oversized
//   datagrams, answers from several loopback addresses to one request).
//
// The implementation (SnmpTestAgents_test.cpp) uses the host's socket and
// process calls; this interface carries only neutral types, so that tests
// including the library's Winsock-shaped headers can use it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace snmptest {

using Bytes = std::vector<uint8_t>;

// The source tree's testdata folder.
std::string TestDataDir();

struct PassSubtree {
  std::string prefix;    // e.g. ".1.3.6.1.2.1.43"
  std::string dataFile;  // full path of the data file it serves
};

// An SNMPv3 user of the agent (and the parameters a client needs for it).
struct SnmpUser {
  const char* name;
  const char* auth;  // MD5 or SHA
  const char* authPhrase;
  const char* priv;  // DES, AES or empty for authNoPriv
  const char* privPhrase;
};

// The SNMPv3 users of DeviceSnmpdOptions(); the last one is the library's
// built-in default user.
const std::vector<SnmpUser>& DeviceUsers();

struct SnmpdOptions {
  std::string readCommunity = "public";
  std::string writeCommunity = "private";
  // Where snmpd listens: an IPv4 loopback address, "::1", or empty for a
  // loopback address of this process's own (127.x.y.z) that is free on
  // `port`. Port 0 is a free port the system chooses. Ports below 1024 need
  // root; Start() says so rather than trying.
  std::string address = "127.0.0.1";
  uint16_t port = 0;
  // The folder for the configuration, logs and persistent state; empty for
  // a temporary folder that Stop() removes. A given folder is left in place
  // (a test's machine root, which the test removes).
  std::string folder;
  // Served by pass_agent.py; by default the printer MIB and the maker's
  // private MIB from testdata/snmp/device.snmpdata.
  std::vector<PassSubtree> subtrees;
  // SNMPv3 users (createUser with read-write access at their level).
  std::vector<SnmpUser> users;
  // snmpd's own modules that must not answer (-I -module,...). SMUX would
  // listen on the machine's port 199.
  std::vector<std::string> disabledModules = {"smux"};
  // Further snmpd.conf lines (sysName, view, ...).
  std::vector<std::string> extraConfig;
};

SnmpdOptions DefaultSnmpdOptions();

// The printer the NDQ tests talk to (testdata/snmp/ndq_device.snmpdata): on
// port 161 of a loopback address of its own (or of ::1), communities
// "vellum" and "quarnel", the users of DeviceUsers(), its state in `folder`,
// and snmpd's host-resources modules off, since the device's tables come
// from the data file rather than from this machine.
SnmpdOptions DeviceSnmpdOptions(const std::string& folder, bool ipv6 = false);

// A loopback address (127.x.y.z) that is free on the port right now, picked
// from this process's id and `salt` so that tests running in parallel do
// not meet; empty when none is found.
std::string FreeLoopbackAddress(uint16_t port, int salt);

// One snmpd process, stopped (and its folder removed) by the destructor.
class SnmpdAgent {
 public:
  SnmpdAgent() = default;
  ~SnmpdAgent();
  SnmpdAgent(const SnmpdAgent&) = delete;
  SnmpdAgent& operator=(const SnmpdAgent&) = delete;

  // Starts snmpd and waits (at most a few seconds) until it listens; false
  // with the reason in Error() when it does not. An address or port that
  // another test took in the meantime is given up for another one.
  bool Start(const SnmpdOptions& options = DefaultSnmpdOptions());
  void Stop();
  const std::string& Address() const { return m_address; }
  uint16_t Port() const { return m_port; }
  const std::string& Error() const { return m_error; }
  std::string Log() const;
  // Every SET the pass_persist script accepted, one "OID VALUE" a line.
  std::string SetLog() const;

 private:
  bool StartOnce(const SnmpdOptions& options, int attempt);

  int m_pid = -1;
  std::string m_address;
  uint16_t m_port = 0;
  std::string m_folder;
  bool m_ownFolder = false;
  std::string m_error;
};

// A datagram the scripted agent received.
struct Request {
  int address = 0;  // which of the agent's addresses received it
  std::string from;
  uint16_t fromPort = 0;
  Bytes bytes;
};

// What the scripted agent sends back: from which of its addresses (or, with
// fromStray, from a socket on another port), and the bytes.
struct Reply {
  int address = 0;
  bool fromStray = false;
  Bytes bytes;
};

using Handler = std::function<std::vector<Reply>(const Request& request)>;

// A connected UDP socket to an agent: passes a request on and waits (at
// most two seconds) for the agent's answer.
class AgentLink {
 public:
  AgentLink(const std::string& address, uint16_t port);
  ~AgentLink();
  AgentLink(const AgentLink&) = delete;
  AgentLink& operator=(const AgentLink&) = delete;

  bool Ok() const { return m_ok; }
  // The answer, or an empty vector when none came.
  Bytes Ask(const Bytes& request);

 private:
  int m_socket = -1;
  bool m_ok = false;
};

class ScriptedAgent {
 public:
  // One UDP socket per address, all on `port` (0: one the system chooses);
  // the addresses must be loopback addresses.
  explicit ScriptedAgent(std::vector<std::string> addresses = {"127.0.0.1"}, uint16_t port = 0);
  ~ScriptedAgent();
  ScriptedAgent(const ScriptedAgent&) = delete;
  ScriptedAgent& operator=(const ScriptedAgent&) = delete;

  bool Ok() const { return m_ok; }
  uint16_t Port() const { return m_port; }
  // Replaces the handler; by default the agent is silent.
  void SetHandler(Handler handler);
  // Every request received so far.
  std::vector<Request> Requests() const;

 private:
  void Run();

  std::vector<int> m_sockets;
  int m_stray = -1;
  uint16_t m_port = 0;
  bool m_ok = false;
  std::atomic<bool> m_stop{false};
  mutable std::mutex m_lock;
  Handler m_handler;
  std::vector<Request> m_requests;
  std::thread m_thread;
};

}  // namespace snmptest
