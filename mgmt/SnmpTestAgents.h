#pragma once
// Agents the management library's tests talk to, all on loopback addresses:
//
// - SnmpdAgent: Debian's snmpd on a free loopback port with a generated
//   configuration in a temporary folder (v1/v2c communities, nothing read
//   from the machine's configuration or persistent state), serving the
//   printer MIB and the maker's private MIB from a data file through our
//   pass_persist script (testdata/snmp/pass_agent.py). More subtrees, data
//   files and configuration lines (SNMPv3 users, ...) are added through
//   SnmpdOptions.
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

struct SnmpdOptions {
  std::string readCommunity = "public";
  std::string writeCommunity = "private";
  // Served by pass_agent.py; by default the printer MIB and the maker's
  // private MIB from testdata/snmp/device.snmpdata.
  std::vector<PassSubtree> subtrees;
  // Further snmpd.conf lines (createUser, rouser, view, ...).
  std::vector<std::string> extraConfig;
};

SnmpdOptions DefaultSnmpdOptions();

// One snmpd process, stopped (and its folder removed) by the destructor.
class SnmpdAgent {
 public:
  SnmpdAgent() = default;
  ~SnmpdAgent();
  SnmpdAgent(const SnmpdAgent&) = delete;
  SnmpdAgent& operator=(const SnmpdAgent&) = delete;

  // Starts snmpd and waits (at most a few seconds) until it listens; false
  // with the reason in Error() when it does not.
  bool Start(const SnmpdOptions& options = DefaultSnmpdOptions());
  void Stop();
  uint16_t Port() const { return m_port; }
  const std::string& Error() const { return m_error; }
  std::string Log() const;

 private:
  bool StartOnce(const SnmpdOptions& options);

  int m_pid = -1;
  uint16_t m_port = 0;
  std::string m_folder;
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

class ScriptedAgent {
 public:
  // One UDP socket per address, all on one port the system chooses; the
  // addresses must be loopback addresses.
  explicit ScriptedAgent(std::vector<std::string> addresses = {"127.0.0.1"});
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
