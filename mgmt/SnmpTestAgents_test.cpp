// The agents the management library's tests talk to (see SnmpTestAgents.h).
// This file holds no tests; it talks to the host's sockets and processes
// directly, which the library's own code never does.

#include "mgmt/SnmpTestAgents.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/MachineRoot.h"

// Launches snmpd as a child process from a generated folder, and answers UDP datagrams on a
// separate thread through a handler the test installs. Start retries StartOnce, which writes the
// configuration, spawns the process and reads its log until it is up; Stop ends the process before
// it deletes the folder. ScriptedAgent binds its sockets in the constructor and only then starts
// the thread for Run. That thread and the callers share the handler and the request list under one
// lock, and the destructor joins the thread before it closes the sockets.
extern char** environ;

namespace snmptest {
namespace {

using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty string, which StartOnce relies on while snmpd has
// not created its log yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool ParseIpv4(const std::string& text, in_addr& address) { return ::inet_pton(AF_INET, text.c_str(), &address) == 1; }

bool IsLoopback(const std::string& text) {
  in_addr address{};
  return ParseIpv4(text, address) && (ntohl(address.s_addr) >> 24) == 127;
}

// A UDP socket bound to the address and port; -1 when it cannot be had.
int BindUdp(const std::string& text, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (!ParseIpv4(text, address.sin_addr)) return -1;
  // Close-on-exec keeps these sockets out of an snmpd spawned while they are open.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Needed after binding to port 0, where the system picks the number; 0 means it could not be read.
uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// A loopback port that is free right now.
uint16_t FreePort() {
  const int fd = BindUdp("127.0.0.1", 0);
  if (fd < 0) return 0;
  const uint16_t port = PortOf(fd);
  ::close(fd);
  return port;
}

std::string PythonPath() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

}  // namespace

std::string TestDataDir() { return ottest::SourceDir() + "/testdata"; }

SnmpdOptions DefaultSnmpdOptions() {
  SnmpdOptions options;
  const std::string data = TestDataDir() + "/snmp/device.snmpdata";
  options.subtrees = {{".1.3.6.1.2.1.43", data}, {".1.3.6.1.4.1.62841", data}};
  return options;
}

// SnmpdAgent ----------------------------------------------------------------------------------

SnmpdAgent::~SnmpdAgent() { Stop(); }

bool SnmpdAgent::Start(const SnmpdOptions& options) {
  if (::access("/usr/sbin/snmpd", X_OK) != 0) {
    m_error = "/usr/sbin/snmpd is not installed";
    return false;
  }
  // The free port may be taken between choosing and binding it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (StartOnce(options)) return true;
    // Ends the failed attempt's process and removes its folder before StartOnce overwrites
    // m_folder; m_error survives, so the caller sees the last attempt's reason.
    Stop();
  }
  return false;
}

bool SnmpdAgent::StartOnce(const SnmpdOptions& options) {
  // A writable array, because mkdtemp replaces the six X characters in place.
  char pattern[] = "/tmp/otsnmpd.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    m_error = "no temporary folder";
    return false;
  }
  m_folder = pattern;
  std::filesystem::create_directories(m_folder + "/persist");
  std::filesystem::create_directories(m_folder + "/mibs");
  m_port = FreePort();
  if (m_port == 0) {
    m_error = "no free port";
    return false;
  }
  const std::string conf = m_folder + "/snmpd.conf";
  {
    // The inner scope closes the file, so the whole configuration is on disk before snmpd reads
    // it.
    std::ofstream out(conf);
    out << "[snmp] persistentDir " << m_folder << "/persist\n";
    out << "agentaddress udp:127.0.0.1:" << m_port << "\n";
    out << "rocommunity " << options.readCommunity << " 127.0.0.1\n";
    out << "rwcommunity " << options.writeCommunity << " 127.0.0.1\n";
    // The prefix is written twice: first as the subtree snmpd hands over, then as the script's
    // last argument.
    for (const auto& subtree : options.subtrees)
      out << "pass_persist " << subtree.prefix << " " << PythonPath() << " " << TestDataDir()
          << "/snmp/pass_agent.py " << subtree.dataFile << " " << subtree.prefix << "\n";
    for (const auto& line : options.extraConfig) out << line << "\n";
  }
  const std::string log = m_folder + "/snmpd.log";
  const std::string pid = m_folder + "/snmpd.pid";
  const std::string mibs = m_folder + "/mibs";
  // Nothing of the machine's own configuration or state is read: no default
  // configuration files, a persistent folder of our own, no MIB files, and
  // no SMUX listener on the machine's port 199.
  std::vector<std::string> args = {"/usr/sbin/snmpd", "-f", "-C", "-c", conf, "-Lf", log, "-p", pid,
                                   "-M", mibs, "-m", "", "-I", "-smux"};
  std::vector<char*> argv;
  // The pointers refer into the strings of args, so args must not change from here until the
  // spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Built from scratch instead of inherited, so the test machine's environment cannot influence
  // snmpd.
  std::vector<std::string> env = {"SNMP_PERSISTENT_DIR=" + m_folder + "/persist", "SNMPCONFPATH=" + m_folder,
                                  "MIBDIRS=" + mibs, "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = m_folder + "/output.log";
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = -1;
  const int rc = ::posix_spawn(&child, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself and does not report through errno.
  if (rc != 0) {
    m_error = std::string("cannot start snmpd: ") + std::strerror(rc);
    return false;
  }
  m_pid = child;
  // snmpd logs its version once its endpoints are open.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    const std::string text = ReadFile(log);
    if (text.find("NET-SNMP version") != std::string::npos) return true;
    int status = 0;
    // With WNOHANG the result is 0 while the child runs. Once it equals the pid the child is
    // reaped, and m_pid must be reset, or Stop would signal a number the system may have reused.
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
      m_pid = -1;
      // Both logs are copied into the message because Start's call to Stop deletes the folder.
      m_error = "snmpd exited: " + text + ReadFile(output);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // m_pid stays set here, so Stop still ends the process that never became ready.
  m_error = "snmpd did not come up: " + ReadFile(log);
  return false;
}

std::string SnmpdAgent::Log() const { return m_folder.empty() ? std::string() : ReadFile(m_folder + "/snmpd.log"); }

// Can be called repeatedly: the pid and the folder are reset once dealt with, so the destructor
// does nothing after an explicit Stop.
void SnmpdAgent::Stop() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    bool ended = false;
    while (!ended && Clock::now() < deadline) {
      ended = ::waitpid(m_pid, &status, WNOHANG) == m_pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be ignored, so the blocking wait ends, and it leaves no zombie behind.
    if (!ended) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
  }
  if (!m_folder.empty()) {
    // The error_code overload reports a failed removal without throwing, which matters because the
    // destructor comes through here.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
    m_folder.clear();
  }
}

// ScriptedAgent -------------------------------------------------------------------------------

ScriptedAgent::ScriptedAgent(std::vector<std::string> addresses) {
  for (const auto& address : addresses)
    if (!IsLoopback(address)) return;  // never anything but loopback
  for (int attempt = 0; attempt < 20 && !m_ok; ++attempt) {
    for (int fd : m_sockets) ::close(fd);
    m_sockets.clear();
    int first = BindUdp(addresses.front(), 0);
    if (first < 0) continue;
    m_port = PortOf(first);
    m_sockets.push_back(first);
    bool all = true;
    for (size_t i = 1; i < addresses.size() && all; ++i) {
      const int fd = BindUdp(addresses[i], m_port);
      all = fd >= 0;
      if (all) m_sockets.push_back(fd);
    }
    m_ok = all;
  }
  if (!m_ok) return;
  m_stray = BindUdp(addresses.front(), 0);
  m_ok = m_stray >= 0;
  // Started last, because Run reads m_sockets and m_stray without the lock; neither changes while
  // the thread runs.
  if (m_ok) m_thread = std::thread([this] { Run(); });
}

ScriptedAgent::~ScriptedAgent() {
  // Run checks the flag between polls, so an idle thread ends within about 20 ms. Closing the
  // sockets before the join would pull them from under it.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  for (int fd : m_sockets) ::close(fd);
  if (m_stray >= 0) ::close(m_stray);
}

// Takes effect with the next datagram recorded; one already being answered keeps the handler Run
// copied for it.
void ScriptedAgent::SetHandler(Handler handler) {
  std::lock_guard guard(m_lock);
  m_handler = std::move(handler);
}

std::vector<Request> ScriptedAgent::Requests() const {
  std::lock_guard guard(m_lock);
  return m_requests;
}

void ScriptedAgent::Run() {
  std::vector<pollfd> fds(m_sockets.size());
  for (size_t i = 0; i < m_sockets.size(); ++i) fds[i] = pollfd{m_sockets[i], POLLIN, 0};
  // Larger than any UDP datagram, so none is cut short.
  std::vector<uint8_t> buffer(65536);
  while (!m_stop) {
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t got =
          ::recvfrom(m_sockets[i], buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got < 0) continue;
      Request request;
      request.address = static_cast<int>(i);
      char text[INET_ADDRSTRLEN] = {};
      ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
      request.from = text;
      request.fromPort = ntohs(from.sin_port);
      request.bytes.assign(buffer.begin(), buffer.begin() + got);
      Handler handler;
      {
        std::lock_guard guard(m_lock);
        // Recorded before the handler is looked at, so a silent agent still shows what reached it.
        m_requests.push_back(request);
        // Copied so that it runs outside the lock; a handler may then call Requests or SetHandler
        // without deadlock.
        handler = m_handler;
      }
      if (!handler) continue;
      // Answers go back to the requester only, which is on loopback too.
      if (!IsLoopback(request.from)) continue;
      // An empty list means silence, and several replies go out in list order.
      for (const Reply& reply : handler(request)) {
        // The modulo keeps the index in range: with two sockets, address 3 sends from socket 1.
        const int fd = reply.fromStray ? m_stray
                                        : m_sockets[static_cast<size_t>(reply.address) % m_sockets.size()];
        ::sendto(fd, reply.bytes.data(), reply.bytes.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
      }
    }
  }
}

}  // namespace snmptest
